/*
 * Holds the server-independent half of TDbUtilsClass; the server-specific SQL comes from the pure
 * virtual members of the subclass that create picks, TDbUtilsPostgres or TDbUtilsMSSQL. One
 * instance lives in a function-local slot, which getInstance fills on first use from the
 * configured provider and setInstance replaces. Query helpers open the main connection on demand
 * and return owned TDbQuery cursors. Loading a TMemoryData first copies a result's columns into
 * fields under unique names, then appends rows matched by name, with display updates suspended.
 * Statement builders turn field values into SQL literals and assemble INSERT and UPDATE text from
 * lists of name=literal entries.
 */
#include "TDbUtilsClass.h"

#include "EError.h"
#include "TDbUtilsMSSQL.h"
#include "TDbUtilsPostgres.h"
#include "TMemoryData.h"
#include "TextHelpers.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// getInstance and setInstance share this slot. It stays empty until the first getInstance call or
// a setInstance call.
std::unique_ptr<TDbUtilsClass>& instanceSlot() {
    static std::unique_ptr<TDbUtilsClass> instance;
    return instance;
}

// Record-set field type of a result column; no type for columns the record set cannot hold.
std::optional<TFieldType> targetType(TSourceFieldType type, bool keepSourceKinds) {
    // loadFromDataSet passes keepSourceKinds false and so flattens WideString and AutoInc at once.
    // copyQueryStructure passes true and flattens them afterwards through plainFieldTypes. Types
    // that reach default get no field, so their column is dropped from the record set.
    switch (type) {
    case TSourceFieldType::WideString:
        return keepSourceKinds ? TFieldType::WideString : TFieldType::String;
    case TSourceFieldType::String:
    case TSourceFieldType::FixedChar:
        return TFieldType::String;
    case TSourceFieldType::AutoInc:
        return keepSourceKinds ? TFieldType::AutoInc : TFieldType::Integer;
    case TSourceFieldType::SmallInt:
    case TSourceFieldType::Integer:
    case TSourceFieldType::Word:
    case TSourceFieldType::LargeInt:
        return TFieldType::Integer;
    case TSourceFieldType::Float:
        return TFieldType::Float;
    case TSourceFieldType::Memo:
    case TSourceFieldType::FmtMemo:
        return TFieldType::Memo;
    case TSourceFieldType::Date:
    case TSourceFieldType::Time:
    case TSourceFieldType::DateTime:
        return TFieldType::DateTime;
    case TSourceFieldType::Currency:
        return TFieldType::Currency;
    case TSourceFieldType::Boolean:
        return TFieldType::Boolean;
    default:
        return std::nullopt;
    }
}

// The result's column names made unique: a second "NAME" becomes "NAME_1", a third "NAME_2", as
// the record sets the program was written against name them, so that such a result still loads.
QStringList uniqueColumnNames(const TDbQuery& source) {
    QStringList names;
    QSet<QString> taken;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const QString name = source.field(i).name;
        QString unique = name;
        // The comparison is upper-cased, so "Id" and "ID" collide. For the columns A, A_1, A, the
        // third A skips A (taken) and A_1 (taken) and becomes A_2.
        for (int n = 1; taken.contains(unique.toUpper()); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        taken.insert(unique.toUpper());
        names << unique;
    }
    return names;
}

