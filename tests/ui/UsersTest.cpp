// The users window, the user dialog and the user-roles dialog on the real server, through the menu
// and the windows' widgets: what the server then lets the login do.
#include "SavedSheet.h"
#include "SecurityWindowsTest.h"
#include "TProviderConnection.h"
#include "TReportsWindows.h"
#include "TformUserInfo.h"
#include "TformUserRoles.h"
#include "TformUsers.h"
#include "TfrmReportsSelect.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class Users : public SecurityWindowsTest {
protected:
    void SetUp() override {
        SecurityWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each test gets a login of its own by appending uniqueTag(), so users made by earlier
        // runs or other tests never match the selections and SQL checks below.
        login = "user_" + uniqueTag();
        startSecurity();
    }
    // Signs in over TCP as the login does; the server's refusal as false.
    bool signsIn(const QString& password) {
        // A fresh connection per call, with the login and password set before open(), so each
        // check is a new sign-in rather than reuse of the window's session.
        auto connection = std::make_unique<TProviderConnection>();
        connection->setConnectionString(programConnectionString(true));
        connection->setLogin(login, password);
        // Any std::exception from open() is read as a refusal, so a lost network also yields
        // false; the tests rely on the server being reachable.
        try {
            connection->open();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    void inUsers(const std::function<void(TformUsers&)>& actions) {
        // The users-window handler is put ahead of anything already queued; it runs the caller's
        // actions and then presses OK, so the window closes before inUsers returns.
        ui.modalHandlers.push_front(inEditor<TformUsers>([actions](TformUsers& users) {
            actions(users);
            users.btnOk->click();
        }));
        // The menu action must be enabled for the logged-in administrator; trigger() then opens
        // the window and runs the queued handler.
        ASSERT_TRUE(window->menus().actUsers->isEnabled());
        window->menus().actUsers->trigger();
    }
    static bool selectUser(TformUsers& users, const QString& caption) {
        // MatchStartsWith finds captions such as "Сидоров <tag>" by their surname alone, and
        // MatchRecursive also searches items nested under group nodes; the first match is taken.
        const auto found = users.tvListUser->findItems(caption, Qt::MatchStartsWith | Qt::MatchRecursive);
        // Returns false instead of failing here, so each caller's ASSERT_TRUE stops its own
        // lambda.
        if (found.isEmpty())
            return false;
        users.tvListUser->setCurrentItem(found.first());
        return true;
    }
    static std::function<int(QObject*)> fillUser(const QString& loginName, const QString& fullName,
                                                 const QString& password) {
        // Capturing by value lets the returned handler outlive the arguments; both password boxes
        // get the same text so the confirmation matches.
        return inEditor<TformUserInfo>([=](TformUserInfo& dialog) {
            dialog.edLogin->setText(loginName);
            dialog.edUser->setText(fullName);
            dialog.edPassword->setText(password);
            dialog.edPassword2->setText(password);
            dialog.chbShowRoles->setChecked(false);
            dialog.btnOk->click();
        });
    }
    void createUser(const QString& password) {
        inUsers([&](TformUsers& users) {
            // Queued ahead of other handlers, so the dialog opened by butAddUser is handled by
            // fillUser with a fresh full name.
            ui.modalHandlers.push_front(fillUser(login, "Сидоров " + uniqueTag(), password));
            users.butAddUser->click();
        });
    }

    QString login;
};

} // namespace

