/*
 * Checks that reference books loaded from their XML descriptions write to the PostgreSQL server
 * the way the main window uses them. A record is loaded with the book's SELECT into a TMemoryData,
 * changed, passed to sqlInsert, sqlUpdate or sqlDelete, and then posted. The BookWrites fixture
 * makes the test database the main connection and keeps the TDbUtilsClass instance. Its openRecord
 * builds the edit record from sqlSelectWhere, and value reads single scalars to check the tables
 * directly. A parameterised suite runs one add-then-edit path over a table of cases, and a last
 * check keeps that table equal to the list of books the installation writes.
 */
#include "DescriptionLoader.h"
#include "TATreeDataCollection.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TMemoryData.h"
#include "TScriptedInteraction.h"
#include "TXMLDBAttributeCollection.h"
#include "TestDatabase.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// The table name is used as given and followed by ".xml", so "tMiTypes" gives the installation
// folder plus "/BusinessData\ReferenceBooks\tMiTypes.xml".
QString bookFile(const QString& table) {
    return QStringLiteral(VANTOREL_INSTALLATION_DIR) + "/BusinessData\\ReferenceBooks\\" + table + ".xml";
}

// The books of the installation folder written through their descriptions on the real server.
class BookWrites : public DbTest {
protected:
    // The early return after a fatal base failure keeps the fixture from touching a database that
    // was never made. The main connection is switched before the utilities instance is taken, so
    // every db call in the tests runs against the test database.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        useAsMainConnection();
        db = TDbUtilsClass::getInstance();
    }

    // The record as the main window holds it: the book's SELECT for one row, in edit state.
    std::unique_ptr<TMemoryData> openRecord(TDbAttrCollection& book, const QString& where) {
        // A condition such as "1=0" gives an empty record that still carries all of the book's
        // fields, which is what the insert cases append into.
        auto record = std::make_unique<TMemoryData>();
        db->loadQuery(*record, book.sqlSelectWhere(where));
        return record;
    }

    // Reads the first column of the first row, so the tests can check the stored tables without
    // going through the book.
    QVariant value(const QString& sql) { return db->scalarQuery(sql); }

    // The tests read the messages shown to the user back from this member through texts() and
    // errorLists.
    TScriptedInteraction ui;
    TDbUtilsClass* db = nullptr;
};

} // namespace

// A versioned book: an insert gets a new key that is also its ENTITY_ID. An update adds a new row
// under the same ENTITY_ID and marks the old row with DELETION_ID 1. A delete removes the current
// version from the view but keeps both rows in the table.
TEST_F(BookWrites, VersionedBookInsertsVersionsAndOnlyMarksDeletes) {
    auto book =
        TDescriptionLoader::loadDescription(bookFile("v_all_msul_department")); // asked in another case
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->isMsul);

    auto record = openRecord(*book, "1=0");
    record->append();
    record->fieldByName("fName")->setValue(QStringLiteral("Лаборатория давления"));
    record->fieldByName("CODE")->setValue("ЛД");
    // sqlInsert runs while the record is still in append state and fills the generated ID and
    // ENTITY_ID into it, so post() then keeps those values.
    book->sqlInsert(*record);
    record->post();
    const int first = record->fieldByName("ID")->asInteger();
    EXPECT_GT(first, 0);
    EXPECT_EQ(record->fieldByName("ENTITY_ID")->asInteger(), first);
    EXPECT_EQ(
        value(QString("SELECT ENTITY_ID FROM MSUL_DEPARTMENT WHERE DEPARTMENT_ID=%1").arg(first)).toInt(),
        first);
    EXPECT_FALSE(
        value(QString("SELECT CREATE_DATE FROM MSUL_DEPARTMENT WHERE DEPARTMENT_ID=%1").arg(first)).isNull());

    record->edit();
    record->fieldByName("fName")->setValue(QStringLiteral("Лаборатория давления и вакуума"));
    // For this book the update inserts a new version, so after post() the record's ID is the new
    // row's key and no longer first.
    book->sqlUpdate(*record);
    record->post();
    const int second = record->fieldByName("ID")->asInteger();
    EXPECT_NE(second, first);
    EXPECT_EQ(value("SELECT count(*) FROM MSUL_DEPARTMENT").toInt(), 2);
    EXPECT_EQ(
        value(QString("SELECT DELETION_ID FROM MSUL_DEPARTMENT WHERE DEPARTMENT_ID=%1").arg(first)).toInt(),
        1);
    EXPECT_EQ(
        value(QString("SELECT ENTITY_ID FROM MSUL_DEPARTMENT WHERE DEPARTMENT_ID=%1").arg(second)).toInt(),
        first);
    // The view shows only the version that is not marked, which is why its single fName is the new
    // name.
    EXPECT_EQ(value("SELECT fName FROM v_ALL_MSUL_DEPARTMENT").toString(),
              QStringLiteral("Лаборатория давления и вакуума"));

    book->sqlDelete(*record);
    EXPECT_EQ(value("SELECT count(*) FROM MSUL_DEPARTMENT").toInt(), 2); // nothing is removed
    EXPECT_EQ(value("SELECT count(*) FROM v_ALL_MSUL_DEPARTMENT").toInt(), 0);
}