// Field names are looked up ignoring letter case.
int indexOfName(const QStringList& names, const QString& name) {
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void copyStructure(TMemoryData& target, const TDbQuery& source, bool keepSourceKinds) {
    target.close();
    target.clearFields();
    const QStringList names = uniqueColumnNames(source);
    for (int i = 0; i < source.fieldCount(); ++i) {
        const TSourceField& f = source.field(i);
        // Only types that isStringType accepts carry the column's size; every other type gets 0.
        if (const auto type = targetType(f.type, keepSourceKinds))
            target.addField(names.at(i), *type, isStringType(*type) ? f.size : 0);
    }
}

// Appends every row of source from its first to the open target, in one pass, matching columns by
// name; a source that can go back is left where it stood. Should the rows fail half-way (a forward
// result meets an error), the target is left empty rather than holding a part that looks whole.
void copyRows(TMemoryData& target, TDbQuery& source) {
    // The position is taken before first() moves the cursor, so that a result which can go back is
    // restored at the end.
    const int remembered = source.position();
    source.first();
    // For an empty result the target stays open with no rows, and no column mapping is built.
    if (source.eof())
        return;
    // The same unique names as copyStructure used, so a renamed duplicate such as NAME_1 still
    // finds its column.
    const QStringList names = uniqueColumnNames(source);
    std::vector<int> sourceColumn;
    // Only data fields get an entry, so index k in readRow counts data fields alone; calculated or
    // lookup fields are skipped. A data field with no same-named column maps to -1 and stays
    // unset.
    for (int i = 0; i < target.fieldCount(); ++i) {
        if (target.field(i)->fieldKind() == TFieldKind::Data)
            sourceColumn.push_back(indexOfName(names, target.field(i)->fieldName()));
    }
    try {
        // The callback writes one row and advances on each call, and returns false at eof to end
        // the append.
        target.appendRecords([&source, &sourceColumn](TRecordWriter& writer) {
            if (source.eof())
                return false;
            source.readRow(sourceColumn, writer);
            source.next();
            return true;
        });
    } catch (...) {
        // The table is emptied only if it is still open, and the original exception is then
        // rethrown.
        if (target.active())
            target.emptyTable();
        throw;
    }
    // A forward result cannot seek, so it is left at its end.
    if (!source.forwardOnly())
        source.setPosition(remembered);
}

// Display updates stay suspended for the scope, however it is left.
class ControlsDisabled {
public:
    // Every enableControls matches a disableControls, including when an exception leaves the
    // scope.
    explicit ControlsDisabled(TMemoryData& data) : m_data(data) { m_data.disableControls(); }
    ~ControlsDisabled() { m_data.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    TMemoryData& m_data;
};

// Every line is followed by CRLF, including the last: ["a","b"] gives "a\r\nb\r\n".
QString joinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

// Names separated by commas or blanks; a name in double quotes may hold either ("" is a quote).
QStringList commaTextNames(const QString& text) {
    // Any character up to a space, control characters included, counts as a blank. For the text a,
    // "b,c" d the result is a, b,c and d. Two commas in a row give an empty name, and a quoted
    // pair of quotes such as """" gives a single quote.
    QStringList names;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString name;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i).unicode() > ' ')
                name += text.at(i++);
        }
        names << name;
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
        }
    }
    return names;
}

QString normalizeLineBreaks(QString text) {
    // "\r\n" comes first in the alternation so an existing CRLF is matched whole and not turned
    // into two breaks; a lone CR or LF becomes CRLF.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.replace(lineBreak, QStringLiteral("\r\n"));
}

