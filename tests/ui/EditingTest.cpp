/*
 * Drives the catalogue's editing paths on the real server the way the user drives them: the book
 * view's navigator for insert, post, cancel and delete, the tree's context menu and delete dialog,
 * moves by menu and by drag, and a registered editor window whose save steps can be made to fail.
 * Deleting and EditorLoops both extend Editing, which seeds two types and their role rows. Modal
 * windows are answered by handlers queued in ui.modalHandlers, and ui.answers supplies the replies
 * to questions. Each test then reads the database with value() and the tree with node().
 */
#include "EAbort.h"
#include "TATreeDataCollection.h"
#include "TDBGrid.h"
#include "TDbAttrCollection.h"
#include "TEditorRegistry.h"
#include "TFrExtraAbstract.h"

#include "TfrATypes.h"
#include "TfrDeleteDlg.h"
#include "TreeHelpers.h"
#include <QLineEdit>

#include "TDbUtilsClass.h"
#include "TUser.h"
#include "WorkstationTest.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// Lists the fName of each record in order, from record 1 up to recordCount, so a test can compare
// the grid's whole contents at once. A data set without an fName field gives an empty list.
QStringList rows_of(const TMemoryData& data) {
    QStringList values;
    const TField* field = data.findField("fName");
    for (int r = 1; field && r <= data.recordCount(); ++r)
        values << const_cast<TMemoryData&>(data).valueAt(r, field).toString();
    return values;
}

// The fixture does not call start(), so each test logs in as the user it needs before touching the
// window.
class Editing : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление'), (11, 10, "
             "'Манометры')");
        exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 1), (2, 11, 1, 1)");
        // The identity sequence moves to 100 because the seeded rows use explicit ids (10 to 30
        // across the fixtures), and an OVERRIDING SYSTEM VALUE insert leaves the sequence where it
        // was. Records added by the tests then get ids above 100 and never collide with the seeded
        // ones.
        exec("SELECT setval(pg_get_serial_sequence('tmitypes', 'id'), 100)");
    }

    // Adds a record through the navigator, as the user would, and posts it.
    void addRecord(const QString& caption) {
        window->bookView().navigator()->click(B::nbInsert);
        // An ASSERT in a void helper only returns from the helper. The calling test goes on, and
        // its later checks report the failure again.
        ASSERT_EQ(window->bookView().records().state(), TDataSetState::Insert);
        window->bookView().records().fieldByName("fName")->setValue(caption);
        // Posting is the step that writes. A refused post leaves the records in Insert state,
        // which several tests check right after this call.
        window->bookView().navigator()->click(B::nbPost);
    }
};

} // namespace

