/*
 * Edits a tariff: its name, price, start date and valid flag, plus three link sets, namely
 * verification kinds and verifier organisations as checkable lists, and instrument types chosen
 * from a tree. LoadRecord fills the boxes and, on the first showing, loads the lists, builds the
 * full type tree from an XML reference book and copies the stored types into the selection tree,
 * remembering the original price and date. The two trees share state through m_allNodes, which
 * maps an id to its node in the full tree, and through MarkRole, which greys a full-tree node
 * whose subtree is already chosen. btOkClick writes the boxes through writeRecord. AfterSave
 * checks the price history, writes it and replaces the three link tables.
 */
#include "TfrTariff.h"

#include "EOrtaException.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TATreeDataCollectionItem.h"
#include "TDateBox.h"
#include "TDbUtilsClass.h"
#include "TEditorButtons.h"
#include "TMemoryData.h"
#include "TTreeNodeSink.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// IdRole holds the database or reference-book id on list and tree items. MarkRole flags full-tree
// nodes that are covered by the selection.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int MarkRole = Qt::UserRole + 2;
const QColor markedColour(0x80, 0x80, 0x80); // the colour value 8421504

// Builds QTreeWidgetItems as fillTreeView reports nodes and registers each one in the shared id
// map. A null item is given id 0, and a later node with the same id replaces the earlier entry in
// the map.
class AllTreeSink : public TTreeNodeSink {
public:
    AllTreeSink(QTreeWidget* tree, QHash<qint32, QTreeWidgetItem*>& nodes) : m_tree(tree), m_nodes(nodes) {}
    Node addNode(Node parent, const QString& caption, TATreeDataCollectionItem* item) override {
        auto* node =
            parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent)) : new QTreeWidgetItem(m_tree);
        node->setText(0, caption);
        const qint32 id = item ? item->id() : 0;
        node->setData(0, IdRole, id);
        m_nodes.insert(id, node);
        return node;
    }

private:
    QTreeWidget* m_tree;
    QHash<qint32, QTreeWidgetItem*>& m_nodes;
};

// Deep copy that carries only text and id, so copies have no mark or grey colour. The caller owns
// the result.
QTreeWidgetItem* copyOf(const QTreeWidgetItem* node) {
    auto* copy = new QTreeWidgetItem;
    copy->setText(0, node->text(0));
    copy->setData(0, IdRole, node->data(0, IdRole));
    for (int i = 0; i < node->childCount(); ++i)
        copy->addChild(copyOf(node->child(i)));
    return copy;
}

// Also returns true when node is ancestor itself, because the walk starts at node.
bool isUnder(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* p = node; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

QList<QTreeWidgetItem*> topLevel(QTreeWidget* tree) {
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        items << tree->topLevelItem(i);
    return items;
}

// Right-click menu that checks or unchecks every item. It is parented to the list, so it is
// deleted with the list.
void addMenu(QListWidget* list) {
    auto* menu = new QMenu(list);
    menu->setObjectName(QStringLiteral("ppMenu"));
    auto markAll = [list](Qt::CheckState state) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(state);
    };
    menu->addAction(QStringLiteral("&Выделить все"), list, [markAll] { markAll(Qt::Checked); });
    menu->addAction(QStringLiteral("&Сбросить все"), list, [markAll] { markAll(Qt::Unchecked); });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [menu, list](const QPoint& at) { menu->popup(list->mapToGlobal(at)); });
}

// Gives a null QVariant for a missing column, so toInt yields 0 and toString yields an empty
// string.
QVariant valueOf(TMemoryData& record, const char* name) {
    const TField* field = record.findField(QString::fromLatin1(name));
    return field ? field->value() : QVariant();
}

} // namespace