// An ordinary book: the update writes only the columns of the main table. The joined FormTypeName
// is changed in the record but left alone on the server, and a value with an apostrophe is stored
// unchanged.
TEST_F(BookWrites, OrdinaryUpdateWritesOnlyTheMainTablesColumns) {
    // OVERRIDING SYSTEM VALUE lets the rows take fixed ids in identity columns, so the where
    // clauses and ParentId below can name them.
    db->runSQL(
        "INSERT INTO tFormTypes (id, SName) OVERRIDING SYSTEM VALUE VALUES (1, 'Паспорт'), (2, 'Формуляр')");
    db->runSQL(
        "INSERT INTO tMiTypes (id, fName, lnkFrmType) OVERRIDING SYSTEM VALUE VALUES (10, 'Манометры', 1)");
    auto book = TDescriptionLoader::loadDescription(bookFile("tMiTypes"));
    ASSERT_TRUE(book);
    auto record = openRecord(*book, "tMiTypes.id=10");
    ASSERT_EQ(record->recordCount(), 1);
    EXPECT_EQ(record->fieldByName("FormTypeName")->asString(), QStringLiteral("Паспорт"));
    record->edit();
    record->fieldByName("sName")->setValue(QStringLiteral("Ман. О'Нил"));
    record->fieldByName("FormTypeName")->setValue(QStringLiteral("Чужое")); // a joined column: not written
    book->sqlUpdate(*record);
    record->post();
    EXPECT_EQ(value("SELECT sName FROM tMiTypes WHERE id=10").toString(), QStringLiteral("Ман. О'Нил"));
    // The joined table's row keeps its name although the record's FormTypeName was set to
    // something else.
    EXPECT_EQ(value("SELECT SName FROM tFormTypes WHERE id=1").toString(), QStringLiteral("Паспорт"));

    // The same record object is reused for an append after its post, so the new row goes through
    // the same book's field list.
    record->append();
    record->fieldByName("fName")->setValue(QStringLiteral("МП-100"));
    record->fieldByName("ParentId")->setValue(10);
    ASSERT_TRUE(book->checkRequired(*record));
    book->sqlInsert(*record);
    // The key is read right after sqlInsert without a post, which shows the insert itself puts the
    // key into the record.
    const int id = record->fieldByName("id")->asInteger();
    EXPECT_EQ(value(QString("SELECT ParentId FROM tMiTypes WHERE id=%1").arg(id)).toInt(), 10);

    TMemoryData lookup;
    // The lookup SELECT of the book's item at index 9 is expected to return two rows, the number
    // of rows tFormTypes holds in this test.
    db->loadQuery(lookup, TDbAttrCollection::lookupSelect(*book->items(9)));
    EXPECT_EQ(lookup.recordCount(), 2);
}

