/*
 * Drives the book view of the main window against a real database: each test seeds tables, logs
 * in, selects a catalogue node and reads back what the grid, navigator, filter frame and view box
 * show. The fixture copies the installation folder into a temporary directory before the base
 * SetUp and overrides installation() to point there, so a test may rewrite or delete layout XML
 * files without touching the installed ones. open() makes a tree node current by its exact caption
 * and returns one column of the loaded records through rows(); visibleColumns() reads the grid
 * header in on-screen order. Row rights come from tRoletMiTypes rows for role 2, and some tests
 * add SQL grants of their own.
 */
#include "TBookView.h"
#include "TBranchMoves.h"
#include "TCatalogueTree.h"
#include "TDBGrid.h"
#include "TDEVICEFilterFrame.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TLogin.h"
#include "TORDERSFilterFrame.h"
#include "TProviderConnection.h"
#include "TScriptedInteraction.h"
#include "TUser.h"
#include "TestDatabase.h"
#include "TextHelpers.h"
#include "TfPasswordDlg.h"
#include "TfrMain.h"
#include "WorkstationTest.h"

#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// A copy of the installation folder, so that a test may change a layout.
void copyFolder(const QString& from, const QString& to) {
    // Walks every file below from, recursing into subdirectories; directories themselves are not
    // listed, so each target's parent path has to be created before the copy.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Keeps the path relative to from: with from "/a/inst" and source "/a/inst/Xml/b.xml",
        // source.mid(from.size()) is "/Xml/b.xml", appended to to.
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite an existing target; the fixture's temporary directory
        // starts empty, so every file lands. The result is not checked, so a failed copy would
        // only show later as a missing layout.
        QFile::copy(source, target);
    }
}

class BookView : public WorkstationTest {
protected:
    void SetUp() override {
        // The copy is made before the base SetUp, so that the overridden installation() already
        // names a filled folder when the base class runs.
        copyFolder(QStringLiteral(VANTOREL_INSTALLATION_DIR), installation());
        WorkstationTest::SetUp();
        // On a fatal failure in the base setup no seed data is inserted and the test body still
        // runs on whatever exists.
        if (HasFatalFailure())
            return;
        // Two form types referenced by lnkFrmType below; the "FormType" lookup column shows their
        // SName.
        exec("INSERT INTO tFormTypes (id, SName) OVERRIDING SYSTEM VALUE VALUES (1, 'Паспорт'), (2, "
             "'Формуляр')");
        // A two-level tree: 10 holds 11 and 12, while 13 and 14 are top-level. 12 has no form
        // type, which shows as an empty lookup text in the hierarchical test.
        exec("INSERT INTO tMiTypes (id, ParentId, fName, lnkFrmType) OVERRIDING SYSTEM VALUE VALUES (10, "
             "NULL, 'Давление', 1), "
             "(11, 10, 'Манометры', 2), (12, 10, 'Вакуумметры', NULL), (13, NULL, 'Закрытая группа', 1), "
             "(14, NULL, 'Температура', 1)");
        // Rights for role 2: read on 10, 11, 12 and 14, write on 10 and 12 only. 13 has no row, so
        // it is left out of the tree the user sees; 11 has no write, which hides nbEdit on that
        // row.
        exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 1), (2, 11, 1, 0), (2, 12, "
             "1, 1), "
             "(2, 14, 1, 0)");
    }

    // Redirects the workstation to the per-test copy instead of the installed folder.
    QString installation() const override { return m_copy.path() + "/installation"; }

    // Selects the node captioned so and returns the rows shown, by the given column.
    QStringList open(const QString& caption, const QString& column = "fName") {
        // Searches the whole tree for an exact caption; if several nodes share it, the first one
        // found is used.
        const auto found =
            window->catalogue().tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        // A missing caption fails the test but returns an empty list instead of aborting, so the
        // caller's own expectations still run.
        EXPECT_FALSE(found.isEmpty()) << caption.toStdString();
        if (found.isEmpty())
            return {};
        // Making the item current is what loads the book into the right half; rows() then only
        // reads the records already loaded.
        window->catalogue().tree()->setCurrentItem(found.first());
        return rows(column);
    }

    // Reads one field of every record, numbered from 1 to recordCount() inclusive; an unknown
    // field name gives an empty list rather than a crash.
    QStringList rows(const QString& column) const {
        QStringList values;
        const TField* field = window->bookView().records().findField(column);
        for (int r = 1; field && r <= window->bookView().records().recordCount(); ++r)
            values << window->bookView().records().valueAt(r, field).toString();
        return values;
    }

    // Goes over header sections in visual order, so moved columns come out as they appear on
    // screen; logicalIndex maps each back to its field, and hidden sections are skipped.
    QStringList visibleColumns() const {
        QStringList titles;
        const QHeaderView* header = window->bookView().grid()->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                titles << window->bookView().records().field(logical)->displayLabel();
        }
        return titles;
    }

    // Owned by the fixture: the folder and the copied installation are removed when the test
    // object is destroyed.
    QTemporaryDir m_copy;
};

} // namespace

