#include "bench/peers/iftomm/IftommOurs.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"

namespace iftomm {

namespace {

using Clock = std::chrono::steady_clock;

void InstallOnce()
{
    static const bool installed = [] {
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
        return true;
    }();
    (void)installed;
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);
}

BodyState Read(const Part& part, bool withMass)
{
    const Atom& a = *part.atom;
    BodyState s;
    s.p = {a.position.x, a.position.y, a.position.z};
    s.v = {a.velocity.x, a.velocity.y, a.velocity.z};
    s.a = {a.acceleration.x, a.acceleration.y, a.acceleration.z};
    s.w = {a.angularVelocity.x, a.angularVelocity.y, a.angularVelocity.z};
    s.alpha = {a.angularAcceleration.x, a.angularAcceleration.y, a.angularAcceleration.z};
    for (int k = 0; k < 9; ++k)
        s.r[static_cast<std::size_t>(k)] = a.orientation.m[k];
    if (withMass) {
        ::MassInertia mi;
        part.MassInertia(mi);
        s.mass = mi.mass;
    }
    return s;
}

// The value at s in [0, 1] of the quintic (second derivatives known) or cubic Hermite polynomial over a
// step of length h.
double Hermite(double s, double h, double q0, double d0, double dd0, double q1, double d1, double dd1)
{
    const double s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
    if (std::isnan(dd0) || std::isnan(dd1))
        return (2 * s3 - 3 * s2 + 1) * q0 + (s3 - 2 * s2 + s) * h * d0 + (-2 * s3 + 3 * s2) * q1 + (s3 - s2) * h * d1;
    return (1 - 10 * s3 + 15 * s4 - 6 * s5) * q0 + (s - 6 * s3 + 8 * s4 - 3 * s5) * h * d0 +
           0.5 * (s2 - 3 * s3 + 3 * s4 - s5) * h * h * dd0 + (10 * s3 - 15 * s4 + 6 * s5) * q1 +
           (-4 * s3 + 7 * s4 - 3 * s5) * h * d1 + 0.5 * (s3 - 2 * s4 + s5) * h * h * dd1;
}

// The store of one read model and the services that watch its run.
struct Loaded : RunServices {
    const OursProblem* problem = nullptr;
    std::unique_ptr<dmsObjectStore> store;
    std::vector<const Part*> parts;
    dmsComDynamics* run = nullptr;

    // The run's progress.
    Clock::time_point started;
    double wallCap = 1e30;
    bool capped = false;
    bool failed = false;
    std::vector<BodyState> start, now;
    bool haveStart = false;
    Sample previous, current;
    double previousTime = NAN, currentTime = NAN;
    std::vector<double> previousRaw;  // the angles as read (within ±π) at the previous step
    std::vector<double> raw;          // the same at this step (kept: a step allocates nothing)
    long long steps = 0;
    bool framesOnOutputs = false;  // the run's frames fall only on the output times
    double countedTime = NAN;      // the time of the last step counted
    std::size_t next = 0;          // the next output time
    Trajectory* out = nullptr;

    bool Load(std::string& error)
    {
        InstallOnce();
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        auto* root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        currentModelTime = 0;
        try {
            saSFile source(problem->text);
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsErrorTF& e) {
            error = "the model text does not read (" + std::to_string(e.code) + "): " + toUtf8(lastMessageText(true));
            return false;
        }
        for (const std::string& name : problem->bodies) {
            auto* part = dynamic_cast<const Part*>(store->FindByName(name));
            if (!part) {
                error = "no body " + name;
                return false;
            }
            parts.push_back(part);
        }
        run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        if (!run) {
            error = "no command run";
            return false;
        }
        SetRunServices(this);
        if (!store->FixModel()) {
            error = "the model does not fix: " + toUtf8(lastMessageText(true));
            return false;
        }
        if (auto solve = RunModels().SolveInitialConditions; solve && store->runDriver && !solve(*store->runDriver)) {
            error = "the initial conditions are not solved: " + toUtf8(lastMessageText(true));
            return false;
        }
        return true;
    }

    ~Loaded() override
    {
        if (store)
            store->ReleaseModel();
        SetRunServices(nullptr);
    }

    // The bodies now; their masses only at the start (the run does not need them).
    bool ReadBodies(std::vector<BodyState>& into, bool withMass)
    {
        into.clear();
        for (const Part* part : parts) {
            if (!part->atom)
                return false;
            into.push_back(Read(*part, withMass));
        }
        return true;
    }

