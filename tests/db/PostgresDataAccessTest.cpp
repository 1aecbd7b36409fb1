/*
 * Checks the program's data-access layer against a real PostgreSQL server. Through TDbUtilsClass
 * it covers SQL building, literals, loading into TMemoryData, locks, unique numbers and error
 * classes. Through TPgConnection and TProviderConnection it covers value types, time-outs,
 * cancels, lost connections and reading results forward. The fixture makes the test database the
 * main connection, so db calls run there. Tests that need a second session or their own settings
 * open one through openProgramConnection or a TPgConnection of their own. Each test makes its own
 * tables and rows and checks the results with scalar queries or returned fields.
 */
#include "EDBException.h"
#include "EError.h"
#include "TDbUtilsClass.h"
#include "TLogging.h"
#include "TMemoryData.h"
#include "TPgConnection.h"
#include "TProviderConnection.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

namespace {

class PostgresDataAccess : public DbTest {
protected:
    // As in the other database tests, the main connection is switched before the utilities
    // instance is taken, so db works on this test's database.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        useAsMainConnection();
        db = TDbUtilsClass::getInstance();
    }

    TDbUtilsClass* db = nullptr;
};

} // namespace

// Each record is turned into a field assignment list and then an insert into probe. Reading the
// rows back must give the same values, including quotes, backslashes, line breaks, milliseconds
// and nulls. The money column is never written.
TEST_F(PostgresDataAccess, EveryLiteralRoundTrips) {
    db->runSQL("CREATE TABLE probe (id int, s varchar(200), m text, f float8, i int, d timestamp(3), b "
               "smallint, c money)");
    TMemoryData record;
    record.addField("id", TFieldType::Integer);
    record.addField("s", TFieldType::String, 200);
    record.addField("m", TFieldType::Memo);
    record.addField("f", TFieldType::Float);
    record.addField("i", TFieldType::Integer);
    record.addField("d", TFieldType::DateTime);
    // The Boolean field goes into a smallint column, so it is read back as 1 or 0 (checked below).
    record.addField("b", TFieldType::Boolean);
    record.open();
    const QString text = QStringLiteral("О'Брайен \\ \"ёлка\" ;:x --");
    const QString memo = QStringLiteral("строка 1\r\nстрока 'два'\n\\x00 конец");
    const QDateTime when(QDate(2008, 3, 5), QTime(14, 7, 9, 123));
    record.appendRecord({1, text, memo, 1234.5, -2147483647, when, true});
    // The null QString values are written as NULL: the string and memo of row 2 are read back as
    // invalid values, not as empty strings.
    record.appendRecord({2, QString(), QString(), QVariant(), QVariant(), QVariant(), false});

    for (int r = 1; r <= 2; ++r) {
        // setRecNo counts records from 1, matching valueAt below.
        record.setRecNo(r);
        QStringList list;
        db->fieldAssignments(list, record, QString(), false);
        db->runSQL(db->buildWriteSQL(list, QString(), "probe", QString(), QString(), true));
    }

    TMemoryData back;
    db->loadQuery(back, "SELECT id, s, m, f, i, d, b FROM probe ORDER BY id");
    ASSERT_EQ(back.recordCount(), 2);
    EXPECT_EQ(back.valueAt(1, back.fieldByName("s")).toString(), text);
    EXPECT_EQ(back.valueAt(1, back.fieldByName("m")).toString(), memo);
    EXPECT_DOUBLE_EQ(back.valueAt(1, back.fieldByName("f")).toDouble(), 1234.5);
    EXPECT_EQ(back.valueAt(1, back.fieldByName("i")).toInt(), -2147483647);
    EXPECT_EQ(back.valueAt(1, back.fieldByName("d")).toDateTime(), when);
    EXPECT_EQ(back.valueAt(1, back.fieldByName("b")).toInt(), 1);
    EXPECT_EQ(back.valueAt(2, back.fieldByName("b")).toInt(), 0);
    for (const char* name : {"s", "m", "f", "i", "d"})
        EXPECT_FALSE(back.valueAt(2, back.fieldByName(name)).isValid()) << name;

    // dateLiteral keeps only the date: 2008-03-05 14:07:09.123 compares equal to midnight of that
    // day.
    EXPECT_EQ(
        db->scalarQuery("SELECT " + db->dateLiteral(when) + " = CAST('2008-03-05' AS timestamp)").toBool(),
        true);
    // The result is the difference of the calendar years, so 2000-12-31 gives the current year
    // minus 2000 even when a full year has not yet passed.
    EXPECT_EQ(db->scalarQuery("SELECT " + db->yearsUntilNow("CAST('2000-12-31' AS timestamp)")).toInt(),
              QDate::currentDate().year() - 2000);
    // The expression cuts "12345" to its first 3 characters.
    EXPECT_EQ(db->scalarQuery("SELECT " + db->toVarchar("12345", 3)).toString(), "123");
}

