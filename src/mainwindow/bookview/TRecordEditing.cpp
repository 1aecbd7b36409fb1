/*
 * Saves and deletes the records a TBookView shows and keeps the TCatalogueTree in step with them.
 * genericSave covers rows edited in the grid, editorLoop covers books with a registered editor,
 * and deleteRules covers deletion. Each save runs in one database transaction opened by
 * beginSaveTransaction, which for an edit first checks whether the stored row changed meanwhile.
 * Save failures reach callers as EAbort once they have been shown. The tree and the view's extra
 * data are updated only after a commit.
 */
#include "TRecordEditing.h"

#include "EAbort.h"
#include "EDBException.h"
#include "ERecordGone.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TBookView.h"
#include "TBranchDeletion.h"
#include "TCatalogueTree.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TDetachedEvents.h"
#include "TEditorRegistry.h"
#include "TFrExtraAbstract.h"
#include "TRecordKeyKeeper.h"
#include "TStoredRecordCheck.h"
#include "TUser.h"
#include "TextHelpers.h"

#include <QTreeWidget>

namespace {

const QString kSaveFailed = QStringLiteral("Не удалось внести изменения в базу данных.");
// kBreak separates a failure's headline from the error's own text.
const QString kBreak = QStringLiteral("\n\r\n\r");

} // namespace

TRecordEditing::TRecordEditing(TBookView& view, TCatalogueTree& catalogue)
    : m_view(view), m_catalogue(catalogue) {}

// The tree and the book's cache follow a committed write only: a rollback leaves them as they were.
void TRecordEditing::updateTreeAfterCommit(int mode) {
    // The write is already committed, so a failed tree update is reported but not rethrown. mode
    // is 1 after an insert and 0 after an edit.
    try {
        m_catalogue.UpdateTreeAfterSave(mode, nullptr, m_view.records(), m_view.showsSubordinates());
        m_view.updateTitle(); // a renamed record renames the view's path too
    } catch (const std::exception& e) {
        errorBox(QStringLiteral("Ошибка при обновлении дерева.\n\r\n\r") + errorMessage(e));
    }
}

void TRecordEditing::setParentLink() {
    TDbAttrCollection* book = m_catalogue.shownBook();
    // Only hierarchical books have a parent link.
    if (!book || !book->isHierarchical())
        return;
    QVariant parent;
    QTreeWidgetItem* selected = m_catalogue.tree()->currentItem();
    // With no selection, or with a top-level node selected, parentId is set to null.
    if (selected && TCatalogueTree::level(selected) > 0) {
        // When the view lists the node's subordinates, new rows go under the selected node.
        // Otherwise they are its siblings, so its parent is used.
        QTreeWidgetItem* node = m_view.showsSubordinates() ? selected : selected->parent();
        const TATreeDataCollectionItem* item = m_catalogue.NodeItem(node);
        parent = book->isMsul ? item->fieldValue(QStringLiteral("ENTITY_ID")) : QVariant(item->id());
        // An id of -1 stands for no parent and is stored as null.
        if (parent.toInt() == -1)
            parent = QVariant();
    }
    if (TField* field = m_view.records().findField(QStringLiteral("parentId")))
        field->setValue(parent);
}

// EAbort always passes through. Other errors are rethrown when raiseErrors is set, otherwise they
// are shown and false is returned. A failed tree update does not change the true result.
bool TRecordEditing::saveRecord(TDbAttrCollection* book, bool raiseErrors, bool updateTree, bool isNew) {
    TBusyCursor busy;
    try {
        if (isNew)
            book->sqlInsert(m_view.records());
        else
            book->sqlUpdate(m_view.records());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (raiseErrors)
            throw;
        ShowErrorTextForConstraints(e);
        return false;
    }
    if (updateTree && book->isHierarchical()) {
        try {
            m_catalogue.UpdateTreeAfterSave(isNew ? 1 : 0, nullptr, m_view.records(),
                                            m_view.showsSubordinates());
        } catch (const std::exception& e) {
            errorBox(QStringLiteral("Ошибка при обновлении дерева.\n\r\n\r") + errorMessage(e));
        }
    }
    return true;
}

bool TRecordEditing::SaveEditedRecord(TDbAttrCollection* book, bool raiseErrors, bool updateTree) {
    return saveRecord(book, raiseErrors, updateTree, false);
}

bool TRecordEditing::SaveNewRecord(TDbAttrCollection* book, bool raiseErrors, bool updateTree) {
    return saveRecord(book, raiseErrors, updateTree, true);
}

