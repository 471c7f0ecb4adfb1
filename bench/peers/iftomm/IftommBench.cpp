// The IFToMM benchmark problems A01-A05 (the shared benchmark folder defines them and holds the
// reference trajectories) in our engine, Simbody and MuJoCo, in one process. Our models are the model
// files of this folder, run through the run driver as the batch form runs them, with every integration
// method of the model language; the peers' models are those of the shared folder's peer programs.
//
// For each engine and method: the cheapest setting whose error is within 1e-3 while the next tighter
// setting passes too; its error, the median wall time of several runs (one thread) and the steps.
// The error is the largest absolute difference over the output points and the components of the
// measured quantity against ref/<id>.ref. Fixed steps run over the grid 1e-2, 5e-3, 2e-3, 1e-3, ...,
// 1e-6 (loose to tight), tolerances and accuracies over 1e-1, 3e-2, 1e-2, ..., 1e-10 by decades with
// the neighbouring half-decade. A sweep stops when a run exceeds the run cap (60 s) or is predicted to,
// when the sweep exceeds its budget (150 s), or when the error has stalled above 1e-3 over four settings
// in a row. Every run is a child process, so a run that fails, hangs or crashes is recorded and the
// sweep goes on.
//
//   build/bin/mekvora_iftomm_bench [--only A01,A02-N2,...] [--engines ours,simbody,mujoco]
//       [--methods constRK4,CPodes,...] [--reps 5] [--run-cap 60] [--sweep-budget 150]
//       [--refdir DIR] [--models DIR] [--setting X] [--span S] [--relinearise-above X] [--no-projection]
// With --setting every method runs once at that step or tolerance, without a sweep; it prints the error to
// all its digits and a digest of the output values. --span ends every run at S s (a profile of part of a
// long run), the error taken over the outputs up to there. --relinearise-above and --no-projection change two
// of our engine's calculation settings (bench/peers/SolverSettingOptions.h).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/peers/iftomm/IftommOurs.h"
#include "bench/peers/SolverSettingOptions.h"
#include "bench/peers/iftomm/IftommPeers.h"
#include "tests/peers/PeerVectors.h"

