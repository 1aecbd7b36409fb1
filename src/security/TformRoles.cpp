/*
 * Lists the database roles and opens the shared role dialog to create or edit one, or drops the
 * selected role after checks and confirmations. RefreshRoles fills the list from the roles query,
 * keeping only names with the role prefix. It shows each role by its short name and stores the
 * second query column in the item's user data. Creation and deletion reload the list afterwards.
 * Editing does not, so any change it makes shows only after the next reload.
 */
#include "TformRoles.h"

#include "OrtaUtils.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TSecurityQueries.h"
#include "TStatementSink.h"
#include "TUserInteraction.h"
#include "TformRoleProperties.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TformRoles::TformRoles(TformRoleProperties& roleDialog, QWidget* parent)
    : QDialog(parent), m_roleDialog(roleDialog) {
    setObjectName(QStringLiteral("formRoles"));
    setWindowTitle(QStringLiteral("Роли"));
    auto* layout = new QHBoxLayout(this);
    lbRoles = new QListWidget(this);
    lbRoles->setObjectName(QStringLiteral("lbRoles"));
    layout->addWidget(lbRoles, 1);
    auto* column = new QVBoxLayout;
    // Each button goes into the right-hand column in call order, so the stretch added between
    // Удалить and Закрыть pushes Закрыть to the bottom.
    auto makeButton = [this, column](const char* name, const char* caption) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        column->addWidget(button);
        return button;
    };
    butAdd = makeButton("butAdd", "Создать");
    butEdit = makeButton("butEdit", "Изменить");
    butDelete = makeButton("butDelete", "Удалить");
    column->addStretch();
    btnOk = makeButton("btnOk", "Закрыть");
    btnOk->setDefault(true);
    layout->addLayout(column);
    connect(butAdd, &QPushButton::clicked, this, &TformRoles::butAddClick);
    connect(butEdit, &QPushButton::clicked, this, &TformRoles::butEditClick);
    connect(butDelete, &QPushButton::clicked, this, &TformRoles::butDeleteClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // A double click on a role behaves like Изменить, and it relies on the same selection check.
    connect(lbRoles, &QListWidget::itemDoubleClicked, this, &TformRoles::butEditClick);
    resize(420, 360);
}

int TformRoles::Execute() {
    RefreshRoles();
    return TUserInteraction::instance().showModal(this);
}

// Any failure while reading leaves the list with only the rows added before the error. It then
// shows one error box.
void TformRoles::RefreshRoles() {
    lbRoles->clear();
    try {
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        std::unique_ptr<TDbQuery> roles = db->openQuery(db->databaseRolesQuery());
        for (; !roles->eof(); roles->next()) {
            const QString name = roles->value(0).toString();
            // The prefix test ignores case. Database roles without the prefix are never listed, so
            // they cannot be edited or deleted here.
            if (!name.startsWith(TSecurityQueries::RolePrefix, Qt::CaseInsensitive))
                continue;
            auto* entry = new QListWidgetItem(TSecurityQueries::shortName(name), lbRoles);
            entry->setData(Qt::UserRole, roles->value(1));
        }
    } catch (const std::exception& e) {
        TUserInteraction::instance().messageBox(QStringLiteral("Список ролей не прочитан.\n\n") +
                                                    errorMessage(e),
                                                TMessageKind::Error, TMsgButtons::Ok);
    }
}

QString TformRoles::selectedRole() const {
    const QListWidgetItem* entry = lbRoles->currentItem();
    // A current item can exist without being selected. An empty result therefore means "nothing
    // chosen", and every action treats it as a no-op.
    return entry && entry->isSelected() ? entry->text() : QString();
}

void TformRoles::butAddClick() {
    m_roleDialog.Execute(QString());
    RefreshRoles();
}

void TformRoles::butEditClick() {
    const QString role = selectedRole();
    if (!role.isEmpty())
        m_roleDialog.Execute(role);
}

void TformRoles::butDeleteClick() {
    const QString role = selectedRole();
    if (role.isEmpty())
        return;
    TUserInteraction& ui = TUserInteraction::instance();
    const QString roleName = TSecurityQueries::databaseName(role);
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    // Stays 0 when the role has no tRoles row. The count query then uses id 0.
    int systemRuns = 0;
    try {
        const QVariant id = db->scalarQuery(QStringLiteral("select id from tRoles where fname=") +
                                            TDbUtilsClass::stringLiteral(roleName));
        // A role whose tRoles id is 1 is refused before any confirmation is asked.
        if (id.isValid() && id.toInt() == 1) {
            ui.messageBox(QStringLiteral("Данная роль не может быть удалена."), TMessageKind::Error,
                          TMsgButtons::Ok);
            return;
        }
        // Counts com_soft rows with soft_id 15 that name this role's id. Only a count of exactly 1
        // adds the second warning below.
        systemRuns =
            db->scalarQuery(
                  QStringLiteral("select Count(*) from com_soft where soft_id= 15 and soft_run_role=") +
                  QString::number(id.isValid() ? id.toInt() : 0))
                .toInt();
    } catch (const std::exception& e) {
        ui.messageBox(QStringLiteral("Ошибка проверки роли на неудаляемую.\n\n") +
                          QString::fromUtf8(e.what()),
                      TMessageKind::Error, TMsgButtons::Ok);
        return;
    }
    if (ui.titledMessageBox(QStringLiteral("Вы уверены что хотите удалить роль \"") + role +
                                QStringLiteral("\" ?"),
                            TMessageKind::Question, TMsgButtons::YesNo, QStringLiteral("Удаление роли"),
                            0) != TMsgResult::Yes)
        return;
    if (systemRuns == 1 &&
        ui.titledMessageBox(
            QStringLiteral(
                "Данная роль является системной и ее удаление может повлиять на работу некоторых программ "
                "входящих в состав программного комплекса. Вы уверены, что хотите удалить эту роль?"),
            TMessageKind::Warning, TMsgButtons::OkCancel, applicationTitle(),
            TMsgResult::Cancel) != TMsgResult::Ok)
        return;
    // sp_droprole runs before the tRoles row is removed. If the drop fails, the tRoles row stays,
    // and the list still shows the role.
    try {
        TStatementSink server;
        server.call(QStringLiteral("sp_droprole"), {{"rolename", roleName}});
        server.write(QStringLiteral("delete from tRoles where fname=") +
                     TDbUtilsClass::stringLiteral(roleName));
        RefreshRoles();
    } catch (const std::exception& e) {
        if (TSecurityQueries::errorHas(e, {QStringLiteral("role has members")})) {
            ui.messageBox(
                QStringLiteral("Выбранная роль не может быть удалена потому что содержит пользователей.\r\n"
                               "Воспользуйтесь редактированием роли для удаления пользователей из роли"),
                TMessageKind::Error, TMsgButtons::Ok);
        } else if (TSecurityQueries::isNoPermission(e)) {
            ui.messageBox(QStringLiteral("У Вас не достаточно прав для выполнения этого действия"),
                          TMessageKind::Error, TMsgButtons::Ok);
        } else {
            // On an unrecognised error the list is reloaded before the raw message is shown,
            // because the drop may have partly taken effect.
            RefreshRoles();
            ui.messageBox(QString::fromUtf8(e.what()), TMessageKind::Error, TMsgButtons::Ok);
        }
    }
}
