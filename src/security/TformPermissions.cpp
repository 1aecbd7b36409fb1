/*
 * Shows and edits one role's permissions on three tabs: static program functions, row permissions
 * of books, and table grants on the books of the main window's catalogue. Row permissions are
 * handled by TRowPermissionPage over the caller's TPermissionCollection. EditRolePermissions fills
 * the grids from the server and shows the dialog; nothing is written then. The caller later calls
 * SaveStaticPermissions and SaveBookGrants, which turn the whole grid state into statements for a
 * TStatementSink. Both grids keep action codes in row 0, captions in row 1, keys in column 0 and
 * names in column 1, with checkboxes from row 2 and column 2.
 */
#include "TformPermissions.h"

#include "EDBException.h"
#include "TCatalogueTree.h"
#include "TControlStringgrid.h"
#include "TDbAttrCollection.h"
#include "TDbQuery.h"
#include "TDbUtilsClass.h"
#include "TRowPermissionPage.h"
#include "TSecurityQueries.h"
#include "TStatementSink.h"
#include "TUserInteraction.h"
#include "TfrMain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString NoRights = QStringLiteral("У вас недостаточно прав для выполнения данного действия");

// The statement action of a static action column.
QString statementAction(const QString& code) {
    // Both r and e map to Select, so reading and executing share one grant; only w is Update.
    return code == QStringLiteral("w") ? QStringLiteral("Update") : QStringLiteral("Select");
}

} // namespace

TformPermissions::TformPermissions(TfrMain& mainWindow, QWidget* parent)
    : QDialog(parent), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("formPermissions"));
    setMinimumSize(600, 450);
    resize(820, 560);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    sgStatic = new TControlStringgrid(PageControl);
    sgStatic->setObjectName(QStringLiteral("sgStatic"));
    RowPage = new TRowPermissionPage(PageControl);
    RowPage->setObjectName(QStringLiteral("RowPage"));
    sgBooks = new TControlStringgrid(PageControl);
    sgBooks->setObjectName(QStringLiteral("sgBooks"));
    PageControl->addTab(sgStatic, QStringLiteral(" Разрешения объектов "));
    PageControl->addTab(RowPage, QStringLiteral(" Разрешения справочников "));
    PageControl->addTab(sgBooks, QStringLiteral(" Редактирование справочников "));
    layout->addWidget(PageControl, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("Применить"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &TformPermissions::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TformPermissions::reject);
}

TformPermissions::~TformPermissions() = default;

// Leaves a 2 by 2 grid: row 0 for action codes, and row 1 as the fixed caption row, with the
// corner caption in column 1. Cells are addressed column first.
void TformPermissions::prepareGrid(TControlStringgrid& grid, int nameWidth, const QString& corner) {
    grid.clearContents();
    grid.setFixedRows(1);
    grid.setRowCount(2);
    grid.setColCount(2);
    grid.setColumnWidth(1, nameWidth);
    grid.setCell(1, 1, corner);
    grid.AutoSize = true;
}

// Appends one action column. Its code goes in row 0, which fillStatic, tickStaticGrants and the
// save methods read, and its caption goes in row 1.
void TformPermissions::addActionColumn(TControlStringgrid& grid, const QString& code,
                                       const QString& caption) {
    const int col = grid.colCount();
    grid.setColCount(col + 1);
    grid.setCell(col, 0, code);
    grid.setCell(col, 1, caption);
}

// A key in square brackets names a database role this role may be made a member of, instead of a
// function.
bool TformPermissions::isMembershipRow(const QString& key) {
    return key.contains(QLatin1Char('[')) || key.contains(QLatin1Char(']'));
}

