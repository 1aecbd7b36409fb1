/*
 * Builds the tariff list's filter panel and turns its settings into a SQL condition. The
 * constructor adds three groups beside the inherited status radio group: a checkable list of
 * verification kinds read from VrfType, a multi-select tree of instrument types read from an XML
 * book through TreeSink, and a combo of organisations read from VrfOrg. A context menu on the list
 * and on the tree marks or clears everything in it. A selected or deselected tree group carries
 * its whole subtree along, and m_following stops that from recursing. condition() joins one clause
 * per active setting with AND, and asks the user first when no setting is active.
 */
#include "TTariffFilterFrame.h"

#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TATreeDataCollectionItem.h"
#include "TDbUtilsClass.h"
#include "TMemoryData.h"
#include "TTreeNodeSink.h"
#include "TUserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One data role holds the database id, both on the kinds list items and in column 0 of the tree
// items; condition() reads the ids back from it.
constexpr int IdRole = Qt::UserRole + 1;

// Adapts the collection's fillTreeView to a QTreeWidget: each book node becomes a tree item whose
// id is stored under IdRole.
class TreeSink : public TTreeNodeSink {
public:
    explicit TreeSink(QTreeWidget* tree) : m_tree(tree) {}
    // A null parent makes a top-level item of the tree. A node without a collection item gets id
    // 0.
    Node addNode(Node parent, const QString& caption, TATreeDataCollectionItem* item) override {
        auto* node =
            parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent)) : new QTreeWidgetItem(m_tree);
        node->setText(0, caption);
        node->setData(0, IdRole, item ? item->id() : 0);
        return node;
    }

private:
    QTreeWidget* m_tree;
};

// Recursive, depth first. Each setSelected emits selectionChanged again, and tvAllTreeChange
// ignores those nested calls while m_following is set.
void selectSubtree(QTreeWidgetItem* item, bool selected) {
    item->setSelected(selected);
    for (int i = 0; i < item->childCount(); ++i)
        selectSubtree(item->child(i), selected);
}

} // namespace

