// Force derivatives of equation objects: a linear spring-damper between two bodies, offset by a
// reference part's position and velocity, against its closed-form derivatives; the numerical and
// analytic paths; the number of evaluations; restoring the state on every path; the penalty form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "base/MessageLog.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/BlockSparseMatrix.h"
#include "tests/solver/SolverRigs.h"

struct IntegratedSensorRef {};

namespace {

constexpr double k = 100;
constexpr double c = 3;

struct Body {
    AtomRigid atom;
    Part part;
    Body(int index, bool ground = false)
    {
        part.atom = &atom;
        atom.AddPart(&part);
        atom.atomIndex = index;
        atom.ground = ground ? 1 : 0;
    }
};

// F_B = −k (p_B − p_A − q) − c (v_B − v_A − u), F_A = −F_B; q and u the origin and velocity of the
// reference part when there is one.
struct Spring : VDCBase {
    Part* reference = nullptr;
    int evaluations = 0;
    int failAt = -1;
    bool analytic = false;

    Spring()
    {
        Init(2, 0);
        VDCFlags::Set(flags, vdcobject::kActive);
    }
    void Attach(int b, Part& part, const Vector3& point)
    {
        Block(b).part = &part;
        Block(b).Motion().globalFrame.origin = point;
        part.blocks.push_back(&Block(b));
    }
    bool ComputeForces() override
    {
        if (++evaluations == failAt)
            return false;
        Vector3 d = Block(1).globalFrame().origin - Block(0).globalFrame().origin;
        Vector3 w = Block(1).globalVelocity() - Block(0).globalVelocity();
        if (reference) {
            d -= reference->globalFrame().origin;
            w -= reference->velocity();
        }
        const Vector3 f = -k * d - c * w;
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
    bool DeclareForceDependencies() override
    {
        analyticDerivatives = analytic ? 1 : 0;
        poseParts.clear();
        velocityParts.clear();
        if (reference) {
            poseParts.push_back(reference);
            velocityParts.push_back(reference);
        }
        return true;
    }
    bool ComputeForceJacobianAnalytic() override
    {
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const double s = i == j ? -1 : 1;
                for (DenseMatrix* m :
                     {&Block(i).Derivatives().positionDerivatives[j], &Block(i).Derivatives().velocityDerivatives[j]}) {
                    m->Zero();
                    const double value = s * (m == &Block(i).Derivatives().positionDerivatives[j] ? k : c);
                    for (int a = 0; a < 3; ++a)
                        (*m)(a, a) = value;
                }
            }
        return true;
    }
};

// The translational 3x3 corner of a block of the matrix, the other entries checked to be zero.
void ExpectTranslationalBlock(const BlockSparseMatrix& m, int row, int column, double diagonal, double tolerance)
{
    const int block = m.FindBlock(row, column);
    ASSERT_NE(block, 0) << row << "," << column;
    const double* v = m.BlockValues(block);
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col)
            EXPECT_NEAR(v[6 * r + col], (r == col && r < 3) ? diagonal : 0.0, tolerance)
                << "block " << row << "," << column << " at " << r << "," << col;
}

class ForceJacobianTest : public ::testing::Test {
protected:
    Body ground{0, true}, a{1}, b{2}, r{3};
    Spring spring;
    BlockSparseMatrix P, V;

    void SetUp() override
    {
        NumericalForceJacobianForAll() = false;
        for (Body* body : {&ground, &a, &b, &r}) {
            (void)body;
            P.AddBlockRow(6);
            P.AddBlockColumn(6);
            V.AddBlockRow(6);
            V.AddBlockColumn(6);
        }
        spring.Attach(0, a.part, {0.1, 0.2, 0.3});
        spring.Attach(1, b.part, {1.3, -0.4, 0.5});
        spring.Block(0).Motion().globalVelocity = {0.5, 0, 1};
        spring.Block(1).Motion().globalVelocity = {-0.2, 0.7, 0};
        r.part.Motion().globalFrame.origin = {0.4, 0.1, -0.2};
        r.part.Motion().velocity = {0.1, 0.2, 0.3};
    }
    void TearDown() override { NumericalForceJacobianForAll() = false; }

    bool Refresh()
    {
        P.ZeroValues();
        V.ZeroValues();
        if (!spring.ComputeForceJacobian())
            return false;
        spring.TransformForceJacobianToAtoms();
        spring.AddForceJacobianToSystem(P, V);
        return true;
    }
    void Prepare()
    {
        ASSERT_TRUE(spring.PrepareForceJacobian(P, V));
        P.FinishStructure();
        V.FinishStructure();
    }
};