// Covers three ways of choosing the parent. Selecting the book node gives a top record with a NULL
// ParentId. Selecting a record node in the default mode gives a child of that node. After miProp,
// selecting a record gives a sibling that shares the record's parent.
TEST_F(Editing, NewRecordsTakeTheirParentFromTheSelectedNode) {
    start();
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Типы средств измерений")));
    addRecord(QStringLiteral("Температура"));
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_TRUE(value("SELECT ParentId IS NULL FROM tMiTypes WHERE fName='Температура'").toBool());
    ASSERT_NE(node(QStringLiteral("Температура")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Температура"))->parent(), node(QStringLiteral("Типы средств измерений")));
    const int id = value("SELECT id FROM tMiTypes WHERE fName='Температура'").toInt();
    // The fixture wrote no tRoletMiTypes rows for the new id, so these three rows with r=1 and w=1
    // come from the insert itself.
    EXPECT_EQ(
        value(QString("SELECT count(*) FROM tRoletMiTypes WHERE InkId=%1 AND r=1 AND w=1").arg(id)).toInt(),
        3);

    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    addRecord(QStringLiteral("Вакуумметры")); // subordinate mode: a child of the node
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE fName='Вакуумметры'").toInt(), 10);
    EXPECT_EQ(node(QStringLiteral("Вакуумметры"))->parent(), node(QStringLiteral("Давление")));
    EXPECT_EQ(node(QStringLiteral("Давление"))->indexOfChild(node(QStringLiteral("Вакуумметры"))),
              0); // В before М
    // Adding a child does not move the selection: the parent node stays current in the tree.
    EXPECT_EQ(window->catalogue().tree()->currentItem(), node(QStringLiteral("Давление")));

    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Манометры")));
    // In this mode the view shows the selected record itself, so a new record takes that record's
    // own parent, 10, instead of becoming its child.
    window->catalogue().menu().miProp->trigger(); // own-record mode: a sibling
    addRecord(QStringLiteral("Мановакуумметры"));
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE fName='Мановакуумметры'").toInt(), 10);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
}

// The grid's edit buttons are on only while a record is being inserted. Cancel drops the unsaved
// row from the grid, and nothing of it reaches the server.
TEST_F(Editing, CancelLeavesNothingAndEditButtonsFollowTheState) {
    start();
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    const int rows = window->bookView().records().recordCount();
    EXPECT_FALSE(window->bookView().grid()->editButtons());
    window->bookView().navigator()->click(B::nbInsert);
    EXPECT_TRUE(window->bookView().grid()->editButtons());
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Отменённая"));
    ASSERT_EQ(window->bookView().records().state(), TDataSetState::Insert);
    window->bookView().navigator()->click(B::nbCancel);
    EXPECT_FALSE(window->bookView().grid()->editButtons());
    EXPECT_EQ(window->bookView().records().recordCount(), rows);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE fName='Отменённая'").toInt(), 0);
}

// The server's constraint errors come back as user messages and keep the record in Insert so the
// user can correct it. The steps are: a duplicate code, then a code outside 01-19, then a valid
// code that posts.
TEST_F(Editing, ConstraintMessagesAndTheRecordKeptForCorrection) {
    exec("INSERT INTO SpheresGMK (Code, fName) VALUES ('01', 'Здравоохранение')");
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(
        node(QStringLiteral("Сферы государственного метрологического контроля")));
    window->bookView().navigator()->click(B::nbInsert);
    window->bookView().records().fieldByName("Code")->setValue("01");
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Дубль"));
    window->bookView().navigator()->click(B::nbPost);
    EXPECT_EQ(ui.texts(),
              QStringList{QStringLiteral("Недопустимый ввод. Такой код сферы существует в справочнике.")});
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Insert);
    window->bookView().records().fieldByName("Code")->setValue("25");
    window->bookView().navigator()->click(B::nbPost);
    EXPECT_EQ(
        ui.texts().last(),
        QStringLiteral("Недопустимый ввод. Kод сферы должен состоять из двух цифр из диапазона 01-19."));
    window->bookView().records().fieldByName("Code")->setValue("02");
    window->bookView().navigator()->click(B::nbPost);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(value("SELECT fName FROM SpheresGMK WHERE Code='02'").toString(), QStringLiteral("Дубль"));

    window->bookView().navigator()->click(B::nbInsert);
    window->bookView().navigator()->click(B::nbPost); // required fields first, nothing sent
    EXPECT_EQ(ui.texts().last(), QStringLiteral("Поле \"Код сферы\" не может быть пустым"));
    // The empty record is cancelled so that it is not left pending in the data set.
    window->bookView().navigator()->click(B::nbCancel);
}

// Inserts into tRoletMiTypes are refused to the workstation's role. The save therefore fails on
// the role rows that a new record gets, as the first test showed. No tMiTypes row may remain after
// it.
TEST_F(Editing, AFailureAfterTheRecordsOwnWriteRollsEverythingBack) {
    exec("REVOKE INSERT ON tRoletMiTypes FROM " + serverRole("ORTA-Метрологи"));
    start();
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    addRecord(QStringLiteral("Без разрешений"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(
        ui.messages[0].text.startsWith(QStringLiteral("Не удалось внести изменения в базу данных.\n\r\n\r")))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Insert); // kept for another attempt
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE fName='Без разрешений'").toInt(), 0);
    // The failed save must not leave a transaction open on the workstation's connection.
    EXPECT_FALSE(TdmDataBase::instance().adoOrtaDatabase().inTransaction());

    exec("GRANT INSERT ON tRoletMiTypes TO " + serverRole("ORTA-Метрологи"));
    // With the grant restored, the same kept record posts without being typed again and is written
    // exactly once.
    window->bookView().navigator()->click(B::nbPost);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE fName='Без разрешений'").toInt(), 1);
}

// Every other admin_test session on this database is ended between typing and posting, so the post
// meets a dead connection. The first post fails with a message and keeps the record in Insert. The
// second post succeeds on a fresh session.
TEST_F(Editing, ALostConnectionFailsTheSaveAndTheNextAttemptReconnects) {
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Виды поверки")));
    window->bookView().navigator()->click(B::nbInsert);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Контрольная"));
    // Only this test's database: the tests running beside it keep their connections.
    exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'admin_test' AND pid <> "
         "pg_backend_pid() AND datname = current_database()");
    window->bookView().navigator()->click(B::nbPost);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("Не удалось внести изменения в базу данных.")));
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Insert);
    window->bookView().navigator()->click(B::nbPost);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse)
        << ui.texts().join('\n').toStdString();
    // After reconnecting, the session must carry the user's surname again in vestar.context_info.
    // It must also have standard_conforming_strings on, under which a backslash in an ordinary
    // string literal is taken as written.
    EXPECT_EQ(value("SELECT count(*) FROM VrfType WHERE fName='Контрольная'").toInt(), 1);
    // The new session knows the user again, and keeps literals safe.
    EXPECT_EQ(
        TDbUtilsClass::getInstance()->scalarQuery("SELECT current_setting('vestar.context_info')").toString(),
        TUser::current()->UserSurname);
    // An empty surname would let the equality above pass without proving anything.
    EXPECT_FALSE(TUser::current()->UserSurname.isEmpty());
    EXPECT_EQ(TDbUtilsClass::getInstance()->scalarQuery("SHOW standard_conforming_strings").toString(), "on");
}

