// The view of the selected book: built from the book's layout file, filled with the book's records.
#include "EAbort.h"
#include "FieldInput.h"
#include "FileLookup.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TDBGrid.h"
#include "TDEVICEFilterFrame.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TDetachedEvents.h"
#include "TGridKeys.h"
#include "TORDERSFilterFrame.h"
#include "TTariffFilterFrame.h"
#include "TUser.h"
#include "TXmlDocument.h"
#include "TextHelpers.h"
#include "TfrMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <unordered_map>

namespace {

// The n-th attribute of a layout element (1-based), empty when it has fewer.
QString attributeAt(const TXmlElement& element, int n) {
    // Attributes are read by their position in the element, not by their key, so the order of
    // attributes in the layout file decides what each value means.
    return n <= element.attributes.size() ? element.attributes.at(n - 1).second : QString();
}

// QRect's four-integer constructor takes left, top, width and height, so attributes 4 to 7 are
// read in that order; for example, values 10, 20, 80 and 25 give a box covering x 10 to 89 and y
// 20 to 44.
QRect boundsOf(const TXmlElement& element) {
    return QRect(strToInt(attributeAt(element, 4)), strToInt(attributeAt(element, 5)),
                 strToInt(attributeAt(element, 6)), strToInt(attributeAt(element, 7)));
}

// Every table-name test in this file goes through sameText, so all of them compare table names in
// the same way.
bool isTable(const QString& table, const char* name) {
    return sameText(table, QString::fromLatin1(name));
}

// Exactly these three tables get a filter frame in BuildBookView, and LoadBookData replaces their
// where clause with the filter text.
bool isFilteredList(const QString& table) {
    return isTable(table, "MSUL_DEVICE_TYPE") || isTable(table, "MSUL_CALIBRATION_ORDERS") ||
           isTable(table, "Tariff");
}

// The view's parts while a layout is read: each group box and panel made last is the current one.
struct LayoutParts {
    // The group box of the current TGroupBox element; controls are placed only once it is set.
    QGroupBox* group = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    // The top, client and bottom panels belong to the current group and are reset with it, so a
    // new group never reuses an earlier group's panels.
    QWidget* top = nullptr;
    QWidget* client = nullptr;
    QWidget* bottom = nullptr;
};

// The panel is parented to the current group, so deleting the group deletes it too; the caller
// decides where it goes in the group's layout.
QWidget* makePanel(LayoutParts& parts, const QString& name) {
    auto* panel = new QWidget(parts.group);
    panel->setObjectName(name);
    return panel;
}

// The joined captions of a side list by key, for the computed column of a book.
std::unordered_map<qint32, QString> joinedNames(TMemoryData& list, const QString& keyField,
                                                const QString& nameField) {
    // Rows that share a key are joined in list order: rows (5,"A"), (5,"B") and (7,"C") give {5:
    // "A; B", 7: "C"}. If either field is missing, the map is empty, so every record later gets
    // the fallback text.
    std::unordered_map<qint32, QString> names;
    const TField* key = list.findField(keyField);
    const TField* name = list.findField(nameField);
    if (!key || !name)
        return names;
    // The list's records are numbered from 1, so r runs from 1 through recordCount.
    for (int r = 1; r <= list.recordCount(); ++r) {
        QString& text = names[list.valueAt(r, key).toInt()];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += list.valueAt(r, name).toString();
    }
    return names;
}

} // namespace

