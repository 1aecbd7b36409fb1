// The view of the selected book: built from the book's layout file, filled with the book's records.
#include "TBookView.h"

#include "EAbort.h"
#include "FieldInput.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TBookLayout.h"
#include "TCatalogueTree.h"
#include "TDBGrid.h"
#include "TDEVICEFilterFrame.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TDetachedEvents.h"
#include "TGridKeys.h"
#include "TORDERSFilterFrame.h"
#include "TRecordEditing.h"
#include "TTariffFilterFrame.h"
#include "TUser.h"
#include "TextHelpers.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <unordered_map>

namespace {

// Case handling follows sameText; the name is given as Latin-1 text.
bool isTable(const QString& table, const char* name) {
    return sameText(table, QString::fromLatin1(name));
}

// These three tables get a filter frame, and their rows are selected by the filter's text rather
// than by the catalogue node.
bool isFilteredList(const QString& table) {
    return isTable(table, "MSUL_DEVICE_TYPE") || isTable(table, "MSUL_CALIBRATION_ORDERS") ||
           isTable(table, "Tariff");
}

// The joined captions of a side list by key, for the computed column of a book.
std::unordered_map<qint32, QString> joinedNames(TMemoryData& list, const QString& keyField,
                                                const QString& nameField) {
    // The map is keyed by the key field's integer value, and several rows with one key are joined
    // in list order. Rows (5, A), (5, B), (7, C) give 5 → "A; B" and 7 → "C".
    std::unordered_map<qint32, QString> names;
    const TField* key = list.findField(keyField);
    const TField* name = list.findField(nameField);
    // When either field is missing, an empty map is returned, so every computed value falls back
    // to the default text.
    if (!key || !name)
        return names;
    // Records are numbered from 1 up to recordCount inclusive.
    for (int r = 1; r <= list.recordCount(); ++r) {
        QString& text = names[list.valueAt(r, key).toInt()];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += list.valueAt(r, name).toString();
    }
    return names;
}

} // namespace

