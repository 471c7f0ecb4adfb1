// The media read from model text: their checks, the jet's thrust "P", the "aero" and medium-state arrays
// on them, and the jet reforms in a run.
#include <cmath>
#include <numbers>
#include <string>

#include "base/MessageLog.h"
#include "mechanics/sensors/arrays/AeroArrays.h"
#include "mechanics/sensors/arrays/MediumArrays.h"
#include "model/core/CalcStamps.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/aero/AeroFixture.h"

namespace {

constexpr double kR = 8.31446261815324;

std::optional<double> Current(dmsSensor* sensor)
{
    sensor->Invalidate();
    double v = 0;
    if (!sensor->Value(v))
        return std::nullopt;
    return v;
}

// A uniform flow of 10 m/s along (0, 2, 0): the vector is a direction, so the velocity is (0, 10, 0).
TEST_F(AeroTest, AUniformFlowFromText)
{
    ASSERT_EQ(Read(Air(10, "0, 2, 0") + "medium p = mediumV(1.2 [kg/m3], 330 [m/s], flow, wind, "
                                        "pressure = 101325 [Pa]);\n"),
              0)
        << Last();
    auto* air = dynamic_cast<dmsMediumV*>(store->FindByName("air"));
    auto* p = dynamic_cast<dmsMediumV*>(store->FindByName("p"));
    ASSERT_TRUE(air && p && air->Verify() && p->Verify()) << Last();
    Vector3 v;
    ASSERT_TRUE(air->Velocity({3, 4, 5}, v));
    ExpectNear(v, Vector3{0, 10, 0}, 1e-12);
    double rho = 0, a = 0;
    ASSERT_TRUE(air->Density({}, rho) && air->SoundSpeed({}, a));
    EXPECT_EQ(rho, 1.225);
    EXPECT_EQ(a, 340.0);
    EXPECT_FALSE(air->HasPressure());
    EXPECT_FALSE(air->HasTemperature());
    EXPECT_TRUE(p->HasPressure());
    EXPECT_FALSE(p->HasTemperature());
}

// The checks of a uniform flow, each by one bad value.
TEST_F(AeroTest, AUniformFlowChecksItsValues)
{
    struct Case {
        const char* args;
        std::pair<int, int> code;
    } cases[] = {
        {"1.2 [kg/m3], 1e-12 [m/s], flow, wind", {36, 7}},
        {"1.2 [kg/m3], -340 [m/s], flow, wind", {36, 33}},  // a Mach number below zero
        {"-1 [kg/m3], 340 [m/s], flow, wind", {36, 12}},
        {"1.2 [m], 340 [m/s], flow, wind", {5, 4}},
        {"1.2 [kg/m3], 340 [m], flow, wind", {36, 6}},
        {"1.2 [kg/m3], 340 [m/s], flow, wind, temperature = -3 [K]", {36, 14}},
        {"1.2 [kg/m3], 340 [m/s], flow, wind, temperature = 3 [m]", {36, 13}},
        {"1.2 [kg/m3], 340 [m/s], flow, wind, temperature = warm", {36, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        SetUp();
        Read(Air(10) + "function warm(t[s]) = 300 [K] + 1 [K/s] * #t;\nmedium m = mediumV(" + std::string(c.args) +
             ");\n");
        auto* m = dynamic_cast<dmsMediumV*>(store->FindByName("m"));
        ASSERT_NE(m, nullptr) << Last();
        EXPECT_FALSE(m->Verify());
        EXPECT_EQ(LastCode(), c.code) << Last();
        TearDown();
    }
    SetUp();
}

// A jet of r0 0.1 m, 100 m/s, 300 K and 29 g/mol at 101325 Pa: the thrust is
// ρ_j·u0²·π·r0² with ρ_j = pa·0.029 / (R·T0), 370.09 N; in its core the density is ρ_a·μ·T_a/(T0·μ_a).
TEST_F(AeroTest, AJetHasItsThrustAndItsCore)
{
    ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                   "1005 [J /kg K]);\n"
                   "point C = point(0.5 [m], 0 [m], 0 [m]);\n"
                   "sensor_array st = mediumParams(C, jet);\n"),
              0)
        << Last();
    auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
    ASSERT_NE(jet, nullptr);
    ASSERT_TRUE(jet->Update()) << Last();
    ASSERT_NE(jet->Thrust(), nullptr);
    EXPECT_EQ(jet->FindChild("P"), jet->Thrust());
    const double rhoJ = 101325.0 * 0.029 / (kR * 300.0);
    double P = 0;
    ASSERT_TRUE(jet->Thrust()->Value(P));
    EXPECT_NEAR(P, rhoJ * 100 * 100 * std::numbers::pi * 0.01, 1e-9);
    EXPECT_NEAR(P, 370.09, 0.005);
    // Ambient defaults.
    EXPECT_EQ(jet->numbers.pressureAmbient, 101325.0);
    EXPECT_EQ(jet->numbers.temperatureAmbient, 293.15);
    EXPECT_EQ(jet->numbers.muAmbient, 29.97);
    EXPECT_EQ(jet->numbers.rhoAmbient, 1.225);

    // The medium-state array at the core point: ρ, a, p, T by hand.
    auto* st = dynamic_cast<dmsMediumParams*>(store->FindByName("st"));
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(st->Update()) << Last();
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->available = 0x7F;
    const auto& outputs = st->OutputSensors();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_NEAR(Current(outputs[0]).value_or(-1), 1.225 * 29 * 293.15 / (300 * 29.97), 1e-12);
    EXPECT_NEAR(Current(outputs[1]).value_or(-1), 340, 1e-12);
    EXPECT_NEAR(Current(outputs[3]).value_or(-1), 300, 1e-9);
}

// A jet with a negative radius, or a temperature in metres, is refused.
TEST_F(AeroTest, AJetChecksItsNumbers)
{
    for (const auto& [args, code] :
         {std::pair{"-0.1 [m], 100 [m/s]", std::pair{39, 11}}, std::pair{"0.1 [m], 100 [m]", std::pair{36, 25}}}) {
        SCOPED_TRACE(args);
        SetUp();
        Read(std::string("point nozzle = point(0 [m], 0 [m], 0 [m]);\nvector out = vector(1, 0, 0);\n") +
             "medium jet = mediumJet(nozzle, out, " + args + ", 340 [m/s], 300 [K], 29, 1005 [J /kg K]);\n");
        auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
        ASSERT_NE(jet, nullptr) << Last();
        EXPECT_FALSE(jet->Verify());
        EXPECT_EQ(LastCode(), code) << Last();
        TearDown();
    }
    SetUp();
}

// A jet's quantities that its profile and its thrust divide by must be above zero: a speed of sound (the Mach
// number), the jet's temperature (thrust and density), the heat capacity (temperature), the ambient
// temperature and molecular mass (density), and the molecular mass and ambient density that scale every
// density. Each zero is refused with (36,33) naming the jet; a zero radius, jet speed or ambient pressure
// is a jet that blows nothing and is kept.
TEST_F(AeroTest, AJetRefusesZeroQuantitiesItDividesBy)
{
    struct Case {
        const char* args;
        bool refused;
    } cases[] = {
        {"0.1 [m], 100 [m/s], 0 [m/s], 300 [K], 29, 1005 [J /kg K]", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], 0 [K], 29, 1005 [J /kg K]", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 0, 1005 [J /kg K]", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 0 [J /kg K]", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K], temperatureEnv = 0 [K]", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K], muEnv = 0", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K], rhoEnv = 0 [kg/m3]", true},
        {"0.1 [m], 100 [m/s], 340 [m/s], -0.000000005 [K], 29, 1005 [J /kg K]", true},
        {"0 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K]", false},
        {"0.1 [m], 0 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K]", false},
        {"0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K], pressureEnv = 0 [Pa]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        SetUp();
        Read(std::string("point nozzle = point(0 [m], 0 [m], 0 [m]);\nvector out = vector(1, 0, 0);\n") +
             "medium jet = mediumJet(nozzle, out, " + c.args + ");\n");
        auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
        ASSERT_NE(jet, nullptr) << Last();
        truncateMessages(0);
        EXPECT_EQ(jet->Verify(), !c.refused) << Last();
        if (c.refused) {
            EXPECT_EQ(LastCode(), (std::pair{36, 33})) << Last();
        } else {
            double P = -1;
            ASSERT_NE(jet->Thrust(), nullptr);
            ASSERT_TRUE(jet->Thrust()->Value(P));
            EXPECT_TRUE(std::isfinite(P));
        }
        TearDown();
    }
    SetUp();
}

