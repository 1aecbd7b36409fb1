// The main window as the user drives it: the navigator's buttons, the keys, the context menu and
// the dialogs' widgets. Nothing crashes, nothing typed is lost, rights hold on every path, and the
// tree follows the database.
#include "TATreeDataCollection.h"
#include "TDBGrid.h"
#include "TDbAttrCollection.h"
#include "TOrtaSettings.h"
#include "TfrATypes.h"
#include "TfrDeleteDlg.h"
#include "TreeHelpers.h"
#include "WorkstationTest.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// Fixture with a small instrument-type tree, the delete-dialog and cell-editor helpers, and a key
// sender.
class MainWindowSafety : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        // 10 Давление > 11 Манометры > 20 МП-100; 10 > 12 Вакуумметры; 30 Температура
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление'), (11, 10, "
             "'Манометры'), "
             "(12, 10, 'Вакуумметры'), (20, 11, 'МП-100'), (30, NULL, 'Температура')");
        // The next generated tMiTypes id becomes 101, so rows inserted by the window never collide
        // with the seeded ids.
        exec("SELECT setval(pg_get_serial_sequence('tmitypes', 'id'), 100)");
    }

    // The window on screen (offscreen platform), so that the grid opens real cell editors.
    void showWindow() {
        // Fixed size, so cells and nodes have real rectangles for editors and events.
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The scripted user at the delete dialog: an option and, for option 2, the target's caption.
    void answerDeleteDialog(int option, const QString& target = {}) {
        // The handler is appended to the queue. If a target is given, pickInChooser is pushed to
        // the front, because bbtTree opens the chooser modally inside this handler and it must be
        // answered next. The option button is the rGr button whose id equals the option; BitBtn3
        // then closes the dialog, and its result is returned.
        ui.modalHandlers.push_back([this, option, target](QObject* shown) {
            auto* dialog = qobject_cast<TfrDeleteDlg*>(shown);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->rGr->button(option)->click();
            if (!target.isEmpty()) {
                ui.modalHandlers.push_front(pickInChooser(target));
                dialog->bbtTree->click();
            }
            dialog->BitBtn3->click();
            return dialog->result();
        });
    }

    // The cell of a field in the current row, with its editor opened as a double click opens it.
    QLineEdit* openCellEditor(const QString& field) {
        // recNo() counts from 1 and model rows from 0, so record 3 is row 2. edit() opens the
        // editor a double click would, and indexWidget returns it, or nullptr when it is not a
        // QLineEdit.
        TDBGrid* grid = window->bookView().grid();
        const QModelIndex cell =
            grid->model()->index(window->bookView().records().recNo() - 1, grid->columnOfField(field));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        return qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    }

    // Counts every node with the caption. Unlike node(), this can tell one copy from two.
    int nodeCount(const QString& caption) const {
        return int(
            window->catalogue().tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).size());
    }

    // Sends one key press per character to the editor directly, without giving it focus.
    static void type(QWidget* editor, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(editor, &press);
        }
    }
};

} // namespace