TBookView::TBookView(TCatalogueTree& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue), m_editing(std::make_unique<TRecordEditing>(*this, catalogue)) {
    setObjectName(QStringLiteral("Panel3"));
    auto* viewLayout = new QVBoxLayout(this);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_records.setObjectName(QStringLiteral("FrxmdData"));
    m_paramNames.setObjectName(QStringLiteral("FParamNames"));
    m_intervalCycles.setObjectName(QStringLiteral("FIntervalCycles"));
    // Each move to another row redoes the row-level button rights, because they depend on the
    // current row's id.
    m_viewEvents.afterScroll = [this](TMemoryData&) {
        showRowButtons();
    };
    // Installed once; LoadBookData hands m_viewEvents to the record set after each load.
    installDataSetHandlers();
    // Lookup lists into v_MSUL views hide deleted entries only while a record is being edited.
    connect(&m_records, &TMemoryData::stateChanged, this, [this] {
        if (!m_viewBox)
            return;
        for (TMemoryData* list : m_viewBox->findChildren<TMemoryData*>(QStringLiteral("msulLookup")))
            list->refilter();
    });
    connect(m_catalogue.tree(), &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    // A pending edit is settled first; when the user cancels, the records are left as they are.
    // true loads only the node's own record, false loads its subordinates.
    auto listRecords = [this](bool ownRecord) {
        try {
            if (resolvePendingEdit())
                LoadBookData(ownRecord, false);
        } catch (const std::exception& e) {
            showViewError(e);
        }
    };
    connect(&m_catalogue, &TCatalogueTree::ownRecordRequested, this, [listRecords] { listRecords(true); });
    connect(&m_catalogue, &TCatalogueTree::subordinatesRequested, this,
            [listRecords] { listRecords(false); });
    // Deletes go through the same pending-edit check as any other action.
    connect(&m_catalogue, &TCatalogueTree::shownRecordDeleteRequested, this, &TBookView::deleteShownRecord);
    connect(&m_catalogue, &TCatalogueTree::recordGone, this, &TBookView::requestRefreshAfterGone);
}

TBookView::~TBookView() {
    delete m_viewBox; // its grid and navigator refer to FrxmdData, which goes before the children
}

// ---- operations and the selection ----

TBookView::TOperation::~TOperation() {
    // When the outermost operation ends and a reopen was asked for during it, the reopen is
    // scheduled then, not before.
    if (--m_view.m_operationDepth == 0 && m_view.m_reopenPending)
        m_view.reopenWhenIdle();
}

void TBookView::reopenWhenIdle() {
    // Queued with zero delay, so it runs after the current event is handled; more than one queued
    // call is harmless because the first clears m_reopenPending.
    QTimer::singleShot(0, this, [this] {
        // A modal window of the operation may have run the event loop: still inside, wait for its end.
        if (m_operationDepth > 0 || !m_reopenPending)
            return;
        m_reopenPending = false;
        // A refresh after a gone record takes precedence over a plain reopen, and both flags are
        // cleared either way.
        if (std::exchange(m_refreshPending, false))
            refreshAfterRecordGone();
        else
            selectionChanged();
    });
}

void TBookView::requestRefreshAfterGone() {
    // Both flags are set, so a plain selection change that comes during the same operation does
    // not replace the refresh.
    m_refreshPending = true;
    m_reopenPending = true;
    if (m_operationDepth == 0)
        reopenWhenIdle();
}

void TBookView::refreshAfterRecordGone() {
    try {
        // The edit is cancelled with the events detached, so afterCancel and the other handlers do
        // not run against a record that no longer exists.
        if (m_records.active() && m_records.isEditing()) {
            const TDetachedEvents detached(m_records);
            m_records.cancel();
        }
        QTreeWidgetItem* target = m_catalogue.shownNode();
        // Reloading a hierarchical branch replaces its tree items, so the node is found again by
        // its id after the reload, and the root is used when it is gone.
        if (target && m_catalogue.NodeBook(target)->isHierarchical()) {
            const qint32 id = m_catalogue.NodeItem(target)->id();
            QTreeWidgetItem* root = TCatalogueTree::RootOf(target);
            m_catalogue.ReloadBranch(root);
            target = TCatalogueTree::FindNodeById(root, id);
            if (!target)
                target = root;
        }
        // When the target is already current, setCurrentItem would emit no change signal, so the
        // book is opened directly.
        if (!target || m_catalogue.tree()->currentItem() == target)
            OpenSelectedBook();
        else
            m_catalogue.tree()->setCurrentItem(target);
    } catch (const std::exception& e) {
        showViewError(e);
    }
}

// Wraps a record-set handler so that, while it runs, the view counts as being inside an operation;
// an empty handler is returned unwrapped.
TDataSetNotify TBookView::duringOperation(TDataSetNotify handler) {
    if (!handler)
        return handler;
    return [this, handler = std::move(handler)](TMemoryData& data) {
        const TOperation operation(*this);
        handler(data);
    };
}

void TBookView::selectionChanged() {
    // During an operation the reopen is only noted; the TOperation destructor schedules it when
    // the outermost operation ends.
    if (m_operationDepth > 0) {
        m_reopenPending = true;
        return;
    }
    QTreeWidget* tree = m_catalogue.tree();
    QTreeWidgetItem* wanted = tree->currentItem();
    // Only a move to a different node matters; an edit on the node already shown is left alone.
    if (wanted != m_catalogue.shownNode() && m_records.active() && m_records.isEditing()) {
        // The record belongs to the node shown: it is saved there, or the user stays there.
        const QSignalBlocker quiet(tree);
        tree->setCurrentItem(m_catalogue.shownNode());
        if (!resolvePendingEdit()) {
            // The press that changed the selection is still being handled: put it back after it too.
            QTimer::singleShot(0, this, [this, tree] {
                const QSignalBlocker quietAgain(tree);
                if (m_catalogue.shownNode())
                    tree->setCurrentItem(m_catalogue.shownNode());
            });
            return;
        }
        // The edit was saved or dropped, so the selection returns to the node the user chose.
        tree->setCurrentItem(wanted);
    }
    try {
        OpenSelectedBook();
    } catch (const std::exception& e) {
        showViewError(e);
    }
}

// Returns true when nothing is pending or the pending edit is over; false when the user cancels or
// the save leaves the record still in edit state.
bool TBookView::resolvePendingEdit() {
    if (!m_records.active() || !m_records.isEditing())
        return true;
    const int answer = questionBox(m_records.state() == TDataSetState::Insert
                                       ? QStringLiteral("Новая запись не сохранена. Сохранить её?")
                                       : QStringLiteral("Изменения записи не сохранены. Сохранить их?"),
                                   TMsgButtons::SaveDiscardCancel);
    try {
        // Yes saves, No discards, and any other answer is treated as cancel.
        if (answer == TMsgResult::Yes)
            m_records.post();
        else if (answer == TMsgResult::No)
            m_records.cancel();
        else
            return false;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        errorBox(failureText(e));
    }
    return !m_records.isEditing(); // a save that failed keeps the user with his record
}

void TBookView::showViewError(const std::exception& error) {
    errorBox(failureText(error));
}

// ---- editing ----

void TBookView::installDataSetHandlers() {
    // Throws EAbort when the insert button is not shown, which stops the insert before it starts.
    m_viewEvents.beforeInsert = [this](TMemoryData&) {
        beginEditingBy(TDBNavigator::nbInsert);
    };
    // The new record is linked to its parent first, then handed to the editor loop as new.
    m_viewEvents.afterInsert = [this](TMemoryData&) {
        m_editing->setParentLink();
        m_editing->editorLoop(true);
        typeIntoGridWhenIdle(TDataSetState::Insert);
    };
    m_viewEvents.afterEdit = [this](TMemoryData&) {
        m_editing->editorLoop(false);
        typeIntoGridWhenIdle(TDataSetState::Edit);
    };
    m_viewEvents.beforeEdit = [this](TMemoryData&) {
        beginEditingBy(TDBNavigator::nbEdit);
    };
    // Saving runs in beforePost, so a failure there stops the post and the record stays in edit
    // state.
    m_viewEvents.beforePost = [this](TMemoryData&) {
        m_editing->genericSave();
    };
    m_viewEvents.afterPost = [this](TMemoryData&) {
        setEditButtons(false);
        TDbAttrCollection* book = m_catalogue.shownBook();
        // Only for the IntervalRef book is the saved record read back from the database and merged
        // into the record set.
        if (book && book->mainTableName() == QLatin1String("IntervalRef")) {
            if (const TField* id = m_records.findField(QStringLiteral("id")))
                RefreshCurrentRecord(book, id->asInteger());
        }
    };
    m_viewEvents.afterCancel = [this](TMemoryData&) {
        setEditButtons(false);
    };
    // The delete rules are told whether the shown record itself is listed rather than its
    // subordinates.
    m_viewEvents.beforeDelete = [this](TMemoryData&) {
        m_editing->deleteRules(!m_showSubordinates);
    };
    // All eight handlers are wrapped so that a selection change during any of them is deferred;
    // afterScroll and onCalcFields are not wrapped.
    for (TDataSetNotify* handler :
         {&m_viewEvents.beforeInsert, &m_viewEvents.afterInsert, &m_viewEvents.beforeEdit,
          &m_viewEvents.afterEdit, &m_viewEvents.beforePost, &m_viewEvents.afterPost,
          &m_viewEvents.afterCancel, &m_viewEvents.beforeDelete})
        *handler = duringOperation(std::move(*handler));
}

// A record edited in the grid (no editor window took it): once the button's work is over, the
// focus goes to its first cell, not left in the tree where typing would walk the catalogue.
void TBookView::typeIntoGridWhenIdle(TDataSetState state) {
    // Skipped when the grid is gone or the record set has already left the state.
    if (m_grid && m_records.state() == state)
        QTimer::singleShot(0, m_grid, [grid = QPointer<TDBGrid>(m_grid), state] {
            if (grid && grid->data()->state() == state)
                grid->editFirstCell();
        });
}

// Keys and the grid's own editing reach the record set too: a write the navigator does not offer
// is refused there as well.
void TBookView::beginEditingBy(TDBNavigator::Button button) {
    // The navigator's visible buttons already include the rights trimming, so a key or an in-grid
    // edit cannot do what its button would not.
    if (!m_navigator || !m_navigator->visibleButtons().count(button))
        throw EAbort();
    setEditButtons(true);
}

void TBookView::setEditButtons(bool on) {
    if (m_grid)
        m_grid->setEditButtons(on);
}

void TBookView::deleteShownRecord() {
    // A record being typed is settled first: the delete is meant for a stored record.
    if (!resolvePendingEdit() || !m_records.active() || m_records.isEmpty())
        return;
    try {
        m_records.deleteRecord();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        showViewError(e);
    }
}

void TBookView::saveLayout() {
    if (m_grid)
        m_grid->saveLayout();
}

void TBookView::updateTitle() {
    if (m_viewBox && m_catalogue.shownNode())
        m_viewBox->setTitle(m_catalogue.NodeItem(m_catalogue.shownNode())->pathText(true));
}

// ---- building and reading the view ----

qint32 TBookView::rowPermissionTable(const TDbAttrCollection* book) const {
    // The permission table's name is "tRole" followed by the main table's name, for example
    // tRoleTariff for Tariff; the result is -1 with no book or no user.
    return book && TUser::current()
               ? TUser::current()->FindPermissionTable(QStringLiteral("tRole") + book->mainTableName())
               : -1;
}

void TBookView::OpenSelectedBook() {
    QTreeWidgetItem* node = m_catalogue.tree()->currentItem();
    if (!node)
        return;
    // A new book starts without filter text, so filtered lists open empty until a filter is
    // applied.
    m_filterText.clear();
    m_catalogue.setShownNode(node);
    m_readRefused = false;
    // A failed build shows either the refusal text or the group's book list; the refusal flag set
    // by BuildBookView decides which.
    if (!BuildBookView(node)) {
        if (m_readRefused)
            showReadRefused(node);
        else
            showGroupContents(node);
        return;
    }
    // A freshly opened book lists subordinates, not its own record, and keeps no position.
    LoadBookData(false, false);
    updateTitle();
    Q_EMIT bookOpened();
}

void TBookView::retireView() {
    // The grid's column layout is saved before the grid goes, so the next load of the same book
    // can restore it.
    if (m_grid)
        m_grid->saveLayout();
    // Events are detached before the close, so no handler runs on a record set that is being torn
    // down.
    m_records.setEvents({});
    m_records.close();
    // When a button of this view started the operation, deleting the box now would delete the
    // widget still handling the click.
    if (m_viewBox && m_operationDepth > 0) {
        // A button of this view is still on the stack: it goes once the event loop is back.
        m_viewBox->hide();
        m_viewBox->setParent(nullptr);
        m_viewBox->deleteLater();
    } else {
        delete m_viewBox;
    }
    m_viewBox = nullptr;
    m_grid = nullptr;
    m_navigator = nullptr;
    m_templateEdit = nullptr;
    // The filter frame is a child of the view box and goes with it, so only the pointer is reset
    // here.
    m_filterFrame = nullptr;
}

void TBookView::chooseTemplate() {
    if (!m_templateEdit)
        return;
    // The dialog opens in the folder of the path already typed in the template box.
    QFileDialog dialog(this, QStringLiteral("Шаблон электронной таблицы"),
                       QFileInfo(m_templateEdit->text()).absolutePath());
    dialog.setObjectName(QStringLiteral("TemplateDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Шаблоны и книги (*.xlt *.xltx *.xls *.xlsx *.ots *.ods)"),
                           QStringLiteral("Все файлы (*)")});
    // The box is changed only when the dialog is accepted with a file selected.
    if (TUserInteraction::instance().showModal(&dialog) == QDialog::Accepted &&
        !dialog.selectedFiles().isEmpty())
        m_templateEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

// A book the user may not read: the right half says so instead of staying empty.
void TBookView::showReadRefused(QTreeWidgetItem* node) {
    // The box is stored in m_viewBox, so retireView removes it when the next book opens.
    m_viewBox = new QGroupBox(node->text(0), this);
    m_viewBox->setObjectName(QStringLiteral("gbNoRight"));
    auto* layout = new QVBoxLayout(m_viewBox);
    auto* text = new QLabel(QStringLiteral("У вас нет права просматривать справочник \"") + node->text(0) +
                                QStringLiteral("\". Его записи не показываются; право выдаёт администратор "
                                               "ролей и пользователей."),
                            m_viewBox);
    text->setObjectName(QStringLiteral("lbNoRight"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    this->layout()->addWidget(m_viewBox);
}

// A group of the catalogue has no view of its own: the right half names its books instead of
// staying empty; a double click opens one.
void TBookView::showGroupContents(QTreeWidgetItem* node) {
    const TDbAttrCollection* book = m_catalogue.NodeBook(node);
    // A childless node, or a book with a table whose layout could not be built, gets no view at
    // all; only a group without its own table lists its books.
    if (node->childCount() == 0 || (book && book->count() > 0 && !book->items(0)->tableName.isEmpty()))
        return;
    m_viewBox = new QGroupBox(node->text(0), this);
    m_viewBox->setObjectName(QStringLiteral("gbGroup"));
    auto* layout = new QVBoxLayout(m_viewBox);
    layout->addWidget(new QLabel(QStringLiteral("Справочники группы:"), m_viewBox));
    auto* books = new QListWidget(m_viewBox);
    books->setObjectName(QStringLiteral("lbGroupBooks"));
    for (int i = 0; i < node->childCount(); ++i) {
        auto* entry = new QListWidgetItem(node->child(i)->text(0), books);
        // Each list entry keeps a pointer to its tree item.
        entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(node->child(i))));
    }
    connect(books, &QListWidget::itemActivated, this, [this, node](QListWidgetItem* entry) {
        auto* child = static_cast<QTreeWidgetItem*>(entry->data(Qt::UserRole).value<void*>());
        // The pointer is used only if it is still one of the node's children.
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i) == child) {
                // The list goes with the view the selection rebuilds: not from its own handler.
                QTimer::singleShot(0, this, [this, child] { m_catalogue.tree()->setCurrentItem(child); });
                return;
            }
        }
    });
    layout->addWidget(books, 1);
    this->layout()->addWidget(m_viewBox);
}