TEST_F(ForceJacobianTest, NumericalAndAnalyticPathsGiveTheClosedFormInEveryEntry)
{
    spring.reference = &r.part;
    for (bool analytic : {false, true}) {
        spring.analytic = analytic;
        Prepare();
        ASSERT_TRUE(Refresh()) << analytic;
        // Atoms 1 (A) and 2 (B) at their attachment points; the reference part on atom 3.
        const double tol = analytic ? 1e-12 : 1e-6;
        for (auto [m, s] : {std::pair{&P, k}, {&V, c}}) {
            ExpectTranslationalBlock(*m, 1, 1, -s, tol);
            ExpectTranslationalBlock(*m, 1, 2, s, tol);
            ExpectTranslationalBlock(*m, 2, 1, s, tol);
            ExpectTranslationalBlock(*m, 2, 2, -s, tol);
            ExpectTranslationalBlock(*m, 1, 3, -s, 1e-6);
            ExpectTranslationalBlock(*m, 2, 3, s, 1e-6);
            EXPECT_EQ(m->FindBlock(0, 1), 0);
        }
    }
}

TEST_F(ForceJacobianTest, EvaluationsFollowTheDependenceFlags)
{
    struct Case {
        bool rotation;
        int evaluations;
    };
    // One unperturbed evaluation, then per block 3 or 6 for positions and as many for velocities.
    for (const Case test : {Case{true, 25}, Case{false, 13}}) {
        for (int i = 0; i < 2; ++i)
            spring.Block(i).rotationDependence = test.rotation ? 1 : 0;
        Prepare();
        spring.evaluations = 0;
        ASSERT_TRUE(Refresh());
        EXPECT_EQ(spring.evaluations, test.evaluations);
    }
}

TEST_F(ForceJacobianTest, StateAndWrenchesAreRestoredAfterSuccessAndAfterAFailedEvaluation)
{
    spring.reference = &r.part;
    Prepare();
    ASSERT_TRUE(spring.ComputeForces());
    const Wrench unperturbed = spring.Block(1).appliedWrench();
    const Vector3 point = spring.Block(0).globalFrame().origin;
    const Vector3 velocity = spring.Block(1).globalVelocity();
    const Vector3 origin = r.part.globalFrame().origin;
    auto expectRestored = [&] {
        EXPECT_EQ(spring.Block(1).appliedWrench().force, unperturbed.force);
        EXPECT_EQ(spring.Block(0).appliedWrench().force, -unperturbed.force);
        EXPECT_EQ(spring.Block(0).globalFrame().origin, point);
        EXPECT_EQ(spring.Block(1).globalVelocity(), velocity);
        EXPECT_EQ(r.part.globalFrame().origin, origin);
    };
    ASSERT_TRUE(Refresh());
    expectRestored();
    // The failing evaluations: in the attachment poses, the attachment velocities, the part poses (both sides of
    // a coordinate), the part velocities.
    for (int failAt : {3, 16, 27, 33, 40}) {
        spring.evaluations = 0;
        spring.failAt = failAt;
        EXPECT_FALSE(spring.ComputeForceJacobian()) << failAt;
        expectRestored();
    }
}

TEST_F(ForceJacobianTest, PartPerturbationsMarkNewStatesAndLeaveAFreshOne)
{
    spring.reference = &r.part;
    int positions = 0;
    int velocities = 0;
    CurrentStateMarks().newPositionState = [&] { ++positions; };
    CurrentStateMarks().newVelocityState = [&] { ++velocities; };
    Prepare();
    const bool ok = Refresh();
    CurrentStateMarks() = {};
    ASSERT_TRUE(ok);
    // A pose is differenced on both sides of each of its six coordinates, a velocity on one.
    EXPECT_EQ(positions, 24);
    EXPECT_EQ(velocities, 12);
}

// The derivative storage is made when the object is prepared for its force derivatives, not before: an object of
// a model that is only read or run explicitly holds none (its blocks answer one shared empty record).
TEST_F(ForceJacobianTest, DerivativeStorageIsMadeWhenPrepared)
{
    const VDCBodyBlock& first = std::as_const(spring).Block(0);
    const VDCBodyBlock& second = std::as_const(spring).Block(1);
    EXPECT_EQ(&first.Derivatives(), &second.Derivatives());
    EXPECT_TRUE(first.Derivatives().positionDerivatives.empty());
    Prepare();
    EXPECT_NE(&first.Derivatives(), &second.Derivatives());
    // One 6x6 block per attached body, against positions and against velocities.
    EXPECT_EQ(first.Derivatives().positionDerivatives.size(), 2u);
    EXPECT_EQ(second.Derivatives().velocityDerivatives.size(), 2u);
}