// The "aero" array on a uniform flow (−0.8, 0, 0.6)·20 seen from the ball at rest: V 20, α 0,
// β = −atan(0.75), Mach 20/340.
TEST_F(AeroTest, TheAeroArrayOnAUniformFlow)
{
    ASSERT_EQ(
        Read(Air(20, "-0.8, 0, 0.6") + Ball() + "body ball < (P, N);\n" + "sensor_array ad = aero(ball, N, air);\n"), 0)
        << Last();
    auto* ad = dynamic_cast<dmsAeroData*>(store->FindByName("ad"));
    ASSERT_NE(ad, nullptr);
    ASSERT_TRUE(ad->Update()) << Last();
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->available = 0x7F;
    const auto& outputs = ad->OutputSensors();
    ASSERT_GE(outputs.size(), 8u);
    EXPECT_NEAR(Current(outputs[0]).value_or(-1), 20, 1e-12);                // V
    EXPECT_NEAR(Current(outputs[5]).value_or(-1), 20.0 / 340.0, 1e-12);      // Mach
    EXPECT_NEAR(Current(outputs[6]).value_or(-1), 0, 1e-12);                 // alpha
    EXPECT_NEAR(Current(outputs[7]).value_or(-1), -std::atan(0.75), 1e-12);  // beta
}

