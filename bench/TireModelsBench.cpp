// One tire 20 mm deep on a plane road, rolling at 1 m/s: CPU time per force evaluation of the multi-point
// models MekvoraM2 and MekvoraM3 (equivalent volume, 500 sectors x 11 segments, tangential forces on) and of
// the Keldysh model (one-point contact, its two states held), beside MekvoraM1 with the one-point contact and
// with the equivalent volume; heap allocations per evaluation (goal: none).
#include <benchmark/benchmark.h>

#include <memory>

#include "model/variables/ProgramVarIntegral.h"
#include "tests/tire/tire/StandardTire.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/Keldysh.h"
#include "tire/tire/MekvoraM1.h"
#include "tire/tire/MekvoraM2.h"
#include "tire/tire/MekvoraM3.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireParameters.h"
#include "tire/tire/TireRoadPair.h"
#include "bench/BenchAllocations.h"

namespace {

using namespace Mekvora::Tire;

// Builds one tire for the chosen Model value, runs it once and accepts the step, then times
// repeated force evaluations. The kind passed to Evaluate decides which parameters, contact object
// and model class the Wheel constructor ties together. The benchmark leaves pose, velocity and
// spin unchanged between evaluations, so the timed calls differ only in what the model itself
// carries over. The forces arrive in the outputs handed to the model at creation, which are
// cleared before each timed call and read after the loop.
enum class Model { M1OnePoint, M1Volume, M2, M3, Keldysh };

struct Wheel {
    MekvoraTireGeometry geometry;
    MekvoraTireParameters parameters;
    KeldyshTireParameters keldysh;
    Mekvora::BaseVariable::ProgramVarIntegral lateral, twist;
    CoordinateFrame roadFrame, wheel, ring;
    Vector3 still, velocity{1, 0, 0}, spin;
    SensorValues outputs;
    mekvora::test::RoadOfKind road;
    // Declared last and therefore destroyed first, while the parameters, frames and integrals
    // whose addresses were handed over still exist.
    std::unique_ptr<TireForce> model;

    explicit Wheel(Model kind)
    {
        // M2 gives 1, M3 gives 2 and the other kinds 0; prepare and compute_stiffness both work on
        // this same index.
        const int index = kind == Model::M2 ? 1 : kind == Model::M3 ? 2 : 0;
        mekvora::test::BuildStandardTireGeometry(geometry);
        mekvora::test::SetStandardTireParameters(parameters, geometry);
        parameters.prepare(index, mekvora::test::StandardTireLaw, true);
        parameters.compute_stiffness(index);
        road.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&roadFrame, 10.0, 2.0);
        wheel.origin = ring.origin = {5, 0, 0.28};
        // Spin is forward speed over effective rolling radius, so the wheel rolls freely; dividing
        // by the undeformed 0.3 would leave longitudinal slip wherever the two radii differ.
        spin = {0, 1 / effectiveRollingRadius(0.15, 0.3, 0, 0.28, 0), 0};

        CalcData common;
        common.roads = {&road};
        // The three body lists run in parallel: entry 0 is the resting road, entry 1 the wheel,
        // which wheelIndex names below. They hold addresses of members, so this object must stay
        // in place while they are in use.
        common.bodyFrames = {&roadFrame, &wheel};
        common.bodyVelocities = {&still, &velocity};
        common.bodyAngularVelocities = {&still, &spin};
        if (kind == Model::M3) {
            // The ring becomes entry 2 and shares the wheel's velocity and spin, so the two start
            // without relative motion. It has to be added before bodyWrenches is sized from
            // bodyFrames, which then gets 3 entries instead of 2.
            common.bodyFrames.push_back(&ring);
            common.bodyVelocities.push_back(&velocity);
            common.bodyAngularVelocities.push_back(&spin);
        }
        common.normalWrenches.resize(1);
        common.tangentialWrenches.resize(1);
        common.bodyWrenches.resize(common.bodyFrames.size());
        common.wheelIndex = 1;

