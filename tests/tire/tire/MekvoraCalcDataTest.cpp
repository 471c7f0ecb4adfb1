// One calculation's contact steps of the Mekvora models on a plane road: the normal force of a wheel pressed
// into the road against its load table, and the camber geometry and contact frame against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireForce.h"
#include "tire/tire/TireRoadPair.h"
#include "tests/tire/tire/StandardTire.h"

namespace {

using namespace Mekvora::Tire;

class MekvoraCalcDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mekvora::test::PrepareStandardTire(geometry, parameters));

        roadFrame.origin = {-5, 0, 0};
        road.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&roadFrame, 10.0, 4.0);
        data.contactGeometry = std::make_shared<Geometry::EquivalentVolume>(&wheel, &geometry);
        data.parameters = &parameters;
        data.roads = {&road};
        data.pairs = {MakeTireRoadPair(road, *data.contactGeometry)};
        data.pairs[0]->pairIndex = 0;
        data.bodyFrames = {&roadFrame, &wheel};
        data.bodyVelocities = {&still, &still};
        data.bodyAngularVelocities = {&still, &still};
        data.normalWrenches.resize(1);
        data.tangentialWrenches.resize(1);
        data.bodyWrenches.resize(2);
        data.wheelIndex = 1;
    }

    void Calculate()
    {
        data.clear_wrenches();
        data.contactGeometry->reset();
        data.update_pairs();
        ASSERT_TRUE(data.contactGeometry->update_contact());
        data.evaluate_normal_forces_plane(still, still);
        data.update_camber_geometry(wheel);
        data.update_contact_frame(wheel);
        data.update_dominant_body();
    }

    MekvoraTireGeometry geometry;
    MekvoraTireParameters parameters;
    CoordinateFrame roadFrame, wheel;
    mekvora::test::RoadOfKind road;
    MekvoraCalcData data;
    Vector3 still;
};

}  // namespace

TEST_F(MekvoraCalcDataTest, AnUprightWheelCarriesItsTabulatedLoad)
{
    wheel.origin = {0, 0, 0.29};
    Calculate();
    EXPECT_EQ(data.roadNormal, (Vector3{0, 0, 1}));
    EXPECT_EQ(data.camber, 0.0);
    EXPECT_EQ(data.lateralShift, 0.0);
    EXPECT_NEAR(data.deflection, 0.01, 1e-4);
    EXPECT_NEAR(data.loadedRadius, 0.29, 1e-4);
    // The load of the tire pressed 10 mm: 4000 (10 / 20)^1.5 N.
    const double load = 4000 * std::pow(0.5, 1.5);
    EXPECT_NEAR(data.normalWrenchSum.force.z, load, 0.03 * load);
    EXPECT_NEAR(data.normalWrenchSum.force.x, 0.0, 1e-6 * load);
    EXPECT_NEAR(data.normalWrenchSum.force.y, 0.0, 1e-6 * load);
    EXPECT_NEAR(data.elementForceSum.z, load, 0.03 * load);
    // Symmetric about the wheel centre: no moment about it.
    EXPECT_NEAR(length(data.normalWrenchSum.moment), 0.0, 1e-6 * load);
    // The contact point lies on the road under the centre.
    EXPECT_NEAR(length(data.contactFrame.origin - Vector3{0, 0, 0}), 0.0, 1e-4);
    EXPECT_EQ(data.contactRoadIndex, 0u);
}

TEST_F(MekvoraCalcDataTest, ACamberedWheelShiftsItsContactSideways)
{
    // The wheel turned 0.1 rad about its rolling axis x: its axis leans towards +z.
    const double gamma = 0.1;
    wheel.axes = Matrix3{{1, 0, 0, 0, std::cos(gamma), -std::sin(gamma), 0, std::sin(gamma), std::cos(gamma)}};
    wheel.origin = {0, 0, 0.285};
    Calculate();
    EXPECT_NEAR(data.camber, gamma, 1e-12);
    EXPECT_LT(data.lateralShift, 0.0);
    EXPECT_NEAR(data.lateralShift, -geometry.shiftTable.value(gamma, data.deflection), 1e-15);
    // Contact axes: rolling x, lateral y (the axis in the road plane), normal z.
    EXPECT_NEAR(data.contactFrame.axes.column(0).x, 1.0, 1e-15);
    EXPECT_NEAR(data.contactFrame.axes.column(1).y, 1.0, 1e-15);
    const Vector3 y{0, 1, 0};
    const Vector3 origin =
        wheel.origin + data.lateralShift * std::cos(gamma) * y +
        (data.lateralShift * std::sin(gamma) - data.loadedRadius / std::cos(gamma)) * Vector3{0, 0, 1};
    EXPECT_NEAR(length(data.contactFrame.origin - origin), 0.0, 1e-15);
    // Loaded radius: the centre's height over the road (its reach less the deflection), to the tables'
    // resolution.
    EXPECT_NEAR(data.loadedRadius, 0.285, 2e-4);
}