// Returns the registry's own spelling of a matching editor name, so the case used in the layout
// file does not matter. An unknown name gives an empty string, which BuildBookView ignores.
QString TfrMain::editorByName(const QString& name) {
    static const QStringList registry{"frMiType",     "frMsrUnit",       "frBlockType", "frModuleType",
                                      "frMoveStates", "frIntervalCycle", "frVrfOrg",    "frTariff",
                                      "frEmployees",  "frCUSTOMER",      "frDEVICE"};
    for (const QString& entry : registry) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// Returns -1 when there is no book or no current user; callers treat -1 as "no row-level check".
// The permission table is looked up under "tRole" followed by the book's main table name.
qint32 TfrMain::rowPermissionTable(const TDbAttrCollection* book) const {
    return book && TUser::current()
               ? TUser::current()->FindPermissionTable(QStringLiteral("tRole") + book->mainTableName())
               : -1;
}

// Does nothing without a selected node. The filter text is cleared so that a newly opened book
// starts unfiltered.
void TfrMain::OpenSelectedBook() {
    QTreeWidgetItem* node = tvMainTree->currentItem();
    if (!node)
        return;
    FFilterText.clear();
    FCurrentNode = node;
    // Cleared before BuildBookView, which sets it only when a logged-in user lacks the read right.
    FReadRefused = false;
    // On failure, the right half shows either the refusal text or the group's books. Data is
    // loaded and the title set only after the view has been built.
    if (!BuildBookView(FCurrentNode)) {
        if (FReadRefused)
            showReadRefused(FCurrentNode);
        else
            showGroupContents(FCurrentNode);
        return;
    }
    LoadBookData(false, false);
    if (FViewBox)
        FViewBox->setTitle(NodeItem(FCurrentNode)->pathText(true));
    Q_EMIT bookOpened();
}

// Saves the grid layout before the grid is destroyed. The data set's events are cleared before it
// closes, so no handler runs against a view that is being torn down.
void TfrMain::retireView() {
    if (FGrid)
        FGrid->saveLayout();
    FrxmdData.setEvents({});
    FrxmdData.close();
    // While m_operationDepth is above zero, the group box is detached and deleted later instead of
    // at once.
    if (FViewBox && m_operationDepth > 0) {
        // A button of this view is still on the stack: it goes once the event loop is back.
        FViewBox->hide();
        FViewBox->setParent(nullptr);
        FViewBox->deleteLater();
    } else {
        delete FViewBox;
    }
    // All the cached widget pointers are nulled, so later calls that test them treat the view as
    // gone.
    FViewBox = nullptr;
    FGrid = nullptr;
    FNavigator = nullptr;
    FTemplateEdit = nullptr;
    FFilterFrame = nullptr;
}

// Does nothing without a template box. The dialog opens in the folder of the path already typed
// and accepts only existing files.
void TfrMain::chooseTemplate() {
    if (!FTemplateEdit)
        return;
    QFileDialog dialog(this, QStringLiteral("Шаблон электронной таблицы"),
                       QFileInfo(FTemplateEdit->text()).absolutePath());
    dialog.setObjectName(QStringLiteral("TemplateDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Шаблоны и книги (*.xlt *.xltx *.xls *.xlsx *.ots *.ods)"),
                           QStringLiteral("Все файлы (*)")});
    if (TUserInteraction::instance().showModal(&dialog) == QDialog::Accepted &&
        !dialog.selectedFiles().isEmpty())
        FTemplateEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

// A book the user may not read: the right half says so instead of staying empty.
void TfrMain::showReadRefused(QTreeWidgetItem* node) {
    // The message box becomes FViewBox, so the next retireView removes it like any book view.
    FViewBox = new QGroupBox(node->text(0), Panel3);
    FViewBox->setObjectName(QStringLiteral("gbNoRight"));
    auto* layout = new QVBoxLayout(FViewBox);
    auto* text = new QLabel(QStringLiteral("У вас нет права просматривать справочник \"") + node->text(0) +
                                QStringLiteral("\". Его записи не показываются; право выдаёт администратор "
                                               "ролей и пользователей."),
                            FViewBox);
    text->setObjectName(QStringLiteral("lbNoRight"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    Panel3->layout()->addWidget(FViewBox);
}

// A group of the catalogue has no view of its own: the right half names its books instead of
// staying empty; a double click opens one.
void TfrMain::showGroupContents(QTreeWidgetItem* node) {
    // No list is shown for a leaf node, or for a node that is itself a book whose first attribute
    // names a table.
    const TDbAttrCollection* book = NodeBook(node);
    if (node->childCount() == 0 || (book && book->count() > 0 && !book->items(0)->tableName.isEmpty()))
        return;
    FViewBox = new QGroupBox(node->text(0), Panel3);
    FViewBox->setObjectName(QStringLiteral("gbGroup"));
    auto* layout = new QVBoxLayout(FViewBox);
    layout->addWidget(new QLabel(QStringLiteral("Справочники группы:"), FViewBox));
    auto* books = new QListWidget(FViewBox);
    books->setObjectName(QStringLiteral("lbGroupBooks"));
    for (int i = 0; i < node->childCount(); ++i) {
        auto* entry = new QListWidgetItem(node->child(i)->text(0), books);
        // The child tree item is stored as an untyped pointer in the list entry's user data.
        entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(node->child(i))));
    }
    connect(books, &QListWidget::itemActivated, this, [this, node](QListWidgetItem* entry) {
        // The stored pointer is only compared against the node's current children, and is used
        // only if it still matches one of them.
        auto* child = static_cast<QTreeWidgetItem*>(entry->data(Qt::UserRole).value<void*>());
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i) == child) {
                // The list goes with the view the selection rebuilds: not from its own handler.
                QTimer::singleShot(0, this, [this, child] { tvMainTree->setCurrentItem(child); });
                return;
            }
        }
    });
    layout->addWidget(books, 1);
    Panel3->layout()->addWidget(FViewBox);
}

