// The link-list editors opened from their books by the navigator, on the real server: the ticks
// they open with, what a save writes, and a connection lost at each statement of a save.
#include "TDbConnection.h"
#include "TEditorSet.h"
#include "TfrBlockType.h"
#include "TfrModuleType.h"
#include "TfrMsrUnit.h"
#include "WorkstationTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// Fixture for the unit, block-type and module-type editors: SetUp seeds the rows the editors offer
// and link, then starts the workstation and registers the editors; the helpers read the editor's
// choice tree and the link rows a save left in the database.
class LinkListEditors : public WorkstationTest {
protected:
    // The base SetUp runs first, and a fatal failure there returns before any seed row is written.
    // The editors are registered only after start, because registerAll takes the window's node
    // chooser.
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        // Parameter names 7, 9 and 11 are the choices in the unit editor. OVERRIDING SYSTEM VALUE
        // lets PostgreSQL take these fixed ids in identity columns.
        exec("INSERT INTO ParmName (id, sName, fName) OVERRIDING SYSTEM VALUE VALUES (7, 'Давление', "
             "'Давление'), (9, 'Разрежение', "
             "'Разрежение'), (11, 'Расход', 'Расход')");
        exec("INSERT INTO MsrUnit (id, sName, fName) OVERRIDING SYSTEM VALUE VALUES (5, 'кПа', "
             "'килопаскаль')");
        // Unit 5 is linked to 7 and 9 but not to 11. This lets a test untick a stored link
        // ("Разрежение") and tick a new one ("Расход").
        exec("INSERT INTO MsrUnitParmName (MsrUnitId, ParmNameId) VALUES (5, 7), (5, 9)");
        // One root (1) with 2 and 3 under it, so the block-type editor's choice tree has exactly
        // one top-level item.
        exec("INSERT INTO TypesSU (id, ParentId, fName, sName) OVERRIDING SYSTEM VALUE VALUES (1, NULL, "
             "'Учёт энергоресурсов', 'УЭ'), "
             "(2, 1, 'Теплоснабжение', 'Тепло'), (3, 1, 'Водоснабжение', 'Вода')");
        exec("INSERT INTO ChannelType2 (id, sName) OVERRIDING SYSTEM VALUE VALUES (1, 'Аналоговый'), (2, "
             "'Дискретный')");
        // setval to 100 makes the next generated BlockType id 101. A new block type's id above 100
        // therefore came from the sequence, not from a seeded row.
        exec("SELECT setval(pg_get_serial_sequence('blocktype', 'id'), 100)");
        start("admin_test", "admin");
        TEditorSet::registerAll(window->nodeChooser());
    }
    // Unregisters the editors before the base TearDown, the reverse of SetUp's order.
    void TearDown() override {
        TEditorSet::unregisterAll();
        WorkstationTest::TearDown();
    }

    // Searches the whole tree, nested items included, for an exact caption. A missing caption is
    // recorded as a test failure naming it, and nullptr is returned.
    static QTreeWidgetItem* choice(TLinkListEditor& editor, const QString& caption) {
        const auto found = editor.choices()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(found.isEmpty()) << caption.toStdString();
        return found.isEmpty() ? nullptr : found.first();
    }
    // Walks every item in the iterator's top-down order and keeps column 0 of the checked ones.
    // Comparisons against a QStringList therefore depend on tree order, e.g. {"Давление",
    // "Разрежение"} for unit 5.
    static QStringList ticked(TLinkListEditor& editor) {
        QStringList result;
        for (QTreeWidgetItemIterator it(editor.choices()); *it; ++it)
            if ((*it)->checkState(0) == Qt::Checked)
                result << (*it)->text(0);
        return result;
    }
    // Reads through a connection from openProgramConnection and joins the first column of each row
    // with commas. For example, rows 7 and 9 give "7,9", and no rows give an empty string.
    QString links(const QString& sql) {
        QStringList ids;
        const auto connection = openProgramConnection();
        for (auto query = connection->openQuery(sql); !query->eof(); query->next())
            ids << query->value(0).toString();
        return ids.join(',');
    }
};

} // namespace

// A unit linked to 7 and 9 opens with both ticked; unticking 9 leaves the link to 7 only.
TEST_F(LinkListEditors, UntickingALinkRewritesTheUnitsLinks) {
    // Makes unit 5 the current record, so the edit press below opens the editor on it.
    select(QStringLiteral("Единицы измерения"));
    ASSERT_TRUE(window->bookView().records().locate("id", 5));
    // The handler is installed before the press because the editor is shown modally during
    // press(B::nbEdit). The handler inspects the form, changes a tick and clicks BitBtn1 while the
    // press is still running.
    ui.modalHandlers = {inEditor<TfrMsrUnit>([](TfrMsrUnit& e) {
        EXPECT_EQ(e.DBEdit1->text(), "кПа");
        EXPECT_EQ(ticked(e), (QStringList{"Давление", "Разрежение"}));
        choice(e, "Разрежение")->setCheckState(0, Qt::Unchecked);
        e.BitBtn1->click();
    })};
    press(B::nbEdit);
    // Any message shown during the save fails the test, with every message text joined in the
    // failure output.
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(links("SELECT ParmNameId FROM MsrUnitParmName WHERE MsrUnitId=5 ORDER BY 1"), "7");
}

