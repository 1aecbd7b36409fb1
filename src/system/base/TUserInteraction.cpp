/*
 * Holds the installed interaction service in one file-scope pointer. When none is installed,
 * instance falls back to TNoInteraction, which throws EError carrying the text instead of waiting
 * for a user.
 */
#include "TUserInteraction.h"

#include "EError.h"

namespace {

TUserInteraction* installed = nullptr;

// Stands in before a real service is installed: it answers nothing on the user's behalf.
class TNoInteraction : public TUserInteraction {
public:
    int messageBox(const QString& text, TMessageKind, int) override { throw EError(text); }
    void showErrors(const QString& text) override { throw EError(text); }
    void setBusy(bool) override {}
    int showModal(QObject*) override { throw EError(QStringLiteral("Окно не может быть показано")); }
};

} // namespace

TUserInteraction& TUserInteraction::instance() {
    static TNoInteraction none;
    return installed ? *installed : none;
}

void TUserInteraction::install(TUserInteraction* service) {
    // The pointer is not owned; installing nullptr brings the fallback back.
    installed = service;
}

int TUserInteraction::firstButtonAnswer(int buttons) {
    // Example: YesNoCancel gives 6 (Yes); Ok, OkCancel and any unknown set give 1 (Ok).
    switch (buttons) {
    case TMsgButtons::AbortRetryIgnore:
        return TMsgResult::Abort;
    case TMsgButtons::YesNoCancel:
    case TMsgButtons::YesNo:
    case TMsgButtons::SaveDiscardCancel:
    case TMsgButtons::OverwriteReload:
        return TMsgResult::Yes;
    case TMsgButtons::RetryCancel:
        return TMsgResult::Retry;
    default:
        return TMsgResult::Ok;
    }
}
