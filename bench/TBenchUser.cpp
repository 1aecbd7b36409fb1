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
    switch (buttons) {
    case TMsgButtons::YesNoCancel:
    case TMsgButtons::YesNo:
    case TMsgButtons::SaveDiscardCancel:
    case TMsgButtons::OverwriteReload:
        return TMsgResult::Yes;
    case TMsgButtons::AbortRetryIgnore:
        return TMsgResult::Abort;
    case TMsgButtons::RetryCancel:
        return TMsgResult::Cancel;
    default:
        return TMsgResult::Ok;
    }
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
