// The Keldysh tire model on a plane road (tire 0.2/0.3/0.2/0.15, 4000 N at 20 mm, lateral stiffness 1e5 N/m,
// heel stiffness 2e4 N m/rad, sigma 0.5, ro 0.1 m, gamma coefficient 3, alpha_K 4, beta 5). Its two states are
// integrated here by a classical Runge-Kutta loop over the model's own rate functions. Expected values are the
// model's closed forms: camber alone F_y = sigma gamma F_n, M_x = ro gamma F_n; towed at a constant slip angle
// alpha the states settle where both rates vanish, phi = alpha and y = (beta alpha + gamma_K gamma) / alpha_K,
// and the patch, left behind at -y from the wheel's plane, pulls the wheel back: F_y = -c_y y + sigma gamma F_n.
#include <gtest/gtest.h>

#include <cmath>

#include "model/variables/ProgramVarIntegral.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/Keldysh.h"
#include "tire/tire/TireParameters.h"
#include "tire/tire/TireRoadPair.h"
#include "tests/tire/tire/StandardTire.h"

namespace {

using namespace Mekvora::Tire;
using Mekvora::BaseVariable::ProgramVarIntegral;
using Mekvora::Road::Geometry::PlaneRoad;

constexpr double kLateralStiffness = 1e5, kHeelStiffness = 2e4, kSigma = 0.5, kRo = 0.1, kGammaK = 3, kAlphaK = 4,
                 kBeta = 5;

// The wheel's axes for a camber gamma: the wheel axis (0, cos gamma, sin gamma).
Matrix3 Cambered(double gamma)
{
    const double c = std::cos(gamma), s = std::sin(gamma);
    return Matrix3{{1, 0, 0, 0, c, -s, 0, s, c}};
}

class KeldyshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mekvora::test::BuildStandardTireGeometry(geometry);
        parameters.nominalLoad = 4000;
        parameters.pressureRatio = 1;
        parameters.lateralStiffness = kLateralStiffness;
        parameters.heelStiffness = kHeelStiffness;
        parameters.sigma = kSigma;
        parameters.ro = kRo;
        parameters.gammaCoefficient = kGammaK;
        parameters.alpha = kAlphaK;
        parameters.beta = kBeta;
        parameters.geometry = &geometry;
        ASSERT_TRUE(parameters.build_load_table(mekvora::test::StandardTireLaw));
        roadFrame.origin = {-5, 0, 0};
        road.geometry = std::make_shared<PlaneRoad>(&roadFrame, 10.0, 4.0);
        wheel.origin = {0, 0, 0.28};
    }

    // The road body's frame is roadBody; the road's geometry lies in roadFrame.
    std::unique_ptr<TireForce> Make()
    {
        KeldyshCalcData model;
        model.parameters = &parameters;
        model.onePointContact = std::make_shared<Geometry::OnePointContact>(&wheel.origin, &geometry);
        model.firstIntegral = &lateral;
        model.secondIntegral = &twist;
        CalcData common;
        common.roads = {&road};
        common.pairs = {MakeTireRoadPair(road, *model.onePointContact)};
        common.pairs[0]->pairIndex = 0;
        common.bodyFrames = {&roadBody, &wheel};
        common.bodyVelocities = {&still, &wheelVelocity};
        common.bodyAngularVelocities = {&still, &wheelSpin};
        common.normalWrenches.resize(1);
        common.tangentialWrenches.resize(1);
        common.bodyWrenches.resize(2);
        common.wheelIndex = 1;
        return Keldysh::Create(common, std::any(model), outputs);
    }

    bool Calculate(TireForce& tire)
    {
        outputs.Clear();
        return tire.Calculate();
    }

    // The two rates at states (y, phi), as the run asks for them: the forces first, then the rates.
    bool Rates(TireForce& tire, double y, double phi, double& dy, double& dphi)
    {
        lateral.values[0] = y;
        twist.values[0] = phi;
        return Calculate(tire) && lateral.EvaluateRate(dy) && twist.EvaluateRate(dphi);
    }

    // Classical Runge-Kutta over the model's rates for the given time.
    void Integrate(TireForce& tire, double duration, double dt)
    {
        double y = lateral.values[0], phi = twist.values[0];
        for (double t = 0; t < duration; t += dt) {
            double k1y, k1p, k2y, k2p, k3y, k3p, k4y, k4p;
            ASSERT_TRUE(Rates(tire, y, phi, k1y, k1p));
            ASSERT_TRUE(Rates(tire, y + dt / 2 * k1y, phi + dt / 2 * k1p, k2y, k2p));
            ASSERT_TRUE(Rates(tire, y + dt / 2 * k2y, phi + dt / 2 * k2p, k3y, k3p));
            ASSERT_TRUE(Rates(tire, y + dt * k3y, phi + dt * k3p, k4y, k4p));
            y += dt / 6 * (k1y + 2 * k2y + 2 * k3y + k4y);
            phi += dt / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
        }
        lateral.values[0] = y;
        twist.values[0] = phi;
    }

    MekvoraTireGeometry geometry;
    KeldyshTireParameters parameters;
    CoordinateFrame roadFrame, roadBody, wheel;
    mekvora::test::RoadOfKind road;
    Vector3 still, wheelVelocity, wheelSpin;
    ProgramVarIntegral lateral, twist;
    SensorValues outputs;
};

}  // namespace

