// The media at points of space: a uniform flow, a flow field of functions, the nozzle jet in its initial
// and main regions with its thrust, and jets mixed by an array. Expected values are the closed forms of
// the jet profile worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/MessageLog.h"
#include "mechanics/aero/Media.h"
#include "model/core/RealTimePacing.h"

namespace {

using namespace Mekvora::Medium;

class Media : public ::testing::Test {
protected:
    void SetUp() override
    {
        currentModelTime = 0.0;
        truncateMessages(0);
    }
    void TearDown() override { currentModelTime = 0.0; }

    // r0 0.1 m, u0 100 m/s, a 340 m/s, T0 600 K, mu 29, cp 1005 J/(kg K); ambient defaults; nozzle at
    // `at`, outflow along +X.
    static void MakeJet(JetStream& jet, Vector3 at = {}, Vector3 along = {1, 0, 0})
    {
        jet.numbers.r0 = 0.1;
        jet.numbers.u0 = 100.0;
        jet.numbers.soundSpeed = 340.0;
        jet.numbers.T0 = 600.0;
        jet.numbers.muJet = 29.0;
        jet.numbers.cp = 1005.0;
        jet.SetNozzle(at, along);
        jet.Reprofile();
    }
};

constexpr double Ta = 293.15, T0 = 600.0, cp = 1005.0, u0 = 100.0, rhoA = 1.225, muJ = 29.0, muA = 29.97;

TEST_F(Media, UniformFlowIsSpeedTimesDirection)
{
    MediumV air;
    air.density = 1.225;
    air.soundSpeed = 340.0;
    air.direction = {0, 2, 0};
    air.speed = [](double) { return std::optional<double>(10.0); };
    Vector3 v;
    ASSERT_TRUE(air.Velocity({5, 6, 7}, v));
    EXPECT_DOUBLE_EQ(v.x, 0.0);
    EXPECT_DOUBLE_EQ(v.y, 20.0);
    EXPECT_DOUBLE_EQ(v.z, 0.0);
    // The speed follows model time.
    air.speed = [](double t) { return std::optional<double>(3.0 * t); };
    currentModelTime = 2.0;
    ASSERT_TRUE(air.Velocity({}, v));
    EXPECT_DOUBLE_EQ(v.y, 12.0);
    // A speed that cannot be evaluated.
    air.speed = [](double) { return std::optional<double>(); };
    EXPECT_FALSE(air.Velocity({}, v));
    double d = -1;
    EXPECT_TRUE(air.Density({}, d));
    EXPECT_DOUBLE_EQ(d, 1.225);
    EXPECT_FALSE(air.HasPressure());
    EXPECT_FALSE(air.HasTemperature());
    // Zero means not given.
    air.density = 0.0;
    EXPECT_FALSE(air.Density({}, d));
    EXPECT_TRUE(air.Working());
    EXPECT_TRUE(air.SetWorking(false));
    EXPECT_TRUE(air.Working());
}

TEST_F(Media, FlowFieldWorksInItsBaseFrame)
{
    XYZ field;
    field.name = "M.field";
    CoordinateFrame base;
    base.origin = {1, 0, 0};
    field.SetBase(base);
    field.carrierVelocity = {0, 0, 0.5};
    field.calc = [](MediumFunction f, double& v, double x, double y, double, double t) {
        switch (f) {
        case MediumFunction::VelocityX: v = x; break;
        case MediumFunction::VelocityY: v = t; break;
        case MediumFunction::Density: v = y > 0 ? -0.5 : 1.2; break;
        default: v = 0.0;
        }
        return v != 0.0;
    };
    currentModelTime = 0.0;
    Vector3 v;
    ASSERT_TRUE(field.Velocity({3, 0, 0}, v));  // local x = 2
    EXPECT_DOUBLE_EQ(v.x, 2.0);
    EXPECT_DOUBLE_EQ(v.y, 0.0);
    EXPECT_DOUBLE_EQ(v.z, 0.5);
    double rho = 0;
    EXPECT_TRUE(field.Density({3, -1, 0}, rho));
    EXPECT_DOUBLE_EQ(rho, 1.2);
    // A negative density warns (36,23) and gives no value.
    EXPECT_FALSE(field.Density({3, 1, 0}, rho));
    ASSERT_FALSE(MessageLog::instance().entries().empty());
    EXPECT_EQ(MessageLog::instance().entries().back().group, 36);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 23);