void TRecordEditing::GrantRowPermissions(TDbAttrCollection* book, qint32 newId) {
    TUser* user = TUser::current();
    if (!user)
        return;
    for (int i = 0; i < user->PermissionTableCount(); ++i) {
        QString name;
        const qint32 table = user->GetPermissionTable(i, name);
        // Skips tables with id -1. A table counts when its name, from the sixth character on,
        // matches the book's main table through sameText.
        if (table == -1 || !sameText(name.mid(5), book->mainTableName()))
            continue;
        // Rows of a hierarchical book take their permissions from the parent row given in
        // parentId.
        if (book->isHierarchical())
            user->InheritNewRowPermissions(
                table, newId, m_view.records().fieldByName(QStringLiteral("parentId"))->asInteger());
        else
            user->GrantNewRowPermissions(table, newId);
    }
}

void TRecordEditing::beginSaveTransaction(TDbAttrCollection* book, bool editing) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    // Inserts begin the transaction and return at once. For an edit the loop repeats until the
    // stored row matches the user's baseline or the user declines to overwrite.
    for (;;) {
        connection.beginTransaction();
        if (!editing)
            return;
        TStoredRecordCheck stored(*book, m_view.records());
        if (!stored.changedMeanwhile())
            return; // the stored row stays locked until the save ends
        // The transaction is rolled back before the question, so nothing is held locked while the
        // dialog is open.
        TdmDataBase::instance().rollbackIfActive();
        QStringList lines{QStringLiteral("Запись изменил другой пользователь, пока вы её редактировали.")};
        for (const TStoredRecordCheck::Difference& d : stored.differences())
            lines << QStringLiteral("«%1»: у вас «%2», в базе «%3»").arg(d.field, d.mine, d.stored);
        // Covers a stored row that has a newer version although no field value differs.
        if (stored.newerVersion() && stored.differences().empty())
            lines << QStringLiteral("В базе сохранена её новая версия.");
        lines << QString()
              << QStringLiteral("Записать ваши значения поверх сохранённых? «Обновить» покажет сохранённые "
                                "значения и оставит то, что вы изменили.");
        const bool overwrite =
            questionBox(lines.join(QLatin1Char('\n')), TMsgButtons::OverwriteReload) == TMsgResult::Yes;
        // On reload, the stored values become the baseline and the user's changes are kept. On
        // overwrite, only the baseline moves, and the next round checks again.
        stored.takeStoredAsBaseline(!overwrite);
        if (!overwrite)
            throw EAbort();
        // Overwriting: checked again, since the record may have changed once more meanwhile.
    }
}

void TRecordEditing::genericSave() {
    TDbAttrCollection* book = m_catalogue.NodeBook(m_catalogue.shownNode());
    const bool inserting = m_view.records().state() == TDataSetState::Insert;
    // Missing required values end the save before any transaction begins.
    if (!book->checkRequired(m_view.records()))
        throw EAbort();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    // The key is kept before the save so that a failed save can put it back.
    const TRecordKeyKeeper key(m_view.records(), book->keyFieldName());
    try {
        beginSaveTransaction(book, !inserting);
        if (inserting) {
            if (!SaveNewRecord(book, false, false))
                throw EAbort();
            // Permissions are granted inside the same transaction, so they commit or roll back
            // together with the new row.
            GrantRowPermissions(book, m_view.records().fieldByName(QStringLiteral("id"))->asInteger());
        } else if (!SaveEditedRecord(book, false, false)) {
            throw EAbort();
        }
        connection.commit();
    } catch (const EAbort&) {
        TdmDataBase::instance().rollbackIfActive();
        key.restore();
        throw;
    } catch (const ERecordGone& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(e.message() + QStringLiteral(" Справочник будет перечитан."));
        m_view.requestRefreshAfterGone();
        throw EAbort();
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        key.restore();
        errorBox(kSaveFailed + kBreak + errorMessage(e));
        throw EAbort();
    }
    if (book->isHierarchical())
        updateTreeAfterCommit(inserting ? 1 : 0);
}

