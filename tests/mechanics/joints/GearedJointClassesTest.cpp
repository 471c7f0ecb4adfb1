// The geared joints, rigid joint lists and user joints read from model text: their attachment frames,
// the bodies they hand out, the checks of their parameters, the wheel gear's choice of carrier shaft,
// the rigid lists' body lists and the user joints' equations from their locks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/joints/GearedJoints.h"
#include "mechanics/joints/RigidJointLists.h"
#include "mechanics/joints/UserJoints.h"
#include "mechanics/sensors/JointSensors.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class GearedJointClasses : public JointTest {
protected:
    // The scene, dimensionless ratios, two more points and a node, then "joint J = <definition>;". The
    // joint object (any joint class; null when the reading failed) and the last message meanwhile.
    std::pair<dmsPassport*, std::pair<int, int>> Read(const std::string& definition)
    {
        const std::uint64_t before = messageCount();
        const std::string extra = "scalar three = 3;\nscalar two = 2;\nscalar none = 0;\n"
                                  "point X1 = point(1 [m], 0 [m], 0 [m]);\npoint Y1 = point(0 [m], 1 [m], 0 [m]);\n"
                                  "node N = node(P, 0, 0, 0);\nnode M = node(Q, 0, 0, 0);\n";
        const int code = JointTest::Read(Scene() + extra + "joint J = " + definition + ";\n");
        std::pair<int, int> message{0, 0};
        if (messageCount() > before) {
            const LogMessage& last = MessageLog::instance().entries().back();
            message = {last.group, last.code};
        }
        return {code == 0 ? Find("J") : nullptr, message};
    }
};

