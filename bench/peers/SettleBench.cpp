// Settling spheres on a floor in three engines: ours (a "contactMB" element over a box region), ODE and MuJoCo,
// each where installed. N spheres (diameter 0.05 m, 0.1 kg) stand in columns of four on a floor, every sphere
// 1e-5 m above the one below; Kelvin-Voigt contact (k 1e5 N/m, restitution 0.5, so c = 43.09 N s/m) with
// Coulomb friction 0.3. ODE takes ERP = hk/(hk + c), CFM = 1/(hk + c); MuJoCo solref (-k, -c).
// Matched accuracy: each engine first finds, at the smallest N, the largest step whose settled floor forces are
// all within 1% of the weight of their column (4 m g), down a geometric ladder from a twentieth of the span (at
// least twenty steps over the run) refined between the last failing and the first passing rung; every N then runs
// at that step.
// Prints steps, time per step and per simulated second, the allocations per step over the settled second half,
// our times on 1, 2, 4 and 8 threads, and each engine's exponent of time per step in N.
//   build/bin/mekvora_settle_bench [N ...] [--span seconds] [--threads 1,2,4,8] [--step h] [--only ODE|MuJoCo]
//                                  [--method constRK4|constGear|constPARK] [--numerical] [--bounce]
//                                  [--team-profile [--profile-from seconds] [--profile-to seconds]] [--step-times]
//                                  [--repeat n]
// --numerical makes the implicit methods take every force derivative by differences, as they do for elements
// without closed-form derivatives.
// --team-profile prints, under each of our rows, what the shared loops of the evaluation team took per step: the
// jobs, the caller's own share, its waits for the helpers' chunks and for the helpers to leave, the helpers' and the
// busiest member's time, the helpers' start after a job opens, the time on the calling thread alone before the loop's
// jobs (from the end of the job before, of any loop), and the time outside the loops; under each loop, the loop whose
// job came before its last job (what the calling thread did alone in between lies between the two).
// --profile-from t profiles only the steps from the first frame at or after model time t on (the steady steps, past
// the settling of the first ones); --profile-to t stops at the first frame at or after model time t (with both, the
// steps between: one of the first steps alone, to be set beside the same step on another number of threads).
// --step-times prints, under each of our rows, the wall time from each frame to the next (a frame every step where
// the span holds at most twenty steps): the first steps, where the contacts settle and the corrector refreshes the
// force derivatives at most of its iterations, take most of a short run. Then the time from the last frame to the
// end of the run, which the time per step counts too: the run's closing work, the release of its solver included.
// --repeat n runs every row n times and prints the run of the median time, with the fastest run's time per step:
// on a shared machine the times of one run spread widely (a member of the team put aside for a time slice holds up
// the whole loop), and the speed-up is told by the medians. All n runs of a row must give the same digest.
// --bounce compares the apexes of one sphere's first three bounces with the restitution law's closed form instead.
// Without N it runs 100 and 1000; give 10000 to include it (it takes minutes).
#include <dlfcn.h>
#include <unistd.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/EvaluationTeam.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

#ifdef MEKVORA_HAVE_ODE
#include <ode/ode.h>
#endif
#ifdef MEKVORA_HAVE_MUJOCO
#include "tests/peers/MujocoText.h"
#endif

// Every heap allocation of the process, C and C++ alike, is counted on its way to the C library's allocator. Each
// thread counts on a cache line of its own (past 64 threads they share the lines again): one counter for all took
// its line from processor to processor at every allocation of the team's threads, which the first steps make by
// the thousand (the pairs, their records, the Newton pieces), and slowed the runs on four threads it measured.
namespace {
struct alignas(64) AllocationSlot {
    std::atomic<long long> count{0};
};
constexpr int kAllocationSlots = 64;
AllocationSlot allocationSlots[kAllocationSlots];
std::atomic<int> allocationThreads{0};
// Constant-initialised, so that reaching it allocates nothing and runs no code.
thread_local AllocationSlot* ownAllocationSlot = nullptr;

void CountAllocation()
{
    AllocationSlot* slot = ownAllocationSlot;
    if (slot == nullptr) {
        slot = &allocationSlots[allocationThreads.fetch_add(1, std::memory_order_relaxed) % kAllocationSlots];
        ownAllocationSlot = slot;
    }
    slot->count.fetch_add(1, std::memory_order_relaxed);
}

// The allocations so far: exact when no other thread allocates meanwhile (the team's helpers between loops).
struct AllocationTotal {
    long long load() const
    {
        long long total = 0;
        for (const AllocationSlot& slot : allocationSlots)
            total += slot.count.load(std::memory_order_relaxed);
        return total;
    }
} allocations;
}  // namespace
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n)
{
    CountAllocation();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size)
{
    CountAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n)
{
    CountAllocation();
    return __libc_realloc(p, n);
}
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kG = 9.80665;
constexpr double kRadius = 0.025;
constexpr double kMass = 0.1;
constexpr double kStiffness = 1e5;
constexpr double kRestitution = 0.5;
constexpr double kMu = 0.3;
constexpr int kLayers = 4;
constexpr double kPitch = 0.052;  // between column axes: neighbouring columns never touch
constexpr double kGap = 1e-5;     // between a sphere and the one (or the floor) below at the start

// Kelvin-Voigt damping of the restitution: 2 ln(1/e) sqrt(k m / (ln²(1/e) + π²)).
double Damping()
{
    const double l = std::log(1 / kRestitution);
    return 2 * l * std::sqrt(kStiffness * kMass / (l * l + M_PI * M_PI));
}

struct Scene {
    int columns = 0;
    int perRow = 0;
    int Count() const { return columns * kLayers; }
    // Centre of sphere `layer` of column `column`.
    std::array<double, 3> Centre(int column, int layer) const
    {
        const double x0 = -0.5 * (perRow - 1) * kPitch;
        return {x0 + kPitch * (column % perRow), x0 + kPitch * (column / perRow),
                kRadius + kGap + layer * (2 * kRadius + kGap)};
    }
    double Side() const { return perRow * kPitch + 0.2; }
};