// A jet on the ground blows at a 1 kg ball held in its core by element 9 (S 1e-4 m², Cx 1); "mediumOff"
// at 1 s takes the jet's load away (the ball keeps its speed), "mediumOn" at 2 s gives it back.
TEST_F(AeroTest, JetReformsRemoveAndRestoreTheLoad)
{
    ASSERT_EQ(Read("body floor \"ground\" = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\nset ground = floor;\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                   "1005 [J /kg K]);\n"
                   "body ball = body();\npoint C = point(0.5 [m], 0 [m], 0 [m]);\n"
                   "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                   "MIP bob = massNode(cm, 1 [kg], inertia);\nbody ball < (C, cm, bob);\n"
                   "scalar cx = 1;\nlist none = list( time );\n"
                   "force aero = aerodynamics9(jet, ball, C, 0.0001 [m2], cx, none);\n"
                   "list jets = list( jet );\n"
                   "reform off = mediumOff(jets);\nreform on = mediumOn(jets);\n"
                   "event e1 = reformsBySensor(list(off), time, 1 [s]);\n"
                   "event e2 = reformsBySensor(list(on), time, 2 [s]);\n"
                   "command run = constRK4(3 [s], 0.001 [s]);\n"),
              0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
    ASSERT_NE(frames.body, nullptr);
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(frames.times.size(), 100u);
    // At the start: a = ½·ρ_core·u0²·S / m.
    const double rho = 1.225 * 29 * 293.15 / (300 * 29.97);
    const double a0 = 0.5 * rho * 100 * 100 * 1e-4;
    EXPECT_NEAR(frames.VelocityAt(0.01).x / 0.01, a0, 0.01 * a0);
    const double v1 = frames.VelocityAt(1.1).x, v2 = frames.VelocityAt(1.9).x;
    EXPECT_GT(v1, 0.5 * a0);
    EXPECT_NEAR(v2, v1, 1e-9);
    EXPECT_GT(frames.VelocityAt(2.9).x, v2 + 0.5 * a0);
}

}  // namespace

