// "wheelNoSlip" on a wheel of radius R rolling on the flat road z = 0: an axle slides along x on the
// ground, the wheel turns about y on the axle, and the axle is given the velocity v along x. Rolling
// without slip puts the wheel's rate at ω_y = v/R, so that the wheel's point at the contact,
// v − ω_y·R along x, stands still. The tire is a stand-in with the least a tire on a road gives.
#include <cmath>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/tires/dmsTireRoadBase.h"
#include "model/core/dmsNameTable.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/core/RunDriver.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

constexpr double kCentreHeight = 0.3;
constexpr double kSpeed = 2.0;

// A tire on the flat road z = 0 of the ground, its wheel centre a fixed point of the wheel body: in
// contact while the centre is no higher than the radius, at the point under the centre, not to slip
// along x.
class StandInTire : public dmsTireRoadBase {
public:
    StandInTire(std::vector<dmsBody*> bodies, const Vector3& centre, double radius)
        : dmsTireRoadBase(1, dmsMethod::TIRE_NEW, 0), bodies_(std::move(bodies)), radius_(radius)
    {
        const CoordinateFrame& wheel = bodies_.front()->globalFrame();
        localCentre_ = wheel.axes.transposed() * (centre - wheel.origin);
    }

    std::vector<dmsBody*> TireBodies() const override { return bodies_; }
    TireRoadContact RoadContact() const override
    {
        const CoordinateFrame& wheel = bodies_.front()->globalFrame();
        const Vector3 c = wheel.axes * localCentre_ + wheel.origin;
        TireRoadContact contact;
        contact.point = {c.x, c.y, 0.0};
        contact.direction = {1.0, 0.0, 0.0};
        contact.inContact = c.z <= radius_ + 1e-12;
        return contact;
    }
    dmsBody* RoadContactBody() const override { return nullptr; }

private:
    std::vector<dmsBody*> bodies_;
    Vector3 localCentre_;
    double radius_;
};

std::string Model()
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "body base < (O, ex, ey);\n"
           "tensor disc = mainTensor(0.05 [kg m2], 0.1 [kg m2], 0.05 [kg m2]);\n"
           "body axle = body();\n"
           "point axleCentre = point(0 [m], 0 [m], 0.3 [m]);\n"
           "node axleCm = node(axleCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP axleMass = massNode(axleCm, 2 [kg], disc);\n"
           "body axle < (axleCentre, axleCm, axleMass);\n"
           "body wheel = body();\n"
           "point wheelCentre = point(0 [m], 0 [m], 0.3 [m]);\n"
           "node wheelCm = node(wheelCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP wheelMass = massNode(wheelCm, 1 [kg], disc);\n"
           "body wheel < (wheelCentre, wheelCm, wheelMass);\n"
           "body ring = body();\n"
           "point ringCentre = point(0 [m], 0 [m], 0.3 [m]);\n"
           "node ringCm = node(ringCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP ringMass = massNode(ringCm, 1 [kg], disc);\n"
           "body ring < (ringCentre, ringCm, ringMass);\n"
           "joint slide = translational(base, axle, axleCentre, ex);\n"
           "joint spin = rotational(axle, wheel, wheelCentre, ey);\n"
           "joint ringSpin = rotational(wheel, ring, ringCentre, ey);\n"
           "condition drive = transVelocity(base, ex, axle, axleCentre, 2 [m/s], velComponents = oneComponent:);\n"
           "scalar cd = 4 [N s/m];\n"
           "force damper = damperTrans(base, O, ex, axle, axleCentre, cd);\n"
           "set ground = base;\n";
}

class WheelNoSlip : public CommandTest {
protected:
    dmsBody* Body(const char* name) const { return dynamic_cast<dmsBody*>(store->FindByName(name)); }