// At the top level only readable top records show (10 and 14, not 13); a group node shows its
// children sorted by caption; miProp switches to the record itself and miSubTrees back to its
// children.
TEST_F(BookView, HierarchicalBookShowsTopRecordsChildrenOrTheRecordItself) {
    start();
    EXPECT_EQ(open(QStringLiteral("Типы средств измерений")),
              (QStringList{QStringLiteral("Давление"), QStringLiteral("Температура")})); // 13 is not readable
    ASSERT_NE(window->bookView().viewBox(), nullptr);
    EXPECT_EQ(window->bookView().viewBox()->title(), QStringLiteral("Типы средств измерений"));
    EXPECT_EQ(window->bookView().grid()->objectName(), "tMiTypesdfGrid");
    EXPECT_EQ(
        visibleColumns(),
        (QStringList{QStringLiteral("Наименование"), QStringLiteral("Краткое наименование"),
                     QStringLiteral("Код СИ"), QStringLiteral("Примечание"),
                     QStringLiteral("Форма паспорта (из справочника)"), QStringLiteral("Форма паспорта")}));
    // FormType is a lookup: rows() yields the looked-up SName, not the lnkFrmType id, and both top
    // records link form 1.
    EXPECT_EQ(rows("FormType"),
              (QStringList{QStringLiteral("Паспорт"), QStringLiteral("Паспорт")})); // the lookup's text
    // The node's book names the editor class used for records of this book.
    EXPECT_EQ(window->catalogue().NodeBook(window->currentNode())->EditorClass, "frMiType");

    // Selecting group 10 lists its children 12 and 11 in caption order, and the view box title
    // appends the group's caption after " - ".
    EXPECT_EQ(open(QStringLiteral("Давление")),
              (QStringList{QStringLiteral("Вакуумметры"), QStringLiteral("Манометры")}));
    EXPECT_EQ(window->bookView().viewBox()->title(), QStringLiteral("Типы средств измерений - Давление"));
    // 12 has a NULL lnkFrmType, so its lookup text is empty; 11 links form 2.
    EXPECT_EQ(rows("FormType"), (QStringList{QString(), QStringLiteral("Формуляр")}));
    // miProp narrows the view to the selected record itself and turns showsSubordinates off.
    window->catalogue().menu().miProp->trigger();
    EXPECT_EQ(rows("fName"), QStringList{QStringLiteral("Давление")});
    EXPECT_FALSE(window->bookView().showsSubordinates());
    // miSubTrees brings back the children view, so the two rows return.
    window->catalogue().menu().miSubTrees->trigger();
    EXPECT_EQ(rows("fName").size(), 2);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
}

// The visible navigator buttons depend on the layout, on the user's rights on the table and on the
// 'w' flag of the current row.
TEST_F(BookView, NavigatorFollowsLayoutTableAndRowRights) {
    start();
    open(QStringLiteral("Давление"));
    ASSERT_NE(window->bookView().navigator(), nullptr);
    // ivanov may insert and update instrument types but not delete them
    EXPECT_EQ(window->bookView().visibleButtons(),
              (B::Buttons{B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbInsert, B::nbEdit, B::nbPost,
                          B::nbCancel, B::nbRefresh}));
    // Moving to 11 (w = 0) hides nbEdit and moving to 12 (w = 1) shows it again, so the navigator
    // is updated on each change of row.
    window->bookView().records().locate("fName", QStringLiteral("Манометры"));
    EXPECT_EQ(window->bookView().navigator()->visibleButtons().count(B::nbEdit), 0u); // no 'w' on this row
    window->bookView().records().locate("fName", QStringLiteral("Вакуумметры"));
    EXPECT_EQ(window->bookView().navigator()->visibleButtons().count(B::nbEdit), 1u);

    // A second book, read by its "Code" column, is expected without insert or edit: only the
    // moving buttons, post, cancel and refresh.
    open(QStringLiteral("Сферы государственного метрологического контроля"), "Code");
    EXPECT_EQ(
        window->bookView().navigator()->visibleButtons(),
        (B::Buttons{B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbPost, B::nbCancel, B::nbRefresh}));
}

