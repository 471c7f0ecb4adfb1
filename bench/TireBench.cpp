// One MekvoraM1 tire rolling at 1 m/s, 20 mm deep: CPU time per force evaluation with the one-point contact on a
// plane road and with the equivalent volume (500 sectors x 11 segments) on a plane, a micro-profile road (10 x 2 m
// of bumps), a surface road and an OpenCRG road of the same bumps, the last two 10 m and 100 m long; heap
// allocations per evaluation (goal: none; cost independent of the road's size). The wheel stands still between
// the evaluations but for one on the micro-profile road, where it moves on at 5 m/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>

#include "bench/BenchRoads.h"
#include "platform/opencrg/OpenCrg.h"
#include "tire/road/MicroProfileRoad.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/SurfaceRoad.h"
#include "tests/tire/tire/StandardTire.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraM1.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"
#include "bench/BenchAllocations.h"

namespace {

using namespace Mekvora::Tire;
namespace rg = Mekvora::Road::Geometry;

using mekvora::test::RoadOfKind;

double Bumps(double x, double y) { return 0.01 * std::sin(1.3 * x) * std::cos(2.1 * y); }

struct Tire {
    MekvoraTireGeometry geometry;
    MekvoraTireParameters parameters;
    CoordinateFrame roadFrame, wheel;
    Vector3 still, velocity{1, 0, 0}, spin;
    SensorValues outputs;
    std::unique_ptr<RoadOfKind> road;
    std::unique_ptr<TireForce> model;
    int crgDataSet = 0;

    enum class RoadKind { Plane, MicroProfile, Surface, OpenCrg };

    ~Tire()
    {
        if (crgDataSet > 0)
            crgDataSetRelease(crgDataSet);
    }

    Tire(bool onePoint, bool bumpy) : Tire(onePoint, bumpy ? RoadKind::MicroProfile : RoadKind::Plane, 10.0) {}