// A new unit is made with its symbol, full name and OKEI code; a stored unit's name and code change.
TEST_F(LinkListEditors, AUnitsNameAndCodeAreEdited) {
    select(QStringLiteral("Единицы измерения"));
    ui.modalHandlers = {inEditor<TfrMsrUnit>([](TfrMsrUnit& e) {
        // Checks the tab order: symbol, then full name, then code.
        EXPECT_EQ(e.DBEdit1->nextInFocusChain(), e.DBEdit2) << "Tab from the symbol to the name";
        EXPECT_EQ(e.DBEdit2->nextInFocusChain(), e.DBEdit3);
        e.DBEdit1->setText("МПа");
        e.DBEdit2->setText("мегапаскаль");
        e.DBEdit3->setText("331");
        // A tick is set because a save with nothing ticked keeps the form open, as the
        // empty-choice test shows.
        choice(e, "Давление")->setCheckState(0, Qt::Checked);
        e.BitBtn1->click();
    })};
    press(B::nbInsert);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // Concatenating fName and Code checks both fields in one value: "мегапаскаль/331".
    EXPECT_EQ(value("SELECT fName || '/' || Code FROM MsrUnit WHERE sName='МПа'").toString(),
              "мегапаскаль/331");

    // The second half edits seeded unit 5, whose full name starts as "килопаскаль".
    ASSERT_TRUE(window->bookView().records().locate("id", 5));
    ui.modalHandlers = {inEditor<TfrMsrUnit>([](TfrMsrUnit& e) {
        e.DBEdit2->setText("килопаскаль (кПа)");
        e.DBEdit3->setText("330");
        e.BitBtn1->click();
    })};
    press(B::nbEdit);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(value("SELECT fName || '/' || Code FROM MsrUnit WHERE id=5").toString(),
              "килопаскаль (кПа)/330");
}

// Nothing ticked: the form stays open with the message.
TEST_F(LinkListEditors, AnEmptyChoiceKeepsTheFormOpen) {
    select(QStringLiteral("Единицы измерения"));
    ASSERT_TRUE(window->bookView().records().locate("id", 5));
    // The captured this gives the handler access to ui, so it can check the message while the form
    // is still open.
    ui.modalHandlers = {inEditor<TfrMsrUnit>([this](TfrMsrUnit& e) {
        choice(e, "Давление")->setCheckState(0, Qt::Unchecked);
        choice(e, "Разрежение")->setCheckState(0, Qt::Unchecked);
        e.BitBtn1->click();
        EXPECT_EQ(ui.texts(), QStringList{"Должен быть выбран хотя бы один измеряемый параметр"});
        // Not Accepted means the click left the dialog running. CanselBtn then closes it, so press
        // returns.
        EXPECT_NE(e.result(), int(QDialog::Accepted));
        e.CanselBtn->click();
    })};
    press(B::nbEdit);
    // The cancelled form wrote nothing, so both seeded links remain.
    EXPECT_EQ(links("SELECT ParmNameId FROM MsrUnitParmName WHERE MsrUnitId=5 ORDER BY 1"), "7,9");
}

// A new block type's links carry the id the main window's INSERT gave it.
TEST_F(LinkListEditors, ANewBlockTypesLinksCarryItsNewId) {
    select(QStringLiteral("Типы блоков"));
    ui.modalHandlers = {inEditor<TfrBlockType>([](TfrBlockType& e) {
        // Only TypesSU root 1 is at the top; "Водоснабжение" is found under it by the recursive
        // search in choice.
        EXPECT_EQ(e.choices()->topLevelItemCount(), 1) << "the book item itself is not shown";
        e.DBEdit1->setText("Блок питания");
        choice(e, "Водоснабжение")->setCheckState(0, Qt::Checked);
        e.BitBtn1->click();
    })};
    press(B::nbInsert);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    const int id = value("SELECT id FROM BlockType WHERE sName='Блок питания'").toInt();
    // Above 100 only if the id came from the sequence moved by setval in SetUp.
    EXPECT_GT(id, 100);
    // The tick on "Водоснабжение" is TypesSU id 3, stored under the block's new id.
    EXPECT_EQ(links(QString("SELECT IdTypesSU FROM BlockSULink WHERE IdBlock=%1").arg(id)), "3");
}