TEST_F(BookView, ExcludedButtonsAndAUserWhoMayOnlyRead) {
    // Edits the copied layout in place, putting nbInsert and nbDelete into the empty
    // excludeButtons attribute. The file is read whole, rewritten from offset 0 and resized to the
    // new length, so no tail of the old text can remain.
    QFile layout(installation() + QStringLiteral("/DynamicReferenceBooks/Xml/Виды поверки.xml"));
    ASSERT_TRUE(layout.open(QIODevice::ReadWrite));
    QByteArray text = layout.readAll();
    text.replace("excludeButtons=\"\"", "excludeButtons=\"nbInsert,nbDelete\"");
    layout.seek(0);
    layout.write(text);
    layout.resize(text.size());
    layout.close();

    // The admin gets every button except the two excluded by the layout.
    start("admin_test", "admin");
    open(QStringLiteral("Виды поверки"));
    EXPECT_EQ(window->bookView().navigator()->visibleButtons(),
              (B::Buttons{B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbEdit, B::nbPost, B::nbCancel,
                          B::nbRefresh}));
    // The window is destroyed and the session logged out before logging in again under another
    // name.
    window.reset();
    TLogin::Logout();

    // The new login gets two static permissions and full table grants on VrfType, yet the test
    // expects only the four moving buttons, so SQL grants alone do not bring editing buttons.
    const QString reader = createLogin("reader");
    exec(QString("GRANT SELECT (\"АРМ Администратора\", \"Работа со справочниками\") ON StaticPermissions TO "
                 "\"%1\"")
             .arg(reader));
    exec(QString("GRANT SELECT, INSERT, UPDATE, DELETE ON VrfType TO \"%1\"").arg(reader));
    start(reader, "reader");
    open(QStringLiteral("Виды поверки"));
    ASSERT_NE(window->bookView().navigator(), nullptr);
    EXPECT_EQ(window->bookView().navigator()->visibleButtons(),
              (B::Buttons{B::nbFirst, B::nbPrior, B::nbNext, B::nbLast}));
}

// A book the user may not read says so in the right half, instead of leaving it empty; the next
// book he may read shows its grid again.
TEST_F(BookView, ABookTheUserMayNotReadSaysSo) {
    // ivanov may not read this book: no grid is built, lbNoRight names the book in quotes, and no
    // message box is raised.
    start("ivanov", "ivanov");
    select(QStringLiteral("Роли"));
    EXPECT_EQ(window->bookView().grid(), nullptr);
    auto* text = window->findChild<QLabel*>("lbNoRight");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "У вас нет права просматривать справочник \"Роли\". Его записи не показываются; "
                            "право выдаёт администратор ролей и пользователей.");
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // Selecting a readable book removes the label and builds a grid again.
    select(QStringLiteral("Виды поверки"));
    EXPECT_NE(window->bookView().grid(), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("lbNoRight"), nullptr);
}

