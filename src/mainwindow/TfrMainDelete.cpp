// Deleting records with the rules for subordinate records, and moving branches of the tree.
#include "EAbort.h"
#include "EDBException.h"
#include "EOrtaException.h"
#include "ERecordGone.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TLogging.h"
#include "TMainTreeWidget.h"
#include "TTreeMoveCheck.h"
#include "TUser.h"
#include "TextHelpers.h"
#include "TfrATypes.h"
#include "TfrDeleteDlg.h"
#include "TfrMain.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

const QString kBreak = QStringLiteral("\n\r\n\r");
// BranchBusy is shown instead of the caller's own failure text when isDeadlock says the server
// ended the move's transaction as a deadlock victim; the rollback has already undone everything.
const QString BranchBusy = QStringLiteral(
    "Другой пользователь в это же время изменял ту же ветвь дерева, и сервер прервал перемещение. "
    "Ничего не изменено; попробуйте переместить запись ещё раз.");

// The server ended the transaction to break a deadlock with another workstation.
bool isDeadlock(const std::exception& error) {
    // dynamic_cast yields null for any error that is not an EDBException, so only a server error
    // that TDbUtilsClass classifies as Deadlock counts.
    const auto* server = dynamic_cast<const EDBException*>(&error);
    return server && TDbUtilsClass::getInstance()->classifyError(*server) == TDbErrorKind::Deadlock;
}

// These are the only tables whose rows can be moved under another parent. sameText compares
// without regard to case; the context menu and every drag check go through this test.
bool isMovableTable(const QString& table) {
    return sameText(table, QStringLiteral("tSubDivs")) || sameText(table, QStringLiteral("tMiTypes")) ||
           sameText(table, QStringLiteral("v_ALL_MSUL_DEPARTMENT"));
}

// An integrity violation, meaning the record is still referenced elsewhere, gets a fixed
// explanation without the server's text. Any other error gets the generic heading, kBreak and the
// error's own message.
QString deleteErrorText(const std::exception& error) {
    const auto* server = dynamic_cast<const EDBException*>(&error);
    if (server && TDbUtilsClass::getInstance()->classifyError(*server) == TDbErrorKind::IntegrityViolation)
        return QStringLiteral(
            "Невозможно удалить/редактировать данную запись, т.к. на неё есть ссылки в таблице "
            "паспортов или другом справочнике.");
    return QStringLiteral("Ошибка при удалении записи из базы.") + kBreak + errorMessage(error);
}

} // namespace

// Deletes one record of node's book. With byId it deletes by the key field and the node's id;
// otherwise it deletes the current row of FrxmdData. A failure returns false with error filled in.
// EAbort is rethrown so that an abandon stays an abandon. updateTree is honoured only together
// with byId.
bool TfrMain::DeleteOne(QTreeWidgetItem* node, QString& error, bool byId, bool updateTree) {
    TDbAttrCollection* book = NodeBook(node);
    try {
        if (byId)
            book->sqlDeleteById(book->keyFieldName(), NodeItem(node)->id());
        else
            book->sqlDelete(FrxmdData);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        error = deleteErrorText(e);
        // ERecordGone means the row no longer exists on the server, while the view and the tree
        // still show it.
        if (dynamic_cast<const ERecordGone*>(&e))
            requestRefreshAfterGone(); // the view and the tree still show it
        return false;
    }
    if (byId && updateTree) {
        try {
            // Mode 2 is the delete update; the edit code passes 0 for an edit and 1 for an insert.
            // A failing tree update is reported, but the result stays true because the record is
            // already deleted.
            UpdateTreeAfterSave(2, node);
        } catch (const std::exception& e) {
            errorBox(QStringLiteral("Ошибка при обновлении дерева.") + kBreak + errorMessage(e));
        }
    }
    return true;
}

