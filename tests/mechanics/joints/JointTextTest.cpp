// Joints in model text: the fixture with every joint kind and the bundled pendulum are read, checked,
// written and read back to the same text; the pendulum is a 1 kg link 1 m from a rotational joint under
// standard gravity, let go at 30 degrees. The example runs its own command, so the command vocabulary is
// installed as at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mechanics/MechanicsFamilies.h"
#include "mechanics/bodies/Gravity.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/JointClasses.h"
#include "model/core/dmsModelLists.h"
#include "model/values/ModelValues.h"
#include "tests/analysis/AnalysisEnvironment.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

class JointText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        RegisterValueClasses();
        InstallConstructionFamilies();
        BuildDictionary(true);
    }

    static std::filesystem::path Pendulum()
    {
        return mekvora::test::dataDir().parent_path().parent_path() / "examples" / "pendulum.mlr";
    }

    // Read, write, read the written text and write it again: the same objects and the same text.
    static void ExpectRoundTrip(const std::filesystem::path& file)
    {
        const std::string original = mekvora::test::readFile(file);
        ASSERT_FALSE(original.empty()) << file;
        ReadModel first;
        ASSERT_EQ(first.Read(original), 0) << file;
        ExpectStableRewrite(first);
    }

    template <class T>
    static T* Get(ReadModel& model, const char* name)
    {
        return dynamic_cast<T*>(model.root->FindChild(name));
    }
};

TEST_F(JointText, FixtureWithEveryKindRoundTrips)
{
    ExpectRoundTrip(mekvora::test::dataDir() / "writer" / "joints.mlr");
}

TEST_F(JointText, FixtureJointsAreBuiltWithTheirSwitches)
{
    ReadModel model;
    ASSERT_EQ(model.Read(mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "joints.mlr")), 0);
    const struct {
        const char* name;
        int method;
        bool on;
        bool frozen;
    } cases[] = {
        {"Jrot", dmsMethod::JOINT_ROTATIONAL, true, false},   {"Jtr", dmsMethod::JOINT_TRANSLATIONAL, false, false},
        {"Jcyl", dmsMethod::JOINT_CYLINDRICAL, true, true},   {"Jsph", dmsMethod::JOINT_SPHERICAL, true, false},
        {"Jid", dmsMethod::JOINT_IDEAL, true, false},         {"Jtid", dmsMethod::JOINT_TRANS_IDEAL, true, false},
        {"Jcar", dmsMethod::JOINT_CARDAN, true, false},       {"Jtcar", dmsMethod::JOINT_TRANS_CARDAN, true, false},
        {"Jrt", dmsMethod::JOINT_ROT_EXCHANGE, true, false},  {"Jscr", dmsMethod::JOINT_SCREW, true, false},
        {"Jscr2", dmsMethod::JOINT_SCREW, true, false},       {"Jrack", dmsMethod::JOINT_RACK, true, false},
        {"Jss", dmsMethod::JOINT_SPHERE_SPHERE, true, false},
    };
    for (const auto& c : cases) {
        auto* joint = Get<dmsJointConstraint>(model, c.name);
        ASSERT_NE(joint, nullptr) << c.name;
        EXPECT_EQ(joint->MethodCode(), c.method) << c.name;
        EXPECT_EQ(joint->IsActive(), c.on) << c.name;
        EXPECT_EQ(joint->IsFrozen(), c.frozen) << c.name;
        ASSERT_TRUE(joint->ComputePositionErrors()) << c.name;
        for (double e : joint->positionError)
            EXPECT_NEAR(e, 0, 1e-12) << c.name;
    }
    EXPECT_DOUBLE_EQ(Get<dmsScrewJoint>(model, "Jscr2")->Step(), -0.05);
    model.store->modelLists.Collect();
    EXPECT_EQ(model.store->modelLists.jointConstraints.size(), std::size(cases));
}

TEST_F(JointText, PendulumRoundTrips) { ExpectRoundTrip(Pendulum()); }

TEST_F(JointText, PendulumIsALinkOnARotationalJointUnderGravity)
{
    ReadModel model;
    ASSERT_EQ(model.Read(mekvora::test::readFile(Pendulum())), 0);
    auto* base = Get<dmsBodyClassic>(model, "base");
    auto* arm = Get<dmsBodyClassic>(model, "arm");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(model.root->ground, base);

    // 1 kg 1 m from the pivot, 30 degrees from the downward vertical towards -x: (-sin φ0, 0, -cos φ0), φ0
    // in radians by the unit table's degree (0.01745329251994, not π/180), with the central inertia 1e-3 kg m2
    // about every axis
    ASSERT_TRUE(arm->UpdateMassInertia());
    const MassInertia mass = arm->BodyMassInertia();
    const double phi0 = 30 * 0.01745329251994;
    EXPECT_DOUBLE_EQ(mass.mass, 1.0);
    EXPECT_NEAR(mass.cx, -std::sin(phi0), 1e-15);
    EXPECT_NEAR(mass.cy, 0, 1e-15);
    EXPECT_NEAR(mass.cz, -std::cos(phi0), 1e-15);
    EXPECT_NEAR(mass.Ixx, 1e-3, 1e-15);
    EXPECT_NEAR(mass.Iyy, 1e-3, 1e-15);
    EXPECT_NEAR(mass.Izz, 1e-3, 1e-15);

    // the hinge: both frames at the pivot with x along the y axis
    auto* hinge = Get<dmsRotationalJoint>(model, "hinge");
    ASSERT_NE(hinge, nullptr);
    EXPECT_TRUE(hinge->IsActive());
    EXPECT_EQ(hinge->BoundBodies(), (std::vector<dmsBody*>{base, arm}));
    for (int i = 0; i < 2; ++i) {
        const CoordinateFrame& f = hinge->Block(i).globalFrame();
        EXPECT_EQ(f.origin, Vector3{});
        EXPECT_NEAR(f.axes.column(0).y, 1.0, 1e-15);
    }

    auto* earth = Get<GravityPar>(model, "earth");
    ASSERT_NE(earth, nullptr);
    const Vector3 a = earth->AccelerationAt({0, 0, -1});
    EXPECT_DOUBLE_EQ(a.z, -9.80665);
    EXPECT_DOUBLE_EQ(a.x, 0);

    dmsModelLists& lists = model.store->modelLists;
    lists.Collect();
    ASSERT_TRUE(lists.FindGravity());
    EXPECT_EQ(lists.gravity, earth);
    EXPECT_EQ(lists.jointConstraints, std::vector<dmsPassport*>{hinge});
}

}  // namespace
