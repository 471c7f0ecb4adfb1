#include "base/VisualSettings.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/FindDialogs.h"
#include "shell/editors/Highlighter.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/ModelTextEditing.h"
#include "shell/editors/NumericFieldReader.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QStatusBar>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "shell_editors_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made once and left to the process's end: destroyed among the exit handlers, it would outlive Qt's own globals.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

struct Window {
    std::unique_ptr<MainWindow> window;
    CodeEditor* editor;
    Window()
    {
        app();
        window = std::make_unique<MainWindow>();
        editor = window->editor;
        window->show();
    }
    void setText(const QString& text, int cursor = 0)
    {
        editor->setPlainText(text);
        QTextCursor c = editor->textCursor();
        c.setPosition(cursor);
        editor->setTextCursor(c);
    }
    void select(int anchor, int position)
    {
        QTextCursor c = editor->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }
    // The foreground colour the highlighter gave the character at a position; invalid when none.
    QColor colourAt(int position, bool* error = nullptr) const
    {
        const QTextBlock block = editor->document()->findBlock(position);
        const int inBlock = position - block.position();
        QColor colour;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (inBlock >= range.start && inBlock < range.start + range.length) {
                colour = range.format.foreground().color();
                if (error)
                    *error = range.format.fontWeight() == 700 && range.format.fontUnderline();
            }
        return colour;
    }
};

}  // namespace

TEST(ScriptEditor, TypingColoursTheText)
{
    Window w;
    QTest::keyClicks(w.editor, "scalar a = 5[m];");
    EXPECT_EQ(w.colourAt(0), QColor("#3565CF"));
    EXPECT_EQ(w.colourAt(12), QColor("#FA6500"));
    EXPECT_EQ(w.colourAt(14), QColor("#FA6500"));
    EXPECT_FALSE(w.colourAt(9).isValid());

    // A call of a function declared in the text is known once the names are collected (the 2 s timer).
    w.setText("function f(x[m]) = x*2;\nscalar b = f(1[m]);\nscalr c = 1;\n");
    const int call = static_cast<int>(w.editor->toPlainText().indexOf("f(1"));
    bool error = false;
    w.colourAt(call, &error);
    EXPECT_TRUE(error);
    w.editor->highlighter->updateFunctionNames();
    EXPECT_EQ(w.colourAt(call), QColor("#C59525"));
    const int misspelt = static_cast<int>(w.editor->toPlainText().indexOf("scalr"));
    EXPECT_EQ(w.colourAt(misspelt, &error), QColor(Qt::red));
    EXPECT_TRUE(error);
}

