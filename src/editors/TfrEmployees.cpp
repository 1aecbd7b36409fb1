/*
 * Builds an employee editor whose line edits are all described by one table of field bindings,
 * then moves record values into those edits and back again. LoadRecord fills each edit from the
 * record field of the same name. On the first show only, it also fills the user combo box and
 * hands the department id to a TDepartmentBox. The department button writes the chosen tree item's
 * ENTITY_ID straight into the record. btnOkClick writes the selected user and every edit through
 * writeRecord, and the dialog closes only when that write succeeds.
 */
#include "TfrEmployees.h"

#include "TATreeDataCollectionItem.h"
#include "TDbUtilsClass.h"
#include "TDepartmentBox.h"
#include "TEditorButtons.h"
#include "TMemoryData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One form row: a pointer to the TfrEmployees member that will hold the edit, the record field it
// shows and writes, its caption, and whether it gets a date placeholder.
struct Box {
    QLineEdit* TfrEmployees::*edit;
    const char* field;
    const char* label;
    bool date;
};

// The order of this table is the order of the rows in the form and of the writes on OK. The
// ampersand in a caption becomes the mnemonic of the label that QFormLayout::addRow creates for
// the edit.
const Box boxes[] = {{&TfrEmployees::DBEdit1, "LASTNAME", "&Фамилия:*", false},
                     {&TfrEmployees::DBEdit2, "FIRSTNAME", "&Имя:*", false},
                     {&TfrEmployees::DBEdit3, "MIDDLENAME", "&Отчество:", false},
                     {&TfrEmployees::DBEdit4, "LOCAL_CODE", "&Табельный номер:*", false},
                     {&TfrEmployees::DBEdit5, "POSITION", "&Должность:", false},
                     {&TfrEmployees::DBEdit6, "MARK_CIPHER", "&Шифр клейма:", false},
                     {&TfrEmployees::DBEdit7, "CERT_DATE", "Дата аттестации:", true},
                     {&TfrEmployees::DBEdit8, "CERT_PROTOCOL", "&Протокол ат. комиссии:", false},
                     {&TfrEmployees::DBEdit9, "HIRED", "П&ринят на работу:*", true},
                     {&TfrEmployees::DBEdit10, "FIRED", "Уволен:", true}};

} // namespace