// General format, up to 15 significant digits, a point for the decimal separator.
QString floatText(double value) {
    // Text without an exponent is returned as it is, for example 0.5. Otherwise the exponent loses
    // its plus sign and leading zeros and takes a capital E: 1e-05 becomes 1E-5 and 1.5e+20
    // becomes 1.5E20.
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    exponent.remove(0,
                    exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+')) ? 1 : 0);
    // At least one exponent digit is kept, so a zero exponent stays "0".
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

} // namespace

TDbUtilsClass::~TDbUtilsClass() = default;

std::unique_ptr<TDbUtilsClass> TDbUtilsClass::create(TDbProvider provider) {
    std::unique_ptr<TDbUtilsClass> result;
    // Every provider other than PostgreSQL gets TDbUtilsMSSQL.
    if (provider == TDbProvider::PostgreSQL)
        result = std::make_unique<TDbUtilsPostgres>();
    else
        result = std::make_unique<TDbUtilsMSSQL>();
    return result;
}

TDbUtilsClass* TDbUtilsClass::getInstance() {
    auto& slot = instanceSlot();
    // The provider is read only when the slot is empty. A later change of provider takes effect
    // only after setInstance(nullptr).
    if (!slot)
        slot = create(TdmDataBase::provider());
    return slot.get();
}

void TDbUtilsClass::setInstance(std::unique_ptr<TDbUtilsClass> instance) {
    instanceSlot() = std::move(instance);
}

QString TDbUtilsClass::connectionString() {
    // Builds the string from the provider, database name and server that TdmDataBase reports, then
    // adds fixed options; it carries no user or password.
    const bool postgres = TdmDataBase::provider() == TDbProvider::PostgreSQL;
    return QStringLiteral("APP=Lumbrex;Provider=") +
           (postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLOLEDB.1")) +
           QStringLiteral(";Persist Security Info=True;Initial Catalog=") +
           TdmDataBase::registryDbName(false) + QStringLiteral(";") + QStringLiteral("Data Source=") +
           TdmDataBase::registryServer(false) +
           QStringLiteral(
               ";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;Use Encryption for "
               "Data=False;Tag with column collation when possible=False");
}

// ---- queries ----

void TDbUtilsClass::connectMain(const char* operation) {
    TDbConnection& connection = mainConnection();
    // An already open connection is used as it is.
    if (connection.isOpen())
        return;
    try {
        connection.open();
    } catch (...) {
        // Any failure to open surfaces only as this EError naming the operation; the original
        // exception is not passed on.
        throw EError(QStringLiteral("db.TDBUtilsClass.%1() Cannot connect to the database")
                         .arg(QLatin1String(operation)));
    }
}

std::unique_ptr<TDbQuery> TDbUtilsClass::openQuery(const QString& sql) {
    connectMain("openQuery");
    return mainConnection().openQuery(sql);
}

std::unique_ptr<TDbQuery> TDbUtilsClass::openQuery(const QStringList& lines) {
    return openQuery(joinLines(lines));
}

std::unique_ptr<TDbQuery> TDbUtilsClass::openForwardQuery(const QString& sql) {
    // The forward variants report a failed connect under the name openQuery as well.
    connectMain("openQuery");
    return mainConnection().openForwardQuery(sql);
}

std::unique_ptr<TDbQuery> TDbUtilsClass::openForwardBytesQuery(const QString& sql) {
    connectMain("openQuery");
    return mainConnection().openForwardBytesQuery(sql);
}

std::unique_ptr<TDbQuery> TDbUtilsClass::openQueryOn(const QString& sql, TDbConnection* connection) {
    // A null connection means the main one. Unlike openQuery, this does not call connectMain, so
    // the connection used must already be open.
    return (connection ? *connection : mainConnection()).openQuery(sql);
}

qint64 TDbUtilsClass::runSQL(const QString& sql) {
    connectMain("runSQL");
    return mainConnection().execute(sql);
}

qint64 TDbUtilsClass::runSQL(const QStringList& lines) {
    return runSQL(joinLines(lines));
}

void TDbUtilsClass::runInTrips(const QStringList& statements, qsizetype perTrip) {
    // Each statement gets statementEnd appended, and each trip is sent as one CRLF-joined text
    // through runSQL. With 250 statements and perTrip 100, the trips hold 100, 100 and 50.
    for (qsizetype first = 0; first < statements.size(); first += perTrip) {
        QStringList trip;
        for (const QString& sql : statements.mid(first, perTrip))
            trip << sql + statementEnd();
        runSQL(trip);
    }
}

qint64 TDbUtilsClass::runSQLOn(const QString& sql, TDbConnection* connection) {
    return (connection ? *connection : mainConnection()).execute(sql);
}

// Default for dialects without a piece statement: empty means the document is read whole.
QString TDbUtilsClass::documentPiecesQuery(int, qint64) const {
    return {};
}

// Default for servers that hide no rows: no record needs a substitute parent.
QHash<qint32, QVariant> TDbUtilsClass::visibleParents(const QString&) {
    return {};
}

QVariant TDbUtilsClass::scalarQuery(const QString& sql) {
    const std::unique_ptr<TDbQuery> query = openQuery(sql);
    // Returns a null QVariant when there is no row or no column; otherwise the first column of the
    // first row. The query is freed on return.
    if (query->eof() || query->fieldCount() == 0)
        return {};
    return query->value(0);
}

// ---- record sets ----

void TDbUtilsClass::loadFromDataSet(TMemoryData* target, TDbQuery* source) {
    // A null target or source leaves everything untouched.
    if (!target || !source)
        return;
    ControlsDisabled suspended(*target);
    copyStructure(*target, *source, false);
    target->open();
    copyRows(*target, *source);
}

void TDbUtilsClass::loadQuery(TMemoryData& target, const QString& sql) {
    // Handlers of a listened-to record set could send statements of their own between the rows.
    const std::unique_ptr<TDbQuery> query =
        target.hasRecordListeners() ? openQuery(sql) : openForwardQuery(sql);
    ControlsDisabled suspended(target);
    // Same types as loadFromDataSet, but reached through plainFieldTypes, which also clears every
    // field's readOnly flag.
    copyQueryStructure(target, *query);
    target.open();
    copyRows(target, *query);
}

void TDbUtilsClass::copyQueryStructure(TMemoryData& target, const TDbQuery& query) {
    ControlsDisabled suspended(target);
    copyStructure(target, query, true);
    plainFieldTypes(target);
}

void TDbUtilsClass::appendQueryRows(TMemoryData& target, TDbQuery& query) {
    ControlsDisabled suspended(target);
    copyRows(target, query);
}

void TDbUtilsClass::plainFieldTypes(TMemoryData& target) {
    // An AutoInc or WideString field is replaced through removeField and addField. Only its name,
    // size (String only), display width and label carry over to the Integer or String field. Rows
    // are matched by name later, so any change in field order does not matter to copyRows.
    for (int i = target.fieldCount() - 1; i >= 0; --i) {
        TField* field = target.field(i);
        field->readOnly = false;
        const TFieldType type = field->dataType();
        if (type != TFieldType::AutoInc && type != TFieldType::WideString)
            continue;
        const QString name = field->fieldName();
        const int size = field->size();
        const int width = field->displayWidth;
        const QString label = field->displayLabel();
        target.removeField(field);
        TField* plain =
            target.addField(name, type == TFieldType::AutoInc ? TFieldType::Integer : TFieldType::String,
                            type == TFieldType::AutoInc ? 0 : size);
        plain->displayWidth = width;
        plain->setDisplayLabel(label);
    }
}

void TDbUtilsClass::mergeRecord(TMemoryData& target, TDbQuery& source, const QString& keyField,
                                bool overrideReadOnly) {
    // An inactive target is ignored.
    if (!target.active())
        return;
    ControlsDisabled suspended(target);
    // Both flags are taken before locate moves the cursor. On an empty target both are usually
    // true, and first() wins below.
    const bool atBeginning = target.recNo() <= 1;
    const bool atEnd = target.isEmpty() || target.recNo() == target.recordCount();
    // An empty source changes nothing, but controls are still re-enabled when the guard ends.
    if (source.isEmpty())
        return;
    try {
        // A missing key column in source raises EDataSetError here, which reaches the catch below.
        // Without a match, a target positioned on its last record gets an append; any other
        // position gets an insert at the current record.
        if (target.locate(keyField, source.value(keyField)))
            target.edit();
        else if (atEnd)
            target.append();
        else
            target.insert();
        for (int i = target.fieldCount() - 1; i >= 0; --i) {
            TField* field = target.field(i);
            const int column = source.fieldIndex(field->fieldName());
            // Only data fields that have a same-named column in source are written; the rest keep
            // their values.
            if (column < 0 || field->fieldKind() != TFieldKind::Data)
                continue;
            if (overrideReadOnly && field->readOnly) {
                // readOnly is lifted only around the one setValue so the copy is accepted, then
                // set back.
                field->readOnly = false;
                field->setValue(source.value(column));
                field->readOnly = true;
            } else {
                field->setValue(source.value(column));
            }
        }
        target.post();
    } catch (...) {
        // The pending edit, append or insert is cancelled so the record set is not left in edit
        // state.
        if (target.isEditing())
            target.cancel();
        throw;
    }
    // With 10 records and the cursor on the 10th, atEnd holds, so the new row is appended and
    // last() shows it. From a middle record the cursor stays where post left it.
    if (atBeginning)
        target.first();
    else if (atEnd)
        target.last();
}

void TDbUtilsClass::refreshRecord(TMemoryData& table, const QString& sql, const QString& keyField,
                                  const QVariant& id) {
    const std::unique_ptr<TDbQuery> query = openQuery(sql);
    // No row means the record is gone on the server, so the local copy found by id is deleted as
    // well.
    if (query->isEmpty()) {
        if (table.active() && table.locate(keyField, id))
            table.deleteRecord();
        return;
    }
    // mergeRecord finds the row by the key value in the query's result, not by id, and leaves
    // read-only fields unchanged.
    mergeRecord(table, *query, keyField, false);
}

// ---- literals and builders ----

QString TDbUtilsClass::stringLiteral(const QString& text) {
    QString doubled = text;
    // Each single quote is doubled: it's becomes 'it''s'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString TDbUtilsClass::argumentLiteral(const QVariant& value) {
    // Integers are written bare and booleans as 1 or 0. Everything else, doubles and dates
    // included, is quoted as the text of toString.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return stringLiteral(value.toString());
    }
}

QString TDbUtilsClass::fieldLiteral(const TField& field) const {
    const QVariant value = field.value();
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    // Empty Memo text and empty Blob bytes also become NULL, like null values. Float and Currency
    // use floatText, and DateTime uses the dialect's literal.
    switch (field.dataType()) {
    case TFieldType::String:
    case TFieldType::WideString:
        return stringLiteral(value.toString());
    case TFieldType::Memo: {
        const QString text = value.toString();
        return text.isEmpty() ? QStringLiteral("NULL") : memoLiteral(text);
    }
    case TFieldType::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TFieldType::Float:
    case TFieldType::Currency:
        return floatText(value.toDouble());
    case TFieldType::DateTime:
        return dateTimeLiteral(value.toDateTime());
    case TFieldType::Blob: {
        const QByteArray bytes = value.toByteArray();
        return bytes.isEmpty() ? QStringLiteral("NULL") : binaryLiteral(bytes);
    }
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return value.toString();
    }
    // Reached for field types the switch does not list.
    return value.toString();
}

void TDbUtilsClass::fieldAssignments(QStringList& list, TMemoryData& record, const QString& excludeNames,
                                     bool skipReadOnly) const {
    // Entries go in from the last field to the first and are appended after what list already
    // holds. For fields A, B, C with exclude B, the new entries end as C=…, A=….
    for (int i = record.fieldCount() - 1; i >= 0; --i) {
        const TField* field = record.field(i);
        if (skipReadOnly && field->readOnly)
            continue;
        list << field->fieldName() + QLatin1Char('=') + fieldLiteral(*field);
    }
    // removeNames takes the first matching entry anywhere in list, so an entry that was there
    // before this call can be the one removed.
    removeNames(list, excludeNames);
}

void TDbUtilsClass::removeNames(QStringList& list, const QString& names) {
    const QStringList toRemove = commaTextNames(names);
    // Each name removes only the first entry whose text before the first "=" matches under
    // sameText. A name given twice removes two entries, and a name with no entry is ignored.
    for (qsizetype n = toRemove.size() - 1; n >= 0; --n) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (sameText(list.at(i).section(QLatin1Char('='), 0, 0), toRemove.at(n))) {
                list.removeAt(i);
                break;
            }
        }
    }
}

