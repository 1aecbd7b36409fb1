// Row permissions held by the server, for any SQL client: signed in as the fixture's ivanov
// (metrologists and verifiers), a registered book shows and lets change exactly what his roles'
// row permissions give; the administrators' role sees everything.
#include "TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class RowLevelSecurity : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        // 10 Давление (r, w) > 11 Манометры (r) ; 10 > 17 Скрытый > 18 Под скрытым (r);
        // 13 Закрытая > 14 Открытый (r) > 16 Внук (r); 15 Чужая (w only)
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление'), "
             "(11, 10, 'Манометры'), (13, NULL, 'Закрытая'), (14, 13, 'Открытый'), (15, NULL, 'Чужая'), "
             "(16, 14, 'Внук'), (17, 10, 'Скрытый'), (18, 17, 'Под скрытым')");
        exec("SELECT dbo.reseed_identities()");
        exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 1), (2, 11, 1, 0), (3, 14, "
             "1, 0), "
             "(3, 16, 1, 0), (3, 15, 0, 1), (2, 18, 1, 0)");
    }
    // The rows of a query as ivanov sees them, "a|b" each; the server's refusal as its only row.
    QStringList asIvanov(const QString& sql) { return rows("ivanov", "ivanov", sql); }
    QStringList rows(const QString& login, const QString& password, const QString& sql) {
        QString error;
        const QStringList result = rowsOf(sessionOf(login, password), sql, &error);
        return error.isEmpty() ? result : QStringList{"refused: " + error};
    }
    QString valueHere(const QString& sql) {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QString("<failed>");
    }
};

} // namespace

TEST_F(RowLevelSecurity, ALoginReadsOnlyWhatHisRolesMayRead) {
    EXPECT_EQ(asIvanov("SELECT id FROM tMiTypes ORDER BY id"), (QStringList{"10", "11", "14", "16", "18"}));
    // A tree is shown as the program's row model shows it: a hidden record's children one level up,
    // under the nearest record he may read; nothing of the hidden ones is told.
    EXPECT_EQ(asIvanov("SELECT id, parent FROM dbo.visible_parents('tMiTypes') ORDER BY id"),
              (QStringList{"14|NULL", "18|10"}));
    EXPECT_EQ(asIvanov("SELECT dbo.com_GetMITPathEx(16, '/', 0, 0)"), QStringList{"Внук/Открытый"});
    // The administrators' role sees everything, and hides nothing.
    EXPECT_EQ(rows("admin_test", "admin", "SELECT count(*) FROM tMiTypes"), QStringList{"8"});
    EXPECT_TRUE(rows("admin_test", "admin", "SELECT * FROM dbo.visible_parents('tMiTypes')").isEmpty());
}

TEST_F(RowLevelSecurity, ALoginChangesMovesAndAddsOnlyWhereHisRolesMayWrite) {
    // Read only, or hidden: an UPDATE finds nothing to change, a move neither.
    for (const QString& statement : {QString("UPDATE tMiTypes SET fName = 'x' WHERE id = 11"),
                                     QString("UPDATE tMiTypes SET ParentId = 10 WHERE id = 16"),
                                     QString("UPDATE tMiTypes SET fName = 'x' WHERE id = 17"),
                                     QString("UPDATE tMiTypes SET ParentId = NULL WHERE id = 15")})
        EXPECT_EQ(runAs("ivanov", "ivanov", statement), "") << statement.toStdString();
    EXPECT_EQ(
        valueHere("SELECT string_agg(id || ':' || coalesce(ParentId, 0) || ':' || fName, ',' ORDER BY id) "
                  "FROM tMiTypes WHERE id IN (11, 15, 16, 17)"),
        "11:10:Манометры,15:0:Чужая,16:14:Внук,17:10:Скрытый");
    EXPECT_EQ(runAs("ivanov", "ivanov", "UPDATE tMiTypes SET fName = 'Давление!' WHERE id = 10"), "");
    EXPECT_EQ(valueHere("SELECT fName FROM tMiTypes WHERE id = 10"), "Давление!");

    // A new record under one he may write, read back by its own insert; not under one he may not.
    runAs("ivanov", "ivanov", "BEGIN");
    EXPECT_EQ(asIvanov("INSERT INTO tMiTypes (ParentId, fName) VALUES (10, 'Новый') RETURNING fName"),
              QStringList{"Новый"});
    runAs("ivanov", "ivanov", "ROLLBACK");
    EXPECT_TRUE(runAs("ivanov", "ivanov", "INSERT INTO tMiTypes (ParentId, fName) VALUES (11, 'Нельзя')")
                    .contains("row-level security"));
    EXPECT_TRUE(runAs("ivanov", "ivanov", "INSERT INTO tMiTypes (ParentId, fName) VALUES (17, 'Нельзя')")
                    .contains("row-level security"));
    EXPECT_EQ(valueHere("SELECT count(*) FROM tMiTypes WHERE fName IN ('Новый', 'Нельзя')"), "0");
}

// What a login may read follows every change of the rights at once, however they are written.
TEST_F(RowLevelSecurity, ReadingFollowsTheRightsAsTheyChange) {
    exec("UPDATE tRoletMiTypes SET r = 0 WHERE InkRole = 2 AND InkId = 11");
    exec("DELETE FROM tRoletMiTypes WHERE InkId = 18");
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (3, 17, 1, 0), (3, 13, 0, 1)");
    EXPECT_EQ(asIvanov("SELECT id FROM tMiTypes ORDER BY id"), (QStringList{"10", "14", "16", "17"}));
    exec("DELETE FROM tRoles WHERE id = 3"); // his role goes, with its rights
    EXPECT_EQ(asIvanov("SELECT id FROM tMiTypes ORDER BY id"), QStringList{"10"});
}
