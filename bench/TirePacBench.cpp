// One classic Pacejka tire (PAC89 and PAC94, USE_MODE 4) rolling at 10 m/s at a slip angle of 2° on a plane
// road, 20 mm deep, beside the MekvoraM1 tire with its one-point contact: CPU time per force evaluation and heap
// allocations per evaluation (goal: none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/tire/tire/StandardTire.h"
#include "tire/PacejkaClassicParameters.h"
#include "tire/propertyfile/PacejkaParser.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraM1.h"
#include "tire/tire/PacejkaModels.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"
#include "bench/BenchAllocations.h"

namespace {

using namespace Mekvora::Tire;
namespace rg = Mekvora::Road::Geometry;

// Times the force evaluation of a tire that slips sideways, for two Pacejka models and MekvoraM1
// as the yardstick. For the Pacejka kinds the text made by PropertyFile is parsed into a parameter
// set, whose derived data is built before the contact and the model receive it; the MekvoraM1 kind
// takes the standard test parameters instead. Evaluate then runs the model once, accepts the step
// and measures time and allocations over identical calls. A plain integer kind selects the tire
// throughout.
std::string PropertyFile(const char* format, const std::string& coefficients)
{
    // The coefficients come last and must open with their own section header, or their lines would
    // fall under [SHAPE]. Lengths are in metres here, so the radius of 0.3 with the axle at 0.28
    // gives the 20 mm depth.
    return std::string("[UNITS]\nLENGTH = 'meter'\nFORCE = 'newton'\n[MODEL]\nPROPERTY_FILE_FORMAT = '") + format +
           "'\nUSE_MODE = 4\n[DIMENSION]\nUNLOADED_RADIUS = 0.3\nWIDTH = 0.2\nASPECT_RATIO = 0.5\n"
           "[PARAMETER]\nVERTICAL_STIFFNESS = 250000\nVERTICAL_DAMPING = 1000\nLATERAL_STIFFNESS = 190000\n"
           "ROLLING_RESISTANCE = 0.01\n[SHAPE]\n1.0 0.0\n1.0 0.5\n0.95 1.0\n" +
           coefficients;
}

const char* const kPac89 =
    "[LATERAL_COEFFICIENTS]\na0 = 1.5\na1 = -4.85\na2 = 812.4\na3 = 2613.9\na4 = 48.86\na6 = -0.0088\na7 = 0.377\n"
    "[LONGITUDINAL_COEFFICIENTS]\nb0 = 1.5\nb1 = -15.78\nb2 = 1022.1\nb3 = -2.553\nb4 = 208.8\nb5 = 0.0073\n"
    "b6 = -0.0038\nb7 = 0.156\nb8 = -1.153\n"
    "[ALIGNING_COEFFICIENTS]\nc0 = 2.34\nc1 = 0.99\nc2 = 2.97\nc3 = -0.277\nc4 = -0.945\nc6 = 0.0028\n"
    "c7 = -0.000115\nc8 = 0.1\nc9 = -1.333\n";
// Names are in upper case here and in lower case for PAC89. Only some coefficients are listed, and
// there is no aligning section.
const char* const kPac94 = "[LATERAL_COEFFICIENTS]\nA0 = 1.4\nA2 = 1100\nA3 = 1100\nA4 = 10\nA7 = -2\n"
                           "[LONGITUDINAL_COEFFICIENTS]\nB0 = 1.5\nB2 = 1100\nB4 = 300\nB8 = -2\n";

struct Tire {
    Pacejka89 pac89;
    Pacejka94 pac94;
    MekvoraTireGeometry geometry;
    MekvoraTireParameters parameters;
    CoordinateFrame roadFrame, wheel;
    // The lateral part is 10 * tan(0.0349) = 0.349 m/s, and atan(0.349 / 10) gives back the 2°
    // slip angle. The forward part stays exactly 10, the speed from which the spin is derived.
    Vector3 still, velocity{10, 10 * std::tan(0.034906585039886591), 0}, spin;
    SensorValues outputs;
    mekvora::test::RoadOfKind road{0};
    // Last member, so it is destroyed before the parameter sets and frames it was given.
    std::unique_ptr<TireForce> model;