// The user of the default start() lacks the insert right on this book. insert() throws EAbort
// without showing any message, and the data set stays in Browse.
TEST_F(Editing, WithoutTheInsertRightTheStateChangeIsRefusedSilently) {
    start();
    window->catalogue().tree()->setCurrentItem(
        node(QStringLiteral("Сферы государственного метрологического контроля")));
    EXPECT_THROW(window->bookView().records().insert(), EAbort);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_TRUE(ui.messages.empty());
}

namespace {

// Builds a four-level branch under Давление plus a separate top record, Температура (30), which
// the move and drop tests use as a target.
class Deleting : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        if (HasFatalFailure())
            return;
        // 10 Давление > 11 Манометры > 20 МП-100 > 21 МП-100 исп.1; 10 > 12 Вакуумметры
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (12, 10, "
             "'Вакуумметры'), (20, 11, 'МП-100'), "
             "(21, 20, 'МП-100 исп.1'), (30, NULL, 'Температура')");
    }

    // The scripted user at the delete dialog: picks an option (and a target) and presses OK.
    void answerDeleteDialog(int option, qint32 target = -1) {
        // The handler is queued at the back, so handlers the test queued earlier run first. When a
        // target is wanted, the chooser's handler is pushed to the front just before
        // chooseTarget() opens the chooser, so it answers that window next.
        ui.modalHandlers.push_back([this, option, target](QObject* window) {
            auto* dialog = qobject_cast<TfrDeleteDlg*>(window);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            EXPECT_EQ(dialog->option(), 0); // preselected on every show
            dialog->rGr->button(option)->setChecked(true);
            if (target != -1) {
                ui.modalHandlers.push_front([target](QObject* chooserWindow) {
                    auto* chooser = qobject_cast<TfrATypes*>(chooserWindow);
                    chooser->TreeView1->expandAll();
                    const QTreeWidgetItem* none = nullptr;
                    // No tree item may carry null data: a search for nullptr must find nothing.
                    EXPECT_EQ(TreeHelpers::findNodeByData(chooser->TreeView1, nullptr), none);
                    // Every offered item is checked against ids 11 and 20 on every use. This fits
                    // the tests here, where МП-100 (20) is deleted only after Манометры (11) is
                    // already gone. The item whose id equals target becomes current.
                    for (QTreeWidgetItemIterator it(chooser->TreeView1); *it; ++it) {
                        const auto* item =
                            static_cast<const TATreeDataCollectionItem*>(TreeHelpers::itemData(*it));
                        EXPECT_NE(item->id(), 11) << "the deleted record is offered";
                        EXPECT_NE(item->id(), 20) << "a descendant of the deleted record is offered";
                        if (item->id() == target)
                            chooser->TreeView1->setCurrentItem(*it);
                    }
                    chooser->BitBtn1->click();
                    return chooser->result();
                });
                // The target is chosen through the dialog's own path before OK is pressed, so the
                // chooser appears while the delete dialog is still up.
                dialog->chooseTarget();
            }
            dialog->BitBtn3->click();
            return dialog->result();
        });
    }
};

} // namespace