TfrEmployees::TfrEmployees(TfrATypes& chooser, QWidget* parent) : TFrExtraAbstract(parent) {
    setObjectName(QStringLiteral("frEmployees"));
    setWindowTitle(QStringLiteral("Сотрудник"));
    auto* group = new QGroupBox(QStringLiteral(" Информация о сотруднике "), this);
    auto* form = new QFormLayout(group);
    // Left empty here; LoadRecord fills it with users on the first show.
    dblkupUserInfo = new QComboBox(group);
    dblkupUserInfo->setObjectName(QStringLiteral("dblkupUserInfo"));
    form->addRow(QStringLiteral("Пользователь системы:*"), dblkupUserInfo);
    for (const Box& box : boxes) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(box.field));
        if (box.date)
            edit->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
        // Stores the new edit through the member pointer, so this table, not separate code,
        // decides which DBEditN member holds which field.
        this->*box.edit = edit;
        form->addRow(QString::fromUtf8(box.label), edit);
    }
    edtDEPARTMENT = new QLineEdit(group);
    edtDEPARTMENT->setObjectName(QStringLiteral("edtDEPARTMENT"));
    // The text comes from TDepartmentBox and is chosen with the "..." button beside it.
    edtDEPARTMENT->setReadOnly(true);
    bbtSubDivs = new QPushButton(QStringLiteral("..."), group);
    bbtSubDivs->setObjectName(QStringLiteral("bbtSubDivs"));
    auto* department = new QHBoxLayout;
    department->addWidget(edtDEPARTMENT, 1);
    department->addWidget(bbtSubDivs);
    // FDepartment works with the chooser and with the read-only edit; load and choose are the only
    // calls this file makes on it.
    FDepartment = std::make_unique<TDepartmentBox>(chooser, *edtDEPARTMENT);
    form->addRow(QStringLiteral("Подразделение:*"), department);
    auto* buttons =
        TEditorButtons::row(this, btnOk, QStringLiteral("btnOk"), btnCancel, QStringLiteral("btnCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(480, 520);
    connect(bbtSubDivs, &QPushButton::clicked, this, &TfrEmployees::bbtSubDivsClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrEmployees::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrEmployees::~TfrEmployees() = default;

void TfrEmployees::LoadRecord(TMemoryData& record, bool firstShow) {
    // Kept so that bbtSubDivsClick and btnOkClick can write into the same record later.
    FRecord = &record;
    for (const Box& box : boxes) {
        // A field the record lacks shows as empty text instead of failing.
        const TField* field = record.findField(QString::fromLatin1(box.field));
        (this->*box.edit)->setText(field ? field->displayText() : QString());
    }
    // On later shows only the edits are refreshed; the user list and the department keep what they
    // hold.
    if (!firstShow)
        return;
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const TField* user = record.findField(QStringLiteral("USER_INFO_ID"));
    QString users = QStringLiteral(
        "SELECT ID, UserSurnameNP UserName FROM UserInfo Where UserInfo.id not in (Select USER_INFO_ID from "
        "v_MSUL_EMPLOYEES where (DELETION_ID IS NULL) AND USER_INFO_ID is not NULL) ");
    // The NOT IN part drops every user already tied to an employee that is not deleted, and that
    // includes this employee's own user. The UNION adds that user back. Example: an employee with
    // user 7 still finds user 7 in the list, while users tied to other employees stay hidden.
    if (user && !user->isNull())
        users += QStringLiteral(" Union SELECT ID, UserSurnameNP UserName FROM UserInfo Where id=") +
                 user->asString();
    // Sorts by the second column, the user name.
    users += QStringLiteral(" Order By 2");
    TMemoryData FUsers;
    db->loadQuery(FUsers, users);
    dblkupUserInfo->clear();
    // Each item shows UserName and carries ID as its data, which is what setCurrentIndex and
    // btnOkClick read.
    for (FUsers.first(); !FUsers.eof(); FUsers.next())
        dblkupUserInfo->addItem(FUsers.fieldByName(QStringLiteral("UserName"))->asString(),
                                FUsers.fieldByName(QStringLiteral("ID"))->asInteger());
    // findData returns -1 for an id that is not in the list, and a null user also gives -1, so in
    // both cases nothing is selected.
    dblkupUserInfo->setCurrentIndex(user && !user->isNull() ? dblkupUserInfo->findData(user->asInteger())
                                                            : -1);

    const TField* department = record.findField(QStringLiteral("DEPARTMENT_ID"));
    // A missing DEPARTMENT_ID field passes an invalid QVariant.
    FDepartment->load(department ? department->value() : QVariant());
}

void TfrEmployees::bbtSubDivsClick() {
    const TATreeDataCollectionItem* item = FDepartment->choose();
    // A cancelled choice (null item), or a click before any record has been loaded, changes
    // nothing.
    if (!item || !FRecord)
        return;
    // Unlike the other fields, the department goes into the record at the moment it is chosen, not
    // on OK.
    if (TField* department = FRecord->findField(QStringLiteral("DEPARTMENT_ID")))
        department->setValue(item->fieldValue(QStringLiteral("ENTITY_ID")));
}

// The boxes are bound to the record: what they hold goes into it on "Применить". A value the
// record refuses (a date that is no date) is told and the form stays open.
void TfrEmployees::btnOkClick() {
    // A record that is not being edited is not written; OK then only closes the dialog.
    if (FRecord && FRecord->isEditing()) {
        // Inside the lambda, a combo index below 0 writes a null USER_INFO_ID.
        if (!writeRecord([&] {
                if (TField* user = FRecord->findField(QStringLiteral("USER_INFO_ID")))
                    user->setValue(dblkupUserInfo->currentIndex() < 0 ? QVariant()
                                                                      : dblkupUserInfo->currentData());
                for (const Box& box : boxes) {
                    // Each edit's text goes to the field named in the same row of the table.
                    writeText(FRecord->findField(QString::fromLatin1(box.field)), (this->*box.edit)->text());
                }
            }))
            return;
    }
    accept();
}
