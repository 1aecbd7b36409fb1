#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

// "Роли пользователя": the program's roles with a tick for each the user belongs to.
class TformUserRoles : public QDialog {
    Q_OBJECT

public:
    explicit TformUserRoles(QWidget* parent = nullptr);

    int Execute(int userId);

    QListWidget* rxUserRoles;
    QCheckBox* chkOnly;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void fillRoles();
    QStringList tickedNames() const;
    void tick(const QStringList& names);
    // Lists every role again with the ticks kept; false (the error shown) when the list did not load.
    bool showAllRoles();
    void chkOnlyClick();
    void btnOkClick();

    int m_userId = -1;
    QString m_userName;
    // The user's roles and tUserRoles rows as read when the dialog opened: a save writes only what
    // the administrator changed, so a failure changes nothing else and another's change stays.
    QStringList m_rolesAtOpen;
    QList<int> m_storedRoleIds;
};
