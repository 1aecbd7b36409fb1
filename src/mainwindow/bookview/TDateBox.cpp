/*
 * A masked date line edit whose trailing button opens a popup calendar. The calendar is created
 * once, then reused, and a day clicked in it is written back into the box.
 */
#include "TDateBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QRegularExpression>
#include <QStyle>

namespace {

const QString Format = QStringLiteral("dd.MM.yyyy");

} // namespace

TDateBox::TDateBox(QWidget* parent) : QLineEdit(parent) {
    // With the mask set, text() comes back without its blank characters, so an untouched box reads
    // "..".
    setInputMask(QStringLiteral("99.99.9999;_"));
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("actCalendar"));
    drop->setToolTip(QStringLiteral("Календарь"));
    connect(drop, &QAction::triggered, this, &TDateBox::showCalendar);
}

QString TDateBox::dateText() const {
    const QString typed = text();
    // Example: ".." gives an empty string, while "01.01.2025" and a partly typed "01.." come back
    // as they are.
    return typed.contains(QRegularExpression(QStringLiteral("\\d"))) ? typed : QString();
}

void TDateBox::showCalendar() {
    // The calendar is created on the first opening only and kept as a child of the box.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("DateBoxCalendar"));
        // As a popup, the calendar closes when the user clicks outside it.
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
            setText(date.toString(Format));
            m_calendar->hide();
            setFocus();
        });
        // activated (Enter or a double-click) is forwarded to clicked, so both go through the one
        // handler above.
        connect(m_calendar, &QCalendarWidget::activated, m_calendar, &QCalendarWidget::clicked);
    }
    // An incomplete or impossible date fails to parse, and the calendar opens on today instead.
    const QDate shown = QDate::fromString(text(), Format);
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
}
