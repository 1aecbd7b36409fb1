// Signs in to the catalogue, then opens a flat book (BENCH_BOOK, its caption; none: sign-in alone) in
// the main window, from selecting its node to the grid shown, next to a raw libpq fetch of the same
// SELECT in this process and psql. Run it with bench/run.
#include "BenchSupport.h"
#include "DescriptionLoader.h"
#include "TBookView.h"
#include "TBranchMoves.h"
#include "TCatalogueTree.h"
#include "TDBGrid.h"
#include "TDbAttrCollection.h"
#include "TLogin.h"
#include "TWidgetInteraction.h"
#include "TdmDataBase.h"
#include "TfPasswordDlg.h"
#include "TfrMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {

// Closes the main window without asking, uninstalls the interaction so nothing is left pointing at
// the one on main's stack, and drops the database connection while Qt is still alive; both
// successful exits go through here, while the failure returns of 1 skip it.
int finish(TfrMain& main) {
    main.closeWithoutQuestion();
    TUserInteraction::install(nullptr);
    TdmDataBase::instance().setConnection(nullptr); // before Qt's own statics
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, because the platform plugin is chosen during its
    // construction; offscreen lets the windows be shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TWidgetInteraction interaction;
    TUserInteraction::install(&interaction);
    QElapsedTimer signIn;
    signIn.start();
    TfPasswordDlg dialog;
    // The timer started before the dialog and main window were constructed, so the sign-in figure
    // includes building them as well as FormShow.
    TfrMain main(dialog, {"-Upostgres", "-Pbench"});
    main.resize(1200, 800);
    main.show();
    main.FormShow();
    std::printf("sign-in to catalogue ready: %.1f ms (goal < 1000 on the demo database)\n",
                double(signIn.nsecsElapsed()) / 1e6);
    const QString book = qEnvironmentVariable("BENCH_BOOK");
    if (book.isEmpty())
        return finish(main);
    const auto found = main.catalogue().tree()->findItems(book, Qt::MatchExactly);
    // Selecting this other node before each round makes selecting the book a real change of the
    // current item; QTreeWidget reports no change when the item is already current.
    const auto other = main.catalogue().tree()->findItems(QStringLiteral("Виды поверки"), Qt::MatchExactly);
    if (found.isEmpty() || other.isEmpty()) {
        std::printf("the book is not in the catalogue\n");
        return 1;
    }
    // Best of three: the minimum round is kept, so a slow first round does not set the figure.
    double best = 1e18;
    int rows = 0;
    const double before = peakMegabytes();
    for (int round = 0; round < 3; ++round) {
        main.catalogue().tree()->setCurrentItem(other.first());
        // Lets the switch to the other node finish its work before the timer starts, so none of it
        // is counted.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        main.catalogue().tree()->setCurrentItem(found.first());
        if (!main.bookView().grid()) {
            std::printf("the book's view was not built\n");
            return 1;
        }
        // repaint() paints at once rather than scheduling, so the timed span ends with the grid
        // actually drawn.
        main.bookView().grid()->repaint(); // the grid shown
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        rows = main.bookView().records().recordCount();
    }
    // peakMegabytes gives a high-water mark, so this is how far the peak rose over all three
    // rounds, not the memory of one view.
    const double grown = peakMegabytes() - before;
    // After the loop the current node is the book, so this is the SELECT the view ran, with no
    // extra condition.
    const QString select = main.catalogue().NodeBook(main.currentNode())->sqlSelectWhere(QString());
    const RawFetch reference = rawFetch(select);
    const double text = double(reference.textBytes) / (1024.0 * 1024.0);
    // Ratios are the program's time over psql's: best 300 ms against psql 150 ms prints 2.00.
    const double raw = psqlMilliseconds(select, {});
    const double unaligned = psqlMilliseconds(select, {"-A", "-t"});
    std::printf(
        "rows: %d\nnode selected to grid shown: %.1f ms\n"
        "%s\n"
        "peak memory grew by %.1f MB for %.1f MB of row text (ratio %.2f, goal <= 3)\n"
        "psql to /dev/null: %.1f ms (ratio %.2f)\npsql unaligned to /dev/null: %.1f ms (ratio %.2f)\n",
        rows, best, qPrintable(reference.line(best, 2)), grown, text, grown / text, raw, best / raw,
        unaligned, best / unaligned);
    return finish(main);
}
