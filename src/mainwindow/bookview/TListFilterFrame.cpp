/*
 * Base frame of the list filters: radio options in a group box plus an apply button. Subclasses
 * supply the titles and condition(). A click runs beforeApply, then hands condition(chosen()) to
 * the callback given with InitFilter.
 */
#include "TListFilterFrame.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

TListFilterFrame::TListFilterFrame(const QString& title, const QStringList& options, int initial,
                                   QWidget* parent)
    : QFrame(parent) {
    rdgrpStatus = new QGroupBox(title, this);
    rdgrpStatus->setObjectName(QStringLiteral("rdgrpStatus"));
    m_options = new QButtonGroup(this);
    auto* optionsLayout = new QHBoxLayout(rdgrpStatus);
    // Each radio button's id is its position in options, so a subclass's Option values must follow
    // the list order.
    for (int i = 0; i < options.size(); ++i) {
        auto* option = new QRadioButton(options.at(i), rdgrpStatus);
        m_options->addButton(option, i);
        optionsLayout->addWidget(option);
    }
    btApplyFilter = new QPushButton(QStringLiteral("Применить фильтр"), this);
    btApplyFilter->setObjectName(QStringLiteral("btApplyFilter"));
    // The button stays disabled until InitFilter gives a non-empty callback.
    btApplyFilter->setEnabled(false);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(rdgrpStatus, 1);
    layout->addWidget(btApplyFilter);
    // If initial matches no button, button() yields null and nothing is checked.
    choose(initial);
    connect(btApplyFilter, &QPushButton::clicked, this, &TListFilterFrame::btApplyFilterClick);
}

void TListFilterFrame::InitFilter(Callback callback, QWidget* mainWindow) {
    m_callback = std::move(callback);
    m_mainWindow = mainWindow;
    btApplyFilter->setEnabled(bool(m_callback));
}

void TListFilterFrame::choose(int option) {
    if (QAbstractButton* b = m_options->button(option))
        b->setChecked(true);
}

int TListFilterFrame::chosen() const {
    // Returns -1 while no option is checked.
    return m_options->checkedId();
}

void TListFilterFrame::btApplyFilterClick() {
    // beforeApply runs even when no callback has been set.
    if (beforeApply)
        beforeApply();
    if (!m_callback)
        return;
    const QString text = condition(chosen());
    // Only a null text stops the handover. An empty but non-null condition is still passed on.
    if (!text.isNull())
        m_callback(m_mainWindow, this, text);
}