namespace {

// A flow field on a node at (1, 0, 0): VelocityX = 2 [1/s]·x in the node's frame, density 1.2, speed of
// sound 300; at the global point (3, 0, 0) the node sees x = 2, so the flow is (4, 0, 0). Pressure given,
// temperature not.
TEST_F(AeroTest, AFlowFieldFromText)
{
    ASSERT_EQ(Read("point O = point(1 [m], 0 [m], 0 [m]);\nnode B = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "function rho(x[m]) = 1.2 [kg/m3] + 0 [kg/m4] * #x;\n"
                   "function a(x[m]) = 300 [m/s] + 0 [1/s] * #x;\n"
                   "function vx(x[m]) = 2 [1/s] * #x;\nfunction zero(x[m]) = 0 [1/s] * #x;\n"
                   "function p(x[m]) = 101325 [Pa] + 0 [Pa/m] * #x;\n"
                   "medium field = mediumXYZ(B, rho, a, vx, zero, zero, pressure = p);\n"),
              0)
        << Last();
    auto* field = dynamic_cast<dmsMediumXYZ*>(store->FindByName("field"));
    ASSERT_TRUE(field && field->Verify()) << Last();
    Vector3 v;
    ASSERT_TRUE(field->Velocity({3, 0, 0}, v));
    ExpectNear(v, Vector3{4, 0, 0}, 1e-12);
    double rho = 0, a = 0, p = 0;
    ASSERT_TRUE(field->Density({3, 0, 0}, rho) && field->SoundSpeed({3, 0, 0}, a) && field->Pressure({}, p));
    EXPECT_NEAR(rho, 1.2, 1e-12);
    EXPECT_NEAR(a, 300, 1e-12);
    EXPECT_NEAR(p, 101325, 1e-9);
    EXPECT_TRUE(field->HasPressure());
    EXPECT_FALSE(field->HasTemperature());
}

// A user of the thrust "P" that cannot take its new value stops the jet's check with (36,28) naming both: with
// 120 m/s instead of 100 the thrust grows by 1.44 to 533 N, past what the user's square root allows.
TEST_F(AeroTest, AThrustUserThatFailsStopsTheJet)
{
    ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\nscalar u = 100 [m/s];\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], u, 340 [m/s], 300 [K], 29, 1005 [J /kg K]);\n"
                   "scalar margin = sqrt((400 [N] - jet.P) * 1 [N]);\n"),
              0)
        << Last();
    auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
    auto* u = dynamic_cast<dmsScalar*>(store->FindByName("u"));
    ASSERT_TRUE(jet && u);
    ASSERT_TRUE(jet->Verify()) << Last();
    u->SetValue(120);
    EXPECT_FALSE(jet->Verify());
    EXPECT_EQ(LastCode(), (std::pair{36, 28}));
}

// A flow field on a node of no body, in a model without a ground, has nothing to move with: fixing it fails with
// (36,27), which asks for the ground.
TEST_F(AeroTest, AFlowFieldWithoutACarrierCannotBeFixed)
{
    ASSERT_EQ(Read("point O = point(1 [m], 0 [m], 0 [m]);\nnode B = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "function rho(x[m]) = 1.2 [kg/m3] + 0 [kg/m4] * #x;\n"
                   "function a(x[m]) = 300 [m/s] + 0 [1/s] * #x;\n"
                   "function zero(x[m]) = 0 [1/s] * #x;\n"
                   "medium field = mediumXYZ(B, rho, a, zero, zero, zero);\n"),
              0)
        << Last();
    auto* field = dynamic_cast<dmsMediumXYZ*>(store->FindByName("field"));
    ASSERT_TRUE(field && field->Verify()) << Last();
    EXPECT_FALSE(field->Fixation());
    EXPECT_EQ(LastCode(), (std::pair{36, 27}));
}

