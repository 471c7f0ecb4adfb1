// The research bar's replay button (201) in the real frame (offscreen, the pendulum in research mode): the
// position steps are walked back with run state 10 meanwhile; without a position-trace result the walk says so
// with (4,53) and the run state goes back to 1.
#include "tests/shell/platform/FrameFixture.h"

#include <QAction>

#include <algorithm>

#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"

namespace {

class ResearchBarCommands : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdbars::InstallFramePanels(*frame);
        vdresults::InstallResultCommands();
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { reported.emplace_back(entry.group, entry.code); });
        // The run states the frame is told, on top of what the frame does with them.
        FrameWindowHooks hooks = shell->WindowHooks();
        hooks.runStateChanged = [this, original = hooks.runStateChanged](int state) {
            states.push_back(state);
            if (original)
                original(state);
        };
        shell->InstallWindowHooks(std::move(hooks));
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        FrameFixture::TearDown();
    }
    std::vector<std::pair<int, int>> reported;
    std::vector<int> states;
};

TEST_F(ResearchBarCommands, TheReplayButtonWalksTheStepsInRunStateTen)
{
    vdbars::ProjectBar* bar = vdbars::InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->barType(), 2);
    QAction* replay = bar->buttonAction(201);
    ASSERT_NE(replay, nullptr);
    states.clear();
    frame->OnFrameCommand(201);
    EXPECT_EQ(states, (std::vector<int>{10, 1}));
    EXPECT_NE(std::find(reported.begin(), reported.end(), std::pair{4, 53}), reported.end());
    EXPECT_EQ(shell->RunState(), 1);
}

}  // namespace