    // Reads the model, then adds the tire on the given bodies (by name) under the name "tire".
    bool ReadWithTire(const std::vector<const char*>& bodies, double radius)
    {
        if (Read(Model()) != 0)
            return false;
        std::vector<dmsBody*> list;
        for (const char* name : bodies)
            list.push_back(Body(name));
        tire = new StandInTire(list, {0, 0, kCentreHeight}, radius);
        root->AddChild(tire, true, true);
        tire->SetName(std::string_view("tire"));
        dmsNameTable::Register(root->GetNameTable(), "tire", tire, false);
        store->objectList.Append(tire);
        return true;
    }

    dmsConditionWheelNoSlip* Roll() const { return dynamic_cast<dmsConditionWheelNoSlip*>(store->FindByName("roll")); }

    // The velocity along x of the wheel's material point at the road.
    double ContactSlip() const
    {
        const dmsBody* wheel = Body("wheel");
        const Vector3 r = Vector3{0, 0, 0} - wheel->globalFrame().origin;
        return (wheel->velocity() + cross(wheel->angularVelocity(), r)).x;
    }

    StandInTire* tire = nullptr;
};

// The wheel rolls: its rate is v/R and its point at the road stands still; for a tire of two bodies
// the internal bodies condition turns the ring with the wheel, and it goes when the model is released.
struct RollCase {
    const char* name;
    std::vector<const char*> bodies;
};

class RollingWheel : public WheelNoSlip, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollingWheel, HasTheRateOfRollingWithoutSlip)
{
    const RollCase& c = GetParam();
    ASSERT_TRUE(ReadWithTire(c.bodies, kCentreHeight)) << Last();
    ASSERT_EQ(Read("condition roll = wheelNoSlip(tire);\n"), 0) << Last();
    dmsConditionWheelNoSlip* roll = Roll();
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->Tire(), tire);
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_TRUE(roll->IsActive());
    ASSERT_EQ(roll->InternalCondition() != nullptr, c.bodies.size() > 1);
    if (roll->InternalCondition()) {
        EXPECT_TRUE(roll->InternalCondition()->IsInternal());
        EXPECT_TRUE(roll->InternalCondition()->IsUnnamed());
        EXPECT_EQ(roll->InternalCondition()->Bodies().size(), 2u);
    }

    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    EXPECT_NEAR(Body("axle")->velocity().x, kSpeed, 1e-9);
    // The rates to the velocity solve's tolerance; the slip it drives to zero.
    EXPECT_NEAR(Body("wheel")->angularVelocity().y, kSpeed / kCentreHeight, 1e-8);
    EXPECT_NEAR(ContactSlip(), 0.0, 1e-8);
    double slip = 1;
    ASSERT_TRUE(roll->SlipSensor()->FirstDerivative(slip));
    EXPECT_NEAR(slip, 0.0, 1e-8);
    if (c.bodies.size() > 1) {
        EXPECT_NEAR(Body("ring")->angularVelocity().y, kSpeed / kCentreHeight, 1e-8);
    }

    const std::size_t listed = store->objectList.Size();
    ASSERT_TRUE(store->ReleaseModel());
    EXPECT_EQ(roll->InternalCondition(), nullptr);
    EXPECT_EQ(store->objectList.Size(), listed - (c.bodies.size() > 1 ? 1 : 0));
    EXPECT_TRUE(roll->IsActive());
}