// A jet whose direction vector is not fixed to a body cannot be fixed: (36,29) names the vector, and the
// vector is checked before the point.
TEST_F(AeroTest, AJetMustSitOnABody)
{
    ASSERT_EQ(
        Read("body floor \"ground\" = body();\nset ground = floor;\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
             "vector out = vector(1, 0, 0);\n"
             "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K]);\n"),
        0)
        << Last();
    auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
    ASSERT_NE(jet, nullptr);
    EXPECT_FALSE(jet->Fixation());
    EXPECT_EQ(LastCode(), (std::pair{36, 29}));
    EXPECT_NE(Last().find("out"), std::string::npos) << Last();
}

// The interaction point: the medium is sampled there while the load stays at the attachment point. In the
// jet's core the ball feels the jet; sampled 2 m off the axis it feels nothing.
TEST_F(AeroTest, TheInteractionPointSamplesTheMedium)
{
    ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K]);\n"
                   "body ball = body();\npoint C = point(0.5 [m], 0 [m], 0 [m]);\npoint Q = point(0.5 [m], 2 [m], 0 "
                   "[m]);\nscalar cx = 1;\nlist none = list( time );\n"
                   "force in = aerodynamics9(jet, ball, C, 0.0001 [m2], cx, none);\n"
                   "force off = aerodynamics9(jet, ball, C, 0.0001 [m2], cx, none, pointFlow = Q);\n"),
              0)
        << Last();
    auto* in = Element<dmsAerodynamics9>("in");
    auto* off = Element<dmsAerodynamics9>("off");
    ASSERT_TRUE(in && off) << Last();
    const double rho = 1.225 * 29 * 293.15 / (300 * 29.97);
    ExpectNear(Load(*in).force, Vector3{0.5 * rho * 100 * 100 * 1e-4, 0, 0}, 1e-9);
    ExpectNear(Load(*off).force, Vector3{});
    ExpectNear(off->SamplePoint(), Vector3{0.5, 2, 0});
    ExpectNear(off->Block(0).globalFrame().origin, Vector3{0.5, 0, 0});
}

// A small plate (element 9, S 1e-4 m², Cx 1, at rest) at points of a jet of r0 0.1 m, u0 100 m/s, T0 600 K, μ 29,
// cp 1005 J/(kg K) in air of 293.15 K, 1.225 kg/m³, μ 29.97: the push ½·ρ·u²·S along the jet, with u and ρ from
// the jet's closed forms. L = 12.4·r0; the initial region has the core r < r0 − 0.08·x and the mixing layer
// η = (r − rc)/(0.35·x) with u = u0·(1 − η^1.5)², the main region R = r0 + 0.27·L + 0.22·(x − L) and
// u = u0·L/x·(1 − (r/R)^1.5)²; ρ = ρa·μ·Ta/(T·μa). Outside the jet and behind the nozzle there is no push.
TEST_F(AeroTest, APlateInAJetIsPushedByTheJetAtItsPoint)
{
    const double r0 = 0.1, u0 = 100, T0 = 600, cp = 1005, Ta = 293.15, L = 12.4 * r0;
    const auto density = [&](double T) { return 1.225 * 29 * Ta / (T * 29.97); };
    struct Case {
        double x, r;
        double u, T;
    };
    // Core at x 0.5; mixing layer at x 0.5, r 0.10375 (η 0.25); main region on the axis and at r 0.2 at x 2.48.
    const double etaM = 0.25, uM = u0 * std::pow(1 - std::pow(etaM, 1.5), 2);
    const double TM = Ta + (1 - etaM) * (T0 + u0 * u0 / (2 * cp) - Ta) - uM * uM / (2 * cp);
    const double R = r0 + 0.27 * L + 0.22 * (2.48 - L), um = u0 * L / 2.48, e = std::pow(0.2 / R, 1.5);
    const double uR = um * (1 - e) * (1 - e);
    const double TR = Ta + (1 - e) * ((T0 - Ta) * um / u0 + um * um / (2 * cp)) - uR * uR / (2 * cp);
    const double TAxis = Ta + (T0 - Ta) * um / u0 + um * um / (2 * cp) - um * um / (2 * cp);
    for (const Case c : {Case{0.5, 0, u0, T0}, Case{0.5, 0.10375, uM, TM}, Case{2.48, 0, um, TAxis},
                         Case{2.48, 0.2, uR, TR}, Case{2.48, 0.8, 0, Ta}, Case{-0.5, 0, 0, Ta}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.r));
        TearDown();
        SetUp();
        ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\n"
                       "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 600 [K], 29, "
                       "1005 [J /kg K]);\n"
                       "body plate = body();\npoint C = point(" +
                       std::to_string(c.x) + " [m], 0 [m], " + std::to_string(c.r) +
                       " [m]);\n"
                       "scalar cx = 1;\nlist none = list( time );\n"
                       "force aero = aerodynamics9(jet, plate, C, 0.0001 [m2], cx, none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics9>();
        ASSERT_NE(aero, nullptr);
        const Wrench w = Load(*aero);
        const double push = 0.5 * density(c.T) * c.u * c.u * 1e-4;
        EXPECT_NEAR(aero->AirSpeed(), c.u, 1e-9);
        ExpectNear(w.force, Vector3{push, 0, 0}, 1e-9 * (1 + push));
        ExpectNear(w.moment, Vector3{});
    }
}

