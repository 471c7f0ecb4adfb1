// Cost of flexible bodies. Reading files: MB/s of a modal neutral file (big-endian, converted value by value)
// and of MFB files in both precisions (double-precision tables are mapped, not copied), for bodies of 1k,
// 10k and 100k nodes with 16 modes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/BenchModels.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/files/MFBWriter.h"
#include "tests/flexbody/files/FlexFileFixture.h"

namespace {

constexpr int kModes = 16;

std::filesystem::path BenchFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("mekvora-flexbench-" + std::to_string(::getpid()) + "-" + name);
}

flexfixture::MnfFile Body(int nodes)
{
    flexfixture::MnfFile f;
    for (int j = 0; j < nodes; ++j)
        f.nodes.push_back({j + 1, 0.01 * j, 0.001 * (j % 7), 0});
    f.mass = nodes;
    f.inertia[0] = f.inertia[4] = f.inertia[8] = 1;
    for (int i = 0; i < kModes; ++i) {
        f.frequencies.push_back(10.0 * (i + 1));
        std::vector<double> shape(6 * static_cast<std::size_t>(nodes));
        for (std::size_t k = 0; k < shape.size(); ++k)
            shape[k] = 1e-3 * static_cast<double>((k * 7 + static_cast<std::size_t>(i)) % 101) + 1e-6;
        f.shapes.push_back(std::move(shape));
    }
    f.masses.assign(static_cast<std::size_t>(nodes), 1.0);
    for (int j = 0; j < nodes; ++j)
        f.inertiaRecords.push_back({j + 1, 1e-4});
    f.faces = {{0, 1, 2}};
    f.interfaceNodes = {0};
    return f;
}

