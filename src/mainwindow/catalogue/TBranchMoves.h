#pragma once

#include <QObject>

class QTimer;
class QTreeWidgetItem;
class TCatalogueTree;
class TfrATypes;

// Moving records of a hierarchical book to another parent: from the context menu (a new parent
// chosen in the node chooser, or a group of its own) or by dragging the branch in the tree. Each move
// is one transaction, checked against cycles, and the branch is read again after it.
class TBranchMoves : public QObject {
    Q_OBJECT

public:
    TBranchMoves(TCatalogueTree& catalogue, TfrATypes& chooser);

    // The books whose records may move (subdivisions, instrument types, departments).
    static bool isMovableTable(const QString& table);

    void miMoveClick();
    void miExtractToGroupClick();

    // Dragging a branch: where it starts, whether a node is a place to drop it, the drop.
    void dragStart(QTreeWidgetItem* node);
    bool dropAllowed(QTreeWidgetItem* target) const;
    void dropOn(QTreeWidgetItem* target);
    QTreeWidgetItem* draggedNode() const { return m_dragNode; }

protected:
    // The tree's drag events, on its viewport.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString chooseNewParent(const QString& descriptionFile, qint32 id);
    // A move of a record in its own transaction, refused when it would close a cycle.
    bool runMove(QTreeWidgetItem* node, qint32 newParent, const QString& sql, const QString& failureText);
    // The branch read again with the moved record selected.
    void reloadAndSelect(QTreeWidgetItem* root, qint32 id);
    bool treeDragEvent(QEvent* event);
    void dragTimerTick();
    // The row a drop would land on, shown while the pointer is over an allowed place.
    void markDropTarget(QTreeWidgetItem* target);

    TCatalogueTree& m_catalogue;
    TfrATypes& m_chooser;
    QTreeWidgetItem* m_dragNode = nullptr;
    QTreeWidgetItem* m_dragRoot = nullptr;
    QTreeWidgetItem* m_expandNode = nullptr;
    QTreeWidgetItem* m_dropMark = nullptr;
    int m_scrollDirection = 0;
    QTimer* m_dragTimer;
};