// Roles and users are made and deleted only by the security windows, which keep the server's roles
// and logins in step: their books show neither "+" nor "-", and the keys do not do it either.
TEST_F(BookView, TheRolesAndUsersBooksNeitherAddNorDelete) {
    start("admin_test", "admin");
    // For each of the two books the navigator hides insert and delete but keeps edit, and the
    // keyboard cannot add or delete either.
    for (const QString& book : {QStringLiteral("Роли"), QStringLiteral("Пользователи")}) {
        EXPECT_FALSE(open(book, "id").isEmpty()) << book.toStdString();
        ASSERT_NE(window->bookView().navigator(), nullptr);
        EXPECT_EQ(window->bookView().navigator()->visibleButtons().count(B::nbInsert), 0u)
            << book.toStdString();
        EXPECT_EQ(window->bookView().navigator()->visibleButtons().count(B::nbDelete), 0u)
            << book.toStdString();
        EXPECT_EQ(window->bookView().navigator()->visibleButtons().count(B::nbEdit), 1u)
            << book.toStdString();
        const int before = window->bookView().records().recordCount();
        // Both answers are Yes, so any confirmation the keys might raise would be accepted; the
        // dataset must still end in Browse with the same record count.
        ui.answers = {TMsgResult::Yes, TMsgResult::Yes};
        // Ctrl+Delete and Insert on the grid are the keyboard routes for deleting and adding a
        // record.
        QTest::keyClick(window->bookView().grid(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(window->bookView().grid(), Qt::Key_Insert);
        EXPECT_EQ(window->bookView().records().state(), TDataSetState::Browse) << book.toStdString();
        EXPECT_EQ(window->bookView().records().recordCount(), before) << book.toStdString();
    }
    // The counts are checked on the server as well, not only in the grid.
    EXPECT_EQ(value("SELECT count(*) FROM tRoles").toInt(), 3);
    EXPECT_EQ(value("SELECT count(*) FROM UserInfo").toInt(), 3);
}

// Filtered books open with their columns and no rows until a filter frame applies its filter; a
// refresh rebuilds the frame and empties the list again.
TEST_F(BookView, FilteredListsStartEmptyUntilTheFilterFrameDelivers) {
    // Type 1 is local with a center, 2 local without one, 3 not local; the Other choice yields
    // LOCAL_FLAG=1 AND CENTER_ID IS NULL, so only type 2.
    exec("INSERT INTO MSUL_DEVICE_TYPE (DT_ID, ENTITY_ID, DEVICE_NAME, LOCAL_FLAG, CENTER_ID) OVERRIDING "
         "SYSTEM VALUE VALUES "
         "(1, 1, 'Манометр', 1, 7), (2, 2, 'Мультиметр', 1, NULL), (3, 3, 'Центральный', 0, NULL)");
    // Order 1 is open and order 2 closed; neither has a DELETE_DATE, so the default filter keeps
    // both and Active keeps only К-1.
    exec("INSERT INTO MSUL_CALIBRATION_ORDERS (ID, ENTITY_ID, ORDER_NUMBER, CLOSE_DATE) OVERRIDING SYSTEM "
         "VALUE VALUES (1, 1, 'К-1', "
         "NULL), "
         "(2, 2, 'К-2', '2026-01-01')");
    // A tariff with a price row: the book still opens with no rows, but its TariffHistory.Price
    // field exists.
    exec("INSERT INTO Tariff (id, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'Поверка манометра')");
    exec("INSERT INTO TariffHistory (TariffId, Price, TariffDate) VALUES (1, 850, '2026-01-01')");
    start("admin_test", "admin");
    EXPECT_TRUE(open(QStringLiteral("Расценки на поверку")).isEmpty());
    EXPECT_TRUE(window->bookView().records().findField("TariffHistory.Price") !=
                nullptr); // the right columns, no rows

    EXPECT_TRUE(open(QStringLiteral("Типы устройств (центральный реестр)"), "DEVICE_NAME").isEmpty());
    auto* frame = qobject_cast<TDEVICEFilterFrame*>(window->bookView().filterFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->btApplyFilter->isEnabled());
    frame->choose(TDEVICEFilterFrame::Other);
    frame->btApplyFilter->click();
    EXPECT_EQ(window->bookView().filterText(), "( LOCAL_FLAG=1 ) AND  (CENTER_ID IS NULL) ");
    EXPECT_EQ(rows("DEVICE_NAME"), QStringList{QStringLiteral("Мультиметр")});
    // All keeps two of the three types; the non-local type 3 stays out.
    frame->choose(TDEVICEFilterFrame::All);
    frame->btApplyFilter->click();
    EXPECT_EQ(rows("DEVICE_NAME").size(), 2);

    // Refresh replaces the filter frame with a new object, so the old frame pointer must not be
    // used afterwards.
    window->bookView().navigator()->click(B::nbRefresh); // rebuilds the view and clears the filter
    EXPECT_TRUE(window->bookView().filterText().isEmpty());
    EXPECT_TRUE(rows("DEVICE_NAME").isEmpty());
    EXPECT_NE(window->bookView().filterFrame(), frame);

    open(QStringLiteral("Заказы на калибровку"), "ORDER_NUMBER");
    auto* orders = qobject_cast<TORDERSFilterFrame*>(window->bookView().filterFrame());
    ASSERT_NE(orders, nullptr);
    // Applying without a choice gives the default filter, which only leaves out deleted orders.
    orders->btApplyFilter->click();
    EXPECT_EQ(window->bookView().filterText(), "( DELETE_DATE IS NULL )");
    EXPECT_EQ(rows("ORDER_NUMBER").size(), 2);
    orders->choose(TORDERSFilterFrame::Active);
    orders->btApplyFilter->click();
    EXPECT_EQ(rows("ORDER_NUMBER"), QStringList{QStringLiteral("К-1")});
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
}

// Parameter short names linked to a unit are joined with "; " in the computed IdParmName column; a
// unit with no links shows "не определен". The column is drawn red and stays visible.
TEST_F(BookView, ComputedColumnsOfUnitsAndIntervals) {
    exec("INSERT INTO ParmName (id, sName, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'P', 'Давление'), (2, "
         "'Pабс', 'Давление "
         "абсолютное')");
    exec("INSERT INTO MsrUnit (id, sName, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'кПа', 'килопаскаль'), "
         "(2, 'мм', 'миллиметр')");
    // Only unit 1 gets links, both parameters; unit 2 has none.
    exec("INSERT INTO MsrUnitParmName (MsrUnitId, ParmNameId) VALUES (1, 1), (1, 2)");
    start("admin_test", "admin");
    open(QStringLiteral("Единицы измерения"));
    EXPECT_EQ(rows("IdParmName"), (QStringList{QStringLiteral("P; Pабс"), QStringLiteral("не определен")}));
    const int column = window->bookView().grid()->columnOfField("IdParmName");
    EXPECT_TRUE(window->bookView().grid()->isColumnRed(column));
    EXPECT_FALSE(window->bookView().grid()->isColumnHidden(column));
}

// Moved and resized sections are kept per book: after another book is shown and this one reopened,
// KOD's width of 77 and its visual position 1 come back.
TEST_F(BookView, ColumnLayoutSurvivesReopening) {
    start("admin_test", "admin");
    open(QStringLiteral("Поверочные организации"), "sName");
    QHeaderView* header = window->bookView().grid()->horizontalHeader();
    // columnOfField gives the logical index, while moveSection takes visual indexes, hence the
    // visualIndex call.
    const int code = window->bookView().grid()->columnOfField("KOD");
    header->moveSection(header->visualIndex(code), 1);
    header->resizeSection(code, 77);
    open(QStringLiteral("Ставки НДС"));
    open(QStringLiteral("Поверочные организации"), "sName");
    header = window->bookView().grid()->horizontalHeader();
    const int codeAgain = window->bookView().grid()->columnOfField("KOD");
    EXPECT_EQ(header->sectionSize(codeAgain), 77);
    EXPECT_EQ(header->visualIndex(codeAgain), 1);
}

// A missing layout leaves the right half empty with no message; a broken one reports a single
// conversion error; a later book still opens.
TEST_F(BookView, BadLayoutsAreReportedOrLeaveTheRightHalfEmpty) {
    const QString folder = installation() + QStringLiteral("/DynamicReferenceBooks/Xml/");
    QFile::remove(folder + QStringLiteral("Ставки НДС.xml"));
    QFile bad(folder + QStringLiteral("Виды поверки.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written in Windows-1251 through toWindows1251. The layout holds a group box, an unknown kind
    // and a panel whose height "abc" is not an integer; only that conversion is expected as a
    // message.
    bad.write(toWindows1251(QStringLiteral("<layout><ctrl name=\"gb\" kind=\"TGroupBox\" "
                                           "caption=\"x\"/><ctrl name=\"w\" kind=\"TWhatever\" caption=\"\"/>"
                                           "<ctrl name=\"dfPanelTop\" kind=\"TPanel\" caption=\"\" "
                                           "left=\"0\" top=\"0\" width=\"10\" height=\"abc\"/></layout>")));
    bad.close();
    start("admin_test", "admin");
    // Messages raised during login are dropped so the checks below see only those from opening
    // books.
    ui.messages.clear();
    open(QStringLiteral("Ставки НДС"));
    EXPECT_EQ(window->bookView().viewBox(), nullptr); // no layout file: the right half stays empty
    EXPECT_TRUE(ui.messages.empty());
    open(QStringLiteral("Виды поверки"));
    EXPECT_EQ(ui.texts(), QStringList{"'abc' is not a valid integer value"});
    open(QStringLiteral("Формы паспортов")); // the program goes on
    ASSERT_NE(window->bookView().grid(), nullptr);
}