// A user made in the window signs in with the password given there; a changed password works and
// the old one does not; a deleted user cannot sign in, is listed as deleted and restored by editing.
TEST_F(Users, CreateChangeDeleteAndRestore) {
    createUser("first1");
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // The login's row id, read back from UserInfo, proves the dialog wrote the user; an id of 0 or
    // an empty result fails the ASSERT.
    const int id = value("SELECT id FROM UserInfo WHERE UserName = '" + login + "'").toInt();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(signsIn("first1"));
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Сидоров"));
        ui.modalHandlers.push_front(inEditor<TformUserInfo>([&](TformUserInfo& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Информация о пользователе " + login);
            // Editing never shows the stored password, so the new one must be typed into both
            // boxes.
            EXPECT_EQ(dialog.edPassword->text(), "") << "a new password is always required";
            dialog.edPassword->setText("second2");
            dialog.edPassword2->setText("second2");
            dialog.btnOk->click();
        }));
        users.butEditUser->click();
    });
    EXPECT_TRUE(signsIn("second2"));
    EXPECT_FALSE(signsIn("first1"));
    // The delete asks for confirmation; Ok is queued as that answer.
    ui.answers = {TMsgResult::Ok};
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Сидоров"));
        users.butDelete->click();
        // Ticking chkDeleted lists deleted users too, which is the only way the deleted user can
        // be selected again below.
        users.chkDeleted->click();
        ASSERT_TRUE(selectUser(users, "Сидоров"));
        // For a deleted user, delete, print and the roles button are disabled.
        EXPECT_FALSE(users.butDelete->isEnabled());
        EXPECT_FALSE(users.btnPrint->isEnabled());
        EXPECT_FALSE(users.butChPassword->isEnabled());
    });
    EXPECT_FALSE(signsIn("second2"));
    // Ok answers the restore question checked after this block.
    ui.answers = {TMsgResult::Ok};
    inUsers([&](TformUsers& users) {
        // The chkDeleted tick left in the previous window is still set when the window opens
        // again.
        EXPECT_TRUE(users.chkDeleted->isChecked()) << "as the window was left";
        ASSERT_TRUE(selectUser(users, "Сидоров"));
        // Saving a deleted user through the edit dialog restores it with the new password third3.
        ui.modalHandlers.push_front(fillUser(login, "Сидоров " + uniqueTag(), "third3"));
        users.butEditUser->click();
    });
    EXPECT_EQ(ui.messages.back().text,
              "Этот пользователь отмечен как удаленный. Восстановить этого пользователя?");
    EXPECT_TRUE(signsIn("third3"));
}

// Another administrator renamed the person while this one's dialog was open: his password and
// "Применить" refuse to write the old name back over it, and say so.
TEST_F(Users, AUserChangedMeanwhileIsNotOverwritten) {
    createUser("first1");
    ASSERT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Сидоров"));
        ui.modalHandlers.push_front(inEditor<TformUserInfo>([&](TformUserInfo& dialog) {
            // The rename is written after the dialog has read the user and before OK, so the
            // dialog holds the older name.
            exec("UPDATE UserInfo SET userSurnameNP = 'Петрова " + uniqueTag() + "' WHERE UserName = '" +
                 login + "'");
            dialog.edPassword->setText("second2");
            dialog.edPassword2->setText("second2");
            dialog.btnOk->click();
            // Saved stays false when the row changed underneath; Cancel is then needed to close
            // the dialog.
            EXPECT_FALSE(dialog.Saved);
            dialog.btnCancel->click();
        }));
        users.butEditUser->click();
    });
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(ui.messages[0].text.startsWith("Данные пользователя изменены другим администратором"))
        << ui.messages[0].text.toStdString();
    // The other administrator's name survives: the dialog did not write its copy back.
    EXPECT_EQ(value("SELECT userSurnameNP FROM UserInfo WHERE UserName = '" + login + "'").toString(),
              "Петрова " + uniqueTag());
    // The refusal covers the password as well, so first1 still signs in.
    EXPECT_TRUE(signsIn("first1")) << "the password is unchanged too";
}