// Matches known constraint names inside the error text, taking the first rule that matches.
// Example: a text containing "IX_Tariff" shows the duplicate-price message. Server integrity
// errors come next, and anything else gets the general save failure.
void TRecordEditing::ShowErrorTextForConstraints(const std::exception& error) {
    const QString message = errorMessage(error);
    static const std::vector<std::pair<QStringList, QString>> rules{
        {{"CK_MMState_CheckTP", "CK_MMState_SetOnTP", "CK_MMState_Longterm"},
         QStringLiteral("Недопустимый ввод. Можно использовать только символы '-' или '+'.")},
        {{"IX_MoveStates_State_UNQ"},
         QStringLiteral("Недопустимый ввод. На данное состояние СИ уже определено правило движения.")},
        {{"IX_SpheresGMK_Code_UNQ"},
         QStringLiteral("Недопустимый ввод. Такой код сферы существует в справочнике.")},
        // "Kод" begins with a Latin K, as the program has always written it.
        {{"CK_SpheresGMK_Code"},
         QStringLiteral("Недопустимый ввод. Kод сферы должен состоять из двух цифр из диапазона 01-19.")},
        {{"IX_Tariff"},
         QStringLiteral("Недопустимый ввод. Расценка с таким наименованием уже существует в справочнике.")},
    };
    for (const auto& [names, text] : rules) {
        for (const QString& name : names) {
            if (message.contains(name)) {
                errorBox(text);
                return;
            }
        }
    }
    // Only a server exception can be classified. Any other error goes to the general message.
    const auto* server = dynamic_cast<const EDBException*>(&error);
    if (server && TDbUtilsClass::getInstance()->classifyError(*server) == TDbErrorKind::IntegrityViolation) {
        errorBox(QStringLiteral(
            "Невозможно удалить/редактировать данную запись, т.к. на неё есть ссылки в таблице "
            "паспортов или другом справочнике."));
        return;
    }
    errorBox(kSaveFailed + kBreak + message);
}

// The insert and edit loops of a book with a specialised editor: show, check, save in one
// transaction, and show the editor again with the values entered when anything fails. No
// transaction spans the modal show.
void TRecordEditing::editorLoop(bool inserting) {
    TDbAttrCollection* book = m_catalogue.shownBook();
    // Nothing happens without a shown book or a registered editor for it.
    if (!book || !TEditorRegistry::has(book->EditorClass))
        return;
    std::unique_ptr<TFrExtraAbstract> editor = TEditorRegistry::create(book->EditorClass, m_view.window());
    if (inserting && !editor->editsNewRecords())
        return; // the new row stays in the grid, where the user types it
    // An insert passes a null node to BeforeSave and AfterSave.
    TATreeDataCollectionItem* nodeData =
        inserting ? nullptr : m_catalogue.NodeItem(m_catalogue.tree()->currentItem());
    const QString key = book->keyFieldName();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    // first is true for the first LoadRecord only. Later rounds pass false, so the editor keeps
    // what was entered.
    bool first = true;
    bool done = false;
    while (!done) {
        // An earlier round's cancel or post may have ended editing, so an existing record is put
        // back into edit state.
        if (!inserting && !m_view.records().isEditing()) {
            {
                const TDetachedEvents detached(m_view.records());
                m_view.records().edit();
            }
        }
        int result = QDialog::Rejected;
        // Any failure to load or show the editor ends the loop with the record cancelled.
        try {
            editor->LoadRecord(m_view.records(), first);
            result = TUserInteraction::instance().showModal(editor.get());
        } catch (const std::exception& e) {
            // The editor's reason (a central record, a record it cannot edit) goes with the message.
            const QString reason = errorMessage(e);
            const QString text = QStringLiteral("Не удалось отобразить форму ввода данных");
            errorBox(reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason);
            {
                const TDetachedEvents detached(m_view.records());
                m_view.records().cancel();
            }
            return;
        }
        if (result != QDialog::Accepted) {
            // For an insert that is no longer in edit state, the loop is left and the refresh
            // below still runs.
            if (m_view.records().isEditing() || !inserting) {
                {
                    const TDetachedEvents detached(m_view.records());
                    m_view.records().cancel();
                }
                return;
            }
            break; // the editor finished the record itself
        }
        first = false;
        // Missing values are reported with the editor's own labels, and the editor is shown again.
        if (!book->checkRequired(m_view.records(),
                                 [&editor](const QString& field) { return editor->labelOf(field); }))
            continue;
        bool afterOk = true;
        bool beforeOk = true;
        const TRecordKeyKeeper keptKey(m_view.records(), key);
        try {
            // BeforeSave and AfterSave run between the transaction's start and its commit. Their
            // false results do not stop the save; they only bring up FMessages after the commit.
            beginSaveTransaction(book, !inserting);
            beforeOk = editor->BeforeSave(nodeData);
            if (!(inserting ? SaveNewRecord(book, false, false) : SaveEditedRecord(book, false, false)))
                throw EAbort();
            afterOk = editor->AfterSave(nodeData);
            if (inserting)
                GrantRowPermissions(book, m_view.records().fieldByName(key)->asInteger());
            connection.commit();
        } catch (const ERecordGone& e) {
            TdmDataBase::instance().rollbackIfActive();
            errorBox(e.message() + QStringLiteral(" Справочник будет перечитан."));
            {
                const TDetachedEvents detached(m_view.records());
                m_view.records().cancel();
            }
            m_view.requestRefreshAfterGone();
            return;
        } catch (const std::exception& e) {
            TdmDataBase::instance().rollbackIfActive();
            // An insert still being edited has its key cleared. Otherwise the kept key is
            // restored. EAbort is silent, and in both cases the editor opens again.
            if (inserting && m_view.records().isEditing())
                m_view.records().fieldByName(key)->clear();
            else
                keptKey.restore(); // a versioned save moved the key to a row that is gone again
            if (!dynamic_cast<const EAbort*>(&e))
                errorBox(kSaveFailed + kBreak + errorMessage(e));
            continue;
        }
        // Committed: now the view, the side lists and the tree follow.
        done = true;
        {
            const TDetachedEvents detached(m_view.records());
            // The record is posted in the view only after the commit has succeeded.
            m_view.records().post();
        }
        m_view.LoadLinkRef(book->mainTableName());
        if (book->isHierarchical())
            updateTreeAfterCommit(inserting ? 1 : 0);
        if (!(afterOk && beforeOk) && editor->FMessages)
            TUserInteraction::instance().showErrors(editor->FMessages->join(QStringLiteral("\r\n")));
        if (sameText(book->mainTableName(), QStringLiteral("Tariff")))
            m_view.LoadBookData(false, true);
    }
    // The editor is destroyed before the current record is read again by its key.
    editor.reset();
    try {
        if (const TField* keyField = m_view.records().findField(key))
            m_view.RefreshCurrentRecord(book, keyField->asInteger());
    } catch (const std::exception& e) {
        errorBox(QStringLiteral("Ошибка обновления данных.\n\r\n\r") + errorMessage(e));
    }
}

