/*
 * Lets the administrator tick which of the program's roles a user belongs to, then writes the
 * changes both to the tUserRoles table and to the server's role membership. Execute fills the list
 * with fillRoles, ticks the roles the server reports for the user, and keeps those ticks and the
 * user's stored tUserRoles ids as they were at opening. btnOkClick compares the list against that
 * snapshot. Ticking chkOnly deletes unticked items, so showAllRoles must rebuild the whole list,
 * keeping the ticks by name, before anything is saved. Saving writes the table rows in one
 * transaction first, and only then calls the membership procedures for each changed role.
 */
#include "TformUserRoles.h"

#include "OrtaUtils.h"
#include "TButtonRow.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TSecurityQueries.h"
#include "TStatementSink.h"
#include "TUserInteraction.h"
#include "TdmDataBase.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TformUserRoles::TformUserRoles(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formUserRoles"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Роли пользователя "), this));
    rxUserRoles = new QListWidget(this);
    rxUserRoles->setObjectName(QStringLiteral("rxUserRoles"));
    // Items are sorted by name, so an index is only valid until the list is rebuilt. btnOkClick
    // collects indices and uses them with no refill in between.
    rxUserRoles->setSortingEnabled(true);
    layout->addWidget(rxUserRoles, 1);
    chkOnly = new QCheckBox(QStringLiteral("Показать только вхождения"), this);
    chkOnly->setObjectName(QStringLiteral("chkOnly"));
    layout->addWidget(chkOnly);
    const TButtonRow buttons(layout, this, "btnOk", QStringLiteral("Применить"), "btnCancel",
                             QStringLiteral("Отменить"));
    btnOk = buttons.confirm;
    btnCancel = buttons.cancel;
    resize(340, 380);
    connect(chkOnly, &QCheckBox::clicked, this, &TformUserRoles::chkOnlyClick);
    connect(btnOk, &QPushButton::clicked, this, &TformUserRoles::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Clears the list, then adds one unticked item for each server role (sp_helprole) that carries
// RolePrefix and has a matching tRoles row. A failed query throws std::exception, which the
// callers catch.
void TformUserRoles::fillRoles() {
    rxUserRoles->clear();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    std::unique_ptr<TDbQuery> rows = db->openQuery(QStringLiteral("select id, fname from tRoles"));
    QList<QPair<QString, int>> known;
    for (; !rows->eof(); rows->next())
        known.append({rows->value(1).toString(), rows->value(0).toInt()});
    std::unique_ptr<TDbQuery> roles = TSecurityQueries::open(QStringLiteral("sp_helprole"), {});
    for (; !roles->eof(); roles->next()) {
        const QString name = roles->value(QStringLiteral("RoleName")).toString();
        // Server roles without the program's prefix are not offered at all.
        if (!name.startsWith(TSecurityQueries::RolePrefix, Qt::CaseInsensitive))
            continue;
        const auto found = std::find_if(known.cbegin(), known.cend(), [&name](const QPair<QString, int>& r) {
            // The server name is matched to tRoles.fname case-insensitively; a prefixed role with
            // no row is reported and left out, so it can never be ticked.
            return r.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        // Every other method compares roles by this item text: tick, tickedNames, m_rolesAtOpen
        // and databaseName in btnOkClick.
        const QString shortName = TSecurityQueries::shortName(name);
        if (found == known.cend()) {
            TUserInteraction::instance().titledMessageBox(
                QStringLiteral("В таблице ролей не найдена роль БД \"") + shortName + QLatin1Char('"'),
                TMessageKind::Error, TMsgButtons::Ok, QStringLiteral("Ошибка"), 0);
            continue;
        }
        auto* entry = new QListWidgetItem(shortName, rxUserRoles);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        // The tRoles id is what btnOkClick writes into tUserRoles.
        entry->setData(Qt::UserRole, found->second);
    }
}

QStringList TformUserRoles::tickedNames() const {
    QStringList names;
    for (int i = 0; i < rxUserRoles->count(); ++i) {
        if (rxUserRoles->item(i)->checkState() == Qt::Checked)
            names << rxUserRoles->item(i)->text();
    }
    return names;
}

// Every item is set from the names: items not named are unticked, and names with no item are
// ignored.
void TformUserRoles::tick(const QStringList& names) {
    for (int i = 0; i < rxUserRoles->count(); ++i)
        rxUserRoles->item(i)->setCheckState(names.contains(rxUserRoles->item(i)->text()) ? Qt::Checked
                                                                                         : Qt::Unchecked);
}

int TformUserRoles::Execute(int userId) {
    // Resetting chkOnly first makes the list start whole. setChecked does not emit clicked, so
    // chkOnlyClick does not run here.
    chkOnly->setChecked(false);
    m_userId = userId;
    try {
        fillRoles();
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        std::unique_ptr<TDbQuery> user =
            db->openQuery(QStringLiteral("select * from UserInfo where id=") + QString::number(userId));
        // With no UserInfo row the name stays empty, and it is that empty name that is passed to
        // sp_helpuser and to the membership calls.
        m_userName = user->eof() ? QString() : user->value(QStringLiteral("UserSurnameNP")).toString();
        setWindowTitle(QStringLiteral("Роли пользователя ") + m_userName);
        std::unique_ptr<TDbQuery> groups =
            TSecurityQueries::open(QStringLiteral("sp_helpuser"), {{"name_in_db", m_userName}});
        // The result carries the user's roles under GroupName when that column exists, otherwise
        // under RoleName.
        const QString column = groups->fieldIndex(QStringLiteral("GroupName")) >= 0
                                   ? QStringLiteral("GroupName")
                                   : QStringLiteral("RoleName");
        QStringList member;
        for (; !groups->eof(); groups->next()) {
            const QString role = groups->value(column).toString();
            if (role.startsWith(TSecurityQueries::RolePrefix, Qt::CaseInsensitive))
                member << TSecurityQueries::shortName(role);
        }
        tick(member);
        // The snapshot is taken after tick, so it holds only roles that are present in the list.
        m_rolesAtOpen = member;
        m_storedRoleIds.clear();
        std::unique_ptr<TDbQuery> stored = db->openQuery(
            QStringLiteral("select InkRole from tUserRoles where InkUser=") + QString::number(userId));
        for (; !stored->eof(); stored->next())
            m_storedRoleIds << stored->value(0).toInt();
    } catch (const std::exception& e) {
        // A list that did not load would make "Применить" take the user out of every role.
        errorBoxWith(QStringLiteral("Не удалось прочитать роли пользователя."), e);
        // The dialog is not shown at all on failure.
        return QDialog::Rejected;
    }
    return TUserInteraction::instance().showModal(this);
}

bool TformUserRoles::showAllRoles() {
    const QStringList ticked = tickedNames();
    try {
        // fillRoles clears the list before reading, so a failure leaves it empty or partial; hence
        // the false result and no tick.
        fillRoles();
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Не удалось прочитать список ролей."), e);
        return false;
    }
    tick(ticked);
    return true;
}

void TformUserRoles::chkOnlyClick() {
    if (chkOnly->isChecked()) {
        // Walking backwards keeps the indices still to be visited valid. With 3 items, removing
        // index 2 and then index 1 leaves index 0 untouched. Items are deleted, not hidden, so
        // unticking chkOnly must reload them.
        for (int i = rxUserRoles->count() - 1; i >= 0; --i) {
            if (rxUserRoles->item(i)->checkState() != Qt::Checked)
                delete rxUserRoles->takeItem(i);
        }
        return;
    }
    showAllRoles();
}

void TformUserRoles::btnOkClick() {
    // setChecked emits no clicked, so the list is rebuilt by the direct showAllRoles call.
    chkOnly->setChecked(false);
    if (!showAllRoles())
        return; // nothing is written from a list that is not whole; the dialog stays open
    const QString user = QString::number(m_userId);
    // A ticked role gets its row when it has none; a role the administrator unticked loses it. Roles
    // he left alone keep what they have, whatever another workstation changed meanwhile. The rows
    // go in one transaction: a failure leaves every row as it was, before any membership changes.
    QStringList rows;
    QList<int> changed;
    for (int i = 0; i < rxUserRoles->count(); ++i) {
        const int roleId = rxUserRoles->item(i)->data(Qt::UserRole).toInt();
        const bool ticked = rxUserRoles->item(i)->checkState() == Qt::Checked;
        // changed holds the roles whose tick differs from opening. For example, a role ticked at
        // opening and unticked now is in it; a role ticked both times is not, even when it gets an
        // insert.
        if (ticked != m_rolesAtOpen.contains(rxUserRoles->item(i)->text()))
            changed << i;
        if (ticked && !m_storedRoleIds.contains(roleId))
            rows << QStringLiteral("insert into tUserRoles(InkRole,InkUser) values (") +
                        QString::number(roleId) + QLatin1Char(',') + user + QLatin1Char(')');
        else if (!ticked && changed.contains(i) && m_storedRoleIds.contains(roleId))
            rows << QStringLiteral("delete from tUserRoles where InkUser=") + user +
                        QStringLiteral(" and InkRole=") + QString::number(roleId);
    }
    // The rows are written between beginTransaction and commit on the database module's
    // connection.
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    try {
        connection.beginTransaction();
        TStatementSink rowWriter;
        for (const QString& row : rows)
            rowWriter.write(row);
        connection.commit();
    } catch (const std::exception& e) {
        TdmDataBase::instance().rollbackIfActive();
        errorBox(QStringLiteral("Ошибка при добавлении пользователя в таблицу ролей пользователя\r\n\r\n") +
                 QString::fromUtf8(e.what()));
        // Even after the rollback the dialog closes, and no membership call has been made.
        accept();
        return;
    }
    TStatementSink server;
    try {
        // An exception ends the loop: calls made before it stay applied, later roles are skipped,
        // and the dialog is still accepted.
        for (const int i : changed) {
            const bool member = rxUserRoles->item(i)->checkState() == Qt::Checked;
            server.call(member ? QStringLiteral("sp_addrolemember") : QStringLiteral("sp_droprolemember"),
                        {{"rolename", TSecurityQueries::databaseName(rxUserRoles->item(i)->text())},
                         {"membername", m_userName}});
        }
    } catch (const std::exception& e) {
        errorBox(QStringLiteral("Ошибка при добавлении пользователя в роли\r\n\r\n") +
                 QString::fromUtf8(e.what()));
    }
    accept();
}
