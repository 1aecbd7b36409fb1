#include "TTreeMoveCheck.h"

#include "EOrtaException.h"
#include "ERecordGone.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"

#include <QList>
#include <algorithm>
#include <unordered_set>

namespace {

// How a book's rows are found and linked: by key, or for a versioned book by the entity its live
// version carries.
struct TreeRows {
    QString table;
    QString key;
    QString link;
    QString live;
    TDbConnection* connection;

    QString condition(const QString& column, qint64 value) const {
        return column + QLatin1Char('=') + QString::number(value) + (column == link ? live : QString());
    }
    // The links from the new parent up to the top, as committed now; a cycle written before ends
    // it. Empty when the new parent is gone.
    QList<qint64> chain(const QString& firstColumn, qint32 newParent) const {
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        QList<qint64> links;
        std::unordered_set<qint64> seen;
        QString column = firstColumn;
        qint64 value = newParent;
        while (true) {
            const auto row =
                db->openQueryOn(QStringLiteral("SELECT ") + link + QStringLiteral(", ParentId FROM ") +
                                    table + QStringLiteral(" WHERE ") + condition(column, value),
                                connection);
            if (row->eof())
                return links;
            const qint64 here = row->value(0).toLongLong();
            if (!seen.insert(here).second)
                return links;
            links << here;
            if (row->value(1).isNull())
                return links;
            column = link;
            value = row->value(1).toLongLong();
        }
    }
    void lock(qint64 linkValue) const {
        TDbUtilsClass* db = TDbUtilsClass::getInstance();
        db->openQueryOn(db->lockingSelect(link, table, condition(link, linkValue)), connection);
    }
};

} // namespace

void TTreeMoveCheck::check(const TDbAttrCollection& book, qint32 movedId, qint32 newParent,
                           bool parentIsEntity, TDbConnection* connection) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    // Records of a versioned book are linked through their entity, which outlives each version.
    const TreeRows rows{book.mainTableName(), book.keyFieldName(),
                        book.isMsul ? QStringLiteral("ENTITY_ID") : book.keyFieldName(),
                        book.isMsul ? QStringLiteral(" AND DELETION_ID IS NULL") : QString(), connection};
    const auto moved = db->openQueryOn(QStringLiteral("SELECT ") + rows.link + QStringLiteral(" FROM ") +
                                           rows.table + QStringLiteral(" WHERE ") + rows.key +
                                           QLatin1Char('=') + QString::number(movedId),
                                       connection);
    if (moved->eof())
        throw ERecordGone();
    const qint64 movedLink = moved->value(0).toLongLong();
    const QString firstColumn = parentIsEntity && book.isMsul ? rows.link : rows.key;

    // Every row of the move is locked in one order, ascending links, whichever workstation moves
    // what: crossing moves wait for each other instead of deadlocking, and the one that waited reads
    // the tree the other left. A chain another workstation changed before the locks were taken is
    // read and locked again.
    QList<qint64> locked;
    QList<qint64> chain = newParent < 1 ? QList<qint64>() : rows.chain(firstColumn, newParent);
    for (int round = 0;; ++round) {
        if (round == 20)
            throw EOrtaException(QStringLiteral("Ветвь непрерывно изменяют другие пользователи; попробуйте "
                                                "переместить запись ещё раз. Дерево будет перечитано."));
        QList<qint64> wanted = chain;
        wanted << movedLink;
        std::sort(wanted.begin(), wanted.end());
        for (const qint64 link : wanted) {
            if (!locked.contains(link)) {
                rows.lock(link);
                locked << link;
            }
        }
        const QList<qint64> now = newParent < 1 ? QList<qint64>() : rows.chain(firstColumn, newParent);
        if (now == chain)
            break;
        chain = now;
    }
    if (db->openQueryOn(QStringLiteral("SELECT ") + rows.link + QStringLiteral(" FROM ") + rows.table +
                            QStringLiteral(" WHERE ") + rows.key + QLatin1Char('=') +
                            QString::number(movedId),
                        connection)
            ->eof())
        throw ERecordGone();
    if (newParent < 1)
        return;
    if (chain.isEmpty())
        throw EOrtaException(QStringLiteral(
            "Узел, в который перемещается запись, удалил другой пользователь. Дерево будет перечитано."));
    if (chain.contains(movedLink))
        throw EOrtaException(QStringLiteral(
            "Перемещение невозможно: новый родитель находится внутри перемещаемой ветви. Вероятно, "
            "дерево изменил другой пользователь; оно будет перечитано."));
}
