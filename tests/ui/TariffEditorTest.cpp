// The tariff editor opened from "Расценки на поверку" by the navigator, on the real server: the
// price history, the kinds and organisations, and the choice of instrument types by groups.
#include "TDateBox.h"
#include "TDbConnection.h"
#include "TEditorSet.h"
#include "TTariffFilterFrame.h"
#include "TfrTariff.h"
#include "WorkstationTest.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// The fixture seeds a type tree (10 with children 11 and 12, plus a separate 30), two kinds, two
// organisations and tariff 1. Tariff 1 has one price of 100 from 2026-01-01, kind 2 and type 11.
class TariffEditor : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        // OVERRIDING SYSTEM VALUE lets the fixed ids go into the identity columns.
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление'), (11, 10, "
             "'Манометры'), "
             "(12, 10, 'Барометры'), (30, NULL, 'Температура')");
        exec("INSERT INTO VrfType (id, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'Первичная'), (2, "
             "'Периодическая')");
        exec("INSERT INTO VrfOrg (id, sName) OVERRIDING SYSTEM VALUE VALUES (1, 'ЦСМ'), (2, 'Ростест')");
        exec("INSERT INTO Tariff (id, fName, Status) OVERRIDING SYSTEM VALUE VALUES (1, 'Манометр', '+')");
        // Moves the tariff sequence past the hand-inserted id 1, so a new tariff gets a fresh id.
        exec("SELECT setval(pg_get_serial_sequence('tariff', 'id'), 100)");
        exec("INSERT INTO TariffHistory (TariffId, Price, TariffDate) VALUES (1, 100, '2026-01-01')");
        exec("INSERT INTO TariffVrfType (TariffId, VrfTypeId) VALUES (1, 2)");
        exec("INSERT INTO TarifftMiTypes (TariffId, MITypeId) VALUES (1, 11)");
        start("admin_test", "admin");
        // The editors are registered after start() and unregistered in TearDown.
        TEditorSet::registerAll(window->nodeChooser());
        select(QStringLiteral("Расценки на поверку"));
        auto* filter = qobject_cast<TTariffFilterFrame*>(window->bookView().filterFrame());
        ASSERT_NE(filter, nullptr);
        // Applying an empty filter asks first; answering Yes shows every tariff. The messages are
        // then cleared, so each test starts with none.
        ui.answers = {TMsgResult::Yes};
        filter->btApplyFilter->click(); // everything
        ui.messages.clear();
    }
    void TearDown() override {
        TEditorSet::unregisterAll();
        WorkstationTest::TearDown();
    }

    // Searches the whole tree for an exact caption and returns the first match, or null if there
    // is none.
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& caption) {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QStringList top(QTreeWidget* tree) {
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        return names;
    }
    // Reads the query on a separate program connection, joining fields with '/' and rows with ",
    // ", for example "120/2026-01-01, 150/2026-07-15".
    QString rows(const QString& sql) {
        QStringList result;
        const auto connection = openProgramConnection();
        for (auto q = connection->openQuery(sql); !q->eof(); q->next()) {
            QStringList row;
            for (int i = 0; i < q->fieldCount(); ++i)
                row << q->value(i).toString();
            result << row.join('/');
        }
        return result.join(", ");
    }
};

} // namespace

// A new price on the same date corrects the history row; a new price on a new date adds one.
TEST_F(TariffEditor, ThePriceHistory) {
    // Tariff 1 is located before each edit so that nbEdit opens it.
    ASSERT_TRUE(window->bookView().records().locate("id", 1));
    // The handler runs when the editor is shown modally: it checks the loaded values, types a new
    // price and saves.
    ui.modalHandlers = {inEditor<TfrTariff>([](TfrTariff& e) {
        EXPECT_EQ(e.DBEdit2->text(), "100");
        EXPECT_TRUE(e.DBCheckBox1->isChecked());
        e.DBEdit2->setText("120");
        e.btOk->click();
    })};
    press(B::nbEdit);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // The date is unchanged, so the existing history row is corrected and there is still one row.
    EXPECT_EQ(rows("SELECT Price, to_char(TariffDate, 'YYYY-MM-DD') FROM TariffHistory ORDER BY 2"),
              "120/2026-01-01");

    ASSERT_TRUE(window->bookView().records().locate("id", 1));
    ui.modalHandlers = {inEditor<TfrTariff>([](TfrTariff& e) {
        EXPECT_EQ(e.DBEdit2->text(), "120");
        e.DBEdit2->setText("150");
        // Digits alone make the date; the calendar chooses one too.
        e.DBDateEdit1->clear();
        e.DBDateEdit1->setFocus();
        // Typing only the digits 01072026 yields 01.07.2026.
        QTest::keyClicks(e.DBDateEdit1, "01072026");
        EXPECT_EQ(e.DBDateEdit1->text(), "01.07.2026");
        e.DBDateEdit1->findChild<QAction*>("actCalendar")->trigger();
        ASSERT_NE(e.DBDateEdit1->calendar(), nullptr);
        EXPECT_TRUE(e.DBDateEdit1->calendar()->isVisible());
        EXPECT_EQ(e.DBDateEdit1->calendar()->selectedDate(), QDate(2026, 7, 1));
        // Clicking a day in the calendar writes 15.07.2026 into the field and hides the calendar.
        Q_EMIT e.DBDateEdit1->calendar()->clicked(QDate(2026, 7, 15));
        EXPECT_EQ(e.DBDateEdit1->text(), "15.07.2026");
        EXPECT_FALSE(e.DBDateEdit1->calendar()->isVisible());
        e.btOk->click();
    })};
    press(B::nbEdit);
    // The new date adds a second row, and the rows are ordered by date.
    EXPECT_EQ(rows("SELECT Price, to_char(TariffDate, 'YYYY-MM-DD') FROM TariffHistory ORDER BY 2"),
              "120/2026-01-01, 150/2026-07-15");
    // After the save, the list's record shows the newest price.
    EXPECT_EQ(window->bookView().records().fieldByName("TariffHistory.Price")->value().toDouble(), 150.0);
}

