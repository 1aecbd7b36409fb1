/*
 * Drives TLogin::RunLogin against the test database with a scripted user. The handlers in
 * ui.modalHandlers answer each modal TfPasswordDlg in turn, ui.answers answers the questions
 * asked, and ui.messages records every message shown. SetUp redirects TMPDIR and the current
 * folder to a temporary folder, points the user settings at the test server and database, and
 * installs a fresh TProviderConnection; TearDown logs out and restores each of these. The tests
 * check who ends up signed in, which messages appear and how often the dialog returns, the
 * command-line switches, the version answers, the error log, and the file of recent names.
 */
#include "EOrtaException.h"
#include "OrtaUtils.h"
#include "SettingsSandbox.h"
#include "TDbUtilsClass.h"
#include "TLogin.h"
#include "TOrtaSettings.h"
#include "TProviderConnection.h"
#include "TScriptedInteraction.h"
#include "TUser.h"
#include "TestDatabase.h"
#include "TextHelpers.h"
#include "TfPasswordDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// QTest::keyClicks aborts on Cyrillic: key events that carry their text.
void type(QWidget* target, const QString& text) {
    // The target gets focus first, then receives one key press per QChar. Each press has key code
    // 0 and the character only as its text; no key release is sent.
    target->setFocus();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

// The user at the login dialog: types the name and the password and presses a button.
std::function<int(QObject*)> answer(const QString& user, const QString& password, bool ok = true) {
    // The returned handler plays the user at the login dialog. Its return value is the dialog's
    // result, which RunLogin receives as if the dialog had run modally.
    return [=](QObject* window) {
        auto* dialog = qobject_cast<TfPasswordDlg*>(window);
        // Anything other than the login dialog fails the test and is answered as Rejected.
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        // The dialog is shown and exposed before the click, so QTest::mouseClick reaches a visible
        // button.
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // A null name (QString()) leaves the name field as the dialog filled it. This is used for
        // a retry or a name given by a switch; an empty but non-null name would clear the field.
        if (!user.isNull()) {
            dialog->edUserName->lineEdit()->clear();
            type(dialog->edUserName->lineEdit(), user);
        }
        dialog->edPassword->clear();
        type(dialog->edPassword, password);
        // ok == false presses CanselBtn, which the cancel test uses to reach the "Завершить
        // работу" question.
        QTest::mouseClick(ok ? dialog->OkBtn : dialog->CanselBtn, Qt::LeftButton);
        dialog->hide();
        return dialog->result();
    };
}

class Login : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        // The old TMPDIR and current folder are saved before being pointed at m_temp. errors.txt
        // is later read from m_temp's path, and TearDown puts both back.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_temp.path());
        // Host and port are written comma-separated. OtherConnectionErrorsAreFatal replaces them
        // with port 1.
        settings.setUser("server", QString("127.0.0.1,%1").arg(server().port));
        settings.setUser("dbname", databaseName());
        settings.setUser("provider", "PostgreSQL");
        // Clears the instance and installs a new TProviderConnection, so each test starts without
        // what an earlier test left behind.
        TDbUtilsClass::setInstance(nullptr);
        TdmDataBase::instance().setConnection(std::make_unique<TProviderConnection>());
    }

    // Logs out first, then undoes SetUp's changes in reverse order.
    void TearDown() override {
        TLogin::Logout();
        TDbUtilsClass::setInstance(nullptr);
        TdmDataBase::instance().setConnection(nullptr);
        QDir::setCurrent(m_previousFolder);
        qputenv("TMPDIR", m_previousTemp);
        DbTest::TearDown();
    }

    // Every run uses the fixture's one dialog, so a retry shows the same widgets with whatever the
    // previous attempt left in them.
    bool runLogin(const QStringList& arguments = {}) { return TLogin::RunLogin(dialog, arguments); }

    // Declared first, so the temporary folder exists before SetUp reads its path and is destroyed
    // after the members below it.
    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    QString m_previousFolder;
    SettingsSandbox settings;
    TScriptedInteraction ui;
    TfPasswordDlg dialog;
};

} // namespace

TEST_F(Login, WrongPasswordShowsTheErrorAndTheDialogAgain) {
    // The second answer keeps the name "ivanov" and gives the right password, so one failed
    // attempt comes before success.
    ui.modalHandlers = {answer("ivanov", "wrong"), answer(QString(), "ivanov")};
    ASSERT_TRUE(runLogin());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Ошибка подключения для \"ivanov\"")});
    EXPECT_EQ(ui.messages.front().kind, TMessageKind::Error);
    ASSERT_NE(TUser::current(), nullptr);
    EXPECT_EQ(TUser::current()->UserName, "ivanov");
    // The last user name is stored under the program's file name in the user settings scope.
    EXPECT_EQ(TOrtaSettings::value(TOrtaSettings::Scope::User, exeFileName()), "ivanov");
    EXPECT_EQ(TLogin::loadRecentNames(), QStringList{"ivanov"});
    // Both handlers used up means the dialog was shown exactly twice.
    EXPECT_TRUE(ui.modalHandlers.empty());
}

