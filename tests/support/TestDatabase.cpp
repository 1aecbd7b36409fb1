/*
 * Gives each database test a private PostgreSQL database copied from a template named in the
 * environment. It also offers helpers to run SQL, sign in as other roles and point the program's
 * own connection at that database. SetUp draws a random id that names the database and the admin
 * and test connections. TearDown removes the per-login sessions, undoes the main connection,
 * closes the test connection, and then through the admin connection drops the database and every
 * role the test created or tagged.
 */
#include "TestDatabase.h"

#include "TDbUtilsClass.h"
#include "TProviderConnection.h"
#include "TdmDataBase.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

// Unset variables give empty text and port 0, which isValid rejects.
TestServer TestServer::fromEnvironment() {
    TestServer server;
    server.host = qEnvironmentVariable("VANTOREL_TEST_PGHOST");
    server.port = qEnvironmentVariableIntValue("VANTOREL_TEST_PGPORT");
    server.user = qEnvironmentVariable("VANTOREL_TEST_PGUSER");
    server.templateName = qEnvironmentVariable("VANTOREL_TEST_TEMPLATE");
    return server;
}

QSqlDatabase TestServer::connect(const QString& connectionName, const QString& database) const {
    // The connection is registered under connectionName and returned whether or not open()
    // succeeded, so callers check isOpen.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(host);
    db.setPort(port);
    db.setUserName(user);
    db.setDatabaseName(database);
    db.open();
    return db;
}

void DbTest::SetUp() {
    m_server = TestServer::fromEnvironment();
    ASSERT_TRUE(m_server.isValid())
        << "No test database server: run the tests with scripts/test, which starts one and sets "
           "VANTOREL_TEST_PGHOST, VANTOREL_TEST_PGPORT, VANTOREL_TEST_PGUSER and VANTOREL_TEST_TEMPLATE.";

    // Sixteen lowercase hex digits of a fresh UUID; prefixed with t_, they make a database name
    // that needs no quoting.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(16);
    m_databaseName = QStringLiteral("t_") + id;
    m_adminConnection = QStringLiteral("admin_") + id;
    m_connectionName = QStringLiteral("test_") + id;

    // The admin connection uses the postgres database, because CREATE and DROP DATABASE cannot act
    // on the database they are connected to.
    QSqlDatabase admin = m_server.connect(m_adminConnection, QStringLiteral("postgres"));
    ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
    QSqlQuery create(admin);
    bool created = false;
    // A template being copied by a parallel test is briefly "accessed by other users".
    for (int attempt = 0; attempt < 50 && !created; ++attempt) {
        // Up to 50 tries 100 ms apart, about five seconds in all, before the last error is
        // reported.
        created = create.exec(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_databaseName, m_server.templateName));
        if (!created)
            QThread::msleep(100);
    }
    ASSERT_TRUE(created) << create.lastError().text().toStdString();

    // Only checked for being open here; db() later fetches it by name without reopening it.
    const QSqlDatabase connection = m_server.connect(m_connectionName, m_databaseName);
    ASSERT_TRUE(connection.isOpen()) << connection.lastError().text().toStdString();
}

void DbTest::TearDown() {
    for (const QString& name : m_sessions)
        QSqlDatabase::removeDatabase(name);
    // The main connection and dialect are cleared only when useAsMainConnection set them.
    if (m_mainConnection) {
        TDbUtilsClass::setInstance(nullptr);
        TdmDataBase::instance().setConnection(nullptr);
    }
    if (QSqlDatabase::contains(m_connectionName)) {
        // false keeps database() from reopening a closed connection just to close it.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (QSqlDatabase::contains(m_adminConnection)) {
        {
            // The inner scope releases this handle before removeDatabase, which otherwise warns
            // that the connection is still in use.
            QSqlDatabase admin = QSqlDatabase::database(m_adminConnection, false);
            // WITH (FORCE) makes the server end sessions still attached to the database, such as
            // runAs sessions, so the drop goes through.
            if (admin.isOpen() && !m_databaseName.isEmpty())
                QSqlQuery(admin).exec(
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_databaseName));
            // Roles outlive the database, so every login from createLogin is dropped, plus any
            // cluster role whose name contains uniqueTag().
            QStringList roles = m_logins;
            QSqlQuery tagged(admin);
            tagged.exec(QStringLiteral("SELECT rolname FROM pg_roles WHERE strpos(rolname, '%1') > 0")
                            .arg(uniqueTag()));
            while (tagged.next())
                roles << tagged.value(0).toString();
            // role is a copy, so doubling its double quotes for the quoted identifier leaves the
            // list untouched.
            for (QString role : roles)
                QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS \"%1\"")
                                          .arg(role.replace('"', QStringLiteral("\"\""))));
            admin.close();
        }
        QSqlDatabase::removeDatabase(m_adminConnection);
    }
}

