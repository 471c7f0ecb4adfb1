// The MekvoraM1 tire model on a plane road, one-point and equivalent-volume contact: the static load of the
// nominal deflection, a locked wheel towed over the road, the rolling-resistance moment, a wheel in the air,
// and the compliance offset it takes after a step.
#include <gtest/gtest.h>

#include <cmath>

#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraM1.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"
#include "tests/tire/tire/StandardTire.h"

namespace {

using namespace Mekvora::Tire;

// tireGeom 0.2 / 0.3 / 0.2 / 0.15, nominal load 4000 N at 20 mm (the standard law), mu 1.1.
class MekvoraM1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mekvora::test::PrepareStandardTire(geometry, parameters));
        roadFrame.origin = {-5, 0, 0};
        road.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&roadFrame, 10.0, 4.0);
        road.frictionCoefficient = 1.1;
        wheel.origin = {0, 0, 0.28};
    }

    template <int K>
    std::unique_ptr<TireForce> Make()
    {
        MekvoraCalcData model;
        model.parameters = &parameters;
        CalcData common;
        common.roads = {&road};
        if (K == 1 || K == 3) {
            model.onePointContact = std::make_shared<Geometry::OnePointContact>(nullptr, &geometry);
            common.pairs = {MakeTireRoadPair(road, *model.onePointContact)};
        } else {
            model.contactGeometry = std::make_shared<Geometry::EquivalentVolume>(nullptr, &geometry);
            common.pairs = {MakeTireRoadPair(road, *model.contactGeometry)};
        }
        common.pairs[0]->pairIndex = 0;
        common.bodyFrames = {&roadFrame, &wheel};
        common.bodyVelocities = {&roadVelocity, &wheelVelocity};
        common.bodyAngularVelocities = {&roadSpin, &wheelSpin};
        common.normalWrenches.resize(1);
        common.tangentialWrenches.resize(1);
        common.bodyWrenches.resize(2);
        common.wheelIndex = 1;
        return MekvoraM1<K>::Create(common, std::any(model), outputs);
    }

    bool Calculate(TireForce& tire)
    {
        outputs.Clear();
        return tire.Calculate();
    }

    MekvoraTireGeometry geometry;
    MekvoraTireParameters parameters;
    CoordinateFrame roadFrame, wheel;
    mekvora::test::RoadOfKind road;
    Vector3 roadVelocity, wheelVelocity, roadSpin, wheelSpin;
    SensorValues outputs;
};

}  // namespace

TEST_F(MekvoraM1Test, TheNominalDeflectionCarriesTheNominalLoad)
{
    auto onePoint = Make<1>();
    ASSERT_TRUE(Calculate(*onePoint));
    EXPECT_TRUE(onePoint->Data().inContact);
    EXPECT_NEAR(outputs[SensorValues::ForceZ], 4000, 0.005 * 4000);
    EXPECT_NEAR(outputs[SensorValues::Deflection], 0.02, 0.03 * 0.02);
    EXPECT_NEAR(outputs[SensorValues::ForceX], 0.0, 1e-6);
    EXPECT_NEAR(outputs[SensorValues::ForceY], 0.0, 1e-6);
    // The road takes the opposite force, its moment moved to the road's origin 5 m behind.
    const Wrench& onRoad = onePoint->Data().bodyWrenches[0];
    const Wrench& onWheel = onePoint->Data().bodyWrenches[1];
    EXPECT_NEAR(onRoad.force.z, -onWheel.force.z, 1e-9);
    EXPECT_NEAR(onRoad.moment.y, -(onWheel.moment.y - 5 * onWheel.force.z), 1e-6);  // (5, 0, h) x F
    // The equivalent volume carries the same load from its sectors.
    auto volume = Make<0>();
    ASSERT_TRUE(Calculate(*volume));
    EXPECT_NEAR(outputs[SensorValues::ForceZ], 4000, 0.03 * 4000);
    EXPECT_NEAR(outputs[SensorValues::Deflection], 0.02, 0.03 * 0.02);
}

