// The solver model of a fixed model: rigid atoms for the groups of bodies welded by rigid joints and
// frozen joints, the ground atom kept apart, the equation objects collected and switched between
// the constraint and the penalty form.
#include <algorithm>

#include "base/Rotation.h"
#include "mechanics/run/ModelRun.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/equations/VDCBase.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class ModelRunTest : public JointTest {
protected:
    // Reads the scene (bodies G, A, B, H) with the extra text, makes G the ground unless told
    // otherwise, and collects the store's lists.
    void ReadModel(const std::string& extra, bool ground = true)
    {
        ASSERT_EQ(Read(Scene() + extra + (ground ? "set ground = G;\n" : "")), 0);
        if (ground) {
            // Fixation binds the joints to their bodies.
            ASSERT_TRUE(store->FixModel());
            return;
        }
        ASSERT_TRUE(store->modelLists.FindGravity());
        store->modelLists.Collect();
    }

    void TearDown() override
    {
        driver.Release();
        if (store && store->IsFixed())
            store->ReleaseModel();
        JointTest::TearDown();
    }

    // Runs the preparation's grouping steps into the driver.
    void Group(ModelRun& run)
    {
        run.CollectRigidConnections({});
        std::vector<BodyGroup> groups;
        run.BuildBodyGroups(groups);
        run.CollectAtoms(driver, groups);
    }

    // Welds A to B by `weld`, groups the bodies into atoms and binds the equation objects' blocks to them.
    void WeldAndBind(dmsRigidJointProgramm& weld, ModelRun& run)
    {
        weld.bodies = {Body("A"), Body("B")};
        store->modelLists.rigidJoints.push_back(&weld);
        Group(run);
        run.CollectEquationObjects(driver);
        ModelRun::BindBlocks(driver);
    }

    const Atom* AtomOf(const std::string& body) { return dynamic_cast<Part*>(Body(body))->atom; }

    RunDriver driver;
};

TEST_F(ModelRunTest, EveryBodyIsAnAtomAndTheGroundStaysApart)
{
    ReadModel("");
    ModelRun run(*store);
    Group(run);
    ASSERT_NE(driver.groundAtom, nullptr);
    EXPECT_EQ(AtomOf("G"), driver.groundAtom.get());
    ASSERT_EQ(driver.atoms.size(), 3u);
    for (const char* name : {"A", "B", "H"}) {
        const Atom* atom = AtomOf(name);
        ASSERT_NE(atom, nullptr);
        EXPECT_EQ(atom->parts.size(), 1u);
        EXPECT_EQ(std::count(driver.atoms.begin(), driver.atoms.end(), atom), 1);
    }
    // The run driver frees its atoms and leaves no part pointing at one.
    driver.Release();
    EXPECT_EQ(AtomOf("A"), nullptr);
    EXPECT_TRUE(driver.atoms.empty());
    // Nor does it keep a list of the model's parts, which the model may free before the driver goes.
    EXPECT_TRUE(!driver.groundAtom || driver.groundAtom->parts.empty());
}

TEST_F(ModelRunTest, WithoutGroundEveryGroupIsListed)
{
    ReadModel("", false);
    ModelRun run(*store);
    Group(run);
    EXPECT_EQ(driver.groundAtom, nullptr);
    EXPECT_EQ(driver.atoms.size(), 4u);
    driver.Release();
}

TEST_F(ModelRunTest, AFrozenJointWeldsItsBodiesAndWritesNoEquations)
{
    ReadModel("joint J = rotational(A, B, O, ey, freeze = freeze:);\n"
              "joint K = rotational(B, H, O, ey);\n");
    ModelRun run(*store);
    Group(run);
    ASSERT_EQ(run.RigidConnections().size(), 1u);
    EXPECT_EQ(run.RigidConnections()[0].kind, 1);
    const Atom* welded = AtomOf("A");
    ASSERT_NE(welded, nullptr);
    EXPECT_EQ(AtomOf("B"), welded);
    ASSERT_EQ(welded->parts.size(), 2u);
    EXPECT_EQ(welded->parts[0]->partKind, Part::LeadingBody);
    EXPECT_EQ(welded->parts[1]->partKind, Part::FurtherBody);
    EXPECT_EQ(welded->parts[1]->indexInAtom, 1);
    EXPECT_EQ(driver.atoms.size(), 2u);
    run.CollectEquationObjects(driver);
    ASSERT_EQ(driver.equationObjects.size(), 1u);
    EXPECT_EQ(driver.equationObjects[0], dynamic_cast<VDCBase*>(Find("K")));
    driver.Release();
}

TEST_F(ModelRunTest, ARigidJointWeldsItsBodiesAndAJointInsideTheAtomIsSkipped)
{
    ReadModel("joint K = rotational(A, B, O, ey);\njoint L = rotational(B, H, O, ey);\n");
    dmsRigidJointProgramm weld(true);
    weld.bodies = {Body("A"), Body("B")};
    store->modelLists.rigidJoints.push_back(&weld);
    dmsRigidJointProgramm off(false);
    off.bodies = {Body("B"), Body("H")};
    store->modelLists.rigidJoints.push_back(&off);
    ModelRun run(*store);
    Group(run);
    ASSERT_EQ(run.RigidConnections().size(), 1u);
    EXPECT_EQ(run.RigidConnections()[0].kind, 0);
    EXPECT_EQ(AtomOf("A"), AtomOf("B"));
    EXPECT_NE(AtomOf("H"), AtomOf("B"));
    run.CollectEquationObjects(driver);
    ASSERT_EQ(driver.equationObjects.size(), 1u);
    EXPECT_EQ(driver.equationObjects[0], dynamic_cast<VDCBase*>(Find("L")));
    store->modelLists.rigidJoints.clear();
    driver.Release();
}

