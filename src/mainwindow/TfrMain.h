#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QTreeWidgetItem;
class TBookView;
class TCatalogueTree;
class THelpKeyFilter;
class THelpWindow;
class TMemoryData;
class TfPasswordDlg;
class TfrATypes;

// "ВЕСТАР" АРМ Администратора: the hub of the workstation. It places the catalogue of reference
// books on the left and the view of the selected book on the right, owns the session, the menus
// and the help, and offers the few operations the other windows call by name.
class TfrMain : public QMainWindow {
    Q_OBJECT

public:
    TfrMain(TfPasswordDlg& passwordDialog, const QStringList& arguments, QWidget* parent = nullptr);
    ~TfrMain() override;

    // The show sequence: login, then the catalogue. Runs once, on the first show.
    void FormShow();
    // Loads the catalogue tree; raises on a missing installation path or description files.
    void LoadTree();

    TCatalogueTree& catalogue() const { return *m_catalogue; }
    TBookView& bookView() const { return *m_bookView; }
    // The shared chooser of a node of a hierarchical book, "frATypes".
    TfrATypes& nodeChooser() const { return *m_nodeChooser; }

    // ---- what the other windows call ----
    // The tree follows a write of the current record: mode 0 changed, 1 added, 2 node deleted.
    void UpdateTreeAfterSave(int mode, QTreeWidgetItem* node);
    // After a change of permissions: the branches that carry them are read again, the view too.
    void ReloadPermittedBranches();
    // The node whose book is shown and its record set.
    QTreeWidgetItem* currentNode() const;
    TMemoryData& currentRecords() const;

    // The menu entries the other windows connect to. "Контроль доступа" and its roles and users are
    // enabled for a user who may work with permissions.
    struct TMenus {
        QAction* miExit = nullptr;
        QAction* N3 = nullptr; // "Настройки"
        QMenu* N7 = nullptr;   // "Контроль доступа"
        QAction* actRoles = nullptr;
        QAction* actUsers = nullptr;
        // The rights reports of the signed-in user (until the users window offers them for anyone).
        QAction* actRightsReports = nullptr;
        QAction* N5 = nullptr; // "О программе"
    };
    const TMenus& menus() const { return m_menus; }

    // The help topic for the window that is active.
    QString helpTopic(const QWidget* activeWindow) const;
    THelpWindow* helpWindow() const;

    // Closes without the question (the user gave up at the login, or only a picture was asked for).
    void closeWithoutQuestion();
    bool terminating() const { return m_terminating; }
    // The start-up failed beyond repair; the window closed.
    bool failedFatally() const { return m_fatal; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // The signed-in session in the status bar; the window where the user left it.
    void showSession();
    void showHelp(const QString& topic);

    TfPasswordDlg& m_passwordDialog;
    QStringList m_arguments;
    TfrATypes* m_nodeChooser;
    TCatalogueTree* m_catalogue;
    TBookView* m_bookView;
    TMenus m_menus;
    // Owned by the main window, or by the modal dialog it was last opened over.
    QPointer<THelpWindow> m_help;
    THelpKeyFilter* m_helpKeys;
    bool m_shownOnce = false;
    bool m_terminating = false;
    bool m_fatal = false;
};
