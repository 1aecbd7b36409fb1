// The settings window, the parameter merge and the about window on the real server, reached from
// the main menu and the optional parameters' book as the user reaches them.
#include "TAboutForm.h"
#include "TDbConnection.h"
#include "TReportsWindows.h"
#include "TfrATypes.h"
#include "TfrSettings.h"
#include "Tfr_option_params.h"
#include "WorkstationTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Seeds three instrument types, Давление (10) with its children Дифманометры (11) and Манометры
// (12), each with a short name. Opening the windows is kept out of SetUp so that each test can
// change Settings, grants or the login before the main window reads them.
class SystemWindows : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        // A fatal failure in the base setup ends the test there, before any rows are seeded.
        if (HasFatalFailure())
            return;
        // The settings window shows the short name of the type whose id is stored in DifmanomID:
        // '12' shows "МН", '11' shows "ДМ".
        exec("INSERT INTO tMiTypes (id, ParentId, fName, sName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление', 'Дав'), "
             "(11, 10, 'Дифманометры', 'ДМ'), (12, 10, 'Манометры', 'МН')");
    }
    // Logs in as the administrator and only then builds the report windows, since they are made
    // from the main window that start() creates.
    void startWindows() {
        start("admin_test", "admin");
        windows = std::make_unique<TReportsWindows>(*window);
    }
    void TearDown() override {
        // Released before the base teardown, in reverse order of creation, because they were built
        // from the window that the base fixture owns.
        windows.reset();
        WorkstationTest::TearDown();
    }
    // "Настройки" with what the user does in the window.
    void inSettings(const std::function<void(TfrSettings&)>& actions) {
        // Pushed to the front so that it handles the next modal dialog, which is the settings
        // window opened by N3. Handlers pushed from inside the actions also go to the front, so
        // they answer the nested dialogs first.
        ui.modalHandlers.push_front(inEditor<TfrSettings>(actions));
        window->menus().N3->trigger();
    }

    std::unique_ptr<TReportsWindows> windows;
};

} // namespace