    // A base turned 90° about Z: the local X flow runs along global Y.
    CoordinateFrame turned;
    turned.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    field.SetBase(turned);
    field.carrierVelocity = {};
    ASSERT_TRUE(field.Velocity({0, 4, 0}, v));  // local (4, 0, 0)
    EXPECT_NEAR(v.x, 0.0, 1e-15);
    EXPECT_NEAR(v.y, 4.0, 1e-15);
}

TEST_F(Media, FlowFieldRotationIsHalfTheCurlPlusTheCarrier)
{
    XYZ field;
    field.carrierAngularVelocity = {0.1, 0, 0};
    field.isDerive = [](MediumFunction) { return std::uint64_t{3}; };
    // Vy = 2 x: only dVy/dx = 2.
    field.dCalc = [](MediumFunction f, double& v, int k, double, double, double, double) {
        v = (f == MediumFunction::VelocityY && k == 0) ? 2.0 : 0.0;
        return v != 0.0;
    };
    Vector3 w;
    ASSERT_TRUE(field.AngularVelocity({0, 0, 0}, w));
    EXPECT_DOUBLE_EQ(w.x, 0.1);
    EXPECT_DOUBLE_EQ(w.y, 0.0);
    EXPECT_DOUBLE_EQ(w.z, 1.0);
    // A component that cannot be differentiated gives no rotation.
    field.isDerive = [](MediumFunction f) { return std::uint64_t{f == MediumFunction::VelocityX ? 0u : 3u}; };
    EXPECT_FALSE(field.AngularVelocity({0, 0, 0}, w));
}

TEST_F(Media, JetVelocityOnAndOffItsAxis)
{
    JetStream jet;
    MakeJet(jet);
    ASSERT_NE(jet.Profile(), nullptr);
    EXPECT_DOUBLE_EQ(jet.Profile()->InitialLength(), 1.24);
    struct Case {
        double x, r, u;
    };
    const double eta = 0.25, s = 1 - std::pow(eta, 1.5);  // 0.875
    for (const Case c : {
             Case{0.5, 0.0, 100.0},  // potential core, rc = 0.06
             Case{2.48, 0.0, 50.0},  // main region: u0 L / x
             Case{2.48, 0.8, 0.0},   // outside R = 0.7076
             Case{2.48, 0.7076 - 1e-6, 50.0 * std::pow(1 - std::pow((0.7076 - 1e-6) / 0.7076, 1.5), 2)},
             Case{0.5, 0.06 + 0.25 * 0.175, u0 * s * s},  // mixing layer, eta 0.25
             Case{2.48, 0.25 * 0.7076, 50.0 * s * s},     // main region, eta 0.25
             Case{0.5, 0.3, 0.0},                         // outside the initial region's outer radius 0.235
             Case{-0.5, 0.0, 0.0},                        // behind the nozzle
         }) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " r " << c.r);
        Vector3 v;
        ASSERT_TRUE(jet.Velocity({c.x, c.r, 0}, v));
        EXPECT_NEAR(v.x, c.u, 1e-9);
        EXPECT_DOUBLE_EQ(v.y, 0.0);
        double f = -1;
        ASSERT_TRUE(jet.Fraction({c.x, 0, c.r}, f));
        EXPECT_NEAR(f, c.u / u0, 1e-11);
    }
}

TEST_F(Media, JetTemperatureAndDensityByRegion)
{
    JetStream jet;
    MakeJet(jet);
    const double eta = 0.25, s15 = std::pow(eta, 1.5);
    const double uInit = u0 * (1 - s15) * (1 - s15);
    const double tInit = Ta + (1 - eta) * (T0 + u0 * u0 / (2 * cp) - Ta) - uInit * uInit / (2 * cp);
    const double um = 50.0, uMain = um * (1 - s15) * (1 - s15);
    const double tMain = Ta + (1 - s15) * ((T0 - Ta) * um / u0 + um * um / (2 * cp)) - uMain * uMain / (2 * cp);
    struct Case {
        double x, r, T;
    };
    for (const Case c : {
             Case{0.5, 0.0, T0},         // core
             Case{0.5, 0.10375, tInit},  // 524.1025 K
             Case{2.48, 0.1769, tMain},  // 427.7561 K
             Case{2.48, 0.8, Ta},        // radially outside
             Case{0.5, 0.3, Ta},         // outside the initial region
             Case{-0.5, 0.0, Ta},        // behind the nozzle
             Case{0.0, 0.0, Ta},         // the exit plane counts as outside
         }) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " r " << c.r);
        double T = 0, rho = 0;
        ASSERT_TRUE(jet.Temperature({c.x, 0, c.r}, T));
        ASSERT_TRUE(jet.Density({c.x, c.r, 0}, rho));
        EXPECT_NEAR(T, c.T, 1e-9);
        const double expected = c.x <= 1e-8 ? rhoA : rhoA * muJ * Ta / (c.T * muA);
        EXPECT_NEAR(rho, expected, 1e-12);
    }
    EXPECT_NEAR(tInit, 524.1025167, 1e-6);
    EXPECT_NEAR(tMain, 427.7561018, 1e-6);
    double rho = 0;
    ASSERT_TRUE(jet.Density({0.5, 0, 0}, rho));
    EXPECT_NEAR(rho, 0.5791432405, 1e-9);  // 1.225 · 29 · 293.15 / (600 · 29.97)
}

