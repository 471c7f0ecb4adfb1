// A new user's sixth session with the whole program, and the mistakes a new user makes, on a spring-mass: in
// the model text editor a keyword misspelt, a bracket left out, a unit that does not exist, an undefined body, a
// value of the wrong kind and a name used twice, each applied, named by its message at its line and column, shown
// marked in the correction window at that place and mended there (and once given up, then mended in the editor);
// research mode refused for a condition the joint cannot meet, then entered; a long run stopped with the stop
// command, its results and the menus after it; the results view, where the model cannot be changed; undo and redo
// over a few edits in the text editor and in the object editor; the changed project closed (Cancel, No, Yes); a
// Hooke-Jeeves optimisation made from the menus for the stiffness that gives a static deflection of 5 cm, its
// result read against k = m g / d and applied to the model. Every window fits the 1366 x 768 screen; no message
// box is empty or keeps a placeholder; pictures of the steps at 1366 x 768 and 1920 x 1080 go to the build's
// artifacts as sixth-session-*.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/dmsObjectStore.h"
#include "project/PathText.h"
#include "project/ResultsHistory.h"
#include "shell/bars/ProjectBar.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/editors/CodeEditor.h"
#include "shell/editors/Highlighter.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/NotepadHost.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// A 2 kg slider on a vertical translational joint, held by a spring of stiffness k from the ground; gravity
// pulls it down. The spring has no force where the slider starts, so at rest the slider stands m g / k lower.
const char* const kSpringMass = "set modelName = \"spring\";\n"                                             // 1
                                "set units = SI;\n"                                                         // 2
                                "scalar mb \"slider mass\" = 2 [kg];\n"                                     // 3
                                "scalar k \"stiffness\" = 200 [N/m];\n"                                     // 4
                                "body base = body();\n"                                                     // 5
                                "body slider = body();\n"                                                   // 6
                                "point anchor = point(0 [m], 0 [m], 0 [m]);\n"                              // 7
                                "vector ez = vector(0, 0, 1);\n"                                            // 8
                                "body base < (anchor, ez);\n"                                               // 9
                                "point centre = point(0 [m], 0 [m], 0.5 [m]);\n"                            // 10
                                "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"                      // 11
                                "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"  // 12
                                "MIP m = massNode(cm, mb, inertia);\n"                                      // 13
                                "body slider < (centre, cm, m);\n"                                          // 14
                                "joint slide = translational(base, slider, centre, ez);\n"                  // 15
                                "force spring = springTrans(base, anchor, ez, slider, centre, k);\n"        // 16
                                "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"          // 17
                                "sensor miss = abs(x - 0.45 [m]);\n"                                        // 18
                                "vector down = vector(0, 0, -1);\n"                                         // 19
                                "gravity earth = parallel(down);\n"                                         // 20
                                "set ground = base;\n";                                                     // 21

// Writes the spring-mass to "пружина.mlr" in the folder, the model text given added at its end; the file's path.
fs::path writeSpringMass(const mekvora::test::TempDir& dir, const std::string& added = {})
{
    const fs::path model = dir.path() / "пружина.mlr";
    std::ofstream(model, std::ios::binary) << kSpringMass << added;
    return model;
}

// Replaces the first occurrence of the text in the editor as a user does, by selecting it and typing over it
// (one step of the editor's undo); whether it was there.
bool replaceIn(QPlainTextEdit& editor, const QString& what, const QString& with, bool last = false)
{
    const QString text = editor.toPlainText();
    const auto at = last ? text.lastIndexOf(what) : text.indexOf(what);
    if (at < 0)
        return false;
    QTextCursor cursor(editor.document());
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + what.size()), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.textCursor().insertText(with);
    return true;
}

// The text the editor shows marked as the place of an error (red, bold and underlined), its pieces joined by "|".
QString markedText(QPlainTextEdit& editor)
{
    QString marked;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.fontUnderline())
                marked +=
                    (marked.isEmpty() ? QString() : QStringLiteral("|")) + block.text().mid(range.start, range.length);
    return marked;
}

// The frame's picture at 1366 x 768 and at 1920 x 1080 (its title bar left out), the frame left at the first.
void framePictures(vdFrameWindow& frame, const std::string& name, std::vector<std::string>& faults)
{
    SavePicture(frame, "sixth-session-" + name + "-1366x768", faults);
    frame.resize(1920, 1050);
    QApplication::processEvents();
    SavePicture(frame, "sixth-session-" + name + "-1920x1080", faults);
    frame.resize(1366, 738);
    QApplication::processEvents();
}

// Fills the optimisation dialog as a user does, for the search over the stiffness: a row added to its table for k
// (from 200 N/m by steps of 1 N/m between 100 and 1000 N/m), the sensor "miss" typed and the command studied chosen.
void fillOptimisation(QDialog& dialog, const QString& command)
{
    auto* table = dialog.findChild<QAbstractItemView*>(QStringLiteral("input"));
    auto* sensor = dialog.findChild<QLineEdit*>(QStringLiteral("output"));
    auto* study = dialog.findChild<QComboBox*>(QStringLiteral("outCommand"));
    if (auto* add = dialog.findChild<QAbstractButton*>(QStringLiteral("inputAdd")))
        add->click();
    const QStringList cells{QStringLiteral("k"), QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("100"),
                            QStringLiteral("1000")};
    for (int c = 0; table && c < cells.size() && c < table->model()->columnCount(); ++c)
        table->model()->setData(table->model()->index(0, c), cells[c], Qt::EditRole);
    if (sensor) {
        sensor->setText(QStringLiteral("miss"));
        emit sensor->editingFinished();
    }
    if (study)
        study->setCurrentIndex(study->findText(command));
}