// A leaf deleted from the grid after one confirmation goes from the table, the tree and the grid.
// Only its sibling stays listed.
TEST_F(Deleting, ALeafFromTheGridGoesFromDatabaseTreeAndGrid) {
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Вакуумметры")));
    window->bookView().navigator()->click(B::nbDelete);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id=12").toInt(), 0);
    EXPECT_EQ(node(QStringLiteral("Вакуумметры")), nullptr);
    EXPECT_EQ(rows_of(window->bookView().records()), QStringList{QStringLiteral("Манометры")});
}

// Declining the menu's delete leaves the view listing the node's children: a grid row's delete then
// deletes that row, not the node selected in the tree.
TEST_F(Deleting, ADeclinedMenuDeleteLeavesTheGridDeletingItsOwnRows) {
    start("admin_test", "admin");
    select(QStringLiteral("Давление"));
    ASSERT_NE(window->catalogue().contextMenuFor(node(QStringLiteral("Давление"))), nullptr);
    // Cancel to the menu's question keeps Давление and its child, and the grid stays on Давление's
    // children.
    ui.answers = {TMsgResult::Cancel};
    window->catalogue().menu().miDelete->trigger();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id IN (10, 12)").toInt(), 2);

    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Вакуумметры")));
    // Ok to the grid's question deletes only the located row, Вакуумметры. The node selected in
    // the tree keeps its whole branch, as the count of four shows.
    ui.answers = {TMsgResult::Ok};
    press(B::nbDelete);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id=12").toInt(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id IN (10, 11, 20, 21)").toInt(), 4);
    EXPECT_EQ(rows_of(window->bookView().records()), QStringList{QStringLiteral("Манометры")});
    EXPECT_TRUE(ui.modalHandlers.empty());
}

// MoveUp deletes Манометры and lifts its child МП-100 one level, to Давление (10). MoveTo then
// deletes МП-100 and hangs its own child under the chosen target, Температура (30).
TEST_F(Deleting, OptionZeroMovesTheChildrenUpAndOptionTwoUnderTheTarget) {
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Манометры")));
    answerDeleteDialog(TfrDeleteDlg::MoveUp);
    window->catalogue().miDeleteClick();
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id=11").toInt(), 0);
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=20").toInt(), 10);
    ASSERT_NE(node(QStringLiteral("МП-100")), nullptr);
    EXPECT_EQ(node(QStringLiteral("МП-100"))->parent(), node(QStringLiteral("Давление")));

    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("МП-100")));
    answerDeleteDialog(TfrDeleteDlg::MoveTo, 30);
    window->catalogue().miDeleteClick();
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=21").toInt(), 30);
    EXPECT_EQ(node(QStringLiteral("МП-100 исп.1"))->parent(), node(QStringLiteral("Температура")));
    // The empty queue shows that both delete dialogs and the chooser did appear and use their
    // handlers.
    EXPECT_TRUE(ui.modalHandlers.empty());
}

// The deleted record is a top record, so moving its children up leaves them with a NULL parent, as
// top records of the book.
TEST_F(Deleting, OptionZeroDirectlyUnderTheBookMovesChildrenToTheTop) {
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    answerDeleteDialog(TfrDeleteDlg::MoveUp);
    window->catalogue().miDeleteClick();
    EXPECT_TRUE(value("SELECT ParentId IS NULL FROM tMiTypes WHERE id=11").toBool());
    EXPECT_TRUE(value("SELECT ParentId IS NULL FROM tMiTypes WHERE id=12").toBool());
}