// A user who may not change the settings sees them with nothing to change and is told why; an
// administrator's window is open for changes.
TEST_F(SystemWindows, SettingsAreReadOnlyForAUserWhoMayNotChangeThem) {
    // 90000 ms is one and a half minutes; the spin box shows whole minutes, so it reads 1.
    exec("UPDATE Settings SET RefInterval = 90000, NewTech = '+'");
    // Logs in as the ordinary user without startWindows, so the window is built here by hand.
    start("ivanov", "ivanov");
    windows = std::make_unique<TReportsWindows>(*window);
    inSettings([&](TfrSettings& settings) {
        EXPECT_EQ(settings.SpinEdit1->value(), 1) << "the settings are shown";
        EXPECT_TRUE(settings.DBCheckBox1->isChecked());
        EXPECT_FALSE(settings.BitBtn1->isEnabled());
        EXPECT_FALSE(settings.DBCheckBox1->isEnabled());
        EXPECT_TRUE(settings.SpinEdit1->isReadOnly());
        EXPECT_FALSE(settings.bbtSubDivs->isEnabled());
        EXPECT_FALSE(settings.lbReadOnly->isHidden());
        EXPECT_EQ(settings.lbReadOnly->text(),
                  "У вас нет права изменять настройки: они открыты только для просмотра.");
        settings.CanselBtn->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // The report windows go before the main window they were built from; a fresh administrator
    // login follows.
    windows.reset();
    window.reset();
    startWindows();
    inSettings([&](TfrSettings& settings) {
        EXPECT_TRUE(settings.BitBtn1->isEnabled());
        EXPECT_TRUE(settings.lbReadOnly->isHidden());
        settings.CanselBtn->click();
    });
}

// Milliseconds shown as whole minutes and stored back; the type of differential manometers chosen
// in the type chooser; the boxes written as "+" and "-".
TEST_F(SystemWindows, SettingsShowAndStoreTheRow) {
    // DifmanomID '12' is Манометры, so the box starts at "МН".
    exec("UPDATE Settings SET RefInterval = 90000, DifmanomID = '12', NewTech = '+'");
    startWindows();
    inSettings([&](TfrSettings& settings) {
        EXPECT_EQ(settings.SpinEdit1->value(), 1);
        EXPECT_EQ(settings.Edit1->text(), "МН");
        EXPECT_TRUE(settings.DBCheckBox1->isChecked());
        // Two minutes are stored back as 120000 ms.
        settings.SpinEdit1->setValue(2);
        // NewTech goes from '+' to '-' and AutoMoveSI is switched on, which together read "-+"
        // below.
        settings.DBCheckBox1->click();
        settings.AutoMoveOn->click();
        // Queued ahead so that the type chooser opened by bbtSubDivs picks Дифманометры, which
        // stores id '11' and shows "ДМ".
        ui.modalHandlers.push_front(pickInChooser("Дифманометры"));
        settings.bbtSubDivs->click();
        EXPECT_EQ(settings.Edit1->text(), "ДМ");
        settings.BitBtn1->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(value("SELECT RefInterval FROM Settings").toInt(), 120000);
    EXPECT_EQ(value("SELECT DifmanomID FROM Settings").toString(), "11");
    EXPECT_EQ(value("SELECT NewTech || AutoMoveSI FROM Settings").toString(), "-+");
}

TEST_F(SystemWindows, AnUnknownTypeLeavesTheBoxEmptyAndCancelWritesNothing) {
    // 'abc' matches no type id: the box stays empty and no message is shown.
    exec("UPDATE Settings SET DifmanomID = 'abc'");
    startWindows();
    inSettings([&](TfrSettings& settings) {
        EXPECT_EQ(settings.Edit1->text(), "");
        // Ticking a box and then pressing Cancel must leave CreatePos at '-'.
        settings.DBCheckBox3->click();
        settings.CanselBtn->click();
    });
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(value("SELECT CreatePos FROM Settings").toString(), "-");
}

// When the row could not be read, "Применить" says so and writes nothing (it is not another
// user's change).
TEST_F(SystemWindows, SettingsThatWereNotReadAreNotSaved) {
    // With SELECT revoked from the administrators' server role, the window opens without having
    // read the Settings row.
    exec("REVOKE SELECT ON Settings FROM " + serverRole("ORTA-Администраторы"));
    startWindows();
    inSettings([&](TfrSettings& settings) {
        // The right comes back before "Применить", so only the earlier failed read can refuse the
        // save. The message still carries the server's "permission denied" from that read.
        exec("GRANT SELECT ON Settings TO " + serverRole("ORTA-Администраторы"));
        settings.DBCheckBox3->click();
        settings.BitBtn1->click();
        settings.CanselBtn->click();
    });
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(ui.messages[0].text.startsWith("Ошибка сохранения настроек.\n\nНастройки не были прочитаны "
                                               "из базы данных; откройте окно снова.\n\n"))
        << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains("permission denied")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(value("SELECT CreatePos FROM Settings").toString(), "-");
}

// An option another workstation saved meanwhile is not overwritten: the save is refused, the
// window stays open.
TEST_F(SystemWindows, AnOptionChangedMeanwhileIsNotOverwritten) {
    startWindows();
    inSettings([&](TfrSettings& settings) {
        // Another connection sets NewTech while this window still holds the old row. The save
        // below must not overwrite it, and NoPos must stay '-' even though DBCheckBox2 was ticked.
        secondWorkstation("admin_test", "admin")->execute("UPDATE Settings SET NewTech = '+'");
        settings.DBCheckBox1->click();
        settings.DBCheckBox2->click();
        settings.BitBtn1->click();
        // A result of 0 means the dialog was not accepted and is still open.
        EXPECT_EQ(settings.result(), 0);
        settings.CanselBtn->click();
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Ошибка сохранения настроек."))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(value("SELECT NewTech || NoPos FROM Settings").toString(), "+-");
}

// Merging parameter 7 into parameter 3 from the book's "Обьеденить": the passports' values move,
// parameter 7 goes; a parameter is not merged into itself.
TEST_F(SystemWindows, MergingParameters) {
    // Passports 1 and 3 carry parameter 7 and passport 2 carries parameter 3; after the merge all
    // three rows carry 3.
    exec("INSERT INTO optnl_parameters (optyp_id, optyp_name) OVERRIDING SYSTEM VALUE VALUES (3, 'Класс "
         "точности'), (7, 'Кл. "
         "точности')");
    exec("INSERT INTO passport_optnl_parameters (passport_id, optyp_id, optyp_value) VALUES (1, 7, '0,6'), "
         "(2, 3, '1,0'), (3, 7, '1,5')");
    startWindows();
    select("Дополнительные параметры");
    auto* merge = window->findChild<QPushButton*>("btnMerge");
    ASSERT_NE(merge, nullptr);
    auto choose = [](QComboBox* box, int id) {
        box->setCurrentIndex(box->findData(id));
    };
    // The handler presses three times. Both boxes on 3 gives the "coincide" refusal. The Cancel
    // answer stops the second press at the question, and parameter 7 must still exist. The third
    // press, with no answer queued, carries the merge out and asks the question a second time,
    // which makes three messages.
    ui.modalHandlers = {inEditor<Tfr_option_params>([&](Tfr_option_params& dialog) {
        choose(dialog.DBParams1, 3);
        choose(dialog.DBParams2, 3);
        dialog.btn1->click();
        EXPECT_EQ(dialog.result(), 0) << "the window stays";
        choose(dialog.DBParams2, 7);
        ui.answers = {TMsgResult::Cancel};
        dialog.btn1->click();
        EXPECT_EQ(dialog.result(), 0) << "cancelled at the question";
        EXPECT_EQ(value("SELECT count(*) FROM optnl_parameters WHERE optyp_id = 7").toInt(), 1);
        dialog.btn1->click();
    })};
    merge->click();
    settle();
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[0].text, "Основной и удаляемый параметры совпадают.");
    EXPECT_EQ(ui.messages[1].text,
              "Значения параметра \"Кл. точности\" перейдут к параметру \"Класс точности\", а сам "
              "параметр \"Кл. точности\" будет удалён. Объединить параметры?");
    EXPECT_EQ(ui.messages[1].buttons, TMsgButtons::OkCancel);
    // Rows are ordered by id, so "3,3,3" shows that each passport row moved to parameter 3.
    EXPECT_EQ(
        value("SELECT string_agg(optyp_id::text, ',' ORDER BY id) FROM passport_optnl_parameters").toString(),
        "3,3,3");
    EXPECT_EQ(value("SELECT count(*) FROM optnl_parameters WHERE optyp_id = 7").toInt(), 0);
}

// A parameter that cannot be deleted leaves the passports' values where they were.
TEST_F(SystemWindows, AFailedMergeMovesNothing) {
    exec("INSERT INTO optnl_parameters (optyp_id, optyp_name) OVERRIDING SYSTEM VALUE VALUES (3, 'Класс "
         "точности'), (7, 'Кл. "
         "точности')");
    exec("INSERT INTO passport_optnl_parameters (passport_id, optyp_id) VALUES (1, 7)");
    // The trigger raises 'занят' on every delete from optnl_parameters, so parameter 7 cannot be
    // deleted. The values already moved to parameter 3 must be undone along with it.
    exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'занят'; END "
         "$$");
    exec("CREATE TRIGGER keep BEFORE DELETE ON optnl_parameters FOR EACH ROW EXECUTE FUNCTION refuse()");
    startWindows();
    select("Дополнительные параметры");
    ui.modalHandlers = {inEditor<Tfr_option_params>([&](Tfr_option_params& dialog) {
        dialog.DBParams1->setCurrentIndex(dialog.DBParams1->findData(3));
        dialog.DBParams2->setCurrentIndex(dialog.DBParams2->findData(7));
        // The question is followed by the failure message; btn2 then closes the dialog.
        dialog.btn1->click();
        dialog.btn2->click();
    })};
    window->findChild<QPushButton*>("btnMerge")->click();
    ASSERT_EQ(ui.messages.size(), 2u) << "the question, then the failure";
    EXPECT_TRUE(ui.messages[1].text.startsWith("Параметры не объединены: ничего не изменено.\n\n"))
        << ui.messages[1].text.toStdString();
    EXPECT_TRUE(ui.messages[1].text.contains("занят"));
    // The single passport row is still on parameter 7, so nothing was moved.
    EXPECT_EQ(value("SELECT optyp_id FROM passport_optnl_parameters").toInt(), 7);
}

TEST_F(SystemWindows, AboutShowsBothVersions) {
    // DBVersion appears in lblPK and DBVersionIndex in lblDBVer.
    exec("UPDATE infoVersion SET DBVersion = '2.4', DBVersionIndex = 24");
    startWindows();
    ui.modalHandlers = {inEditor<TAboutForm>([](TAboutForm& about) {
        EXPECT_EQ(about.lblPK->text(), "2.4");
        EXPECT_EQ(about.lblDBVer->text(), "24");
        EXPECT_EQ(about.ProgramNameLabel->text(), "Версия АРМ: 1.0.0.1");
        about.OkButton->click();
    })};
    window->menus().N5->trigger();
    // The empty handler queue shows that the about window opened and its handler was used.
    EXPECT_TRUE(ui.modalHandlers.empty());
}