// The navigator's delete of a record with children reloads the branch and selects another node;
// the view holding the navigator must outlive the click.
TEST_F(MainWindowSafety, NavigatorDeleteOfARecordWithChildrenKeepsTheWindowAlive) {
    // The first half deletes 11 with MoveUp, so its child 20 must end up under 10. The second half
    // deletes 20 with MoveTo "Температура", so its child 21 must end up under 30.
    start("admin_test", "admin");
    select(QStringLiteral("Давление"));
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Манометры")));
    answerDeleteDialog(TfrDeleteDlg::MoveUp);
    press(B::nbDelete);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id=11").toInt(), 0);
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=20").toInt(), 10);
    // The view and its navigator still exist after the reload that followed the click.
    ASSERT_NE(window->bookView().navigator(), nullptr);
    EXPECT_EQ(window->currentNode(), node(QStringLiteral("Давление")));
    EXPECT_TRUE(window->bookView().records().locate("fName", QStringLiteral("МП-100")))
        << "the view was read again";

    answerDeleteDialog(TfrDeleteDlg::MoveTo, QStringLiteral("Температура"));
    // The MoveTo handler is queued before this second delete, since the dialog opens during the
    // press below.
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("МП-100")));
    // Row 21 is written straight to the database. ReloadBranch makes the tree aware of it before
    // the delete.
    exec(
        "INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (21, 20, 'МП-100 исп.1')");
    window->catalogue().ReloadBranch(node(QStringLiteral("Давление")));
    select(QStringLiteral("Давление"));
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("МП-100")));
    press(B::nbDelete);
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=21").toInt(), 30);
    EXPECT_EQ(node(QStringLiteral("МП-100 исп.1"))->parent(), node(QStringLiteral("Температура")));
    EXPECT_TRUE(ui.modalHandlers.empty());
    // One question per delete and no handler left over.
    EXPECT_EQ(ui.texts(),
              (QStringList{QStringLiteral("Удалить запись?"), QStringLiteral("Удалить запись?")}));
}

TEST_F(MainWindowSafety, NavigatorDeleteInTheRecordsOwnView) {
    start("admin_test", "admin");
    select(QStringLiteral("Вакуумметры"));
    // miProp shows only the selected record, so the view holds exactly one row.
    window->catalogue().menu().miProp->trigger(); // "Данные"
    ASSERT_EQ(window->bookView().records().recordCount(), 1);
    press(B::nbDelete);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id=12").toInt(), 0);
    EXPECT_EQ(node(QStringLiteral("Вакуумметры")), nullptr);
    ASSERT_NE(window->bookView().navigator(), nullptr);
    // After the node is removed, the window's current node follows whatever the tree made current.
    EXPECT_EQ(window->currentNode(), window->catalogue().tree()->currentItem());
}

TEST_F(MainWindowSafety, OnePressOfDeleteAsksOnceAndDeletesOnce) {
    start("admin_test", "admin");
    showWindow();
    select(QStringLiteral("Вакуумметры"));
    window->catalogue().tree()->setFocus();
    QTest::keyClick(window->catalogue().tree(), Qt::Key_Delete);
    // settle lets queued events run, so any second handling of the key would show up.
    settle();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Удалить запись?")});
    // Five seeded rows minus one gives 4. A double delete would leave 3.
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes").toInt(), 4) << "exactly one record deleted";
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE id=12").toInt(), 0);
}