// Refused before anything is sent: a password with an apostrophe; unticking the policy unticks
// and disables the expiry box.
TEST_F(Users, ChecksBeforeSaving) {
    inUsers([&](TformUsers& users) {
        ui.modalHandlers.push_front(inEditor<TformUserInfo>([&](TformUserInfo& dialog) {
            // The expiry box starts disabled until the policy box is ticked.
            EXPECT_FALSE(dialog.cbEnforse->isEnabled());
            // Tick policy, tick expiry, then untick policy: the expiry box must end both unticked
            // and disabled.
            dialog.cbPolicy->click();
            dialog.cbEnforse->click();
            dialog.cbPolicy->click();
            EXPECT_FALSE(dialog.cbEnforse->isChecked());
            EXPECT_FALSE(dialog.cbEnforse->isEnabled());
            dialog.edLogin->setText(login);
            dialog.edUser->setText("Кто-то");
            // The apostrophe is refused on the client, with the message checked below.
            dialog.edPassword->setText("a'b");
            dialog.edPassword2->setText("a'b");
            dialog.btnOk->click();
            EXPECT_FALSE(dialog.Saved);
            dialog.btnCancel->click();
        }));
        users.butAddUser->click();
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Недопустимый символ\r\nНе используйте в пароле символы ' и \"");
    // No server role with the login's name exists, so nothing reached the server.
    EXPECT_EQ(value("SELECT count(*) FROM pg_roles WHERE rolname = '" + login + "'").toInt(), 0);
}

// The roles ticked in the user-roles dialog are exactly the user's memberships and tUserRoles rows.
// (A login and roles of the test's own: memberships belong to the whole cluster.)
TEST_F(Users, RolesOfAUser) {
    const QString member = createLogin("pw");
    const QString fullName = "Тестов " + uniqueTag();
    // OVERRIDING SYSTEM VALUE forces id 60, the InkUser that the tUserRoles rows and checks below
    // use.
    exec("INSERT INTO UserInfo (id, UserName, userSurnameNP) OVERRIDING SYSTEM VALUE VALUES (60, '" + member +
         "', '" + fullName + "')");
    const QString kept = roleName("Прежняя");
    const QString added = roleName("Новая");
    // 46 and 47 are the InkRole values used by the tUserRoles insert and by the final check, which
    // expects "47".
    createRole(kept, 46);
    createRole(added, 47);
    // The kept role is given both ways, as a server membership and as a tUserRoles row, so the
    // dialog starts with it ticked.
    exec("GRANT " + serverRole("ORTA-" + kept) + " TO \"" + member + "\"");
    exec("INSERT INTO tUserRoles (InkUser, InkRole) VALUES (60, 46)");
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Тестов"));
        ui.modalHandlers.push_front(inEditor<TformUserRoles>([&](TformUserRoles& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Роли пользователя " + fullName);
            // Returns nullptr when the list does not show the name, so the checks can tell a
            // hidden role from an unticked one.
            const auto find = [&dialog](const QString& name) {
                const auto found = dialog.rxUserRoles->findItems(name, Qt::MatchExactly);
                return found.isEmpty() ? nullptr : found.first();
            };
            ASSERT_NE(find(kept), nullptr);
            EXPECT_EQ(find(kept)->checkState(), Qt::Checked);
            EXPECT_EQ(find(added)->checkState(), Qt::Unchecked);
            // chkOnly narrows the list to the user's roles, hiding the unticked one; a second
            // click shows all roles again with the ticks unchanged.
            dialog.chkOnly->click();
            EXPECT_EQ(find(added), nullptr) << "only the user's roles";
            dialog.chkOnly->click();
            ASSERT_NE(find(added), nullptr);
            EXPECT_EQ(find(kept)->checkState(), Qt::Checked);
            find(added)->setCheckState(Qt::Checked);
            // The ticks are swapped: added on, kept off. OK must then grant one and revoke the
            // other.
            find(kept)->setCheckState(Qt::Unchecked);
            dialog.btnOk->click();
        }));
        // butChPassword opens TformUserRoles here, the dialog the queued handler expects.
        users.butChPassword->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(
        value("SELECT pg_has_role('" + member + "', dbo.role_server_name('ORTA-" + added + "'), 'MEMBER')")
            .toBool());
    EXPECT_FALSE(
        value("SELECT pg_has_role('" + member + "', dbo.role_server_name('ORTA-" + kept + "'), 'MEMBER')")
            .toBool());
    // Ordered string_agg gives "47": the row for 46 was deleted and the row for 47 was added.
    EXPECT_EQ(
        value("SELECT string_agg(InkRole::text, ',' ORDER BY InkRole) FROM tUserRoles WHERE InkUser = 60")
            .toString(),
        "47");
}

// A dialog whose roles did not load (the connection lost) never opens, so nothing can take the
// user out of his roles; after another workstation gave him a role meanwhile, "Применить" writes
// only the role this administrator ticked and keeps the other's.
TEST_F(Users, TheRolesDialogWritesOnlyWhatTheAdministratorChanged) {
    const QString member = createLogin("pw");
    exec("INSERT INTO UserInfo (id, UserName, userSurnameNP) OVERRIDING SYSTEM VALUE VALUES (61, '" + member +
         "', 'Связин " + uniqueTag() + "')");
    const QString kept = roleName("Своя");
    const QString added = roleName("Добавленная");
    const QString others = roleName("Чужая");
    createRole(kept, 51);
    createRole(added, 52);
    createRole(others, 53);
    exec("SELECT sp_addrolemember('ORTA-" + kept + "', '" + member + "')");
    exec("INSERT INTO tUserRoles (InkUser, InkRole) VALUES (61, 51)");
    const auto rolesOf = [this] {
        return value("SELECT string_agg(InkRole::text, ',' ORDER BY InkRole) FROM tUserRoles WHERE InkUser = "
                     "61")
            .toString();
    };
    const auto isMember = [&](const QString& role) {
        return value("SELECT pg_has_role('" + member + "', dbo.role_server_name('ORTA-" + role +
                     "'), 'MEMBER')")
            .toBool();
    };

    // Set only if the roles dialog is actually shown.
    bool shown = false;
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Связин"));
        ui.modalHandlers.push_front(inEditor<TformUserRoles>([&](TformUserRoles& dialog) {
            shown = true;
            dialog.btnOk->click();
        }));
        // Ends every other session of admin_test on this database, but not the test's own backend,
        // so the window's connection is cut before the roles are read.
        exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'admin_test' AND pid <> "
             "pg_backend_pid() AND datname = current_database()");
        users.butChPassword->click();
        // The handler was never used; it is removed so that it cannot take the next dialog.
        if (!shown)
            ui.modalHandlers.pop_front();
    });
    EXPECT_FALSE(shown);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages[0].text.startsWith("Не удалось прочитать роли пользователя.\n\n"))
        << ui.messages[0].text.toStdString();
    // The failed read wrote nothing: the row for 51 and the membership remain.
    EXPECT_EQ(rolesOf(), "51");
    EXPECT_TRUE(isMember(kept));

    ui.messages.clear(); // the next statement finds the connection again
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Связин"));
        ui.modalHandlers.push_front(inEditor<TformUserRoles>([&](TformUserRoles& dialog) {
            // Another administrator, meanwhile.
            exec("SELECT sp_addrolemember('ORTA-" + others + "', '" + member + "')");
            exec("INSERT INTO tUserRoles (InkUser, InkRole) VALUES (61, 53)");
            const auto found = dialog.rxUserRoles->findItems(added, Qt::MatchExactly);
            // Exactly one item must carry the role's name before it is ticked.
            ASSERT_EQ(found.size(), 1);
            found.first()->setCheckState(Qt::Checked);
            dialog.btnOk->click();
        }));
        users.butChPassword->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // "51,52,53": 51 stays, 52 is added by this administrator, and 53, added by the other one, is
    // kept although the dialog did not show it ticked.
    EXPECT_EQ(rolesOf(), "51,52,53");
    EXPECT_TRUE(isMember(kept));
    EXPECT_TRUE(isMember(added));
    EXPECT_TRUE(isMember(others));
}

