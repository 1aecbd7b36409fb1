/*
 * Reads a book's XML layout file and turns its ctrl elements, in file order, into Qt widgets
 * inside a given panel, then keeps the parts the view needs in TBookLayout's public fields. A
 * group box element starts a fresh LayoutParts, so each later panel, button, label, check box,
 * template box, grid and navigator attaches to the most recent group, and controls before the
 * first group are dropped. The grid needs a client panel and the navigator a bottom panel made
 * earlier in the file, so element order in the file matters. A second pass over added_ctrl
 * elements picks the specialised editor name.
 */
#include "TBookLayout.h"

#include "FileLookup.h"
#include "OrtaUtils.h"
#include "TDBGrid.h"
#include "TXmlDocument.h"
#include "TextHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The n-th attribute of a layout element (1-based), empty when it has fewer.
QString attributeAt(const TXmlElement& element, int n) {
    // Attributes are read by position, not by name. For an element with 3 attributes, n = 3 gives
    // the third value and n = 4 gives an empty string.
    return n <= element.attributes.size() ? element.attributes.at(n - 1).second : QString();
}

// Attributes 4 to 7 are read as left, top, width and height, in QRect's own argument order, and
// are converted through strToInt.
QRect boundsOf(const TXmlElement& element) {
    return QRect(strToInt(attributeAt(element, 4)), strToInt(attributeAt(element, 5)),
                 strToInt(attributeAt(element, 6)), strToInt(attributeAt(element, 7)));
}

// The parts while a layout is read: each group box and panel made last is the current one.
struct LayoutParts {
    // Reset to all null each time a group box starts, so a panel from an earlier group is never
    // reused by a later one.
    QGroupBox* group = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    QWidget* top = nullptr;
    QWidget* client = nullptr;
    QWidget* bottom = nullptr;
};

// The panel is parented to the current group box but not placed in any layout; the caller decides
// where it goes.
QWidget* makePanel(LayoutParts& parts, const QString& name) {
    auto* panel = new QWidget(parts.group);
    panel->setObjectName(name);
    return panel;
}

// The navigator's buttons less those the element's excludeButtons names.
TDBNavigator::Buttons shownButtons(const TXmlElement& element) {
    // Starts from the full set, so a layout without the attribute shows every button.
    TDBNavigator::Buttons buttons = TDBNavigator::allButtons();
    // Only the tenth attribute is checked, and only when its name is excludeButtons in any letter
    // case; the attribute at any other position is ignored.
    if (element.attributes.size() >= 10 &&
        element.attributes.at(9).first.compare(QLatin1String("excludeButtons"), Qt::CaseInsensitive) == 0) {
        // Comma-separated names; a name that buttonByName does not recognise removes nothing.
        for (const QString& excluded : element.attributes.at(9).second.split(QLatin1Char(','))) {
            TDBNavigator::Button b;
            if (TDBNavigator::buttonByName(excluded, b))
                buttons.erase(b);
        }
    }
    return buttons;
}

