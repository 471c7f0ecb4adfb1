// The windows the object menus open from the results side, in the real frame offscreen with the small pendulum:
// the values board and the monitor of a sensor, the sensitivity viewers of commands that have results, the
// mode-shape viewer of a flexible body, the export window of a flow-solver co-simulation, and the text
// editor of a table file with the project read again after a change the model uses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PrePostUI/dlgs/cosim/ExportCosimulationDialog.h"
#include "analysis/commands/ResultViewers.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/dmsComBoundaryProblem.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "analysis/multirun/dmsComOptimizeComplex.h"
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "base/TextCodec.h"
#include "cosim/objects/dmsCosimulation.h"
#include "flexbody/FlexBodyNodes.h"
#include "model/core/dmsObjectStore.h"
#include "flexbody/dmsFlexBody.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/editors/LegacyEditor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/results/Board.h"
#include "shell/results/FlexModeViewer.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

class ObjectMenuWindows : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdresults::InstallResultCommands();
        objmenu::InstallObjectMenuCommands();
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    }
    void TearDown() override
    {
        objmenu::SetPopupHook({});
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) && widget->isVisible())
                widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameFixture::TearDown();
    }
    dmsPassport* Object(const char* name) { return vdManager_5s::Current()->Store()->FindByName(name); }
    // Opens the object's menu and chooses the command when the menu offers it enabled; the command chosen.
    int Choose(dmsPassport* object, int command)
    {
        offered = false;
        objmenu::SetPopupHook([this, command](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (!action->isSeparator() && action->data().toInt() == command && action->isEnabled()) {
                    offered = true;
                    return command;
                }
            return -1;
        });
        const int chosen = objmenu::ShowObjectPopupMenu(object, {});
        objmenu::SetPopupHook({});
        return chosen;
    }
    template <class Window>
    std::vector<Window*> SubWindows()
    {
        std::vector<Window*> found;
        for (QMdiSubWindow* sub : frame->mdiClient()->subWindowList())
            if (auto* window = dynamic_cast<Window*>(sub->widget()))
                found.push_back(window);
        return found;
    }
    template <class Dialog>
    std::vector<Dialog*> VisibleDialogs()
    {
        std::vector<Dialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
                found.push_back(dialog);
        return found;
    }
    bool offered = false;
};

TEST_F(ObjectMenuWindows, TheBoardAndTheMonitorOfASensorOpenInTheFrame)
{
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10026, Object("angle")));
    const auto boards = SubWindows<vdboard::BoardWindow>();
    ASSERT_EQ(boards.size(), 1u);
    // Titled " - " and the sensor's name; one row, the sensor's.
    EXPECT_EQ(boards[0]->windowTitle(), QStringLiteral(" - angle"));
    ASSERT_EQ(boards[0]->List()->rowCount(), 1);
    EXPECT_EQ(boards[0]->List()->item(0, 0)->text(), QStringLiteral("angle"));

    ASSERT_TRUE(objmenu::RunObjectCommandFor(10027, Object("angle")));
    const auto monitors = SubWindows<vdmon::MonitorWindow>();
    ASSERT_EQ(monitors.size(), 1u);
    // Text 118, a blank and the same title part.
    EXPECT_EQ(monitors[0]->windowTitle(), QStringLiteral("Монитор  - angle"));
    EXPECT_EQ(monitors[0]->Monitor()->diagram->CurveCount(), 1);
}

TEST_F(ObjectMenuWindows, AnObjectWithoutSensorsGetsAnEmptyBoardAndNoMonitor)
{
    // The link carries no sensor: the board is titled with the object and holds no row; a monitor without a
    // curve does not open.
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10026, Object("arm")));
    const auto boards = SubWindows<vdboard::BoardWindow>();
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0]->windowTitle(), QStringLiteral("Датчики объекта arm"));
    EXPECT_EQ(boards[0]->List()->rowCount(), 0);
    EXPECT_FALSE(objmenu::RunObjectCommandFor(10027, Object("arm")));
    EXPECT_TRUE(SubWindows<vdmon::MonitorWindow>().empty());
}

