/*
 * Runs the administrator's main window: the catalogue tree and the book view side by side in a
 * splitter, a menu bar, a session label in the status bar, and a help window shared by every
 * window. The first show defers FormShow to the event loop, where the login runs and then the
 * session and the catalogue are loaded. A declined login closes without a question; a failure
 * marks the window fatal and closes it. Closing saves the view's layout, settles any pending edit,
 * asks for confirmation, then saves the placement and logs out. Other windows reach the catalogue
 * and the book view through the few public calls.
 */
#include "TfrMain.h"

#include "EOrtaException.h"
#include "FileLookup.h"
#include "OrtaUtils.h"
#include "TBookView.h"
#include "TCatalogueTree.h"
#include "TConnectionString.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "THelpKeyFilter.h"
#include "THelpWindow.h"
#include "TLogin.h"
#include "TUser.h"
#include "TWindowPlacement.h"
#include "TfPasswordDlg.h"
#include "TfrATypes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kCaption = QStringLiteral("\"ВЕСТАР\" АРМ Администратора");

// The pages beside the program, else those of the installation folder.
QString helpFolder(const QString& installation) {
    // A "help" folder next to the executable wins; otherwise the installation path plus "help" is
    // resolved.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
    return QDir(besideProgram).exists() ? besideProgram : resolvePath(installation + QStringLiteral("help"));
}

} // namespace

TfrMain::TfrMain(TfPasswordDlg& passwordDialog, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), m_passwordDialog(passwordDialog), m_arguments(arguments) {
    setObjectName(QStringLiteral("frMain"));
    setWindowTitle(kCaption);
    resize(1100, 720);

    // The catalogue takes the chooser by reference and the book view takes the catalogue, so these
    // three must be created in this order.
    m_nodeChooser = new TfrATypes(this);
    m_catalogue = new TCatalogueTree(*m_nodeChooser, this);
    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("splitter"));
    m_bookView = new TBookView(*m_catalogue, splitter);
    splitter->addWidget(m_catalogue->tree());
    splitter->addWidget(m_bookView);
    // Only the book view grows on resize; 330 + 770 fill the initial width of 1100.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({330, 770});
    setCentralWidget(splitter);
    buildMenus();
    // The help key works in every window.
    m_helpKeys = new THelpKeyFilter([this] { showHelp(helpTopic(QApplication::activeWindow())); }, this);
}

TfrMain::~TfrMain() {
    delete m_helpKeys;
    // The view follows the catalogue's selection: it goes first, then the catalogue clears its nodes.
    delete m_bookView;
    delete m_catalogue;
}

void TfrMain::buildMenus() {
    // Sets the object name and returns the same pointer, so each action or menu is named where it
    // is created.
    auto name = [](auto* object, const char* objectName) {
        object->setObjectName(QString::fromLatin1(objectName));
        return object;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    m_menus.miExit = name(file->addAction(QStringLiteral("Выход")), "miExit");
    connect(m_menus.miExit, &QAction::triggered, this, &QWidget::close);
    m_menus.N3 = name(menuBar()->addAction(QStringLiteral("Настройки")), "N3");
    m_menus.N7 = name(menuBar()->addMenu(QStringLiteral("Контроль доступа")), "N7");
    m_menus.actRoles = name(m_menus.N7->addAction(QStringLiteral("Роли")), "actRoles");
    m_menus.actUsers = name(m_menus.N7->addAction(QStringLiteral("Пользователи")), "actUsers");
    m_menus.actRightsReports =
        name(m_menus.N7->addAction(QStringLiteral("Отчеты о правах пользователя...")), "actRightsReports");
    // The access-control entries start disabled; showSession enables them after login for a user
    // who may work with permissions.
    m_menus.N7->menuAction()->setEnabled(false);
    m_menus.actRoles->setEnabled(false);
    m_menus.actUsers->setEnabled(false);
    QMenu* help = name(menuBar()->addMenu(QStringLiteral("Помощь")), "N4");
    QAction* contents = name(help->addAction(QStringLiteral("Содержание  F1")), "N6");
    connect(contents, &QAction::triggered, this, [this] { showHelp(QString()); });
    m_menus.N5 = name(help->addAction(QStringLiteral("О программе")), "N5");
}

// ---- show and close ----

void TfrMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The login runs from a zero-delay timer, after the window is on screen. m_shownOnce, checked
    // here and in FormShow, keeps later shows from running it again.
    if (!m_shownOnce)
        QTimer::singleShot(0, this, &TfrMain::FormShow);
}

void TfrMain::FormShow() {
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    try {
        if (!TLogin::RunLogin(m_passwordDialog, m_arguments)) {
            // closeWithoutQuestion sets m_terminating, so closeEvent skips the pending-edit check
            // and the confirmation.
            closeWithoutQuestion();
            return;
        }
    } catch (const std::exception& e) {
        TLogin::FatalError(QStringLiteral("TfrMain.FormShow"), QStringLiteral("activateSession"), e);
        // m_fatal likewise lets closeEvent skip both questions, and failedFatally reports the
        // failure to the caller.
        m_fatal = true;
        close();
        return;
    }
    showSession();
    try {
        LoadTree();
    } catch (const std::exception& e) {
        TLogin::FatalError(QStringLiteral("TfrMain.FormShow"), QStringLiteral("loadTreeData"), e);
        m_fatal = true;
        close();
    }
}

