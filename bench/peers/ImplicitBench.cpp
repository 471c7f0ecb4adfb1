// The implicit methods on three standard problems, against the reference trajectories of
// ../shared/benchmarks/iftomm/ref: the parallelogram four-bar N = 2 (A02-N2: x, y, vx, vy of the first
// crank's tip every 0.05 s over 20 s), Andrews' squeezer (A03: the seven angles at 0.03 s) and the stiff
// flyball governor (A05: the sleeve's height every 0.01 s over 10 s). For each method and step (or
// tolerance) it prints the error, the wall time and the steps; the joints are taken as the batch form takes
// them for the method (force links for the implicit methods) unless --constraints is given.
//   build/bin/mekvora_implicit_bench [--ref <folder>] [--constraints] A02|A03|A05 <method> <h or tolerance> ...
// IB_SPAN=<s> shortens A02; IB_TRACE=<error> prints the frames whose error exceeds it (and every 20th).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peers/Linkages.h"
#include "tests/peers/PeerModels.h"

namespace {

using namespace peers;
using Clock = std::chrono::steady_clock;

std::string Num(double v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string P(double x, double y, double z)
{
    return "point(" + Num(x) + " [m], " + Num(y) + " [m], " + Num(z) + " [m])";
}

// Reference rows: time, then the components.
std::vector<std::vector<double>> ReadReference(const std::string& path)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::vector<double> row;
        double v = 0;
        while (s >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Component k of the reference at time t: the row itself on a grid point, else interpolated.
double ReferenceAt(const std::vector<std::vector<double>>& ref, double t, std::size_t k)
{
    const double dt = ref[1][0] - ref[0][0];
    const double first = ref[0][0];
    const double u = (t - first) / dt;
    const long i = std::lround(u);
    if (std::fabs(u - static_cast<double>(i)) < 1e-6 && i >= 0 && i < static_cast<long>(ref.size()))
        return ref[static_cast<std::size_t>(i)][k];
    // Eight-point Lagrange: the reference's own grid is coarse, its interpolation error well below 1e-6.
    constexpr long kPoints = 8;
    long j = static_cast<long>(std::floor(u)) - kPoints / 2 + 1;
    j = std::max(0L, std::min(j, static_cast<long>(ref.size()) - kPoints));
    double sum = 0;
    for (long a = j; a < j + kPoints; ++a) {
        double w = 1;
        for (long b = j; b < j + kPoints; ++b)
            if (b != a)
                w *= (u - static_cast<double>(b)) / static_cast<double>(a - b);
        sum += w * ref[static_cast<std::size_t>(a)][k];
    }
    return sum;
}

std::string FourBarsText(const std::string& command)
{
    std::string text = ModelText(FourBars(2), command);
    const std::string from = "parallel(down)";
    text.replace(text.find(from), from.size(), "parallel(down, g = 9.81 [m/s2])");
    return text;
}

std::string GovernorText(const std::string& command)
{
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double lever = 1 / (2 * std::sqrt(3.0));  // two point masses of half the rod give its inertia
    std::string t;
    t += "body base = body();\n";
    t += "point O = point(0 [m], 0 [m], 0 [m]);\n";
    t += "vector az = vector(0, 0, 1);\n";
    t += "body base < (O, az);\n";
    t += "body shaft = body();\n";
    t += "point cs = " + P(0, 0, 0.5) + ";\n";
    t += "node ns = node(cs, 0 [rad], 0 [rad], 0 [rad]);\n";
    t += "tensor ts = mainTensor(0.0250025 [kg m2], 0.0250025 [kg m2], 5e-6 [kg m2]);\n";
    t += "MIP ms = massNode(ns, 0.3 [kg], ts);\n";
    t += "point h1 = " + P(0.05, 0, 1) + ";\n";
    t += "point h2 = " + P(-0.05, 0, 1) + ";\n";
    t += "vector ay = vector(0, 1, 0);\n";
    t += "vector as = vector(0, 0, 1);\n";
    t += "body shaft < (cs, ns, ms, h1, h2, ay, as);\n";
    t += "body slider = body();\n";
    t += "point cv = " + P(0, 0, 0.5) + ";\n";
    t += "node nv = node(cv, 0 [rad], 0 [rad], 0 [rad]);\n";
    t += "tensor tv = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.005 [kg m2]);\n";
    t += "MIP mv = massNode(nv, 3 [kg], tv);\n";
    t += "point s1 = " + P(0.05, 0, 0.5) + ";\n";
    t += "point s2 = " + P(-0.05, 0, 0.5) + ";\n";
    t += "body slider < (cv, nv, mv, s1, s2);\n";
    for (int side : {1, -1}) {
        const std::string k = side > 0 ? "1" : "2";
        const double px = side * 0.05, pz = 1;
        const double ux = side * c, uz = -s;
        t += "body rod" + k + " = body();\n";
        t += "point m" + k + " = " + P(px + 0.5 * ux, 0, pz + 0.5 * uz) + ";\n";
        t += "point e" + k + " = " + P(px + ux, 0, pz + uz) + ";\n";
        t += "point ra" + k + " = " + P(px + (0.5 - lever) * ux, 0, pz + (0.5 - lever) * uz) + ";\n";
        t += "point rb" + k + " = " + P(px + (0.5 + lever) * ux, 0, pz + (0.5 + lever) * uz) + ";\n";
        t += "MIP ma" + k + " = massPoint(ra" + k + ", 0.15 [kg]);\n";
        t += "MIP mb" + k + " = massPoint(rb" + k + ", 0.15 [kg]);\n";
        t += "MIP me" + k + " = massPoint(e" + k + ", 5 [kg]);\n";
        // The rod's own turn about its axis (the point masses give it none).
        t += "node nr" + k + " = node(m" + k + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        t += "tensor tr" + k + " = mainTensor(5e-6 [kg m2], 5e-6 [kg m2], 5e-6 [kg m2]);\n";
        t += "MIP mr" + k + " = massNode(nr" + k + ", 1e-9 [kg], tr" + k + ");\n";
        t += "body rod" + k + " < (m" + k + ", e" + k + ", ra" + k + ", rb" + k + ", nr" + k + ", ma" + k + ", mb" + k +
             ", me" + k + ", mr" + k + ");\n";
    }
    t += "joint spin = rotational(base, shaft, O, az);\n";
    t += "joint slide = translational(shaft, slider, cv, as);\n";
    t += "joint hinge1 = rotational(shaft, rod1, h1, ay);\n";
    t += "joint hinge2 = rotational(shaft, rod2, h2, ay);\n";
    for (const char* k : {"1", "2"})
        t += std::string("force link") + k + " = spring(rod" + k + ", m" + k + ", slider, s" + k +
             ", 800000 [N/m], s0 = 0.5 [m], damp = 0.05 [s]);\n";
    t += "condition start = rotVelocity(base, az, shaft, " + Num(2 * M_PI) +
         " [rad/s], velComponents = oneComponent:);\n";
    t += "vector down = vector(0, 0, -1);\n";
    t += "gravity earth = parallel(down, g = 9.81 [m/s2]);\n";
    t += "set ground = base;\n";
    t += "command run = " + command + ";\n";
    return t;
}

struct Setting {
    std::string method;
    double h = 0;    // the step (the standard step of autoPARK)
    double tol = 0;  // autoPARK: the tolerances
};

std::string Command(const Setting& s, double span, double every)
{
    char text[300];
    if (s.method == "autoPARK")
        std::snprintf(text, sizeof text,
                      "autoPARK(%.17g [s], %.17g [s], 4, 1e-7 [s], %.17g [s], %.17g, %.17g, stepOut = 1)", span, s.h,
                      every, s.tol, s.tol);
    else {
        const long out = std::max(1L, std::lround(every / s.h));
        const bool split = s.method != "constRK4" && s.method != "implicitEULER";
        std::snprintf(text, sizeof text, "%s(%.17g [s], %.17g [s]%s, stepOut = %ld)", s.method.c_str(), span, s.h,
                      split ? ", 2" : "", out);
    }
    return text;
}

struct Result {
    bool ok = false;
    double error = NAN, seconds = NAN;
    long steps = 0;
    std::string message;
};

Result RunOne(const std::string& problem, const Setting& s, const std::string& refFolder, bool forceLinks)
{
    Result r;
    OurEngine engine;
    engine.forceLinks = forceLinks && s.method != "constRK4" && s.method != "autoRKF5";
    std::string text;
    std::vector<std::string> bodies;
    double span = 0, every = 0;
    if (problem == "A02") {
        span = std::getenv("IB_SPAN") ? std::atof(std::getenv("IB_SPAN")) : 20;
        every = 0.05;
        bodies = {"b0"};
    } else if (problem == "A05") {
        span = 10;
        every = 0.01;
        bodies = {"slider"};
    } else {
        span = 0.03;
        every = 0.03;
    }
    const std::string command = Command(s, span, every);
    Linkage squeezer;
    if (problem == "A02")
        text = FourBarsText(command);
    else if (problem == "A05")
        text = GovernorText(command);
    else {
        squeezer = AndrewsSqueezer();
        text = LinkageText(squeezer, command);
        bodies = LinkageBodyNames(squeezer);
    }
    const auto start = Clock::now();
    const bool ok = engine.RunText(text, bodies, true);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok || engine.times.empty() || std::fabs(engine.times.back() - span) > 1e-9) {
        r.message = (ok ? std::string("stopped early") : engine.error()) + " (last frame at " +
                    Num(engine.times.empty() ? 0 : engine.times.back()) + " s)";
        return r;
    }
    r.ok = true;
    r.steps = s.method == "autoPARK" ? static_cast<long>(engine.times.size()) - 1 : std::lround(span / s.h);
    double worst = 0;
    if (problem == "A03") {
        worst = SqueezerError(OurPoses(squeezer, engine, engine.states.size() - 1));
    } else if (problem == "A02") {
        const auto ref = ReadReference(refFolder + "/A02-N2.ref");
        const auto& first = engine.states.front()[0];
        // The tip's offset from the atom origin at the start, carried with the atom.
        const double d0[3] = {0 - first.position[0], 0 - first.position[1], 1 - first.position[2]};
        double local[3];
        for (int i = 0; i < 3; ++i)
            local[i] = first.rotation[0 + i] * d0[0] + first.rotation[3 + i] * d0[1] + first.rotation[6 + i] * d0[2];
        for (std::size_t f = 1; f < engine.states.size(); ++f) {
            const auto& a = engine.states[f][0];
            double d[3];
            for (int i = 0; i < 3; ++i)
                d[i] =
                    a.rotation[3 * i] * local[0] + a.rotation[3 * i + 1] * local[1] + a.rotation[3 * i + 2] * local[2];
            const double x = a.position[0] + d[0], z = a.position[2] + d[2];
            const double vx = a.velocity[0] + a.spin[1] * d[2] - a.spin[2] * d[1];
            const double vz = a.velocity[2] + a.spin[0] * d[1] - a.spin[1] * d[0];
            const double t = engine.times[f];
            if (t < ref.front()[0] - 1e-9)
                continue;
            const double got[4] = {x, z, vx, vz};
            double here = 0;
            for (std::size_t k = 0; k < 4; ++k)
                here = std::max(here, std::fabs(got[k] - ReferenceAt(ref, t, k + 1)));
            if (std::getenv("IB_TRACE") &&
                (f % 20 == 0 || here > 2 * worst || here > std::atof(std::getenv("IB_TRACE"))))
                std::printf("  t %.3f x %.6f z %.6f vx %.6f vz %.6f ref %.6f %.6f %.6f %.6f err %.3e\n", t, x, z, vx,
                            vz, ReferenceAt(ref, t, 1), ReferenceAt(ref, t, 2), ReferenceAt(ref, t, 3),
                            ReferenceAt(ref, t, 4), here);
            worst = std::max(worst, here);
        }
    } else {
        const auto ref = ReadReference(refFolder + "/A05.ref");
        const double z0 = engine.states.front()[0].position[2];
        for (std::size_t f = 1; f < engine.states.size(); ++f) {
            const double t = engine.times[f];
            if (t < ref.front()[0] - 1e-9)
                continue;
            worst = std::max(worst, std::fabs(0.5 + engine.states[f][0].position[2] - z0 - ReferenceAt(ref, t, 1)));
        }
    }
    r.error = worst;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string refFolder = "/work/shared/benchmarks/iftomm/ref";
    bool forceLinks = true;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ref" && i + 1 < argc)
            refFolder = argv[++i];
        else if (a == "--constraints")
            forceLinks = false;
        else
            rest.push_back(a);
    }
    if (!rest.empty() && rest[0] == "--print") {
        std::printf("%s", GovernorText("constRK4(10 [s], 1e-4 [s])").c_str());
        return 0;
    }
    if (rest.size() < 3) {
        std::fprintf(stderr, "usage: %s [--ref folder] [--constraints] A02|A03|A05 method h|tol ...\n", argv[0]);
        return 2;
    }
    std::printf("%-5s %-14s %-10s %-12s %-10s %-8s\n", "prob", "method", "h/tol", "error", "wall s", "steps");
    for (std::size_t i = 2; i < rest.size(); ++i) {
        Setting s;
        s.method = rest[1];
        const double v = std::atof(rest[i].c_str());
        if (s.method == "autoPARK") {
            s.h = 1e-3;
            s.tol = v;
        } else {
            s.h = v;
        }
        const Result r = RunOne(rest[0], s, refFolder, forceLinks);
        if (r.ok)
            std::printf("%-5s %-14s %-10g %-12.3e %-10.4f %-8ld\n", rest[0].c_str(), s.method.c_str(), v, r.error,
                        r.seconds, r.steps);
        else
            std::printf("%-5s %-14s %-10g failed (%.3f s): %s\n", rest[0].c_str(), s.method.c_str(), v, r.seconds,
                        r.message.c_str());
        std::fflush(stdout);
    }
    return 0;
}