Scene MakeScene(int n)
{
    Scene s;
    s.columns = std::max(1, n / kLayers);
    s.perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(s.columns))));
    return s;
}

// What one run gives.
struct Result {
    bool ok = false;
    std::string error;
    long long steps = 0;
    double seconds = 0;               // wall time of the stepping
    double allocationsPerStep = NAN;  // over the second half of the span
    double worstForceError = NAN;     // largest |F - 4 m g| / (4 m g) over the floor contacts at the end
    // Our engine: a hash of the bits of every sphere's position and velocity at the end (0 for the others), so
    // that two builds or thread counts can be seen to give the same run.
    std::uint64_t stateDigest = 0;
    // The evaluation team's loops over the stepping (with --team-profile), from the frame at --profile-from on: the
    // steps and the wall time they cover.
    std::vector<Mekvora::EvaluationTeam::LoopProfile> loops;
    long long profiledSteps = 0;
    double profiledSeconds = 0;
    // With --repeat: the runs made of the row, the fastest one's seconds, and whether their digests differed.
    int runs = 1;
    double fastestSeconds = NAN;
    bool digestsDiffer = false;
    // Our engine: the wall time of each step (with --step-times), and from the last frame to the end of the run.
    std::vector<double> stepSeconds;
    double afterLastFrame = NAN;
};

bool teamProfile = false;
double profileFrom = 0;
double profileTo = -1;  // none
bool stepTimes = false;
int repeats = 1;

// The run of the median time of `repeats` runs (the lower middle one for an even count); a failed run is the answer.
Result Repeated(const std::function<Result()>& run)
{
    if (repeats <= 1)
        return run();
    std::vector<Result> all;
    for (int k = 0; k < repeats; ++k) {
        all.push_back(run());
        if (!all.back().ok)
            return all.back();
    }
    std::vector<std::size_t> order(all.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return all[a].seconds < all[b].seconds; });
    Result median = all[order[(order.size() - 1) / 2]];
    median.runs = static_cast<int>(all.size());
    median.fastestSeconds = all[order.front()].seconds;
    for (const Result& r : all)
        median.digestsDiffer = median.digestsDiffer || r.stateDigest != median.stateDigest;
    return median;
}

// Steps the engine `steps` times: the wall time of the stepping, and the allocations per step over the
// second half.
template <class Step>
void TimeSteps(long long steps, Result& r, const Step& step)
{
    long long atHalf = 0;
    const auto start = Clock::now();
    for (long long k = 0; k < steps; ++k) {
        if (k == steps / 2)
            atHalf = allocations.load();
        step(k);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.steps = steps;
    r.allocationsPerStep = static_cast<double>(allocations.load() - atHalf) / static_cast<double>(steps - steps / 2);
}

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// ------------------------------------------------------------------------------------------------------------
// Ours

// The integration command of our runs: "constRK4" (explicit) by default; "constGear" or "constPARK" (implicit,
// one Newton splitting) through --method.
std::string ourMethod = "constRK4";

std::string ModelText(const Scene& s, double span, double step, int stepOut)
{
    std::ostringstream out;
    const double side = s.Side();
    out << "body floor = body();\nvector up = vector(0, 0, 1);\n"
        << "plane surface = plane(up, 0, l1 = " << Num(side) << " [m], l2 = " << Num(side) << " [m]);\n"
        << "body floor < (surface);\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
        << "node NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        << "solid region = box(NO, " << Num(side) << " [m], " << Num(side) << " [m], " << Num(1.0) << " [m]);\n";
    std::string names = "floor";
    for (int c = 0; c < s.columns; ++c) {
        for (int l = 0; l < kLayers; ++l) {
            const std::string i = std::to_string(c * kLayers + l);
            const auto p = s.Centre(c, l);
            out << "body b" << i << " = body();\npoint c" << i << " = point(" << Num(p[0]) << " [m], " << Num(p[1])
                << " [m], " << Num(p[2]) << " [m]);\nsolid s" << i << " = sphere(c" << i << ", " << Num(kRadius)
                << " [m], mass = " << Num(kMass) << " [kg]);\nbody b" << i << " < (s" << i << ");\n";
            names += ", b" + i;
        }
    }
    out << "list bodies = list(" << names << ");\nlist regions = list(region);\n"
        << "template law = kelvinVoigt2(" << Num(kStiffness) << " [N/m], " << Num(kMass) << " [kg], "
        << Num(kRestitution) << ");\n"
        << "template friction = coulomb(" << Num(kMu) << ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
        << "template contact = contactParameters(law, frictionParameters = friction);\n"
        << "force contacts = contactMB(bodies, contact, contactDomains = regions);\n"
        << "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = floor;\n"
        << "command run = " << ourMethod << "(" << Num(span) << " [s], " << Num(step) << " [s], "
        << (ourMethod == "constRK4" ? "" : "1, ") << "stepOut = " << stepOut << ");\n";
    return out.str();
}

void InstallOurs()
{
    static const bool installed = [] {
        ru::install_kernel_session_factory();
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
        RegisterContactTemplates();
        RegisterMultibodyElement();
        RegisterContactElements();
        return true;
    }();
    (void)installed;
}

// Notes the allocation count and the clock at the frame that starts the second half of the run.
struct Frames : RunServices {
    std::vector<const Part*> bottoms;
    std::vector<const Part*> all;
    double worstForceError = NAN;  // at the last frame
    std::uint64_t digest = 0;      // of the last frame's positions and velocities (FNV-1a over their bits)
    std::string error;
    double half = 0;
    double last = 0;  // the time from which a frame is the run's last
    long long allocationsAtHalf = -1;
    Clock::time_point start;
    bool started = false;
    // The frame from which the team's loops are profiled: its clock and model time.
    Clock::time_point profileStart;
    double profileTime = 0;
    bool profiling = false;
    // Where --profile-to ended the profile: its clock and model time, and the table taken there.
    bool profileEnded = false;
    Clock::time_point profileEnd;
    double profileEndTime = 0;
    std::vector<Mekvora::EvaluationTeam::LoopProfile> endedLoops;
    // The clock at every frame (with --step-times; sized before the run, so that noting a frame allocates nothing).
    std::vector<Clock::time_point> frameTimes;
    bool RecordFrame() override
    {
        if (!started) {
            started = true;
            start = Clock::now();
        }
        if (teamProfile && !profiling && currentModelTime >= profileFrom) {
            profiling = true;
            profileTime = currentModelTime;
            profileStart = Clock::now();
            Mekvora::EvaluationTeam::Instance().StartProfile();
        }
        if (profiling && !profileEnded && profileTo >= 0 && currentModelTime >= profileTo &&
            currentModelTime > profileTime) {
            profileEnded = true;
            profileEnd = Clock::now();
            profileEndTime = currentModelTime;
            Mekvora::EvaluationTeam::Instance().StopProfile();
            endedLoops = Mekvora::EvaluationTeam::Instance().Profile();
        }
        if (stepTimes && frameTimes.size() < frameTimes.capacity())
            frameTimes.push_back(Clock::now());
        if (allocationsAtHalf < 0 && currentModelTime >= half)
            allocationsAtHalf = allocations.load();
        // Only the last frame is measured: the frames before it would add their walks over every sphere to the
        // stepping's time.
        if (currentModelTime < last)
            return true;
        // The floor's force on a bottom sphere: k δ + c δ' with δ = r - z.
        const double weight = kLayers * kMass * kG;
        worstForceError = 0;
        for (const Part* part : bottoms) {
            if (!part || !part->atom) {
                error = "a sphere has no atom";
                return false;
            }
            const double depth = kRadius - part->atom->position.z;
            const double force = kStiffness * depth - Damping() * part->atom->velocity.z;
            worstForceError = std::max(worstForceError, std::abs(force - weight) / weight);
        }
        digest = 14695981039346656037ull;
        for (const Part* part : all) {
            if (!part || !part->atom)
                continue;
            for (const Vector3* v : {&part->atom->position, &part->atom->velocity})
                for (const double x : {v->x, v->y, v->z}) {
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &x, sizeof bits);
                    digest = (digest ^ bits) * 1099511628211ull;
                }
        }
        return true;
    }
};

