/*
 * Drives the main workstation window through the WorkstationTest fixture against a real database.
 * Each test seeds rows with exec, calls start() to sign in and build the catalogue tree, then
 * checks the tree, menus, help topics and the messages recorded in ui. Scripted entries in
 * ui.answers and ui.modalHandlers answer message boxes and modal dialogs in place of the user.
 * Several tests end by queuing an Ok answer, the answer that lets close() finish in
 * ClosingAsksAndCancelKeepsEverything. Standalone tests cover the waiting form's percentage, the
 * single-instance lock and the progress window.
 */
#include "TATreeDataCollection.h"
#include "TBookView.h"
#include "TBranchMoves.h"
#include "TCatalogueTree.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "THelpWindow.h"
#include "TLogin.h"
#include "TProviderConnection.h"
#include "TScriptedInteraction.h"
#include "TSingleInstance.h"
#include "TUser.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "TfPasswordDlg.h"
#include "TfrDeleteDlg.h"
#include "TfrErrorMes.h"
#include "TfrMain.h"
#include "TfrProgressBar.h"
#include "TfrWaitingForm.h"
#include "WorkstationTest.h"

#include "TreeHelpers.h"
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Collects the column-0 text of the direct children of node, in order, so one list comparison
// checks what a node shows. Grandchildren are not included.
QStringList childCaptions(const QTreeWidgetItem* node) {
    QStringList captions;
    for (int i = 0; i < node->childCount(); ++i)
        captions << node->child(i)->text(0);
    return captions;
}

// Searches the whole tree, not only the top level, for the first item whose column-0 text equals
// caption exactly. It returns nullptr when nothing matches, so callers assert before using the
// result. It can return a nested node, as the lookup of "Роли" shows.
QTreeWidgetItem* topNode(QTreeWidget* tree, const QString& caption) {
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

using MainWindow = WorkstationTest;

} // namespace

TEST_F(MainWindow, StartUpSignsInAndShowsEveryBookWithItsGroup) {
    TfrMain& main = start();
    ASSERT_NE(TUser::current(), nullptr);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("\"ВЕСТАР\" АРМ Администратора"));
    // Counts the *.xml reference-book descriptions in the installation directory, so the expected
    // top-level count follows the installed set rather than a fixed number.
    const int files = QDir(QStringLiteral(VANTOREL_INSTALLATION_DIR) + "/BusinessData/ReferenceBooks")
                          .entryList({"*.xml"})
                          .size();
    QTreeWidget* tree = main.catalogue().tree();
    EXPECT_EQ(tree->topLevelItemCount(), files - 6); // six books sit in two groups
    QTreeWidgetItem* register_ = topNode(tree, QStringLiteral("Центральный реестр"));
    ASSERT_NE(register_, nullptr);
    EXPECT_EQ(childCaptions(register_),
              (QStringList{QStringLiteral("Типы устройств (центральный реестр)"),
                           QStringLiteral("Заказы на калибровку"), QStringLiteral("Сотрудники"),
                           QStringLiteral("Владельцы СИ")}));
    EXPECT_EQ(childCaptions(topNode(tree, QStringLiteral("Пользователи и роли"))),
              (QStringList{QStringLiteral("Роли"), QStringLiteral("Пользователи")}));
    EXPECT_EQ(TreeHelpers::imageIndex(register_), 2);
    EXPECT_EQ(TreeHelpers::imageIndex(topNode(tree, QStringLiteral("Роли"))), 1);
    // After start the first top-level node is current, and the next check pins which book sorts
    // first.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Виды поверки")); // CompareText order
    // On failure the recorded message texts are printed one per line, so an unexpected dialog
    // shows in the test output.
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.errorLists.isEmpty());
}

