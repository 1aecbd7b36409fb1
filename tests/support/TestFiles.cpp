/*
 * Locates test inputs under folders fixed at build time: fixtures, the schema's SQL files and the
 * installed reference-book descriptions. It also provides a temporary folder that lasts as long as
 * the test, for the files tests write.
 */
#include "TestFiles.h"

#include "DescriptionLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestFolder::TestFolder() = default;

QString TestFolder::write(const QString& relativePath, const QByteArray& bytes) const {
    const QString full = m_dir.filePath(relativePath);
    // Missing parent folders are created, so a/b/c.txt creates a/b first. A failed open returns
    // empty text instead of a path.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return full;
}

QString fixturePath(const QString& relativePath) {
    return QStringLiteral(VANTOREL_FIXTURES_DIR) + QLatin1Char('/') + relativePath;
}

QStringList schemaFiles() {
    // Only regular .sql files, sorted by name, so the load order follows the file names.
    const QDir folder(QStringLiteral(VANTOREL_SCHEMA_DIR));
    QStringList files;
    for (const QString& name : folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

QString installedBookFile(const QString& name) {
    return QStringLiteral(VANTOREL_INSTALLATION_DIR "/BusinessData/ReferenceBooks/") + name +
           QStringLiteral(".xml");
}

QStringList installedWrittenBooks() {
    QStringList books;
    const QDir folder(QStringLiteral(VANTOREL_INSTALLATION_DIR "/BusinessData/ReferenceBooks"));
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        // Files whose description fails to load are skipped without a report.
        const auto book = TDescriptionLoader::loadDescription(file.filePath());
        // Listed only with a key attribute and at least one writable attribute, by name without
        // extension, so Goods.xml gives Goods.
        if (book && book->keyAttribute() && !book->writableAttributes().empty())
            books << file.completeBaseName();
    }
    return books;
}
