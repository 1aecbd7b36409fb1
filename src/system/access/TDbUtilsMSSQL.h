/*
 * Declares the SQL Server dialect of TDbUtilsClass, where each override returns SQL text or
 * statement lists in this server's syntax. Most members only build strings.
 * insertReturningIdentity also runs its batch through the inherited scalarQuery. The constructor
 * sets the inherited writeHint to a row-lock table hint.
 */
#pragma once

#include "TDbUtilsClass.h"

// Microsoft SQL Server: the workstation's statements to the letter.
class TDbUtilsMSSQL : public TDbUtilsClass {
public:
    TDbUtilsMSSQL();

    TDbProvider provider() const override { return TDbProvider::SqlServer; }
    QString dateLiteral(const QDateTime& date) const override;
    QString dateOnly(const QString& expr) const override;
    QString dateTimeLiteral(const QDateTime& value) const override;
    QString addMonthsToNow(int months) const override;
    QString yearsUntilNow(const QString& expr) const override;
    QString currentDate() const override { return QStringLiteral("GetDate()"); }
    void parametersSelect(QStringList* lines) const override;
    QStringList parameterColumn(const QString& kind) const override;
    QString toVarchar(const QString& expr, int length) const override;
    QString memoLiteral(const QString& text) const override;
    QString binaryLiteral(const QByteArray& bytes) const override;
    QString quoteIdentifier(const QString& name) const override;
    QString likeCondition(const QString& column, const QString& pattern) const override;
    QString databaseRolesQuery() const override;
    // String values are prefixed with N so they reach the server as Unicode. An empty parameter
    // name makes the argument positional.
    QString procedureCall(const QString& name,
                          const QList<QPair<QString, QVariant>>& arguments) const override;
    QStringList permissionStatement(bool grant, const QString& action, const QString& table,
                                    const QString& column, const QString& grantee) const override;
    QString sqlType(const QString& type) const override;
    QString withoutRows(const QString& select) const override;
    // Returns its input unchanged. withoutRows instead inserts "top 0" after the first "select".
    QString topZero(const QString& select) const override { return select; }
    QString execText(const QString& exec) const override { return exec; }
    QString statementEnd() const override { return {}; }
    // Joins the statements with CRLF and appends SELECT SCOPE_IDENTITY(), all as one batch.
    // keyColumn is ignored.
    int insertReturningIdentity(const QStringList& statements, const QString& keyColumn) override;
    QString lockingSelect(const QString& columns, const QString& table,
                          const QString& condition) const override;
    QStringList noWaitUpdate(const QString& table, const QString& assignments,
                             const QString& condition) const override;
    // Login failure is matched by code 18456 or by the message text. Any code not listed maps to
    // Other.
    TDbErrorKind classifyError(const EDBException& error) const override;
    QString contextInfoQuery(const QString& text) const override;
    QString columnPermissionsQuery(const QStringList& tables) const override;
    QString compatibilityQuery(int major, int minor, int release, int build) const override;

protected:
    // LOCK_TIMEOUT 0 makes the UPDLOCK select fail at once on a held row instead of waiting. -1
    // then restores unlimited waiting.
    LockStatements lockStatements(int id, const QString& table) const override;
    QString uniqueIdQuery(const QString& table) const override;
    QString textPointer(const QString& keyColumn, const QString& column) const override;
    QString updateTextStatement() const override;
    qint64 maxDocumentSize() const override;
};
