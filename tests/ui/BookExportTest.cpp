// "Печать" of a book's view into a real LibreOffice Calc (headless here): the workbook is saved and
// its cells, types and borders read back from the file's own XML, apart from LibreOffice.
#include "SavedSheet.h"
#include "TBookExport.h"
#include "TReportsWindows.h"
#include "TSpreadsheet.h"
#include "TSpreadsheetProgram.h"
#include "WorkstationTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

namespace {

class BookExport : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("INSERT INTO VrfType (id, fName) OVERRIDING SYSTEM VALUE VALUES (1, 'Первичная'), (2, '007'), "
             "(3, 'Периодическая')");
        exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (10, NULL, "
             "'Давление'), (11, 10, "
             "'Манометры'), "
             "(12, 11, 'Манометры точные'), (13, NULL, 'Масса')");
        start("admin_test", "admin");
        windows = std::make_unique<TReportsWindows>(*window);
    }
    void TearDown() override {
        windows.reset();
        WorkstationTest::TearDown();
    }
    // Presses the view's "Печать" and saves what it filled.
    SavedSheet print(const QString& book) {
        select(book);
        auto* button = window->findChild<QPushButton*>("btPrint");
        EXPECT_NE(button, nullptr);
        if (button)
            button->click();
        TSpreadsheet* workbook = windows->bookExport().lastWorkbook();
        EXPECT_NE(workbook, nullptr) << ui.texts().join('\n').toStdString();
        const QString file = m_folder.filePath("saved.xlsx");
        if (workbook)
            workbook->saveCopyAs(file);
        return SavedSheet(file);
    }

    // The installed template with its markers (#Титул, #Заголовок, #Данные in rows 1, 3, 4) moved
    // from column 1 to the column given, or taken out (0).
    QString templateWithMarkersAt(int column, const QString& name) {
        const QString path = m_folder.filePath(name);
        std::unique_ptr<TSpreadsheet> sheet = TSpreadsheetProgram::newWorkbook(
            QString(VANTOREL_INSTALLATION_DIR) + "/XLTemplates/Справочники.xlt");
        const std::pair<int, const char*> markers[] = {{1, "#Титул"}, {3, "#Заголовок"}, {4, "#Данные"}};
        for (const auto& [row, marker] : markers) {
            sheet->setCell(row, 1, QString(""));
            if (column > 0)
                sheet->setCell(row, column, QString(marker));
        }
        sheet->saveCopyAs(path);
        return path;
    }

    std::unique_ptr<TReportsWindows> windows;
};

} // namespace