void DbTest::exec(const QString& sql) {
    QSqlQuery query(db());
    // On failure, the statement and the server's message go into the report. ASSERT returns only
    // from this helper.
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << "\n" << query.lastError().text().toStdString();
}

QString DbTest::runAs(const QString& login, const QString& password, const QString& sql,
                      const QString& database) {
    // An unopened session means the sign-in failed, and the returned text then begins with "cannot
    // sign in:", so it is never empty.
    QSqlDatabase session = sessionOf(login, password, database);
    if (!session.isOpen())
        return QStringLiteral("cannot sign in: ") + session.lastError().text();
    QSqlQuery query(session);
    // databaseText is the server's own message, without the driver's additions.
    return query.exec(sql) ? QString() : query.lastError().databaseText();
}

QStringList DbTest::rowsOf(const QSqlDatabase& session, const QString& sql, QString* error) {
    QSqlQuery query(session);
    QStringList result;
    if (!query.exec(sql)) {
        if (error)
            *error = query.lastError().databaseText();
        return result;
    }
    while (query.next()) {
        QStringList values;
        // For example, a row (1, null, x) gives 1|NULL|x.
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

QSqlDatabase DbTest::sessionOf(const QString& login, const QString& password, const QString& database) {
    // An empty database means the test's own. The connection name pairs login and database, so
    // each pair gets one session that is reused across calls.
    const QString databaseName = database.isEmpty() ? m_databaseName : database;
    const QString name = QStringLiteral("as_%1_%2").arg(login, databaseName);
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase session = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        session.setHostName(QStringLiteral("127.0.0.1"));
        session.setPort(m_server.port);
        session.setDatabaseName(databaseName);
        session.setUserName(login);
        // Registered only when first created, so TearDown removes each name once.
        m_sessions << name;
    }
    QSqlDatabase session = QSqlDatabase::database(name, false);
    // A closed session, whether new or ended by endSessions, signs in again with the password
    // given now. An open session ignores the password.
    if (!session.isOpen()) {
        session.setPassword(password);
        session.open();
    }
    return session;
}

// Closes each session but keeps it registered, so sessionOf reopens it on next use and TearDown
// still removes it.
void DbTest::endSessions() {
    for (const QString& name : m_sessions)
        QSqlDatabase::database(name, false).close();
}

QString DbTest::serverRole(const QString& role) const {
    QSqlQuery query(db());
    // The role is bound, not spliced into the text. A failed query or a missing row gives empty
    // text.
    query.prepare(QStringLiteral("SELECT quote_ident(dbo.role_server_name(?))"));
    query.addBindValue(role);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

void DbTest::auditInserts(const QString& table, int firstAuditId) {
    // The identity starts at firstAuditId, so the first audited insert takes that id, for example
    // 500, then 501.
    exec(QStringLiteral("CREATE TABLE audit_rows (id integer GENERATED ALWAYS AS IDENTITY (START WITH %1) "
                        "PRIMARY KEY, tab text)")
             .arg(firstAuditId));
    // SECURITY DEFINER runs the insert with the function owner's rights, so inserts by roles
    // without rights on audit_rows are audited too.
    exec(QStringLiteral(
        "CREATE FUNCTION audit_insert() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ "
        "BEGIN INSERT INTO audit_rows (tab) VALUES (TG_TABLE_NAME); RETURN NULL; END $$"));
    // A second call in the same test would fail to create audit_rows again, and exec would fail
    // the test.
    exec(
        QStringLiteral("CREATE TRIGGER audit AFTER INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION audit_insert()")
            .arg(table));
}

QString DbTest::programConnectionString(bool overTcp) const {
    const QString host = overTcp ? QStringLiteral("127.0.0.1") : m_server.host;
    return QStringLiteral("APP=Vantorel tests;Provider=PostgreSQL;Initial Catalog=%1;Data Source=%2,%3")
        .arg(m_databaseName, host)
        .arg(m_server.port);
}

std::unique_ptr<TDbConnection> DbTest::openProgramConnection() const {
    auto connection = std::make_unique<TProviderConnection>();
    connection->setConnectionString(programConnectionString());
    // Signs in as the cluster's user with an empty password.
    connection->setLogin(m_server.user, QString());
    connection->open();
    return connection;
}

void DbTest::useAsMainConnection() {
    TdmDataBase::instance().setConnection(openProgramConnection());
    // m_mainConnection lets TearDown clear both the connection and the dialect.
    TDbUtilsClass::setInstance(TDbUtilsClass::create(TDbProvider::PostgreSQL));
    m_mainConnection = true;
}

QString DbTest::createLogin(const QString& password) {
    const QString name = QStringLiteral("login_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QSqlQuery query(QSqlDatabase::database(m_adminConnection, false));
    const bool ok = query.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(name, password));
    EXPECT_TRUE(ok) << query.lastError().text().toStdString();
    // Recorded even when creation failed, which DROP ROLE IF EXISTS in TearDown tolerates.
    m_logins << name;
    return name;
}