// Made, the model gives both states their rates and starts them from 0; at the nominal deflection an upright
// wheel carries the nominal load and has no lateral force from states that are zero.
TEST_F(KeldyshTest, TheModelInstallsTheRatesAndCarriesTheNominalLoad)
{
    auto tire = Make();
    EXPECT_TRUE(lateral.HasRate());
    EXPECT_TRUE(twist.HasRate());
    EXPECT_EQ(lateral.values[0], 0.0);
    EXPECT_EQ(twist.initialValue, 0.0);
    lateral.values[0] = twist.values[0] = 0;
    ASSERT_TRUE(Calculate(*tire));
    const auto& k = static_cast<const Keldysh&>(*tire);
    ASSERT_TRUE(tire->Data().inContact);
    EXPECT_NEAR(k.normalForce, 4000, 0.01 * 4000);
    EXPECT_NEAR(outputs[SensorValues::ForceZ], k.normalForce, 1e-9);
    EXPECT_NEAR(outputs[SensorValues::Deflection], 0.02, 0.03 * 0.02);
    EXPECT_EQ(k.lateralForce, 0.0);
    EXPECT_EQ(k.aligningMoment, 0.0);
    // The road takes the opposite wrench, moved to its body's origin.
    const Wrench& onRoad = tire->Data().bodyWrenches[0];
    const Wrench& onWheel = tire->Data().bodyWrenches[1];
    EXPECT_NEAR(length(onRoad.force + onWheel.force), 0.0, 1e-9);
    EXPECT_NEAR(length(onRoad.moment + onWheel.moment + cross(wheel.origin, onWheel.force)), 0.0, 1e-9);
}