// Another workstation changed the price of the same date while the editor was open: the save is
// refused with what the other saved, and the other's price stays.
TEST_F(TariffEditor, APriceChangedMeanwhileIsNotOverwritten) {
    ASSERT_TRUE(window->bookView().records().locate("id", 1));
    auto other = secondWorkstation("admin_test", "admin");
    // Handlers are used in the order the editor is shown. The first runs on the first opening; the
    // second runs when the editor appears again after the refused save and cancels it.
    ui.modalHandlers = {inEditor<TfrTariff>([&](TfrTariff& e) {
                            // The other connection changes the price of the same date while this
                            // editor holds 100.
                            other->execute("UPDATE TariffHistory SET Price = 130 WHERE TariffId = 1");
                            e.DBEdit2->setText("120");
                            e.btOk->click();
                        }),
                        inEditor<TfrTariff>([](TfrTariff& e) {
                            EXPECT_EQ(e.DBEdit2->text(), "120") << "what the user typed is still there";
                            e.CanselBtn->click();
                        })};
    press(B::nbEdit);
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains("Цену тарифа изменил другой пользователь"))
        << ui.messages[0].text.toStdString();
    // The message carries the other user's price and its date.
    EXPECT_TRUE(ui.messages[0].text.contains("130 с 01.01.2026")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(rows("SELECT Price FROM TariffHistory"), "130");
}

// A new tariff: its first history row and its links; at least one kind must be ticked.
TEST_F(TariffEditor, ANewTariffWithItsLinks) {
    // On a new tariff, the first OK is refused because no kind is ticked. The editor stays open,
    // so the handler can then tick a kind and an organisation, choose Барометры and save again.
    ui.modalHandlers = {inEditor<TfrTariff>([this](TfrTariff& e) {
        EXPECT_TRUE(e.DBCheckBox1->isChecked()) << "a new tariff is valid";
        e.DBEdit1->setText("Барометр");
        e.DBEdit2->setText("900");
        e.DBDateEdit1->setText("01.02.2026");
        e.btOk->click();
        EXPECT_EQ(ui.texts(), QStringList{"Должен быть выбран хотя бы один Вид МО"});
        e.lvVrfType->findItems("Первичная", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        e.lvVrfOgr->findItems("Ростест", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        find(e.tvAllTree, "Барометры")->setSelected(true);
        e.btSel->click();
        e.btOk->click();
    })};
    press(B::nbInsert);
    // The id is empty if nothing was inserted; the assertion then prints every message shown.
    const QString id = value("SELECT id FROM Tariff WHERE fName='Барометр'").toString();
    ASSERT_FALSE(id.isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(rows("SELECT Price FROM TariffHistory WHERE TariffId=" + id), "900");
    EXPECT_EQ(rows("SELECT VrfTypeId FROM TariffVrfType WHERE TariffId=" + id), "1");
    EXPECT_EQ(rows("SELECT VrfOrgId FROM TariffVrfOrg WHERE TariffId=" + id), "2");
    // 12 is Барометры, the single type chosen.
    EXPECT_EQ(rows("SELECT MITypeId FROM TarifftMiTypes WHERE TariffId=" + id), "12");
}

// A group chosen after one of its types replaces it; taking one type out of a chosen group leaves
// the others chosen one by one and the group unmarked.
TEST_F(TariffEditor, ChoosingTypesByGroups) {
    ASSERT_TRUE(window->bookView().records().locate("id", 1));
    ui.modalHandlers = {inEditor<TfrTariff>([](TfrTariff& e) {
        // At the start only Манометры (11) is chosen, and it is marked in the full tree.
        EXPECT_EQ(top(e.tvSelTree), QStringList{"Манометры"});
        EXPECT_TRUE(e.isMarked(find(e.tvAllTree, "Манометры")));
        // Choosing the group Давление replaces its already-chosen child, and its other child is
        // marked through the group.
        find(e.tvAllTree, "Давление")->setSelected(true);
        e.btSel->click();
        EXPECT_EQ(top(e.tvSelTree), QStringList{"Давление"});
        EXPECT_TRUE(e.isMarked(find(e.tvAllTree, "Барометры")));

        QTreeWidgetItem* barometers = find(e.tvSelTree, "Барометры");
        ASSERT_NE(barometers, nullptr);
        // Removing one child from inside the chosen group breaks the group up: Манометры stays
        // chosen on its own, and neither the group nor Барометры stays marked.
        e.tvSelTree->setCurrentItem(barometers);
        e.btDel->click();
        EXPECT_EQ(top(e.tvSelTree), QStringList{"Манометры"});
        EXPECT_FALSE(e.isMarked(find(e.tvAllTree, "Давление")));
        EXPECT_FALSE(e.isMarked(find(e.tvAllTree, "Барометры")));
        EXPECT_TRUE(e.isMarked(find(e.tvAllTree, "Манометры")));

        // The whole group is chosen again before saving.
        find(e.tvAllTree, "Давление")->setSelected(true);
        e.btSel->click();
        e.btOk->click();
    })};
    press(B::nbEdit);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // A chosen group is stored as its own id alone, not as its children's ids.
    EXPECT_EQ(rows("SELECT MITypeId FROM TarifftMiTypes WHERE TariffId=1"), "10") << "only the group's id";
}
