#pragma once

#include "TUserInteraction.h"

#include <QStringList>
#include <deque>
#include <functional>

// The user of the window benchmarks: answers every message box with its first button (OK, Yes),
// acts in modal windows with the queued handlers, keeps the texts shown and counts the busy cursor.
class TBenchUser : public TUserInteraction {
public:
    TBenchUser();
    ~TBenchUser() override;

    int messageBox(const QString& text, TMessageKind kind, int buttons) override;
    void showErrors(const QString& text) override;
    void setBusy(bool busy) override;
    int showModal(QObject* window) override;

    QStringList shown;
    std::deque<std::function<int(QObject*)>> modalHandlers;
    int busyCalls = 0;

private:
    int m_busyDepth = 0;
};