namespace {

using namespace iftomm;

constexpr double kGoal = 1e-3;

struct Options {
    std::string refdir, models, only, engines = "ours,simbody,mujoco", methods;
    int reps = 5;
    double runCap = 60, sweepBudget = 150;
    double setting = 0;  // > 0: one run of every method at this step or tolerance, no sweep
    double maxStep = 0;  // > 0: the longest step of our automatic methods; else the output interval
    double span = 0;     // > 0: the runs end there (profiles of part of a long run); else the problem's span
};

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

bool Listed(const std::string& list, const std::string& name)
{
    if (list.empty())
        return true;
    for (const std::string& item : Split(list))
        if (item == name)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Geometry of the recorded bodies

using V3 = peers::Vec3;
using M3 = peers::Mat3;
using peers::Add;
using peers::Apply;
using peers::Cross;
using peers::Sub;
using peers::TimesTransposed;

// The place, velocity and acceleration of the body's material point that was at p0 at the start.
struct PointMotion {
    V3 p, v, a;
};
PointMotion Follow(const BodyState& now, const BodyState& start, const V3& p0)
{
    const V3 d = Apply(TimesTransposed(now.r, start.r), Sub(p0, start.p));
    PointMotion m;
    m.p = Add(now.p, d);
    m.v = Add(now.v, Cross(now.w, d));
    m.a = Add(Add(now.a, Cross(now.alpha, d)), Cross(now.w, Cross(now.w, d)));
    return m;
}

// The body's turn about z since the start, within ±π.
double TurnAboutZ(const BodyState& now, const BodyState& start)
{
    const M3 t = TimesTransposed(now.r, start.r);
    return std::atan2(t[3], t[0]);
}

// ---------------------------------------------------------------------------------------------------
// The problems

struct Problem {
    std::string id, file, quantity;
    double span = 0, outputInterval = 0;
    std::vector<double> times;
    Trajectory reference;
    OursProblem ours;
};

bool ReadReference(const std::string& path, std::vector<double>& times, Trajectory& values)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        double t = 0, v = 0;
        std::vector<double> row;
        ls >> t;
        while (ls >> v)
            row.push_back(v);
        times.push_back(t);
        values.push_back(row);
    }
    return !times.empty();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The quantity of a tracked point: its place (and velocity) components.
Extract PointQuantity(const V3& p0, std::vector<int> axes, bool withVelocity)
{
    return [p0, axes, withVelocity](const std::vector<BodyState>& now, const std::vector<BodyState>& start, Sample& s) {
        const PointMotion m = Follow(now[0], start[0], p0);
        s.q.clear();
        s.dq.clear();
        s.ddq.clear();
        for (int k : axes) {
            s.q.push_back(m.p[static_cast<std::size_t>(k)]);
            s.dq.push_back(m.v[static_cast<std::size_t>(k)]);
            s.ddq.push_back(m.a[static_cast<std::size_t>(k)]);
        }
        if (withVelocity)
            for (int k : axes) {
                s.q.push_back(m.v[static_cast<std::size_t>(k)]);
                s.dq.push_back(m.a[static_cast<std::size_t>(k)]);
                s.ddq.push_back(NAN);  // the jerk is not recorded: cubic between steps
            }
    };
}

// Andrews' squeezer: the seven test-set angles from the bodies' turns about z. Bodies in the order
// OF, FE, BDE, GE, AG, HE, AH; their absolute angles at the start follow from the start angles.
const double kSqueezerStart[7] = {-0.0617138900142764496358948458001, 0.0,
                                  0.455279819163070380255912382449,   0.222668390165885884674473185609,
                                  0.487364979543842550225598953530,   -0.222668390165885884674473185609,
                                  1.23054744454982119249735015568};

void SqueezerAngles(const std::vector<BodyState>& now, const std::vector<BodyState>& start, Sample& s)
{
    const double* q0 = kSqueezerStart;
    const double startAbsolute[7] = {q0[0], q0[0] + q0[1], q0[2], q0[4] + q0[3], q0[4], q0[6] + q0[5], q0[6]};
    double angle[7], rate[7], accel[7];
    for (std::size_t i = 0; i < 7; ++i) {
        angle[i] = startAbsolute[i] + TurnAboutZ(now[i], start[i]);
        rate[i] = now[i].w[2];
        accel[i] = now[i].alpha[2];
    }
    // β = K1, Θ = K2 − K1, γ = K3, Φ = K4 − K5, δ = K5, Ω = K6 − K7, ε = K7.
    const int plus[7] = {0, 1, 2, 3, 4, 5, 6}, minus[7] = {-1, 0, -1, 4, -1, 6, -1};
    s.q.assign(7, 0);
    s.dq.assign(7, 0);
    s.ddq.assign(7, 0);
    for (int k = 0; k < 7; ++k) {
        const int p = plus[k], m = minus[k];
        s.q[k] = angle[p] - (m >= 0 ? angle[m] : 0);
        s.dq[k] = rate[p] - (m >= 0 ? rate[m] : 0);
        s.ddq[k] = accel[p] - (m >= 0 ? accel[m] : 0);
    }
}

// Steps between two frames of a run on the fixed grid of its step (constRK4): the output times' whole multiple
// of the step where every output time is one (a frame then falls on each of them, as the peers' runs read
// their states only there), else 1 (every step a frame: the outputs between steps are interpolated and angles
// followed step by step). The multistep methods start on smaller steps, off that grid.
long long OutputEvery(const Problem& p, double h)
{
    if (!p.ours.angles.empty() || p.times.empty() || !(h > 0))
        return 1;
    const double k = std::round(p.outputInterval / h);
    if (k < 2 || std::abs(k * h - p.outputInterval) > 1e-9 * p.outputInterval)
        return 1;
    for (double t : p.times) {
        const double frames = t / (k * h);
        if (std::abs(frames - std::round(frames)) > 1e-9 * std::max(1.0, frames))
            return 1;
    }
    return static_cast<long long>(k);
}

std::vector<Problem> Problems(const Options& o)
{
    std::vector<Problem> out;
    auto add = [&](const std::string& id, const std::string& quantity, double span, double interval,
                   std::vector<std::string> bodies, Extract extract, std::vector<bool> angles) {
        if (!Listed(o.only, id))
            return;
        Problem p;
        p.id = id;
        p.file = o.models + "/" + id + ".mlr";
        p.quantity = quantity;
        p.span = span;
        p.outputInterval = interval;
        if (!ReadReference(o.refdir + "/" + id + ".ref", p.times, p.reference)) {
            std::fprintf(stderr, "%s: no reference in %s\n", id.c_str(), o.refdir.c_str());
            return;
        }
        if (o.span > 0 && o.span < span) {
            // The outputs and the reference up to the shortened end.
            std::size_t kept = 0;
            while (kept < p.times.size() && p.times[kept] <= o.span * (1 + 1e-12))
                ++kept;
            p.times.resize(kept);
            p.reference.resize(kept);
            p.span = o.span;
        }
        p.ours.text = ReadText(p.file);
        if (p.ours.text.empty()) {
            std::fprintf(stderr, "%s: no model %s\n", id.c_str(), p.file.c_str());
            return;
        }
        p.ours.bodies = std::move(bodies);
        p.ours.extract = std::move(extract);
        p.ours.angles = std::move(angles);
        p.ours.times = p.times;
        out.push_back(std::move(p));
    };
    add("A01", "x, y of P1 (m)", 2000, 0.5, {"link"}, PointQuantity({1, 0, 0}, {0, 1}, false), {});
    for (int n : {2, 10, 40})
        add("A02-N" + std::to_string(n), "x, y, vx, vy of B0 (m, m/s)", 20, 0.05, {"crank0"},
            PointQuantity({0, 1, 0}, {0, 1}, true), {});
    add("A03", "the seven angles at 0.03 s (rad)", 0.03, 0.03, {"OF", "FE", "BDE", "GE", "AG", "HE", "AH"},
        SqueezerAngles, std::vector<bool>(7, true));
    add("A04", "x, y, z of P3 (m)", 10, 0.01, {"rod4"}, PointQuantity({1, -1, 1}, {0, 1, 2}, false), {});
    add("A05", "slider height s (m)", 10, 0.01, {"slider"}, PointQuantity({0, 0, 0.5}, {2}, false), {});
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Runs in child processes

void WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::string Pack(const Outcome& o)
{
    std::string b;
    auto put = [&b](const void* p, std::size_t n) { b.append(static_cast<const char*>(p), n); };
    const std::int64_t ok = o.ok, steps = o.steps, length = static_cast<std::int64_t>(o.error.size()),
                       rows = static_cast<std::int64_t>(o.y.size());
    put(&ok, 8);
    put(&o.wall, 8);
    put(&steps, 8);
    put(&length, 8);
    put(o.error.data(), o.error.size());
    put(&rows, 8);
    for (const auto& row : o.y) {
        const std::int64_t cols = static_cast<std::int64_t>(row.size());
        put(&cols, 8);
        put(row.data(), row.size() * sizeof(double));
    }
    return b;
}

bool Unpack(const std::string& b, Outcome& o)
{
    std::size_t at = 0;
    auto get = [&](void* p, std::size_t n) {
        if (at + n > b.size())
            return false;
        std::memcpy(p, b.data() + at, n);
        at += n;
        return true;
    };
    std::int64_t ok = 0, steps = 0, length = 0, rows = 0;
    if (!get(&ok, 8) || !get(&o.wall, 8) || !get(&steps, 8) || !get(&length, 8) || length < 0)
        return false;
    o.error.assign(static_cast<std::size_t>(length), ' ');
    if (!get(o.error.data(), static_cast<std::size_t>(length)) || !get(&rows, 8))
        return false;
    o.ok = ok != 0;
    o.steps = steps;
    o.y.clear();
    for (std::int64_t i = 0; i < rows; ++i) {
        std::int64_t cols = 0;
        if (!get(&cols, 8) || cols < 0)
            return false;
        std::vector<double> row(static_cast<std::size_t>(cols));
        if (!get(row.data(), row.size() * sizeof(double)))
            return false;
        o.y.push_back(std::move(row));
    }
    return true;
}

// The work in a child process, killed when it outlives the cap by half a minute (a run checks its own
// cap only between steps).
Outcome Isolated(const std::function<Outcome()>& work, double cap)
{
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0)
        return work();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return work();
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string b = Pack(work());
        WriteAll(fds[1], b.data(), b.size());
        close(fds[1]);
        std::fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    std::string b;
    char chunk[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap + 30);
    bool killed = false;
    for (;;) {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        b.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    if (killed) {
        o.error = "killed at the cap";
        o.wall = cap + 30;
    } else if (WIFSIGNALED(status)) {
        o.error = std::string("crashed (") + strsignal(WTERMSIG(status)) + ")";
    } else if (!Unpack(b, o)) {
        o = {};
        o.error = "the run gave no result";
    }
    return o;
}

// FNV-1a over the bits of every value of the trajectory, in order.
std::uint64_t Digest(const Trajectory& y)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const std::vector<double>& row : y)
        for (const double v : row) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            for (int k = 0; k < 8; ++k)
                h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
        }
    return h;
}