Result RunOurs(const Scene& s, double span, double step, int threads)
{
    InstallOurs();
    for (const auto& system : unitSystemList())
        if (system && system->name() == "SI")
            setCurrentUnitSystem(*system);
    Result r;
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    auto* root = new assembly2();
    store->SetRoot(root);
    root->EnsureModelNameTable();
    store->objectList.Append(root);
    currentModelTime = 0;
    const long long steps = std::llround(span / step);
    const int stepOut = static_cast<int>(std::max(1LL, steps / 20));
    try {
        saSFile source(ModelText(s, span, step, stepOut));
        dmsTF reader;
        reader.ReadModel(source, root);
    } catch (const dmsErrorTF& e) {
        r.error = "the model text does not read (" + std::to_string(e.code) + ")";
        return r;
    }
    std::vector<const Part*> bottoms;
    for (int c = 0; c < s.columns; ++c)
        bottoms.push_back(dynamic_cast<const Part*>(store->FindByName("b" + std::to_string(c * kLayers))));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    Frames frames;
    frames.half = 0.5 * span;
    frames.last = (static_cast<double>(steps) - 0.5) * step;
    frames.bottoms = bottoms;
    if (stepTimes)
        frames.frameTimes.reserve(static_cast<std::size_t>(steps) * 2 + 2);
    for (int k = 0; k < s.Count(); ++k)
        frames.all.push_back(dynamic_cast<const Part*>(store->FindByName("b" + std::to_string(k))));
    SetRunServices(&frames);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    if (!run || !store->FixModel()) {
        r.error = "the model does not fix: " + toUtf8(lastMessageText(true));
        SetRunServices(nullptr);
        omp_set_num_threads(saved);
        return r;
    }
    const long long before = allocations.load();
    const std::uint64_t firstMessage = messageCount();
    const bool ran = run->Execute();
    const auto end = Clock::now();
    if (teamProfile) {
        Mekvora::EvaluationTeam::Instance().StopProfile();
        if (frames.profileEnded)
            r.loops = std::move(frames.endedLoops);
        else if (frames.profiling)
            r.loops = Mekvora::EvaluationTeam::Instance().Profile();
    }
    const long long after = allocations.load();
    omp_set_num_threads(saved);
    r.steps = steps;
    r.seconds = std::chrono::duration<double>(end - frames.start).count();
    if (frames.profiling) {
        const double to = frames.profileEnded ? frames.profileEndTime : static_cast<double>(steps) * step;
        r.profiledSteps = std::llround(to / step) - std::llround(frames.profileTime / step);
        r.profiledSeconds =
            std::chrono::duration<double>((frames.profileEnded ? frames.profileEnd : end) - frames.profileStart)
                .count();
    }
    const long long from = frames.allocationsAtHalf >= 0 ? frames.allocationsAtHalf : before;
    r.allocationsPerStep = static_cast<double>(after - from) / static_cast<double>(steps - steps / 2);
    if (!ran) {
        // The run's errors, not its closing note of the time taken.
        r.error = "the run failed:";
        for (std::uint64_t m = firstMessage; m < messageCount(); ++m)
            if (const std::string text = toUtf8(messageText(m, true)); text.rfind("I: ", 0) != 0)
                r.error += " " + text;
        store->ReleaseModel();
        SetRunServices(nullptr);
        return r;
    }
    for (std::size_t k = 1; k < frames.frameTimes.size(); ++k)
        r.stepSeconds.push_back(std::chrono::duration<double>(frames.frameTimes[k] - frames.frameTimes[k - 1]).count());
    if (!frames.frameTimes.empty())
        r.afterLastFrame = std::chrono::duration<double>(end - frames.frameTimes.back()).count();
    r.worstForceError = frames.worstForceError;
    r.error = frames.error;
    r.stateDigest = frames.digest;
    store->ReleaseModel();
    SetRunServices(nullptr);
    r.ok = r.error.empty();
    return r;
}

