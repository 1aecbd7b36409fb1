/*
 * Sends change statements to the database through TDbUtilsClass, or, when recording, appends their
 * text to m_recorded. exec and call only build the text and pass it to write, so they follow the
 * same switch.
 */
#include "TStatementSink.h"

#include "TDbConnection.h"
#include "TDbUtilsClass.h"
#include "TdmDataBase.h"

void TStatementSink::write(const QString& sql) {
    if (m_recording)
        m_recorded << sql;
    else
        TDbUtilsClass::getInstance()->runSQL(sql);
}

void TStatementSink::write(const QStringList& lines) {
    // The lines stay one recorded entry, and each line in it ends in CRLF.
    if (m_recording)
        m_recorded << lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    else
        TDbUtilsClass::getInstance()->runSQL(lines);
}

void TStatementSink::writeAll(const QStringList& statements) {
    if (m_recording) {
        m_recorded << statements;
        return;
    }
    if (statements.isEmpty())
        return;
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    // A transaction the caller already holds is left to the caller to commit or roll back.
    const bool own = !connection.inTransaction();
    try {
        if (own)
            connection.beginTransaction();
        TDbUtilsClass::getInstance()->runInTrips(statements);
        if (own)
            connection.commit();
    } catch (...) {
        if (own)
            TdmDataBase::instance().rollbackIfActive();
        throw;
    }
}

void TStatementSink::exec(const QString& sqlServerText) {
    write(TDbUtilsClass::getInstance()->execText(sqlServerText));
}

void TStatementSink::call(const QString& procedure, const QList<QPair<QString, QVariant>>& arguments) {
    write(TDbUtilsClass::getInstance()->procedureCall(procedure, arguments));
}