TEST_F(ObjectMenuWindows, EachResultItemRunsTheOperationOfItsOwnCommand)
{
    // The results layer's items call the command class's own operation, which runs the viewer registered
    // under the operation's name: each viewer here notes what it was run for.
    dmsComNonlinearVibration nonlinear;
    dmsComBoundaryProblem boundary;
    dmsComOptimizeHookeJeeves hooke;
    dmsComOptimizeComplex complex;
    dmsComParametricSweep sweep;
    dmsComSensitivity sensitivity;
    dmsComSensitivityHC hypercube;
    dmsComIdentification identification;
    dmsComNormalModesSys modes;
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
        {1075, &modes, "dmsComNormalModes::ShowModeAnimation"},
        {1076, &vibration, "dmsComVibration::ShowAmplitudeResponse"},
    };
    std::vector<std::pair<std::string, dmsCommand*>> seen;
    for (const auto& c : cases)
        command_viewers::RegisterResultViewer(c.operation,
                                              [&seen, operation = std::string(c.operation)](dmsCommand& command) {
                                                  seen.emplace_back(operation, &command);
                                                  return true;
                                              });
    for (const auto& c : cases) {
        seen.clear();
        EXPECT_TRUE(objmenu::RunObjectCommandFor(c.command, c.object)) << c.command;
        ASSERT_EQ(seen.size(), 1u) << c.command;
        EXPECT_EQ(seen[0].first, c.operation) << c.command;
        EXPECT_EQ(seen[0].second, c.object) << c.command;
    }
    // The results layer's own viewers again.
    vdresults::InstallResultCommands();
}

TEST_F(ObjectMenuWindows, TheSensitivityViewersOpenFromTheMenuOfACommandWithResults)
{
    dmsComSensitivity sensitivity;
    sensitivity.inputNames = {"a", "b"};
    sensitivity.inputUnits = {"[]", "[]"};
    sensitivity.outputNames = {"y", "z"};
    sensitivity.outputUnits = {"[]", "[]"};
    sensitivity.mu = {{1, 2}, {3, 4}};
    sensitivity.sigma = {{0, 1}, {1, 0}};
    dmsComSensitivityHC hypercube;
    hypercube.inputNames = {"a"};
    hypercube.inputUnits = {"[]"};
    hypercube.outputNames = {"y"};
    hypercube.outputUnits = {"[]"};
    hypercube.results = {std::vector<double>{0.5}};

    // The model fixed, as after a run: the command rows of the menu are shown.
    frame->action(1201)->trigger();
    // Without results neither viewer is offered.
    EXPECT_EQ(Choose(&sensitivity, 1069), -1);
    EXPECT_EQ(Choose(&hypercube, 1070), -1);
    EXPECT_FALSE(objmenu::IsCommandAvailable(1069, &sensitivity, true));
    for (dmsCommand* command : {static_cast<dmsCommand*>(&sensitivity), static_cast<dmsCommand*>(&hypercube)})
        command->resultsStamp = multirun::ModelChangeCounter();
    sensitivity.resultsFlag = true;
    hypercube.resultsFlag = true;

    const struct {
        int command;
        dmsCommand* object;
        int tabs;
    } cases[] = {{1069, &sensitivity, 2}, {1070, &hypercube, 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(Choose(c.object, c.command), c.command);
        EXPECT_TRUE(offered) << c.command;
        const auto dialogs = VisibleDialogs<QDialog>();
        QTabWidget* pages = nullptr;
        for (QDialog* dialog : dialogs)
            if (auto* found = dialog->findChild<QTabWidget*>("outputs"))
                pages = found;
        ASSERT_NE(pages, nullptr) << c.command;
        EXPECT_EQ(pages->count(), c.tabs) << c.command;
        for (QDialog* dialog : dialogs)
            delete dialog;
    }
    // The viewer of the other method shows nothing.
    EXPECT_FALSE(objmenu::RunObjectCommandFor(1070, &sensitivity));
    EXPECT_FALSE(objmenu::RunObjectCommandFor(1069, &hypercube));
    EXPECT_TRUE(VisibleDialogs<QDialog>().empty());
}

TEST_F(ObjectMenuWindows, TheModeShapeViewerOfAFlexibleBodyOpensOnce)
{
    dmsFlexBody body;
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10062, &body));
    ASSERT_EQ(VisibleDialogs<vdresp::dlgViewMode>().size(), 1u);
    EXPECT_TRUE(vdresp::IsModeViewerOpen(&body));
    // While it is open a second one is not made.
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10062, &body));
    EXPECT_EQ(VisibleDialogs<vdresp::dlgViewMode>().size(), 1u);
    // Not for another kind of object.
    EXPECT_FALSE(objmenu::RunObjectCommandFor(10062, Object("arm")));
    for (auto* viewer : VisibleDialogs<vdresp::dlgViewMode>())
        viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vdresp::IsModeViewerOpen(&body));
}