#ifdef MEKVORA_HAVE_ODE
// ------------------------------------------------------------------------------------------------------------
// ODE (double precision), QuickStep, one hash space.

struct OdeWorld {
    dWorldID world{};
    dSpaceID space{};
    dJointGroupID contacts{};
    dGeomID floor{};
    double step = 0;
    std::vector<dJointFeedback> feedback;  // one per contact with the floor, sized before the run
    std::vector<dBodyID> floorBodies;
    std::size_t used = 0;
};

void OdeNear(void* data, dGeomID a, dGeomID b)
{
    auto& w = *static_cast<OdeWorld*>(data);
    dContact contact[4];
    const int n = dCollide(a, b, 4, &contact[0].geom, sizeof(dContact));
    const double c = Damping();
    for (int i = 0; i < n; ++i) {
        contact[i].surface.mode = dContactSoftERP | dContactSoftCFM | dContactApprox1;
        contact[i].surface.mu = kMu;
        contact[i].surface.soft_erp = w.step * kStiffness / (w.step * kStiffness + c);
        contact[i].surface.soft_cfm = 1 / (w.step * kStiffness + c);
        dJointID joint = dJointCreateContact(w.world, w.contacts, &contact[i]);
        dJointAttach(joint, dGeomGetBody(a), dGeomGetBody(b));
        if ((a == w.floor || b == w.floor) && w.used < w.feedback.size()) {
            dJointSetFeedback(joint, &w.feedback[w.used]);
            w.floorBodies[w.used] = dGeomGetBody(a == w.floor ? b : a);
            ++w.used;
        }
    }
}

Result RunOde(const Scene& s, double span, double step)
{
    static const bool initialised = (dInitODE2(0), true);
    (void)initialised;
    OdeWorld w;
    w.step = step;
    w.world = dWorldCreate();
    w.space = dHashSpaceCreate(nullptr);
    w.contacts = dJointGroupCreate(0);
    dWorldSetGravity(w.world, 0, 0, -kG);
    dWorldSetContactSurfaceLayer(w.world, 0);
    w.floor = dCreatePlane(w.space, 0, 0, 1, 0);
    std::vector<dBodyID> bottoms;
    for (int c = 0; c < s.columns; ++c) {
        for (int l = 0; l < kLayers; ++l) {
            const auto p = s.Centre(c, l);
            dBodyID body = dBodyCreate(w.world);
            dMass mass;
            dMassSetSphereTotal(&mass, kMass, kRadius);
            dBodySetMass(body, &mass);
            dBodySetPosition(body, p[0], p[1], p[2]);
            dGeomSetBody(dCreateSphere(w.space, kRadius), body);
            if (l == 0)
                bottoms.push_back(body);
        }
    }
    w.feedback.resize(4 * static_cast<std::size_t>(s.Count()));
    w.floorBodies.resize(w.feedback.size());
    const long long steps = std::llround(span / step);
    Result r;
    TimeSteps(steps, r, [&](long long k) {
        w.used = 0;
        dSpaceCollide(w.space, &w, &OdeNear);
        dWorldQuickStep(w.world, step);
        if (k + 1 < steps)
            dJointGroupEmpty(w.contacts);
    });
    // The floor's force on each bottom sphere: the feedback of its floor contacts in the last step.
    std::vector<double> force(bottoms.size(), 0.0);
    for (std::size_t i = 0; i < w.used; ++i) {
        const auto found = std::find(bottoms.begin(), bottoms.end(), w.floorBodies[i]);
        if (found == bottoms.end())
            continue;
        const dJointFeedback& f = w.feedback[i];
        // Body 1 of a floor contact is the sphere when the sphere's geom came first.
        force[static_cast<std::size_t>(found - bottoms.begin())] += std::abs(f.f1[2]) + std::abs(f.f2[2]);
    }
    const double weight = kLayers * kMass * kG;
    r.worstForceError = 0;
    for (const double f : force)
        r.worstForceError = std::max(r.worstForceError, std::abs(f - weight) / weight);
    dJointGroupDestroy(w.contacts);
    dSpaceDestroy(w.space);
    dWorldDestroy(w.world);
    r.ok = true;
    return r;
}
#endif

#ifdef MEKVORA_HAVE_MUJOCO
// ------------------------------------------------------------------------------------------------------------
// MuJoCo: free spheres on a plane, Euler, pyramidal friction cones.

std::string MujocoXml(const Scene& s, double step)
{
    std::ostringstream out;
    const int contacts = 2 * s.Count() + 100;
    out << "<mujoco>\n<option timestep=\"" << Num(step) << "\" gravity=\"0 0 " << Num(-kG) << "\"/>\n"
        << "<size nconmax=\"" << contacts << "\" njmax=\"" << 4 * contacts << "\"/>\n"
        << "<default><geom solref=\"" << Num(-kStiffness) << " " << Num(-Damping()) << "\" friction=\"" << Num(kMu)
        << " 0 0\" condim=\"3\"/></default>\n<worldbody>\n"
        << "<geom name=\"floor\" type=\"plane\" size=\"" << Num(s.Side()) << " " << Num(s.Side()) << " 0.1\"/>\n";
    for (int c = 0; c < s.columns; ++c) {
        for (int l = 0; l < kLayers; ++l) {
            const auto p = s.Centre(c, l);
            out << "<body pos=\"" << Num(p[0]) << " " << Num(p[1]) << " " << Num(p[2]) << "\"><freejoint/>"
                << "<geom type=\"sphere\" size=\"" << Num(kRadius) << "\" mass=\"" << Num(kMass) << "\"/></body>\n";
        }
    }
    out << "</worldbody>\n</mujoco>\n";
    return out.str();
}

