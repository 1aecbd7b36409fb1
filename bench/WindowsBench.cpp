// The windows over a big book, driven as the user drives them: sign-in, "Печать" of the instrument
// types, the users window, the row-permission page with a book's top node ticked and both
// "Применить", the instrument-type group save, a move through the menu, a delete moving the
// children up and a delete with all subordinates. bench/run fills the database (BENCH_RECORDS
// instrument types in ten equal groups, ids not in tree order; BENCH_USERS users) and runs it once
// per size. Each line: the window, the time, the growth of the peak memory, the busy cursor.
#include "BenchSupport.h"
#include "TBenchUser.h"
#include "TBookView.h"
#include "TBranchMoves.h"
#include "TCatalogueTree.h"
#include "TControlStringgrid.h"
#include "TDBNavigator.h"
#include "TEditorSet.h"
#include "TReportsWindows.h"
#include "TRowPermissionPage.h"
#include "TSecurityAdministration.h"
#include "TdmDataBase.h"
#include "TfPasswordDlg.h"
#include "TformPermissions.h"
#include "TformRoleProperties.h"
#include "TformRoles.h"
#include "TformUsers.h"
#include "TfrATypes.h"
#include "TfrDeleteDlg.h"
#include "TfrMain.h"
#include "TfrMiType.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>