TEST_F(ObjectMenuWindows, TheExposureGraphsAreForExposureSensorsOnly)
{
    for (int command : {10039, 10040, 10041})
        EXPECT_FALSE(objmenu::RunObjectCommandFor(command, Object("angle"))) << command;
}

TEST_F(ObjectMenuWindows, TheBodyWorkerIsOfferedOnABodyObjectsCanBeFixedOnOnly)
{
    // The pendulum's link holds fixed objects; a node of a flexible body, though a body, holds none.
    EXPECT_TRUE(vddesk::MayBeWorkedOn(Object("arm")));
    dmsFlexBody flexible;
    dmsBodyNode node(&flexible, 0);
    EXPECT_FALSE(vddesk::MayBeWorkedOn(&node));
}

TEST_F(ObjectMenuWindows, TheExportWindowOpensForAFlowSolverCosimulationOnly)
{
    std::unique_ptr<dmsPassport> flow(CreateCosimulationObject(5573));
    std::unique_ptr<dmsPassport> other(CreateCosimulationObject(5577));
    ASSERT_NE(flow, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(objmenu::RunObjectCommandFor(10063, other.get()));
    EXPECT_TRUE(VisibleDialogs<vd::window::dlgExportCosimulation>().empty());
    EXPECT_TRUE(objmenu::RunObjectCommandFor(10063, flow.get()));
    const auto dialogs = VisibleDialogs<vd::window::dlgExportCosimulation>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0]->isModal());
    // The object is not in the model: nothing of it is listed.
    EXPECT_EQ(dialogs[0]->exportModel()->rowCount(), 0);
    delete dialogs[0];
}

TEST_F(ObjectMenuWindows, AnEditedTableFileTheModelUsesReadsTheProjectAgain)
{
    const auto folder = dir.path() / "tables";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "curve.tbl") << "2\nx[]\ty[]\n0 0\n1 2\n";
    std::ofstream(folder / "spare.tbl") << "2\nx[]\ty[]\n0 0\n1 1\n";
    std::ofstream(folder / "table.mlr") << "set modelName = \"table\";\nset units = SI;\n"
                                           "function f = tablePieceLine(\"curve.tbl\");\n"
                                           "string spare = \"spare.tbl\";\n";
    OpenThroughMenu(fromUtf8((folder / "table.mlr").string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    dmsObjectStore* first = vdManager_5s::Current()->Store();
    dmsPassport* function = Object("f");
    ASSERT_NE(function, nullptr) << OutputText();
    dmsPassport* used = function->GetParamRaw(0);
    ASSERT_NE(used, nullptr);
    ASSERT_TRUE(objmenu::IsCommandAvailable(10025, used, true));

    // The editor shows the file; a save changes it, Cancel does not.
    std::string shown;
    bool save = true;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* editor = dynamic_cast<legacy::LegacyEditorWindow*>(&dialog);
        if (!editor)
            return int(QMessageBox::Ok);
        shown = editor->edit()->toPlainText().toStdString();
        if (!save)
            return 0;
        editor->edit()->setPlainText(QStringLiteral("2\nx[]\ty[]\n0 0\n1 4\n"));
        EXPECT_TRUE(legacy::SaveTextToFile(legacy::State().editedFile, true));
        return 1;
    });
    // An unused string's file: edited, and the model stays as it is.
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10025, Object("spare")));
    EXPECT_EQ(shown, "2\nx[]\ty[]\n0 0\n1 1\n");
    EXPECT_EQ(vdManager_5s::Current()->Store(), first);
    // Cancelled: nothing is read again.
    save = false;
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10025, used));
    EXPECT_EQ(shown, "2\nx[]\ty[]\n0 0\n1 2\n");
    EXPECT_EQ(vdManager_5s::Current()->Store(), first);
    // Saved: the model that uses the file is read again into a new store.
    save = true;
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10025, used));
    std::ifstream in(folder / "curve.tbl");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2\nx[]\ty[]\n0 0\n1 4\n");
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_NE(vdManager_5s::Current()->Store(), first) << OutputText();
    EXPECT_NE(Object("f"), nullptr);
}

}  // namespace