QString TDbUtilsClass::buildWriteSQL(QStringList& list, const QString& prefix, const QString& table,
                                     const QString& keyField, const QString& keyValue, bool isInsert) const {
    QStringList names;
    QStringList values;
    // Scanning backwards keeps removeAt from shifting entries that are still unvisited. Only
    // entries whose prefix before "." equals prefix are taken; with an empty prefix only
    // unprefixed entries are taken. Taken entries leave list, and the rest stay for another
    // table's call. An entry without "=" gets an empty value.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString& line = list.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString linePrefix = dot < 0 ? QString() : name.left(dot);
        const bool taken = prefix.isEmpty() ? linePrefix.isEmpty() : sameText(linePrefix, prefix);
        if (!taken)
            continue;
        names << (dot < 0 ? name : name.mid(dot + 1));
        values << (eq < 0 ? QString() : line.mid(eq + 1));
        list.removeAt(i);
    }
    // For list [T.A=1, B=2, T.C=3], prefix T, table X, key ID and keyValue 5, this gives INSERT
    // INTO X(+writeHint)( ID,A,C) select 5,1,3, and list keeps B=2. The key is added last and the
    // reversal puts it first.
    if (isInsert) {
        if (!keyField.isEmpty()) {
            names << keyField;
            values << keyValue;
        }
        std::reverse(names.begin(), names.end());
        std::reverse(values.begin(), values.end());
        return QStringLiteral("INSERT INTO ") + table + writeHint + QStringLiteral("( ") +
               names.join(QLatin1Char(',')) + QStringLiteral(")") + QStringLiteral(" select ") +
               values.join(QLatin1Char(','));
    }
    // UPDATE keeps the reverse scan order: the same list gives SET C=3, A=1 … WHERE ID=5. With an
    // empty keyField no WHERE is added.
    QStringList assignments;
    for (qsizetype i = 0; i < names.size(); ++i)
        assignments << names.at(i) + QLatin1Char('=') + values.at(i);
    QString text = QStringLiteral("UPDATE ") + table + writeHint + QStringLiteral(" SET ") +
                   QStringLiteral("\r\n") + normalizeLineBreaks(assignments.join(QStringLiteral(", "))) +
                   QStringLiteral("\r\n");
    if (!keyField.isEmpty())
        text += QStringLiteral(" WHERE ") + keyField + QLatin1Char('=') + keyValue + QStringLiteral("\r\n");
    return text;
}

