#include "model/core/RealTimePacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/CalcSettings.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

double currentModelTime = 0.0;
double playbackSpeedFactor = 1.0;
double pacingTolerance = -1.0;

namespace {
vdTimeMach_5s* g_machine = nullptr;

// The geometric zero tolerance of the calculation settings, unless a tolerance was set here.
double Tolerance() { return pacingTolerance >= 0 ? pacingTolerance : geomZeroTolerance(); }

void WaitUntil(double target)
{
    const double tolerance = Tolerance();
    auto& frame = Frame();
    for (;;) {
        if (frame.StopRequested())
            return;
        frame.Broadcast(wm::PlaybackPace, 0, nullptr);
        const double d = SteadySeconds() - target;
        if (d > 0 || (-tolerance <= d && d <= tolerance))
            return;
        // Yield between passes instead of spinning; short naps keep the interface served.
        const double nap = std::min(-d - tolerance, 0.002);
        if (nap > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(nap));
        else
            std::this_thread::yield();
    }
}
}  // namespace

void vdTimeMach_5s::Start()
{
    lastWallTime = SteadySeconds();
    lastModelTime = currentModelTime;
}

vdTimeMach_5s* CurrentTimeMachine() { return g_machine; }
void SetCurrentTimeMachine(vdTimeMach_5s* machine) { g_machine = machine; }

double SteadySeconds()
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1e9;
}

void WaitRealTime(double seconds)
{
    if (!g_machine)
        return;
    WaitUntil(SteadySeconds() + seconds);
}

void SyncAnimationTime()
{
    if (!g_machine)
        return;
    const double now = SteadySeconds();
    const double wall = now - g_machine->lastWallTime;
    const double model = (currentModelTime - g_machine->lastModelTime) * playbackSpeedFactor;
    g_machine->ShowPace(wall, model);
    const double rest = model - wall;
    if (rest > 0 && g_machine)
        WaitUntil(SteadySeconds() + rest);
    // Reporting may have closed the window.
    if (auto* machine = g_machine) {
        machine->lastWallTime = SteadySeconds();
        machine->lastModelTime = currentModelTime;
    }
}