    // One step of the run: the quantity now, followed through ±π, and every output time up to now.
    bool Step()
    {
        const double t = currentModelTime;
        if (!std::isnan(currentTime) && t <= currentTime)
            return true;  // the frames before and after an event share their time
        if (!ReadBodies(now, !haveStart)) {
            failed = true;
            return false;
        }
        if (!haveStart) {
            start = now;
            haveStart = true;
        } else if (t > countedTime) {
            ++steps;
        }
        countedTime = t;
        previous = current;
        previousTime = currentTime;
        problem->extract(now, start, current);
        const std::size_t n = current.q.size();
        raw.assign(current.q.begin(), current.q.end());
        for (std::size_t k = 0; k < n; ++k) {
            if (k >= problem->angles.size() || !problem->angles[k] || previousRaw.empty())
                continue;
            // The turn over the step, near what the rates at both ends give.
            const double expected = 0.5 * (previous.dq[k] + current.dq[k]) * (t - previousTime);
            const double seen = raw[k] - previousRaw[k];
            current.q[k] = previous.q[k] + seen + 2 * M_PI * std::round((expected - seen) / (2 * M_PI));
        }
        previousRaw.swap(raw);
        currentTime = t;
        const auto& times = problem->times;
        while (next < times.size()) {
            const double target = times[next];
            const double tolerance = 1e-9 * std::max(1.0, std::abs(target));
            if (std::abs(target - t) <= tolerance) {
                out->push_back(current.q);
            } else if (target < t && !std::isnan(previousTime) && target > previousTime) {
                const double h = t - previousTime, s = (target - previousTime) / h;
                std::vector<double> v(n);
                for (std::size_t k = 0; k < n; ++k)
                    v[k] = Hermite(s, h, previous.q[k], previous.dq[k], previous.ddq[k], current.q[k], current.dq[k],
                                   current.ddq[k]);
                out->push_back(v);
            } else {
                break;
            }
            ++next;
        }
        return true;
    }

    bool OverCap()
    {
        if (std::chrono::duration<double>(Clock::now() - started).count() > wallCap)
            capped = true;
        return capped;
    }

    bool RecordFrame() override { return Step() && !OverCap(); }
    // A step without a frame: read like a frame where every step is one, else only counted.
    void SyncAnimationTime() override
    {
        if (!framesOnOutputs) {
            Step();
        } else if (haveStart && currentModelTime > countedTime) {
            ++steps;
            countedTime = currentModelTime;
        }
    }
    bool StopRequested(bool clear) override { return OverCap() || RunServices::StopRequested(clear); }
};

}  // namespace

std::string WithCommand(const std::string& text, const std::string& command)
{
    const std::string head = "command run = ";
    const auto at = text.find(head);
    if (at == std::string::npos)
        return text + "\ncommand run = " + command + ";\n";
    const auto end = text.find(';', at);
    return text.substr(0, at) + head + command + text.substr(end);
}

Outcome RunOurs(const OursProblem& problem, const std::string& command, double wallCap, long long outputEvery)
{
    Outcome o;
    OursProblem p = problem;
    p.text = WithCommand(problem.text, command);
    Loaded l;
    l.problem = &p;
    if (!l.Load(o.error))
        return o;
    l.out = &o.y;
    l.wallCap = wallCap;
    l.framesOnOutputs = outputEvery > 1;
    const std::uint64_t firstMessage = messageCount();
    l.started = Clock::now();
    const bool ok = l.run->Execute();
    o.wall = std::chrono::duration<double>(Clock::now() - l.started).count();
    o.steps = l.steps;
    if (!ok || l.capped || l.failed || o.y.size() != p.times.size()) {
        if (l.capped) {
            char text[120];
            std::snprintf(text, sizeof text, "stopped at the cap of %g s at t = %g s", wallCap, l.currentTime);
            o.error = text;
        } else if (!ok) {
            std::string text = lastMessageText(true);
            for (std::uint64_t i = messageCount(); i > firstMessage; --i) {
                const std::string message = messageText(i - 1, true);
                if (message.rfind("E: ", 0) == 0) {
                    text = message;
                    break;
                }
            }
            o.error = toUtf8(text);
        } else {
            char text[120];
            std::snprintf(text, sizeof text, "ended at t = %g s with %zu of %zu outputs", l.currentTime, o.y.size(),
                          p.times.size());
            o.error = text;
        }
        return o;
    }
    for (const auto& row : o.y)
        for (double v : row)
            if (!std::isfinite(v)) {
                o.error = "a result is not finite";
                return o;
            }
    o.ok = true;
    return o;
}

bool StartState(const OursProblem& problem, std::vector<BodyState>& start, std::string& error)
{
    // The first frame of a run is the state the run starts from.
    OursProblem p = problem;
    p.text = WithCommand(problem.text, "constRK4(1e-6 [s], 1e-6 [s], stepOut = 1)");
    p.times.clear();
    Loaded l;
    l.problem = &p;
    Trajectory none;
    l.out = &none;
    if (!l.Load(error))
        return false;
    l.started = Clock::now();
    if (!l.run->Execute() || !l.haveStart) {
        error = "the run does not start: " + toUtf8(lastMessageText(true));
        return false;
    }
    start = l.start;
    return true;
}

}  // namespace iftomm
