/*
 * Shows every reference book described in the installation's XML files as one tree. Each node
 * carries a pointer to its item in the tree data collection, and the tree is kept in step with the
 * database after saves, moves and deletes. LoadTree reads all descriptions, builds nodes detached
 * from the view with addSubtree, filtering hierarchical books by the user's row read rights, then
 * applies icons and the grouping rules. The context menu and the Delete key lead to TBranchMoves
 * and TBranchDeletion, which call back into the lookups, permission checks and ReloadBranch here.
 * NodeItem and NodeBook throw EOrtaException for a missing node or before any data is loaded, so
 * callers catching std::exception treat that as an ordinary failure.
 */
#include "TCatalogueTree.h"

#include "DescriptionLoader.h"
#include "EAbort.h"
#include "EOrtaException.h"
#include "FileLookup.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TBranchDeletion.h"
#include "TBranchMoves.h"
#include "TDbAttrCollection.h"
#include "TMainTreeWidget.h"
#include "TMemoryData.h"
#include "TUser.h"
#include "TXmlDocument.h"
#include "TextHelpers.h"
#include "TfrWaitingForm.h"
#include "TreeHelpers.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace {

QString bookTable(const TDbAttrCollection* book) {
    return book ? book->mainTableName() : QString();
}

// A grouping entry is a description whose first attribute names no table.
bool namesATable(const TDbAttrCollection* book) {
    // An empty description, or none at all, also counts as grouping.
    return book && book->count() > 0 && !book->items(0)->tableName.isEmpty();
}

} // namespace

TCatalogueTree::TCatalogueTree(TfrATypes& chooser, QWidget* window) : QObject(window) {
    m_tree = new TMainTreeWidget(window);
    m_tree->setObjectName(QStringLiteral("tvMainTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Images are indexed 0 to 2: 1, the file icon, marks nodes of a table, 2, the folder icon,
    // grouping nodes.
    TreeHelpers::setImages(m_tree, {QIcon(), m_tree->style()->standardIcon(QStyle::SP_FileIcon),
                                    m_tree->style()->standardIcon(QStyle::SP_DirIcon)});
    buildContextMenu();
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // A right click selects the node under the pointer first, so the menu actions, which read
        // currentItem, act on that node.
        QTreeWidgetItem* node = m_tree->itemAt(position);
        if (node)
            m_tree->setCurrentItem(node);
        if (QMenu* menu = contextMenuFor(node))
            menu->popup(m_tree->viewport()->mapToGlobal(position));
    });
    m_tree->installEventFilter(this); // the Delete key
    // The helpers are made after the tree exists; both query it through this object.
    m_deletion = std::make_unique<TBranchDeletion>(*this, chooser, window);
    m_moves = std::make_unique<TBranchMoves>(*this, chooser);
}

TCatalogueTree::~TCatalogueTree() {
    m_tree->clear(); // nodes refer to items of the tree data
}