bool TBookView::BuildBookView(QTreeWidgetItem* node) {
    // The previous view is always removed first, even when this build then fails.
    retireView();

    TDbAttrCollection* book = m_catalogue.NodeBook(node);
    if (!book || book->count() == 0)
        return false;
    const QString table = book->items(0)->tableName;
    // The permission object depends on the table: role and user tables have their own object,
    // every other book a common one.
    const QString object = isTable(table, "tRoles") || isTable(table, "UserInfo")
                               ? QStringLiteral("Работа с разрешениями")
                               : QStringLiteral("Работа со справочниками");
    TUser* user = TUser::current();
    // Without a user the build fails silently; with a user lacking read rights the refusal flag is
    // set so the refusal text is shown.
    if (!user || !user->HasStaticPermission(object, QStringLiteral("read"))) {
        m_readRefused = user != nullptr;
        return false;
    }
    const bool mayModify = user->HasStaticPermission(object, QStringLiteral("modify"));

    // A hierarchical book's records share the layout of the book.
    QTreeWidgetItem* layoutNode = book->isHierarchical() ? TCatalogueTree::RootOf(node) : node;
    TBookLayout layout;
    // Widgets are built straight into this view's layout; a false return leaves nothing for the
    // view to keep.
    if (!layout.build(m_catalogue.installation(), layoutNode->text(0), table, m_records, this))
        return false;
    m_viewBox = layout.viewBox;
    m_grid = layout.grid;
    m_navigator = layout.navigator;
    m_templateEdit = layout.templateEdit;
    if (layout.printButton) {
        connect(layout.printButton, &QPushButton::clicked, this, [this] {
            // Printing counts as an operation, so a selection change during a modal print window
            // is deferred until it ends.
            const TOperation operation(*this);
            try {
                if (m_printBook)
                    m_printBook();
            } catch (const std::exception& e) {
                errorBox(failureText(e));
            }
        });
    }
    if (layout.mergeButton) {
        connect(layout.mergeButton, &QPushButton::clicked, this, [this] {
            if (m_mergeParameters && m_mergeParameters() == QDialog::Accepted)
                QTimer::singleShot(0, this, [this] {
                    try {
                        LoadBookData(false, false);
                    } catch (const std::exception& e) {
                        showViewError(e);
                    }
                });
        });
    }
    if (layout.chooseTemplate)
        connect(layout.chooseTemplate, &QAction::triggered, this, &TBookView::chooseTemplate);
    if (m_navigator) {
        // The layout's set is reduced in three steps: the modify group when the object right is
        // missing, then edit, insert and delete by table rights.
        m_visibleButtons = layout.navigatorButtons;
        if (!mayModify) {
            for (const auto b : {TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit,
                                 TDBNavigator::nbPost, TDBNavigator::nbCancel, TDBNavigator::nbRefresh})
                m_visibleButtons.erase(b);
        }
        if (!user->HasTablePermission(table, QStringLiteral("UPDATE")))
            m_visibleButtons.erase(TDBNavigator::nbEdit);
        if (!user->HasTablePermission(table, QStringLiteral("INSERT")))
            m_visibleButtons.erase(TDBNavigator::nbInsert);
        if (!user->HasTablePermission(table, QStringLiteral("DELETE")))
            m_visibleButtons.erase(TDBNavigator::nbDelete);
        m_navigator->setVisibleButtons(m_visibleButtons);
        if (m_grid)
            new TGridKeys(m_grid, m_navigator);
        // Refresh is replaced by reopening the whole book, and returning false stops the
        // navigator's own refresh; all other buttons run as usual.
        m_navigator->setBeforeAction([this](TDBNavigator::Button b) {
            if (b != TDBNavigator::nbRefresh)
                return true;
            // Reopening retires this view while its navigator's button is still being handled; the
            // operation makes retireView defer the box's deletion.
            const TOperation operation(*this);
            try {
                OpenSelectedBook();
            } catch (const std::exception&) {
                errorBox(QStringLiteral("Не удалось получить информацию из базы данных"));
            }
            return false;
        });
    }

    if (m_viewBox && isFilteredList(table)) {
        if (isTable(table, "MSUL_DEVICE_TYPE"))
            m_filterFrame = new TDEVICEFilterFrame(m_viewBox);
        else if (isTable(table, "MSUL_CALIBRATION_ORDERS"))
            m_filterFrame = new TORDERSFilterFrame(m_viewBox);
        else
            m_filterFrame = new TTariffFilterFrame(m_viewBox);
        // The grid's column layout is saved before each filter is applied, because the reload
        // re-reads it.
        m_filterFrame->beforeApply = [this] {
            if (m_grid)
                m_grid->saveLayout();
        };
        m_filterFrame->InitFilter(
            [](QWidget* main, TListFilterFrame*, const QString& condition) {
                // The view is passed as the main widget and cast back here to run the filter.
                static_cast<TBookView*>(main)->applyFilter(condition);
            },
            this);
        // Below the top panel, whose buttons sit at the layout's fixed places: nothing overlaps.
        layout.groupLayout->insertWidget(layout.top ? layout.groupLayout->indexOf(layout.top) + 1 : 0,
                                         m_filterFrame);
    }
    // The editor named by the layout is written into the shared book description, where it stays
    // after this view is gone.
    if (!layout.editorClass.isEmpty())
        book->EditorClass = layout.editorClass;
    return true;
}