// Post-order delete of a branch. Children go first, and a node is tried only when all its children
// went. Each failed node adds two lines to messages. Example: A has children B and C, and C fails.
// B is deleted, C adds its error, and A adds "subordinate records exist". The result is false, and
// the caller's transaction decides what stays.
bool TfrMain::DeleteSubtree(QTreeWidgetItem* node, QStringList& messages) {
    bool all = true;
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < node->childCount(); ++i)
        children << node->child(i);
    for (QTreeWidgetItem* child : children)
        all = DeleteSubtree(child, messages) && all;
    const QString caption = QStringLiteral("Элемент \"") + node->text(0) + QStringLiteral("\" ");
    if (!all) {
        messages << caption + QStringLiteral("удалить не удалось.")
                 << QStringLiteral("Существуют подчиненные записи.");
        return false;
    }
    QString error;
    // The tree is not updated per record; the caller reloads it once.
    if (DeleteOne(node, error, true, false))
        return true;
    messages << caption + QStringLiteral("удалить не удалось из-за ошибки:") << error;
    return false;
}

// Reparents, in one UPDATE, every row of table whose parentId equals oldParent. A non-positive
// newParent is written as null, which puts the rows at the top level. Example: oldParent 7 and
// newParent 0 give "set parentId=null WHERE parentId=7". The column is named parentId whatever the
// table.
void TfrMain::MoveChildren(const QString& table, qint32 oldParent, qint32 newParent) {
    TDbUtilsClass::getInstance()->runSQL(
        QStringLiteral("UPDATE ") + table + QStringLiteral(" set parentId=") +
        (newParent > 0 ? QString::number(newParent) : QStringLiteral("null")) +
        QStringLiteral(" WHERE parentId=") +
        (oldParent > 0 ? QString::number(oldParent) : QStringLiteral("null")));
}

// The delete rules; throwing EAbort abandons the delete of the grid row.
void TfrMain::deleteRules(bool popupMode) {
    // popupMode true means the tree's current item is the record itself, as from the context menu.
    // False means the current item is the parent shown in the grid and the record is the grid's
    // current row.
    QTreeWidgetItem* node = tvMainTree->currentItem();
    TDbAttrCollection* book = NodeBook(node);
    qint32 id = NodeItem(node)->id();
    const bool hierarchical = book->isHierarchical();
    // A flat book may be deleted only while the navigator shows its delete button.
    if (!hierarchical && (!FNavigator || !FNavigator->visibleButtons().count(TDBNavigator::nbDelete)))
        throw EAbort();
    if (questionBox(QStringLiteral("Удалить запись?"), TMsgButtons::OkCancel) != TMsgResult::Ok)
        throw EAbort();
    QString error;
    // For a flat book, the grid's row is deleted through FrxmdData. The normal return lets the
    // grid's own delete go on.
    if (!hierarchical) {
        if (!DeleteOne(node, error, false, true)) {
            errorBox(error);
            throw EAbort();
        }
        return;
    }
    if (!popupMode) {
        // In grid mode the record is looked up by key among the direct children of node only.
        // Deeper descendants are not searched.
        id = FrxmdData.fieldByName(book->keyFieldName())->asInteger();
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && !child; ++i) {
            if (NodeItem(node->child(i))->id() == id)
                child = node->child(i);
        }
        if (!child) {
            errorBox(QStringLiteral("Не удалось найти данную запись в дереве"));
            throw EAbort();
        }
        node = child;
    }
    // A leaf is deleted by id and the tree is updated. In grid mode the normal return lets the
    // grid remove its row. From the menu there is no grid delete to finish, so EAbort ends the
    // call.
    if (node->childCount() == 0) {
        if (!DeleteOne(node, error, true, true)) {
            errorBox(error);
            throw EAbort();
        }
        if (popupMode)
            throw EAbort();
        return;
    }
    // A record with children needs the dialog. The dialog's description comes from the book's own
    // file or, when that is empty, from the install path's reference-book folder plus the table
    // name and ".xml".
    const QString table = book->mainTableName();
    const QString description = !book->descriptionFile.isEmpty()
                                    ? book->descriptionFile
                                    : installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\") +
                                          table + QStringLiteral(".xml");
    // readableIn lets the dialog weigh each candidate parent against the user's row permissions.
    if (frDeleteDlg->ShowFor(description, id, readableIn(node)) != QDialog::Accepted)
        throw EAbort();
    if (frDeleteDlg->option() == TfrDeleteDlg::DeleteAll) {
        // deleteBranch runs its own transaction and reload, so nothing of this method follows it.
        deleteBranch(node);
        throw EAbort(); // the view was reloaded, or nothing was deleted
    }
    qint32 newParent = frDeleteDlg->target();
    // For MoveUp, the children go to the node's own parent. A versioned (isMsul) book identifies
    // that parent by its ENTITY_ID, not by the row id.
    if (frDeleteDlg->option() == TfrDeleteDlg::MoveUp) {
        QTreeWidgetItem* parent = node->parent();
        newParent = book->isMsul ? NodeItem(parent)->fieldValue(QStringLiteral("ENTITY_ID")).toInt()
                                 : NodeItem(parent)->id();
    }
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        // The check, the reparenting and the delete share one transaction, so any failure among
        // them leaves both the children and the record unchanged.
        connection.beginTransaction();
        // The target may have moved into this branch meanwhile.
        TTreeMoveCheck::check(*book, id, newParent, frDeleteDlg->option() == TfrDeleteDlg::MoveUp);
        // Children of a versioned record link to its entity, which outlives each version's id.
        MoveChildren(table,
                     book->isMsul ? NodeItem(node)->fieldValue(QStringLiteral("ENTITY_ID")).toInt() : id,
                     newParent);
        if (!DeleteOne(node, error, true, false))
            throw EOrtaException(error);
        connection.commit();
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(QStringLiteral("Ошибка при удалении записи из базы.") + kBreak + errorMessage(e));
        throw EAbort();
    }
    try {
        // The root is taken before ReloadBranch, and the new parent is searched from it. When that
        // parent is not found, the root is selected.
        QTreeWidgetItem* root = RootOf(node);
        ReloadBranch(node);
        QTreeWidgetItem* target = FindNodeById(root, newParent);
        tvMainTree->setCurrentItem(target ? target : root);
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Элемент удален, но обновить дерево не удалось."));
    }
    // Every path that reaches this line changed the database and reloaded the tree, so the grid's
    // own delete is abandoned.
    throw EAbort(); // the view was reloaded
}

