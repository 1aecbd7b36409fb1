#pragma once

#include "TDBNavigator.h"

#include <QString>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TDBGrid;
class TMemoryData;

// A book's layout file ("DynamicReferenceBooks\Xml\<book>.xml") made into the widgets of the view:
// group boxes, the top, client and bottom panels, buttons, labels, check boxes, the template box,
// the grid and the navigator, at the places and with the names the file gives. What the parts do
// is the view's business: it wires them after the build.
class TBookLayout {
public:
    // Builds the layout of the book named caption into panel, the grid and navigator on records;
    // false when the installation has no layouts or none for this book.
    bool build(const QString& installation, const QString& caption, const QString& table,
               TMemoryData& records, QWidget* panel);

    // The last group box and its parts, where the view places what it adds (the filter frame).
    QGroupBox* viewBox = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    QWidget* top = nullptr;
    TDBGrid* grid = nullptr;
    TDBNavigator* navigator = nullptr;
    QLineEdit* templateEdit = nullptr;
    // The template box's button that asks for a file.
    QAction* chooseTemplate = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* mergeButton = nullptr;
    // The navigator's buttons the layout shows, before the user's rights take theirs away.
    TDBNavigator::Buttons navigatorButtons;
    // The specialised editor the layout names, empty for none.
    QString editorClass;
};