// A medium that loses its direction vector or its base node (deleted from the store under it) is checked again
// before the next run and refuses it: it would otherwise blow nothing, or blow in the ground's frame, and the run
// would go through as if the wind were there.
TEST_F(AeroTest, AMediumThatLostItsFrameRefusesTheRun)
{
    struct Case {
        const char* medium;
        const char* goes;
    };
    for (const Case c : {Case{"medium air = mediumV(1.225 [kg/m3], 340 [m/s], flow, wind);\n", "flow"},
                         Case{"medium air = mediumXYZ(B, rho, a, vx, zero, zero);\n", "B"}}) {
        SCOPED_TRACE(c.goes);
        TearDown();
        SetUp();
        ASSERT_EQ(
            Read(std::string("body floor \"ground\" = body();\nset ground = floor;\nbody ball = body();\n"
                             "point C = point(0 [m], 0 [m], 0 [m]);\nnode cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bob = massNode(cm, 2 [kg], inertia);\nbody ball < (C, cm, bob);\n"
                             "vector flow = vector(1, 0, 0);\nfunction wind(t[s]) = 10 [m/s] + 0 [m/s2] * #t;\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\nnode B = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "function rho(x[m]) = 1.225 [kg/m3] + 0 [kg/m4] * #x;\n"
                             "function a(x[m]) = 340 [m/s] + 0 [1/s] * #x;\n"
                             "function vx(x[m]) = 10 [m/s] + 0 [1/s] * #x;\nfunction zero(x[m]) = 0 [1/s] * #x;\n") +
                 c.medium +
                 "scalar cx = 1;\nlist none = list( time );\n"
                 "force drag = aerodynamics9(air, ball, C, 0.1 [m2], cx, none);\n"
                 "command run = constRK4(1 [s], 0.001 [s]);\n"),
            0)
            << Last();
        // With its frame the wind carries the ball along x.
        {
            BodyFrames frames;
            frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
            ASSERT_TRUE(RunRecorded(frames)) << Last();
            EXPECT_GT(frames.velocities.back().x, 1.0);
        }
        ASSERT_TRUE(store->DeleteObject(store->FindByName(c.goes)));
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
        EXPECT_FALSE(RunRecorded(frames));
        bool named = false;
        for (const auto& e : MessageLog::instance().entries())
            named = named || (e.group == 4 && e.code == 12);
        EXPECT_TRUE(named) << Last();
    }
}

}  // namespace
