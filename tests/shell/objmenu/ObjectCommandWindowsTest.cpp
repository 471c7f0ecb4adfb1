// The windows the object commands open, in the real frame (offscreen) with the four-bar example: the result
// viewers of the analysis commands for the command they were chosen on, the applying of found values once,
// the relation windows, the definition popup, the run of a command through the frame and the save.
#include <gtest/gtest.h>

#include <QMenu>
#include <QRadioButton>

#include "analysis/commands/ResultViewers.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/tree/RelationWindow.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace objmenu;

namespace {

class ObjectCommandWindows : public TreeFixture {
protected:
    void SetUp() override
    {
        OpenFourbar();
        InstallObjectMenuCommands();
    }
    void TearDown() override
    {
        for (const std::string& name : registered)
            command_viewers::RegisterResultViewer(name, {});
        SetPopupHook({});
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "SelectorChild")
                delete widget;
        TreeFixture::TearDown();
    }
    // Each viewer records the command it was run for.
    void Record(const std::string& operation)
    {
        registered.push_back(operation);
        command_viewers::RegisterResultViewer(operation, [this, operation](dmsCommand& command) {
            seen.emplace_back(operation, &command);
            return true;
        });
    }
    std::vector<std::string> registered;
    std::vector<std::pair<std::string, dmsCommand*>> seen;
};

std::vector<vdtree::RelationWindow*> RelationWindows()
{
    std::vector<vdtree::RelationWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<vdtree::RelationWindow*>(widget); window && window->isVisible())
            windows.push_back(window);
    return windows;
}

}  // namespace

TEST_F(ObjectCommandWindows, EachResultCommandRunsTheViewerOfTheCommandItWasChosenOn)
{
    dmsComNonlinearVibration nonlinear;
    dmsComBoundaryProblem boundary;
    dmsComOptimizeHookeJeeves hooke;
    dmsComOptimizeComplex complex;
    dmsComParametricSweep sweep;
    dmsComSensitivity sensitivity;
    dmsComSensitivityHC hypercube;
    dmsComIdentification identification;
    dmsComNormalModes modes;
    dmsComNormalModesSys systemModes;
    dmsComVibration vibration;
    const struct {
        int command;
        dmsCommand* object;
        const char* operation;
    } cases[] = {
        {1057, &nonlinear, "dmsComNonlinearVibration::ShowAmplitudeResponse"},
        {1058, &nonlinear, "dmsComNonlinearVibration::ShowPhaseResponse"},
        {1059, &nonlinear, "dmsComNonlinearVibration::ShowAmplitudePhaseResponse"},
        {1060, &nonlinear, "dmsComNonlinearVibration::ShowSensorGraphs"},
        {1061, &boundary, "dmsComBoundaryProblem::ViewResults"},
        {1062, &hooke, "dmsComOptimizeHookeJeeves::ViewResults"},
        {1063, &complex, "dmsComOptimizeComplex::ViewResults"},
        {1064, &sweep, "dmsComParametricSweep::ViewFinalResults"},
        {1066, &sweep, "dmsComParametricSweep::ViewTrajectories"},
        {1069, &sensitivity, "dmsComSensitivity::ViewResults"},
        {1070, &hypercube, "dmsComSensitivityHC::ViewResults"},
        {1071, &identification, "dmsComIdentification::ViewResults"},
        {1074, &modes, "dmsComNormalModes::ShowFrequencyTable"},
        {1074, &systemModes, "dmsComNormalModes::ShowFrequencyTable"},
        {1075, &systemModes, "dmsComNormalModes::ShowModeAnimation"},
        {1076, &vibration, "dmsComVibration::ShowAmplitudeResponse"},
    };
    for (const auto& c : cases)
        Record(c.operation);
    for (const auto& c : cases) {
        seen.clear();
        EXPECT_TRUE(RunObjectCommandFor(c.command, c.object)) << c.command;
        ASSERT_EQ(seen.size(), 1u) << c.command;
        EXPECT_EQ(seen[0].first, c.operation);
        EXPECT_EQ(seen[0].second, c.object) << c.command;
    }
    // A viewer asked of a command of another method shows nothing and answers false.
    seen.clear();
    EXPECT_FALSE(RunObjectCommandFor(1076, &modes));
    EXPECT_FALSE(RunObjectCommandFor(1061, &hooke));
    EXPECT_FALSE(RunObjectCommandFor(1074, &vibration));
    EXPECT_FALSE(RunObjectCommandFor(1069, &hypercube));
    EXPECT_TRUE(seen.empty());
    // The Monte Carlo command has no viewer: nothing is shown and the answer is true.
    dmsComMonteCarlo monteCarlo;
    EXPECT_TRUE(RunObjectCommandFor(1065, &monteCarlo));
    EXPECT_TRUE(seen.empty());
}