void TfrMain::LoadTree() {
    m_catalogue->LoadTree(installPath());
}

void TfrMain::showSession() {
    // The placement is restored under the window's object name, the same key that closeEvent saves
    // it under.
    TWindowPlacement::restore(objectName(), this, findChild<QSplitter*>(QStringLiteral("splitter")));
    const TConnectionString connection = TConnectionString::parse(TDbUtilsClass::connectionString());
    TUser* user = TUser::current();
    // Roles and users are kept by those who may work with permissions; others never reach them.
    const bool mayAdminister =
        user && (user->IsAdmin ||
                 user->HasStaticPermission(QStringLiteral("Работа с разрешениями"), QStringLiteral("read")));
    m_menus.N7->menuAction()->setEnabled(mayAdminister);
    m_menus.actRoles->setEnabled(mayAdminister);
    m_menus.actUsers->setEnabled(mayAdminister);
    QString who = user ? user->UserName : QString();
    // A user name U with surname S is shown as "U (S)"; with no surname, as U alone. With no user,
    // the name is empty and the access menu stays disabled.
    if (user && !user->UserSurname.isEmpty())
        who += QStringLiteral(" (") + user->UserSurname + QLatin1Char(')');
    auto* session = new QLabel(QStringLiteral("Пользователь: %1    Сервер: %2    База данных: %3")
                                   .arg(who, connection.host(), connection.database),
                               this);
    session->setObjectName(QStringLiteral("lbSession"));
    statusBar()->addPermanentWidget(session);
}

void TfrMain::closeWithoutQuestion() {
    m_terminating = true;
    close();
}

void TfrMain::closeEvent(QCloseEvent* event) {
    // The layout is saved first, so it is kept even when the close is then refused.
    m_bookView->saveLayout();
    // A pending edit that the view cannot resolve keeps the window open. Both this check and the
    // question below are skipped when terminating or after a fatal error.
    if (!m_terminating && !m_fatal && !m_bookView->resolvePendingEdit()) {
        event->ignore();
        return;
    }
    if (!m_terminating && !m_fatal &&
        questionBox(QStringLiteral("Завершить работу с программой?"), TMsgButtons::OkCancel) !=
            TMsgResult::Ok) {
        event->ignore();
        return;
    }
    m_catalogue->tree()->setFocus();
    TWindowPlacement::save(objectName(), this, findChild<QSplitter*>(QStringLiteral("splitter")));
    TLogin::Logout();
    event->accept();
}

// ---- what the other windows call ----

void TfrMain::UpdateTreeAfterSave(int mode, QTreeWidgetItem* node) {
    m_catalogue->UpdateTreeAfterSave(mode, node, m_bookView->records(), m_bookView->showsSubordinates());
}

void TfrMain::ReloadPermittedBranches() {
    m_catalogue->reloadPermittedBranches();
    // The book is reopened only when the tree has a current item.
    if (m_catalogue->tree()->currentItem())
        m_bookView->OpenSelectedBook();
}

QTreeWidgetItem* TfrMain::currentNode() const {
    return m_catalogue->shownNode();
}

TMemoryData& TfrMain::currentRecords() const {
    return m_bookView->records();
}

// ---- help ----

QString TfrMain::helpTopic(const QWidget* activeWindow) const {
    if (!activeWindow)
        return QString();
    if (activeWindow == this) {
        QString table;
        // An EOrtaException leaves the table empty, so the topic becomes "TfrMain_". A book whose
        // main table is T gives "TfrMain_T".
        try {
            const TDbAttrCollection* book = m_catalogue->shownBook();
            table = book ? book->mainTableName() : QString();
        } catch (const EOrtaException&) {
        }
        return QStringLiteral("TfrMain_") + table;
    }
    // For any other window, the topic is its class name.
    return QString::fromLatin1(activeWindow->metaObject()->className());
}

THelpWindow* TfrMain::helpWindow() const {
    return m_help.data();
}

void TfrMain::showHelp(const QString& topic) {
    if (!m_help)
        m_help = new THelpWindow(helpFolder(m_catalogue->installation()), this);
    // While a modal dialog runs only its own windows take input: the help becomes one of them, so
    // that it can be read and used beside the dialog, and goes back to the main window afterwards.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* owner = modal && modal != m_help ? modal : this;
    // setParent is given the current flags, so the help stays a separate window after moving to a
    // new owner.
    if (m_help->parentWidget() != owner)
        m_help->setParent(owner, m_help->windowFlags());
    // An empty topic, from the Contents entry or from no active window, opens the contents page.
    if (topic.isEmpty())
        m_help->showContents();
    else
        m_help->showTopic(topic);
}