TEST_F(ForceJacobianTest, AnObjectOnTheGroundOnlyRegistersAndAddsNothing)
{
    Spring grounded;
    Part second;
    second.atom = &ground.atom;
    grounded.Attach(0, ground.part, {});
    grounded.Attach(1, second, {1, 0, 0});
    ASSERT_TRUE(grounded.PrepareForceJacobian(P, V));
    P.FinishStructure();
    V.FinishStructure();
    EXPECT_EQ(P.BlockCount(), 0);
    EXPECT_EQ(V.BlockCount(), 0);
    ASSERT_TRUE(grounded.ComputeForceJacobian());
    grounded.TransformForceJacobianToAtoms();
    grounded.AddForceJacobianToSystem(P, V);
}

TEST_F(ForceJacobianTest, IntegratedSensorsFailTheStrictFormOnly)
{
    struct Named : Spring {
        void ObjectName(std::string& out) const override { out = "model.spring"; }
        void IntegratedSensorName(int, std::string& out) const override { out = "model.sensor"; }
    } named;
    named.Attach(0, a.part, {});
    named.Attach(1, b.part, {1, 0, 0});
    const IntegratedSensorRef sensor;
    named.integratedSensors = {&sensor};
    ASSERT_TRUE(named.PrepareForceJacobian(P, V, true));
    EXPECT_EQ(named.Block(0).Derivatives().sensorDerivatives.size(), 1u);
    EXPECT_FALSE(named.ComputeForceJacobian());
    const std::string text = lastMessageText(true);
    EXPECT_NE(text.find("model.spring"), std::string::npos);
    EXPECT_NE(text.find("model.sensor"), std::string::npos);
    EXPECT_TRUE(named.ComputeForceJacobianIgnoringSensors());
    ASSERT_TRUE(named.PrepareForceJacobian(P, V, false));
    EXPECT_TRUE(named.Block(0).Derivatives().sensorDerivatives.empty());
}

// A ball joint in the penalty form with damping.
struct PenaltyBall : rigs::BallRows {
    PenaltyBall()
    {
        VDCFlags::Set(flags, vdcobject::kActive);
        SetPenalty({1e4, 2e4, 3e4}, true, 0.01);
    }
    bool ComputeForces() override { return ComputePenaltyForces(); }
    bool DeclareForceDependencies() override { return DeclarePenaltyDependencies(); }
    bool ComputeForceJacobianAnalytic() override { return PenaltyForceJacobian(); }
};

TEST_F(ForceJacobianTest, PenaltyVelocityBlocksAreTheDampingFactorTimesThePositionBlocks)
{
    PenaltyBall joint;
    for (int i = 0; i < 2; ++i) {
        Body& body = i == 0 ? a : b;
        joint.Block(i).part = &body.part;
        body.part.blocks.push_back(&joint.Block(i));
    }
    joint.Block(0).Motion().globalFrame.origin = {0, 0, 0};
    joint.Block(1).Motion().globalFrame.origin = {1e-3, -2e-3, 5e-4};
    joint.Block(1).Motion().globalVelocity = {0.1, 0, -0.1};
    ASSERT_TRUE(joint.PrepareForceJacobian(P, V));
    P.FinishStructure();
    V.FinishStructure();
    for (bool numerical : {false, true}) {
        NumericalForceJacobianForAll() = numerical;
        P.ZeroValues();
        V.ZeroValues();
        ASSERT_TRUE(joint.ComputeForceJacobian());
        joint.TransformForceJacobianToAtoms();
        joint.AddForceJacobianToSystem(P, V);
        const double* p = P.BlockValues(P.FindBlock(1, 2));
        const double* v = V.BlockValues(V.FindBlock(1, 2));
        // Body A against body B: +k on the translational diagonal.
        EXPECT_NEAR(p[0], 1e4, numerical ? 1e-4 : 0);
        EXPECT_NEAR(p[7], 2e4, numerical ? 1e-4 : 0);
        for (int e = 0; e < 36; ++e) {
            if (numerical)
                EXPECT_NEAR(v[e], 0.01 * p[e], 1e-6) << e;
            else
                EXPECT_EQ(v[e], 0.01 * p[e]) << e;
        }
    }
}

}  // namespace
