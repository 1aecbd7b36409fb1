// The text boxes of the editors follow the grid's rule: a column's size counts characters, a text
// that does not fit is refused whole with the field's message (the form stays open with it), and a
// stored value is never cut on the way through a box.
#include "TDBNavigator.h"
#include "TEditorSet.h"
#include "TfrVrfOrg.h"
#include "WorkstationTest.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

class EditorBoxes : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("INSERT INTO VrfOrg (id, sName, Note) OVERRIDING SYSTEM VALUE VALUES (1, 'Центр', NULL)");
        start("admin_test", "admin");
        TEditorSet::registerAll(*window->frATypes);
        select(QStringLiteral("Поверочные организации"));
        ASSERT_TRUE(window->FrxmdData.locate("id", 1));
    }
    void TearDown() override {
        TEditorSet::unregisterAll();
        WorkstationTest::TearDown();
    }
};

} // namespace

TEST_F(EditorBoxes, TheOrganisationsBoxesCountCharactersAndRefuseWhatDoesNotFit) {
    // 80 characters outside the basic plane fit the 100 of Director; 160 UTF-16 units do not matter.
    QString emoji;
    for (int i = 0; i < 80; ++i)
        emoji += QString::fromUcs4(U"\U0001F527");
    const QString tooLong(51, QChar(0x0416)); // Note holds 50
    bool refusedAndKept = false;
    ui.modalHandlers = {inEditor<TfrVrfOrg>([&](TfrVrfOrg& e) {
        e.DBEdit3->setText(emoji);
        e.DBMemo1->setPlainText(tooLong);
        e.BitBtn1->click();
        refusedAndKept = e.DBMemo1->toPlainText() == tooLong && e.DBEdit3->text() == emoji;
        e.DBMemo1->setPlainText(tooLong.left(50));
        e.BitBtn1->click();
    })};
    press(B::nbEdit);
    EXPECT_TRUE(refusedAndKept) << "the form stayed open with what was typed";
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.messages[0].text,
              "Значение поля \"Примечание\" не помещается: допускается не более 50 символов, введено 51.");
    EXPECT_EQ(value("SELECT Director FROM VrfOrg WHERE id=1").toString(), emoji);
    EXPECT_EQ(value("SELECT Note FROM VrfOrg WHERE id=1").toString(), tooLong.left(50));
}
