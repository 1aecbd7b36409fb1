/*
 * Creates a new role or edits an existing one: its name, its members (database users and roles)
 * and, through TformPermissions, its permissions. Execute resets all per-session state, reads the
 * current members and the candidate users, and shows the dialog. Adding and removing members only
 * moves entries between lbRoleMembers and m_candidates. Nothing reaches the database until save
 * runs, either against the server from btnOkClick or against a recording TStatementSink from
 * butScriptClick, which lists the statements Применить would run. save compares the list with
 * m_membersAtOpen so that only the difference is sent.
 */
#include "TformRoleProperties.h"

#include "EOrtaException.h"
#include "OrtaUtils.h"
#include "TDbUtilsClass.h"
#include "TStatementSink.h"
#include "TUser.h"
#include "TUserInteraction.h"
#include "TformAddRoleMembers.h"
#include "TformPermissions.h"
#include "TfrMain.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString NoRights = QStringLiteral("У Вас не достаточно прав для выполнения этого действия");
const QString UserNoPermission = QStringLiteral("User does not have permission to perform this action");
// Every role of the program is a member of it.
const QString DenyObjectsRole = QStringLiteral("ORTADenyObjects");

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString literal(const QString& text) {
    return TDbUtilsClass::stringLiteral(text);
}

} // namespace

