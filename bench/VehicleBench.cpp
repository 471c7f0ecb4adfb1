// A four-wheel vehicle driven at 5 m/s for 10 s (constant RK4 step of 1 ms): CPU milliseconds per step with
// MekvoraM1 tires (equivalent volume) on a micro-profile road of 2 cm bumps, against the same vehicle whose wheels
// are spring-dampers of the tire's stiffness carried along under the axles. The chassis (1,000 kg) heaves on a
// carrier that the drive moves along the road; each corner has a hub on a sliding suspension (spring and damper)
// and a wheel turning on it. MEKVORA_VEHICLE_SECONDS shortens the run (for a profiler); the final positions
// and velocities of the chassis and the wheels go to the standard error in full, so that a change of the
// results shows beside a change of the time. MEKVORA_VEHICLE_SECTORS sets the tires' sector count (500 by default):
// the tire's work grows with it. MEKVORA_VEHICLE_TRACE names a file that takes, at every recorded
// frame, the time and each of those bodies' height, velocity and angular velocity in full, for a comparison of
// whole runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "bench/BenchModels.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/language/dmsSymbolTF.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"

namespace {

constexpr double kStep = 0.001;

double EndTime()
{
    const char* text = std::getenv("MEKVORA_VEHICLE_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 10.0;
}

const double kEndTime = EndTime();

// The tires' sector count when MEKVORA_VEHICLE_SECTORS gives one (the key parameter of the tire geometry), else none.
std::string TireSectors()
{
    const char* text = std::getenv("MEKVORA_VEHICLE_SECTORS");
    const int sectors = text ? std::atoi(text) : 0;
    return sectors > 0 ? ", tireSect = " + std::to_string(sectors) : std::string();
}

// Keeps the position and velocities of the chassis and the wheels at the last recorded frame; prints them in full.
struct FinalState : RunServices {
    struct Body {
        const char* name;
        const Part* part;
        Vector3 position, velocity, angularVelocity;
    };
    std::vector<Body> bodies;
    std::FILE* trace = nullptr;
    void Watch(const dmsObjectStore& store)
    {
        bodies.clear();
        for (const char* name : {"chassis", "wheel0", "wheel1", "wheel2", "wheel3"})
            if (const auto* part = dynamic_cast<const Part*>(store.FindByName(name)))
                bodies.push_back({name, part, {}, {}, {}});
    }
    bool RecordFrame() override
    {
        for (Body& b : bodies)
            if (b.part->atom)
                b = {b.name, b.part, b.part->atom->position, b.part->atom->velocity, b.part->atom->angularVelocity};
        if (trace) {
            std::fprintf(trace, "%.17g", currentModelTime);
            for (const Body& b : bodies)
                std::fprintf(trace, " %.17g %.17g %.17g %.17g %.17g %.17g %.17g", b.position.z, b.velocity.x,
                             b.velocity.y, b.velocity.z, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z);
            std::fputc('\n', trace);
        }
        return true;
    }
    void Print(bool tires) const
    {
        for (const Body& b : bodies)
            std::fprintf(stderr, "%s %s p %.17g %.17g %.17g v %.17g %.17g %.17g w %.17g %.17g %.17g\n",
                         tires ? "tires" : "springs", b.name, b.position.x, b.position.y, b.position.z, b.velocity.x,
                         b.velocity.y, b.velocity.z, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z);
    }
};

std::string VehicleText(bool tires)
{
    std::ostringstream out;
    out << "body base \"ground\" = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\nnode N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\ntensor small = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
           "body carrier = body();\nnode nC = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mC = massNode(nC, 10 [kg], small);\n";
    const double corners[4][2] = {{1.3, 0.8}, {1.3, -0.8}, {-1.3, 0.8}, {-1.3, -0.8}};
    for (int i = 0; i < 4; ++i)
        out << "point g" << i << " = point(" << corners[i][0] << " [m], " << corners[i][1] << " [m], 0 [m]);\n";
    out << "body carrier < (nC, mC, g0, g1, g2, g3);\n"
           "joint drive = translational(base, carrier, O, ex);\n"
           "sensor x = bodyDisplacement(base, O, ex, carrier, O);\n"
           "function path(t[s]) = 5 [m/s] * #t;\nmotion go = ideal2(path, x, time);\n"
           "point cB = point(0 [m], 0 [m], 0.6 [m]);\nnode nB = node(cB, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor chassisI = mainTensor(400 [kg m2], 1500 [kg m2], 1600 [kg m2]);\n"
           "MIP mB = massNode(nB, 1000 [kg], chassisI);\n";
    for (int i = 0; i < 4; ++i)
        out << "point t" << i << " = point(" << corners[i][0] << " [m], " << corners[i][1] << " [m], 0.6 [m]);\n";
    out << "body chassis = body();\nbody chassis < (cB, nB, mB, t0, t1, t2, t3);\n"
           "joint heave = translational(carrier, chassis, cB, ez);\n"
           "function shock(v[m/s]) = 3000 [N s/m] * #v;\n"
           "tensor disc = mainTensor(0.6 [kg m2], 1.2 [kg m2], 0.6 [kg m2]);\n";
    if (tires)
        out << "function waves(x[m], y[m]) = 0.02 [m] * sin(1.5707963268 * #x / 1 [m]) * cos(0.7 * #y / 1 [m]);\n"
               "road R = microprofile(N, 60 [m], 2.4 [m], waves, Smax = 0.1 [m]);\n"
               "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]"
            << TireSectors()
            << ");\n"
               "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n";
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i);
        out << "body hub" << k << " = body();\nbody wheel" << k << " = body();\n"
            << "point w" << k << " = point(" << corners[i][0] << " [m], " << corners[i][1] << " [m], 0.285 [m]);\n"
            << "node nH" << k << " = node(w" << k << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "MIP mH" << k << " = massNode(nH" << k << ", 20 [kg], small);\n"
            << "node nW" << k << " = node(w" << k << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "MIP mW" << k << " = massNode(nW" << k << ", 15 [kg], disc);\n"
            << "body hub" << k << " < (w" << k << ", nH" << k << ", mH" << k << ");\n"
            << "body wheel" << k << " < (nW" << k << ", mW" << k << ");\n"
            << "joint susp" << k << " = translational(chassis, hub" << k << ", w" << k << ", ez);\n"
            << "joint spin" << k << " = rotational(hub" << k << ", wheel" << k << ", w" << k << ", ey);\n"
            << "force k" << k << " = spring(chassis, t" << k << ", hub" << k << ", w" << k
            << ", 40000 [N/m], F0 = -2700 [N]);\n"
            << "force d" << k << " = damper(chassis, t" << k << ", hub" << k << ", w" << k << ", shock);\n";
        if (tires)
            out << "force T" << k << " = tire(R, w" << k << ", ey, list(wheel" << k << "), P);\n";
        else
            out << "force T" << k << " = spring(carrier, g" << k << ", wheel" << k << ", w" << k
                << ", 200000 [N/m], F0 = -3000 [N]);\n"
                << "force D" << k << " = damper(carrier, g" << k << ", wheel" << k << ", w" << k << ", shock);\n";
    }
    out << "command run = constRK4(" << kEndTime << " [s], " << kStep << " [s]);\n"
        << "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    return out.str();
}

