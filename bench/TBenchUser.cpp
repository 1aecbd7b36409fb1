/*
 * Plays the user in the window benchmarks: it installs itself as the interaction on construction
 * and removes itself on destruction, keeps every message text, answers with the first button,
 * counts busy-cursor requests and hands each modal window to the oldest queued handler.
 */
#include "TBenchUser.h"

#include <QDialog>
#include <cstdio>

TBenchUser::TBenchUser() {
    TUserInteraction::install(this);
}

TBenchUser::~TBenchUser() {
    TUserInteraction::install(nullptr);
}

int TBenchUser::messageBox(const QString& text, TMessageKind, int buttons) {
    shown << text;
    return firstButtonAnswer(buttons);
}

void TBenchUser::showErrors(const QString& text) {
    shown << text;
}

void TBenchUser::setBusy(bool busy) {
    m_busyDepth += busy ? 1 : -1;
    if (busy)
        ++busyCalls;
}

int TBenchUser::showModal(QObject* window) {
    if (modalHandlers.empty()) {
        std::printf("an unexpected window opened: %s\n",
                    window ? qPrintable(window->objectName()) : "(none)");
        return QDialog::Rejected;
    }
    auto handler = std::move(modalHandlers.front());
    modalHandlers.pop_front();
    return handler(window);
}