// A program role on the server without its tRoles row is named in a box titled "Ошибка", and left
// out of the list.
TEST_F(Users, ARoleWithoutItsRowIsReported) {
    const QString stray = roleName("Бесхозная");
    // The stray role is made with 0; the test expects the dialog to name it in an error box and
    // leave it out of its list.
    createRole(stray, 0);
    inUsers([&](TformUsers& users) {
        // "Иванов" is a user in the fixture's data, so no user needs to be created here.
        ASSERT_TRUE(selectUser(users, "Иванов"));
        ui.modalHandlers.push_front(inEditor<TformUserRoles>([&](TformUserRoles& dialog) {
            EXPECT_TRUE(dialog.rxUserRoles->findItems(stray, Qt::MatchExactly).isEmpty());
            dialog.btnCancel->click();
        }));
        users.butChPassword->click();
    });
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.messages[0].text, "В таблице ролей не найдена роль БД \"" + stray + "\"");
    EXPECT_EQ(ui.messages[0].title, "Ошибка");
}

// "Печать" hands the chosen user's name to the reports; without a user chosen it says so.
TEST_F(Users, PrintNamesTheUser) {
    QString printed;
    // The print hook is replaced by a recorder, so no report opens and only the name handed over
    // is seen.
    security->users().printReports = [&printed](const QString& name) {
        printed = name;
    };
    inUsers([&](TformUsers& users) {
        // "Пользователи" is a group node, not a user, so this first print gives the "Выберите
        // пользователя" message and no call.
        ASSERT_TRUE(selectUser(users, "Пользователи"));
        users.btnPrint->click();
        ASSERT_TRUE(selectUser(users, "Иванов"));
        users.btnPrint->click();
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Выберите пользователя");
    // Only the second click reached the hook.
    EXPECT_EQ(printed, "Иванов");
}

// The security-administrator box: the user joins ORTASecurityAdmin and may create roles; the box
// reads ticked when the dialog opens again; a changed full name keeps the user's roles.
TEST_F(Users, SecurityAdministratorAndRenamedUser) {
    const QString fullName = "Сидоров " + uniqueTag();
    inUsers([&](TformUsers& users) {
        ui.modalHandlers.push_front(inEditor<TformUserInfo>([&](TformUserInfo& dialog) {
            dialog.edLogin->setText(login);
            dialog.edUser->setText(fullName);
            dialog.edPassword->setText("pw1");
            dialog.edPassword2->setText("pw1");
            // Ticks the security-administrator box, which starts unticked for a new user.
            dialog.cbSecurityAdmin->click();
            dialog.chbShowRoles->setChecked(false);
            dialog.btnOk->click();
        }));
        users.butAddUser->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(
        value("SELECT pg_has_role('" + login + "', dbo.role_server_name('ORTASecurityAdmin'), 'MEMBER')")
            .toBool());
    // SQL Server's securityadmin, with no server attribute beside it.
    EXPECT_TRUE(value("SELECT pg_has_role('" + login + "', 'vestar_securityadmin', 'MEMBER')").toBool());
    // The login has no CREATEROLE attribute of its own; the right to create roles comes only
    // through the memberships checked above.
    EXPECT_FALSE(value("SELECT rolcreaterole FROM pg_roles WHERE rolname = '" + login + "'").toBool());
    // Metrologists' membership and tUserRoles row (InkRole 2) are added outside the dialog, so the
    // rename below can be checked to keep them.
    exec("GRANT " + serverRole("ORTA-Метрологи") + " TO \"" + login + "\"");
    exec("INSERT INTO tUserRoles (InkUser, InkRole) SELECT id, 2 FROM UserInfo WHERE UserName = '" + login +
         "'");
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Сидоров"));
        ui.modalHandlers.push_front(inEditor<TformUserInfo>([&](TformUserInfo& dialog) {
            EXPECT_TRUE(dialog.cbSecurityAdmin->isChecked());
            dialog.edUser->setText("Петрова " + uniqueTag());
            dialog.edPassword->setText("pw2");
            dialog.edPassword2->setText("pw2");
            dialog.btnOk->click();
        }));
        users.butEditUser->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(value("SELECT userSurnameNP FROM UserInfo WHERE UserName = '" + login + "'").toString(),
              "Петрова " + uniqueTag());
    // The renamed user still belongs to the Metrologists role.
    EXPECT_TRUE(value("SELECT pg_has_role('" + login + "', dbo.role_server_name('ORTA-Метрологи'), 'MEMBER')")
                    .toBool());

    // Unticked: both rights go.
    inUsers([&](TformUsers& users) {
        // The user is found by the new surname written in the previous step.
        ASSERT_TRUE(selectUser(users, "Петрова"));
        ui.modalHandlers.push_front(inEditor<TformUserInfo>([&](TformUserInfo& dialog) {
            EXPECT_TRUE(dialog.cbSecurityAdmin->isChecked());
            // Unticks the box, which must show ticked on opening.
            dialog.cbSecurityAdmin->click();
            dialog.edPassword->setText("pw3");
            dialog.edPassword2->setText("pw3");
            dialog.btnOk->click();
        }));
        users.butEditUser->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // With the box unticked, both memberships are revoked.
    EXPECT_FALSE(
        value("SELECT pg_has_role('" + login + "', dbo.role_server_name('ORTASecurityAdmin'), 'MEMBER')")
            .toBool());
    EXPECT_FALSE(value("SELECT pg_has_role('" + login + "', 'vestar_securityadmin', 'MEMBER')").toBool());
}

// "Печать" as the program wires it: the chosen user's rights report in a real workbook.
TEST_F(Users, PrintOpensTheRightsReport) {
    TReportsWindows reports(*window);
    // Wired the way the program does it: the user's name goes into the report-selection dialog,
    // which is then executed.
    security->users().printReports = [&reports](const QString& name) {
        reports.reportsSelect().UserName = name;
        reports.reportsSelect().Execute();
    };
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, 'Давление')");
    // Role 2 gets read but not write on mi type 10; the report's row for "Давление" shows this.
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 0)");
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Иванов"));
        ui.modalHandlers.push_front(inEditor<TfrmReportsSelect>([](TfrmReportsSelect& select) {
            // Only the rights-by-mi-type report is chosen before OK.
            select.chkRep_RightsUserForMiTypes->setChecked(true);
            select.btnOk->click();
        }));
        users.btnPrint->click();
    });
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // Exactly one workbook was produced by the filler.
    ASSERT_EQ(reports.reportsSelect().Filler.workbooks().size(), 1u);
    const QString file = m_folder.filePath("rights.xlsx");
    // A saved copy is what SavedSheet reads back from disk.
    reports.reportsSelect().Filler.workbooks().front()->saveCopyAs(file);
    const SavedSheet sheet(file);
    // Row 4 holds the mi type, "+" for the read right and a blank for the missing write, each with
    // a leading space.
    EXPECT_EQ(QStringList({sheet.at("B4"), sheet.at("D4"), sheet.at("E4")}),
              QStringList({" Давление", " +", " "}));
}

// The effective rights of a user: each function, book right and record right with its role.
TEST_F(Users, EffectiveRightsNameTheirRoles) {
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, 'Давление')");
    // r=1 and w=1 appear as "просмотр, изменение" in the last check.
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 1)");
    QStringList rows;
    inUsers([&](TformUsers& users) {
        ASSERT_TRUE(selectUser(users, "Иванов"));
        // The rights view is handled without inEditor: it is found as a QDialog with a child tree
        // named "tvRights".
        ui.modalHandlers.push_front([&rows](QObject* shown) {
            auto* view = qobject_cast<QDialog*>(shown);
            auto* tree = view ? view->findChild<QTreeWidget*>("tvRights") : nullptr;
            EXPECT_NE(tree, nullptr);
            auto* buttons = view ? view->findChild<QDialogButtonBox*>() : nullptr;
            EXPECT_NE(buttons, nullptr);
            if (buttons) {
                // The Close button's Russian text shows that Qt's own translations are loaded.
                EXPECT_EQ(buttons->button(QDialogButtonBox::Close)->text(), "Закрыть")
                    << "Qt's own texts in Russian";
            }
            // Only the children of each top-level item are collected, as "name|right|role" from
            // the first three columns.
            for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
                for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c) {
                    const QTreeWidgetItem* row = tree->topLevelItem(i)->child(c);
                    rows << row->text(0) + "|" + row->text(1) + "|" + row->text(2);
                }
            }
            // Rejected is returned as the dialog's result, closing it.
            return int(QDialog::Rejected);
        });
        users.butRights->click();
    });
    // Each row names the role that grants the right, such as Поверители for verifications.
    EXPECT_TRUE(rows.contains("Поверки|чтение, выполнение|Поверители")) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains("Работа со справочниками|изменение|Метрологи"))
        << rows.join('\n').toStdString();
    // Books by the captions the catalogue shows, not by their tables.
    EXPECT_TRUE(rows.contains("Типы средств измерений|добавление|Метрологи"))
        << rows.join('\n').toStdString();
    // A book's record right is captioned "book: record", here the mi type added above.
    EXPECT_TRUE(rows.contains("Типы средств измерений: Давление|просмотр, изменение|Метрологи"))
        << rows.join('\n').toStdString();
}
