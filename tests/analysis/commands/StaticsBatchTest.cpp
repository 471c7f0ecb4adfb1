// The equilibrium system command of a model read from text, run in the batch form as the command line
// starts it: found by its name, the model prepared, one result frame recorded in the project's cache.
#include <cmath>
#include <filesystem>
#include <string>

#include "base/VisualSettings.h"
#include "model/core/CoreServices.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/RealTimePacing.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "shell/BatchRun.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "solver/atoms/Part.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::TempDir;

namespace {

constexpr double kG = 9.80665;

// A 2 kg slider on a translational joint along z, hung from the ground by a 500 N/m spring that is
// unstretched at z = 0.
const char* const kHangingSlider = "body base = body();\n"
                                   "body slider = body();\n"
                                   "point anchor = point(0 [m], 0 [m], 1 [m]);\n"
                                   "point centre = point(0 [m], 0 [m], 0 [m]);\n"
                                   "vector ez = vector(0, 0, 1);\n"
                                   "body base < (anchor, ez);\n"
                                   "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                   "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                   "MIP m = massNode(cm, 2 [kg], inertia);\n"
                                   "body slider < (centre, cm, m);\n"
                                   "joint slide = translational(base, slider, centre, ez);\n"
                                   "force s = spring(base, anchor, slider, centre, 500 [N/m], s0 = 1 [m]);\n"
                                   "vector down = vector(0, 0, -1);\n"
                                   "gravity earth = parallel(down);\n"
                                   "set ground = base;\n";

class StaticsBatch : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        currentModelTime = 0;
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        VisualSettings::instance().write_cache = true;
        manager.SetStore(store.get());
        manager.SetProjectFileName((dir / "slider.mlr").string());
        manager.MakeCurrent();
        manager.batchMode = true;
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetRunServices(nullptr);
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
        CommandTest::TearDown();
    }

    TempDir dir;
    std::string savedTmp;
    vdManager_5s manager;
    ShellRunServices services{[](const dmsCommand&) { return -1; }};
};

TEST_F(StaticsBatch, TheEquilibriumCommandRunsByNameAndRecordsOneFrame)
{
    ASSERT_EQ(Read(kHangingSlider), 0) << Last();
    const auto* slider = dynamic_cast<const Part*>(store->FindByName("slider"));
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(RunProjectCommand(manager, "comStaticEquilibrium"), BatchResult::Done) << Last();
    // k z = −m g.
    EXPECT_NEAR(slider->globalFrame().origin.z, -2 * kG / 500, 1e-7);
    ResultsHistory* history = manager.History();
    ASSERT_NE(history, nullptr);
    const std::string cache = manager.CachePath();
    ASSERT_TRUE(KeepResultsAndClose(manager));
    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache, 1));
    ProjectFolder* folder = saved.GetFolder("slider");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->results.EntryCount(), 1u);
}

// A frame that answers every question with the answer it is given and counts the questions.
struct AnsweringFrame : ModelFrame {
    bool answer = false;
    int asked = 0;
    bool AskYesNo(std::string_view) override { return ++asked, answer; }
};

TEST_F(StaticsBatch, TheStartingLineAsksBeforeItDropsRecordedResults)
{
    ASSERT_EQ(Read(kHangingSlider), 0) << Last();
    AnsweringFrame frame;
    SetFrame(&frame);
    // Nothing recorded yet: nothing to lose, nobody asked.
    ASSERT_EQ(RunProjectCommand(manager, "comStartingLine"), BatchResult::Done) << Last();
    EXPECT_EQ(frame.asked, 0);
    ASSERT_EQ(RunProjectCommand(manager, "comStaticEquilibrium"), BatchResult::Done) << Last();
    ASSERT_NE(manager.History(), nullptr);
    ASSERT_GT(manager.History()->FrameCount(), 0u);
    // Interactively, a No keeps the results and logs nothing.
    manager.batchMode = false;
    auto* startingLine = dynamic_cast<dmsCommand*>(store->FindByName("comStartingLine"));
    ASSERT_NE(startingLine, nullptr);
    const std::uint64_t messages = messageCount();
    EXPECT_FALSE(startingLine->Execute());
    EXPECT_EQ(frame.asked, 1);
    EXPECT_EQ(messageCount(), messages);
    frame.answer = true;
    EXPECT_TRUE(startingLine->Execute()) << Last();
    EXPECT_EQ(frame.asked, 2);
    SetFrame(nullptr);
    manager.batchMode = true;
    EXPECT_TRUE(KeepResultsAndClose(manager));
}

}  // namespace
