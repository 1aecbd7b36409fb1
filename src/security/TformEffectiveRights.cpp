/*
 * Fills a read-only tree with what a user's roles allow, one leaf per right, each naming the role
 * it comes from. For each role the user holds in tUserRoles, it adds the role's grants on program
 * functions and on book tables, and its row permissions read through the signed-in user's RBAC
 * object. Execute rebuilds the three fixed branches and then shows the dialog modally. bookCaption
 * caches captions in m_captions across calls, so a description file is read at most once per table
 * for the life of the dialog.
 */
#include "TformEffectiveRights.h"

#include "DescriptionLoader.h"
#include "OrtaUtils.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TPermissionCollection.h"
#include "TRBAC.h"
#include "TSecurityQueries.h"
#include "TUser.h"
#include "TUserInteraction.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Turns a grant's statement action into the column's Russian wording, matching case-insensitively;
// any other action is shown as it came. Select covers both reading and executing.
QString actionText(const QString& action) {
    if (action.compare(QStringLiteral("Select"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("чтение, выполнение");
    if (action.compare(QStringLiteral("Update"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("изменение");
    if (action.compare(QStringLiteral("Insert"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("добавление");
    if (action.compare(QStringLiteral("Delete"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("удаление");
    return action;
}

} // namespace

TformEffectiveRights::TformEffectiveRights(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formEffectiveRights"));
    auto* layout = new QVBoxLayout(this);
    tvRights = new QTreeWidget(this);
    tvRights->setObjectName(QStringLiteral("tvRights"));
    tvRights->setHeaderLabels({QStringLiteral("Право"), QStringLiteral("Действие"), QStringLiteral("Роль")});
    tvRights->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tvRights);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);
    resize(640, 480);
}

// Roles are listed by name. A query failure is reported, and the dialog still opens with whatever
// branches were filled before it.
int TformEffectiveRights::Execute(int userId, const QString& fullName) {
    setWindowTitle(QStringLiteral("Действующие права пользователя ") + fullName);
    tvRights->clear();
    auto* functions = new QTreeWidgetItem(tvRights, {QStringLiteral("Функции программы")});
    auto* books = new QTreeWidgetItem(tvRights, {QStringLiteral("Редактирование справочников")});
    auto* records = new QTreeWidgetItem(tvRights, {QStringLiteral("Разрешения на записи справочников")});
    try {
        TBusyCursor busy;
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        std::unique_ptr<TDbQuery> roles =
            db->openQuery(QStringLiteral("select r.id, r.fname from tRoles r inner join tUserRoles u on "
                                         "u.InkRole=r.id where u.InkUser=") +
                          QString::number(userId) + QStringLiteral(" order by 2"));
        for (; !roles->eof(); roles->next()) {
            const QString role = roles->value(1).toString();
            addGrants(role, functions, books);
            // Row permissions are looked up by the role's id, while the leaves show its short
            // name.
            addRowPermissions(roles->value(0).toInt(), TSecurityQueries::shortName(role), records);
        }
    } catch (const std::exception& e) {
        errorBox(QString::fromUtf8(e.what()));
    }
    tvRights->expandAll();
    return TUserInteraction::instance().showModal(this);
}

void TformEffectiveRights::addGrants(const QString& role, QTreeWidgetItem* functions,
                                     QTreeWidgetItem* books) {
    const std::unique_ptr<TDbQuery> grants = TSecurityQueries::grants(QString(), role);
    const QString shortName = TSecurityQueries::shortName(role);
    // A null query adds nothing.
    for (; grants && !grants->eof(); grants->next()) {
        // Only rows whose trimmed protection type begins with Grant are shown.
        if (!grants->value(QStringLiteral("ProtectType"))
                 .toString()
                 .trimmed()
                 .startsWith(QStringLiteral("Grant")))
            continue;
        const QString object = grants->value(QStringLiteral("Object")).toString();
        const QString action = actionText(grants->value(QStringLiteral("Action")).toString());
        const QString column = grants->value(QStringLiteral("Column")).toString();
        if (object.compare(QStringLiteral("StaticPermissions"), Qt::CaseInsensitive) == 0) {
            // A column starting with a parenthesis, such as (All), stands for the whole
            // StaticPermissions table, so it is shown as all functions.
            const QString function =
                column.startsWith(QLatin1Char('(')) ? QStringLiteral("все функции") : column;
            new QTreeWidgetItem(functions, {function, action, shortName});
        } else if (!action.startsWith(QStringLiteral("чтение"))) {
            new QTreeWidgetItem(books, {bookCaption(object), action, shortName});
        }
    }
}

// Keys are lower-cased, so Goods and GOODS share one entry. A miss reads the table's XML
// description under the install path. A failed load, an exception or an empty fname all fall back
// to the table name, which is cached too.
QString TformEffectiveRights::bookCaption(const QString& table) {
    const QString key = table.toLower();
    if (const auto known = m_captions.constFind(key); known != m_captions.constEnd())
        return *known;
    QString caption;
    try {
        TXmlAttributes root;
        if (TDescriptionLoader::loadDescription(
                installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\") + table + QStringLiteral(".xml"),
                &root))
            caption = TDescriptionLoader::xmlAttr(root, QStringLiteral("fname"));
    } catch (const std::exception&) {
        // A description that cannot be read leaves the table's name.
    }
    return *m_captions.insert(key, caption.isEmpty() ? table : caption);
}

// Adds nothing when no user is signed in or the role's permissions cannot be loaded.
void TformEffectiveRights::addRowPermissions(int roleId, const QString& role, QTreeWidgetItem* records) {
    TUser* user = TUser::current();
    if (!user)
        return;
    TRBAC* rbac = user->RBAC();
    TPermissionCollection permissions;
    if (!rbac->LoadRolesPermissions({roleId}, &permissions))
        return;
    QHash<qint32, QHash<qint32, QString>> captions;
    for (int i = 0; i < permissions.count(); ++i) {
        const TPermissionItem& item = permissions.items(i);
        // Role-to-role grants and items with no actions are not shown.
        if (item.isRoleGrant() || item.Actions == 0)
            continue;
        const QString table = rbac->GetTableName(item.TableId);
        // Each table's id-to-fName map is read once per call. A failed read leaves an empty map,
        // which still counts as loaded.
        if (!captions.contains(item.TableId)) {
            QHash<qint32, QString>& names = captions[item.TableId];
            try {
                // The first five characters of the name from GetTableName are dropped to get the
                // table queried here and the book looked up below.
                std::unique_ptr<TDbQuery> rows = TDbUtilsClass::getInstance()->openQuery(
                    QStringLiteral("select id, fName from ") + table.mid(5));
                for (; !rows->eof(); rows->next())
                    names.insert(rows->value(0).toInt(), rows->value(1).toString());
            } catch (const std::exception&) {
                // Records are then shown by their ids.
            }
        }
        // A row with no caption shows its id, so RowId 42 becomes "42".
        const QString record = captions.value(item.TableId).value(item.RowId, QString::number(item.RowId));
        QStringList actions;
        // Only the r and w bits are named; an item with neither gets an empty action cell.
        if (TActions::has(item.Actions, 'r'))
            actions << QStringLiteral("просмотр");
        if (TActions::has(item.Actions, 'w'))
            actions << QStringLiteral("изменение");
        new QTreeWidgetItem(records, {bookCaption(table.mid(5)) + QStringLiteral(": ") + record,
                                      actions.join(QStringLiteral(", ")), role});
    }
}
