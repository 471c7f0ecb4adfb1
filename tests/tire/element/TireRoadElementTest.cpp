// The tire-on-road elements read from model text: a wheel of the tire 0.2/0.3/0.2/0.15 (nominal load 4000 N
// at a deflection of 0.02 m) on a vertical slider over the plane road z = 0, its centre 0.02 m below the
// free radius, so that the tire carries the nominal load from the start; its mass is 4000 N / g, so that
// the load is also the weight. Expected values: the nominal load and deflection, zero for an element that
// is off, and the mean of the integral's samples for the averaged sensors.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "solver/core/RunDriver.h"
#include "tire/tire/EquivalentVolume.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/TireRunFixture.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kLoad = 4000.0;
const char* const kOutputNames[] = {"delta", "gamma", "Sx", "Rx", "Ry", "Rz", "Mx", "My", "Mz", "hzR", "RASlide"};

std::string Number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12g", v);
    return buffer;
}

// A wheel on a vertical slider above the road node N at (-5, 0, 0); tire is the element's definition.
std::string WheelText(const std::string& tire, const std::string& road = "plane(N, 10 [m], 4 [m])",
                      const std::string& tail = "", const std::string& templates = "")
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
           "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "body wheel = body();\n"
           "point centre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, " +
           Number(kLoad / kG) +
           " [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "body ring = body();\n"
           "point ringCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "node ringCm = node(ringCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP ringMass = massNode(ringCm, 1 [kg], disc);\n"
           "body ring < (ringCentre, ringCm, ringMass);\n"
           "joint slide = translational(base, wheel, centre, ez);\n"
           "road R = " +
           road +
           ";\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
           "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n" +
           templates + "force W = " + tire + ";\n" + "set ground = base;\n" + tail;
}

class TireRoadElementTest : public TireRunFixture {
protected:
    dmsTireRoadCommon* Tire() const { return dynamic_cast<dmsTireRoadCommon*>(store->FindByName("W")); }
    double Output(int i) const
    {
        dmsTireRoadCommon* tire = Tire();
        return tire ? tire->outputs[static_cast<std::size_t>(i)] : NAN;
    }
    // The program welds listed in the model.
    int Welds() const
    {
        int n = 0;
        for (dmsPassport* object : store->objectList.ToVector())
            if (dynamic_cast<dmsRigidJointProgramm*>(object))
                ++n;
        return n;
    }
};

using Out = Mekvora::Tire::SensorValues;

