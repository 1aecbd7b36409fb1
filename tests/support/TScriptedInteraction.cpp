/*
 * Takes the program's user interaction for the length of a test: the constructor installs itself,
 * and the destructor installs null and checks that the busy cursor was balanced. Message boxes are
 * recorded in messages and answered from the answers queue in order, falling back to
 * firstButtonAnswer. Modal windows go to modalHandlers, front first, and each handler is used
 * once.
 */
#include "TScriptedInteraction.h"

#include <QDialog>
#include <gtest/gtest.h>

TScriptedInteraction::TScriptedInteraction() : m_previous(&TUserInteraction::instance()) {
    TUserInteraction::install(this);
}

TScriptedInteraction::~TScriptedInteraction() {
    TUserInteraction::install(nullptr);
    // Every setBusy(true) must be matched by a setBusy(false). For example, two on and one off
    // leaves 1, and the check fails.
    EXPECT_EQ(busyDepth, 0) << "the busy cursor was left on";
}

int TScriptedInteraction::titledMessageBox(const QString& text, TMessageKind kind, int buttons,
                                           const QString& title, int defaultResult) {
    // messageBox records the entry first, so back() is this message when its title and default are
    // filled in.
    const int answer = messageBox(text, kind, buttons);
    messages.back().title = title;
    messages.back().defaultResult = defaultResult;
    return answer;
}

int TScriptedInteraction::messageBox(const QString& text, TMessageKind kind, int buttons) {
    messages.push_back({text, kind, buttons, QString(), 0});
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return firstButtonAnswer(buttons);
}

void TScriptedInteraction::showErrors(const QString& text) {
    errorLists << text;
}

void TScriptedInteraction::setBusy(bool busy) {
    // busyDepth counts nesting, while busyCalls counts only the times the cursor was turned on.
    busyDepth += busy ? 1 : -1;
    if (busy)
        ++busyCalls;
}

int TScriptedInteraction::showModal(QObject* window) {
    // With no handler queued, the window is rejected and the test is marked failed.
    if (modalHandlers.empty()) {
        ADD_FAILURE() << "unexpected modal window "
                      << (window ? window->objectName().toStdString() : "(none)");
        return QDialog::Rejected;
    }
    // The handler is removed before it runs, so a handler that pushes one for a further window
    // finds it at the front.
    auto handler = std::move(modalHandlers.front());
    modalHandlers.pop_front();
    return handler(window);
}

QStringList TScriptedInteraction::texts() const {
    QStringList result;
    for (const TShownMessage& m : messages)
        result << m.text;
    return result;
}