// The module type's own fields: the channel type from the lookup, the spark protection as "+"/"-".
TEST_F(LinkListEditors, AModuleTypesOwnFields) {
    select(QStringLiteral("Типы модулей"));
    ui.modalHandlers = {inEditor<TfrModuleType>([](TfrModuleType& e) {
        e.DBEdit1->setText("Модуль ввода");
        e.DBEdit2->setText("8");
        // "Дискретный" is seeded as ChannelType2 id 2, which is why ModuleType.ChannelType2 is
        // expected to be 2.
        e.DBLookupComboBox1->setCurrentIndex(e.DBLookupComboBox1->findText("Дискретный"));
        // The checked box is stored in ISFlag as "+"; unchecking it in the second edit stores "-".
        e.DBCheckBox1->setChecked(true);
        choice(e, "Теплоснабжение")->setCheckState(0, Qt::Checked);
        e.BitBtn1->click();
    })};
    press(B::nbInsert);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(value("SELECT ChannelType2 FROM ModuleType WHERE sName='Модуль ввода'").toInt(), 2);
    EXPECT_EQ(value("SELECT ChannelCount FROM ModuleType WHERE sName='Модуль ввода'").toInt(), 8);
    EXPECT_EQ(value("SELECT ISFlag FROM ModuleType WHERE sName='Модуль ввода'").toString(), "+");

    // The new module type has no fixed id, so it is located by its short name.
    ASSERT_TRUE(window->bookView().records().locate("sName", QStringLiteral("Модуль ввода")));
    ui.modalHandlers = {inEditor<TfrModuleType>([](TfrModuleType& e) {
        EXPECT_TRUE(e.DBCheckBox1->isChecked());
        EXPECT_EQ(ticked(e), QStringList{"Теплоснабжение"});
        e.DBCheckBox1->setChecked(false);
        e.BitBtn1->click();
    })};
    press(B::nbEdit);
    EXPECT_EQ(value("SELECT ISFlag FROM ModuleType WHERE sName='Модуль ввода'").toString(), "-");
}

// The connection dies at each statement of a save in turn (the record's UPDATE, the links'
// DELETE, an INSERT), or the server refuses an INSERT after the DELETE went through: nothing is
// half-written and the editor comes back with what was chosen.
TEST_F(LinkListEditors, AConnectionLostAtAnyStatementOfASaveWritesNothing) {
    // die() ends its own server session from inside a trigger. The client loses its connection at
    // the very statement the trigger fires on.
    exec("CREATE FUNCTION die() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$");
    // refuse() fails the statement with an error while the connection stays open.
    exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'refused'; END $$");
    // Each pair gives the trigger's timing, event and table, plus the function to run. The first
    // three cut the connection at the UPDATE, the DELETE and an INSERT of a save; the last makes
    // the server reject the INSERT.
    const QList<QPair<QString, QString>> statements{{"BEFORE UPDATE ON MsrUnit", "die"},
                                                    {"BEFORE DELETE ON MsrUnitParmName", "die"},
                                                    {"BEFORE INSERT ON MsrUnitParmName", "die"},
                                                    {"BEFORE INSERT ON MsrUnitParmName", "refuse"}};
    select(QStringLiteral("Единицы измерения"));
    // Each round adds one trigger, saves, checks that nothing changed, and drops the trigger
    // again.
    for (const auto& [statement, action] : statements) {
        // Every trigger is named die, whatever function it runs, so the DROP at the end of the
        // round can name it without knowing the action.
        exec("CREATE TRIGGER die " + statement + " FOR EACH ROW EXECUTE FUNCTION " + action + "()");
        ASSERT_TRUE(window->bookView().records().locate("id", 5));
        QStringList shownAgain;
        // Cleared each round, so the check below sees only this round's message.
        ui.messages.clear();
        // Two handlers in order: the first edits and saves, the second catches the editor shown
        // again after the failed save. Changing the symbol makes the save UPDATE MsrUnit;
        // unticking "Разрежение" and ticking "Расход" make it DELETE and INSERT links, so each
        // trigger's statement is reached.
        ui.modalHandlers = {inEditor<TfrMsrUnit>([](TfrMsrUnit& e) {
                                e.DBEdit1->setText("кПа*");
                                choice(e, "Разрежение")->setCheckState(0, Qt::Unchecked);
                                choice(e, "Расход")->setCheckState(0, Qt::Checked);
                                e.BitBtn1->click();
                            }),
                            inEditor<TfrMsrUnit>([&shownAgain](TfrMsrUnit& e) {
                                shownAgain = ticked(e);
                                EXPECT_EQ(e.DBEdit1->text(), "кПа*");
                                e.CanselBtn->click();
                            })};
        press(B::nbEdit);
        EXPECT_FALSE(ui.messages.empty()) << statement.toStdString();
        // The editor shown again keeps the user's choice: "Давление" kept, "Разрежение" dropped,
        // "Расход" added.
        EXPECT_EQ(shownAgain, (QStringList{"Давление", "Расход"})) << statement.toStdString();
        // The symbol still "кПа" and the links still "7,9" show the save was written as a whole or
        // not at all.
        EXPECT_EQ(value("SELECT sName FROM MsrUnit WHERE id=5").toString(), "кПа") << statement.toStdString();
        EXPECT_EQ(links("SELECT ParmNameId FROM MsrUnitParmName WHERE MsrUnitId=5 ORDER BY 1"), "7,9")
            << statement.toStdString();
        // section(' ', 3) takes the fourth space-separated word, the table. For example, "BEFORE
        // DELETE ON MsrUnitParmName" gives "MsrUnitParmName".
        exec("DROP TRIGGER die ON " + statement.section(' ', 3));
    }
}
