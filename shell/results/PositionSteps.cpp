/*
 * Moves a position trajectory one step at a time or walks through it to an end, keeping the step
 * field, the commands 201 and 1211 and the listening windows in line with the current step. One
 * shared state holds the field, the step limits and the project's hooks; AttachPositionStepBar
 * fills it and ResetPositionSteps empties it. A single step and the walk both set the step first,
 * then announce it, then run the step callback. Since the walk runs as a background task, work on
 * the field and the commands is passed to the frame's thread.
 */
#include "shell/results/PositionSteps.h"

#include <QPointer>
#include <QSpinBox>

#include <atomic>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/RealTimePacing.h"
#include "shell/BackgroundTask.h"
#include "shell/results/ResultReplay.h"
#include "shell/vdShell_0E.h"

namespace vdsteps {
namespace {

// The step is kept beside the field, so stepping also works without one; the QPointer turns null
// by itself when the spin box is destroyed.
struct StepState {
    QPointer<QSpinBox> field;
    int current = 1;
    int last = 1;
    std::atomic<bool> stepping{false};
    bool hasResult = false;
    bool carriesTime = false;
    double increment = 0.0;
    PositionStepHooks hooks;
};

StepState& state()
{
    static StepState s;
    return s;
}

vdShell_0E* shell() { return vdShell_0E::Instance(); }

// The field's step, read and written on the interface thread.
int fieldStep()
{
    StepState& s = state();
    int step = s.current;
    // Writes into the local step by reference, so the call on the frame's thread has to finish
    // before this function returns.
    auto read = [&] {
        if (s.field)
            step = s.field->value();
    };
    if (shell() && !shell()->OnFrameThread())
        shell()->CallOnFrameThread(read);
    else
        read();
    return step;
}

void setStep(int step)
{
    StepState& s = state();
    s.current = step;
    auto write = [step, &s] {
        if (s.field) {
            // Keeps the spin box from reporting this change as if the user had made it.
            const QSignalBlocker quiet(s.field);
            s.field->setValue(step);
        }
    };
    if (shell() && !shell()->OnFrameThread())
        shell()->CallOnFrameThread(write);
    else
        write();
}

// 6036 with the step and the time value (single-precision bits) when steps carry time.
void announce(int step)
{
    StepState& s = state();
    const std::intptr_t time = s.carriesTime ? vdreplay::PackFrameTime(currentModelTime) : 0;
    if (vdShell_0E* frame = shell())
        frame->Broadcast(6036, step, time);
}

bool noTrace()
{
    logError(4, 53);
    showMessageBox(0, nullptr);
    return true;
}

int Step(int delta)
{
    StepState& s = state();
    s.stepping = true;
    DisableStepCommands(true);
    if (!s.hasResult) {
        noTrace();
    } else {
        // Starts from the field and not from the stored step, so a number typed by the user
        // counts: 7 in the field and a delta of -1 lead to step 6.
        const int step = fieldStep() + delta;
        setStep(step);
        announce(step);
        if (s.hooks.runStep && !s.hooks.runStep(true))
            return -1;
        // Lets waiting window messages through after the step, which only the frame's own thread
        // may do here.
        if (shell() && shell()->OnFrameThread())
            shell()->PumpMessage();
    }
    UpdateStepCommands();
    s.stepping = false;
    return 0;
}

}  // namespace

void AttachPositionStepBar(QSpinBox* field, int lastStep, bool hasTraceResult, PositionStepHooks hooks)
{
    StepState& s = state();
    s.field = field;
    // At least one step, so that the range 1 .. last is valid even for a count of 0.
    s.last = std::max(lastStep, 1);
    s.current = 1;
    s.hasResult = hasTraceResult;
    s.hooks = std::move(hooks);
    if (field) {
        field->setRange(1, s.last);
        field->setValue(1);
    }
    UpdateStepCommands();
}

void ResetPositionSteps()
{
    StepState& s = state();
    s.field = nullptr;
    s.current = 1;
    s.last = 1;
    s.hasResult = false;
    // Dropping the hooks also releases whatever their callbacks captured.
    s.hooks = {};
    s.stepping = false;
}

void SetStepTimeIncrement(double increment, bool stepsCarryTime)
{
    // Both values outlast attaching and resetting the bar, which leave them alone.
    state().increment = increment;
    state().carriesTime = stepsCarryTime;
}

int CurrentPositionStep() { return state().current; }
bool IsStepping() { return state().stepping.load(); }

int PreviousPositionStep() { return Step(-1); }
int NextPositionStep() { return Step(+1); }

void DisableStepCommands(bool leaveUpDown)
{
    auto work = [leaveUpDown] {
        if (vdShell_0E* frame = shell()) {
            frame->DisableCommand(1211);
            frame->DisableCommand(201);
        }
        if (!leaveUpDown && state().field)
            state().field->setEnabled(false);
    };
    if (shell() && !shell()->OnFrameThread())
        shell()->CallOnFrameThread(work);
    else
        work();
}

void UpdateStepCommands()
{
    auto work = [] {
        StepState& s = state();
        if (vdShell_0E* frame = shell()) {
            // With five steps, step 1 leaves only 1211 enabled and step 5 only 201; with a single
            // step both are grey.
            if (s.current > 1)
                frame->EnableCommandIfAvailable(201);
            else
                frame->DisableCommand(201);
            if (s.current < s.last)
                frame->EnableCommandIfAvailable(1211);
            else
                frame->DisableCommand(1211);
        }
        if (s.field)
            s.field->setEnabled(true);
    };
    if (shell() && !shell()->OnFrameThread())
        shell()->CallOnFrameThread(work);
    else
        work();
}

void RunPositionSteps(bool forward)
{
    StepState& s = state();
    // An open time machine paces the walk by time, so steps without a time increment are refused;
    // the sign of the increment does not matter.
    if (std::fabs(s.increment) <= zeroTolerance() && CurrentTimeMachine()) {
        logError(3, 38);
        showMessageBox(0, nullptr);
        return;
    }
    if (!s.hasResult) {
        noTrace();
        return;
    }
    if (s.hooks.beginCommand && !s.hooks.beginCommand()) {
        showMessageBox(0, nullptr);
        return;
    }
    const bool announced = s.hooks.announced;
    // Answers true when there is nothing to record, that is for an unannounced trace or an empty
    // hook; only a failed recording shows the message and answers false.
    auto record = [&] {
        if (!announced || !s.hooks.recordFrame || s.hooks.recordFrame())
            return true;
        showMessageBox(0, nullptr);
        return false;
    };
    auto finish = [&] {
        if (s.hooks.endCommand)
            s.hooks.endCommand();
    };
    // The starting step is announced and recorded here, because the loop moves on before it shows
    // anything.
    int step = fieldStep();
    setStep(step);
    if (announced)
        announce(step);
    if (!record())
        return;
    // The exits from the loop are breaks and not returns, so that the matching TimeMachineRunEnded
    // is reached.
    TimeMachineRunStarted();
    const int end = forward ? s.last : 1;
    const int direction = forward ? 1 : -1;
    bool firstPass = true;
    for (;;) {
        step += direction;
        // Tested before the step is stored, so the field never goes past the end: forward from 3
        // with a last step of 5, the loop shows 4 and 5 and finishes at 6.
        if ((forward && step > end) || (!forward && step < end)) {
            finish();
            break;
        }
        setStep(step);
        // Only the first pass and the end step are announced: from 1 to 5 these are steps 2 and 5,
        // while 3 and 4 just run the callback with false. An unannounced trace still announces its
        // end step.
        const bool announcing = (firstPass && announced) || step == end;
        if (announcing) {
            announce(step);
            if (shell() && shell()->OnFrameThread())
                shell()->PumpMessage();
            if (!record())
                break;
            SyncAnimationTime();
        }
        firstPass = false;
        if (s.hooks.runStep && !s.hooks.runStep(announcing))
            break;
        if (StopRequested()) {
            // The request is used up here; left set, it would stop the next run as well.
            SetStopRequested(false);
            finish();
            break;
        }
    }
    TimeMachineRunEnded();
}

void PlayPositionSteps()
{
    vdShell_0E* frame = shell();
    if (frame)
        frame->SetRunState(10);
    BackgroundTask task([](void*) {
        state().stepping = true;
        RunPositionSteps(false);
        state().stepping = false;
        return true;
    });
    task.Run(nullptr, true);
    if (frame)
        frame->SetRunState(1);
    // The walk has changed the current step, so the commands are set again for the place where it
    // ended.
    UpdateStepCommands();
    flushMessages();
}

}  // namespace vdsteps