// Order of steps: retire the old view, check the book, check the read right, find the layout file,
// build the controls, add the filter frame, then apply the editor entries. A false result leaves
// the caller to show a fallback.
bool TfrMain::BuildBookView(QTreeWidgetItem* node) {
    retireView();

    TDbAttrCollection* book = NodeBook(node);
    if (!book || book->count() == 0)
        return false;
    const QString table = book->items(0)->tableName;
    // Role and user tables are checked against the permissions object; every other book is checked
    // against the reference-books object.
    const QString object = isTable(table, "tRoles") || isTable(table, "UserInfo")
                               ? QStringLiteral("Работа с разрешениями")
                               : QStringLiteral("Работа со справочниками");
    TUser* user = TUser::current();
    if (!user || !user->HasStaticPermission(object, QStringLiteral("read"))) {
        // With no user at all, FReadRefused stays false, so the caller shows the group contents
        // instead of the refusal text.
        FReadRefused = user != nullptr;
        return false;
    }
    const bool mayModify = user->HasStaticPermission(object, QStringLiteral("modify"));

    // The layouts folder must exist and hold at least one .xml file before any layout is read.
    const QDir layouts(resolvePath(FAppPath + QStringLiteral("DynamicReferenceBooks\\Xml\\")));
    if (!layouts.exists() ||
        layouts.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files).isEmpty())
        return false;
    // Hierarchical books read the layout named after the root node's text, so every level of such
    // a book shares one layout.
    QTreeWidgetItem* layoutNode = book->isHierarchical() ? RootOf(node) : node;
    TXmlDocument layout;
    if (!TXmlDocument::read(FAppPath + QStringLiteral("DynamicReferenceBooks\\Xml\\") + layoutNode->text(0) +
                                QStringLiteral(".xml"),
                            layout))
        return false;

    LayoutParts parts;
    // Each ctrl element gives its name, kind and caption in attributes 1 to 3, and its bounds in
    // attributes 4 to 7.
    for (const TXmlElement& element : layout.children) {
        if (element.name != QLatin1String("ctrl"))
            continue;
        const QString name = attributeAt(element, 1);
        const QString kind = attributeAt(element, 2);
        const QString caption = attributeAt(element, 3);
        if (sameText(kind, QStringLiteral("TGroupBox"))) {
            // These two group boxes are skipped without resetting parts, so the controls that
            // follow stay attached to the previous group.
            if (name == QLatin1String("gbTechName") || name == QLatin1String("gbPspName"))
                continue;
            // Starting a new group clears the panels of the last one. FViewBox always ends up as
            // the last group built.
            parts = LayoutParts{};
            parts.group = new QGroupBox(caption, Panel3);
            parts.group->setObjectName(name);
            parts.groupLayout = new QVBoxLayout(parts.group);
            parts.groupLayout->setContentsMargins(4, 4, 4, 4);
            Panel3->layout()->addWidget(parts.group);
            FViewBox = parts.group;
            continue;
        }
        if (!parts.group)
            continue; // a control before any group box has no place
        if (sameText(kind, QStringLiteral("TPanel"))) {
            if (name == QLatin1String("dfPanelTop")) {
                parts.top = makePanel(parts, name);
                // The top panel keeps the layout's height, with a negative height clamped to 0.
                parts.top->setFixedHeight(std::max(boundsOf(element).height(), 0));
                parts.groupLayout->insertWidget(0, parts.top);
            } else if (name == QLatin1String("dfPanelClient")) {
                parts.client = makePanel(parts, name);
                auto* clientLayout = new QVBoxLayout(parts.client);
                clientLayout->setContentsMargins(0, 0, 0, 0);
                // The client panel goes just after the top panel, if there is one, and has stretch
                // 1, so it takes all remaining height.
                parts.groupLayout->insertWidget(parts.top ? 1 : 0, parts.client, 1);
            } else if (name == QLatin1String("dfPanelBottom")) {
                parts.bottom = makePanel(parts, name);
                auto* bottomLayout = new QVBoxLayout(parts.bottom);
                bottomLayout->setContentsMargins(0, 0, 0, 0);
                parts.groupLayout->addWidget(parts.bottom);
            }
        } else if (sameText(kind, QStringLiteral("TButtonMerge")) ||
                   sameText(kind, QStringLiteral("TButton"))) {
            const bool merge = sameText(kind, QStringLiteral("TButtonMerge"));
            // A merge button always gets its own fixed caption and object name, whatever the
            // layout says. Buttons are placed by absolute geometry in the top panel, or in the
            // group when there is no top panel.
            auto* button = new QPushButton(merge ? QStringLiteral("Обьеденить") : caption,
                                           parts.top ? parts.top : parts.group);
            button->setObjectName(merge ? QStringLiteral("btnMerge") : name);
            button->setGeometry(boundsOf(element));
            // The print action is bound by the caption text alone, so a button with any other
            // caption stays unconnected.
            if (!merge && caption == QStringLiteral("Печать")) {
                connect(button, &QPushButton::clicked, this, [this] {
                    const TOperation operation(*this);
                    try {
                        if (printBook)
                            printBook();
                    } catch (const std::exception& e) {
                        errorBox(failureText(e));
                    }
                });
            }
            if (merge) {
                connect(button, &QPushButton::clicked, this, [this] {
                    // The reload runs only after an accepted merge dialog. It is queued for the
                    // event loop, and its errors go to showViewError.
                    if (mergeParameters && mergeParameters() == QDialog::Accepted)
                        QTimer::singleShot(0, this, [this] {
                            try {
                                LoadBookData(false, false);
                            } catch (const std::exception& e) {
                                showViewError(e);
                            }
                        });
                });
            }
        } else if (sameText(kind, QStringLiteral("TLabel"))) {
            auto* label = new QLabel(caption, parts.group);
            label->setGeometry(boundsOf(element));
        } else if (sameText(kind, QStringLiteral("TCheckBox"))) {
            auto* check = new QCheckBox(caption, parts.group);
            check->setGeometry(boundsOf(element));
        } else if (sameText(kind, QStringLiteral("TFileNameedit"))) {
            // A file-name box sets its default to the spreadsheet template under the install path,
            // when that path is known.
            FTemplateEdit = new QLineEdit(parts.top ? parts.top : parts.group);
            FTemplateEdit->setObjectName(QStringLiteral("FTemplateEdit"));
            FTemplateEdit->setGeometry(boundsOf(element));
            if (!installPath().isEmpty())
                FTemplateEdit->setText(QDir::toNativeSeparators(
                    resolvePath(installPath() + QStringLiteral("XLTemplates\\Справочники.xlt"))));
            // The file-name box of the layout: the template is typed or chosen.
            QAction* browse = FTemplateEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                       QLineEdit::TrailingPosition);
            browse->setObjectName(QStringLiteral("actChooseTemplate"));
            browse->setToolTip(QStringLiteral("Выбрать шаблон..."));
            connect(browse, &QAction::triggered, this, &TfrMain::chooseTemplate);
        } else if (sameText(kind, QStringLiteral("TDBGrid"))) {
            // A grid is built only inside a client panel; the two named grids are skipped.
            if (name == QLatin1String("dfTechGrid") || name == QLatin1String("dfPspGrid") || !parts.client)
                continue;
            FGrid = new TDBGrid(&FrxmdData, parts.client);
            FGrid->setObjectName(table + name);
            parts.client->layout()->addWidget(FGrid);
        } else if (sameText(kind, QStringLiteral("TDBNavigator"))) {
            if (!parts.bottom)
                continue;
            FNavigator = new TDBNavigator(&FrxmdData, parts.bottom);
            parts.bottom->layout()->addWidget(FNavigator);
            // The shown buttons start as all buttons, and layers are removed in turn. First, a
            // tenth attribute named excludeButtons is read as a comma list, and unknown names in
            // it are ignored. Next, six buttons go without the modify right. Last, edit, insert
            // and delete each go when the table lacks UPDATE, INSERT or DELETE.
            FVisibleButtons = TDBNavigator::allButtons();
            if (element.attributes.size() >= 10 &&
                element.attributes.at(9).first.compare(QLatin1String("excludeButtons"),
                                                       Qt::CaseInsensitive) == 0) {
                for (const QString& excluded : element.attributes.at(9).second.split(QLatin1Char(','))) {
                    TDBNavigator::Button b;
                    if (TDBNavigator::buttonByName(excluded, b))
                        FVisibleButtons.erase(b);
                }
            }
            if (!mayModify) {
                for (const auto b : {TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit,
                                     TDBNavigator::nbPost, TDBNavigator::nbCancel, TDBNavigator::nbRefresh})
                    FVisibleButtons.erase(b);
            }
            if (!user->HasTablePermission(table, QStringLiteral("UPDATE")))
                FVisibleButtons.erase(TDBNavigator::nbEdit);
            if (!user->HasTablePermission(table, QStringLiteral("INSERT")))
                FVisibleButtons.erase(TDBNavigator::nbInsert);
            if (!user->HasTablePermission(table, QStringLiteral("DELETE")))
                FVisibleButtons.erase(TDBNavigator::nbDelete);
            FNavigator->setVisibleButtons(FVisibleButtons);
            // Grid keys are added only when a grid was built before the navigator.
            if (FGrid)
                new TGridKeys(FGrid, FNavigator);
            // Only refresh is intercepted. It re-opens the whole selected book, which rebuilds
            // this view from inside the navigator's own handler, and returns false so the
            // navigator's own refresh does not run.
            FNavigator->setBeforeAction([this](TDBNavigator::Button b) {
                if (b != TDBNavigator::nbRefresh)
                    return true;
                const TOperation operation(*this);
                try {
                    OpenSelectedBook();
                } catch (const std::exception&) {
                    errorBox(QStringLiteral("Не удалось получить информацию из базы данных"));
                }
                return false;
            });
        }
    }

    // A filter frame is added only when some group box exists, and only for the three filtered
    // tables.
    if (FViewBox && isFilteredList(table)) {
        if (isTable(table, "MSUL_DEVICE_TYPE"))
            FFilterFrame = new TDEVICEFilterFrame(FViewBox);
        else if (isTable(table, "MSUL_CALIBRATION_ORDERS"))
            FFilterFrame = new TORDERSFilterFrame(FViewBox);
        else
            FFilterFrame = new TTariffFilterFrame(FViewBox);
        // The grid layout is saved before a filter is applied, so that LoadBookData's
        // restoreLayout brings it back.
        FFilterFrame->beforeApply = [this] {
            if (FGrid)
                FGrid->saveLayout();
        };
        // The callback receives the window as a QWidget pointer, because this is passed as main;
        // it casts it back to reach applyFilter.
        FFilterFrame->InitFilter(
            [](QWidget* main, TListFilterFrame*, const QString& condition) {
                static_cast<TfrMain*>(main)->applyFilter(condition);
            },
            this);
        // Below the top panel, whose buttons sit at the layout's fixed places: nothing overlaps.
        parts.groupLayout->insertWidget(parts.top ? parts.groupLayout->indexOf(parts.top) + 1 : 0,
                                        FFilterFrame);
    }

    // This second pass reads only added_ctrl elements. Each recognised editor name overwrites the
    // book's EditorClass, so the last one wins, and the setting stays on the book after the view
    // is gone.
    for (const TXmlElement& element : layout.children) {
        if (element.name != QLatin1String("added_ctrl"))
            continue;
        const QString editor = editorByName(attributeAt(element, 2));
        if (!editor.isEmpty())
            book->EditorClass = editor;
    }
    return true;
}