// A record of the branch that cannot be deleted leaves the whole branch as it was, in the database
// and in the tree, with the list of what could not go.
TEST_F(Deleting, OptionOneDeletesTheBranchWholeOrNotAtAll) {
    exec("INSERT INTO Doc (id, Descript) OVERRIDING SYSTEM VALUE VALUES (1, 'Паспорт МП-100 исп.1')");
    // The foreign key turns the link to 21, the deepest record of the branch, into a reference the
    // server refuses to drop. One record of the branch therefore cannot be deleted.
    exec("ALTER TABLE DocLinks ADD CONSTRAINT \"FK_DocLinks_tMiTypes\" FOREIGN KEY (MITypeId) REFERENCES "
         "tMiTypes (id)");
    exec("INSERT INTO DocLinks (DocId, MITypeId) VALUES (1, 21)");
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    answerDeleteDialog(TfrDeleteDlg::DeleteAll);
    window->catalogue().miDeleteClick();
    // All five ids remain, including 12, a leaf with no link. The branch goes whole or not at all.
    EXPECT_EQ(
        value("SELECT string_agg(id::text, ',' ORDER BY id) FROM tMiTypes WHERE id IN (10, 11, 12, 20, 21)")
            .toString(),
        "10,11,12,20,21");
    EXPECT_NE(node(QStringLiteral("Вакуумметры")), nullptr) << "the deletable leaf stays in the tree too";
    ASSERT_EQ(ui.errorLists.size(), 1);
    // The list splits on CRLF. It names the failing record with the server's reason, then the
    // ancestors refused for their children (three lines of subordinate records), and ends with a
    // line saying nothing changed.
    const QStringList lines = ui.errorLists.first().split("\r\n");
    EXPECT_EQ(lines.at(0), QStringLiteral("Элемент \"МП-100 исп.1\" удалить не удалось из-за ошибки:"));
    EXPECT_EQ(lines.at(1),
              QStringLiteral("Невозможно удалить/редактировать данную запись, т.к. на неё есть ссылки в "
                             "таблице паспортов или другом справочнике."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Элемент \"Давление\" удалить не удалось.")));
    EXPECT_EQ(lines.count(QStringLiteral("Существуют подчиненные записи.")), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("Ветвь не удалена: ни одна из её записей не изменена."));

    // Without the link the branch goes whole, and the tree is read again.
    exec("DELETE FROM DocLinks");
    ui.errorLists.clear();
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    answerDeleteDialog(TfrDeleteDlg::DeleteAll);
    window->catalogue().miDeleteClick();
    EXPECT_TRUE(ui.errorLists.isEmpty()) << ui.errorLists.join('\n').toStdString();
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id IN (10, 11, 12, 20, 21)").toInt(), 0);
    // Without the link the whole branch leaves the tree, down to its deepest record.
    EXPECT_EQ(node(QStringLiteral("Давление")), nullptr);
    EXPECT_EQ(node(QStringLiteral("МП-100 исп.1")), nullptr);
}

// A record the server keeps without an error (here a rule; a row policy does the same) is not
// reported as deleted: the branch stays whole and the record is named. The top is kept, so that no
// reference of a child stops its delete first.
TEST_F(Deleting, ARecordTheServerSilentlyKeepsLeavesTheBranchWhole) {
    // The rule turns any delete of id 10 into nothing, so the server reports no error while the
    // row stays. The expected error list shows that the unchanged row is still caught.
    exec("CREATE RULE \"KeepPressure\" AS ON DELETE TO tMiTypes WHERE OLD.id = 10 DO INSTEAD NOTHING");
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    answerDeleteDialog(TfrDeleteDlg::DeleteAll);
    window->catalogue().miDeleteClick();
    // All five rows remain, the children included, although only the top record was protected.
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id IN (10, 11, 12, 20, 21)").toInt(), 5);
    ASSERT_EQ(ui.errorLists.size(), 1);
    EXPECT_TRUE(ui.errorLists.first().startsWith(
        QStringLiteral("Элемент \"Давление\" удалить не удалось из-за ошибки:")))
        << ui.errorLists.first().toStdString();
    EXPECT_TRUE(ui.errorLists.first().endsWith(
        QStringLiteral("Ветвь не удалена: ни одна из её записей не изменена.")));
}

