/*
 * Dialog that creates a login and user or edits an existing one: login, password, full name,
 * security-admin membership and password-policy flags. Execute clears every field, and for an
 * existing user it reads the current admin and policy state from the server. It also remembers the
 * login and full name as opened. btnOkClick validates the input and, when editing, refuses if the
 * stored user changed meanwhile. It then saves through adm_UserInfoSave, restores role
 * memberships, sets the password and adds or drops ORTASecurityAdmin, in that order. Saved becomes
 * true only when every step succeeds. Create or edit mode is told apart by the window title.
 */
#include "TformUserInfo.h"

#include "OrtaUtils.h"
#include "TButtonRow.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TSecurityQueries.h"
#include "TStatementSink.h"
#include "TUserInteraction.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by report and by the password step, so both permission failures show the same text.
const QString NoRights = QStringLiteral("У Вас не достаточно прав для выполнения этого действия");

// The focus argument may be null, for errors that belong to no single field.
void failure(const QString& text, QWidget* focus) {
    TUserInteraction::instance().titledMessageBox(text, TMessageKind::Error, TMsgButtons::Ok,
                                                  QStringLiteral("Ошибка"), 0);
    if (focus)
        focus->setFocus();
}

} // namespace

TformUserInfo::TformUserInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formUserInfo"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    // Every text field is limited to 128 characters, and the two password fields hide their input.
    auto edit = [this, fields](const char* name, const char* label, bool password) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QString::fromUtf8(name));
        line->setMaxLength(128);
        if (password)
            line->setEchoMode(QLineEdit::Password);
        fields->addRow(QString::fromUtf8(label), line);
        return line;
    };
    edLogin = edit("edLogin", "Логин *", false);
    edPassword = edit("edPassword", "Пароль *", true);
    edPassword2 = edit("edPassword2", "Подтверждение *", true);
    edUser = edit("edUser", "ФИО *", false);
    layout->addLayout(fields);
    auto box = [this, layout](const char* name, const char* caption) {
        auto* check = new QCheckBox(QString::fromUtf8(caption), this);
        check->setObjectName(QString::fromUtf8(name));
        layout->addWidget(check);
        return check;
    };
    cbSecurityAdmin = box("cbSecurityAdmin", "Администратор ролей и пользователей");
    cbPolicy = box("cbPolicy", "Использовать парольную политику");
    cbEnforse = box("cbEnforse", "Включить устаревание пароля");
    chbShowRoles = box("chbShowRoles", "Показать роли пользователя по применении.");
    const TButtonRow buttons(layout, this, "btnOk", QStringLiteral("Применить"), "btnCancel",
                             QStringLiteral("Отменить"));
    btnOk = buttons.confirm;
    btnCancel = buttons.cancel;
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Password expiration is only allowed together with the policy. Unticking the policy clears
    // and disables the expiration box, and ticking it re-enables the box without ticking it.
    connect(cbPolicy, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            cbEnforse->setChecked(false);
        cbEnforse->setEnabled(on);
    });
    connect(btnOk, &QPushButton::clicked, this, &TformUserInfo::btnOkClick);
    // Cancel unticks chbShowRoles, so a caller reading it after rejection never sees it ticked.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        chbShowRoles->setChecked(false);
        reject();
    });
}

