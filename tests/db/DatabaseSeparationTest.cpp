// Two databases of the program on one server: roles belong to the whole server, yet what a
// security administrator of one database does through the procedures, or tries with any SQL
// client, has no effect in the other.
#include "TestDatabase.h"
#include "TestFiles.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class DatabaseSeparation : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Its name carries the test's tag, and so do the server roles it makes.
        other = databaseName() + "_b";
        QSqlDatabase admin = server().connect("separation_admin", "postgres");
        ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
        ASSERT_TRUE(QSqlQuery(admin).exec(
            QString("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(other)));
        QSqlDatabase b = server().connect("separation_b", other);
        ASSERT_TRUE(b.isOpen()) << b.lastError().text().toStdString();
        for (const QString& path : schemaFiles()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            QSqlQuery load(b);
            ASSERT_TRUE(load.exec(QString::fromUtf8(file.readAll())))
                << path.toStdString() << ": " << load.lastError().text().toStdString();
        }
        inOther("SELECT sp_addrole('ORTA-Метрологи')");
        inOther("CREATE TABLE secret (id integer)");
        inOther("INSERT INTO secret VALUES (1)");
        inOther("SELECT dbo.adm_permission('GRANT', 'SELECT', 'secret', NULL, 'ORTA-Метрологи')");
    }
    void TearDown() override {
        endSessions();
        QSqlDatabase::removeDatabase("separation_b");
        {
            QSqlDatabase admin = QSqlDatabase::database("separation_admin", false);
            // The other database goes first: a role with grants there cannot be dropped.
            if (admin.isOpen() && !other.isEmpty())
                QSqlQuery(admin).exec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(other));
            admin.close();
        }
        QSqlDatabase::removeDatabase("separation_admin");
        DbTest::TearDown();
    }
    void inOther(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database("separation_b", false));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    }
    QString valueInOther(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database("separation_b", false));
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<failed>");
    }
    QString valueHere(const QString& sql) {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<failed>");
    }

    QString other;
};

} // namespace

TEST_F(DatabaseSeparation, ASecurityAdministratorOfOneDatabaseHasNoPowerInAnother) {
    const QString admin = createLogin("sep1");
    exec(QString("INSERT INTO UserInfo (UserName, userSurnameNP) VALUES ('%1', 'Проба %1')").arg(admin));
    exec(QString("SELECT sp_addrolemember('ORTASecurityAdmin', 'Проба %1')").arg(admin));
    const QString theirs = valueInOther("SELECT dbo.role_server_name('ORTA-Метрологи')");
    const QString ours = valueHere("SELECT dbo.role_server_name('ORTA-Метрологи')");
    ASSERT_NE(theirs, ours) << "each database keeps a role of its own under the same name";

    // The other database's role, by its server name, is no role here: joining it, granting to it
    // or naming it as a member is refused, by the procedures and by plain SQL.
    for (const QString& attempt :
         {QString("SELECT sp_addrolemember('%1', 'Проба %2')").arg(theirs, admin),
          QString("SELECT sp_addrolemember('ORTA-Метрологи', '%1')").arg(theirs),
          QString("SELECT dbo.adm_permission('GRANT', 'SELECT', 'UserInfo', NULL, '%1')").arg(theirs),
          QString("GRANT \"%1\" TO \"%2\"").arg(theirs, admin)})
        EXPECT_FALSE(runAs(admin, "sep1", attempt).isEmpty()) << attempt.toStdString();

    // What he does here stays here.
    EXPECT_EQ(
        runAs(admin, "sep1", QString("SELECT sp_addrolemember('ORTA-Метрологи', 'Проба %1')").arg(admin)),
        "");
    const QString created = "ORTA-Новая_" + uniqueTag();
    EXPECT_EQ(runAs(admin, "sep1", QString("SELECT sp_addrole('%1')").arg(created)), "");
    EXPECT_EQ(valueHere(QString("SELECT count(*) FROM sysusers WHERE name = '%1'").arg(created)), "1");
    EXPECT_EQ(valueInOther(QString("SELECT count(*) FROM sysusers WHERE name = '%1'").arg(created)), "0");
    EXPECT_EQ(valueInOther(QString("SELECT pg_has_role('%1', '%2', 'MEMBER')").arg(admin, theirs)), "false");

    // In the other database he reads nothing of its roles' and administers nothing.
    for (const QString& attempt :
         {QString("SELECT * FROM secret"), QString("SELECT sp_addrole('ORTA-Чужая')"),
          QString("SELECT sp_addrolemember('ORTA-Метрологи', '%1')").arg(admin)})
        EXPECT_FALSE(runAs(admin, "sep1", attempt, other).isEmpty()) << attempt.toStdString();
    EXPECT_EQ(valueInOther("SELECT count(*) FROM sp_helprolemember('ORTA-Метрологи')"), "0");
}