// An appended record with nothing typed fails checkRequired, and exactly one message is shown,
// naming the field by its caption.
TEST_F(BookWrites, ARequiredEmptyFieldStopsTheSave) {
    auto book = TDescriptionLoader::loadDescription(bookFile("tMiTypes"));
    ASSERT_TRUE(book);
    auto record = openRecord(*book, "1=0");
    record->append();
    EXPECT_FALSE(book->checkRequired(*record));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Поле \"Наименование\" не может быть пустым")});
}

// Rows 1 to 3 form a chain and row 4 is a second root. Dropping the self-reference constraint lets
// row 5 point at a parent 77 that does not exist.
TEST_F(BookWrites, TreeOfTheRealBookWithAnOrphanReport) {
    db->runSQL("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (1, NULL, "
               "'Давление'), (2, 1, 'Манометры'), "
               "(3, 2, 'МП-100'), (4, NULL, 'Температура')");
    db->runSQL("ALTER TABLE tMiTypes DROP CONSTRAINT \"FK_tMiTypes_tMiTypes\"");
    db->runSQL(
        "INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (5, 77, 'Без группы')");
    TATreeDataCollection tree;
    // loadBook answers false because of the orphan, yet the rest of the tree is built, as the path
    // check below shows.
    EXPECT_FALSE(tree.loadBook(bookFile("TMITYPES"), true));
    ASSERT_NE(tree.itemById(3), nullptr);
    // pathText(true) starts with the book's own caption and then lists the ancestors from the root
    // down to the item.
    EXPECT_EQ(tree.itemById(3)->pathText(true),
              QStringLiteral("Типы средств измерений - Давление - Манометры - МП-100"));
    ASSERT_EQ(ui.errorLists.size(), 1);
    // Record numbers are row positions of the book's ordered SELECT: "Без группы" sorts first.
    EXPECT_TRUE(ui.errorLists.first().endsWith(":\r\n1, \"Без группы\"."))
        << ui.errorLists.first().toStdString();
}

