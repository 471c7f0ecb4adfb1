// Pacing of a running simulation or a result replay against the wall clock while the time machine
// window is open.
#pragma once

#include <cstdint>
#include <functional>

// The time machine as the pacing sees it: one process-wide instance or none. Constructing one makes it
// the current machine; destroying it (or SetCurrentTimeMachine(nullptr)) ends the pacing. The window's
// object overrides the three operations; a run calls them from its own thread, a replay from the task's
// worker, so an override that touches windows hands the work to the interface thread.
class vdTimeMach_5s {
public:
    vdTimeMach_5s();
    virtual ~vdTimeMach_5s();
    vdTimeMach_5s(const vdTimeMach_5s&) = delete;
    vdTimeMach_5s& operator=(const vdTimeMach_5s&) = delete;

    // An integration or a replay starts: the marks are set to the clock and the model time.
    virtual void RunStarted();
    virtual void RunEnded() {}
    // After a paced step: the wall seconds it took and the model seconds it covered times the scale.
    virtual void ShowLoad(double /*wallSeconds*/, double /*scaledModelSeconds*/) {}

    // The wall-clock mark (SteadySeconds) and the model time at that mark.
    double lastWallTime = 0.0;
    double lastModelTime = 0.0;
};

// The current machine, or null. The pointer is read atomically; a caller that uses the machine beyond one
// call goes through the functions below, which hold the machine alive for the time of the call.
vdTimeMach_5s* CurrentTimeMachine();
void SetCurrentTimeMachine(vdTimeMach_5s* machine);
// Counts every change of the current machine: a pacing step that waited compares it before it writes
// the marks of a machine it read earlier.
std::uint64_t TimeMachineGeneration();

// The run driver's calls at the start and the end of an integration (nothing without a machine).
void TimeMachineRunStarted();
void TimeMachineRunEnded();
// Shows the load on the current machine (nothing without one).
void TimeMachineShowLoad(double wallSeconds, double scaledModelSeconds);

// The reading of the time machine's scale before a paced run, installed by the window; false refuses the
// run (the reader has shown why). True without a reader.
void SetTimeScaleReader(std::function<bool(double& scale)> reader);
bool ReadTimeScaleForRun();

extern double currentModelTime;
// The scale of model time to wall time that the time machine's field sets.
extern double playbackSpeedFactor;
// The wait tolerance in seconds; negative (the default) means the geometric zero tolerance of the
// calculation settings.
extern double pacingTolerance;

// The clock of the pacing: the steady clock and timed naps by default; tests install their own so that
// waiting takes no time.
class PacingClock {
public:
    virtual ~PacingClock() = default;
    virtual double Now() = 0;
    // Waits about this long (at most a few milliseconds per call; the wait loop calls again).
    virtual void Nap(double seconds) = 0;
};
// Null restores the steady clock.
void SetPacingClock(PacingClock* clock);

// Seconds of the pacing clock.
double SteadySeconds();
// Waits the seconds of wall time while a time machine exists, broadcasting 6059 between naps so the
// windows stay served; a stop request ends the wait.
void WaitRealTime(double seconds);
// The pacing of one output step: the load is shown and the step waits until the wall time reaches the
// scaled model time since the marks, which then move on.
void SyncAnimationTime();
