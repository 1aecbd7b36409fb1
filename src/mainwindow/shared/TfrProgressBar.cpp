/*
 * Shows a frameless, always-on-top progress window and runs a caller-supplied job inside it.
 * setJob stores the job, showing the window schedules it, and the job drives the bar through
 * setRange, setCaption and StepProgress. When the job returns or throws a std::exception, the
 * window reports any error and accepts itself, so a modal show returns once the job is over.
 */
#include "TfrProgressBar.h"

#include "OrtaUtils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TfrProgressBar::TfrProgressBar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frProgressBar"));
    setWindowTitle(QStringLiteral("Загрузка выборки паспортов"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_panel = new QLabel(this);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->setAlignment(Qt::AlignCenter);
    m_prgrBar = new QProgressBar(this);
    m_prgrBar->setObjectName(QStringLiteral("prgrBar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addWidget(m_prgrBar);
    resize(400, 70);
}

void TfrProgressBar::setCaption(const QString& text) {
    m_panel->setText(text);
}

QString TfrProgressBar::caption() const {
    return m_panel->text();
}

void TfrProgressBar::setRange(int minimum, int maximum) {
    m_prgrBar->setRange(minimum, maximum);
    m_prgrBar->setValue(minimum);
}

int TfrProgressBar::position() const {
    return m_prgrBar->value();
}

void TfrProgressBar::StepProgress() {
    m_prgrBar->setValue(std::min(m_prgrBar->value() + 1, m_prgrBar->maximum()));
    // Lets the bar repaint while the job holds the main thread, but skips input events so clicks
    // and keys are not handled mid-job.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrProgressBar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // A zero timer runs the job after the show has finished, so the window is painted first;
        // m_started keeps a repeated show from queuing the job twice.
        QTimer::singleShot(0, this, &TfrProgressBar::runJob);
    }
}

void TfrProgressBar::runJob() {
    try {
        if (m_job)
            m_job(*this);
    } catch (const std::exception& e) {
        errorBox(failureText(e));
    }
    m_started = false;
    accept();
}