namespace {

// Caption of the big book, found in the catalogue tree by exact match.
const QString TypesBook = QStringLiteral("Типы средств измерений");

// One window's figure: from start() to line().
class Measure {
public:
    // Takes the peak memory, the busy-call count and the start time at construction; line() prints
    // the differences from these, so a fresh Measure starts a fresh figure.
    explicit Measure(TBenchUser& user) : m_user(user), m_peak(peakMegabytes()), m_busy(user.busyCalls) {
        m_timer.start();
    }
    double milliseconds() const { return double(m_timer.nsecsElapsed()) / 1e6; }
    void line(const char* window, qint64 count, const char* unit) const {
        const double ms = milliseconds();
        std::printf("%-58s %8lld %-8s %9.1f ms %8.1f MB  busy cursor: %s\n", window, qlonglong(count), unit,
                    ms, peakMegabytes() - m_peak, m_user.busyCalls > m_busy || ms < 500 ? "yes" : "NO");
        // Flushed so each line is out before the next step, even when stdout is a pipe and fully
        // buffered.
        std::fflush(stdout);
    }

private:
    TBenchUser& m_user;
    double m_peak;
    int m_busy;
    QElapsedTimer m_timer;
};

void settle() {
    QCoreApplication::processEvents();
    // Objects passed to deleteLater are not deleted by processEvents called outside an event loop,
    // so deferred deletes are sent explicitly, then events they post are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& caption) {
    // Searches every level; with duplicate captions the first match wins, and a missing caption
    // gives null.
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Counts all descendants but not the node itself: two children with three children each give 2 + 6
// = 8.
int countBelow(const QTreeWidgetItem* node) {
    int count = 0;
    for (int i = 0; i < node->childCount(); ++i)
        count += 1 + countBelow(node->child(i));
    return count;
}

// Picks the record with this caption in the node chooser and presses OK.
std::function<int(QObject*)> pickInChooser(const QString& caption) {
    // A window that is not the chooser is rejected untouched; if the caption is not found, OK is
    // pressed with whatever item is current.
    return [caption](QObject* shown) {
        auto* chooser = qobject_cast<TfrATypes*>(shown);
        if (!chooser)
            return int(QDialog::Rejected);
        if (QTreeWidgetItem* node = findNode(chooser->TreeView1, caption))
            chooser->TreeView1->setCurrentItem(node);
        chooser->BitBtn1->click();
        return chooser->result();
    };
}

class WindowsBench {
public:
    // m_user is declared first, so the interaction is installed before the main window is built;
    // m_password precedes m_main, which is given a reference to it.
    WindowsBench() : m_main(m_password, {"-Ubench_admin", "-Pbench"}) {}
    ~WindowsBench() {
        // The security and reports windows were built on m_main, so they go first; the connection
        // is dropped before Qt's statics, and m_user, destroyed last, uninstalls itself.
        m_reports.reset();
        m_security.reset();
        TEditorSet::unregisterAll();
        m_main.closeWithoutQuestion();
        TdmDataBase::instance().setConnection(nullptr); // before Qt's own statics
    }

    // The order matters: signIn registers the editors and builds the security and reports windows
    // the later steps use, and the database changes, a move of node 849 and deletes of nodes 108
    // and 3, come last.
    void run(qint64 records) {
        signIn(records);
        usersWindow();
        rowPermissions();
        groupSave();
        treeExport(records);
        moveByMenu();
        deleteMovingChildrenUp();
        deleteWithAllSubordinates();
        for (const QString& text : m_user.shown)
            std::printf("shown to the user: %s\n", qPrintable(text.left(300)));
    }

private:
    void signIn(qint64 records) {
        const Measure measure(m_user);
        m_main.resize(1200, 800);
        m_main.show();
        m_main.FormShow();
        settle();
        // Printed before the editors and administration windows are built, so sign-in excludes
        // them.
        measure.line("sign-in, catalogue with the instrument types", records, "records");
        TEditorSet::registerAll(m_main.nodeChooser());
        m_security = std::make_unique<TSecurityAdministration>(m_main);
        m_reports = std::make_unique<TReportsWindows>(m_main);
    }

    void usersWindow() {
        std::unique_ptr<Measure> measure;
        int users = 0;
        // Queued before the action fires because the users window arrives through showModal; the
        // handler captures locals by reference, which works only because it runs inside trigger().
        m_user.modalHandlers.push_back([&](QObject* shown) {
            auto* window = qobject_cast<TformUsers*>(shown);
            // Only leaves count as users; items with children are groups.
            for (QTreeWidgetItemIterator it(window->tvListUser); *it; ++it)
                users += (*it)->childCount() == 0 ? 1 : 0;
            window->show();
            window->tvListUser->repaint();
            measure->line("users window shown", users, "users");
            window->hide();
            return int(QDialog::Rejected);
        });
        measure = std::make_unique<Measure>(m_user);
        m_main.menus().actUsers->trigger();
    }

    // The role's permission editor: the page filled, the book's top node ticked for reading, the
    // editor's "Применить", then the role dialog's.
    void rowPermissions() {
        // Three nested handlers: roles window, role dialog, permission editor; each queues the
        // next before pressing the button that opens it, and the queue is first in, first out.
        std::unique_ptr<Measure> measure;
        m_user.modalHandlers.push_back([&](QObject* shown) {
            auto* roles = qobject_cast<TformRoles*>(shown);
            const auto found = roles->lbRoles->findItems(QStringLiteral("Стенд"), Qt::MatchExactly);
            if (found.isEmpty()) {
                std::printf("the role is not listed\n");
                return int(QDialog::Rejected);
            }
            roles->lbRoles->setCurrentItem(found.first());
            m_user.modalHandlers.push_back([&](QObject* dialogShown) {
                auto* dialog = qobject_cast<TformRoleProperties*>(dialogShown);
                m_user.modalHandlers.push_back([&](QObject* editorShown) {
                    auto* editor = qobject_cast<TformPermissions*>(editorShown);
                    editor->show();
                    editor->PageControl->setCurrentWidget(editor->RowPage);
                    QTreeWidget* tree = editor->RowPage->DinamoTree;
                    QTreeWidgetItem* top = nullptr;
                    // Stops at the first top-level item with this caption; if none matches, top
                    // stays null and the page is rejected after the fill line.
                    for (int i = 0; i < tree->topLevelItemCount() && !top; ++i) {
                        if (tree->topLevelItem(i)->text(0) == QStringLiteral("Типы СИ"))
                            top = tree->topLevelItem(i);
                    }
                    tree->repaint();
                    const int records = top ? countBelow(top) : 0;
                    measure->line("row-permission page filled (editor opened)", records, "records");
                    if (!top)
                        return int(QDialog::Rejected);
                    tree->setCurrentItem(top);
                    TControlStringgrid& grid = *editor->RowPage->Grid;
                    int read = -1;
                    // Finds the column whose first row reads "read"; if none does, read stays -1.
                    for (int col = 0; col < grid.colCount() && read < 0; ++col) {
                        if (grid.cell(col, 0) == QStringLiteral("read"))
                            read = col;
                    }
                    // The node's own row stands below the two header rows.
                    if (!QTest::qWaitForWindowExposed(editor))
                        std::printf("the permission editor was not shown\n");
                    grid.scrollTo(grid.model()->index(2, read));
                    // Restarted just before the click so the tick is timed alone, without the page
                    // fill.
                    measure = std::make_unique<Measure>(m_user);
                    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                                      grid.visualRect(grid.model()->index(2, read)).center());
                    measure->line("row-permission page: top node ticked", records, "records");
                    measure = std::make_unique<Measure>(m_user);
                    editor->BtnOk->click();
                    measure->line("permission editor \"Применить\"", records, "records");
                    // Kept in a member because records lives only in this lambda and the role
                    // dialog's line is printed outside it.
                    m_rightsRows = records;
                    editor->hide();
                    return editor->result();
                });
                // This Measure times from pressing the permissions button until the editor's page
                // is filled and painted.
                measure = std::make_unique<Measure>(m_user);
                dialog->butRolePermissions->click();
                measure = std::make_unique<Measure>(m_user);
                dialog->btnOk->click();
                measure->line("role dialog \"Применить\" (rights written)", m_rightsRows, "records");
                return dialog->result();
            });
            roles->butEdit->click();
            // The roles window closes without changes; the rights were written by the role dialog.
            return int(QDialog::Rejected);
        });
        measure = std::make_unique<Measure>(m_user);
        m_main.menus().actRoles->trigger();
    }

    // The form type of a top group carried to its descendants.
    void groupSave() {
        select(TypesBook);
        // Positions the records on the group, so the navigator's edit opens that record.
        if (!m_main.bookView().records().locate(QStringLiteral("fName"), QStringLiteral("Тип СИ 4"))) {
            std::printf("the group is not in the view\n");
            return;
        }
        const int descendants = countBelow(findNode(m_main.catalogue().tree(), QStringLiteral("Тип СИ 4")));
        std::unique_ptr<Measure> measure;
        m_user.modalHandlers.push_back([&](QObject* shown) {
            auto* editor = qobject_cast<TfrMiType*>(shown);
            editor->DBLookupComboBox1->setCurrentIndex(editor->DBLookupComboBox1->findText("Формуляр"));
            // Timing starts at OK, so the line covers the save and the carrying down, not the form
            // filling.
            measure = std::make_unique<Measure>(m_user);
            editor->btnOk->click();
            return editor->result();
        });
        m_main.bookView().navigator()->button(TDBNavigator::nbEdit)->click();
        settle();
        // Null when no editor window reached the handler, and then no line is printed.
        if (measure)
            measure->line("instrument-type group save, form type carried down", descendants, "records");
    }

    void treeExport(qint64 records) {
        // The office's start apart: a first export of a small book.
        select(QStringLiteral("Виды поверки"));
        auto* print = m_main.findChild<QPushButton*>(QStringLiteral("btPrint"));
        if (!print) {
            std::printf("no \"Печать\" button\n");
            return;
        }
        print->click();
        select(TypesBook);
        // Looked up again after switching books rather than reusing the earlier pointer, which
        // belonged to the view of the other book.
        print = m_main.findChild<QPushButton*>(QStringLiteral("btPrint"));
        const Measure measure(m_user);
        print->click();
        measure.line("\"Печать\" of the instrument types (tree export)", records, "records");
    }

    void moveByMenu() {
        QTreeWidgetItem* node = findNode(m_main.catalogue().tree(), QStringLiteral("Тип СИ 849"));
        if (!node)
            return;
        m_main.catalogue().tree()->setCurrentItem(node);
        settle();
        // The first Measure runs from the menu action to the chooser shown; the handler replaces
        // it before returning, so the final line times from the choice to the tree shown.
        std::unique_ptr<Measure> measure = std::make_unique<Measure>(m_user);
        m_user.modalHandlers.push_back([&](QObject* shown) {
            measure->line("move through the menu: chooser shown", 0, "");
            const int result = pickInChooser(QStringLiteral("Тип СИ 2"))(shown);
            measure = std::make_unique<Measure>(m_user);
            return result;
        });
        m_main.catalogue().contextMenuFor(node);
        m_main.catalogue().menu().miMove->trigger();
        settle();
        measure->line("move through the menu: chosen to tree shown", 0, "");
    }

    void deleteMovingChildrenUp() {
        deleteWith(QStringLiteral("Тип СИ 108"), TfrDeleteDlg::MoveUp, "delete moving the children up");
    }

    void deleteWithAllSubordinates() {
        deleteWith(QStringLiteral("Тип СИ 3"), TfrDeleteDlg::DeleteAll, "delete with all subordinates");
    }

    void deleteWith(const QString& caption, int option, const char* what) {
        QTreeWidgetItem* node = findNode(m_main.catalogue().tree(), caption);
        if (!node)
            return;
        // Counts the node itself too, unlike countBelow: a node with 5 descendants gives 6.
        const int records = 1 + countBelow(node);
        m_main.catalogue().tree()->setCurrentItem(node);
        settle();
        std::unique_ptr<Measure> measure = std::make_unique<Measure>(m_user);
        m_user.modalHandlers.push_back([&](QObject* shown) {
            auto* dialog = qobject_cast<TfrDeleteDlg*>(shown);
            measure->line(qPrintable(QString::fromUtf8(what) + QStringLiteral(": dialog shown")), 0, "");
            // option is the id of a button in the dialog's group, here MoveUp or DeleteAll.
            dialog->rGr->button(option)->setChecked(true);
            measure = std::make_unique<Measure>(m_user);
            dialog->BitBtn3->click();
            return dialog->result();
        });
        m_main.catalogue().contextMenuFor(node);
        m_main.catalogue().menu().miDelete->trigger();
        settle();
        measure->line(qPrintable(QString::fromUtf8(what) + QStringLiteral(": applied to tree shown")),
                      records, "records");
    }

    void select(const QString& caption) {
        // A missing caption leaves the current node as it was.
        if (QTreeWidgetItem* node = findNode(m_main.catalogue().tree(), caption)) {
            m_main.catalogue().tree()->setCurrentItem(node);
            settle();
        }
    }

    TBenchUser m_user;
    TfPasswordDlg m_password;
    TfrMain m_main;
    std::unique_ptr<TSecurityAdministration> m_security;
    std::unique_ptr<TReportsWindows> m_reports;
    int m_rightsRows = 0;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowsBench bench;
    // An unset or non-numeric BENCH_RECORDS reads as 0, which is then printed as the record count.
    bench.run(qEnvironmentVariableIntValue("BENCH_RECORDS"));
    return 0;
}
