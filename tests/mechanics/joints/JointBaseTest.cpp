// The joint base: the "work" and "freeze" switches, the flag words of a new joint, registration with the
// bodies, the force-link form and its forces against the closed form -k (p + c v), and the state record
// of results frames (sizes, save -> restore -> save, damaged records, changed switches reported).
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "model/core/dmsModelLists.h"
#include "solver/equations/VDCFlags.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class JointBase : public JointTest {
protected:
    void TearDown() override
    {
        dmsJointConstraint::SetChangeReporter(nullptr);
        CurrentPenaltySettings() = saved_;
        JointTest::TearDown();
    }

    PenaltySettings saved_ = CurrentPenaltySettings();
};

TEST_F(JointBase, WorkAndFreezeKeysGiveTheInitialSwitches)
{
    const struct {
        const char* keys;
        bool on;
        bool frozen;
    } cases[] = {
        {"", true, false},
        {", work = off:", false, false},
        {", work = on:", true, false},
        {", freeze = freeze:", true, true},
        {", freeze = noFreeze:", true, false},
        {", freeze = freeze:, work = off:", false, true},
    };
    for (const auto& c : cases) {
        SetUp();
        auto [joint, message] = Joint(std::string("spherical(A, B, P") + c.keys + ")");
        ASSERT_NE(joint, nullptr) << c.keys;
        EXPECT_EQ(joint->IsActive(), c.on) << c.keys;
        EXPECT_EQ(VDCFlags::Test(joint->flags, vdcobject::kActive), c.on) << c.keys;
        EXPECT_EQ(joint->IsFrozen(), c.frozen) << c.keys;
        TearDown();
    }
}

TEST_F(JointBase, ReleaseReturnsToTheInitialSwitches)
{
    auto [joint, message] = Joint("rotational(A, B, P, ez, work = off:)");
    ASSERT_NE(joint, nullptr);
    ASSERT_TRUE(joint->Fixation());
    joint->SetActive(true);
    joint->SetFrozen(true);
    joint->ReleaseFixation();
    EXPECT_FALSE(joint->IsActive());
    EXPECT_FALSE(VDCFlags::Test(joint->flags, vdcobject::kActive));
    EXPECT_FALSE(joint->IsFrozen());
}

TEST_F(JointBase, NewJointIsAKinematicLinkWithItsFormRequested)
{
    dmsRotationalJoint joint;
    EXPECT_EQ(joint.BodyCount(), 2);
    EXPECT_EQ(joint.EquationCount(), 5);
    EXPECT_FALSE(joint.IsActive());
    EXPECT_FALSE(joint.IsFrozen());
    // bits 4, 16, 32, 64 of the object; 1, 2, 8, 16, 32, 64, 128 of every equation
    EXPECT_EQ(joint.flags.word, 4u + 16u + 32u + 64u);
    ASSERT_EQ(joint.equationFlags.size(), 5u);
    for (const VDCFlags& f : joint.equationFlags)
        EXPECT_EQ(f.word, 1u + 2u + 8u + 16u + 32u + 64u + 128u);
    EXPECT_FALSE(joint.SupportsImplicit());
}

TEST_F(JointBase, ForceLinkFormIsEnteredOnlyWhenRequested)
{
    auto [joint, message] = Joint("spherical(A, B, P)");
    ASSERT_NE(joint, nullptr);
    CurrentPenaltySettings() = {2.5e6, 1e-3};
    joint->UsePenaltyForm();
    EXPECT_TRUE(joint->SupportsImplicit());
    EXPECT_EQ(joint->penaltyStiffness, std::vector<double>(3, 2.5e6));
    EXPECT_TRUE(joint->penaltyDamping);
    EXPECT_DOUBLE_EQ(joint->penaltyDampingFactor, 1e-3);
    // entered already: a second call with other settings changes nothing
    CurrentPenaltySettings() = {1.0, 1.0};
    joint->UsePenaltyForm();
    EXPECT_EQ(joint->penaltyStiffness, std::vector<double>(3, 2.5e6));

    joint->UseConstraintForm();
    EXPECT_FALSE(joint->SupportsImplicit());
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(joint->CheckImplicitSupport());
    ASSERT_EQ(messageCount(), before + 1);
    const LogMessage& last = MessageLog::instance().entries().back();
    EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(6, 25));
    ASSERT_EQ(last.args.size(), 1u);
    EXPECT_EQ(last.args[0], "J");
}

