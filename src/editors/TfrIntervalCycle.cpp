/*
 * Edits the repair cycles of one stored interval, and the steps of each cycle, in two grids backed
 * by in-memory sets. FCycles holds the cycles and FAllItems every step of the interval.
 * FCycleItems shows only the current cycle's steps: ShowCycleItems copies them in, and each post
 * or delete of a step is mirrored back into FAllItems. Event handlers give new rows decreasing
 * negative ids, confirm deletes and check required fields, while FLoading, set through the Loading
 * guard, mutes them whenever the code fills the sets itself. LoadRecord must run first; AfterSave
 * then deletes removed cycles and rewrites the cycles and steps in the database.
 */
#include "TfrIntervalCycle.h"

#include "EAbort.h"
#include "EError.h"
#include "FieldInput.h"
#include "OrtaUtils.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDbUtilsClass.h"
#include "TGridKeys.h"
#include "TUserInteraction.h"
#include "TextHelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets a flag for a scope, whatever way the scope is left.
class Loading {
public:
    // Sets the flag on construction and clears it to false in the destructor, also when an
    // exception leaves the scope.
    explicit Loading(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Loading() { m_flag = false; }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;

private:
    bool& m_flag;
};

// A field the set lacks is skipped. The label is the name under which the required field is shown.
void require(TMemoryData& data, const char* name, const QString& label) {
    if (TField* field = data.findField(QString::fromLatin1(name))) {
        field->required = true;
        field->setDisplayLabel(label);
    }
}

// A grid with its own navigator for adding, deleting, editing and posting rows.
TDBGrid* gridWithNavigator(TMemoryData* data, const QString& name, QWidget* parent,
                           TDBNavigator*& navigator) {
    // The grid and the navigator share one data set, so an action on the navigator acts on the
    // grid's rows.
    auto* grid = new TDBGrid(data, parent);
    grid->setObjectName(name);
    navigator = new TDBNavigator(data, parent);
    // Only insert, delete, edit, post and cancel are offered; there are no moving buttons.
    navigator->setVisibleButtons({TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit,
                                  TDBNavigator::nbPost, TDBNavigator::nbCancel});
    new TGridKeys(grid, navigator);
    return grid;
}

} // namespace

