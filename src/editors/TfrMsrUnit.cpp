/*
 * Edits a measurement unit and the measured parameters linked to it, on top of the TLinkListEditor
 * base. The constructor gives the base the SQL texts and messages for the MsrUnitParmName link
 * table, then adds boxes for the unit's full name and code below the base's own fields.
 * loadOwnFields and saveOwnFields extend the base's hooks by copying the "fName" and "Code"
 * columns between the record and these boxes. loadChoices fills the base's choice tree from the
 * ParmName table.
 */
#include "TfrMsrUnit.h"

#include "TDbUtilsClass.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTreeWidget>
#include <utility>

// The brace list sets up the base for MsrUnitParmName: the query of existing links ordered by
// unit, the two key column names, DELETE and INSERT texts that end in "=" and "VALUES(" so values
// are appended, two database error messages, an error source text, the message for an empty
// choice, a flag and the caption of the base's name box.
TfrMsrUnit::TfrMsrUnit(QWidget* parent)
    : TLinkListEditor(
          {QStringLiteral(
               "SELECT mp.msrunitid, mp.parmnameid, p.sname FROM msrunitparmname mp INNER JOIN msrunit m ON "
               "mp.msrunitid=m.id INNER JOIN parmname p ON mp.parmnameid=p.id ORDER BY msrunitid"),
           QStringLiteral("msrunitid"), QStringLiteral("parmnameid"),
           QStringLiteral("DELETE FROM MsrUnitParmName WHERE MsrUnitID="),
           QStringLiteral("INSERT INTO MsrUnitParmName(MsrUnitID, ParmNameID) VALUES("),
           QStringLiteral(
               "Ошибка выполнения запроса к базе данных. Не удалось удалить записи о единице измерения."),
           QStringLiteral(
               "Ошибка выполнения запроса к базе данных. Не удалось добавить запись о единице измерения."),
           QStringLiteral("Quillon. EDBException. SaveMsrUnitData"),
           QStringLiteral("Должен быть выбран хотя бы один измеряемый параметр"), true,
           QStringLiteral("Название единицы измерения")},
          parent) {
    setObjectName(QStringLiteral("frMsrUnit"));
    setWindowTitle(QStringLiteral("Единицы измерения"));
    choices()->setObjectName(QStringLiteral("ListView1"));
    choices()->setRootIsDecorated(false);
    setChoiceTitle(QStringLiteral("Измеряемые параметры"));
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    ownFields()->addRow(QStringLiteral("Наименование"), DBEdit2);
    DBEdit3 = new QLineEdit(this);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    ownFields()->addRow(QStringLiteral("Код ОКЕИ"), DBEdit3);
    // Tab goes through the boxes in the order they stand, then to the parameters.
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, choices());
}

void TfrMsrUnit::loadOwnFields(TMemoryData& record) {
    TLinkListEditor::loadOwnFields(record);
    // A column missing from the record empties its box, so no text is left over from the previous
    // record.
    for (const auto& [box, column] : {std::pair{DBEdit2, "fName"}, std::pair{DBEdit3, "Code"}}) {
        const TField* field = record.findField(QString::fromLatin1(column));
        box->setText(field ? field->asString() : QString());
    }
}

bool TfrMsrUnit::saveOwnFields(TMemoryData& record) {
    TLinkListEditor::saveOwnFields(record);
    // Each box is written back to its column by name; the base's own fields are saved first.
    for (const auto& [box, column] : {std::pair{DBEdit2, "fName"}, std::pair{DBEdit3, "Code"}}) {
        writeText(record.findField(QString::fromLatin1(column)), box->text());
    }
    // Reports success whatever the base call returned.
    return true;
}

// The parameters, refilled on every showing, in the order the server returns them.
void TfrMsrUnit::loadChoices() {
    TMemoryData parameters;
    // Every column is loaded, but only "sname" and "id" are read.
    TDbUtilsClass::getInstance()->loadQuery(parameters, QStringLiteral("SELECT * FROM ParmName"));
    choices()->clear();
    // The two fields are looked up once and then read again on each row as the cursor moves.
    const TField* name = parameters.fieldByName(QStringLiteral("sname"));
    const TField* id = parameters.fieldByName(QStringLiteral("id"));
    for (parameters.first(); !parameters.eof(); parameters.next())
        addChoice(nullptr, name->asString(), id->asInteger());
}
