// Statements of the editors, the document dialog and the permission editor as SQL Server receives
// them (a recording connection), where their texts are fixed to the letter: the TOP 0 reads, the
// VAT history's dates, the tariff's link batches.
#include "RecordingDatabase.h"
#include "TPermissionCollection.h"
#include "TRowPermissionPage.h"
#include "TScriptedInteraction.h"
#include "TfrSelectSourceDoc.h"
#include "TfrTariff.h"
#include "TfrVrfOrg.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// Builds a source column for a scripted result: string columns get size 100, all other types size
// 0.
TSourceField column(const char* name, TSourceFieldType type) {
    return {QString::fromLatin1(name), type, type == TSourceFieldType::String ? 100 : 0};
}

const TSourceFieldType Int = TSourceFieldType::Integer;
const TSourceFieldType Text = TSourceFieldType::String;
// Queued last in two tests, so the statement that receives it fails with this message and SQL
// state rather than reading rows.
const TScriptedResult Offline = TScriptedResult::failure("offline", "08S01");

// A record of a book with one current row being edited.
void openRecord(TMemoryData& record, const std::vector<std::pair<const char*, TFieldType>>& fields,
                const QVariantList& values) {
    // Fields are added before open(), then the single row is appended and put into edit state, the
    // state in which it is handed to LoadRecord.
    for (const auto& [name, type] : fields)
        record.addField(QString::fromLatin1(name), type, type == TFieldType::String ? 100 : 0);
    record.open();
    record.appendRecord(values);
    record.edit();
}

class SqlServerTexts : public ::testing::Test {
protected:
    // Each statement the code sends is appended to `sent`, and each is answered from the front of
    // `results`.
    RecordingDatabase sql{TDbProvider::SqlServer};
    TScriptedInteraction ui;
    // These are references into the recording connection, so assigning or clearing them changes
    // the connection's own lists.
    QStringList& sent = sql.connection().statements;
    std::deque<TScriptedResult>& results = sql.connection().results;
};

} // namespace

TEST_F(SqlServerTexts, TheRowPermissionPageProbesABookWithTopZero) {
    // The first result lists one permission table whose tablename is tRoletMiTypes, and the second
    // is empty. The third statement, answered with Offline, is the one checked: its probe names
    // tMiTypes, not the tablename column's text.
    results = {TScriptedResult{{column("id", Int), column("tablename", Text), column("name", Text)},
                               {{1, "tRoletMiTypes", QStringLiteral("Типы СИ")}},
                               {}},
               TScriptedResult{}, Offline};
    TRowPermissionPage page;
    TPermissionCollection permissions;
    page.Fill(&permissions);
    // The size is asserted first so that indexing sent[2] cannot run past the list.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2], "SELECT TOP 0 * FROM tMiTypes");
}

TEST_F(SqlServerTexts, TheAttachedDocumentsRecordIsReadWithTopZero) {
    // The same one-row result answers the first two reads, and Offline answers the third.
    const TScriptedResult types{
        {column("id", Int), column("name", Text)}, {{1, QStringLiteral("Паспорт")}}, {}};
    results = {types, types, Offline};
    TfrSelectSourceDoc dialog;
    dialog.AttachDocument(11);
    // Only membership is checked, because the read may come after other statements. On failure,
    // every sent statement is printed.
    EXPECT_TRUE(sent.contains("Select Top 0 id, Descript, Type, FileName, Format, Doc From Doc"))
        << sent.join("\n").toStdString();
}