namespace {

// One installed book: the rows its new record needs first, the values a user types for it, and the
// field he then changes.
struct BookCase {
    // The name of the installed description; it also becomes the test's name.
    const char* book;
    // SQL run before the book is loaded; an empty string means nothing is run, and %TAG% is
    // replaced by the test's tag.
    const char* before;
    // Field and value pairs set on the new record in this order; only the first is checked right
    // after the save.
    std::vector<std::pair<const char*, QVariant>> typed;
    // The field changed in the edit step; it is skipped when the other typed values are compared
    // afterwards.
    const char* changed;
    QVariant newValue;
};

// A fixed date-time, so the HIRED value read back can be compared for equality with the typed one.
const QDateTime Hired(QDate(2020, 2, 17), QTime(0, 0));

// Built once on first use, so INSTANTIATE_TEST_SUITE_P and the coverage check see the same list.
// Each book name is used as a test name, so each must be unique and contain only letters, digits
// and underscores.
const std::vector<BookCase>& bookCases() {
    static const std::vector<BookCase> cases = {
        {"BlockType", "", {{"sName", "Блок питания"}}, "sName", "Блок индикации"},
        {"DocType", "", {{"name", "Паспорт"}}, "name", "Методика поверки"},
        {"IntervalRef", "", {{"fName", "Год"}, {"Months", 12}}, "Months", 24},
        {"MMState", "", {{"SName", "В эксплуатации"}}, "SName", "На поверке"},
        {"MSUL_CALIBRATION_ORDERS", "", {{"ORDER_NUMBER", "К-1"}}, "ORDER_NUMBER", "К-2"},
        {"MSUL_CUSTOMER", "", {{"CUSTOMER_NAME", "ООО «Манометр»"}}, "INN", "7801234567"},
        {"MSUL_DEVICE_TYPE", "", {{"DEVICE_NAME", "Манометр"}}, "DEVICE_MARK", "МП-100"},
        {"MSUL_EMPLOYEES",
         "",
         {{"LASTNAME", "Петров"},
          {"FIRSTNAME", "Пётр"},
          {"LOCAL_CODE", "77"},
          {"HIRED", Hired},
          {"USER_INFO_ID", 3},
          {"DEPARTMENT_ID", 1}},
         "POSITION",
         "Поверитель"},
        {"ModuleType", "", {{"sName", "Модуль ввода"}}, "ChannelCount", 8},
        {"MoveStates",
         "INSERT INTO MMState (SName) VALUES ('В эксплуатации')",
         {{"State", 1}},
         "ChangeSubdivHow",
         "+"},
        {"MsrUnit", "", {{"sName", "кПа"}, {"fName", "килопаскаль"}}, "Code", "325"},
        {"ParmName", "", {{"sName", "P"}, {"fName", "Давление"}}, "fName", "Давление абсолютное"},
        {"SpheresGMK", "", {{"Code", "01"}, {"fName", "Здравоохранение"}}, "fName", "Ветеринария"},
        {"Tariff", "", {{"fName", "Поверка манометра"}, {"Status", "+"}}, "Status", "-"},
        {"TypesSU", "", {{"fName", "АСУ ТП"}}, "fName", "АСУ ТП котельной"},
        // Their rows name a login and a role of the server (the test's tag makes them its own).
        {"UserInfo", "CREATE ROLE sidorov_%TAG% LOGIN", {{"UserName", "sidorov_%TAG%"}}, "Post", "Инженер"},
        {"VAT", "", {{"fName", "НДС 20%"}, {"VATValue", 20.0}}, "VATValue", 18.0},
        {"VrfOrg", "", {{"sName", "ЦСМ"}}, "Director", "Иванов И. И."},
        {"VrfType", "", {{"fName", "Первичная"}}, "fName", "Периодическая"},
        {"optnl_parameters", "", {{"optyp_name", "Класс точности"}}, "ParamType", "string"},
        {"tFormTypes", "", {{"SName", "Паспорт"}}, "SName", "Формуляр"},
        {"tMiTypes", "", {{"fName", "Манометры"}}, "sName", "Ман."},
        {"tRoles",
         "SELECT sp_addrole('ORTA-Проба_%TAG%')",
         {{"fname", "ORTA-Проба_%TAG%"}},
         "Notes",
         "Проверка"},
        {"tSubDivs", "", {{"fName", "Лаборатория давления"}}, "Code", "ЛД"},
        {"v_ALL_MSUL_DEPARTMENT", "", {{"fName", "Отдел"}}, "CODE", "О-1"},
    };
    return cases;
}

class InstalledBookWrites : public BookWrites, public ::testing::WithParamInterface<BookCase> {
protected:
    // The book's record of that key as the main window reads it.
    std::unique_ptr<TMemoryData> stored(TDbAttrCollection& book, int id) {
        // Qualifies the key with the main table's name, so "tMiTypes.id=5" stays unambiguous when
        // the book's SELECT joins other tables that have an id column.
        return openRecord(book, book.mainTableName() + '.' + book.keyFieldName() + '=' + QString::number(id));
    }
};

} // namespace

// Added and then edited as a user does, on a server whose keys refuse to be given or changed.
TEST_P(InstalledBookWrites, ANewRecordIsSavedAndThenEdited) {
    const BookCase& c = GetParam();
    // Only string values get %TAG% replaced; numbers and dates pass unchanged. The same function
    // is used when setting values and when comparing them, so both sides match.
    const auto tagged = [this](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().replace("%TAG%", uniqueTag())) : v;
    };
    // Testing the first character tells an empty before-statement from a real one.
    if (*c.before)
        db->runSQL(QString::fromUtf8(c.before).replace("%TAG%", uniqueTag()));
    auto book = TDescriptionLoader::loadDescription(installedBookFile(c.book));
    ASSERT_TRUE(book);
    const QString key = book->keyFieldName();

    auto record = openRecord(*book, "1=0");
    record->append();
    for (const auto& [field, value] : c.typed)
        record->fieldByName(field)->setValue(tagged(value));
    // If the save is refused, the messages the user would have seen are printed with the failure.
    ASSERT_TRUE(book->checkRequired(*record)) << ui.texts().join("\n").toStdString();
    book->sqlInsert(*record);
    record->post();
    const int id = record->fieldByName(key)->asInteger();
    ASSERT_GT(id, 0);

    auto saved = stored(*book, id);
    ASSERT_EQ(saved->recordCount(), 1);
    EXPECT_EQ(saved->fieldByName(c.typed.front().first)->value(), tagged(c.typed.front().second));
    saved->edit();
    saved->fieldByName(c.changed)->setValue(c.newValue);
    book->sqlUpdate(*saved);
    saved->post();

    // The key is read again from the saved record because a versioned book moves its key to the
    // new version on update.
    auto edited = stored(*book, saved->fieldByName(key)->asInteger());
    ASSERT_EQ(edited->recordCount(), 1);
    EXPECT_EQ(edited->fieldByName(c.changed)->value(), c.newValue);
    // qstrcmp compares the field names as C strings; the changed field is left out because it no
    // longer holds its typed value.
    for (const auto& [field, value] : c.typed)
        if (qstrcmp(field, c.changed) != 0)
            EXPECT_EQ(edited->fieldByName(field)->value(), tagged(value)) << field;
}

