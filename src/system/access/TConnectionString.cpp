/*
 * Splits the connection string into provider, database, server and application, and splits the
 * server into host and port. A port is taken after the last comma, or after a single colon;
 * otherwise none is given.
 */
#include "TConnectionString.h"

#include <QStringList>

TConnectionString TConnectionString::parse(const QString& text) {
    TConnectionString result;
    // Empty parts are skipped and parts without '=' are ignored. The value starts after the first
    // '=', so it may hold more '='. Keys are trimmed and compared case-insensitively; a repeated
    // key keeps its last value.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1);
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            result.provider = value.trimmed();
        else if (key.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
            result.database = value;
        else if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            result.server = value.trimmed();
        else if (key.compare(QLatin1String("APP"), Qt::CaseInsensitive) == 0)
            result.application = value;
    }
    return result;
}

bool TConnectionString::isPostgres() const {
    return provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

namespace {

// A comma wins over a colon: "db,1433" gives host "db" and port 1433, and "db:5432" gives port
// 5432. "fe80::1" has several colons, so the whole string is the host and the port is 0.
qsizetype portSeparator(const QString& server) {
    const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        return comma;
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    // A bare IPv6 address has several colons and no port.
    return colon >= 0 && server.count(QLatin1Char(':')) == 1 ? colon : -1;
}

} // namespace

QString TConnectionString::host() const {
    const qsizetype sep = portSeparator(server);
    return sep < 0 ? server : server.left(sep).trimmed();
}

int TConnectionString::port() const {
    const qsizetype sep = portSeparator(server);
    // A port that is not a number also yields 0 through toInt.
    return sep < 0 ? 0 : server.mid(sep + 1).trimmed().toInt();
}