// The three status options are listed in the order of the Status values (Valid 0, NotValid 1, All
// 2), so a chosen option's index is its Status; All is the one chosen at start.
TTariffFilterFrame::TTariffFilterFrame(QWidget* parent)
    : TListFilterFrame(
          QStringLiteral(" Статус расценки "),
          {QStringLiteral("действительные"), QStringLiteral("недействительные"), QStringLiteral("все")}, All,
          parent),
      FMiTypesTree(std::make_unique<TATreeDataCollection>()) {
    setObjectName(QStringLiteral("TariffFilterFrame"));
    TBusyCursor busy;
    auto* filter = new QGroupBox(QStringLiteral(" Фильтрация списка расценок "), this);
    auto* filterLayout = new QHBoxLayout(filter);

    auto* kinds = new QGroupBox(QStringLiteral("       по виду МО "), filter);
    ckbxVrfType = new QCheckBox(kinds);
    ckbxVrfType->setObjectName(QStringLiteral("ckbxVrfType"));
    lvVrfType = new QListWidget(kinds);
    lvVrfType->setObjectName(QStringLiteral("lvVrfType"));
    // Stays disabled until ckbxVrfType is checked, through the connection made below; condition()
    // also skips the list while the box is unchecked.
    lvVrfType->setEnabled(false);
    auto* kindsLayout = new QVBoxLayout(kinds);
    kindsLayout->addWidget(ckbxVrfType);
    kindsLayout->addWidget(lvVrfType, 1);

    auto* types = new QGroupBox(QStringLiteral("       по типам СИ "), filter);
    ckbxMiTypes = new QCheckBox(types);
    ckbxMiTypes->setObjectName(QStringLiteral("ckbxMiTypes"));
    tvAllTree = new QTreeWidget(types);
    tvAllTree->setObjectName(QStringLiteral("tvAllTree"));
    tvAllTree->setHeaderHidden(true);
    tvAllTree->setSelectionMode(QAbstractItemView::MultiSelection);
    // MultiSelection toggles an item on each click without Ctrl, so several types and groups can
    // be gathered.
    tvAllTree->setEnabled(false);
    auto* typesLayout = new QVBoxLayout(types);
    typesLayout->addWidget(ckbxMiTypes);
    typesLayout->addWidget(tvAllTree, 1);

    auto* orgs = new QGroupBox(QStringLiteral(" Список организаций-поверителей "), filter);
    cmbxVrfOgr = new QComboBox(orgs);
    cmbxVrfOgr->setObjectName(QStringLiteral("cmbxVrfOgr"));
    // The organisations' names are long; the list drops down whole, the box itself may be narrow.
    cmbxVrfOgr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbxVrfOgr->setMinimumContentsLength(6);
    auto* orgsLayout = new QVBoxLayout(orgs);
    orgsLayout->addWidget(cmbxVrfOgr);
    orgsLayout->addStretch();
    filterLayout->addWidget(kinds, 1);
    filterLayout->addWidget(types, 2);
    filterLayout->addWidget(orgs, 1);

    btClearFilter = new QPushButton(QStringLiteral("Очистить фильтр"), this);
    btClearFilter->setObjectName(QStringLiteral("btClearFilter"));
    // The frame's own row: the filter groups, then the status with the list filter's buttons under
    // it, so that the groups keep the width their titles and lists need.
    auto* row = static_cast<QHBoxLayout*>(layout());
    auto* side = new QVBoxLayout;
    row->removeWidget(rdgrpStatus);
    row->removeWidget(btApplyFilter);
    side->addWidget(rdgrpStatus, 1);
    side->addWidget(btApplyFilter);
    side->addWidget(btClearFilter);
    // With stretch 3, the filter groups take the row's spare width, while the side column (stretch
    // 0) keeps its size hint.
    row->insertWidget(0, filter, 3);
    // The statuses one under another: the lists get the width.
    if (auto* statuses = qobject_cast<QBoxLayout*>(rdgrpStatus->layout()))
        statuses->setDirection(QBoxLayout::TopToBottom);
    row->addLayout(side, 0);
    rdgrpStatus->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Room for seven rows in the lists, so that a choice is seen without scrolling at once.
    setMaximumHeight(260);
    // The view decides the width: the filter's lists shrink rather than widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TMemoryData kindsList;
    // Each kind becomes a checkable, unchecked item carrying its id; the query already sorts them
    // by name.
    db->loadQuery(kindsList, QStringLiteral("SELECT id,fName FROM VrfType Order By FName"));
    for (kindsList.first(); !kindsList.eof(); kindsList.next()) {
        auto* item =
            new QListWidgetItem(kindsList.fieldByName(QStringLiteral("fName"))->asString(), lvVrfType);
        item->setData(IdRole, kindsList.fieldByName(QStringLiteral("id"))->asInteger());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The kinds are short words: the list is as wide as the longest, not cut ("Внеочередна…").
    int widest = 0;
    for (int i = 0; i < lvVrfType->count(); ++i)
        widest = std::max(widest, lvVrfType->fontMetrics().horizontalAdvance(lvVrfType->item(i)->text()));
    // Room for the check box: the indicator plus a label spacing on both sides. With a widest text
    // of 120 px, a check of 25, a frame of 1 and a scroll bar of 16, the minimum width is 120 + 25
    // + 2 + 16 + 12 = 175 px.
    const int check = lvVrfType->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                      2 * lvVrfType->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    lvVrfType->setMinimumWidth(widest + check + 2 * lvVrfType->frameWidth() +
                               lvVrfType->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12);
    // The instrument types come from an XML book under the install path rather than from the
    // database. Only the first child of its root is shown; without a root or a child the tree
    // stays empty.
    FMiTypesTree->loadBook(installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\tMiTypes.xml"),
                           true);
    if (TATreeDataCollectionItem* book =
            FMiTypesTree->root() ? FMiTypesTree->root()->firstChild() : nullptr) {
        TreeSink sink(tvAllTree);
        FMiTypesTree->fillTreeView(book, sink, nullptr, true);
    }
    // Sorts the whole tree by caption, level by level, after it is filled.
    tvAllTree->sortItems(0, Qt::AscendingOrder);
    TMemoryData orgList;
    db->loadQuery(orgList, QStringLiteral("SELECT id, sName FROM VrfOrg Order By sName"));
    // The first entry carries id 0, and condition() adds an organisation clause only for ids above
    // 0, so this entry means no restriction.
    cmbxVrfOgr->addItem(QStringLiteral("(все организации)"), 0);
    for (orgList.first(); !orgList.eof(); orgList.next())
        cmbxVrfOgr->addItem(orgList.fieldByName(QStringLiteral("sName"))->asString(),
                            orgList.fieldByName(QStringLiteral("id"))->asInteger());

    // In the list, marking means checking every item. In the tree, it means selecting every item.
    addMenu(lvVrfType, [this](bool mark) {
        for (int i = 0; i < lvVrfType->count(); ++i)
            lvVrfType->item(i)->setCheckState(mark ? Qt::Checked : Qt::Unchecked);
    });
    addMenu(tvAllTree, [this](bool mark) {
        const QSignalBlocker quiet(tvAllTree);
        for (QTreeWidgetItemIterator it(tvAllTree); *it; ++it)
            (*it)->setSelected(mark);
    });
    connect(ckbxVrfType, &QCheckBox::toggled, lvVrfType, &QWidget::setEnabled);
    connect(ckbxMiTypes, &QCheckBox::toggled, tvAllTree, &QWidget::setEnabled);
    // The selection model reports ranges of indexes; they are turned into tree items before
    // tvAllTreeChange takes groups along with their subtrees.
    connect(tvAllTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                QList<QTreeWidgetItem*> on, off;
                for (const QModelIndex& index : selected.indexes())
                    on << tvAllTree->itemFromIndex(index);
                for (const QModelIndex& index : deselected.indexes())
                    off << tvAllTree->itemFromIndex(index);
                tvAllTreeChange(on, off);
            });
    connect(btClearFilter, &QPushButton::clicked, this, &TTariffFilterFrame::btClearFilterClick);
    // Starts from the cleared state: no kinds checked, no types selected, the first organisation
    // entry and status All.
    btClearFilterClick();
}