Result RunMujoco(const Scene& s, double span, double step)
{
    Result r;
    mjModel* model = peers::LoadMujocoXml(MujocoXml(s, step), "settle.xml", r.error);
    if (!model)
        return r;
    mjData* data = mj_makeData(model);
    TimeSteps(std::llround(span / step), r, [&](long long) { mj_step(model, data); });
    // The floor's normal force on each sphere that touches it.
    std::vector<double> force(static_cast<std::size_t>(model->nbody), 0.0);
    for (int i = 0; i < data->ncon; ++i) {
        const mjContact& contact = data->contact[i];
        if (contact.geom1 != 0 && contact.geom2 != 0)
            continue;
        mjtNum f[6];
        mj_contactForce(model, data, i, f);
        const int other = contact.geom1 == 0 ? contact.geom2 : contact.geom1;
        force[static_cast<std::size_t>(model->geom_bodyid[other])] += f[0];
    }
    const double weight = kLayers * kMass * kG;
    r.worstForceError = 0;
    for (int c = 0; c < s.columns; ++c) {
        // Bodies are numbered from 1 in the order written; the bottom sphere of column c is the first of four.
        const double f = force[static_cast<std::size_t>(1 + c * kLayers)];
        r.worstForceError = std::max(r.worstForceError, std::abs(f - weight) / weight);
    }
    mj_deleteData(data);
    mj_deleteModel(model);
    r.ok = true;
    return r;
}
#endif

// ------------------------------------------------------------------------------------------------------------
// Bounce heights: one sphere of the pile's kind dropped with its lowest point kDrop above the floor, no friction.
// Between bounces it flies freely, so its apex after bounce n is the drop height times e^(2n) when the contact
// returns the restitution e of the Kelvin-Voigt law (the closed form of a linear spring-damper that separates where
// the penetration ends). Our law only pushes (the force max(0, k x + c x') lets go before the penetration ends), so
// the errors are printed against that law's apexes, from its 1-D motion; each engine's apexes are found from its
// height at every step.

constexpr double kDrop = 0.1;
constexpr double kBounceSpan = 1.0;  // three bounces: flights of 0.29, 0.14 and 0.07 s

// The heights of the lowest point at the local maxima after the first fall.
std::vector<double> Apexes(const std::vector<double>& heights)
{
    std::vector<double> out;
    for (std::size_t i = 1; i + 1 < heights.size(); ++i)
        if (heights[i] > heights[i - 1] && heights[i] >= heights[i + 1] && heights[i] > 1e-4)
            out.push_back(heights[i]);
    return out;
}

struct BounceFrames : RunServices {
    const Part* ball = nullptr;
    std::vector<double> heights;
    bool RecordFrame() override
    {
        if (!ball || !ball->atom)
            return false;
        heights.push_back(ball->atom->position.z - kRadius);
        return true;
    }
};

