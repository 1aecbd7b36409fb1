// Fetches the book of 100,000 instrument types into a memory record set as a login whose role may
// read every record, so that the figure is what the row-level security policies cost and nothing
// else: bench/run runs it with the book's policies on and then off.
#include "BenchSupport.h"
#include "TDbUtilsClass.h"
#include "TMemoryData.h"
#include "TdmDataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    connectBenchDatabase();
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    const QString select =
        QStringLiteral("SELECT id, ParentId, fName, sName, Code, lnkFrmType FROM tMiTypes ORDER BY id");
    double best = 1e18;
    int rows = 0;
    for (int round = 0; round < 7; ++round) {
        TMemoryData data;
        QElapsedTimer timer;
        timer.start();
        db->loadQuery(data, select);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        rows = data.recordCount();
    }
    std::printf("%d rows in %.1f ms\n", rows, best);
    TdmDataBase::instance().setConnection(nullptr); // before Qt's own statics
    return 0;
}