// The menu offers move and extract-to-group on МП-100, a third-level record. On the top record
// Давление it does not offer extract.
TEST_F(Deleting, MovingByMenuAndMakingATopGroup) {
    start("admin_test", "admin");
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("МП-100")));
    QMenu* menu = window->catalogue().contextMenuFor(node(QStringLiteral("МП-100")));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(window->catalogue().menu().miMove->isVisible());
    EXPECT_TRUE(window->catalogue().menu().miExtractToGroup->isVisible()); // level 3 of tMiTypes
    // The comma operator first builds the menu for Давление and then reads the visibility, so the
    // check sees that node's menu.
    EXPECT_FALSE((window->catalogue().contextMenuFor(node(QStringLiteral("Давление"))),
                  window->catalogue().menu().miExtractToGroup->isVisible()));

    ui.modalHandlers = {pickInChooser(QStringLiteral("Температура"))};
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("МП-100")));
    // Move asks first, then takes Температура from the chooser. The moved node stays current
    // afterwards.
    window->catalogue().moves().miMoveClick();
    EXPECT_EQ(ui.texts().first(),
              QStringLiteral("Вы действительно хотите переместить \"МП-100\"  в другой узел дерева?"));
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=20").toInt(), 30);
    EXPECT_EQ(window->catalogue().tree()->currentItem()->text(0), QStringLiteral("МП-100"));

    // Extract-to-group makes the current record a top record, which then hangs directly under the
    // book node.
    window->catalogue().moves().miExtractToGroupClick();
    EXPECT_TRUE(value("SELECT ParentId IS NULL FROM tMiTypes WHERE id=20").toBool());
    EXPECT_EQ(window->catalogue().tree()->currentItem()->parent(),
              node(QStringLiteral("Типы средств измерений")));
}

// Picking the moved node itself as the target leaves its parent at 10. The chooser shows that node
// without children, so its own branch cannot be picked either.
TEST_F(Deleting, ChoosingTheMovedNodeItselfDoesNothing) {
    start("admin_test", "admin");
    ui.modalHandlers = {[](QObject* window) {
        auto* chooser = qobject_cast<TfrATypes*>(window);
        const auto found =
            chooser->TreeView1->findItems(QStringLiteral("Манометры"), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(found.isEmpty());
        chooser->TreeView1->setCurrentItem(found.first());
        EXPECT_EQ(found.first()->childCount(), 0); // its own branch is not offered
        chooser->BitBtn1->click();
        return chooser->result();
    }};
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Манометры")));
    window->catalogue().moves().miMoveClick();
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=11").toInt(), 10);
}

namespace {

// A small editor of the contract: the name of a record, and save steps a test can make fail.
class TestEditor : public TFrExtraAbstract {
public:
    // Stands in for a record editor. Its line edit writes into fName on each user edit while the
    // record is editing, and its save hooks can be made to fail on demand.
    explicit TestEditor(QWidget* parent) : TFrExtraAbstract(parent), edName(new QLineEdit(this)) {
        setObjectName("TestEditor");
        // bound to the record as typed, like the editors' data controls
        connect(edName, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_record && m_record->isEditing())
                m_record->fieldByName("fName")->setValue(text);
        });
    }
    // Records, for each load, whether it was the first show, into a list the fixture owns.
    void LoadRecord(TMemoryData& record, bool firstShow) override {
        m_record = &record;
        if (shows)
            *shows << firstShow;
        edName->setText(record.fieldByName("fName")->asString());
    }
    // Post-decrement makes exactly the first failBefore saves fail. With failBefore 1, the first
    // call sees 1 > 0 and runs the insert, and the second sees 0 and does not. The insert repeats
    // id 1, which the fixture already seeded, so the save fails inside its transaction.
    bool BeforeSave(TATreeDataCollectionItem*) override {
        if (failBefore-- > 0)
            TDbUtilsClass::getInstance()->runSQL(
                "INSERT INTO VrfType (id, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'занято')");
        return true;
    }
    // When reportAfter is set, the hook returns false with two messages. The test expects them in
    // one error list joined by CRLF, with the record still written.
    bool AfterSave(TATreeDataCollectionItem*) override {
        if (!reportAfter)
            return true;
        FMessages = std::make_unique<QStringList>(QStringList{"первая часть не записана", "вторая тоже"});
        return false;
    }

    QLineEdit* edName;
    QList<bool>* shows = nullptr; // kept by the test: the editor is gone when the loop ends
    int failBefore = 0;
    bool reportAfter = false;

private:
    // Holds the record of the last LoadRecord. It is null until then, so edits before a load
    // change nothing.
    TMemoryData* m_record = nullptr;
};

