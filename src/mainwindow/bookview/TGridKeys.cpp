/*
 * Event filter on a book grid and its viewport that turns keys and row-changing clicks into
 * navigator presses through press(). Because the grid is its QObject parent, it is deleted
 * together with the grid.
 */
#include "TGridKeys.h"

#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TMemoryData.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

TGridKeys::TGridKeys(TDBGrid* grid, TDBNavigator* navigator)
    : QObject(grid), m_grid(grid), m_navigator(navigator), m_gridObject(grid), m_viewport(grid->viewport()) {
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

// The data-grid habit: leaving the edited row posts it, as ✓ does; a post that is refused keeps
// the row (the user has been told why). True when the row may be left.
bool TGridKeys::postBeforeLeaving() {
    // Not editing: the row may be left without posting anything.
    if (!m_grid->data()->isEditing())
        return true;
    // If Post is hidden or disabled, the row cannot be posted, so the user stays on it.
    if (!press(TDBNavigator::nbPost))
        return false;
    // click() catches any failure of the post, so a refused post shows up only as the record still
    // being edited.
    return !m_grid->data()->isEditing();
}

bool TGridKeys::press(int button) {
    QToolButton* b = m_navigator->button(TDBNavigator::Button(button));
    // Only a shown and enabled button may be pressed, so the keys obey the same layout and state
    // as the buttons.
    if (b->isHidden() || !b->isEnabled())
        return false;
    m_navigator->click(TDBNavigator::Button(button));
    return true;
}

bool TGridKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex at = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // recNo counts from 1 and rows from 0, so recNo 3 is row 2. Returning true swallows the
        // click when posting is refused.
        const bool otherRow = at.isValid() && at.row() != m_grid->data()->recNo() - 1;
        return otherRow && !postBeforeLeaving();
    }
    if (watched != m_gridObject || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const TMemoryData* data = m_grid->data();
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // When no record is being edited, the moving keys pass straight to the grid.
        return data->isEditing() && !postBeforeLeaving();
    case Qt::Key_Insert:
        return key->modifiers() == Qt::NoModifier && press(TDBNavigator::nbInsert);
    case Qt::Key_Delete:
        // Only exactly Ctrl+Delete deletes. A plain Delete goes on to the grid.
        return key->modifiers() == Qt::ControlModifier && press(TDBNavigator::nbDelete);
    case Qt::Key_Escape:
        // While a cell editor is open, Esc is left to that editor, so it closes the cell without
        // cancelling the record.
        return data->isEditing() && !m_grid->isEditingCell() && press(TDBNavigator::nbCancel);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the current cell only in a record under edit with no cell editor already
        // open.
        if (!data->isEditing() || m_grid->isEditingCell())
            return false;
        m_grid->edit(m_grid->currentIndex());
        return true;
    default:
        return false;
    }
}
