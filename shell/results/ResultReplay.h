// The replay of stored result frames: paced to real time by the time machine's scale while the time
// machine is open, frame by frame with a step otherwise. The replay reaches the history, the windows and
// the user only through its host, so it runs the same on the task's worker, inline and in tests.
#pragma once

#include <cstdint>

class ResultsHistory;

namespace vdreplay {

class ReplayHost {
public:
    virtual ~ReplayHost() = default;
    virtual ResultsHistory* History() = 0;
    // The results navigator's range: its end (-1 when no range is marked) and its start.
    virtual std::int64_t RangeEnd() { return -1; }
    virtual std::int64_t RangeStart() { return 0; }
    // Moves the navigator (and the shown frame) to the range start.
    virtual void GoToRangeStart() {}
    // Replay again from the start when the end is reached.
    virtual bool Loop() { return false; }
    // The frames a fast replay (no time machine) moves per shown frame.
    virtual int FastStep() { return 1; }
    virtual void SetRunState(int /*state*/) {}
    // Positions the history on the frame and shows it; its view kind (0 for a position trace) goes out.
    virtual bool ShowFrame(std::uint64_t frame, int& viewKind);
    // Tells the windows: 6035 (frame) for time-stepping frames, 6036 (frame + 1, time) for a position trace.
    virtual void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
    // Refreshes the run status (the status line's share of the replay and model time) for the shown frame.
    virtual void UpdateRunStatus() {}
    // Lets pending window messages run.
    virtual void Pump() {}
    // The user's stop request, cleared as it is read.
    virtual bool StopRequested() = 0;
    // Shows the last logged message in a box of the style (0, or 36 for a Yes/No question); its answer.
    virtual int ShowLastMessage(unsigned style) = 0;
    // The time machine's bars during a paced replay: the share of the allotted time used and the share of
    // frames skipped, in percent.
    virtual void ShowBars(int /*loadPercent*/, int /*skipPercent*/) {}
    // Reads the time machine's scale (ReadTimeScale); false refuses the replay.
    virtual bool ReadScale(double& scale) = 0;
    // Waits the seconds of wall time while the windows are served (WaitRealTime).
    virtual void Wait(double seconds);
    // Seconds of the pacing clock.
    virtual double Now();
};

// The replay (the task body that the project manager runs in the background). Run state 10 while it goes,
// 1 afterwards; false without a results history or when it was refused:
// (3,13) no stored frames; with the time machine open (3,34) fewer than five frames, (3,38) more than half
// of the frames repeat the time before them, (3,35) no time left for drawing, (3,36) through ReadScale.
bool ReplayResults(ReplayHost& host);

// 6036's time: the model time as single-precision bits.
std::intptr_t PackFrameTime(double time);

}  // namespace vdreplay