void TCatalogueTree::buildContextMenu() {
    // Parented to the tree, so it lives as long as the tree does.
    m_menu.popupMenu = new QMenu(m_tree);
    m_menu.popupMenu->setObjectName(QStringLiteral("popupMenu"));
    auto add = [this](const QString& text, const char* name) {
        QAction* action = m_menu.popupMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_menu.miExtractToGroup = add(QStringLiteral("Выделить в отдельную группу приборов"), "miExtractToGroup");
    m_menu.miMove = add(QStringLiteral("Переместить в другой узел дерева."), "miMove");
    // updateContextMenu hides the separator together with the move action.
    m_menu.N2 = m_menu.popupMenu->addSeparator();
    m_menu.miDelete = add(QStringLiteral("Удалить"), "miDelete");
    connect(m_menu.miExtractToGroup, &QAction::triggered, this, [this] { m_moves->miExtractToGroupClick(); });
    connect(m_menu.miMove, &QAction::triggered, this, [this] { m_moves->miMoveClick(); });
    connect(m_menu.miDelete, &QAction::triggered, this, &TCatalogueTree::miDeleteClick);
    // The documents of an instrument type; shown when the program provides the document manager.
    m_menu.miDocuments = add(QStringLiteral("Документы типа СИ (СА)..."), "miDocuments");
    connect(m_menu.miDocuments, &QAction::triggered, this, [this] {
        QTreeWidgetItem* node = m_tree->currentItem();
        // Nothing happens without a document callback, on a top-level node, or on a node without
        // tree data.
        if (m_typeDocuments && node && level(node) > 0 && NodeItem(node))
            m_typeDocuments(NodeItem(node)->id());
    });
    m_menu.miProp = add(QStringLiteral("Данные"), "miProp");
    m_menu.miSubTrees = add(QStringLiteral("Подчиненные записи"), "miSubTrees");
    connect(m_menu.miProp, &QAction::triggered, this, &TCatalogueTree::ownRecordRequested);
    connect(m_menu.miSubTrees, &QAction::triggered, this, &TCatalogueTree::subordinatesRequested);
}

// ---- loading ----

void TCatalogueTree::LoadTree(const QString& installation) {
    TfrWaitingForm waiting;
    waiting.setWindowTitle(m_tree->window()->windowTitle());
    waiting.show();
    // Steps are taken once for the first file, twice for each later one and once at the end: three
    // files give six.
    waiting.SetStepCount(100);

    m_installation = installation;
    // An empty installation path is refused before any folder is read.
    if (m_installation.isEmpty())
        throw EOrtaException(
            QStringLiteral("Не указан путь к приложению в реестре. Ошибка при инсталляции программы."));
    // The path is a prefix: without its trailing separator nothing is found.
    const QDir folder(resolvePath(m_installation + QStringLiteral("BusinessData\\ReferenceBooks\\")));
    QStringList files;
    if (folder.exists()) {
        // Hidden and system files are listed too; only names ending in .xml, in any case, are
        // kept, in name order.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                files << folder.filePath(name);
        }
    }
    // A missing folder and a folder without descriptions give the same error.
    if (files.isEmpty())
        throw EOrtaException(QStringLiteral("Нет информации о справочниках."));

    // The collection is made once and sorted ascending; a later call loads into the same
    // collection.
    if (!m_treeData) {
        m_treeData = std::make_unique<TATreeDataCollection>();
        m_treeData->setSortMode(TATreeDataCollection::Ascending);
    }
    for (int i = 0; i < files.size(); ++i) {
        waiting.Step();
        m_treeData->loadBook(files.at(i), true);
        if (i > 0)
            waiting.Step();
    }

    // Updates stay off while every book is added, so the tree paints once at the end.
    m_tree->setUpdatesEnabled(false);
    for (TATreeDataCollectionItem* book = m_treeData->root()->firstChild(); book;
         book = book->nextSibling()) {
        // Only a hierarchical book gets a permission table, found by tRole plus its main table
        // name; -1 makes every record readable.
        const qint32 table =
            book->attrs() && book->attrs()->isHierarchical()
                ? TUser::current()->FindPermissionTable(QStringLiteral("tRole") + bookTable(book->attrs()))
                : -1;
        if (QTreeWidgetItem* node = addSubtree(book, table, false, nullptr))
            m_tree->addTopLevelItem(node);
    }
    applyImagesAndGrouping();
    m_tree->collapseAll();
    m_tree->setUpdatesEnabled(true);
    waiting.Step();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// Builds the nodes detached from the tree: adding 10,000 nodes one by one to a shown tree stalls.
QTreeWidgetItem* TCatalogueTree::addSubtree(TATreeDataCollectionItem* item, qint32 permissionTable,
                                            bool skipSelf, QTreeWidgetItem* parent) {
    QTreeWidgetItem* node = nullptr;
    if (!skipSelf) {
        // A node is kept when there is no permission table, when the item's id is -1, or when the
        // user's row rights on that id include r.
        const bool readable =
            permissionTable == -1 || item->id() == -1 ||
            TActions::has(TUser::current()->GetRowPermissions(permissionTable, item->id()), 'r');
        if (readable) {
            node = new QTreeWidgetItem(QStringList{item->caption()});
            TreeHelpers::setItemData(node, item);
            if (parent)
                parent->addChild(node);
        }
    }
    // An unreadable item gets no node, but its children are still visited and hang from the
    // nearest readable ancestor.
    QTreeWidgetItem* under = node ? node : parent;
    for (TATreeDataCollectionItem* child : item->children()) {
        QTreeWidgetItem* childNode = addSubtree(child, permissionTable, false, under);
        if (childNode && !under)
            m_tree->addTopLevelItem(childNode); // a readable record below an unreadable top
    }
    // Null when the item was unreadable or skipped; ReloadBranch passes skipSelf with the existing
    // root as parent, so only the children are built.
    return node;
}

void TCatalogueTree::applyImagesAndGrouping() {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        TreeHelpers::setImageIndex(*it, namesATable(NodeBook(*it)) ? 1 : 2);

    TXmlDocument grouping;
    // Without ParamsField.xml no grouping is done.
    if (!TXmlDocument::read(m_installation + QStringLiteral("BusinessData\\ParamsField.xml"), grouping))
        return;
    // The group carries over between rules: a rule whose group name matches no node moves its
    // books under the previous rule's group, or to the top level when none has matched yet.
    QTreeWidgetItem* group = nullptr;
    for (const TXmlElement& rule : grouping.children) {
        const QString groupName = TDescriptionLoader::xmlAttr(rule.attributes, QStringLiteral("GroupByName"));
        const QString bookName = TDescriptionLoader::xmlAttr(rule.attributes, QStringLiteral("LookUpName"));
        // Collected again for each rule, since an earlier rule may have moved books.
        const std::vector<QTreeWidgetItem*> catalogue = catalogueNodes();
        for (QTreeWidgetItem* node : catalogue) {
            // When several grouping nodes share the name, the last in the walk wins.
            if (!namesATable(NodeBook(node)) && node->text(0) == groupName)
                group = node;
        }
        std::vector<QTreeWidgetItem*> books;
        for (QTreeWidgetItem* node : catalogue) {
            const TDbAttrCollection* book = NodeBook(node);
            // Only non-hierarchical books with the rule's caption move, and never the group node
            // itself.
            if (node->text(0) == bookName && book && !book->isHierarchical() && node != group)
                books.push_back(node);
        }
        for (QTreeWidgetItem* book : books) {
            // Each book is detached from its parent or the top level before it goes under the
            // group or back to the top.
            if (QTreeWidgetItem* parent = book->parent())
                parent->removeChild(book);
            else
                m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(book));
            if (group)
                group->addChild(book);
            else
                m_tree->addTopLevelItem(book);
        }
    }
}