double MaxError(const Trajectory& a, const Trajectory& b)
{
    if (a.size() != b.size())
        return INFINITY;
    double e = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return INFINITY;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            e = std::max(e, std::fabs(a[i][k] - b[i][k]));
    }
    return std::isfinite(e) ? e : INFINITY;
}

// ---------------------------------------------------------------------------------------------------
// Sweeps

struct Method {
    std::string engine, name;
    bool steps = true;  // a fixed step over the step grid; else a tolerance over the tolerance grid
    bool stallStops = true;
    std::function<Outcome(double setting, double cap)> run;
};

struct Row {
    std::string problem, engine, method, setting, note;
    bool found = false;
    double error = NAN, wall = NAN;
    long long steps = 0;
    std::vector<double> walls;
};

std::string Format(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.0e", v);
    return b;
}

struct Tried {
    double error = INFINITY;
    double wall = 0;
    std::string failure;
};

Row Sweep(const Problem& p, const Method& m, const Options& o)
{
    Row row;
    row.problem = p.id;
    row.engine = m.engine;
    row.method = m.name;
    const std::vector<double> grid =
        m.steps ? std::vector<double>{1e-2, 5e-3, 2e-3, 1e-3, 5e-4, 2e-4, 1e-4, 5e-5, 2e-5, 1e-5, 5e-6, 2e-6, 1e-6}
                : std::vector<double>{1e-1, 3e-2, 1e-2, 3e-3, 1e-3, 3e-4, 1e-4, 3e-5,  1e-5, 3e-6,
                                      1e-6, 3e-7, 1e-7, 3e-8, 1e-8, 3e-9, 1e-9, 3e-10, 1e-10};
    const std::size_t n = grid.size();
    std::vector<Tried> tried(n);
    std::vector<bool> done(n, false);
    double spent = 0;
    bool stop = false;
    std::string why;
    std::fprintf(stderr, "  %s %s:", m.engine.c_str(), m.name.c_str());
    auto run = [&](std::size_t g) {
        if (done[g] || stop)
            return done[g] && tried[g].error <= kGoal;
        const Outcome r = Isolated([&] { return m.run(grid[g], o.runCap); }, o.runCap);
        done[g] = true;
        tried[g].wall = r.wall;
        tried[g].error = r.ok ? MaxError(r.y, p.reference) : INFINITY;
        tried[g].failure = r.ok ? "" : r.error;
        spent += r.wall;
        if (r.ok)
            std::fprintf(stderr, " %s:%.1e(%.2fs)", Format(grid[g]).c_str(), tried[g].error, r.wall);
        else
            std::fprintf(stderr, " %s:[%s](%.2fs)", Format(grid[g]).c_str(), r.error.c_str(), r.wall);
        if (r.wall > o.runCap || spent > o.sweepBudget) {
            stop = true;
            why = r.wall > o.runCap ? "run cap" : "sweep budget";
        }
        return tried[g].error <= kGoal;
    };
    int chosen = -1;
    bool unconfirmed = false;
    if (m.steps) {
        for (std::size_t g = 0; g < n && !stop; ++g) {
            if (g > 0 && tried[g - 1].wall > 0) {
                const double predicted = tried[g - 1].wall * grid[g - 1] / grid[g];
                if (predicted > o.runCap || spent + predicted > o.sweepBudget) {
                    why = predicted > o.runCap ? "next run over the cap" : "sweep budget";
                    if (tried[g - 1].error <= kGoal) {
                        chosen = static_cast<int>(g) - 1;
                        unconfirmed = true;
                    }
                    break;
                }
            }
            const bool passed = run(g);
            if (passed && g > 0 && tried[g - 1].error <= kGoal) {
                chosen = static_cast<int>(g) - 1;
                break;
            }
            if (passed && stop) {
                chosen = static_cast<int>(g);
                unconfirmed = true;
            }
            if (m.stallStops && g >= 3) {
                double lo = INFINITY, hi = 0;
                for (std::size_t k = g - 3; k <= g; ++k)
                    lo = std::min(lo, tried[k].error), hi = std::max(hi, tried[k].error);
                if (lo > kGoal && std::isfinite(hi) && hi < 1.5 * lo) {
                    why = "error stalls";
                    break;
                }
            }
        }
    } else {
        // By decades from loose to tight; at the first passing decade the half-decade looser setting, else
        // the half-decade tighter one, must pass too.
        for (std::size_t g = 0; g < n && !stop; g += 2) {
            if (!run(g))
                continue;
            if (g > 0 && run(g - 1)) {
                chosen = static_cast<int>(g) - 1;
                break;
            }
            if (g + 1 < n && run(g + 1)) {
                chosen = static_cast<int>(g);
                break;
            }
            if (stop) {
                chosen = static_cast<int>(g);
                unconfirmed = true;
            }
        }
    }
    std::fprintf(stderr, "%s\n", why.empty() ? "" : (" (" + why + ")").c_str());
    if (chosen < 0) {
        std::size_t best = 0;
        for (std::size_t g = 0; g < n; ++g)
            if (done[g] && (!done[best] || tried[g].error < tried[best].error))
                best = g;
        char note[1000];
        if (done[best] && std::isfinite(tried[best].error))
            std::snprintf(note, sizeof note, "1e-3 not reached (best %.1e at %s; %s)", tried[best].error,
                          Format(grid[best]).c_str(), why.empty() ? "grid ends" : why.c_str());
        else
            std::snprintf(note, sizeof note, "no run passed (%s%s%s)", done[0] ? tried[0].failure.c_str() : "",
                          why.empty() ? "" : "; ", why.c_str());
        row.note = note;
        return row;
    }
    row.found = true;
    row.setting = std::string(m.steps                 ? "h="
                              : m.engine == "Simbody" ? "acc="
                                                      : "tol=") +
                  Format(grid[static_cast<std::size_t>(chosen)]) + (unconfirmed ? " (tighter not run)" : "");
    Outcome last;
    for (int k = 0; k < o.reps; ++k) {
        last = Isolated([&] { return m.run(grid[static_cast<std::size_t>(chosen)], 1e30); }, 1e6);
        row.walls.push_back(last.wall);
    }
    std::vector<double> sorted = row.walls;
    std::sort(sorted.begin(), sorted.end());
    row.wall = sorted[sorted.size() / 2];
    row.error = last.ok ? MaxError(last.y, p.reference) : INFINITY;
    row.steps = last.steps;
    if (!last.ok)
        row.note = last.error;
    return row;
}