// A flat book: the "№" numbering in the grid's order, every value as text (007 stays 007), the
// header's double bottom line, the title in its marker's cell.
TEST_F(BookExport, TableExportWritesTheGridAsText) {
    const SavedSheet sheet = print("Виды поверки");
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(sheet.at("A1"), "Виды поверки");
    EXPECT_EQ(sheet.at("A3"), "№");
    EXPECT_EQ(sheet.at("B3"), "Наименование");
    EXPECT_EQ(sheet.bottomBorder.at("A3"), "double");
    EXPECT_EQ(sheet.bottomBorder.at("B3"), "double");
    const QStringList names{sheet.at("B4"), sheet.at("B5"), sheet.at("B6")};
    EXPECT_EQ(names, QStringList({"007", "Первичная", "Периодическая"})) << "the grid's order";
    EXPECT_EQ(QStringList({sheet.at("A4"), sheet.at("A5"), sheet.at("A6")}), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(sheet.isText.at("B4")) << "007 is text";
    EXPECT_TRUE(sheet.isText.at("A4"));
}

// A hierarchical book: ids in column 1, captions one column further per level, in caption order.
TEST_F(BookExport, TreeExportIndentsByLevel) {
    const SavedSheet sheet = print("Типы средств измерений");
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(sheet.at("A1"), "Типы средств измерений");
    EXPECT_EQ(sheet.at("A3"), "Id");
    EXPECT_EQ(sheet.at("B3"), "Наименование");
    EXPECT_EQ(QStringList({sheet.at("A4"), sheet.at("B4")}), QStringList({"10", "Давление"}));
    EXPECT_EQ(QStringList({sheet.at("A5"), sheet.at("C5")}), QStringList({"11", "Манометры"}));
    EXPECT_EQ(QStringList({sheet.at("A6"), sheet.at("D6")}), QStringList({"12", "Манометры точные"}));
    EXPECT_EQ(QStringList({sheet.at("A7"), sheet.at("B7")}), QStringList({"13", "Масса"}));
}

// An ordinary user exports what his tree shows: a record he may not read is left out and its
// children take its place, even where the server itself does not hide it (row policies off, as on
// a SQL Server without the optional script).
TEST_F(BookExport, TheTreeExportHoldsOnlyWhatTheUserMayRead) {
    exec("ALTER TABLE tMiTypes DISABLE ROW LEVEL SECURITY");
    exec("INSERT INTO tRoletMiTypes (InkRole, InkId, r, w) VALUES (2, 10, 1, 0), (2, 12, 1, 0), (2, 13, 1, "
         "0)");
    windows.reset();
    window.reset();
    start("ivanov", "ivanov");
    windows = std::make_unique<TReportsWindows>(*window);
    const SavedSheet sheet = print("Типы средств измерений");
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(QStringList({sheet.at("A4"), sheet.at("B4")}), QStringList({"10", "Давление"}));
    EXPECT_EQ(QStringList({sheet.at("A5"), sheet.at("C5")}), QStringList({"12", "Манометры точные"}))
        << "under its nearest readable ancestor";
    EXPECT_EQ(QStringList({sheet.at("A6"), sheet.at("B6")}), QStringList({"13", "Масса"}));
    EXPECT_EQ(sheet.at("A7"), "") << "nothing else";
}

// A template without markers: three information boxes, and everything at row 4, column 1 (the data
// over the header, the title over the data's first cell).
TEST_F(BookExport, ATemplateWithoutMarkers) {
    const QString bare = templateWithMarkersAt(0, "bare.xlt");
    select("Виды поверки");
    window->bookView().templateEdit()->setText(bare);
    const SavedSheet sheet = print("Виды поверки");
    ASSERT_EQ(ui.messages.size(), 3u) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.messages[0].text,
              "В шаблоне Excel не найден текст #Заголовок, помечающий строку заголовка.");
    EXPECT_EQ(ui.messages[1].text, "В шаблоне Excel не найден текст #Данные, помечающий строку заголовка.");
    EXPECT_EQ(ui.messages[2].text, "В шаблоне Excel не найден текст #Титул, помечающий наименование отчета.");
    EXPECT_EQ(sheet.at("A4"), "Виды поверки");
    EXPECT_EQ(sheet.at("B4"), "007");
    EXPECT_EQ(sheet.at("A5"), "2");
}

// A template that is not there is named in the message, and nothing is started; the box's button
// chooses another template in a file dialog.
TEST_F(BookExport, AMissingTemplateIsNamedAndAnotherCanBeChosen) {
    select("Виды поверки");
    const QString missing = m_folder.filePath("нет такого.xlt");
    window->bookView().templateEdit()->setText(missing);
    window->findChild<QPushButton*>("btPrint")->click();
    EXPECT_EQ(windows->bookExport().lastWorkbook(), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Шаблон \"" + missing + "\" не найден. Выберите файл шаблона кнопкой в поле его имени.");

    const QString chosen = templateWithMarkersAt(1, "chosen.xlt");
    ui.modalHandlers = {chooseFile(chosen)};
    auto* browse = window->bookView().templateEdit()->findChild<QAction*>("actChooseTemplate");
    ASSERT_NE(browse, nullptr);
    browse->trigger();
    EXPECT_EQ(window->bookView().templateEdit()->text(), QDir::toNativeSeparators(chosen));
}

// Markers right of the last column: the header's line and the wrap reach back to column n + 1, as
// the table export lays them out, and the export completes.
TEST_F(BookExport, MarkersRightOfTheColumnsStillExport) {
    const QString shifted = templateWithMarkersAt(5, "shifted.xlt");
    select("Виды поверки");
    window->bookView().templateEdit()->setText(shifted);
    const SavedSheet sheet = print("Виды поверки");
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(sheet.at("E1"), "Виды поверки");
    EXPECT_EQ(sheet.at("E3"), "№");
    EXPECT_EQ(sheet.at("F4"), "007");
    EXPECT_EQ(sheet.bottomBorder.at("E3"), "double");
}

TEST_F(BookExport, AnEmptyTemplateChoiceIsRefusedBeforeTheSpreadsheetStarts) {
    select("Виды поверки");
    window->bookView().templateEdit()->clear();
    window->findChild<QPushButton*>("btPrint")->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Выберите файл-документ для отображения справочника.");
    EXPECT_EQ(windows->bookExport().lastWorkbook(), nullptr);
}