// Every way to delete or move follows the write right, and the choosers show only what the main
// tree shows.
TEST_F(MainWindowSafety, DeletesAndMovesFollowTheRowRights) {
    // ivanov reads and writes 10 and 11, only reads 12, 20 and 30, and does not see 13.
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (13, 10, 'Секретные')");
    // Rights of role 2: write on 10 and 11, read only on 12, 20 and 30, nothing on 13.
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 1), (2, 11, 1, 1), (2, 12, 1, "
         "0), "
         "(2, 20, 1, 0), (2, 30, 1, 0)");
    // The server itself allows DELETE, so any refusal below comes from the row rights.
    exec("GRANT DELETE ON tMiTypes TO " + serverRole("ORTA-Метрологи"));
    start();
    showWindow();
    EXPECT_EQ(node(QStringLiteral("Секретные")), nullptr);

    select(QStringLiteral("Вакуумметры"));
    window->catalogue().tree()->setFocus();
    // Each path on read-only 12 (the Delete key, the move command, the context menu and a drag)
    // must do nothing and show nothing, so 12 stays under 10.
    QTest::keyClick(window->catalogue().tree(), Qt::Key_Delete);
    settle();
    window->catalogue().moves().miMoveClick();
    window->catalogue().contextMenuFor(node(QStringLiteral("Вакуумметры")));
    EXPECT_FALSE(window->catalogue().menu().miDelete->isEnabled());
    EXPECT_FALSE(window->catalogue().menu().miMove->isEnabled());
    window->catalogue().moves().dragStart(node(QStringLiteral("Вакуумметры")));
    EXPECT_FALSE(window->catalogue().moves().dropAllowed(node(QStringLiteral("Температура"))));
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=12").toInt(), 10);

    // Moving a writable record: the chooser leaves out the unreadable record.
    QStringList offered;
    // The handler records every item the move chooser offers and rejects, so nothing moves.
    ui.modalHandlers = {[&offered](QObject* shown) {
        auto* chooser = qobject_cast<TfrATypes*>(shown);
        for (QTreeWidgetItemIterator it(chooser->TreeView1); *it; ++it)
            offered << (*it)->text(0);
        return int(QDialog::Rejected);
    }};
    select(QStringLiteral("Манометры"));
    window->catalogue().moves().miMoveClick();
    EXPECT_TRUE(offered.contains(QStringLiteral("Температура")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Секретные")));
}

TEST_F(MainWindowSafety, PostWritesTheCellBeingTypedAndCancelDropsIt) {
    start("admin_test", "admin");
    showWindow();
    select(QStringLiteral("Давление"));
    const int rows = window->bookView().records().recordCount();
    press(B::nbInsert);
    QLineEdit* editor = openCellEditor("fName");
    ASSERT_NE(editor, nullptr);
    // The text is only in the open cell editor, not yet in the field.
    type(editor, QStringLiteral("Барометры"));
    press(B::nbPost);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    // nbPost wrote the typed cell, and the new record went under "Давление" (10), the node it was
    // typed in.
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE fName='Барометры'").toInt(), 10);
    EXPECT_NE(node(QStringLiteral("Барометры")), nullptr);

    press(B::nbInsert);
    editor = openCellEditor("fName");
    ASSERT_NE(editor, nullptr);
    type(editor, QStringLiteral("Отменённые"));
    press(B::nbCancel);
    EXPECT_FALSE(window->bookView().grid()->isEditingCell());
    // One more row than before: "Барометры", saved above. The cancelled "Отменённые" was not
    // added.
    EXPECT_EQ(window->bookView().records().recordCount(), rows + 1);
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE fName='Отменённые'").toInt(), 0);
}

TEST_F(MainWindowSafety, ACellTakesNoMoreThanItsFieldHolds) {
    start("admin_test", "admin");
    showWindow();
    select(QStringLiteral("Давление"));
    press(B::nbInsert);
    QLineEdit* editor = openCellEditor("sName"); // varchar(100)
    ASSERT_NE(editor, nullptr);
    // 120 characters into a 100-character field: insert adds nothing at all rather than a cut-down
    // part.
    const QString tooLong(120, QChar(u'ж'));
    editor->insert(tooLong); // a paste that does not fit is refused whole
    EXPECT_EQ(editor->text(), QString());
    // U+1F600 is one character but two UTF-16 units, so the limit is counted in characters: 99 + 1
    // = 100 fits even though the string holds 101 units.
    const QString fits = QString(99, QChar(u'ж')) + QString::fromUcs4(U"\U0001F600");
    editor->insert(fits); // 100 characters, 101 UTF-16 units
    EXPECT_EQ(editor->text(), fits);
    // A 101st character typed is refused, leaving the text as it was.
    type(editor, QStringLiteral("ж"));
    EXPECT_EQ(editor->text(), fits);
    // Commits the editor so the field holds the text; nbCancel then drops the inserted record.
    window->bookView().grid()->commitEditor();
    EXPECT_EQ(window->bookView().records().fieldByName("sName")->asString(), fits);
    press(B::nbCancel);
}

// The user leaves a record being edited: save, discard or stay, and "stay" changes nothing.
TEST_F(MainWindowSafety, LeavingAnUnsavedRecordAsks) {
    start("admin_test", "admin");
    select(QStringLiteral("Давление"));
    press(B::nbInsert);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Тягомеры"));

    // Cancel means stay: the tree, the current node, the Insert state and the typed value are all
    // checked unchanged.
    ui.answers = {TMsgResult::Cancel};
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Температура")));
    settle();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Новая запись не сохранена. Сохранить её?")});
    EXPECT_EQ(ui.messages.back().buttons, TMsgButtons::SaveDiscardCancel);
    EXPECT_EQ(window->catalogue().tree()->currentItem(), node(QStringLiteral("Давление")));
    EXPECT_EQ(window->currentNode(), node(QStringLiteral("Давление")));
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Insert);
    EXPECT_EQ(window->bookView().records().fieldByName("fName")->asString(), QStringLiteral("Тягомеры"));

    // Yes saves under "Давление", where the record was typed, before the window moves to
    // "Температура".
    ui.answers = {TMsgResult::Yes};
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Температура")));
    settle();
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE fName='Тягомеры'").toInt(), 10)
        << "saved where typed";
    EXPECT_EQ(node(QStringLiteral("Тягомеры"))->parent(), node(QStringLiteral("Давление")));
    EXPECT_EQ(window->currentNode(), node(QStringLiteral("Температура")));

    // Guards the next insert: the new node's view must either have no rows or be open.
    ASSERT_TRUE(window->bookView().records().isEmpty() || window->bookView().records().active());
    press(B::nbInsert);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Пирометры"));
    // No discards the record: no row is written, and the switch to "Давление" happens.
    ui.answers = {TMsgResult::No};
    window->catalogue().tree()->setCurrentItem(node(QStringLiteral("Давление")));
    settle();
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE fName='Пирометры'").toInt(), 0);
    EXPECT_EQ(window->currentNode(), node(QStringLiteral("Давление")));

    // Closing: the question about the record comes first, "stay" keeps the window and the record.
    press(B::nbEdit);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Барометры"));
    ui.messages.clear();
    ui.answers = {TMsgResult::Cancel};
    // On close, the record question comes first. Cancel keeps the window open and the record in
    // Edit. Answering No and then Ok to the exit question closes it.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Изменения записи не сохранены. Сохранить их?")});
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Edit);
    ui.answers = {TMsgResult::No, TMsgResult::Ok};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("Завершить работу с программой?"));
}

