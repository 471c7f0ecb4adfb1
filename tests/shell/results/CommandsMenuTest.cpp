// The analysis-commands menu, the command list dialog, the step walk of a position trace, the system
// information and the language dialog on the real frame with the pendulum model in its design state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/dmsComList.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "shell/bars/ProjectBar.h"
#include "shell/objmenu/CommandsMenu.h"
#include "shell/results/PositionSteps.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

// Names the folder for the dialog screenshots: the environment variable wins over the path
// compiled in. The folder and its missing parents are created on each call, because saving a
// pixmap into a folder that does not exist just returns false.
QString screensDir()
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    std::filesystem::create_directories(dir.toStdString());
    return dir;
}

// Fixture with the frame up and a copy of the pendulum model open. The members store and root
// point into the open manager's objects and are not owned here, so a test may use them only while
// that model stays open.
class CommandsFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        // The order matters: the frame must exist before a file can be opened through its menu,
        // and the result commands are installed before the model arrives.
        MakeFrame();
        vdresults::InstallResultCommands();
        // A test adds commands to the model, so it works on a copy in the fixture's folder and the
        // shared test data stays as it is.
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which is
        // why TearDown uses neither store nor root.
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        store = vdManager_5s::Current()->Store();
        root = static_cast<dmsPassport*>(store->Root());
    }
    void TearDown() override
    {
        // Editors, the class test and the step walk are process-wide, and tests hand them lambdas
        // and a spin box that live on the test's own stack. They are emptied here so that the next
        // test cannot reach objects that are gone.
        for (const auto& row : command_editors::EditorTable())
            command_editors::RegisterCommandEditor(row.commandClass, {});
        vdcmd::SetCommandClassTest({});
        vdsteps::ResetPositionSteps();
        FrameFixture::TearDown();
    }
    // The command list dialog answered by the action on it.
    void OnCommandList(std::function<void(vdcmd::CommandListDialog&)> act)
    {
        // The hook outlives this call, so the action is captured by value. The dialog's own result
        // is returned after the action: it stays 0 unless something the action clicked has closed
        // the dialog.
        vdwin::setModalHook([this, act](QDialog& dialog) {
            if (auto* list = dynamic_cast<vdcmd::CommandListDialog*>(&dialog)) {
                act(*list);
                return list->result();
            }
            // Message boxes leave their text in boxes for the test to count; they and all other
            // dialogs are answered with Ok.
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        });
    }
    // Counts the direct children of the root only; tests compare it before and after a command is
    // made.
    std::size_t Children() const { return root->GetChildren().size(); }
    dmsObjectStore* store = nullptr;
    dmsPassport* root = nullptr;
};

// Gives the same picture for every icon number, so an action with an icon proves only that the
// loader was used. Which number was chosen is read from the iconId property instead.
QIcon Picture(int)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

TEST_F(CommandsFrame, TheMenuDropsUnregisteredClassesAndAddsTheListOnce)
{
    vdcmd::SetCommandIconLoader(&Picture);
    // 5575 and 5576 stand for classes the vocabulary lacks.
    vdcmd::SetCommandClassTest([](int method) { return method != 5575 && method != 5576; });
    // An id the table does not know gives -1; 3022 is known and gives -10, so a negative number
    // alone does not mean an unknown id.
    EXPECT_EQ(vdcmd::CommandIconId(3010), 303);
    EXPECT_EQ(vdcmd::CommandIconId(3022), -10);
    EXPECT_EQ(vdcmd::CommandIconId(9999), -1);
    EXPECT_EQ(vdcmd::CommandMethodCode(3005), 5554);
    EXPECT_EQ(vdcmd::CommandMethodCode(1203), 1);

    QMenu menu;
    // The id travels in the action's data, the label only makes the order of the items readable.
    auto add = [](QMenu& m, int id) { m.addAction(QStringLiteral("item %1").arg(id))->setData(id); };
    add(menu, 3010);
    add(menu, 3008);
    add(menu, 3022);
    QMenu* gone = menu.addMenu(QStringLiteral("gone"));
    add(*gone, 3060);
    QMenu* kept = menu.addMenu(QStringLiteral("kept"));
    add(*kept, 3018);
    QMenu* empty = menu.addMenu(QStringLiteral("empty"));
    EXPECT_EQ(vdcmd::SubmenuIconId(empty), 134);
    EXPECT_EQ(vdcmd::SubmenuIconId(kept), 302);

    std::vector<QString> firstTexts;
    // The second pass decorates a menu that is already decorated: it must neither append 3011
    // again nor drop or reorder anything.
    for (int pass = 0; pass < 2; ++pass) {
        vdcmd::DecorateCommandsMenu(&menu);
        std::vector<QString> texts;
        int lists = 0;
        for (QAction* action : menu.actions()) {
            texts.push_back(action->text());
            // An action without data, such as that of a submenu, reads as 0 and so is not counted.
            lists += action->data().toInt() == 3011;
        }
        EXPECT_EQ(lists, 1) << pass;
        EXPECT_EQ(menu.actions().back()->data().toInt(), 3011);
        if (pass == 0)
            firstTexts = texts;
        else
            EXPECT_EQ(texts, firstTexts);
    }
    // 3022 and the submenu of an unregistered first item left; the rest carry their icons.
    ASSERT_EQ(firstTexts.size(), 5u);
    // Six entries went in, two left and 3011 came: 6 - 2 + 1 = 5. With 3022 and the submenu before
    // it gone, "kept" moves up from index 4 to index 2.
    EXPECT_EQ(firstTexts[2], "kept");
    EXPECT_FALSE(menu.actions()[0]->icon().isNull());
    EXPECT_EQ(menu.actions()[1]->property("iconId").toInt(), 306);
}