// The element makes its eleven sensors once, in order, as internal children that depend on it.
TEST_F(TireRoadElementTest, TheElevenOutputSensorsExistOnceInOrder)
{
    ASSERT_EQ(Read(WheelText("tire(R, centre, ey, list(wheel), P)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    ASSERT_TRUE(tire->SensorsCreated());
    ASSERT_EQ(tire->OutputSensors().size(), 11u);
    std::vector<dmsPassport*> listed;
    for (dmsPassport* object : store->objectList.ToVector())
        if (auto* s = dynamic_cast<dmsArrayOutputSensor*>(object); s && s->Source() == tire)
            listed.push_back(object);
    ASSERT_EQ(listed.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(kOutputNames[i]);
        dmsPassport* byName = store->FindByName(std::string("W.") + kOutputNames[i]);
        EXPECT_EQ(byName, tire->OutputSensors()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(listed[static_cast<std::size_t>(i)], byName);
        EXPECT_TRUE(byName->IsInternal());
        EXPECT_EQ(dynamic_cast<dmsObjectSensorAveraged*>(byName) != nullptr, i >= 3 && i <= 8);
    }
    // A second update keeps the sensors.
    ASSERT_TRUE(tire->Update());
    std::size_t again = 0;
    for (dmsPassport* object : store->objectList.ToVector())
        if (auto* s = dynamic_cast<dmsArrayOutputSensor*>(object); s && s->Source() == tire)
            ++again;
    EXPECT_EQ(again, 11u);
}

// At the nominal deflection the tire carries the nominal load on the one-point model of the plane road;
// nothing pulls or turns it sideways.
TEST_F(TireRoadElementTest, AWheelAtTheNominalDeflectionCarriesTheNominalLoad)
{
    ASSERT_EQ(Read(WheelText("tire(R, centre, ey, list(wheel), P)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    EXPECT_EQ(tire->TemplateIndex(), 1);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_NE(tire->Model(), nullptr);
    ASSERT_TRUE(tire->ComputeForces());
    EXPECT_NEAR(Output(Out::ForceZ), kLoad, 0.005 * kLoad);
    EXPECT_NEAR(Output(Out::Deflection), 0.02, 0.03 * 0.02);
    EXPECT_NEAR(Output(Out::ForceX), 0.0, 1e-6);
    EXPECT_NEAR(Output(Out::ForceY), 0.0, 1e-6);
    // The wheel's block carries the upward force; the road's the opposite.
    EXPECT_NEAR(tire->Block(1).appliedWrench().force.z, Output(Out::ForceZ), 0.01 * kLoad);
    EXPECT_NEAR(tire->Block(0).appliedWrench().force.z, -tire->Block(1).appliedWrench().force.z, 1e-6);
    ASSERT_TRUE(store->ReleaseModel());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Output(i), 0.0) << kOutputNames[i];
}

// The plane bit of the model's index follows the road's geometry, as the contact does: a constant
// micro-profile is a plane and gets the one-point model; a profile along x gets the equivalent volume.
// Each carries the nominal load at the nominal deflection.
TEST_F(TireRoadElementTest, TheModelFollowsTheRoadGeometry)
{
    const struct {
        const char* road;
        const char* functions;
        int index;
        double tolerance;
    } cases[] = {
        {"plane(N, 10 [m], 4 [m])", "", 1, 0.005},
        {"microprofile(N, 10 [m], 4 [m], 0 [m])", "", 1, 0.005},
        {"microprofile(N, 10 [m], 4 [m], fx)", "function fx(x[m], y[m]) = 1e-9 * #x;\n", 0, 0.03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(std::string(c.functions) + WheelText("tire(R, centre, ey, list(wheel), P)", c.road)), 0)
            << Last();
        dmsTireRoadCommon* tire = Tire();
        ASSERT_NE(tire, nullptr);
        EXPECT_EQ(tire->TemplateIndex(), c.index);
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* data = static_cast<Mekvora::Tire::MekvoraCalcData*>(tire->ModelCalcData());  // an M1 model
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->onePointContact != nullptr, c.index == 1);
        EXPECT_EQ(data->contactGeometry != nullptr, c.index == 0);
        ASSERT_TRUE(tire->ComputeForces());
        EXPECT_NEAR(Output(Out::ForceZ), kLoad, c.tolerance * kLoad);
        ASSERT_TRUE(store->ReleaseModel());
    }
}

// Read, checked, fixed and run: the wheel whose weight is the nominal load stays at the nominal deflection,
// and the averaged Rz sensor reads the load at every frame.
TEST_F(TireRoadElementTest, AWheelOnAPlaneRoadRunsWithRzAtTheLoad)
{
    ASSERT_EQ(Read(WheelText("tire(R, centre, ey, list(wheel), P)", "plane(N, 10 [m], 4 [m])",
                             "command run = constRK4(0.05 [s], 0.001 [s]);\n")),
              0)
        << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("W.Rz"));
    ASSERT_NE(rz, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
    frames.probe = [&] {
        double v = NAN;
        return rz->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GE(frames.probes.size(), 10u);
    for (std::size_t i = 1; i < frames.probes.size(); ++i)
        EXPECT_NEAR(frames.probes[i], kLoad, 0.01 * kLoad) << frames.times[i];
}

// A wheel above the road has no contact: no force, no error, and no contact for the no-slip condition.
TEST_F(TireRoadElementTest, AWheelAboveTheRoadCarriesNothing)
{
    std::string text = WheelText("tire(R, centre, ey, list(wheel), P)");
    const std::string low = "point centre = point(0 [m], 0 [m], 0.28 [m]);";
    text.replace(text.find(low), low.size(), "point centre = point(0 [m], 0 [m], 0.35 [m]);");
    ASSERT_EQ(Read(text), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(tire->ComputeForces());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Output(i), 0.0) << kOutputNames[i];
    EXPECT_EQ(tire->Block(1).appliedWrench().force, Vector3{});
    EXPECT_FALSE(tire->RoadContact().inContact);
}

// Switched off, the element applies nothing and reports zeros.
TEST_F(TireRoadElementTest, AnElementThatIsOffGivesZeroOutputsAndWrenches)
{
    ASSERT_EQ(Read(WheelText("tire(R, centre, ey, list(wheel), P, work = off:)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(tire->ComputeForces());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Output(i), 0.0) << kOutputNames[i];
    for (int b = 0; b < tire->BodyCount(); ++b) {
        EXPECT_EQ(tire->Block(b).appliedWrench().force, Vector3{});
        EXPECT_EQ(tire->Block(b).appliedWrench().moment, Vector3{});
    }
}

// A rim and a ring are welded by one unnamed internal joint just before the element; a second check
// replaces it and leaves one.
TEST_F(TireRoadElementTest, ASecondVerifyLeavesOneRimRingWeld)
{
    ASSERT_EQ(Read(WheelText("tire2(R, wheel, centre, ey, P, tireRing = ring)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    ASSERT_EQ(tire->bodies.size(), 2u);
    const int before = Welds();
    auto* init = dynamic_cast<Mekvora::Tire::BaseInitializer*>(tire->Initializer());
    ASSERT_NE(init, nullptr);
    dmsRigidJointProgramm* weld = init->RimRingJoint();
    ASSERT_NE(weld, nullptr);
    EXPECT_TRUE(weld->IsInternal());
    EXPECT_EQ(weld->bodies, tire->bodies);
    const std::vector<dmsPassport*> objects = store->objectList.ToVector();
    const auto at = std::find(objects.begin(), objects.end(), tire);
    ASSERT_NE(at, objects.begin());
    EXPECT_EQ(*(at - 1), weld);
    ASSERT_TRUE(tire->Verify());
    EXPECT_EQ(Welds(), before);
    // "tire2" without the ring has the rim alone and no weld.
    ASSERT_EQ(Read("force W2 = tire2(R, wheel, centre, ey, P);\n"), 0) << Last();
    auto* alone = dynamic_cast<dmsTireRoadCommon*>(store->FindByName("W2"));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->bodies.size(), 1u);
    EXPECT_EQ(Welds(), before);
}

// The bodies the M1 model accepts: one or two; the M3 model needs a ring; each refusal names the element.
TEST_F(TireRoadElementTest, RefusalsNameTheElement)
{
    struct Case {
        const char* what;
        std::string text;
        std::pair<int, int> message;
    } cases[] = {
        {"no body", WheelText("tire(R, centre, ey, list(), P)"), {33, 83}},
        {"three bodies", WheelText("tire(R, centre, ey, list(wheel, ring, base), P)"), {33, 83}},
        {"not a parameter template", WheelText("tire(R, centre, ey, list(wheel), G)"), {33, 23}},
        {"model M3 with a rim alone",
         WheelText("tire(R, centre, ey, list(wheel), P2)", "plane(N, 10 [m], 4 [m])", "",
                   "template P2 = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = M3:);\n"),
         {33, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        EXPECT_NE(Read(c.text), 0);
        EXPECT_EQ(LastCode(), c.message) << Last();
    }
}

// The averaged Rz over 3 steps: the window keeps the integral at the last four accepted times, and the
// value is the mean rate between the oldest and the newest; before two samples, the output itself.
TEST_F(TireRoadElementTest, AveragedSensorsGiveTheMeanOfTheLastThreeSteps)
{
    ASSERT_EQ(Read(WheelText("tire(R, centre, ey, list(wheel), P)")), 0) << Last();
    dmsTireRoadCommon* tire = Tire();
    ASSERT_NE(tire, nullptr);
    auto* rz = dynamic_cast<dmsObjectSensorAveraged*>(tire->OutputSensors()[Out::ForceZ]);
    ASSERT_NE(rz, nullptr);
    auto read = [&] {
        rz->Compute();
        EXPECT_TRUE(rz->IsValid());
        return rz->LastValue();
    };
    rz->ResetAveraging(3);
    EXPECT_TRUE(rz->integrated);
    tire->outputs[Out::ForceZ] = 7.0;
    EXPECT_EQ(read(), 7.0);  // no samples yet
    // Steps of 0.1, 0.2, 0.1, 0.4 s with the output 10, 20, 30, 40 on them: integral 0, 1, 5, 8, 24.
    const double times[] = {0.0, 0.1, 0.3, 0.4, 0.8};
    const double integrals[] = {0.0, 1.0, 5.0, 8.0, 24.0};
    const double means[] = {7.0, 10.0, 5.0 / 0.3, 8.0 / 0.4, 23.0 / 0.7};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        currentModelTime = times[k];
        rz->values[0] = integrals[k];
        rz->StepNotification(true);
        rz->StepNotification(false);
        EXPECT_NEAR(read(), means[k], 1e-12);
    }
    // A sample at the same time is dropped.
    currentModelTime = 0.8 + 1e-9;
    rz->values[0] = 100.0;
    rz->StepNotification(true);
    EXPECT_NEAR(read(), 23.0 / 0.7, 1e-12);
    // A constant output gives itself exactly.
    rz->ResetAveraging(3);
    for (int k = 0; k < 6; ++k) {
        currentModelTime = 0.1 * k;
        rz->values[0] = 4000.0 * currentModelTime;
        rz->StepNotification(true);
    }
    EXPECT_DOUBLE_EQ(read(), 4000.0);
    // A run that goes back to an earlier time starts the window afresh instead of dividing by a
    // negative span.
    currentModelTime = 0.2;
    rz->values[0] = 800.0;
    rz->StepNotification(true);
    tire->outputs[Out::ForceZ] = 3999.0;
    EXPECT_EQ(read(), 3999.0);
    currentModelTime = 0.3;
    rz->values[0] = 1200.0;
    rz->StepNotification(true);
    EXPECT_NEAR(read(), 4000.0, 1e-9);
    // No averaging: the output itself, and the run does not integrate it.
    rz->ResetAveraging(0);
    EXPECT_FALSE(rz->integrated);
    EXPECT_EQ(read(), 3999.0);
    rz->ResetAveraging(-2);
    EXPECT_EQ(rz->StepCount(), 0);
    currentModelTime = 0;
}

// "valueAveragingSys": 3 steps when absent, 0 for none, the whole part of a fraction; each fixation
// restarts Rx..Mz with the steps, and the other outputs are never averaged.
TEST_F(TireRoadElementTest, TheAveragingKeyGivesTheStepsOfTheForcesAndMoments)
{
    const struct {
        const char* tire;
        int steps;
    } cases[] = {
        {"tire(R, centre, ey, list(wheel), P)", 3},
        {"tire(R, centre, ey, list(wheel), P, valueAveragingSys = 0)", 0},
        {"tire(R, centre, ey, list(wheel), P, valueAveragingSys = 5.7)", 5},
        {"tire2(R, wheel, centre, ey, P, tireRing = ring, valueAveragingSys = 2)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tire);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(WheelText(c.tire)), 0) << Last();
        dmsTireRoadCommon* tire = Tire();
        ASSERT_NE(tire, nullptr);
        EXPECT_EQ(tire->averagingSteps, static_cast<unsigned>(c.steps));
        ASSERT_TRUE(store->FixModel()) << Last();
        for (int i = 0; i < 11; ++i) {
            auto* averaged = dynamic_cast<dmsObjectSensorAveraged*>(tire->OutputSensors()[static_cast<std::size_t>(i)]);
            ASSERT_EQ(averaged != nullptr, i >= 3 && i <= 8) << kOutputNames[i];
            if (averaged) {
                EXPECT_EQ(averaged->StepCount(), c.steps) << kOutputNames[i];
                EXPECT_EQ(averaged->integrated, c.steps > 0) << kOutputNames[i];
            }
        }
        ASSERT_TRUE(tire->ComputeForces());
        EXPECT_NEAR(Output(Out::ForceZ), kLoad, 0.005 * kLoad);
        ASSERT_TRUE(store->ReleaseModel());
    }
}

// "wheelNoSlip" on the tire: an axle driven at 2 m/s along x carries the wheel on a hinge about y; the
// condition turns the wheel at v/h (h the centre's height over the contact point), so that the wheel's
// point at the contact stands still.
TEST_F(TireRoadElementTest, TheNoSlipConditionRollsTheWheelOnTheTire)
{
    const std::string text =
        "body base = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\n"
        "vector ey = vector(0, 1, 0);\n"
        "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
        "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
        "body base < (O, ex, ey, N);\n"
        "tensor disc = mainTensor(0.05 [kg m2], 0.1 [kg m2], 0.05 [kg m2]);\n"
        "body axle = body();\n"
        "point axleCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
        "node axleCm = node(axleCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP axleMass = massNode(axleCm, 2 [kg], disc);\n"
        "body axle < (axleCentre, axleCm, axleMass);\n"
        "body wheel = body();\n"
        "point centre = point(0 [m], 0 [m], 0.28 [m]);\n"
        "node wheelCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP wheelMass = massNode(wheelCm, 1 [kg], disc);\n"
        "body wheel < (centre, wheelCm, wheelMass);\n"
        "joint slide = translational(base, axle, axleCentre, ex);\n"
        "joint spin = rotational(axle, wheel, centre, ey);\n"
        "condition drive = transVelocity(base, ex, axle, axleCentre, 2 [m/s], velComponents = oneComponent:);\n"
        "road R = plane(N, 10 [m], 4 [m]);\n"
        "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
        "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n"
        "force W = tire(R, centre, ey, list(wheel), P);\n"
        "set ground = base;\n"
        "condition roll = wheelNoSlip(W);\n";
    ASSERT_EQ(Read(text), 0) << Last();
    auto* roll = dynamic_cast<dmsConditionWheelNoSlip*>(store->FindByName("roll"));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->Tire(), Tire());
    ASSERT_TRUE(store->FixModel()) << Last();
    const TireRoadContact contact = Tire()->RoadContact();
    ASSERT_TRUE(contact.inContact);
    const double h = 0.28 - contact.point.z;
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    auto* wheel = dynamic_cast<dmsBody*>(store->FindByName("wheel"));
    ASSERT_NE(wheel, nullptr);
    auto* axle = dynamic_cast<dmsBody*>(store->FindByName("axle"));
    ASSERT_NE(axle, nullptr);
    EXPECT_NEAR(axle->velocity().x, 2.0, 1e-9);
    // The contact point lies under the centre, between the loaded and the free radius below it.
    EXPECT_NEAR(contact.point.x, 0.0, 1e-9);
    EXPECT_EQ(contact.direction, (Vector3{1, 0, 0}));
    EXPECT_GE(h, 0.28 - 1e-9);
    EXPECT_LE(h, 0.3 + 1e-9);
    EXPECT_NEAR(wheel->angularVelocity().y, 2.0 / h, 1e-8);
    double slip = 1;
    ASSERT_TRUE(roll->SlipSensor()->FirstDerivative(slip));
    EXPECT_NEAR(slip, 0.0, 1e-8);
}

// The tables: a kind without an initialiser and a (kind, index) without a model throw; M1 has all four.
TEST(TireFactories, TablesAnswerTheirKeys)
{
    EXPECT_EQ(Mekvora::Tire::TireInitializerFactory().count(4), 0u);
    for (int kind : {0, 1, 2, 3, 5, 6})
        EXPECT_EQ(Mekvora::Tire::TireInitializerFactory().count(kind), 1u) << kind;
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(Mekvora::Tire::TireModelFactory().count({0, index}), 1u) << index;
    EXPECT_EQ(Mekvora::Tire::TireModelFactory().count({0, 4}), 0u);
    EXPECT_EQ(Mekvora::Tire::TireModelFactory().count({5, 15}), 1u);
    EXPECT_EQ(Mekvora::Tire::TireModelFactory().count({6, 16}), 0u);
    Mekvora::Tire::SensorValues out;
    EXPECT_THROW(Mekvora::Tire::MakeTireModel(0, 4, {}, {}, out), std::out_of_range);
    EXPECT_THROW(Mekvora::Tire::MakeTireModel(0, 1, {}, std::any(1), out), std::bad_any_cast);
}

}  // namespace