TEST_F(SqlServerTexts, TheVatHistorysDatesGoOutAsDates) {
    // These three results answer the reads LoadRecord makes. The VAT history row carries a time of
    // 13:45, which must not reach the insert.
    results = {
        TScriptedResult{{column("BId", Int), column("SName", Text)}, {{1, QStringLiteral("Да")}}, {}},
        TScriptedResult{{column("id", Int), column("VATValue", TSourceFieldType::Float)}, {{2, 20.0}}, {}},
        TScriptedResult{{column("VATId", Int), column("VATDate", TSourceFieldType::DateTime)},
                        {{2, QDateTime(QDate(2004, 1, 1), QTime(13, 45))}},
                        {}}};
    TMemoryData record;
    openRecord(record, {{"id", TFieldType::Integer}, {"sName", TFieldType::String}},
               {7, QStringLiteral("ЦСМ")});
    TfrVrfOrg editor;
    editor.LoadRecord(record, true);
    // Cleared so that only the statements of AfterSave are compared.
    sent.clear();
    EXPECT_TRUE(editor.AfterSave(nullptr));
    // The history is rewritten by a delete and then one insert per row. The date goes out as text
    // with SQL Server style 104 (day.month.year), without leading zeros and without the time:
    // 2004-01-01 13:45 becomes '1.1.2004'.
    EXPECT_EQ(sent, QStringList({"DELETE FROM VATHistory WHERE VrfOrgId=7",
                                 "INSERT INTO VATHistory ( VrfOrgId,VATId,VATDate) VALUES(7,2,"
                                 "CONVERT (DATETIME,'1.1.2004',104))"}));
}

TEST_F(SqlServerTexts, TheTariffsLinksAreOneBatchATableWithoutSemicolons) {
    // The results in the order of the reads: kinds list, ticked kind 2, no instrument types,
    // organisations list, ticked organisation 3, and finally the history row the save reads under
    // lock.
    results = {TScriptedResult{
                   {column("id", Int), column("fName", Text)}, {{2, QStringLiteral("Периодическая")}}, {}},
               TScriptedResult{{column("VrfTypeId", Int)}, {{2}}, {}},
               TScriptedResult{{column("MITypeId", Int)}, {}, {}},
               TScriptedResult{{column("id", Int), column("sName", Text)}, {{3, QStringLiteral("ЦСМ")}}, {}},
               TScriptedResult{{column("VrfOrgId", Int)}, {{3}}, {}},
               // The history as the save finds it, locked: unchanged since it was read.
               TScriptedResult{{column("Price", TSourceFieldType::Float),
                                column("TariffDate", TSourceFieldType::DateTime)},
                               {{100.0, QDateTime(QDate(2026, 1, 1), QTime(0, 0))}},
                               {}}};
    TMemoryData record;
    // The record's TariffHistory fields equal the locked history row, so the save finds no change
    // made in the meantime.
    openRecord(record,
               {{"id", TFieldType::Integer},
                {"fName", TFieldType::String},
                {"TariffHistory.Price", TFieldType::Float},
                {"TariffHistory.TariffDate", TFieldType::DateTime}},
               {4, QStringLiteral("Манометр"), 100.0, QDateTime(QDate(2026, 1, 1), QTime(0, 0))});
    TfrTariff editor;
    editor.LoadRecord(record, true);
    // These assertions confirm both link lists were filled before the save, so the inserts below
    // have rows to write.
    ASSERT_EQ(editor.lvVrfType->count(), 1);
    ASSERT_EQ(editor.lvVrfOgr->count(), 1);
    sent.clear();
    EXPECT_TRUE(editor.AfterSave(nullptr));
    // There are five statements, and sent[1] is deliberately not compared.
    ASSERT_EQ(sent.size(), 5) << sent.join("\n").toStdString();
    EXPECT_EQ(sent[0],
              "SELECT Price, TariffDate FROM TariffHistory WITH (UPDLOCK, ROWLOCK) WHERE TariffId=4");
    // Each link table goes out as a single batch: a DELETE line and then one INSERT line per
    // ticked item, each line ending in \r\n, with no semicolons.
    EXPECT_EQ(sent[2], "DELETE FROM TariffVrfType WHERE TariffId=4\r\n"
                       "INSERT INTO TariffVrfType (TariffId, VrfTypeId) VALUES(4,2)\r\n");
    EXPECT_EQ(sent[3], "DELETE FROM TariffVrfOrg WHERE TariffId=4\r\n"
                       "INSERT INTO TariffVrfOrg (TariffId, VrfOrgId) VALUES(4,3)\r\n");
    // No instrument types are linked, so the batch holds only the DELETE.
    EXPECT_EQ(sent[4], "DELETE FROM TarifftMITypes WHERE TariffId=4\r\n");
}
