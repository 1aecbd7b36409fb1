/*
 * Keeps the program's single connection in a static instance and creates a TProviderConnection for
 * it on first use. The provider and registry lookups read the settings store.
 */
#include "TdmDataBase.h"

#include "EDBException.h"
#include "TOrtaSettings.h"
#include "TProviderConnection.h"

TdmDataBase& TdmDataBase::instance() {
    // A function-local static is built once, on the first call, and C++ makes that construction
    // thread-safe.
    static TdmDataBase dmDataBase;
    return dmDataBase;
}

TDbConnection& TdmDataBase::adoOrtaDatabase() {
    // A connection installed by setConnection is used instead of creating one.
    if (!m_connection)
        m_connection = std::make_unique<TProviderConnection>();
    return *m_connection;
}

void TdmDataBase::setConnection(std::unique_ptr<TDbConnection> connection) {
    m_connection = std::move(connection);
}

TDbProvider TdmDataBase::provider() {
    // For example, postgresql in any letter case selects PostgreSQL; every other value selects
    // SqlServer.
    return TOrtaSettings::provider().compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0
               ? TDbProvider::PostgreSQL
               : TDbProvider::SqlServer;
}

QString TdmDataBase::registryServer(bool machineOnly) {
    return TOrtaSettings::server(machineOnly);
}

QString TdmDataBase::registryDbName(bool machineOnly) {
    return TOrtaSettings::dbName(machineOnly);
}

void TdmDataBase::rollbackIfActive() {
    TDbConnection& connection = adoOrtaDatabase();
    // Without an open transaction nothing is sent to the server.
    if (!connection.inTransaction())
        return;
    try {
        connection.rollback();
    } catch (const EDBException&) {
    }
}
