/*
 * Moves document contents between the Doc table and local files. Reading uses a per-piece query
 * when the database helper supplies one and checks that the pieces arrive numbered from 0;
 * otherwise it reads the whole DOC column. Writing reads the file in chunkSize slices and sends
 * each slice through the helper's update statement at a growing offset, behind the pointer that
 * pointerQuery selects. Stored names pass through plainFileName before any file is created, and
 * lockDocument turns the helper's lock result into errors.
 */
#include "TDocumentStore.h"

#include "EError.h"
#include "TDbUtilsClass.h"
#include "TdmDataBase.h"

#include <QFile>
#include <QRegularExpression>

void TDocumentStore::lockDocument(int docId) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    // A lockRecord result of 1 raises the deleted-document error and 2 raises the one about
    // another user editing. Any other result returns and leaves the row locked.
    switch (TDbUtilsClass::getInstance()->lockRecord(docId, QStringLiteral("Doc"), &connection)) {
    case 1:
        throw EError(QStringLiteral("Документ был удален."));
    case 2:
        throw EError(QStringLiteral("Документ редактируется другим пользователем."));
    default:
        break;
    }
}

int TDocumentStore::chunkCount(qint64 size) {
    // Rounds up: 1,200,000 bytes gives 2 + 1 = 3 chunks, 1,000,000 gives exactly 2, and 0 gives 0.
    return int(size / chunkSize + (size % chunkSize != 0 ? 1 : 0));
}

QString TDocumentStore::writeToFile(int docId, const std::function<QString()>& folderFor) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const QString pieces = db->documentPiecesQuery(docId, chunkSize);
    const auto query = pieces.isEmpty()
                           ? db->openQuery(QStringLiteral("Select DOC, FileName from DOC where id=") +
                                           QString::number(docId))
                           : db->openForwardBytesQuery(pieces);
    // No row means the document is gone. The empty path returns before folderFor runs, so no
    // folder is made for it.
    if (query->eof())
        return {};
    const QString path =
        folderFor() + QLatin1Char('/') + plainFileName(query->value(QStringLiteral("FileName")).toString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EError(file.errorString());
    if (pieces.isEmpty()) {
        if (file.write(query->value(QStringLiteral("DOC")).toByteArray()) < 0)
            throw EError(file.errorString());
        return path;
    }
    // expected counts 0, 1, 2… alongside the rows, so a missing, repeated or reordered Piece stops
    // the write with an error instead of producing a scrambled file.
    for (qint64 expected = 0; !query->eof(); query->next(), ++expected) {
        if (query->value(QStringLiteral("Piece")).toLongLong() != expected)
            throw EError(QStringLiteral("Части документа пришли не по порядку."));
        if (file.write(query->value(QStringLiteral("Chunk")).toByteArray()) < 0)
            throw EError(file.errorString());
    }
    return path;
}

QString TDocumentStore::pointerQuery(int docId) {
    return QStringLiteral("SELECT ") +
           TDbUtilsClass::getInstance()->textPointer(QStringLiteral("id"), QStringLiteral("Doc")) +
           QStringLiteral(" PTR FROM Doc WHERE ID=") + QString::number(docId);
}

void TDocumentStore::uploadFile(const QByteArray& pointer, const QString& path,
                                const std::function<void()>& chunkWritten) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(file.errorString());
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    const QString statement = TDbUtilsClass::getInstance()->updateTextStatement();
    qint64 offset = 0;
    qint64 remaining = file.size();
    // The do-while sends at least one statement, so an empty file still writes a zero-byte chunk
    // at offset 0. A 1,200,000-byte file goes as 500,000 bytes at 0, 500,000 at 500,000 and
    // 200,000 at 1,000,000.
    do {
        const qint64 n = std::min(remaining, chunkSize);
        const QByteArray buffer = file.read(n);
        // A short read stops the upload with the file's error, and nothing after it is sent.
        if (buffer.size() != n)
            throw EError(file.errorString());
        connection.executeWithValues(statement,
                                     {pointer, offset, QVariant(QMetaType::fromType<int>()), buffer});
        if (chunkWritten)
            chunkWritten();
        offset += n;
        remaining -= n;
    } while (remaining > 0);
}

QString TDocumentStore::plainFileName(const QString& storedName) {
    // Keeps only the text after the last slash, backslash or colon: "C:\docs\a.doc" becomes
    // "a.doc".
    QString name = storedName.section(QRegularExpression(QStringLiteral("[/\\\\:]")), -1);
    name.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch == QLatin1Char('\x7f'); });
    // Windows drops trailing blanks and dots, which would make "..." or "CON." the names below.
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('.')))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Документ");
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The match ignores case, so "con.txt" becomes "_con.txt"; "console.txt" does not match and is
    // kept.
    return device.match(name).hasMatch() ? QLatin1Char('_') + name : name;
}
