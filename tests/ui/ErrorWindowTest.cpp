/*
 * Checks the error window's layout and how it splits text into lines, and checks that
 * TWidgetInteraction shows errors and message boxes modally with the expected title, icon, buttons
 * and plain text. The blocking calls only return once their modal window closes, so each test
 * first arms whenModalShown. Its zero-delay timer fires inside the modal's own event loop,
 * captures what the window shows, and closes it through a button or a key. The test then compares
 * the captured values with the call's result.
 */
#include "OrtaUtils.h"
#include "TWidgetInteraction.h"
#include "TfrErrorMes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs check on the modal window once it is up, then lets it close through a button.
void whenModalShown(const std::function<void(QWidget*)>& check) {
    // The timer is queued before the blocking call and first runs inside the modal's event loop.
    // The check is copied into the lambda because it runs after this function has returned.
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed ASSERT here only leaves the lambda. The window then stays open, so the check is
        // not called on a null pointer.
        ASSERT_NE(modal, nullptr);
        check(modal);
    });
}

} // namespace

TEST(ErrorWindow, LayoutAndLines) {
    TfrErrorMes window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("АРМ Администратора"));
    EXPECT_EQ(window.minimumSize(), QSize(500, 270));
    EXPECT_EQ(window.size(), QSize(570, 279));
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), QStringLiteral("Возникли следующие ошибки:"));
    auto* memo = window.findChild<QPlainTextEdit*>("Memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());

    // Three CR LF separated lines become three blocks, and block number 1 is the second line.
    window.setErrors(
        QStringLiteral("Запись 12 без родителя\r\nЗапись 15 без родителя\r\nЗапись 20 без родителя"));
    EXPECT_EQ(memo->document()->blockCount(), 3);
    EXPECT_EQ(memo->document()->findBlockByNumber(1).text(), QStringLiteral("Запись 15 без родителя"));
    // The program's own messages break lines with LF CR: "text\n\r\n\rserver text" is three lines.
    window.setErrors(QStringLiteral("Не удалось внести изменения в базу данных.\n\r\n\rтекст сервера"));
    // Each LF CR pair becomes one line break, so the text keeps an empty line between the message
    // and the server text.
    EXPECT_EQ(memo->toPlainText(),
              QStringLiteral("Не удалось внести изменения в базу данных.\n\nтекст сервера"));

    window.show();
    // The layout is checked at two widths. processEvents applies the resize before the geometry is
    // read.
    for (const int width : {570, 803}) {
        window.resize(width, 300);
        QCoreApplication::processEvents();
        auto* panel = window.findChild<QWidget*>("Panel1");
        auto* ok = window.findChild<QPushButton*>("btOk");
        EXPECT_EQ(panel->height(), 52);
        // The OK button stays centred: its x is half the panel's free width, using integer
        // division.
        EXPECT_EQ(ok->x(), (panel->width() - ok->width()) / 2) << width;
    }
}

TEST(ErrorWindow, ShownModallyThroughTheInteractionService) {
    TWidgetInteraction interaction;
    QString shown;
    whenModalShown([&shown](QWidget* modal) {
        shown = modal->findChild<QPlainTextEdit*>("Memo")->toPlainText();
        QTest::mouseClick(modal->findChild<QPushButton*>("btOk"), Qt::LeftButton);
    });
    // Returns only after the timer's handler has clicked btOk.
    interaction.showErrors(QStringLiteral("первая\nвторая"));
    EXPECT_EQ(shown, QStringLiteral("первая\nвторая"));
}

TEST(MessageBox, HasTheTitleTheIconAndRussianButtons) {
    TWidgetInteraction interaction;
    QStringList buttons;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        icon = box->icon();
        // The box must be at least the caption's pixel width plus 100, so the caption is not cut.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(title) + 100)
            << "the title bar has room for the whole caption";
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        // Answering No makes the call's expected result TMsgResult::No.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(
        interaction.messageBox(QStringLiteral("Удалить запись?"), TMessageKind::Question, TMsgButtons::YesNo),
        TMsgResult::No);
    EXPECT_EQ(title, QStringLiteral("АРМ Администратора"));
    EXPECT_EQ(icon, QMessageBox::Question);
    // Sorting makes the comparison independent of the order in which the box lists its buttons.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));

    whenModalShown([](QWidget* modal) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(modal)->icon(), QMessageBox::Critical);
        // Return activates the box's default button, which for an Ok-only box is Ok.
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_EQ(interaction.messageBox(QStringLiteral("Ошибка"), TMessageKind::Error, TMsgButtons::Ok),
              TMsgResult::Ok);
}

// A record caption such as "<b>X</b>" is shown as it is written, in every message box.
TEST(MessageBox, ShowsTextAsPlainText) {
    TWidgetInteraction interaction;
    QString shown;
    whenModalShown([&shown](QWidget* modal) {
        // qt_msgbox_label is the object name of QMessageBox's own text label. EXPECT plus the if
        // still lets the box be closed when the label is missing.
        auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        EXPECT_NE(label, nullptr);
        if (label) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            shown = label->text();
        }
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    // The markup in the caption must come back unchanged, which only holds if the label does not
    // render it as rich text.
    interaction.messageBox(QStringLiteral("Переместить ветвь \"<b>X</b>\" в \"Y\" ?"), TMessageKind::Question,
                           TMsgButtons::OkCancel);
    EXPECT_EQ(shown, QStringLiteral("Переместить ветвь \"<b>X</b>\" в \"Y\" ?"));
}