// An idle jet (u0 = 0) blows nothing but is still hot: in its main region, with um/u0 = L/x, the
// temperature is T_a + (1 − η^1.5)·(T0 − T_a)·L/x, finite, and so is the density; in an array it adds
// nothing and the array gives the still ambient air of its other jet.
TEST_F(Media, AnIdleJetHasAFiniteStateAndAddsNothingToAnArray)
{
    JetStream idle;
    MakeJet(idle);
    idle.numbers.u0 = 0.0;
    idle.Reprofile();
    const double L = 1.24, x = 2.48, R = 0.1 + 0.27 * L + 0.22 * (x - L), r = 0.25 * R;
    const double expected = Ta + (1 - std::pow(0.25, 1.5)) * (T0 - Ta) * L / x;
    double T = 0, rho = 0, f = -1;
    ASSERT_TRUE(idle.Temperature({x, r, 0}, T));
    ASSERT_TRUE(idle.Density({x, r, 0}, rho));
    ASSERT_TRUE(idle.Fraction({x, r, 0}, f));
    EXPECT_NEAR(T, expected, 1e-9);
    EXPECT_NEAR(rho, rhoA * muJ * Ta / (expected * muA), 1e-12);
    EXPECT_EQ(f, 0.0);
    Vector3 v;
    ASSERT_TRUE(idle.Velocity({x, r, 0}, v));
    EXPECT_EQ(length(v), 0.0);

    JetStream other;
    MakeJet(other, {0, 5, 0});
    JetArray array;
    array.jets = {&idle, &other};
    ASSERT_TRUE(array.Velocity({x, r, 0}, v));
    ASSERT_TRUE(array.Density({x, r, 0}, rho));
    ASSERT_TRUE(array.Temperature({x, r, 0}, T));
    EXPECT_EQ(length(v), 0.0);
    EXPECT_DOUBLE_EQ(rho, rhoA);
    EXPECT_DOUBLE_EQ(T, Ta);
}

TEST_F(Media, JetFollowsItsNozzleAndCarrier)
{
    JetStream jet;
    MakeJet(jet, {1, 2, 3}, {0, 0, -1});  // outflow downwards
    Vector3 v;
    ASSERT_TRUE(jet.Velocity({1, 2, 3 - 2.48}, v));
    EXPECT_NEAR(v.z, -50.0, 1e-9);
    EXPECT_NEAR(length(Vector3{v.x, v.y, 0}), 0.0, 1e-12);
    // Behind the nozzle only the carrier's velocity, and none when it points against the outflow.
    jet.carrierVelocity = {0, 0, -3};
    ASSERT_TRUE(jet.Velocity({1, 2, 4}, v));
    EXPECT_DOUBLE_EQ(v.z, -3.0);
    jet.carrierVelocity = {0, 0, 3};
    ASSERT_TRUE(jet.Velocity({1, 2, 4}, v));
    EXPECT_DOUBLE_EQ(v.z, 0.0);
    double a = 0, p = 0;
    EXPECT_TRUE(jet.SoundSpeed({}, a));
    EXPECT_TRUE(jet.Pressure({}, p));
    EXPECT_DOUBLE_EQ(a, 340.0);
    EXPECT_DOUBLE_EQ(p, 101325.0);
    EXPECT_DOUBLE_EQ(jet.numbers.muAmbient, 29.97);
    EXPECT_DOUBLE_EQ(jet.numbers.temperatureAmbient, 293.15);
    EXPECT_DOUBLE_EQ(jet.numbers.rhoAmbient, 1.225);
}

