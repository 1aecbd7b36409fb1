/*
 * Shared helpers: message boxes routed through TUserInteraction, error text taken from exceptions,
 * installation and temp paths, typed numbers parsed into fields, a check for required fields, and
 * grid sort marks applied to a table.
 */
#include "OrtaUtils.h"

#include "EAbort.h"
#include "EDBException.h"
#include "EError.h"
#include "TMemoryData.h"
#include "TOrtaSettings.h"
#include "TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString applicationTitle() {
    return QStringLiteral("АРМ Администратора");
}

int messageBox(const QString& text, TMessageKind kind, int buttons) {
    return TUserInteraction::instance().messageBox(text, kind, buttons);
}

int errorBox(const QString& text, int buttons) {
    return messageBox(text, TMessageKind::Error, buttons);
}

int warningBox(const QString& text, int buttons) {
    return messageBox(text, TMessageKind::Warning, buttons);
}

int infoBox(const QString& text) {
    return messageBox(text, TMessageKind::Information, TMsgButtons::Ok);
}

int questionBox(const QString& text, int buttons) {
    return messageBox(text, TMessageKind::Question, buttons);
}

QString errorMessage(const std::exception& error) {
    // EError gives its own message; any other exception gives what(), read as UTF-8.
    if (const auto* own = dynamic_cast<const EError*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString failureText(const std::exception& error) {
    const QString message = errorMessage(error);
    // The server's and the driver's words; the program's own database texts are Russian already.
    const bool russian = !message.isEmpty() && message.at(0).script() == QChar::Script_Cyrillic;
    if (russian || !dynamic_cast<const EDBException*>(&error))
        return message;
    return QStringLiteral("Операция не выполнена: сервер базы данных отказал.\n\n") + message;
}

int errorBoxWith(const QString& text, const std::exception& error) {
    return errorBox(text + QStringLiteral("\n\n") + errorMessage(error));
}

QString installPath() {
    return TOrtaSettings::path();
}

QString exeFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString tempPath() {
    QString path = QDir::toNativeSeparators(QDir::tempPath());
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    // The path always ends in a separator and is cut to 260 characters.
    return path.left(260);
}

namespace {

// A form has many boxes: the message says which one holds what cannot be a number.
QString whereTyped(const TField& field, const QString& text) {
    return QStringLiteral("\n\nПоле \"") + field.displayLabel() + QStringLiteral("\": \"") + text +
           QStringLiteral("\".");
}

} // namespace

void setFloatFromText(TField& field, const QString& text) {
    // Empty text makes the field null instead of an error.
    if (text.isEmpty()) {
        field.clear();
        return;
    }
    double value = 0;
    if (!tryStrToFloat(text, value)) {
        errorBox(QStringLiteral("Ошибка при вводе числового значения") + whereTyped(field, text));
        // After the box names the field and the text, EAbort stops the caller's whole operation.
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
    // Stops at the first required field that is null: it shows the error, focuses that field's
    // control and returns false.
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField* field = dataSet.field(i);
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
    if (marks.empty() || !table || !table->active())
        return;
    TBusyCursor busy;
    QString order;
    for (const TSortMark& mark : marks)
        order += QLatin1Char(',') + mark.fieldName + (mark.descending ? QStringLiteral(" DESC") : QString());
    table->setSortOrder(order.mid(1));
}