QString TformPermissions::withoutBrackets(QString key) {
    return key.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

// Returns 0 without showing the dialog when the user lacks rights to read StaticPermissions or
// when any filling step throws. The collection is copied to m_undo after RowPage has been filled,
// so a cancel restores it to its state at opening.
int TformPermissions::EditRolePermissions(const QString& shortName, TPermissionCollection* collection) {
    m_roleName = TSecurityQueries::databaseName(shortName);
    setWindowTitle(QStringLiteral("  Разрешения роли - \"") + shortName + QLatin1Char('"'));
    PageControl->setCurrentIndex(0);
    RowPage->Clear();
    m_collection = collection;
    try {
        TBusyCursor busy;
        if (!fillStatic())
            return 0;
        fillBooks();
        RowPage->Fill(collection);
    } catch (const std::exception& e) {
        TUserInteraction::instance().messageBox(QString::fromUtf8(e.what()), TMessageKind::Error,
                                                TMsgButtons::Ok);
        return 0;
    }
    if (collection)
        m_undo.assign(*collection);
    sgStatic->layoutColumns();
    sgBooks->layoutColumns();
    const int result = TUserInteraction::instance().showModal(this);
    // The snapshot is needed only while the dialog is open.
    m_undo.clear();
    return result;
}

bool TformPermissions::fillStatic() {
    prepareGrid(*sgStatic, 200, QStringLiteral(" объект \\ действие"));
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    std::unique_ptr<TDbQuery> functions;
    try {
        // A column-level or server permission refusal ends with a message and false; any other
        // database error propagates.
        functions = db->openQuery(QStringLiteral("select * from StaticPermissions"));
    } catch (const EDBException& e) {
        if (TSecurityQueries::errorHas(e, {QStringLiteral("permission denied on column")}) ||
            db->classifyError(e) == TDbErrorKind::PermissionDenied) {
            TUserInteraction::instance().messageBox(NoRights, TMessageKind::Error, TMsgButtons::Ok);
            return false;
        }
        throw;
    }
    // Each column of StaticPermissions becomes a row. Its name is the function, and its value in
    // the first record is the key, which is empty when the table has no record.
    for (int i = 0; i < functions->fieldCount(); ++i) {
        const int row = sgStatic->rowCount();
        sgStatic->setRowCount(row + 1);
        sgStatic->setCell(0, row, functions->eof() ? QString() : functions->value(i).toString());
        sgStatic->setCell(1, row, functions->field(i).name);
    }
    // Row 1 also becomes fixed once at least one data row exists.
    if (sgStatic->rowCount() > 2)
        sgStatic->setFixedRows(2);
    addActionColumn(*sgStatic, QStringLiteral("r"), QStringLiteral("чтение"));
    addActionColumn(*sgStatic, QStringLiteral("w"), QStringLiteral("изменение"));
    addActionColumn(*sgStatic, QStringLiteral("e"), QStringLiteral("выполнение"));
    const int last = sgStatic->colCount() - 1;
    for (int row = 2; row < sgStatic->rowCount(); ++row) {
        const QString key = sgStatic->cell(0, row);
        // Membership rows get a checkbox in the last column only. It is ticked when this role is
        // already among the bracketed role's members, compared case-insensitively.
        if (isMembershipRow(key)) {
            bool member = false;
            for (const auto& m : TSecurityQueries::roleMembers(withoutBrackets(key)))
                member = member || m.name.compare(m_roleName, Qt::CaseInsensitive) == 0;
            sgStatic->SetCheckBox(last, row, true);
            sgStatic->SetChecked(last, row, member);
            continue;
        }
        // A function gets a checkbox under each action whose code occurs in its key, so key "re"
        // gives reading and executing but no changing.
        for (int col = 2; col <= last; ++col)
            sgStatic->SetCheckBox(col, row, key.contains(sgStatic->cell(col, 0)));
    }
    tickStaticGrants();
    return true;
}

void TformPermissions::tickStaticGrants() {
    const std::unique_ptr<TDbQuery> grants =
        TSecurityQueries::grants(QStringLiteral("StaticPermissions"), m_roleName);
    struct Grant {
        QString protectType, action, column;
    };
    QList<Grant> rows;
    for (; grants && !grants->eof(); grants->next())
        rows.append({grants->value(QStringLiteral("ProtectType")).toString(),
                     grants->value(QStringLiteral("Action")).toString(),
                     grants->value(QStringLiteral("Column")).toString()});
    // For each action column, a grant on (All) or (All+New) ticks every function, and with no
    // grant rows at all every box is cleared.
    for (int col = 2; col < sgStatic->colCount(); ++col) {
        const QString action = statementAction(sgStatic->cell(col, 0));
        const auto granted = [&](const QString& column) {
            return std::any_of(rows.cbegin(), rows.cend(), [&](const Grant& g) {
                return g.protectType.trimmed().compare(QStringLiteral("Grant"), Qt::CaseInsensitive) == 0 &&
                       g.action.compare(action, Qt::CaseInsensitive) == 0 &&
                       g.column.compare(column, Qt::CaseInsensitive) == 0;
            });
        };
        const bool whole = granted(QStringLiteral("(All)")) || granted(QStringLiteral("(All+New)"));
        for (int row = 2; row < sgStatic->rowCount(); ++row) {
            if (isMembershipRow(sgStatic->cell(0, row)) || !sgStatic->HasCheckBox(col, row))
                continue;
            if (rows.isEmpty() || whole) {
                sgStatic->SetChecked(col, row, whole);
                continue;
            }
            const QString name = sgStatic->cell(1, row);
            // Otherwise the first grant row for this action and function decides: the box is
            // ticked only if that row's trimmed protection type is exactly Grant, so any other
            // type on the first row leaves it unticked. Function names match case-sensitively
            // here.
            const auto first = std::find_if(rows.cbegin(), rows.cend(), [&](const Grant& g) {
                return g.action.compare(action, Qt::CaseInsensitive) == 0 && g.column == name;
            });
            sgStatic->SetChecked(
                col, row, first != rows.cend() && first->protectType.trimmed() == QStringLiteral("Grant"));
        }
    }
}

void TformPermissions::fillBooks() {
    prepareGrid(*sgBooks, 250, QStringLiteral(" справочник \\ действие"));
    addActionColumn(*sgBooks, QStringLiteral("UPDATE"), QStringLiteral("изменение"));
    addActionColumn(*sgBooks, QStringLiteral("INSERT"), QStringLiteral("добавление"));
    addActionColumn(*sgBooks, QStringLiteral("DELETE"), QStringLiteral("удаление"));
    // Books at the top and in groups; records below a book are not catalogue nodes.
    std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* node) {
        const TDbAttrCollection* book = m_mainWindow.catalogue().NodeBook(node);
        const QString table = book ? book->mainTableName() : QString();
        // The first node whose book has a non-empty main table becomes a row, and its children are
        // not visited.
        if (!table.isEmpty()) {
            const int row = sgBooks->rowCount();
            sgBooks->setRowCount(row + 1);
            sgBooks->setCell(0, row, table);
            sgBooks->setCell(1, row, node->text(0));
            for (int col = 2; col < sgBooks->colCount(); ++col)
                sgBooks->SetCheckBox(col, row, true);
            return;
        }
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i));
    };
    QTreeWidget* tree = m_mainWindow.catalogue().tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i));
    if (sgBooks->rowCount() > 2)
        sgBooks->setFixedRows(2);
    // One grants query runs per book. Each column rescans it from the first record and is ticked
    // when any row grants that action, matched case-insensitively, with a protection type of
    // exactly Grant.
    for (int row = 2; row < sgBooks->rowCount(); ++row) {
        const std::unique_ptr<TDbQuery> grants = TSecurityQueries::grants(sgBooks->cell(0, row), m_roleName);
        for (int col = 2; col < sgBooks->colCount(); ++col) {
            bool granted = false;
            for (grants ? grants->first() : void(); grants && !grants->eof(); grants->next()) {
                granted = granted || (grants->value(QStringLiteral("ProtectType")).toString().trimmed() ==
                                          QStringLiteral("Grant") &&
                                      grants->value(QStringLiteral("Action"))
                                              .toString()
                                              .compare(sgBooks->cell(col, 0), Qt::CaseInsensitive) == 0);
            }
            sgBooks->SetChecked(col, row, granted);
        }
    }
}