int TDbUtilsClass::lockRecord(int id, const QString& table, TDbConnection* connection) {
    // The dialect supplies the three statements. after runs whether select fails or succeeds, but
    // not when before fails.
    const LockStatements statements = lockStatements(id, table);
    std::unique_ptr<TDbQuery> query;
    try {
        if (!statements.before.isEmpty())
            runSQLOn(statements.before, connection);
        try {
            query = openQueryOn(statements.select, connection);
        } catch (...) {
            if (!statements.after.isEmpty())
                runSQLOn(statements.after, connection);
            throw;
        }
        if (!statements.after.isEmpty())
            runSQLOn(statements.after, connection);
    } catch (const EDBException& e) {
        // Only a lock timeout becomes the answer 2. Any other server error, including one from
        // before or after, is raised as EError carrying the server's message, and a non-server
        // error as a generic EError.
        if (classifyError(e) == TDbErrorKind::LockTimeout)
            return 2;
        throw EError(QStringLiteral("Ошибка установки блокировки.\n\r\n\r%1").arg(e.message()));
    } catch (...) {
        throw EError(QStringLiteral("Ошибка установки блокировки паспорта."));
    }
    // A returned row means the lock is held (0); no row means the record is gone (1).
    return query->isEmpty() ? 1 : 0;
}

