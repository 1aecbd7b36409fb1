/*
 * A modal chooser over a tree collection that SetCollection lends it by pointer without owning it.
 * It builds the widget tree once per collection, or again on request, and leaves out records the
 * readable filter rejects. The user may pick a node or, with change not allowed, only see the
 * selected one. The picked record's id is left in SelectedId.
 */
#include "TfrATypes.h"

#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TUserInteraction.h"
#include "TreeHelpers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrATypes::TfrATypes(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frATypes"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumSize(100, 100);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn1 = new QPushButton(QStringLiteral("Применить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
    resize(420, 480);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrATypes::okClicked);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // While change is not allowed the selection goes back to where Execute put it.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // Execute sets m_allowChange to true while it moves the selection itself, so this guard
        // reverts only the user's moves.
        if (!m_allowChange && current != m_allowed)
            TreeView1->setCurrentItem(m_allowed);
    });
}

void TfrATypes::SetCollection(TATreeDataCollection* collection, Readable readable) {
    m_readable = std::move(readable);
    // The filter is replaced on every call, but for the same collection the built tree is kept, so
    // a new filter takes effect only on a rebuild.
    if (collection == m_collection)
        return;
    m_built = false;
    TreeView1->clear();
    m_collection = collection;
}

void TfrATypes::addSubtree(QTreeWidgetItem* parent, const TATreeDataCollectionItem* item) {
    QTreeWidgetItem* node = parent;
    // A rejected record adds no node, and its children hang on its nearest shown ancestor or at
    // the top level. A record with id -1 is always shown.
    if (!m_readable || item->id() == -1 || m_readable(item->id())) {
        node = new QTreeWidgetItem(QStringList{item->caption()});
        TreeHelpers::setItemData(node, item);
        if (parent)
            parent->addChild(node);
        else
            TreeView1->addTopLevelItem(node);
    }
    for (const TATreeDataCollectionItem* child : item->children())
        addSubtree(node, child);
}

int TfrATypes::Execute(qint32 rootId, qint32 selectId, bool rebuild, bool allowChange) {
    if (!m_collection)
        return 0;
    if (rebuild || !m_built) {
        m_allowChange = true;
        TreeView1->clear();
        // When rootId is -1 or matches no record, the top item's children become the top nodes and
        // the top item itself is not shown.
        const TATreeDataCollectionItem* root = rootId == -1 ? nullptr : m_collection->itemById(rootId);
        if (root) {
            addSubtree(nullptr, root);
        } else if (const TATreeDataCollectionItem* top = m_collection->root()->firstChild()) {
            for (const TATreeDataCollectionItem* child : top->children())
                addSubtree(nullptr, child);
        }
        TreeView1->sortItems(0, Qt::AscendingOrder);
        m_built = true;
    }
    TreeView1->collapseAll();
    // The selection is set while change is allowed, so the guard does not undo it. Only afterwards
    // does the flag take the caller's value.
    m_allowChange = true;
    const TATreeDataCollectionItem* selected = m_collection->itemById(selectId);
    m_allowed = selected ? TreeHelpers::findNodeByData(TreeView1, selected) : nullptr;
    TreeView1->setCurrentItem(m_allowed);
    if (!m_allowed)
        TreeView1->clearSelection();
    m_allowChange = allowChange;
    BitBtn1->setEnabled(allowChange);
    return TUserInteraction::instance().showModal(this);
}

void TfrATypes::okClicked() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    // With no current node the user is told, and the dialog stays open.
    if (!node) {
        infoBox(QStringLiteral("Выберите узел дерева"));
        return;
    }
    // Every node carries its collection item, so that item's id is the result.
    SelectedId = static_cast<const TATreeDataCollectionItem*>(TreeHelpers::itemData(node))->id();
    accept();
}

QString TfrATypes::SelectedPath() const {
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return {};
    // Only one parent level is used: a node A under B gives A»B, and a top node gives its caption
    // alone.
    return node->parent() ? node->text(0) + QStringLiteral("»") + node->parent()->text(0) : node->text(0);
}
