// Our engine against Simbody and MuJoCo in one process: hanging chains of N = 1, 10, 30, 100 pin-jointed
// links, the four-bar and ten free links joined by springs only. Each engine runs 10 s at a fixed step
// of 1e-3 with a fourth-order Runge-Kutta class method and recording off; then our autoRKF5 against
// Simbody's adaptive integrator at 1e-6. Prints wall times and ratios, each engine's error at 1 s
// against Simbody at 1e-12, and the time per step against N with its fitted exponent.
//   build/bin/mekvora_peer_bench [part of a model's name]
// With --problems [part of a name] it runs the standard problems at matched accuracy instead, and with
// --write-models <folder> it writes their model texts; --governor [command] runs the stiff flyball governor
// (with a command, that command alone); --linkages [part of a name] runs Andrews' squeezer and the Bricard
// loop; --governor-only <part of a method's name> runs those governor methods alone; --chains [N ...] runs the
// time per step of the hanging chains alone at N = 1, 10, 30, 100, 1000 (or at the N given; with
// --relinearise-above X or --no-projection our engine runs with those settings, bench/peers/SolverSettingOptions.h);
// --chain-state N [steps] runs our chain of N links alone for that many fixed steps (1000) and prints its final state
// and a digest of its bits, which a change that should not alter the numerics must leave as it was.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bench/peers/ProblemBench.h"
#include "bench/peers/SolverSettingOptions.h"
#include "tests/peers/PeerModels.h"

namespace {

using namespace peers;
using Clock = std::chrono::steady_clock;

constexpr double kSpan = 10;
constexpr double kStep = 1e-3;
constexpr double kErrorTime = 1;

double Seconds(const std::function<bool()>& work, bool& ok)
{
    const auto start = Clock::now();
    ok = work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The largest joint-angle gap (rad), or for free links the largest centre gap (m).
double Gap(const Mechanism& m, const Angles& a, const std::vector<std::array<double, 3>>& pa, const Angles& b,
           const std::vector<std::array<double, 3>>& pb)
{
    double worst = 0;
    if (m.freeLinks) {
        for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(pa[i][k] - pb[i][k]));
        return worst;
    }
    const auto ja = JointAngles(m, a), jb = JointAngles(m, b);
    for (std::size_t i = 0; i < ja.size(); ++i)
        worst = std::max(worst, std::abs(std::remainder(ja[i] - jb[i], 2 * M_PI)));
    return worst;
}

struct Row {
    std::string name;
    int links = 0;
    double ours = NAN, simbody = NAN, mujoco = NAN;                 // wall seconds, fixed step
    double oursError = NAN, simbodyError = NAN, mujocoError = NAN;  // at 1 s against the reference
    double oursAdaptive = NAN, simbodyAdaptive = NAN;               // wall seconds, adaptive at 1e-6
    double oursAdaptiveError = NAN, simbodyAdaptiveError = NAN;
    long long simbodyAdaptiveSteps = 0;
    std::string note;
};

std::string Command(const char* method, double span, int frames)
{
    char text[200];
    const int stepOut = std::max(1, static_cast<int>(std::lround(span / kStep / frames)));
    if (std::string(method) == "autoRKF5")
        std::snprintf(text, sizeof text, "autoRKF5(%g [s], %g [s], 1e-6 [s], 0.1 [s], 1e-6, 1e-6, stepOut = %d)", span,
                      kStep, stepOut);
    else
        std::snprintf(text, sizeof text, "%s(%g [s], %g [s], stepOut = %d)", method, span, kStep, stepOut);
    return text;
}

// The longest pendulum chain MuJoCo loads, by bisection below `limit`.
int LongestMujocoChain(int limit)
{
    int low = 1, high = limit;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (MujocoEngine(PendulumChain(mid, 0.3, 0), kStep).ok() ? low : high) = mid;
    }
    return low;
}