// Record nodes are never group or book nodes, nor hold any: the rules need not walk the records.
std::vector<QTreeWidgetItem*> TCatalogueTree::catalogueNodes() const {
    std::vector<QTreeWidgetItem*> nodes;
    std::vector<QTreeWidgetItem*> pending;
    // Top-level nodes are pushed in reverse so that the stack pops them in tree order, giving a
    // depth-first walk.
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(m_tree->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        // A node whose item has an id other than -1 is a record, and it is skipped together with
        // everything under it.
        if (NodeItem(node)->id() != -1)
            continue;
        nodes.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return nodes;
}

// ---- nodes ----

TATreeDataCollectionItem* TCatalogueTree::NodeItem(QTreeWidgetItem* node) const {
    if (!m_treeData)
        throw EOrtaException(QStringLiteral("Нет данных о справочниках"));
    // Both checks throw, so callers get an exception rather than a null item for a missing node.
    if (!node)
        throw EOrtaException(QStringLiteral("Выберите какой-нибудь справочник"));
    return static_cast<TATreeDataCollectionItem*>(const_cast<void*>(TreeHelpers::itemData(node)));
}

TDbAttrCollection* TCatalogueTree::NodeBook(QTreeWidgetItem* node) const {
    // A null node or one without an item throws; the book itself may still be null for an item
    // without a description.
    const TATreeDataCollectionItem* item = node ? NodeItem(node) : nullptr;
    if (!item)
        throw EOrtaException(QStringLiteral("Выберите какой-нибудь справочник"));
    return item->attrs();
}

QTreeWidgetItem* TCatalogueTree::RootOf(QTreeWidgetItem* node) {
    // A top-level node is its own root; null gives null.
    while (node && node->parent())
        node = node->parent();
    return node;
}

int TCatalogueTree::level(const QTreeWidgetItem* node) {
    // Top-level nodes are level 0, their children 1; null counts as 0.
    int depth = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

// Depth-first search in child order: the first node whose item has the id wins, and nodes without
// item data are passed over.
QTreeWidgetItem* TCatalogueTree::FindNodeById(QTreeWidgetItem* node, qint32 id) {
    if (!node)
        return nullptr;
    const auto* item = static_cast<const TATreeDataCollectionItem*>(TreeHelpers::itemData(node));
    if (item && item->id() == id)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QTreeWidgetItem* found = FindNodeById(node->child(i), id))
            return found;
    }
    return nullptr;
}

