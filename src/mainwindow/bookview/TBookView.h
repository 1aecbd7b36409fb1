#pragma once

#include "TDBNavigator.h"
#include "TDataSetEvents.h"
#include "TMemoryData.h"

#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QTreeWidgetItem;
class TCatalogueTree;
class TDBGrid;
class TDbAttrCollection;
class TDbAttribute;
class TListFilterFrame;
class TRecordEditing;

// The right half of the main window, "Panel3": the view of the book whose node the catalogue has
// selected. The record set FrxmdData lives as long as the view; the group box with its grid,
// navigator, buttons and filter frame is built anew from each book's layout file.
class TBookView : public QWidget {
    Q_OBJECT

public:
    TBookView(TCatalogueTree& catalogue, QWidget* parent);
    ~TBookView() override;

    // The record set of the book shown, "FrxmdData".
    TMyRxMemoryData& records() { return m_records; }
    // The parts of the view built from the layout; null when the book shown has none.
    QGroupBox* viewBox() const { return m_viewBox; }
    TDBGrid* grid() const { return m_grid; }
    TDBNavigator* navigator() const { return m_navigator; }
    QLineEdit* templateEdit() const { return m_templateEdit; }
    TListFilterFrame* filterFrame() const { return m_filterFrame; }
    // The navigator's buttons the layout and the user's rights allow.
    const TDBNavigator::Buttons& visibleButtons() const { return m_visibleButtons; }
    // The condition of the filter frame the list was read with.
    const QString& filterText() const { return m_filterText; }
    // The view lists the children of the selected node, not the node's own record.
    bool showsSubordinates() const { return m_showSubordinates; }

    // Shows the book of the catalogue's selected node.
    void OpenSelectedBook();
    // Reads the records again: the node's own record or its children; keepPosition stays on the
    // current record.
    void LoadBookData(bool ownRecord, bool keepPosition);
    void RefreshCurrentRecord(TDbAttrCollection* book, qint32 id);
    // The side list of a book with a computed column (units, intervals), read again.
    void LoadLinkRef(const QString& table);
    // A record in edit or insert state before the view moves on (another node, closing): asks
    // whether to save it, discard it or stay. True when it was saved or discarded, or there was none.
    bool resolvePendingEdit();
    // The callback of the filter frames: the condition the list is read with.
    void applyFilter(const QString& condition);
    // The grid's column layout is kept for the next time the book is shown.
    void saveLayout();
    // The view's title follows the selected node's path.
    void updateTitle();
    // The record was gone from the database: once the operation is over, the edit is dropped and
    // the view and the branch are read again.
    void requestRefreshAfterGone();
    // The record shown in the grid is deleted, as the navigator's button does it.
    void deleteShownRecord();

    // Fills a spreadsheet with the book shown ("Печать"); merges two optional parameters, after
    // which the book is read again. Set by the program.
    void setPrintBook(std::function<void()> print) { m_printBook = std::move(print); }
    void setMergeParameters(std::function<int()> merge) { m_mergeParameters = std::move(merge); }

Q_SIGNALS:
    // A book's view was built and loaded.
    void bookOpened();

private:
    // An operation started by a button, a key or a notification of FrxmdData is on the stack: a
    // selection change it makes rebuilds the view after it, from the event loop, so that no widget
    // of the view is destroyed while one of its own handlers runs.
    class TOperation {
    public:
        explicit TOperation(TBookView& view) : m_view(view) { ++m_view.m_operationDepth; }
        ~TOperation();
        TOperation(const TOperation&) = delete;
        TOperation& operator=(const TOperation&) = delete;

    private:
        TBookView& m_view;
    };

    bool BuildBookView(QTreeWidgetItem* node);
    void showGroupContents(QTreeWidgetItem* node);
    void showReadRefused(QTreeWidgetItem* node);
    // The template box's button: a file dialog for the spreadsheet template.
    void chooseTemplate();
    void selectionChanged();
    void retireView();
    void reopenWhenIdle();
    void refreshAfterRecordGone();
    TDataSetNotify duringOperation(TDataSetNotify handler);
    void installDataSetHandlers();
    void installFieldChecks();
    // A lookup field's list, read now; owned by the view box.
    TMemoryData* lookupList(const TDbAttribute& a);
    // A record edited in the grid (no editor window took it): the focus goes to its first cell.
    void typeIntoGridWhenIdle(TDataSetState state);
    // A record begins to be inserted or edited: refused (EAbort) unless the navigator offers it.
    void beginEditingBy(TDBNavigator::Button button);
    void setEditButtons(bool on);
    void showRowButtons();
    qint32 rowPermissionTable(const TDbAttrCollection* book) const;
    void showViewError(const std::exception& error);

    TCatalogueTree& m_catalogue;
    std::unique_ptr<TRecordEditing> m_editing;
    TMyRxMemoryData m_records;
    QGroupBox* m_viewBox = nullptr;
    TDBGrid* m_grid = nullptr;
    TDBNavigator* m_navigator = nullptr;
    QLineEdit* m_templateEdit = nullptr;
    TListFilterFrame* m_filterFrame = nullptr;
    TDBNavigator::Buttons m_visibleButtons;
    TMemoryData m_paramNames;
    TMemoryData m_intervalCycles;
    bool m_showSubordinates = true;
    QString m_filterText;
    // Set by BuildBookView when the user may not read the book it was asked for.
    bool m_readRefused = false;
    std::function<void()> m_printBook;
    std::function<int()> m_mergeParameters;
    int m_operationDepth = 0;
    bool m_reopenPending = false;
    bool m_refreshPending = false;
    // The view's own notifications of FrxmdData (the row change), detached while it loads.
    TDataSetEvents m_viewEvents;
};
