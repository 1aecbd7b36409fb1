// The grid and the view as a desktop tool presents them: columns sized to what they show, header
// clicks that sort, the keys of the navigator, check boxes, a caption that follows a rename.
#include "TDBGrid.h"
#include "TOrtaSettings.h"
#include "TextHelpers.h"
#include "WorkstationTest.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// Seeds pressure instrument types and two verification organisations. It then shows a 1400 by 800
// window, so that column widths and mouse positions are real, and opens the "Давление" book.
class GridPresentation : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        // Row 11 has a long name to test the width bound, 12 is lower case and 14 is Latin to test
        // the sort order, and 13 and 14 have no short name.
        exec("INSERT INTO tMiTypes (id, ParentId, fName, sName) OVERRIDING SYSTEM VALUE VALUES "
             "(10, NULL, 'Давление', NULL), "
             "(11, 10, 'Манометры показывающие избыточного давления с дистанционной передачей', 'МП'), "
             "(12, 10, 'вакуумметры', 'ВМ'), (13, 10, 'Барометры', NULL), (14, 10, 'Zeta', NULL)");
        exec("INSERT INTO VrfOrg (id, sName, OwnTesting) OVERRIDING SYSTEM VALUE VALUES (1, 'ЦСМ', 1), (2, "
             "'Лаборатория', 0)");
        start("admin_test", "admin");
        window->resize(1400, 800);
        window->show();
        // Geometry and clicks in the tests need the window to be exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        select(QStringLiteral("Давление"));
    }

    // Record numbers run from 1 to recordCount, so the list follows the dataset's current order,
    // sorted or not.
    QStringList names() const {
        QStringList shown;
        const TField* name = window->bookView().records().findField("fName");
        for (int r = 1; r <= window->bookView().records().recordCount(); ++r)
            shown << window->bookView().records().valueAt(r, name).toString();
        return shown;
    }

    void clickHeader(int column) {
        QHeaderView* header = window->bookView().grid()->horizontalHeader();
        // The click goes to the middle of the section in viewport coordinates, away from the
        // edges, where a press would start a resize instead of a sort.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        settle();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        // Keys go to the focused widget, which may be an open cell editor, and fall back to the
        // grid when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window->bookView().grid(),
                        Qt::Key(key), modifiers);
        settle();
    }
};

} // namespace

TEST_F(GridPresentation, ColumnsFitTheirTitlesAndValuesUnlessALayoutWasKept) {
    TDBGrid* grid = window->bookView().grid();
    const int name = grid->columnOfField("fName");
    const int shortName = grid->columnOfField("sName");
    const QFontMetrics cells(grid->font());
    EXPECT_GE(grid->columnWidth(name), cells.horizontalAdvance(QStringLiteral("Барометры")) + 10);
    // Row 11's long name must not widen the column past 420 pixels.
    EXPECT_LE(grid->columnWidth(name), 420); // the long name is bounded
    const QFontMetrics titles(grid->horizontalHeader()->font());
    EXPECT_GE(grid->columnWidth(shortName), titles.horizontalAdvance(QStringLiteral("Краткое наименование")));
    EXPECT_EQ(grid->horizontalHeader()->textElideMode(), Qt::ElideRight);

    // A width set by hand must survive leaving the book and coming back, instead of being fitted
    // again.
    grid->horizontalHeader()->resizeSection(shortName, 77);
    select(QStringLiteral("Типы средств измерений"));
    select(QStringLiteral("Давление"));
    EXPECT_EQ(window->bookView().grid()->columnWidth(window->bookView().grid()->columnOfField("sName")), 77)
        << "a kept layout wins";
}

