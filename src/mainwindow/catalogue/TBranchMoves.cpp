/*
 * Moves records of the movable hierarchical books to a new parent, either from the context menu or
 * by dragging a branch in the tree. Menu moves pick the parent in the chooser dialog and pass a
 * prepared update statement to runMove. Drags are tracked by an event filter on the tree's
 * viewport: dragStart records the dragged node and its root, dropAllowed is asked at every move,
 * and the drop reaches dropOn through a zero timer. Both paths write in one transaction with
 * TTreeMoveCheck run inside it, roll back on any exception, and rebuild the branch with
 * reloadAndSelect, so the tree follows the database rather than its own drag.
 */
#include "TBranchMoves.h"

#include "EDBException.h"
#include "EOrtaException.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TCatalogueTree.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TLogging.h"
#include "TMainTreeWidget.h"
#include "TTreeMoveCheck.h"
#include "TextHelpers.h"
#include "TfrATypes.h"

#include <QDropEvent>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

// Shown in place of the caller's own failure text whenever isDeadlock recognises the server error,
// in both runMove and dropOn.
const QString BranchBusy = QStringLiteral(
    "Другой пользователь в это же время изменял ту же ветвь дерева, и сервер прервал перемещение. "
    "Ничего не изменено; попробуйте переместить запись ещё раз.");

// The server ended the transaction to break a deadlock with another workstation.
bool isDeadlock(const std::exception& error) {
    // Only errors raised as EDBException reach classifyError; any other exception counts as no
    // deadlock.
    const auto* server = dynamic_cast<const EDBException*>(&error);
    return server && TDbUtilsClass::getInstance()->classifyError(*server) == TDbErrorKind::Deadlock;
}

} // namespace

TBranchMoves::TBranchMoves(TCatalogueTree& catalogue, TfrATypes& chooser)
    : m_catalogue(catalogue), m_chooser(chooser) {
    // The drag mode lets Qt start drags and deliver drop events; the viewport filter then handles
    // those events, so the widget never moves an item itself.
    QTreeWidget* tree = m_catalogue.tree();
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->viewport()->installEventFilter(this);
    m_dragTimer = new QTimer(this);
    // While a drag hovers near an edge or over a collapsed allowed node, the timer ticks every 100
    // ms to scroll or expand.
    m_dragTimer->setInterval(100);
    connect(m_dragTimer, &QTimer::timeout, this, &TBranchMoves::dragTimerTick);
}

bool TBranchMoves::isMovableTable(const QString& table) {
    // Matched with sameText, so case does not matter; any other table, an empty name included, is
    // not movable, and updateContextMenu uses the same list.
    return sameText(table, QStringLiteral("tSubDivs")) || sameText(table, QStringLiteral("tMiTypes")) ||
           sameText(table, QStringLiteral("v_ALL_MSUL_DEPARTMENT"));
}

// ---- from the context menu ----

QString TBranchMoves::chooseNewParent(const QString& descriptionFile, qint32 id) {
    // Taken before the chooser opens: an empty function when the current node's book has no
    // permission table, otherwise a test of read rights by record id.
    const std::function<bool(qint32)> readable = m_catalogue.readableIn(m_catalogue.tree()->currentItem());
    TATreeDataCollection tree;
    try {
        // The book is loaded fresh from its description file into a local collection, apart from
        // the catalogue's own tree data.
        tree.loadBook(installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\") + descriptionFile,
                      true);
        if (!tree.root()->firstChild())
            throw EOrtaException(QStringLiteral("no book"));
        // Only the descendants go; the record itself stays choosable, and miMoveClick refuses it
        // as its own parent.
        if (TATreeDataCollectionItem* item = tree.itemById(id))
            item->clearChildren(); // its own branch is no place to go
    } catch (const std::exception&) {
        // Any failure to load, including a description without a book, gives an empty string,
        // which miMoveClick takes as no choice.
        errorBox(QStringLiteral("Ошибка при загрузке справочника."));
        return {};
    }
    m_chooser.SetCollection(&tree, readable);
    m_chooser.setWindowTitle(tree.root()->firstChild()->caption());
    const int result = m_chooser.Execute(-1, -1, false, true);
    // The chooser is given nullptr before the local collection is destroyed at return.
    m_chooser.SetCollection(nullptr);
    // Cancel gives an empty string; otherwise the chosen record's id as text, which goes into the
    // statement unchanged.
    return result == QDialog::Accepted ? QString::number(m_chooser.SelectedId) : QString();
}

