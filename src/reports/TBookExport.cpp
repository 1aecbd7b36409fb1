/*
 * Writes the book selected in the main window's catalogue into a spreadsheet opened from a
 * user-chosen template. PrintBook checks the book, the template path and the file, then picks
 * ExportTree for a hierarchical book or ExportTable for a flat one backed by the current records.
 * Both open the workbook first, because the marker searches read it. They then find the template's
 * text markers to place cells, falling back to row 4, column 1 with a notice when a marker is
 * missing. Data goes in as whole blocks, and the sheet is shown at the end.
 */
#include "TBookExport.h"

#include "FileLookup.h"
#include "OrtaUtils.h"
#include "TATreeDataCollection.h"
#include "TATreeDataCollectionItem.h"
#include "TBookView.h"
#include "TCatalogueTree.h"
#include "TDbAttrCollection.h"
#include "TDbAttribute.h"
#include "TField.h"
#include "TSpreadsheet.h"
#include "TSpreadsheetProgram.h"
#include "TUserInteraction.h"
#include "TfrMain.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <algorithm>
#include <functional>

TBookExport::TBookExport(TfrMain& mainWindow) : m_mainWindow(mainWindow) {}

TBookExport::~TBookExport() = default;

QString TBookExport::title() const {
    // Caption of the catalogue item behind the current node, or an empty string when no node is
    // current or the node has no item.
    const TATreeDataCollectionItem* item =
        m_mainWindow.currentNode() ? m_mainWindow.catalogue().NodeItem(m_mainWindow.currentNode()) : nullptr;
    return item ? item->caption() : QString();
}

void TBookExport::PrintBook() {
    QTreeWidgetItem* node = m_mainWindow.currentNode();
    const TATreeDataCollectionItem* item = node ? m_mainWindow.catalogue().NodeItem(node) : nullptr;
    TDbAttrCollection* book = item ? item->attrs() : nullptr;
    if (!book) {
        errorBox(QStringLiteral("Нет информации о справочнике ") + (node ? node->text(0) : QString()) +
                 QLatin1Char('.'));
        return;
    }
    const QString templatePath = m_mainWindow.bookView().templateEdit()
                                     ? m_mainWindow.bookView().templateEdit()->text().trimmed()
                                     : QString();
    if (templatePath.isEmpty()) {
        errorBox(QStringLiteral("Выберите файл-документ для отображения справочника."));
        return;
    }
    // The path is resolved before the check, but the message shows it as the user typed it.
    if (!QFileInfo(resolvePath(templatePath)).isFile()) {
        errorBox(QStringLiteral("Шаблон \"") + templatePath +
                 QStringLiteral("\" не найден. Выберите файл шаблона кнопкой в поле его имени."));
        return;
    }
    // A hierarchical book is exported from its own reference-book file, so the current record
    // count is not checked for it, and its errors are not caught here.
    if (book->isHierarchical()) {
        ExportTree(book, templatePath);
        return;
    }
    if (m_mainWindow.currentRecords().recordCount() == 0) {
        errorBox(QStringLiteral("Нет данных для формирования отчета."));
        return;
    }
    // ExportTable shows the partial sheet and rethrows; any std::exception ends here as one
    // generic message.
    try {
        ExportTable(book, templatePath);
    } catch (const std::exception&) {
        errorBox(QStringLiteral("Невозможно вывести отчет."));
    }
}

bool TBookExport::FindMarker(TSpreadsheet& sheet, const QString& text, int& row, int& column) {
    return sheet.find(text, row, column);
}

TSpreadsheet& TBookExport::openWorkbook(const QString& templatePath) {
    TBusyCursor busy;
    // The workbook is held in m_workbook, which markerOrFallback searches, so this must run before
    // any marker lookup.
    m_workbook = TSpreadsheetProgram::newWorkbook(resolvePath(templatePath));
    return *m_workbook;
}

void TBookExport::markerOrFallback(const QString& marker, const QString& missingText, int& row, int& column) {
    if (FindMarker(*m_workbook, marker, row, column))
        return;
    TUserInteraction::instance().messageBox(missingText, TMessageKind::Information, TMsgButtons::Ok);
    // Without the marker, output starts at row 4, column 1; the message is only informational and
    // the export goes on.
    row = 4;
    column = 1;
}

namespace {

const QString TitleMissing =
    QStringLiteral("В шаблоне Excel не найден текст #Титул, помечающий наименование отчета.");
const QString DataMissing =
    QStringLiteral("В шаблоне Excel не найден текст #Данные, помечающий строку заголовка.");
const QString HeaderMissing =
    QStringLiteral("В шаблоне Excel не найден текст #Заголовок, помечающий строку заголовка.");

} // namespace