TEST_F(MekvoraCalcDataTest, ClearingZeroesTheWrenchesOfTheRoadsAndBodies)
{
    wheel.origin = {0, 0, 0.29};
    Calculate();
    data.evaluate_tangential_forces();
    data.clear_wrenches();
    EXPECT_EQ(data.normalWrenches[0].force, (Vector3{}));
    EXPECT_EQ(data.normalWrenchSum.force, (Vector3{}));
    EXPECT_EQ(data.elementForceSum, (Vector3{}));
    for (const Wrench& w : data.bodyWrenches)
        EXPECT_EQ(w.force, (Vector3{}));
}

// A model that reads only the sums leaves the elements (and the sections' rolling directions) out of the
// contact, frame and normal force passes: the sections' totals, the roads' wrenches and the camber geometry
// come out to the last bit as when every element is given its own values, on a road at rest (where the
// elements are left as they are) and on a moving road (where each element's penetration is formed anew), for
// a cambered and yawed wheel rolling over it, whose elements held the values of another pose before; and on
// the road at rest for a wheel lifting off it so fast that the damping takes the load of some elements and
// not of others (the damping factor 1 - (0.064 + 0.0059904 v^2) crosses 0 at v = 12.5 m/s).
TEST_F(MekvoraCalcDataTest, LeavingTheElementsOutKeepsEverySumToTheBit)
{
    const Vector3 rolling{4.8, 0.2, -0.05}, lifting{4.8, 0.2, 12.5}, spin{0.1, 16.0, -0.3};
    const Vector3 roadVelocity{0.3, -0.1, 0.02}, roadSpin{0.01, -0.02, 0.05};
    struct Case {
        const char* name;
        const Vector3 *roadVelocity, *roadSpin, *velocity;
    };
    const Case cases[] = {{"the road at rest", &still, &still, &rolling},
                          {"the road moving", &roadVelocity, &roadSpin, &rolling},
                          {"the wheel lifting off", &still, &still, &lifting}};
    const double c = std::cos(0.05), s = std::sin(0.05), cy = std::cos(0.2), sy = std::sin(0.2);
    wheel.axes = Matrix3{{cy, -sy * c, sy * s, sy, cy * c, -cy * s, 0, s, c}};
    wheel.origin = {0.1, 0.02, 0.284};
    Geometry::EquivalentVolume& volume = *data.contactGeometry;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Vector3& velocity = *k.velocity;
        data.bodyVelocities = {k.roadVelocity, &velocity};
        data.bodyAngularVelocities = {k.roadSpin, &spin};
        struct Sums {
            double totalVolume, normalLoad, normalForce, deflection, loadedRadius;
            Wrench wrench, sum;
            Vector3 elementForces;
            std::vector<std::uint64_t> active;
            std::vector<double> sections;
        };
        const auto run = [&](bool detail) {
            volume.elementDetail = detail;
            data.clear_wrenches();
            volume.reset();
            data.update_pairs();
            EXPECT_TRUE(volume.update_contact());
            data.evaluate_normal_forces(velocity, spin);
            data.update_camber_geometry(wheel);
            Sums sums{volume.totalVolume,    data.normalLoad,
                      data.normalForce,      data.deflection,
                      data.loadedRadius,     data.normalWrenches[0],
                      data.normalWrenchSum,  data.elementForceSum,
                      volume.activeSections, {}};
            for (const std::uint64_t a : volume.activeSections) {
                const Geometry::VolumeSection& section = volume.sections[a];
                for (const double v :
                     {section.volume, section.area, section.lateralCentroid, section.radialCentroid, section.depthSum,
                      section.normalForce, section.normal.x, section.normal.y, section.normal.z})
                    sums.sections.push_back(v);
            }
            return sums;
        };
        // The elements first take their own values of a deeper wheel, which the pass without them must not read.
        wheel.origin.z -= 0.003;
        run(true);
        wheel.origin.z += 0.003;
        const Sums sumsAlone = run(false), every = run(true);
        ASSERT_GT(every.active.size(), 10u);
        EXPECT_GT(every.normalLoad, 1000.0);
        if (k.velocity == &lifting) {
            std::size_t unloaded = 0, loaded = 0;
            for (const std::uint64_t a : volume.activeSections)
                for (const Geometry::VolumeElement& e : volume.sections[a].elements)
                    if (e.inContact)
                        ++(e.normalForce == 0 ? unloaded : loaded);
            EXPECT_GT(unloaded, 10u);
            EXPECT_GT(loaded, 10u);
        }
        EXPECT_EQ(sumsAlone.active, every.active);
        EXPECT_EQ(sumsAlone.sections, every.sections);
        EXPECT_EQ(sumsAlone.totalVolume, every.totalVolume);
        EXPECT_EQ(sumsAlone.normalLoad, every.normalLoad);
        EXPECT_EQ(sumsAlone.normalForce, every.normalForce);
        EXPECT_EQ(sumsAlone.deflection, every.deflection);
        EXPECT_EQ(sumsAlone.loadedRadius, every.loadedRadius);
        EXPECT_EQ(sumsAlone.wrench.force, every.wrench.force);
        EXPECT_EQ(sumsAlone.wrench.moment, every.wrench.moment);
        EXPECT_EQ(sumsAlone.sum.force, every.sum.force);
        EXPECT_EQ(sumsAlone.sum.moment, every.sum.moment);
        EXPECT_EQ(sumsAlone.elementForces, every.elementForces);
    }
}