TEST_F(Media, ThrustTakesTheMolecularMassInGramsPerMole)
{
    // ρj = 101325 · 0.029 / (300 · 8.31446261815324) = 1.178036 kg/m³; P = ρj · 100² · π · 0.1²
    EXPECT_NEAR(JetThrust(0.1, 100.0, 300.0, 29.0, 101325.0), 370.0914425, 1e-6);
    EXPECT_DOUBLE_EQ(JetThrust(0.0, 100.0, 300.0, 29.0, 101325.0), 0.0);
}

TEST_F(Media, JetIsSwitchedThroughItsReformFace)
{
    JetStream jet;
    MakeJet(jet);
    Jet& face = jet;
    face.SetActive(false);
    EXPECT_FALSE(jet.Working());
    face.SetActive(true);
    EXPECT_TRUE(jet.Working());
}

TEST_F(Media, JetArrayMixesTheJetsAtAPoint)
{
    JetStream a, b;
    MakeJet(a);
    MakeJet(b, {0, 0.5, 0});
    JetArray array;
    array.jets = {&a, &b};
    // In neither jet: still ambient air.
    Vector3 v;
    double rho = 0, T = 0;
    ASSERT_TRUE(array.Velocity({0.5, -0.5, 0}, v));
    ASSERT_TRUE(array.Density({0.5, -0.5, 0}, rho));
    ASSERT_TRUE(array.Temperature({0.5, -0.5, 0}, T));
    EXPECT_DOUBLE_EQ(length(v), 0.0);
    EXPECT_DOUBLE_EQ(rho, rhoA);
    EXPECT_DOUBLE_EQ(T, Ta);
    // In the core of a only: a's state.
    ASSERT_TRUE(array.Velocity({0.5, 0, 0}, v));
    ASSERT_TRUE(array.Density({0.5, 0, 0}, rho));
    ASSERT_TRUE(array.Temperature({0.5, 0, 0}, T));
    EXPECT_NEAR(v.x, 100.0, 1e-9);
    EXPECT_NEAR(T, T0, 1e-9);
    EXPECT_NEAR(rho, rhoA * muJ * Ta / (T0 * muA), 1e-12);

    // Two coincident jets of molecular masses 29 and 18: w ∝ μ, so μmix = (29 + 18) / 2 = 23.5 and the
    // momentum of both, (29 + 18) / 23.5 = 2 times one jet's velocity.
    JetStream c;
    MakeJet(c);
    c.numbers.muJet = 18.0;
    array.jets = {&a, &c};
    array.ForgetCache();
    ASSERT_TRUE(array.Density({0.5, 0, 0}, rho));
    ASSERT_TRUE(array.Velocity({0.5, 0, 0}, v));
    EXPECT_NEAR(rho, rhoA * Ta * 23.5 / (T0 * muA), 1e-12);
    EXPECT_NEAR(v.x, 200.0, 1e-9);

    double a0 = 0;
    array.jets.clear();
    EXPECT_FALSE(array.Density({0.7, 0, 0}, rho));  // a point not mixed before
    EXPECT_FALSE(array.SoundSpeed({}, a0));
}

TEST_F(Media, JetArrayCacheHoldsForOnePointAtOneTime)
{
    JetStream a;
    MakeJet(a);
    JetArray array;
    array.jets = {&a};
    Vector3 v;
    ASSERT_TRUE(array.Velocity({0.5, 0, 0}, v));
    EXPECT_NEAR(v.x, 100.0, 1e-9);
    // The jet speeds up: within the same model time the mixed state stands.
    a.numbers.u0 = 200.0;
    ASSERT_TRUE(array.Velocity({0.5, 0, 0}, v));
    EXPECT_NEAR(v.x, 100.0, 1e-9);
    // At a later time it is mixed again.
    currentModelTime = 0.01;
    ASSERT_TRUE(array.Velocity({0.5, 0, 0}, v));
    EXPECT_NEAR(v.x, 200.0, 1e-9);
    // The array's frame does not turn.
    Vector3 w{7, 7, 7};
    EXPECT_TRUE(array.FrameAngularVelocity({}, w));
    EXPECT_DOUBLE_EQ(length(w), 0.0);
}

}  // namespace