// Nothing of a failed save stays in the tree: a retry adds one node, not two.
TEST_F(MainWindowSafety, AFailedSaveLeavesTheTreeAsItWas) {
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 1)");
    // The record INSERT into tMiTypes is still allowed; the rights row that follows it in
    // tRoletMiTypes is not, so the post fails with one message.
    exec("REVOKE INSERT ON tRoletMiTypes FROM " + serverRole("ORTA-Метрологи"));
    start();
    select(QStringLiteral("Давление"));
    press(B::nbInsert);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Без разрешений"));
    press(B::nbPost);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(node(QStringLiteral("Без разрешений")), nullptr);
    EXPECT_EQ(nodeCount(QStringLiteral("Без разрешений")), 0);

    exec("GRANT INSERT ON tRoletMiTypes TO " + serverRole("ORTA-Метрологи"));
    // With the grant back, the same record posts. Exactly one node and one cached row show that
    // nothing from the failed attempt stayed.
    press(B::nbPost);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(nodeCount(QStringLiteral("Без разрешений")), 1);
    const TDbAttrCollection* book = window->catalogue().NodeBook(node(QStringLiteral("Давление")));
    TMemoryData* cache = book->records();
    int copies = 0;
    // Loops over record numbers 1 to recordCount. Each matching name adds true, i.e. 1.
    for (int recNo = 1; recNo <= cache->recordCount(); ++recNo)
        copies += cache->valueAt(recNo, cache->fieldByName("fName")).toString() == "Без разрешений";
    EXPECT_EQ(copies, 1) << "the book's cache holds the record once";
}