int TDbUtilsClass::newUniqueId(const QString& table) {
    connectMain("openQuery");
    // The value is read from the row a fresh result stands on.
    const std::unique_ptr<TDbQuery> query = mainConnection().openQuery(uniqueIdQuery(table));
    const QVariant returnValue = query->value(QStringLiteral("RETURN_VALUE"));
    // A missing RETURN_VALUE column raises EDataSetError from value(name) instead; a null or
    // negative value raises this EError.
    if (!returnValue.isValid() || returnValue.toInt() < 0)
        throw EError(QStringLiteral("Не удалось получить уникальный номер для таблицы \"") + table +
                     QStringLiteral("\""));
    return query->value(QStringLiteral("rnNewID")).toInt();
}

int TDbUtilsClass::lastIdentity() {
    // The text goes unchanged through scalarQuery on the main connection. No row or a null result
    // gives 0.
    return identityValue(scalarQuery(QStringLiteral("SELECT SCOPE_IDENTITY()")));
}

int TDbUtilsClass::identityValue(const QVariant& value) {
    bool ok = false;
    // Converting through double accepts numeric and numeric-text values and truncates toward zero:
    // 42.0 gives 42. An invalid value or non-numeric text gives 0.
    const double number = value.toDouble(&ok);
    return value.isValid() && ok ? int(number) : 0;
}