Row Measure(const std::string& name, const Mechanism& m)
{
    Row row;
    row.name = name;
    row.links = static_cast<int>(m.links.size());
    bool ok = false;

    // The reference at 1 s.
    SimbodyEngine reference(m, 1e-12, 0);
    reference.StepTo(kErrorTime);
    const Angles refAngles = reference.Turned();
    const auto refPositions = reference.Positions();

    // Ours, fixed step, then adaptive.
    {
        OurEngine ours;
        row.ours = Seconds([&] { return ours.Run(m, Command("constRK4", kSpan, 1), false); }, ok);
        if (!ok) {
            row.ours = NAN;
            row.note += "ours: " + ours.error() + "; ";
        }
        if (ours.Run(m, Command("constRK4", kErrorTime, 1), true) && !ours.frames.empty())
            row.oursError = Gap(m, ours.frames.back(), ours.lastPositions, refAngles, refPositions);
        row.oursAdaptive = Seconds([&] { return ours.Run(m, Command("autoRKF5", kSpan, 1), false); }, ok);
        if (!ok) {
            row.oursAdaptive = NAN;
            row.note += "ours, autoRKF5: " + ours.error() + "; ";
        }
        if (ours.Run(m, Command("autoRKF5", kErrorTime, 1), true) && !ours.frames.empty())
            row.oursAdaptiveError = Gap(m, ours.frames.back(), ours.lastPositions, refAngles, refPositions);
    }

    // Simbody, fixed step (Runge-Kutta-Merson, fourth order), then adaptive at 1e-6.
    {
        SimbodyEngine fixed(m, 0, kStep);
        row.simbody = Seconds(
            [&] {
                fixed.StepTo(kSpan);
                return true;
            },
            ok);
        SimbodyEngine early(m, 0, kStep);
        early.StepTo(kErrorTime);
        row.simbodyError = Gap(m, early.Turned(), early.Positions(), refAngles, refPositions);
        SimbodyEngine adaptive(m, 1e-6, 0);
        row.simbodyAdaptive = Seconds(
            [&] {
                adaptive.StepTo(kSpan);
                return true;
            },
            ok);
        row.simbodyAdaptiveSteps = adaptive.steps();
        SimbodyEngine adaptiveEarly(m, 1e-6, 0);
        adaptiveEarly.StepTo(kErrorTime);
        row.simbodyAdaptiveError = Gap(m, adaptiveEarly.Turned(), adaptiveEarly.Positions(), refAngles, refPositions);
    }

    // MuJoCo, RK4.
    {
        MujocoEngine mujoco(m, kStep);
        if (!mujoco.ok()) {
            row.note += "MuJoCo cannot hold it (" + mujoco.error() + ")";
            if (!m.freeLinks && m.closingLink < 0)
                row.note += "; longest chain it holds: " + std::to_string(LongestMujocoChain(row.links));
        } else {
            const auto steps = static_cast<long>(std::lround(kSpan / kStep));
            row.mujoco = Seconds(
                [&] {
                    for (long i = 0; i < steps; ++i)
                        mujoco.Step();
                    return true;
                },
                ok);
            MujocoEngine early(m, kStep);
            for (long i = 0; i < std::lround(kErrorTime / kStep); ++i)
                early.Step();
            row.mujocoError = Gap(m, early.Turned(), early.Positions(), refAngles, refPositions);
        }
    }
    return row;
}

void Print(const char* format, double v)
{
    if (std::isnan(v))
        std::printf("%10s ", "-");
    else
        std::printf(format, v);
}

// The fitted exponent p of t = a·N^p (least squares in logs) over the points with a time.
double Exponent(const std::vector<int>& sizes, const std::vector<double>& times)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (std::isnan(times[i]) || times[i] <= 0)
            continue;
        const double x = std::log(sizes[i]), y = std::log(times[i]);
        sx += x, sy += y, sxx += x * x, sxy += x * y, ++count;
    }
    return count >= 2 ? (count * sxy - sx * sy) / (count * sxx - sx * sx) : NAN;
}