TfrTariff::TfrTariff(QWidget* parent)
    : TFrExtraAbstract(parent), FMiTypesTree(std::make_unique<TATreeDataCollection>()) {
    setObjectName(QStringLiteral("frTariff"));
    setWindowTitle(QStringLiteral("Расценка"));
    auto* params = new QGroupBox(QStringLiteral(" Параметры расценки "), this);
    auto* form = new QFormLayout(params);
    DBEdit1 = new QLineEdit(params);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2 = new QLineEdit(params);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBDateEdit1 = new TDateBox(params);
    DBDateEdit1->setObjectName(QStringLiteral("DBDateEdit1"));
    DBCheckBox1 = new QCheckBox(QStringLiteral("Расценка действительна"), params);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    form->addRow(QStringLiteral("Наименование*"), DBEdit1);
    form->addRow(QStringLiteral("Стоимость без НДС*"), DBEdit2);
    form->addRow(QStringLiteral("Дата введения*"), DBDateEdit1);
    form->addRow(QString(), DBCheckBox1);

    auto* kinds = new QGroupBox(QStringLiteral(" Список видов МО к которым относится расценка "), this);
    lvVrfType = new QListWidget(kinds);
    lvVrfType->setObjectName(QStringLiteral("lvVrfType"));
    (new QVBoxLayout(kinds))->addWidget(lvVrfType);

    auto* types = new QGroupBox(QStringLiteral(" Список типов СИ к которым относится расценка "), this);
    tvAllTree = new QTreeWidget(types);
    tvAllTree->setObjectName(QStringLiteral("tvAllTree"));
    tvAllTree->setHeaderLabels({QStringLiteral(" Все типы СИ ")});
    tvAllTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvSelTree = new QTreeWidget(types);
    tvSelTree->setObjectName(QStringLiteral("tvSelTree"));
    tvSelTree->setHeaderLabels({QStringLiteral(" Выбранные типы СИ ")});
    tvSelTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btSel = new QPushButton(QStringLiteral(">"), types);
    btSelAll = new QPushButton(QStringLiteral(">>"), types);
    btDelAll = new QPushButton(QStringLiteral("<<"), types);
    btDel = new QPushButton(QStringLiteral("<"), types);
    auto* centre = new QVBoxLayout;
    centre->addStretch();
    for (QPushButton* b : {btSel, btSelAll, btDelAll, btDel})
        centre->addWidget(b);
    centre->addStretch();
    auto* typesLayout = new QHBoxLayout(types);
    typesLayout->addWidget(tvAllTree, 1);
    typesLayout->addLayout(centre);
    typesLayout->addWidget(tvSelTree, 1);

    auto* orgs =
        new QGroupBox(QStringLiteral(" Список организаций-поверителей к которым относится расценка "), this);
    lvVrfOgr = new QListWidget(orgs);
    lvVrfOgr->setObjectName(QStringLiteral("lvVrfOgr"));
    (new QVBoxLayout(orgs))->addWidget(lvVrfOgr);
    addMenu(lvVrfType);
    addMenu(lvVrfOgr);

    auto* buttons =
        TEditorButtons::row(this, btOk, QStringLiteral("btOk"), CanselBtn, QStringLiteral("CanselBtn"));
    auto* lists = new QHBoxLayout;
    lists->addWidget(kinds, 1);
    lists->addWidget(orgs, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(params);
    layout->addLayout(lists, 1);
    layout->addWidget(types, 2);
    layout->addLayout(buttons);
    resize(760, 680);
    connect(btSel, &QPushButton::clicked, this, &TfrTariff::btSelClick);
    connect(btSelAll, &QPushButton::clicked, this, &TfrTariff::btSelAllClick);
    connect(btDelAll, &QPushButton::clicked, this, &TfrTariff::btDelAllClick);
    connect(btDel, &QPushButton::clicked, this, &TfrTariff::btDelClick);
    connect(btOk, &QPushButton::clicked, this, &TfrTariff::btOkClick);
    // Cancel closes without writing anything.
    connect(CanselBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TfrTariff::~TfrTariff() = default;

// sql must return the id in column 0 and the caption in column 1, and chosenSql must return ids in
// column 0. A chosen id that is missing from the list is ignored. Example: with list ids 3, 5 and
// 7 and chosen rows 5 and 9, only 5 is checked.
void TfrTariff::fillChecks(QListWidget* list, const QString& sql, const QString& chosenSql) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TMemoryData rows;
    db->loadQuery(rows, sql);
    list->clear();
    for (rows.first(); !rows.eof(); rows.next()) {
        auto* item = new QListWidgetItem(rows.field(1)->asString(), list);
        item->setData(IdRole, rows.field(0)->asInteger());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    TMemoryData chosen;
    db->loadQuery(chosen, chosenSql);
    for (chosen.first(); !chosen.eof(); chosen.next()) {
        const int id = chosen.field(0)->asInteger();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(IdRole).toInt() == id)
                list->item(i)->setCheckState(Qt::Checked);
    }
}

void TfrTariff::LoadRecord(TMemoryData& record, bool firstShow) {
    // Only a pointer is kept, so the record must stay alive while the dialog can still save.
    FRecord = &record;
    FTariffId = valueOf(record, "id").toInt();
    DBEdit1->setText(valueOf(record, "fname").toString());
    // When these joined columns are missing, the boxes keep whatever text they had.
    if (const TField* price = record.findField(QStringLiteral("TariffHistory.Price")))
        DBEdit2->setText(price->displayText());
    if (const TField* date = record.findField(QStringLiteral("TariffHistory.TariffDate")))
        DBDateEdit1->setText(date->displayText());
    // Only "-" after trimming clears the flag. A missing Status gives an empty string, which
    // leaves the box checked.
    DBCheckBox1->setChecked(valueOf(record, "Status").toString().trimmed() != QLatin1String("-"));
    // Later showings refresh only the boxes and leave the lists and trees as the user left them.
    if (!firstShow)
        return;
    // Kept for AfterSave, which uses them to choose between inserting and updating a history row
    // and to detect a concurrent change.
    FOrigPrice = valueOf(record, "TariffHistory.Price");
    FOrigDate = valueOf(record, "TariffHistory.TariffDate");
    const QString tariff = QString::number(FTariffId);
    fillChecks(lvVrfType, QStringLiteral("SELECT id,fName FROM VrfType Order By FName"),
               QStringLiteral("SELECT VrfTypeId FROM TariffVrfType where TariffId=") + tariff);
    tvAllTree->clear();
    tvSelTree->clear();
    // clear() has deleted the items, so the map must not keep pointers to them.
    m_allNodes.clear();
    FMiTypesTree = std::make_unique<TATreeDataCollection>();
    // A failed load only shows a message, and the full tree then stays empty when the collection
    // has no root.
    if (!FMiTypesTree->loadBook(installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\tMiTypes.xml"),
                                true))
        errorBox(QStringLiteral("Ошибка при загрузке справочника типов СИ."));
    if (TATreeDataCollectionItem* book =
            FMiTypesTree->root() ? FMiTypesTree->root()->firstChild() : nullptr) {
        AllTreeSink sink(tvAllTree, m_allNodes);
        FMiTypesTree->fillTreeView(book, sink, nullptr, true);
    }
    tvAllTree->sortItems(0, Qt::AscendingOrder);
    TMemoryData chosenTypes;
    TDbUtilsClass::getInstance()->loadQuery(
        chosenTypes, QStringLiteral("SELECT MITypeId FROM TarifftMiTypes where TariffId=") + tariff);
    // Each stored type is copied with its subtree as a top-level selected item, and its source is
    // greyed. Ids absent from the book are skipped.
    for (chosenTypes.first(); !chosenTypes.eof(); chosenTypes.next())
        if (QTreeWidgetItem* node = allNode(chosenTypes.field(0)->asInteger()))
            copyToSelection(node);
    tvSelTree->sortItems(0, Qt::AscendingOrder);
    fillChecks(lvVrfOgr, QStringLiteral("SELECT id, sName FROM VrfOrg Order By sName"),
               QStringLiteral("SELECT VrfOrgId FROM TariffVrfOrg where TariffId=") + tariff);
    // A new tariff, with id 0, is valid by default whatever Status held.
    if (FTariffId == 0)
        DBCheckBox1->setChecked(true);
}

bool TfrTariff::isMarked(QTreeWidgetItem* node) const {
    return node && node->data(0, MarkRole).toBool();
}

// With withSubtree false only this node changes, which lets btDelClick unmark ancestors without
// touching their other children.
void TfrTariff::setMarked(QTreeWidgetItem* node, bool marked, bool withSubtree) {
    node->setData(0, MarkRole, marked);
    node->setForeground(0, marked ? QBrush(markedColour) : QBrush());
    if (withSubtree)
        for (int i = 0; i < node->childCount(); ++i)
            setMarked(node->child(i), marked, true);
}

// The copy always goes to the top level of the selection tree, and the source subtree is marked so
// it cannot be added twice.
void TfrTariff::copyToSelection(QTreeWidgetItem* node) {
    tvSelTree->addTopLevelItem(copyOf(node));
    setMarked(node, true, true);
}

void TfrTariff::btSelClick() {
    const QList<QTreeWidgetItem*> selected = tvAllTree->selectedItems();
    // A group replaces the types and groups below it that were chosen one by one.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        // Only unmarked selections remove entries, and a marked source is already covered by a
        // chosen ancestor. Example: after A1 and A2 were chosen one by one, choosing their group A
        // deletes both entries, and A is then copied with its whole subtree.
        for (QTreeWidgetItem* top : topLevel(tvSelTree)) {
            QTreeWidgetItem* bound = allNode(top->data(0, IdRole).toInt());
            if (bound && isUnder(bound, *it) && !isMarked(*it))
                delete top;
        }
    }
    // Marked nodes are skipped, so a type already inside a chosen group is not added again.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (!isMarked(*it))
            copyToSelection(*it);
    tvSelTree->sortItems(0, Qt::AscendingOrder);
}

// Every top-level node of the full tree becomes chosen, which marks the whole tree.
void TfrTariff::btSelAllClick() {
    tvSelTree->clear();
    for (QTreeWidgetItem* top : topLevel(tvAllTree))
        copyToSelection(top);
    tvSelTree->sortItems(0, Qt::AscendingOrder);
}

void TfrTariff::btDelAllClick() {
    tvSelTree->clear();
    for (QTreeWidgetItem* top : topLevel(tvAllTree))
        setMarked(top, false, true);
}

// Removes the selected entries. The current item, when it is among them, is the one whose
// ancestors are handled below; otherwise the first selected item is. p is its source's parent in
// the full tree and q is its parent in the selection tree.
void TfrTariff::btDelClick() {
    QList<QTreeWidgetItem*> selected = tvSelTree->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* s = tvSelTree->currentItem() && selected.contains(tvSelTree->currentItem())
                             ? tvSelTree->currentItem()
                             : selected.first();
    QTreeWidgetItem* bound = allNode(s->data(0, IdRole).toInt());
    QTreeWidgetItem* p = bound ? bound->parent() : nullptr;
    QTreeWidgetItem* q = s->parent();
    if (bound)
        setMarked(bound, false, true);
    selected.removeAll(s);
    delete s;
    for (QTreeWidgetItem* other : selected) {
        if (QTreeWidgetItem* b = allNode(other->data(0, IdRole).toInt()))
            setMarked(b, false, true);
        delete other;
    }
    // A group no longer chosen as a whole: its remaining members stay chosen one by one.
    for (QTreeWidgetItem* a = p; a; a = a->parent())
        setMarked(a, false, false);
    // Each selected ancestor of the removed item is dissolved: its remaining children move to the
    // top level, and then it is deleted. Example: removing A2 from chosen group A with A1, A2 and
    // A3 leaves A1 and A3 at the top level, A unmarked, and A1 and A3 still greyed.
    while (q) {
        QTreeWidgetItem* parent = q->parent();
        const QList<QTreeWidgetItem*> children = q->takeChildren();
        tvSelTree->addTopLevelItems(children);
        delete q;
        q = parent;
    }
    tvSelTree->sortItems(0, Qt::AscendingOrder);
}

// Walks from the end, so ids come out in reverse list order.
QList<qint32> TfrTariff::ticked(QListWidget* list) {
    QList<qint32> ids;
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids << list->item(i)->data(IdRole).toInt();
    return ids;
}

void TfrTariff::btOkClick() {
    // Without an open edit the dialog just closes and nothing is saved.
    if (!FRecord || !FRecord->isEditing()) {
        accept();
        return;
    }
    // Verification kinds are required, while organisations and types may be left empty.
    if (ticked(lvVrfType).isEmpty()) {
        errorBox(QStringLiteral("Должен быть выбран хотя бы один Вид МО"));
        lvVrfType->setFocus();
        return;
    }
    // The lambda copies the boxes into the record's fields, and a false result keeps the dialog
    // open. Status gets "+" or "-", which LoadRecord reads back.
    if (!writeRecord([&] {
            if (TField* name = FRecord->findField(QStringLiteral("fname")))
                name->setText(DBEdit1->text());
            if (TField* price = FRecord->findField(QStringLiteral("TariffHistory.Price")))
                price->setText(DBEdit2->text());
            if (TField* date = FRecord->findField(QStringLiteral("TariffHistory.TariffDate")))
                date->setText(DBDateEdit1->dateText());
            if (TField* status = FRecord->findField(QStringLiteral("Status")))
                status->setValue(DBCheckBox1->isChecked() ? QStringLiteral("+") : QStringLiteral("-"));
        }))
        return;
    accept();
}

// Takes the history row with the latest date. When noHistory is true, no row may exist. Otherwise
// that row must still hold the price and date remembered at first showing. Any other state throws
// and stops the save.
void TfrTariff::requireUnchangedPrice(bool noHistory) const {
    // The stored-record check of the save sees the tariff's own columns only; its price lives in
    // TariffHistory. Its rows stay locked until the save's transaction ends.
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const auto rows =
        db->openQuery(db->lockingSelect(QStringLiteral("Price, TariffDate"), QStringLiteral("TariffHistory"),
                                        QStringLiteral("TariffId=") + QString::number(FTariffId)));
    QVariant latestPrice;
    QDateTime latestDate;
    for (; !rows->eof(); rows->next()) {
        const QDateTime date = rows->value(1).toDateTime();
        if (!latestDate.isValid() || date > latestDate) {
            latestDate = date;
            latestPrice = rows->value(0);
        }
    }
    const bool same = noHistory
                          ? !latestDate.isValid()
                          : latestDate.isValid() && latestDate == FOrigDate.toDateTime() &&
                                qFuzzyCompare(latestPrice.toDouble() + 1.0, FOrigPrice.toDouble() + 1.0);
    if (!same)
        throw EOrtaException(
            QStringLiteral("Цену тарифа изменил другой пользователь, пока была открыта запись") +
            (latestDate.isValid()
                 ? QStringLiteral(" (теперь ") + latestPrice.toString() + QStringLiteral(" с ") +
                       latestDate.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')')
                 : QString()) +
            QStringLiteral(". Отмените правку и откройте запись снова."));
}