void TBranchMoves::miMoveClick() {
    QTreeWidgetItem* node = m_catalogue.tree()->currentItem();
    QTreeWidgetItem* shown = m_catalogue.shownNode();
    // Top-level book nodes cannot move. Without a shown node there is no table to choose from, and
    // a node the user may not write is left alone.
    if (!node || TCatalogueTree::level(node) == 0 || !shown || !m_catalogue.mayWriteNode(node))
        return;
    if (questionBox(QStringLiteral("Вы действительно хотите переместить \"") + node->text(0) +
                        QStringLiteral("\"  в другой узел дерева?"),
                    TMsgButtons::OkCancel) != TMsgResult::Ok)
        return;
    QTreeWidgetItem* root = TCatalogueTree::RootOf(node);
    const qint32 id = m_catalogue.NodeItem(node)->id();
    // The table comes from the shown node's book, not the right-clicked node's, and picks both the
    // description file and the statement.
    const QString table = m_catalogue.NodeBook(shown)->mainTableName();
    QString statement;
    QString chosen;
    if (sameText(table, QStringLiteral("tSubDivs"))) {
        chosen = chooseNewParent(QStringLiteral("tSubDivs.xml"), id);
        statement = QStringLiteral("update tSubDivs set parentid=%1 WHERE id=%2");
    } else if (sameText(table, QStringLiteral("tMiTypes"))) {
        chosen = chooseNewParent(QStringLiteral("tmitypes.xml"), id);
        statement = QStringLiteral("update tMitypes set parentid=%1 WHERE id=%2");
    } else if (sameText(table, QStringLiteral("v_ALL_MSUL_DEPARTMENT"))) {
        chosen = chooseNewParent(QStringLiteral("v_ALL_MSUL_DEPARTMENT.xml"), id);
        statement = QStringLiteral("update MSUL_DEPARTMENT set PARENT_ID=%1 WHERE DEPARTMENT_ID=%2");
    } else {
        return;
    }
    // An empty choice is a cancel or a failed load; choosing the record itself would make it its
    // own parent.
    if (chosen.isEmpty() || chosen == QString::number(id))
        return;
    // The first arg fills %1 with the parent, the second %2 with the record: moving id 42 under 7
    // in tSubDivs gives update tSubDivs set parentid=7 WHERE id=42.
    if (runMove(node, chosen.toInt(), statement.arg(chosen).arg(id),
                QStringLiteral("Ошибка доступа к базе данных. Узел переместить не удалось.")))
        reloadAndSelect(root, id);
}

void TBranchMoves::miExtractToGroupClick() {
    QTreeWidgetItem* node = m_catalogue.tree()->currentItem();
    // Below level 2 a node is a book or a top record, and a top record already has no parent.
    if (!node || TCatalogueTree::level(node) < 2 || !m_catalogue.mayWriteNode(node))
        return;
    if (questionBox(QStringLiteral("Вы действительно хотите сделать \"") + node->text(0) +
                        QStringLiteral("\"  отдельной группой приборов?"),
                    TMsgButtons::OkCancel) != TMsgResult::Ok)
        return;
    QTreeWidgetItem* root = TCatalogueTree::RootOf(node);
    const qint32 id = m_catalogue.NodeItem(node)->id();
    // The cycle check is given -1 as the new parent, while the statement writes NULL.
    if (runMove(node, -1, QStringLiteral("update tMitypes set parentid=NULL WHERE id=%1").arg(id),
                QStringLiteral("Ошибка доступа к базе данных. Группу создать не удалось.")))
        reloadAndSelect(root, id);
}

// The move statement travels in a transaction of its own, so that the check against cycles and
// the statement see and hold the same rows.
bool TBranchMoves::runMove(QTreeWidgetItem* node, qint32 newParent, const QString& sql,
                           const QString& failureText) {
    QTreeWidgetItem* root = TCatalogueTree::RootOf(node);
    const qint32 id = m_catalogue.NodeItem(node)->id();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        connection.beginTransaction();
        // The check runs before the update, in the open transaction, so an EOrtaException from it
        // leaves nothing written.
        TTreeMoveCheck::check(*m_catalogue.NodeBook(node), id, newParent);
        TDbUtilsClass::getInstance()->runSQL(sql);
        connection.commit();
    } catch (const EOrtaException& e) {
        // Another workstation changed the tree meanwhile: nothing is written, the branch is read again.
        TdmDataBase::instance().rollbackIfActive();
        errorBox(e.message());
        reloadAndSelect(root, id);
        return false;
    } catch (const std::exception& e) {
        // Any other failure is rolled back without a reload, so the tree keeps its former state; a
        // failure while logging is swallowed so it cannot leave the handler.
        TdmDataBase::instance().rollbackIfActive();
        errorBox(isDeadlock(e) ? BranchBusy : failureText);
        try {
            TLogging::logException(QStringLiteral("Quillon. EDBException. TfrMain.N1Click"));
        } catch (const std::exception&) {
        }
        return false;
    }
    // True only after the commit; both menu handlers reload only then.
    return true;
}

