// Runs of a project in the frame, offscreen, and what a run leaves when its results cannot be stored.
#include "FrameFixture.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

class ResearchRunTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        VisualSettings::instance().auto_save = false;
        VisualSettings::instance().write_cache = true;
        PathSettings::instance().recent_files.clear();
    }

    static dmsComDynamics* Dynamics()
    {
        dmsObjectStore* store = dmsObjectStore::Current();
        dmsPassport* object = store && store->Root() ? store->Root()->FindChild("comDynamics") : nullptr;
        return dynamic_cast<dmsComDynamics*>(object);
    }
};

// A run whose results cache stops taking frames (a disk that is full) stops at the first write refused, and
// ends as a failed run: the log says the frames were not written and that the run failed, not that it
// finished, and the status bar does not show it complete. The frames are written at the latest once they fill
// the buffer (about 2 MB), so a run of 100 000 frames meets the refused write long before its end.
TEST_F(ResearchRunTest, ARunCutShortByAFailedWriteOfItsFramesEndsAsAFailedRun)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr) << OutputText();
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(manager->Store()->IsFixed()) << OutputText();
    dmsComDynamics* dynamics = Dynamics();
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 100.0;
    dynamics->params.step = dynamics->params.constantStep = 0.001;
    bool done = true;
    {
        FileSizeLimit cap(256 * 1024);
        done = RunDefaultDynamics();
    }
    const std::string output = OutputText();
    EXPECT_FALSE(done);
    ASSERT_NE(manager->History(), nullptr) << output;
    const std::uint64_t frames = manager->History()->FrameCount();
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, 100001u);
    EXPECT_NE(output.find("E: Кадры расчёта не удалось записать в буфер результатов "), std::string::npos) << output;
    EXPECT_NE(output.find("E: Расчёт по команде comDynamics завершился неудачно"), std::string::npos) << output;
    EXPECT_EQ(output.find("I: Расчёт по команде comDynamics завершён"), std::string::npos) << output;
    ASSERT_NE(ProgressWindow::instance(), nullptr);
    EXPECT_NE(ProgressWindow::instance()->lastDrawnPercent(), 100);
}

}  // namespace
