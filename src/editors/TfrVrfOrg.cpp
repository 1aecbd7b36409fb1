/*
 * Edits one verification organisation: its text boxes and own-verification flag are written into
 * the record it is given, and its VAT rate history is kept in a local in-memory set that is
 * written to VATHistory once the record is saved. LoadRecord must run first: it keeps a pointer to
 * the record and the organisation id and fills the boxes. On the first show it also fills the
 * yes/no drop-down, the VAT rate list that the history's lookup reads, and the history rows.
 * BitBtn1Click copies the boxes back and posts any open history row. AfterSave then replaces the
 * stored history with the rows held in the form.
 */
#include "TfrVrfOrg.h"

#include "EAbort.h"
#include "FieldInput.h"
#include "OrtaUtils.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDbUtilsClass.h"
#include "TEditorButtons.h"
#include "TGridKeys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The record's own text fields and the boxes that edit them.
const char* const textFields[] = {"sname",           "KOD",          "Director", "Bookkeeper",
                                  "PhysicalAddress", "LegalAddress", "BankProp"};

} // namespace

TfrVrfOrg::TfrVrfOrg(QWidget* parent) : TFrExtraAbstract(parent) {
    setObjectName(QStringLiteral("frVrfOrg"));
    setWindowTitle(QStringLiteral("Организация-поверитель"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    DBEdit1 = edit("DBEdit1");
    DBEdit2 = edit("DBEdit2");
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBEdit3 = edit("DBEdit3");
    DBEdit4 = edit("DBEdit4");
    DBEdit5 = edit("DBEdit5");
    DBEdit6 = edit("DBEdit6");
    DBEdit7 = edit("DBEdit7");
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setMaximumHeight(60);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование*"), DBEdit1);
    form->addRow(QStringLiteral("Код"), DBEdit2);
    form->addRow(QStringLiteral("Собственная поверка:"), DBLookupComboBox1);
    form->addRow(QStringLiteral("ФИО Директора"), DBEdit3);
    form->addRow(QStringLiteral("ФИО Главного бухгалтера"), DBEdit4);
    form->addRow(QStringLiteral("Физический адрес"), DBEdit5);
    form->addRow(QStringLiteral("Юридический адрес"), DBEdit6);
    form->addRow(QStringLiteral("Банковские реквизиты"), DBEdit7);
    form->addRow(QStringLiteral("Примечание"), DBMemo1);

    auto* vat = new QGroupBox(QStringLiteral(" Ставка НДС "), this);
    rxmdVATHistory.setObjectName(QStringLiteral("rxmdVATHistory"));
    // VATId is the stored key and is hidden. VATValue is a lookup: for a row's VATId it shows the
    // VATValue of the FVATList row whose id matches. FVATList must therefore be filled before rows
    // are shown, and LoadRecord loads it before it reads the history.
    rxmdVATHistory.addField(QStringLiteral("VATId"), TFieldType::Integer)->visible = false;
    TField* value =
        rxmdVATHistory.addField(QStringLiteral("VATValue"), TFieldType::Float, 0, TFieldKind::Lookup);
    value->keyFields = QStringLiteral("VATId");
    value->lookupKeyFields = QStringLiteral("id");
    value->lookupResultField = QStringLiteral("VATValue");
    value->lookupDataSet = &FVATList;
    value->setDisplayLabel(QStringLiteral("НДС"));
    value->required = true;
    TField* date = rxmdVATHistory.addField(QStringLiteral("VATDate"), TFieldType::DateTime);
    date->setDisplayLabel(QStringLiteral("Дата"));
    date->required = true;
    DBGridEh1 = new TDBGrid(&rxmdVATHistory, vat);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumnHidden(rxmdVATHistory.fieldByName(QStringLiteral("VATId"))->index(), true);
    historyNavigator = new TDBNavigator(&rxmdVATHistory, vat);
    historyNavigator->setVisibleButtons({TDBNavigator::nbInsert, TDBNavigator::nbDelete, TDBNavigator::nbEdit,
                                         TDBNavigator::nbPost, TDBNavigator::nbCancel});
    new TGridKeys(DBGridEh1, historyNavigator);
    auto* vatLayout = new QVBoxLayout(vat);
    vatLayout->addWidget(DBGridEh1, 1);
    vatLayout->addWidget(historyNavigator);

    auto* buttons =
        TEditorButtons::row(this, BitBtn1, QStringLiteral("BitBtn1"), CanselBtn, QStringLiteral("CanselBtn"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(vat, 1);
    layout->addLayout(buttons);
    resize(560, 620);

    // Posting a row checks the required fields (rate and date, marked above), except while
    // LoadRecord appends rows. A failed check throws EAbort out of the post.
    rxmdVATHistory.events().beforePost = [this](TMemoryData& data) {
        if (!FLoading && !checkRequiredFields(data))
            throw EAbort();
    };
    // The rate's drop-down is there while a history row is edited.
    rxmdVATHistory.events().afterInsert = [this](TMemoryData&) {
        setHistoryEditing(true);
    };
    rxmdVATHistory.events().afterEdit = [this](TMemoryData&) {
        setHistoryEditing(true);
    };
    rxmdVATHistory.events().afterPost = [this](TMemoryData&) {
        setHistoryEditing(false);
    };
    rxmdVATHistory.events().afterCancel = [this](TMemoryData&) {
        setHistoryEditing(false);
    };
    connect(BitBtn1, &QPushButton::clicked, this, &TfrVrfOrg::BitBtn1Click);
    connect(CanselBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Shows the grid's edit buttons while a row is inserted or edited and hides them after post or
// cancel. While FLoading is set, the grid is left as it is, so the appends made by LoadRecord do
// not toggle it.
void TfrVrfOrg::setHistoryEditing(bool on) {
    if (!FLoading)
        DBGridEh1->setEditButtons(on);
}

void TfrVrfOrg::LoadRecord(TMemoryData& record, bool firstShow) {
    FRecord = &record;
    FOrgId = record.fieldByName(QStringLiteral("id"))->asInteger();
    // The boxes follow the order of textFields, so box i edits field textFields[i]. A field that
    // the record lacks leaves its box empty.
    QLineEdit* boxes[] = {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7};
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        const TField* field = record.findField(QString::fromLatin1(textFields[i]));
        boxes[i]->setText(field ? field->asString() : QString());
    }
    const TField* note = record.findField(QStringLiteral("Note"));
    DBMemo1->setPlainText(note ? note->asString() : QString());
    // Later loads refresh only the boxes; the drop-down, the VAT list and the history are read on
    // the first show only.
    if (!firstShow)
        return;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TMemoryData booleans;
    db->loadQuery(booleans, QStringLiteral("SELECT * FROM LookUpBoolean ORDER BY sname"));
    DBLookupComboBox1->clear();
    // Each LookUpBoolean row becomes an item that shows SName and carries BId != 0 as its data, so
    // the record's flag is matched by that bool.
    for (booleans.first(); !booleans.eof(); booleans.next())
        DBLookupComboBox1->addItem(booleans.fieldByName(QStringLiteral("SName"))->asString(),
                                   booleans.fieldByName(QStringLiteral("BId"))->asInteger() != 0);
    const TField* own = record.findField(QStringLiteral("OwnTesting"));
    // A missing or null OwnTesting selects nothing (index -1). Otherwise the item whose data
    // equals the flag is selected: for example, OwnTesting 5 gives true, which selects the item
    // whose BId was non-zero.
    DBLookupComboBox1->setCurrentIndex(
        own && !own->isNull() ? DBLookupComboBox1->findData(own->asInteger() != 0) : -1);
    db->loadQuery(FVATList, QStringLiteral("SELECT id, VATValue FROM VAT Order by VATValue"));
    // Reopening empties the rows of an earlier load before the query's rows are appended.
    rxmdVATHistory.close();
    rxmdVATHistory.open();
    // FLoading spans the appends so that beforePost and setHistoryEditing stand aside. The catch
    // clears it before rethrowing, so a failed query does not leave the form in the loading state.
    FLoading = true;
    try {
        auto history = db->openQuery(QStringLiteral("select VATId, VATDate from VATHistory where VrfOrgId=") +
                                     QString::number(FOrgId) + QStringLiteral(" Order By VATDate"));
        for (; !history->eof(); history->next())
            rxmdVATHistory.appendRecord({history->value(0), history->value(1)});
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
    rxmdVATHistory.first();
}

void TfrVrfOrg::BitBtn1Click() {
    // The boxes are written back only to a record in edit state; otherwise the form goes straight
    // on to the history.
    if (FRecord && FRecord->isEditing()) {
        try {
            // The selection is stored as 1 or 0, and no selection as null. If the field refuses
            // the value, the dialog is rejected and nothing else is written.
            if (TField* own = FRecord->findField(QStringLiteral("OwnTesting")))
                own->setValue(DBLookupComboBox1->currentIndex() < 0
                                  ? QVariant()
                                  : QVariant(DBLookupComboBox1->currentData().toBool() ? 1 : 0));
        } catch (const std::exception&) {
            reject();
            return;
        }
        // A text the column cannot hold is refused with the field's message; the form stays open
        // with what was typed.
        if (!writeRecord([this] {
                QLineEdit* boxes[] = {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit7};
                for (std::size_t i = 0; i < std::size(boxes); ++i)
                    writeText(FRecord->findField(QString::fromLatin1(textFields[i])), boxes[i]->text());
                writeText(FRecord->findField(QStringLiteral("Note")), DBMemo1->toPlainText());
            }))
            return;
    }
    // An unposted history row is posted before accepting, so that AfterSave finds it in the set.
    if (rxmdVATHistory.isEditing()) {
        try {
            rxmdVATHistory.post();
        } catch (const std::exception&) {
            return; // the check has told the user; the form stays open
        }
    }
    accept();
}

bool TfrVrfOrg::AfterSave(TATreeDataCollectionItem* /*nodeData*/) {
    // An id below 1 means the record had none when it was loaded, so the id is read from the
    // record again.
    if (FOrgId < 1)
        FOrgId = FRecord->fieldByName(QStringLiteral("id"))->asInteger();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    // The history is replaced whole: all of the organisation's rows are deleted, then each row in
    // the form is inserted. Rows deleted or edited in the grid need no tracking.
    db->runSQL(QStringLiteral("DELETE FROM VATHistory WHERE VrfOrgId=") + QString::number(FOrgId));
    const TField* vat = rxmdVATHistory.fieldByName(QStringLiteral("VATId"));
    const TField* date = rxmdVATHistory.fieldByName(QStringLiteral("VATDate"));
    // Records are numbered from 1. The field pointers taken above read the current record after
    // each setRecNo. A null date is written as NULL, any other date through the database's date
    // literal.
    for (int recNo = 1; recNo <= rxmdVATHistory.recordCount(); ++recNo) {
        rxmdVATHistory.setRecNo(recNo);
        db->runSQL(QStringLiteral("INSERT INTO VATHistory ( VrfOrgId,VATId,VATDate) VALUES(") +
                   QString::number(FOrgId) + QLatin1Char(',') + vat->asString() + QLatin1Char(',') +
                   (date->isNull() ? QStringLiteral("NULL") : db->dateLiteral(date->asDateTime())) +
                   QLatin1Char(')'));
    }
    return true;
}