TEST_F(GridPresentation, HeaderClicksSortAscendingDescendingAndBack) {
    // The unsorted order is kept for the third click, which must restore it.
    const QStringList bookOrder = names();
    // The current record is "Барометры", and it must stay current through every re-sort.
    ASSERT_TRUE(window->bookView().records().locate("fName", QStringLiteral("Барометры")));
    const int name = window->bookView().grid()->columnOfField("fName");
    clickHeader(name);
    QStringList ascending = bookOrder;
    // The expected order is built with the same compareText as the grid, so lower case and Latin
    // names land where that comparison puts them.
    std::sort(ascending.begin(), ascending.end(),
              [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
    EXPECT_EQ(names(), ascending); // CompareText: "вакуумметры" among the capitals, Latin first
    EXPECT_EQ(window->bookView().records().fieldByName("fName")->asString(), QStringLiteral("Барометры"));
    EXPECT_TRUE(window->bookView().grid()->horizontalHeader()->isSortIndicatorShown());
    clickHeader(name);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(names(), descending);
    EXPECT_EQ(window->bookView().grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(name);
    EXPECT_EQ(names(), bookOrder);
    // The third click turns sorting off, so the indicator disappears.
    EXPECT_FALSE(window->bookView().grid()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(window->bookView().records().fieldByName("fName")->asString(), QStringLiteral("Барометры"));
}

TEST_F(GridPresentation, TheNavigatorsKeys) {
    window->bookView().grid()->setFocus();
    const int rows = window->bookView().records().recordCount();
    // Insert starts a new record, as the navigator's insert button does.
    key(Qt::Key_Insert);
    ASSERT_EQ(window->bookView().records().state(), TDataSetState::Insert);
    EXPECT_TRUE(window->bookView().grid()->isEditingCell()) << "the new row's first cell is open for typing";
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->insert(QStringLiteral("Тягомеры"));
    key(Qt::Key_Escape); // closes the cell
    EXPECT_FALSE(window->bookView().grid()->isEditingCell());
    key(Qt::Key_Escape); // cancels the record
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(window->bookView().records().recordCount(), rows);
    // Cancelling the insert wrote nothing to the table.
    EXPECT_EQ(value("SELECT count(*) FROM tMiTypes WHERE fName='Тягомеры'").toInt(), 0);

    // Ctrl+Delete asks the usual question; the row now at the deleted row's place is current.
    window->bookView().records().setRecNo(2);
    // Record 3's name is taken now because, once record 2 is deleted, that row moves up to
    // position 2.
    const QString next =
        window->bookView().records().valueAt(3, window->bookView().records().findField("fName")).toString();
    window->bookView().grid()->setFocus();
    key(Qt::Key_Delete, Qt::ControlModifier);
    // The question was asked once; the lower record count below shows the given answer let the
    // deletion go ahead.
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(window->bookView().records().recordCount(), rows - 1);
    EXPECT_EQ(window->bookView().records().recNo(), 2);
    EXPECT_EQ(window->bookView().records().fieldByName("fName")->asString(), next);
    // Grid rows count from 0, so record number 2 is row 1.
    EXPECT_EQ(window->bookView().grid()->currentIndex().row(), 1);
}

// ✎ pressed while the tree has the focus: the record's first cell is open for typing, as after "+",
// so that typing goes into the record and not through the catalogue.
TEST_F(GridPresentation, EditGoesToTheRecordsFirstCell) {
    window->catalogue().tree()->setFocus();
    press(TDBNavigator::nbEdit);
    ASSERT_EQ(window->bookView().records().state(), TDataSetState::Edit);
    EXPECT_TRUE(window->bookView().grid()->isEditingCell());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the focus is in the grid's cell";
    EXPECT_TRUE(window->bookView().grid()->isAncestorOf(editor));
    // The first Escape closes the cell and the second cancels the edit, as in the insert test.
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
}

// Leaving the edited row writes it, as a data grid does: Down posts and moves on, a click on
// another row too; a record the save refuses keeps the row, the user told why.
TEST_F(GridPresentation, LeavingTheEditedRowPostsIt) {
    const int first = window->bookView().records().recNo();
    const qint32 id = window->bookView().records().fieldByName("id")->asInteger();
    press(TDBNavigator::nbEdit);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Тягомеры"));
    // Moving down off the edited row posts it, and the database then holds the new name.
    key(Qt::Key_Down);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(window->bookView().records().recNo(), first + 1);
    EXPECT_EQ(value(QString("SELECT fName FROM tMiTypes WHERE id=%1").arg(id)).toString(), "Тягомеры");

    // Refused: the name is required.
    const int second = window->bookView().records().recNo();
    press(TDBNavigator::nbEdit);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // An empty name breaks the required field, so the post on Down fails and the row and edit
    // state stay.
    editor->clear();
    key(Qt::Key_Down);
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Edit)
        << "the record is still being edited";
    EXPECT_EQ(window->bookView().records().recNo(), second) << "the row is kept";
    EXPECT_FALSE(ui.messages.empty()) << "the user is told why";
    // Cancelling returns to browse, so the next edit starts cleanly.
    window->bookView().records().cancel();

    // A click on another row.
    press(TDBNavigator::nbEdit);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Тягомеры 2"));
    const qint32 edited = window->bookView().records().fieldByName("id")->asInteger();
    // Row first - 1 is the 0-based row of the first record, taken in the current column so the
    // click lands on a cell.
    const QRect other = window->bookView().grid()->visualRect(window->bookView().grid()->model()->index(
        first - 1, window->bookView().grid()->currentIndex().column()));
    QTest::mouseClick(window->bookView().grid()->viewport(), Qt::LeftButton, {}, other.center());
    settle();
    EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse);
    EXPECT_EQ(value(QString("SELECT fName FROM tMiTypes WHERE id=%1").arg(edited)).toString(), "Тягомеры 2");
}

TEST_F(GridPresentation, BitColumnsAreCheckBoxes) {
    select(QStringLiteral("Поверочные организации"));
    ASSERT_TRUE(window->bookView().records().locate("sName", QStringLiteral("ЦСМ")));
    const int column = window->bookView().grid()->columnOfField("OwnTesting");
    const QModelIndex cell =
        window->bookView().grid()->model()->index(window->bookView().records().recNo() - 1, column);
    // OwnTesting 1 for "ЦСМ" shows as a checked box with no display text beside it.
    EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(cell.data(Qt::DisplayRole).isValid());
}

TEST_F(GridPresentation, TheViewsPathFollowsARename) {
    select(QStringLiteral("Барометры"));
    // miProp opens the view of the selected record itself, so the view's title ends with its path.
    window->catalogue().menu().miProp->trigger(); // "Данные": the record's own view
    press(B::nbEdit);
    window->bookView().records().fieldByName("fName")->setValue(QStringLiteral("Барометры-анероиды"));
    press(B::nbPost);
    // After posting the rename, the title shows the new name at the end of the path without
    // reselecting the record.
    EXPECT_TRUE(
        window->bookView().viewBox()->title().endsWith(QStringLiteral("Давление - Барометры-анероиды")))
        << window->bookView().viewBox()->title().toStdString();
}

TEST_F(GridPresentation, AGroupNamesItsBooksAndTheStatusBarTheSession) {
    select(QStringLiteral("Пользователи и роли"));
    auto* books = window->findChild<QListWidget*>(QStringLiteral("lbGroupBooks"));
    ASSERT_NE(books, nullptr);
    ASSERT_GT(books->count(), 0);
    const QString first = books->item(0)->text();
    // Activating the first listed book must make it the catalogue tree's current item.
    Q_EMIT books->itemActivated(books->item(0));
    settle();
    EXPECT_EQ(window->catalogue().tree()->currentItem()->text(0), first);
    const auto* session = window->statusBar()->findChild<QLabel*>(QStringLiteral("lbSession"));
    ASSERT_NE(session, nullptr);
    // The session label names both the login and the database.
    EXPECT_TRUE(session->text().contains(QStringLiteral("admin_test"))) << session->text().toStdString();
    EXPECT_TRUE(session->text().contains(databaseName()));
}