// Defined here, where TATreeDataCollection is a complete type, so that the unique_ptr can destroy
// it.
TTariffFilterFrame::~TTariffFilterFrame() = default;

// Each target gets its own menu, parented to the target so that it goes with it. The menu pops up
// where the right click happened, mapped to screen coordinates.
void TTariffFilterFrame::addMenu(QWidget* target, std::function<void(bool)> markAll) {
    auto* menu = new QMenu(target);
    menu->setObjectName(QStringLiteral("ppMenu"));
    menu->addAction(QStringLiteral("&Выделить все"), this, [markAll] { markAll(true); });
    menu->addAction(QStringLiteral("&Сбросить все"), this, [markAll] { markAll(false); });
    target->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(target, &QWidget::customContextMenuRequested, menu,
            [menu, target](const QPoint& at) { menu->popup(target->mapToGlobal(at)); });
}

// A group selected or deselected takes everything below it along.
void TTariffFilterFrame::tvAllTreeChange(const QList<QTreeWidgetItem*>& selected,
                                         const QList<QTreeWidgetItem*>& deselected) {
    // Set while subtrees are being (de)selected, so that the selection changes this causes do not
    // start the walk again.
    if (m_following)
        return;
    m_following = true;
    for (QTreeWidgetItem* item : selected)
        if (item && item->childCount() > 0)
            selectSubtree(item, true);
    for (QTreeWidgetItem* item : deselected)
        if (item && item->childCount() > 0)
            selectSubtree(item, false);
    m_following = false;
}

// Also the slot of btClearFilter. It resets the marks but leaves the two enabling check boxes as
// they are.
void TTariffFilterFrame::btClearFilterClick() {
    for (int i = 0; i < lvVrfType->count(); ++i)
        lvVrfType->item(i)->setCheckState(Qt::Unchecked);
    {
        const QSignalBlocker quiet(tvAllTree);
        tvAllTree->clearSelection();
    }
    cmbxVrfOgr->setCurrentIndex(0);
    choose(All);
}

QString TTariffFilterFrame::condition(int option) const {
    QStringList parts;
    auto add = [&parts](const QString& part) {
        if (!parts.isEmpty())
            parts << QStringLiteral(" AND ");
        parts << part;
    };
    if (ckbxVrfType->isChecked()) {
        QStringList ids;
        for (int i = lvVrfType->count() - 1; i >= 0; --i)
            if (lvVrfType->item(i)->checkState() == Qt::Checked)
                ids << lvVrfType->item(i)->data(IdRole).toString();
        // A checked box with nothing marked adds no clause.
        if (!ids.isEmpty())
            add(QStringLiteral(" (Tariff.id in (select Tariffid from TariffVrfType where VrfTypeid in(") +
                ids.join(QLatin1Char(',')) + QStringLiteral(")))"));
    }
    if (ckbxMiTypes->isChecked()) {
        QStringList ids;
        // Groups are in the selection too, so their own ids go into the IN list along with those
        // of their children.
        const QList<QTreeWidgetItem*> selected = tvAllTree->selectedItems();
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            ids << (*it)->data(0, IdRole).toString();
        if (!ids.isEmpty())
            add(QStringLiteral(" (Tariff.id in (select Tariffid from TarifftMiTypes where MiTypeId in(") +
                ids.join(QLatin1Char(',')) + QStringLiteral(")))"));
    }
    if (const int org = cmbxVrfOgr->currentData().toInt(); org > 0)
        add(QStringLiteral(" (Tariff.id in (select Tariffid from TariffVrfOrg where VrfOrgid=") +
            QString::number(org) + QStringLiteral("))"));
    // All adds no status clause.
    if (option == Valid)
        add(QStringLiteral(" (Tariff.status='") + QStringLiteral("+") + QStringLiteral("')"));
    else if (option == NotValid)
        add(QStringLiteral(" (Tariff.status='") + QStringLiteral("-") + QStringLiteral("')"));
    // When no clause is set, declining the question returns an empty string, and accepting returns
    // "(1=1)", which every row satisfies.
    if (parts.isEmpty()) {
        if (questionBox(QStringLiteral("Ни одно из условий фильтра не задано. Показать все записи?"),
                        TMsgButtons::YesNo) != TMsgResult::Yes)
            return QString();
        return QStringLiteral("(1=1)");
    }
    return parts.join(QStringLiteral("\r\n"));
}
