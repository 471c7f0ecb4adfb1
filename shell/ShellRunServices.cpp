#include "shell/ShellRunServices.h"
#include "shell/UpdateSection.h"

#include "base/ComputationPump.h"
#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> runStatusPending{false};

using Clock = std::chrono::steady_clock;
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

// When the run's pump of an output step last handled the frame's messages (never, at first: the first output
// step of the first run pumps too).
Clock::time_point& lastPump()
{
    thread_local Clock::time_point last{};
    return last;
}

// When a point of a computation on this thread last pumped or looked whether the frame may pump.
Clock::time_point& lastComputationPump()
{
    thread_local Clock::time_point last{};
    return last;
}

// An output step of a run on this thread is under way (a frame recorded or paced): its status update and pump
// follow.
thread_local bool outputStepPending = false;

// A point inside the computation of a run on the frame's thread: once the pump's interval has passed, the frame
// handles its timers and paints (the user's input and the posted messages wait for the output step). A run on a
// worker, a batch run and a computation outside a run never pump here.
void pumpInComputation()
{
    const Clock::time_point now = Clock::now();
    if (now - std::max(lastComputationPump(), lastPump()) < kPumpInterval)
        return;
    lastComputationPump() = now;
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame || !frame->OnFrameThread() || BackgroundTask::Current() || !frame->IsCalculating())
        return;
    frame->PumpInComputation();
    // A pass that painted slowly is followed by one more, as at an output step.
    if (Clock::now() - now >= kPumpInterval)
        frame->PumpInComputation();
}
}  // namespace

ShellRunServices::ShellRunServices(MethodIndexOf methodIndexOf) : methodIndexOf_(std::move(methodIndexOf))
{
    ComputationPump::Install(&pumpInComputation);
}

bool ShellRunServices::ConfirmRunMethod(dmsCommand& command)
{
    vdManager_5s* manager = vdManager_5s::Current();
    if (!manager || !command.IsTimeIntegration() || !methodIndexOf_)
        return true;
    return manager->ConfirmRunMethod(&command, methodIndexOf_(command));
}

void ShellRunServices::PublishRunFields(double interval, std::int32_t outputStep, double /*minOutputInterval*/)
{
    if (vdManager_5s* manager = vdManager_5s::Current()) {
        vdManager_5s::RunFields fields = manager->GetRunFields();
        fields.endTime = interval;
        fields.outputStep = outputStep;
        manager->SetRunFields(fields);
    }
}

bool ShellRunServices::ReadRunFields(double& interval, std::int32_t& outputStep, double& /*minOutputInterval*/)
{
    const vdManager_5s* manager = vdManager_5s::Current();
    if (!manager)
        return false;
    const vdManager_5s::RunFields fields = manager->GetRunFields();
    interval = fields.endTime;
    outputStep = fields.outputStep;
    return true;
}

void ShellRunServices::PublishInitialStep(double step)
{
    if (vdManager_5s* manager = vdManager_5s::Current()) {
        vdManager_5s::RunFields fields = manager->GetRunFields();
        fields.initialStep = step;
        manager->SetRunFields(fields);
    }
}

bool ShellRunServices::ReadInitialStep(double& step)
{
    const vdManager_5s* manager = vdManager_5s::Current();
    if (!manager)
        return false;
    step = manager->GetRunFields().initialStep;
    return true;
}

bool ShellRunServices::BeginCommandRecord(dmsCommand* command)
{
    vdManager_5s* manager = vdManager_5s::Current();
    // The time machine's scale is read before every paced run; one it refuses refuses the run.
    if (manager && !manager->batchMode && !ReadTimeScaleForRun())
        return false;
    // The entry is the running command's: the one the user started.
    dmsCommand* running = RunningCommand();
    return !manager || manager->BeginCommandRecord(running ? running : command);
}

bool ShellRunServices::EndCommandRecord()
{
    vdManager_5s* manager = vdManager_5s::Current();
    return !manager || manager->EndCommandRecord();
}

