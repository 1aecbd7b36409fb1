/*
 * Turns typed text into field values, checks a form before saving, and applies grid sort marks to
 * a table. Each setter clears the field on empty text. Otherwise it stores the parsed number, or
 * it shows an error naming the field and throws EAbort to abandon the calling edit.
 */
#include "FieldInput.h"

#include "EAbort.h"
#include "OrtaUtils.h"
#include "TMemoryData.h"
#include "TextHelpers.h"

namespace {

// A form has many boxes: the message says which one holds what cannot be a number.
QString whereTyped(const TField& field, const QString& text) {
    return QStringLiteral("\n\nПоле \"") + field.displayLabel() + QStringLiteral("\": \"") + text +
           QStringLiteral("\".");
}

} // namespace

void setFloatFromText(TField& field, const QString& text) {
    if (text.isEmpty()) {
        field.clear();
        return;
    }
    double value = 0;
    if (!tryStrToFloat(text, value)) {
        errorBox(QStringLiteral("Ошибка при вводе числового значения") + whereTyped(field, text));
        throw EAbort();
    }
    field.setValue(value);
}

void setIntegerFromText(TField& field, const QString& text) {
    if (text.isEmpty()) {
        field.clear();
        return;
    }
    qint32 value = 0;
    if (!tryStrToInt(text, value)) {
        errorBox(QStringLiteral("Ошибка при вводе целочисленного значения") + whereTyped(field, text));
        throw EAbort();
    }
    field.setValue(value);
}

bool checkRequiredFields(TMemoryData& dataSet) {
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField* field = dataSet.field(i);
        // Fields are checked in field order. The first required null field gets focus and false is
        // returned, so only one problem is reported per call.
        if (field->required && field->isNull()) {
            errorBox(QStringLiteral("Поле \"") + field->displayLabel() +
                     QStringLiteral("\" должно быть заполненно!"));
            field->focusControl();
            return false;
        }
    }
    return true;
}

void gridSortToTable(TMemoryData* table, const std::vector<TSortMark>& marks) {
    // Without marks or an active table the current sort order is kept.
    if (marks.empty() || !table || !table->active())
        return;
    TBusyCursor busy;
    QString order;
    // For example, marks Name and Date descending build ",Name,Date DESC", and mid(1) drops the
    // leading comma.
    for (const TSortMark& mark : marks)
        order += QLatin1Char(',') + mark.fieldName + (mark.descending ? QStringLiteral(" DESC") : QString());
    table->setSortOrder(order.mid(1));
}