// Time per fixed step of 1e-3 s of the hanging chains of N = 1, 10, 30, 100, 1000 links (or of the sizes
// given), recording off, in the three engines, and its exponent of growth with N. Ours is timed as the
// difference of two runs, 2S and S steps long, so that reading and preparing the model do not count. Every
// engine's time is the least of three runs: another process taking the core stretches a run but cannot shorten
// it, and a difference of two stretched runs can come out at any size.
int RunChains(std::vector<int> sizes)
{
    if (sizes.empty())
        sizes = {1, 10, 30, 100, 1000};
    constexpr int kRuns = 3;
    // The least of kRuns times of one run, each made by `run` (false: the run failed, and no time).
    auto least = [](const std::function<double(bool&)>& run, bool& ok) -> double {
        double best = std::numeric_limits<double>::infinity();
        for (int k = 0; k < kRuns; ++k) {
            const double t = run(ok);
            if (!ok)
                return NAN;
            best = std::min(best, t);
        }
        return best;
    };
    std::vector<double> ours, simbody, mujoco;
    std::vector<std::string> notes;
    for (int n : sizes) {
        std::fprintf(stderr, "chain N=%d\n", n);
        const Mechanism m = PendulumChain(n, 0.3, 0);
        const long steps = n >= 1000 ? 500 : n >= 100 ? 2000 : 10000;
        const double span = steps * kStep;
        bool ok = false;
        OurEngine engine;
        auto ourRun = [&](double length) {
            return [&, length](bool& done) {
                return Seconds([&] { return engine.Run(m, Command("constRK4", length, 1), false); }, done);
            };
        };
        const double single = least(ourRun(span), ok);
        const double twice = ok ? least(ourRun(2 * span), ok) : NAN;
        ours.push_back(ok ? (twice - single) / steps * 1e6 : NAN);
        std::string note = ok ? "" : "ours: " + engine.error() + "; ";
        simbody.push_back(least(
                              [&](bool& done) {
                                  SimbodyEngine fixed(m, 0, kStep);
                                  return Seconds(
                                      [&] {
                                          fixed.StepTo(span);
                                          return true;
                                      },
                                      done);
                              },
                              ok) /
                          steps * 1e6);
        if (MujocoEngine(m, kStep).ok()) {
            mujoco.push_back(least(
                                 [&](bool& done) {
                                     MujocoEngine peer(m, kStep);
                                     return Seconds(
                                         [&] {
                                             for (long i = 0; i < steps; ++i)
                                                 peer.Step();
                                             return true;
                                         },
                                         done);
                                 },
                                 ok) /
                             steps * 1e6);
        } else {
            mujoco.push_back(NAN);
            note += "MuJoCo cannot hold it (longest chain it holds: " + std::to_string(LongestMujocoChain(n)) + ")";
        }
        notes.push_back(note);
    }
    std::printf("Hanging chains, fixed step %g s, recording off (ours constRK4, Simbody RK-Merson fixed, MuJoCo "
                "RK4): time per step (us)\n",
                kStep);
    std::printf("%-10s %12s %12s %12s\n", "N", "ours", "simbody", "mujoco");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::printf("%-10d ", sizes[i]);
        Print("%12.2f ", ours[i]);
        Print("%12.2f ", simbody[i]);
        Print("%12.2f ", mujoco[i]);
        std::printf("%s\n", notes[i].c_str());
    }
    std::printf("%-10s ", "exponent");
    Print("%12.3f ", Exponent(sizes, ours));
    Print("%12.3f ", Exponent(sizes, simbody));
    Print("%12.3f ", Exponent(sizes, mujoco));
    std::printf("\n");
    return 0;
}

// Our chain of n links run `steps` fixed steps by constRK4: the final state of every atom to 17 digits (the
// first and last link in full) and a digest (FNV-1a) of the bits of all of them.
int RunChainState(int n, long steps)
{
    OurEngine engine;
    if (!engine.Run(PendulumChain(n, 0.3, 0), Command("constRK4", steps * kStep, 1), true) || engine.states.empty()) {
        std::printf("the run failed: %s\n", engine.error().c_str());
        return 1;
    }
    std::uint64_t digest = 14695981039346656037ull;
    const auto add = [&](double x) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        for (int k = 0; k < 8; ++k) {
            digest ^= (bits >> (8 * k)) & 0xff;
            digest *= 1099511628211ull;
        }
    };
    const auto& last = engine.states.back();
    for (const OurEngine::AtomState& a : last) {
        for (double x : a.position)
            add(x);
        for (double x : a.velocity)
            add(x);
        for (double x : a.spin)
            add(x);
        for (double x : a.rotation)
            add(x);
    }
    std::printf("chain N=%d after %ld steps (t = %.17g s)\n", n, steps, engine.times.back());
    for (std::size_t i : {std::size_t{0}, last.size() - 1}) {
        const OurEngine::AtomState& a = last[i];
        std::printf("link %zu: position %.17g %.17g %.17g, velocity %.17g %.17g %.17g, spin %.17g %.17g %.17g\n", i,
                    a.position[0], a.position[1], a.position[2], a.velocity[0], a.velocity[1], a.velocity[2], a.spin[0],
                    a.spin[1], a.spin[2]);
    }
    std::printf("digest %016llx\n", static_cast<unsigned long long>(digest));
    return 0;
}

}  // namespace