TEST_F(MekvoraM1Test, ALockedWheelTowedOverTheRoadSlides)
{
    wheelVelocity = {1, 0, 0};
    auto tire = Make<1>();
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_EQ(outputs[SensorValues::LongitudinalSlip], 1.0);
    EXPECT_NEAR(outputs[SensorValues::ForceX], -1.1 * outputs[SensorValues::ForceZ], 1e-9);
    EXPECT_NEAR(outputs[SensorValues::ForceX], -4400, 0.01 * 4400);
    EXPECT_EQ(outputs[SensorValues::SlidingShare], 1.0);
    // Below 1 mm/s the sliding force falls in proportion to the speed.
    wheelVelocity = {0.0005, 0, 0};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(outputs[SensorValues::ForceX], -0.5 * 1.1 * outputs[SensorValues::ForceZ], 1e-9);
    // Standing: exactly no sliding force.
    wheelVelocity = {};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_EQ(outputs[SensorValues::ForceX], 0.0);
    // Without tangential forces the towed wheel feels only the normal force.
    wheelVelocity = {1, 0, 0};
    auto normalOnly = Make<3>();
    ASSERT_TRUE(Calculate(*normalOnly));
    EXPECT_NEAR(outputs[SensorValues::ForceX], 0.0, 1e-9);
    EXPECT_EQ(outputs[SensorValues::SlidingShare], 1.0);
}

TEST_F(MekvoraM1Test, RollingResistanceFollowsLoadAndSpeed)
{
    // Rolling at 1 m/s with no slip: spin V / Re.
    wheelVelocity = {1, 0, 0};
    const double re = effectiveRollingRadius(0.15, 0.3, 0, 0.28, 0);
    wheelSpin = {0, 1 / re, 0};
    auto tire = Make<3>();
    ASSERT_TRUE(Calculate(*tire));
    const auto& model = static_cast<MekvoraM1<3>&>(*tire);
    const double load = model.data.normalLoad, speed = 0.28 / re;
    EXPECT_NEAR(model.rollingResistanceMoment, -0.012 * (1 + 0.0024 * speed * speed) * load * 0.3, 1e-9);
    EXPECT_NEAR(std::abs(model.rollingResistanceMoment), 14.4, 0.015 * 14.4);
    EXPECT_NEAR(outputs[SensorValues::MomentY], model.rollingResistanceMoment, 1e-9);
    // Rolling backwards turns it round.
    wheelVelocity = {-1, 0, 0};
    wheelSpin = {0, -1 / re, 0};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_GT(model.rollingResistanceMoment, 0.0);
}

// The normal damping takes the normal speed of the wheel's material at the contact point of the evaluated state:
// a wheel rolling at 10 m/s without vertical motion carries the load of the standing wheel at every evaluation,
// also when its centre has moved on since the last one (as it does between the stages of a step); one sinking
// at 0.1 m/s is damped by D(-0.1) = 1 + 0.064 (1 + 39 * 0.0024 * 0.01).
TEST_F(MekvoraM1Test, TheDampingSeesTheContactPointOfTheEvaluatedState)
{
    auto standing = Make<3>();
    ASSERT_TRUE(Calculate(*standing));
    const double load = standing->Data().bodyWrenches[1].force.z;
    ASSERT_NEAR(load, 4000, 0.005 * 4000);
    auto rolling = Make<3>();
    wheelVelocity = {10, 0, 0};
    wheelSpin = {0, 10 / 0.29, 0};
    for (const double x : {0.0, 0.005, 0.01, 0.02}) {
        wheel.origin.x = x;
        ASSERT_TRUE(Calculate(*rolling));
        EXPECT_NEAR(rolling->Data().bodyWrenches[1].force.z, load, 1e-9 * load) << x;
    }
    wheelVelocity = {10, 0, -0.1};
    ASSERT_TRUE(Calculate(*rolling));
    EXPECT_NEAR(rolling->Data().bodyWrenches[1].force.z, load * (1 + 0.064 * (1 + 39 * 0.0024 * 0.01)), 1e-9 * load);
    // The equivalent volume's elements: the rolling wheel as the standing one within 0.1 %, wherever it stands.
    wheel.origin.x = 0;
    wheelVelocity = {};
    wheelSpin = {};
    auto volume = Make<2>();
    ASSERT_TRUE(Calculate(*volume));
    const double volumeLoad = volume->Data().bodyWrenches[1].force.z;
    wheelVelocity = {10, 0, 0};
    wheelSpin = {0, 10 / 0.29, 0};
    for (const double x : {0.0, 0.01}) {
        wheel.origin.x = x;
        ASSERT_TRUE(Calculate(*volume));
        EXPECT_NEAR(volume->Data().bodyWrenches[1].force.z, volumeLoad, 1e-3 * volumeLoad) << x;
    }
}

