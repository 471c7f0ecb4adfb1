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

// The command's edges in the batch form, where the program's exit code is the result: the slider already at rest
// (its spring carries its weight where it stands) is done with one frame; a slider pushed along its slide by a constant
// force with nothing to hold it, one that has no mass, and one driven at 0.1 m/s by a motion given by its velocity have
// no rest: the run fails, saying why, and records nothing, so no results are stored.
TEST_F(StaticsBatch, AMechanismWithoutARestFailsTheRunAndStoresNoResults)
{
    const std::string slider =
        "body base = body();\nbody slider = body();\n"
        "point anchor = point(0 [m], 0 [m], 1 [m]);\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\nbody base < (anchor, ez, ex);\n"
        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
        "set ground = base;\n";
    const std::string mass = "MIP m = massNode(cm, 2 [kg], inertia);\nbody slider < (centre, cm, m);\n";
    const std::string along = "joint slide = translational(base, slider, centre, ex);\n";
    struct Case {
        std::string lines;
        BatchResult result;
        const char* said;
    };
    const Case cases[] = {
        {mass + "joint slide = translational(base, slider, centre, ez);\n"
                "force s = spring(base, anchor, slider, centre, 500 [N/m], F0 = 19.6133 [N]);\n"
                "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n",
         BatchResult::Done, nullptr},
        {mass + along + "scalar push = 5 [N];\nforce p = force(slider, centre, ex, push, list(), fixing = unlock:);\n",
         BatchResult::RunFailed, "не уравновешены ни связями, ни упругими элементами"},
        {"body slider < (centre);\n" + along + "force s = springTrans(base, centre, ex, slider, centre, 1000 [N/m]);\n",
         BatchResult::RunFailed, "меньше допустимого значения"},
        {mass + along +
             "force s = springTrans(base, centre, ex, slider, centre, 1000 [N/m]);\n"
             "sensor v = transVelocity(base, ex, slider, centre);\nfunction f(t[s]) = 0.1 [m/s];\n"
             "motion drive = ideal2(f, v, time);\n",
         BatchResult::RunFailed, "движения, заданные скоростями, сообщают звеньям < slider >"},
    };
    // The batch form writes its messages out as it goes.
    std::vector<std::string> written;
    setMessageListener([&](std::string_view text, std::string_view) { written.push_back(toUtf8(std::string(text))); });
    // The listener goes with the test, however it ends.
    const struct Unlisten {
        ~Unlisten() { setMessageListener(nullptr); }
    } unlisten;
    auto wasWritten = [&](const char* text) {
        for (const std::string& line : written)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(slider + c.lines), 0) << Last();
        flushMessages();
        written.clear();
        EXPECT_EQ(RunProjectCommand(manager, "comStaticEquilibrium"), c.result) << Last();
        ASSERT_NE(manager.History(), nullptr);
        EXPECT_EQ(manager.History()->FrameCount(), c.result == BatchResult::Done ? 1u : 0u);
        ASSERT_TRUE(KeepResultsAndClose(manager));
        flushMessages();
        if (c.said) {
            EXPECT_TRUE(wasWritten(c.said)) << Last();
        }
        EXPECT_EQ(wasWritten("Результаты расчёта сохранены"), c.result == BatchResult::Done);
    }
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
    const std::uint64_t frames = manager.History()->FrameCount();
    EXPECT_FALSE(startingLine->Execute());
    EXPECT_EQ(frame.asked, 1);
    EXPECT_EQ(messageCount(), messages);
    ASSERT_NE(manager.History(), nullptr);
    EXPECT_EQ(manager.History()->FrameCount(), frames);
    frame.answer = true;
    EXPECT_TRUE(startingLine->Execute()) << Last();
    EXPECT_EQ(frame.asked, 2);
    SetFrame(nullptr);
    manager.batchMode = true;
    EXPECT_TRUE(KeepResultsAndClose(manager));
}

// The starting line deletes the results it says it deleted and starts the calculation again at time 0: after a run of
// 1 s (the command's defaults: 101 frames at 0, 0.01, ..., 1 s) it leaves no frame behind and the model time at 0, and
// the run after it records its own 101 frames from 0 to 1 s again, not after the first run's (202 frames, with the
// time going back from 1 s to 0 halfway through). Asked interactively, the results go once the user agrees.
TEST_F(StaticsBatch, TheStartingLineDeletesTheResultsAndStartsAgainAtTimeZero)
{
    ASSERT_EQ(Read(kHangingSlider), 0) << Last();
    auto* startingLine = dynamic_cast<dmsCommand*>(store->FindByName("comStartingLine"));
    ASSERT_NE(startingLine, nullptr);
    AnsweringFrame frame;
    frame.answer = true;
    SetFrame(&frame);
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "batch");
        manager.batchMode = true;
        ASSERT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done) << Last();
        ASSERT_NE(manager.History(), nullptr);
        ASSERT_TRUE(manager.History()->Flush());
        const std::uint64_t frames = manager.History()->FrameCount();
        EXPECT_EQ(frames, 101u);
        EXPECT_NEAR(currentModelTime, 1.0, 1e-12);
        manager.batchMode = !asked;
        const int questions = frame.asked;
        ASSERT_TRUE(startingLine->Execute()) << Last();
        EXPECT_EQ(frame.asked, questions + (asked ? 1 : 0));
        EXPECT_TRUE(manager.History() == nullptr || manager.History()->FrameCount() == 0);
        EXPECT_EQ(currentModelTime, 0.0);
        manager.batchMode = true;
        ASSERT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done) << Last();
        ResultsHistory* history = manager.History();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(history->Flush());
        ASSERT_EQ(history->FrameCount(), frames);
        ASSERT_TRUE(history->LoadFrameTimes());
        EXPECT_NEAR(history->FrameTime(0), 0.0, 1e-12);
        EXPECT_NEAR(history->FrameTime(frames - 1), 1.0, 1e-9);
        for (std::uint64_t i = 1; i < frames; ++i)
            ASSERT_GT(history->FrameTime(i), history->FrameTime(i - 1)) << i;
        ASSERT_TRUE(KeepResultsAndClose(manager));
    }
    SetFrame(nullptr);
}

}  // namespace