// The condition becomes the whole where clause of a filtered list on the next load.
void TfrMain::applyFilter(const QString& condition) {
    FFilterText = condition;
    try {
        LoadBookData(false, false);
    } catch (const std::exception& e) {
        showViewError(e);
    }
}

// The list is parented to FViewBox when there is one, so it is deleted along with the view.
TMemoryData* TfrMain::lookupList(const TDbAttribute& a) {
    auto* list = new TMemoryData(FViewBox ? static_cast<QObject*>(FViewBox) : this);
    QString lookup = TDbAttrCollection::lookupSelect(a);
    // For v_MSUL tables, Deletion_ID is added to the select list at the first " from ": "select
    // id, name from v_MSUL_X" becomes "select id, name, Deletion_ID from v_MSUL_X".
    const bool msul = a.LookupTable.startsWith(QLatin1String("v_MSUL"), Qt::CaseInsensitive);
    if (msul) {
        const qsizetype from = lookup.indexOf(QLatin1String(" from "), 0, Qt::CaseInsensitive);
        if (from >= 0)
            lookup.replace(from, 6, QStringLiteral(", Deletion_ID from "));
    }
    TDbUtilsClass::getInstance()->loadQuery(*list, lookup);
    if (msul) {
        list->setObjectName(QStringLiteral("msulLookup"));
        // While the book's data is being edited, only rows with a null Deletion_ID are offered.
        // Otherwise all rows stay, so that stored keys still resolve to their names.
        list->setFilter([this](TMemoryData& l) {
            return !FrxmdData.isEditing() || l.fieldByName(QStringLiteral("Deletion_ID"))->isNull();
        });
        list->setFiltered(true);
    }
    return list;
}

