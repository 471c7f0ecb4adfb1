// Pacing of a running simulation or a result playback against the wall clock while the time
// machine window is open.
#pragma once

// The time machine as the pacing sees it: one process-wide instance or none.
class vdTimeMach_5s {
public:
    virtual ~vdTimeMach_5s() = default;
    virtual void Start();
    virtual void End() {}
    virtual void ShowPace(double /*wallSeconds*/, double /*scaledModelSeconds*/) {}

    double lastWallTime = 0.0;
    double lastModelTime = 0.0;
};

vdTimeMach_5s* CurrentTimeMachine();
void SetCurrentTimeMachine(vdTimeMach_5s* machine);

extern double currentModelTime;
extern double playbackSpeedFactor;
// The wait tolerance in seconds; negative (the default) means the geometric zero tolerance of the
// calculation settings.
extern double pacingTolerance;

double SteadySeconds();
void WaitRealTime(double seconds);
void SyncAnimationTime();
