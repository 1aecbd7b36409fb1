/*
 * Shows ten tool buttons built from kButtons, one per Button value in enum order, over a
 * TMemoryData record set. Every press, by mouse or through click(), goes the same way: the
 * optional before-action handler runs first, then act() calls the matching record-set method, then
 * updateEnabled() works out again which buttons may be pressed. The record set's currentChanged,
 * stateChanged and dataReset signals also call updateEnabled, so the buttons follow moves made
 * elsewhere. The Button enum, kButtons and m_buttons share one index, and Button(i) casts depend
 * on that.
 */
#include "TDBNavigator.h"

#include "EAbort.h"
#include "OrtaUtils.h"
#include "TMemoryData.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace {

// One row of the button table: the object name, which buttonByName matches and each button takes
// as its objectName, then the tooltip hint, then the glyph shown on the button.
struct ButtonChoice {
    const char* name;
    const char* hint;
    const char* text;
};

// The order must be the Button enum's, because row i becomes Button(i) in the constructor and in
// buttonByName.
const std::array<ButtonChoice, 10> kButtons{{{"nbFirst", "В начало", "|◀"},
                                             {"nbPrior", "Предыдущий", "◀"},
                                             {"nbNext", "Следующий", "▶"},
                                             {"nbLast", "В конец", "▶|"},
                                             {"nbInsert", "Добавить", "+"},
                                             {"nbDelete", "Удалить", "−"},
                                             {"nbEdit", "Редактировать", "✎"},
                                             {"nbPost", "Сохранить", "✓"},
                                             {"nbCancel", "Отменить", "✗"},
                                             {"nbRefresh", "Обновить", "⟳"}}};

} // namespace

TDBNavigator::TDBNavigator(TMemoryData* data, QWidget* parent) : QWidget(parent), m_data(data) {
    setObjectName(QStringLiteral("gridNavigator"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].text));
        b->setToolTip(QString::fromUtf8(kButtons[i].hint));
        b->setMinimumSize(32, 26);
        // The index is captured by value, so each button reports its own Button(i), however late
        // it is clicked.
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    // The stretch after the last button keeps the buttons packed at the left edge.
    layout->addStretch();
    connect(data, &TMemoryData::currentChanged, this, &TDBNavigator::updateEnabled);
    connect(data, &TMemoryData::stateChanged, this, &TDBNavigator::updateEnabled);
    connect(data, &TMemoryData::dataReset, this, &TDBNavigator::updateEnabled);
    // Sets the starting enabled states, since no signal has come from the data yet.
    updateEnabled();
}

TDBNavigator::Buttons TDBNavigator::allButtons() {
    return {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
}

// The loop starts at nbInsert, so the four moving buttons never match. Names are trimmed and
// compared without case: " nbinsert " gives nbInsert. On a failed match, button is left as it was.
bool TDBNavigator::buttonByName(const QString& name, Button& button) {
    // The four moving buttons cannot be hidden.
    for (int i = nbInsert; i <= nbRefresh; ++i) {
        if (name.trimmed().compare(QLatin1String(kButtons[std::size_t(i)].name), Qt::CaseInsensitive) == 0) {
            button = Button(i);
            return true;
        }
    }
    return false;
}

// A button missing from the set is hidden, so an empty set hides all ten.
void TDBNavigator::setVisibleButtons(const Buttons& buttons) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(buttons.count(Button(i)) > 0);
}

// isHidden reports only an explicit hide, so the answer holds even while the navigator itself is
// not on screen yet.
TDBNavigator::Buttons TDBNavigator::visibleButtons() const {
    Buttons shown;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (!m_buttons[i]->isHidden())
            shown.insert(Button(i));
    }
    return shown;
}

void TDBNavigator::click(Button b) {
    // A button may rebuild the view that holds this navigator (the refresh does): the handler runs
    // from a copy, and nothing of the navigator is touched once it is on its way out.
    const QPointer<TDBNavigator> self(this);
    try {
        const BeforeAction before = m_beforeAction;
        // A handler that returns false skips act(), but the buttons are still updated below.
        if (before && !before(b))
            return;
        if (self)
            act(b);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // EAbort ends the press without a message. Any other std::exception is shown, and in both
        // cases the navigator carries on.
        errorBox(failureText(e));
    }
    if (self)
        updateEnabled();
}

void TDBNavigator::act(Button b) {
    // While the record set is inactive, no button does anything.
    if (!m_data->active())
        return;
    switch (b) {
    case nbFirst:
        m_data->first();
        break;
    case nbPrior:
        m_data->prior();
        break;
    case nbNext:
        m_data->next();
        break;
    case nbLast:
        m_data->last();
        break;
    case nbInsert:
        m_data->insert();
        break;
    case nbDelete:
        m_data->deleteRecord();
        break;
    case nbEdit:
        m_data->edit();
        break;
    case nbPost:
        m_data->post();
        break;
    case nbCancel:
        m_data->cancel();
        break;
    // nbRefresh makes no record-set call here.
    case nbRefresh:
        break;
    }
}

// recNo counts from 1. Example: at record 3 of 3, First and Prior are enabled while Next and Last
// are not. On an empty set where recNo is 0 and recordCount is 0, both atFirst and atLast hold, so
// no moving button is enabled. Post and Cancel depend only on editing. Every other button is off
// while a record is being edited.
void TDBNavigator::updateEnabled() {
    const bool active = m_data->active();
    const bool editing = m_data->isEditing();
    const bool empty = m_data->isEmpty();
    const bool atFirst = m_data->recNo() <= 1;
    const bool atLast = m_data->recNo() >= m_data->recordCount();
    button(nbFirst)->setEnabled(active && !editing && !atFirst);
    button(nbPrior)->setEnabled(active && !editing && !atFirst);
    button(nbNext)->setEnabled(active && !editing && !atLast);
    button(nbLast)->setEnabled(active && !editing && !atLast);
    button(nbInsert)->setEnabled(active && !editing);
    button(nbDelete)->setEnabled(active && !editing && !empty);
    button(nbEdit)->setEnabled(active && !editing && !empty);
    button(nbPost)->setEnabled(editing);
    button(nbCancel)->setEnabled(editing);
    button(nbRefresh)->setEnabled(active && !editing);
}
