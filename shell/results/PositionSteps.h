// The steps of a position trajectory on the project bar: the previous and the next step, and the walk
// through all steps as a calculation (run on the background runner, ended by 6058). Each step is shown by
// the step callback of the position trace and announced to the windows as 6036 (step, time).
#pragma once

#include <functional>

class QSpinBox;

namespace vdsteps {

// What the walk needs of the project; the project bar's owner fills it when it enters its step mode.
struct PositionStepHooks {
    // Shows the current step (the step callback); false refuses.
    std::function<bool(bool announced)> runStep;
    // The current command begins and ends in the project manager.
    std::function<bool()> beginCommand;
    std::function<void()> endCommand;
    // Records the state as a frame when the project records results; empty when it does not.
    std::function<bool()> recordFrame;
    // Whether the steps are announced (not for a trace whose flag parameter is 2306).
    bool announced = true;
};

// The step bar: its field (102 with its up-down 104) shows the current step; steps 1 .. last.
void AttachPositionStepBar(QSpinBox* field, int lastStep, bool hasTraceResult, PositionStepHooks hooks);
void ResetPositionSteps();
// Steps carry a time value: the time increment of one step (0 when the model time does not change).
void SetStepTimeIncrement(double increment, bool stepsCarryTime);

int CurrentPositionStep();
bool IsStepping();

// One step back or forward: 0, or -1 when the step callback refused (the commands stay disabled then).
// Without a trace result (4,53) is shown.
int PreviousPositionStep();
int NextPositionStep();
// Greys 1211 and 201 (and the up-down unless leaveUpDown); enables 201 above step 1, 1211 below the last.
void DisableStepCommands(bool leaveUpDown);
void UpdateStepCommands();
// The walk from the field's step to the last (forward) or to step 1, paced by an open time machine;
// (3,38) with a time machine and a zero time increment, (4,53) without a trace result.
void RunPositionSteps(bool forward);
// Command 201 of the project bar: the walk backward as a background task, run state 10 meanwhile.
void PlayPositionSteps();

}  // namespace vdsteps
