// The filter under the tariffs' list, used as the user uses it: ticks, selections, the status and
// "Применить фильтр"; the list fills with what the condition selects on the real server.
#include "TTariffFilterFrame.h"
#include "WorkstationTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The fixture seeds three tariffs. Манометр ('+') has prices 800 (2024) and 850 (2026), kind 2,
// type 11 and organisation 2. Барометр ('+') has 900, kind 1, type 12 and no organisation.
// Термометр ('-') has 700, kind 2, type 30 and organisation 1.
class TariffFilter : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление'), (11, 10, "
             "'Манометры'), "
             "(12, 10, 'Барометры'), (30, NULL, 'Температура')");
        exec("INSERT INTO VrfType (id, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'Первичная'), (2, "
             "'Периодическая')");
        exec("INSERT INTO VrfOrg (id, sName) OVERRIDING SYSTEM VALUE VALUES (1, 'ЦСМ'), (2, 'Ростест')");
        exec("INSERT INTO Tariff (id, fName, Status) OVERRIDING SYSTEM VALUE VALUES (1, 'Манометр', '+'), "
             "(2, 'Барометр', '+'), "
             "(3, 'Термометр', '-')");
        exec("INSERT INTO TariffHistory (TariffId, Price, TariffDate) VALUES (1, 800, '2024-01-01'), "
             "(1, 850, '2026-01-01'), (2, 900, '2025-01-01'), (3, 700, '2025-01-01')");
        exec("INSERT INTO TariffVrfType (TariffId, VrfTypeId) VALUES (1, 2), (2, 1), (3, 2)");
        exec("INSERT INTO TarifftMiTypes (TariffId, MITypeId) VALUES (1, 11), (2, 12), (3, 30)");
        exec("INSERT INTO TariffVrfOrg (TariffId, VrfOrgId) VALUES (1, 2), (3, 1)");
        start("admin_test", "admin");
        select(QStringLiteral("Расценки на поверку"));
        // The frame is kept for the tests and for type(); a null frame stops the test.
        frame = qobject_cast<TTariffFilterFrame*>(window->bookView().filterFrame());
        ASSERT_NE(frame, nullptr);
    }

    // Walks every record and collects fName, sorted so the list's own order does not matter.
    QStringList rows() {
        QStringList names;
        for (window->bookView().records().first(); !window->bookView().records().eof();
             window->bookView().records().next())
            names << window->bookView().records().fieldByName("fName")->asString();
        names.sort();
        return names;
    }
    // Searches the frame's whole type tree for an exact caption, returning null if there is none.
    QTreeWidgetItem* type(const QString& caption) const {
        const auto found = frame->tvAllTree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    TTariffFilterFrame* frame = nullptr;
};

} // namespace

// The filter's lists show their texts whole and several rows at once, in a window of usual size.
TEST_F(TariffFilter, TheListsShowTheirTextsWhole) {
    // More kinds are added, including a long name, to test both width and row count.
    exec("INSERT INTO VrfType (id, fName) OVERRIDING SYSTEM VALUE VALUES (3, 'Внеочередная'), (4, "
         "'Инспекционная'), "
         "(5, 'Экспертная'), (6, 'Перед вводом в эксплуатацию')");
    window->resize(1280, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Switching to another node and back makes the list show the new kinds, and the frame is
    // looked up again afterwards.
    select(QStringLiteral("Виды поверки"));
    select(QStringLiteral("Расценки на поверку"));
    frame = qobject_cast<TTariffFilterFrame*>(window->bookView().filterFrame());
    ASSERT_NE(frame, nullptr);
    settle();
    QListWidget* kinds = frame->lvVrfType;
    // What of the list is seen: a group squeezed narrower than the list cuts it off on the right.
    const int seen = kinds->viewport()->visibleRegion().boundingRect().width();
    for (int i = 0; i < kinds->count(); ++i) {
        const QRect row = kinds->visualItemRect(kinds->item(i));
        // For each row, the space from its left edge to the visible right edge must fit the text's
        // advance.
        EXPECT_GE(seen - row.left(), kinds->fontMetrics().horizontalAdvance(kinds->item(i)->text()))
            << kinds->item(i)->text().toStdString();
    }
    // The viewport height divided by one row's height must be at least 6 rows.
    EXPECT_GE(kinds->viewport()->height() / kinds->visualItemRect(kinds->item(0)).height(), 6)
        << "rows in view";
}

TEST_F(TariffFilter, EachConditionSelectsItsTariffs) {
    EXPECT_TRUE(rows().isEmpty()) << "the list waits for the filter";

    // Only Термометр is marked '-', and its only price is 700.
    frame->choose(TTariffFilterFrame::NotValid);
    frame->btApplyFilter->click();
    EXPECT_EQ(window->bookView().filterText(), " (Tariff.status='-')");
    EXPECT_EQ(rows(), QStringList{"Термометр"});
    EXPECT_DOUBLE_EQ(window->bookView().records().fieldByName("TariffHistory.Price")->value().toDouble(),
                     700.0);

    frame->btClearFilter->click();
    // After clearing, ticking the kind box enables the kinds list.
    frame->ckbxVrfType->click();
    EXPECT_TRUE(frame->lvVrfType->isEnabled());
    frame->lvVrfType->findItems("Первичная", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
    frame->btApplyFilter->click();
    EXPECT_EQ(window->bookView().filterText(),
              " (Tariff.id in (select Tariffid from TariffVrfType where VrfTypeid in(1)))");
    // Of the three tariffs, only Барометр has kind 1.
    EXPECT_EQ(rows(), QStringList{"Барометр"});

    // A group selected takes its types along; with the organisation both must hold.
    frame->btClearFilter->click();
    frame->ckbxVrfType->click();
    frame->ckbxMiTypes->click();
    // Selecting the group also selects both of its types. Applying then excludes Термометр (type
    // 30); adding Ростест (2) then excludes Барометр, which has no organisation.
    type("Давление")->setSelected(true);
    EXPECT_TRUE(type("Манометры")->isSelected());
    EXPECT_TRUE(type("Барометры")->isSelected());
    frame->btApplyFilter->click();
    EXPECT_EQ(rows(), (QStringList{"Барометр", "Манометр"}));
    frame->cmbxVrfOgr->setCurrentIndex(frame->cmbxVrfOgr->findText("Ростест"));
    frame->btApplyFilter->click();
    EXPECT_EQ(rows(), QStringList{"Манометр"});
    // Of Манометр's two prices, 800 from 2024 and 850 from 2026, the list shows the later one.
    EXPECT_DOUBLE_EQ(window->bookView().records().fieldByName("TariffHistory.Price")->value().toDouble(),
                     850.0)
        << "the latest price";
    // Deselecting the group deselects its types as well.
    type("Давление")->setSelected(false);
    EXPECT_FALSE(type("Манометры")->isSelected());
}

TEST_F(TariffFilter, NoConditionAsksBeforeShowingEverything) {
    // Answering No leaves the filter unset and the list empty; answering Yes applies "(1=1)",
    // which shows all three tariffs.
    ui.answers = {TMsgResult::No};
    frame->btApplyFilter->click();
    EXPECT_EQ(ui.texts(), QStringList{"Ни одно из условий фильтра не задано. Показать все записи?"});
    EXPECT_TRUE(window->bookView().filterText().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    ui.answers = {TMsgResult::Yes};
    frame->btApplyFilter->click();
    EXPECT_EQ(window->bookView().filterText(), "(1=1)");
    EXPECT_EQ(rows().size(), 3);
}