TEST_F(CommandsFrame, TheCommandListListsNamedCommands)
{
    // The command goes under the root and into the object list, as a named one would, so that only
    // its missing name can keep it out of the dialog.
    auto* unnamed = new dmsComList();
    root->AddChild(unnamed, true, true);
    store->objectList.Append(unnamed);
    vdcmd::CommandListDialog all(1, frame);
    // Button 106 makes a new command. It is off for the list of all commands and on for a class
    // such as 5562, which the next test uses.
    EXPECT_FALSE(all.Button(106)->isEnabled());
    std::vector<std::string> names;
    for (int i = 0; i < all.List()->count(); ++i)
        names.push_back(all.List()->item(i)->text().toStdString());
    // The model's own commands and the default ones, each by its name; the unnamed one is not among them.
    EXPECT_NE(std::find(names.begin(), names.end(), "run"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), ""), names.end());
    // The dialog shows one row for each command that ListedCommands gives for the same filter.
    EXPECT_EQ(names.size(), vdcmd::ListedCommands(1).size());
    for (dmsCommand* command : vdcmd::ListedCommands(1))
        EXPECT_NE(command, unnamed);
    // A dynamics filter lists the dynamics commands only and never offers a new one.
    vdcmd::CommandListDialog dynamics(5402, frame);
    // The range check below would pass on an empty list, so the model must first show at least one
    // dynamics command.
    EXPECT_GE(dynamics.List()->count(), 1);
    for (dmsCommand* command : vdcmd::ListedCommands(5402))
        EXPECT_TRUE(command->MethodCode() >= 5400 && command->MethodCode() <= 5416);
    EXPECT_FALSE(dynamics.Button(106)->isEnabled());

    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        // At 1366x768 this gives 600x384, since half of 768 is below 420; at 1920x1080 both caps
        // hold and it is 600x420.
        all.resize(std::min(600, size.width() / 2), std::min(420, size.height() / 2));
        all.show();
        // The layout places the buttons only when the pending events are handled, so their
        // geometry is read after this.
        QApplication::processEvents();
        // A button's geometry is relative to its parent, so the comparison with the dialog's
        // rectangle relies on the buttons being direct children of the dialog.
        for (int id : {101, 102, 103, 104, 105, 106})
            EXPECT_TRUE(all.rect().contains(all.Button(id)->geometry())) << id;
        all.grab().save(screensDir() + QStringLiteral("/commandlist-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(CommandsFrame, ANewCommandStaysOnlyWhenItsEditorIsAccepted)
{
    const std::size_t before = Children();
    // A failed ASSERT_TRUE leaves only this lambda: the dialog then returns unclicked and the test
    // goes on to its next check.
    auto clickNew = [](vdcmd::CommandListDialog& dialog) {
        ASSERT_TRUE(dialog.Button(106)->isEnabled());
        dialog.Button(106)->click();
    };
    // No editor registered for the class yet: refused with a message naming the command, nothing kept.
    OnCommandList(clickNew);
    vdcmd::ShowCommandListDialog(5562);
    EXPECT_EQ(Children(), before);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 10);
    // The editor is cancelled: the command goes again.
    std::function<void(bool)> closeEditor;
    // Stands in for an editor that stays open: it keeps the closing callback and returns at once,
    // so the test decides later whether the editor was accepted or cancelled.
    command_editors::RegisterCommandEditor("dmsComList", [&](dmsCommand&, std::function<void(bool)> closed) {
        closeEditor = std::move(closed);
        return true;
    });
    vdcmd::ShowCommandListDialog(5562);
    // While the editor is open the new command is already in the model; only the callback's answer
    // decides whether it stays.
    EXPECT_EQ(Children(), before + 1);
    ASSERT_TRUE(closeEditor);
    closeEditor(false);
    EXPECT_EQ(Children(), before);
    // Accepted: it stays among the model's objects.
    closeEditor = nullptr;
    // The callback was cleared first, so finding one below proves that the editor was opened anew
    // for this second command.
    vdcmd::ShowCommandListDialog(5562);
    ASSERT_TRUE(closeEditor);
    closeEditor(true);
    EXPECT_EQ(Children(), before + 1);
    EXPECT_TRUE(root->GetChildren().back()->IsListed());
}

TEST_F(CommandsFrame, TheStepWalkGreysItsEnds)
{
    QSpinBox field;
    int shown = 0;
    vdsteps::PositionStepHooks hooks;
    // Counts the steps taken and lets each succeed; the direction does not matter here.
    hooks.runStep = [&](bool) {
        ++shown;
        return true;
    };
    // Keeps the step number that each 6036 broadcast carries, in the order of arrival.
    struct Steps : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
        {
            if (message == 6036)
                steps.push_back(static_cast<int>(wParam));
        }
        std::vector<int> steps;
    } heard;
    shell->AddBroadcastListener(&heard);
    vdsteps::AttachPositionStepBar(&field, 4, true, hooks);
    EXPECT_FALSE(shell->IsCommandEnabled(201));
    // From step 1 with a limit of 4, three steps forward reach 2, 3 and 4, where going forward is
    // greyed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vdsteps::NextPositionStep(), 0);
    EXPECT_EQ(vdsteps::CurrentPositionStep(), 4);
    EXPECT_FALSE(shell->IsCommandEnabled(1211));
    EXPECT_EQ(vdsteps::PreviousPositionStep(), 0);
    // Attaching announces nothing, though the listener was there already: the first number heard
    // is 2. Three steps forward and one back make four runs.
    EXPECT_EQ(heard.steps, (std::vector<int>{2, 3, 4, 3}));
    EXPECT_EQ(shown, 4);
    // A refused step returns -1 and leaves the commands as they are.
    vdsteps::AttachPositionStepBar(&field, 4, true, {[](bool) { return false; }, {}, {}, {}, true});
    EXPECT_EQ(vdsteps::NextPositionStep(), -1);
    // The listener lives on this stack frame, so the shell must let go of it before the test ends.
    shell->RemoveBroadcastListener(&heard);

    // With a time machine a walk whose time does not move is refused with (3,38).
    boxes.clear();
    vdsteps::SetStepTimeIncrement(0.0, false);
    {
        // The machine is passed to nobody: its being alive during the walk is what counts, hence
        // the narrow scope.
        vdTimeMach_5s machine;
        vdsteps::RunPositionSteps(true);
    }
    EXPECT_EQ(MessageLog::instance().entries().back().code, 38);
    EXPECT_EQ(boxes.size(), 1u);
    // Without a trace result (4,53).
    vdsteps::AttachPositionStepBar(&field, 4, false, {});
    vdsteps::RunPositionSteps(true);
    EXPECT_EQ(MessageLog::instance().entries().back().group, 4);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 53);
}