INSTANTIATE_TEST_SUITE_P(Installed, InstalledBookWrites, ::testing::ValuesIn(bookCases()),
                         [](const ::testing::TestParamInfo<BookCase>& info) {
                             return std::string(info.param.book);
                         });

// Both lists are sorted without regard to case and must then be equal element for element. A book
// the installation writes that has no case, a case for a book it does not write, or a repeated
// name all fail this test.
TEST(InstalledBookCases, CoverEveryBookTheInstallationWrites) {
    QStringList covered;
    for (const BookCase& c : bookCases())
        covered << QString::fromLatin1(c.book);
    QStringList installed = installedWrittenBooks();
    covered.sort(Qt::CaseInsensitive);
    installed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(covered, installed);
}

// A trigger that draws another sequence after the INSERT does not change the key a save reads, for
// an ordinary book and for a versioned one (whose ENTITY_ID is set from that key).
TEST_F(BookWrites, ANewRecordsKeyIsTheInsertsOwn) {
    auditInserts("tMiTypes", 40);
    exec("CREATE TRIGGER audit AFTER INSERT ON MSUL_DEPARTMENT FOR EACH ROW EXECUTE FUNCTION audit_insert()");
    auto types = TDescriptionLoader::loadDescription(installedBookFile("tMiTypes"));
    ASSERT_TRUE(types);
    auto type = openRecord(*types, "1=0");
    type->append();
    type->fieldByName("fName")->setValue(QStringLiteral("Манометры"));
    types->sqlInsert(*type);
    // The record's key must be the id of the row actually inserted, not a value drawn by the
    // trigger's own sequence.
    EXPECT_EQ(type->fieldByName("id")->asInteger(),
              value("SELECT id FROM tMiTypes WHERE fName='Манометры'").toInt());

    auto departments = TDescriptionLoader::loadDescription(installedBookFile("v_ALL_MSUL_DEPARTMENT"));
    ASSERT_TRUE(departments);
    auto department = openRecord(*departments, "1=0");
    department->append();
    department->fieldByName("fName")->setValue(QStringLiteral("Отдел"));
    departments->sqlInsert(*department);
    const int id = department->fieldByName("ID")->asInteger();
    // For the versioned book the view's ID is checked against the DEPARTMENT_ID stored for the new
    // name.
    EXPECT_EQ(id, value("SELECT DEPARTMENT_ID FROM MSUL_DEPARTMENT WHERE DEPARTMENT_NAME='Отдел'").toInt());
    EXPECT_EQ(value(QString("SELECT ENTITY_ID FROM MSUL_DEPARTMENT WHERE DEPARTMENT_ID=%1").arg(id)).toInt(),
              id);
    EXPECT_EQ(department->fieldByName("ENTITY_ID")->asInteger(), id);
    // Two audit rows, one for each insert, show that the triggers did run while the keys stayed
    // correct.
    EXPECT_EQ(value("SELECT count(*) FROM audit_rows").toInt(), 2);
}