// After a move of the welded bodies, every joint's attachment follows its body: the joint inside the atom
// (outside the solve, placed by the run's update of the attachment points) as well as the joint the solve
// takes (placed with its part).
TEST_F(ModelRunTest, TheAttachmentsOfEveryJointFollowAMoveOfTheirBodies)
{
    ReadModel("joint K = rotational(A, B, O, ey);\njoint L = rotational(B, H, O, ey);\n");
    dmsRigidJointProgramm weld(true);
    ModelRun run(*store);
    WeldAndBind(weld, run);
    auto* inside = dynamic_cast<VDCBase*>(Find("K"));
    auto* solved = dynamic_cast<VDCBase*>(Find("L"));
    ASSERT_TRUE(inside && solved);
    ASSERT_EQ(driver.equationObjects.size(), 1u);
    run.UpdateAttachmentPoints(driver);
    Matrix3 turn;
    rotationVectorToMatrix({0.2, -0.5, 0.3}, turn);
    const CoordinateFrame moved{{1.5, -2, 0.25}, turn};
    for (const char* name : {"A", "B"})
        dynamic_cast<Part*>(Body(name))->UpdateGlobalFrame(moved);
    run.UpdateAttachmentPoints(driver);
    // The joints' point O of the bodies (at the origin before the move) and their frames, carried along.
    for (const VDCBodyBlock* block : {&inside->Block(0), &inside->Block(1), &solved->Block(0)}) {
        ExpectNear(block->globalFrame().origin, moved.origin, 1e-15);
        const Matrix3 axes = turn * block->frameInPart.axes;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(block->globalFrame().axes.m[k], axes.m[k], 1e-15);
    }
    store->modelLists.rigidJoints.clear();
    driver.Release();
}

// The objects whose attachments a solved state moves are resolved from the model lists once and taken again
// when a list changes: a joint listed after the first update is carried along from the next one on.
TEST_F(ModelRunTest, AJointListedLaterFollowsTheNextMoveToo)
{
    ReadModel("joint K = rotational(A, B, O, ey);\n");
    dmsRigidJointProgramm weld(true);
    ModelRun run(*store);
    WeldAndBind(weld, run);
    auto* inside = dynamic_cast<VDCBase*>(Find("K"));
    ASSERT_NE(inside, nullptr);
    ASSERT_TRUE(driver.equationObjects.empty());
    auto& joints = store->modelLists.jointConstraints;
    const auto at = std::find(joints.begin(), joints.end(), Find("K"));
    ASSERT_NE(at, joints.end());
    joints.erase(at);
    run.UpdateAttachmentPoints(driver);
    const Vector3 before = inside->Block(0).globalFrame().origin;

    const CoordinateFrame moved{{1.5, -2, 0.25}, Matrix3::identity()};
    for (const char* name : {"A", "B"})
        dynamic_cast<Part*>(Body(name))->UpdateGlobalFrame(moved);
    run.UpdateAttachmentPoints(driver);
    // Not listed: left where it was.
    ExpectNear(inside->Block(0).globalFrame().origin, before, 0);
    joints.push_back(Find("K"));
    run.UpdateAttachmentPoints(driver);
    for (const VDCBodyBlock* block : {&inside->Block(0), &inside->Block(1)})
        ExpectNear(block->globalFrame().origin, moved.origin, 1e-15);
    store->modelLists.rigidJoints.clear();
    driver.Release();
}

TEST_F(ModelRunTest, AWeldToTheGroundJoinsTheGroundAtom)
{
    ReadModel("");
    dmsRigidJointProgramm weld(true);
    weld.bodies = {Body("A"), Body("G")};
    store->modelLists.rigidJoints.push_back(&weld);
    ModelRun run(*store);
    Group(run);
    EXPECT_EQ(AtomOf("A"), driver.groundAtom.get());
    EXPECT_EQ(driver.atoms.size(), 2u);
    store->modelLists.rigidJoints.clear();
    driver.Release();
}

TEST_F(ModelRunTest, WithoutKinematicLinksJointsTakeThePenaltyForm)
{
    ReadModel("joint K = rotational(A, B, O, ey);\n");
    auto* joint = dynamic_cast<VDCBase*>(Find("K"));
    ASSERT_NE(joint, nullptr);
    ModelRun run(*store);
    store->kinematicJoints = false;
    driver.settings.k_link = 2.5e7;
    driver.settings.damp_link = 3e-3;
    Group(run);
    run.CollectEquationObjects(driver);
    EXPECT_TRUE(joint->flags.word & vdcobject::kPenaltyForm);
    EXPECT_EQ(CurrentPenaltySettings().stiffness, 2.5e7);
    EXPECT_EQ(CurrentPenaltySettings().damping, 3e-3);
    driver.Release();
    store->kinematicJoints = true;
    Group(run);
    run.CollectEquationObjects(driver);
    EXPECT_FALSE(joint->flags.word & vdcobject::kPenaltyForm);
    driver.Release();
}

}  // namespace