void TRecordEditing::deleteRules(bool ownRecord) {
    QTreeWidgetItem* node = m_catalogue.tree()->currentItem();
    TDbAttrCollection* book = m_catalogue.NodeBook(node);
    const bool hierarchical = book->isHierarchical();
    const TDBNavigator* navigator = m_view.navigator();
    // A flat book may be deleted only while the navigator shows its Delete button. A hierarchical
    // book deletes through the tree.
    if (!hierarchical && (!navigator || !navigator->visibleButtons().count(TDBNavigator::nbDelete)))
        throw EAbort();
    if (questionBox(QStringLiteral("Удалить запись?"), TMsgButtons::OkCancel) != TMsgResult::Ok)
        throw EAbort();
    if (!hierarchical) {
        deletePlainRecord();
        return;
    }
    // For a row listed under the current node, its child node is looked up by the row's key among
    // that node's direct children.
    if (!ownRecord) {
        // The row is one of the children the view lists: its node is the one to delete.
        const qint32 id = m_view.records().fieldByName(book->keyFieldName())->asInteger();
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && !child; ++i) {
            if (m_catalogue.NodeItem(node->child(i))->id() == id)
                child = node->child(i);
        }
        if (!child) {
            errorBox(QStringLiteral("Не удалось найти данную запись в дереве"));
            throw EAbort();
        }
        node = child;
    }
    // A leaf that went leaves the grid with its row; otherwise the tree was read again or nothing went.
    if (!m_catalogue.deleteNode(node) || ownRecord)
        throw EAbort();
}

void TRecordEditing::deletePlainRecord() {
    try {
        // EAbort passes through as it is. Every other error is shown and becomes EAbort. A
        // vanished record also requests a refresh.
        m_catalogue.NodeBook(m_catalogue.tree()->currentItem())->sqlDelete(m_view.records());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (dynamic_cast<const ERecordGone*>(&e))
            m_view.requestRefreshAfterGone(); // the view still shows it
        errorBox(TBranchDeletion::deleteFailureText(e));
        throw EAbort();
    }
}
