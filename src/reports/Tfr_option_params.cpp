/*
 * Merges two optional parameters. Execute fills both combo boxes with the rows of optnl_parameters
 * over a connection kept only while the window is open. btn1Click then moves every passport value
 * of the removed parameter to the main one and deletes the removed row. The two statements run in
 * one transaction on a connection of their own, and the window closes only after they commit.
 */
#include "Tfr_option_params.h"

#include "EOrtaException.h"
#include "OrtaUtils.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TOwnConnection.h"
#include "TUserInteraction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

Tfr_option_params::Tfr_option_params(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fr_option_params"));
    setWindowTitle(QStringLiteral("Обьединение параметров"));
    auto* layout = new QGridLayout(this);
    auto* lbl3 = new QLabel(
        QStringLiteral("Выберите параметры которые необходимо обьеденить. (2й параметр будет удален)"), this);
    lbl3->setWordWrap(true);
    layout->addWidget(lbl3, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Основной параметр"), this), 1, 0);
    DBParams1 = new QComboBox(this);
    DBParams1->setObjectName(QStringLiteral("DBParams1"));
    layout->addWidget(DBParams1, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Удаляемый параметр"), this), 2, 0);
    DBParams2 = new QComboBox(this);
    DBParams2->setObjectName(QStringLiteral("DBParams2"));
    layout->addWidget(DBParams2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btn1 = new QPushButton(QStringLiteral("Обьеденить"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn2 = new QPushButton(QStringLiteral("Отмена"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    resize(460, 160);
    connect(btn1, &QPushButton::clicked, this, &Tfr_option_params::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfr_option_params::~Tfr_option_params() = default;

int Tfr_option_params::Execute() {
    DBParams1->clear();
    DBParams2->clear();
    // The list connection lives in m_listConnection until the modal window closes, then is
    // released.
    m_listConnection = TOwnConnection::open();
    std::unique_ptr<TDbQuery> qry1 =
        m_listConnection->openQuery(QStringLiteral("Select * from optnl_parameters\r\norder by 1\r\n"));
    const int id = qry1->fieldIndex(QStringLiteral("optyp_id"));
    const int name = qry1->fieldIndex(QStringLiteral("optyp_name"));
    for (; !qry1->eof(); qry1->next()) {
        // Both boxes get the same list, with the id as item data for btn1Click.
        DBParams1->addItem(qry1->value(name).toString(), qry1->value(id));
        DBParams2->addItem(qry1->value(name).toString(), qry1->value(id));
    }
    // No item is preselected, so the user must pick both; btn1Click rejects an index of -1.
    DBParams1->setCurrentIndex(-1);
    DBParams2->setCurrentIndex(-1);
    const int result = TUserInteraction::instance().showModal(this);
    m_listConnection.reset();
    return result;
}

void Tfr_option_params::btn1Click() {
    if (DBParams1->currentIndex() < 0 || DBParams2->currentIndex() < 0) {
        errorBox(QStringLiteral("Выберите основной и удаляемый параметры."));
        return;
    }
    // The ids are compared and put into the statements as decimal text: main 3 and removed 7 move
    // the rows with optyp_id=7 to 3 and then delete parameter 7.
    const QString main = QString::number(DBParams1->currentData().toInt());
    const QString removed = QString::number(DBParams2->currentData().toInt());
    // Merged into itself, the parameter would lose every passport's value.
    if (main == removed) {
        errorBox(QStringLiteral("Основной и удаляемый параметры совпадают."));
        return;
    }
    // The removed parameter is gone for good: its values move and it is deleted.
    if (questionBox(QStringLiteral("Значения параметра \"") + DBParams2->currentText() +
                        QStringLiteral("\" перейдут к параметру \"") + DBParams1->currentText() +
                        QStringLiteral("\", а сам параметр \"") + DBParams2->currentText() +
                        QStringLiteral("\" будет удалён. Объединить параметры?"),
                    TMsgButtons::OkCancel) != TMsgResult::Ok)
        return;
    std::unique_ptr<TDbConnection> connection;
    try {
        // A fresh connection is opened for the write, separate from the one that filled the lists.
        connection = TOwnConnection::open();
    } catch (const std::exception& e) {
        errorBoxWith(QStringLiteral("Параметры не объединены: нет соединения с базой данных."), e);
        return;
    }
    // Both statements or neither: the references must not move to a parameter while the old one stays.
    connection->beginTransaction();
    try {
        connection->execute(QStringLiteral("Update passport_optnl_parameters set optyp_id= ") + main +
                            QStringLiteral(" where  optyp_id=") + removed);
        // The order matters: values are moved first, then the parameter row, no longer referenced,
        // is deleted.
        connection->execute(QStringLiteral("Delete from optnl_parameters where optyp_id=") + removed);
        connection->commit();
    } catch (const std::exception& e) {
        // Rollback is tried only while a transaction is still open; the window then stays open for
        // another choice.
        if (connection->inTransaction())
            connection->rollback();
        errorBoxWith(QStringLiteral("Параметры не объединены: ничего не изменено."), e);
        return;
    }
    // Accepted only after the commit, so Execute returns Accepted only for a completed merge.
    accept();
}