// The checkboxes are reset explicitly because toggled does not fire when a box is already
// unticked. That is why cbEnforse is disabled by hand here rather than through the policy handler.
int TformUserInfo::Execute(int userId, int pic, const QString& userName, const QString& fullName) {
    cbSecurityAdmin->setChecked(false);
    cbPolicy->setChecked(false);
    cbEnforse->setChecked(false);
    cbEnforse->setEnabled(false);
    for (QLineEdit* line : {edLogin, edPassword, edPassword2, edUser})
        line->clear();
    Saved = false;
    UserId = userId;
    m_openedLogin = userName;
    m_openedFullName = fullName;
    // A new user gets chbShowRoles ticked and the creation title. btnOkClick compares against this
    // exact title to know it is creating.
    chbShowRoles->setChecked(true);
    setWindowTitle(QStringLiteral("Создание пользователя"));
    if (userId > 0) {
        chbShowRoles->setChecked(false);
        edUser->setText(fullName);
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        try {
            // The admin box is only read from the server when pic is 1. Otherwise it stays
            // unticked.
            if (pic == 1) {
                std::unique_ptr<TDbQuery> user =
                    TSecurityQueries::open(QStringLiteral("sp_helpuser"), {{"name_in_db", fullName}});
                // The role column is taken from whichever of GroupName or RoleName the result set
                // has.
                const QString column = user->fieldIndex(QStringLiteral("GroupName")) >= 0
                                           ? QStringLiteral("GroupName")
                                           : QStringLiteral("RoleName");
                bool inRole = false;
                QString login;
                // Each row overwrites login and the full-name field, so the last row wins. inRole
                // becomes true if any row names ORTASecurityAdmin.
                for (; !user->eof(); user->next()) {
                    login = user->value(QStringLiteral("LoginName")).toString();
                    edUser->setText(user->value(QStringLiteral("UserName")).toString());
                    inRole = inRole || user->value(column).toString().compare(
                                           QStringLiteral("ORTASecurityAdmin"), Qt::CaseInsensitive) == 0;
                }
                bool server = false;
                // The server-role list is only read for ORTASecurityAdmin members. The box is
                // ticked only when the user is in both.
                if (inRole) {
                    std::unique_ptr<TDbQuery> admins = TSecurityQueries::openExec(
                        {QStringLiteral("exec sp_helpsrvrolemember 'securityadmin'")});
                    for (; !admins->eof(); admins->next())
                        server = server || admins->value(QStringLiteral("MemberName"))
                                                   .toString()
                                                   .compare(login, Qt::CaseInsensitive) == 0;
                }
                cbSecurityAdmin->setChecked(inRole && server);
            }
        } catch (const std::exception& e) {
            errorBox(QString::fromUtf8(e.what()));
        }
        // The full-name field ends with the value passed in, replacing whatever the sp_helpuser
        // rows wrote.
        edLogin->setText(userName);
        setWindowTitle(QStringLiteral("Информация о пользователе ") + userName);
        edUser->setText(fullName);
        // With no sys.sql_logins row for the login, or on any error, both policy boxes stay
        // unticked.
        try {
            std::unique_ptr<TDbQuery> login =
                db->openQuery(QStringLiteral("Select * from sys.sql_logins where name =") +
                              TDbUtilsClass::stringLiteral(userName));
            if (!login->eof()) {
                cbPolicy->setChecked(login->value(QStringLiteral("is_policy_checked")).toBool());
                cbEnforse->setChecked(login->value(QStringLiteral("is_expiration_checked")).toBool());
            }
        } catch (const std::exception&) {
            // The policy boxes stay unticked.
        }
    }
    return TUserInteraction::instance().showModal(this);
}

// The checks run in a fixed order and stop at the first failure, which focuses the offending
// field. A password is required even when only editing other data.
bool TformUserInfo::validate() {
    if (edLogin->text().isEmpty()) {
        failure(QStringLiteral("Введите регистрационное имя"), edLogin);
        return false;
    }
    if (edUser->text().isEmpty()) {
        failure(QStringLiteral("Введите ФИО пользователя"), edUser);
        return false;
    }
    if (edPassword->text().isEmpty()) {
        failure(QStringLiteral("Введите пароль"), edPassword);
        return false;
    }
    if (edPassword2->text().isEmpty() || edPassword2->text() != edPassword->text()) {
        failure(QStringLiteral("Пароль и подтверждение не совпадают"), edPassword2);
        return false;
    }
    // Either quote character is refused, and the whole password is selected so it can be retyped.
    if (edPassword->text().contains(QLatin1Char('\'')) || edPassword->text().contains(QLatin1Char('"'))) {
        failure(QStringLiteral("Недопустимый символ\r\nНе используйте в пароле символы ' и \""), edPassword);
        edPassword->selectAll();
        return false;
    }
    return true;
}

// Always returns false, so callers can write return report(e).
bool TformUserInfo::report(const std::exception& error) {
    failure(TSecurityQueries::errorHas(
                error, {QStringLiteral("User does not have permission to perform this action")})
                ? NoRights
                : QStringLiteral("Произошла ошибка\r\n\r\n") + QString::fromUtf8(error.what()),
            nullptr);
    return false;
}

// For example, if the window opened with login "ivanov" and the row now holds "petrov", the save
// is refused. A deleted row is refused as well, with its own message.
bool TformUserInfo::unchangedSinceOpened() {
    try {
        const auto row = TDbUtilsClass::getInstance()->openQuery(
            QStringLiteral("select UserName, userSurnameNP from UserInfo where id=") +
            QString::number(UserId));
        if (row->eof()) {
            failure(QStringLiteral("Пользователь удален другим администратором, пока было открыто это окно."),
                    nullptr);
            return false;
        }
        if (row->value(0).toString() != m_openedLogin || row->value(1).toString() != m_openedFullName) {
            failure(
                QStringLiteral("Данные пользователя изменены другим администратором, пока было открыто это "
                               "окно: ") +
                    row->value(1).toString() + QStringLiteral(" (") + row->value(0).toString() +
                    QStringLiteral("). Изменения не сохранены; откройте окно снова."),
                nullptr);
            return false;
        }
    } catch (const std::exception& e) {
        return report(e);
    }
    return true;
}