void TBookView::applyFilter(const QString& condition) {
    // The condition replaces the where clause in LoadBookData for filtered lists.
    m_filterText = condition;
    try {
        LoadBookData(false, false);
    } catch (const std::exception& e) {
        showViewError(e);
    }
}

TMemoryData* TBookView::lookupList(const TDbAttribute& a) {
    // Parented to the view box, so the lookup lists are deleted with the view.
    auto* list = new TMemoryData(m_viewBox ? static_cast<QObject*>(m_viewBox) : this);
    QString lookup = TDbAttrCollection::lookupSelect(a);
    const bool msul = a.LookupTable.startsWith(QLatin1String("v_MSUL"), Qt::CaseInsensitive);
    // For v_MSUL views, Deletion_ID is added to the select before the first " from ", in any
    // letter case. "select id, name from v_MSUL_X" becomes "select id, name, Deletion_ID from
    // v_MSUL_X".
    if (msul) {
        const qsizetype from = lookup.indexOf(QLatin1String(" from "), 0, Qt::CaseInsensitive);
        if (from >= 0)
            lookup.replace(from, 6, QStringLiteral(", Deletion_ID from "));
    }
    TDbUtilsClass::getInstance()->loadQuery(*list, lookup);
    if (msul) {
        list->setObjectName(QStringLiteral("msulLookup"));
        list->setFilter([this](TMemoryData& l) {
            // Outside edit state every row passes; while a record is edited only rows whose
            // Deletion_ID is null pass.
            return !m_records.isEditing() || l.fieldByName(QStringLiteral("Deletion_ID"))->isNull();
        });
        list->setFiltered(true);
    }
    return list;
}