// The times of the first and the last frame of the current results, and their number; none without results.
struct Journal {
    long long frames = -1;
    double first = std::nan("");
    double last = std::nan("");
};

Journal journal()
{
    Journal j;
    vdManager_5s* manager = vdManager_5s::Current();
    ResultsHistory* history = manager ? manager->History() : nullptr;
    if (!history || history->FrameCount() == 0)
        return j;
    j.frames = static_cast<long long>(history->FrameCount());
    j.first = history->FrameTime(0);
    j.last = history->FrameTime(history->FrameCount() - 1);
    return j;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SixthSession : public ProgramTest {};

}  // namespace

// A condition the translational joint cannot meet (the slider 0.3 m sideways) refuses research mode with the
// messages of the failed position solve, the model left in editing with the run greyed; mended in the editor,
// research mode is entered. A run of 1000 s stopped with the stop command after a moment: said to be stopped,
// not finished; the run's frames kept from 0 s to where it stopped; the menus as before the run. In the results
// view the mode buttons show it, its 3-D view (on a drawing context) shows the spring-mass, and the model cannot
// be changed: the text editor is read-only and the edit dialog of the stiffness keeps it.
TEST_F(SixthSession, RunsThatFailPartWay)
{
    mekvora::test::TempDir dir;
    const fs::path model =
        writeSpringMass(dir, "vector ex = vector(1, 0, 0);\nbody base < (ex);\n"
                             "sensor sideways = bodyDisplacement(base, anchor, ex, slider, centre);\n"
                             "condition apart = sensorValue(sideways, 0.3 [m]);\n");

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);
    // The commands as the menus show them: research mode, run, edit mode, stop, results view; enabled and checked.
    const auto menus = [](vdFrameWindow& frame) {
        std::string said;
        for (int id : {1201, 1204, 1210, 1212, 1213}) {
            QAction* action = frame.action(id);
            said += std::to_string(id) + (EnabledNow(frame, id) ? "" : " grey") +
                    (action && action->isChecked() ? " checked" : "") + "; ";
        }
        return said;
    };
    const auto fixed = [] { return vdManager_5s::Current()->Store()->IsFixed(); };

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        steps.push_back("refused research mode");
        std::size_t from = log.size();
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        std::string lines = LinesSince(log, from);
        std::fprintf(stderr, "refused research mode:\n%smenus %s\n", lines.c_str(), menus(*frame).c_str());
        const auto failed = lines.find("E: Не решена задача согласования положения звеньев механизма");
        const auto initial = lines.find("E: Не удалось обеспечить выполнение условий начального состояния механизма");
        const auto refused = lines.find("I: Проект не удалось перевести в режим исследования");
        if (failed == std::string::npos || initial == std::string::npos || refused == std::string::npos ||
            !(failed < initial && initial < refused))
            faults.push_back("the refused research mode does not say why, in order:\n" + lines);
        if (fixed() || menus(*frame) != "1201; 1204 grey; 1210 checked; 1212 grey; 1213 grey; ")
            faults.push_back("after the refused research mode the model is fixed or the menus read " + menus(*frame));
        framePictures(*frame, "refused-research-mode", faults);

        steps.push_back("mended");
        if (MainWindow* window = OpenTextEditor(*frame, faults)) {
            replaceIn(*window->editor, QStringLiteral("sideways, 0.3 [m]"), QStringLiteral("sideways, 0 [m]"));
            QTest::keyClick(window->editor, Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
        }
        // The question to save the changed project before research mode is answered No.
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        from = log.size();
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        user.answer = nullptr;
        lines = LinesSince(log, from);
        if (lines.find("I: Задача согласования положения звеньев механизма успешно выполнена") == std::string::npos ||
            lines.find("I: Проект переведен в режим исследования") == std::string::npos || !fixed())
            faults.push_back("the mended model did not enter research mode:\n" + lines);

        steps.push_back("stopped");
        for (auto* bar : frame->findChildren<vdbars::ProjectBar*>())
            if (QLineEdit* field = bar->isVisible() ? bar->field(101) : nullptr) {
                field->setText(QStringLiteral("1000"));
                QTest::keyClick(field, Qt::Key_Return);
            }
        std::string during;
        QTimer::singleShot(300, [&] {
            during = menus(*frame);
            CheckFits("during the run", faults);
            frame->action(1212)->trigger();
        });
        from = log.size();
        frame->action(1204)->trigger();
        WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 30000);
        lines = LinesSince(log, from);
        const Journal stopped = journal();
        std::fprintf(stderr, "stopped run:\n%sduring %s\nafter %s\nframes %lld, %g .. %g s\n", lines.c_str(),
                     during.c_str(), menus(*frame).c_str(), stopped.frames, stopped.first, stopped.last);
        if (lines.find("I: Расчёт по команде comDynamics остановлен") == std::string::npos ||
            lines.find("завершён") != std::string::npos)
            faults.push_back("the stopped run is not said to be stopped:\n" + lines);
        if (during != "1201 grey checked; 1204 grey; 1210 grey; 1212; 1213 grey; ")
            faults.push_back("during the run the menus read " + during);
        if (vdShell_0E::Instance()->IsCalculating() || vdShell_0E::Instance()->RunState() != 1 ||
            menus(*frame) != "1201 checked; 1204; 1210; 1212 grey; 1213; ")
            faults.push_back("after the stop the menus read " + menus(*frame));
        if (!(stopped.frames > 1 && stopped.first == 0 && stopped.last > 0 && stopped.last < 1000))
            faults.push_back("the stopped run's frames do not run from 0 s to a moment before its end");
        framePictures(*frame, "stopped-run", faults);

        // The results view: the model is not changed in it.
        steps.push_back("results view");
        frame->OnFrameCommand(1213);
        QApplication::processEvents();
        // The mode buttons of the project bar (the menus' own actions) show the results view at once, before any
        // menu is opened.
        if (!frame->action(1213)->isChecked() || frame->action(1201)->isChecked() || frame->action(1210)->isChecked())
            faults.push_back("in the results view the project bar shows another mode pressed");
        if (journal().frames != stopped.frames || menus(*frame) != "1201; 1204; 1210; 1212 grey; 1213 checked; ")
            faults.push_back("the results view does not show the stopped run's frames: " + menus(*frame));
        // On a drawing context the project's 3-D view shows the anchor and the slider's centre.
        for (const std::string& outside : PointsOutsideTheView({{0, 0, 0}, {0, 0, 0.5}}))
            faults.push_back("the results view's 3-D view does not show the spring-mass's " + outside);
        framePictures(*frame, "results-view", faults);
        frame->OnFrameCommand(1304);
        QApplication::processEvents();
        if (MainWindow* window = ShownTextEditor()) {
            const QString text = window->editor->toPlainText();
            QTest::keyClicks(window->editor, QStringLiteral("scalar typed = 1;"));
            if (!window->editor->isReadOnly() || window->editor->toPlainText() != text)
                faults.push_back("the text editor takes typing while the results show");
            window->close();
            QApplication::processEvents();
        }
        dmsPassport* k = vdManager_5s::Current()->Store()->FindByName("k");
        bool readOnly = false, shown = false;
        QTimer editing;
        editing.setInterval(50);
        QObject::connect(&editing, &QTimer::timeout, [&] {
            QDialog* dialog = objmenu::CurrentEditDialog();
            if (!dialog || !dialog->isVisible() || shown)
                return;
            shown = true;
            CheckFits("the edit dialog of k", faults);
            auto* body = dialog->findChild<QPlainTextEdit*>(QStringLiteral("c201"));
            readOnly = body && body->isReadOnly();
            if (body)
                body->setPlainText(QStringLiteral("300 [N/m]"));
            if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("c300")))
                ok->click();
            else
                dialog->accept();
        });
        editing.start();
        QTimer::singleShot(10000, [&] {
            if (QDialog* dialog = objmenu::CurrentEditDialog(); dialog && !shown)
                dialog->close();
        });
        objmenu::SetPopupHook([](QMenu&) { return 10006; });
        objmenu::ShowObjectPopupMenu(k, "refBook");
        objmenu::SetPopupHook({});
        editing.stop();
        QApplication::processEvents();
        if (!shown || !readOnly || ScalarValue("k") != 200 || journal().frames != stopped.frames)
            faults.push_back("the edit dialog of k in the results view (shown " + std::to_string(shown) +
                             ", read-only " + std::to_string(readOnly) + ") left k " +
                             std::to_string(ScalarValue("k")) + " and " + std::to_string(journal().frames) + " frames");

        EndTheWalk(user, faults);
    };
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}

