#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TATreeDataCollection;
class TATreeDataCollectionItem;
class TBranchDeletion;
class TBranchMoves;
class TDbAttrCollection;
class TMemoryData;
class TfrATypes;
class TfrDeleteDlg;

// The catalogue of reference books on the left of the main window: groups, books and the records of
// hierarchical books, with the context menu of its records (delete, move, the record's own data).
// It knows nothing of the view on the right: it keeps which node the view shows, since its own
// reloads and deletes replace nodes, and signals what the view is to do.
class TCatalogueTree : public QObject {
    Q_OBJECT

public:
    // The tree widget is made with window as parent; the main window places it.
    TCatalogueTree(TfrATypes& chooser, QWidget* window);
    ~TCatalogueTree() override;

    // The tree widget, "tvMainTree".
    QTreeWidget* tree() const { return m_tree; }
    // Reads the catalogue from the installation folder's book descriptions; raises when it has none.
    void LoadTree(const QString& installation);
    // The installation folder the catalogue was read from, with its trailing separator.
    const QString& installation() const { return m_installation; }
    TATreeDataCollection* treeData() const { return m_treeData.get(); }

    // A node's data and book; raise for no node or before the catalogue is read.
    TATreeDataCollectionItem* NodeItem(QTreeWidgetItem* node) const;
    TDbAttrCollection* NodeBook(QTreeWidgetItem* node) const;
    static QTreeWidgetItem* RootOf(QTreeWidgetItem* node);
    static QTreeWidgetItem* FindNodeById(QTreeWidgetItem* node, qint32 id);
    static int level(const QTreeWidgetItem* node);

    // The node whose book the view shows (null for none). Reloads and deletes of the catalogue
    // move it to a node that stays.
    QTreeWidgetItem* shownNode() const { return m_shownNode; }
    void setShownNode(QTreeWidgetItem* node) { m_shownNode = node; }
    // The book of the node shown; null when none is shown.
    TDbAttrCollection* shownBook() const { return m_shownNode ? NodeBook(m_shownNode) : nullptr; }

    void ReloadBranch(QTreeWidgetItem* node);
    // Follows a committed write of record, the view's current record: mode 0 changed, 1 added,
    // 2 node deleted. showSubordinates: the view lists the children of the selected node, not the
    // node's own record.
    void UpdateTreeAfterSave(int mode, QTreeWidgetItem* node, TMemoryData& record, bool showSubordinates);
    // The node of a deleted record goes, with its record in the book's cache.
    void removeRecordNode(QTreeWidgetItem* node);
    // Reads again the hierarchical books whose records carry permissions.
    void reloadPermittedBranches();

    // The row-permission table of a hierarchical book's node, -1 for none.
    qint32 permissionTableOf(QTreeWidgetItem* node) const;
    // The user's write right on a record node (letter w), as the context menu follows it.
    bool mayWriteNode(QTreeWidgetItem* node) const;
    // Which records of the node's book the user may see (choosers, the tree export); empty = all.
    std::function<bool(qint32)> readableIn(QTreeWidgetItem* node) const;

    // The context menu of a record node, null for none (groups and books at the top).
    QMenu* contextMenuFor(QTreeWidgetItem* node);
    struct TContextMenu {
        QMenu* popupMenu = nullptr;
        QAction* miExtractToGroup = nullptr;
        QAction* miMove = nullptr;
        QAction* N2 = nullptr;
        QAction* miDelete = nullptr;
        QAction* miDocuments = nullptr;
        QAction* miProp = nullptr;
        QAction* miSubTrees = nullptr;
    };
    const TContextMenu& menu() const { return m_menu; }
    // Opens the document manager of an instrument type; without it the menu offers no documents.
    void setTypeDocuments(std::function<void(qint32 typeId)> show) { m_typeDocuments = std::move(show); }

    // "Удалить" on the selected node, as the menu and the Delete key run it.
    void miDeleteClick();
    // Deletes a record node of a hierarchical book after the user's confirmation was given: a leaf
    // at once, a branch as the user chooses in the delete dialog. True when the node's own record
    // alone went (the tree has dropped it); false when nothing was deleted or the branch was read
    // again. Failures are shown here.
    bool deleteNode(QTreeWidgetItem* node);
    TfrDeleteDlg& deleteDialog() const;
    TBranchMoves& moves() const { return *m_moves; }

    // Tells the view that a record it shows was gone from the database.
    void reportRecordGone() { Q_EMIT recordGone(); }

Q_SIGNALS:
    // "Данные" and "Подчиненные записи": the view is to show the node's own record or its children.
    void ownRecordRequested();
    void subordinatesRequested();
    // "Удалить" on a book that is no tree: the record shown in the view's grid is meant.
    void shownRecordDeleteRequested();
    // A record the view shows is no longer in the database: the view and the branch are to be read again.
    void recordGone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContextMenu();
    void updateContextMenu(QTreeWidgetItem* node);
    QTreeWidgetItem* addSubtree(TATreeDataCollectionItem* item, qint32 permissionTable, bool skipSelf,
                                QTreeWidgetItem* parent);
    void applyImagesAndGrouping();
    // The group and book nodes in display order, without the records under them.
    std::vector<QTreeWidgetItem*> catalogueNodes() const;
    void placeSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node);

    QTreeWidget* m_tree;
    QString m_installation;
    std::unique_ptr<TATreeDataCollection> m_treeData;
    QTreeWidgetItem* m_shownNode = nullptr;
    TContextMenu m_menu;
    std::function<void(qint32)> m_typeDocuments;
    std::unique_ptr<TBranchDeletion> m_deletion;
    std::unique_ptr<TBranchMoves> m_moves;
};
