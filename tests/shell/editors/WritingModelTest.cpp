// The script editor as a user writes a model in it: typing, long texts and their line numbers, find and
// replace through the dialogs' own buttons.
#include "shell/editors/CodeEditor.h"
#include "shell/editors/FindDialogs.h"
#include "shell/editors/Highlighter.h"
#include "shell/editors/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The application object: made once by whichever test of the program needs it first.
void ensureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "shell_editors_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

struct Editor {
    std::unique_ptr<MainWindow> window;
    CodeEditor* editor;
    Editor()
    {
        ensureApplication();
        window = std::make_unique<MainWindow>();
        editor = window->editor;
        window->show();
        QApplication::processEvents();
    }
    // The foreground colour the highlighter gave the character at a position (invalid when none), and
    // whether it has the error format.
    QColor colourAt(int position, bool* error = nullptr) const
    {
        const QTextBlock block = editor->document()->findBlock(position);
        const int inBlock = position - block.position();
        QColor colour;
        bool marked = false;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (inBlock >= range.start && inBlock < range.start + range.length) {
                colour = range.format.foreground().color();
                marked = range.format.fontWeight() == 700 && range.format.fontUnderline();
            }
        if (error)
            *error = marked;
        return colour;
    }
};

// Answers the next message box with Ok and keeps its title and text.
struct NextBox {
    QString title, text;
    NextBox()
    {
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
    }
};