// An argument runs only the models whose names contain it (the table then leaves N alone).
int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--problems")
        return RunProblems(argc > 2 ? argv[2] : "");
    if (argc > 1 && std::string(argv[1]) == "--chains") {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i) {
            if (mekvora::bench::TakeSolverSettingOption(argv[i],
                                                        [&] { return std::string(i + 1 < argc ? argv[++i] : ""); }))
                continue;
            if (const int n = std::atoi(argv[i]); n > 0)
                sizes.push_back(n);
        }
        mekvora::bench::PrintSolverSettings(stdout);
        return RunChains(sizes);
    }
    if (argc > 2 && std::string(argv[1]) == "--chain-state")
        return RunChainState(std::atoi(argv[2]), argc > 3 ? std::atol(argv[3]) : 1000);
    if (argc > 1 && std::string(argv[1]) == "--linkages")
        return RunLinkages(argc > 2 ? argv[2] : "");
    if (argc > 2 && std::string(argv[1]) == "--governor-only")
        return RunGovernor(argv[2]);
    if (argc > 1 && std::string(argv[1]) == "--governor")
        return argc > 2 ? RunGovernorCommand(argv[2]) : RunGovernor();
    if (argc > 2 && std::string(argv[1]) == "--write-models")
        return WriteProblemModels(argv[2]) || WriteGovernorModel(argv[2]) || WriteLinkageModels(argv[2]);
    const std::string only = argc > 1 ? argv[1] : "";
    std::vector<std::pair<std::string, Mechanism>> cases;
    for (int n : {1, 10, 30, 100})
        cases.emplace_back("chain N=" + std::to_string(n), PendulumChain(n, 0.3, 0));
    cases.emplace_back("four-bar", FourBar());
    cases.emplace_back("springs N=10", SpringChain(10));

    std::vector<Row> rows;
    if (!only.empty()) {
        for (const auto& [name, m] : cases)
            if (name.find(only) != std::string::npos) {
                const Row r = Measure(name, m);
                std::printf(
                    "%s: ours %.4f s, Simbody %.4f s, MuJoCo %.4f s; adaptive ours %.4f s, Simbody %.4f s\n%s\n",
                    name.c_str(), r.ours, r.simbody, r.mujoco, r.oursAdaptive, r.simbodyAdaptive, r.note.c_str());
            }
        return 0;
    }
    for (const auto& [name, m] : cases) {
        std::fprintf(stderr, "running %s\n", name.c_str());
        rows.push_back(Measure(name, m));
    }

    std::printf("Fixed step %g s over %g s, recording off (ours constRK4, Simbody RK-Merson fixed, MuJoCo RK4)\n",
                kStep, kSpan);
    std::printf("%-14s %10s %10s %10s %10s %10s | error at %g s vs Simbody 1e-12: %9s %9s %9s\n", "model", "ours s",
                "simbody s", "mujoco s", "ours/sb", "ours/mj", kErrorTime, "ours", "simbody", "mujoco");
    for (const Row& r : rows) {
        std::printf("%-14s ", r.name.c_str());
        Print("%10.4f ", r.ours);
        Print("%10.4f ", r.simbody);
        Print("%10.4f ", r.mujoco);
        Print("%10.3f ", r.ours / r.simbody);
        Print("%10.3f ", r.ours / r.mujoco);
        std::printf("| %46s", "");
        Print("%9.2e ", r.oursError);
        Print("%9.2e ", r.simbodyError);
        Print("%9.2e ", r.mujocoError);
        std::printf("\n");
    }
    std::printf("\nAdaptive at 1e-6 over %g s (ours autoRKF5, Simbody RK-Merson)\n", kSpan);
    std::printf("%-14s %10s %10s %10s | %9s %9s %12s\n", "model", "ours s", "simbody s", "ours/sb", "err ours",
                "err sb", "sb steps");
    for (const Row& r : rows) {
        std::printf("%-14s ", r.name.c_str());
        Print("%10.4f ", r.oursAdaptive);
        Print("%10.4f ", r.simbodyAdaptive);
        Print("%10.3f ", r.oursAdaptive / r.simbodyAdaptive);
        std::printf("| ");
        Print("%9.2e ", r.oursAdaptiveError);
        Print("%9.2e ", r.simbodyAdaptiveError);
        std::printf("%12lld\n", r.simbodyAdaptiveSteps);
    }
    std::printf("\nErrors: joint angles in rad; the spring chain's centres in m.\n");
    for (const Row& r : rows)
        if (!r.note.empty())
            std::printf("%s: %s\n", r.name.c_str(), r.note.c_str());

    // Time per step against N over the pendulum chains: t = a·N^p fitted by least squares in logs.
    std::printf("\nTime per step against N (us), fitted exponent p of t = a*N^p over N = 1..100\n");
    std::printf("%-10s %12s %12s %12s\n", "N", "ours", "simbody", "mujoco");
    const double steps = kSpan / kStep;
    auto fit = [&](double Row::*field) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int count = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const double t = rows[i].*field;
            if (std::isnan(t) || t <= 0)
                continue;
            const double x = std::log(rows[i].links), y = std::log(t / steps);
            sx += x, sy += y, sxx += x * x, sxy += x * y, ++count;
        }
        return count >= 2 ? (count * sxy - sx * sy) / (count * sxx - sx * sx) : NAN;
    };
    for (std::size_t i = 0; i < 4; ++i) {
        std::printf("%-10d ", rows[i].links);
        Print("%12.3f ", rows[i].ours / steps * 1e6);
        Print("%12.3f ", rows[i].simbody / steps * 1e6);
        Print("%12.3f ", rows[i].mujoco / steps * 1e6);
        std::printf("\n");
    }
    std::printf("%-10s ", "exponent");
    Print("%12.3f ", fit(&Row::ours));
    Print("%12.3f ", fit(&Row::simbody));
    Print("%12.3f ", fit(&Row::mujoco));
    std::printf("\n");
    return 0;
}