// Each mistake typed into the model text and applied with Ctrl+S: the reader's message names it, with the
// applied file, the line and the column where the reader stopped (read off the editor's text by hand: the first
// character after the token it could not take); the correction window opens with its cursor on that line and
// the place marked; the mistake mended there and applied reads the model again, and the editor's text is the
// model's. Then one correction given up (Escape does not close the window, the close asks (3,49), No keeps it,
// Yes gives up) and the same text mended in the editor afterwards; research mode and a run go.
TEST_F(SixthSession, MistakesInTheModelTextAreNamedAtTheirPlaceAndMendedThere)
{
    mekvora::test::TempDir dir;
    const fs::path model = writeSpringMass(dir);

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);

    struct Mistake {
        const char* name;
        QString good;
        QString bad;
        const char* message;  // the message's text before its place
        int stop;             // the reader's column, counted from the first character of the bad text
    };
    const std::vector<Mistake> mistakes{
        // "scalr" is no type keyword (0,13); the reader looked past the blank for a "(" and stopped at "k".
        {"keyword", QStringLiteral("scalar k "), QStringLiteral("scalr k "), "E: Некорректный тип объекта", 6},
        // The point's third value is followed by ";" where a "," or the ")" belongs (0,8); read past the ";".
        {"bracket", QStringLiteral("0.5 [m]);"), QStringLiteral("0.5 [m];"), "E: Ожидается запятая", 8},
        // "kgg" is no unit (0,36); the reader stopped after the "]", at the ";".
        {"unit", QStringLiteral("2 [kg]"), QStringLiteral("2 [kgg]"), "E: Некорректная единица измерения", 7},
        // No body "slyder" (0,18); stopped at the "," after the name.
        {"undefined", QStringLiteral("translational(base, slider"), QStringLiteral("translational(base, slyder"),
         "E: Ссылка на неопределенный объект", 26},
        // A point where the joint takes a body (0,22).
        {"kind", QStringLiteral("translational(base, slider"), QStringLiteral("translational(base, anchor"),
         "E: Ссылка на несовместимый тип объекта", 26},
        // A string where the mass takes a scalar (0,14); stopped at the "," after it.
        {"string", QStringLiteral("massNode(cm, mb,"), QStringLiteral("massNode(cm, \"two\","),
         "E: Недопустимый тип объекта", 18},
        // A second vector of the name ez: the name table says so, (4,5), and the statement fails as a reference
        // that could not be made, (0,18), at its end (after the ";").
        {"twice", QStringLiteral("vector down ="), QStringLiteral("vector ez ="), "E: Ссылка на неопределенный объект",
         41},
    };

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        MainWindow* window = OpenTextEditor(*frame, faults);
        if (!window) {
            EndThroughTheMenu();
            return;
        }
        CodeEditor& editor = *window->editor;
        // The messages and the correction window name the project's file, the one opened and written in the
        // editor, never the temporary copy the project reads the applied text from.
        const std::string project = Text(notepad::NotepadWindowOf(vdManager_5s::Current())->projectPath());
        for (const Mistake& mistake : mistakes) {
            steps.push_back(mistake.name);
            // The line and column of the bad text in the editor's text (as the program writes the model).
            const QString before = editor.toPlainText();
            const bool second = mistake.bad == QStringLiteral("vector ez =");
            if (!replaceIn(editor, mistake.good, mistake.bad, second)) {
                faults.push_back(std::string("the text has no place for the mistake ") + mistake.name);
                continue;
            }
            const QString text = editor.toPlainText();
            const auto at = second ? text.lastIndexOf(mistake.bad) : text.indexOf(mistake.bad);
            const int line = int(text.left(at).count('\n')) + 1;
            const int column = int(at - (text.lastIndexOf('\n', at - 1) + 1)) + 1 + mistake.stop;
            const std::string expected = std::string(mistake.message) + " (" + project + " : строка - " +
                                         std::to_string(line) + ", колонка - " + std::to_string(column) + ")";
            const std::size_t from = log.size();
            const bool tooled = (&mistake - mistakes.data()) % 2 == 1;
            int corrections = 0, cursorLine = -1;
            QString marked, markedLine, title;
            user.answer = [&](QWidget& top) {
                auto* correction = top.findChild<CodeEditor*>();
                if (!correction) {
                    User::Press(top, QMessageBox::YesRole);
                    return;
                }
                if (++corrections > 1) {
                    faults.push_back(std::string("the mended text was refused again: ") + mistake.name);
                    top.close();
                    return;
                }
                CheckFits("the correction window", faults);
                title = top.windowTitle();
                cursorLine = correction->textCursor().blockNumber() + 1;
                markedLine = correction->textCursor().block().text();
                marked = markedText(*correction);
                SavePicture(top, std::string("sixth-session-correction-") + mistake.name, faults);
                replaceIn(*correction, mistake.bad, mistake.good, true);
                // Applied with Ctrl+S, or (for every other mistake) with the tool bar's save button.
                auto* bar = top.findChild<MainWindow*>();
                if (tooled && bar)
                    bar->saveAction->trigger();
                else
                    QTest::keyClick(correction, Qt::Key_S, Qt::ControlModifier);
                QApplication::processEvents();
            };
            if (tooled)
                window->saveAction->trigger();
            else
                QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
            user.answer = nullptr;
            const std::string lines = LinesSince(log, from);
            std::fprintf(stderr, "%s: line %d, correction on %d marked \"%s\", log:\n%s", mistake.name, line,
                         cursorLine, Text(marked).c_str(), lines.c_str());
            if (lines.find(expected) == std::string::npos)
                faults.push_back(std::string(mistake.name) + ": the log does not say \"" + expected + "\":\n" + lines);
            if (lines.find(".tmp") != std::string::npos || title != QStringLiteral("пружина.mlr"))
                faults.push_back(std::string(mistake.name) + ": the correction window \"" + Text(title) +
                                 "\" or the log names a file the user never saw:\n" + lines);
            if (second && lines.find("E: Повторное использование имени < ez >") == std::string::npos)
                faults.push_back("the name used twice is not named: \n" + lines);
            if (corrections != 1 || cursorLine != line)
                faults.push_back(std::string(mistake.name) + ": the correction window opened " +
                                 std::to_string(corrections) + " times, on line " + std::to_string(cursorLine) +
                                 ", not once on line " + std::to_string(line));
            // The mark stands on the mistake's line, within the bad text or at its end.
            const QString badLine = text.section('\n', line - 1, line - 1);
            if (marked.isEmpty() || markedLine != badLine || !badLine.contains(marked))
                faults.push_back(std::string(mistake.name) + ": the correction marks \"" + Text(marked) +
                                 "\" on the line \"" + Text(markedLine) + "\"");
            // Mended, the model is the good text again and the editor shows it unchanged.
            if (!notepad::ErrorEditFileOf(vdManager_5s::Current()).empty() || ScalarValue("k") != 200 ||
                ScalarValue("mb") != 2 || !vdManager_5s::Current()->Store()->FindByName("down") ||
                editor.document()->isModified() || editor.toPlainText() != before)
                faults.push_back(std::string(mistake.name) + ": after the mend the model or the editor is not the " +
                                 "mended text (k " + std::to_string(ScalarValue("k")) + ")");
        }
        framePictures(*frame, "mistakes", faults);

        // A double click on the log's last message with a place (the name used twice, line 22) opens the model
        // text editor with the place selected; the log stays where it was.
        steps.push_back("to the place from the log");
        if (QTextEdit* text = OutputWindow::instance() ? OutputWindow::instance()->textControl() : nullptr) {
            const bool docked = OutputWindow::instance()->docked();
            QTextBlock block = text->document()->lastBlock();
            while (block.isValid() && !block.text().contains(QStringLiteral(" : строка - ")))
                block = block.previous();
            QTextCursor at(block);
            at.movePosition(QTextCursor::NextWord);
            text->setTextCursor(at);
            text->ensureCursorVisible();
            const QPoint point = text->cursorRect(at).center();
            QTest::mouseDClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QApplication::processEvents();
            MainWindow* shown = ShownTextEditor();
            const QTextCursor place = shown ? shown->editor->textCursor() : QTextCursor();
            std::fprintf(stderr, "to the place of \"%s\": line %d, \"%s\"\n", Text(block.text()).c_str(),
                         place.blockNumber() + 1, Text(place.selectedText()).c_str());
            if (!shown || place.blockNumber() + 1 != 22 || !place.hasSelection() ||
                OutputWindow::instance()->docked() != docked)
                faults.push_back("a double click on \"" + Text(block.text()) + "\" did not go to its place");
            if (shown)
                SavePicture(*shown, "sixth-session-log-place-editor", faults);
            framePictures(*frame, "log-place", faults);
        } else {
            faults.push_back("no log to double click in");
        }

        // A correction given up: Escape leaves the window open, its close asks, No keeps it, Yes gives up; the
        // model stays as it was, the editor shows the refused text, and mended there it becomes the model.
        steps.push_back("given up");
        {
            replaceIn(editor, QStringLiteral("0.5 [m]);"), QStringLiteral("0.5 [m];"));
            int asked = 0;
            bool stayedOnEscape = false, stayedOnNo = false;
            std::string question;
            user.answer = [&](QWidget& top) {
                if (auto* box = qobject_cast<QMessageBox*>(&top)) {
                    question = Text(box->text());
                    User::Press(top, ++asked == 1 ? QMessageBox::NoRole : QMessageBox::YesRole);
                    return;
                }
                QTest::keyClick(&top, Qt::Key_Escape);
                QApplication::processEvents();
                stayedOnEscape = top.isVisible();
                top.close();
                QApplication::processEvents();
                stayedOnNo = top.isVisible();
                top.close();
            };
            QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
            user.answer = nullptr;
            if (!stayedOnEscape || !stayedOnNo || asked != 2 ||
                question != "I: Проект будет закрыт\n Все исправления, сделанные в текстовом редакторе, будут "
                            "потеряны.\n Вы согласны?")
                faults.push_back("giving up the correction: Escape kept it " + std::to_string(stayedOnEscape) +
                                 ", No kept it " + std::to_string(stayedOnNo) + ", asked " + std::to_string(asked) +
                                 " times \"" + question + "\"");
            if (ScalarValue("k") != 200 || !vdManager_5s::Current()->Store()->FindByName("centre"))
                faults.push_back("giving up the correction changed the model");
            frame->OnFrameCommand(1304);
            QApplication::processEvents();
            MainWindow* again = ShownTextEditor();
            if (!again || !again->editor->toPlainText().contains(QStringLiteral("0.5 [m];"))) {
                faults.push_back("the editor after giving up does not show the refused text");
            } else {
                replaceIn(*again->editor, QStringLiteral("0.5 [m];"), QStringLiteral("0.5 [m]);"));
                replaceIn(*again->editor, QStringLiteral("200 [N/m]"), QStringLiteral("300 [N/m]"));
                QTest::keyClick(again->editor, Qt::Key_S, Qt::ControlModifier);
                QApplication::processEvents();
                if (ScalarValue("k") != 300 || !notepad::ErrorEditFileOf(vdManager_5s::Current()).empty())
                    faults.push_back("the text mended in the editor after giving up is not the model (k " +
                                     std::to_string(ScalarValue("k")) + ")");
                again->close();
                QApplication::processEvents();
            }
        }

        // The mended model goes into research mode and runs.
        steps.push_back("run");
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        std::size_t from = log.size();
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        user.answer = nullptr;
        const std::string research = LinesSince(log, from);
        const std::string run = RunDynamicsFor(*frame, QStringLiteral("0.5"), log);
        std::fprintf(stderr, "research mode:\n%s run:\n%s", research.c_str(), run.c_str());
        if (research.find("I: Проект переведен в режим исследования") == std::string::npos ||
            run.find("I: Расчёт по команде comDynamics завершён") == std::string::npos)
            faults.push_back("the mended model did not enter research mode and run:\n" + research + run);
        EndTheWalk(user, faults);
    };
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}

