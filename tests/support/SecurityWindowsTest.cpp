/*
 * Drives the main window's security administration windows as a scripted user. Each helper pushes
 * a handler onto the front of ui.modalHandlers before clicking the button that opens the next
 * modal window, so handlers nest: the roles list, then role properties, then permissions. Each
 * handler closes its window with that window's own OK or Cancel. startSecurity has to run before
 * the security object exists, and the grid helpers find a cell by its row name and column code and
 * then click it as a user would.
 */
#include "SecurityWindowsTest.h"

#include "TControlStringgrid.h"
#include "TformAddRoleMembers.h"
#include "TformPermissions.h"
#include "TformRoleProperties.h"
#include "TformRoles.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The security object is built over *window, so it is released before WorkstationTest::TearDown
// resets the window.
void SecurityWindowsTest::TearDown() {
    security.reset();
    WorkstationTest::TearDown();
}

void SecurityWindowsTest::startSecurity(const QString& user, const QString& password) {
    start(user, password);
    // Built only after start(), so window is a live, shown main window.
    security = std::make_unique<TSecurityAdministration>(*window);
}

void SecurityWindowsTest::createRole(const QString& shortName, int id) {
    // Single quotes in the short name are doubled for the SQL literal, so O'Neil becomes
    // 'ORTA-O''Neil'.
    exec(QString("SELECT sp_addrole('ORTA-%1')").arg(QString(shortName).replace("'", "''")));
    // Only when id is above zero is a tRoles row with that explicit id and the same prefixed name
    // inserted as well.
    if (id > 0)
        exec(QString("INSERT INTO tRoles (id, fname) OVERRIDING SYSTEM VALUE VALUES (%1, 'ORTA-%2')")
                 .arg(id)
                 .arg(shortName));
}

void SecurityWindowsTest::inRoles(const std::function<void(TformRoles&)>& actions) {
    // push_front makes this the next handler showModal takes. The handler holds its own copy of
    // actions and presses OK after them.
    ui.modalHandlers.push_front(inEditor<TformRoles>([actions](TformRoles& roles) {
        actions(roles);
        roles.btnOk->click();
    }));
    // A disabled action fails the test and returns before anything is triggered.
    ASSERT_TRUE(window->menus().actRoles->isEnabled());
    window->menus().actRoles->trigger();
}

bool SecurityWindowsTest::selectRole(TformRoles& roles, const QString& shortName) {
    // Matches the displayed text exactly. On false, the current item is left as it was.
    const auto found = roles.lbRoles->findItems(shortName, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    roles.lbRoles->setCurrentItem(found.first());
    return true;
}

void SecurityWindowsTest::editRole(const QString& shortName,
                                   const std::function<void(TformRoleProperties&)>& actions) {
    inRoles([&](TformRoles& roles) {
        // ASSERT only leaves this lambda, and the roles handler still presses its OK afterwards.
        ASSERT_TRUE(selectRole(roles, shortName)) << shortName.toStdString();
        ui.modalHandlers.push_front(inEditor<TformRoleProperties>(actions));
        roles.butEdit->click();
    });
}

void SecurityWindowsTest::editPermissions(const QString& shortName,
                                          const std::function<void(TformPermissions&)>& actions,
                                          bool confirm) {
    // confirm chooses BtnOk or BtnCancel in the permissions editor, but the properties dialog is
    // always closed with its OK.
    editRole(shortName, [&](TformRoleProperties& dialog) {
        ui.modalHandlers.push_front(inEditor<TformPermissions>([&](TformPermissions& editor) {
            actions(editor);
            (confirm ? editor.BtnOk : editor.BtnCancel)->click();
        }));
        dialog.butRolePermissions->click();
        dialog.btnOk->click();
    });
}

// Scans every row from 0 for the one whose column 1 holds name, and returns -1 when there is none.
int SecurityWindowsTest::rowOf(const TControlStringgrid& grid, const QString& name) {
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (grid.cell(1, row) == name)
            return row;
    }
    return -1;
}

// Column codes sit in row 0. Returns the first column whose header equals code, or -1.
int SecurityWindowsTest::colOf(const TControlStringgrid& grid, const QString& code) {
    for (int col = 0; col < grid.colCount(); ++col) {
        if (grid.cell(col, 0) == code)
            return col;
    }
    return -1;
}

void SecurityWindowsTest::click(TControlStringgrid& grid, int col, int row) {
    // EXPECT rather than ASSERT, so a -1 from rowOf or colOf is reported and the click still goes
    // ahead.
    EXPECT_GE(col, 0);
    EXPECT_GE(row, 0);
    // The grid's top window is shown first, and the code waits until that window is exposed on
    // screen.
    if (!grid.isVisible()) {
        grid.window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.window()));
    }
    // Scrolling first brings the cell into the viewport, so the centre of its visualRect is a
    // point the click can land on.
    grid.scrollTo(grid.model()->index(row, col));
    const QPoint centre = grid.visualRect(grid.model()->index(row, col)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
}