// The specialised editor named by a layout's added_ctrl; empty for an unknown name.
QString editorByName(const QString& name) {
    // The match is case-insensitive but the result is the registry's spelling: a layout naming
    // FRTARIFF yields frTariff.
    static const QStringList registry{"frMiType",     "frMsrUnit",       "frBlockType", "frModuleType",
                                      "frMoveStates", "frIntervalCycle", "frVrfOrg",    "frTariff",
                                      "frEmployees",  "frCUSTOMER",      "frDEVICE"};
    for (const QString& entry : registry) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

bool TBookLayout::build(const QString& installation, const QString& caption, const QString& table,
                        TMemoryData& records, QWidget* panel) {
    // The whole build is refused when the layouts folder is missing or holds no .xml file, before
    // the book's own file is looked for.
    const QDir layouts(resolvePath(installation + QStringLiteral("DynamicReferenceBooks\\Xml\\")));
    if (!layouts.exists() ||
        layouts.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files).isEmpty())
        return false;
    TXmlDocument layout;
    // The file name is the caption with .xml appended, so each caption needs its own file; a read
    // failure also makes build return false.
    if (!TXmlDocument::read(installation + QStringLiteral("DynamicReferenceBooks\\Xml\\") + caption +
                                QStringLiteral(".xml"),
                            layout))
        return false;

    // Holds the current group and its panels across iterations; the later fields depend on the
    // group being set first.
    LayoutParts parts;
    for (const TXmlElement& element : layout.children) {
        if (element.name != QLatin1String("ctrl"))
            continue;
        // Positions 1 to 3 are name, class and caption; bounds follow at 4 to 7.
        const QString name = attributeAt(element, 1);
        const QString kind = attributeAt(element, 2);
        const QString text = attributeAt(element, 3);
        if (sameText(kind, QStringLiteral("TGroupBox"))) {
            // These two group boxes are skipped entirely, and parts is left unchanged, so their
            // child controls land in the previous group, if there is one.
            if (name == QLatin1String("gbTechName") || name == QLatin1String("gbPspName"))
                continue;
            // A new group forgets the previous group's panels, so a top, client or bottom panel is
            // only ever used inside its own group.
            parts = LayoutParts{};
            parts.group = new QGroupBox(text, panel);
            parts.group->setObjectName(name);
            parts.groupLayout = new QVBoxLayout(parts.group);
            parts.groupLayout->setContentsMargins(4, 4, 4, 4);
            // The panel passed in must already have a layout; each group box is appended below the
            // previous ones.
            panel->layout()->addWidget(parts.group);
            // Overwritten by every group, so the view gets the last one.
            viewBox = parts.group;
            continue;
        }
        if (!parts.group)
            continue; // a control before any group box has no place
        if (sameText(kind, QStringLiteral("TPanel"))) {
            if (name == QLatin1String("dfPanelTop")) {
                parts.top = makePanel(parts, name);
                // Only the height comes from the file and it is fixed; a negative height in the
                // file is clamped to 0.
                parts.top->setFixedHeight(std::max(boundsOf(element).height(), 0));
                // Index 0 keeps the top panel above the client and bottom panels whatever order
                // they appear in the file.
                parts.groupLayout->insertWidget(0, parts.top);
            } else if (name == QLatin1String("dfPanelClient")) {
                parts.client = makePanel(parts, name);
                auto* clientLayout = new QVBoxLayout(parts.client);
                clientLayout->setContentsMargins(0, 0, 0, 0);
                // The client panel goes just after the top panel when one exists and takes the
                // stretch, so the grid gets the spare height.
                parts.groupLayout->insertWidget(parts.top ? 1 : 0, parts.client, 1);
            } else if (name == QLatin1String("dfPanelBottom")) {
                parts.bottom = makePanel(parts, name);
                auto* bottomLayout = new QVBoxLayout(parts.bottom);
                bottomLayout->setContentsMargins(0, 0, 0, 0);
                parts.groupLayout->addWidget(parts.bottom);
            }
        } else if (sameText(kind, QStringLiteral("TButtonMerge")) ||
                   sameText(kind, QStringLiteral("TButton"))) {
            const bool merge = sameText(kind, QStringLiteral("TButtonMerge"));
            // A merge button always gets a fixed caption and object name, whatever text and name
            // the file gives it.
            auto* button = new QPushButton(merge ? QStringLiteral("Обьеденить") : text,
                                           parts.top ? parts.top : parts.group);
            button->setObjectName(merge ? QStringLiteral("btnMerge") : name);
            button->setGeometry(boundsOf(element));
            // The print button is recognised by its caption text, not by its name, so renaming its
            // caption in the file stops it from being wired.
            if (merge)
                mergeButton = button;
            else if (text == QStringLiteral("Печать"))
                printButton = button;
        } else if (sameText(kind, QStringLiteral("TLabel"))) {
            // Labels and check boxes are placed on the group box at absolute coordinates, never on
            // a panel.
            auto* label = new QLabel(text, parts.group);
            label->setGeometry(boundsOf(element));
        } else if (sameText(kind, QStringLiteral("TCheckBox"))) {
            auto* check = new QCheckBox(text, parts.group);
            check->setGeometry(boundsOf(element));
        } else if (sameText(kind, QStringLiteral("TFileNameedit"))) {
            // Only one template box is kept: a second one in the file replaces the pointer, though
            // the earlier widget stays.
            templateEdit = new QLineEdit(parts.top ? parts.top : parts.group);
            templateEdit->setObjectName(QStringLiteral("FTemplateEdit"));
            templateEdit->setGeometry(boundsOf(element));
            // The default template path is filled in only when installPath() is not empty.
            if (!installPath().isEmpty())
                templateEdit->setText(QDir::toNativeSeparators(
                    resolvePath(installPath() + QStringLiteral("XLTemplates\\Справочники.xlt"))));
            // The file-name box of the layout: the template is typed or chosen.
            chooseTemplate = templateEdit->addAction(panel->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                     QLineEdit::TrailingPosition);
            // The action's object name and tooltip are set here; its triggered signal is connected
            // by the view.
            chooseTemplate->setObjectName(QStringLiteral("actChooseTemplate"));
            chooseTemplate->setToolTip(QStringLiteral("Выбрать шаблон..."));
        } else if (sameText(kind, QStringLiteral("TDBGrid"))) {
            // Named technical and passport grids are skipped, and so is any grid before a client
            // panel exists, because it needs that panel's layout.
            if (name == QLatin1String("dfTechGrid") || name == QLatin1String("dfPspGrid") || !parts.client)
                continue;
            grid = new TDBGrid(&records, parts.client);
            // The table name is prefixed, so the same grid name in different books gives different
            // object names.
            grid->setObjectName(table + name);
            parts.client->layout()->addWidget(grid);
        } else if (sameText(kind, QStringLiteral("TDBNavigator"))) {
            // Without a bottom panel the navigator is not created and navigatorButtons keeps its
            // previous value.
            if (!parts.bottom)
                continue;
            navigator = new TDBNavigator(&records, parts.bottom);
            parts.bottom->layout()->addWidget(navigator);
            navigatorButtons = shownButtons(element);
        }
    }
    // Taken from the last group only, after the loop, so the view inserts its additions there.
    groupLayout = parts.groupLayout;
    top = parts.top;

    // A separate pass, so added_ctrl elements may appear anywhere in the file; the last one with a
    // known name wins and unknown names leave editorClass as it was.
    for (const TXmlElement& element : layout.children) {
        if (element.name != QLatin1String("added_ctrl"))
            continue;
        const QString editor = editorByName(attributeAt(element, 2));
        if (!editor.isEmpty())
            editorClass = editor;
    }
    return true;
}