void TBranchMoves::reloadAndSelect(QTreeWidgetItem* root, qint32 id) {
    // ReloadBranch replaces every node under root, so the moved record is found again by id; when
    // it is no longer there, the selection stays as the reload left it.
    m_catalogue.ReloadBranch(root);
    if (QTreeWidgetItem* moved = TCatalogueTree::FindNodeById(root, id))
        m_catalogue.tree()->setCurrentItem(moved);
}

// ---- dragging ----

void TBranchMoves::dragStart(QTreeWidgetItem* node) {
    // Each drag starts from a clean state. A null node or one the user may not write leaves
    // m_dragNode null, and dropAllowed then refuses every target.
    m_scrollDirection = 0;
    m_dragNode = m_dragRoot = nullptr;
    if (!node)
        return;
    if (!m_catalogue.mayWriteNode(node))
        return; // nothing of this node may be moved
    m_dragNode = node;
    m_dragRoot = TCatalogueTree::RootOf(node);
}

bool TBranchMoves::dropAllowed(QTreeWidgetItem* target) const {
    // Dropping on the current parent would change nothing, so it is refused like dropping on the
    // node itself.
    if (!target || !m_dragNode || target == m_dragNode || target == m_dragNode->parent())
        return false;
    const TDbAttrCollection* dragged = m_catalogue.NodeBook(m_dragNode);
    const TDbAttrCollection* onto = m_catalogue.NodeBook(target);
    if (!dragged || !onto || dragged->count() == 0 || onto->count() == 0)
        return false;
    // Only the first attribute's table is compared: both nodes must share one movable table and
    // one top-level branch.
    const QString table = dragged->items(0)->tableName;
    if (!isMovableTable(table))
        return false;
    if (onto->items(0)->tableName != table || TCatalogueTree::RootOf(target) != m_dragRoot)
        return false;
    // The walk from the target up to the top refuses every descendant of the dragged node.
    for (const QTreeWidgetItem* p = target; p; p = p->parent()) {
        if (p == m_dragNode)
            return false; // not into its own branch
    }
    return true;
}