TEST_F(PostgresDataAccess, ResultTypesBecomeRecordSetFields) {
    TMemoryData data;
    db->loadQuery(
        data, "SELECT 1::int4 AS a, 2::int8 AS b, 3::int2 AS c, 'x'::varchar(30) AS v, 'long'::text AS t, "
              "1.5::numeric(10,2) AS n, 2.5::float8 AS f, true AS ok, now()::timestamp AS d, "
              "'x'::bytea AS raw, 'y'::char(3) AS fix");
    QStringList names;
    for (int i = 0; i < data.fieldCount(); ++i)
        names << data.field(i)->fieldName();
    // Columns of numeric and bytea type get no field, so the list skips n and raw and keeps the
    // order of the others.
    EXPECT_EQ(names,
              (QStringList{"a", "b", "c", "v", "t", "f", "ok", "d", "fix"})); // numeric and bytea dropped
    EXPECT_EQ(data.fieldByName("v")->dataType(), TFieldType::String);
    EXPECT_EQ(data.fieldByName("v")->size(), 30);
    EXPECT_EQ(data.fieldByName("t")->dataType(), TFieldType::Memo);
    EXPECT_EQ(data.fieldByName("b")->dataType(), TFieldType::Integer);
    EXPECT_EQ(data.fieldByName("ok")->dataType(), TFieldType::Boolean);
    EXPECT_EQ(data.fieldByName("d")->dataType(), TFieldType::DateTime);
    // A char(3) value keeps its padding: 'y' is read back as "y" followed by two spaces.
    EXPECT_EQ(data.valueAt(1, data.fieldByName("fix")).toString(), "y  ");
    // A query with no rows gives an invalid value, not 0 or an empty string.
    EXPECT_FALSE(db->scalarQuery("SELECT 1 WHERE false").isValid());
}

// A database (or role) may turn standard_conforming_strings off; the literals double quotes only,
// so every connection pins it on: a hostile name stays a name, and backslashes stay backslashes.
TEST_F(PostgresDataAccess, LiteralsStaySafeWhateverTheDatabaseSets) {
    // The database setting only takes effect in new sessions, so the main connection is closed and
    // opened again to pick it up.
    exec("ALTER DATABASE \"" + databaseName() + "\" SET standard_conforming_strings = off");
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    connection.close();
    connection.open();
    db->runSQL("CREATE TABLE victim (id int)");
    db->runSQL("INSERT INTO victim VALUES (1)");
    db->runSQL("CREATE TABLE probe (s varchar(100))");
    // The first string is a backslash-escaped quote followed by a statement; the second holds
    // backslash sequences that would become control characters if read as escapes.
    const QStringList hostile{QStringLiteral("x\\'; DELETE FROM victim; --"),
                              QStringLiteral("C:\\new\\table")};
    for (const QString& text : hostile)
        db->runSQL("INSERT INTO probe VALUES (" + TDbUtilsClass::stringLiteral(text) + ")");
    // The victim table keeps its single row, so the first string was stored as text and not run.
    EXPECT_EQ(db->scalarQuery("SELECT count(*) FROM victim").toInt(), 1);
    TMemoryData rows;
    db->loadQuery(rows, "SELECT s FROM probe ORDER BY s");
    QStringList stored;
    for (int r = 1; r <= rows.recordCount(); ++r)
        stored << rows.valueAt(r, rows.field(0)).toString();
    QStringList expected = hostile;
    // Both lists are sorted in Qt's order, so the server's collation cannot make the comparison
    // fail.
    expected.sort();
    stored.sort();
    EXPECT_EQ(stored, expected);
}

