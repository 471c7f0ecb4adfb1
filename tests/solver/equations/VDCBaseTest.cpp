// The equation interface: sizing, binding to atoms, selection, the per-atom rows, reactions, the
// penalty form, and the edge cases of the elementary equations that closed forms settle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace {

Matrix3 Rot(const Vector3& r)
{
    Matrix3 m;
    rotationVectorToMatrix(r, m);
    return m;
}

// A ball joint: three point-coincidence equations, computed as a constraint or as a penalty force.
struct BallJoint : rigs::BallRows {
    BallJoint()
    {
        VDCFlags::Set(flags, vdcobject::kConstraintForm | vdcobject::kPositionLevel | vdcobject::kVelocityLevel |
                                 vdcobject::kAccelerationLevel);
        for (auto& f : equationFlags)
            VDCFlags::Set(f, vdcequation::kPositionLevel | vdcequation::kVelocityLevel |
                                 vdcequation::kAccelerationLevel | vdcequation::kRequired);
    }
    bool ComputeForces() override
    {
        if (!VDCFlags::Test(flags, vdcobject::kActive)) {
            for (auto& b : Blocks())
                b.Motion().appliedWrench = {};
            return true;
        }
        return ComputePenaltyForces();
    }
};

struct Body {
    AtomRigid atom;
    Part part;
    Body()
    {
        part.atom = &atom;
        atom.AddPart(&part);
    }
};

void Attach(VDCBase& object, int k, Part& part, const Vector3& point)
{
    VDCBodyBlock& block = object.Block(k);
    block.part = &part;
    block.frameInPart.origin = point;
    block.Rows().atomFrame = CoordinateFrame::Compose(part.frameInAtom(), block.frameInPart);
    part.blocks.push_back(&block);
}

// The masses and principal moments the inverse-mass tests give their two bodies.
constexpr double kMass[2] = {3, 4};
constexpr double kMoments[2][3] = {{1, 2, 7}, {2, 3, 5}};

void GiveDiagonalInertias(Body& first, Body& second)
{
    Body* bodies[2] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
        bodies[k]->atom.inertia.SetKind(SpatialInertia::Diagonal);
        bodies[k]->atom.inertia.SetDiagonal(kMass[k], kMoments[k][0], kMoments[k][1], kMoments[k][2]);
        bodies[k]->atom.inertia.ComputeInverse();
    }
}

TEST(VDCBase, InitSizesEveryArrayAndKeepsTheFlags)
{
    VDCBase force;
    VDCFlags::Set(force.flags, vdcobject::kActive | vdcobject::kPenaltyForm);
    force.Init(2, 0);
    EXPECT_EQ(force.BodyCount(), 2);
    EXPECT_TRUE(force.Block(0).globalJacobian.empty());
    EXPECT_EQ(force.Block(1).owner, &force);
    EXPECT_EQ(force.flags.word, 3u);
    EXPECT_FALSE(force.ComputeJacobian());
    EXPECT_FALSE(force.ComputeForces());

    BallJoint joint;
    EXPECT_EQ(joint.Block(1).globalJacobian.size(), 18u);
    EXPECT_EQ(joint.multipliers.size(), 3u);
    EXPECT_EQ(joint.penaltyDamping, 0);
}