// Camber alone (y = phi = 0): F_y = sigma gamma F_n and M_x = ro gamma F_n. The lateral force acts on the road
// below the centre, so the wheel's moment about its centre adds h F_y (h the centre's height) to M_x.
TEST_F(KeldyshTest, CamberAloneGivesTheCamberForceAndMoment)
{
    const double gamma = 0.1;
    wheel.axes = Cambered(gamma);
    auto tire = Make();
    lateral.values[0] = twist.values[0] = 0;
    ASSERT_TRUE(Calculate(*tire));
    const auto& k = static_cast<const Keldysh&>(*tire);
    ASSERT_TRUE(tire->Data().inContact);
    const double fn = k.normalForce;
    EXPECT_GT(fn, 1000.0);
    EXPECT_NEAR(k.camber, gamma, 1e-12);
    EXPECT_NEAR(k.lateralForce, kSigma * gamma * fn, 1e-9 * fn);
    EXPECT_NEAR(k.overturningMoment, kRo * gamma * fn, 1e-9 * fn);
    EXPECT_EQ(k.aligningMoment, 0.0);
    EXPECT_NEAR(outputs[SensorValues::ForceY], kSigma * gamma * fn, 1e-9 * fn);
    EXPECT_NEAR(outputs[SensorValues::ForceZ], fn, 1e-9 * fn);
    EXPECT_NEAR(k.forcePoint.z, 0.0, 1e-12);
    EXPECT_NEAR(outputs[SensorValues::MomentX], kRo * gamma * fn + 0.28 * kSigma * gamma * fn, 1e-9 * fn);
    EXPECT_NEAR(outputs[SensorValues::MomentZ], 0.0, 1e-9 * fn);
    // The contact point lies on the road straight below the centre.
    EXPECT_NEAR(tire->Data().contactFrame.origin.z, 0.0, 1e-12);
}

// The road's geometry may lie in a frame of its own, above its body's: the point where the lateral force acts
// is found on the road as the geometry places it, not 5 cm lower.
TEST_F(KeldyshTest, TheLateralForceActsOnTheRoadWhereItsGeometryLies)
{
    const double gamma = 0.1;
    roadFrame.origin = {-5, 0, 0.05};
    wheel.origin = {0, 0, 0.33};
    wheel.axes = Cambered(gamma);
    auto tire = Make();
    lateral.values[0] = twist.values[0] = 0;
    ASSERT_TRUE(Calculate(*tire));
    const auto& k = static_cast<const Keldysh&>(*tire);
    const double fn = k.normalForce;
    EXPECT_NEAR(k.forcePoint.z, 0.05, 1e-12);
    EXPECT_NEAR(outputs[SensorValues::MomentX], kRo * gamma * fn + 0.28 * kSigma * gamma * fn, 1e-9 * fn);
}

// Towed at 5 m/s under a constant slip angle and a small camber, the two states settle where both rates vanish:
// phi = alpha, y = (beta alpha + gamma_K gamma) / alpha_K; then F_y = -c_y y + sigma gamma F_n against the
// wheel's slide to +y, M_x = (ro gamma - sigma y) F_n, and M_z = c_h phi turns the wheel towards its path.
TEST_F(KeldyshTest, TowedAtAConstantSlipAngleTheStatesSettle)
{
    const double alpha = 0.05, gamma = 0.02, speed = 5;
    wheel.axes = Cambered(gamma);
    wheelVelocity = {speed * std::cos(alpha), speed * std::sin(alpha), 0};
    auto tire = Make();
    const auto& k = static_cast<const Keldysh&>(*tire);
    Integrate(*tire, 3.0, 1e-3);
    ASSERT_TRUE(Calculate(*tire));
    const double y = (kBeta * alpha + kGammaK * gamma) / kAlphaK;
    EXPECT_NEAR(outputs[SensorValues::SlipAngle], alpha, 1e-12);
    EXPECT_NEAR(k.twistAngle, alpha, 0.005 * alpha);
    EXPECT_NEAR(k.lateralDeflection, y, 0.005 * y);
    const double fy = -kLateralStiffness * y + kSigma * gamma * k.normalForce;
    ASSERT_LT(fy, 0.0);
    EXPECT_NEAR(k.lateralForce, fy, 0.005 * -fy);
    EXPECT_NEAR(outputs[SensorValues::ForceY], fy, 0.005 * -fy);
    const double mx = (kRo * gamma - kSigma * y) * k.normalForce;
    EXPECT_NEAR(k.overturningMoment, mx, 0.005 * std::abs(mx));
    EXPECT_NEAR(k.aligningMoment, kHeelStiffness * alpha, 0.005 * kHeelStiffness * alpha);
    EXPECT_NEAR(outputs[SensorValues::MomentZ], kHeelStiffness * alpha, 0.005 * kHeelStiffness * alpha);

    // Lifted off the road: no wrench, and both states jump to 0 and stay there while the wheel is in the air.
    wheel.origin.z = 0.5;
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_FALSE(tire->Data().inContact);
    EXPECT_EQ(lateral.values[0], 0.0);
    EXPECT_EQ(twist.values[0], 0.0);
    for (const Wrench& w : tire->Data().bodyWrenches) {
        EXPECT_EQ(w.force, (Vector3{}));
        EXPECT_EQ(w.moment, (Vector3{}));
    }
    double dy = 1, dphi = 1;
    ASSERT_TRUE(lateral.EvaluateRate(dy));
    ASSERT_TRUE(twist.EvaluateRate(dphi));
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(dphi, 0.0);
    EXPECT_FALSE(tire->ContactPoint().inContact);
}