// As on SQL Server, a failed statement inside a transaction undoes itself alone: the transaction
// goes on and commits what else was written (a lock answered 2, a rejected insert).
TEST_F(PostgresDataAccess, AFailedStatementInATransactionUndoesOnlyItself) {
    db->runSQL("INSERT INTO Doc (id, Descript) OVERRIDING SYSTEM VALUE VALUES (1, 'Паспорт')");
    TDbConnection& main = TdmDataBase::instance().adoOrtaDatabase();
    std::unique_ptr<TDbConnection> other = openProgramConnection();
    main.beginTransaction();
    // lockRecord answers 0 when the lock is taken, 2 when another connection holds it and 1 for a
    // missing row (see the lock test below).
    ASSERT_EQ(db->lockRecord(1, "Doc", nullptr), 0);

    other->beginTransaction();
    EXPECT_EQ(db->lockRecord(1, "Doc", other.get()), 2);
    db->runSQLOn("INSERT INTO Doc (id, Descript) OVERRIDING SYSTEM VALUE VALUES (3, 'после блокировки')",
                 other.get());
    // The duplicate key fails on its own. The next insert on the same connection still runs, and
    // the commit succeeds.
    EXPECT_THROW(db->runSQLOn("INSERT INTO Doc (id, Descript) OVERRIDING SYSTEM VALUE VALUES (1, 'дубль')",
                              other.get()),
                 EDBException);
    db->runSQLOn("INSERT INTO Doc (id, Descript) OVERRIDING SYSTEM VALUE VALUES (4, 'после ошибки')",
                 other.get());
    EXPECT_NO_THROW(other->commit());
    main.commit();
    // Row 1 comes from the start of the test, rows 3 and 4 from the other connection's commit, and
    // the failed duplicate leaves nothing.
    EXPECT_EQ(db->scalarQuery("SELECT string_agg(id::text, ',' ORDER BY id) FROM Doc").toString(), "1,3,4");
}

// Two columns of one name (a join of two tables' "fName") load, the later ones numbered.
TEST_F(PostgresDataAccess, RepeatedColumnNamesAreNumbered) {
    TMemoryData data;
    // Worked example: fname, fName and FNAME all fold to fname, so the second and third become
    // fname_1 and fname_2. The later real fname_1 is then taken and becomes fname_1_1.
    db->loadQuery(data, "SELECT 1 AS id, 'a' AS fname, 'b' AS fName, 'c' AS FNAME, 'd' AS fname_1");
    ASSERT_EQ(data.fieldCount(), 5);
    EXPECT_EQ(data.field(2)->fieldName(), "fname_1"); // the server folds unquoted names
    EXPECT_EQ(data.field(3)->fieldName(), "fname_2");
    EXPECT_EQ(data.field(4)->fieldName(), "fname_1_1");
    QStringList values;
    for (int i = 1; i < 5; ++i)
        values << data.field(i)->asString();
    EXPECT_EQ(values, (QStringList{"a", "b", "c", "d"}));
}

// Colons and question marks in literals must not be taken as parameter markers, so all three
// values are stored and found unchanged.
TEST_F(PostgresDataAccess, ColonsReachTheServerUnchanged) {
    db->runSQL("CREATE TABLE probe (s varchar(20))");
    db->runSQL("INSERT INTO probe VALUES (':x'), ('?'), (':1')");
    EXPECT_EQ(db->scalarQuery("SELECT string_agg(s, ',' ORDER BY s) FROM probe WHERE s LIKE ':%' OR s = '?'")
                  .toString(),
              ":1,:x,?");
}

TEST_F(PostgresDataAccess, RowLockFromAnotherConnectionIsReportedAtOnce) {
    db->runSQL(
        "INSERT INTO Doc (id, Descript) OVERRIDING SYSTEM VALUE VALUES (1, 'Паспорт'), (2, 'Описание типа')");
    TDbConnection& main = TdmDataBase::instance().adoOrtaDatabase();
    std::unique_ptr<TDbConnection> other = openProgramConnection();

    main.beginTransaction();
    EXPECT_EQ(db->lockRecord(1, "Doc", nullptr), 0);
    QElapsedTimer timer;
    timer.start();
    // The answer must come without waiting for the lock; the limit of 2000 ms shows the call does
    // not block.
    EXPECT_EQ(db->lockRecord(1, "Doc", other.get()), 2);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(db->lockRecord(2, "Doc", other.get()), 0); // another row is free
    EXPECT_EQ(db->lockRecord(1, "Doc", other.get()), 2); // still held: the lock lasts the transaction
    main.commit();
    EXPECT_EQ(db->lockRecord(1, "Doc", other.get()), 0);
    EXPECT_EQ(db->lockRecord(99, "Doc", nullptr), 1);
}

