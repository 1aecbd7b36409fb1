#pragma once

#include <QString>
#include <vector>

class TField;
class TMemoryData;

// Typed input into the fields of a record set, as the grids and editors take it.

// Text input of numeric fields: empty text clears the field; a bad number shows the error box and
// cancels the input with the silent abort, the field keeping its value.
void setFloatFromText(TField& field, const QString& text);
void setIntegerFromText(TField& field, const QString& text);

// The first required field without a value: error box, focus to its control, false.
bool checkRequiredFields(TMemoryData& dataSet);

struct TSortMark {
    QString fieldName;
    bool descending = false;
};
// The memory table sorted by the grid's sort-marked columns, in marking order ("NAME,CODE DESC").
void gridSortToTable(TMemoryData* table, const std::vector<TSortMark>& marks);