void ReadFile(benchmark::State& state, const std::filesystem::path& file)
{
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
    for (auto _ : state) {
        AtomFlexData record;
        FlexFileReader reader;
        if (!reader.Read(record, file, 3))
            state.SkipWithError(reader.error.c_str());
        benchmark::DoNotOptimize(record.modeShapes.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::filesystem::remove(file);
}

void BM_ReadModalNeutralFile(benchmark::State& state)
{
    const std::filesystem::path file = BenchFile("body.mnf");
    std::ofstream(file, std::ios::binary) << Body(static_cast<int>(state.range(0))).Write();
    ReadFile(state, file);
}
BENCHMARK(BM_ReadModalNeutralFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadMfbFile(benchmark::State& state)
{
    const std::filesystem::path source = BenchFile("source.mnf");
    std::ofstream(source, std::ios::binary) << Body(static_cast<int>(state.range(0))).Write();
    AtomFlexData record;
    FlexFileReader reader;
    if (!reader.Read(record, source, 1)) {
        state.SkipWithError(reader.error.c_str());
        return;
    }
    std::filesystem::remove(source);
    const std::filesystem::path file = BenchFile("body.mfb");
    Mekvora::FlexBody::WriteMFBFile(record, file, static_cast<int>(state.range(1)));
    ReadFile(state, file);
}
BENCHMARK(BM_ReadMfbFile)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"nodes", "double"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ---- time per step of a run ----
// The cantilever of the flexible-body tests (21 nodes, four modes, welded to the ground at its root, a tip
// force) under constant-step RK4 and Gear, against the same body run rigid (the same mass, no modes). The
// counter "us_per_step" is the CPU time of one integration step.

#include <omp.h>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/Unit.h"
#include "flexbody/ModalInvariants.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/files/FlexBlockNames.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// A beam of n equal lumped masses along x with K bending shapes w_k(x) = sin((k + 1/2) pi x / L) at 8 (k + 1) Hz:
// enough for the cost of a step, which does not depend on the shapes' accuracy (the frequencies stay low enough
// for the RK4 step of 0.1 ms at 64 modes).
AtomFlexData BenchBeam(int nodes, int modes = 4)
{
    AtomFlexData d;
    d.nodeCount = nodes;
    for (int i = 0; i < nodes; ++i) {
        d.nodeIds.push_back(i + 1);
        d.nodeCoordinates.push_back({static_cast<double>(i) / (nodes - 1), 0, 0});
    }
    d.nodalMasses.assign(static_cast<std::size_t>(nodes), 0.785 / nodes);
    d.nodalInertiaRadii.assign(static_cast<std::size_t>(nodes), 0.004);
    d.modeCount = d.selectedModeCount = modes;
    for (int k = 0; k < modes; ++k) {
        d.frequencies.push_back(8.0 * (k + 1));
        d.selectedModes.push_back(k);
    }
    for (int k = 0; k < modes; ++k)
        for (int i = 0; i < nodes; ++i) {
            const double x = static_cast<double>(i) / (nodes - 1), w = (k + 0.5) * std::numbers::pi;
            d.modeShapeStorage.push_back(Vector6{{0, 0, std::sin(w * x), 0, -w * std::cos(w * x), 0}});
        }
    d.UseOwnedModeShapes();
    d.mass = d.sourceMass = 0.785;
    d.centerOfMass = {0.5, 0, 0};
    d.interfaceNodeCount = 2;
    d.interfaceNodeIndices = {0, nodes - 1};
    for (int id : {3, 5, 6, 7, 8, 9, 11})
        d.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
    return d;
}

// updateMode: the mass model of the template (0 constant, 1 linear, 2 quadratic in the modal coordinates); the
// run's 1000 steps of 0.1 ms by RK4, or by Gear where `gear`.
void RunCantilever(benchmark::State& state, bool rigid, int nodes, int modes, int updateMode, bool gear = false)
{
    mekvora::bench::PrepareModelFamilies();
    const auto file = BenchFile("beam-" + std::to_string(nodes) + "-" + std::to_string(modes) + ".mfb");
    AtomFlexData d = BenchBeam(nodes, modes);
    if (!Mekvora::FlexBody::WriteMFBFile(d, file, 1)) {
        state.SkipWithError("cannot write the body");
        return;
    }
    const std::string tip = "ID_" + std::to_string(nodes);
    static const char* const massModels[] = {"constantMass:", "linearMass:", "quadraticMass:"};
    const std::string text = "template T = FEModel(\"" + file.string() + "\", massModel = " + massModels[updateMode] +
                             ");\npoint P0 = point(0 [m], 0 [m], 0 [m]);\n"
                             "node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "flexBody B = flexBody(T, N0" +
                             std::string(rigid ? ", flexibility = rigid:" : "") +
                             ");\nbody G = body();\nset ground = G;\njoint J = rigid(list(G, B.ID_1));\n"
                             "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                             "sensor load = 1 [N];\nforce F = force(B." +
                             tip + ", tip, down, load, list());\ncommand run = " +
                             (gear ? "constGear(0.1 [s], 0.0001 [s], 2)" : "constRK4(0.1 [s], 0.0001 [s])") + ";\n";
    constexpr double kSteps = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = mekvora::bench::ReadModelText(text);
        currentModelTime = 0;
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        if (!run || !store->FixModel()) {
            state.SkipWithError("the model does not fix");
            return;
        }
        state.ResumeTiming();
        const double start = mekvora::bench::ThreadCpuSeconds();
        const bool ran = run->Execute();
        const double seconds = mekvora::bench::ThreadCpuSeconds() - start;
        state.PauseTiming();
        store->ReleaseModel();
        store.reset();
        state.ResumeTiming();
        if (!ran) {
            state.SkipWithError("the run failed");
            return;
        }
        state.counters["us_per_step"] = 1e6 * seconds / kSteps;
    }
    std::filesystem::remove(file);
}

// Arguments: nodes, modes, update mode.
void BM_CantileverStep(benchmark::State& state)
{
    RunCantilever(state, false, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(2)));
}
void BM_RigidBodyStep(benchmark::State& state) { RunCantilever(state, true, static_cast<int>(state.range(0)), 4, 0); }
// Arguments: nodes, modes; Gear's step, constant mass.
void BM_CantileverGearStep(benchmark::State& state)
{
    RunCantilever(state, false, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0, true);
}

// The invariants of a body of 10k nodes and 16 modes from its nodal data, on 1 and 4 threads.
void BM_ModalInvariants(benchmark::State& state)
{
    const AtomFlexData beam = BenchBeam(10000, 16);
    const int before = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        AtomFlexData d = beam;
        d.UseOwnedModeShapes();
        state.ResumeTiming();
        Mekvora::FlexBody::ComputeModalInvariants(d);
        benchmark::DoNotOptimize(d);
    }
    omp_set_num_threads(before);
}

}  // namespace

BENCHMARK(BM_CantileverStep)
    ->ArgNames({"nodes", "modes", "update"})
    ->Args({21, 4, 0})
    ->Args({1000, 4, 0})
    ->Args({10000, 4, 0})
    ->Args({100000, 4, 0})
    ->Args({1000, 16, 0})
    ->Args({1000, 64, 0})
    ->Args({1000, 16, 1})
    ->Args({1000, 16, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CantileverGearStep)
    ->ArgNames({"nodes", "modes"})
    ->Args({21, 4})
    ->Args({1000, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ModalInvariants)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidBodyStep)->Arg(21)->Unit(benchmark::kMillisecond)->Iterations(3);
