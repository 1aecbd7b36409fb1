/*
 * Declares the SQL Server connection built on QODBC: each instance owns one named Qt SQL
 * registration and tracks whether it has begun a transaction.
 */
#pragma once

#include "EDBException.h"
#include "TDbConnection.h"

#include <QSqlDatabase>

class QSqlError;
class QSqlRecord;

// The connection to SQL Server through Qt SQL's ODBC driver and FreeTDS.
class TQtSqlConnection : public TDbConnection {
public:
    TQtSqlConnection();
    ~TQtSqlConnection() override;

    void open() override;
    void close() override;
    bool isOpen() const override;
    std::unique_ptr<TDbQuery> openQuery(const QString& sql) override;
    qint64 execute(const QString& sql) override;
    qint64 executeWithValues(const QString& sql, const QVariantList& values) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_inTransaction; }

    // Static and public, so any QSqlError can become an EDBException without closing a connection,
    // unlike failure.
    static EDBException toException(const QSqlError& error);

private:
    QSqlDatabase database() const;
    EDBException failure(const QSqlError& error);
    void configureOdbc(QSqlDatabase& db) const;

    // The Qt connection name under which this object's QSqlDatabase is registered.
    QString m_name;
    // Set by beginTransaction; cleared by commit, rollback and close.
    bool m_inTransaction = false;
};