TEST_F(PostgresDataAccess, UniqueNumbersAndIdentity) {
    // Before any insert in this session, lastIdentity gives 0 rather than an error.
    EXPECT_EQ(db->lastIdentity(), 0); // nothing inserted yet in this session
    const int first = db->newUniqueId("Tariff");
    // Numbers are kept per name and grow by one per call. A new name, even one with an apostrophe,
    // starts at 1, and an empty name throws EError.
    EXPECT_EQ(db->newUniqueId("Tariff"), first + 1);
    EXPECT_EQ(db->newUniqueId("O'Brien"), 1);
    EXPECT_THROW(db->newUniqueId(""), EError);

    db->runSQL("INSERT INTO SpheresGMK (Code, fName) VALUES ('01', 'Здравоохранение')");
    db->runSQL("INSERT INTO SpheresGMK (Code, fName) VALUES ('02', 'Ветеринария')");
    // After two inserts lastIdentity gives the key of the later one, which is the highest id in
    // the table.
    EXPECT_EQ(db->lastIdentity(), db->scalarQuery("SELECT max(id) FROM SpheresGMK").toInt());
}

TEST_F(PostgresDataAccess, ServerErrorsAreClassified) {
    // The return after ADD_FAILURE gives the lambda one return type on both paths and marks a
    // statement that did not fail.
    auto kindOf = [this](const QString& sql) {
        try {
            db->runSQL(sql);
        } catch (const EDBException& e) {
            return db->classifyError(e);
        }
        ADD_FAILURE() << "no error from " << sql.toStdString();
        return TDbErrorKind::Other;
    };
    EXPECT_EQ(kindOf("INSERT INTO DocLinks (DocId) VALUES (12345)"), TDbErrorKind::IntegrityViolation);
    EXPECT_EQ(kindOf("SELECT * FROM NoSuchTable"), TDbErrorKind::Other);

    const QString login = createLogin("secret");
    auto connection = std::make_unique<TProviderConnection>();
    connection->setConnectionString(programConnectionString(true));
    connection->setLogin(login, "wrong");
    try {
        connection->open();
        FAIL() << "a wrong password was accepted";
    } catch (const EDBException& e) {
        // 28P01 is PostgreSQL's code for a failed password check. The exception keeps it in
        // code(), and message() holds only the server's text.
        EXPECT_EQ(e.code(), "28P01");
        EXPECT_TRUE(e.message().contains("password authentication failed")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("28P01")) << "the code is not part of the text";
        EXPECT_EQ(db->classifyError(e), TDbErrorKind::LoginFailed) << e.message().toStdString();
    }
    // An unknown login is also classed as LoginFailed, the same as a wrong password.
    connection->setLogin(login + "x", "secret");
    try {
        connection->open();
        FAIL() << "an unknown login was accepted";
    } catch (const EDBException& e) {
        EXPECT_EQ(db->classifyError(e), TDbErrorKind::LoginFailed) << e.message().toStdString();
    }
    connection->setLogin(login, "secret");
    connection->open();
    try {
        // The login has no grant on this table, so reading it fails with PermissionDenied.
        connection->openQuery("SELECT * FROM StaticPermissions");
        FAIL() << "read without a grant";
    } catch (const EDBException& e) {
        EXPECT_EQ(db->classifyError(e), TDbErrorKind::PermissionDenied) << e.message().toStdString();
    }
}

TEST_F(PostgresDataAccess, PermissionsReportTheCallersRealGrants) {
    const QString login = createLogin("pw");
    db->runSQL(QStringLiteral("GRANT SELECT, INSERT ON UserInfo TO \"%1\"").arg(login));
    db->runSQL(
        QStringLiteral("GRANT SELECT (\"АРМ Администратора\") ON StaticPermissions TO \"%1\"").arg(login));
    auto connection = std::make_unique<TProviderConnection>();
    connection->setConnectionString(programConnectionString(true));
    connection->setLogin(login, "pw");
    connection->open();
    auto value = [&connection](const QString& sql) {
        const auto query = connection->openQuery(sql);
        return query->value(0);
    };
    // The result is a bit mask of the caller's own grants: SELECT and INSERT give 1 | 8 = 9. A
    // column grant counts for that column only, another column gives 0, and an unknown column
    // gives an invalid value.
    EXPECT_EQ(value("select permissions(object_id('UserInfo'))").toInt(), 1 | 8);
    EXPECT_EQ(value("select permissions(object_id('StaticPermissions'),'АРМ Администратора')").toInt(), 1);
    EXPECT_EQ(value("select permissions(object_id('StaticPermissions'),'Поверки')").toInt(), 0);
    EXPECT_FALSE(value("select permissions(object_id('StaticPermissions'),'Нет такой')").isValid());
    // The main connection runs as a superuser and gets 1 | 2 | 8 | 16 = 27 for the same table.
    EXPECT_EQ(db->scalarQuery("select permissions(object_id('UserInfo'))").toInt(),
              1 | 2 | 8 | 16); // superuser
}