// The workstation's component names stay on its objects, wherever they live: the help, the scripts
// and the tests find them by name.
TEST_F(MainWindow, TheComponentsKeepTheirNames) {
    TfrMain& main = start();
    // findChild searches main's whole object subtree, so each name is found wherever the widget
    // sits. Comparing the result with the accessor proves that the accessor returns that same
    // named object.
    EXPECT_EQ(main.findChild<QTreeWidget*>("tvMainTree"), main.catalogue().tree());
    EXPECT_EQ(main.findChild<QWidget*>("Panel3"), &main.bookView());
    EXPECT_EQ(main.bookView().records().objectName(), "FrxmdData");
    ASSERT_NE(main.bookView().templateEdit(), nullptr);
    EXPECT_EQ(main.bookView().templateEdit()->objectName(), "FTemplateEdit");
    EXPECT_EQ(main.findChild<QMenu*>("popupMenu"), main.catalogue().menu().popupMenu);
    EXPECT_EQ(main.findChild<QMenu*>("N7"), main.menus().N7);
    // Each action only has to exist somewhere under main. The streamed name tells which one is
    // missing.
    for (const char* name : {"miExtractToGroup", "miMove", "miDelete", "miDocuments", "miProp", "miSubTrees",
                             "miExit", "N3", "actRoles", "actUsers", "actRightsReports", "N5", "N6"})
        EXPECT_NE(main.findChild<QAction*>(name), nullptr) << name;
}

TEST_F(MainWindow, HierarchicalBooksShowTheRecordsTheUserMayRead) {
    // Seeds the hierarchy 10 > 11, 10 > 17 > 18, 13 > 14 and a lone 15.
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, 'Давление'), "
         "(11, 10, 'Манометры'), "
         "(13, NULL, 'Закрытая группа'), (14, 13, 'Открытый тип в закрытой группе'), (15, NULL, 'Чужая "
         "группа'), (17, 10, 'Скрытый'), (18, 17, 'Под скрытым')");
    // Read rights (r=1) cover 10, 11, 14 and 18. Record 15 has only w set, and 13 and 17 have no
    // row.
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 0), (2, 11, 1, 0), (3, 14, 1, "
         "0), (3, 15, 0, 1), (2, 18, 1, 0)");
    TfrMain& main = start();
    QTreeWidgetItem* book = topNode(main.catalogue().tree(), QStringLiteral("Типы средств измерений"));
    ASSERT_NE(book, nullptr);
    // Record 14's parent 13 is unreadable, so 14 rises to the book level. Record 15, with write
    // but no read right, does not appear at all.
    EXPECT_EQ(childCaptions(book),
              (QStringList{QStringLiteral("Давление"), QStringLiteral("Открытый тип в закрытой группе")}));
    // A record under a hidden one stands under the nearest record the user may read.
    EXPECT_EQ(childCaptions(book->child(0)),
              (QStringList{QStringLiteral("Манометры"), QStringLiteral("Под скрытым")}));
    // FindNodeById finds the node of record 11 below book. RootOf climbs back to the book node.
    // level counts the steps from the book: book, then Давление, then Манометры gives 2.
    EXPECT_EQ(TCatalogueTree::FindNodeById(book, 11), book->child(0)->child(0));
    EXPECT_EQ(TCatalogueTree::RootOf(book->child(0)->child(0)), book);
    EXPECT_EQ(TCatalogueTree::level(book->child(0)->child(0)), 2);
    EXPECT_EQ(main.catalogue().NodeItem(book->child(0))->id(), 10);
    // Before any selection the topic is "TfrMain_" plus the main table of the current node's book.
    // After Давление is selected it becomes TfrMain_tMiTypes. For another window the topic is that
    // window's type name alone.
    EXPECT_EQ(main.helpTopic(&main),
              "TfrMain_" + main.catalogue().NodeBook(main.currentNode())->mainTableName());
    main.catalogue().tree()->setCurrentItem(book->child(0));
    EXPECT_EQ(main.helpTopic(&main), "TfrMain_tMiTypes");
    TfrErrorMes errorWindow;
    EXPECT_EQ(main.helpTopic(&errorWindow), "TfrErrorMes");

    EXPECT_EQ(main.catalogue().contextMenuFor(book), nullptr); // book nodes have no menu
    QMenu* menu = main.catalogue().contextMenuFor(book->child(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(main.catalogue().menu().miProp));
    EXPECT_EQ(main.catalogue().menu().miSubTrees->text(), QStringLiteral("Подчиненные записи"));
}