bool TfrTariff::AfterSave(TATreeDataCollectionItem* /*nodeData*/) {
    if (FTariffId < 1)
        FTariffId = FRecord->fieldByName(QStringLiteral("id"))->asInteger();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const QString tariff = QString::number(FTariffId);
    QStringList list;
    // The TariffHistory.TariffId assignment from the record is replaced by the real id, which is 0
    // in the record for a new tariff.
    db->fieldAssignments(list, *FRecord, QString(), true);
    TDbUtilsClass::removeNames(list, QStringLiteral("TariffHistory.TariffId"));
    list << QStringLiteral("TariffHistory.TariffId=") + tariff;
    const QVariant price = valueOf(*FRecord, "TariffHistory.Price");
    const QVariant date = valueOf(*FRecord, "TariffHistory.TariffDate");
    const bool noHistory = !FOrigPrice.isValid() || FOrigPrice.isNull();
    // Runs before any history or link row is written, so a concurrent change leaves them
    // untouched.
    requireUnchangedPrice(noHistory);
    // A new row is inserted when there was no history, or when both price and date changed.
    // Example: changing 100 on 01.01 to 120 on 01.02 adds a row, while changing only the price
    // updates the 01.01 row to 120.
    if (noHistory || (price != FOrigPrice && date != FOrigDate)) {
        db->runSQL(db->buildWriteSQL(list, QStringLiteral("TariffHistory"), QStringLiteral("TariffHistory"),
                                     QString(), QString(), true));
    } else {
        // The price or the date stays: the history row of the remembered date is corrected.
        db->runSQL(db->buildWriteSQL(list, QStringLiteral("TariffHistory"), QStringLiteral("TariffHistory"),
                                     QStringLiteral("TariffId"), tariff, false) +
                   QStringLiteral(" AND TariffDate=") + db->dateLiteral(FOrigDate.toDateTime()));
    }
    // One batch a table: SQL Server ends its statements at the line breaks, PostgreSQL at ";".
    const QString end = db->statementEnd();
    // Deletes every link of the tariff and inserts the ticked ids in one batch, so an empty list
    // leaves the tariff with no links in that table.
    auto saveLinks = [&](const QString& table, const QString& column, const QList<qint32>& ids) {
        QStringList statements{QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE TariffId=") +
                               tariff + end};
        for (const qint32 id : ids)
            statements << QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (TariffId, ") + column +
                              QStringLiteral(") VALUES(") + tariff + QLatin1Char(',') + QString::number(id) +
                              QLatin1Char(')') + end;
        db->runSQL(statements);
    };
    saveLinks(QStringLiteral("TariffVrfType"), QStringLiteral("VrfTypeId"), ticked(lvVrfType));
    saveLinks(QStringLiteral("TariffVrfOrg"), QStringLiteral("VrfOrgId"), ticked(lvVrfOgr));
    // Only the top-level selected items are stored, and a chosen group stands for its subtree.
    // LoadRecord copies that subtree again on the next first showing.
    QList<qint32> types;
    for (QTreeWidgetItem* top : topLevel(tvSelTree))
        types << top->data(0, IdRole).toInt();
    saveLinks(QStringLiteral("TarifftMITypes"), QStringLiteral("MITypeId"), types);
    // A concurrent price change has already ended the method through the exception from
    // requireUnchangedPrice.
    return true;
}
