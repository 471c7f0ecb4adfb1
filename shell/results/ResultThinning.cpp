/*
 * Chooses stored frames to drop, removes them from the history and brings the model back to frame
 * 0. Direct deletions go through RemoveResultFrames on the caller's thread, while ThinResultFrames
 * runs the choice and removal as a background task and pumps until it ends. Both paths finish in
 * ShowFirstFrame, which moves to the frame's thread when needed.
 */
#include "shell/results/ResultThinning.h"

#include <cmath>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vdresults {

// With seven distinct times and step 3, indices 1 to 5 are examined, 3 is kept, and 1, 2, 4 and 5
// are listed, leaving frames 0, 3 and 6. Step 1 lists nothing, since every index is a multiple of
// 1.
std::vector<std::uint64_t> ThinnedFrameList(const std::vector<double>& times, std::uint32_t step, bool plain)
{
    std::vector<std::uint64_t> list;
    const std::uint64_t count = times.size();
    if (step == 0 || count < 3)
        return list;
    list.reserve(count);
    for (std::uint64_t i = 1; i + 1 < count; ++i) {
        if (i % step == 0)
            continue;
        // Both neighbours are compared so that both frames of an equal pair stay. Times 0, 0.1,
        // 0.1, 0.2, 0.3 with step 10 list only frame 3.
        if (!plain && (std::fabs(times[i] - times[i - 1]) <= 1e-8 || std::fabs(times[i] - times[i + 1]) <= 1e-8))
            continue;
        list.push_back(i);
    }
    return list;
}

namespace {

// Reads the times again when the removal could not keep them, and shows frame 0 on the frame's thread.
void ShowFirstFrame(ResultsHistory& history)
{
    auto show = [&history] {
        if (history.frameTimes.size() != history.FrameCount())
            history.LoadFrameTimes();
        history.SeekFrame(0);
        std::int32_t kind = 0;
        if (history.FrameCount() > 0)
            history.ShowFrame(kind);
        // Showing reads the frame and moves on: the position stays on frame 0.
        history.SeekFrame(0);
    };
    // Without a shell, or when already on its thread, the showing runs directly.
    vdShell_0E* frame = vdShell_0E::Instance();
    if (frame && !frame->OnFrameThread())
        frame->CallOnFrameThread(show);
    else
        show();
}

}  // namespace

// Frame 0 is shown even when the removal fails; the result is held until then. The wait cursor is
// touched only on the frame's thread.
bool RemoveResultFrames(ResultsHistory& history, std::vector<std::uint64_t> frames)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    const bool onFrame = frame && frame->OnFrameThread();
    if (onFrame)
        frame->BeginWaitCursor();
    const bool removed = history.RemoveFrames(std::move(frames));
    ShowFirstFrame(history);
    if (onFrame)
        frame->EndWaitCursor();
    return removed;
}

bool DeleteResultFrameRange(ResultsHistory& history, std::int64_t first, std::int64_t last)
{
    std::vector<std::uint64_t> frames;
    if (first >= 0 && last >= first) {
        frames.reserve(static_cast<std::size_t>(last - first + 1));
        for (std::int64_t i = first; i <= last; ++i)
            frames.push_back(static_cast<std::uint64_t>(i));
    }
    return RemoveResultFrames(history, std::move(frames));
}

bool ThinResultFramesTask(ThinRequest& request)
{
    ResultsHistory& history = *request.history;
    if (history.frameTimes.size() != history.FrameCount())
        history.LoadFrameTimes();
    // The list's indices come from the times, so their number has to match the frame count first.
    std::vector<std::uint64_t> list = ThinnedFrameList(history.frameTimes, request.step, request.plain);
    // The outcome travels through the request because the task's own result is true even when the
    // removal fails.
    request.removed.store(history.RemoveFrames(std::move(list)));
    return true;
}

namespace {

// "DELPOINTS_PROGRESS": stays while the task runs; Cancel stops it.
class ThinProgressDialog : public QDialog, public TaskNotifyTarget {
public:
    explicit ThinProgressDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("DELPOINTS_PROGRESS"));
        setWindowTitle(QStringLiteral("Прореживание журнала"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Удаление точек из журнала..."), this));
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        layout->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, [this] {
            cancelled = true;
            StopCurrentTask();
            hide();
        });
    }
    void OnTaskEnded(bool) override { hide(); }
    bool cancelled = false;
};

}  // namespace

bool ThinResultFrames(ResultsHistory& history, std::uint32_t step, bool plain)
{
    // With ten frames, step 9 is still accepted and a plain thinning leaves frames 0 and 9; step
    // 10 is refused. An empty history refuses every step.
    if (step == 0 || step >= history.FrameCount()) {
        logError(4, 50);
        showMessageBox(0, nullptr);
        return false;
    }
    ThinRequest request;
    request.history = &history;
    request.step = step;
    request.plain = plain;
    // The task refers to the request on this stack, so the function must wait for the task before
    // it returns.
    BackgroundTask task([&request](void*) { return ThinResultFramesTask(request); });
    history.runningTask = &task;
    bool result = false;
    {
        ThinProgressDialog dialog(vd::window::frameWidget());
        vdShell_0E* frame = vdShell_0E::Instance();
        // The other windows wait while the dialog is up.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        task.Run(&dialog, false);
        task.WaitPumping();
        result = task.result() && request.removed.load();
        dialog.hide();
        ShowFirstFrame(history);
        if (frame) {
            frame->Broadcast(6046, 1, static_cast<std::intptr_t>(step));
            frame->Broadcast(6035, 0, 0);
        }
    }
    // Cleared while the local task still exists, so the history is not left with a dangling
    // pointer.
    history.runningTask = nullptr;
    return result;
}

}  // namespace vdresults