// Undo and redo over three edits of the model text (the stiffness, the mass, the target): two undone, one
// redone, applied; the model takes the two edits left. The object editor's value field undoes and redoes what
// was typed, and Cancel leaves the stiffness as it was. The changed project closed: Cancel keeps it open and
// changed, No closes it with its file untouched; opened again from the recent list, changed and closed with Yes,
// its file holds the change.
TEST_F(SixthSession, UndoRedoAndClosingAChangedProject)
{
    mekvora::test::TempDir dir;
    const fs::path model = writeSpringMass(dir);
    const std::string original = readAll(model);

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        steps.push_back("text editor");
        MainWindow* window = OpenTextEditor(*frame, faults);
        if (!window) {
            EndThroughTheMenu();
            return;
        }
        CodeEditor& editor = *window->editor;
        const auto holds = [&](const char* text) { return editor.toPlainText().contains(QString::fromUtf8(text)); };
        replaceIn(editor, QStringLiteral("200 [N/m]"), QStringLiteral("250 [N/m]"));
        replaceIn(editor, QStringLiteral("2 [kg]"), QStringLiteral("3 [kg]"));
        replaceIn(editor, QStringLiteral("0.45 [m]"), QStringLiteral("0.4 [m]"));
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        if (!holds("250 [N/m]") || holds("3 [kg]") || holds("0.4 [m]"))
            faults.push_back("two undos did not take back the last two of three edits");
        QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
        if (!holds("250 [N/m]") || !holds("3 [kg]") || holds("0.4 [m]"))
            faults.push_back("redo did not bring back the second edit alone");
        SavePicture(*window, "sixth-session-undo-redo", faults);
        QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        if (ScalarValue("k") != 250 || ScalarValue("mb") != 3 ||
            !notepad::ModelText().contains(QStringLiteral("abs(x - 0.45 [m])")))
            faults.push_back("the applied text did not give k 250 N/m, 3 kg and the target kept");
        // Undone after the apply, the text is changed again; redone, it is the model's and closes unasked.
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        if (window->modifiedLabel->text() != QStringLiteral("Изменения: Есть"))
            faults.push_back("an undo after the apply does not show the text as changed");
        QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
        const std::size_t boxes = user.boxes.size();
        window->close();
        QApplication::processEvents();
        if (ShownTextEditor() || user.boxes.size() != boxes)
            faults.push_back("the editor holding the model's text did not close unasked");

        steps.push_back("object editor");
        vddesk::EditInDesktop(vdManager_5s::Current()->Store()->FindByName("k"));
        QApplication::processEvents();
        if (vddesk::Desktop* desk = vddesk::Desktop::Instance()) {
            CheckFits("the object editor", faults);
            desk->SelectParameter(0);
            QLineEdit* value = desk->valueEdit();
            const QString shown = value->text();
            value->setFocus();
            value->selectAll();
            QTest::keyClicks(value, QStringLiteral("300"));
            QTest::keyClick(value, Qt::Key_Z, Qt::ControlModifier);
            const QString undone = value->text();
            QTest::keyClick(value, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            const QString redone = value->text();
            std::fprintf(stderr, "object editor: \"%s\", undone \"%s\", redone \"%s\"\n", Text(shown).c_str(),
                         Text(undone).c_str(), Text(redone).c_str());
            if (undone != shown || redone != QStringLiteral("300"))
                faults.push_back("the object editor's value field did not undo and redo the typing");
            QTest::keyClick(value, Qt::Key_Return);
            QApplication::processEvents();
            SavePicture(*desk, "sixth-session-object-editor", faults);
            desk->CancelCommand();
            QApplication::processEvents();
            if (vddesk::Desktop::Instance() || ScalarValue("k") != 250)
                faults.push_back("Cancel in the object editor did not leave k at 250 N/m and close");
        } else {
            faults.push_back("the object editor did not open on k");
        }

        // Closing the changed project: Cancel, then No.
        steps.push_back("close");
        std::vector<std::string> asked;
        for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
            user.answer = [&, role](QWidget& top) {
                if (auto* box = qobject_cast<QMessageBox*>(&top))
                    asked.push_back(Text(box->text()));
                User::Press(top, role);
            };
            frame->OnFrameCommand(1111);
            QApplication::processEvents();
            user.answer = nullptr;
            if (role == QMessageBox::RejectRole &&
                (!vdManager_5s::Current() || !vdManager_5s::Current()->IsModified() || ScalarValue("k") != 250))
                faults.push_back("Cancel to the save question did not keep the changed project open");
        }
        if (asked != std::vector<std::string>(2, "Проект изменён. Сохранить изменения?"))
            faults.push_back("closing the changed project did not ask to save it twice");
        if (vdManager_5s::Current() || readAll(model) != original)
            faults.push_back("No to the save question did not close the project with its file untouched");

        // Opened again, changed, closed with Yes: the file holds the change.
        frame->OnFrameCommand(1131);
        QApplication::processEvents();
        if (!vdManager_5s::Current() || ScalarValue("k") != 200) {
            faults.push_back("the recent list did not open the project as it was saved");
        } else {
            frame->OnFrameCommand(1304);
            QApplication::processEvents();
            if (MainWindow* again = ShownTextEditor()) {
                replaceIn(*again->editor, QStringLiteral("200 [N/m]"), QStringLiteral("275 [N/m]"));
                QTest::keyClick(again->editor, Qt::Key_S, Qt::ControlModifier);
                QApplication::processEvents();
            }
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
            frame->OnFrameCommand(1111);
            QApplication::processEvents();
            user.answer = nullptr;
            if (vdManager_5s::Current() || readAll(model).find("275 [N/m]") == std::string::npos)
                faults.push_back("Yes to the save question did not close the project with the change saved");
        }
        framePictures(*frame, "closed", faults);
        EndTheWalk(user, faults);
    };
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}

