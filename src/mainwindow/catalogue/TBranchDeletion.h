#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class QTreeWidgetItem;
class QWidget;
class TCatalogueTree;
class TfrATypes;
class TfrDeleteDlg;

// Deleting records of a hierarchical book from the catalogue: a leaf at once; a branch as the user
// chooses in "Удаление записи": all of it in one transaction, or its children moved up or to another
// parent first.
class TBranchDeletion {
public:
    TBranchDeletion(TCatalogueTree& catalogue, TfrATypes& chooser, QWidget* window);
    ~TBranchDeletion();
    TBranchDeletion(const TBranchDeletion&) = delete;
    TBranchDeletion& operator=(const TBranchDeletion&) = delete;

    // True when the node's own record alone went (the tree has dropped it); false when nothing was
    // deleted or the branch was read again. Failures are shown here.
    bool deleteNode(QTreeWidgetItem* node);
    TfrDeleteDlg& dialog() const { return *m_dialog; }

    // What the user reads when a delete failed: a record still referred to is named as such.
    static QString deleteFailureText(const std::exception& error);

private:
    bool deleteById(QTreeWidgetItem* node, QString& error, bool updateTree);
    bool deleteSubtree(QTreeWidgetItem* node, QStringList& messages);
    void deleteBranch(QTreeWidgetItem* node);
    // The branch's statements, children before their parents as deleteSubtree sends them, a
    // hundred to a round trip; true when every record is gone. False, having sent what it sent,
    // when the book is versioned, a trip fails or a record stayed: the one-by-one delete then names
    // each record that cannot go.
    bool deleteBranchInTrips(QTreeWidgetItem* node);
    // The children move to newParent first (up, or where the user chose), then the record goes.
    void moveChildrenAndDelete(QTreeWidgetItem* node, int option);
    void moveChildren(const QString& table, qint32 oldParent, qint32 newParent);

    TCatalogueTree& m_catalogue;
    TfrDeleteDlg* m_dialog;
};