TEST_F(MainWindowSafety, AWriteThatChangesNoRowIsNotReportedAsDone) {
    start("admin_test", "admin");
    select(QStringLiteral("Давление"));
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Вакуумметры")));
    press(B::nbEdit);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Вакуумметры новые"));
    // Row 12 is deleted behind the window's back, so the UPDATE changes no row.
    exec("DELETE FROM tMiTypes WHERE id=12"); // another workstation
    press(B::nbPost);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Запись не найдена в базе данных: вероятно, её удалил "
                                                  "другой пользователь. Справочник будет перечитан."));
    EXPECT_EQ(node(QStringLiteral("Вакуумметры новые")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Вакуумметры")), nullptr) << "the branch was read again";
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_FALSE(window->bookView().records().locate("fName", QStringLiteral("Вакуумметры")))
        << "the view was read again";

    ui.messages.clear();
    select(QStringLiteral("Температура"));
    // 30 is deleted behind the window. The first message is the delete question; the second must
    // be the error.
    exec("DELETE FROM tMiTypes WHERE id=30");
    window->catalogue().miDeleteClick();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[1].text.startsWith(QStringLiteral("Ошибка при удалении записи из базы.\n\r\n\r")))
        << ui.messages[1].text.toStdString();
    // The tree is read again only after queued events have run.
    settle();
    EXPECT_EQ(node(QStringLiteral("Температура")), nullptr) << "the tree was read again";
}

// A versioned department: after an edit its node is the new version; it opens and deletes as one.
TEST_F(MainWindowSafety, AnEditedVersionedRecordOpensAndDeletes) {
    exec("INSERT INTO MSUL_DEPARTMENT (DEPARTMENT_ID, ENTITY_ID, PARENT_ID, DEPARTMENT_NAME) OVERRIDING "
         "SYSTEM VALUE VALUES (1, 1, "
         "NULL, 'Управление'), "
         "(2, 2, 1, 'Отдел'), (3, 3, 2, 'Сектор')");
    exec("SELECT setval(pg_get_serial_sequence('msul_department', 'department_id'), 100)");
    start("admin_test", "admin");
    select(QStringLiteral("Управление"));
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Отдел")));
    press(B::nbEdit);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Отдел кадров"));
    press(B::nbPost);
    ASSERT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // The edit created a new version, and its id came from the sequence moved past 100.
    const int version = value("SELECT ID FROM v_ALL_MSUL_DEPARTMENT WHERE ENTITY_ID=2").toInt();
    ASSERT_GT(version, 100);
    QTreeWidgetItem* edited = node(QStringLiteral("Отдел кадров"));
    ASSERT_NE(edited, nullptr);
    // The edited node now carries the new version's id.
    EXPECT_EQ(window->catalogue().NodeItem(edited)->id(), version);

    select(QStringLiteral("Отдел кадров"));
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Сектор")));

    // Deleting with MoveUp leaves no version of entity 2, and "Сектор" (3) moves under
    // "Управление" (1).
    answerDeleteDialog(TfrDeleteDlg::MoveUp);
    window->catalogue().miDeleteClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(value("SELECT count(*) FROM v_ALL_MSUL_DEPARTMENT WHERE ENTITY_ID=2").toInt(), 0);
    EXPECT_EQ(value("SELECT ParentId FROM v_ALL_MSUL_DEPARTMENT WHERE ID=3").toInt(), 1);
    EXPECT_EQ(node(QStringLiteral("Сектор"))->parent(), node(QStringLiteral("Управление")));
}

TEST_F(MainWindowSafety, ClosingKeepsTheColumnLayout) {
    start("admin_test", "admin");
    showWindow();
    select(QStringLiteral("Давление"));
    const int column = window->bookView().grid()->columnOfField("sName");
    // 217 is an arbitrary width, checked after close in the stored layout string.
    window->bookView().grid()->horizontalHeader()->resizeSection(column, 217);
    const QString key = QStringLiteral("Grids/") + window->bookView().grid()->objectName();
    // Ok answers the exit question, so close() returns true and the layout is written.
    ui.answers = {TMsgResult::Ok};
    EXPECT_TRUE(window->close());
    // The layout is stored under "Grids/" plus the grid's object name, and must contain
    // "sName:217" in any case.
    EXPECT_TRUE(TOrtaSettings::value(TOrtaSettings::Scope::User, key)
                    .contains(QStringLiteral("sName:217"), Qt::CaseInsensitive))
        << TOrtaSettings::value(TOrtaSettings::Scope::User, key).toStdString();
}