void RunVehicle(benchmark::State& state, bool tires)
{
    mekvora::bench::PrepareModelFamilies();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("mekvora_vehicle_" + std::to_string(getpid()) + ".txt");
    std::ofstream(file, std::ios::binary) << VehicleText(tires);
    double readSeconds = 0, runSeconds = 0;
    for (auto _ : state) {
        double start = mekvora::bench::ProcessCpuSeconds();
        std::unique_ptr<dmsObjectStore> store;
        try {
            store = mekvora::bench::ReadModelFile(file.string());
        } catch (const dmsErrorTF& e) {
            state.SkipWithError(("the vehicle was refused, code " + std::to_string(e.code)).c_str());
            break;
        }
        readSeconds = mekvora::bench::ProcessCpuSeconds() - start;
        currentModelTime = 0;
        FinalState final;
        final.Watch(*store);
        const char* tracePath = std::getenv("MEKVORA_VEHICLE_TRACE");
        if (tracePath && *tracePath)
            final.trace = std::fopen((std::string(tracePath) + (tires ? ".tires" : ".springs")).c_str(), "w");
        SetRunServices(&final);
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        start = mekvora::bench::ProcessCpuSeconds();
        const bool ran = run && store->FixModel() && run->Execute();
        runSeconds = mekvora::bench::ProcessCpuSeconds() - start;
        SetRunServices(nullptr);
        if (final.trace)
            std::fclose(final.trace);
        if (!ran) {
            state.SkipWithError("the vehicle did not run");
            break;
        }
        final.Print(tires);
        store->ReleaseModel();
        truncateMessages(0);
    }
    std::filesystem::remove(file);
    state.counters["read_s"] = readSeconds;
    state.counters["run_s"] = runSeconds;
    state.counters["ms_per_step"] = 1e3 * runSeconds / (kEndTime / kStep);
}

void BM_VehicleTiresMicroProfile(benchmark::State& state) { RunVehicle(state, true); }
void BM_VehicleSpringDamperWheels(benchmark::State& state) { RunVehicle(state, false); }

BENCHMARK(BM_VehicleTiresMicroProfile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VehicleSpringDamperWheels)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
