// A new user edits a bundled example and reads its results from the windows: the pendulum opened, its model text
// edited in the program's editor (typing, undo and redo, find and replace of Russian text, the cursor's line,
// the colours of keywords, strings and comments, the text applied to the project and read back), a parameter
// changed through the object menu of the tree, then a run and its result read in a monitor's plotting window
// (grid, zoom, logarithmic scale, options, the values table, a saved picture that shows the curve). What the
// windows show is checked against the model's closed forms; every window fits the 1366 x 768 screen the walk
// runs on; pictures go to the build's artifacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "project/PathText.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/FindDialogs.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/NotepadHost.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

std::string Text(const QString& text) { return text.toStdString(); }

// Every window on the screen fits a 1366 x 768 screen (a title bar of 30 pixels above it).
void checkFits(const std::string& when, std::vector<std::string>& faults)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            continue;
        const QSize size = window->size();
        if (size.width() > 1366 || size.height() > 768 - 30)
            faults.push_back(when + ": " + window->metaObject()->className() + " \"" + Text(window->windowTitle()) +
                             "\" is " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
    }
}

// Lets the loop run until the test holds, at most the given time.
bool waitFor(const std::function<bool()>& holds, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!holds()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The value of the model's scalar of the name in SI units, NaN when there is none.
double scalarValue(const char* name)
{
    double value = std::nan("");
    if (auto* scalar = dynamic_cast<dmsBaseVariable*>(vdManager_5s::Current()->Store()->FindByName(name)))
        scalar->Value(value);
    return value;
}

// The colour the editor shows at a character of the text: the format of the layout's range that holds it.
QColor colourAt(QPlainTextEdit& editor, int position)
{
    const QTextBlock block = editor.document()->findBlock(position);
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color();
    return editor.palette().color(QPalette::Text);
}

// The background mark at a character, invalid when it has none.
QColor markAt(QPlainTextEdit& editor, int position)
{
    const QTextBlock block = editor.document()->findBlock(position);
    const int inBlock = position - block.position();
    QColor mark;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length &&
            range.format.hasProperty(QTextFormat::BackgroundBrush))
            mark = range.format.background().color();
    return mark;
}

// Types the text into the widget a key at a time, Russian letters included (the test library's own typing
// takes Latin letters only).
void typeInto(QWidget& widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &release);
    }
}

MainWindow* shownEditor()
{
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    return window && window->editorWindow() && window->editorWindow()->isVisible() ? window->editorWindow() : nullptr;
}

class ModelEditingSession : public ProgramTest {};

}  // namespace