INSTANTIATE_TEST_SUITE_P(Tires, RollingWheel,
                         ::testing::Values(RollCase{"OneBody", {"wheel"}}, RollCase{"TwoBodies", {"wheel", "ring"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wheel above the road (radius 0.25 under a centre at 0.3) has no contact: the condition switches
// itself off at fixation and the solve leaves the wheel's rate alone.
TEST_F(WheelNoSlip, WithoutContactSwitchesItselfOff)
{
    ASSERT_TRUE(ReadWithTire({"wheel", "ring"}, 0.25)) << Last();
    ASSERT_EQ(Read("condition roll = wheelNoSlip(tire);\n"), 0) << Last();
    dmsConditionWheelNoSlip* roll = Roll();
    ASSERT_NE(roll, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_FALSE(roll->IsActive());
    EXPECT_EQ(roll->InternalCondition(), nullptr);
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    EXPECT_NEAR(Body("axle")->velocity().x, kSpeed, 1e-9);
    EXPECT_NEAR(Body("wheel")->angularVelocity().y, 0.0, 1e-12);
    // Released, it is back to its initial state.
    ASSERT_TRUE(store->ReleaseModel());
    EXPECT_TRUE(roll->IsActive());
}

// A condition switched off by its "work" key takes no contact and makes no sensor.
TEST_F(WheelNoSlip, InitiallyOffMakesNoSensor)
{
    ASSERT_TRUE(ReadWithTire({"wheel"}, kCentreHeight)) << Last();
    ASSERT_EQ(Read("condition roll = wheelNoSlip(tire, work = off:);\n"), 0) << Last();
    dmsConditionWheelNoSlip* roll = Roll();
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->SlipSensor(), nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_FALSE(roll->IsActive());
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    EXPECT_NEAR(Body("wheel")->angularVelocity().y, 0.0, 1e-12);
    store->ReleaseModel();
}

// Every check makes the slip sensor afresh: the condition keeps one, as its child.
TEST_F(WheelNoSlip, ANewCheckReplacesTheSlipSensor)
{
    ASSERT_TRUE(ReadWithTire({"wheel"}, kCentreHeight)) << Last();
    ASSERT_EQ(Read("condition roll = wheelNoSlip(tire);\n"), 0) << Last();
    dmsConditionWheelNoSlip* roll = Roll();
    ASSERT_NE(roll, nullptr);
    for (int check = 0; check < 2; ++check) {
        ASSERT_TRUE(roll->Verify()) << Last();
        std::vector<dmsPassport*> sensors;
        for (dmsPassport* child : roll->GetChildren())
            if (child->TypeCode() == dmsType::SENSOR)
                sensors.push_back(child);
        ASSERT_EQ(sensors.size(), 1u) << check;
        EXPECT_EQ(sensors.front(), roll->SlipSensor());
    }
}

// A force element that is no tire on a road is refused with (25,5), naming the element.
TEST_F(WheelNoSlip, ElementThatIsNoTireIsRefused)
{
    ASSERT_EQ(Read(Model()), 0) << Last();
    EXPECT_NE(Read("condition roll = wheelNoSlip(damper);\n"), 0);
    EXPECT_NE(Last().find("не имеет контакта с дорогой"), std::string::npos) << Last();
    EXPECT_NE(Last().find("damper"), std::string::npos) << Last();
}

// The value a condition-change element gives the wheel condition must be 0 within 1e-8, else (37,107).
struct ValueCase {
    const char* value;
    bool accepted;
};

class WheelConditionValue : public WheelNoSlip, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(WheelConditionValue, MustBeZero)
{
    ASSERT_TRUE(ReadWithTire({"wheel"}, kCentreHeight)) << Last();
    const std::string text = std::string("condition roll = wheelNoSlip(tire);\nscalar goal = ") + GetParam().value +
                             " [m/s];\ncom_condition item = condValue(roll, goal);\n";
    truncateMessages(0);
    const int rc = Read(text);
    if (GetParam().accepted) {
        EXPECT_EQ(rc, 0) << Last();
    } else {
        EXPECT_NE(rc, 0);
        bool refused = false;
        for (const LogMessage& m : MessageLog::instance().entries())
            refused = refused || (m.group == 37 && m.code == 107);
        EXPECT_TRUE(refused) << Last();
    }
}

INSTANTIATE_TEST_SUITE_P(Values, WheelConditionValue,
                         ::testing::Values(ValueCase{"0", true}, ValueCase{"1e-9", true}, ValueCase{"-1e-9", true},
                                           ValueCase{"1e-7", false}, ValueCase{"-1e-7", false}));

}  // namespace