TEST_F(CommandsFrame, TheWalkAnnouncesTheFirstAndLastSteps)
{
    QSpinBox field;
    int shown = 0;
    vdsteps::PositionStepHooks hooks;
    // Counts the call and returns true in one expression, as the count is never below 1.
    hooks.runStep = [&](bool) { return ++shown > 0; };
    bool begun = false, ended = false;
    // The assignment yields true, which lets the walk begin.
    hooks.beginCommand = [&] { return begun = true; };
    hooks.endCommand = [&] { ended = true; };
    vdsteps::AttachPositionStepBar(&field, 5, true, hooks);
    vdsteps::SetStepTimeIncrement(0.01, true);
    struct Steps : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
        {
            if (message == 6036)
                steps.push_back(static_cast<int>(wParam));
        }
        std::vector<int> steps;
    } heard;
    shell->AddBroadcastListener(&heard);
    vdsteps::RunPositionSteps(true);
    shell->RemoveBroadcastListener(&heard);
    EXPECT_TRUE(begun);
    EXPECT_TRUE(ended);
    // The walk goes from 1 to 5 in four runs, but the listener hears only the start, the first
    // step and the last: 3 and 4 pass unannounced.
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(heard.steps, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(vdsteps::CurrentPositionStep(), 5);
}

TEST_F(CommandsFrame, TheFrameRoutesTheListAndInformationCommands)
{
    std::vector<std::string> seen;
    std::vector<int> counts;
    vdwin::setModalHook([&](QDialog& dialog) {
        seen.push_back(dialog.objectName().toStdString());
        // Only command lists add a count, so counts has two entries while seen has four.
        if (auto* list = dynamic_cast<vdcmd::CommandListDialog*>(&dialog))
            counts.push_back(list->List()->count());
        return int(QDialog::Accepted);
    });
    // 3011 lists every command; 3048 the normal-modes commands (5557) only.
    frame->action(3011)->trigger();
    frame->action(3048)->trigger();
    frame->action(1605)->trigger();
    frame->action(1420)->trigger();
    EXPECT_EQ(seen, (std::vector<std::string>{"COMMANDALL", "COMMANDALL", "SystemInformation", "SETLANGUAGE"}));
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1], static_cast<int>(vdcmd::ListedCommands(5557).size()));
    EXPECT_GT(counts[0], counts[1]);
}

