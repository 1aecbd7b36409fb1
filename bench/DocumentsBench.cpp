// A document of BENCH_DOCUMENT_MB megabytes (50 when unset): uploaded in 500,000-byte chunks through
// the text pointer and opened (read and written to a temporary file) as the document windows do,
// then the same bytes inserted and read raw. The program's own work comes first, so that its peak
// memory is not hidden behind the raw reference's whole buffers; the server backend's peak is read
// from /proc (shared buffers included, 128 MB at most). Run it with bench/run.
#include "BenchSupport.h"
#include "TDbUtilsClass.h"
#include "TDocumentStore.h"
#include "TdmDataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>

namespace {

double since(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

PGconn* rawConnection() {
    const QByteArray database = qgetenv("BENCH_DB");
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {database.constData(), nullptr};
    return PQconnectdbParams(keys, values, 1);
}

// The backend's memory in megabytes: the peak so far (VmHWM) or now (VmRSS).
double backendMegabytes(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    connectBenchDatabase();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    const qint64 megabytes = qEnvironmentVariableIsSet("BENCH_DOCUMENT_MB")
                                 ? qEnvironmentVariableIntValue("BENCH_DOCUMENT_MB")
                                 : 50;
    const qint64 size = megabytes * 1000 * 1000;
    QTemporaryDir folder;
    const QString path = folder.filePath("document.bin");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray piece(8 * 1000 * 1000, '\0');
        for (qint64 written = 0; written < size; written += piece.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(piece.data()), piece.size() / 4);
            file.write(piece.constData(), std::min<qint64>(piece.size(), size - written));
        }
    }
    const qint64 backend = db->openQuery(QStringLiteral("SELECT pg_backend_pid()"))->value(0).toLongLong();

    const double before = peakMegabytes();
    const double backendBefore = backendMegabytes(backend, "VmRSS:");
    double upload = 1e18;
    int id = 0;
    for (int round = 0; round < 3; ++round) {
        id = db->insertReturningIdentity(
            {QStringLiteral("INSERT INTO Doc (Descript, Doc) VALUES ('chunks %1 %2', ")
                 .arg(megabytes)
                 .arg(round) +
             db->binaryLiteral(QByteArray(1, '\0')) + QLatin1Char(')')},
            QStringLiteral("id"));
        QElapsedTimer timer;
        timer.start();
        connection.beginTransaction();
        const auto pointer = db->openQuery(TDocumentStore::pointerQuery(id))->value(0).toByteArray();
        TDocumentStore::uploadFile(pointer, path, {});
        connection.commit();
        upload = std::min(upload, since(timer));
    }
    const double uploadGrowth = peakMegabytes() - before;
    const double backendUpload = backendMegabytes(backend, "VmHWM:") - backendBefore;

    double open = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        // As the document manager opens it.
        const QString opened = TDocumentStore::writeToFile(id, [&folder] { return folder.path(); });
        if (QFileInfo(opened).size() != size)
            std::printf("the opened document is not whole\n");
        open = std::min(open, since(timer));
    }
    const double openGrowth = peakMegabytes() - before;
    const double backendOpen = backendMegabytes(backend, "VmHWM:") - backendBefore;

    // The raw reference: the same bytes as one binary parameter, and read back whole.
    QByteArray bytes;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
    PGconn* raw = rawConnection();
    double rawInsert = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        const char* values[] = {bytes.constData()};
        const int lengths[] = {int(bytes.size())};
        const int formats[] = {1};
        PGresult* result = PQexecParams(
            raw, "INSERT INTO Doc (Descript, Doc) VALUES ('raw ' || clock_timestamp()::text, $1::bytea)", 1,
            nullptr, values, lengths, formats, 0);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            std::printf("raw insert failed: %s\n", PQresultErrorMessage(result));
        PQclear(result);
        rawInsert = std::min(rawInsert, since(timer));
    }
    bytes.clear();
    bytes.squeeze();
    const QByteArray select = QStringLiteral("Select DOC, FileName from DOC where id=%1").arg(id).toUtf8();
    double rawRead = 1e18;
    double rawReadAndWrite = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Binary, as the program reads: text would double a document past the server's 1 GB limit.
        PGresult* result = PQexecParams(raw, select.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        if (PQntuples(result) != 1 || PQgetlength(result, 0, 0) < size)
            std::printf("raw read failed: %s\n", PQresultErrorMessage(result));
        rawRead = std::min(rawRead, since(timer));
        // Opening a document puts it in a file: the same write after the raw read.
        QFile file(folder.filePath("raw.bin"));
        file.open(QIODevice::WriteOnly);
        file.write(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
        file.close();
        PQclear(result);
        rawReadAndWrite = std::min(rawReadAndWrite, since(timer));
    }
    PQfinish(raw);
    std::printf(
        "document: %lld MB\n"
        "upload in chunks of %lld bytes: %.1f ms; one raw insert: %.1f ms (ratio %.2f, goal <= 1.2); "
        "program's peak memory grew by %.1f MB, the server backend's by %.1f MB\n"
        "open (read and write to a file): %.1f ms; raw read: %.1f ms (ratio %.2f); raw read written to a "
        "file: %.1f ms (ratio %.2f, goal <= 1.2); program's peak memory grew by %.1f MB in all, the server "
        "backend's by %.1f MB in all\n",
        qlonglong(megabytes), qlonglong(TDocumentStore::chunkSize), upload, rawInsert, upload / rawInsert,
        uploadGrowth, backendUpload, open, rawRead, open / rawRead, rawReadAndWrite, open / rawReadAndWrite,
        openGrowth, backendOpen);
    TdmDataBase::instance().setConnection(nullptr); // before Qt's own statics
    return 0;
}