TEST_F(JointBase, ForceLinkForcesPullTheCentresTogether)
{
    auto [joint, message] = Joint("spherical(A, B, P)");
    ASSERT_NE(joint, nullptr);
    const double k = 1000, c = 0.5;
    CurrentPenaltySettings() = {k, c};
    joint->UsePenaltyForm();
    // B moved by d and its joint point moving at v: p = d, v_err = v; lambda = -k (p + c v) along +e_i on
    // B and -e_i on A.
    const Vector3 d{0.01, -0.02, 0.03}, v{0.4, 0.1, -0.2};
    Body("B")->Motion().globalFrame.origin = d;
    joint->UpdateAttachmentPoints();
    joint->Block(0).SetVelocities({}, {});
    joint->Block(1).SetVelocities(v, {});
    ASSERT_TRUE(joint->ComputeForces());
    const Vector3 f = (d + v * c) * (-k);
    ExpectNear(joint->Block(1).appliedWrench().force, f, 1e-12);
    ExpectNear(joint->Block(0).appliedWrench().force, -f, 1e-12);
    // the joint point of A is at P: the moment about P is zero
    ExpectNear(joint->Block(0).appliedWrench().moment, {}, 1e-12);

    joint->SetActive(false);
    ASSERT_TRUE(joint->ComputeForces());
    for (int i = 0; i < 2; ++i) {
        ExpectNear(joint->Block(i).appliedWrench().force, {}, 0);
        ExpectNear(joint->Block(i).appliedWrench().moment, {}, 0);
    }
}

TEST_F(JointBase, FixationRegistersTheJointWithItsBodies)
{
    auto [joint, message] = Joint("rotational(A, B, P, ez)");
    ASSERT_NE(joint, nullptr);
    ASSERT_TRUE(joint->Fixation());
    const auto& onA = Body("A")->AttachedElements();
    const auto& onB = Body("B")->AttachedElements();
    ASSERT_EQ(onA.size(), 1u);
    ASSERT_EQ(onB.size(), 1u);
    EXPECT_EQ(onA[0].element, joint);
    EXPECT_EQ(onA[0].index, 0);
    EXPECT_EQ(onB[0].element, joint);
    EXPECT_EQ(onB[0].index, 1);
    std::vector<dmsBody*> bodies{Body("G")};
    joint->AttachedBodies(bodies);
    EXPECT_EQ(bodies, (std::vector<dmsBody*>{Body("A"), Body("B")}));

    store->modelLists.Collect();
    ASSERT_EQ(store->modelLists.jointConstraints.size(), 1u);
    EXPECT_EQ(store->modelLists.jointConstraints[0], joint);
    EXPECT_TRUE(store->modelLists.rigidJoints.empty());
    EXPECT_EQ(JointEquationObject(joint), static_cast<VDCBase*>(joint));
}

// Distinct numbers in every saved field.
void Scramble(dmsJointConstraint& joint, double seed)
{
    for (int i = 0; i < joint.BodyCount(); ++i) {
        VDCBodyBlock& b = joint.Block(i);
        double x = seed + 100 * i;
        b.Rows().atomFrame.origin = {x, x + 1, x + 2};
        for (double& m : b.Rows().atomFrame.axes.m)
            m = (x += 0.5);
        b.Motion().appliedWrench = {{x + 1, x + 2, x + 3}, {x + 4, x + 5, x + 6}};
        b.Wrenches().reaction = {{x + 7, x + 8, x + 9}, {x + 10, x + 11, x + 12}};
        b.Wrenches().secondApplied = {{x + 13, x + 14, x + 15}, {x + 16, x + 17, x + 18}};
    }
}

std::int32_t Word(const std::vector<std::uint8_t>& record)
{
    std::int32_t w = -1;
    std::memcpy(&w, record.data(), sizeof w);
    return w;
}

TEST_F(JointBase, StateRecordSizesFollowTheSwitches)
{
    auto [joint, message] = Joint("rotational(A, B, P, ez)");
    ASSERT_NE(joint, nullptr);
    std::vector<std::uint8_t> record;
    joint->SaveState(record);
    // word, count, two blocks of 12 + 18 doubles, flag word
    EXPECT_EQ(record.size(), 4u + 4u + 2u * 240u + 4u);
    EXPECT_EQ(Word(record), 0);

    record.clear();
    joint->SetFrozen(true);
    joint->SaveState(record);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(Word(record), 2);

    record.clear();
    joint->SetActive(false);
    joint->SaveState(record);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(Word(record), 1);
}