// The events a real drag delivers, through the viewport: the enter over the dragged node itself,
// moves across other nodes (refused ones show the forbidden cursor), hovering, the drop.
TEST_F(MainWindowSafety, ARealDragSequenceMovesTheBranch) {
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (31, 30, 'Термометры')");
    start("admin_test", "admin");
    showWindow();
    // A short window, so the tree has rows out of sight to scroll to.
    window->resize(700, 320);
    settle();
    QTreeWidget* tree = window->catalogue().tree();
    tree->expandItem(node(QStringLiteral("Типы средств измерений")));
    tree->expandItem(node(QStringLiteral("Давление")));
    tree->expandItem(node(QStringLiteral("Манометры")));
    select(QStringLiteral("Манометры"));
    QWidget* viewport = tree->viewport();
    auto at = [&](const QString& caption) {
        return tree->visualItemRect(node(caption)).center();
    };
    // The test owns the QMimeData that mimeData returns, and one object serves every event of the
    // drag.
    const std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->currentIndex()}));
    // The enter happens over the dragged node itself and must be accepted.
    QDragEnterEvent enter(at(QStringLiteral("Манометры")), Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "a drag refused on enter gets no moves and no drop";
    auto moveTo = [&](const QPoint& point) {
        QDragMoveEvent move(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        return move.isAccepted();
    };
    EXPECT_FALSE(moveTo(at(QStringLiteral("Манометры"))));    // itself
    EXPECT_FALSE(moveTo(at(QStringLiteral("Давление"))));     // its parent
    EXPECT_FALSE(moveTo(at(QStringLiteral("МП-100"))));       // its branch
    EXPECT_FALSE(moveTo(at(QStringLiteral("Виды поверки")))); // another book

    // Near the bottom edge the tree scrolls, near the top edge back.
    moveTo(QPoint(20, viewport->height() - 1));
    QTest::qWait(350);
    EXPECT_GT(tree->verticalScrollBar()->value(), 0);
    moveTo(QPoint(20, 0));
    QTRY_COMPARE_WITH_TIMEOUT(tree->verticalScrollBar()->value(), 0, 3000);
    // Brings "Температура" into view, so at() points at a visible row.
    tree->scrollToItem(node(QStringLiteral("Температура")));

    EXPECT_TRUE(moveTo(at(QStringLiteral("Температура"))));
    EXPECT_FALSE(node(QStringLiteral("Температура"))->isExpanded());
    QTest::qWait(250); // hovering opens the branch
    EXPECT_TRUE(node(QStringLiteral("Температура"))->isExpanded());

    // Yes answers the move question that the drop asks.
    ui.answers = {TMsgResult::Yes};
    QDropEvent drop(QPointF(at(QStringLiteral("Температура"))), Qt::MoveAction, mime.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    settle();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Переместить ветвь \"Манометры\" в \"Температура\" ?")});
    EXPECT_EQ(value("SELECT ParentId FROM tMiTypes WHERE id=11").toInt(), 30);
    // After the move, the moved node is current under its new parent.
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Манометры"));
    EXPECT_EQ(tree->currentItem()->parent(), node(QStringLiteral("Температура")));
}

namespace {

// Every hierarchical book of the installation: a record with children deleted (children move up)
// and, for the movable books, a record moved by the menu.
struct HierarchicalBook {
    const char* book;     // caption of the book node
    const char* insert;   // parent 1, child 2 under it, grandchild 3 under the child, other top 4
    const char* parentOf; // SELECT the parent of record 3 (the entity for versioned books)
    // False for books whose context menu hides the move command; the test then stops after the
    // delete.
    bool movable;
};

// The MainWindowSafety fixture with a HierarchicalBook parameter.
class EveryHierarchicalBook : public MainWindowSafety,
                              public ::testing::WithParamInterface<HierarchicalBook> {};

} // namespace