TEST_F(ObjectCommandWindows, AViewerIsOfferedOnlyWhileItsCommandHasResults)
{
    AvailabilityState state;
    state.fixedOrRunning = true;
    dmsComVibration vibration;
    EXPECT_FALSE(IsCommandAvailable(1076, &vibration, false, state));
    vibration.resultsValid = true;
    vibration.resultsStamp = PositionChangeCounter();
    EXPECT_TRUE(IsCommandAvailable(1076, &vibration, false, state));
    // Results of positions that changed since are not offered.
    vibration.resultsStamp = PositionChangeCounter() + 1;
    EXPECT_FALSE(IsCommandAvailable(1076, &vibration, false, state));
    // Not while the model is edited, nor for a command of another method.
    vibration.resultsStamp = PositionChangeCounter();
    EXPECT_FALSE(IsCommandAvailable(1076, &vibration, false, AvailabilityState{}));
    EXPECT_FALSE(IsCommandAvailable(1074, &vibration, false, state));
    dmsComMonteCarlo monteCarlo;
    EXPECT_FALSE(IsCommandAvailable(1065, &monteCarlo, false, state));
}

TEST_F(ObjectCommandWindows, FoundValuesAreAppliedOnceAndTheirItemGreysAfterwards)
{
    dmsComOptimizeComplex complex;
    dmsComIdentification identification;
    // Without a recorded point nothing is applied and the answer is false.
    EXPECT_FALSE(RunObjectCommandFor(1068, &complex));
    EXPECT_FALSE(RunObjectCommandFor(1072, &identification));
    const auto menuWith = [](int id) {
        MenuItem item;
        item.id = id;
        MenuItem submenu;
        submenu.id = -1;
        submenu.submenu = {MenuItem{}, item};
        return Menu{MenuItem{}, submenu};
    };
    Menu menu = menuWith(1068);
    GreyAppliedResultItem(menu, &complex);
    EXPECT_FALSE(FindMenuItem(menu, 1068)->greyed);
    // Once applied: the item is grey and running it again changes nothing.
    complex.applied = true;
    complex.points = {{1.0}};
    GreyAppliedResultItem(menu, &complex);
    EXPECT_TRUE(FindMenuItem(menu, 1068)->greyed);
    EXPECT_TRUE(RunObjectCommandFor(1068, &complex));
    EXPECT_EQ(complex.points.size(), 1u);
    // The item of another command's method is left as it is.
    Menu other = menuWith(1067);
    GreyAppliedResultItem(other, &complex);
    EXPECT_FALSE(FindMenuItem(other, 1067)->greyed);
}

TEST_F(ObjectCommandWindows, RelationCommandsOpenTheSelectorWindowInTheirModeForTheObject)
{
    dmsPassport* crank = Object("crank");
    ASSERT_NE(crank, nullptr);
    for (int command : {10000, 10001, 10002}) {
        for (auto* window : RelationWindows())
            delete window;
        ASSERT_TRUE(RunObjectCommandFor(command, crank)) << command;
        const auto windows = RelationWindows();
        ASSERT_EQ(windows.size(), 1u) << command;
        EXPECT_EQ(windows[0]->objectName(), "SelectorChild");
        EXPECT_EQ(windows[0]->mode(), command - 9999);
        EXPECT_TRUE(windows[0]->modeButton(command - 9999)->isChecked());
        EXPECT_TRUE(windows[0]->windowTitle().startsWith("crank")) << windows[0]->windowTitle().toStdString();
    }
}

TEST_F(ObjectCommandWindows, ADefinitionCommandWithoutADefiningObjectSaysSoInAOneItemPopup)
{
    std::vector<QString> items;
    SetPopupHook([&items](QMenu& menu) {
        for (QAction* action : menu.actions())
            items.push_back(action->text());
        return -1;
    });
    for (auto* window : RelationWindows())
        delete window;
    EXPECT_TRUE(RunObjectCommandFor(10004, Object("crank")));
    EXPECT_EQ(items, std::vector<QString>{QString::fromUtf8("Определение не задано")});
    EXPECT_TRUE(RelationWindows().empty());
}

namespace {

// A command that records the frame's run state while it runs.
class RecordingCommand : public dmsCommand {
public:
    explicit RecordingCommand(int method) : dmsCommand(method, 0) {}
    bool Execute() override
    {
        stateWhileRunning = vdShell_0E::Instance()->RunState();
        ++runs;
        return true;
    }
    int stateWhileRunning = -1;
    int runs = 0;
};

}  // namespace