TfrIntervalCycle::TfrIntervalCycle(QWidget* parent) : TFrExtraAbstract(parent) {
    setObjectName(QStringLiteral("frIntervalCycle"));
    setWindowTitle(QStringLiteral("Ремонтные циклы"));
    dbedInterval = new QLineEdit(this);
    dbedInterval->setObjectName(QStringLiteral("dbedInterval"));
    dbedInterval->setReadOnly(true);
    FCycles.setObjectName(QStringLiteral("FCycles"));
    FCycleItems.setObjectName(QStringLiteral("FCycleItems"));
    IntervalCycleGrid =
        gridWithNavigator(&FCycles, QStringLiteral("IntervalCycleGrid"), this, cyclesNavigator);
    IntervalCycleItemsGrid =
        gridWithNavigator(&FCycleItems, QStringLiteral("IntervalCycleItemsGrid"), this, itemsNavigator);
    BitBtn1 = new QPushButton(QStringLiteral("Применить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    CanselBtn = new QPushButton(QStringLiteral("Отменить"), this);
    CanselBtn->setObjectName(QStringLiteral("CanselBtn"));
    auto* interval = new QFormLayout;
    interval->addRow(QStringLiteral("Межповерочный (межремонтный) интервал"), dbedInterval);
    auto* grids = new QHBoxLayout;
    auto* cycles = new QVBoxLayout;
    cycles->addWidget(IntervalCycleGrid, 1);
    cycles->addWidget(cyclesNavigator);
    auto* items = new QVBoxLayout;
    items->addWidget(IntervalCycleItemsGrid, 1);
    items->addWidget(itemsNavigator);
    grids->addLayout(cycles, 1);
    // The stretch factors 1 and 2 give the steps grid about two thirds of the width.
    grids->addLayout(items, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(CanselBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(interval);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(760, 460);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Leaving the grids posts what is being typed in them, the steps first: posting the cycle
        // shows its steps again. A refused post keeps the window open on the row.
        try {
            // postSteps and FCycles.post throw EAbort when a post is refused, for example when a
            // required field is empty.
            postSteps();
            if (FCycles.isEditing())
                FCycles.post();
        } catch (const EAbort&) {
            return;
        }
        accept();
    });
    connect(CanselBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Installed after the sets exist; they hold no rows until LoadRecord runs.
    installEvents();
}

void TfrIntervalCycle::installEvents() {
    TDataSetEvents& cycles = FCycles.events();
    // Another cycle, or the cycle's own post, shows other steps: a step being typed is posted first,
    // and a step that cannot be posted keeps the cycle where it is.
    cycles.beforeScroll = [this](TMemoryData&) {
        postSteps();
    };
    // A scroll to another cycle rebuilds the steps grid for that cycle.
    cycles.afterScroll = [this](TMemoryData&) {
        if (!FLoading)
            ShowCycleItems();
    };
    // A new cycle gets the next temporary id (-1, then -2, and so on) and the id of the loaded
    // interval. FRecord must already be set, so rows can only be added after LoadRecord.
    cycles.afterInsert = [this](TMemoryData& data) {
        if (FLoading)
            return;
        data.fieldByName(QStringLiteral("id"))->setValue(takeTempId());
        data.fieldByName(QStringLiteral("IntervalID"))
            ->setValue(FRecord->fieldByName(QStringLiteral("id"))->value());
    };
    // The steps are posted before the cycle's required fields are checked. During loading no check
    // is made.
    cycles.beforePost = [this](TMemoryData& data) {
        postSteps();
        if (!FLoading && !checkRequiredFields(data))
            throw EAbort();
    };
    // Rebuilds the steps from FAllItems once the cycle is stored in the set.
    cycles.afterPost = [this](TMemoryData&) {
        if (!FLoading)
            ShowCycleItems();
    };
    cycles.beforeDelete = [this](TMemoryData&) {
        if (!FLoading)
            beforeCycleDelete();
    };
    cycles.afterDelete = [this](TMemoryData&) {
        if (!FLoading)
            ShowCycleItems();
    };
    TDataSetEvents& items = FCycleItems.events();
    // A new step takes FCurrentCycleId, which for a new cycle is that cycle's negative temporary
    // id; AfterSave later matches steps to cycles by this value.
    items.afterInsert = [this](TMemoryData& data) {
        if (FLoading)
            return;
        data.fieldByName(QStringLiteral("id"))->setValue(takeTempId());
        data.fieldByName(QStringLiteral("IntervalCycleID"))->setValue(FCurrentCycleId);
    };
    items.beforePost = [this](TMemoryData& data) {
        if (!FLoading && !checkRequiredFields(data))
            throw EAbort();
    };
    // The step is copied into FAllItems, because ShowCycleItems rebuilds FCycleItems from
    // FAllItems and a step kept only in FCycleItems would be lost on the next change of cycle.
    items.afterPost = [this](TMemoryData&) {
        if (!FLoading)
            copyItemToAll();
    };
    // Answering No throws EAbort, which cancels the delete. Answering Yes also drops the step from
    // FAllItems before it leaves the grid.
    items.beforeDelete = [this](TMemoryData&) {
        if (FLoading)
            return;
        if (warningBox(QStringLiteral("Вы действительно хотите удалить запись?"), TMsgButtons::YesNo) !=
            TMsgResult::Yes)
            throw EAbort();
        removeItemFromAll();
    };
}

void TfrIntervalCycle::postSteps() {
    // The active() test covers a set that has not been opened yet. While loading, nothing is
    // posted.
    if (!FLoading && FCycleItems.active() && FCycleItems.isEditing())
        FCycleItems.post();
}

void TfrIntervalCycle::prepareCycles() {
    require(FCycles, "Description", QStringLiteral("Цикл"));
    // Only the Description column stays visible in the cycles grid.
    for (int i = 0; i < FCycles.fieldCount(); ++i)
        IntervalCycleGrid->setColumnHidden(
            i, !sameText(FCycles.field(i)->fieldName(), QStringLiteral("Description")));
}

void TfrIntervalCycle::prepareItems() {
    require(FCycleItems, "Period", QStringLiteral("Период"));
    require(FCycleItems, "Name", QStringLiteral("Название"));
    for (int i = 0; i < FCycleItems.fieldCount(); ++i) {
        const QString name = FCycleItems.field(i)->fieldName();
        // Only Period and Name stay visible in the steps grid.
        IntervalCycleItemsGrid->setColumnHidden(i, !sameText(name, QStringLiteral("Period")) &&
                                                       !sameText(name, QStringLiteral("Name")));
    }
}

void TfrIntervalCycle::LoadRecord(TMemoryData& record, bool firstShow) {
    // Any state other than Edit is rejected with EError, which matches editsNewRecords returning
    // false.
    if (record.state() != TDataSetState::Edit)
        throw EError(QStringLiteral("Можно только редактировать записи IntervalRef!"));
    dbedInterval->setText(record.fieldByName(QStringLiteral("fname"))->asString());
    FRecord = &record;
    if (!firstShow)
        return; // everything entered so far stays
    // The deleted list starts over with every first show.
    FDeletedCycles.clear();
    const QString interval = record.fieldByName(QStringLiteral("id"))->asString();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    {
        // Loading the sets fires their events, which without the guard would give loaded rows
        // temporary ids or rebuild the steps. The guard ends with the block, even when a query
        // throws.
        const Loading loading(FLoading);
        db->loadQuery(
            FCycles,
            QStringLiteral("SELECT id, IntervalID, Description FROM IntervalCycle where IntervalID=") +
                interval);
        prepareCycles();
        // FAllItems takes every step of every cycle of this interval at once; ShowCycleItems then
        // filters it by cycle.
        db->loadQuery(FAllItems,
                      QStringLiteral("SELECT ici.* FROM IntervalCycleItems ici INNER JOIN IntervalCycle ic "
                                     "ON ici.IntervalCycleID = ic.id where ic.IntervalID=") +
                          interval + QStringLiteral(" ORDER BY ici.IntervalCycleID"));
        // The steps' own set has the columns of every step, empty.
        db->loadQuery(FCycleItems, db->withoutRows(QStringLiteral("SELECT * FROM IntervalCycleItems")));
        prepareItems();
    }
    // FLoading is false again here. ShowCycleItems is also called directly, because first() on an
    // empty set or on a set already at its first row need not scroll.
    FCycles.first();
    ShowCycleItems();
}

void TfrIntervalCycle::ShowCycleItems() {
    // Emptying and appending rows fires the step events. They are muted so that the copied rows
    // keep their own ids and are not copied back into FAllItems.
    const Loading loading(FLoading);
    FCycleItems.emptyTable();
    // With no cycle, the steps grid and its navigator are disabled and stay empty.
    const bool noCycle = FCycles.isEmpty();
    IntervalCycleItemsGrid->setEnabled(!noCycle);
    itemsNavigator->setEnabled(!noCycle);
    if (noCycle)
        return;
    // Remembered for afterInsert, so that a new step belongs to the cycle shown.
    FCurrentCycleId = FCycles.fieldByName(QStringLiteral("id"))->asInteger();
    const TField* cycle = FAllItems.fieldByName(QStringLiteral("IntervalCycleID"));
    // Record numbers run from 1 to recordCount.
    for (int recNo = 1; recNo <= FAllItems.recordCount(); ++recNo) {
        if (FAllItems.valueAt(recNo, cycle).toInt() != FCurrentCycleId)
            continue;
        QVariantList values;
        for (int i = 0; i < FCycleItems.fieldCount(); ++i) {
            // Columns are matched by name; a column FAllItems lacks gets a null value.
            const TField* source = FAllItems.findField(FCycleItems.field(i)->fieldName());
            values << (source ? FAllItems.valueAt(recNo, source) : QVariant());
        }
        FCycleItems.appendRecord(values);
    }
    FCycleItems.first();
}

void TfrIntervalCycle::copyItemToAll() {
    const QVariant id = FCycleItems.fieldByName(QStringLiteral("id"))->value();
    // A step found by id is updated; a new one is appended. Example: step -3 is appended when it
    // is first posted and edited in place when it is posted again.
    if (FAllItems.locate(QStringLiteral("id"), id))
        FAllItems.edit();
    else
        FAllItems.append();
    for (int i = 0; i < FCycleItems.fieldCount(); ++i) {
        if (TField* target = FAllItems.findField(FCycleItems.field(i)->fieldName()))
            target->setValue(FCycleItems.field(i)->value());
    }
    FAllItems.post();
}

void TfrIntervalCycle::removeItemFromAll() {
    // A step that is not in FAllItems is left alone.
    if (FAllItems.locate(QStringLiteral("id"), FCycleItems.fieldByName(QStringLiteral("id"))->value()))
        FAllItems.deleteRecord();
}

void TfrIntervalCycle::beforeCycleDelete() {
    if (warningBox(QStringLiteral("Вы действительно хотите удалить запись?"), TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        throw EAbort();
    const int id = FCycles.fieldByName(QStringLiteral("id"))->asInteger();
    // A cycle with an id of 0 or less has no database row, so there is nothing to check or to
    // delete later.
    if (id <= 0)
        return; // a new cycle is simply dropped
    const QString text = QString::number(id);
    bool referenced = false;
    try {
        // The query returns a row only when passport or passportTP refers to this cycle through
        // VrfIntervalCycle, so an empty result means the cycle is not referenced.
        referenced =
            !TDbUtilsClass::getInstance()
                 ->openQuery(
                     QStringLiteral("select 1 where exists (  select id from IntervalCycle IC  inner "
                                    "join passport PS On IC.id=PS.VrfIntervalCycle where IC.id=") +
                     text + QStringLiteral(" ) or") + QStringLiteral(" exists ( ") +
                     QStringLiteral(" select id from IntervalCycle IC ") +
                     QStringLiteral(" inner join passportTP PS On IC.id=PS.VrfIntervalCycle where IC.id=") +
                     text + QStringLiteral(" ) "))
                 ->isEmpty();
    } catch (const std::exception& e) {
        // When the check itself fails, the error is shown and the delete is cancelled.
        errorBoxWith(QStringLiteral("Ошибка удаления записи, не удалось проверить ссылки на данную запись."),
                     e);
        throw EAbort();
    }
    if (referenced) {
        errorBox(QStringLiteral("Невозможно удалить данную запись, существуют паспорта ссылающиеся на нее?"));
        throw EAbort();
    }
    // The DELETE itself waits for AfterSave.
    FDeletedCycles.push_back(id);
}

bool TfrIntervalCycle::AfterSave(TATreeDataCollectionItem* /*nodeData*/) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    // The removed cycles are deleted in reverse order of their removal.
    for (auto it = FDeletedCycles.rbegin(); it != FDeletedCycles.rend(); ++it)
        db->runSQL(QStringLiteral("DELETE FROM IntervalCycle WHERE ID=") + QString::number(*it));
    // Moving through FCycles with setRecNo would otherwise fire afterScroll and rebuild
    // FCycleItems.
    const Loading loading(FLoading);
    const TField* cycleOfItem = FAllItems.fieldByName(QStringLiteral("IntervalCycleID"));
    for (int c = 1; c <= FCycles.recordCount(); ++c) {
        FCycles.setRecNo(c);
        const int id = FCycles.fieldByName(QStringLiteral("id"))->asInteger();
        QStringList list;
        // Builds the column assignments of the current cycle row.
        db->fieldAssignments(list, FCycles, QStringLiteral("id"), true);
        int written = id;
        // A stored cycle is updated, and all its stored steps are deleted, because the loop below
        // inserts every step of the cycle again from FAllItems.
        if (id > 0) {
            db->runSQL(db->buildWriteSQL(list, QString(), QStringLiteral("IntervalCycle"),
                                         QStringLiteral("id"), QString::number(id), false));
            db->runSQL(QStringLiteral("DELETE FROM IntervalCycleItems where IntervalCycleID=") +
                       QString::number(id));
        } else {
            // The INSERT and SCOPE_IDENTITY() travel together: on SQL Server a scope is a batch.
            written = db->insertReturningIdentity(
                {db->buildWriteSQL(list, QString(), QStringLiteral("IntervalCycle"), QString(), QString(),
                                   true)},
                QStringLiteral("id"));
        }
        // Steps are matched by the cycle's in-memory id, which is negative for a new cycle, for
        // example -2.
        for (int recNo = 1; recNo <= FAllItems.recordCount(); ++recNo) {
            if (FAllItems.valueAt(recNo, cycleOfItem).toInt() != id)
                continue;
            FAllItems.setRecNo(recNo);
            QStringList item;
            db->fieldAssignments(item, FAllItems, QStringLiteral("id"), true);
            // For a new cycle, the step's IntervalCycleID (for example -2) is replaced with the
            // database id returned by the insert.
            if (id <= 0) {
                TDbUtilsClass::removeNames(item, QStringLiteral("IntervalCycleID"));
                item << QStringLiteral("IntervalCycleID=") + QString::number(written);
            }
            // Each step is written with the same insert form that is used for new cycles.
            db->runSQL(db->buildWriteSQL(item, QString(), QStringLiteral("IntervalCycleItems"), QString(),
                                         QString(), true));
        }
    }
    // A failed statement throws out of AfterSave instead of returning false.
    return true;
}

void TfrIntervalCycle::done(int result) {
    // On any result but Accepted, both grid sets are closed, which drops what was typed in them;
    // FAllItems and the deleted list are not touched.
    if (result != QDialog::Accepted) {
        FCycles.close();
        FCycleItems.close();
    }
    TFrExtraAbstract::done(result);
}
