/*
 * Deletes a catalogue tree node from the database. A leaf is deleted on its own. For a node with
 * children, a dialog chooses between deleting the whole branch and moving the children up or to a
 * target before deleting the node. Each database change runs in one transaction on the shared
 * connection. The tree is read again only after the commit, in a separate try, so a failed refresh
 * never undoes a committed delete. m_catalogue supplies each node's book, item and reload;
 * m_dialog holds the choice.
 */
#include "TBranchDeletion.h"

#include "EAbort.h"
#include "EDBException.h"
#include "EOrtaException.h"
#include "ERecordGone.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TCatalogueTree.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TTreeMoveCheck.h"
#include "TfrDeleteDlg.h"

#include <QTreeWidget>
#include <functional>

namespace {

// Separates a message's headline from its detail.
const QString kBreak = QStringLiteral("\n\r\n\r");

} // namespace

TBranchDeletion::TBranchDeletion(TCatalogueTree& catalogue, TfrATypes& chooser, QWidget* window)
    : m_catalogue(catalogue), m_dialog(new TfrDeleteDlg(chooser, window)) {}

TBranchDeletion::~TBranchDeletion() = default; // the dialog belongs to the window

// An integrity violation reported by the server means other records refer to this one and gets a
// fixed explanation; any other error gets the general headline followed by its own message.
QString TBranchDeletion::deleteFailureText(const std::exception& error) {
    const auto* server = dynamic_cast<const EDBException*>(&error);
    if (server && TDbUtilsClass::getInstance()->classifyError(*server) == TDbErrorKind::IntegrityViolation)
        return QStringLiteral(
            "Невозможно удалить/редактировать данную запись, т.к. на неё есть ссылки в таблице "
            "паспортов или другом справочнике.");
    return QStringLiteral("Ошибка при удалении записи из базы.") + kBreak + errorMessage(error);
}

// Returns true only when a leaf was deleted and removed from the tree here. Branch cases return
// false, because the tree has already been read again or nothing happened.
bool TBranchDeletion::deleteNode(QTreeWidgetItem* node) {
    QString error;
    if (node->childCount() == 0) {
        if (deleteById(node, error, true))
            return true;
        errorBox(error);
        return false;
    }
    TDbAttrCollection* book = m_catalogue.NodeBook(node);
    // Without a description file of its own, the book's default XML is named after its main table.
    const QString description = !book->descriptionFile.isEmpty()
                                    ? book->descriptionFile
                                    : installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\") +
                                          book->mainTableName() + QStringLiteral(".xml");
    if (m_dialog->ShowFor(description, m_catalogue.NodeItem(node)->id(), m_catalogue.readableIn(node)) !=
        QDialog::Accepted)
        return false;
    if (m_dialog->option() == TfrDeleteDlg::DeleteAll)
        deleteBranch(node);
    else
        moveChildrenAndDelete(node, m_dialog->option());
    return false; // the branch was read again, or nothing was deleted
}

void TBranchDeletion::moveChildrenAndDelete(QTreeWidgetItem* node, int option) {
    TDbAttrCollection* book = m_catalogue.NodeBook(node);
    const qint32 id = m_catalogue.NodeItem(node)->id();
    qint32 newParent = m_dialog->target();
    // Moving up means the node's own parent becomes the new parent: its ENTITY_ID for versioned
    // (isMsul) books, otherwise its id.
    if (option == TfrDeleteDlg::MoveUp) {
        const TATreeDataCollectionItem* parent = m_catalogue.NodeItem(node->parent());
        newParent = book->isMsul ? parent->fieldValue(QStringLiteral("ENTITY_ID")).toInt() : parent->id();
    }
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        QString error;
        // Check, move and delete commit together; any exception rolls all of it back.
        connection.beginTransaction();
        // The target may have moved into this branch meanwhile.
        TTreeMoveCheck::check(*book, id, newParent, option == TfrDeleteDlg::MoveUp);
        // Children of a versioned record link to its entity, which outlives each version's id.
        moveChildren(
            book->mainTableName(),
            book->isMsul ? m_catalogue.NodeItem(node)->fieldValue(QStringLiteral("ENTITY_ID")).toInt() : id,
            newParent);
        // The tree is not touched inside the transaction; it is read again after the commit.
        if (!deleteById(node, error, false))
            throw EOrtaException(error);
        connection.commit();
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(QStringLiteral("Ошибка при удалении записи из базы.") + kBreak + errorMessage(e));
        return;
    }
    try {
        QTreeWidgetItem* root = TCatalogueTree::RootOf(node);
        m_catalogue.ReloadBranch(node);
        QTreeWidgetItem* target = TCatalogueTree::FindNodeById(root, newParent);
        // Shows the new parent when it is still found after the reload, otherwise the root.
        m_catalogue.tree()->setCurrentItem(target ? target : root);
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Элемент удален, но обновить дерево не удалось."));
    }
}