bool ShellRunServices::RecordFrame()
{
    vdManager_5s* manager = vdManager_5s::Current();
    const bool recorded = !manager || manager->RecordFrame();
    outputStepPending = true;
    flushMessages();
    // The windows that follow the run (monitors, views) take the recorded frame. wParam 1 tells a recorded
    // frame from a model state shown without one (after a condition change, in the mode animation: 0).
    if (recorded && manager && !manager->batchMode && RunFollowerCount() > 0)
        if (vdShell_0E* frame = vdShell_0E::Instance())
            frame->Broadcast(6034, kRecordedFrame, 0);
    // A recorded frame is an output step: the time machine paces it.
    if (recorded)
        ::SyncAnimationTime();
    return recorded;
}

void ShellRunServices::SyncAnimationTime()
{
    outputStepPending = true;
    ::SyncAnimationTime();
}

bool ShellRunServices::StopRequested(bool /*clear*/) { return Frame().StopRequested(); }

bool ShellRunServices::ConfirmResultsLoss()
{
    vdManager_5s* manager = vdManager_5s::Current();
    const ResultsHistory* history = manager ? manager->History() : nullptr;
    if (!history || history->FrameCount() == 0 || manager->batchMode)
        return true;
    // The question is the message's text; it stays out of the log whatever the answer.
    const std::uint64_t mark = messageCount();
    logError(4, 98);
    const std::string question = lastMessageText(false);
    truncateMessages(mark);
    return Frame().AskYesNo(question);
}

void ShellRunServices::DiscardResults()
{
    // The command goes on from a project without results, and its next run records into a cache of its own from
    // its first frame, not after the frames of the runs before. A cache the results were saved into stays on
    // disk as it was saved; stored results that were opened stay as they are.
    // A series step records into a project of its own, which the calculation the command prepares next starts
    // afresh: the results of the project the series runs in are set aside meanwhile and are not the step's to drop.
    vdManager_5s* manager = vdManager_5s::Current();
    if (manager && manager->History() && !manager->pointFileName)
        manager->CloseResults();
}
bool ShellRunServices::HasResultsHistory() const
{
    vdManager_5s* manager = vdManager_5s::Current();
    return manager && manager->History();
}

void ShellRunServices::SetRecordingEnabled(bool on)
{
    vdManager_5s* manager = vdManager_5s::Current();
    ResultsHistory* history = manager ? manager->History() : nullptr;
    if (history && !history->runningTask)
        history->enabled = on;
}

bool ShellRunServices::SeriesStopRequested(bool /*clear*/) { return Frame().StopRequested(); }

void ShellRunServices::RequestStopAll() { SetStopRequested(true); }

void ShellRunServices::PumpMessages()
{
    BackgroundTask::PausePoint();
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame || !frame->OnFrameThread())
        return;
    outputStepPending = false;
    const Clock::time_point now = Clock::now();
    if (now - lastPump() < kPumpInterval)
        return;
    lastPump() = now;
    frame->PumpMessages(false);
    // A pass longer than the interval has painted a view that is slow to draw (a large model on a software
    // renderer): what fell due meanwhile is handled in one more pass, not after the next stretch of computation.
    if (Clock::now() - now >= kPumpInterval)
        frame->PumpMessages(false);
}

void ShellRunServices::UpdateRunStatus()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return;
    if (frame->OnFrameThread()) {
        // The status of an output step may ask the views to paint, which the pump after it does. What fell due
        // during the computation before (timers, input) is handled first, so that the interface never waits for
        // a stretch of computation and a paint together.
        if (outputStepPending && Clock::now() - lastPump() >= kPumpInterval)
            frame->PumpMessages(false);
        outputStepPending = false;
        if (frame->WindowHooks().updateRunStatus)
            frame->WindowHooks().updateRunStatus();
    } else if (frame->WindowHooks().updateRunStatus && !runStatusPending.exchange(true)) {
        // One refresh waits at a time, however fast the worker records its frames.
        frame->PostCall([] {
            runStatusPending.store(false);
            if (vdShell_0E* shell = vdShell_0E::Instance(); shell && shell->WindowHooks().updateRunStatus)
                shell->WindowHooks().updateRunStatus();
        });
    }
}

void ShellRunServices::WaitUpdateSection() { UpdateSection::Wait(); }
void ShellRunServices::BeginUpdateSection() { UpdateSection::Begin(); }
void ShellRunServices::EndUpdateSection() { UpdateSection::End(); }

namespace {
std::atomic<int> g_runFollowers{0};
}

void AddRunFollower() { ++g_runFollowers; }
void RemoveRunFollower() { --g_runFollowers; }
int RunFollowerCount() { return g_runFollowers.load(); }