// Points the Виды поверки book at the test editor through the registry, so the navigator's insert
// and edit open it as a modal window. The factory copies failBefore and reportAfter when it
// creates the editor, so a test sets them before pressing a button.
class EditorLoops : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        if (HasFatalFailure())
            return;
        exec("INSERT INTO VrfType (id, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'Первичная')");
        exec("SELECT setval(pg_get_serial_sequence('vrftype', 'id'), 100)");
        TEditorRegistry::registerEditor("frTestEditor", [this](QWidget* owner) {
            auto editor = std::make_unique<TestEditor>(owner);
            editor->failBefore = failBefore;
            editor->reportAfter = reportAfter;
            editor->shows = &shows;
            return editor;
        });
        start("admin_test", "admin");
        window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Виды поверки")));
        // EditorClass is set after start(), on the book of the node just selected.
        window->catalogue().NodeBook(window->currentNode())->EditorClass = "frTestEditor";
    }
    void TearDown() override {
        // Unregistered because the factory holds this fixture's pointer and must not be called
        // once the fixture is gone.
        TEditorRegistry::unregisterEditor("frTestEditor");
        Editing::TearDown();
    }

    // The user types a name in the editor and presses OK (or Cancel).
    std::function<int(QObject*)> typeAndClose(const QString& name, bool ok = true) {
        // setText does not emit textEdited, so the signal is emitted by hand to reach the record
        // as typing would. The returned value is the result the editor's loop acts on.
        return [name, ok](QObject* window) {
            auto* editor = dynamic_cast<TestEditor*>(window);
            EXPECT_NE(editor, nullptr);
            if (!editor)
                return int(QDialog::Rejected);
            editor->edName->setText(name);
            Q_EMIT editor->edName->textEdited(name);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        };
    }

    int failBefore = 0;
    bool reportAfter = false;
    QList<bool> shows;
};

} // namespace

// An accepted editor posts the record and the grid shows it. A rejected one adds nothing, in the
// grid or in the database.
TEST_F(EditorLoops, InsertThroughTheEditorAndCancel) {
    ui.modalHandlers = {typeAndClose(QStringLiteral("Внеочередная"))};
    window->bookView().navigator()->click(B::nbInsert);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(value("SELECT count(*) FROM VrfType WHERE fName='Внеочередная'").toInt(), 1);
    EXPECT_EQ(window->bookView().records().fieldByName("fName")->asString(), QStringLiteral("Внеочередная"));

    const int rows = window->bookView().records().recordCount();
    ui.modalHandlers = {typeAndClose(QStringLiteral("Отменённая"), false)};
    window->bookView().navigator()->click(B::nbInsert);
    EXPECT_EQ(window->bookView().records().recordCount(), rows);
    EXPECT_EQ(value("SELECT count(*) FROM VrfType WHERE fName='Отменённая'").toInt(), 0);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
}

// The first save fails in BeforeSave and its message is shown. The editor then opens again with
// the typed name, and the second save goes through. The failing insert of 'занято' is rolled back
// with the first attempt.
TEST_F(EditorLoops, AFailingBeforeSaveRollsBackAndShowsTheEditorAgain) {
    failBefore = 1;
    QString shownAgain;
    ui.modalHandlers = {typeAndClose(QStringLiteral("Повторная")), [&shownAgain](QObject* window) {
                            shownAgain = static_cast<TestEditor*>(window)->edName->text();
                            return int(QDialog::Accepted);
                        }};
    window->bookView().navigator()->click(B::nbInsert);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("Не удалось внести изменения в базу данных.")));
    EXPECT_EQ(shownAgain, QStringLiteral("Повторная")); // the values entered stay
    // The first show counts as a first show; the repeat after the failure does not.
    EXPECT_EQ(shows, (QList<bool>{true, false}));
    EXPECT_EQ(value("SELECT count(*) FROM VrfType WHERE fName='Повторная'").toInt(), 1);
    EXPECT_EQ(value("SELECT count(*) FROM VrfType WHERE fName='занято'").toInt(), 0);
}

TEST_F(EditorLoops, AfterSaveFalseListsTheMessagesAndKeepsTheRecord) {
    reportAfter = true;
    ui.modalHandlers = {typeAndClose(QStringLiteral("Частичная"))};
    window->bookView().navigator()->click(B::nbInsert);
    EXPECT_EQ(value("SELECT count(*) FROM VrfType WHERE fName='Частичная'").toInt(), 1);
    EXPECT_EQ(ui.errorLists, QStringList{QStringLiteral("первая часть не записана\r\nвторая тоже")});
}

