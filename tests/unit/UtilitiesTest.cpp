/*
 * Tests the shared helpers against a scripted interaction service that answers message boxes from
 * a queue and records each message it is shown. The fixture holds one record in edit mode whose
 * display labels appear in the error texts. The tests cover text input into typed fields, which
 * rejects bad text by showing a message and throwing EAbort, and required-field checks. They also
 * cover grid sorting, install paths read from user and machine settings, and the text shown for a
 * failure.
 */
#include "EAbort.h"
#include "EDBException.h"
#include "EError.h"
#include "FieldInput.h"
#include "OrtaUtils.h"
#include "SettingsSandbox.h"
#include "TMemoryData.h"
#include "TScriptedInteraction.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class Utilities : public ::testing::Test {
protected:
    // The record is left in edit mode so that the input helpers can write its fields.
    void SetUp() override {
        data.addField("Count", TFieldType::Integer)->setDisplayLabel("Количество");
        data.addField("Price", TFieldType::Float)->setDisplayLabel("Цена");
        data.addField("Name", TFieldType::String, 20)->setDisplayLabel("Наименование");
        data.open();
        data.appendRecord({3, 1.5, "a"});
        data.edit();
    }

    TScriptedInteraction ui;
    TMemoryData data;
};

} // namespace

// Only the question takes a scripted answer. errorBox returns Ok without one. errorBoxWith puts a
// blank line between its own text and the error's message.
TEST_F(Utilities, MessageBoxesGoThroughTheServiceWithTheirKind) {
    ui.answers = {TMsgResult::No};
    EXPECT_EQ(questionBox("Удалить?", TMsgButtons::YesNo), TMsgResult::No);
    EXPECT_EQ(errorBox("ошибка"), TMsgResult::Ok);
    warningBox("внимание");
    infoBox("сведения");
    errorBoxWith(QStringLiteral("Не удалось подгрузить справочник."), EError("server says no"));
    ASSERT_EQ(ui.messages.size(), 5u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Question);
    EXPECT_EQ(ui.messages[0].buttons, TMsgButtons::YesNo);
    EXPECT_EQ(ui.messages[1].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[2].kind, TMessageKind::Warning);
    EXPECT_EQ(ui.messages[3].kind, TMessageKind::Information);
    EXPECT_EQ(ui.messages[4].text, QStringLiteral("Не удалось подгрузить справочник.\n\nserver says no"));
    EXPECT_EQ(applicationTitle(), QStringLiteral("АРМ Администратора"));
}

TEST_F(Utilities, IntegerInputRejectsBadTextAndKeepsTheOldValue) {
    TField& count = *data.fieldByName("Count");
    // Rejected text is reported with the field's display label and the text as typed, and the
    // field keeps 3.
    EXPECT_THROW(setIntegerFromText(count, "12a"), EAbort);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Ошибка при вводе целочисленного значения\n\nПоле "
                                                     "\"Количество\": \"12a\".")});
    EXPECT_EQ(count.asInteger(), 3);
    setIntegerFromText(count, "-7");
    EXPECT_EQ(count.asInteger(), -7);
    // Empty text clears the field to null instead of failing.
    setIntegerFromText(count, "");
    EXPECT_TRUE(count.isNull());
}

TEST_F(Utilities, FloatInputAcceptsTheDecimalComma) {
    TField& price = *data.fieldByName("Price");
    setFloatFromText(price, "2,75");
    EXPECT_DOUBLE_EQ(price.asFloat(), 2.75);
    // A second comma makes the text invalid, and the value stays at 2.75.
    EXPECT_THROW(setFloatFromText(price, "2,7,5"), EAbort);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral(
                              "Ошибка при вводе числового значения\n\nПоле \"Цена\": \"2,7,5\".")});
    EXPECT_DOUBLE_EQ(price.asFloat(), 2.75);
    // Once the hook is installed, setText goes through setFloatFromText, so empty text also gives
    // null there.
    price.onSetText = setFloatFromText; // as editors install it
    price.setText("");
    EXPECT_TRUE(price.isNull());
}

TEST_F(Utilities, CheckRequiredFieldsReportsOnlyTheFirstAndFocusesIt) {
    data.fieldByName("Count")->clear();
    data.fieldByName("Name")->clear();
    data.fieldByName("Name")->required = true;
    data.fieldByName("Count")->required = true;
    QSignalSpy focus(&data, &TMemoryData::focusControlRequested);
    // Both fields are empty, but only Count, which comes first in field order, is reported and
    // gets the focus request.
    EXPECT_FALSE(checkRequiredFields(data));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Поле \"Количество\" должно быть заполненно!")});
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).value<TField*>(), data.fieldByName("Count"));
    data.fieldByName("Count")->setValue(1);
    data.fieldByName("Name")->setValue("x");
    EXPECT_TRUE(checkRequiredFields(data));
}

TEST_F(Utilities, GridSortFollowsTheMarkedColumns) {
    data.post();
    data.appendRecord({1, 9.0, "b"});
    data.appendRecord({1, 2.0, "c"});
    gridSortToTable(&data, {});
    EXPECT_EQ(data.sortOrder(), QString());
    // The result is Count ascending, then Price descending. Both rows with Count 1 come first, b
    // (9.0) before c (2.0), then a. valueAt counts rows from 1.
    gridSortToTable(&data, {{"Count", false}, {"Price", true}});
    EXPECT_EQ(data.sortOrder(), "Count,Price DESC");
    EXPECT_EQ(data.valueAt(1, data.fieldByName("Name")).toString(), "b");
    EXPECT_EQ(data.valueAt(3, data.fieldByName("Name")).toString(), "a");
    // Only one of the two calls shows the busy state.
    EXPECT_EQ(ui.busyCalls, 1);
}

// A user setting wins over the machine setting, and with neither the path is empty.
TEST(UtilitiesSettings, InstallPathFromTheMachineWhenTheUserHasNone) {
    SettingsSandbox settings;
    EXPECT_EQ(installPath(), QString());
    settings.setMachine("path", "/opt/vantorel/");
    EXPECT_EQ(installPath(), "/opt/vantorel/");
    settings.setUser("path", "/home/u/vantorel/");
    EXPECT_EQ(installPath(), "/home/u/vantorel/");
    EXPECT_TRUE(tempPath().endsWith('/'));
    EXPECT_FALSE(exeFileName().isEmpty());
}

// Without an interaction service, a box is not answered silently and throws instead.
TEST(UserInteraction, WithoutAServiceNothingIsAnsweredForTheUser) {
    EXPECT_THROW(errorBox("x"), EError);
}

// Where no window names what failed, the server's words come after a Russian line; the program's
// own texts, already Russian, stay as they are.
TEST(FailureText, TheServersWordsFollowARussianLine) {
    EXPECT_EQ(
        failureText(EDBException("ERROR:  permission denied for table vrftype", "42501")),
        "Операция не выполнена: сервер базы данных отказал.\n\nERROR:  permission denied for table vrftype");
    EXPECT_EQ(failureText(EDBException("[FreeTDS][SQL Server]Login failed", "28000")),
              "Операция не выполнена: сервер базы данных отказал.\n\n[FreeTDS][SQL Server]Login failed");
    EXPECT_EQ(failureText(EError("Запись изменена другим пользователем.")),
              "Запись изменена другим пользователем.");
    EXPECT_EQ(failureText(EDBException("Соединение с сервером потеряно.", "08006")),
              "Соединение с сервером потеряно.");
}