TEST_F(MainWindow, BranchesFollowSavedRecordsAndReloads) {
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, 'Давление')");
    TfrMain& main = start("admin_test", "admin");
    QTreeWidgetItem* book = topNode(main.catalogue().tree(), QStringLiteral("Типы средств измерений"));
    ASSERT_NE(book, nullptr);
    QTreeWidgetItem* pressure = book->child(0);
    main.catalogue().tree()->setCurrentItem(pressure);

    // records() is the book view's in-memory record set. The test rebuilds its fields and appends
    // one row, id 20 under ParentId 10, to act as the record just saved.
    TMemoryData& record = main.bookView().records();
    record.takeEvents(); // the record set stands for a saved record here, nothing is to be written
    record.close();
    record.clearFields();
    record.addField("id", TFieldType::Integer);
    record.addField("ParentId", TFieldType::Integer);
    record.addField("fName", TFieldType::String, 255);
    record.open();
    record.appendRecord({20, 10, QStringLiteral("Манометры")});
    ASSERT_TRUE(main.bookView().showsSubordinates()); // the new record goes under the node selected
    // The first argument selects the update, as the checks after each call show. 1 adds a node for
    // the saved record under its parent, 0 renames the existing node after an edit, and 2 removes
    // the node passed in.
    main.UpdateTreeAfterSave(1, nullptr);
    ASSERT_EQ(childCaptions(pressure), QStringList{QStringLiteral("Манометры")});
    // The tree data follows the widget: item 20 is parented to the data item behind the Давление
    // node.
    EXPECT_EQ(main.catalogue().treeData()->itemById(20)->parent(), main.catalogue().NodeItem(pressure));

    record.edit();
    record.fieldByName("fName")->setValue(QStringLiteral("Манометры показывающие"));
    record.post();
    main.UpdateTreeAfterSave(0, nullptr);
    EXPECT_EQ(childCaptions(pressure), QStringList{QStringLiteral("Манометры показывающие")});
    EXPECT_EQ(main.catalogue().treeData()->itemById(20)->caption(), QStringLiteral("Манометры показывающие"));

    main.UpdateTreeAfterSave(2, pressure->child(0));
    EXPECT_EQ(pressure->childCount(), 0);
    EXPECT_EQ(main.catalogue().treeData()->itemById(20), nullptr);

    // Rows inserted straight into the database after start stay out of the tree until ReloadBranch
    // reads the branch again.
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (30, 10, 'Вакуумметры'), "
         "(31, 30, 'ВП-1')");
    main.catalogue().ReloadBranch(pressure);
    // The node is fetched again by id after the reload, so the test does not rely on the old
    // pointer.
    pressure = TCatalogueTree::FindNodeById(book, 10);
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(childCaptions(pressure), QStringList{QStringLiteral("Вакуумметры")});
    EXPECT_EQ(childCaptions(pressure->child(0)), QStringList{QStringLiteral("ВП-1")});
}

TEST_F(MainWindow, ParentCycleIsReportedOnceAndTheRestShown) {
    // Dropping the foreign key on tMiTypes lets rows 40 and 41 name each other as parents without
    // that constraint being checked.
    exec("ALTER TABLE tMiTypes DROP CONSTRAINT \"FK_tMiTypes_tMiTypes\"");
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, 'Давление'), "
         "(40, 41, 'Петля А'), "
         "(41, 40, 'Петля Б')");
    TfrMain& main = start("admin_test", "admin");
    // Loading reports the cycle in exactly one error list, which names "Петля А". Neither looping
    // record is shown, but Давление still is.
    ASSERT_EQ(ui.errorLists.size(), 1);
    EXPECT_TRUE(ui.errorLists.first().contains(QStringLiteral("\"Петля А\";")));
    QTreeWidgetItem* book = topNode(main.catalogue().tree(), QStringLiteral("Типы средств измерений"));
    EXPECT_EQ(childCaptions(book), QStringList{QStringLiteral("Давление")});
}

