#include "model/core/RealTimePacing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/CalcSettings.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

double currentModelTime = 0.0;
double playbackSpeedFactor = 1.0;
double pacingTolerance = -1.0;

namespace {
std::atomic<vdTimeMach_5s*> g_machine{nullptr};
std::atomic<std::uint64_t> g_generation{0};
// Held while a machine is called and while the current one changes, so that a machine the interface
// thread destroys is never called by the run's thread meanwhile. Overrides must not wait for the interface
// thread while it is held (they post their window work).
std::recursive_mutex& machineLock()
{
    static std::recursive_mutex lock;
    return lock;
}

class SteadyClock : public PacingClock {
public:
    double Now() override
    {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<double>(ns.count()) / 1e9;
    }
    void Nap(double seconds) override
    {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        else
            std::this_thread::yield();
    }
};

SteadyClock g_steady;
std::atomic<PacingClock*> g_clock{&g_steady};

// The geometric zero tolerance of the calculation settings, unless a tolerance was set here.
double Tolerance() { return pacingTolerance >= 0 ? pacingTolerance : geomZeroTolerance(); }

void WaitUntil(double target)
{
    const double tolerance = Tolerance();
    auto& frame = Frame();
    PacingClock& clock = *g_clock.load();
    for (;;) {
        if (frame.StopRequested())
            return;
        frame.Broadcast(wm::PlaybackPace, 0, nullptr);
        // A machine closed meanwhile ends the pacing.
        if (!g_machine.load())
            return;
        const double d = clock.Now() - target;
        if (d > 0 || (-tolerance <= d && d <= tolerance))
            return;
        // Timed naps of at most 2 ms instead of spinning: the interface is served between them. A rest below
        // 0.1 us is no wait (and no clock would show it).
        const double nap = std::min(-d - tolerance, 0.002);
        if (nap < 1e-7)
            return;
        clock.Nap(nap);
    }
}
}  // namespace

vdTimeMach_5s::vdTimeMach_5s() { SetCurrentTimeMachine(this); }

vdTimeMach_5s::~vdTimeMach_5s()
{
    std::lock_guard<std::recursive_mutex> hold(machineLock());
    if (g_machine.load() == this) {
        g_machine.store(nullptr);
        ++g_generation;
    }
}

void vdTimeMach_5s::RunStarted()
{
    lastWallTime = SteadySeconds();
    lastModelTime = currentModelTime;
}

vdTimeMach_5s* CurrentTimeMachine() { return g_machine.load(); }

void SetCurrentTimeMachine(vdTimeMach_5s* machine)
{
    std::lock_guard<std::recursive_mutex> hold(machineLock());
    g_machine.store(machine);
    ++g_generation;
}

std::uint64_t TimeMachineGeneration() { return g_generation.load(); }

void TimeMachineRunStarted()
{
    std::lock_guard<std::recursive_mutex> hold(machineLock());
    if (vdTimeMach_5s* machine = g_machine.load())
        machine->RunStarted();
}

void TimeMachineRunEnded()
{
    std::lock_guard<std::recursive_mutex> hold(machineLock());
    if (vdTimeMach_5s* machine = g_machine.load())
        machine->RunEnded();
}

void TimeMachineShowLoad(double wallSeconds, double scaledModelSeconds)
{
    std::lock_guard<std::recursive_mutex> hold(machineLock());
    if (vdTimeMach_5s* machine = g_machine.load())
        machine->ShowLoad(wallSeconds, scaledModelSeconds);
}

namespace {
std::function<bool(double&)>& scaleReader()
{
    static std::function<bool(double&)> reader;
    return reader;
}
}  // namespace

void SetTimeScaleReader(std::function<bool(double& scale)> reader) { scaleReader() = std::move(reader); }

bool ReadTimeScaleForRun()
{
    double scale = playbackSpeedFactor;
    if (!scaleReader() || !scaleReader()(scale))
        return !scaleReader();
    playbackSpeedFactor = scale;
    return true;
}

void SetPacingClock(PacingClock* clock) { g_clock.store(clock ? clock : &g_steady); }

double SteadySeconds() { return g_clock.load()->Now(); }

void WaitRealTime(double seconds)
{
    if (!g_machine.load())
        return;
    WaitUntil(SteadySeconds() + seconds);
}

void SyncAnimationTime()
{
    double rest = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(machineLock());
        vdTimeMach_5s* machine = g_machine.load();
        if (!machine)
            return;
        generation = g_generation.load();
        const double wall = SteadySeconds() - machine->lastWallTime;
        const double model = (currentModelTime - machine->lastModelTime) * playbackSpeedFactor;
        machine->ShowLoad(wall, model);
        rest = model - wall;
    }
    if (rest > 0)
        WaitUntil(SteadySeconds() + rest);
    // The wait may have seen the window close, or another machine open.
    std::lock_guard<std::recursive_mutex> hold(machineLock());
    vdTimeMach_5s* machine = g_machine.load();
    if (machine && g_generation.load() == generation) {
        machine->lastWallTime = SteadySeconds();
        machine->lastModelTime = currentModelTime;
    }
}
