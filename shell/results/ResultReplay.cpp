#include "shell/results/ResultReplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/RealTimePacing.h"
#include "project/ResultsHistory.h"

namespace vdreplay {

bool ReplayHost::ShowFrame(std::uint64_t frame, int& viewKind)
{
    ResultsHistory* history = History();
    if (!history)
        return false;
    history->SeekFrame(frame);
    std::int32_t kind = 0;
    const bool shown = history->ShowFrame(kind);
    viewKind = kind;
    return shown;
}

void ReplayHost::Wait(double seconds) { WaitRealTime(seconds); }

double ReplayHost::Now() { return SteadySeconds(); }

std::intptr_t PackFrameTime(double time)
{
    const float t = static_cast<float>(time);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    return static_cast<std::intptr_t>(bits);
}

namespace {

bool withinZero(double value) { return std::fabs(value) <= zeroTolerance(); }

// Shows the frame and tells the windows; a failed show leaves its message on screen.
void ShowAndAnnounce(ReplayHost& host, std::uint64_t frame, std::uint64_t announced, bool withTime = true)
{
    int kind = 1;
    if (!host.ShowFrame(frame, kind))
        host.ShowLastMessage(0);
    flushMessages();
    host.UpdateRunStatus();
    if (kind != 0)
        host.Broadcast(6035, static_cast<std::intptr_t>(announced), 0);
    else
        host.Broadcast(6036, static_cast<std::intptr_t>(announced + 1), withTime ? PackFrameTime(currentModelTime) : 0);
    host.Pump();
}

bool Refuse(ReplayHost& host, int group, int code, bool toRangeStart)
{
    logError(group, code);
    host.ShowLastMessage(0);
    if (toRangeStart)
        host.GoToRangeStart();
    host.SetRunState(1);
    return false;
}

// The last frame of the run that frame i belongs to, at most a: a journal holds a run after another, and a run
// that went on from an earlier frame begins at an earlier time than the one before it ended.
std::uint64_t StretchEnd(ResultsHistory& history, std::uint64_t i, std::uint64_t a)
{
    std::uint64_t e = i;
    while (e < a && history.FrameTime(e + 1) >= history.FrameTime(e) - zeroTolerance())
        ++e;
    return e;
}

void PacedReplay(ReplayHost& host, ResultsHistory& history, std::uint64_t c, std::uint64_t a, bool loop, double s)
{
    TimeMachineRunStarted();
    const double T0 = history.FrameTime(c);
    // Each run of the journal plays at its own pace; the replay takes the model time of all of them.
    std::uint64_t e = StretchEnd(history, c, a);
    const std::uint64_t firstEnd = e;
    double modelSpan = 0.0;
    for (std::uint64_t from = c, to = e;; from = to + 1, to = StretchEnd(history, from, a)) {
        modelSpan += history.FrameTime(to) - history.FrameTime(from);
        if (to == a)
            break;
    }
    double Te = history.FrameTime(e);
    std::uint64_t i = c;
    double h = T0;
    bool first = true;
    bool firstWait = true;
    while (i <= a) {
        double m = host.Now();
        if (host.StopRequested())
            break;
        ShowAndAnnounce(host, i, i);
        // The window closed meanwhile: the replay ends here.
        if (!CurrentTimeMachine())
            break;
        if (i == a) {
            if (!loop)
                break;
            i = c;
            h = T0;
            e = firstEnd;
            Te = history.FrameTime(e);
            continue;
        }
        m = host.Now() - m;
        if (i == e) {
            // The next run begins: its first frame follows at once, and its own frames set the pace from there.
            i = e + 1;
            h = history.FrameTime(i);
            e = StretchEnd(history, i, a);
            Te = history.FrameTime(e);
            first = false;
            continue;
        }
        if (first) {
            first = false;
            auto noRoom = [&] { return !withinZero(m) && std::ceil(modelSpan * s / m) <= 4; };
            if (noRoom()) {
                m = host.Now();
                ShowAndAnnounce(host, i, i);
                m = host.Now() - m;
                if (noRoom()) {
                    logError(3, 35);
                    host.ShowLastMessage(0);
                    host.GoToRangeStart();
                    break;
                }
            }
        }
        // The next frame of this run due once this one has been drawn.
        std::uint64_t t = e;
        double g = Te;
        for (std::uint64_t j = i + 1; j <= e; ++j) {
            const double time = history.FrameTime(j);
            if ((time - h) * s > m) {
                t = j;
                g = time;
                break;
            }
        }
        if (m > (Te - g) * s) {
            t = e;
            g = Te;
        }
        const std::int64_t span = static_cast<std::int64_t>(t - i);
        const int u = span > 0 ? static_cast<int>((span * 100 - 100) / span) : 0;
        const double v = (g - h) * s - m;
        if (firstWait) {
            firstWait = false;
            if (v > 3) {
                logError(3, 37, {std::to_string(static_cast<long long>(v))});
                if (host.ShowLastMessage(36) == 7)
                    break;
            }
        }
        if (u > 0)
            host.ShowBars(100, u);
        else
            host.ShowBars(static_cast<int>(100 - v / (v + m) * 100), 0);
        if (v > 0)
            host.Wait(v);
        if (!CurrentTimeMachine())
            break;
        i = t;
        h = g;
    }
    TimeMachineRunEnded();
}

void FastReplay(ReplayHost& host, ResultsHistory& history, std::uint64_t c, std::uint64_t a, bool loop)
{
    const std::uint64_t d = static_cast<std::uint64_t>(std::max(host.FastStep(), 1));
    // The model time goes with the trace frames only when the range's frames differ in time.
    const bool withTime = a > c && !withinZero(history.FrameTime(c + 1) - history.FrameTime(c));
    for (;;) {
        for (std::uint64_t i = c; i <= a + 1; ++i) {
            if (host.StopRequested())
                return;
            if (i == a + 1)
                ShowAndAnnounce(host, a, a, withTime);
            else if (i != c && (i - c) % d == 0)
                ShowAndAnnounce(host, i, i, withTime);
            else if (i != c)
                history.SeekFrame(i);
        }
        if (!loop)
            return;
        c = static_cast<std::uint64_t>(std::max<std::int64_t>(host.RangeStart(), 0));
    }
}

}  // namespace

bool ReplayResults(ReplayHost& host)
{
    ResultsHistory* history = host.History();
    if (!history)
        return false;
    const std::int64_t rangeEnd = host.RangeEnd();
    const std::int64_t last = rangeEnd >= 0 ? rangeEnd : static_cast<std::int64_t>(history->FrameCount()) - 1;
    if (last < 0)
        return Refuse(host, 3, 13, false);
    const std::uint64_t a = static_cast<std::uint64_t>(last);
    // After a recording the position stands past the last frame: that counts as the end as well.
    std::uint64_t b = history->currentFrame;
    if (b >= a) {
        host.GoToRangeStart();
        b = history->currentFrame;
    }
    host.SetRunState(10);
    const std::uint64_t c = (a == 0 && b == 0) ? 1 : b;
    const bool loop = host.Loop();
    if (CurrentTimeMachine()) {
        if (a < 4)
            return Refuse(host, 3, 34, false);
        const std::uint64_t frames = a + 1 > c ? a + 1 - c : 0;
        if (frames == 0 || history->CountRepeatedTimes(c, a + 1) * 100 / frames > 50)
            return Refuse(host, 3, 38, true);
        double scale = 1.0;
        if (!host.ReadScale(scale)) {
            host.SetRunState(1);
            return false;
        }
        PacedReplay(host, *history, c, a, loop, scale);
    } else {
        FastReplay(host, *history, c, a, loop);
    }
    host.SetRunState(1);
    return true;
}

}  // namespace vdreplay