// Deletes the node's record by its key. EAbort passes through unchanged; any other failure fills
// error and returns false.
bool TBranchDeletion::deleteById(QTreeWidgetItem* node, QString& error, bool updateTree) {
    TDbAttrCollection* book = m_catalogue.NodeBook(node);
    try {
        book->sqlDeleteById(book->keyFieldName(), m_catalogue.NodeItem(node)->id());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        error = deleteFailureText(e);
        if (dynamic_cast<const ERecordGone*>(&e))
            m_catalogue.reportRecordGone(); // the view and the tree still show it
        return false;
    }
    // A failed tree update is only reported: the record is gone, so the method still returns true.
    if (updateTree) {
        try {
            m_catalogue.removeRecordNode(node);
        } catch (const std::exception& e) {
            errorBox(QStringLiteral("Ошибка при обновлении дерева.") + kBreak + errorMessage(e));
        }
    }
    return true;
}

// Post-order: all children are tried before the node itself. The call comes before && so that
// every child is tried even after one fails, and a node with a surviving child is not tried at
// all. Messages gather one headline and reason per failure.
bool TBranchDeletion::deleteSubtree(QTreeWidgetItem* node, QStringList& messages) {
    bool all = true;
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < node->childCount(); ++i)
        children << node->child(i);
    for (QTreeWidgetItem* child : children)
        all = deleteSubtree(child, messages) && all;
    const QString caption = QStringLiteral("Элемент \"") + node->text(0) + QStringLiteral("\" ");
    if (!all) {
        messages << caption + QStringLiteral("удалить не удалось.")
                 << QStringLiteral("Существуют подчиненные записи.");
        return false;
    }
    QString error;
    if (deleteById(node, error, false))
        return true;
    messages << caption + QStringLiteral("удалить не удалось из-за ошибки:") << error;
    return false;
}

// Ids of 0 or less stand for no parent. moveChildren("T", 12, 0) runs "UPDATE T set parentId=null
// WHERE parentId=12".
void TBranchDeletion::moveChildren(const QString& table, qint32 oldParent, qint32 newParent) {
    TDbUtilsClass::getInstance()->runSQL(
        QStringLiteral("UPDATE ") + table + QStringLiteral(" set parentId=") +
        (newParent > 0 ? QString::number(newParent) : QStringLiteral("null")) +
        QStringLiteral(" WHERE parentId=") +
        (oldParent > 0 ? QString::number(oldParent) : QStringLiteral("null")));
}

// Tries the whole branch as batched statements, children before parents. It returns false, leaving
// the caller to fall back to one-by-one deletion, for versioned books, when a record yields no
// statement, when any statement fails, or when any record is still there afterwards.
bool TBranchDeletion::deleteBranchInTrips(QTreeWidgetItem* node) {
    TDbAttrCollection* book = m_catalogue.NodeBook(node);
    if (book->isMsul)
        return false;
    const QString key = book->keyFieldName();
    QStringList statements;
    QStringList ids;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* branch) {
        for (int i = 0; i < branch->childCount(); ++i)
            collect(branch->child(i));
        const qint32 id = m_catalogue.NodeItem(branch)->id();
        statements << book->deleteByIdStatement(key, id);
        ids << QString::number(id);
    };
    collect(node);
    if (statements.contains(QString()))
        return false;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    try {
        db->runInTrips(statements);
        // A record the server kept without an error (a row policy, a rule) changed no row and
        // raised nothing: it is counted here instead. On SQL Server a refused statement does not
        // stop its batch either; what it left is counted the same way.
        constexpr qsizetype perQuery = 1000;
        // The ids are checked in chunks of 1000: 2500 ids take three count queries of 1000, 1000
        // and 500.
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
void TBranchDeletion::deleteBranch(QTreeWidgetItem* node) {
    // The batch is tried first. On failure, its transaction is rolled back and a fresh one runs
    // deleteSubtree, which names each record that could not go. Only a complete success is
    // committed; otherwise everything is rolled back and the messages are shown.
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    QStringList messages;
    bool deleted = false;
    {
        TBusyCursor busy;
        try {
            connection.beginTransaction();
            deleted = deleteBranchInTrips(node);
            if (!deleted) {
                // Nothing of it stays: the one-by-one delete names what could not go.
                TdmDataBase::instance().rollbackIfActive();
                connection.beginTransaction();
                deleted = deleteSubtree(node, messages);
            }
            if (deleted)
                connection.commit();
            else
                TdmDataBase::instance().rollbackIfActive();
        } catch (const std::exception& e) {
            TdmDataBase::instance().rollbackIfActive();
            deleted = false;
            messages << QStringLiteral("Ошибка при удалении записи из базы.") << errorMessage(e);
        }
    }
    if (!deleted) {
        messages << QStringLiteral("Ветвь не удалена: ни одна из её записей не изменена.");
        TUserInteraction::instance().showErrors(messages.join(QStringLiteral("\r\n")));
        return;
    }
    QTreeWidgetItem* root = TCatalogueTree::RootOf(node);
    QTreeWidgetItem* parent = node->parent();
    // The parent is remembered by id before the reload replaces the items. Directly under the root
    // it is -1, and the root itself is selected afterwards.
    const qint32 parentId = parent && parent != root ? m_catalogue.NodeItem(parent)->id() : -1;
    try {
        m_catalogue.ReloadBranch(root);
        QTreeWidgetItem* shown = parentId > 0 ? TCatalogueTree::FindNodeById(root, parentId) : nullptr;
        m_catalogue.tree()->setCurrentItem(shown ? shown : root);
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Элемент удален, но обновить дерево не удалось."));
    }
}