void TformUserInfo::btnOkClick() {
    if (!validate())
        return;
    // Derived from the title set by Execute; a user opened for editing has a different title.
    const bool creating = windowTitle() == QStringLiteral("Создание пользователя");
    const QString login = edLogin->text();
    const QString fullName = edUser->text();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TStatementSink server;
    // Only an edit is checked for concurrent changes, because a new user has no stored row to
    // compare.
    if (!creating && !unchangedSinceOpened())
        return;
    try {
        QStringList roles;
        // Role names are read before saving, because the save may rename the user and the
        // memberships are re-added under the new full name.
        if (UserId > 0) {
            std::unique_ptr<TDbQuery> names = db->openQuery(
                QStringLiteral(
                    "Select Fname from tRoles where id in (Select InkRole From tUserRoles where InkUser= ") +
                QString::number(UserId) + QLatin1Char(')'));
            for (; !names->eof(); names->next())
                roles << names->value(0).toString();
        }
        const auto flag = [](const QCheckBox* box) {
            return box->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
        };
        // adm_UserInfoSave gets -1 as the id for a new user, and each flag as "-1" when ticked and
        // "0" when not.
        server.exec(QStringLiteral("exec adm_UserInfoSave @usr_id = '") +
                    QString::number(UserId > 0 ? UserId : -1) + QStringLiteral("', @usr_UserName = ") +
                    TDbUtilsClass::stringLiteral(login) + QStringLiteral(", @usr_UserSurnameNP = ") +
                    TDbUtilsClass::stringLiteral(fullName) + QStringLiteral(", @usr_IsSecurityAdmin= ") +
                    flag(cbSecurityAdmin) + QStringLiteral(", @usr_IsEnforcePasswordExpiration = ") +
                    flag(cbEnforse) + QStringLiteral(", @usr_IsEnforcePasswordPolicy = ") + flag(cbPolicy));
        // UserId is re-read by login, so after a creation it holds the new user's id.
        UserId = db->scalarQuery(QStringLiteral("select id from UserInfo where UserName=") +
                                 TDbUtilsClass::stringLiteral(login))
                     .toInt();
        // The memberships are renewed for the database user of the (maybe new) name.
        for (const QString& role : roles)
            server.call(QStringLiteral("sp_addrolemember"), {{"rolename", role}, {"membername", fullName}});
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    // Password failures are split three ways. A sysadmin-only refusal is reported and the save
    // continues. Any other failure while creating is reported and the save continues. Any other
    // failure while editing stops here, leaving Saved false.
    try {
        server.call(QStringLiteral("sp_password"),
                    {{"old", QVariant()}, {"new", edPassword2->text()}, {"loginame", login}});
    } catch (const std::exception& e) {
        if (TSecurityQueries::errorHas(e, {QStringLiteral("Only members of the sysadmin role")})) {
            failure(NoRights + QStringLiteral("\r\n\r\nПароль не был изменен"), nullptr);
        } else if (creating) {
            failure(QStringLiteral("Пароль не был задан: \r\n\r\n") + QString::fromUtf8(e.what()), nullptr);
        } else {
            failure(QStringLiteral("Пароль не был изменен: \r\n\r\n") + QString::fromUtf8(e.what()), nullptr);
            return;
        }
    }
    try {
        // When ticked, the user joins ORTASecurityAdmin and the login joins the securityadmin
        // server role. When unticked, only the database role membership is dropped.
        if (cbSecurityAdmin->isChecked()) {
            server.call(QStringLiteral("sp_addrolemember"),
                        {{"rolename", QStringLiteral("ORTASecurityAdmin")}, {"membername", fullName}});
            server.exec(QStringLiteral("exec sp_addsrvrolemember ") + TDbUtilsClass::stringLiteral(login) +
                        QStringLiteral(", 'securityadmin'"));
        } else {
            server.call(QStringLiteral("sp_droprolemember"),
                        {{"rolename", QStringLiteral("ORTASecurityAdmin")}, {"membername", fullName}});
        }
    } catch (const std::exception& e) {
        report(e);
        return;
    }
    // Reached only when every step above succeeded, so Saved tells the caller the user was fully
    // stored.
    Saved = true;
    accept();
}