TEST_F(Login, WithoutRunPermissionAnotherUserSignsInFromTheSameDialog) {
    // "norun" connects but may not start the program. Its message is shown, and the same dialog
    // then signs in "ivanov".
    ui.modalHandlers = {answer("norun", "norun"), answer("ivanov", "ivanov")};
    ASSERT_TRUE(runLogin());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Недостаточно прав для запуска АРМ")});
    EXPECT_EQ(TUser::current()->UserName, "ivanov");
    // Newest first: the name that signed in heads the list, ahead of the refused "norun".
    EXPECT_EQ(TLogin::loadRecentNames(), (QStringList{"ivanov", "norun"}));
}

TEST_F(Login, CommandLineSwitchesSignInWithoutTheDialog) {
    // The password switch is accepted with blanks around it and between "-P" and its value. No
    // handler is queued, so the sign-in must not show the dialog at all.
    ASSERT_TRUE(runLogin({"-Uivanov", "  -P ivanov  "}));
    EXPECT_EQ(TUser::current()->UserName, "ivanov");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Login, OnlyTheUserSwitchShowsTheDialogWithTheNameFilled) {
    QString shownName;
    ui.modalHandlers = {[&shownName](QObject* window) {
        shownName = qobject_cast<TfPasswordDlg*>(window)->userName();
        return answer(QString(), "ivanov")(window);
    }};
    // Only a user switch, found inside the second argument: the dialog is shown with "ivanov"
    // already in the name field.
    ASSERT_TRUE(runLogin({"program", "text-Uivanov"}));
    EXPECT_EQ(shownName, "ivanov");
}

TEST_F(Login, FailedSwitchesFallBackToTheFilledDialog) {
    QString shownPassword;
    ui.modalHandlers = {[&shownPassword](QObject* window) {
        shownPassword = qobject_cast<TfPasswordDlg*>(window)->edPassword->text();
        return answer(QString(), "ivanov")(window);
    }};
    // The bad password from the switch is shown in the password field. One connection error is
    // reported, and the retry through the dialog succeeds.
    ASSERT_TRUE(runLogin({"-Uivanov", "-Pbad"}));
    EXPECT_EQ(shownPassword, "bad");
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Ошибка подключения для \"ivanov\"")});
}

TEST_F(Login, CancelAsksAndCancellingTheQuestionShowsTheDialogAgain) {
    // Both attempts press Cancel. The first question is answered Cancel, which brings the dialog
    // back; the second is answered Ok, which ends RunLogin with false and nobody signed in.
    ui.modalHandlers = {answer("ivanov", "", false), answer("ivanov", "", false)};
    ui.answers = {TMsgResult::Cancel, TMsgResult::Ok};
    EXPECT_FALSE(runLogin());
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("Завершить работу с программой?"),
                                       QStringLiteral("Завершить работу с программой?")}));
    EXPECT_EQ(ui.messages.front().buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(TUser::current(), nullptr);
}

TEST_F(Login, OutdatedButUsableVersionInformsAndGoesOn) {
    // With 300 in SoftCompatibility, the sign-in goes on after one informational message.
    exec("UPDATE SoftCompatibility SET sftcmp_id = 300");
    ASSERT_TRUE(runLogin({"-Uivanov", "-Pivanov"}));
    EXPECT_EQ(ui.texts(),
              QStringList{QStringLiteral("Данная версия (1.0.0.1) программы устарела, но Вы можете "
                                         "продолжать работу в ней. Обратитесь к разработчикам для получения "
                                         "новой версии.")});
}