// With ownRecord set, only the node's own row is read; otherwise its subordinate rows are read.
// With keepPosition set, the current key value is remembered and sought again after the reload.
void TfrMain::LoadBookData(bool ownRecord, bool keepPosition) {
    FShowSubordinates = !ownRecord;
    if (!FCurrentNode)
        return;
    TATreeDataCollectionItem* item = NodeItem(FCurrentNode);
    TDbAttrCollection* book = item ? item->attrs() : nullptr;
    if (!book)
        return;
    const QString table = book->mainTableName();
    const QString key = book->keyFieldName();
    QString where;
    if (book->isHierarchical()) {
        // With table Dev, key Id and item id 12, ownRecord gives "Dev.Id=12" and the children give
        // "Dev.ParentId=12". A root node gives "ParentId is NULL", and MSUL books use the item's
        // ENTITY_ID instead of its id.
        if (ownRecord)
            where = table + QLatin1Char('.') + key + QLatin1Char('=') + QString::number(item->id());
        else if (!FCurrentNode->parent())
            where = table + QStringLiteral(".ParentId is NULL");
        else if (book->isMsul)
            where = table + QStringLiteral(".ParentId=") +
                    item->fieldValue(QStringLiteral("ENTITY_ID")).toString();
        else
            where = table + QStringLiteral(".ParentId=") + QString::number(item->id());
    }
    const bool filtered = isFilteredList(table);
    // Filtered lists drop any hierarchy clause and use the filter text alone.
    if (filtered)
        where = FFilterText;

    QVariant remembered;
    if (keepPosition && FrxmdData.active())
        if (const TField* keyField = FrxmdData.findField(key))
            remembered = keyField->value();

    TBusyCursor busy;
    FrxmdData.setEvents({});
    FrxmdData.close();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    QString select = book->sqlSelectWhere(where);
    // A filtered list with no filter yet is opened without rows, so nothing shows until the user
    // applies a filter.
    if (filtered && FFilterText.isEmpty())
        select = db->withoutRows(select);
    try {
        // The lookup lists first: the book's rows are then read as they arrive, and the connection
        // is busy with them until the last.
        std::map<int, TMemoryData*> lists;
        // A list is made for every non-calculated lookup attribute. The second loop asks for
        // lists.at(i) under the same test, so the entry is always there.
        for (int i = book->count() - 1; i >= 0; --i) {
            const TDbAttribute& a = *book->items(i);
            if (!a.isCalculated() && a.isLookup())
                lists[i] = lookupList(a);
        }
        // The structure is copied from the forward query, then field types and kinds are changed
        // before the data set opens.
        const std::unique_ptr<TDbQuery> query = db->openForwardQuery(select);
        TDbUtilsClass::copyQueryStructure(FrxmdData, *query);
        for (int i = book->count() - 1; i >= 0; --i) {
            const TDbAttribute& a = *book->items(i);
            TField* field = FrxmdData.findField(a.fieldName());
            if (!field)
                continue;
            // A bit column stored as a number is shown as a check box.
            if (sameText(a.type, QStringLiteral("bit")) && isNumericType(field->dataType()))
                FrxmdData.setFieldType(field, TFieldType::Boolean); // a check box, not 0 or 1
            if (a.isCalculated()) {
                FrxmdData.setFieldKind(field, TFieldKind::Calculated);
            } else if (a.isLookup()) {
                TMemoryData* list = lists.at(i);
                FrxmdData.setFieldKind(field, TFieldKind::Lookup);
                field->keyFields = a.KeyFields;
                field->lookupKeyFields = a.LookupKey;
                field->lookupResultField = a.LookupResult;
                field->lookupDataSet = list;
            }
        }
        // Field input checks are installed after the data set opens and before the rows are
        // appended.
        FrxmdData.open();
        installFieldChecks();
        TDbUtilsClass::appendQueryRows(FrxmdData, *query);
        // When the book has a row-permission table and an id field, removeRows is given a
        // per-record test on the 'r' right for that row's id.
        const qint32 permissions = rowPermissionTable(book);
        const TField* id = FrxmdData.findField(QStringLiteral("id"));
        if (permissions != -1 && id) {
            TUser* user = TUser::current();
            FrxmdData.removeRows([&](int recNo) {
                return TActions::has(
                    user->GetRowPermissions(permissions, FrxmdData.valueAt(recNo, id).toInt()), 'r');
            });
        }
        // The computed link column is set up last, once the rows are in place.
        LoadLinkRef(table);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Не удалось подгрузить справочник."), e);
    }
    FrxmdData.setEvents(m_viewEvents);
    if (!FrxmdData.active())
        return;
    // If the remembered key is not found, or none was kept, the first record becomes current.
    if (!remembered.isValid() || !FrxmdData.locate(key, remembered))
        FrxmdData.first();
    if (!FGrid)
        return;
    // Columns for integer keys, parentId and invisible attributes are hidden. Every other matched
    // column gets its display label from fname, and calculated columns are marked in red.
    const bool layoutKept = FGrid->restoreLayout();
    FGrid->clearColumnMarks();
    for (int i = 0; i < book->count(); ++i) {
        const TDbAttribute& a = *book->items(i);
        const int column = FGrid->columnOfField(a.fieldName());
        if (column < 0)
            continue;
        if (!a.isIntegerKey() && !sameText(a.name, QStringLiteral("parentId")) && a.visible) {
            FrxmdData.field(column)->setDisplayLabel(a.fname);
            FGrid->setColumnHidden(column, false);
            FGrid->setColumnRed(column, a.isCalculated());
        } else {
            FGrid->setColumnHidden(column, true);
        }
    }
    // Columns are sized to their content only when no saved layout was restored.
    if (!layoutKept)
        FGrid->sizeColumnsToValues(); // by the titles and values now shown
    FGrid->horizontalHeader()->viewport()->update();
    // Row buttons are re-checked against the current record's rights.
    showRowButtons();
}