// Towed backwards while sliding to +y at the same rate, the wheel's slip angle is measured from the line it rolls
// along, atan(v_y / |v_x|) = alpha: its states settle where they settle forwards, and its lateral force again
// opposes the slide (-c_y beta alpha / alpha_K upright), where the signed speed turned the deflection round.
TEST_F(KeldyshTest, TowedBackwardsTheLateralForceOpposesTheSlideAsForwards)
{
    const double alpha = 0.05, speed = 5;
    wheelVelocity = {-speed * std::cos(alpha), speed * std::sin(alpha), 0};
    auto tire = Make();
    const auto& k = static_cast<const Keldysh&>(*tire);
    Integrate(*tire, 3.0, 1e-3);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(outputs[SensorValues::SlipAngle], alpha, 1e-12);
    const double y = kBeta * alpha / kAlphaK;
    EXPECT_NEAR(k.lateralDeflection, y, 0.005 * y);
    EXPECT_NEAR(k.lateralForce, -kLateralStiffness * y, 0.005 * kLateralStiffness * y);
}

// A wheel sliding straight sideways at 0.5 m/s, without rolling speed, slips by 90 degrees: its patch deflects at
// dy/dt = V (pi/2 - phi), and its twist follows at V (alpha_K y - beta phi).
TEST_F(KeldyshTest, SlidingStraightSidewaysTheWheelSlipsByAQuarterTurn)
{
    wheelVelocity = {0, 0.5, 0};
    auto tire = Make();
    double dy = 0, dphi = 0;
    ASSERT_TRUE(Rates(*tire, 0.01, 0.1, dy, dphi));
    EXPECT_NEAR(outputs[SensorValues::SlipAngle], M_PI / 2, 1e-12);
    EXPECT_NEAR(dy, 0.5 * (M_PI / 2 - 0.1), 1e-12);
    EXPECT_NEAR(dphi, 0.5 * (kAlphaK * 0.01 - kBeta * 0.1), 1e-12);
}

// Standing still (V = 0), the states change only through the yaw rate: dy/dt = 0, dphi/dt = -w . n, the patch
// held on the road turning back against the wheel (so that M_z = c_h phi turns the wheel back). Rolling
// straight, upright, from zero states, nothing changes and no lateral force or aligning moment arises.
TEST_F(KeldyshTest, StandingOnlyTheYawRateTurnsThePatch)
{
    wheelSpin = {0, 0, 0.3};
    auto tire = Make();
    double dy = 1, dphi = 0;
    ASSERT_TRUE(Rates(*tire, 0.0, 0.0, dy, dphi));
    EXPECT_EQ(dy, 0.0);
    EXPECT_NEAR(dphi, -0.3, 1e-15);

    wheelSpin = {0, 10, 0};
    wheelVelocity = {3, 0, 0};
    ASSERT_TRUE(Rates(*tire, 0.0, 0.0, dy, dphi));
    EXPECT_EQ(dy, 0.0);
    EXPECT_EQ(dphi, 0.0);
    const auto& k = static_cast<const Keldysh&>(*tire);
    EXPECT_EQ(k.lateralForce, 0.0);
    EXPECT_EQ(k.aligningMoment, 0.0);
    const ContactPointInfo contact = tire->ContactPoint();
    ASSERT_TRUE(contact.inContact);
    EXPECT_NEAR(contact.rollingDirection.x, 1.0, 1e-12);
    // Re = 3 a b / (2 b + a) with a = R0 = 0.3, b = t = 0.28 for an upright wheel without lateral deflection.
    EXPECT_NEAR(contact.contactPoint.z, 0.28 - 3 * 0.3 * 0.28 / (2 * 0.28 + 0.3), 1e-12);
}