TEST_F(Login, RefusedVersionsEndTheProgramWithTheFullText) {
    // With 200 or 100, RunLogin throws EOrtaException carrying the full text. FAIL guards the case
    // where nothing is thrown.
    for (const auto& [answerCode, text] : std::vector<std::pair<int, QString>>{
             {200,
              QStringLiteral(
                  "Ошибка версии программы.\n\r\n\rДанная версия (1.0.0.1) программы устарела. Обратитесь "
                  "к разработчикам для получения новой версии.")},
             {100, QStringLiteral(
                       "Ошибка версии программы.\n\r\n\rДанная версия (1.0.0.1) программы не совместима с "
                       "Базой данных. Обратитесь к разработчикам для получения новой версии.")}}) {
        exec(QString("UPDATE SoftCompatibility SET sftcmp_id = %1").arg(answerCode));
        try {
            runLogin({"-Uivanov", "-Pivanov"});
            FAIL() << "accepted version answer " << answerCode;
        } catch (const EOrtaException& e) {
            EXPECT_EQ(e.message(), text);
            // FatalError is called with each exception, giving one message per round (two in all)
            // and writing the exception to errors.txt in the current folder.
            TLogin::FatalError("TfrMain.FormShow", "activateSession", e);
        }
    }
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral(
        "Произошла ошибка! Продолжение работы невозможно! Приложение будет закрыто!\r\n\r\nОшибка версии")));
    QFile log(QDir(m_temp.path()).filePath("errors.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is Windows-1251 text with CRLF line ends. Its second line carries the place, the
    // method and the exception text in brackets.
    const QString text = fromWindows1251(log.readAll());
    const QStringList lines = text.split("\r\n");
    EXPECT_TRUE(lines.at(1).startsWith(
        QStringLiteral("Exception. TfrMain.FormShow activateSession[ Ошибка версии программы.")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("получения новой версии.] \r\n")))
        << text.right(60).toStdString();
}

TEST_F(Login, RecentNamesAreReadMovedToTheTopAndKeptToTen) {
    QStringList names;
    // Nine operator names plus "IVANOV" at index 4 make ten saved names, and "IVANOV" is the last
    // user name.
    for (int i = 1; i <= 9; ++i)
        names << QStringLiteral("оператор%1").arg(i);
    names.insert(4, "IVANOV");
    TLogin::saveRecentNames(names);
    settings.setUser(exeFileName(), "IVANOV");
    QStringList offered;
    ui.modalHandlers = {[&offered](QObject* window) {
        offered = qobject_cast<TfPasswordDlg*>(window)->recentNames();
        // The dialog opens on the last user name, in the case it was stored in.
        EXPECT_EQ(qobject_cast<TfPasswordDlg*>(window)->userName(), "IVANOV");
        return answer("ivanov", "ivanov")(window);
    }};
    ASSERT_TRUE(runLogin());
    // The dialog offers the saved names in their saved order.
    EXPECT_EQ(offered, names);
    const QStringList saved = TLogin::loadRecentNames();
    // Signing in as "ivanov" moves that name to the top and drops "IVANOV" as the same name
    // ignoring case. The list stays at ten: "ivanov" and the nine operators.
    ASSERT_EQ(saved.size(), 10);
    EXPECT_EQ(saved.first(), "ivanov");
    EXPECT_EQ(saved.filter("ivanov", Qt::CaseInsensitive).size(), 1);
    QFile file(TLogin::recentNamesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is written in Windows-1251 with CRLF after each name, the last one included.
    EXPECT_TRUE(file.readAll().contains(toWindows1251(QStringLiteral("оператор9\r\n"))));
}

TEST_F(Login, OtherConnectionErrorsAreFatal) {
    // A port where no server answers causes an error other than a wrong password, so no dialog is
    // offered and RunLogin throws.
    settings.setUser("server", "127.0.0.1,1");
    try {
        runLogin({"-Uivanov", "-Pivanov"});
        FAIL();
    } catch (const EOrtaException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "Возникла ошибка при попытке подключения к базе данных. Обратитесь к администратору.\n\r\n\r")))
            << e.message().toStdString();
    }
}

TEST_F(Login, TheRecentNamesFileIsReadWithAnyLineBreak) {
    QFile file(TLogin::recentNamesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One file mixes LF, CR and CRLF breaks. Each break ends a name, and the final CRLF adds no
    // empty name.
    file.write(toWindows1251(QStringLiteral("alpha\nbeta\rгамма\r\ndelta\r\n")));
    file.close();
    EXPECT_EQ(TLogin::loadRecentNames(), (QStringList{"alpha", "beta", QStringLiteral("гамма"), "delta"}));
}

// A login name with a blank and a password with blanks around it sign in through the dialog as
// typed; the password without its blanks is refused.
TEST_F(Login, NamesAndPasswordsWithBlanksSignInAsTyped) {
    // A role left by an earlier run is dropped, so CREATE ROLE does not fail on it.
    exec("DROP ROLE IF EXISTS \"иван петров\"");
    // The password has one blank before and one after; the login name has one blank inside.
    exec("CREATE ROLE \"иван петров\" LOGIN PASSWORD ' с пробелами ' IN ROLE " +
         serverRole("ORTA-Метрологи"));
    exec("INSERT INTO UserInfo (id, UserName, userSurnameNP, userNameNP) OVERRIDING SYSTEM VALUE VALUES (9, "
         "'иван петров', 'Петров', "
         "'Иван')");
    exec("INSERT INTO tUserRoles (InkUser, InkRole) VALUES (9, 2)");
    // The first attempt sends the password without its blanks and is refused. The second sends it
    // exactly as created and signs in.
    ui.modalHandlers = {answer(QStringLiteral("иван петров"), QStringLiteral("с пробелами")),
                        answer(QStringLiteral("иван петров"), QStringLiteral(" с пробелами "))};
    // The result is kept so that DROP OWNED runs before the expectations and before the ASSERT
    // that could end the test.
    const bool signedIn = runLogin();
    exec("DROP OWNED BY \"иван петров\"");
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Ошибка подключения для \"иван петров\"")});
    ASSERT_NE(TUser::current(), nullptr);
    EXPECT_EQ(TUser::current()->UserName, QStringLiteral("иван петров"));
    TLogin::Logout();
    exec("DROP ROLE \"иван петров\"");
}