// Every value of PostgreSQL's text output arrives as the column's type; nulls as invalid values.
TEST_F(PostgresDataAccess, ValuesArriveAsTheirColumnsTypes) {
    auto query = db->openQuery(
        "SELECT true AS b, 7::int2 AS s, '-2147483648'::int4 AS i, 9007199254740993::int8 AS l, 0.1::float8 "
        "AS "
        "f, "
        "'NaN'::float8 AS nan, 12.345::numeric(10,3) AS n, '-1234.5'::money AS m, '2008-03-05'::date AS d, "
        "'23:59:58.123456'::time AS t, '2008-03-05 14:07:09.12'::timestamp AS ts, "
        "'2008-03-05 14:07:09+05:30'::timestamptz AS tz, '\\x00ff41'::bytea AS raw, 'ёлка'::varchar(7) AS v, "
        "'a'::char(3) AS c, 'x'::text AS memo, NULL::int4 AS nothing, "
        "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid AS g");
    ASSERT_FALSE(query->eof());
    EXPECT_EQ(query->value("b"), QVariant(true));
    EXPECT_EQ(query->value("s"), QVariant(7));
    // Written as -2147483647 - 1 so the literal stays an int; it is the smallest int4.
    EXPECT_EQ(query->value("i"), QVariant(-2147483647 - 1));
    // 9007199254740993 cannot be held exactly by a double, so this checks that int8 arrives as a
    // qlonglong.
    EXPECT_EQ(query->value("l"), QVariant(qlonglong(9007199254740993LL)));
    EXPECT_EQ(query->value("f"), QVariant(0.1));
    EXPECT_TRUE(std::isnan(query->value("nan").toDouble()));
    EXPECT_DOUBLE_EQ(query->value("n").toDouble(), 12.345);
    EXPECT_DOUBLE_EQ(query->value("m").toDouble(), -1234.5);
    EXPECT_EQ(query->value("d"), QVariant(QDate(2008, 3, 5)));
    // The server's microseconds are cut to milliseconds: 23:59:58.123456 becomes 23:59:58.123.
    EXPECT_EQ(query->value("t"), QVariant(QTime(23, 59, 58, 123)));
    // A fraction of .12 seconds arrives as 120 ms.
    EXPECT_EQ(query->value("ts"), QVariant(QDateTime(QDate(2008, 3, 5), QTime(14, 7, 9, 120))));
    // A timestamptz keeps its instant: 14:07:09 at +05:30 is 08:37:09 UTC.
    EXPECT_EQ(query->value("tz").toDateTime().toUTC(),
              QDateTime(QDate(2008, 3, 5), QTime(8, 37, 9), Qt::UTC));
    // The hex literal 00ff41 arrives as the three raw bytes 00, ff and 'A'; the explicit length
    // keeps the leading zero byte.
    EXPECT_EQ(query->value("raw"), QVariant(QByteArray("\x00\xff"
                                                       "A",
                                                       3)));
    EXPECT_EQ(query->value("v"), QVariant(QStringLiteral("ёлка")));
    EXPECT_EQ(query->value("c"), QVariant(QStringLiteral("a  ")));
    EXPECT_EQ(query->value("memo"), QVariant(QStringLiteral("x")));
    EXPECT_FALSE(query->value("nothing").isValid());
    EXPECT_EQ(query->value("g"), QVariant(QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")));
    // Besides the value, each field reports the server type it came from, and varchar and char
    // fields report their declared size.
    const std::vector<std::pair<const char*, TSourceFieldType>> types{
        {"b", TSourceFieldType::Boolean},   {"s", TSourceFieldType::SmallInt},
        {"l", TSourceFieldType::LargeInt},  {"m", TSourceFieldType::Currency},
        {"ts", TSourceFieldType::DateTime}, {"c", TSourceFieldType::FixedChar},
        {"memo", TSourceFieldType::Memo},   {"g", TSourceFieldType::Guid}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(query->field(query->fieldIndex(name)).type, type) << name;
    EXPECT_EQ(query->field(query->fieldIndex("v")).size, 7);
    EXPECT_EQ(query->field(query->fieldIndex("c")).size, 3);
}

// A statement longer than the command time-out is stopped and reported; so is one cancelled from
// another thread. The connection goes on working after both.
TEST_F(PostgresDataAccess, StatementsStopAtTheTimeoutOrWhenCancelled) {
    TPgConnection connection;
    connection.setConnectionString(programConnectionString());
    connection.setLogin(server().user, QString());
    // The time-out is in seconds: with 1, the five-second sleep is stopped well within the 4000 ms
    // bound.
    connection.setCommandTimeout(1);
    connection.open();
    QElapsedTimer clock;
    clock.start();
    try {
        connection.execute("SELECT pg_sleep(5)");
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const EDBException& e) {
        // 57014 is PostgreSQL's code for a cancelled statement; it is used both for the time-out
        // and for cancel().
        EXPECT_EQ(e.code(), "57014") << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 4000);
    // The same connection answers the next statement, so a stopped statement leaves it usable.
    EXPECT_EQ(connection.openQuery("SELECT 2")->value(0).toInt(), 2);

    connection.setCommandTimeout(1000);
    connection.open();
    // cancel() is called from another thread 300 ms after start, while execute() is still waiting
    // in this one.
    std::thread canceller([&connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.cancel();
    });
    clock.restart();
    try {
        connection.execute("SELECT pg_sleep(5)");
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const EDBException& e) {
        EXPECT_EQ(e.code(), "57014") << e.message().toStdString();
    }
    canceller.join();
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(connection.openQuery("SELECT 3")->value(0).toInt(), 3);
}

// A server that goes away is reported as a lost connection, and the next opening works again.
TEST_F(PostgresDataAccess, ALostConnectionIsReportedAndOpensAgain) {
    TPgConnection connection;
    connection.setConnectionString(programConnectionString());
    connection.setLogin(server().user, QString());
    connection.open();
    // The backend's process id lets the fixture's own connection end this session on the server.
    const int pid = connection.openQuery("SELECT pg_backend_pid()")->value(0).toInt();
    exec(QString("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        connection.execute("SELECT 1");
        ADD_FAILURE() << "a terminated connection answered";
    } catch (const EDBException& e) {
        // Class 08 covers connection failures and 57P01 is an administrator shutdown. Either one
        // may come, depending on when the loss is noticed.
        EXPECT_TRUE(e.code().startsWith("08") || e.code() == "57P01") << e.code().toStdString();
    }
    // After the loss the connection reports itself closed, so the open() below starts a new
    // session.
    EXPECT_FALSE(connection.isOpen());
    connection.open();
    EXPECT_EQ(connection.openQuery("SELECT 4")->value(0).toInt(), 4);
}

// Times without a zone are local times, also around the local zone's changes of offset. (A wall
// time the clocks pass twice is ambiguous, and the C library answers it by its own history: only
// its wall time is certain.)
TEST_F(PostgresDataAccess, LocalTimesAroundAChangeOfTheZonesOffset) {
    const QByteArray saved = qgetenv("TZ");
    // tzset makes the C library read the new TZ; it is called again after TZ is put back. EXPECT
    // is used rather than ASSERT, so the restore always runs.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    auto query =
        db->openQuery("SELECT '2021-03-28 01:59:59'::timestamp AS a, '2021-03-28 03:00:00'::timestamp AS b, "
                      "'2021-10-31 02:30:00'::timestamp AS c, '2021-07-01 12:00:00'::timestamp AS d");
    // a is the last second before the spring gap and b the first time after it. c falls in the
    // autumn hour that occurs twice, and d is an ordinary summer time.
    const std::vector<std::pair<const char*, QDateTime>> expected{
        {"a", QDateTime(QDate(2021, 3, 28), QTime(1, 59, 59))},
        {"b", QDateTime(QDate(2021, 3, 28), QTime(3, 0))},
        {"c", QDateTime(QDate(2021, 10, 31), QTime(2, 30))},
        {"d", QDateTime(QDate(2021, 7, 1), QTime(12, 0))}};
    for (const auto& [name, when] : expected) {
        const QDateTime got = query->value(name).toDateTime();
        EXPECT_EQ(got.toString("yyyy-MM-dd hh:mm:ss"), when.toString("yyyy-MM-dd hh:mm:ss")) << name;
        // For c only the wall time is compared, because its UTC instant depends on which of the
        // two occurrences the C library picks.
        if (std::string(name) != "c") {
            EXPECT_EQ(got.toUTC(), when.toUTC()) << name;
        }
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

// A big result is read forward as its rows arrive. A statement sent on the connection meanwhile
// finds it free (the rest is read ahead); an abandoned result leaves it free too; statements
// around the rows are passed over; an error among the rows is raised and no part of them stays.
TEST_F(PostgresDataAccess, ResultsReadAsTheyArriveKeepTheConnectionWorking) {
    const auto connection = openProgramConnection();
    // Three statements are sent in one call. The rows come from the middle SELECT, while the SET
    // before it and the SELECT 99 after it are passed over.
    auto rows = connection->openForwardQuery("SET application_name = 'x'; SELECT g AS n, 'имя ' || g AS name "
                                             "FROM generate_series(1, 5) g; SELECT 99");
    ASSERT_TRUE(rows->forwardOnly());
    ASSERT_EQ(rows->fieldCount(), 2);
    EXPECT_EQ(rows->value("name").toString(), QStringLiteral("имя 1"));
    rows->next();
    EXPECT_EQ(connection->openQuery("SELECT 7")->value(0).toInt(), 7); // meanwhile
    QList<int> seen;
    for (; !rows->eof(); rows->next())
        seen << rows->value("n").toInt();
    EXPECT_EQ(seen, (QList<int>{2, 3, 4, 5}));
    // A forward-only result cannot go back, so first() throws EError.
    EXPECT_THROW(rows->first(), EError);

    // 100000 rows are started, and the result is dropped after one row; the next query on the
    // connection must still answer.
    auto abandoned = connection->openForwardQuery("SELECT g FROM generate_series(1, 100000) g");
    abandoned->next();
    abandoned.reset();
    EXPECT_EQ(connection->openQuery("SELECT 8")->value(0).toInt(), 8);
    // A result with no rows is empty but still has its one column.
    auto none = connection->openForwardQuery("SELECT 1 AS one WHERE false");
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(none->fieldCount(), 1);

    TMemoryData data;
    db->loadQuery(data, "SELECT 1 AS n");
    try {
        // The error comes at row 3000 of 5000. loadQuery throws 22012, division by zero, and data
        // is left with no records at all: neither the rows before the error nor the earlier single
        // row stay.
        db->loadQuery(data, "SELECT g AS n, 1 / (g - 3000) AS q FROM generate_series(1, 5000) g");
        ADD_FAILURE() << "a division by zero among the rows was not reported";
    } catch (const EDBException& e) {
        EXPECT_EQ(e.code(), "22012") << e.message().toStdString();
    }
    EXPECT_EQ(data.recordCount(), 0);
    db->loadQuery(data, "SELECT g AS n FROM generate_series(1, 3) g");
    EXPECT_EQ(data.recordCount(), 3);
}

// Inside a transaction a result is read whole: each statement there runs behind its savepoint.
TEST_F(PostgresDataAccess, AResultInsideATransactionIsReadWhole) {
    const auto connection = openProgramConnection();
    connection->beginTransaction();
    auto rows = connection->openForwardQuery("SELECT g FROM generate_series(1, 3) g");
    // Inside a transaction the result is read whole, so it is not forward-only and can still be
    // read after the commit.
    EXPECT_FALSE(rows->forwardOnly());
    // The failing statement throws, but because it ran behind its savepoint the transaction stays
    // usable.
    EXPECT_THROW(connection->openForwardQuery("SELECT 1 / 0"), EDBException);
    EXPECT_EQ(connection->openQuery("SELECT 5")->value(0).toInt(), 5); // the transaction goes on
    connection->commit();
    int count = 0;
    for (; !rows->eof(); rows->next())
        ++count;
    EXPECT_EQ(count, 3);
}

// A result still arriving stops when cancelled from another thread: next() reports it, and the
// connection works on. (Rows wider than the server's output buffer are sent as they are made.)
TEST_F(PostgresDataAccess, AResultArrivingIsStoppedByACancel) {
    TPgConnection connection;
    connection.setConnectionString(programConnectionString());
    connection.setLogin(server().user, QString());
    connection.open();
    // Each row carries 20000 bytes, and every row after the first sleeps 50 ms. The rows therefore
    // arrive slowly and the cancel after 300 ms lands in the middle of the result.
    auto rows = connection.openForwardQuery("SELECT g, repeat('x', 20000) AS pad, CASE WHEN g > 1 THEN "
                                            "pg_sleep(0.05) END AS pause FROM generate_series(1, 200) g");
    ASSERT_FALSE(rows->eof());
    std::thread canceller([&connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    int read = 0;
    try {
        for (; !rows->eof(); rows->next())
            ++read;
        ADD_FAILURE() << "the result was read to its end";
    } catch (const EDBException& e) {
        EXPECT_EQ(e.code(), "57014") << e.message().toStdString();
    }
    canceller.join();
    // More than one row but fewer than all 200 shows that rows were read as they came and that the
    // cancel stopped the rest.
    EXPECT_GT(read, 1);
    EXPECT_LT(read, 200);
    EXPECT_LT(clock.elapsed(), 5000);
    // After the error the result reports eof, and dropping it leaves the connection free for the
    // next query.
    EXPECT_TRUE(rows->eof());
    rows.reset();
    EXPECT_EQ(connection.openQuery("SELECT 6")->value(0).toInt(), 6);
}

// A statement with a character 0 in it is refused before anything goes to the server, which would
// otherwise run it cut at that character.
TEST_F(PostgresDataAccess, AStatementWithACharacterZeroIsNotSent) {
    // The text after the zero character includes a DELETE, so a check that the table is still
    // empty shows nothing was sent.
    const QString cut = QStringLiteral("INSERT INTO SpheresGMK (Code, fName) VALUES ('01', 'a')") + QChar(0) +
                        QStringLiteral("; DELETE FROM SpheresGMK");
    try {
        db->runSQL(cut);
        FAIL() << "the statement was sent";
    } catch (const EDBException& e) {
        // The refusal comes from the program, with its own message, before anything reaches the
        // server.
        EXPECT_TRUE(e.message().contains(QStringLiteral("символ с кодом 0"))) << e.message().toStdString();
    }
    EXPECT_THROW(db->openForwardQuery(QStringLiteral("SELECT 1") + QChar(0)), EDBException);
    // The count is 0, so even the INSERT before the zero character never ran.
    EXPECT_EQ(db->scalarQuery("SELECT count(*) FROM SpheresGMK").toInt(), 0);
}

// Bytes read forward in the server's binary form come whole and unchanged, with the text and
// number columns beside them, read as they would be in text form; nulls stay null.
TEST_F(PostgresDataAccess, ABytesQueryReadsEveryColumnAsTheTextFormWould) {
    const QString sql =
        "SELECT g AS Piece, 'файл ' || g AS FileName, g::int2 AS Small, g::int8 AS Big, g > 1 AS "
        "Flag, decode(repeat('00ff5c78', g), 'hex') AS Chunk, NULL::bytea AS Nothing "
        "FROM generate_series(1, 3) g";
    auto rowsOf = [](std::unique_ptr<TDbQuery> query) {
        QList<QVariantList> rows;
        for (; !query->eof(); query->next()) {
            QVariantList row;
            for (int i = 0; i < query->fieldCount(); ++i)
                row << query->value(i);
            rows << row;
        }
        return rows;
    };
    const QList<QVariantList> text = rowsOf(db->openForwardQuery(sql));
    const QList<QVariantList> bytes = rowsOf(db->openForwardBytesQuery(sql));
    ASSERT_EQ(bytes.size(), 3);
    // Every column read through the binary-form query must equal its value from the text-form
    // query, row by row.
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(bytes[2][5].toByteArray(), QByteArray::fromHex("00ff5c7800ff5c7800ff5c78"));
    EXPECT_EQ(bytes[1][1].toString(), "файл 2");
    // The NULL bytea column stays an invalid value and does not become an empty array.
    EXPECT_FALSE(bytes[0][6].isValid());
}

// A refusal raised inside a server procedure reaches the user as the server's words alone: where in
// the procedure it happened goes to the day's log, not into the message.
TEST_F(PostgresDataAccess, AProceduresRefusalLeavesItsPlaceInTheLog) {
    try {
        // ORTA-Метрологи already exists in the test database, so sp_addrole refuses it.
        db->runSQL("SELECT sp_addrole('ORTA-Метрологи')");
        ADD_FAILURE() << "an existing role was added again";
    } catch (const EDBException& e) {
        EXPECT_TRUE(e.message().contains("already exists in the current database"))
            << e.message().toStdString();
        // The user's message carries the server's text but not the CONTEXT part that names the
        // place in the procedure.
        EXPECT_FALSE(e.message().contains("CONTEXT")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("PL/pgSQL")) << e.message().toStdString();
    }
    QFile log(TLogging::fileName(TLogging::Daily));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The place inside the procedure that the message leaves out must be found in the day's log
    // file.
    EXPECT_TRUE(log.readAll().contains("PL/pgSQL function"));
}