void TBookView::LoadBookData(bool ownRecord, bool keepPosition) {
    // Remembered for the delete rules in beforeDelete.
    m_showSubordinates = !ownRecord;
    QTreeWidgetItem* shown = m_catalogue.shownNode();
    if (!shown)
        return;
    TATreeDataCollectionItem* item = m_catalogue.NodeItem(shown);
    TDbAttrCollection* book = item ? item->attrs() : nullptr;
    if (!book)
        return;
    const QString table = book->mainTableName();
    const QString key = book->keyFieldName();
    QString where;
    // For a hierarchical book with main table Dept and key Id, the own record of id 12 gives
    // "Dept.Id=12", a root node gives "Dept.ParentId is NULL", and an MSUL node uses its ENTITY_ID
    // value as the parent id.
    if (book->isHierarchical()) {
        if (ownRecord)
            where = table + QLatin1Char('.') + key + QLatin1Char('=') + QString::number(item->id());
        else if (!shown->parent())
            where = table + QStringLiteral(".ParentId is NULL");
        else if (book->isMsul)
            where = table + QStringLiteral(".ParentId=") +
                    item->fieldValue(QStringLiteral("ENTITY_ID")).toString();
        else
            where = table + QStringLiteral(".ParentId=") + QString::number(item->id());
    }
    const bool filtered = isFilteredList(table);
    // For filtered lists the filter's text replaces any hierarchy condition.
    if (filtered)
        where = m_filterText;

    QVariant remembered;
    // The key of the current row is remembered before the close, so it can be located again after
    // the reload.
    if (keepPosition && m_records.active())
        if (const TField* keyField = m_records.findField(key))
            remembered = keyField->value();

    TBusyCursor busy;
    // Handlers are detached during the load and reinstalled after it, even when the load fails.
    m_records.setEvents({});
    m_records.close();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    QString select = book->sqlSelectWhere(where);
    // A filtered list with no filter yet gets a select that returns no rows.
    if (filtered && m_filterText.isEmpty())
        select = db->withoutRows(select);
    try {
        // The lookup lists first: the book's rows are then read as they arrive, and the connection
        // is busy with them until the last.
        std::map<int, TMemoryData*> lists;
        // The lookup lists are indexed by attribute position, so the field loop below finds the
        // same list for the same attribute.
        for (int i = book->count() - 1; i >= 0; --i) {
            const TDbAttribute& a = *book->items(i);
            if (!a.isCalculated() && a.isLookup())
                lists[i] = lookupList(a);
        }
        // The query is forward-only; the record set's structure is copied from it before its rows
        // are appended.
        const std::unique_ptr<TDbQuery> query = db->openForwardQuery(select);
        TDbUtilsClass::copyQueryStructure(m_records, *query);
        for (int i = book->count() - 1; i >= 0; --i) {
            const TDbAttribute& a = *book->items(i);
            TField* field = m_records.findField(a.fieldName());
            if (!field)
                continue;
            // Only when the book's attribute type is bit and the field is numeric.
            if (sameText(a.type, QStringLiteral("bit")) && isNumericType(field->dataType()))
                m_records.setFieldType(field, TFieldType::Boolean); // a check box, not 0 or 1
            if (a.isCalculated()) {
                m_records.setFieldKind(field, TFieldKind::Calculated);
            } else if (a.isLookup()) {
                // The same isLookup and isCalculated test filled lists above, so the entry exists
                // for this index.
                TMemoryData* list = lists.at(i);
                m_records.setFieldKind(field, TFieldKind::Lookup);
                field->keyFields = a.KeyFields;
                field->lookupKeyFields = a.LookupKey;
                field->lookupResultField = a.LookupResult;
                field->lookupDataSet = list;
            }
        }
        m_records.open();
        // Text-to-value checks are set after open, when the field list is final.
        installFieldChecks();
        TDbUtilsClass::appendQueryRows(m_records, *query);
        const qint32 permissions = rowPermissionTable(book);
        const TField* id = m_records.findField(QStringLiteral("id"));
        // Skipped when the book has no permission table or the records have no id field.
        if (permissions != -1 && id) {
            TUser* user = TUser::current();
            m_records.removeRows([&](int recNo) {
                return TActions::has(
                    user->GetRowPermissions(permissions, m_records.valueAt(recNo, id).toInt()), 'r');
            });
        }
        // Runs after the rows are in, because it recalculates the computed column for every row.
        LoadLinkRef(table);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Не удалось подгрузить справочник."), e);
    }
    // Reinstalled whatever happened above; LoadLinkRef has already put its calc handler into
    // m_viewEvents.
    m_records.setEvents(m_viewEvents);
    if (!m_records.active())
        return;
    // Falls back to the first row when nothing was remembered or the remembered key is gone.
    if (!remembered.isValid() || !m_records.locate(key, remembered))
        m_records.first();
    if (!m_grid)
        return;
    // The result tells whether a saved column layout was restored; only otherwise are columns
    // sized to their values below.
    const bool layoutKept = m_grid->restoreLayout();
    m_grid->clearColumnMarks();
    for (int i = 0; i < book->count(); ++i) {
        const TDbAttribute& a = *book->items(i);
        const int column = m_grid->columnOfField(a.fieldName());
        if (column < 0)
            continue;
        // Integer keys, parentId and attributes marked invisible are hidden; the rest are shown
        // with the book's caption, and calculated ones are shown in red.
        if (!a.isIntegerKey() && !sameText(a.name, QStringLiteral("parentId")) && a.visible) {
            m_records.field(column)->setDisplayLabel(a.fname);
            m_grid->setColumnHidden(column, false);
            m_grid->setColumnRed(column, a.isCalculated());
        } else {
            m_grid->setColumnHidden(column, true);
        }
    }
    if (!layoutKept)
        m_grid->sizeColumnsToValues(); // by the titles and values now shown
    m_grid->horizontalHeader()->viewport()->update();
    // Row rights are applied to the row now current.
    showRowButtons();
}

