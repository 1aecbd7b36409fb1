/*
 * Provides the default save hooks, which accept every save, and the helpers editors use to write
 * their controls into a record.
 */
#include "TFrExtraAbstract.h"

#include "EAbort.h"
#include "OrtaUtils.h"
#include "TField.h"

bool TFrExtraAbstract::AfterSave(TATreeDataCollectionItem*) {
    return true;
}

bool TFrExtraAbstract::BeforeSave(TATreeDataCollectionItem*) {
    return true;
}

void TFrExtraAbstract::done(int result) {
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QDialog::done(result);
}

void TFrExtraAbstract::writeText(TField* field, const QString& text) {
    if (field && field->asString() != text)
        field->setText(text);
}

bool TFrExtraAbstract::writeRecord(const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const EAbort&) {
        return false; // the field has told the user
    } catch (const std::exception& e) {
        // Any other error is shown with failureText, and false lets the caller stop the save.
        errorBox(failureText(e));
        return false;
    }
}