TformRoleProperties::TformRoleProperties(TformPermissions& permissions, TfrMain& mainWindow, QWidget* parent)
    : QDialog(parent), m_permissions(permissions), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("formRoleProperties"));
    setWindowTitle(QStringLiteral("Управление ролью"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Название роли"), this), 0, 0, 1, 2);
    ediRoleName = new QLineEdit(this);
    ediRoleName->setObjectName(QStringLiteral("ediRoleName"));
    ediRoleName->setMaxLength(123);
    layout->addWidget(ediRoleName, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Пользователи"), this), 2, 0, 1, 2);
    lbRoleMembers = new QListWidget(this);
    lbRoleMembers->setObjectName(QStringLiteral("lbRoleMembers"));
    lbRoleMembers->setSortingEnabled(true);
    layout->addWidget(lbRoleMembers, 3, 0, 5, 1);
    auto makeButton = [this](const char* name, const char* caption) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        return button;
    };
    butAddUser = makeButton("butAddUser", "Добавить...");
    butRemoveUser = makeButton("butRemoveUser", "Удалить");
    butRolePermissions = makeButton("butRolePermissions", "Разрешения...");
    butScript = makeButton("butScript", "SQL...");
    butScript->setToolTip(QStringLiteral("Запросы, которые будут выполнены при нажатии «Применить»"));
    btnOk = makeButton("btnOk", "Применить");
    btnCansel = makeButton("btnCansel", "Отменить");
    btnOk->setDefault(true);
    layout->addWidget(butAddUser, 3, 1);
    layout->addWidget(butRemoveUser, 4, 1);
    layout->addWidget(butRolePermissions, 5, 1);
    layout->addWidget(butScript, 6, 1);
    layout->setRowStretch(7, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCansel);
    layout->addLayout(buttons, 8, 0, 1, 2);
    // Made once and reused by butAddUserClick for each pick.
    formAddRoleMembers = new TformAddRoleMembers(this);

    connect(butAddUser, &QPushButton::clicked, this, &TformRoleProperties::butAddUserClick);
    connect(butRemoveUser, &QPushButton::clicked, this, &TformRoleProperties::butRemoveUserClick);
    connect(butRolePermissions, &QPushButton::clicked, this, &TformRoleProperties::butRolePermissionsClick);
    connect(butScript, &QPushButton::clicked, this, &TformRoleProperties::butScriptClick);
    connect(btnOk, &QPushButton::clicked, this, &TformRoleProperties::btnOkClick);
    connect(btnCansel, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking a member removes it, as the Удалить button does.
    connect(lbRoleMembers, &QListWidget::itemDoubleClicked, this, &TformRoleProperties::butRemoveUserClick);
    setFixedSize(420, 380);
}

TformRoleProperties::~TformRoleProperties() = default;

// The sort is stable, so entries whose names differ only in case keep their order.
void TformRoleProperties::sortMembers(QList<Member>& members) {
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
}

void TformRoleProperties::addListEntry(const Member& member) {
    auto* entry = new QListWidgetItem(member.name);
    // UserRole data 1 marks a database user and 0 a role; currentMembers and the other handlers
    // read the kind back from it.
    entry->setData(Qt::UserRole, member.isUser ? 1 : 0);
    lbRoleMembers->addItem(entry);
}

QList<TformRoleProperties::Member> TformRoleProperties::currentMembers() const {
    QList<Member> members;
    for (int i = 0; i < lbRoleMembers->count(); ++i) {
        const QListWidgetItem* entry = lbRoleMembers->item(i);
        members.append({entry->text(), entry->data(Qt::UserRole).toInt() == 1});
    }
    return members;
}

// Reads the role's id from tRoles by exact name. It is used after inserts, and while recording it
// sees only the rows already there.
qint32 TformRoleProperties::roleIdOf(const QString& roleName) {
    return TDbUtilsClass::getInstance()
        ->scalarQuery(QStringLiteral("select id from tRoles where fName=") + literal(roleName))
        .toInt();
}

// True when tUserRoles already links the role to that user id.
bool TformRoleProperties::hasUserRow(qint32 roleId, qint32 userId) {
    return TDbUtilsClass::getInstance()
               ->scalarQuery(QStringLiteral("select count(*) from tUserRoles where InkRole=%1 and InkUser=%2")
                                 .arg(roleId)
                                 .arg(userId))
               .toInt() > 0;
}

// The UserInfo id is found by matching UserSurnameNP to the database user name.
qint32 TformRoleProperties::userIdOf(const QString& userName) {
    return TDbUtilsClass::getInstance()
        ->scalarQuery(QStringLiteral("select id from UserInfo where UserSurnameNP=") + literal(userName))
        .toInt();
}

// An empty short name opens a new role: the name is editable, and permissions stay off until the
// role exists. For an existing role, members that are roles are shown by short name and users by
// their name as is. Errors while reading are reported, and the dialog still opens.
int TformRoleProperties::Execute(const QString& shortName) {
    lbRoleMembers->clear();
    m_membersAtOpen.clear();
    m_candidates.clear();
    FPermissions.clear();
    // Cleared on each opening, so permissions are saved only when the permissions dialog is
    // accepted in this session.
    FPermissionsConfirmed = false;
    FRoleId = 0;
    ediRoleName->setText(shortName);
    const bool existing = !shortName.isEmpty();
    ediRoleName->setEnabled(!existing);
    butRolePermissions->setEnabled(existing);
    try {
        TBusyCursor busy;
        if (existing) {
            for (const Member& member :
                 TSecurityQueries::roleMembers(TSecurityQueries::databaseName(shortName))) {
                const Member shown{member.isUser ? member.name : TSecurityQueries::shortName(member.name),
                                   member.isUser};
                m_membersAtOpen.append(shown);
                addListEntry(shown);
            }
            sortMembers(m_membersAtOpen);
        }
        std::unique_ptr<TDbQuery> users = TDbUtilsClass::getInstance()->openQuery(QStringLiteral(
            "select name, issqlrole from sysusers where issqlrole=0 and name not in ('dbo','guest')"));
        for (; !users->eof(); users->next()) {
            const QString name = users->value(0).toString();
            const bool member = std::any_of(m_membersAtOpen.cbegin(), m_membersAtOpen.cend(),
                                            [&name](const Member& m) { return m.name == name; });
            // A new role may take any user. An existing one is offered only users that are neither
            // named like the role nor already members, compared case-sensitively.
            if (!existing || (name != shortName && !member))
                m_candidates.append({name, true});
        }
        sortMembers(m_candidates);
        if (existing) {
            FRoleId = TDbUtilsClass::getInstance()
                          ->scalarQuery(QStringLiteral("select id from tRoles where fname=") +
                                        literal(TSecurityQueries::databaseName(shortName)))
                          .toInt();
            // Role id 1 cannot have its permissions edited here. Any other role that is found
            // preloads its permissions into FPermissions for TformPermissions to edit.
            if (FRoleId == 1)
                butRolePermissions->setEnabled(false);
            else if (FRoleId > 0 && TUser::current())
                TUser::current()->RBAC()->LoadRolesPermissions({FRoleId}, &FPermissions);
        }
    } catch (const std::exception& e) {
        TUserInteraction::instance().messageBox(QString::fromUtf8(e.what()), TMessageKind::Error,
                                                TMsgButtons::Ok);
    }
    return TUserInteraction::instance().showModal(this);
}

void TformRoleProperties::butAddUserClick() {
    formAddRoleMembers->lbUsers->clear();
    for (const Member& candidate : m_candidates)
        formAddRoleMembers->lbUsers->addItem(candidate.name);
    if (TUserInteraction::instance().showModal(formAddRoleMembers) != QDialog::Accepted)
        return;
    // Rows of lbUsers map one-to-one to m_candidates because the list was filled from it in order.
    // takeAt removes the pick so it cannot be offered twice.
    const int row = formAddRoleMembers->lbUsers->currentRow();
    if (row < 0 || row >= m_candidates.size() || !formAddRoleMembers->lbUsers->currentItem()->isSelected())
        return;
    addListEntry(m_candidates.takeAt(row));
}

void TformRoleProperties::butRemoveUserClick() {
    QListWidgetItem* entry = lbRoleMembers->currentItem();
    // Nothing happens without a selected current entry.
    if (!entry || !entry->isSelected())
        return;
    // The removed member goes back among the candidates, kept sorted so the pick dialog matches
    // its order.
    m_candidates.append({entry->text(), entry->data(Qt::UserRole).toInt() == 1});
    sortMembers(m_candidates);
    delete lbRoleMembers->takeItem(lbRoleMembers->row(entry));
}

void TformRoleProperties::butRolePermissionsClick() {
    // A cancelled permissions dialog leaves the flag cleared, so edits from an earlier accepted
    // visit are not saved either. TformPermissions restores FPermissions to its state when that
    // visit opened.
    FPermissionsConfirmed = false;
    if (m_permissions.EditRolePermissions(ediRoleName->text(), &FPermissions) == QDialog::Accepted)
        FPermissionsConfirmed = true;
}

void TformRoleProperties::btnOkClick() {
    // "ORTA-" alone could be neither edited nor deleted afterwards.
    if (ediRoleName->isEnabled() && ediRoleName->text().trimmed().isEmpty()) {
        errorBox(QStringLiteral("Не задано название роли."));
        ediRoleName->setFocus();
        return;
    }
    // A save error is reported and the dialog is still accepted; statements sent before the error
    // are not undone here.
    try {
        TStatementSink server;
        save(server);
    } catch (const std::exception& e) {
        TUserInteraction::instance().messageBox(QString::fromUtf8(e.what()), TMessageKind::Error,
                                                TMsgButtons::Ok);
    }
    accept();
}

// Runs save against a recording sink, while lookups such as roleIdOf still query the server. If
// save throws, the statements recorded so far are returned with the error message appended as an
// SQL comment line.
QStringList TformRoleProperties::plannedStatements() {
    TStatementSink plan(true);
    try {
        save(plan);
    } catch (const std::exception& e) {
        QStringList statements = plan.recorded();
        statements << QStringLiteral("-- ") + QString::fromUtf8(e.what());
        return statements;
    }
    return plan.recorded();
}

void TformRoleProperties::butScriptClick() {
    QDialog view(this);
    view.setObjectName(QStringLiteral("formRoleScript"));
    view.setWindowTitle(QStringLiteral("Запросы роли"));
    auto* layout = new QVBoxLayout(&view);
    auto* text = new QPlainTextEdit(&view);
    text->setObjectName(QStringLiteral("memScript"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QStringList statements = plannedStatements();
    // An empty plan shows a comment saying there are no changes.
    text->setPlainText(statements.isEmpty() ? QStringLiteral("-- Изменений нет")
                                            : statements.join(QStringLiteral("\n")));
    layout->addWidget(text);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &view);
    connect(close, &QDialogButtonBox::rejected, &view, &QDialog::reject);
    layout->addWidget(close);
    view.resize(640, 400);
    TUserInteraction::instance().showModal(&view);
}

// A new role, whose name is still editable, is only created with its listed members, since
// permissions cannot have been confirmed for it. For an existing role, members are saved only when
// the sorted names differ from those at opening, compared case-sensitively. Membership in
// ORTADenyObjects is then ensured and permissions are saved.
void TformRoleProperties::save(TStatementSink& sink) {
    const QString roleName = TSecurityQueries::databaseName(ediRoleName->text());
    if (ediRoleName->isEnabled()) {
        createRole(sink, roleName);
        return;
    }
    QList<Member> members = currentMembers();
    sortMembers(members);
    const auto sameName = [](const Member& a, const Member& b) {
        return a.name == b.name;
    };
    // Example: A, B at opening and B, A now compare equal after sorting, so no membership
    // statements are written.
    if (!std::equal(members.cbegin(), members.cend(), m_membersAtOpen.cbegin(), m_membersAtOpen.cend(),
                    sameName))
        saveMembers(sink, roleName);
    joinDenyObjects(sink, roleName, true);
    savePermissions(sink);
}

// With onlyIfMissing set, the role is added only when it is not yet a member of ORTADenyObjects. A
// refusal matching the SQL Server message becomes NoRights; other errors are wrapped with the
// role's name as typed.
void TformRoleProperties::joinDenyObjects(TStatementSink& sink, const QString& roleName, bool onlyIfMissing) {
    try {
        // A new role whose save failed half-way is made a member by its next save.
        if (onlyIfMissing) {
            const QList<TSecurityQueries::Member> members = TSecurityQueries::roleMembers(DenyObjectsRole);
            if (std::any_of(members.cbegin(), members.cend(),
                            [&roleName](const TSecurityQueries::Member& m) { return m.name == roleName; }))
                return;
        }
        sink.call(QStringLiteral("sp_addrolemember"),
                  {{"rolename", DenyObjectsRole}, {"membername", roleName}});
    } catch (const std::exception& e) {
        if (TSecurityQueries::errorHas(e, {UserNoPermission}))
            throw EOrtaException(NoRights);
        throw EOrtaException(
            QStringLiteral("При добавлении новой пользовательской роли ") + quoted(ediRoleName->text()) +
            QStringLiteral(" в системную роль произошла ошибка\r\n\r\n") + QString::fromUtf8(e.what()));
    }
}

// Order matters: sp_addrole, then the tRoles row, then the lookup of its id, which the members'
// tUserRoles rows need. Any failure in these steps is rethrown as EOrtaException, as NoRights when
// it is a permission refusal. Finally the new role joins ORTADenyObjects without a membership
// check.
void TformRoleProperties::createRole(TStatementSink& sink, const QString& roleName) {
    qint32 roleId = 0;
    try {
        sink.call(QStringLiteral("sp_addrole"), {{"rolename", roleName}});
        sink.write(QStringLiteral("insert into tRoles(fname) values(") + literal(roleName) +
                   QLatin1Char(')'));
        roleId = roleIdOf(roleName);
    } catch (const std::exception& e) {
        if (TSecurityQueries::isNoPermission(e))
            throw EOrtaException(NoRights);
        throw EOrtaException(QStringLiteral("При создании новой роли ") +
                             quoted(ediRoleName->text().trimmed()) +
                             QStringLiteral(" произошла ошибка\r\n\r\n") + QString::fromUtf8(e.what()));
    }
    for (int i = 0; i < lbRoleMembers->count(); ++i) {
        const QListWidgetItem* entry = lbRoleMembers->item(i);
        // Every listed member is added, since a new role has none to keep.
        changeMembership(sink, roleName, roleId, {entry->text(), entry->data(Qt::UserRole).toInt() == 1},
                         true);
    }
    joinDenyObjects(sink, roleName, false);
}

void TformRoleProperties::changeMembership(TStatementSink& sink, const QString& roleName, qint32 roleId,
                                           const Member& member, bool add) {
    try {
        // Roles are addressed by database name and users by their name; only users get a
        // tUserRoles row.
        const QString memberName = member.isUser ? member.name : TSecurityQueries::databaseName(member.name);
        const qint32 userId = member.isUser ? userIdOf(member.name) : 0;
        sink.call(add ? QStringLiteral("sp_addrolemember") : QStringLiteral("sp_droprolemember"),
                  {{"rolename", roleName}, {"membername", memberName}});
        // Database users without a UserInfo row all share the row of user 0.
        const bool rowThere = member.isUser && add && userId == 0 && hasUserRow(roleId, 0);
        // An add for a user without a UserInfo row, when the shared row already exists, writes
        // only the procedure call.
        if (rowThere)
            return;
        if (member.isUser && add)
            sink.write(QStringLiteral("insert into tUserRoles(InkRole,InkUser) values (") +
                       QString::number(roleId) + QLatin1Char(',') + QString::number(userId) +
                       QLatin1Char(')'));
        else if (member.isUser)
            sink.write(QStringLiteral("delete from tUserRoles where InkRole=") + QString::number(roleId) +
                       QStringLiteral(" and InkUser=") + QString::number(userId));
    } catch (const std::exception& e) {
        // Adding recognises SQL Server's refusal only; removing also the server's own.
        if (add ? TSecurityQueries::errorHas(e, {UserNoPermission}) : TSecurityQueries::isNoPermission(e))
            throw EOrtaException(NoRights);
        throw EOrtaException((add ? QStringLiteral("При добавлении ") : QStringLiteral("При удалении ")) +
                             quoted(member.name) + QStringLiteral(" произошла ошибка\r\n\r\n") +
                             QString::fromUtf8(e.what()));
    }
}

// Makes sure tRoles has a row for the role, then sends the difference between the list and
// m_membersAtOpen by name. For example, A, B at opening and B, C now adds C, then removes A. While
// recording, a missing id does not stop the plan, and the statements then carry role id 0.
void TformRoleProperties::saveMembers(TStatementSink& sink, const QString& roleName) {
    qint32 roleId = roleIdOf(roleName);
    if (roleId == 0) {
        sink.write(QStringLiteral("insert into tRoles(fname) values(") + literal(roleName) +
                   QLatin1Char(')'));
        roleId = roleIdOf(roleName);
        if (roleId == 0 && !sink.recording())
            throw EOrtaException(QStringLiteral("Невозможно получить идентификатор роли ") +
                                 quoted(roleName));
    }
    QList<Member> added = currentMembers();
    QList<Member> removed;
    for (const Member& before : m_membersAtOpen) {
        const auto kept = std::find_if(added.begin(), added.end(),
                                       [&before](const Member& m) { return m.name == before.name; });
        if (kept == added.end())
            removed.append(before);
        else
            added.erase(kept);
    }
    for (const Member& member : added)
        changeMembership(sink, roleName, roleId, member, true);
    for (const Member& member : removed)
        changeMembership(sink, roleName, roleId, member, false);
}

// Permissions are saved only after the permissions dialog was accepted, in the order static,
// dynamic, then book grants, and a failed step stops the later ones. The dynamic statements go
// through writeAll, in one transaction unless one is open, and any failure there is replaced by a
// generic message.
void TformRoleProperties::savePermissions(TStatementSink& sink) {
    TBusyCursor busy;
    if (FPermissionsConfirmed) {
        if (!m_permissions.SaveStaticPermissions(sink))
            throw EOrtaException(
                QStringLiteral("Изменения статических разрешений для роли не были сохранены"));
        try {
            TUser* user = TUser::current();
            if (FRoleId <= 0 || !user)
                throw EOrtaException(QStringLiteral("no role"));
            sink.writeAll(user->RBAC()->SaveStatements(FRoleId, FPermissions));
        } catch (const std::exception&) {
            throw EOrtaException(QStringLiteral("Ошибка записи динамических разрешений для роли!"));
        }
        if (!m_permissions.SaveBookGrants(sink))
            throw EOrtaException(QStringLiteral(
                "Изменения разрешений редактирования справочников для роли не были сохранены"));
    }
    // A preview changes nothing, so nothing is reloaded.
    if (sink.recording())
        return;
    // Membership and grants may have changed the signed-in user's own rights.
    if (TUser* user = TUser::current())
        user->ReloadPermissions();
    // The main window's permitted branches are reloaded after every real save, whether or not
    // permissions were confirmed.
    m_mainWindow.ReloadPermittedBranches();
}