// ---- permissions ----

qint32 TCatalogueTree::permissionTableOf(QTreeWidgetItem* node) const {
    // -1 for a flat book, a missing description or no current user; mayWriteNode and readableIn
    // then apply no restriction.
    const TDbAttrCollection* book = NodeBook(node);
    if (!book || !book->isHierarchical() || !TUser::current())
        return -1;
    return TUser::current()->FindPermissionTable(QStringLiteral("tRole") + bookTable(book));
}

bool TCatalogueTree::mayWriteNode(QTreeWidgetItem* node) const {
    // A null node also counts as writable; otherwise the user's row rights on the record's id must
    // include w.
    const qint32 permissions = node ? permissionTableOf(node) : -1;
    return permissions == -1 ||
           TActions::has(TUser::current()->GetRowPermissions(permissions, NodeItem(node)->id()), 'w');
}

std::function<bool(qint32)> TCatalogueTree::readableIn(QTreeWidgetItem* node) const {
    const qint32 permissions = permissionTableOf(node);
    if (permissions == -1)
        return {};
    // The lambda holds only the table number and asks for the current user at each call.
    return [permissions](qint32 id) {
        return TActions::has(TUser::current()->GetRowPermissions(permissions, id), 'r');
    };
}

// ---- following the database ----

void TCatalogueTree::ReloadBranch(QTreeWidgetItem* node) {
    TBusyCursor busy;
    // The busy cursor and the Resume guard undo their state on every exit, including an exception
    // from NodeItem or buildRecords.
    m_tree->setUpdatesEnabled(false);
    struct Resume {
        QTreeWidget* tree;
        ~Resume() { tree->setUpdatesEnabled(true); }
    } resume{m_tree};
    QTreeWidgetItem* root = RootOf(node);
    // Noted before the children are deleted: a shown node inside this branch is about to be
    // destroyed, so the shown node falls back to the root.
    const bool shownInside = m_shownNode && RootOf(m_shownNode) == root && m_shownNode != root;
    qDeleteAll(root->takeChildren());
    if (shownInside)
        m_shownNode = root;
    TATreeDataCollectionItem* item = NodeItem(root);
    // The data items are rebuilt from the database under the same root item, then the nodes again
    // from them.
    item->clearChildren();
    m_treeData->buildRecords(item, true);
    // A flat book gets no record nodes under its root.
    if (item->attrs() && item->attrs()->isHierarchical())
        addSubtree(item, permissionTableOf(root), true, root);
    // The iterator would run on into later top-level nodes, so it stops at the first node under
    // another root.
    for (QTreeWidgetItemIterator it(root); *it && RootOf(*it) == root; ++it)
        TreeHelpers::setImageIndex(*it, namesATable(NodeBook(*it)) ? 1 : 2);
}