std::vector<double> BounceOurs(double step)
{
    InstallOurs();
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    auto* root = new assembly2();
    store->SetRoot(root);
    root->EnsureModelNameTable();
    store->objectList.Append(root);
    currentModelTime = 0;
    std::ostringstream out;
    out << "body floor = body();\nvector up = vector(0, 0, 1);\nplane surface = plane(up, 0, l1 = 2 [m], l2 = 2 [m]);\n"
        << "body floor < (surface);\nbody ball = body();\npoint centre = point(0 [m], 0 [m], " << Num(kRadius + kDrop)
        << " [m]);\nsolid shape = sphere(centre, " << Num(kRadius) << " [m], mass = " << Num(kMass)
        << " [kg]);\nbody ball < (shape);\n"
        << "template law = kelvinVoigt2(" << Num(kStiffness) << " [N/m], " << Num(kMass) << " [kg], "
        << Num(kRestitution) << ");\ntemplate contact = contactParameters(law);\n"
        << "force hit = contactGG(shape, surface, contact);\nvector down = vector(0, 0, -1);\n"
        << "gravity earth = parallel(down);\nset ground = floor;\n"
        << "command run = " << ourMethod << "(" << Num(kBounceSpan) << " [s], " << Num(step) << " [s], "
        << (ourMethod == "constRK4" ? "" : "1, ") << "stepOut = 1);\n";
    try {
        saSFile source(out.str());
        dmsTF reader;
        reader.ReadModel(source, root);
    } catch (const dmsErrorTF& e) {
        std::printf("  the bounce model does not read (%d): %s\n", e.code, toUtf8(lastMessageText(true)).c_str());
        return {};
    }
    BounceFrames frames;
    frames.ball = dynamic_cast<const Part*>(store->FindByName("ball"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    SetRunServices(&frames);
    const bool ran = run && store->FixModel() && run->Execute();
    if (!ran)
        std::printf("  the bounce run failed: %s\n", toUtf8(lastMessageText(true)).c_str());
    store->ReleaseModel();
    SetRunServices(nullptr);
    return Apexes(frames.heights);
}

#ifdef MEKVORA_HAVE_ODE
std::vector<double> BounceOde(double step)
{
    static const bool initialised = (dInitODE2(0), true);
    (void)initialised;
    OdeWorld w;
    w.step = step;
    w.world = dWorldCreate();
    w.space = dHashSpaceCreate(nullptr);
    w.contacts = dJointGroupCreate(0);
    dWorldSetGravity(w.world, 0, 0, -kG);
    dWorldSetContactSurfaceLayer(w.world, 0);
    w.floor = dCreatePlane(w.space, 0, 0, 1, 0);
    dBodyID body = dBodyCreate(w.world);
    dMass mass;
    dMassSetSphereTotal(&mass, kMass, kRadius);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, 0, 0, kRadius + kDrop);
    dGeomSetBody(dCreateSphere(w.space, kRadius), body);
    w.feedback.resize(4);
    w.floorBodies.resize(4);
    std::vector<double> heights;
    for (long long k = 0, steps = std::llround(kBounceSpan / step); k < steps; ++k) {
        w.used = 0;
        dSpaceCollide(w.space, &w, &OdeNear);
        dWorldQuickStep(w.world, step);
        dJointGroupEmpty(w.contacts);
        heights.push_back(dBodyGetPosition(body)[2] - kRadius);
    }
    dJointGroupDestroy(w.contacts);
    dSpaceDestroy(w.space);
    dWorldDestroy(w.world);
    return Apexes(heights);
}
#endif

#ifdef MEKVORA_HAVE_MUJOCO
std::vector<double> BounceMujoco(double step)
{
    std::ostringstream out;
    out << "<mujoco>\n<option timestep=\"" << Num(step) << "\" gravity=\"0 0 " << Num(-kG) << "\"/>\n"
        << "<default><geom solref=\"" << Num(-kStiffness) << " " << Num(-Damping())
        << "\" friction=\"0 0 0\" condim=\"1\"/></default>\n<worldbody>\n"
        << "<geom name=\"floor\" type=\"plane\" size=\"1 1 0.1\"/>\n<body pos=\"0 0 " << Num(kRadius + kDrop)
        << "\"><freejoint/><geom type=\"sphere\" size=\"" << Num(kRadius) << "\" mass=\"" << Num(kMass)
        << "\"/></body>\n</worldbody>\n</mujoco>\n";
    const std::string xml = out.str();
    std::string error;
    mjModel* model = peers::LoadMujocoXml(xml, "bounce.xml", error);
    if (!model) {
        std::printf("  MuJoCo: %s\n", error.c_str());
        return {};
    }
    mjData* data = mj_makeData(model);
    std::vector<double> heights;
    for (long long k = 0, steps = std::llround(kBounceSpan / step); k < steps; ++k) {
        mj_step(model, data);
        heights.push_back(data->qpos[2] - kRadius);
    }
    mj_deleteData(data);
    mj_deleteModel(model);
    return Apexes(heights);
}
#endif

// The apexes of the same drop on a law that only pushes (ours: the force max(0, k x + c x')), from the 1-D motion by
// RK4 at 1e-8 s through each impact and the free flight v² / (2 g) less the penetration left at separation.
std::vector<double> PushingLawApexes(int count)
{
    const double k = kStiffness, m = kMass, c = Damping();
    const auto acceleration = [&](double x, double v) { return kG - std::max(0.0, k * x + c * v) / m; };
    std::vector<double> out;
    double height = kDrop;
    for (int n = 0; n < count; ++n) {
        double x = 0, v = std::sqrt(2 * kG * height);
        const double h = 1e-8;
        for (int i = 0; i < 100000000 && (i < 10 || k * x + c * v > 0); ++i) {
            const double a1 = acceleration(x, v);
            const double a2 = acceleration(x + 0.5 * h * v, v + 0.5 * h * a1);
            const double a3 = acceleration(x + 0.5 * h * (v + 0.5 * h * a1), v + 0.5 * h * a2);
            const double a4 = acceleration(x + h * (v + 0.5 * h * a2), v + h * a3);
            x += h * (v + h * (a1 + a2 + a3) / 6);
            v += h * (a1 + 2 * a2 + 2 * a3 + a4) / 6;
        }
        height = v * v / (2 * kG) - x;
        out.push_back(height);
    }
    return out;
}

// The reference apexes of our law (filled once by main).
std::vector<double> pushingApexes;

void PrintBounce(const char* engine, double step, const std::vector<double>& apexes)
{
    std::printf("%-8s %9.3g", engine, step);
    for (std::size_t n = 0; n < 3; ++n) {
        if (n < apexes.size())
            std::printf("  %9.5f (%+6.2f%%)", apexes[n], 100 * (apexes[n] / pushingApexes[n] - 1));
        else
            std::printf("  %20s", "-");
    }
    std::printf("\n");
    std::fflush(stdout);
}

// ------------------------------------------------------------------------------------------------------------

using Runner = std::function<Result(const Scene&, double span, double step)>;

struct Engine {
    std::string name;
    Runner run;
    double step = NAN;
    std::vector<int> counts;      // the N of each row
    std::vector<double> perStep;  // seconds per step, one per N
};

// Least-squares slope of log y against log x.
double Exponent(const std::vector<int>& x, const std::vector<double>& y)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0, m = 0;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (!(y[i] > 0))
            continue;
        const double a = std::log(x[i]), b = std::log(y[i]);
        sx += a;
        sy += b;
        sxx += a * a;
        sxy += a * b;
        m += 1;
    }
    return m < 2 ? NAN : (m * sxy - sx * sy) / (m * sxx - sx * sx);
}

// A step of the search as its rows print it (four significant digits), so that --step with a printed step
// repeats that row's run exactly.
double AsPrinted(double step)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", step);
    return std::strtod(text, nullptr);
}