// An accepted edit writes the new name to id 1 and returns to Browse. A rejected edit keeps the
// stored name and also returns to Browse.
TEST_F(EditorLoops, EditThroughTheEditor) {
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Первичная")));
    ui.modalHandlers = {typeAndClose(QStringLiteral("Первичная поверка"))};
    window->bookView().navigator()->click(B::nbEdit);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(value("SELECT fName FROM VrfType WHERE id=1").toString(), QStringLiteral("Первичная поверка"));
    ui.modalHandlers = {typeAndClose(QStringLiteral("Не сохранится"), false)};
    window->bookView().navigator()->click(B::nbEdit);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(value("SELECT fName FROM VrfType WHERE id=1").toString(), QStringLiteral("Первичная поверка"));
}

// Drops are refused on the dragged node, its parent, its descendant and a node of another book. A
// different record and the book node itself are allowed; a drop on the book node makes a top
// record.
TEST_F(Deleting, DraggingRefusesItselfItsParentAndItsBranch) {
    start("admin_test", "admin");
    QTreeWidgetItem* manometers = node(QStringLiteral("Манометры"));
    window->catalogue().moves().dragStart(manometers);
    ASSERT_EQ(window->catalogue().moves().draggedNode(), manometers);
    EXPECT_FALSE(window->catalogue().moves().dropAllowed(manometers));
    EXPECT_FALSE(window->catalogue().moves().dropAllowed(node(QStringLiteral("Давление")))); // its parent
    EXPECT_FALSE(window->catalogue().moves().dropAllowed(node(QStringLiteral("МП-100"))));   // its descendant
    EXPECT_FALSE(
        window->catalogue().moves().dropAllowed(node(QStringLiteral("Виды поверки")))); // another book
    EXPECT_TRUE(window->catalogue().moves().dropAllowed(node(QStringLiteral("Температура"))));
    EXPECT_TRUE(window->catalogue().moves().dropAllowed(
        node(QStringLiteral("Типы средств измерений")))); // the book: a top record

    ui.answers = {TMsgResult::Yes};
    // The drop asks once and, on Yes, moves the branch. The moved node stays current under its new
    // parent.
    window->catalogue().moves().dropOn(node(QStringLiteral("Температура")));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Переместить ветвь \"Манометры\" в \"Температура\" ?")});
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=11").toInt(), 30);
    EXPECT_EQ(window->catalogue().tree()->currentItem()->parent(), node(QStringLiteral("Температура")));

    // Each drop needs its own drag, so a new one starts before the second drop.
    window->catalogue().moves().dragStart(node(QStringLiteral("Манометры")));
    ui.answers = {TMsgResult::Yes};
    window->catalogue().moves().dropOn(node(QStringLiteral("Типы средств измерений")));
    EXPECT_TRUE(value("SELECT ParentId IS NULL FROM tMiTypes WHERE id=11").toBool());
}

// Another session holds a row lock on Вакуумметры. The drop must fail within three seconds instead
// of waiting, report the failure after its question, and leave no transaction open.
TEST_F(Deleting, ADropOntoALockedRowFailsAtOnce) {
    start("admin_test", "admin");
    QSqlQuery lock(db());
    ASSERT_TRUE(lock.exec("BEGIN"));
    ASSERT_TRUE(lock.exec("SELECT id FROM tMiTypes WHERE id=12 FOR UPDATE"));
    window->catalogue().moves().dragStart(node(QStringLiteral("Вакуумметры")));
    ui.answers = {TMsgResult::Yes};
    QElapsedTimer timer;
    timer.start();
    window->catalogue().moves().dropOn(node(QStringLiteral("Температура")));
    EXPECT_LT(timer.elapsed(), 3000);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(
        ui.messages[1].text.startsWith(QStringLiteral("Не удалось внести изменения в базу данных.\n\r\n\r")))
        << ui.messages[1].text.toStdString();
    // Rolling back releases the lock, and the parent is then checked to be unchanged.
    lock.exec("ROLLBACK");
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=12").toInt(), 10);
    EXPECT_FALSE(TdmDataBase::instance().adoOrtaDatabase().inTransaction());
}
