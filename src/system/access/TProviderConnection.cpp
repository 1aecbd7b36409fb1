/*
 * Wraps one concrete connection, chosen by open from the provider in the connection string, and
 * forwards statements and transaction calls to it. It keeps its own transaction flag beside the
 * inner connection's. Statements pass through inOpenTransaction, which refuses to run once the
 * connection carrying a begun transaction has closed or left that transaction. Otherwise they go
 * through current, which opens the connection on first use.
 */
#include "TProviderConnection.h"

#include "EDBException.h"
#include "TConnectionString.h"
#include "TPgConnection.h"
#include "TQtSqlConnection.h"

void TProviderConnection::open() {
    const bool postgres = TConnectionString::parse(connectionString()).isPostgres();
    // The concrete connection is rebuilt only when none exists or the provider has changed;
    // reopening with the same provider reuses the object.
    if (!m_connection || postgres != m_postgres) {
        m_connection.reset();
        if (postgres)
            m_connection = std::make_unique<TPgConnection>();
        else
            m_connection = std::make_unique<TQtSqlConnection>();
        m_postgres = postgres;
    }
    // The settings are handed over on every open, so a reused connection picks up any changes made
    // since.
    m_connection->setConnectionString(connectionString());
    m_connection->setLogin(userName(), password());
    m_connection->setSessionQuery(sessionQuery());
    m_connection->setCommandTimeout(commandTimeout());
    m_connection->open();
}

void TProviderConnection::close() {
    m_transaction = false;
    if (m_connection)
        m_connection->close();
}

bool TProviderConnection::isOpen() const {
    return m_connection && m_connection->isOpen();
}

bool TProviderConnection::inTransaction() const {
    return m_transaction;
}

bool TProviderConnection::transactionLost() const {
    // For example, after the inner connection closed itself on a dropped link, isOpen is false, so
    // a transaction begun here counts as lost.
    return m_transaction && !(m_connection && m_connection->isOpen() && m_connection->inTransaction());
}

TDbConnection& TProviderConnection::inOpenTransaction() {
    if (transactionLost())
        throw EDBException(
            QStringLiteral("Соединение с сервером потеряно, транзакция прервана: изменения не сохранены"),
            QStringLiteral("08006"));
    return current();
}

// A statement before the first opening opens, as a lost connection does.
TDbConnection& TProviderConnection::current() {
    if (!m_connection)
        open();
    return *m_connection;
}

std::unique_ptr<TDbQuery> TProviderConnection::openQuery(const QString& sql) {
    return inOpenTransaction().openQuery(sql);
}

std::unique_ptr<TDbQuery> TProviderConnection::openForwardQuery(const QString& sql) {
    return inOpenTransaction().openForwardQuery(sql);
}

std::unique_ptr<TDbQuery> TProviderConnection::openForwardBytesQuery(const QString& sql) {
    return inOpenTransaction().openForwardBytesQuery(sql);
}

qint64 TProviderConnection::execute(const QString& sql) {
    return inOpenTransaction().execute(sql);
}

qint64 TProviderConnection::executeWithValues(const QString& sql, const QVariantList& values) {
    return inOpenTransaction().executeWithValues(sql, values);
}

void TProviderConnection::beginTransaction() {
    if (!isOpen())
        open(); // the session settings of this connection go with the new one
    m_connection->beginTransaction();
    m_transaction = true;
}

void TProviderConnection::commit() {
    // The check comes before the flag is cleared, so a lost transaction raises and stays marked as
    // begun. After a passing check the flag is cleared first, so a commit that fails still ends
    // the transaction here.
    inOpenTransaction();
    m_transaction = false;
    current().commit();
}

// The server has undone a transaction whose connection it lost; there is nothing left to roll back.
void TProviderConnection::rollback() {
    const bool lost = transactionLost();
    // The flag is cleared even when the rollback below throws.
    m_transaction = false;
    if (!lost)
        current().rollback();
}