// Events stay detached while the single row with this key is read and merged into the data set.
void TfrMain::RefreshCurrentRecord(TDbAttrCollection* book, qint32 id) {
    const QString key = book->keyFieldName();
    const TDetachedEvents detached(FrxmdData);
    const std::unique_ptr<TDbQuery> query = TDbUtilsClass::getInstance()->openQuery(book->sqlSelectWhere(
        book->mainTableName() + QLatin1Char('.') + key + QLatin1Char('=') + QString::number(id)));
    TDbUtilsClass::mergeRecord(FrxmdData, *query, key, false);
}

// Only MsrUnit and IntervalRef books get a computed column; for any other table, this returns
// without touching the events.
void TfrMain::LoadLinkRef(const QString& table) {
    TMemoryData* list = nullptr;
    QString sql, listKey, listName, computed;
    if (isTable(table, "MsrUnit")) {
        list = &FParamNames;
        sql = QStringLiteral(
            "SELECT mp.msrunitid, mp.parmnameid, p.sname FROM msrunitparmname mp INNER JOIN msrunit m ON "
            "mp.msrunitid=m.id INNER JOIN parmname p ON mp.parmnameid=p.id ORDER BY msrunitid");
        listKey = QStringLiteral("msrunitid");
        listName = QStringLiteral("SName");
        computed = QStringLiteral("IdParmName");
    } else if (isTable(table, "IntervalRef")) {
        list = &FIntervalCycles;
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
        // A load failure shows a message and leaves the handlers as they were.
        TDbUtilsClass::getInstance()->loadQuery(*list, sql);
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Ошибка обновления информации."), e);
        return;
    }
    // The name map is shared through a shared_ptr, so the handler's copies are cheap and the map
    // lives as long as any handler does.
    auto names = std::make_shared<std::unordered_map<qint32, QString>>(joinedNames(*list, listKey, listName));
    // The handler is kept in m_viewEvents, because LoadBookData reinstalls those events after this
    // call. It is also set directly on the data set, whose events are empty at this point, so the
    // recalculation below uses it.
    m_viewEvents.onCalcFields = [names, computed](TMemoryData& data) {
        TField* field = data.findField(computed);
        const TField* id = data.findField(QStringLiteral("Id"));
        if (!field || !id)
            return;
        const auto found = names->find(id->asInteger());
        // An Id with no entry in the map gets the fallback text.
        field->setValue(found != names->end() ? found->second : QStringLiteral("не определен"));
    };
    FrxmdData.events().onCalcFields = m_viewEvents.onCalcFields;
    FrxmdData.recalculate();
}

