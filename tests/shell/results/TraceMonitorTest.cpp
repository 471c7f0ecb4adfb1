// A monitor follows the frames a run records, and only those: a position trace of the pendulum's hinge from
// 0 to 0.45 rad in five equal steps records its start and one frame a step, the angle 0.05 + 0.09 k rad; the
// mode animation shows phases of the mode and records nothing. The rows during the run are the rows a monitor
// rebuilt from the stored frames has.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/results/ModeAnimation.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

using Rows = std::vector<std::pair<double, double>>;

// Copies the argument and value of column 1 out of the diagram, so a result taken earlier stays a
// fixed snapshot while the window goes on changing.
Rows RowsOf(vdmon::MonitorWindow& window)
{
    Rows rows;
    monitors::TableDiagram& d = *window.Monitor()->diagram;
    for (std::int64_t r = 0; r < d.RowCount(); ++r)
        rows.emplace_back(*d.ArgumentPtr(1, r), *d.ValuePtr(1, r));
    return rows;
}

class TraceMonitor : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdresults::InstallResultCommands();
        std::ifstream in(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The goal of 0.45 rad divided over the 5 steps of posTrace gives 0.09 rad a step, the
        // increment the row check relies on.
        text += "sensor gam = hinge.gamma;\n"
                "condition hold = sensorValue(gam, 1 [rad], work = off:);\n"
                "scalar goal = 0.45 [rad];\n"
                "com_condition item = condValue(hold, goal);\n"
                "list items = list(item);\n"
                "command trace = posTrace(5, items);\n";
        const auto file = dir.path() / "pendulum-trace.mlr";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the menu opens it.
        std::ofstream(file) << text;
        OpenThroughMenu(fromUtf8(file.string()));
        // A fatal failure here leaves SetUp, and googletest then skips the test body, so the tests
        // can use Current() without checking it again.
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
    }
    dmsPassport* Find(const char* name) const { return vdManager_5s::Current()->Store()->FindByName(name); }
};

TEST_F(TraceMonitor, ATraceGivesOneRowPerRecordedFrame)
{
    // Opened before the run, so its rows have to arrive while the trace is recording.
    vdmon::MonitorWindow* live = vdmon::OpenObjectsMonitor({"angle"}, "", "");
    ASSERT_NE(live, nullptr);
    dmsPassport* trace = Find("trace");
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(objmenu::RunObjectCommandFor(10038, trace)) << OutputText();
    ASSERT_EQ(vdManager_5s::Current()->History()->FrameCount(), 6u);
    const Rows rows = RowsOf(*live);
    ASSERT_EQ(rows.size(), 6u);
    // The last row, k = 5, is expected at 0.05 + 0.45 = 0.50 rad.
    for (std::size_t k = 0; k < rows.size(); ++k)
        EXPECT_NEAR(rows[k].second, 0.05 + 0.09 * double(k), 1e-9) << k;
    vdmon::MonitorWindow* rebuilt = vdmon::OpenObjectsMonitor({"angle"}, "", "");
    ASSERT_NE(rebuilt, nullptr);
    // Were the same window handed back, the comparison below would hold the monitor against itself
    // and prove nothing.
    ASSERT_NE(rebuilt, live);
    // Exact equality of arguments and values, with no tolerance: both monitors must show the same
    // doubles.
    EXPECT_EQ(RowsOf(*rebuilt), rows);
}

TEST_F(TraceMonitor, TheModeAnimationAddsNoRows)
{
    vdmon::MonitorWindow* window = vdmon::OpenObjectsMonitor({"angle"}, "", "");
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    const Rows run = RowsOf(*window);
    // Makes sure the snapshot holds rows; two empty lists would also compare equal below.
    ASSERT_EQ(run.size(), 201u);
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(Find("comNormalModes"));
    // The cast yields null both for a missing object and for one of another type, so this one
    // check covers both.
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(shell->RunCommand(*modes, modes->MethodCode())) << OutputText();
    auto dialog = std::make_unique<vdresp::dlgViewFreqResults>(modes, nullptr);
    ASSERT_TRUE(dialog->prepared()) << OutputText();
    dialog->startAnimation();
    for (int k = 0; k < 12; ++k)
        dialog->nextFrame();
    // Compared while the dialog is still open, then again once it is closed and destroyed, so rows
    // added by the phases are told apart from rows added by the closing.
    EXPECT_EQ(RowsOf(*window), run);
    dialog->close();
    dialog.reset();
    EXPECT_EQ(RowsOf(*window), run);
}

}  // namespace
