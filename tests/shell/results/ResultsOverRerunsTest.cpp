// Results kept over the runs of one project in the real frame, with the small pendulum of the results tests
// (1 kg at 1 m let go at 0.05 rad, 2 s at 0.01 s: 201 frames a run).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/files/ModelReload.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "solver/atoms/Part.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

class ResultsOverReruns : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        AnswerQuestionsYes();
        vdresults::InstallResultCommands();
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
    }
    void Run() { frame->action(1204)->trigger(); }
    ResultsHistory* History() const { return vdManager_5s::Current()->History(); }
};

// The link's centre (-L sin φ, 0, -L cos φ) with φ = φ0 cos ωt, ω² = m g L / (I + m L²) = 9.81 / 1.001; the
// small-swing form is within 2e-4 m over the 2 s.
void ExpectLinkAt(const dmsObjectStore& store, double t, const char* how)
{
    const auto* arm = dynamic_cast<const Part*>(store.FindByName("arm"));
    ASSERT_NE(arm, nullptr) << how;
    const Vector3 centre{-std::sin(0.05), 0.0, -std::cos(0.05)};
    const double phi = 0.05 * std::cos(std::sqrt(9.81 / 1.001) * t);
    const Vector3 shown = arm->globalFrame().toGlobal(centre);
    EXPECT_NEAR(currentModelTime, t, 1e-9) << how;
    EXPECT_NEAR(shown.x, -std::sin(phi), 2e-4) << how;
    EXPECT_NEAR(shown.z, -std::cos(phi), 2e-4) << how;
}

// The model read again from its text while the runs' results are kept (the object menu's table editor does so
// after a saved change): the history shows its frames in the objects read anew. It held the store the model was
// read out of, which goes with the reading, and restored the next frame into freed objects.
TEST_F(ResultsOverReruns, AModelReadAgainShowsTheKeptFramesInItsNewObjects)
{
    Run();
    Run();
    ASSERT_NE(History(), nullptr);
    ASSERT_EQ(History()->FrameCount(), 402u);
    vdManager_5s& manager = *vdManager_5s::Current();
    const dmsObjectStore* before = manager.Store();
    // A project with edits is brought up to date through its own text.
    manager.SetModified(true);
    bool done = false;
    ASSERT_TRUE(ReloadOrUpdateAfterChange(manager, done, false, false)) << OutputText();
    ASSERT_TRUE(done) << OutputText();
    ASSERT_NE(manager.Store(), before);
    ResultsHistory* history = History();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->FrameCount(), 402u);
    // The second run went on from where the first stopped: its frames are at 2 s, 2.01 s, … 4 s.
    ASSERT_TRUE(history->LoadFrameTimes());
    EXPECT_EQ(history->FrameTime(200), 2.0);
    EXPECT_NEAR(history->FrameTime(201), 2.0, 1e-12);
    EXPECT_NEAR(history->FrameTime(401), 4.0, 1e-9);
    // Frame 150 of the first run and frame 37 of the second.
    for (const auto& [frame, t] : {std::pair<std::uint64_t, double>{150, 1.5}, {201 + 37, 2.37}}) {
        history->SeekFrame(frame);
        std::int32_t kind = 0;
        ASSERT_TRUE(history->ShowFrame(kind)) << frame << "\n" << OutputText();
        ExpectLinkAt(*manager.Store(), t, "shown");
    }
    std::vector<std::vector<double>> values;
    std::vector<double> times;
    history->CollectSensorHistories({"twice"}, values, times);
    ASSERT_EQ(times.size(), 402u);
    EXPECT_NEAR(times[250], 2.49, 1e-9);
    EXPECT_NEAR(values[0][250], 0.1 * std::cos(std::sqrt(9.81 / 1.001) * 2.49), 4e-4);
}

}  // namespace