// Only data fields get input handlers. Float and currency types are tested before the general
// numeric test, so they get the float parser.
void TfrMain::installFieldChecks() {
    for (int i = 0; i < FrxmdData.fieldCount(); ++i) {
        TField* field = FrxmdData.field(i);
        if (field->fieldKind() != TFieldKind::Data)
            continue;
        if (field->dataType() == TFieldType::Float || field->dataType() == TFieldType::Currency) {
            field->onSetText = setFloatFromText;
        } else if (isNumericType(field->dataType())) {
            field->onSetText = setIntegerFromText;
        } else if (field->dataType() == TFieldType::DateTime) {
            field->onSetText = [](TField& f, const QString& text) {
                // Blank input clears the date. Text that fails to convert shows a message and then
                // throws EAbort.
                if (text.trimmed().isEmpty()) {
                    f.clear();
                    return;
                }
                try {
                    f.setValue(f.convert(text));
                } catch (const EError&) {
                    errorBox(QStringLiteral("Ошибка при вводе значения даты или времени."));
                    throw EAbort();
                }
            };
        }
    }
}

// Starts from the layout and permission buttons. When the current row lacks the 'w' right, delete
// and edit are hidden; an empty data set or a missing id field skips the row check.
void TfrMain::showRowButtons() {
    if (!FNavigator || !FCurrentNode)
        return;
    TDBNavigator::Buttons shown = FVisibleButtons;
    const qint32 permissions = rowPermissionTable(NodeBook(FCurrentNode));
    const TField* id = FrxmdData.active() ? FrxmdData.findField(QStringLiteral("id")) : nullptr;
    if (permissions != -1 && id && !FrxmdData.isEmpty() &&
        !TActions::has(TUser::current()->GetRowPermissions(permissions, id->asInteger()), 'w')) {
        shown.erase(TDBNavigator::nbDelete);
        shown.erase(TDBNavigator::nbEdit);
    }
    FNavigator->setVisibleButtons(shown);
}