// A camber beyond pi/3 in contact fails the evaluation; up to it the wheel is evaluated. The centre is just
// above the seat radius, so that the steeply cambered tire still reaches the road.
TEST_F(KeldyshTest, ACamberBeyondASixthOfATurnFailsTheEvaluation)
{
    wheel.origin = {0, 0, 0.201};
    wheel.axes = Cambered(1.0);
    auto tire = Make();
    ASSERT_TRUE(Calculate(*tire));
    ASSERT_TRUE(tire->Data().inContact);
    wheel.axes = Cambered(1.1);
    ASSERT_TRUE(tire->ContactPoint().inContact);
    EXPECT_FALSE(Calculate(*tire));
    wheel.axes = Cambered(-1.1);
    EXPECT_FALSE(Calculate(*tire));
}

// The normal force is damped by the approach speed at the contact point. The first evaluation has no earlier
// contact point: a wheel rolling without vertical motion far from the global origin gets the load of a wheel
// standing at the same place, not a damping made up of its spin about an origin point.
TEST_F(KeldyshTest, TheFirstEvaluationOfARollingWheelIsNotDamped)
{
    wheel.origin = {3, 0, 0.28};
    auto standing = Make();
    ASSERT_TRUE(Calculate(*standing));
    const double load = static_cast<const Keldysh&>(*standing).normalForce;
    wheelVelocity = {5, 0, 0};
    wheelSpin = {0, 5 / 0.29, 0};
    auto rolling = Make();
    ASSERT_TRUE(Calculate(*rolling));
    EXPECT_NEAR(static_cast<const Keldysh&>(*rolling).normalForce, load, 1e-9 * load);
    // After lift-off the first evaluation on the road again is not damped either.
    wheel.origin.z = 0.5;
    ASSERT_TRUE(Calculate(*rolling));
    wheel.origin = {-3, 0, 0.28};
    ASSERT_TRUE(Calculate(*rolling));
    EXPECT_NEAR(static_cast<const Keldysh&>(*rolling).normalForce, load, 1e-9 * load);
}

// The damping takes the contact point of the evaluated state: the wheel rolling at 10 m/s carries the standing
// wheel's load at every evaluation, also when its centre has moved on since the last one, and one sinking at
// 0.1 m/s is damped by D(-0.1) = 1 + 0.064 (1 + 39 * 0.0024 * 0.01) with the set's loss coefficients of 1.
TEST_F(KeldyshTest, TheDampingSeesTheContactPointOfTheEvaluatedState)
{
    wheel.origin = {0, 0, 0.28};
    auto standing = Make();
    ASSERT_TRUE(Calculate(*standing));
    const double load = static_cast<const Keldysh&>(*standing).normalForce;
    ASSERT_GT(load, 0.0);
    auto rolling = Make();
    wheelVelocity = {10, 0, 0};
    wheelSpin = {0, 10 / 0.29, 0};
    for (const double x : {0.0, 0.005, 0.01, 0.02}) {
        wheel.origin.x = x;
        ASSERT_TRUE(Calculate(*rolling));
        EXPECT_NEAR(static_cast<const Keldysh&>(*rolling).normalForce, load, 1e-9 * load) << x;
    }
    wheelVelocity = {10, 0, -0.1};
    ASSERT_TRUE(Calculate(*rolling));
    EXPECT_NEAR(static_cast<const Keldysh&>(*rolling).normalForce, load * (1 + 0.064 * (1 + 39 * 0.0024 * 0.01)),
                1e-9 * load);
}