void TBookView::RefreshCurrentRecord(TDbAttrCollection* book, qint32 id) {
    const QString key = book->keyFieldName();
    // Detached events keep the merge from running the view's handlers.
    const TDetachedEvents detached(m_records);
    const std::unique_ptr<TDbQuery> query = TDbUtilsClass::getInstance()->openQuery(book->sqlSelectWhere(
        book->mainTableName() + QLatin1Char('.') + key + QLatin1Char('=') + QString::number(id)));
    // The record read back for the id is merged into the record set by the key field.
    TDbUtilsClass::mergeRecord(m_records, *query, key, false);
}

void TBookView::LoadLinkRef(const QString& table) {
    TMemoryData* list = nullptr;
    QString sql, listKey, listName, computed;
    // Only MsrUnit and IntervalRef have a computed column fed from a side list; any other table
    // returns without touching the handler.
    if (isTable(table, "MsrUnit")) {
        list = &m_paramNames;
        sql = QStringLiteral(
            "SELECT mp.msrunitid, mp.parmnameid, p.sname FROM msrunitparmname mp INNER JOIN msrunit m ON "
            "mp.msrunitid=m.id INNER JOIN parmname p ON mp.parmnameid=p.id ORDER BY msrunitid");
        listKey = QStringLiteral("msrunitid");
        listName = QStringLiteral("SName");
        computed = QStringLiteral("IdParmName");
    } else if (isTable(table, "IntervalRef")) {
        list = &m_intervalCycles;
        sql = QStringLiteral(
            "SELECT ir.id, ic.Description as fName FROM IntervalRef ir INNER JOIN IntervalCycle ic ON "
            "ir.id=ic.IntervalId ORDER BY ir.id");
        listKey = QStringLiteral("id");
        listName = QStringLiteral("fName");
        computed = QStringLiteral("CycleId");
    } else {
        return;
    }
    try {
        TDbUtilsClass::getInstance()->loadQuery(*list, sql);
    } catch (const std::exception& e) {
        // On a failed read the calc handler is left as it was and no recalculation runs.
        errorBoxWith(QStringLiteral("Ошибка обновления информации."), e);
        return;
    }
    // Held by a shared pointer, so every copy of the handler shares one map and it lives as long
    // as a handler refers to it.
    auto names = std::make_shared<std::unordered_map<qint32, QString>>(joinedNames(*list, listKey, listName));
    // The computed field gets the joined names for the row's Id, or a fixed placeholder text when
    // that id has no entry.
    m_viewEvents.onCalcFields = [names, computed](TMemoryData& data) {
        TField* field = data.findField(computed);
        const TField* id = data.findField(QStringLiteral("Id"));
        if (!field || !id)
            return;
        const auto found = names->find(id->asInteger());
        field->setValue(found != names->end() ? found->second : QStringLiteral("не определен"));
    };
    // Set on both the live record set and m_viewEvents, so it survives the next setEvents with the
    // view's handlers.
    m_records.events().onCalcFields = m_viewEvents.onCalcFields;
    m_records.recalculate();
}

