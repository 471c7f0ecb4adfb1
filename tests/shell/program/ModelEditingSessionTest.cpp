// A new user edits a bundled example and reads its results from the windows: the pendulum opened, its model text
// edited in the program's editor (typing, undo and redo, find and replace of Russian text, the cursor's line,
// the colours of keywords, strings and comments, the text applied with Ctrl+S and read back, a typing error
// refused and corrected on its line, the window's place and zoom kept); in the reference book's tree a scalar
// renamed, another changed in its edit dialog and given a Russian remark from its object menu, a string deleted;
// then a run and its results: a monitor's plotting window of two sensors (grid, zoom, a saved picture that shows
// the curves, units typed in the options and the table of values following them, a logarithmic scale), a board
// of sensor values with its unit changed, and a monitor of the program's own diagram in degrees. What the windows
// show is checked against the pendulum's closed forms; every window fits the 1366 x 768 screen the walk runs on;
// no message is empty or keeps a placeholder; pictures go to the build's artifacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <algorithm>
#include <array>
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
#include "plotter/GraphView.h"
#include "plotter/OptionsDialog.h"
#include "plotter/PlotData.h"
#include "plotter/PlotterWindow.h"
#include "plotter/SaveImageDialog.h"
#include "plotter/ValuesTable.h"
#include "project/PathText.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/FindDialogs.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/NotepadHost.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/platform/FrameWindow.h"
#include "shell/results/Board.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/platform/QtStartup.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// The colour the editor shows at a character of the text: the format of the layout's range that holds it.
QColor colourAt(QPlainTextEdit& editor, int position)
{
    // The position counts from the start of the document while the layout's ranges count from the
    // start of their block, so the block's own position is taken off first. The colours are looked
    // for in the layout's formats because that is where Qt's syntax highlighters put them; the
    // character formats of the text itself know nothing of them. The position must lie inside the
    // document, as the block's layout is used directly.
    const QTextBlock block = editor.document()->findBlock(position);
    // For a block that starts at 120, position 127 gives 7 in the block. A range with start 7 and
    // length 5 covers 7 to 11 and holds it; a range of 0 to 6 ends just before it.
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (inBlock >= range.start && inBlock < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color();
    // A character no range colours is painted in the palette's text colour. Returning that colour,
    // and not an invalid one, lets the walk compare plain names with keywords, strings and
    // comments on equal terms.
    return editor.palette().color(QPalette::Text);
}

// The background mark at a character, invalid when it has none.
QColor markAt(QPlainTextEdit& editor, int position)
{
    // The same change to block coordinates as in colourAt, but the search runs through all the
    // ranges and the last one with a background wins, where colourAt returns the first with a
    // foreground. A mark laid over another is thus the one reported.
    const QTextBlock block = editor.document()->findBlock(position);
    const int inBlock = position - block.position();
    // Default-built, the colour is invalid and stays so if no range gives a background. The walk
    // relies on this: after the find dialog is closed it asks isValid() to learn whether the marks
    // are gone.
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
    // The widget takes the letter from the event's text, not from its key code, so a Cyrillic
    // letter can go with Key_unknown. The loop goes by UTF-16 units: a character outside the basic
    // plane would arrive as two halves, which the texts typed here do not contain.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once and returns when the widget has handled the key, so the
        // caller can read the widget's text straight after typeInto, without running the event
        // loop.
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &release);
    }
}

// The rod length the walk types into the edit dialog of L: the mechanism is built from it.
constexpr double kEditedLength = 1.5;

// The hinge angle of that pendulum let go from rest at the amplitude, t seconds later: the angle from the vertical
// is 2 asin(k cd(w t | k^2)) with k = sin(amplitude / 2) and w = sqrt(m g d / I) (m = 1 kg, d the edited length,
// I = m d^2 + 1e-3 kg m2); the hinge counts from the start, so it reads that angle less the amplitude. Jacobi's
// sn, cn and dn by the arithmetic-geometric mean (Abramowitz and Stegun 16.4).
double hingeAngleAt(double amplitude, double t)
{
    // For the walk's 45 degrees k = sin(22.5 deg) = 0.38268. The modulus comes from half the
    // amplitude, so an amplitude of 180 degrees would give k = 1, where the period is infinite;
    // the formula is meant for swings below that.
    const double k = std::sin(amplitude / 2);
    const double d = kEditedLength;
    // The mass of 1 kg is left out of the quotient since it multiplies by one. With d = 1.5 the
    // root is sqrt(9.80665 * 1.5 / 2.251) = 2.55634 1/s, so five seconds give u = 12.7817. The
    // small 1e-3 in the inertia is why this differs slightly from sqrt(g / d).
    const double u = std::sqrt(9.80665 * d / (d * d + 1e-3)) * t;
    // The arrays keep every step of the mean, because the way back below needs each c[i] / a[i]
    // again. b needs no history: it starts as the complementary modulus, 0.92388 for 45 degrees.
    double a[16], c[16], b = std::sqrt(1 - k * k);
    a[0] = 1;
    c[0] = k;
    int n = 0;
    // Each step roughly squares c: for 45 degrees it goes 0.38, 0.038, 0.00038, 3.7e-8, so a
    // handful of steps reach the limit of 1e-16. The bound n < 15 keeps a[n + 1] and c[n + 1]
    // within the sixteen elements should rounding hold c above the limit.
    while (n < 15 && std::abs(c[n]) > 1e-16) {
        a[n + 1] = (a[n] + b) / 2;
        c[n + 1] = (a[n] - b) / 2;
        // This comes last in the step because a[n + 1] and c[n + 1] are both made from the old b.
        // Replacing b earlier would mix two steps of the mean and give a wrong limit.
        b = std::sqrt(a[n] * b);
        ++n;
    }
    // The amplitude starts from the far end of the recurrence as 2^n a[n] u; ldexp multiplies by
    // the power of two without rounding. Each pass of the loop below halves the angle, so that
    // after n passes it is back at the scale of u.
    double phi = std::ldexp(a[n] * u, n), previous = phi;
    for (int i = n; i > 0; --i) {
        // The value before the last halving is kept, since dn is found from the last two angles.
        // After the loop phi belongs to index 0 and previous to index 1.
        previous = phi;
        phi = (phi + std::asin(c[i] / a[i] * std::sin(phi))) / 2;
    }
    // At t = 0 the angle phi is zero, cn and dn are 1, and the result is 2 asin(k) less the
    // amplitude, which is 0: the hinge's own zero. Half a period later cn / dn is -1 and the
    // result is minus twice the amplitude, -90 degrees for a start at 45. The walk looks for both
    // ends of that swing in the plots and tables.
    const double cn = std::cos(phi), dn = std::cos(phi) / std::cos(previous - phi);
    return 2 * std::asin(k * cn / dn) - amplitude;
}

// Adds nothing to ProgramTest; it gives the walk a suite name of its own, by which it can be
// picked with a test filter.
class ModelEditingSession : public ProgramTest {};

}  // namespace