// Writes a statement for every membership row and every checkbox, ticked or not, so the grid's
// whole state is sent rather than a difference. A rights refusal matching one of the listed
// messages shows NoRights and returns false; other errors propagate to the caller.
bool TformPermissions::SaveStaticPermissions(TStatementSink& sink) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    try {
        for (int row = 2; row < sgStatic->rowCount(); ++row) {
            const QString key = sgStatic->cell(0, row);
            if (key.contains(QLatin1Char('[')) && key.contains(QLatin1Char(']'))) {
                const bool member = sgStatic->IsChecked(sgStatic->colCount() - 1, row);
                sink.call(member ? QStringLiteral("sp_addrolemember") : QStringLiteral("sp_droprolemember"),
                          {{"rolename", withoutBrackets(key)}, {"membername", m_roleName}});
                continue;
            }
            for (int col = 2; col < sgStatic->colCount(); ++col) {
                if (!sgStatic->HasCheckBox(col, row))
                    continue;
                // permissionStatement gets the tick state, the statement action, the function as
                // the column, and the role.
                sink.write(db->permissionStatement(
                    sgStatic->IsChecked(col, row), statementAction(sgStatic->cell(col, 0)),
                    QStringLiteral("StaticPermissions"), sgStatic->cell(1, row), m_roleName));
            }
        }
    } catch (const std::exception& e) {
        if (!TSecurityQueries::errorHas(
                e, {QStringLiteral("Grantor does not have GRANT permission"),
                    QStringLiteral("User does not have permission to perform this action"),
                    QStringLiteral("permission denied")}))
            throw;
        TUserInteraction::instance().messageBox(NoRights, TMessageKind::Error, TMsgButtons::Ok);
        return false;
    }
    return true;
}

// Every book row and action gets a statement from its tick state, on the whole table with no
// column; the method always returns true.
bool TformPermissions::SaveBookGrants(TStatementSink& sink) {
    TDbUtilsClass* db = TDbUtilsClass::getInstance();
    for (int row = 2; row < sgBooks->rowCount(); ++row) {
        for (int col = 2; col < sgBooks->colCount(); ++col)
            sink.write(db->permissionStatement(sgBooks->IsChecked(col, row), sgBooks->cell(col, 0),
                                               sgBooks->cell(0, row), QString(), m_roleName));
    }
    return true;
}

// The row page is applied before closing; the grids need no step, as the caller reads them
// directly.
void TformPermissions::BtnOkClick() {
    RowPage->Apply();
    accept();
}

// Restores the collection from m_undo, undoing the changes RowPage made to it while the dialog was
// open.
void TformPermissions::reject() {
    // Esc and the window's close button cancel too.
    if (m_collection)
        m_collection->assign(m_undo);
    QDialog::reject();
}