void TBookView::installFieldChecks() {
    for (int i = 0; i < m_records.fieldCount(); ++i) {
        TField* field = m_records.field(i);
        // Only stored data fields get checks; lookup and calculated fields are skipped.
        if (field->fieldKind() != TFieldKind::Data)
            continue;
        // Float and currency are tested before the general numeric test, so they get the decimal
        // parser rather than the integer one.
        if (field->dataType() == TFieldType::Float || field->dataType() == TFieldType::Currency) {
            field->onSetText = setFloatFromText;
        } else if (isNumericType(field->dataType())) {
            field->onSetText = setIntegerFromText;
        } else if (field->dataType() == TFieldType::DateTime) {
            field->onSetText = [](TField& f, const QString& text) {
                // Blank or whitespace-only text clears the date.
                if (text.trimmed().isEmpty()) {
                    f.clear();
                    return;
                }
                try {
                    f.setValue(f.convert(text));
                } catch (const EError&) {
                    errorBox(QStringLiteral("Ошибка при вводе значения даты или времени."));
                    // The error is shown here, and EAbort stops the assignment without a second
                    // message from the callers that catch it.
                    throw EAbort();
                }
            };
        }
    }
}

void TBookView::showRowButtons() {
    if (!m_navigator || !m_catalogue.shownNode())
        return;
    // Starts from the rights-trimmed set made in BuildBookView.
    TDBNavigator::Buttons shown = m_visibleButtons;
    const qint32 permissions = rowPermissionTable(m_catalogue.shownBook());
    const TField* id = m_records.active() ? m_records.findField(QStringLiteral("id")) : nullptr;
    // Edit and delete are hidden only when a permission table exists, the current row has an id
    // and the user lacks the write right on it; an empty record set keeps the full set.
    if (permissions != -1 && id && !m_records.isEmpty() &&
        !TActions::has(TUser::current()->GetRowPermissions(permissions, id->asInteger()), 'w')) {
        shown.erase(TDBNavigator::nbDelete);
        shown.erase(TDBNavigator::nbEdit);
    }
    m_navigator->setVisibleButtons(shown);
}
