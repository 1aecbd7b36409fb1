#pragma once

#include <QObject>

class TDBGrid;
class TDBNavigator;

// The keys of a book's grid, each doing what a navigator button does and only while that button
// is shown and enabled (the user's rights and the layout decide): Insert adds a record,
// Ctrl+Delete deletes it, Esc cancels the edit, Enter edits the current cell of the record being
// edited; leaving the edited row (arrow keys, a click on another row) posts it as ✓ does. Lives as
// long as the grid.
class TGridKeys : public QObject {
    Q_OBJECT

public:
    TGridKeys(TDBGrid* grid, TDBNavigator* navigator);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool press(int button);
    bool postBeforeLeaving();

    TDBGrid* m_grid;
    TDBNavigator* m_navigator;
    // Taken while the grid is whole: the grid's destruction still sends events here, when it is no
    // longer a grid to ask.
    const QObject* m_gridObject;
    const QObject* m_viewport;
};