    // length: of the surface and OpenCRG roads, 2 m wide; the wheel stands 5 m from their start.
    Tire(bool onePoint, RoadKind kind, double length)
    {
        mekvora::test::PrepareStandardTire(geometry, parameters);
        const bool bumpy = kind != RoadKind::Plane;
        if (kind == RoadKind::Surface) {
            road = std::make_unique<RoadOfKind>(4);
            auto surface = std::make_shared<rg::SurfaceRoad>(&roadFrame, CoordinateFrame{}, RGK::Topols::Body());
            mekvora::bench::FillSurface(*surface, length, 2.0, static_cast<int>(std::lround(length * 20)), 40, Bumps);
            surface->IndexTriangles();
            road->geometry = surface;
        } else if (kind == RoadKind::OpenCrg) {
            road = std::make_unique<RoadOfKind>(5);
            const auto file =
                mekvora::bench::WriteCrgFile("mekvora_bench_tire_road.crg", true, length, 0.05, 2.0, 0.05, Bumps);
            crgDataSet = crgLoaderReadFile(file.string().c_str());
            auto crg = std::make_shared<rg::OpenCRG>(&roadFrame, crgDataSet, nullptr, 0.5);
            crg->Build();
            crg->Attach(crgDataSet, crgContactPointCreate(crgDataSet));
            road->geometry = crg;
        } else if (bumpy) {
            road = std::make_unique<RoadOfKind>(3);
            auto profile = std::make_shared<rg::MicroProfileRoad<2>>(
                [](double x, double y) { return std::optional(Bumps(x, y)); }, &roadFrame, 10.0, 2.0, 0.1);
            profile->BuildGrid();
            road->geometry = profile;
        } else {
            road = std::make_unique<RoadOfKind>(0);
            road->geometry = std::make_shared<rg::PlaneRoad>(&roadFrame, 10.0, 2.0);
        }
        wheel.origin = {5, 0, 0.28 + (bumpy ? Bumps(5, 0) : 0.0)};
        spin = {0, 1 / effectiveRollingRadius(0.15, 0.3, 0, 0.28, 0), 0};
        MekvoraCalcData data;
        data.parameters = &parameters;
        CalcData common;
        common.roads = {road.get()};
        if (onePoint) {
            data.onePointContact = std::make_shared<Geometry::OnePointContact>(nullptr, &geometry);
            common.pairs = {MakeTireRoadPair(*road, *data.onePointContact)};
        } else {
            data.contactGeometry = std::make_shared<Geometry::EquivalentVolume>(nullptr, &geometry);
            common.pairs = {MakeTireRoadPair(*road, *data.contactGeometry)};
        }
        mekvora::bench::WireOneWheel(common, roadFrame, wheel, still, velocity, spin);
        model = onePoint ? MekvoraM1<1>::Create(common, std::any(data), outputs)
                         : MekvoraM1<0>::Create(common, std::any(data), outputs);
    }
};

void Run(benchmark::State& state, Tire& tire)
{
    tire.model->Calculate();  // the first evaluation settles the previous contact frame
    tire.model->AcceptStep(false);
    const std::uint64_t before = ContactBenchHeapAllocations();
    for (auto _ : state) {
        tire.outputs.Clear();
        benchmark::DoNotOptimize(tire.model->Calculate());
    }
    state.counters["allocations per evaluation"] =
        static_cast<double>(ContactBenchHeapAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["Rz N"] = tire.outputs[SensorValues::ForceZ];
}

// Run with the wheel rolling over the bumps at 5 m/s between evaluations, 1.25 mm (a quarter of a 1 ms step, as
// the stages of a vehicle's RK4 step take it) each, turning with it and heaving with the road under its centre:
// the rays meet other cells and other sectors each time, as in a run, where the still wheel of Run asks the
// same questions again. Past 8 m the wheel starts again from 2 m.
void RunRolling(benchmark::State& state, Tire& tire)
{
    constexpr double kSpeed = 5.0, kInterval = 0.00025;
    tire.velocity = {kSpeed, 0, 0};
    tire.spin = {0, kSpeed / effectiveRollingRadius(0.15, 0.3, 0, 0.28, 0), 0};
    double x = tire.wheel.origin.x, angle = 0;
    const auto place = [&] {
        const double c = std::cos(angle), s = std::sin(angle);
        tire.wheel.origin = {x, 0, 0.28 + Bumps(x, 0)};
        tire.wheel.axes = Matrix3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    };
    place();
    tire.model->Calculate();
    tire.model->AcceptStep(false);
    const std::uint64_t before = ContactBenchHeapAllocations();
    for (auto _ : state) {
        x += kSpeed * kInterval;
        if (x > 8.0)
            x = 2.0;
        angle += tire.spin.y * kInterval;
        place();
        tire.outputs.Clear();
        benchmark::DoNotOptimize(tire.model->Calculate());
    }
    state.counters["allocations per evaluation"] =
        static_cast<double>(ContactBenchHeapAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["Rz N"] = tire.outputs[SensorValues::ForceZ];
}

void Evaluate(benchmark::State& state, bool onePoint, bool bumpy)
{
    Tire tire(onePoint, bumpy);
    Run(state, tire);
}

void EvaluateOn(benchmark::State& state, Tire::RoadKind kind)
{
    Tire tire(false, kind, static_cast<double>(state.range(0)));
    Run(state, tire);
}

void BM_TireM1OnePointPlane(benchmark::State& state) { Evaluate(state, true, false); }
void BM_TireM1VolumePlane(benchmark::State& state) { Evaluate(state, false, false); }
void BM_TireM1VolumeMicroProfile(benchmark::State& state) { Evaluate(state, false, true); }
void BM_TireM1VolumeMicroProfileRolling(benchmark::State& state)
{
    Tire tire(false, true);
    RunRolling(state, tire);
}
void BM_TireM1VolumeSurface(benchmark::State& state) { EvaluateOn(state, Tire::RoadKind::Surface); }
void BM_TireM1VolumeOpenCrg(benchmark::State& state) { EvaluateOn(state, Tire::RoadKind::OpenCrg); }

}  // namespace

BENCHMARK(BM_TireM1OnePointPlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireM1VolumePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireM1VolumeMicroProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireM1VolumeMicroProfileRolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireM1VolumeSurface)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireM1VolumeOpenCrg)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
