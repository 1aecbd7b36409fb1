/*
 * Marks every drag leaving the tree with this process's id under a format of its own, so isOwnDrag
 * can tell drags from this tree apart from drops from elsewhere. It also shows a caption in a
 * tooltip when the caption does not fit its cell.
 */
#include "TMainTreeWidget.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QStyle>
#include <QToolTip>

namespace {

const QString kOwnDrag = QStringLiteral("application/x-vantorel-tree-node");

// The process id as decimal text, so a drag from another running copy of the program carries a
// different mark.
QByteArray processMark() {
    return QByteArray::number(QCoreApplication::applicationPid());
}

} // namespace

bool TMainTreeWidget::isOwnDrag(const QMimeData* data) {
    return data && data->data(kOwnDrag) == processMark();
}

QMimeData* TMainTreeWidget::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QMimeData* data = QTreeWidget::mimeData(items);
    if (data)
        data->setData(kOwnDrag, processMark());
    return data;
}

bool TMainTreeWidget::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString caption = index.data(Qt::DisplayRole).toString();
    // The text's room: the item's cell, less its icon and margins, as the delegate lays it out.
    const int room = visualRect(index).width() - iconSize().width() -
                     3 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 4;
    // With no item under the cursor the index is invalid and any tooltip is hidden. Returning true
    // keeps the base class from handling the tooltip event as well.
    if (index.isValid() && viewport()->fontMetrics().horizontalAdvance(caption) > room)
        QToolTip::showText(help->globalPos(), caption, viewport(), visualRect(index));
    else
        QToolTip::hideText();
    return true;
}