// The functions that hold the loops' bodies, by the symbols of this program (through addr2line).
std::vector<std::string> LoopNames(const std::vector<Mekvora::EvaluationTeam::LoopProfile>& loops)
{
    std::vector<std::string> names(loops.size(), "?");
    std::string command = "addr2line -f -C -e /proc/" + std::to_string(getpid()) + "/exe";
    for (const auto& loop : loops) {
        Dl_info info{};
        const auto address = reinterpret_cast<std::uintptr_t>(loop.body);
        const auto base = dladdr(reinterpret_cast<void*>(loop.body), &info) != 0
                              ? reinterpret_cast<std::uintptr_t>(info.dli_fbase)
                              : std::uintptr_t{0};
        char text[32];
        std::snprintf(text, sizeof text, " 0x%llx", static_cast<unsigned long long>(address - base));
        command += text;
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[8192];
    for (std::size_t k = 0; k < names.size() && std::fgets(line, sizeof line, pipe); ++k) {
        std::string name = line;
        while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
            name.pop_back();
        for (const std::string drop : {"(anonymous namespace)::", "Mekvora::Contact::Domain::", "Mekvora::Contact::",
                                       "Mekvora::ForEachChunk<", "Mekvora::"})
            for (std::size_t at; (at = name.find(drop)) != std::string::npos;)
                name.erase(at, drop.size());
        // The enclosing function of the loop's lambda, without its arguments.
        if (const auto end = std::min(name.find("::{lambda"), name.find('(')); end != std::string::npos)
            name.resize(end);
        names[k] = name;
        if (!std::fgets(line, sizeof line, pipe))  // the file and line
            break;
    }
    pclose(pipe);
    return names;
}

void PrintLoops(const Result& r)
{
    if (r.loops.empty() || r.profiledSteps <= 0)
        return;
    const auto steps = static_cast<double>(r.profiledSteps);
    if (r.profiledSteps != r.steps)
        std::printf("   %lld steps profiled\n", r.profiledSteps);
    std::printf("   %-58s %7s %7s %6s %8s %8s %8s %8s %8s %8s %8s %8s\n", "team loop (per step; times in us)", "jobs",
                "items/j", "joined", "wall", "own", "waitChk", "waitHlp", "helpers", "slowest", "start/j", "before");
    std::vector<std::size_t> order(r.loops.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return r.loops[a].wall > r.loops[b].wall; });
    const std::vector<std::string> names = LoopNames(r.loops);
    double inLoops = 0;
    for (const std::size_t k : order) {
        const auto& p = r.loops[k];
        inLoops += p.wall;
        const auto jobs = static_cast<double>(p.jobs);
        std::printf("   %-58.58s %7.1f %7.0f %6.2f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.2f %8.1f\n", names[k].c_str(),
                    jobs / steps, static_cast<double>(p.items) / jobs,
                    p.helpersAsked ? static_cast<double>(p.helpersJoined) / static_cast<double>(p.helpersAsked) : 0.0,
                    1e6 * p.wall / steps, 1e6 * p.own / steps, 1e6 * p.waitChunks / steps, 1e6 * p.waitHelpers / steps,
                    1e6 * p.helperBusy / steps, 1e6 * p.slowest / steps,
                    p.helpersJoined ? 1e6 * p.firstHelper / jobs : 0.0, 1e6 * p.before / steps);
        const auto after = std::find_if(r.loops.begin(), r.loops.end(),
                                        [&](const auto& loop) { return p.after && loop.body == p.after; });
        std::printf("      after %s\n", after == r.loops.end() ? "-" : names[after - r.loops.begin()].c_str());
    }
    std::printf("   in the team's loops %.1f us per step, outside them %.1f us\n", 1e6 * inLoops / steps,
                1e6 * (r.profiledSeconds - inLoops) / steps);
}

void PrintRow(const std::string& engine, int n, int threads, double step, const Result& r)
{
    if (!r.ok) {
        std::printf("%-8s %6d %3d %9.4g  failed: %s\n", engine.c_str(), n, threads, step, r.error.c_str());
        return;
    }
    const double perStep = r.seconds / static_cast<double>(r.steps);
    std::printf("%-8s %6d %3d %9.4g %7lld %12.1f %12.3f %10.1f %9.3f%%", engine.c_str(), n, threads, step, r.steps,
                1e6 * perStep, perStep / step, r.allocationsPerStep, 100 * r.worstForceError);
    if (r.stateDigest != 0)
        std::printf("  %016llx", static_cast<unsigned long long>(r.stateDigest));
    if (r.runs > 1)
        std::printf("  median of %d, fastest %.1f us/step%s", r.runs,
                    1e6 * r.fastestSeconds / static_cast<double>(r.steps), r.digestsDiffer ? ", DIGESTS DIFFER" : "");
    std::printf("\n");
    if (!r.stepSeconds.empty()) {
        std::printf("   step times (us):");
        for (const double t : r.stepSeconds)
            std::printf(" %.0f", 1e6 * t);
        if (!std::isnan(r.afterLastFrame))
            std::printf("; after the last frame %.0f", 1e6 * r.afterLastFrame);
        std::printf("\n");
    }
    PrintLoops(r);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    double span = 0.4;
    std::optional<double> fixedStep;
    std::vector<int> threadCounts = {1, 2, 4, 8};
    std::string only;
    bool bounce = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--span" && i + 1 < argc) {
            span = std::atof(argv[++i]);
        } else if (a == "--step" && i + 1 < argc) {
            fixedStep = std::atof(argv[++i]);
        } else if (a == "--numerical") {
            NumericalForceJacobianForAll() = true;
        } else if (a == "--team-profile") {
            teamProfile = true;
        } else if (a == "--profile-from" && i + 1 < argc) {
            profileFrom = std::atof(argv[++i]);
        } else if (a == "--profile-to" && i + 1 < argc) {
            profileTo = std::atof(argv[++i]);
        } else if (a == "--step-times") {
            stepTimes = true;
        } else if (a == "--bounce") {
            bounce = true;
        } else if (a == "--method" && i + 1 < argc) {
            ourMethod = argv[++i];
        } else if (a == "--repeat" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--threads" && i + 1 < argc) {
            threadCounts.clear();
            std::stringstream list(argv[++i]);
            for (std::string t; std::getline(list, t, ',');)
                threadCounts.push_back(std::atoi(t.c_str()));
        } else {
            sizes.push_back(std::atoi(a.c_str()));
        }
    }
    if (sizes.empty())
        sizes = {100, 1000};
    std::sort(sizes.begin(), sizes.end());

    std::vector<Engine> engines;
    engines.push_back({"ours", [](const Scene& s, double t, double h) { return RunOurs(s, t, h, 1); }, NAN, {}, {}});