    // kind 0: MekvoraM1, 5: PAC1989, 6: PAC1994.
    explicit Tire(int kind)
    {
        road.geometry = std::make_shared<rg::PlaneRoad>(&roadFrame, 100.0, 4.0);
        road.frictionCoefficient = 1.0;
        wheel.origin = {50, 0, 0.28};
        CalcData common;
        common.roads = {&road};
        common.bodyFrames = {&roadFrame, &wheel};
        common.bodyVelocities = {&still, &velocity};
        // Only the address of spin is stored, so the value assigned further down, before Create,
        // is the one the model finds there.
        common.bodyAngularVelocities = {&still, &spin};
        common.normalWrenches.resize(1);
        common.tangentialWrenches.resize(1);
        common.bodyWrenches.resize(2);
        common.wheelIndex = 1;
        if (kind == 0) {
            mekvora::test::PrepareStandardTire(geometry, parameters);
            spin = {0, 10 / effectiveRollingRadius(0.15, 0.3, 0, 0.28, 0), 0};
            MekvoraCalcData data;
            data.parameters = &parameters;
            data.onePointContact = std::make_shared<Geometry::OnePointContact>(nullptr, &geometry);
            common.pairs = {MakeTireRoadPair(road, *data.onePointContact)};
            common.pairs[0]->pairIndex = 0;
            model = MekvoraM1<1>::Create(common, std::any(data), outputs);
            // Leaves here because the code below treats each remaining kind as a Pacejka tire and
            // would replace the model.
            return;
        }
        // The parsers need the concrete record, while the building steps and the contact work
        // through the common base. The pointer must therefore name the record that was parsed; the
        // else branch redirects it to pac94.
        PacejkaClassicParameters* set = &pac89;
        if (kind == 5)
            PacejkaParser::parse89(PropertyFile("PAC89", kPac89), pac89);
        else
            PacejkaParser::parse94(PropertyFile("PAC94", kPac94), pac94), set = &pac94;
        // These steps follow the parsing, since they start from the values read, and come before
        // the set is passed on.
        set->set_dimensions();
        set->build_segments();
        set->build_tables();
        spin = {0, 10 / effectiveRollingRadius(0, 0.3, 0, 0.28, 0), 0};
        PacejkaClassicCalcData data;
        data.parameters = set;
        // The parameter set itself serves as the contact's geometry, where MekvoraM1 passes a
        // separate geometry object.
        data.onePointContact = std::make_shared<Geometry::OnePointContact>(&wheel.origin, set);
        common.pairs = {MakeTireRoadPair(road, *data.onePointContact)};
        common.pairs[0]->pairIndex = 0;
        // The class must agree with the record parsed above: kind 5 pairs pac89 with PAC1989, and
        // the other kind pairs pac94 with PAC1994.
        model = kind == 5 ? PAC1989<1>::Create(common, std::any(data), outputs)
                          : PAC1994<1>::Create(common, std::any(data), outputs);
    }
};

void Evaluate(benchmark::State& state, int kind)
{
    Tire tire(kind);
    tire.model->Calculate();
    tire.model->AcceptStep(false);
    const std::uint64_t before = ContactBenchHeapAllocations();
    for (auto _ : state) {
        // Clearing is part of the measured time, and it makes the forces reported below those of
        // the last evaluation alone.
        tire.outputs.Clear();
        benchmark::DoNotOptimize(tire.model->Calculate());
    }
    state.counters["allocations per evaluation"] =
        static_cast<double>(ContactBenchHeapAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["Rz N"] = tire.outputs[SensorValues::ForceZ];
    // The lateral force comes from the sideways velocity; beside Rz it shows whether the compared
    // tires do similar work.
    state.counters["Ry N"] = tire.outputs[SensorValues::ForceY];
}

// A registered benchmark function receives only the state, so each wrapper fixes one kind.
void BM_TirePacM1OnePointPlane(benchmark::State& state) { Evaluate(state, 0); }
void BM_TirePac89OnePointPlane(benchmark::State& state) { Evaluate(state, 5); }
void BM_TirePac94OnePointPlane(benchmark::State& state) { Evaluate(state, 6); }

}  // namespace

BENCHMARK(BM_TirePacM1OnePointPlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TirePac89OnePointPlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TirePac94OnePointPlane)->Unit(benchmark::kMicrosecond);