// A Hooke-Jeeves optimisation made from the new-command menu: the stiffness k between 100 and 1000 N/m, from
// 200 N/m, that makes the sensor |x - 0.45 m| smallest after the static equilibrium, x being the slider's height
// over the anchor that starts at 0.5 m: the static deflection m g / k is then 5 cm, so k = m g / d =
// 2 * 9.80665 / 0.05 = 392.266 N/m. The search stops when no step improves the sensor by more than 1e-8 m, that
// is within k * 1e-8 / d ~ 1e-4 N/m of the optimum. Its result table's last row, the monitor of k over the
// iterations that its results window opens, and the value applied to the model from the command's object menu
// are read against it. A second one, over a long dynamic run, stopped while it searches.
TEST_F(SixthSession, AnOptimisationFromTheMenus)
{
    mekvora::test::TempDir dir;
    const fs::path model = writeSpringMass(dir);
    constexpr double kExpected = 2 * 9.80665 / 0.05;

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        steps.push_back("dialog");
        frame->OnFrameCommand(1210);
        QApplication::processEvents();
        frame->OnFrameCommand(3012);
        QApplication::processEvents();
        QDialog* optimiser = ShownWindow<QDialog>(QStringLiteral("dlgCommandHookeJeeves"));
        auto* input = optimiser ? optimiser->findChild<QAbstractItemView*>(QStringLiteral("input")) : nullptr;
        auto* chooser = optimiser ? optimiser->findChild<QComboBox*>(QStringLiteral("outCommand")) : nullptr;
        auto* output = optimiser ? optimiser->findChild<QLineEdit*>(QStringLiteral("output")) : nullptr;
        auto* add = optimiser ? optimiser->findChild<QAbstractButton*>(QStringLiteral("inputAdd")) : nullptr;
        auto* precision = optimiser ? optimiser->findChild<QLineEdit*>(QStringLiteral("RelPrecision")) : nullptr;
        if (!input || !chooser || !output || !add || !precision) {
            faults.push_back("the new optimisation opened no dialog with its table, sensor and command");
            if (optimiser)
                optimiser->reject();
            EndThroughTheMenu();
            return;
        }
        CheckFits("the optimisation dialog", faults);
        fillOptimisation(*optimiser, QStringLiteral("comStaticEquilibrium"));
        precision->setText(QStringLiteral("1e-6"));
        if (auto* minimum = optimiser->findChild<QAbstractButton*>(QStringLiteral("extremumMin")))
            minimum->click();
        SavePicture(*optimiser, "sixth-session-optimisation-dialog", faults);
        if (auto* accept = optimiser->findChild<QPushButton*>(QStringLiteral("button_accept")))
            accept->click();
        QApplication::processEvents();
        if (ShownWindow<QDialog>(QStringLiteral("dlgCommandHookeJeeves"))) {
            faults.push_back("the optimisation dialog refused its input");
            optimiser->reject();
        }

        steps.push_back("run");
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        user.answer = nullptr;
        dmsPassport* optimisation = LastCommandOf(5565);
        if (!optimisation) {
            faults.push_back("the accepted optimisation is not in the model");
            EndThroughTheMenu();
            return;
        }
        const std::size_t from = log.size();
        RunFromItsMenu(optimisation);
        const std::string lines = LinesSince(log, from, {"Пересоздание", "Время расчета", "Решение задачи"});
        std::fprintf(stderr, "optimisation lines:\n%s", lines.c_str());
        if (lines.find("I: Расчет команды < command1 > успешно завершен, найдена оптимальная точка") ==
            std::string::npos)
            faults.push_back("the optimisation found no optimum:\n" + lines);
        // The result table: a row per iteration, its number, k, the sensor (twice) and the step; the last row's k.
        double found = std::nan("");
        std::string tableText;
        if (const auto at = lines.find(".tbl >"); at != std::string::npos) {
            const auto open = lines.rfind("< ", at);
            tableText = readAll(fs::path(lines.substr(open + 2, at + 4 - open - 2)));
            std::istringstream rows(tableText);
            for (std::string row; std::getline(rows, row);) {
                std::istringstream fields(row);
                int number = 0;
                double k = 0;
                if (row.find('\t') != std::string::npos && fields >> number >> k)
                    found = k;
            }
        }
        std::fprintf(stderr, "the table's optimum k %.9g N/m, the closed form %.9g N/m\n", found, kExpected);
        if (!(std::abs(found - kExpected) < 1e-3))
            faults.push_back("the result table's last k is " + std::to_string(found) + " N/m, the closed form " +
                             std::to_string(kExpected) + " N/m");

        // Applied to the model from the command's object menu.
        steps.push_back("applied");
        bool offered = false;
        objmenu::SetPopupHook([&](QMenu& menu) {
            for (QAction* item : menu.actions())
                offered = offered || (item->data().toInt() == 1067 && item->isEnabled() &&
                                      item->text() == QStringLiteral("Применить найденные значения"));
            return 1067;
        });
        objmenu::ShowObjectPopupMenu(optimisation, "refBook");
        objmenu::SetPopupHook({});
        QApplication::processEvents();
        std::fprintf(stderr, "applied k %.9g N/m\n", ScalarValue("k"));
        if (!offered || !(std::abs(ScalarValue("k") - kExpected) < 1e-3))
            faults.push_back("the applied optimum gives k = " + std::to_string(ScalarValue("k")) +
                             " N/m, the closed form " + std::to_string(kExpected) + " N/m");
        // Its results from the object menu: the results window's first entry (k) chosen and taken.
        {
            user.answer = [&](QWidget& top) {
                std::fprintf(stderr, "results window: %s \"%s\" %dx%d\n", top.metaObject()->className(),
                             Text(top.windowTitle()).c_str(), top.width(), top.height());
                SavePicture(top, "sixth-session-optimisation-results", faults);
                // The window fits its whole title beside the title bar's icon and buttons.
                const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
                if (top.frameGeometry().width() < titleFont.horizontalAdvance(top.windowTitle()) + 16 + 3 * 24)
                    faults.push_back("the optimisation's results window, " + std::to_string(top.width()) +
                                     " pixels wide, does not fit its title");
                CheckFits("the optimisation's results", faults);
                std::fprintf(stderr, "checkboxes %d\n", int(top.findChildren<QCheckBox*>().size()));
                TakeTheFirstFunction(top);
            };
            objmenu::SetPopupHook([](QMenu&) { return 1062; });
            objmenu::ShowObjectPopupMenu(optimisation, "refBook");
            objmenu::SetPopupHook({});
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            user.answer = nullptr;
            // The monitor of k over the iterations ends at the optimum.
            double last = std::nan("");
            std::string label;
            for (QWidget* child : frame->findChildren<QWidget*>())
                if (auto* monitor = dynamic_cast<vdmon::MonitorWindow*>(child); monitor && monitor->isVisible())
                    if (monitors::TableDiagram* diagram =
                            monitor->Monitor() ? monitor->Monitor()->diagram.get() : nullptr;
                        diagram && diagram->CurveCount() > 0 && diagram->ColumnRowCount(1) > 0) {
                        const double* value = diagram->ValuePtr(1, diagram->ColumnRowCount(1) - 1);
                        last = value ? *value : last;
                        label = diagram->DiagramColumnLabel(1);
                    }
            std::fprintf(stderr, "the monitor's last k %.9g, its column \"%s\"\n", last, label.c_str());
            // One unit text for the stiffness: the monitor's is the result table's, the model text's "[N/m]".
            if (label != "[N/m]" || tableText.find("[N/m]") == std::string::npos)
                faults.push_back("the monitor names k's unit \"" + label + "\", its result table does not say [N/m]");
            if (!(std::abs(last - kExpected) < 1e-3))
                faults.push_back("the monitor of the optimisation's results ends at k = " + std::to_string(last) +
                                 " N/m, the closed form " + std::to_string(kExpected) + " N/m");
            SavePicture(*frame, "sixth-session-optimisation-monitor-1366x768", faults);
        }
        framePictures(*frame, "optimisation", faults);

        // A second optimisation of the same over a dynamic run of 1000 s (its length taken from the project bar
        // by a run stopped at once), stopped with the stop command while it searches: said to be stopped, the
        // stiffness restored, the menus back as after a run.
        steps.push_back("stopped optimisation");
        {
            frame->OnFrameCommand(1210);
            QApplication::processEvents();
            frame->OnFrameCommand(3012);
            QApplication::processEvents();
            if (QDialog* second = ShownWindow<QDialog>(QStringLiteral("dlgCommandHookeJeeves"))) {
                fillOptimisation(*second, QStringLiteral("comDynamics"));
                if (auto* accept = second->findChild<QPushButton*>(QStringLiteral("button_accept")))
                    accept->click();
                QApplication::processEvents();
            }
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
            frame->OnFrameCommand(1201);
            QApplication::processEvents();
            user.answer = nullptr;
            QTimer::singleShot(100, [&] { frame->action(1212)->trigger(); });
            RunDynamicsFor(*frame, QStringLiteral("1000"), log);
            dmsPassport* second = LastCommandOf(5565);
            const double before = ScalarValue("k");
            const std::size_t at = log.size();
            bool offered = false;
            QTimer::singleShot(300, [&] {
                offered = vdShell_0E::Instance()->IsCalculating() && EnabledNow(*frame, 1212);
                frame->action(1212)->trigger();
            });
            if (second && second != optimisation)
                RunFromItsMenu(second);
            else
                faults.push_back("the second optimisation is not in the model");
            const std::string said = LinesSince(log, at, {"Пересоздание", "Время расчета", "Решение задачи"});
            std::fprintf(stderr, "stopped optimisation:\n%s", said.c_str());
            if (!offered || said.find("E: Расчет команды < command2 > остановлен пользователем") == std::string::npos ||
                said.find("найдена оптимальная точка") != std::string::npos)
                faults.push_back("the stopped optimisation is not said to be stopped:\n" + said);
            if (ScalarValue("k") != before || vdShell_0E::Instance()->IsCalculating() ||
                vdShell_0E::Instance()->RunState() != 1 || !EnabledNow(*frame, 1204) || EnabledNow(*frame, 1212))
                faults.push_back("after the stopped optimisation k is " + std::to_string(ScalarValue("k")) +
                                 " N/m (was " + std::to_string(before) + ") or the menus are not as after a run");
        }
        EndTheWalk(user, faults);
    };
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}