std::vector<Method> Methods(const Problem& p, const Options& o)
{
    std::vector<Method> out;
    const std::vector<std::string> engines = Split(o.engines);
    auto wanted = [&](const std::string& engine, const std::string& name) {
        return std::find(engines.begin(), engines.end(), engine) != engines.end() &&
               (o.methods.empty() || Listed(o.methods, name));
    };
    const double first = std::min(1e-3, p.outputInterval);
    const double longest = o.maxStep > 0 ? o.maxStep : p.outputInterval;
    // Ours: the fixed-step methods over the step grid, the automatic ones over the tolerance grid.
    struct Ours {
        const char* name;
        bool split, automatic;
    };
    const Ours ours[] = {{"constRK4", false, false},      {"autoRKF5", false, true},  {"explicitEULER", false, false},
                         {"implicitEULER", false, false}, {"constGear", true, false}, {"constPARK", true, false},
                         {"autoPARK", true, true}};
    for (const Ours& m : ours) {
        if (!wanted("ours", m.name))
            continue;
        const std::string name = m.name;
        const bool split = m.split, automatic = m.automatic;
        const Problem* problem = &p;
        out.push_back(
            {"ours", name, !automatic, true, [problem, name, split, automatic, first, longest](double s, double cap) {
                 char command[300];
                 if (!automatic) {
                     const long long every = name == "constRK4" ? OutputEvery(*problem, s) : 1;
                     std::snprintf(command, sizeof command, "%s(%.17g [s], %.17g [s]%s, stepOut = %lld)", name.c_str(),
                                   problem->span, s, split ? ", 4" : "", every);
                     return RunOurs(problem->ours, command, cap, every);
                 }
                 std::snprintf(command, sizeof command,
                               "%s(%.17g [s], %.17g [s]%s, 1e-7 [s], %.17g [s], %.17g, %.17g, "
                               "stepOut = 1)",
                               name.c_str(), problem->span, first, split ? ", 4" : "", longest, s, s);
                 return RunOurs(problem->ours, command, cap);
             }});
    }
    const std::string id = p.id;
    const std::vector<double> times = p.times;
    for (const char* integrator : {"RKM", "CPodes"})
        if (wanted("simbody", integrator)) {
            const std::string name = integrator;
            out.push_back(
                {"Simbody", name + (id.rfind("A02", 0) == 0 ? " +projEvery" : ""), false, false,
                 [id, name, times](double acc, double cap) { return RunSimbody(id, name, acc, times, cap); }});
        }
    struct Variant {
        const char* name;
        bool implicit;
        MujocoEquality eq;
        const char* label;
    };
    std::vector<Variant> variants = {{"RK4", false, MujocoEquality::Default, ""},
                                     {"implicit", true, MujocoEquality::Default, ""}};
    const bool equality = MujocoHasEquality(id);
    if (equality)
        variants = {{"RK4", false, MujocoEquality::Default, " eq=default"},
                    {"RK4", false, MujocoEquality::TwiceStep, " eq=2h"},
                    {"RK4", false, MujocoEquality::HalfStepUnsafe, " eq=h/2,refsafe-off"},
                    {"implicit", true, MujocoEquality::Default, " eq=default"},
                    {"implicit", true, MujocoEquality::TwiceStep, " eq=2h"}};
    for (const Variant& v : variants)
        if (wanted("mujoco", v.name)) {
            const bool implicit = v.implicit;
            const MujocoEquality eq = v.eq;
            // With its soft default equality settings the error stalls at the compliance, whatever the step.
            out.push_back({"MuJoCo", std::string(v.name) + v.label, true, eq == MujocoEquality::Default && equality,
                           [id, implicit, eq, times](double h, double cap) {
                               return RunMujoco(id, implicit, eq, h, times, cap);
                           }});
        }
    return out;
}

