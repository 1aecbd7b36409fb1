/*
 * Shows the users as a tree read from adm_get_user_list and opens the user, roles and rights
 * dialogs, deletion and printing for the selected one. Each item carries the id, pic, login and
 * full name in its data roles. A pic of 2 marks a deleted user: it gets the trash icon and most
 * buttons are disabled. The two dialogs are passed in by reference and reused. After Execute,
 * their public fields (Saved, UserId, chbShowRoles, edLogin) tell this window what to do next.
 * Every action that may change users ends with ReadList, which rebuilds the tree and reselects the
 * item by id.
 */
#include "TformUsers.h"

#include "OrtaUtils.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TSecurityQueries.h"
#include "TStatementSink.h"
#include "TUserInteraction.h"
#include "TformEffectiveRights.h"
#include "TformUserInfo.h"
#include "TformUserRoles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An error box titled "Ошибка" with just an OK button.
void errorTitled(const QString& text) {
    TUserInteraction::instance().titledMessageBox(text, TMessageKind::Error, TMsgButtons::Ok,
                                                  QStringLiteral("Ошибка"), 0);
}

} // namespace

TformUsers::TformUsers(TformUserInfo& userDialog, TformUserRoles& rolesDialog, QWidget* parent)
    : QDialog(parent), m_userDialog(userDialog), m_rolesDialog(rolesDialog) {
    setObjectName(QStringLiteral("formUsers"));
    setWindowTitle(QStringLiteral("Пользователи"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    tvListUser = new QTreeWidget(this);
    tvListUser->setObjectName(QStringLiteral("tvListUser"));
    tvListUser->setHeaderHidden(true);
    left->addWidget(tvListUser, 1);
    chkDeleted = new QCheckBox(QStringLiteral("Показать удаленных пользователей"), this);
    chkDeleted->setObjectName(QStringLiteral("chkDeleted"));
    left->addWidget(chkDeleted);
    layout->addLayout(left, 1);
    auto* column = new QVBoxLayout;
    // Buttons go into the right-hand column in the order they are created; the stretch added
    // before btnOk pushes "Закрыть" to the bottom.
    auto button = [this, column](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        column->addWidget(b);
        return b;
    };
    butAddUser = button("butAddUser", "Создать");
    butEditUser = button("butEditUser", "Изменить");
    butDelete = button("butDelete", "Удалить");
    btnPrint = button("btnPrint", "Печать");
    // This button opens the role dialog (butChPasswordClick), not a password change.
    butChPassword = button("butChPassword", "Вхождение в роли");
    butRights = button("butRights", "Действующие права...");
    butRights->setToolTip(QStringLiteral("Все права пользователя и роли, которые их дают"));
    m_rights = new TformEffectiveRights(this);
    column->addStretch();
    btnOk = button("btnOk", "Закрыть");
    btnOk->setDefault(true);
    layout->addLayout(column);
    resize(520, 420);
    connect(tvListUser, &QTreeWidget::currentItemChanged, this, &TformUsers::currentChanged);
    connect(tvListUser, &QTreeWidget::itemDoubleClicked, this, &TformUsers::butEditUserClick);
    // Switching the deleted-users filter rereads the list and keeps the same user selected when it
    // is still listed.
    connect(chkDeleted, &QCheckBox::toggled, this, [this] { ReadList(currentId()); });
    connect(butAddUser, &QPushButton::clicked, this, &TformUsers::butAddUserClick);
    connect(butEditUser, &QPushButton::clicked, this, &TformUsers::butEditUserClick);
    connect(butDelete, &QPushButton::clicked, this, &TformUsers::butDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TformUsers::btnPrintClick);
    connect(butChPassword, &QPushButton::clicked, this, &TformUsers::butChPasswordClick);
    connect(butRights, &QPushButton::clicked, this, &TformUsers::butRightsClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

int TformUsers::Execute() {
    // An id of -1 matches no node, so the first top-level item is selected.
    ReadList(-1);
    return TUserInteraction::instance().showModal(this);
}

void TformUsers::ReadList(int currentId) {
    // The blocker stops currentItemChanged while the tree is cleared and rebuilt; currentChanged
    // is called once at the end instead, and after a failure too.
    const QSignalBlocker quiet(tvListUser);
    tvListUser->clear();
    try {
        QStringList statement{QStringLiteral("exec adm_get_user_list ")};
        // The flag " 1 " asks the procedure to include deleted users.
        if (chkDeleted->isChecked())
            statement << QStringLiteral(" 1 ");
        std::unique_ptr<TDbQuery> list = TSecurityQueries::openExec(statement);
        QHash<int, QTreeWidgetItem*> nodes;
        std::vector<std::pair<QTreeWidgetItem*, QVariant>> parents;
        // The first pass creates every node and keeps its "p" value. Linking waits for the second
        // pass, so a row may come before its parent.
        for (; !list->eof(); list->next()) {
            auto* node = new QTreeWidgetItem({list->value(QStringLiteral("Usern")).toString()});
            const int id = list->value(QStringLiteral("id")).toInt();
            node->setData(0, IdRole, id);
            node->setData(0, PicRole, list->value(QStringLiteral("pic")).toInt());
            node->setData(0, LoginRole, list->value(QStringLiteral("UserName")));
            node->setData(0, FullNameRole, list->value(QStringLiteral("UserSurnameNP")));
            // When an id repeats, the later node replaces the earlier one in the hash, but both
            // are still placed in the tree.
            nodes.insert(id, node);
            parents.emplace_back(node, list->value(QStringLiteral("p")));
        }
        // One icon of each kind for the whole list: an icon made per user costs its own pixmaps.
        const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon user = style()->standardIcon(QStyle::SP_FileIcon);
        const QIcon deleted = style()->standardIcon(QStyle::SP_TrashIcon);
        for (const auto& [node, parent] : parents) {
            QTreeWidgetItem* above =
                parent.isValid() && !parent.isNull() ? nodes.value(parent.toInt()) : nullptr;
            if (above)
                above->addChild(node);
            else
                tvListUser->addTopLevelItem(node);
            const int pic = node->data(0, PicRole).toInt();
            // pic 2 gets the trash icon and pic 1 the file icon; any other value gets the folder
            // icon.
            node->setIcon(0, pic == 2 ? deleted : pic == 1 ? user : folder);
        }
        tvListUser->expandAll();
        // An id no longer listed falls back to the first top-level item, and to no current item
        // when the tree is empty.
        tvListUser->setCurrentItem(nodes.value(currentId, tvListUser->topLevelItem(0)));
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Список пользователей не прочитан."), e);
    }
    currentChanged();
}

QTreeWidgetItem* TformUsers::current() const {
    return tvListUser->currentItem();
}

int TformUsers::currentId() const {
    return current() ? current()->data(0, IdRole).toInt() : -1;
}

void TformUsers::currentChanged() {
    // With no current item, deleted is false and these buttons stay enabled. Edit stays enabled
    // even for deleted users, because editing is how one is restored.
    const bool deleted = current() && current()->data(0, PicRole).toInt() == 2;
    butChPassword->setEnabled(!deleted);
    butDelete->setEnabled(!deleted);
    btnPrint->setEnabled(!deleted);
    butRights->setEnabled(!deleted && currentId() > 0);
}

void TformUsers::openRolesAfterSave() {
    if (!m_userDialog.chbShowRoles->isChecked())
        return;
    // The user is looked up by the login typed in the dialog, quoted by stringLiteral. This gives
    // a newly created user its id.
    const int id = TDbUtilsClass::getInstance()
                       ->scalarQuery(QStringLiteral("select id from UserInfo where UserName=") +
                                     TDbUtilsClass::stringLiteral(m_userDialog.edLogin->text()))
                       .toInt();
    m_rolesDialog.Execute(id);
}

void TformUsers::butAddUserClick() {
    // The list is reread whenever the dialog set a positive UserId, even if Saved is false.
    m_userDialog.Execute(-1, 0, QString(), QString());
    if (m_userDialog.Saved)
        openRolesAfterSave();
    if (m_userDialog.UserId > 0)
        ReadList(m_userDialog.UserId);
}

void TformUsers::butEditUserClick() {
    QTreeWidgetItem* node = current();
    if (!node || currentId() < 0)
        return;
    const int pic = node->data(0, PicRole).toInt();
    // For a deleted user (pic 2), editing first asks to restore it; Cancel leaves without opening
    // the dialog.
    if (pic == 2 &&
        TUserInteraction::instance().titledMessageBox(
            QStringLiteral("Этот пользователь отмечен как удаленный. Восстановить этого пользователя?"),
            TMessageKind::Question, TMsgButtons::OkCancel, QStringLiteral("Внимание!"), 0) != TMsgResult::Ok)
        return;
    m_userDialog.Execute(currentId(), pic, node->data(0, LoginRole).toString(),
                         node->data(0, FullNameRole).toString());
    if (!m_userDialog.Saved)
        return;
    openRolesAfterSave();
    ReadList(m_userDialog.UserId);
}

void TformUsers::butDeleteClick() {
    const int id = currentId();
    if (id < 0 ||
        TUserInteraction::instance().titledMessageBox(
            QStringLiteral("Вы действительно хотите удалить этого пользователя?"), TMessageKind::Question,
            TMsgButtons::OkCancel, QStringLiteral("Внимание!"), 0) != TMsgResult::Ok)
        return;
    try {
        TStatementSink server;
        server.call(QStringLiteral("adm_UserInfoDelete"), {{"", id}});
    } catch (const std::exception& e) {
        // A server permission error is shown as a short Russian message; any other error is shown
        // with its own text.
        errorTitled(TSecurityQueries::errorHas(
                        e, {QStringLiteral("User does not have permission to perform this action")})
                        ? QStringLiteral("У Вас не достаточно прав для выполнения этого действия")
                        : QStringLiteral("Произошла ошибка\r\n\r\n") + QString::fromUtf8(e.what()));
    }
    // The list is reread even after a failure; if the user is no longer listed, the first item is
    // selected.
    ReadList(id);
}

void TformUsers::btnPrintClick() {
    if (currentId() < 0) {
        errorTitled(QStringLiteral("Выберите пользователя"));
        return;
    }
    // printReports is an optional callback: when unset, the button does nothing after the check.
    if (printReports)
        printReports(current()->data(0, FullNameRole).toString());
}

void TformUsers::butChPasswordClick() {
    const int id = currentId();
    if (id < 0)
        return;
    m_rolesDialog.Execute(id);
    // The list is reread whatever the role dialog returned.
    ReadList(id);
}

void TformUsers::butRightsClick() {
    // Only positive ids open the rights window, the same rule currentChanged uses to enable the
    // button.
    if (currentId() > 0)
        m_rights->Execute(currentId(), current()->data(0, FullNameRole).toString());
}
