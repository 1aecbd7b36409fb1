/*
 * Carries out interaction through Qt widgets: message boxes with Russian button captions whose
 * presses map back to TMsgResult codes, one lazily made error window, a wait cursor, and running a
 * dialog modally. titledMessageBox builds its box from a buttonSet list and relies on that list's
 * order for the default, escape and fallback results.
 */
#include "TWidgetInteraction.h"

#include "OrtaUtils.h"
#include "TfrErrorMes.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
    const char* text;
};

// Each TMsgButtons value gives the standard buttons shown, each one's result and caption; an
// unknown value gives a lone OK. The first choice is the default button and the last the escape
// button.
std::vector<ButtonChoice> buttonSet(int buttons) {
    const ButtonChoice ok{QMessageBox::Ok, TMsgResult::Ok, "ОК"};
    const ButtonChoice cancel{QMessageBox::Cancel, TMsgResult::Cancel, "Отмена"};
    const ButtonChoice abort{QMessageBox::Abort, TMsgResult::Abort, "Прервать"};
    const ButtonChoice retry{QMessageBox::Retry, TMsgResult::Retry, "Повтор"};
    const ButtonChoice ignore{QMessageBox::Ignore, TMsgResult::Ignore, "Пропустить"};
    const ButtonChoice yes{QMessageBox::Yes, TMsgResult::Yes, "Да"};
    const ButtonChoice no{QMessageBox::No, TMsgResult::No, "Нет"};
    switch (buttons) {
    case TMsgButtons::OkCancel:
        return {ok, cancel};
    case TMsgButtons::AbortRetryIgnore:
        return {abort, retry, ignore};
    case TMsgButtons::YesNoCancel:
        return {yes, no, cancel};
    case TMsgButtons::YesNo:
        return {yes, no};
    case TMsgButtons::OverwriteReload:
        // Save and Reset serve only as distinct standard buttons; the caller sees their captions
        // and their Yes and No results.
        return {{QMessageBox::Save, TMsgResult::Yes, "Записать поверх"},
                {QMessageBox::Reset, TMsgResult::No, "Обновить"}};
    case TMsgButtons::SaveDiscardCancel:
        return {{QMessageBox::Save, TMsgResult::Yes, "Сохранить"},
                {QMessageBox::Discard, TMsgResult::No, "Не сохранять"},
                cancel};
    case TMsgButtons::RetryCancel:
        return {retry, cancel};
    default:
        return {ok};
    }
}

// Any kind other than error, information and question shows the warning icon.
QMessageBox::Icon iconOf(TMessageKind kind) {
    switch (kind) {
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::Warning;
    }
}

} // namespace

TWidgetInteraction::TWidgetInteraction() = default;
TWidgetInteraction::~TWidgetInteraction() = default;

int TWidgetInteraction::messageBox(const QString& text, TMessageKind kind, int buttons) {
    return titledMessageBox(text, kind, buttons, QString(), 0);
}

int TWidgetInteraction::titledMessageBox(const QString& text, TMessageKind kind, int buttons,
                                         const QString& title, int defaultResult) {
    // An empty title falls back to the application title; the parent is whichever window is
    // active, which may be none.
    QMessageBox box(iconOf(kind), title.isEmpty() ? applicationTitle() : title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText); // captions of records are data, not markup
    const std::vector<ButtonChoice> choices = buttonSet(buttons);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button)->setText(QString::fromUtf8(choice.text));
    box.setDefaultButton(choices.front().button);
    // A choice whose result equals defaultResult overrides the first-button default; if none
    // matches, the first stays.
    for (const ButtonChoice& choice : choices) {
        if (choice.result == defaultResult)
            box.setDefaultButton(choice.button);
    }
    box.setEscapeButton(choices.back().button);
    // A short text makes a narrow box, whose title bar cuts the caption ("АРМ ...атора"): the box
    // is made as wide as the caption needs, with room for the title bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer spans a new bottom row across all columns, so the box is at least as wide as
        // the caption plus 160 pixels.
        const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const ButtonChoice& choice : choices) {
        if (choice.button == pressed)
            return choice.result;
    }
    // A press matching no choice gives the last choice's result, the same as the escape button.
    return choices.back().result;
}

void TWidgetInteraction::showErrors(const QString& text) {
    // The window is made once and reused by later calls.
    if (!m_errorWindow)
        m_errorWindow = std::make_unique<TfrErrorMes>();
    m_errorWindow->showErrors(text);
}

void TWidgetInteraction::setBusy(bool busy) {
    // Qt stacks override cursors, so each setBusy(true) needs a matching setBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int TWidgetInteraction::showModal(QObject* window) {
    auto* dialog = qobject_cast<QDialog*>(window);
    // A window that is not a QDialog is not shown and counts as rejected.
    return dialog ? dialog->exec() : QDialog::Rejected;
}