// Fast path for deleting a whole branch. Delete statements are gathered post-order, children
// before parents, and run through runInTrips inside the caller's transaction. Every id is then
// counted back. The result is false for versioned books, for a record that yields an empty
// statement, on any error, and when any id survives. The caller then rolls back.
bool TfrMain::deleteBranchInTrips(QTreeWidgetItem* node) {
    TDbAttrCollection* book = NodeBook(node);
    if (book->isMsul)
        return false;
    const QString key = book->keyFieldName();
    QStringList statements;
    QStringList ids;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* branch) {
        for (int i = 0; i < branch->childCount(); ++i)
            collect(branch->child(i));
        const qint32 id = NodeItem(branch)->id();
        statements << book->deleteByIdStatement(key, id);
        ids << QString::number(id);
    };
    collect(node);
    // An empty statement means that record cannot be deleted by a statement alone, so the branch
    // takes the one-by-one way.
    if (statements.contains(QString()))
        return false;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    try {
        db->runInTrips(statements);
        // A record the server kept without an error (a row policy, a rule) changed no row and
        // raised nothing: it is counted here instead. On SQL Server a refused statement does not
        // stop its batch either; what it left is counted the same way.
        constexpr qsizetype perQuery = 1000;
        // The ids are counted in chunks of at most 1000 per IN list. Example: 2500 ids give three
        // queries, of 1000, 1000 and 500 ids.
        for (qsizetype first = 0; first < ids.size(); first += perQuery) {
            if (db->scalarQuery(QStringLiteral("SELECT count(*) FROM ") + book->mainTableName() +
                                QStringLiteral(" WHERE ") + key + QStringLiteral(" IN (") +
                                ids.mid(first, perQuery).join(QLatin1Char(',')) + QLatin1Char(')'))
                    .toLongLong() != 0)
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The branch goes in one transaction: a record that cannot be deleted leaves the whole branch as it
// was, with the list of what could not go. The tree is read again once, after the commit.
void TfrMain::deleteBranch(QTreeWidgetItem* node) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    QStringList messages;
    bool deleted = false;
    {
        TBusyCursor busy;
        try {
            connection.beginTransaction();
            // The fast path is tried first. DeleteSubtree runs only when it declines or leaves
            // rows.
            deleted = deleteBranchInTrips(node);
            if (!deleted) {
                // Nothing of it stays: the one-by-one delete names what could not go.
                TdmDataBase::instance().rollbackIfActive();
                // A fresh transaction makes the one-by-one delete all-or-nothing as well. Its
                // messages survive the rollback that follows a failure.
                connection.beginTransaction();
                deleted = DeleteSubtree(node, messages);
            }
            if (deleted)
                connection.commit();
            else
                TdmDataBase::instance().rollbackIfActive();
        } catch (const std::exception& e) {
            // Any exception rolls back and adds its own lines to the same list.
            TdmDataBase::instance().rollbackIfActive();
            deleted = false;
            messages << QStringLiteral("Ошибка при удалении записи из базы.") << errorMessage(e);
        }
    }
    if (!deleted) {
        // The closing line is added to every failure report, which is shown as one box. The tree
        // is left untouched.
        messages << QStringLiteral("Ветвь не удалена: ни одна из её записей не изменена.");
        TUserInteraction::instance().showErrors(messages.join(QStringLiteral("\r\n")));
        return;
    }
    QTreeWidgetItem* root = RootOf(node);
    QTreeWidgetItem* parent = node->parent();
    // The parent's id is read before the reload. It stays -1 when the node hangs directly under
    // the root or has no parent, and the root is selected then.
    const qint32 parentId = parent && parent != root ? NodeItem(parent)->id() : -1;
    try {
        ReloadBranch(root);
        QTreeWidgetItem* shown = parentId > 0 ? FindNodeById(root, parentId) : nullptr;
        tvMainTree->setCurrentItem(shown ? shown : root);
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Элемент удален, но обновить дерево не удалось."));
    }
}

// A null node, or a node whose book has no permission table (-1), may be written. Otherwise the
// user's row permissions for the node's id must hold 'w'.
bool TfrMain::mayWriteNode(QTreeWidgetItem* node) const {
    const qint32 permissions = node ? permissionTableOf(node) : -1;
    return permissions == -1 ||
           TActions::has(TUser::current()->GetRowPermissions(permissions, NodeItem(node)->id()), 'w');
}

// Returns an empty std::function when no row permissions apply. Otherwise the predicate captures
// the permission table by value and checks 'r' for each id at the time of the call.
std::function<bool(qint32)> TfrMain::readableIn(QTreeWidgetItem* node) const {
    const qint32 permissions = permissionTableOf(node);
    if (permissions == -1)
        return {};
    return [permissions](qint32 id) {
        return TActions::has(TUser::current()->GetRowPermissions(permissions, id), 'r');
    };
}

void TfrMain::miDeleteClick() {
    QTreeWidgetItem* node = tvMainTree->currentItem();
    // Nothing happens without a current item, on the top level (0), or without the right to write.
    if (!node || level(node) == 0 || !mayWriteNode(node))
        return;
    // The same flag decides the popup mode that the grid's beforeDelete handler passes to
    // deleteRules.
    FShowSubordinates = false;
    try {
        deleteRules(true);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        showViewError(e);
    }
}

// ---- moves ----

QString TfrMain::chooseNewParent(const QString& descriptionFile, qint32 id) {
    // The permission predicate is taken from the current item before the dialog can change it. The
    // return value is the chosen id as text, or empty after a cancel or a failed load.
    const std::function<bool(qint32)> readable = readableIn(tvMainTree->currentItem());
    TATreeDataCollection tree;
    try {
        tree.loadBook(installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\") + descriptionFile,
                      true);
        // A book that loads no first item under the root is treated like a failed load.
        if (!tree.root()->firstChild())
            throw EOrtaException(QStringLiteral("no book"));
        if (TATreeDataCollectionItem* item = tree.itemById(id))
            item->clearChildren(); // its own branch is no place to go
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Ошибка при загрузке справочника."));
        return {};
    }
    frATypes->SetCollection(&tree, readable);
    frATypes->setWindowTitle(tree.root()->firstChild()->caption());
    const int result = frATypes->Execute(-1, -1, false, true);
    // The collection is detached after Execute because tree is local and is destroyed on return.
    frATypes->SetCollection(nullptr);
    return result == QDialog::Accepted ? QString::number(frATypes->SelectedId) : QString();
}

void TfrMain::miMoveClick() {
    QTreeWidgetItem* node = tvMainTree->currentItem();
    if (!node || level(node) == 0 || !FCurrentNode || !mayWriteNode(node))
        return;
    if (questionBox(QStringLiteral("Вы действительно хотите переместить \"") + node->text(0) +
                        QStringLiteral("\"  в другой узел дерева?"),
                    TMsgButtons::OkCancel) != TMsgResult::Ok)
        return;
    QTreeWidgetItem* root = RootOf(node);
    const qint32 id = NodeItem(node)->id();
    // The table comes from the book of the view being shown (FCurrentNode), not from node's book.
    // Each table has its own description file and UPDATE template, with %1 for the new parent and
    // %2 for the id.
    const QString table = NodeBook(FCurrentNode)->mainTableName();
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
    // Empty means cancelled or failed, and the record's own id would make it its own parent.
    if (chosen.isEmpty() || chosen == QString::number(id))
        return;
    // Example: chosen "12" and id 5 give "update tSubDivs set parentid=12 WHERE id=5". The tree is
    // reloaded here only after success; runMove reloads by itself when the check refuses.
    if (runMove(node, chosen.toInt(), statement.arg(chosen).arg(id),
                QStringLiteral("Ошибка доступа к базе данных. Узел переместить не удалось.")))
        reloadAndSelect(root, id);
}

void TfrMain::miExtractToGroupClick() {
    QTreeWidgetItem* node = tvMainTree->currentItem();
    // Only records from level 2 down can leave their group. The NULL parent makes the record a
    // top-level group, and -1 tells the move check as much.
    if (!node || level(node) < 2 || !mayWriteNode(node))
        return;
    if (questionBox(QStringLiteral("Вы действительно хотите сделать \"") + node->text(0) +
                        QStringLiteral("\"  отдельной группой приборов?"),
                    TMsgButtons::OkCancel) != TMsgResult::Ok)
        return;
    QTreeWidgetItem* root = RootOf(node);
    const qint32 id = NodeItem(node)->id();
    // The statement always targets tMitypes; updateContextMenu shows this item only for that
    // table.
    if (runMove(node, -1, QStringLiteral("update tMitypes set parentid=NULL WHERE id=%1").arg(id),
                QStringLiteral("Ошибка доступа к базе данных. Группу создать не удалось.")))
        reloadAndSelect(root, id);
}

// The move statement travels in a transaction of its own, so that the check against cycles and
// the statement see and hold the same rows.
bool TfrMain::runMove(QTreeWidgetItem* node, qint32 newParent, const QString& sql,
                      const QString& failureText) {
    QTreeWidgetItem* root = RootOf(node);
    const qint32 id = NodeItem(node)->id();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        connection.beginTransaction();
        TTreeMoveCheck::check(*NodeBook(node), id, newParent);
        TDbUtilsClass::getInstance()->runSQL(sql);
        connection.commit();
    } catch (const EOrtaException& e) {
        // Another workstation changed the tree meanwhile: nothing is written, the branch is read again.
        TdmDataBase::instance().rollbackIfActive();
        errorBox(e.message());
        reloadAndSelect(root, id);
        return false;
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(isDeadlock(e) ? BranchBusy : failureText);
        try {
            // A failure to log is swallowed so it cannot replace the message the user already saw.
            TLogging::logException(QStringLiteral("Quillon. EDBException. TfrMain.N1Click"));
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

void TfrMain::updateContextMenu(QTreeWidgetItem* node) {
    const TDbAttrCollection* book = NodeBook(node);
    const QString table = book ? book->mainTableName() : QString();
    // Extract-to-group and documents depend on node's own book and level. Move depends on the
    // table of the view being shown, and N2 is toggled together with miMove.
    miExtractToGroup->setVisible(sameText(table, QStringLiteral("tMiTypes")) && level(node) >= 2);
    miDocuments->setVisible(showTypeDocuments && sameText(table, QStringLiteral("tMiTypes")) &&
                            level(node) >= 1);
    const QString shown =
        FCurrentNode && NodeBook(FCurrentNode) ? NodeBook(FCurrentNode)->items(0)->tableName : QString();
    const bool movable = isMovableTable(shown);
    miMove->setVisible(movable);
    N2->setVisible(movable);
    // The enabled states change only when row permissions apply to the node; otherwise they stay
    // as they were.
    if (permissionTableOf(node) != -1) {
        const bool mayWrite = mayWriteNode(node);
        miDelete->setEnabled(mayWrite);
        miExtractToGroup->setEnabled(mayWrite);
        miMove->setEnabled(mayWrite); // a move changes the record as much as a delete does
    }
}

// ---- dragging ----

void TfrMain::dragStart(QTreeWidgetItem* node) {
    // Every call clears the drag state first, so a refused start leaves no stale node from an
    // earlier drag.
    FScrollDirection = 0;
    FDragNode = FDragRoot = nullptr;
    if (!node)
        return;
    if (!mayWriteNode(node))
        return; // nothing of this node may be moved
    FDragNode = node;
    // FDragRoot restricts every drop to the same top-level branch as the dragged node.
    FDragRoot = RootOf(node);
}

bool TfrMain::dropAllowed(QTreeWidgetItem* target) const {
    // The node itself and its present parent are refused, since dropping there would change
    // nothing.
    if (!target || !FDragNode || target == FDragNode || target == FDragNode->parent())
        return false;
    const TDbAttrCollection* dragged = NodeBook(FDragNode);
    const TDbAttrCollection* onto = NodeBook(target);
    if (!dragged || !onto || dragged->count() == 0 || onto->count() == 0)
        return false;
    const QString table = dragged->items(0)->tableName;
    if (!isMovableTable(table))
        return false;
    if (onto->items(0)->tableName != table || RootOf(target) != FDragRoot)
        return false;
    // Walking up from the target refuses drops into the dragged node's own branch. Example:
    // dragging A onto its grandchild G goes from G through G's parent to A, and the drop is
    // refused.
    for (const QTreeWidgetItem* p = target; p; p = p->parent()) {
        if (p == FDragNode)
            return false; // not into its own branch
    }
    return true;
}

void TfrMain::dropOn(QTreeWidgetItem* target) {
    // The timer stops so no late scroll or expand runs while the question box is open.
    FDragTimer->stop();
    // dropAllowed is asked again because dropOn runs after the drop event, when the state may have
    // changed.
    if (!dropAllowed(target))
        return;
    if (questionBox(QStringLiteral("Переместить ветвь \"") + FDragNode->text(0) + QStringLiteral("\" в \"") +
                        target->text(0) + QStringLiteral("\" ?"),
                    TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    const qint32 id = NodeItem(FDragNode)->id();
    const qint32 parent = NodeItem(target)->id();
    QTreeWidgetItem* root = FDragRoot;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        connection.beginTransaction();
        // noWaitUpdate returns a list of statements, run in order. A negative parent is written as
        // NULL.
        for (const QString& sql :
             db->noWaitUpdate(NodeBook(root)->mainTableName(),
                              QStringLiteral("parentId=") +
                                  (parent < 0 ? QStringLiteral("NULL") : QString::number(parent)),
                              QStringLiteral("id=") + QString::number(id)))
            db->runSQL(sql);
        // After the no-wait write, which holds the moved row: a locked row still fails at once.
        TTreeMoveCheck::check(*NodeBook(root), id, parent);
        connection.commit();
    } catch (const EOrtaException& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(e.message());
        // After a refused check the drag node is cleared and the branch read again, so the tree
        // shows the server's state.
        FDragNode = nullptr;
        reloadAndSelect(root, id);
        return;
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(isDeadlock(e) ? BranchBusy
                               : QStringLiteral("Не удалось внести изменения в базу данных.") + kBreak +
                                     errorMessage(e));
        return;
    }
    FDragNode = nullptr;
    reloadAndSelect(root, id);
}

bool TfrMain::treeDragEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        // A drag enters where it began, over the dragged node itself, which is no place to drop:
        // refusing the enter would refuse every move after it, so the enter only says whether
        // this tree takes part at all; each move then says whether its place is allowed.
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // A drag counts as this tree's own when it comes from tvMainTree or carries this tree's
        // own mime data. Any other drag starts with no node and is refused.
        const bool own = enter->source() == tvMainTree || TMainTreeWidget::isOwnDrag(enter->mimeData());
        dragStart(own ? tvMainTree->currentItem() : nullptr);
        enter->setDropAction(Qt::MoveAction);
        enter->setAccepted(FDragNode != nullptr);
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QPoint at = drag->position().toPoint();
        const int height = tvMainTree->viewport()->height();
        // Near the edges the tree scrolls: within a row's height, since a pointer seldom rests on
        // the edge pixel itself.
        const int edge = std::max(2, tvMainTree->fontMetrics().height() / 2);
        // Example: a font 16 pixels high gives an edge of 8. In a 400-pixel viewport, y below 8
        // scrolls up and y above 392 scrolls down.
        FScrollDirection = at.y() < edge ? -1 : (at.y() > height - edge ? 1 : 0);
        QTreeWidgetItem* target = tvMainTree->itemAt(at);
        const bool allowed = dropAllowed(target);
        // An allowed collapsed target is expanded on the next timer tick while the pointer stays
        // on it.
        FExpandNode = allowed && target && !target->isExpanded() ? target : nullptr;
        // The timer runs only while a scroll or an expansion is pending.
        if (FScrollDirection != 0 || FExpandNode)
            FDragTimer->start();
        else
            FDragTimer->stop();
        markDropTarget(allowed ? target : nullptr);
        drag->setDropAction(Qt::MoveAction);
        drag->setAccepted(allowed); // refused: the forbidden cursor, and the moves go on
        return true;
    }
    case QEvent::DragLeave:
        FDragTimer->stop();
        markDropTarget(nullptr);
        return true;
    case QEvent::Drop: {
        markDropTarget(nullptr);
        auto* drop = static_cast<QDropEvent*>(event);
        // The tree itself moves nothing: the database does, then the branch is read again.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        QTreeWidgetItem* target = tvMainTree->itemAt(drop->position().toPoint());
        // singleShot(0) runs dropOn after the drop event has returned, so the modal question and
        // the reload happen outside the event. target is captured as a raw pointer.
        QTimer::singleShot(0, this, [this, target] {
            try {
                dropOn(target);
            } catch (const std::exception& e) {
                showViewError(e);
            }
        });
        return true;
    }
    default:
        return false;
    }
}

// At most one item carries the mark. Clearing BackgroundRole removes the earlier colour, and the
// highlight colour is drawn with alpha 90 of 255.
void TfrMain::markDropTarget(QTreeWidgetItem* target) {
    if (m_dropMark == target)
        return;
    if (m_dropMark)
        m_dropMark->setData(0, Qt::BackgroundRole, QVariant());
    m_dropMark = target;
    if (m_dropMark) {
        QColor mark = tvMainTree->palette().color(QPalette::Highlight);
        mark.setAlpha(90);
        m_dropMark->setBackground(0, mark);
    }
}

void TfrMain::dragTimerTick() {
    // A pending expansion happens once and is then forgotten.
    if (FExpandNode) {
        FExpandNode->setExpanded(true);
        FExpandNode = nullptr;
    }
    if (FScrollDirection == 0) {
        FDragTimer->stop();
        return;
    }
    // Each tick scrolls by one row: the item above or below the topmost visible one is scrolled to
    // the top.
    if (QTreeWidgetItem* top = tvMainTree->itemAt(0, 0)) {
        QTreeWidgetItem* next =
            FScrollDirection < 0 ? tvMainTree->itemAbove(top) : tvMainTree->itemBelow(top);
        if (next)
            tvMainTree->scrollToItem(next, QAbstractItemView::PositionAtTop);
    }
}

// When no node with that id exists after the reload, the selection is left to the reload.
void TfrMain::reloadAndSelect(QTreeWidgetItem* root, qint32 id) {
    ReloadBranch(root);
    if (QTreeWidgetItem* moved = FindNodeById(root, id))
        tvMainTree->setCurrentItem(moved);
}