TEST_F(ObjectCommandWindows, RunningACommandGoesThroughTheFrameWithTheRunStateOfItsMethod)
{
    RecordingCommand vibration(5558), modes(5560);
    EXPECT_TRUE(RunObjectCommandFor(10038, &vibration));
    EXPECT_EQ(vibration.runs, 1);
    EXPECT_EQ(vibration.stateWhileRunning, 8);
    EXPECT_TRUE(RunObjectCommandFor(10038, &modes));
    EXPECT_EQ(modes.stateWhileRunning, 7);
    EXPECT_EQ(shell->RunState(), 1);
    // Not a command: nothing runs.
    EXPECT_FALSE(RunObjectCommandFor(10038, Object("crank")));
}

TEST_F(ObjectCommandWindows, TheRootModelsSaveItemSavesTheProject)
{
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    manager->SetModified(true);
    EXPECT_TRUE(RunObjectCommandFor(1104, Root()));
    EXPECT_FALSE(manager->IsModified());
}

namespace {

// A piece of CAD data in the model: what the menu asked of it is counted outside, since it may be deleted.
class CadPiece : public dmsPassport, public CAD_DataModification {
public:
    CadPiece(const char* name, int& removed, dmsPassport* replacement)
        : dmsPassport(1042, 6, 0, std::string(name), nullptr), removed_(removed), replacement_(replacement)
    {
    }
    bool IsModifiable() const override { return true; }
    void RemoveFromDocument() override { ++removed_; }
    bool CanConvertToMIP() const override { return true; }
    dmsPassport* ConvertToMIP() override { return replacement_; }

private:
    int& removed_;
    dmsPassport* replacement_;
};

}  // namespace

TEST_F(ObjectCommandWindows, CadDataIsChangedOnlyAfterTheUserAgreesAndThePieceLeavesTheModel)
{
    int removed = 0;
    const auto enter = [this](dmsPassport* piece) {
        Root()->AddChild(piece, true, true);
        store->objectList.Insert(piece);
        return piece;
    };
    dmsPassport* piece = enter(new CadPiece("piece", removed, nullptr));
    EXPECT_TRUE(CommandClassTest(piece, 10051));
    EXPECT_TRUE(CommandClassTest(piece, 10052));
    EXPECT_FALSE(CommandClassTest(Object("crank"), 10052));
    // No: nothing changes.
    Answer(QMessageBox::No, false);
    EXPECT_FALSE(RunObjectCommandFor(10052, piece));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(store->FindByName("piece"), piece);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Удалить объект < piece >?"), std::string::npos) << boxes[0];
    // Yes: out of the CAD data, then out of the model.
    Answer(QMessageBox::Yes, false);
    EXPECT_TRUE(RunObjectCommandFor(10052, piece));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(store->FindByName("piece"), nullptr);

    // A conversion that gives nothing says so and leaves the piece.
    boxes.clear();
    listener.messages.clear();
    dmsPassport* solid = enter(new CadPiece("solid", removed, nullptr));
    EXPECT_TRUE(RunObjectCommandFor(10051, solid));
    EXPECT_EQ(store->FindByName("solid"), solid);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("< solid >"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("не заменён"), std::string::npos) << boxes[1];
    EXPECT_EQ(listener.Count(6038, Root()), 1);
    // One that gives a new element: the piece goes and the element is announced.
    dmsPassport* element = Object("crank");
    dmsPassport* block = enter(new CadPiece("block", removed, element));
    listener.messages.clear();
    EXPECT_TRUE(RunObjectCommandFor(10051, block));
    EXPECT_EQ(store->FindByName("block"), nullptr);
    EXPECT_EQ(listener.Count(6038, element), 1);
}

TEST_F(ObjectCommandWindows, TheStandardFormItemAsksTheTestItsWindowInstalled)
{
    AvailabilityState state;
    EXPECT_FALSE(IsCommandAvailable(1127, Root(), false, state));
    dmsPassport* asked = nullptr;
    SetCommandClassTest(1127, [&asked](dmsPassport* object) {
        asked = object;
        return true;
    });
    EXPECT_TRUE(IsCommandAvailable(1127, Root(), false, state));
    EXPECT_EQ(asked, Root());
    // Not for an object that is not an assembly, whatever the test says.
    EXPECT_FALSE(IsCommandAvailable(1127, Object("crank"), false, state));
    SetCommandClassTest(1127, {});
    EXPECT_FALSE(IsCommandAvailable(1127, Root(), false, state));
}
