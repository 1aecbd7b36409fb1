#include "WorkstationTest.h"

#include "TDbUtilsClass.h"
#include "TLogin.h"
#include "TProviderConnection.h"
#include "TdmDataBase.h"
#include "TfrATypes.h"

#include <QFileDialog>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTreeWidget>

void WorkstationTest::SetUp() {
    DbTest::SetUp();
    // A failed DbTest::SetUp leaves no database, so nothing here is configured.
    if (HasFatalFailure())
        return;
    // The working folder moves into the test's temporary folder, so logs land there.
    QDir::setCurrent(m_folder.path());
    settings.setUser("server", QString("127.0.0.1,%1").arg(server().port));
    settings.setUser("dbname", databaseName());
    settings.setUser("provider", "PostgreSQL");
    settings.setUser("path", installation() + "/");
    // Clears any dialect left by an earlier test and installs a fresh, unopened connection.
    TDbUtilsClass::setInstance(nullptr);
    TdmDataBase::instance().setConnection(std::make_unique<TProviderConnection>());
}

void WorkstationTest::TearDown() {
    // Window first, then logout, dialect and connection, and the database last, so the window is
    // gone before what it was built on.
    window.reset();
    TLogin::Logout();
    TDbUtilsClass::setInstance(nullptr);
    TdmDataBase::instance().setConnection(nullptr);
    DbTest::TearDown();
}

QString WorkstationTest::installation() const {
    return QStringLiteral(VANTOREL_INSTALLATION_DIR);
}

TfrMain& WorkstationTest::start(const QString& user, const QString& password) {
    // The password dialog is shared with the window. User and password go in as arguments, for
    // example -Uivanov and -Pivanov.
    window = std::make_unique<TfrMain>(dialog, QStringList{"-U" + user, "-P" + password});
    window->FormShow();
    return *window;
}

QTreeWidgetItem* WorkstationTest::node(const QString& caption) const {
    const auto found = window->catalogue().tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QVariant WorkstationTest::value(const QString& sql) {
    QSqlQuery q(db());
    // Errors are not checked: a failed query or no row gives an invalid QVariant.
    q.exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

std::function<int(QObject*)> WorkstationTest::pickInChooser(const QString& caption) {
    // A window that is not a chooser is reported and rejected. A missing caption is reported, but
    // OK is still pressed, and the chooser's own result is returned.
    return [caption](QObject* shown) {
        auto* chooser = qobject_cast<TfrATypes*>(shown);
        EXPECT_NE(chooser, nullptr);
        if (!chooser)
            return int(QDialog::Rejected);
        const auto found = chooser->TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(found.isEmpty()) << caption.toStdString();
        if (!found.isEmpty())
            chooser->TreeView1->setCurrentItem(found.first());
        chooser->BitBtn1->click();
        return chooser->result();
    };
}

std::function<int(QObject*)> WorkstationTest::chooseFile(const QString& path) {
    return [path](QObject* shown) {
        // The dialog is not run: the path is selected and Accepted is returned at once, and
        // callers read the selection.
        auto* dialog = qobject_cast<QFileDialog*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->selectFile(path);
        return int(QDialog::Accepted);
    };
}

void WorkstationTest::settle() {
    // Events, then deferred deletes, then events again, so deleteLater objects are destroyed and
    // anything posted during their deletion is handled as well.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void WorkstationTest::press(TDBNavigator::Button button) {
    // With no view open, the report lists every message the scripted user saw.
    ASSERT_NE(window->bookView().navigator(), nullptr)
        << "no view is open: " << ui.texts().join('\n').toStdString();
    QToolButton* b = window->bookView().navigator()->button(button);
    // A hidden or disabled button fails the test instead of being clicked.
    ASSERT_TRUE(!b->isHidden() && b->isEnabled()) << "navigator button " << int(button);
    b->click();
    settle();
}

void WorkstationTest::select(const QString& caption) {
    QTreeWidgetItem* n = node(caption);
    ASSERT_NE(n, nullptr) << caption.toStdString();
    window->catalogue().tree()->setCurrentItem(n);
    settle();
}

std::unique_ptr<TDbConnection> WorkstationTest::secondWorkstation(const QString& user,
                                                                  const QString& password) {
    auto connection = std::make_unique<TProviderConnection>();
    // Uses the program's current connection string, so it reaches the same database signed in as
    // another user.
    connection->setConnectionString(TDbUtilsClass::connectionString());
    connection->setLogin(user, password);
    connection->open();
    return connection;
}