TEST_F(MainWindow, ClosingAsksAndCancelKeepsEverything) {
    TfrMain& main = start();
    main.show();
    const int books = main.catalogue().tree()->topLevelItemCount();
    // Cancel at the closing question makes close() return false and leaves the user signed in, the
    // database open and the tree intact. Ok then signs out and closes the database.
    ui.answers = {TMsgResult::Cancel};
    EXPECT_FALSE(main.close());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Завершить работу с программой?")});
    EXPECT_NE(TUser::current(), nullptr);
    EXPECT_TRUE(TdmDataBase::instance().adoOrtaDatabase().isOpen());
    EXPECT_EQ(main.catalogue().tree()->topLevelItemCount(), books);
    ui.answers = {TMsgResult::Ok};
    EXPECT_TRUE(main.close());
    EXPECT_EQ(TUser::current(), nullptr);
    EXPECT_FALSE(TdmDataBase::instance().adoOrtaDatabase().isOpen());
}

TEST_F(MainWindow, GivingUpAtLoginClosesWithoutTheQuestion) {
    // The window is built directly rather than through start(), so FormShow runs the sign-in
    // itself. The modal handler rejects the login dialog.
    window = std::make_unique<TfrMain>(dialog, QStringList{});
    window->show();
    ui.modalHandlers = {[](QObject*) {
        return int(QDialog::Rejected);
    }};
    // Ok answers the login's closing question. The window is then marked terminating and hidden,
    // and no book is loaded.
    ui.answers = {TMsgResult::Ok};
    window->FormShow();
    EXPECT_TRUE(window->terminating());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ui.texts(),
              QStringList{QStringLiteral("Завершить работу с программой?")}); // the login's own question only
    EXPECT_EQ(window->catalogue().tree()->topLevelItemCount(), 0);
}

TEST_F(MainWindow, InstallationProblemsEndTheStartUp) {
    TestFolder empty;
    QDir().mkpath(empty.path() + "/BusinessData/ReferenceBooks");
    const QString fatal =
        QStringLiteral("Произошла ошибка! Продолжение работы невозможно! Приложение будет закрыто!\r\n\r\n");
    // Each path ends start-up with the fatal prefix followed by its own reason. The second path is
    // a folder whose ReferenceBooks directory exists but holds no xml file.
    for (const auto& [path, message] : std::vector<std::pair<QString, QString>>{
             {QString(),
              QStringLiteral("Не указан путь к приложению в реестре. Ошибка при инсталляции программы.")},
             {empty.path() + "/", QStringLiteral("Нет информации о справочниках.")},
             {QStringLiteral(VANTOREL_INSTALLATION_DIR), QStringLiteral("Нет информации о справочниках.")}}) {
        // Sets the installation path that the next start() reads.
        settings.setUser("path", path);
        // Cleared on every round, so each path is checked against only its own message.
        ui.messages.clear();
        TfrMain& main = start();
        EXPECT_EQ(ui.texts(), QStringList{fatal + message}) << path.toStdString();
        EXPECT_TRUE(main.failedFatally());
        // Signs out, so the next start() begins without a signed-in user.
        TLogin::Logout();
    }
}

TEST(WaitingForm, PercentOfTheSteps) {
    TfrWaitingForm waiting;
    waiting.SetStepCount(18);
    EXPECT_EQ(waiting.percentText(), "6");
    // Thirty steps against a count of 18 still read "100", so the percentage stops there when the
    // steps overshoot.
    for (int i = 0; i < 30; ++i)
        waiting.Step();
    EXPECT_EQ(waiting.percentText(), "100");
}

TEST(SingleInstance, OneCopyPerExecutableName) {
    const TSingleInstance first("vantorel-test-copy");
    ASSERT_TRUE(first.acquired());
    // While first holds the lock, another instance with the same name fails to acquire it. A
    // different name acquires its own lock independently.
    EXPECT_FALSE(TSingleInstance("vantorel-test-copy").acquired());
    EXPECT_TRUE(TSingleInstance("vantorel-renamed-copy").acquired());
}