// Two sessions of the program in one process, and in each a second project opened from the file menu after the
// first was closed: every run of 1000 s stopped after a moment is said to be stopped and keeps its frames from
// 0 s to where it stopped. The end of the first session took the run services away and nothing gave them back:
// the second session's runs went on the headless ones, took no typed length (the command's own 1 s), recorded
// no frame and ended at once.
TEST_F(SixthSession, ALaterSessionAndALaterProjectRunAsTheFirst)
{
    mekvora::test::TempDir dir;
    const fs::path model = writeSpringMass(dir);
    const fs::path other = dir.path() / "пружина-2.mlr";
    fs::copy_file(model, other);
    const std::string otherCore = projectstorage::PathToAnsi(other);
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return otherCore; });
    for (int session = 1; session <= 2; ++session) {
        std::vector<std::string> log;
        StartSession(log);
        std::vector<std::string> faults;
        std::vector<std::string> steps;
        User user(true, true);
        // Research mode, and a run of 1000 s stopped after a moment; what it said and kept.
        const auto longRun = [&](vdFrameWindow& frame, const std::string& when) {
            steps.push_back(when);
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
            frame.OnFrameCommand(1201);
            QApplication::processEvents();
            user.answer = nullptr;
            QTimer::singleShot(300, [&frame] { frame.action(1212)->trigger(); });
            const std::string lines = RunDynamicsFor(frame, QStringLiteral("1000"), log);
            const Journal run = journal();
            std::fprintf(stderr, "%s:\n%sframes %lld, %g .. %g s\n", when.c_str(), lines.c_str(), run.frames, run.first,
                         run.last);
            if (lines.find("I: Расчёт по команде comDynamics остановлен") == std::string::npos ||
                !(run.frames > 1 && run.first == 0 && run.last > 0 && run.last < 1000))
                faults.push_back(when + ": the run of 1000 s stopped after a moment kept " +
                                 std::to_string(run.frames) + " frames up to " + std::to_string(run.last) +
                                 " s and said:\n" + lines);
        };
        const auto walk = [&] {
            vdFrameWindow* frame = FrameOnTheScreen();
            const std::string said = "session " + std::to_string(session);
            longRun(*frame, said + ", the first project");
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
            frame->OnFrameCommand(1111);
            QApplication::processEvents();
            frame->OnFrameCommand(1101);
            QApplication::processEvents();
            user.answer = nullptr;
            if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != otherCore)
                faults.push_back(said + ": the file menu did not open the second project");
            else
                longRun(*frame, said + ", the second project");
            EndTheWalk(user, faults);
        };
        const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
        EndSession(code, faults, steps);
    }
    RestoreProgramFileChooser();
}