TEST_F(GearedJointClasses, GearsBindTheirShaftsToTheAxisFrames)
{
    struct Case {
        const char* definition;
        int equations;
        std::vector<const char*> bodies;
        std::vector<Vector3> origins, axes;
        // What AttachedBodies gives: the gears with a housing append all blocks' bodies but the last.
        std::vector<const char*> attached;
        bool appends;
        double ratio;
    };
    const Vector3 o{}, p{1, 2, 3}, ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    const Case cases[] = {
        {"reduction(H, A, B, O, ex, P, ey, three)",
         11,
         {"H", "A", "B", "H"},
         {o, o, p, p},
         {ex, ex, ey, ey},
         {"H", "A", "B"},
         true,
         3},
        {"differential(H, A, B, G, O, ez, P, ex, two)",
         16,
         {"H", "A", "B", "G", "H"},
         {o, o, p, p, p},
         {ez, ez, ex, ex, ex},
         {"H", "A", "B", "G"},
         true,
         2},
        {"wheelGear(A, O, ex, B, P, ey, two)", 1, {"A", "B"}, {o, p}, {ex, ey}, {"A", "B"}, false, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        auto [object, message] = Read(c.definition);
        auto* joint = dynamic_cast<dmsGearedJoint*>(object);
        ASSERT_NE(joint, nullptr) << c.definition << " " << message.first << "," << message.second;
        EXPECT_EQ(message, std::make_pair(0, 0)) << c.definition;
        EXPECT_EQ(joint->Ratio(), c.ratio);
        ASSERT_EQ(joint->EquationCount(), c.equations) << c.definition;
        ASSERT_EQ(joint->BodyCount(), static_cast<int>(c.bodies.size())) << c.definition;
        for (int i = 0; i < joint->BodyCount(); ++i) {
            const auto ui = static_cast<std::size_t>(i);
            EXPECT_EQ(joint->Block(i).part, static_cast<Part*>(Body(c.bodies[ui]))) << c.definition << " " << i;
            ExpectNear(joint->Block(i).globalFrame().origin, c.origins[ui], 1e-12);
            ExpectNear(joint->Block(i).globalFrame().axes.column(0), c.axes[ui], 1e-12);
        }
        // Every body once, after what the list held when the joint appends.
        std::vector<dmsBody*> attached{nullptr};
        joint->AttachedBodies(attached);
        const std::size_t kept = c.appends ? 1 : 0;
        ASSERT_EQ(attached.size(), c.attached.size() + kept) << c.definition;
        for (std::size_t i = 0; i < c.attached.size(); ++i)
            EXPECT_EQ(attached[i + kept], Body(c.attached[i])) << c.definition;
        ASSERT_TRUE(joint->Fixation()) << c.definition;
        ASSERT_TRUE(joint->ComputePositionErrors()) << c.definition;
        for (double e : joint->positionError)
            EXPECT_NEAR(e, 0, 1e-12) << c.definition;
        EXPECT_TRUE(joint->ComputeJacobian());
        EXPECT_TRUE(joint->ComputeVelocityErrors());
        EXPECT_TRUE(joint->ComputeAccelerationTerms());
        joint->ReleaseFixation();
        TearDown();
    }
}

TEST_F(GearedJointClasses, GearChecksNameTheJoint)
{
    const struct {
        const char* definition;
        std::pair<int, int> message;
    } cases[] = {
        {"reduction(H, A, B, O, ex, P, ey, none)", {18, 24}},
        {"reduction(H, A, B, O, ex, P, ey, R)", {5, 7}},
        {"reduction(H, A, A, O, ex, P, ey, three)", {18, 67}},
        {"differential(H, A, B, H, O, ez, P, ex, two)", {18, 67}},
        {"differential(H, A, B, G, O, ez, P, ex, none)", {18, 24}},
        {"wheelGear(A, O, ex, A, P, ey, two)", {18, 67}},
        {"wheelGear(A, O, ex, B, P, ey, none)", {18, 24}},
        {"wheelGear(A, O, ex, B, P, ey, step)", {5, 7}},
        // The axis points coincide; both axes along the line of centres.
        {"wheelGear(A, P, ex, B, P, ey, two)", {18, 3}},
        {"wheelGear(A, O, ex, B, X1, ex, two)", {18, 3}},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::uint64_t before = messageCount();
        Read(c.definition);
        bool found = false;
        for (std::uint64_t i = before; i < messageCount(); ++i) {
            const LogMessage& m = MessageLog::instance().entries()[i];
            if (m.group == c.message.first && m.code == c.message.second) {
                found = true;
                ASSERT_FALSE(m.args.empty());
                EXPECT_EQ(m.args[0], "J") << c.definition;
            }
        }
        EXPECT_TRUE(found) << c.definition;
        TearDown();
    }
}

TEST_F(GearedJointClasses, TheWheelGearCarrierFollowsTheShaftNormalToTheLineOfCentres)
{
    // The first axis along the line of centres, the second normal to it: only one must be steeper than 45
    // degrees, and it gives the carrier.
    auto [object, message] = Read("wheelGear(A, O, ex, B, X1, ey, two)");
    auto* joint = dynamic_cast<dmsRackWheelJoint*>(object);
    ASSERT_NE(joint, nullptr) << message.first << "," << message.second;
    ASSERT_TRUE(joint->Fixation());
    EXPECT_EQ(joint->Angles().selectedShaft, 1);
    joint->ReleaseFixation();
}

TEST_F(GearedJointClasses, AnAcceptedStepCommitsTheShaftAngles)
{
    auto [object, message] = Read("reduction(H, A, B, O, ex, P, ey, three)");
    auto* joint = dynamic_cast<dmsReductionJoint*>(object);
    ASSERT_NE(joint, nullptr);
    ASSERT_TRUE(joint->Fixation());
    // The input shaft turned 0.3 rad about x in the solver: the coupling measures 0.3 / 3.
    Body("A")->Motion().globalFrame.axes =
        Matrix3{{1, 0, 0, 0, std::cos(0.3), -std::sin(0.3), 0, std::sin(0.3), std::cos(0.3)}};
    joint->UpdateAttachmentPoints();
    ASSERT_TRUE(joint->ComputePositionErrors());
    EXPECT_NEAR(joint->positionError[0], 0.1, 1e-12);
    joint->StepNotification(true);
    EXPECT_EQ(joint->Angles().previous[0], 0.0);
    joint->StepNotification(false);
    EXPECT_NEAR(joint->Angles().previous[0], 0.3, 1e-12);
    // A new fixation starts from the design position again.
    Body("A")->Motion().globalFrame.axes = Matrix3::identity();
    joint->ReleaseFixation();
    ASSERT_TRUE(joint->Fixation());
    EXPECT_EQ(joint->Angles().previous[0], 0.0);
    joint->ReleaseFixation();
}

// ---- rigid joint lists ----

TEST_F(GearedJointClasses, RigidListsWeldTheirBodies)
{
    const struct {
        const char* definition;
        std::vector<const char*> bodies;
    } cases[] = {
        {"rigid(list(A, B, H))", {"A", "B", "H"}},
        // A body twice counts once.
        {"rigid(list(A, B, A))", {"A", "B"}},
        // Bodies at the origin: the first candidate at the nearest distance wins.
        {"rigid2(A, list(B, H, G))", {"A", "B"}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto [object, message] = Read(c.definition);
        auto* joint = dynamic_cast<dmsJointRigid*>(object);
        ASSERT_NE(joint, nullptr) << c.definition << " " << message.first << "," << message.second;
        EXPECT_TRUE(joint->IsActive());
        std::vector<dmsBody*> bodies;
        joint->AttachedBodies(bodies);
        ASSERT_EQ(bodies.size(), c.bodies.size()) << c.definition;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            EXPECT_EQ(bodies[i], Body(c.bodies[i])) << c.definition;
        TearDown();
    }
}

TEST_F(GearedJointClasses, Rigid2TakesTheNearestCandidateAndTheEarlierOfEqualOnes)
{
    auto [object, message] = Read("rigid2(A, list(B, H, G))");
    auto* joint = dynamic_cast<dmsRigidJointList2*>(object);
    ASSERT_NE(joint, nullptr);
    Body("A")->Motion().globalFrame.origin = {0, 0, 0};
    Body("B")->Motion().globalFrame.origin = {3, 0, 0};
    Body("H")->Motion().globalFrame.origin = {0, 1, 0};
    Body("G")->Motion().globalFrame.origin = {0, 0, 1 + 5e-9};
    ASSERT_TRUE(joint->Verify());
    ASSERT_EQ(joint->Bodies().size(), 2u);
    EXPECT_EQ(joint->Bodies()[1], Body("H"));
    Body("G")->Motion().globalFrame.origin = {0, 0, 0.5};
    ASSERT_TRUE(joint->Verify());
    EXPECT_EQ(joint->Bodies()[1], Body("G"));
}

// A body deleted through the store leaves every joint that names it: the rigid lists keep their other
// bodies, constraint joints are unbound until checked again, and none holds the deleted body, nor does
// any sensor of the joint.
TEST_F(GearedJointClasses, ADeletedBodyLeavesTheJointsThatNameIt)
{
    const struct {
        const char* definition;
        const char* deleted;
        std::vector<const char*> rigidBodies;  // what a rigid list keeps
    } cases[] = {
        {"rigid(list(A, B, H))", "H", {"A", "B"}},
        {"rigid2(A, list(B, H, G))", "B", {"A"}},
        {"rotational(A, B, P, ez)", "B", {}},
        {"reduction(H, A, B, O, ex, P, ey, three)", "H", {}},
    };
    for (const auto& c : cases) {
        SetUp();
        SCOPED_TRACE(c.definition);
        auto [object, message] = Read(c.definition);
        ASSERT_NE(object, nullptr);
        dmsBody* gone = Body(c.deleted);
        ASSERT_TRUE(store->DeleteObject(gone));
        if (auto* rigid = dynamic_cast<dmsJointRigid*>(object)) {
            std::vector<dmsBody*> expected;
            for (const char* name : c.rigidBodies)
                expected.push_back(Body(name));
            EXPECT_EQ(rigid->Bodies(), expected);
        } else {
            auto* joint = dynamic_cast<dmsJointConstraint*>(object);
            ASSERT_NE(joint, nullptr);
            EXPECT_TRUE(joint->BoundBodies().empty());
            for (int i = 0; i < joint->BodyCount(); ++i) {
                EXPECT_EQ(joint->Block(i).part, nullptr) << i;
            }
            std::vector<dmsBody*> attached;
            joint->AttachedBodies(attached);
            EXPECT_TRUE(attached.empty());
            EXPECT_FALSE(joint->Fixation());
            // The joint's own coordinates let go of both bodies and measure nothing.
            int sensors = 0;
            for (dmsPassport* child : joint->GetChildren()) {
                auto* sensor = dynamic_cast<JointSensor*>(child);
                if (!sensor)
                    continue;
                ++sensors;
                EXPECT_EQ(sensor->MeasuredBody(0), nullptr) << child->GetName();
                EXPECT_EQ(sensor->MeasuredBody(1), nullptr) << child->GetName();
                double value = 0;
                EXPECT_FALSE(sensor->CurrentValue(value)) << child->GetName();
            }
            EXPECT_GT(sensors, 0);
        }
        TearDown();
    }
}

TEST_F(GearedJointClasses, RigidListChecksNameTheJoint)
{
    const struct {
        const char* definition;
        std::pair<int, int> message;
    } cases[] = {
        {"rigid(list(A))", {18, 43}},
        {"rigid(list(A, A))", {18, 43}},
        // The first body is among the candidates: at distance 0 it is the nearest.
        {"rigid2(A, list(A, B))", {18, 51}},
        {"rigid2(A, list())", {18, 43}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto [object, message] = Read(c.definition);
        EXPECT_EQ(message, c.message) << c.definition;
        TearDown();
    }
}

// A list of other than bodies never reaches a rigid list: the reader refuses the text, and no joint is
// made.
TEST_F(GearedJointClasses, RigidListsOfOtherThanBodiesAreRefused)
{
    for (const char* definition : {"rigid(L)", "rigid2(A, L)"}) {
        SetUp();
        const std::string text =
            Scene() + "scalar three = 3;\nlist L = list(B, three);\njoint J = " + definition + ";\n";
        EXPECT_NE(JointTest::Read(text), 0) << definition;
        EXPECT_EQ(dynamic_cast<dmsJointRigid*>(Find("J")), nullptr) << definition;
        TearDown();
    }
}

// ---- user joints ----

TEST_F(GearedJointClasses, UserJointsLockWhatTheFlagsLock)
{
    auto [object, message] = Read("user(A, B, N, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:)");
    auto* joint = dynamic_cast<dmsUserJoint1*>(object);
    ASSERT_NE(joint, nullptr) << message.first << "," << message.second << " " << error.code << " line " << error.line
                              << " col " << error.column;
    ASSERT_EQ(joint->EquationCount(), 6);
    EXPECT_TRUE(joint->IsActive());
    ExpectNear(joint->Block(0).globalFrame().origin, {1, 2, 3}, 1e-12);
    ExpectNear(joint->Block(1).globalFrame().origin, {1, 2, 3}, 1e-12);
    ASSERT_TRUE(joint->ComputePositionErrors());
    for (double e : joint->positionError)
        EXPECT_NEAR(e, 0, 1e-12);

    TearDown();
    SetUp();
    auto [object2, message2] = Read("user2(A, N, B, M, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:)");
    auto* joint2 = dynamic_cast<dmsUserJoint2*>(object2);
    ASSERT_NE(joint2, nullptr) << message2.first << "," << message2.second;
    ASSERT_TRUE(joint2->ComputePositionErrors());
    // Q - P = (3, 4, 0) in the node's axes (the global ones).
    EXPECT_NEAR(joint2->positionError[0], 3, 1e-12);
    EXPECT_NEAR(joint2->positionError[1], 4, 1e-12);
}

TEST_F(GearedJointClasses, UserJointChecks)
{
    auto [same, m1] = Read("user(A, A, N, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:)");
    EXPECT_EQ(m1, std::make_pair(18, 67));
    // Each lock slot takes its own pair of flags only.
    SetUp();
    auto [wrongFlag, m2] = Read("user(A, B, N, noY:, noX:, noZ:, noFiX:, noFiY:, noFiZ:)");
    EXPECT_EQ(wrongFlag, nullptr);
    TearDown();
    // Each free degree of freedom gets its coordinate sensor among the joint's children, the locked ones
    // none.
    SetUp();
    auto [free, m3] = Read("user(A, B, N, yesX:, noY:, noZ:, noFiX:, noFiY:, yesFiZ:)");
    ASSERT_NE(free, nullptr);
    EXPECT_NE(dynamic_cast<dmsSensor*>(free->FindChild("x")), nullptr);
    EXPECT_NE(dynamic_cast<dmsSensor*>(free->FindChild("fiZ")), nullptr);
    EXPECT_EQ(free->FindChild("y"), nullptr);
    EXPECT_EQ(free->FindChild("fiX"), nullptr);
}

// Locking a free degree of freedom takes its coordinate sensor away; freeing it again brings the sensor
// back among the others in the order x, y, z, fiX, fiY, fiZ. A sensor that another object uses blocks
// the lock with (18,1), naming the sensor, the joint and the user.
TEST_F(GearedJointClasses, LockingAnAxisRemovesItsSensorUnlessItIsUsed)
{
    const auto sensorNames = [](dmsPassport* joint) {
        std::vector<std::string> names;
        for (dmsPassport* child : joint->GetChildren())
            if (dynamic_cast<dmsSensor*>(child))
                names.push_back(child->GetName());
        return names;
    };
    const std::vector<std::string> all{"x", "y", "z", "fiX", "fiY", "fiZ"};
    auto [object, message] = Read("user(A, B, N, yesX:, yesY:, yesZ:, yesFiX:, yesFiY:, yesFiZ:)");
    ASSERT_NE(object, nullptr) << message.first << "," << message.second;
    EXPECT_EQ(sensorNames(object), all);
    auto* rotZ = dynamic_cast<dmsFLAG*>(object->GetParam(8));
    auto* slideX = dynamic_cast<dmsFLAG*>(object->GetParam(3));
    ASSERT_NE(rotZ, nullptr);
    ASSERT_NE(slideX, nullptr);

    rotZ->SetFlag(dmsFlag::flagRotZ_off);
    slideX->SetFlag(dmsFlag::flagX_off);
    ASSERT_TRUE(object->Verify());
    EXPECT_EQ(object->FindChild("fiZ"), nullptr);
    EXPECT_EQ(object->FindChild("x"), nullptr);
    EXPECT_EQ(sensorNames(object), (std::vector<std::string>{"y", "z", "fiX", "fiY"}));
    EXPECT_EQ(dynamic_cast<dmsJointConstraint*>(object)->EquationCount(), 2);

    rotZ->SetFlag(dmsFlag::flagRotZ_on);
    slideX->SetFlag(dmsFlag::flagX_on);
    ASSERT_TRUE(object->Verify());
    EXPECT_EQ(sensorNames(object), all);

    // A condition on the joint's turn about Z keeps the sensor: the lock is refused.
    TearDown();
    SetUp();
    const std::uint64_t before = messageCount();
    ASSERT_EQ(JointTest::Read(Scene() + "node N = node(P, 0, 0, 0);\n"
                                        "joint J = user(A, B, N, yesX:, yesY:, yesZ:, yesFiX:, yesFiY:, yesFiZ:);\n"
                                        "condition hold = sensorValue(J.fiZ, 0.5 [rad]);\n"),
              0);
    dmsPassport* joint = Find("J");
    ASSERT_NE(joint, nullptr);
    dmsPassport* used = joint->FindChild("fiZ");
    ASSERT_NE(used, nullptr);
    dynamic_cast<dmsFLAG*>(joint->GetParam(8))->SetFlag(dmsFlag::flagRotZ_off);
    EXPECT_FALSE(joint->Verify());
    ASSERT_GT(messageCount(), before);
    const LogMessage& last = MessageLog::instance().entries().back();
    EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(18, 1));
    EXPECT_EQ(last.args, (std::vector<std::string>{"J.fiZ", "J", "hold"}));
    EXPECT_EQ(joint->FindChild("fiZ"), used);
}

}  // namespace