// Types a text of any letters key by key (the test library's own typing knows only ASCII).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QString pendulumText()
{
    QFile file(QStringLiteral(MEKVORA_EXAMPLES "/pendulum.mlr"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// The pendulum of the examples typed key by key, line by line: once the timer has collected the declared
// functions, every character has the colour of the same text loaded at once, no word is marked (the reader
// reads this text), and each kind of token has its colour.
TEST(WritingAModel, TypingThePendulumColoursEveryKindOfToken)
{
    const QString model = pendulumText();
    ASSERT_FALSE(model.isEmpty());
    Editor typed;
    const QStringList lines = model.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTest::keyClicks(typed.editor, lines[i]);
        if (i + 1 < lines.size())
            QTest::keyClick(typed.editor, Qt::Key_Return);
    }
    const QString text = typed.editor->toPlainText();
    ASSERT_EQ(text, model);
    typed.editor->highlighter->updateFunctionNames();
    Editor loaded;
    loaded.editor->setPlainText(text);
    loaded.editor->highlighter->updateFunctionNames();
    for (int i = 0; i < text.size(); ++i) {
        bool typedError = false, loadedError = false;
        const QColor t = typed.colourAt(i, &typedError), l = loaded.colourAt(i, &loadedError);
        ASSERT_TRUE(t == l && typedError == loadedError) << "at " << i;
        ASSERT_FALSE(typedError) << "at " << i;
    }
    const struct {
        const char* token;  // its first occurrence in the text
        int offset;         // the character looked at, from the occurrence's start
        const char* colour;
    } kinds[] = {
        {"set modelName", 0, "#652595"},      // set operator
        {"// Physical", 3, "#259635"},        // line comment
        {"/* Derived", 5, "#259635"},         // block comment
        {"scalar L", 0, "#3565CF"},           // object type
        {"\"rod length\"", 1, "#868695"},     // object comment
        {"[m/s^2]", 2, "#FA6500"},            // units
        {"\"Pendulum\"", 1, "#C00000"},       // string
        {"sqrt(g", 0, "#C59525"},             // built-in function
        {"torque(#phi) -", 0, "#C59525"},     // a function the text declares
        {"phi[rad], w", 0, "#1396B5"},        // function parameter name
        {"#w", 1, "#1396B5"},                 // function parameter reference
        {"body()", 0, "#C53595"},             // method name
        {"body base <", 0, "#652595"},        // attachment type
        {"yes:", 0, "#565665"},               // flag
        {"ratio = multiply:", 0, "#565665"},  // key parameter name
        {"multiply:", 0, "#565665"},          // flag as a key's value
    };
    for (const auto& kind : kinds) {
        const qsizetype at = text.indexOf(QString::fromUtf8(kind.token));
        ASSERT_GE(at, 0) << kind.token;
        EXPECT_EQ(typed.colourAt(int(at + kind.offset)), QColor(kind.colour)) << kind.token;
    }
    // Names, numbers, operators and a set target that names a quantity have no colour of their own.
    for (const char* plain : {"omega0 =", "9.80665", "= m *", "ground = base"})
        EXPECT_FALSE(typed.colourAt(int(text.indexOf(QString::fromUtf8(plain)))).isValid()) << plain;
}

// A tab typed at a line's start goes into the text as it is, counts as one column of the position shown,
// and the words behind it are coloured as without it.
TEST(WritingAModel, TabsIndentTheText)
{
    Editor w;
    QTest::keyClick(w.editor, Qt::Key_Tab);
    QTest::keyClicks(w.editor, "scalar a = 1[m];");
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("\tscalar a = 1[m];"));
    EXPECT_EQ(w.window->positionLabel->text(), "1:18");
    EXPECT_EQ(w.colourAt(1), QColor("#3565CF"));
    EXPECT_EQ(w.colourAt(14), QColor("#FA6500"));
}

// Ten thousand lines: the margin holds five digits, Ctrl+End goes to the last line and the position shows
// it; the pictures show the end of the text with its numbers.
TEST(WritingAModel, LongTextKeepsItsLineNumbers)
{
    Editor w;
    const int nine = w.editor->fontMetrics().horizontalAdvance(QLatin1Char('9'));
    EXPECT_EQ(w.editor->numberAreaWidth(), 3 + nine);
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("scalar a%1 = %1 [m]; // line %2\n").arg(i).arg(i + 1);
    w.editor->setPlainText(text);
    QApplication::processEvents();
    // 10001 blocks: the last line is the empty one after the final line break.
    EXPECT_EQ(w.editor->numberAreaWidth(), 3 + 5 * nine);
    EXPECT_EQ(w.editor->lineNumberArea->width(), w.editor->numberAreaWidth());
    EXPECT_EQ(w.editor->viewport()->geometry().left() - w.editor->contentsRect().left(), w.editor->numberAreaWidth());
    QTest::keyClick(w.editor, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.window->positionLabel->text(), "10001:1");
    QTest::keyClick(w.editor, Qt::Key_Up);
    QTest::keyClick(w.editor, Qt::Key_End);
    EXPECT_EQ(w.window->positionLabel->text(), QStringLiteral("10000:%1").arg(text.section('\n', -2, -2).size() + 1));
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        w.window->resize(size);
        QApplication::processEvents();
        w.editor->ensureCursorVisible();
        QApplication::processEvents();
        EXPECT_GT(w.editor->verticalScrollBar()->value(), 0);
        w.window->grab().save(dir + QString("/script-editor-long-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

// Find and replace through the dialog's buttons: an empty field asks for a text; Russian words are found
// with their case; the search wraps; a replacement holding the sought text is put in once per occurrence,
// and one undo takes the whole replacement back.
TEST(WritingAModel, FindAndReplaceThroughTheButtons)
{
    Editor w;
    const QString text = QStringLiteral("scalar масса = 1;\nscalar Масса2 = масса * 2;\n");
    w.editor->setPlainText(text);
    w.window->openFindReplaceDialog();
    FindReplaceDialog* dialog = w.window->findReplaceDialog;
    ASSERT_NE(dialog, nullptr);
    {
        NextBox box;
        QTest::mouseClick(dialog->findNextButton, Qt::LeftButton);
        EXPECT_EQ(box.title, QStringLiteral("Пустое поле"));
        EXPECT_EQ(box.text, QStringLiteral("Пожалуйста, введите текст"));
    }
    EXPECT_FALSE(w.editor->textCursor().hasSelection());
    typeText(dialog->findEdit, QStringLiteral("масса"));
    const struct {
        QPushButton* button;
        int selected;
    } steps[] = {
        {dialog->findNextButton, 7},  // "Масса2" differs in case
        {dialog->findNextButton, 34},
        {dialog->findNextButton, 7},   // wrapped, without a message
        {dialog->findPrevButton, 34},  // wrapped back
    };
    for (const auto& step : steps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        EXPECT_EQ(w.editor->textCursor().selectionStart(), step.selected);
        EXPECT_EQ(w.editor->textCursor().selectionEnd(), step.selected + 5);
    }
    typeText(dialog->replaceEdit, QStringLiteral("массы масса"));
    QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("scalar массы масса = 1;\nscalar Масса2 = массы масса * 2;\n"));
    // The occurrence that was current is selected in its new form.
    EXPECT_EQ(w.editor->textCursor().selectionStart(), 40);
    EXPECT_EQ(w.editor->textCursor().selectionEnd(), 51);
    QTest::keyClick(w.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->toPlainText(), text);
    {
        NextBox box;
        dialog->findEdit->setText(QStringLiteral("МАССА"));
        QTest::mouseClick(dialog->findNextButton, Qt::LeftButton);
        EXPECT_EQ(box.title, QStringLiteral("Не найдено"));
    }
    // Closing the dialog takes the marks away and leaves the colours.
    dialog->close();
    int marked = 0;
    for (QTextBlock block = w.editor->document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.background().style() != Qt::NoBrush)
                marked += range.length;
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(w.colourAt(0), QColor("#3565CF"));
}

namespace {
// The text of every character range with a background (the find marks), in brackets.
QString markedText(CodeEditor* editor)
{
    QString marked;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.background().style() != Qt::NoBrush)
                marked += "[" + block.text().mid(range.start, range.length) + "]";
    return marked;
}
}  // namespace

// Two dialogs open at once (Ctrl+F, then Ctrl+H): closing one takes its marks away and leaves those of the
// other, which go only when that one closes too.
TEST(WritingAModel, ClosingOneFindDialogKeepsTheOthersMarks)
{
    Editor w;
    w.editor->setPlainText(QStringLiteral("scalar alpha = beta;"));
    QTest::keyClick(w.editor, Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = w.window->findDialog;
    ASSERT_NE(find, nullptr);
    find->findEdit->setText(QStringLiteral("alpha"));
    QTest::mouseClick(find->findNextButton, Qt::LeftButton);
    QTest::keyClick(w.editor, Qt::Key_H, Qt::ControlModifier);
    FindReplaceDialog* replace = w.window->findReplaceDialog;
    ASSERT_NE(replace, nullptr);
    replace->findEdit->setText(QStringLiteral("beta"));
    QTest::mouseClick(replace->findNextButton, Qt::LeftButton);
    EXPECT_TRUE(markedText(w.editor).contains(QStringLiteral("[beta]")));
    find->close();
    EXPECT_EQ(markedText(w.editor), QStringLiteral("[beta]"));
    EXPECT_EQ(w.colourAt(0), QColor("#3565CF"));
    replace->close();
    EXPECT_EQ(markedText(w.editor), QString());
    EXPECT_EQ(w.colourAt(0), QColor("#3565CF"));
}

// Escape in a find dialog closes it as its title bar does: the marks go and the window's find actions come back.
TEST(WritingAModel, EscapeClosesAFindDialog)
{
    Editor w;
    w.editor->setPlainText(QStringLiteral("scalar alpha = 1;"));
    w.window->openFindDialog();
    FindDialog* find = w.window->findDialog;
    ASSERT_NE(find, nullptr);
    find->findEdit->setText(QStringLiteral("alpha"));
    QTest::mouseClick(find->findNextButton, Qt::LeftButton);
    ASSERT_EQ(markedText(w.editor), QStringLiteral("[alpha]"));
    EXPECT_FALSE(w.window->findAction->isEnabled());
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_EQ(markedText(w.editor), QString());
    EXPECT_TRUE(w.window->findAction->isEnabled());
    EXPECT_TRUE(w.window->findReplaceAction->isEnabled());
    EXPECT_EQ(w.window->findDialog, nullptr);
    // The same for the find-and-replace dialog.
    w.window->openFindReplaceDialog();
    FindReplaceDialog* replace = w.window->findReplaceDialog;
    ASSERT_NE(replace, nullptr);
    replace->findEdit->setText(QStringLiteral("alpha"));
    QTest::mouseClick(replace->findNextButton, Qt::LeftButton);
    ASSERT_EQ(markedText(w.editor), QStringLiteral("[alpha]"));
    QTest::keyClick(replace->replaceEdit, Qt::Key_Escape);
    EXPECT_EQ(markedText(w.editor), QString());
    EXPECT_TRUE(w.window->findAction->isEnabled());
    EXPECT_EQ(w.window->findReplaceDialog, nullptr);
}

// Undo and redo after typing give back the document's own changes (several typed keys at a time): after each
// step and the timer's pass the text is coloured as the same text loaded at once.
TEST(WritingAModel, UndoAndRedoColourTheTextAsItIsLoaded)
{
    Editor typed;
    const QString model = pendulumText();
    typed.editor->setPlainText(model.left(800));
    QTextCursor c = typed.editor->textCursor();
    c.movePosition(QTextCursor::End);
    typed.editor->setTextCursor(c);
    const QStringList lines = model.mid(800).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTest::keyClicks(typed.editor, lines[i]);
        if (i + 1 < lines.size())
            QTest::keyClick(typed.editor, Qt::Key_Return);
    }
    for (int step = 0; step < 60; ++step) {
        if (step < 40)
            QTest::keyClick(typed.editor, Qt::Key_Z, Qt::ControlModifier);
        else
            QTest::keyClick(typed.editor, Qt::Key_Y, Qt::ControlModifier);
        typed.editor->highlighter->updateFunctionNames();
        Editor loaded;
        loaded.editor->setPlainText(typed.editor->toPlainText());
        loaded.editor->highlighter->updateFunctionNames();
        const QString text = typed.editor->toPlainText();
        for (int i = 0; i < text.size(); ++i) {
            bool typedError = false, loadedError = false;
            const QColor t = typed.colourAt(i, &typedError), l = loaded.colourAt(i, &loadedError);
            ASSERT_TRUE(t == l && typedError == loadedError) << "step " << step << " at " << i;
        }
    }
}