TEST_F(CommandsFrame, TwoPositionTracesAreListedToChooseFrom)
{
    // The traces need names, since a command without one is not listed.
    for (const char* name : {"traceA", "traceB"}) {
        auto* trace = dynamic_cast<dmsCommand*>(CreateModelObject(typecode::COMMAND, 5561));
        ASSERT_NE(trace, nullptr);
        trace->SetName(name);
        root->AddChild(trace, true, true);
        store->objectList.Append(trace);
    }
    // -1 tells a dialog that never opened from one that opened with an empty list.
    int listed = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* list = dynamic_cast<vdcmd::CommandListDialog*>(&dialog))
            listed = list->List()->count();
        return int(QDialog::Accepted);
    });
    frame->action(1211)->trigger();
    EXPECT_EQ(listed, 2);
}

TEST_F(CommandsFrame, TheLanguageStaysRussian)
{
    bool seen = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "SETLANGUAGE")
            return int(QMessageBox::Ok);
        seen = true;
        auto* russian = dialog.findChild<QPushButton*>("button100");
        EXPECT_TRUE(russian && russian->isChecked());
        // Picks the other language and confirms it: the call still returns 0 and the language
        // stays 1049.
        dialog.findChild<QPushButton*>("button200")->click();
        dialog.findChild<QPushButton*>("ok")->click();
        return dialog.result();
    });
    EXPECT_EQ(vdcmd::ShowLanguageDialog(), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(vdcmd::GetInterfaceLanguage(), 1049);
}

TEST_F(CommandsFrame, TheSystemInformationComesFromTheRunningSystem)
{
    const std::string text = toUtf8(vdcmd::SystemInformationText());
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(text.rfind("Тип процессора     -  ", 0), 0u) << text;
    // The standard lets hardware_concurrency return 0 when the number is unknown; the text is then
    // expected to say 1.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_NE(text.find("Число процессоров  - " + std::to_string(count) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Имя компьютера     - "), std::string::npos) << text;
    EXPECT_NE(text.find("Платформа          -  Linux\n"), std::string::npos) << text;
}

}  // namespace

// The research bar hands its counter to the step walk: an arrow inside the range takes a step (without a trace
// result that says so, (4,53)), one that would leave the range is refused before anything happens; the editing
// bar lets the counter go.
TEST_F(CommandsFrame, TheResearchBarsCounterWalksThePositionSteps)
{
    frame->action(1201)->trigger();
    vdbars::ProjectBar owned(frame);
    vdbars::ProjectBar* bar = &owned;
    bar->Rebuild(2, true);
    QSpinBox* counter = bar->stepCounter();
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->isEnabled());
    EXPECT_EQ(counter->maximum(), bar->stepLimit);
    EXPECT_FALSE(shell->IsCommandEnabled(201));

    boxes.clear();
    // The log keeps the entries of earlier actions, so the refusal is judged by its unchanged size
    // and not by its last entry.
    const std::size_t logged = MessageLog::instance().entries().size();
    counter->stepBy(-1);  // below step 1: refused
    EXPECT_EQ(MessageLog::instance().entries().size(), logged);
    EXPECT_TRUE(boxes.empty());
    counter->stepBy(1);
    ASSERT_GT(MessageLog::instance().entries().size(), logged);
    EXPECT_EQ(MessageLog::instance().entries().back().group, 4);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 53);
    EXPECT_EQ(boxes.size(), 1u);
    // The step failed, so the counter must show 1 again and not the 2 that the arrow asked for.
    EXPECT_EQ(counter->value(), 1);

    frame->action(1210)->trigger();
    bar->Rebuild(1, true);
    EXPECT_EQ(bar->stepCounter(), nullptr);
    EXPECT_EQ(vdsteps::CurrentPositionStep(), 1);
    // The walk holds no counter any more: a step touches nothing of the old bar.
    EXPECT_EQ(vdsteps::NextPositionStep(), 0);
}