TEST_F(MainWindow, F1OpensTheTopicOfTheShownBook) {
    TfrMain& main = start();
    main.show();
    main.activateWindow();
    // The test waits for the window to become active before pressing F1 on the tree.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTreeWidgetItem* book = topNode(main.catalogue().tree(), QStringLiteral("Расценки на поверку"));
    ASSERT_NE(book, nullptr);
    main.catalogue().tree()->setCurrentItem(book);
    QTest::keyClick(main.catalogue().tree(), Qt::Key_F1);
    ASSERT_NE(main.helpWindow(), nullptr);
    // For a selected book node the topic is "TfrMain_" plus that book's main table.
    EXPECT_EQ(main.helpWindow()->shownTopic(), "TfrMain_Tariff");
    main.helpWindow()->hide();
    ui.answers = {TMsgResult::Ok};
}

// F1 in a modal dialog: the help is the dialog's own window, shown over it with the dialog's topic
// and usable while the dialog runs; back from the main window, it belongs to the main window again.
TEST_F(MainWindow, F1InAModalDialogShowsItsTopicOverTheDialog) {
    TfrMain& main = start();
    main.show();
    QDialog& dialog = main.catalogue().deleteDialog();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show(); // as exec() shows it, without waiting here
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    THelpWindow* help = main.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shownTopic(), "TfrDeleteDlg");
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), &dialog) << "a window of the modal dialog takes input beside it";
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    dialog.hide();
    // Once the dialog is hidden, F1 from the main tree makes the help window a child of main
    // again.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(main.catalogue().tree(), Qt::Key_F1);
    EXPECT_EQ(main.helpWindow()->parentWidget(), &main) << "a second F1 is answered too";
    main.helpWindow()->hide();
    ui.answers = {TMsgResult::Ok};
}

// A caption the tree's width cuts short shows whole in a tooltip; one that fits shows none.
TEST_F(MainWindow, ALongCaptionShowsWholeInATooltip) {
    TfrMain& main = start();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Hides any tooltip and waits up to 100 × 20 ms for it to vanish. It then sends a synthetic
    // ToolTip event at the centre of the node's row. It returns the tooltip text, or an empty
    // string when no tooltip appears.
    auto tipAt = [&](const QString& caption) -> QString {
        QToolTip::hideText();
        // Hidden after its fade.
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
            QTest::qWait(20);
        QTreeWidgetItem* node = topNode(main.catalogue().tree(), caption);
        EXPECT_NE(node, nullptr) << caption.toStdString();
        if (!node)
            return QString();
        const QPoint at = main.catalogue().tree()->visualItemRect(node).center();
        QHelpEvent help(QEvent::ToolTip, at, main.catalogue().tree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(main.catalogue().tree()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A fixed width of 200 pixels cuts the long caption, while "Виды поверки" still fits.
    main.catalogue().tree()->setFixedWidth(200);
    const QString longCaption = QStringLiteral("Сферы государственного метрологического контроля");
    EXPECT_EQ(tipAt(longCaption), longCaption);
    EXPECT_EQ(tipAt(QStringLiteral("Виды поверки")), QString());
    QToolTip::hideText();
    ui.answers = {TMsgResult::Ok};
}

TEST(ProgressWindow, TheJobAdvancesTheBarAndClosesTheWindow) {
    TfrProgressBar progress;
    progress.setCaption(QStringLiteral("Загрузка документа"));
    progress.setRange(0, 5);
    int steps = 0;
    // The job runs inside exec() and steps the bar five times across the range 0..5. exec()
    // returns Accepted once the job has finished and the window has closed.
    progress.setJob([&steps](TfrProgressBar& window) {
        for (int i = 0; i < 5; ++i, ++steps)
            window.StepProgress();
    });
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(progress.position(), 5);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Загрузка выборки паспортов"));
}
