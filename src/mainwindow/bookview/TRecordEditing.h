#pragma once

#include <exception>

class TBookView;
class TCatalogueTree;
class TDbAttrCollection;

// Writing the view's records: the generic save of a grid row and the loops of the specialised
// editors, each save in one transaction that first makes sure nobody changed the record meanwhile;
// the parent link and row permissions of new records; the delete rules of a grid row; readable
// messages for failed writes. The tree follows a committed write only.
class TRecordEditing {
public:
    TRecordEditing(TBookView& view, TCatalogueTree& catalogue);

    // The save behind the record set's post; raises EAbort when nothing was saved.
    void genericSave();
    // The insert and edit loops of a book with a specialised editor.
    void editorLoop(bool inserting);
    // A new record of a hierarchical book gets the node it is added under as its parent.
    void setParentLink();
    // The rules before a grid row is deleted; raising EAbort keeps the row. ownRecord: the view
    // shows the selected node's own record, which is the one meant.
    void deleteRules(bool ownRecord);

    bool SaveEditedRecord(TDbAttrCollection* book, bool raiseErrors, bool updateTree);
    bool SaveNewRecord(TDbAttrCollection* book, bool raiseErrors, bool updateTree);
    void GrantRowPermissions(TDbAttrCollection* book, qint32 newId);
    void ShowErrorTextForConstraints(const std::exception& error);

private:
    bool saveRecord(TDbAttrCollection* book, bool raiseErrors, bool updateTree, bool isNew);
    // Begins a save's transaction; for an edited record first makes sure nobody changed it
    // meanwhile, asking the user when someone did (no transaction spans the question). Raises
    // EAbort when he chose to see the stored record, ERecordGone when it is gone.
    void beginSaveTransaction(TDbAttrCollection* book, bool editing);
    void updateTreeAfterCommit(int mode);
    // The grid's current record of a book that is no tree goes from the database.
    void deletePlainRecord();

    TBookView& m_view;
    TCatalogueTree& m_catalogue;
};