TEST_F(MekvoraM1Test, AWheelInTheAirFeelsNothingAndSteepCamberFails)
{
    wheel.origin = {0, 0, 0.5};
    std::unique_ptr<TireForce> tires[] = {Make<0>(), Make<1>()};
    for (auto& tire : tires) {
        ASSERT_TRUE(Calculate(*tire));
        EXPECT_FALSE(tire->Data().inContact);
        for (const Wrench& w : tire->Data().bodyWrenches) {
            EXPECT_EQ(w.force, (Vector3{}));
            EXPECT_EQ(w.moment, (Vector3{}));
        }
        for (const double v : outputs.values)
            EXPECT_EQ(v, 0.0);
        EXPECT_FALSE(tire->ContactPoint().inContact);
    }
    // The one-point contact refuses a camber beyond 1 rad.
    wheel.origin = {0, 0, 0.28};
    const double gamma = 1.1;
    wheel.axes = Matrix3{{1, 0, 0, 0, std::cos(gamma), -std::sin(gamma), 0, std::sin(gamma), std::cos(gamma)}};
    auto tire = Make<1>();
    EXPECT_FALSE(Calculate(*tire));
}

TEST_F(MekvoraM1Test, TheCarcassYieldsToTheForcesOfTheLastStep)
{
    wheelVelocity = {0, 1, 0};  // towed sideways, locked: a lateral sliding force
    auto tire = Make<1>();
    ASSERT_TRUE(Calculate(*tire));
    const auto& model = static_cast<MekvoraM1<1>&>(*tire);
    tire->AcceptStep(true);
    EXPECT_EQ(model.complianceOffset[4], 0.0);  // not before the output
    tire->AcceptStep(false);
    const Wrench total = tire->Data().bodyWrenches[1];
    EXPECT_NEAR(model.complianceOffset[4], total.force.y / parameters.lateralCarcassStiffness, 1e-15);
    EXPECT_NEAR(model.complianceOffset[0], total.moment.x / parameters.torsionStiffness, 1e-15);
    EXPECT_NEAR(model.complianceOffset[2], total.moment.z / parameters.torsionStiffness, 1e-15);
    EXPECT_LT(model.complianceOffset[4], 0.0);  // the carcass gives way against the force
    // The next contact is found from the shifted wheel frame.
    const ContactPointInfo contact = tire->ContactPoint();
    EXPECT_TRUE(contact.inContact);
    EXPECT_NEAR(contact.contactPoint.y, model.complianceOffset[4], 1e-12);
    EXPECT_NEAR(contact.rollingDirection.x, 1.0, 1e-9);
}

// The contact patch of the one-point M1 tire rolling at 10 m/s with the spin of zero longitudinal slip
// (V / Re, Re = 3 R0 R / (2 R + R0)), at slip angles small enough that every bristle sticks, against the brush of
// its formulas evaluated apart in Python: the tread stiffness per area k_y = (e_y w S2 / 12 + 1) 2 C / (w S1) =
// 23.305 MN/m³ of the cornering stiffness 50 kN/rad, k_x = k_y c_y tireRKx / c_x = 4 k_y; the patch of half-length
// A = 0.10770 m (the longest chord of the 11 segments 0.28 m below the centre), of area 0.028669 m² by its width
// table, swept by 40 bristles over the arc half-angle asin(A / R0) = 0.36721 rad. A bristle k from the front is
// deflected sideways by -(k + 1/2) bt v_y (bt = 2 halfAngle / (omega N)), so that F_y = -tan(alpha) Re halfAngle area
// k_y (71891 N/rad) and M_z = the sum of x_k k_y a_k d_k; along the road it is deflected by (k + 1/2)(2 A / N - bt V):
// a wheel turning at V / Re already drives, F_x = (A - halfAngle Re) area k_x = 274.75 N, the patch rolling freely on
// the radius A / halfAngle = 0.29330 m rather than on Re = 0.29302 m.
TEST_F(MekvoraM1Test, TheStickingPatchCarriesTheForcesOfItsBristles)
{
    auto tire = Make<1>();
    const double re = 3 * 0.3 * 0.28 / (2 * 0.28 + 0.3);
    const struct {
        double degrees, fy, mz;
    } cases[] = {{0.02, -25.094718867996086, 0.7052728073441288},
                 {0.05, -62.736810547499296, 1.76318239432761},
                 {0.1, -125.47371664874665, 3.5263674741389854}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double alpha = c.degrees * M_PI / 180;
        wheelVelocity = {10, 10 * std::tan(alpha), 0};
        wheelSpin = {0, 10 / re, 0};
        ASSERT_TRUE(Calculate(*tire));
        EXPECT_NEAR(outputs[SensorValues::LongitudinalSlip], 0.0, 1e-12);
        EXPECT_EQ(outputs[SensorValues::SlidingShare], 0.0);
        EXPECT_NEAR(outputs[SensorValues::ForceY], c.fy, 5e-4 * std::abs(c.fy));
        EXPECT_NEAR(outputs[SensorValues::MomentZ], c.mz, 5e-4 * std::abs(c.mz));
        EXPECT_NEAR(outputs[SensorValues::ForceX], 274.75198552395454, 5e-4 * 274.75);
    }
}