void TBookExport::ExportTree(TDbAttrCollection* book, const QString& templatePath) {
    TSpreadsheet& sheet = openWorkbook(templatePath);
    int row = 0, column = 0;
    markerOrFallback(QStringLiteral("#Титул"), TitleMissing, row, column);
    sheet.setCell(row, column, title());
    markerOrFallback(QStringLiteral("#Данные"), DataMissing, row, column);
    // The header row is the one above the marker; the data rows then start on the marker row
    // itself, at row + 1 after this step.
    --row;
    sheet.setCell(row, column, QStringLiteral("Id"));
    sheet.setCell(row, column + 1, QStringLiteral("Наименование"));
    // A separate collection, loaded in ascending order from the book's XML file under the install
    // path.
    TATreeDataCollection tree;
    tree.setSortMode(TATreeDataCollection::Ascending);
    tree.loadBook(installPath() + QStringLiteral("BusinessData\\ReferenceBooks\\") + book->mainTableName() +
                      QStringLiteral(".xml"),
                  false);
    // What the user may read, as the main tree shows it: a hidden record's children stand where it
    // would (the server may have kept it out already; a SQL Server without row policies has not).
    const std::function<bool(qint32)> readable =
        m_mainWindow.currentNode() ? m_mainWindow.catalogue().readableIn(m_mainWindow.currentNode())
                                   : nullptr;
    // The same cells as one cell a call would write, in blocks: the ids in column 1, and each
    // caption one column further right per level (a call into the spreadsheet per cell costs more
    // than the whole block).
    QList<QVariantList> ids;
    QList<std::pair<int, QString>> captions; // level, caption
    int deepest = 0;
    // Walks the tree depth first, recording rows in display order. A hidden record adds no row,
    // but its children are walked at its own level, so they take its place: under visible A at
    // level L, a hidden child B with child C lists C at level L + 1.
    std::function<void(const TATreeDataCollectionItem*, int)> collect =
        [&](const TATreeDataCollectionItem* item, int level) {
            for (const TATreeDataCollectionItem* child = item->firstChild(); child;
                 child = child->nextSibling()) {
                if (readable && !readable(child->id())) {
                    collect(child, level);
                    continue;
                }
                ids << QVariantList{QString::number(child->id())};
                captions << std::pair{level, child->caption()};
                deepest = std::max(deepest, level);
                collect(child, level + 1);
            }
        };
    // The walk starts from the children of the first top item, so that item itself gets no row; an
    // empty tree writes only the header.
    if (TATreeDataCollectionItem* top = tree.root() ? tree.root()->firstChild() : nullptr)
        collect(top, 0);
    // With the captions' marker in the first column the ids stand right before them: one block.
    const bool together = column == 1;
    QList<QVariantList> captionRows;
    captionRows.reserve(captions.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const auto& [level, caption] = captions.at(i);
        // Each caption row is deepest + 1 cells wide with only its level's cell set: with deepest
        // 2, a level-1 caption becomes [empty, caption, empty], so it moves one column right per
        // level.
        QVariantList line(deepest + 1);
        line[level] = caption;
        captionRows << (together ? ids.at(i) + line : line);
    }
    // Together, one block from column 1 carries the id first and the caption after it; otherwise
    // the ids go to column 1 and the captions start one column right of the marker.
    if (together) {
        sheet.setBlock(row + 1, 1, captionRows);
    } else {
        sheet.setBlock(row + 1, 1, ids);
        sheet.setBlock(row + 1, column + 1, captionRows);
    }
    sheet.show();
}

void TBookExport::ExportTable(TDbAttrCollection* book, const QString& templatePath) {
    // The grid attribute indexes give the column order; n data columns follow the '№' column.
    const std::vector<int> columns = book->gridAttributeIndexes();
    const int n = int(columns.size());
    TSpreadsheet& sheet = openWorkbook(templatePath);
    try {
        int row = 0, column = 0;
        markerOrFallback(QStringLiteral("#Заголовок"), HeaderMissing, row, column);
        // The header row sits at the #Заголовок marker: '№', then each grid attribute's fname,
        // underlined with a double border.
        sheet.setCell(row, column, QStringLiteral("№"));
        for (int i = 0; i < n; ++i)
            sheet.setCell(row, column + 1 + i, book->items(columns[std::size_t(i)])->fname);
        sheet.setBottomDoubleBorder({row, column, row, n + 1});
        markerOrFallback(QStringLiteral("#Данные"), DataMissing, row, column);
        // Data starts on the #Данные marker row itself, unlike the tree export, which writes its
        // header above that row.
        TMemoryData& data = m_mainWindow.currentRecords();
        std::vector<TField*> fields;
        // Fields are looked up once, by each attribute's field name, in the same order as the
        // header.
        for (int index : columns)
            fields.push_back(data.fieldByName(book->items(index)->fieldName()));
        // Every value as text: codes keep their leading zeros.
        QList<QVariantList> rows;
        rows.reserve(data.recordCount());
        // Record numbers are 1-based, and each row's first cell holds that number as text.
        for (int recNo = 1; recNo <= data.recordCount(); ++recNo) {
            QVariantList values;
            values.reserve(n + 1);
            values << QString::number(recNo);
            for (TField* field : fields)
                values << field->displayTextOf(data.valueAt(recNo, field));
            rows << values;
        }
        if (!rows.isEmpty()) {
            // The text format goes on before the values, so the spreadsheet keeps them as written;
            // the block spans rows.size() rows and n + 1 columns.
            const TCellRange block{row, column, row + int(rows.size()) - 1, column + n};
            sheet.setTextFormat(block);
            sheet.setBlock(row, column, rows);
        }
        sheet.autofitColumns(column + 1, column + n);
        sheet.setWrap({row, column, row, n + 1}, true);
        // The title is placed last and takes the current node's text rather than the catalogue
        // caption.
        markerOrFallback(QStringLiteral("#Титул"), TitleMissing, row, column);
        sheet.setCell(row, column,
                      m_mainWindow.currentNode() ? m_mainWindow.currentNode()->text(0) : QString());
    } catch (...) {
        sheet.show();
        throw;
    }
    sheet.show();
}