void TCatalogueTree::UpdateTreeAfterSave(int mode, QTreeWidgetItem* node, TMemoryData& record,
                                         bool showSubordinates) {
    // Mode 2 removes the record's node. Mode 1 adds a node under parent, and any other mode
    // renames the affected node and re-sorts it.
    if (mode == 2) {
        if (node)
            removeRecordNode(node);
        return;
    }
    QTreeWidgetItem* affected = m_tree->currentItem();
    if (!affected)
        return;
    TDbAttrCollection* book = NodeBook(affected);
    const QString caption = record.fieldByName(QStringLiteral("fName"))->asString();
    // The caption always comes from fName, the id from the book's key field.
    const qint32 id = record.fieldByName(book->keyFieldName())->asInteger();
    QVariant entity;
    if (book->isMsul)
        entity = record.fieldByName(QStringLiteral("ENTITY_ID"))->value();
    // With subordinates shown the current node is the saved record's parent; otherwise the current
    // node is the record, and its parent holds it.
    QTreeWidgetItem* parent = showSubordinates ? affected : affected->parent();
    auto firstChildWhere =
        [parent](const std::function<bool(TATreeDataCollectionItem*)>& match) -> QTreeWidgetItem* {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            auto* item = static_cast<TATreeDataCollectionItem*>(
                const_cast<void*>(TreeHelpers::itemData(parent->child(i))));
            if (item && match(item))
                return parent->child(i);
        }
        return nullptr;
    };
    // With subordinates shown, the edited row is found among the children: by ENTITY_ID for MSUL
    // books, whose saved version has a new id, otherwise by id.
    if (mode == 0 && showSubordinates && book->isMsul)
        affected = firstChildWhere([&entity](TATreeDataCollectionItem* item) {
            return item->fieldValue(QStringLiteral("ENTITY_ID")) == entity;
        });
    if (mode == 0 && showSubordinates && !book->isMsul)
        affected = firstChildWhere([id](TATreeDataCollectionItem* item) { return item->id() == id; });
    const qint32 affectedId = affected ? NodeItem(affected)->id() : -1;
    // An add passes the new id; other modes pass the affected node's id, -1 when none was found.
    book->syncCache(mode == 1 ? id : affectedId, record, TDbAttrCollection::TSyncAction(mode));

    switch (mode) {
    case 1: {
        if (!parent)
            return;
        // The added record gets an item in the tree data and a record node with icon 1, then moves
        // to its sorted place.
        TATreeDataCollectionItem* item = m_treeData->addItem(NodeItem(parent), caption, id, book);
        auto* added = new QTreeWidgetItem(QStringList{caption});
        TreeHelpers::setItemData(added, item);
        parent->addChild(added);
        TreeHelpers::setImageIndex(added, 1);
        placeSorted(parent, added);
        break;
    }
    default:
        if (affected) {
            affected->setText(0, caption);
            TATreeDataCollectionItem* item = NodeItem(affected);
            item->setCaption(caption);
            if (book->isMsul)
                item->setId(id); // the saved version is a new row
            if (parent)
                placeSorted(parent, affected);
        }
        break;
    }
}

void TCatalogueTree::removeRecordNode(QTreeWidgetItem* node) {
    // The cache entry and the data item go first, while the node still leads to its item; a shown
    // node equal to this one is cleared.
    const qint32 id = NodeItem(node)->id();
    NodeBook(node)->dropCached(id);
    m_treeData->deleteItem(m_treeData->indexOfId(id));
    if (m_shownNode == node)
        m_shownNode = nullptr;
    // Deleting the item also detaches it from its parent and deletes its children.
    delete node;
}