// An object of a model that is only read holds none of its solver arrays: reading them sees empty
// arrays and zero wrenches, and sizing makes them of the object's size, zero.
TEST(VDCBase, ADeferredObjectReadsEmptyArraysAndZeroWrenchesUntilItIsSized)
{
    VDCBase joint;
    joint.InitDeferred(2, 3);
    const VDCBase& seen = joint;
    EXPECT_TRUE(seen.positionError.empty());
    EXPECT_EQ(seen.multipliers.size(), 0u);
    EXPECT_EQ(seen.multipliers.begin(), seen.multipliers.end());
    EXPECT_TRUE(seen.poseParts.empty());
    EXPECT_TRUE(seen.AtomBlocks().empty());
    joint.Block(1).ClearHeldWrenches();
    EXPECT_EQ(seen.Block(1).Wrenches().reaction.force, (Vector3{}));
    EXPECT_EQ(seen.TotalWrench(1).moment, (Vector3{}));

    joint.SizeEquationStorage();
    EXPECT_EQ(joint.positionError, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(joint.Block(0).globalJacobian.size(), 18u);
    joint.Block(0).Wrenches().reaction.force = {1, 2, 3};
    joint.Block(0).ClearHeldWrenches();
    EXPECT_EQ(seen.Block(0).Wrenches().reaction.force, (Vector3{}));
    joint.InitDeferred(2, 1);
    EXPECT_TRUE(joint.positionError.empty());
}

// Sizing is remembered between evaluations; a new equation count and a new stiffness list make the
// next sizing take effect again.
TEST(VDCBase, SizingFollowsANewEquationCountAndANewStiffnessList)
{
    VDCBase joint;
    joint.InitDeferred(2, 3);
    joint.SizeSolverRows();
    EXPECT_EQ(joint.Block(1).Rows().inverseMassRows.size(), 18u);
    joint.InitDeferred(3, 5);
    joint.SizeSolverRows();
    EXPECT_EQ(joint.positionError.size(), 5u);
    EXPECT_EQ(joint.multipliers.size(), 5u);
    EXPECT_EQ(joint.Block(2).globalJacobian.size(), 30u);
    EXPECT_EQ(joint.Block(2).Rows().atomRows.size(), 30u);
    EXPECT_EQ(joint.Block(2).Rows().freeAccelerationTerms.size(), 5u);
    joint.SetPenalty({1, 2}, false, 0);
    joint.SizeEquationStorage();
    EXPECT_EQ(joint.penaltyStiffness.size(), 5u);
}

TEST(VDCBase, BlocksOfOneAtomAreMergedIntoTheFirst)
{
    Body a;
    Part second;
    second.atom = &a.atom;
    second.Motion().frameInAtom.origin = {1, 0, 0};
    a.atom.AddPart(&second);
    BallJoint joint;
    Attach(joint, 0, a.part, {0, 0, 0});
    Attach(joint, 1, second, {0, 1, 0});
    joint.BindAtoms();
    EXPECT_EQ(joint.Block(0).atomSharing, VDCBodyBlock::FirstOfShared);
    EXPECT_EQ(joint.Block(1).atomSharing, VDCBodyBlock::Merged);
    EXPECT_EQ(joint.Block(1).mergedInto, 0);
    EXPECT_EQ(joint.AtomBlocks(), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(joint.IsWithinOneRigidAtom());
    a.atom.SetFrame({});
    joint.ReduceJacobianToAtoms();
    for (std::size_t k = 0; k < joint.Block(0).Rows().atomRows.size(); ++k)
        EXPECT_DOUBLE_EQ(joint.Block(0).Rows().atomRows[k],
                         joint.Block(0).atomJacobian[k] + joint.Block(1).atomJacobian[k]);

    a.atom.kind = Atom::Flexible;
    EXPECT_FALSE(joint.IsWithinOneRigidAtom());
    VDCBase single;
    single.Init(1, 0);
    EXPECT_FALSE(single.IsWithinOneRigidAtom());
}

TEST(VDCBase, AGroundAttachmentGetsZeroInverseMassRows)
{
    Body ground, body;
    ground.atom.ground = 1;
    body.atom.inertia.SetDiagonal(2, 1, 1, 1);
    body.atom.inertia.ComputeInverse();
    BallJoint joint;
    Attach(joint, 0, ground.part, {0.5, 0, 0});
    Attach(joint, 1, body.part, {0, 0.5, 0});
    ground.atom.SetFrame({});
    body.atom.SetFrame({});
    joint.BindAtoms();
    joint.ComputeAtomJacobian();
    for (double v : joint.Block(0).Rows().inverseMassRows)
        EXPECT_EQ(v, 0.0);
    // Body rows (e_j, ρ × e_j) times diag(1/2, 1/2, 1/2, 1, 1, 1).
    const double* row = &joint.Block(1).Rows().inverseMassRows[0];
    EXPECT_DOUBLE_EQ(row[0], 0.5);
    EXPECT_DOUBLE_EQ(row[5], -0.5);  // (0, 0.5, 0) × (1, 0, 0) = (0, 0, -0.5)
}

// The atom rows of every block are its rows in atom axes, and the inverse-mass rows of a turned body of unequal
// moments those rows over its mass and moments, block by block whether the other block is on the ground or on
// a second body.
TEST(VDCBase, InverseMassRowsAreTheAtomRowsOverTheMassAndMoments)
{
    for (const bool grounded : {true, false}) {
        SCOPED_TRACE(grounded ? "ground and body" : "two bodies");
        Body first, second;
        first.atom.ground = grounded ? 1 : 0;
        GiveDiagonalInertias(first, second);
        BallJoint joint;
        Attach(joint, 0, first.part, {0.5, -0.25, 0.75});
        Attach(joint, 1, second.part, {-0.5, 1, 0.25});
        first.atom.SetFrame({{0.1, 0.2, 0.3}, Rot({0.3, -0.2, 0.5})});
        second.atom.SetFrame({{1, -1, 2}, Rot({-0.4, 0.6, 0.1})});
        joint.BindAtoms();
        joint.ComputeAtomJacobian();
        for (int k = 0; k < 2; ++k) {
            const VDCBodyBlock& block = joint.Block(k);
            const bool ground = grounded && k == 0;
            for (std::size_t v = 0; v < block.Rows().atomRows.size(); ++v) {
                EXPECT_EQ(block.Rows().atomRows[v], block.atomJacobian[v]);
                const std::size_t c = v % 6;
                const double divisor = c < 3 ? kMass[k] : kMoments[k][c - 3];
                if (ground)
                    EXPECT_EQ(block.Rows().inverseMassRows[v], 0.0);
                else
                    EXPECT_DOUBLE_EQ(block.Rows().inverseMassRows[v], block.atomJacobian[v] / divisor) << v;
            }
        }
    }
}

// A turning joint's bearing (five equations), with a sixth equation after it when asked (a rotation about z).
struct BearingJoint : VDCBase {
    explicit BearingJoint(int equations) { Init(2, equations); }
    bool ComputeJacobian() override
    {
        JacobianBearing(0, 0, 1);
        if (EquationCount() > 5)
            JacobianAxisRotation(5, 0, {0, 0, 1}, 1);
        return true;
    }
};

// The bearing writes the solver's rows of its blocks as it goes when they are on distinct atoms: they are the
// same as those the copying pass writes for an object with a further equation and those the general pass writes
// for blocks on one atom, the atom rows the sums of each atom's blocks' rows and the inverse-mass rows those over
// the mass and moments (zero on the ground), and they follow the atoms when they move.
TEST(VDCBase, SolverRowsOfABearingAreItsAtomRowsOverTheMassAndMoments)
{
    struct Case {
        const char* name;
        bool grounded, oneAtom;
        int equations;
    };
    const Case cases[] = {{"ground and body", true, false, 5},
                          {"two bodies", false, false, 5},
                          {"two bodies and a sixth equation", false, false, 6},
                          {"ground and body and a sixth equation", true, false, 6},
                          {"both blocks on one body", false, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body first, second;
        first.atom.ground = c.grounded ? 1 : 0;
        GiveDiagonalInertias(first, second);
        BearingJoint joint(c.equations);
        Attach(joint, 0, first.part, {0.5, -0.25, 0.75});
        Attach(joint, 1, c.oneAtom ? first.part : second.part, {-0.5, 1, 0.25});
        joint.Block(0).frameInPart.axes = Rot({0.2, 0.1, -0.3});
        joint.BindAtoms();
        for (const double turn : {0.0, 0.7}) {
            first.atom.SetFrame({{0.1, 0.2, 0.3}, Rot(Vector3{0.3, -0.2, 0.5} * (1 + turn))});
            second.atom.SetFrame({{1, -1, 2}, Rot(Vector3{-0.4, 0.6, 0.1} * (1 - turn))});
            joint.ComputeAtomJacobian();
            const std::size_t n = 6 * static_cast<std::size_t>(c.equations);
            for (std::int32_t k : joint.AtomBlocks()) {
                const VDCBodyBlock& block = joint.Block(k);
                const bool ground = c.grounded && k == 0;
                const double* other = c.oneAtom ? joint.Block(1).atomJacobian.data() : nullptr;
                ASSERT_EQ(block.Rows().atomRows.size(), n);
                for (std::size_t v = 0; v < n; ++v) {
                    const double row = other ? block.atomJacobian[v] + other[v] : block.atomJacobian[v];
                    EXPECT_EQ(block.Rows().atomRows[v], row) << v;
                    const std::size_t col = v % 6;
                    const double divisor = col < 3 ? kMass[k] : kMoments[k][col - 3];
                    if (ground)
                        EXPECT_EQ(block.Rows().inverseMassRows[v], 0.0) << v;
                    else
                        EXPECT_DOUBLE_EQ(block.Rows().inverseMassRows[v], row / divisor) << v;
                }
            }
        }
    }
}

// A bearing on the ground keeps the rows of its ground block from one relinearisation to the next while that block's
// frame, its atom's orientation and the rows' places stay: every row is what a fresh joint writes at the same poses
// after the body moved, after the solver rows were cleared (a new binding), after the ground block's attachment
// point moved or turned, and after the ground turned a quarter about z with the attachment turned back in it (the
// block's axes the same to the bit, its atom's orientation not).
TEST(VDCBase, ABearingOnTheGroundWritesItsGroundRowsAgainWhereTheyMayHaveChanged)
{
    struct Attachment {
        Vector3 point;
        Matrix3 axes;  // in the ground body
    };
    struct Rig {
        Body ground, body;
        BearingJoint joint{5};
        Rig(const Attachment& at, const Matrix3& groundAxes, double turn)
        {
            ground.atom.ground = 1;
            GiveDiagonalInertias(ground, body);
            Attach(joint, 0, ground.part, at.point);
            Attach(joint, 1, body.part, {-0.5, 1, 0.25});
            joint.Block(0).frameInPart.axes = at.axes;
            joint.BindAtoms();
            Place(groundAxes, turn);
        }
        void Place(const Matrix3& groundAxes, double turn)
        {
            ground.atom.SetFrame({{0.1, 0.2, 0.3}, groundAxes});
            body.atom.SetFrame({{1, -1, 2}, Rot(Vector3{-0.4, 0.6, 0.1} * (1 + turn))});
        }
    };
    const Matrix3 identity = Matrix3::identity();
    const Attachment first{{0.5, -0.25, 0.75}, Rot({0.2, 0.1, -0.3})};
    // A quarter turn about z: its products with any axes are exact.
    const Matrix3 quarter{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    Matrix3 back;
    Matrix3::Multiply(quarter.transposed(), first.axes, back);
    struct Case {
        const char* name;
        Attachment at;
        Matrix3 groundAxes;
        double turn;
        bool rebind;
    };
    const Case cases[] = {{"the body moved", first, identity, 0.5, false},
                          {"the rows cleared", first, identity, 0, true},
                          {"the attachment moved", {{-0.3, 0.4, 0.1}, first.axes}, identity, 0, false},
                          {"the attachment turned", {first.point, Rot({-0.1, 0.3, 0.2})}, identity, 0, false},
                          {"the ground turned", {first.point, back}, quarter, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(first, identity, 0);
        rig.joint.ComputeAtomJacobian();
        if (c.rebind) {
            rig.joint.ResetAtomBinding();
            rig.joint.BindAtoms();
        }
        VDCBodyBlock& block = rig.joint.Block(0);
        block.frameInPart = {c.at.point, c.at.axes};
        block.Rows().atomFrame = CoordinateFrame::Compose(rig.ground.part.frameInAtom(), block.frameInPart);
        rig.Place(c.groundAxes, c.turn);
        rig.joint.ComputeAtomJacobian();
        Rig fresh(c.at, c.groundAxes, c.turn);
        fresh.joint.ComputeAtomJacobian();
        for (int k = 0; k < 2; ++k) {
            const VDCBodyBlock& got = rig.joint.Block(k);
            const VDCBodyBlock& want = fresh.joint.Block(k);
            for (std::size_t v = 0; v < 30; ++v) {
                EXPECT_EQ(got.globalJacobian[v], want.globalJacobian[v]) << k << " " << v;
                EXPECT_EQ(got.atomJacobian[v], want.atomJacobian[v]) << k << " " << v;
                EXPECT_EQ(got.Rows().atomRows[v], want.Rows().atomRows[v]) << k << " " << v;
                EXPECT_EQ(got.Rows().inverseMassRows[v], want.Rows().inverseMassRows[v]) << k << " " << v;
            }
        }
    }
}

TEST(VDCBase, PositionSelectionNeedsTheObjectsPositionBit)
{
    BallJoint joint;
    VDCFlags::Set(joint.flags, vdcobject::kActive);
    for (auto& f : joint.equationFlags)
        VDCFlags::Set(f, vdcequation::kActive);
    joint.SelectPositionEquations();
    EXPECT_EQ(joint.selectedEquationCount, 3);
    VDCFlags::Clear(joint.flags, vdcobject::kPositionLevel);
    joint.SelectPositionEquations();
    EXPECT_EQ(joint.selectedEquationCount, 0);
    EXPECT_EQ(joint.selectionMask, (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(VDCBase, SelectionMasksFollowTheTableOfLevels)
{
    InitEquationSelectionMasks();
    const auto& m = SelectionMasks();
    EXPECT_EQ(m.position.objectMask.word, 1u | 4u | 16u);
    EXPECT_EQ(m.velocity.objectValue.word, 1u | 4u | 32u);
    EXPECT_EQ(m.acceleration.objectMask.word, 1u | 4u | 64u);
    EXPECT_EQ(m.position.equationMask.word, 1u | 8u | 128u);
    EXPECT_EQ(m.acceleration.equationValue.word, 1u | 32u | 128u);
    VDCFlags f;
    EXPECT_TRUE(VDCFlags::Test(f, 0));
    VDCFlags::Set(f, 5);
    EXPECT_FALSE(VDCFlags::Test(f, 7));
    VDCFlags::Reset(f);
    EXPECT_EQ(f.word, 0u);
}

TEST(VDCBase, PenaltyFormPullsThePointsTogether)
{
    Body a, b;
    BallJoint joint;
    Attach(joint, 0, a.part, {});
    Attach(joint, 1, b.part, {});
    a.atom.SetFrame({});
    b.atom.SetFrame({{1e-6, 0, 0}, Matrix3::identity()});
    VDCFlags::Set(joint.flags, vdcobject::kActive);
    joint.SetPenalty({1e8, 1e8, 1e8}, true, 1e-4);
    ASSERT_TRUE(joint.ComputeForces());
    // λ = −k Φ − k c Φ̇ = −100 along x; B is pulled back, A forward.
    EXPECT_NEAR(joint.Block(1).appliedWrench().force.x, -100, 1e-9);
    EXPECT_NEAR(joint.Block(0).appliedWrench().force.x, 100, 1e-9);
    b.atom.SetVelocities({1e-4, 0, 0}, {});
    ASSERT_TRUE(joint.ComputeForces());
    EXPECT_NEAR(joint.Block(1).appliedWrench().force.x, -100 - 1e8 * 1e-4 * 1e-4, 1e-9);

    VDCFlags::Clear(joint.flags, vdcobject::kActive);
    EXPECT_TRUE(joint.ComputeForces());
    EXPECT_EQ(joint.Block(1).appliedWrench().force.x, 0.0);

    ASSERT_TRUE(joint.DeclarePenaltyDependencies());
    EXPECT_EQ(joint.velocityDerivativeFactor, 1e-4);
    std::vector<double> blocks;
    ASSERT_TRUE(joint.PenaltyForceJacobian(blocks));
    // Body 0 against body 1: −k p0 p1ᵀ = +k on the translational diagonal.
    EXPECT_DOUBLE_EQ(blocks[36 + 0], 1e8);
    EXPECT_DOUBLE_EQ(blocks[0], -1e8);
}

TEST(VDCBase, ReactionsAreTheRowsWeightedByTheMultipliers)
{
    Body a, b;
    BallJoint joint;
    Attach(joint, 0, a.part, {});
    Attach(joint, 1, b.part, {});
    joint.ComputeJacobian();
    joint.multipliers = {1, 2, 3};
    joint.ComputeReactions();
    EXPECT_EQ(joint.Block(1).Wrenches().reaction.force, (Vector3{1, 2, 3}));
    EXPECT_EQ(joint.Block(0).Wrenches().reaction.force, (Vector3{-1, -2, -3}));
    joint.Block(1).Wrenches().secondApplied.force = {1, 1, 1};
    EXPECT_EQ(joint.TotalWrench(1).force, (Vector3{2, 3, 4}));
}

TEST(VDCBase, VelocityTermsAreTheCentripetalShareOfTheRows)
{
    Body a, b;
    a.part.Motion().frameInAtom.origin = {0.2, 0, 0};
    BallJoint joint;
    Attach(joint, 0, a.part, {0, 0.5, 0});
    Attach(joint, 1, b.part, {0, 0, 0});
    a.atom.SetFrame({{0, 0, 0}, Rot({0, 0, 0.4})});
    a.atom.SetVelocities({}, {0, 0, 2});
    b.atom.SetFrame({});
    joint.ComputeJacobian();
    joint.ComputeVelocityTerms();
    // A's point at r = R (0.2, 0.5, 0) turns about z at 2 rad/s: acceleration −4 r, and A's rows are −e_j.
    const Vector3 r = a.atom.orientation * Vector3{0.2, 0.5, 0};
    EXPECT_NEAR(joint.velocityProductTerms[0], 4 * r.x, 1e-12);
    EXPECT_NEAR(joint.velocityProductTerms[1], 4 * r.y, 1e-12);
}

// The velocity-product and free-acceleration terms, in two passes or in one, of a ball joint from a turning body A
// to a second body, to the ground and to A itself: A's point at r = (0.2, 0.5, 0) turns about z at 2 rad/s and
// A's rows are (−e_j, −r × e_j), so that its velocity terms are 4 r and its free terms −F_j/m − (r × e_j)·(M/J) for
// A's total wrench (F, M); B's rows (e_j, 0) give F_j/m of B's wrench, nothing on the ground; on A itself B's point
// at (0.2, 0, 0) adds −4 (0.2, 0, 0), and the merged rows (0, (0, −0.5, 0) × e_j) give (1, 0, 0).
TEST(VDCBase, VelocityAndFreeAccelerationTermsInOnePassAreThoseOfTheTwo)
{
    struct Case {
        const char* name;
        bool grounded, oneAtom;
        Vector3 velocityTerms, freeTerms;
    };
    const Case cases[] = {{"two bodies", false, false, {0.8, 2.0, 0}, {0.5 - 0.25, -1.4, -1.5 + 0.5}},
                          {"body and ground", true, false, {0.8, 2.0, 0}, {0.5, -1.4, -1.5}},
                          {"both on one body", false, true, {0, 2.0, 0}, {1, 0, 0}}};
    for (const Case& c : cases)
        for (const bool onePass : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (onePass ? ", one pass" : ", two passes"));
            Body a, b;
            b.atom.ground = c.grounded ? 1 : 0;
            a.atom.inertia.SetDiagonal(2, 1, 1, 2);
            a.atom.inertia.ComputeInverse();
            b.atom.inertia.SetDiagonal(4, 1, 1, 1);
            b.atom.inertia.ComputeInverse();
            a.part.Motion().frameInAtom.origin = {0.2, 0, 0};
            BallJoint joint;
            Attach(joint, 0, a.part, {0, 0.5, 0});
            Attach(joint, 1, c.oneAtom ? a.part : b.part, {0, 0, 0});
            a.atom.SetFrame({});
            a.atom.SetVelocities({}, {0, 0, 2});
            b.atom.SetFrame({});
            a.atom.totalWrench = {{1, 2, 3}, {0, 0, 4}};
            b.atom.totalWrench = {{-1, 0, 2}, {0, 0, 0}};
            joint.BindAtoms();
            joint.ComputeAtomJacobian();
            if (onePass) {
                joint.ComputeVelocityAndFreeAccelerationTerms();
            } else {
                joint.ComputeVelocityTerms();
                joint.ComputeFreeAccelerationTerms();
            }
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(joint.velocityProductTerms[static_cast<std::size_t>(j)], c.velocityTerms.element(j), 1e-12)
                    << j;
                EXPECT_NEAR(joint.freeAccelerationTerms[static_cast<std::size_t>(j)], c.freeTerms.element(j), 1e-12)
                    << j;
            }
        }
}

// The terms and reactions of objects of one to eight equations on one, two and three moving bodies, each taken
// equation by equation whatever the count: row e of block k is (e + 1)(k + 1)/4 · (1, −2, 3, −1, 2, −3) in atom and
// in global axes (the atoms are unturned), so that every product and sum below is exact in any order. Body k turns
// at w_k, its point r_k ⊥ w_k: the velocity terms are Σ_k row_e,k · (−|w_k|² r_k); the free terms
// Σ_k Σ_j row_e,k[j] · M_k⁻¹[j] · W_k[j] for its total wrench W_k; the reactions Σ_e λ_e row_e,k.
TEST(VDCBase, TermsAndReactionsOfEveryCountOfEquationsAreThoseOfEachEquation)
{
    struct Rows : VDCBase {
        bool ComputeJacobian() override
        {
            constexpr double pattern[6] = {1, -2, 3, -1, 2, -3};
            for (int k = 0; k < BodyCount(); ++k)
                for (int e = 0; e < EquationCount(); ++e)
                    for (int j = 0; j < 6; ++j)
                        Block(k).GlobalRow(e)[j] = Block(k).AtomRow(e)[j] = Scale(e, k) * pattern[j];
            return true;
        }
        static double Scale(int e, int k) { return (e + 1) * (k + 1) * 0.25; }
    };
    constexpr double pattern[6] = {1, -2, 3, -1, 2, -3};
    const Vector3 spins[3] = {{0, 0, 2}, {0, 1, 0}, {1, 0, 0}};
    const Vector3 points[3] = {{0.5, -0.25, 0}, {0.25, 0, 0.5}, {0, 0.5, -0.25}};
    const Wrench totals[3] = {{{1, 2, 3}, {0.5, 1, 2}}, {{-1, 0.5, 2}, {1, -2, 0.25}}, {{2, -1, 0}, {0, 0.5, -1}}};
    for (int bodies = 1; bodies <= 3; ++bodies)
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(std::to_string(bodies) + " bodies, " + std::to_string(n) + " equations");
            Body body[3];
            Rows object;
            object.Init(bodies, n);
            for (int k = 0; k < bodies; ++k) {
                body[k].atom.inertia.SetKind(SpatialInertia::Diagonal);
                body[k].atom.inertia.SetDiagonal(2, 1, 2, 4);
                body[k].atom.inertia.ComputeInverse();
                Attach(object, k, body[k].part, points[k]);
                body[k].atom.SetFrame({});
                body[k].atom.SetVelocities({}, spins[k]);
                body[k].atom.totalWrench = totals[k];
            }
            object.BindAtoms();
            object.ComputeAtomJacobian();
            object.ComputeVelocityAndFreeAccelerationTerms();
            std::vector<double> lambdas(static_cast<std::size_t>(n));
            for (int e = 0; e < n; ++e)
                lambdas[static_cast<std::size_t>(e)] = 0.5 * (e + 1) - 1;
            object.multipliers = lambdas;
            object.ComputeReactions();
            const double inverse[6] = {0.5, 0.5, 0.5, 1, 0.5, 0.25};
            for (int e = 0; e < n; ++e) {
                double velocityTerm = 0, freeTerm = 0;
                for (int k = 0; k < bodies; ++k) {
                    const Vector3 a = points[k] * -dot(spins[k], spins[k]);
                    const double scale = Rows::Scale(e, k);
                    velocityTerm += scale * (pattern[0] * a.x + pattern[1] * a.y + pattern[2] * a.z);
                    const double total[6] = {totals[k].force.x,  totals[k].force.y,  totals[k].force.z,
                                             totals[k].moment.x, totals[k].moment.y, totals[k].moment.z};
                    for (int j = 0; j < 6; ++j)
                        freeTerm += scale * pattern[j] * inverse[j] * total[j];
                }
                EXPECT_EQ(object.velocityProductTerms[static_cast<std::size_t>(e)], velocityTerm) << e;
                EXPECT_EQ(object.freeAccelerationTerms[static_cast<std::size_t>(e)], freeTerm) << e;
            }
            for (int k = 0; k < bodies; ++k) {
                double sum = 0;
                for (int e = 0; e < n; ++e)
                    sum += lambdas[static_cast<std::size_t>(e)] * Rows::Scale(e, k);
                const Wrench& reaction = object.Block(k).Wrenches().reaction;
                EXPECT_EQ(reaction.force, (Vector3{sum * pattern[0], sum * pattern[1], sum * pattern[2]})) << k;
                EXPECT_EQ(reaction.moment, (Vector3{sum * pattern[3], sum * pattern[4], sum * pattern[5]})) << k;
            }
        }
}

TEST(VDCBase, ImplicitSupportIsReportedWithTheObjectName)
{
    struct Named : VDCBase {
        void ObjectName(std::string& out) const override { out = "model.spring"; }
    } object;
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(object.CheckImplicitSupport());
    ASSERT_EQ(messageCount(), before + 1);
    EXPECT_NE(lastMessageText(true).find("model.spring"), std::string::npos);
}

// ---- elementary equations: closed-form cases ----

struct TwoFrames : ::testing::Test {
    Body a, b;
    VDCBase object;
    void SetUp() override
    {
        object.Init(2, 3);
        Attach(object, 0, a.part, {});
        Attach(object, 1, b.part, {});
    }
    void Place(const Matrix3& ra, const Matrix3& rb, const Vector3& pb = {})
    {
        a.atom.SetFrame({{}, ra});
        b.atom.SetFrame({pb, rb});
    }
};

TEST_F(TwoFrames, AngleFormGivesTheSignedTurnAboutTheAxis)
{
    const Vector3 n{0, 0, 1};
    struct Case {
        Matrix3 rb;
        Vector3 axis;
        int k;
        double expected;
    };
    const std::vector<Case> cases = {
        {Rot({0, 0, kPi / 6}), n, 0, kPi / 6}, {Rot({0, 0, -kPi / 6}), n, 0, -kPi / 6},
        {Rot({0, 0, kPi}), n, 0, kPi},         {Rot({0, 0, 0.3}), n, 2, 0.0},  // axis k parallel to n
        {Rot({0, 0, 0.3}), n, 3, 0.0},                                         // no such axis
    };
    for (const Case& c : cases) {
        Place(Matrix3::identity(), c.rb);
        object.PositionErrorAxisRotationAngle(0, 0, c.axis, 1, c.k);
        EXPECT_NEAR(object.positionError[0], c.expected, 1e-12) << c.k << " " << c.expected;
    }
}

TEST_F(TwoFrames, RotationVectorFormAgreesWithTheAngleFormAndScalesWithTheAxis)
{
    const Matrix3 base = Rot({0.4, -0.7, 0.2});
    const Vector3 n = base.column(2);
    Place(base, base * Rot({0, 0, 0.8}));
    object.PositionErrorAxisRotationAngle(0, 0, n, 1, 0);
    object.PositionErrorAxisRotationVector(1, 0, n, 1);
    object.PositionErrorAxisRotationVector(2, 0, n * 3.0, 1);
    EXPECT_NEAR(object.positionError[0], 0.8, 1e-12);
    EXPECT_NEAR(object.positionError[1], 0.8, 1e-12);
    EXPECT_NEAR(object.positionError[2], 2.4, 1e-12);
}

TEST_F(TwoFrames, AlongAxisScalesWithTheAxisLength)
{
    Place(Rot({0.1, 0.2, 0.3}), Matrix3::identity(), {0.3, -0.2, 0.5});
    a.atom.SetVelocities({0.1, 0, 0}, {0.3, 0.2, -0.1});
    b.atom.SetVelocities({0, 0.4, 0}, {0, 0, 1});
    const Vector3 u{0.6, 0.0, 0.8};
    object.JacobianAlongAxis(0, 0, u, 1);
    object.PositionErrorAlongAxis(0, 0, u, 1);
    object.VelocityErrorAlongAxis(0, 0, u, 1);
    object.AccelerationTermAlongAxis(0, 0, u, 1);
    object.JacobianAlongAxis(1, 0, u * 2.5, 1);
    object.PositionErrorAlongAxis(1, 0, u * 2.5, 1);
    object.VelocityErrorAlongAxis(1, 0, u * 2.5, 1);
    object.AccelerationTermAlongAxis(1, 0, u * 2.5, 1);
    EXPECT_NEAR(object.positionError[1], 2.5 * object.positionError[0], 1e-15);
    EXPECT_NEAR(object.velocityError[1], 2.5 * object.velocityError[0], 1e-15);
    EXPECT_NEAR(object.accelerationTerm[1], 2.5 * object.accelerationTerm[0], 1e-15);
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(object.Block(0).GlobalRow(1)[c], 2.5 * object.Block(0).GlobalRow(0)[c], 1e-15);
}

TEST_F(TwoFrames, CoincidentPointsHaveNoErrorAndNoLeverArm)
{
    Place(Rot({0.1, 0.2, 0.3}), Rot({-0.3, 0.2, 0.1}));
    object.PositionErrorPointCoincidence(0, 0, 1);
    EXPECT_EQ(object.positionError, (std::vector<double>{0, 0, 0}));
    object.JacobianAlongAxis(0, 0, {0, 1, 0}, 1);
    EXPECT_EQ(object.Block(0).GlobalRow(0)[3], 0.0);
    EXPECT_EQ(object.Block(0).GlobalRow(0)[4], 0.0);
    EXPECT_EQ(object.Block(0).GlobalRow(0)[5], 0.0);
}

TEST_F(TwoFrames, CardanCrossOfPerpendicularForksHoldsAndCommonSpinAddsNothing)
{
    Place(Matrix3::identity(), Matrix3::identity());
    const Vector3 ea{1, 0, 0}, eb{0, 1, 0};
    a.atom.SetVelocities({}, {0.3, -0.4, 0.5});
    b.atom.SetVelocities({}, {0.3, -0.4, 0.5});
    object.PositionErrorCardan(0, ea, eb);
    object.AccelerationTermCardan(0, 0, ea, 1, eb);
    EXPECT_EQ(object.positionError[0], -0.0);
    EXPECT_NEAR(object.accelerationTerm[0], 0.0, 1e-15);
}

TEST_F(TwoFrames, PointCoincidenceTermClearsExactlyThreeEquations)
{
    object.Init(2, 5);
    object.accelerationTerm.assign(5, 7.0);
    object.accelerationOffset.assign(5, 9.0);
    object.AccelerationTermPointCoincidence(1);
    EXPECT_EQ(object.accelerationTerm, (std::vector<double>{7, 0, 0, 0, 7}));
    EXPECT_EQ(object.accelerationOffset, (std::vector<double>{9, 0, 0, 0, 9}));
}

TEST_F(TwoFrames, LocalizingTwiceOverwrites)
{
    a.part.Motion().frameInAtom.origin = {0.5, 0, 0};
    object.Block(0).Rows().atomFrame.origin = {0.5, 0, 0};
    Place(Rot({0, 0, 0.5}), Matrix3::identity());
    double* g = object.Block(0).GlobalRow(0);
    for (int c = 0; c < 6; ++c)
        g[c] = c + 1;
    object.LocalizeJacobianColumn(0, 0, 1);
    const std::vector<double> once(object.Block(0).atomJacobian.begin(), object.Block(0).atomJacobian.begin() + 6);
    object.LocalizeJacobianColumn(0, 0, 1);
    EXPECT_EQ(std::vector<double>(object.Block(0).atomJacobian.begin(), object.Block(0).atomJacobian.begin() + 6),
              once);
    // Translation part Rᵀ t; rotation part Rᵀ r + ρ × Rᵀ t.
    const Matrix3 rt = a.atom.orientation.transposed();
    const Vector3 t = rt * Vector3{1, 2, 3};
    const Vector3 r = rt * Vector3{4, 5, 6} + cross(Vector3{0.5, 0, 0}, t);
    EXPECT_NEAR(once[0], t.x, 1e-15);
    EXPECT_NEAR(once[5], r.z, 1e-15);
}

TEST(VDCBodyBlock, WithoutSpinEveryPointMovesWithThePart)
{
    Part part;
    VDCBodyBlock block;
    block.part = &part;
    block.frameInPart.origin = {3, -2, 1};
    block.SetVelocities({1, 2, 3}, {});
    EXPECT_EQ(block.globalVelocity(), (Vector3{1, 2, 3}));
}

}  // namespace

namespace {

TEST(VDCBase, AnAttachedPointMassJoinsItsAtomsInertia)
{
    Body body;
    body.atom.constantMass = 0;
    body.atom.hasAttachedMasses = 1;
    body.part.carriesAttachedMasses = 1;
    body.atom.bodiesInertia.SetDiagonal(2, 1, 1, 1);
    body.atom.SetFrame({{1, 0, 0}, Matrix3::identity()});
    VDCBase element;
    element.Init(1, 0);
    VDCFlags::Set(element.flags, vdcobject::kAttachedMasses);
    Attach(element, 0, body.part, {});
    VDCBodyBlock& block = element.Block(0);
    VDCBlockMass& mass = block.AttachMass();
    EXPECT_EQ(block.carriesMass, 1);
    mass.kind = 1;
    mass.data[0] = 0.5;
    mass.position = {1, 2, 0};
    element.UpdateAttachedMasses();
    EXPECT_EQ(mass.inertia.mass(), 0.5);
    EXPECT_EQ(mass.inertia.Centre(), (Vector3{0, 2, 0}));
    ASSERT_TRUE(body.atom.UpdateMassProperties());
    EXPECT_EQ(body.atom.inertia.mass(), 2.5);
    // About z: the body's 1 plus 0.5 · 2².
    EXPECT_DOUBLE_EQ(body.atom.inertia.inertiaAboutOrigin().zz, 3.0);
}

}  // namespace
