/*
 * Compares the stored row of an edited record with the values the edit began with, and can then
 * rebase the edit onto that row. changedMeanwhile picks the row to read, which for a versioned
 * book is the live version of the record's entity. It locks and reads that row and fills both the
 * stored value pairs and the difference list. takeStoredAsBaseline works from those pairs, so it
 * is only meaningful after changedMeanwhile. The two calls share m_id and m_liveId, and the two
 * differing means a newer version exists.
 */
#include "TStoredRecordCheck.h"

#include "ERecordGone.h"
#include "TDbAttrCollection.h"
#include "TDbAttribute.h"
#include "TDbUtilsClass.h"
#include "TMemoryData.h"
#include "TextHelpers.h"

namespace {

// Two null or invalid values count as equal, and a null never equals a non-null. Otherwise
// QVariant equality decides.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    return a == b;
}

// Text for Difference entries; a null or invalid value shows as a fixed placeholder rather than as
// an empty string.
QString shown(const QVariant& value) {
    return !value.isValid() || value.isNull() ? QStringLiteral("(пусто)") : value.toString();
}

} // namespace

TStoredRecordCheck::TStoredRecordCheck(TDbAttrCollection& book, TMemoryData& record)
    : m_book(book), m_record(record) {}

bool TStoredRecordCheck::changedMeanwhile() {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const QString table = m_book.mainTableName();
    const QString key = m_book.keyFieldName();
    TField* keyField = m_record.fieldByName(key);
    // Both ids start at the key the record was loaded with (its old value, not anything typed).
    // newerVersion stays false unless the versioned branch finds another live row.
    m_id = m_liveId = m_record.oldValue(keyField).toInt();
    const QString ownRow = key + QLatin1Char('=') + QString::number(m_id);
    // A versioned book locks and reads its own row first. If that row is missing or marked
    // deleted, the lookup moves to the live version of the same entity.
    if (m_book.isMsul) {
        const auto own =
            db->openQuery(db->lockingSelect(QStringLiteral("ENTITY_ID, DELETION_ID"), table, ownRow));
        if (own->eof() || !own->value(QStringLiteral("DELETION_ID")).isNull()) {
            // Someone saved a newer version, or deleted the record: the live version decides. A book
            // read through a view of live versions no longer sees the superseded row at all.
            const QVariant entity = own->eof()
                                        ? m_record.oldValue(m_record.fieldByName(QStringLiteral("ENTITY_ID")))
                                        : own->value(QStringLiteral("ENTITY_ID"));
            // Without an entity there is no live version to look for, so the record counts as
            // gone.
            if (!entity.isValid() || entity.isNull())
                throw ERecordGone();
            const auto live = db->openQuery(
                db->lockingSelect(key, table,
                                  QStringLiteral("ENTITY_ID=") + QString::number(entity.toInt()) +
                                      QStringLiteral(" AND DELETION_ID IS NULL")));
            if (live->eof())
                throw ERecordGone();
            // Later reads use this id. For example, old id 10 superseded by id 15 gives m_liveId
            // 15 and newerVersion true.
            m_liveId = live->value(0).toInt();
        }
    } else if (db->openQuery(db->lockingSelect(key, table, ownRow))->eof()) {
        // For a book without versions, the locking select of the own row is both the lock and the
        // existence check.
        throw ERecordGone();
    }

    // This reads through the book's own select, so the columns carry record-set names, which the
    // loop below matches by fieldName.
    const auto stored = db->openQuery(
        m_book.sqlSelectWhere(table + QLatin1Char('.') + key + QLatin1Char('=') + QString::number(m_liveId)));
    if (stored->eof())
        throw ERecordGone();
    // Cleared so that a repeated call reports only the latest comparison.
    m_stored.clear();
    m_differences.clear();
    for (int i = 0; i < m_book.count(); ++i) {
        const TDbAttribute& a = *m_book.items(i);
        // Only plain data columns of the main table are compared. The key is skipped because it
        // differs for a newer version, and ENTITY_ID is skipped in versioned books.
        if (!sameText(a.tableName, table) || a.isCalculated() || a.isLookup() || sameText(a.name, key) ||
            (m_book.isMsul && sameText(a.name, QStringLiteral("ENTITY_ID"))))
            continue;
        TField* field = m_record.findField(a.fieldName());
        const int column = stored->fieldIndex(a.fieldName());
        // Columns the record set lacks, or the select did not return, are skipped without notice.
        if (!field || field->fieldKind() != TFieldKind::Data || column < 0)
            continue;
        const QVariant value = field->convert(stored->value(column));
        m_stored.emplace_back(field, value);
        // The test is against the old value, yet the entry shows the current, possibly typed,
        // value as mine.
        if (!sameValue(m_record.oldValue(field), value))
            m_differences.push_back({field->displayLabel(), shown(field->value()), shown(value)});
    }
    // A newer version counts as a change even when every compared column matches.
    return newerVersion() || !m_differences.empty();
}

void TStoredRecordCheck::takeStoredAsBaseline(bool keepOnlyMine) {
    for (const auto& [field, value] : m_stored) {
        // A field counts as the user's when its current value differs from the value the edit
        // began with.
        const bool mine = !sameValue(m_record.oldValue(field), field->value());
        if (keepOnlyMine && !mine)
            field->setValue(value);
        // The next changedMeanwhile compares against the stored value from now on. Without
        // keepOnlyMine, current values are left untouched.
        m_record.setOldValue(field, value);
    }
    // The key moves to the live id, so the save targets the live version and the next check starts
    // from it.
    if (newerVersion()) {
        TField* keyField = m_record.fieldByName(m_book.keyFieldName());
        keyField->setValue(m_liveId);
        m_record.setOldValue(keyField, m_liveId);
    }
}