// Puts a node where the tree data has its item: CompareText order among its siblings. The view
// must not reopen the book in the middle of a save, so the tree keeps quiet meanwhile.
void TCatalogueTree::placeSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node) {
    const QSignalBlocker quiet(m_tree);
    // Remembered because taking a child out and inserting it again can change the current item.
    QTreeWidgetItem* current = m_tree->currentItem();
    parent->removeChild(node);
    int position = 0;
    // The node goes before the first sibling whose caption is not less than its own: with siblings
    // A and C, node B lands at position 1.
    while (position < parent->childCount() &&
           compareText(parent->child(position)->text(0), node->text(0)) < 0)
        ++position;
    parent->insertChild(position, node);
    if (current)
        m_tree->setCurrentItem(current);
}

void TCatalogueTree::reloadPermittedBranches() {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = m_tree->topLevelItem(i);
        const TDbAttrCollection* book = NodeBook(node);
        // Only hierarchical top-level books with a permission table are rebuilt, since only their
        // visible records depend on the user's rights.
        if (book && book->isHierarchical() && permissionTableOf(node) != -1)
            ReloadBranch(node);
    }
}

// ---- the context menu and the Delete key ----

QMenu* TCatalogueTree::contextMenuFor(QTreeWidgetItem* node) {
    // Top-level book nodes and empty space get no menu.
    if (!node || level(node) == 0)
        return nullptr;
    updateContextMenu(node);
    return m_menu.popupMenu;
}

void TCatalogueTree::updateContextMenu(QTreeWidgetItem* node) {
    const TDbAttrCollection* book = NodeBook(node);
    const QString table = book ? book->mainTableName() : QString();
    // Extract applies only to instrument types below the top records; the documents item also
    // needs the callback.
    m_menu.miExtractToGroup->setVisible(sameText(table, QStringLiteral("tMiTypes")) && level(node) >= 2);
    m_menu.miDocuments->setVisible(m_typeDocuments && sameText(table, QStringLiteral("tMiTypes")) &&
                                   level(node) >= 1);
    const TDbAttrCollection* shownBook = this->shownBook();
    const QString shown = shownBook ? shownBook->items(0)->tableName : QString();
    // Move visibility follows the shown node's book, matching miMoveClick, which takes its table
    // from the shown node.
    const bool movable = TBranchMoves::isMovableTable(shown);
    m_menu.miMove->setVisible(movable);
    m_menu.N2->setVisible(movable);
    // Without a permission table the enabled states are left as they were.
    if (permissionTableOf(node) != -1) {
        const bool mayWrite = mayWriteNode(node);
        m_menu.miDelete->setEnabled(mayWrite);
        m_menu.miExtractToGroup->setEnabled(mayWrite);
        m_menu.miMove->setEnabled(mayWrite); // a move changes the record as much as a delete does
    }
}

void TCatalogueTree::miDeleteClick() {
    QTreeWidgetItem* node = m_tree->currentItem();
    // Top-level nodes and nodes the user may not write are never deleted.
    if (!node || level(node) == 0 || !mayWriteNode(node))
        return;
    try {
        if (!NodeBook(node)->isHierarchical()) {
            // A flat book's record is deleted by whoever handles the signal; hierarchical records
            // go through the question and TBranchDeletion.
            Q_EMIT shownRecordDeleteRequested();
            return;
        }
        if (questionBox(QStringLiteral("Удалить запись?"), TMsgButtons::OkCancel) == TMsgResult::Ok)
            deleteNode(node);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // EAbort ends silently; any other failure is shown through failureText.
        errorBox(failureText(e));
    }
}

bool TCatalogueTree::deleteNode(QTreeWidgetItem* node) {
    return m_deletion->deleteNode(node);
}

TfrDeleteDlg& TCatalogueTree::deleteDialog() const {
    return m_deletion->dialog();
}

bool TCatalogueTree::eventFilter(QObject* watched, QEvent* event) {
    // Only a Delete release on the tree over a node below the top is consumed; other keys reach
    // the tree as usual.
    if (watched == m_tree && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its release: one press, one question.
        if (key->key() == Qt::Key_Delete && !key->isAutoRepeat() && m_tree->currentItem() &&
            level(m_tree->currentItem()) > 0) {
            miDeleteClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
