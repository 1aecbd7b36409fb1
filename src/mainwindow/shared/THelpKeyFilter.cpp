#include "THelpKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

THelpKeyFilter::THelpKeyFilter(std::function<void()> onHelp, QObject* parent)
    : QObject(parent), m_onHelp(std::move(onHelp)) {
    QCoreApplication::instance()->installEventFilter(this);
}

THelpKeyFilter::~THelpKeyFilter() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool THelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const bool f1 = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1;
    // The press passes each parent as one object; the next press may reuse its address, so the
    // release ends it.
    if (f1 && event->type() == QEvent::KeyRelease)
        m_lastKey = nullptr;
    // The help is shown, and the key still goes to the windows.
    if (f1 && event->type() == QEvent::KeyPress && event != m_lastKey && watched->isWidgetType()) {
        m_lastKey = event;
        m_onHelp();
    }
    return false;
}