        if (kind == Model::Keldysh) {
            keldysh.nominalLoad = 4000;
            keldysh.pressureRatio = 1;
            keldysh.lateralStiffness = 1e5;
            keldysh.heelStiffness = 2e4;
            keldysh.sigma = 0.5;
            keldysh.ro = 0.1;
            keldysh.gammaCoefficient = 3;
            keldysh.alpha = 4;
            keldysh.beta = 5;
            keldysh.geometry = &geometry;
            keldysh.build_load_table(mekvora::test::StandardTireLaw);
            KeldyshCalcData data;
            data.parameters = &keldysh;
            data.onePointContact = std::make_shared<Geometry::OnePointContact>(&wheel.origin, &geometry);
            data.firstIntegral = &lateral;
            data.secondIntegral = &twist;
            common.pairs = {MakeTireRoadPair(road, *data.onePointContact)};
            common.pairs[0]->pairIndex = 0;
            model = Keldysh::Create(common, std::any(data), outputs);
            // No integrator runs here, so the two states are given nonzero values by hand.
            lateral.values[0] = 0.001;
            twist.values[0] = 0.01;
            // Without this return the Keldysh kind would reach the default case of the switch
            // below and end up as a MekvoraM3.
            return;
        }
        MekvoraCalcData data;
        data.parameters = &parameters;
        if (kind == Model::M1OnePoint) {
            data.onePointContact = std::make_shared<Geometry::OnePointContact>(nullptr, &geometry);
            common.pairs = {MakeTireRoadPair(road, *data.onePointContact)};
        } else {
            // The volume follows the ring for M3 and the wheel otherwise; both have the same
            // origin, so the depth is the same.
            data.contactGeometry =
                std::make_shared<Geometry::EquivalentVolume>(kind == Model::M3 ? &ring : &wheel, &geometry);
            common.pairs = {MakeTireRoadPair(road, *data.contactGeometry)};
        }
        common.pairs[0]->pairIndex = 0;
        // For MekvoraM1 the template argument must match the contact filled in above: 1 with
        // onePointContact, 0 with contactGeometry. MekvoraM2 and MekvoraM3 take 1 together with
        // contactGeometry.
        switch (kind) {
        case Model::M1OnePoint: model = MekvoraM1<1>::Create(common, std::any(data), outputs); break;
        case Model::M1Volume: model = MekvoraM1<0>::Create(common, std::any(data), outputs); break;
        case Model::M2: model = MekvoraM2<1>::Create(common, std::any(data), outputs); break;
        default: model = MekvoraM3<1>::Create(common, std::any(data), outputs); break;
        }
    }
};

void Evaluate(benchmark::State& state, Model kind)
{
    Wheel tire(kind);
    // The first evaluation settles the contact; the accepted step holds the elements on the road.
    tire.model->Calculate();
    tire.model->AcceptStep(true);
    tire.model->AcceptStep(false);
    // Read after setup and the first evaluation, so that their allocations stay out of the
    // average.
    const std::uint64_t before = ContactBenchHeapAllocations();
    for (auto _ : state) {
        tire.outputs.Clear();
        benchmark::DoNotOptimize(tire.model->Calculate());
    }
    // The right side is evaluated before the counter entry is created, so that entry's own
    // allocation is not counted. 500 allocations over 1000 iterations would show as 0.5.
    state.counters["allocations per evaluation"] =
        static_cast<double>(ContactBenchHeapAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["Rz N"] = tire.outputs[SensorValues::ForceZ];
}

void BM_TireModelM1OnePointPlane(benchmark::State& state) { Evaluate(state, Model::M1OnePoint); }
void BM_TireModelM1VolumePlane(benchmark::State& state) { Evaluate(state, Model::M1Volume); }
void BM_TireModelM2Plane(benchmark::State& state) { Evaluate(state, Model::M2); }
void BM_TireModelM3Plane(benchmark::State& state) { Evaluate(state, Model::M3); }
void BM_TireModelKeldyshPlane(benchmark::State& state) { Evaluate(state, Model::Keldysh); }

}  // namespace

BENCHMARK(BM_TireModelM1OnePointPlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireModelM1VolumePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireModelM2Plane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireModelM3Plane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireModelKeldyshPlane)->Unit(benchmark::kMicrosecond);