TEST(ScriptEditor, LoadedAndPastedLinesAreColouredAtOnceFromTheirOwnText)
{
    Window w;
    // A loaded text: every line coloured by the one pass that follows the load, before any timer.
    w.setText("scalar a = 1;\nscalr b = 2;\nscalar c = 3 [m];\n");
    const QString text = w.editor->toPlainText();
    bool error = false;
    EXPECT_EQ(w.colourAt(int(text.indexOf("scalar c"))), QColor("#3565CF"));
    EXPECT_EQ(w.colourAt(int(text.indexOf("[m]"))), QColor("#FA6500"));
    EXPECT_EQ(w.colourAt(int(text.indexOf("scalr")), &error), QColor(Qt::red));
    EXPECT_TRUE(error);
    // Lines pasted into a text: the middle one is coloured from the new text, not from the old one's tree.
    QTextCursor cursor(w.editor->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("scalar d = 4;\nscalar e = 5 [s];\nscalar f = 6;\n");
    const QString after = w.editor->toPlainText();
    EXPECT_EQ(w.colourAt(int(after.indexOf("scalar e"))), QColor("#3565CF"));
    EXPECT_EQ(w.colourAt(int(after.indexOf("[s]"))), QColor("#FA6500"));
}

// A bracket that an unreadable statement left open, closed a few lines further down: the statements between
// become part of it, and once the edited statements are coloured again (the timer's pass) every character
// has the colour that the same text loaded afresh has; opening the bracket again gives them theirs back.
TEST(ScriptEditor, ClosingABracketOfAnEarlierUnreadableStatementColoursTheLinesBetween)
{
    const QString before = "scalar a = f(1;\nscalar b = 2 [m];\nscalar c = 3;\nscalar d = 4;\nscalar e = 5;\n";
    Window edited;
    edited.setText(before);
    const int close = static_cast<int>(before.indexOf(";\nscalar e"));
    ASSERT_EQ(edited.colourAt(static_cast<int>(before.indexOf("scalar c"))), QColor("#3565CF"));
    auto sameAsLoaded = [&](const char* step) {
        edited.editor->highlighter->updateFunctionNames();
        Window loaded;
        loaded.setText(edited.editor->toPlainText());
        for (int i = 0; i < edited.editor->toPlainText().size(); ++i) {
            bool editedError = false, loadedError = false;
            const QColor e = edited.colourAt(i, &editedError), l = loaded.colourAt(i, &loadedError);
            ASSERT_TRUE(e == l && editedError == loadedError) << step << ": at " << i;
        }
    };
    QTextCursor cursor(edited.editor->document());
    cursor.setPosition(close);
    cursor.insertText(")");
    sameAsLoaded("closed");
    cursor.setPosition(close);
    cursor.setPosition(close + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    sameAsLoaded("opened again");
}

// Edits of every kind at random places of a model text, each followed by the timer's pass: after each one
// every character has the colour that the same text loaded afresh has, also where the edit changed how text
// far from it reads (a quote, bracket or comment opened or closed).
TEST(ScriptEditor, EveryEditColoursTheTextAsALoadedTextIsColoured)
{
    const QString model = "set modelName = \"pendulum\";\n"
                          "// Physical parameters\n"
                          "scalar L \"rod length\" = 0.75 [m];\n"
                          "scalar g \"gravity\" = 9.80665 [m/s^2];\n"
                          "/* Derived quantities */\n"
                          "scalar omega0 = sqrt(g / L);\n"
                          "function torque(phi[rad]) = -g * L * sin(#phi);\n"
                          "function damped(phi[rad], w[rad/s]) = torque(#phi) - 0.05 [N m s/rad] * #w;\n"
                          "scalar E0 = g * L > 0 [J] -> g * L, 0 [J];\n"
                          "string title = \"Pendulum\";\n"
                          "flag shown = yes:;\n"
                          "body arm \"link\" = body();\n"
                          "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                          "body base < (pivot, axis);\n"
                          "set length = mm;\n";
    const char* pieces[] = {"/*", "*/", "\"", ";", "//",   "\n", "(", ")", "[", "]", "x", " ", "=", "scalar q = 1;",
                            "->", ",",  "#",  ":", "set ", "5",  "f("};
    std::mt19937 random(7);
    Window edited;
    edited.setText(model);
    for (int step = 0; step < 80; ++step) {
        const int size = static_cast<int>(edited.editor->toPlainText().size());
        const int at = static_cast<int>(random() % (size + 1));
        const int removed = random() % 3 == 0 ? std::min<int>(random() % 6, size - at) : 0;
        const QString inserted = random() % 4 == 0 ? QString() : QString(pieces[random() % std::size(pieces)]);
        QTextCursor cursor(edited.editor->document());
        cursor.setPosition(at);
        cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
        edited.editor->highlighter->updateFunctionNames();
        Window loaded;
        loaded.setText(edited.editor->toPlainText());
        loaded.editor->highlighter->updateFunctionNames();
        const QString text = edited.editor->toPlainText();
        for (int i = 0; i < text.size(); ++i) {
            bool editedError = false, loadedError = false;
            const QColor e = edited.colourAt(i, &editedError), l = loaded.colourAt(i, &loadedError);
            ASSERT_TRUE(e == l && editedError == loadedError) << "step " << step << ": at " << i << " of\n"
                                                              << text.toStdString();
        }
    }
}

TEST(ScriptEditor, CommentCommandsAndUndo)
{
    Window w;
    w.setText("abc", 1);
    QTest::keyClick(w.editor, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(w.editor->toPlainText(), "//abc");
    EXPECT_EQ(w.editor->textCursor().position(), 3);
    QTest::keyClick(w.editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor->toPlainText(), "abc");

    w.setText("abc");
    w.select(1, 2);
    QTest::keyClick(w.editor, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(w.editor->toPlainText(), "a/*b*/c");
    EXPECT_EQ(w.editor->textCursor().selectionStart(), 1);
    EXPECT_EQ(w.editor->textCursor().selectionEnd(), 6);
    QTest::keyClick(w.editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor->toPlainText(), "abc");
    QTest::keyClick(w.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->toPlainText(), "a/*b*/c");
    QTest::keyClick(w.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.editor->toPlainText(), "abc");

    // Three whole lines of which one lacks "//": nothing changes.
    w.setText("//a\nb\n//c\nd");
    w.select(0, 9);
    QTest::keyClick(w.editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.editor->toPlainText(), "//a\nb\n//c\nd");

    // Read-only: Ctrl+K and Ctrl+V change nothing.
    w.window->setReadOnly(true);
    w.setText("abc", 1);
    QTest::keyClick(w.editor, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(w.editor->toPlainText(), "abc");
    EXPECT_EQ(w.window->modeLabel->text(), QStringLiteral("Только чтение"));
    EXPECT_FALSE(w.window->saveAction->isEnabled());
}

TEST(ScriptEditor, StatusAndModifiedFlag)
{
    Window w;
    w.setText("one\ntwo\nthree four\n");
    QTextCursor c = w.editor->textCursor();
    c.setPosition(8 + 4);
    w.editor->setTextCursor(c);
    EXPECT_EQ(w.window->positionLabel->text(), "3:5");
    w.editor->document()->setModified(false);
    QTest::keyClicks(w.editor, "x");
    EXPECT_EQ(w.window->modifiedLabel->text(), QStringLiteral("Изменения: Есть"));
    EXPECT_TRUE(w.window->saveAction->isEnabled());
    int saves = 0;
    QObject::connect(w.window.get(), &MainWindow::saveText, [&] { ++saves; });
    QTest::keyClick(w.editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    QTest::keyClick(w.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.window->modifiedLabel->text(), QStringLiteral("Изменения: Нет"));
    EXPECT_FALSE(w.window->saveAction->isEnabled());
}

TEST(ScriptEditor, GeometryAndZoomGoThroughTheSettings)
{
    app();
    VisualSettings& settings = VisualSettings::instance();
    settings.notepad_width = 200;
    settings.notepad_height = 1000;
    settings.notepad_x = -50;
    settings.notepad_y = 10;
    settings.notepad_font_size = 10;
    {
        Window w;
        EXPECT_EQ(w.window->width(), 300);
        EXPECT_EQ(w.window->height(), 1000);
        EXPECT_EQ(w.window->x(), 0);
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.editor->viewport(), &wheel);
        }
        // A host that refuses the close keeps the window and writes nothing.
        QObject::connect(w.window.get(), &MainWindow::shouldClose, [&] { w.window->closeAllowed = false; });
        w.window->close();
        EXPECT_EQ(settings.notepad_font_size, 10);
        w.window->disconnect();
        w.window->closeAllowed = true;
        w.window->close();
    }
    EXPECT_EQ(settings.notepad_font_size, 12);
    EXPECT_EQ(settings.notepad_width, 300);
}

TEST(ScriptEditor, FindWrapsAndReplaceAllIsOneStep)
{
    Window w;
    w.setText("aaaa", 0);
    w.window->openFindReplaceDialog();
    FindReplaceDialog* dialog = w.window->findReplaceDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(w.window->findAction->isEnabled());
    dialog->findEdit->setText("aa");
    dialog->findNextClicked();
    EXPECT_EQ(w.editor->textCursor().selectionStart(), 2);
    EXPECT_EQ(w.editor->textCursor().selectionEnd(), 4);
    dialog->findNextClicked();
    EXPECT_EQ(w.editor->textCursor().selectionStart(), 0);
    EXPECT_EQ(w.editor->textCursor().selectionEnd(), 2);
    dialog->findPrevClicked();
    EXPECT_EQ(w.editor->textCursor().selectionStart(), 2);
    // Every occurrence is marked orange.
    const QTextBlock block = w.editor->document()->firstBlock();
    int marked = 0;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.background().color() == QColor::fromHsv(32, 255, 255))
            marked += range.length;
    EXPECT_EQ(marked, 4);
    dialog->close();
    EXPECT_TRUE(w.window->findAction->isEnabled());
    EXPECT_EQ(w.window->findReplaceDialog, nullptr);

    EXPECT_EQ(findAllMatches("aaaa", "aa"), (std::vector<qsizetype>{0, 2}));
    EXPECT_TRUE(findAllMatches("abc", "B").empty());

    w.setText("x x x", 0);
    w.window->openFindReplaceDialog();
    dialog = w.window->findReplaceDialog;
    dialog->findEdit->setText("x");
    dialog->replaceEdit->setText("yy");
    dialog->replaceClicked();  // no find yet: nothing
    EXPECT_EQ(w.editor->toPlainText(), "x x x");
    dialog->replaceAllClicked();
    EXPECT_EQ(w.editor->toPlainText(), "yy yy yy");
    w.editor->undo();
    EXPECT_EQ(w.editor->toPlainText(), "x x x");
    dialog->findNextClicked();
    dialog->replaceClicked();
    EXPECT_EQ(w.editor->toPlainText(), "x yy x");
    dialog->close();
}

TEST(ScriptEditor, ASelectionOverSeveralLinesIsSearchedAsItStands)
{
    Window w;
    w.setText("ab\ncd ab\ncd", 0);
    w.select(0, 5);
    w.window->openFindReplaceDialog();
    FindReplaceDialog* dialog = w.window->findReplaceDialog;
    ASSERT_NE(dialog, nullptr);
    // The search text holds the line break of the plain text, so the next occurrence is found.
    ASSERT_EQ(dialog->findEdit->text(), QString("ab\ncd"));
    dialog->findNextClicked();
    EXPECT_EQ(w.editor->textCursor().selectionStart(), 6);
    EXPECT_EQ(w.editor->textCursor().selectionEnd(), 11);
    dialog->replaceEdit->setText("z");
    dialog->replaceAllClicked();
    EXPECT_EQ(w.editor->toPlainText(), "z z");
    // Replace all is one step back and one step forward again.
    w.editor->undo();
    EXPECT_EQ(w.editor->toPlainText(), "ab\ncd ab\ncd");
    w.editor->redo();
    EXPECT_EQ(w.editor->toPlainText(), "z z");
    dialog->close();
}

TEST(NumericFieldReader, KeepsTheLastAcceptedText)
{
    app();
    QLineEdit field;
    std::string last = "0.001";
    double value = -1;
    struct Case {
        QString entry;
        bool accepted;
        double value;
        std::string last;
    } cases[] = {
        {"1.5e3", true, 1500.0, "1.5e3"}, {"abc", false, 1500.0, "1.5e3"},     {"1,5", false, 1500.0, "1.5e3"},
        {"", false, 1500.0, "1.5e3"},     {" -2.25 ", true, -2.25, " -2.25 "},
    };
    for (const Case& c : cases) {
        field.setText(c.entry);
        EXPECT_EQ(ReadDlgItemDouble(&field, last, true, &value), c.accepted) << c.entry.toStdString();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(field.text().toStdString(), c.last);
    }
    // An entry far longer than a native line: read whole and refused, the last text comes back.
    field.setMaxLength(100000);
    field.setText(QString(40000, QChar('7')) + "x");
    EXPECT_FALSE(ReadDlgItemDouble(&field, last, true, &value));
    EXPECT_EQ(field.text().toStdString(), last);
    // With an empty last text the field stays empty.
    std::string empty;
    field.setText("zz");
    EXPECT_FALSE(ReadDlgItemDouble(&field, empty, true));
    EXPECT_TRUE(field.text().isEmpty());
}

TEST(ScriptEditor, ErrorRangeAndOpenBlockComment)
{
    Window w;
    w.setText("scalar a = 1;\nscalar b = 2;\nscalar c = 3;\n");
    w.editor->document()->setModified(false);
    bool error = false;
    // A range from the second line into the third marks where it begins and where it ends.
    w.editor->highlighter->setErrorRange(21, 10);
    w.colourAt(21, &error);
    EXPECT_TRUE(error);
    w.colourAt(28, &error);
    EXPECT_TRUE(error);
    error = false;
    w.colourAt(5, &error);
    EXPECT_FALSE(error);
    // After an edit the re-formatted blocks lose the mark.
    QTextCursor c = w.editor->textCursor();
    c.setPosition(22);
    w.editor->setTextCursor(c);
    QTest::keyClicks(w.editor, "x");
    w.colourAt(21, &error);
    EXPECT_FALSE(error);

    // Opening a block comment: the following lines are green at the latest after the timer's re-colouring.
    w.setText("scalar a = 1;\nscalar b = 2;*/\nscalar c = 3;\n", 0);
    EXPECT_EQ(w.colourAt(14), QColor("#3565CF"));
    QTest::keyClicks(w.editor, "/*");
    w.editor->highlighter->updateFunctionNames();
    EXPECT_EQ(w.colourAt(16), QColor("#259635"));
    EXPECT_EQ(w.colourAt(33), QColor("#3565CF"));
}

TEST(ScriptEditor, BadInputOpensAndColours)
{
    Window w;
    QByteArray binary;
    for (int i = 0; i < 20000; ++i)
        binary.append(static_cast<char>((i * 7919) % 256));
    w.editor->setPlainText(QString::fromLatin1(binary));
    EXPECT_FALSE(w.editor->toPlainText().isEmpty());
    QString longLine = "scalar a = ";
    for (int i = 0; i < 8000; ++i)
        longLine += "1[m]+";
    longLine += "1[m]; scalr b = 2;";
    w.editor->setPlainText(longLine);
    EXPECT_EQ(w.colourAt(static_cast<int>(longLine.indexOf("[m]"))), QColor("#FA6500"));
    bool error = false;
    w.colourAt(static_cast<int>(longLine.indexOf("scalr")), &error);
    EXPECT_TRUE(error);
}

TEST(ScriptEditor, PicturesShowTheColoursAndBars)
{
    Window w;
    w.setText("scalar a = 5[m];\n// a comment\nset length = mm;\n");
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        w.window->resize(size);
        w.window->move(0, 0);
        QApplication::processEvents();
        EXPECT_TRUE(w.window->toolBar->isVisible());
        EXPECT_TRUE(w.window->statusBar()->isVisible());
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(w.window->statusBar()->geometry()));
        const QImage image = w.window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        image.save(dir + QString("/script-editor-%1x%2.png").arg(size.width()).arg(size.height()));
        // The first token's rectangle holds pixels of its colour, the units' rectangle of theirs.
        auto holds = [&](int from, int to, QColor colour) {
            QTextCursor c(w.editor->document());
            c.setPosition(from);
            const QRect left = w.editor->cursorRect(c);
            c.setPosition(to);
            const QRect right = w.editor->cursorRect(c);
            const QPoint origin = w.editor->viewport()->mapTo(w.window.get(), QPoint(0, 0));
            const QRect area = QRect(left.topLeft(), QPoint(right.left(), left.bottom())).translated(origin);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (image.pixelColor(x, y) == colour)
                        return true;
            return false;
        };
        EXPECT_TRUE(holds(0, 6, QColor("#3565CF")));
        EXPECT_TRUE(holds(12, 15, QColor("#FA6500")));
        EXPECT_FALSE(holds(0, 6, QColor("#FA6500")));
        EXPECT_TRUE(holds(17, 29, QColor("#259635")));
    }
}

TEST(ModelTextEditing, TemporaryPathTitleAndSameFile)
{
    using namespace model_text;
    struct Case {
        QString project;
        QString temporary;
    } cases[] = {
        {"/p/model.mlr", "/p/model.tmp"},
        {"/p/v1.2/model", "/p/v1.2/model.tmp"},  // a dot in a folder stays
                                                 // where it is
        {"/p/v1.2/model.mlr", "/p/v1.2/model.tmp"},
        {"C:\\a.b\\m", "C:\\a.b\\m.tmp"},
        {"/p/", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemporaryTextPath(c.project), c.temporary) << c.project.toStdString();
    EXPECT_EQ(FileTitle("C:\\x\\m.mlr"), "m.mlr");
    EXPECT_EQ(FileTitle("/x/m.mlr"), "m.mlr");
    EXPECT_EQ(FileTitle("m.mlr"), "m.mlr");
    EXPECT_TRUE(IsSameProjectFile("/p/model.tmp", "/p/model.mlr"));
    EXPECT_TRUE(IsSameProjectFile("/p/model.mlr", "/p/model.mlr"));
    EXPECT_FALSE(IsSameProjectFile("/p/sub/model.mlr", "/p/model.mlr"));
    EXPECT_FALSE(IsSameProjectFile("/p/other.mlr", "/p/model.mlr"));
}

TEST(ModelTextEditing, ErrorRanges)
{
    using model_text::ErrorRange;
    const QString text = "scalar a = 1;\nscalar bb = xx yy;\nend";
    // No column: the whole line.
    EXPECT_EQ(ErrorRange(text, 2, -1), (std::pair<qsizetype, qsizetype>{14, 32}));
    EXPECT_EQ(ErrorRange(text, 1, -1), (std::pair<qsizetype, qsizetype>{0, 13}));
    // Column 17 of line 2, the one after the last character read (the first "y", column 16, at 29): the range
    // ends after it, at 30; the last word boundary at or before 27 is 26 (start of "xx").
    EXPECT_EQ(ErrorRange(text, 2, 17), (std::pair<qsizetype, qsizetype>{26, 30}));
    // Column 13, after the blank behind "=" (at 24): the blank is left out, the range ends at 25; it begins at
    // the boundary after "bb", 23, the last at or before 23.
    EXPECT_EQ(ErrorRange(text, 2, 13), (std::pair<qsizetype, qsizetype>{23, 25}));
    // The name read whole, its last letter too: column 10, after "bb" (at 21 and 22), ends the range at 23.
    EXPECT_EQ(ErrorRange(text, 2, 10), (std::pair<qsizetype, qsizetype>{20, 23}));
    // A line beyond the text is its last line.
    EXPECT_EQ(ErrorRange(text, 9, -1), (std::pair<qsizetype, qsizetype>{33, 36}));
    EXPECT_EQ(ErrorRange(text, 9, 4), (std::pair<qsizetype, qsizetype>{33, 36}));
    // A character that code page 1251 lacks is no column of the reader's; one beyond the basic plane takes two
    // units of the text: column 17 still ends the range after the first "y".
    const QString wide = QString::fromUtf8("scalar a = 1;\nscalar \xCE\xB1\xF0\x9F\x98\x80"
                                           "bb = xx yy;\nend");
    EXPECT_EQ(ErrorRange(wide, 2, 17), (std::pair<qsizetype, qsizetype>{29, 33}));
}

TEST(ModelTextEditing, LocatesWholeIdentifiers)
{
    using model_text::LocateObject;
    const QString text = "body wheelHub = x;\nbody wheel = y;\nbody sub.wheel2 = z;\nscalar k = sub.wheel;";
    // A root object whose name begins a longer name declared earlier is found at its own declaration.
    EXPECT_EQ(LocateObject(text, "body", "wheel", "wheel"), std::make_optional(std::pair<qsizetype, qsizetype>{24, 5}));
    // A sub-model object is not found inside a longer dotted name.
    EXPECT_EQ(LocateObject(text, "body", "wheel", "sub.wheel"),
              std::make_optional(std::pair<qsizetype, qsizetype>{text.lastIndexOf("sub.wheel"), 9}));
    EXPECT_EQ(LocateObject(text, "body", "nothing", "nothing"), std::nullopt);
    EXPECT_EQ(LocateObject(text, "", "wheel", "wheel"), std::nullopt);
}

TEST(ModelTextEditing, FailedWriteKeepsTheEdits)
{
    Window w;
    w.setText("scalar a = 1;");
    QTest::keyClicks(w.editor, "x");
    ASSERT_TRUE(w.editor->document()->isModified());
    EXPECT_FALSE(model_text::ApplyEditorText(*w.window, "/nonexistent-folder-e76/model.tmp"));
    EXPECT_TRUE(w.editor->document()->isModified());
    EXPECT_TRUE(w.window->referenceText.isEmpty());

    const QString path = QDir::temp().filePath("mekvora-editor-apply.tmp");
    EXPECT_TRUE(model_text::ApplyEditorText(*w.window, path));
    EXPECT_FALSE(w.editor->document()->isModified());
    EXPECT_EQ(w.window->modifiedLabel->text(), QStringLiteral("Изменения: Нет"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("xscalar a = 1;"));
    file.close();
    QFile::remove(path);
}

// A text file of no known form is written as text files are, in code page 1251 with CR LF between the lines; a
// file read with line feeds or as UTF-8 goes back as it came.
TEST(ModelTextEditing, AFileOfNoKnownFormIsWrittenWithCarriageReturnsAndLineFeeds)
{
    const QString text = QStringLiteral("scalar a = 1;\n// угол\nscalar b = 2;\n");
    EXPECT_EQ(model_text::EncodeText(text, {}),
              QByteArray("scalar a = 1;\r\n// \xf3\xe3\xee\xeb\r\nscalar b = 2;\r\n"));
    model_text::TextFileForm lineFeeds;
    lineFeeds.crlf = false;
    EXPECT_EQ(model_text::EncodeText(text, lineFeeds),
              QByteArray("scalar a = 1;\n// \xf3\xe3\xee\xeb\nscalar b = 2;\n"));

    const QString path = QDir::temp().filePath("mekvora-editor-form.txt");
    for (const QByteArray& stored :
         {QByteArray("a\nb\n"), QByteArray("a\r\nb\r\n"), QByteArray("\xef\xbb\xbf\xd1\x8f\nb\n")}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stored);
        out.close();
        model_text::TextFileForm form;
        const std::optional<QString> read = model_text::ReadTextFile(path, &form);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(model_text::EncodeText(*read, form), stored);
    }
    // A file of one line or none says nothing of its line ends: an edit that adds lines writes CR LF.
    for (const QByteArray& stored : {QByteArray(), QByteArray("scalar a = 1;")}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stored);
        out.close();
        model_text::TextFileForm form;
        ASSERT_TRUE(model_text::ReadTextFile(path, &form).has_value());
        EXPECT_EQ(model_text::EncodeText(QStringLiteral("a\nb\n"), form), QByteArray("a\r\nb\r\n")) << stored.size();
    }
    QFile::remove(path);
}

TEST(ScriptEditor, ToolBarHasTwelveActionsWithIcons)
{
    Window w;
    int actions = 0;
    for (QAction* a : w.window->toolBar->actions()) {
        if (a->isSeparator())
            continue;
        ++actions;
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_EQ(a->toolTip(), a->text());
    }
    EXPECT_EQ(actions, 12);
    EXPECT_EQ(QImage(":/TextEditor/save.png").size(), QSize(512, 512));
    EXPECT_EQ(QImage(":/TextEditor/find.png").size(), QSize(446, 512));
    EXPECT_FALSE(w.window->saveAction->isEnabled());
    EXPECT_FALSE(w.window->openFolderAction->isEnabled());
    w.window->setFilePath(QDir::tempPath());
    EXPECT_TRUE(w.window->openFolderAction->isEnabled());
    w.window->setFilePath(QDir::temp().filePath("no-such-file-e76.mlr"));
    EXPECT_FALSE(w.window->openFolderAction->isEnabled());
}

namespace {
// Takes the address that the desktop would be asked to open, instead of opening it.
struct AddressTaker : QTextBrowser {
    QUrl taken;
    void doSetSource(const QUrl& url, QTextDocument::ResourceType) override { taken = url; }
};
}  // namespace

TEST(ScriptEditor, OpenFolderAsksForTheFoldersOwnAddress)
{
    Window w;
    // Folder names with characters that an address gives a meaning of their own.
    for (const char* name : {"model #2", "100%25 load", "Проект"}) {
        const QString folder = QDir::temp().filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        AddressTaker taker;
        QDesktopServices::setUrlHandler("file", &taker, "setSource");
        w.window->setFilePath(folder + "/model.mlr");
        w.window->openFolderAction->setEnabled(true);
        w.window->openFolderAction->trigger();
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(taker.taken.toLocalFile(), QDir(folder).absolutePath()) << name;
        EXPECT_TRUE(taker.taken.toString(QUrl::FullyEncoded).startsWith("file:///")) << name;
        QDir(folder).removeRecursively();
    }
}