void PrintRow(const Row& r, std::FILE* f)
{
    if (!r.found) {
        std::fprintf(f, "| %s | %s | %s: %s | - | - | - |\n", r.problem.c_str(), r.engine.c_str(), r.method.c_str(),
                     r.note.c_str());
        return;
    }
    std::fprintf(f, "| %s | %s | %s %s%s | %.2e | %.4f | %lld |\n", r.problem.c_str(), r.engine.c_str(),
                 r.method.c_str(), r.setting.c_str(), r.note.empty() ? "" : (" [" + r.note + "]").c_str(), r.error,
                 r.wall, r.steps);
}

std::string SourceFolder() { return MEKVORA_SOURCE_DIR; }

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    o.models = SourceFolder() + "/bench/peers/iftomm";
    for (const char* candidate : {"/../shared/benchmarks/iftomm/ref", "/../../shared/benchmarks/iftomm/ref"})
        if (std::ifstream(SourceFolder() + candidate + "/A01.ref")) {
            o.refdir = SourceFolder() + candidate;
            break;
        }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--only")
            o.only = value();
        else if (a == "--engines")
            o.engines = value();
        else if (a == "--methods")
            o.methods = value();
        else if (a == "--reps")
            o.reps = std::max(1, std::atoi(value().c_str()));
        else if (a == "--run-cap")
            o.runCap = std::atof(value().c_str());
        else if (a == "--sweep-budget")
            o.sweepBudget = std::atof(value().c_str());
        else if (a == "--refdir")
            o.refdir = value();
        else if (a == "--models")
            o.models = value();
        else if (a == "--setting")
            o.setting = std::atof(value().c_str());
        else if (a == "--span")
            o.span = std::atof(value().c_str());
        else if (a == "--max-step")
            o.maxStep = std::atof(value().c_str());
        else if (mekvora::bench::TakeSolverSettingOption(a, value))
            continue;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (o.refdir.empty()) {
        std::fprintf(stderr, "no reference folder: give --refdir\n");
        return 2;
    }
    std::printf("IFToMM problems against %s: cheapest setting within %g whose next tighter setting passes too;\n"
                "wall time the median of %d runs; run cap %g s, sweep budget %g s\n\n",
                o.refdir.c_str(), kGoal, o.reps, o.runCap, o.sweepBudget);
    mekvora::bench::PrintSolverSettings(stdout);
    std::vector<Row> rows;
    for (const Problem& p : Problems(o)) {
        std::fprintf(stderr, "== %s: %s, %g s, %zu output points\n", p.id.c_str(), p.quantity.c_str(), p.span,
                     p.times.size());
        for (const Method& m : Methods(p, o)) {
            if (o.setting > 0) {
                const Outcome r = Isolated([&] { return m.run(o.setting, o.runCap); }, o.runCap);
                // The error to all its digits and a digest of every output value's bits: two builds that
                // should compute the same run show whether they do.
                std::printf("%s %s %s at %g: %s error %.16e, %.4f s, %lld steps, digest %016llx\n", p.id.c_str(),
                            m.engine.c_str(), m.name.c_str(), o.setting, r.ok ? "" : (r.error + ";").c_str(),
                            r.ok ? MaxError(r.y, p.reference) : NAN, r.wall, r.steps,
                            static_cast<unsigned long long>(Digest(r.y)));
                continue;
            }
            rows.push_back(Sweep(p, m, o));
            PrintRow(rows.back(), stderr);
        }
    }
    std::printf("| problem | engine | integrator/setting | error vs reference | wall s (median) | steps |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        PrintRow(r, stdout);
    std::printf("\nWall times of every row:\n");
    for (const Row& r : rows)
        if (r.found) {
            std::printf("%s %s %s %s:", r.problem.c_str(), r.engine.c_str(), r.method.c_str(), r.setting.c_str());
            for (double w : r.walls)
                std::printf(" %.4f", w);
            std::printf("\n");
        }
    return 0;
}