TEST_P(EveryHierarchicalBook, DeleteWithChildrenAndMove) {
    const HierarchicalBook& b = GetParam();
    exec(QString::fromUtf8(b.insert));
    start("admin_test", "admin");
    ASSERT_NE(node(QStringLiteral("Верх")), nullptr) << b.book;
    select(QStringLiteral("Середина"));
    // Deleting "Середина" (2) with MoveUp must put "Низ" (3) under "Верх" (1).
    answerDeleteDialog(TfrDeleteDlg::MoveUp);
    window->catalogue().miDeleteClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Удалить запись?")}) << b.book;
    EXPECT_EQ(value(QString::fromUtf8(b.parentOf)).toInt(), 1) << b.book;
    ASSERT_NE(node(QStringLiteral("Низ")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Низ"))->parent(), node(QStringLiteral("Верх"))) << b.book;

    select(QStringLiteral("Низ"));
    window->catalogue().contextMenuFor(node(QStringLiteral("Низ")));
    EXPECT_EQ(window->catalogue().menu().miMove->isVisible(), b.movable) << b.book;
    if (!b.movable)
        return;
    // The chooser picks "Другой", so the parent of 3 becomes 4.
    ui.modalHandlers = {pickInChooser(QStringLiteral("Другой"))};
    window->catalogue().moves().miMoveClick();
    EXPECT_EQ(value(QString::fromUtf8(b.parentOf)).toInt(), 4) << b.book;
    EXPECT_EQ(node(QStringLiteral("Низ"))->parent(), node(QStringLiteral("Другой"))) << b.book;
}

namespace {

// Names are matched to parameters by position, so this array must keep the order and count of the
// values below.
std::string bookName(const ::testing::TestParamInfo<HierarchicalBook>& info) {
    static const char* names[] = {"InstrumentTypes", "Subdivisions", "Departments", "AccountingSystemTypes"};
    return names[info.index];
}

} // namespace

// Four books. The versioned one reads the parent through v_ALL_MSUL_DEPARTMENT, and only "Типы
// систем учёта" is not movable.
INSTANTIATE_TEST_SUITE_P(
    Books, EveryHierarchicalBook,
    ::testing::Values(HierarchicalBook{"Типы средств измерений",
                                       "INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE "
                                       "VALUES (1, NULL, 'Верх'), (2, 1, 'Середина'), "
                                       "(3, 2, 'Низ'), (4, NULL, 'Другой')",
                                       "SELECT ParentId FROM tMiTypes WHERE id=3", true},
                      HierarchicalBook{"Подразделения",
                                       "INSERT INTO tSubDivs (id, ParentId, fName) OVERRIDING SYSTEM VALUE "
                                       "VALUES (1, NULL, 'Верх'), (2, 1, 'Середина'), "
                                       "(3, 2, 'Низ'), (4, NULL, 'Другой')",
                                       "SELECT ParentId FROM tSubDivs WHERE id=3", true},
                      HierarchicalBook{"Подразделения (центральный реестр)",
                                       "INSERT INTO MSUL_DEPARTMENT (DEPARTMENT_ID, ENTITY_ID, PARENT_ID, "
                                       "DEPARTMENT_NAME) OVERRIDING SYSTEM VALUE "
                                       "VALUES (1, 1, NULL, 'Верх'), "
                                       "(2, 2, 1, 'Середина'), (3, 3, 2, 'Низ'), (4, 4, NULL, 'Другой')",
                                       "SELECT ParentId FROM v_ALL_MSUL_DEPARTMENT WHERE ID=3", true},
                      HierarchicalBook{"Типы систем учёта",
                                       "INSERT INTO TypesSU (id, ParentId, fName) OVERRIDING SYSTEM VALUE "
                                       "VALUES (1, NULL, 'Верх'), (2, 1, 'Середина'), "
                                       "(3, 2, 'Низ'), (4, NULL, 'Другой')",
                                       "SELECT ParentId FROM TypesSU WHERE id=3", false}),
    bookName);