#ifdef MEKVORA_HAVE_ODE
    engines.push_back({"ODE", RunOde, NAN, {}, {}});
#else
    std::printf("ODE not found when this was built: its rows are left out\n");
#endif
#ifdef MEKVORA_HAVE_MUJOCO
    engines.push_back({"MuJoCo", RunMujoco, NAN, {}, {}});
#else
    std::printf("MuJoCo not found when this was built: its rows are left out\n");
#endif

    if (!only.empty())
        std::erase_if(engines, [&](const Engine& e) { return e.name != only && e.name != "ours"; });
    std::printf("our method %s\n", ourMethod.c_str());
    if (bounce) {
        // The apexes after bounces 1 to 3 against the closed form h0 e^(2n), at the given step or at each
        // engine's step of the pile (found below without --step) and one ten times smaller.
        std::printf(
            "bounce of one sphere from %g m: engine, step, apex 1, 2, 3 (and their errors against the apexes of a "
            "law that only pushes)\n",
            kDrop);
        const std::vector<double> pushing = PushingLawApexes(3);
        pushingApexes = pushing;
        std::printf("closed form h0 e^(2n) (a law that also pulls): %.5f %.5f %.5f; a law that only pushes: %.5f %.5f "
                    "%.5f\n",
                    kDrop * std::pow(kRestitution, 2), kDrop * std::pow(kRestitution, 4),
                    kDrop * std::pow(kRestitution, 6), pushing[0], pushing[1], pushing[2]);
        const std::vector<double> steps =
            fixedStep ? std::vector<double>{*fixedStep} : std::vector<double>{1e-2, 2e-3, 1e-3, 1e-4};
        for (const double h : steps) {
            if (only.empty() || only == "ours")
                PrintBounce("ours", h, BounceOurs(h));
#ifdef MEKVORA_HAVE_ODE
            if (only.empty() || only == "ODE")
                PrintBounce("ODE", h, BounceOde(h));
#endif
#ifdef MEKVORA_HAVE_MUJOCO
            if (only.empty() || only == "MuJoCo")
                PrintBounce("MuJoCo", h, BounceMujoco(h));
#endif
        }
        return 0;
    }
    std::printf("span %g s, columns of %d spheres, Kelvin-Voigt k %g N/m, c %.4g N s/m, Coulomb %g\n", span, kLayers,
                kStiffness, Damping(), kMu);
    // Matched accuracy: the largest step whose floor forces settle within 1% at the smallest N. A geometric
    // ladder top · 10^(-k/10), from a twentieth of the span down to 5e-5 (ratio 1.26), is walked down to the first
    // step that passes; two geometric bisections between it and the failing step above then narrow the ratio to 1.06.
    // Each step is rounded to the four digits its row prints, so that --step repeats the row.
    const Scene smallest = MakeScene(sizes.front());
    std::printf("\nstep search at N = %d: engine, step, worst floor-force error\n", smallest.Count());
    for (Engine& e : engines) {
        if (fixedStep) {
            e.step = *fixedStep;
            continue;
        }
        const auto passes = [&](double h) {
            const Result r = e.run(smallest, span, h);
            std::printf("  %-8s %10.4g  %s\n", e.name.c_str(), h,
                        r.ok ? (std::to_string(100 * r.worstForceError) + "%").c_str() : r.error.c_str());
            std::fflush(stdout);
            return r.ok && r.worstForceError <= 0.01;
        };
        double failed = NAN;
        const double top = span / 20;
        for (int k = 0; top * std::pow(10.0, -k / 10.0) >= 5e-5; ++k) {
            const double h = AsPrinted(top * std::pow(10.0, -k / 10.0));
            if (passes(h)) {
                e.step = h;
                break;
            }
            failed = h;
        }
        for (int i = 0; i < 2 && e.step > 0 && failed > 0; ++i) {
            const double h = AsPrinted(std::sqrt(e.step * failed));
            if (passes(h)) {
                e.step = h;
            } else {
                failed = h;
            }
        }
    }

    std::printf("\n%-8s %6s %3s %9s %7s %12s %12s %10s %10s%s\n", "engine", "N", "thr", "step", "steps", "us/step",
                "s/sim s", "allocs/st", "force err", "  state");
    for (Engine& e : engines) {
        if (!(e.step > 0)) {
            std::printf("%-8s no step of the ladder settles within 1%%\n", e.name.c_str());
            continue;
        }
        for (const int n : sizes) {
            const Scene s = MakeScene(n);
            const Result r = Repeated([&] { return e.run(s, span, e.step); });
            PrintRow(e.name, s.Count(), 1, e.step, r);
            e.counts.push_back(s.Count());
            e.perStep.push_back(r.ok ? r.seconds / static_cast<double>(r.steps) : NAN);
        }
    }
    // Our engine on more threads, at the largest N.
    const Engine& ours = engines.front();
    if (ours.step > 0) {
        const Scene s = MakeScene(sizes.back());
        for (const int t : threadCounts) {
            if (t == 1)
                continue;
            PrintRow("ours", s.Count(), t, ours.step, Repeated([&] { return RunOurs(s, span, ours.step, t); }));
        }
    }
    std::printf("\nexponent of the time per step in N:");
    for (const Engine& e : engines)
        std::printf("  %s %.2f", e.name.c_str(), Exponent(e.counts, e.perStep));
    std::printf("\n");
    return 0;
}