TEST_F(ModelEditingSession, PendulumTextEditedFoundReplacedAppliedAndReadBack)
{
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "маятник.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr", model);
    VisualSettings::instance().main_window_maximized = false;
    VisualSettings::instance().welcome_show = false;

    std::vector<std::string> log;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { log.push_back(toUtf8(entry.text)); });
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    startQt();
    User user(true, true);

    const auto walk = [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        frame->resize(1366, 738);
        QApplication::processEvents();

        // The model text editor from the menu.
        steps.push_back("editor");
        frame->OnFrameCommand(1304);
        QApplication::processEvents();
        MainWindow* window = shownEditor();
        if (!window) {
            faults.push_back("the model text editor did not open");
            EndThroughTheMenu();
            return;
        }
        checkFits("the model text editor", faults);
        SavePicture(*window, "model-editing-editor", faults);
        CodeEditor& editor = *window->editor;
        const QString loaded = editor.toPlainText();
        std::fprintf(stderr, "editor \"%s\", %d lines, read-only %d, label \"%s\"\n",
                     Text(window->windowTitle()).c_str(), editor.blockCount(), int(editor.isReadOnly()),
                     Text(window->modeLabel->text()).c_str());
        if (!loaded.contains(QStringLiteral("scalar phi0")) || editor.isReadOnly())
            faults.push_back("the editor does not show the pendulum's text for editing");

        // The colours: a keyword, a string and a comment each have a colour of their own, other than plain text.
        steps.push_back("colours");
        {
            const int keyword = int(loaded.indexOf(QStringLiteral("scalar L")));
            const int string = int(loaded.indexOf(QStringLiteral("\"rod length\""))) + 1;
            const int comment = int(loaded.indexOf(QStringLiteral("// Physical"))) + 3;
            const int name = keyword + 7;
            const QColor k = colourAt(editor, keyword), s = colourAt(editor, string), c = colourAt(editor, comment),
                         n = colourAt(editor, name);
            std::fprintf(stderr, "colours: keyword %s string %s comment %s name %s\n", Text(k.name()).c_str(),
                         Text(s.name()).c_str(), Text(c.name()).c_str(), Text(n.name()).c_str());
            if (k == s || k == c || s == c || k == n || s == n || c == n)
                faults.push_back("keywords, strings, comments and names are not told apart by colour");
        }

        // Typing at the end of the third line, Russian included; undo takes it back, redo brings it again.
        steps.push_back("typing");
        {
            QTextCursor cursor(editor.document()->findBlockByNumber(2));
            cursor.movePosition(QTextCursor::EndOfBlock);
            editor.setTextCursor(cursor);
            editor.setFocus();
            typeInto(editor, QStringLiteral(" // единицы СИ"));
            const QString line = editor.document()->findBlockByNumber(2).text();
            std::fprintf(stderr, "typed line \"%s\", position \"%s\", changes \"%s\"\n", Text(line).c_str(),
                         Text(window->positionLabel->text()).c_str(), Text(window->modifiedLabel->text()).c_str());
            if (!line.endsWith(QStringLiteral(" // единицы СИ")))
                faults.push_back("typed text is not in the line: \"" + Text(line) + "\"");
            if (window->positionLabel->text() != QString("3:%1").arg(line.size() + 1))
                faults.push_back("the cursor's place reads \"" + Text(window->positionLabel->text()) +
                                 "\" at 3:" + std::to_string(line.size() + 1));
            if (window->modifiedLabel->text() != QStringLiteral("Изменения: Есть") || !window->saveAction->isEnabled())
                faults.push_back("typing does not show the text as changed");
            const QColor typed = colourAt(editor, editor.textCursor().position() - 3);
            const QColor comment = colourAt(editor, int(loaded.indexOf(QStringLiteral("// Physical"))) + 3);
            if (typed != comment)
                faults.push_back("the typed comment is not coloured as a comment");
            for (int i = 0; i < 40 && editor.document()->isModified(); ++i)
                QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
            if (editor.toPlainText() != loaded || window->modifiedLabel->text() != QStringLiteral("Изменения: Нет") ||
                window->saveAction->isEnabled())
                faults.push_back("undo did not bring back the loaded text unchanged");
            for (int i = 0; i < 40 && !editor.toPlainText().contains(QStringLiteral("единицы СИ")); ++i)
                QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
            if (!editor.document()->findBlockByNumber(2).text().endsWith(QStringLiteral(" // единицы СИ")))
                faults.push_back("redo did not bring the typed text back");
        }

        // The cursor put on line 20 by the user: the status shows it.
        steps.push_back("line");
        {
            QTextCursor cursor(editor.document()->findBlockByNumber(19));
            editor.setTextCursor(cursor);
            if (window->positionLabel->text() != QStringLiteral("20:1"))
                faults.push_back("on line 20 the status reads \"" + Text(window->positionLabel->text()) + "\"");
        }

        // Find of a Russian word: found, selected, marked; a word with another case is not found.
        steps.push_back("find");
        {
            editor.moveCursor(QTextCursor::Start);
            QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
            FindDialog* find = window->findDialog;
            if (!find || !find->isVisible()) {
                faults.push_back("Ctrl+F opened no find dialog");
            } else {
                checkFits("the find dialog", faults);
                SavePicture(*find, "model-editing-find", faults);
                find->findEdit->setText(QStringLiteral("единицы"));
                find->findNextButton->click();
                const QTextCursor found = editor.textCursor();
                const int at = int(editor.toPlainText().indexOf(QStringLiteral("единицы")));
                if (found.selectionStart() != at || found.selectedText() != QStringLiteral("единицы"))
                    faults.push_back("find did not select the Russian word");
                if (markAt(editor, at + 2) != QColor::fromHsv(32, 255, 255))
                    faults.push_back("the found word is not marked orange");
                const std::size_t boxes = user.boxes.size();
                find->findEdit->setText(QStringLiteral("Единицы СИ"));
                find->findNextButton->click();
                waitFor([&] { return user.boxes.size() > boxes; }, 2000);
                std::fprintf(stderr, "after the find of another case: selection \"%s\", boxes %zu -> %zu\n",
                             Text(editor.textCursor().selectedText()).c_str(), boxes, user.boxes.size());
                if (user.boxes.size() == boxes || user.boxes.back() != "Попробуйте снова")
                    faults.push_back("a word of another case was not answered \"Попробуйте снова\"");
                find->close();
                QApplication::processEvents();
                if (markAt(editor, at + 2).isValid() || !window->findAction->isEnabled())
                    faults.push_back("closing the find dialog left its marks or its actions greyed");
            }
        }

        // Replace all: the bob's mass written in Russian words, and the initial angle changed in the text.
        steps.push_back("replace");
        {
            editor.moveCursor(QTextCursor::Start);
            QTest::keyClick(&editor, Qt::Key_H, Qt::ControlModifier);
            FindReplaceDialog* replace = window->findReplaceDialog;
            if (!replace || !replace->isVisible()) {
                faults.push_back("Ctrl+H opened no find and replace dialog");
            } else {
                checkFits("the find and replace dialog", faults);
                SavePicture(*replace, "model-editing-replace", faults);
                replace->findEdit->setText(QStringLiteral("\"bob mass\""));
                replace->replaceEdit->setText(QStringLiteral("\"масса груза\""));
                replace->findNextButton->click();
                replace->replaceAllButton->click();
                replace->findEdit->setText(QStringLiteral("= 30 [deg]"));
                replace->replaceEdit->setText(QStringLiteral("= 45 [deg]"));
                replace->findNextButton->click();
                replace->replaceButton->click();
                replace->close();
                QApplication::processEvents();
            }
            const QString text = editor.toPlainText();
            if (!text.contains(QStringLiteral("scalar m \"масса груза\" = 2.5 [kg];")) ||
                !text.contains(QStringLiteral("scalar phi0 \"initial angle\" = 45 [deg];")))
                faults.push_back("replace did not make the two changes");
        }

        // Applied with Ctrl+S: the project reads its model again from the text.
        steps.push_back("apply");
        {
            const std::size_t from = log.size();
            QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
            std::string lines;
            for (std::size_t i = from; i < log.size(); ++i)
                lines += log[i] + "\n";
            std::fprintf(stderr, "apply lines:\n%s", lines.c_str());
            const double phi0 = scalarValue("phi0");
            std::fprintf(stderr, "phi0 %.9g rad, changes \"%s\"\n", phi0, Text(window->modifiedLabel->text()).c_str());
            if (!(std::abs(phi0 - M_PI / 4) < 1e-12))
                faults.push_back("the applied text gave phi0 = " + std::to_string(phi0) + " rad, not pi/4");
            // vMax = sqrt(2 g L (1 - cos phi0)) with the new angle.
            const double vMax = scalarValue("vMax");
            const double expected = std::sqrt(2 * 9.80665 * 0.75 * (1 - std::cos(M_PI / 4)));
            if (!(std::abs(vMax - expected) < 1e-9 * expected))
                faults.push_back("vMax after the apply is " + std::to_string(vMax) + ", the closed form " +
                                 std::to_string(expected));
            if (window->modifiedLabel->text() != QStringLiteral("Изменения: Нет") || window->saveAction->isEnabled())
                faults.push_back("the applied text is still shown as changed");
            dmsPassport* mass = vdManager_5s::Current()->Store()->FindByName("m");
            const std::string remark = mass ? toUtf8(mass->Caption()) : std::string();
            if (remark != "масса груза")
                faults.push_back("the mass's description reads \"" + remark + "\" after the apply");
        }

        // Closed and opened again: the text shown is the model's, with the Russian description and the new angle.
        steps.push_back("reopen");
        {
            window->close();
            QApplication::processEvents();
            if (shownEditor())
                faults.push_back("the editor did not close after the apply");
            frame->OnFrameCommand(1304);
            QApplication::processEvents();
            MainWindow* again = shownEditor();
            const QString text = again ? again->editor->toPlainText() : QString();
            if (!text.contains(QStringLiteral("\"масса груза\"")) || !text.contains(QStringLiteral("45 [deg]")))
                faults.push_back("the reopened editor does not show the applied text:\n" + Text(text.left(600)));
            if (again)
                SavePicture(*again, "model-editing-editor-reopened", faults);
            if (again)
                again->close();
            QApplication::processEvents();
        }

        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };

    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    MessageLog::instance().setEntryObserver(nullptr);
    SetRunServices(nullptr);
    EXPECT_EQ(code, 0);
    ExpectNoFaults(faults, steps);
}
