// The writer fixture of the geared joints, rigid joint lists and user joints: every joint is built with
// its switches and holds at the design position; read, write, read the text again and write it again
// give the same objects and the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "mechanics/MechanicsFamilies.h"
#include "mechanics/joints/GearedJoints.h"
#include "mechanics/joints/RigidJointLists.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::string Fixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "geared_joints.mlr"); }

class GearedJointsWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMechanicsFamilies(); }
};

TEST_F(GearedJointsWriter, EveryJointIsBuiltWithItsSwitches)
{
    ReadModel model;
    ASSERT_EQ(model.Read(Fixture()), 0);
    const struct {
        const char* name;
        int method;
        bool on;
        bool frozen;
    } constraints[] = {
        {"Jred", dmsMethod::JOINT_REDUCTION, true, false},   {"Jdif", dmsMethod::JOINT_DIFFERENTIAL, true, true},
        {"Jgear", dmsMethod::JOINT_RACKWHEEL, false, false}, {"Juser", dmsMethod::JOINT_USER, true, false},
        {"Juser2", dmsMethod::JOINT_USER2, true, false},
    };
    for (const auto& c : constraints) {
        auto* joint = dynamic_cast<dmsJointConstraint*>(model.root->FindChild(c.name));
        ASSERT_NE(joint, nullptr) << c.name;
        EXPECT_EQ(joint->MethodCode(), c.method) << c.name;
        EXPECT_EQ(joint->IsActive(), c.on) << c.name;
        EXPECT_EQ(joint->IsFrozen(), c.frozen) << c.name;
    }
    EXPECT_EQ(dynamic_cast<dmsDifferentialJoint*>(model.root->FindChild("Jdif"))->Ratio(), -2);
    auto* weld = dynamic_cast<dmsRigidJointList*>(model.root->FindChild("Jweld"));
    auto* weld2 = dynamic_cast<dmsRigidJointList2*>(model.root->FindChild("Jweld2"));
    ASSERT_NE(weld, nullptr);
    ASSERT_NE(weld2, nullptr);
    EXPECT_TRUE(weld->IsActive());
    EXPECT_FALSE(weld2->IsActive());
    EXPECT_EQ(weld->Bodies().size(), 3u);
    EXPECT_EQ(weld2->Bodies().size(), 2u);
}

TEST_F(GearedJointsWriter, FixtureRoundTrips)
{
    ReadModel first;
    ASSERT_EQ(first.Read(Fixture()), 0);
    const std::string text1 = ExpectStableRewrite(first);
    for (const char* keyword : {"reduction(", "differential(", "wheelGear(", "rigid(", "rigid2(", "user(", "user2("})
        EXPECT_NE(text1.find(keyword), std::string::npos) << keyword << "\n" << text1;
}

}  // namespace
