/*
 * Starts the desktop program: answers --version without a display, keeps to one running instance,
 * shows a waiting form while the main window, progress bar and data module are built, then
 * connects the editors, document manager, security and reports windows to the main window and runs
 * the event loop. With --screenshot it saves a picture of the window once the first book opens,
 * then closes. After the loop it unregisters the editors, uninstalls the interaction and drops the
 * connection.
 */
#include "OrtaUtils.h"
#include "TBookView.h"
#include "TCatalogueTree.h"
#include "TEditorSet.h"
#include "TProgramVersion.h"
#include "TQtTranslation.h"
#include "TReportsWindows.h"
#include "TSecurityAdministration.h"
#include "TSingleInstance.h"
#include "TWidgetInteraction.h"
#include "TdmDataBase.h"
#include "TfPasswordDlg.h"
#include "TformUsers.h"
#include "TfrDocManager.h"
#include "TfrMain.h"
#include "TfrProgressBar.h"
#include "TfrWaitingForm.h"
#include "TfrmReportsSelect.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// "--screenshot FILE": render the main window once the catalogue is loaded, save it, end.
QString screenshotFile(const QStringList& arguments) {
    const qsizetype i = arguments.indexOf(QStringLiteral("--screenshot"));
    // A flag with no file after it gives an empty name: for ["--screenshot"], i is 0 and 1 < 1
    // fails.
    return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before any window or display is needed.
    for (int i = 1; i < argc; ++i) {
        // Scanned in raw argv before QApplication exists, so the answer needs no display.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vantorel %d.%d.%d.%d\n", TProgramVersion::major, TProgramVersion::minor,
                        TProgramVersion::release, TProgramVersion::build);
            return 0;
        }
    }
    QApplication app(argc, argv);
    const TQtTranslation qtInRussian;
    const TSingleInstance instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // A second start ends quietly with 0.
    if (!instance.acquired())
        return 0;
    QApplication::setApplicationName(applicationTitle());
    QGuiApplication::setApplicationDisplayName(applicationTitle());

    TWidgetInteraction interaction;
    TUserInteraction::install(&interaction);

    std::unique_ptr<TfrWaitingForm> waiting = std::make_unique<TfrWaitingForm>();
    waiting->setWindowTitle(QStringLiteral("\"ВЕСТАР\" АРМ Администратора"));
    waiting->SetStepCount(18);
    waiting->show();
    waiting->repaint();

    // The long-lived windows, in their order; the data module comes before the login dialog.
    auto passwordDialog = std::make_unique<TfPasswordDlg>();
    TfrMain frMain(*passwordDialog, QCoreApplication::arguments().mid(1));
    waiting->Step();
    TfrProgressBar frProgressBar(&frMain);
    waiting->Step();
    TdmDataBase::instance();
    waiting->Step();
    // Destroying the waiting form closes it before the main window is shown.
    waiting.reset();

    const QString screenshot = screenshotFile(QCoreApplication::arguments());
    if (!screenshot.isEmpty()) {
        QObject::connect(&frMain.bookView(), &TBookView::bookOpened, &frMain, [&frMain, screenshot] {
            // bookOpened may fire for every book opened; the static flag lets only the first one
            // take the picture.
            static bool taken = false;
            if (taken)
                return;
            taken = true;
            // The 200 ms delay gives the window time to paint the opened book before it is
            // grabbed.
            QTimer::singleShot(200, &frMain, [&frMain, screenshot] {
                const bool saved = frMain.grab().toImage().save(screenshot);
                std::printf(saved ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
                std::fflush(stdout);
                frMain.closeWithoutQuestion(); // no question: the picture was all that was asked
            });
        });
    }
    TEditorSet::registerAll(frMain.nodeChooser());
    frMain.catalogue().setTypeDocuments([&frMain](qint32 typeId) {
        // A manager is built on the stack for each request and lives only while ShowDocuments
        // runs.
        TfrDocManager manager(frMain.nodeChooser(), &frMain);
        manager.ShowDocuments(typeId);
    });
    TSecurityAdministration security(frMain);
    TReportsWindows reports(frMain);
    // Captures reports by reference, which holds because security and reports both live until main
    // returns.
    security.users().printReports = [&reports](const QString& fullName) {
        reports.reportsSelect().UserName = fullName;
        reports.reportsSelect().Execute();
    };
    frMain.show();
    const int result = QApplication::exec();
    // Editors and interaction are released while the windows still exist; the locals are destroyed
    // afterwards, in reverse order of construction.
    TEditorSet::unregisterAll();
    TUserInteraction::install(nullptr);
    // The connection goes before Qt's own statics, which it needs to close.
    TdmDataBase::instance().setConnection(nullptr);
    return result;
}