void TBranchMoves::dropOn(QTreeWidgetItem* target) {
    // Stopping first keeps the timer from scrolling or expanding the tree behind the question.
    m_dragTimer->stop();
    // Checked again because dropOn is public and runs here only after a zero timer, when the
    // pointer is no longer being tracked.
    if (!dropAllowed(target))
        return;
    if (questionBox(QStringLiteral("Переместить ветвь \"") + m_dragNode->text(0) + QStringLiteral("\" в \"") +
                        target->text(0) + QStringLiteral("\" ?"),
                    TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    const qint32 id = m_catalogue.NodeItem(m_dragNode)->id();
    // The target's id becomes the parent; a negative one is written as NULL below.
    const qint32 parent = m_catalogue.NodeItem(target)->id();
    QTreeWidgetItem* root = m_dragRoot;
    // Taken from the branch root, which dropAllowed has made sure holds both nodes.
    TDbAttrCollection& book = *m_catalogue.NodeBook(root);
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        connection.beginTransaction();
        for (const QString& sql :
             db->noWaitUpdate(book.mainTableName(),
                              QStringLiteral("parentId=") +
                                  (parent < 0 ? QStringLiteral("NULL") : QString::number(parent)),
                              QStringLiteral("id=") + QString::number(id)))
            db->runSQL(sql);
        // After the no-wait write, which holds the moved row: a locked row still fails at once.
        TTreeMoveCheck::check(book, id, parent);
        connection.commit();
    } catch (const EOrtaException& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(e.message());
        // Cleared before the reload, which destroys the node m_dragNode points at.
        m_dragNode = nullptr;
        reloadAndSelect(root, id);
        return;
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        // The server's own message is appended unless the error was a deadlock; nothing is
        // reloaded on this path.
        errorBox(isDeadlock(e) ? BranchBusy
                               : QStringLiteral("Не удалось внести изменения в базу данных.\n\r\n\r") +
                                     errorMessage(e));
        return;
    }
    m_dragNode = nullptr;
    reloadAndSelect(root, id);
}

bool TBranchMoves::eventFilter(QObject* watched, QEvent* event) {
    // Only the viewport's events are handled; when treeDragEvent returns true the tree widget
    // never sees them.
    if (watched == m_catalogue.tree()->viewport() && treeDragEvent(event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TBranchMoves::treeDragEvent(QEvent* event) {
    QTreeWidget* tree = m_catalogue.tree();
    switch (event->type()) {
    case QEvent::DragEnter: {
        // A drag enters where it began, over the dragged node itself, which is no place to drop:
        // refusing the enter would refuse every move after it, so the enter only says whether
        // this tree takes part at all; each move then says whether its place is allowed.
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // Only a drag from this tree, or one TMainTreeWidget recognises as its own, begins a move;
        // any other drag resets the state and is refused.
        const bool own = enter->source() == tree || TMainTreeWidget::isOwnDrag(enter->mimeData());
        dragStart(own ? tree->currentItem() : nullptr);
        enter->setDropAction(Qt::MoveAction);
        enter->setAccepted(m_dragNode != nullptr);
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QPoint at = drag->position().toPoint();
        const int height = tree->viewport()->height();
        // Near the edges the tree scrolls: within a row's height, since a pointer seldom rests on
        // the edge pixel itself.
        const int edge = std::max(2, tree->fontMetrics().height() / 2);
        // In a 400-pixel viewport with an 8-pixel band, y=5 scrolls up, y=395 scrolls down and
        // y=200 stops scrolling.
        m_scrollDirection = at.y() < edge ? -1 : (at.y() > height - edge ? 1 : 0);
        QTreeWidgetItem* target = tree->itemAt(at);
        const bool allowed = dropAllowed(target);
        // Only an allowed, collapsed target is queued for expanding; the next tick opens it.
        m_expandNode = allowed && target && !target->isExpanded() ? target : nullptr;
        if (m_scrollDirection != 0 || m_expandNode)
            m_dragTimer->start();
        else
            m_dragTimer->stop();
        markDropTarget(allowed ? target : nullptr);
        drag->setDropAction(Qt::MoveAction);
        drag->setAccepted(allowed); // refused: the forbidden cursor, and the moves go on
        return true;
    }
    case QEvent::DragLeave:
        m_dragTimer->stop();
        markDropTarget(nullptr);
        return true;
    case QEvent::Drop: {
        markDropTarget(nullptr);
        auto* drop = static_cast<QDropEvent*>(event);
        // The tree itself moves nothing: the database does, then the branch is read again.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        // The target is read at the drop point now, but dropOn runs after the event returns, from
        // a zero timer, so its question box is not opened inside Qt's drag handling; any exception
        // it throws is shown, not passed to the event loop.
        QTreeWidgetItem* target = tree->itemAt(drop->position().toPoint());
        QTimer::singleShot(0, this, [this, target] {
            try {
                dropOn(target);
            } catch (const std::exception& e) {
                errorBox(failureText(e));
            }
        });
        return true;
    }
    default:
        return false;
    }
}

void TBranchMoves::markDropTarget(QTreeWidgetItem* target) {
    // A repeated move over the same row changes nothing; otherwise the old row's background role
    // is cleared before the new row is tinted.
    if (m_dropMark == target)
        return;
    if (m_dropMark)
        m_dropMark->setData(0, Qt::BackgroundRole, QVariant());
    m_dropMark = target;
    if (m_dropMark) {
        QColor mark = m_catalogue.tree()->palette().color(QPalette::Highlight);
        // A translucent tint of the palette's highlight colour.
        mark.setAlpha(90);
        m_dropMark->setBackground(0, mark);
    }
}

void TBranchMoves::dragTimerTick() {
    QTreeWidget* tree = m_catalogue.tree();
    if (m_expandNode) {
        // A queued expand happens once and is cleared; a later drag move may queue another.
        m_expandNode->setExpanded(true);
        m_expandNode = nullptr;
    }
    if (m_scrollDirection == 0) {
        // With no scrolling wanted the timer stops itself, so an expand alone costs one tick.
        m_dragTimer->stop();
        return;
    }
    // One row per tick: the row above or below the one now at the top is scrolled to the top.
    if (QTreeWidgetItem* top = tree->itemAt(0, 0)) {
        QTreeWidgetItem* next = m_scrollDirection < 0 ? tree->itemAbove(top) : tree->itemBelow(top);
        if (next)
            tree->scrollToItem(next, QAbstractItemView::PositionAtTop);
    }
}
