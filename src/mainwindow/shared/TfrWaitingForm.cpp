/*
 * Shows a waiting window, centred on the primary screen, whose bar and percent label track a count
 * of steps: SetStepCount resets both to the first step, and each Step advances the bar and
 * recomputes the percent.
 */
#include "TfrWaitingForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

TfrWaitingForm::TfrWaitingForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frWaitingForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    auto* label1 = new QLabel(QStringLiteral("Подождите, идет инициализация..."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_lbCount = new QLabel(this);
    m_lbCount->setObjectName(QStringLiteral("lbCount"));
    m_prgrBar = new QProgressBar(this);
    m_prgrBar->setObjectName(QStringLiteral("prgrBar"));
    m_prgrBar->setTextVisible(false);
    auto* percent = new QHBoxLayout;
    percent->addWidget(label1, 1);
    percent->addWidget(m_lbCount);
    percent->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(percent);
    layout->addWidget(m_prgrBar);
    resize(360, 80);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    SetStepCount(1);
}

void TfrWaitingForm::SetStepCount(int count) {
    // A count below 1 becomes 1, which keeps the division in showPercent away from zero.
    m_count = std::max(count, 1);
    m_prgrBar->setRange(1, m_count);
    m_prgrBar->setValue(1);
    showPercent();
}

void TfrWaitingForm::Step() {
    m_prgrBar->setValue(std::min(m_prgrBar->value() + 1, m_prgrBar->maximum()));
    showPercent();
    // Paints at once rather than waiting for the event loop, so the change shows while the caller
    // keeps the main thread busy.
    repaint();
}

QString TfrWaitingForm::percentText() const {
    return m_lbCount->text();
}

void TfrWaitingForm::showPercent() {
    // The bar starts at 1, so the first step already counts: with 4 steps the label reads 25, 50,
    // 75 and 100; with 3 steps, value 2 gives 66.7, shown as 67.
    const long percent = std::lround(double(m_prgrBar->value()) / m_count * 100.0);
    m_lbCount->setText(QString::number(std::min(percent, 100L)));
}
