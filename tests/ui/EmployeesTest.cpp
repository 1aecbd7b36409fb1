// The employee editor opened from "Сотрудники" by the navigator, on the real server.
#include "TEditorSet.h"
#include "TfrATypes.h"
#include "TfrEmployees.h"
#include "WorkstationTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using B = TDBNavigator;

// Seeds two departments, moves employee 1 into one of them and adds two more employees. It then
// logs in, registers the editors so that the navigator's edit opens TfrEmployees, and lands on the
// employees book.
class Employees : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        // A fatal failure in the base SetUp means there is no usable session, so seeding would
        // only add unrelated failures.
        if (HasFatalFailure())
            return;
        // Users: 1 Администратов (free), 2 Иванов (employee 1), 3 Петров (employee 2).
        exec("INSERT INTO MSUL_DEPARTMENT (DEPARTMENT_ID, ENTITY_ID, PARENT_ID, DEPARTMENT_NAME) OVERRIDING "
             "SYSTEM VALUE VALUES "
             "(1, 1, NULL, 'Управление'), (2, 2, 1, 'Отдел')");
        // Rows inserted with OVERRIDING SYSTEM VALUE do not advance the identity sequence. Moving
        // it to 100 keeps ids issued by the program clear of the seeded ones.
        exec("SELECT setval(pg_get_serial_sequence('msul_department', 'department_id'), 100)");
        exec("UPDATE MSUL_EMPLOYEES SET DEPARTMENT_ID=2, LOCAL_CODE='501', HIRED='2015-03-01' WHERE ID=1");
        // Петров holds user 3 and points at department 99, which no department row has. Сидоров
        // has neither a user nor a department.
        exec(
            "INSERT INTO MSUL_EMPLOYEES (ID, ENTITY_ID, EMPLOYEE_ID, LASTNAME, FIRSTNAME, LOCAL_CODE, HIRED, "
            "USER_INFO_ID, DEPARTMENT_ID) OVERRIDING SYSTEM VALUE VALUES (2, 2, 502, 'Петров', 'Пётр', "
            "'502', '2016-01-01', 3, 99), "
            "(3, 3, 503, 'Сидоров', 'Сидор', '503', '2017-01-01', NULL, NULL)");
        exec("SELECT setval(pg_get_serial_sequence('msul_employees', 'id'), 100)");
        start("admin_test", "admin");
        TEditorSet::registerAll(window->nodeChooser());
        select(QStringLiteral("Сотрудники"));
    }
    void TearDown() override {
        // Undoes the registration made in SetUp before the base fixture tears the session down.
        TEditorSet::unregisterAll();
        WorkstationTest::TearDown();
    }

    // Collects the lookup's item texts in display order, so a test compares both the exact set and
    // its order.
    static QStringList offered(TfrEmployees& e) {
        QStringList users;
        for (int i = 0; i < e.dblkupUserInfo->count(); ++i)
            users << e.dblkupUserInfo->itemText(i);
        return users;
    }
};

} // namespace

// The employee's own user is offered and chosen; a user of another current employee is not. A
// department picked in the chooser is stored as its entity.
TEST_F(Employees, TheOwnUserAndTheFreeOnesAreOffered) {
    ASSERT_TRUE(window->bookView().records().locate("LASTNAME", QStringLiteral("Иванов")));
    // The handlers are used in turn: the editor handler's bbtSubDivs click raises the chooser, and
    // the second handler answers it with "Управление".
    ui.modalHandlers = {inEditor<TfrEmployees>([](TfrEmployees& e) {
                            // User 3 belongs to Петров, a current employee, so only the free user
                            // 1 and Иванов's own user 2 are listed.
                            EXPECT_EQ(offered(e), (QStringList{"Администратов", "Иванов"}));
                            EXPECT_EQ(e.dblkupUserInfo->currentText(), "Иванов");
                            EXPECT_EQ(e.edtDEPARTMENT->text(), "Отдел");
                            // HIRED '2015-03-01' from SetUp is shown as day.month.year.
                            EXPECT_EQ(e.DBEdit9->text(), "01.03.2015");
                            e.DBEdit5->setText("Поверитель");
                            e.bbtSubDivs->click();
                            EXPECT_EQ(e.edtDEPARTMENT->text(), "Управление");
                            e.btnOk->click();
                        }),
                        pickInChooser("Управление")};
    press(B::nbEdit);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    // Filtering on DELETION_ID IS NULL reads the current version of entity 1 from the view.
    EXPECT_EQ(
        value("SELECT POSITION FROM v_MSUL_EMPLOYEES WHERE ENTITY_ID=1 AND DELETION_ID IS NULL").toString(),
        "Поверитель");
    // Management has DEPARTMENT_ID 1 and ENTITY_ID 1 in the seed, so 1 is the chosen department.
    EXPECT_EQ(
        value("SELECT DEPARTMENT_ID FROM v_MSUL_EMPLOYEES WHERE ENTITY_ID=1 AND DELETION_ID IS NULL").toInt(),
        1);
}

// Without a user: the free users only and nothing chosen. A department that is gone: an empty box.
TEST_F(Employees, AnEmployeeWithoutAUserAndOneWithAMissingDepartment) {
    ASSERT_TRUE(window->bookView().records().locate("LASTNAME", QStringLiteral("Сидоров")));
    ui.modalHandlers = {inEditor<TfrEmployees>([](TfrEmployees& e) {
        EXPECT_EQ(offered(e), QStringList{"Администратов"});
        // An index of -1 means the combo box has no current item, although the free user is
        // listed.
        EXPECT_EQ(e.dblkupUserInfo->currentIndex(), -1);
        e.btnCancel->click();
    })};
    press(B::nbEdit);
    ASSERT_TRUE(window->bookView().records().locate("LASTNAME", QStringLiteral("Петров")));
    ui.modalHandlers = {inEditor<TfrEmployees>([](TfrEmployees& e) {
        EXPECT_TRUE(e.edtDEPARTMENT->text().isEmpty());
        e.DBEdit9->setText("не дата");
        e.btnOk->click();
        // btnOk on an unparsable date must not accept the dialog. Cancel then closes it so that
        // press() can return.
        EXPECT_NE(e.result(), int(QDialog::Accepted)) << "a date that is no date keeps the form open";
        e.btnCancel->click();
    })};
    press(B::nbEdit);
    // The Сидоров editor was cancelled without a message, so the single message counted comes from
    // the rejected date.
    EXPECT_EQ(ui.messages.size(), 1u) << ui.texts().join('\n').toStdString();
}
