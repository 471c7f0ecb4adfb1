// The results of the last run of the four-bar in the real frame (offscreen): the results view offers the
// replay of the recorded run and its journal; the replay shows the recorded frames, with the journal's commands
// grey meanwhile, and ends on the last frame.
#include "tests/shell/platform/FrameFixture.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "model/core/RealTimePacing.h"
#include "project/ResultsHistory.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/JournalWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"

namespace {

// Counts the frames the replay shows and notes the commands' states at the first one.
struct FrameWatcher : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message != 6035 && message != 6036)
            return;
        ++shown;
        if (heldDuring.empty() && frame)
            heldDuring = {frame->action(1206)->isEnabled(), frame->action(1115)->isEnabled()};
        // What the status line says of the frame being announced.
        if (ProgressWindow* progress = ProgressWindow::instance()) {
            barValue = progress->progressBar() ? progress->progressBar()->value() : -1;
            timeText = progress->part(1) ? progress->part(1)->text() : QString();
            runText.clear();
            for (QLabel* label : progress->statusBar()->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains('%'))
                    runText = label->text();
        }
    }
    vdFrameWindow* frame = nullptr;
    int shown = 0;
    std::vector<bool> heldDuring;
    int barValue = -1;
    QString runText;
    QString timeText;
};

class LastResultsReplay : public FrameFixture {
protected:
    void SetUp() override
    {
        currentModelTime = 0;
        MakeFrame();
        vdjournal::InstallJournalCommands();
        vdresults::InstallResultCommands();
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
        ASSERT_TRUE(frame->action(1204)->isEnabled());
        frame->action(1204)->trigger();
        ASSERT_NE(vdManager_5s::Current()->History(), nullptr);
        ASSERT_EQ(vdManager_5s::Current()->History()->FrameCount(), 101u);
    }
    void TearDown() override
    {
        delete vdjournal::JournalWindowInstance();
        FrameFixture::TearDown();
    }
};

TEST_F(LastResultsReplay, TheViewOfTheLastResultsReplaysTheRunAndOpensItsJournal)
{
    frame->action(1213)->trigger();
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_TRUE(manager->resultsView) << OutputText();
    ASSERT_TRUE(frame->action(1206)->isEnabled());
    ASSERT_TRUE(frame->action(1115)->isEnabled());

    // Without the time machine the frames are played as fast as they can be shown; the last one stays.
    FrameWatcher watcher;
    watcher.frame = frame;
    shell->AddBroadcastListener(&watcher);
    frame->action(1206)->trigger();
    shell->RemoveBroadcastListener(&watcher);
    EXPECT_GE(watcher.shown, 100) << OutputText();
    EXPECT_EQ(watcher.heldDuring, (std::vector<bool>{false, false}));
    EXPECT_NEAR(currentModelTime, 1.0, 1e-9);
    EXPECT_TRUE(frame->action(1206)->isEnabled());
    // The status line went along: at the last of the 101 frames (index 100) 100 * 100 / 101 = 99 % of the
    // replay, and the model time of that frame, 1 s.
    EXPECT_EQ(watcher.barValue, 99);
    EXPECT_NE(watcher.runText.indexOf(QStringLiteral("99%")), -1) << watcher.runText.toStdString();
    EXPECT_NE(watcher.timeText.indexOf(QStringLiteral("1.0000000000")), -1) << watcher.timeText.toStdString();

    frame->action(1115)->trigger();
    ASSERT_NE(vdjournal::JournalWindowInstance(), nullptr);
    EXPECT_TRUE(vdjournal::JournalWindowInstance()->isVisible());
}

}  // namespace