// One long session, in which later steps build on what earlier ones left: the find step looks for
// the words typed before it, the run uses the angle set in the text and the length set in the
// tree. What goes wrong is collected in faults and not asserted on the spot, so one bad step does
// not hide the next. Commands that open a modal window do not return until it is answered, so each
// step sets user.answer before its command and takes it away afterwards.
TEST_F(ModelEditingSession, PendulumTextEditedFoundReplacedAppliedAndReadBack)
{
    // Declared first and so destroyed last among the locals: the model, the project saved on
    // entering research mode and the picture saved from the plot must have their folder until the
    // session has ended.
    mekvora::test::TempDir dir;
    // The name is Russian on purpose of the check: the path then has to survive each conversion
    // between the file system, the program's own text and Qt. RunOnceShown is given it through
    // PathToAnsi at the end.
    const fs::path model = dir.path() / "маятник.mlr";
    // Two sensors are added to the pendulum. The second is twice the first, so its curve has a
    // known answer too: when the angle swings pi/2, it must swing pi, and it needs an axis of its
    // own.
    WritePendulumWith(model, "\nsensor angle = hinge.gamma;\nsensor twice = 2 * angle;\n");
    // The editor's place and zoom the walk leaves are not left to the walks that follow.
    const VisualSettings kept = VisualSettings::instance();

    // The log grows through the whole session. A step that wants just its own messages notes
    // log.size() before it acts and reads from that index on.
    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    // Each step adds its name as it begins, so the last name tells how far the walk came;
    // EndSession gets the list together with the faults.
    std::vector<std::string> steps;
    // Answers the modal windows while the walk is inside the command that opened them. Its boxes
    // list keeps the texts of the message boxes, and its answer, when set, decides what is done
    // with the window on top.
    User user(true, true);

    // Captures everything by reference, so it may run only while the locals above exist; it is
    // handed to RunOnceShown in the same scope and has finished by the time that call returns.
    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();

        // The model text editor from the menu.
        steps.push_back("editor");
        // Without the editor most later steps have nothing to work on, so the walk stops here. It
        // still ends the program through its menu, as the other early return does, so that the
        // program's loop is left the ordinary way.
        MainWindow* window = OpenTextEditor(*frame, faults);
        if (!window) {
            EndThroughTheMenu();
            return;
        }
        CheckFits("the model text editor", faults);
        SavePicture(*window, "model-editing-editor", faults);
        // The reference holds until the reopen step closes this window. From there on the walk
        // asks ShownTextEditor for the window again and does not touch this one.
        CodeEditor& editor = *window->editor;
        // The text as first loaded serves two ends: the places of the coloured words are found in
        // it, and after the undo the editor must hold exactly this text again.
        const QString loaded = editor.toPlainText();
        std::fprintf(stderr, "editor \"%s\", %d lines, read-only %d, label \"%s\"\n",
                     Text(window->windowTitle()).c_str(), editor.blockCount(), int(editor.isReadOnly()),
                     Text(window->modeLabel->text()).c_str());
        std::fprintf(stderr, "editor file \"%s\", open folder %d\n", Text(window->filePath).c_str(),
                     int(window->openFolderAction->isEnabled()));
        if (!loaded.contains(QStringLiteral("scalar phi0")) || editor.isReadOnly())
            faults.push_back("the editor does not show the pendulum's text for editing");

        // The colours: a keyword, a string and a comment each have a colour of their own, other than plain text.
        steps.push_back("colours");
        {
            // The offsets step from the start of each match to a telling character: one past the
            // opening quote into the string, three past the slashes and the space to the P of
            // Physical, and seven from the start of "scalar L", six letters and a space, to the
            // name L.
            const int keyword = int(loaded.indexOf(QStringLiteral("scalar L")));
            const int string = int(loaded.indexOf(QStringLiteral("\"rod length\""))) + 1;
            const int comment = int(loaded.indexOf(QStringLiteral("// Physical"))) + 3;
            const int name = keyword + 7;
            const QColor k = colourAt(editor, keyword), s = colourAt(editor, string), c = colourAt(editor, comment),
                         n = colourAt(editor, name);
            std::fprintf(stderr, "colours: keyword %s string %s comment %s name %s\n", Text(k.name()).c_str(),
                         Text(s.name()).c_str(), Text(c.name()).c_str(), Text(n.name()).c_str());
            // Four colours make six pairs, and all six are compared. The name stands for plain
            // text, so a highlighter that colours nothing fails as well: everything would then
            // have the palette's colour.
            if (k == s || k == c || s == c || k == n || s == n || c == n)
                faults.push_back("keywords, strings, comments and names are not told apart by colour");
        }

        // Typing at the end of the third line, Russian included; undo takes it back, redo brings it again.
        steps.push_back("typing");
        {
            // Block numbers count from zero, so 2 is the third line. The cursor goes to the end of
            // the block to make the typed remark the end of that line, which the checks below rely
            // on.
            QTextCursor cursor(editor.document()->findBlockByNumber(2));
            cursor.movePosition(QTextCursor::EndOfBlock);
            editor.setTextCursor(cursor);
            editor.setFocus();
            // Typed key by key and not set in one go, so that the editor's own key handling, its
            // highlighting, its cursor label and its undo history all take part.
            typeInto(editor, QStringLiteral(" // единицы СИ"));
            const QString line = editor.document()->findBlockByNumber(2).text();
            std::fprintf(stderr, "typed line \"%s\", position \"%s\", changes \"%s\"\n", Text(line).c_str(),
                         Text(window->positionLabel->text()).c_str(), Text(window->modifiedLabel->text()).c_str());
            if (!line.endsWith(QStringLiteral(" // единицы СИ")))
                faults.push_back("typed text is not in the line: \"" + Text(line) + "\"");
            // The label counts lines and columns from one and the cursor stands after the last
            // character, so the column is the line's length plus one: a line of 30 characters
            // reads 3:31.
            if (window->positionLabel->text() != QString("3:%1").arg(line.size() + 1))
                faults.push_back("the cursor's place reads \"" + Text(window->positionLabel->text()) +
                                 "\" at 3:" + std::to_string(line.size() + 1));
            if (window->modifiedLabel->text() != QStringLiteral("Изменения: Есть") || !window->saveAction->isEnabled())
                faults.push_back("typing does not show the text as changed");
            // Three characters before the cursor is the space in front of the last two letters,
            // well inside the typed remark. It must look like the comment that was in the file
            // from the start.
            const QColor typed = colourAt(editor, editor.textCursor().position() - 3);
            const QColor comment = colourAt(editor, int(loaded.indexOf(QStringLiteral("// Physical"))) + 3);
            if (typed != comment)
                faults.push_back("the typed comment is not coloured as a comment");
            // How many keys one undo step takes back is left to the editor: the loop presses
            // Ctrl+Z until the document calls itself unmodified. Fourteen characters were typed,
            // so 40 presses are enough even at one a step, and the bound ends the loop if undo
            // does nothing.
            for (int i = 0; i < 40 && editor.document()->isModified(); ++i)
                QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
            // Equal text is not enough: the label and the save command must also return to the
            // unchanged state, which shows that the editor knows it is back at the loaded text and
            // not merely at a text that looks the same.
            if (editor.toPlainText() != loaded || window->modifiedLabel->text() != QStringLiteral("Изменения: Нет") ||
                window->saveAction->isEnabled())
                faults.push_back("undo did not bring back the loaded text unchanged");
            // Redo is pressed until the end of the typed remark is there, again without assuming
            // how the steps are grouped. The remark has to stay in the text afterwards: the find
            // step below searches for its first word.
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
                CheckFits("the find dialog", faults);
                SavePicture(*find, "model-editing-find", faults);
                find->findEdit->setText(QStringLiteral("единицы"));
                find->findNextButton->click();
                const QTextCursor found = editor.textCursor();
                const int at = int(editor.toPlainText().indexOf(QStringLiteral("единицы")));
                // Both the place and the text of the selection are checked: the place alone would
                // miss a selection of the wrong length, which a count of bytes in place of letters
                // would give for Russian text.
                if (found.selectionStart() != at || found.selectedText() != QStringLiteral("единицы"))
                    faults.push_back("find did not select the Russian word");
                // Two characters into the word, so that an edge off by one does not decide the
                // result. Comparing two QColor values also compares their colour model: the mark
                // has to be an HSV colour with these numbers, and an RGB colour of the same look
                // would count as different.
                if (markAt(editor, at + 2) != QColor::fromHsv(32, 255, 255))
                    faults.push_back("the found word is not marked orange");
                // The number of boxes is taken before the search, so that a box from an earlier
                // step cannot pass for the answer to this one. The wait of up to two seconds
                // leaves room for a box that comes through the event loop.
                const std::size_t boxes = user.boxes.size();
                // The typed remark holds these words with a small first letter. A search that
                // ignored case would select them and show no box, and the check on the box would
                // report it.
                find->findEdit->setText(QStringLiteral("Единицы СИ"));
                find->findNextButton->click();
                WaitFor([&] { return user.boxes.size() > boxes; }, 2000);
                std::fprintf(stderr, "after the find of another case: selection \"%s\", boxes %zu -> %zu\n",
                             Text(editor.textCursor().selectedText()).c_str(), boxes, user.boxes.size());
                if (user.boxes.size() == boxes || user.boxes.back() != "Попробуйте снова")
                    faults.push_back("a word of another case was not answered \"Попробуйте снова\"");
                // While it is open the dialog greys the find command and leaves its marks in the
                // text. Closing must undo both, or the user could not search a second time.
                find->close();
                QApplication::processEvents();
                if (markAt(editor, at + 2).isValid() || !window->findAction->isEnabled())
                    faults.push_back("closing the find dialog left its marks or its actions greyed");
            }
        }

        // Replace all: the bob's mass written in Russian words, and the initial angle changed in the text.
        steps.push_back("replace");
        {
            // As for the find, the search starts at the top, so that both replacements meet their
            // text wherever the last step left the cursor.
            editor.moveCursor(QTextCursor::Start);
            QTest::keyClick(&editor, Qt::Key_H, Qt::ControlModifier);
            FindReplaceDialog* replace = window->findReplaceDialog;
            if (!replace || !replace->isVisible()) {
                faults.push_back("Ctrl+H opened no find and replace dialog");
            } else {
                CheckFits("the find and replace dialog", faults);
                SavePicture(*replace, "model-editing-replace", faults);
                // The two changes go by different buttons, this one by replace all and the angle
                // by a single replace. The search texts carry their quotes, or the equals sign and
                // the unit, so that they fit the description and the value and not a stray word or
                // a bare 30 elsewhere.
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
            // Read anew, since the replacement moved everything behind it: the Russian description
            // has 11 characters where the English one had 8. In UTF-8 it is 21 bytes, so colours
            // placed by bytes would slip by ten characters from here on. The checks of the unit
            // and the next keyword are there to catch that.
            const QString text = editor.toPlainText();
            // Colours after Russian letters stand on the right characters: the unit after the Russian remark,
            // and the keyword of the next line, as before the change.
            QApplication::processEvents();
            const int unitAt = int(text.indexOf(QStringLiteral("[kg]"))) + 1;
            const int nextKeyword = int(text.indexOf(QStringLiteral("scalar g")));
            const int lengthUnit = int(text.indexOf(QStringLiteral("[m]"))) + 1;
            std::fprintf(stderr, "after the Russian remark: unit %s (the length's %s), next keyword %s\n",
                         Text(colourAt(editor, unitAt).name()).c_str(),
                         Text(colourAt(editor, lengthUnit).name()).c_str(),
                         Text(colourAt(editor, nextKeyword).name()).c_str());
            // No fixed colour is expected. The unit after the Russian text is compared with the
            // unit of the length, and the keyword of the next line with the keyword of L, so the
            // check holds for any colour scheme.
            if (colourAt(editor, unitAt) != colourAt(editor, lengthUnit) ||
                colourAt(editor, nextKeyword) != colourAt(editor, int(text.indexOf(QStringLiteral("scalar L")))))
                faults.push_back("after the Russian remark the unit or the next keyword is coloured otherwise");
            if (!text.contains(QStringLiteral("scalar m \"масса груза\" = 1 [kg];")) ||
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
            const double phi0 = ScalarValue("phi0");
            std::fprintf(stderr, "phi0 %.9g rad, changes \"%s\"\n", phi0, Text(window->modifiedLabel->text()).c_str());
            // Written as a negated "less than", so that a NaN counts as a fault: a comparison with
            // NaN is false, and a plain "greater than" would let it pass. The expected value is 45
            // degrees in radians, 0.785398, as the program keeps its scalars in SI units.
            if (!(std::abs(phi0 - M_PI / 4) < 1e-12))
                faults.push_back("the applied text gave phi0 = " + std::to_string(phi0) + " rad, not pi/4");
            // vMax = sqrt(2 g L (1 - cos phi0)) with the new angle.
            const double vMax = ScalarValue("vMax");
            // The rod is still 1 m long here; the tree step changes it later. The expected speed
            // is sqrt(2 * 9.80665 * 0.292893) = 2.39679 m/s. It shows that scalars which depend on
            // the edited one were computed again, and not phi0 alone.
            const double expected = std::sqrt(2 * 9.80665 * 1.0 * (1 - std::cos(M_PI / 4)));
            if (!(std::abs(vMax - expected) < 1e-9 * expected))
                faults.push_back("vMax after the apply is " + std::to_string(vMax) + ", the closed form " +
                                 std::to_string(expected));
            if (window->modifiedLabel->text() != QStringLiteral("Изменения: Нет") || window->saveAction->isEnabled())
                faults.push_back("the applied text is still shown as changed");
            // The description travelled from the editor's text through the reader into the model
            // object. A missing object gives an empty remark here and is then reported like a
            // wrong one.
            dmsPassport* mass = vdManager_5s::Current()->Store()->FindByName("m");
            const std::string remark = mass ? toUtf8(mass->Caption()) : std::string();
            if (remark != "масса груза")
                faults.push_back("the mass's description reads \"" + remark + "\" after the apply");
        }

        // A typing error applied: the reader refuses the text and names its line, the correction opens on that
        // line, and the corrected text applied there becomes the model.
        steps.push_back("error");
        {
            QTextCursor cursor(editor.document()->findBlockByNumber(5));
            cursor.movePosition(QTextCursor::EndOfBlock);
            editor.setTextCursor(cursor);
            typeInto(editor, QStringLiteral(" scalar bad = 2 * ;"));
            const std::size_t from = log.size();
            int correctionLine = -1;
            bool corrected = false;
            // The correction opens as a modal window inside the Ctrl+S below, so its handling has
            // to be in place before that key is pressed. A window without a code editor is
            // something else, such as a message box, and is turned down.
            user.answer = [&](QWidget& top) {
                auto* correction = top.findChild<CodeEditor*>();
                if (!correction) {
                    User::Press(top, QMessageBox::RejectRole);
                    return;
                }
                CheckFits("the correction window", faults);
                SavePicture(top, "model-editing-correction", faults);
                // The line is taken from where the window put the cursor, before anything is
                // edited. It also decides where the repair is made: with a wrong line the bad
                // statement is not found there and corrected stays false.
                correctionLine = correction->textCursor().blockNumber() + 1;
                // The user takes the bad statement out again and applies the text with Ctrl+S.
                QTextCursor fix(correction->document()->findBlockByNumber(correctionLine - 1));
                const QString line = fix.block().text();
                // From the found place to the end of the block is exactly what was typed, because
                // the statement was added at the end of the line. Removing it gives the line as it
                // was.
                if (const auto at = line.indexOf(QStringLiteral(" scalar bad")); at >= 0) {
                    fix.setPosition(fix.block().position() + int(at));
                    fix.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                    fix.removeSelectedText();
                    corrected = true;
                }
                QTest::keyClick(correction, Qt::Key_S, Qt::ControlModifier);
                QApplication::processEvents();
                if (top.isVisible())
                    faults.push_back("the correction window stayed open after the corrected text was applied");
            };
            QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
            // The handler holds references to correctionLine and corrected, which end with this
            // block, while user lives on. It has to be taken away before the block is left.
            user.answer = nullptr;
            std::string lines;
            for (std::size_t i = from; i < log.size(); ++i)
                lines += log[i] + "\n";
            std::fprintf(stderr, "error apply: correction at line %d, corrected %d, log:\n%s", correctionLine,
                         int(corrected), lines.c_str());
            if (lines.find("строка - 6") == std::string::npos)
                faults.push_back("the refused text's message does not name its line 6:\n" + lines);
            if (correctionLine != 6)
                faults.push_back("the correction did not open on line 6 (" + std::to_string(correctionLine) + ")");
            // Two things show that the corrected text became the model: the half-typed scalar does
            // not exist, and phi0 is still the 45 degrees applied before the error.
            if (vdManager_5s::Current()->Store()->FindByName("bad") ||
                !(std::abs(ScalarValue("phi0") - M_PI / 4) < 1e-12))
                faults.push_back("after the correction the model is not the corrected text");
        }

        // Closed and opened again: the text shown is the model's, with the Russian description and the new angle.
        steps.push_back("reopen");
        {
            // Moved, made smaller and its text zoomed in one step with Ctrl and the wheel before it closes.
            window->move(120, 60);
            window->resize(700, 500);
            // Read before the wheel turns, so that the reopened window can be held against the old
            // size plus one point.
            const int fontSize = editor.font().pointSize();
            {
                // The event goes to the viewport, where a scroll area receives its wheel. The 120
                // is one notch in Qt's measure of eighths of a degree (15 degrees), which the
                // editor is expected to turn into one point of font size while Ctrl is held.
                const QPoint at = editor.viewport()->rect().center();
                QWheelEvent wheel(at, editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(editor.viewport(), &wheel);
            }
            // The place and size to compare with are read back from the window, not taken from the
            // numbers asked for above, so a window system that adjusts them causes no fault.
            const QPoint place = window->pos();
            const QSize size = window->size();
            window->close();
            QApplication::processEvents();
            if (ShownTextEditor())
                faults.push_back("the editor did not close after the apply");
            frame->OnFrameCommand(1304);
            QApplication::processEvents();
            // If no editor is shown, the text stays empty and is reported below as lacking the
            // applied changes; the checks of place, size and zoom are then skipped.
            MainWindow* again = ShownTextEditor();
            const QString text = again ? again->editor->toPlainText() : QString();
            if (!text.contains(QStringLiteral("\"масса груза\"")) || !text.contains(QStringLiteral("45 [deg]")))
                faults.push_back("the reopened editor does not show the applied text:\n" + Text(text.left(600)));
            if (again) {
                std::fprintf(
                    stderr, "reopened at %d, %d size %d x %d font %d (closed at %d, %d, %d x %d, font %d + 1)\n",
                    again->pos().x(), again->pos().y(), again->width(), again->height(),
                    again->editor->font().pointSize(), place.x(), place.y(), size.width(), size.height(), fontSize);
                if (again->pos() != place || again->size() != size)
                    faults.push_back("the reopened editor is not where and as large as it was left");
                if (again->editor->font().pointSize() != fontSize + 1)
                    faults.push_back("the reopened editor lost the zoom of its text");
            }
            if (again)
                SavePicture(*again, "model-editing-editor-reopened", faults);
            if (again)
                again->close();
            QApplication::processEvents();
        }

        // The reference book's tree: the unused energy renamed in place, the rod length's value changed in its edit
        // dialog from the object menu and its remark in Russian, and the string "title" deleted with the Del key.
        steps.push_back("tree");
        vdtree::ReferenceTree* tree = nullptr;
        // The frame may hold more than one tree of this kind, so the visible one is taken, and the
        // last of them if several are visible.
        for (auto* each : frame->findChildren<vdtree::ReferenceTree*>())
            if (each->isVisible())
                tree = each;
        if (!tree) {
            faults.push_back("no reference tree is shown");
        } else {
            SavePicture(*tree, "model-editing-tree", faults);
            // (A name used in an expression keeps its name: the energy E0, which nothing uses, is renamed.)
            dmsPassport* energy = vdManager_5s::Current()->Store()->FindByName("E0");
            QTreeWidgetItem* item = energy ? tree->LocateObjectItem(energy) : nullptr;
            if (!item) {
                faults.push_back("the tree does not show the scalar E0");
            } else {
                tree->setFocus();
                tree->setCurrentItem(item);
                // F2 opens a line edit as a child of the tree, which is how it is found below. The
                // new name is put into that field and takes effect with Return, as an edit in
                // place does.
                QTest::keyClick(tree, Qt::Key_F2);
                QApplication::processEvents();
                auto* label = tree->findChild<QLineEdit*>();
                std::fprintf(stderr, "label editor %s \"%s\"\n", label ? "open" : "missing",
                             label ? Text(label->text()).c_str() : "");
                if (!label) {
                    faults.push_back("F2 opened no label editor on E0");
                } else {
                    label->setText(QStringLiteral("energy"));
                    QTest::keyClick(label, Qt::Key_Return);
                    QApplication::processEvents();
                }
                // The new name must lead to the very object the old one did: it is renamed, not
                // copied or made again. The second half makes sure that the old name does not
                // linger in the store's index.
                if (vdManager_5s::Current()->Store()->FindByName("energy") != energy ||
                    vdManager_5s::Current()->Store()->FindByName("E0"))
                    faults.push_back("renaming E0 to energy in the tree did not rename the scalar");
                // The item is looked up again from the object, since the tree may have built its
                // items anew on the change; the pointer from before the renaming is not used for
                // this.
                QTreeWidgetItem* renamed = tree->LocateObjectItem(energy);
                std::fprintf(stderr, "renamed item \"%s\"\n", renamed ? Text(renamed->text(0)).c_str() : "-");
                if (!renamed || !renamed->text(0).contains(QStringLiteral("energy")))
                    faults.push_back("the tree does not show the new name energy");
            }
            dmsPassport* rod = vdManager_5s::Current()->Store()->FindByName("L");

            // The object menu of the rod: its entries listed; edit (10006) opens its dialog.
            if (rod) {
                std::vector<std::string> entries;
                // The hook takes the user's place at the menu: it is handed the filled menu and
                // returns the number of the chosen entry. Here it returns 0, so the menu is listed
                // and pictured and no command runs.
                objmenu::SetPopupHook([&](QMenu& menu) {
                    for (QAction* action : menu.actions())
                        if (!action->isSeparator())
                            entries.push_back(std::to_string(action->data().toInt()) + " \"" + Text(action->text()) +
                                              "\"" + (action->isEnabled() ? "" : " (grey)"));
                    SavePicture(menu, "model-editing-object-menu", faults);
                    return 0;
                });
                objmenu::ShowObjectPopupMenu(rod, "refBook");
                // Cleared directly after the call, since the hook holds a reference to the local
                // list of entries and the menu is opened again below with another choice.
                objmenu::SetPopupHook({});
                for (const std::string& entry : entries)
                    std::fprintf(stderr, "  menu %s\n", entry.c_str());
                // Each entry was written as its number and its text in quotes, so an entry without
                // a text shows as two quotes in a row, and a text whose parameter was not filled
                // in still holds @1.
                for (const std::string& entry : entries)
                    if (entry.find("@1") != std::string::npos || entry.find("\"\"") != std::string::npos)
                        faults.push_back("an object menu entry reads " + entry);

                bool edited = false;
                // The timer below fires every 50 ms, and the dialog stays visible while it is
                // being answered. This flag is set before the answer begins, so a tick in between
                // cannot answer the dialog a second time.
                bool answered = false;
                const std::function<void(QWidget&)> answerEdit = [&](QWidget& top) {
                    std::fprintf(stderr, "edit dialog %s \"%s\"\n", top.metaObject()->className(),
                                 Text(top.windowTitle()).c_str());
                    CheckFits("the edit dialog of L", faults);
                    SavePicture(top, "model-editing-edit-dialog", faults);
                    // Every button shows a picture or a text.
                    for (QPushButton* button : top.findChildren<QPushButton*>())
                        if (button->text().isEmpty() &&
                            (button->icon().isNull() || button->icon().pixmap(button->iconSize()).isNull()))
                            faults.push_back("the edit dialog of L has a button with neither picture nor text (" +
                                             Text(button->objectName()) + ")");
                    auto* body = top.findChild<QPlainTextEdit*>(QStringLiteral("c201"));
                    std::fprintf(stderr, "  expression \"%s\"\n", body ? Text(body->toPlainText()).c_str() : "-");
                    // The field writes the value without a space before the unit, unlike the
                    // model's text. Only if 1[m] is really there is it changed to 1.5[m] and noted
                    // in edited; a field that shows something else is left alone and reported
                    // after the dialog.
                    if (body && body->toPlainText().contains(QStringLiteral("1[m]"))) {
                        body->setPlainText(
                            body->toPlainText().replace(QStringLiteral("1[m]"), QStringLiteral("1.5[m]")));
                        edited = true;
                    }
                    // Its OK button, as the user presses it.
                    if (auto* ok = top.findChild<QPushButton*>(QStringLiteral("c300"))) {
                        ok->click();
                        return;
                    }
                    // Reached when the dialog has no button of that name: accepting it keeps the
                    // loop it runs in from waiting without end.
                    if (auto* dialog = qobject_cast<QDialog*>(&top))
                        dialog->accept();
                };
                // The edit dialog is modeless in a loop of its own: answered once it shows.
                QTimer editing;
                editing.setInterval(50);
                QObject::connect(&editing, &QTimer::timeout, [&] {
                    if (QDialog* dialog = objmenu::CurrentEditDialog(); dialog && dialog->isVisible() && !answered) {
                        answered = true;
                        answerEdit(*dialog);
                    }
                });
                // Started before the menu is opened, because the dialog's loop runs inside that
                // call and the walk's next lines wait until the dialog is gone. The timer, being
                // served by any loop, still ticks there.
                editing.start();
                QTimer::singleShot(10000, [&] {
                    if (QDialog* dialog = objmenu::CurrentEditDialog(); dialog && !answered) {
                        faults.push_back("the edit dialog of L was never shown");
                        dialog->close();
                    }
                });
                objmenu::SetPopupHook([](QMenu&) { return 10006; });
                objmenu::ShowObjectPopupMenu(rod, "refBook");
                objmenu::SetPopupHook({});
                editing.stop();
                QApplication::processEvents();
                // omega0 = sqrt(g / L) and T0 = 2 pi / omega0 follow the new length.
                const double length = ScalarValue("L"), omega0 = ScalarValue("omega0");
                std::fprintf(stderr, "after the edit dialog: L %.9g m, omega0 %.9g 1/s\n", length, omega0);
                // Asked first, since without the edit the numbers below would be wrong for a
                // reason that has nothing to do with computing them.
                if (!edited)
                    faults.push_back("the edit dialog of L shows no field with its value 1 m");
                else if (!(std::abs(length - kEditedLength) < 1e-12) ||
                         !(std::abs(omega0 - std::sqrt(9.80665 / 1.5)) < 1e-9))
                    faults.push_back("after the edit dialog L is " + std::to_string(length) + " m and omega0 " +
                                     std::to_string(omega0) + " 1/s; typed 1.5 m, the closed form " +
                                     std::to_string(std::sqrt(9.80665 / 1.5)));
            }

            // The rod length's remark rewritten in Russian from its object menu (10030).
            if (rod) {
                bool remarked = false;
                user.answer = [&](QWidget& top) {
                    // The dialog is known by its object name and its parts by theirs. If the
                    // window is another one, or lacks the field or the button, it is turned down
                    // and remarked stays false, which the check after the menu reports.
                    auto* text = top.objectName() == QStringLiteral("dmsEditText")
                                     ? top.findChild<QPlainTextEdit*>(QStringLiteral("110"))
                                     : nullptr;
                    auto* ok = top.findChild<QPushButton*>(QStringLiteral("506"));
                    if (!text || !ok) {
                        User::Press(top, QMessageBox::RejectRole);
                        return;
                    }
                    CheckFits("the remark dialog", faults);
                    SavePicture(top, "model-editing-remark", faults);
                    std::fprintf(stderr, "remark dialog \"%s\": \"%s\"\n", Text(top.windowTitle()).c_str(),
                                 Text(text->toPlainText()).c_str());
                    text->setPlainText(QStringLiteral("длина стержня"));
                    remarked = true;
                    ok->click();
                };
                objmenu::SetPopupHook([](QMenu&) { return 10030; });
                objmenu::ShowObjectPopupMenu(rod, "refBook");
                objmenu::SetPopupHook({});
                user.answer = nullptr;
                QApplication::processEvents();
                // The caption is read from the object itself, through the same pointer the menu
                // was opened for, so the check sees what the model holds and not what the dialog
                // or the tree displays.
                if (!remarked || toUtf8(rod->Caption()) != "длина стержня")
                    faults.push_back("the remark of L reads \"" + toUtf8(rod->Caption()) +
                                     "\" after its dialog from the object menu");
            }

            // The unused string deleted with the Del key.
            dmsPassport* title = vdManager_5s::Current()->Store()->FindByName("title");
            if (QTreeWidgetItem* titleItem = title ? tree->LocateObjectItem(title) : nullptr) {
                tree->setCurrentItem(titleItem);
                // Says yes to a question about the deletion. Other answers of the session are
                // mostly a refusal or a no, so this one is set for the Del key alone and removed
                // right after it.
                user.answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
                QTest::keyClick(tree, Qt::Key_Delete);
                QApplication::processEvents();
                user.answer = nullptr;
                // Asked by name, as the object behind the title pointer may be gone by now and
                // must not be used any more.
                if (vdManager_5s::Current()->Store()->FindByName("title"))
                    faults.push_back("Del in the tree did not delete the string title");
                bool listed = false;
                // The search goes through every item by its text, because there is no object left
                // from which the tree could locate an item.
                QTreeWidgetItemIterator it(tree);
                for (; *it; ++it)
                    listed = listed || (*it)->text(0) == QStringLiteral("title");
                if (listed)
                    faults.push_back("the deleted title is still listed in the tree");
            } else {
                faults.push_back("the tree does not show the string title");
            }
            SavePicture(*tree, "model-editing-tree-after", faults);
        }

        // The editor follows the model's changes: the new name, value and the deletion show in its text.
        steps.push_back("editor after the tree");
        {
            // The text shown now has to come from the changed model: the remark, the length, the
            // new name and the missing string were all made in the tree, and none of them was
            // typed into an editor.
            frame->OnFrameCommand(1304);
            QApplication::processEvents();
            MainWindow* again = ShownTextEditor();
            const QString text = again ? again->editor->toPlainText() : QString();
            if (!text.contains(QStringLiteral("scalar L \"длина стержня\" = 1.5")) ||
                !text.contains(QStringLiteral("scalar energy =")) || text.contains(QStringLiteral("string title")))
                faults.push_back("the editor does not show the changes made in the tree:\n" + Text(text.left(900)));
            if (again)
                again->close();
            QApplication::processEvents();
        }

        // A run of 5 s in research mode (the changed project saved on the way), the hinge angle plotted in a
        // monitor: the swing of 45 degrees either way with the closed-form period.
        steps.push_back("run");
        // The yes is for the question whether to save the changed project, and it is withdrawn as
        // soon as research mode is entered, so that the run's own windows are not answered with
        // it.
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        user.answer = nullptr;
        if (const std::string lines = RunDynamicsFor(*frame, QStringLiteral("5"), log);
            lines.find("I: Расчёт по команде comDynamics завершён") == std::string::npos)
            faults.push_back("the run is not said to be complete:\n" + lines);
        steps.push_back("monitor");
        // The dialog takes one sensor at a time: it is selected in the tree c103, then c108 adds
        // it. The old selection is cleared first, or the second press could add the first sensor
        // again. The box c500 asks for the plotting window, and c1 closes the dialog with its
        // choice.
        user.answer = [&](QWidget& top) {
            if (top.objectName() != QStringLiteral("MonitorDialog")) {
                User::Press(top, QMessageBox::RejectRole);
                return;
            }
            // Both sensors chosen, one after the other: a plot with two ordinate axes.
            auto* sensors = top.findChild<QTreeWidget*>(QStringLiteral("c103"));
            for (const QString& name : {QStringLiteral("angle"), QStringLiteral("twice")}) {
                QTreeWidgetItem* sensor =
                    FindTreeItem(sensors, [&](const QString& text) { return text.contains(name); });
                if (!sensor) {
                    faults.push_back("the monitor dialog lists no sensor \"" + Text(name) + "\"");
                    static_cast<QDialog&>(top).reject();
                    return;
                }
                sensors->clearSelection();
                sensors->setCurrentItem(sensor);
                sensor->setSelected(true);
                top.findChild<QPushButton*>(QStringLiteral("c108"))->click();
            }
            top.findChild<QCheckBox*>(QStringLiteral("c500"))->setChecked(true);
            top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
        };
        frame->OnFrameCommand(1311);
        user.answer = nullptr;
        QApplication::processEvents();
        PlotterWindow* plotter = frame->findChild<PlotterWindow*>();
        GraphView* graph = plotter ? plotter->graph() : nullptr;
        Plot* plot = graph ? graph->plotAt(0) : nullptr;
        // The conditions are tested from the outside in, so that a missing window, view, plot or
        // time column each ends here and not in a null pointer. All later plot steps use graph and
        // plot without asking again.
        if (!plot || !plot->keys || plot->keys->empty()) {
            faults.push_back("the monitor shows no curve of the hinge angle");
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
            EndThroughTheMenu();
            return;
        }
        CheckFits("the monitor", faults);
        SavePicture(*frame, "model-editing-monitor-1366x768", faults);
        frame->resize(1920, 1050);
        QApplication::processEvents();
        SavePicture(*frame, "model-editing-monitor-1920x1080", faults);
        // Back to the small size after the picture of the large one: the steps that follow check
        // their windows against the small screen and click at places taken from the view's current
        // size.
        frame->resize(1366, 738);
        QApplication::processEvents();
        {
            const KeyCoordVector& keys = *plot->keys;
            const KeyCoordVector& values = plot->values;
            // The unit may be written in Latin or in Russian letters, and radians are the other
            // case. The swing is brought to radians either way, so this check does not depend on
            // the unit the monitor starts with.
            const bool degrees = values.displayUnits().contains(QStringLiteral("deg")) ||
                                 values.displayUnits().contains(QStringLiteral("град"));
            const double swing = (values.max - values.min) * (degrees ? M_PI / 180 : 1);
            std::fprintf(stderr, "curve: %zu points, t %g..%g, angle %g..%g [%s]\n", keys.size(), keys.min, keys.max,
                         values.min, values.max, Text(values.displayUnits()).c_str());
            if (std::abs(swing - M_PI / 2) > 0.01)
                faults.push_back("the curve swings " + std::to_string(swing) + " rad, the closed form pi/2");
            const double middle = (values.max + values.min) / 2;
            // The times at which the curve rises through its middle. The hinge starts at the top
            // of its swing, so with a period of about 2.556 s it rises through the middle at three
            // quarters of a period, about 1.92 s, and one period later, about 4.47 s. The run of 5
            // s holds exactly these two.
            std::vector<double> ups;
            // A crossing lies between a value below the middle and the next one at or above it,
            // and its time is found on the straight line between them: -46 at 1.90 s and -44 at
            // 1.92 s with the middle at -45 give 1.91 s. This keeps the period finer than the step
            // of the samples.
            for (std::size_t i = 1; i < keys.size() && i < values.size(); ++i)
                if (values.coords[i - 1] < middle && values.coords[i] >= middle)
                    ups.push_back(keys.coords[i - 1] + (middle - values.coords[i - 1]) /
                                                           (values.coords[i] - values.coords[i - 1]) *
                                                           (keys.coords[i] - keys.coords[i - 1]));
            const double expected = PendulumPeriod(M_PI / 4, kEditedLength);
            // The time from the first crossing to the last is shared among the periods between
            // them, one fewer than the crossings. With fewer than two crossings the period is 0,
            // which fails the check below and needs no case of its own.
            const double period = ups.size() >= 2 ? (ups.back() - ups.front()) / double(ups.size() - 1) : 0;
            std::fprintf(stderr, "period %.6f s, closed form %.6f s\n", period, expected);
            if (std::abs(period - expected) > 0.005 * expected)
                faults.push_back("the plotted period is " + std::to_string(period) + " s, the closed form " +
                                 std::to_string(expected) + " s");
        }

        // The second axis: twice the angle, swinging pi.
        {
            Plot* second = graph->plotAt(1);
            std::fprintf(stderr, "ordinates %zu:", std::size_t(graph->ordinates.size()));
            for (const PlotAxis& axis : graph->ordinates)
                std::fprintf(stderr, " \"%s\" [%s] %g..%g;", Text(axis.title()).c_str(), Text(axis.units()).c_str(),
                             axis.range().first, axis.range().second);
            std::fprintf(stderr, "\n");
            // The count of axes and the second curve are settled in this condition, so that the
            // branch after it may use ordinates[1] and second->values without asking again.
            if (graph->ordinates.size() != 2 || !second || !second->keys || second->keys->empty())
                faults.push_back("the monitor of two sensors has not two ordinate axes with curves");
            else if (std::abs(second->values.max - second->values.min - M_PI) > 0.01 ||
                     !graph->ordinates[1].title().contains(QStringLiteral("twice")))
                faults.push_back("the second axis swings " + std::to_string(second->values.max - second->values.min) +
                                 " rad, the closed form pi, titled \"" + Text(graph->ordinates[1].title()) + "\"");
        }

        // The grid: finer gives two cells a mark interval, normal one, coarser none (no grid lines).
        steps.push_back("grid");
        {
            std::vector<int> densities;
            // Button 4 is the finer grid, 3 the normal and 5 the coarser one. Normal is pressed
            // between them and at the end: it shows that each setting can be left again, and the
            // later pictures have the ordinary grid.
            for (int button : {4, 3, 5, 3}) {
                plotter->button(button)->click();
                QApplication::processEvents();
                densities.push_back(graph->effectiveGridDensity);
                if (button == 4)
                    SavePicture(*plotter, "model-editing-plot-finer-grid", faults);
            }
            std::fprintf(stderr, "grid cells a mark interval: %d %d %d %d\n", densities[0], densities[1], densities[2],
                         densities[3]);
            if (densities != std::vector<int>{2, 1, 0, 1})
                faults.push_back("finer, normal, coarser and normal grid give " + std::to_string(densities[0]) + ", " +
                                 std::to_string(densities[1]) + ", " + std::to_string(densities[2]) + " and " +
                                 std::to_string(densities[3]) + " cells a mark interval, not 2, 1, 0 and 1");
        }

        // Zoom in horizontally at the middle of the grid: the time range narrows about the clicked time.
        steps.push_back("zoom");
        {
            // The ranges are copied as pairs before and after, so that the later zooms cannot
            // change what is compared.
            const auto before = graph->abscissa.range();
            QList<QAction*> zooms = plotter->zoomActions();
            // Arms the horizontal zoom; the click in the graph then carries it out. The action at
            // index 3, used further down, zooms out in all directions in the same way.
            zooms[1]->trigger();
            QApplication::processEvents();
            // (A zoom step takes the place of the mouse pointer on the screen.)
            const QPoint middle = graph->rect().center();
            QCursor::setPos(graph->mapToGlobal(middle));
            QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, middle);
            QApplication::processEvents();
            const auto after = graph->abscissa.range();
            const auto ordinate = graph->ordinates.front().range();
            std::fprintf(stderr, "zoom: t %g..%g -> %g..%g, angle %g..%g\n", before.first, before.second, after.first,
                         after.second, ordinate.first, ordinate.second);
            // Narrower alone would also fit a range that had moved away. Both ends must lie within
            // the old range too, so the view has really closed in on a part of it.
            if (!(after.second - after.first < before.second - before.first) || after.first < before.first ||
                after.second > before.second)
                faults.push_back("zooming in horizontally did not narrow the time range: " +
                                 std::to_string(after.first) + ".." + std::to_string(after.second));
            SavePicture(*plotter, "model-editing-plot-zoomed", faults);
            // Zoomed out in all directions at the same place, twice, the whole run shows again.
            zooms[3]->trigger();
            QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, middle);
            QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, middle);
            QApplication::processEvents();
            const auto out = graph->abscissa.range();
            std::fprintf(stderr, "zoomed out: t %g..%g\n", out.first, out.second);
            if (!(out.second - out.first > after.second - after.first))
                faults.push_back("zooming out did not widen the time range");
            // Leaves the graph as the next steps need it: the saved picture is searched for pixels
            // of the curves, which must be in view for that.
            plotter->button(8)->click();  // the automatic scale back
            QApplication::processEvents();
            std::fprintf(stderr, "auto scale: t %g..%g\n", graph->abscissa.range().first,
                         graph->abscissa.range().second);
        }

        // The graphs saved as a picture: the file is there, of the size asked, and shows the curve's colour.
        steps.push_back("save picture");
        {
            const fs::path picture = dir.path() / "угол шарнира.png";
            QSize asked;
            std::vector<std::string> said;
            // Two windows come one after the other from the one command: the dialog for the file,
            // then a message about the result. The size is read before the dialog is accepted, to
            // be held against the picture, and the message's text is kept.
            user.answer = [&](QWidget& top) {
                if (auto* save = qobject_cast<SaveImageDialog*>(&top)) {
                    CheckFits("the save picture dialog", faults);
                    SavePicture(top, "model-editing-save-picture", faults);
                    save->pathEdit()->setText(QString::fromStdString(picture.string()));
                    asked = save->imageSize();
                    save->accept();
                    return;
                }
                if (auto* box = qobject_cast<QMessageBox*>(&top))
                    said.push_back(Text(box->text()));
                User::Press(top, QMessageBox::AcceptRole);
            };
            QMenu* menu = nullptr;
            QAction* saveAction = nullptr;
            // The plotting window's own context menu holds the command.
            QContextMenuEvent event(QContextMenuEvent::Mouse, plotter->rect().center(),
                                    plotter->mapToGlobal(plotter->rect().center()));
            // Queued before the event is sent, because the context menu runs a loop of its own
            // inside that call, and this function is served by it. The test of saveAction after
            // the call counts on that having happened.
            QTimer::singleShot(0, [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMenu*>(window); shown && shown->isVisible())
                        menu = shown;
                if (menu) {
                    for (QAction* action : menu->actions())
                        std::fprintf(stderr, "  plot menu \"%s\"\n", Text(action->text()).c_str());
                    for (QAction* action : menu->actions())
                        if (!saveAction && action->text() == QStringLiteral("Save image to a file..."))
                            saveAction = action;
                    menu->hide();
                    // Chosen while its menu lives: the menu and its entries go when it closes.
                    if (saveAction)
                        saveAction->trigger();
                }
            });
            QApplication::sendEvent(plotter, &event);
            // The pointer is compared with null and nothing more: the action it names is gone with
            // its menu by now.
            if (!saveAction)
                faults.push_back("the plotting window's menu has no command to save a picture");
            QApplication::processEvents();
            user.answer = nullptr;
            for (const std::string& text : said)
                std::fprintf(stderr, "  said \"%s\"\n", text.c_str());
            const QImage saved(QString::fromStdString(picture.string()));

            // The curves inside the grid (its border and the labels outside left out): the picture is of the
            // view's own size, so the grid stands where the view has it. (Twice the angle on an axis of twice the
            // range draws over the angle's curve: either colour counts.)
            const QColor curve = graph->ordinateSettings(0).color;
            const QColor other = graph->ordinateSettings(1).color;
            // Three pixels are taken off each side, so that the border of the grid and curves
            // running along it do not count.
            const QRect inside = graph->gridRect.adjusted(3, 3, -3, -3);
            // Smoothed lines blend with the background, so a colour counts as near if its three
            // channels differ by less than 90 in sum. Against pure blue, (40, 40, 255) differs by
            // 80 and counts, (50, 50, 255) differs by 100 and does not.
            const auto near = [](const QColor& a, const QColor& b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
                       90;
            };
            int curvePixels = 0;
            // The loops are bounded by the picture as well as by the grid. A picture that could
            // not be read has no width or height, so no pixel is asked for and the count stays 0.
            for (int y = inside.top(); y <= inside.bottom() && y < saved.height(); ++y)
                for (int x = inside.left(); x <= inside.right() && x < saved.width(); ++x)
                    if (const QColor c = saved.pixelColor(x, y); near(c, curve) || near(c, other))
                        ++curvePixels;
            std::fprintf(stderr, "saved %d x %d (asked %d x %d), %d pixels of the curve colour %s\n", saved.width(),
                         saved.height(), asked.width(), asked.height(), curvePixels, Text(curve.name()).c_str());
            if (saved.isNull())
                faults.push_back("the saved picture is not there or not readable");
            else if (saved.size() != asked || asked != graph->size() || curvePixels < 150)
                faults.push_back("the saved picture is " + std::to_string(saved.width()) + " x " +
                                 std::to_string(saved.height()) + " with " + std::to_string(curvePixels) +
                                 " pixels of the curve");
            if (said.empty() || said.front().find("@") != std::string::npos)
                faults.push_back("saving the picture said nothing or \"" + (said.empty() ? "" : said.front()) + "\"");
        }

        // The options: the angle's axis shown in degrees and the time in milliseconds, typed into their units
        // fields: the curve swings 90 degrees over 5000 ms.
        steps.push_back("units");
        {
            user.answer = [&](QWidget& top) {
                auto* options = qobject_cast<OptionsDialog*>(&top);
                if (!options) {
                    User::Press(top, QMessageBox::RejectRole);
                    return;
                }
                std::fprintf(stderr, "options: abscissa units \"%s\"\n", Text(options->axes.unitsEdit->text()).c_str());
                // One units field serves both lists of axes and shows the axis whose row is
                // current. The row is therefore chosen first and events are run before the field
                // is written.
                options->axes.abscissaList->setCurrentRow(0);
                QApplication::processEvents();
                // The field's text is taken when the user leaves it.
                options->axes.unitsEdit->setText(QStringLiteral("[ms]"));
                // Setting a line edit's text by code does not emit editingFinished, so the signal
                // is sent by hand. It has to come before the ordinate's row is chosen, or the
                // milliseconds would not yet belong to the time axis when the field changes hands.
                emit options->axes.unitsEdit->editingFinished();
                options->axes.ordinatesList->setCurrentRow(0);
                QApplication::processEvents();
                std::fprintf(stderr, "options: ordinate units \"%s\"\n", Text(options->axes.unitsEdit->text()).c_str());
                options->axes.unitsEdit->setText(QStringLiteral("[deg]"));
                emit options->axes.unitsEdit->editingFinished();
                QApplication::processEvents();
                SavePicture(top, "model-editing-plot-options-units", faults);
                for (auto* box : top.findChildren<QDialogButtonBox*>())
                    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
                        ok->click();
                        return;
                    }
            };
            plotter->button(1)->click();
            user.answer = nullptr;
            QApplication::processEvents();
            // The plot's data is read once more through the same pointer: the change of units must
            // show in the numbers themselves, 5 s as 5000 and pi/2 as 90, and not just in the
            // labels of the axes.
            const KeyCoordVector& keys = *plot->keys;
            const KeyCoordVector& values = plot->values;
            std::fprintf(stderr, "after the units: t %g..%g [%s], angle %g..%g [%s]; axes [%s] [%s]\n", keys.min,
                         keys.max, Text(keys.displayUnits()).c_str(), values.min, values.max,
                         Text(values.displayUnits()).c_str(), Text(graph->abscissa.units()).c_str(),
                         Text(graph->ordinates.front().units()).c_str());
            if (std::abs(keys.max - 5000) > 1e-6 || std::abs(keys.min) > 1e-9)
                faults.push_back("in milliseconds the run spans " + std::to_string(keys.min) + " to " +
                                 std::to_string(keys.max));
            if (std::abs(values.max - values.min - 90) > 0.05)
                faults.push_back("in degrees the curve swings " + std::to_string(values.max - values.min));
            SavePicture(*plotter, "model-editing-plot-units", faults);

            // The table of values follows the units: at the first turning point, half the closed-form period
            // after the start (in ms), the hinge stands at -90 degrees.
            plotter->button(2)->click();
            QApplication::processEvents();
            if (plotter->openTableDialogs().isEmpty()) {
                faults.push_back("the table of values did not open");
            } else {
                PlotGroupValuesTableDialog& table = *plotter->openTableDialogs().front();
                CheckFits("the table of values", faults);
                SavePicture(table, "model-editing-values-table", faults);
                // Its columns fit it as it opens: no scroll bar hides the last one.
                if (GraphTableView* view = table.tableView();
                    view->horizontalScrollBar()->isVisible() ||
                    view->horizontalHeader()->length() > view->viewport()->width())
                    faults.push_back("the table of values opens " + std::to_string(table.width()) +
                                     " wide, its columns " + std::to_string(view->horizontalHeader()->length()) +
                                     " wide in a view of " + std::to_string(view->viewport()->width()));
                QAbstractItemModel& rows = *table.model();
                const QString timeTitle = rows.headerData(0, Qt::Horizontal).toString();
                const QString angleTitle = rows.headerData(1, Qt::Horizontal).toString();
                // Half of the period of about 2.556 s is some 1278 ms: the moment the pendulum,
                // let go at 45 degrees, stands still on the other side.
                const double half = 1000 * PendulumPeriod(M_PI / 4, kEditedLength) / 2;
                int nearest = -1;
                double distance = 1e99;
                // Finds the row whose time is closest, going by the text the cells show. The
                // distance starts huge, so the first row replaces it; a table without rows keeps
                // -1 and the huge distance, and the check below reports it.
                for (int r = 0; r < rows.rowCount(); ++r)
                    if (const double t = rows.index(r, 0).data().toString().toDouble(); std::abs(t - half) < distance) {
                        distance = std::abs(t - half);
                        nearest = r;
                    }
                const QString time = nearest >= 0 ? rows.index(nearest, 0).data().toString() : QString();
                const QString angle = nearest >= 0 ? rows.index(nearest, 1).data().toString() : QString();
                std::fprintf(stderr, "values table \"%s\" \"%s\": %s, %s (closed form %.3f ms, -90 deg)\n",
                             Text(timeTitle).c_str(), Text(angleTitle).c_str(), Text(time).c_str(), Text(angle).c_str(),
                             half);
                // The nearest row may be 0.6 ms off the turning point. The angle hardly moves
                // there: in that time it changes by about 0.00005 degrees, far less than the 0.01
                // allowed.
                if (distance > 0.6 || std::abs(angle.toDouble() + 90) > 0.01)
                    faults.push_back("the table of values shows " + Text(angle) + " at " + Text(time) +
                                     "; the closed form -90 deg at " + std::to_string(half) + " ms");
                if (!timeTitle.contains(QStringLiteral("ms")) || !angleTitle.contains(QStringLiteral("deg")))
                    faults.push_back("the table's columns are titled \"" + Text(timeTitle) + "\" and \"" +
                                     Text(angleTitle) + "\" after the change to ms and deg");
                table.close();
                QApplication::processEvents();
            }
        }

        // The options: the angle's axis made logarithmic in its dialog; the curve still drawn.
        steps.push_back("log scale");
        {
            bool accepted = false;
            user.answer = [&](QWidget& top) {
                auto* options = qobject_cast<OptionsDialog*>(&top);
                if (!options) {
                    User::Press(top, QMessageBox::RejectRole);
                    return;
                }
                CheckFits("the plot options", faults);
                SavePicture(top, "model-editing-plot-options", faults);
                // The scale type applies to the axis chosen in the lists, so the angle's row is
                // selected before the type is changed to the second entry, the logarithmic one.
                if (options->axes.ordinatesList->count() > 0)
                    options->axes.ordinatesList->setCurrentRow(0);
                options->axes.scaleTypeComboBox->setCurrentIndex(1);
                QApplication::processEvents();
                // The base and multiplier beside the scale type squeeze nothing: the dialog widens for them.
                if (options->axes.axisGroupBox->width() < options->axes.axisGroupBox->minimumSizeHint().width())
                    faults.push_back("with the logarithmic scale's options the axis group is " +
                                     std::to_string(options->axes.axisGroupBox->width()) + " wide, its texts need " +
                                     std::to_string(options->axes.axisGroupBox->minimumSizeHint().width()));
                CheckFits("the plot options with the logarithmic scale", faults);
                SavePicture(top, "model-editing-plot-options-log", faults);
                for (auto* box : top.findChildren<QDialogButtonBox*>())
                    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
                        accepted = true;
                        ok->click();
                        return;
                    }
                // Stands in for the OK button if the dialog has none; accepted stays false then,
                // and the printed line tells the two ways apart.
                options->accept();
            };
            plotter->button(1)->click();
            user.answer = nullptr;
            QApplication::processEvents();
            int base = 0;
            double multiplier = 0;
            const bool logarithmic = graph->ordinates.front().logParameters(base, multiplier);
            std::fprintf(stderr, "options accepted %d, log %d base %d multiplier %g, range %g..%g\n", int(accepted),
                         int(logarithmic), base, multiplier, graph->ordinates.front().range().first,
                         graph->ordinates.front().range().second);
            if (!logarithmic)
                faults.push_back("the options dialog did not make the angle's axis logarithmic");
            SavePicture(*plotter, "model-editing-plot-log", faults);
        }

        // The board of sensor values after the run: the hinge angle in radians, then in degrees typed into its
        // unit cell (the value shown grows by 180 / pi), and a length unit refused with a message that names it.
        steps.push_back("board");
        user.answer = AddsToTheBoard(QStringLiteral("angle"), faults);
        frame->OnFrameCommand(1312);
        user.answer = nullptr;
        QApplication::processEvents();
        {
            const std::vector<vdboard::BoardWindow*> boards = vdboard::OpenBoards();
            // The last of the open boards is taken as the one just opened, and an empty list gives
            // null, which passes on to list and is caught by the next check.
            vdboard::BoardWindow* board = boards.empty() ? nullptr : boards.back();
            QTableWidget* list = board ? board->List() : nullptr;
            if (!list || list->rowCount() != 1) {
                faults.push_back("the board of the hinge angle did not open with its one row");
            } else {
                CheckFits("the board", faults);
                SavePicture(*frame, "model-editing-board-1366x768", faults);
                std::fprintf(
                    stderr, "board list %d x %d, viewport %d, columns %d %d %d, scroll bar %d, header hints %d %d %d\n",
                    list->width(), list->height(), list->viewport()->width(), list->columnWidth(0),
                    list->columnWidth(1), list->columnWidth(2), int(list->horizontalScrollBar()->isVisible()),
                    list->horizontalHeader()->sectionSizeHint(0), list->horizontalHeader()->sectionSizeHint(1),
                    list->horizontalHeader()->sectionSizeHint(2));
                // The three columns fit the board as it opens (no scroll bar hides the unit column), and the value
                // is not cut.
                if (list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2) > list->viewport()->width() ||
                    list->horizontalScrollBar()->isVisible() ||
                    list->columnWidth(1) < static_cast<QAbstractItemView*>(list)->sizeHintForColumn(1))
                    faults.push_back("the board's columns (" + std::to_string(list->columnWidth(0)) + ", " +
                                     std::to_string(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(1)) +
                                     " wanted for the value " + std::to_string(list->columnWidth(1)) + ", " +
                                     std::to_string(list->columnWidth(2)) + ") run past its width " +
                                     std::to_string(list->viewport()->width()));
                // Reads name, value and unit from the cells each time it is called, so that the
                // states before and after a change can be compared as plain text. A cell that does
                // not exist gives an empty text.
                const auto row = [&] {
                    return std::array<QString, 3>{list->item(0, 0) ? list->item(0, 0)->text() : QString(),
                                                  list->item(0, 1) ? list->item(0, 1)->text() : QString(),
                                                  list->item(0, 2) ? list->item(0, 2)->text() : QString()};
                };
                const auto radians = row();
                // The run's end lies shortly before the second full period of about 5.11 s, so the
                // pendulum is nearly back at its start: the closed form gives about -0.029 rad, or
                // -1.66 degrees. An error in the length, the start angle or the end time would
                // show here.
                const double expected = hingeAngleAt(M_PI / 4, 5);
                std::fprintf(stderr, "board: \"%s\" \"%s\" \"%s\", closed form at 5 s %.6f rad\n",
                             Text(radians[0]).c_str(), Text(radians[1]).c_str(), Text(radians[2]).c_str(), expected);
                if (!(std::abs(radians[1].toDouble() - expected) < 2e-4) || !radians[2].contains(QStringLiteral("rad")))
                    faults.push_back("at the end of the run the board shows \"" + Text(radians[1]) + " " +
                                     Text(radians[2]) + "\", the closed form " + std::to_string(expected) + " rad");
                // The unit cell clicked, the unit typed and Enter pressed, as the user does.
                const auto typeUnit = [&](const QString& unit) {
                    // The rectangle is in the viewport's coordinates, so the click goes to the
                    // viewport too. The mouse pointer itself is moved along for code that asks the
                    // screen where it is.
                    const QRect cell = list->visualItemRect(list->item(0, 2));
                    QCursor::setPos(list->viewport()->mapToGlobal(cell.center()));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                    QApplication::processEvents();
                    // The field is looked for among the visible ones, since a field closed earlier
                    // can remain as a hidden child until the loop deletes it.
                    QLineEdit* box = nullptr;
                    for (QLineEdit* each : list->findChildren<QLineEdit*>())
                        if (each->isVisible())
                            box = each;
                    if (!box) {
                        faults.push_back("a click on the board's unit cell opened no field");
                        return;
                    }
                    box->setText(unit);
                    QTest::keyClick(box, Qt::Key_Return);
                    QApplication::processEvents();
                };
                typeUnit(QStringLiteral("[deg]"));
                const auto degrees = row();
                std::fprintf(stderr, "board in degrees: \"%s\" \"%s\" \"%s\"\n", Text(degrees[0]).c_str(),
                             Text(degrees[1]).c_str(), Text(degrees[2]).c_str());
                const double inRadians = radians[1].toDouble(), inDegrees = degrees[1].toDouble();
                // The tolerance is a thousandth of the value, but at least 0.001 degrees: near
                // zero a purely relative bound would shrink below what the digits shown in the
                // cells can give.
                if (!(std::abs(inDegrees - inRadians * 180 / M_PI) < 1e-3 * std::max(1.0, std::abs(inDegrees))) ||
                    !degrees[2].contains(QStringLiteral("deg")))
                    faults.push_back("in degrees the board shows \"" + Text(degrees[1]) + " " + Text(degrees[2]) +
                                     "\" for \"" + Text(radians[1]) + " " + Text(radians[2]) + "\"");
                const std::size_t boxes = user.boxes.size();
                const std::size_t from = log.size();
                user.answer = [](QWidget& top) { User::Press(top, QMessageBox::AcceptRole); };
                typeUnit(QStringLiteral("[m]"));
                WaitFor([&] { return user.boxes.size() > boxes; }, 2000);
                user.answer = nullptr;
                // The box closed, the field may stay open with the refused text: Escape leaves it.
                for (QLineEdit* each : list->findChildren<QLineEdit*>())
                    if (each->isVisible())
                        QTest::keyClick(each, Qt::Key_Escape);
                QApplication::processEvents();
                // The refusal may speak through the log or through a message box, so the texts of
                // both since the unit was typed are joined before they are searched for the word
                // on units and the refused [m].
                std::string said;
                for (std::size_t i = from; i < log.size(); ++i)
                    said += log[i] + "\n";
                std::fprintf(stderr, "refused unit: boxes %zu, log:\n%s", user.boxes.size() - boxes, said.c_str());
                // The refused unit must have changed nothing: value and unit are compared with the
                // texts from the step in degrees, digit for digit.
                const auto after = row();
                for (std::size_t i = boxes; i < user.boxes.size(); ++i)
                    said += user.boxes[i] + "\n";
                if (said.find("единиц") == std::string::npos || said.find("[m]") == std::string::npos ||
                    after[2] != degrees[2] || after[1] != degrees[1])
                    faults.push_back("a length unit for the angle was not refused with its message, or the unit "
                                     "changed to \"" +
                                     Text(after[2]) + "\":\n" + said);
                for (std::size_t i = boxes; i < user.boxes.size(); ++i)
                    if (user.boxes[i].empty() || user.boxes[i].find("@") != std::string::npos)
                        faults.push_back("a message box reads \"" + user.boxes[i] + "\"");
            }
        }

        // The same sensor in a monitor of the program's own diagram (the plotting window not asked for).
        steps.push_back("native monitor");
        {
            // Counted before the command, so that a new window can be told from those of the
            // plotting monitor and the board, which are still open.
            const int before = int(frame->mdiClient()->subWindowList().size());
            user.answer = [&](QWidget& top) {
                if (top.objectName() != QStringLiteral("MonitorDialog")) {
                    User::Press(top, QMessageBox::RejectRole);
                    return;
                }
                auto* sensors = top.findChild<QTreeWidget*>(QStringLiteral("c103"));
                if (QTreeWidgetItem* sensor = FindTreeItem(
                        sensors, [](const QString& text) { return text.startsWith(QStringLiteral("angle")); })) {
                    sensors->setCurrentItem(sensor);
                    sensor->setSelected(true);
                }
                top.findChild<QPushButton*>(QStringLiteral("c108"))->click();
                // Set to false outright, so the choice does not depend on what the dialog starts
                // with or remembers from the first monitor, where the box was ticked.
                top.findChild<QCheckBox*>(QStringLiteral("c500"))->setChecked(false);
                top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
            };
            frame->OnFrameCommand(1311);
            user.answer = nullptr;
            QApplication::processEvents();
            const QList<QMdiSubWindow*> windows = frame->mdiClient()->subWindowList();
            std::fprintf(stderr, "native monitor: windows %d -> %d\n", before, int(windows.size()));
            if (int(windows.size()) <= before) {
                faults.push_back("the monitor of the program's own diagram did not open");
            } else {
                // By default the list is in order of creation, so its last window is the newest,
                // the monitor just opened.
                QMdiSubWindow* shown = windows.back();
                CheckFits("the native monitor", faults);
                SavePicture(*shown, "model-editing-native-monitor", faults);
                SavePicture(*frame, "model-editing-native-monitor-1366x768", faults);
                // Its ranges and units (210): the angle in degrees over -100..20.
                vdmon::MonitorWindow* monitorWindow = dynamic_cast<vdmon::MonitorWindow*>(shown->widget());
                for (QWidget* child : shown->findChildren<QWidget*>())
                    if (!monitorWindow)
                        monitorWindow = dynamic_cast<vdmon::MonitorWindow*>(child);
                // A plain pointer into the monitor, which keeps the diagram: it may be used as
                // long as the monitor window is open, which it is to the end of the walk.
                monitors::TableDiagram* diagram =
                    monitorWindow && monitorWindow->Monitor() ? monitorWindow->Monitor()->diagram.get() : nullptr;
                if (!diagram) {
                    faults.push_back("the native monitor has no diagram");
                } else {
                    // The factor of column 1, the angle, before its unit is changed. This name
                    // hides the outer count of windows, which is not needed any more.
                    const double before = diagram->DisplayFactor(1);
                    std::string rowsSeen;
                    user.answer = [&](QWidget& top) {
                        auto* rows = top.findChild<QTableWidget*>(QStringLiteral("c100"));
                        if (top.objectName() != QStringLiteral("MONRANGEANDUNIT") || !rows || rows->rowCount() < 2) {
                            User::Press(top, QMessageBox::RejectRole);
                            return;
                        }
                        CheckFits("the ranges and units dialog", faults);
                        SavePicture(top, "model-editing-ranges-units", faults);
                        // The cells are written down before any is changed, so that the printed
                        // lines show the units and ranges the dialog opened with.
                        for (int r = 0; r < rows->rowCount(); ++r) {
                            for (int c = 0; c < rows->columnCount(); ++c)
                                rowsSeen +=
                                    " \"" + Text(rows->item(r, c) ? rows->item(r, c)->text() : QString()) + "\"";
                            rowsSeen += "\n";
                        }
                        // Row 1 is the angle; its cells 2, 3 and 4 take the unit and the two ends
                        // of the range. In degrees the curve runs from -90 to 0, so -100 to 20
                        // leaves room on both sides.
                        rows->item(1, 2)->setText(QStringLiteral("[deg]"));
                        rows->item(1, 3)->setText(QStringLiteral("-100"));
                        rows->item(1, 4)->setText(QStringLiteral("20"));
                        if (auto* ok = top.findChild<QPushButton*>(QStringLiteral("c150")))
                            ok->click();
                        else
                            User::Press(top, QMessageBox::RejectRole);
                    };
                    // Its tool bar's button, as the user presses it.
                    QAction* ranges = nullptr;
                    for (QAction* action : monitorWindow->Bar()->actions())
                        if (action->data().toInt() == 210)
                            ranges = action;
                    if (ranges)
                        ranges->trigger();
                    else
                        faults.push_back("the native monitor's tool bar has no ranges and units button");
                    user.answer = nullptr;
                    QApplication::processEvents();
                    // The values are kept in the shown unit (the factor gives SI): the lowest is -90 degrees.
                    const double after = diagram->DisplayFactor(1);
                    // Starts far above any angle, and places without a value are skipped. If the
                    // column holds none at all, the huge number remains and fails the check
                    // against -90.
                    double lowest = 1e99;
                    for (std::int64_t r = 0; r < diagram->ColumnRowCount(1); ++r)
                        if (const double* value = diagram->ValuePtr(1, r))
                            lowest = std::min(lowest, *value);
                    std::fprintf(stderr, "ranges and units:\n%sfactor %g -> %g, lowest %g\n", rowsSeen.c_str(), before,
                                 after, lowest);
                    // The quotient of the two factors is tested: from radians to degrees it must
                    // be pi / 180 = 0.0174533. The lowest value then shows that the stored numbers
                    // were converted along with the factor, not relabelled.
                    if (!(std::abs(after / before - M_PI / 180) < 1e-12) || std::abs(lowest + 90) > 0.01)
                        faults.push_back("in degrees the monitor's factor went from " + std::to_string(before) +
                                         " to " + std::to_string(after) + " and its lowest value is " +
                                         std::to_string(lowest) + "; the closed form -90 deg");
                    SavePicture(*shown, "model-editing-native-monitor-degrees", faults);
                }
            }
        }

        // No message of the session was empty or kept a placeholder.
        CheckBoxTexts(user.boxes, faults);
        // Goes through the messages of the whole session, those of steps that read no log of their
        // own included. A parameter that was not put in would still stand as @1 or @2.
        for (const std::string& line : log)
            if (line.find("@1") != std::string::npos || line.find("@2") != std::string::npos)
                faults.push_back("the log holds \"" + line + "\"");

        // The project has changed since it was saved, and the no leaves it so. This answer is not
        // taken back: the closing may go on asking after the walk has returned, and the function
        // captures nothing, so it can outlive the walk.
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };

    // Runs the program on the pendulum and calls the walk once it is shown; the program's exit
    // code comes back here and is judged in EndSession.
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    // Restored after the program has ended, since closing the editors during the walk is what
    // stores their place and zoom. Just the five settings that the walk changes through the editor
    // are put back; the rest keep what the session made of them.
    VisualSettings::instance().notepad_x = kept.notepad_x;
    VisualSettings::instance().notepad_y = kept.notepad_y;
    VisualSettings::instance().notepad_width = kept.notepad_width;
    VisualSettings::instance().notepad_height = kept.notepad_height;
    VisualSettings::instance().notepad_font_size = kept.notepad_font_size;
    EndSession(code, faults, steps);
}