TEST_F(JointBase, StateRecordReadsBackIdentically)
{
    auto [joint, message] = Joint("rack(H, A, B, O, ex, P, ey, R)");
    ASSERT_NE(joint, nullptr);
    Scramble(*joint, 1.25);
    joint->flags.word = 0x75u;
    std::vector<std::uint8_t> first;
    joint->SaveState(first);
    EXPECT_EQ(first.size(), 4u + 4u + 4u * 240u + 4u);

    Scramble(*joint, -7.5);
    joint->flags.word = 0;
    std::size_t offset = 0;
    first.push_back(0xAB);  // the next object's record
    joint->RestoreState(first, offset);
    EXPECT_EQ(offset, first.size() - 1);
    first.pop_back();
    std::vector<std::uint8_t> second;
    joint->SaveState(second);
    EXPECT_EQ(second, first);
}

TEST_F(JointBase, DamagedRecordsAreRefusedAndChangeNothing)
{
    auto [joint, message] = Joint("spherical(A, B, P)");
    ASSERT_NE(joint, nullptr);
    Scramble(*joint, 3.0);
    std::vector<std::uint8_t> good;
    joint->SaveState(good);

    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.emplace_back(good.begin(), good.end() - 1);    // one byte short
    damaged.emplace_back(good.begin(), good.begin() + 2);  // not even the word
    damaged.push_back(good);
    const std::int32_t three = 3;
    std::memcpy(damaged.back().data() + 4, &three, sizeof three);  // another number of bodies
    for (const auto& record : damaged) {
        Scramble(*joint, 9.0);
        std::vector<std::uint8_t> before;
        joint->SaveState(before);
        std::size_t offset = 0;
        EXPECT_THROW(joint->RestoreState(record, offset), std::runtime_error);
        EXPECT_EQ(offset, 0u);
        std::vector<std::uint8_t> after;
        joint->SaveState(after);
        EXPECT_EQ(after, before);
    }
}

TEST_F(JointBase, RestoredSwitchesAreReportedOnlyWhenTheyChange)
{
    auto [joint, message] = Joint("spherical(A, B, P)");
    ASSERT_NE(joint, nullptr);
    std::vector<dmsPassport*> reported;
    dmsJointConstraint::SetChangeReporter([&](dmsPassport* p) { reported.push_back(p); });

    std::vector<std::uint8_t> on;
    joint->SaveState(on);
    std::size_t offset = 0;
    joint->RestoreState(on, offset);
    EXPECT_TRUE(reported.empty());

    // a frame in which the joint was off: switched off, reported, nothing more read
    const std::vector<std::uint8_t> off{1, 0, 0, 0, 0xEE};
    offset = 0;
    joint->RestoreState(off, offset);
    EXPECT_EQ(offset, 4u);
    EXPECT_FALSE(joint->IsActive());
    EXPECT_EQ(reported, std::vector<dmsPassport*>{joint});

    // on and frozen: switched on and frozen, reported once
    const std::vector<std::uint8_t> frozen{2, 0, 0, 0};
    offset = 0;
    joint->RestoreState(frozen, offset);
    EXPECT_TRUE(joint->IsActive());
    EXPECT_TRUE(joint->IsFrozen());
    EXPECT_EQ(reported.size(), 2u);

    offset = 0;
    joint->RestoreState(on, offset);
    EXPECT_FALSE(joint->IsFrozen());
    EXPECT_EQ(offset, on.size());
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(JointBase, ProgramWeldKeepsItsSwitchAndBodies)
{
    dmsBody* a = nullptr;
    ASSERT_EQ(Read(Scene()), 0);
    a = Body("A");
    dmsRigidJointProgramm weld(true);
    weld.bodies = {a, Body("B")};
    EXPECT_TRUE(weld.IsActive());
    EXPECT_TRUE(weld.InitiallyActive());
    EXPECT_EQ(weld.MethodCode(), dmsMethod::JOINT_RIGID_PROGRAMM);
    std::vector<dmsBody*> out{Body("G")};
    weld.AttachedBodies(out);
    EXPECT_EQ(out, weld.bodies);
    EXPECT_TRUE(IsRigidJointObject(&weld));
    EXPECT_FALSE(IsJointConstraintObject(&weld));
    weld.SetActive(false);
    weld.ReleaseFixation();
    EXPECT_TRUE(weld.IsActive());
}

}  // namespace

namespace {

TEST_F(JointBase, UnboundJointIsNotFixed)
{
    dmsSphericalJoint joint;
    EXPECT_FALSE(joint.Fixation());
    EXPECT_EQ(joint.Block(0).part, nullptr);
}

}  // namespace
