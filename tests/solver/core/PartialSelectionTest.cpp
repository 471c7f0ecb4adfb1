// A hinge made of two ball joints on one axis, one of them with its equation along the axis left out of the
// solves (it repeats the other's): one object takes all its equations, the other only some, so the solves
// read and write both the object whose equations are all in and the one whose equations are picked by index.
// From a disturbed start the projections bring both points onto the ground, and the accelerations are those
// of the compound pendulum about the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace {

constexpr double g = rigs::UniformGravity::g;
constexpr double L = 1.0;
constexpr double mass = 1.0;
constexpr double inertia = 1e-3;

struct Bob : Part {
    void FullName(std::string& out) const override { out = "bob"; }
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = out.Iyy = out.Izz = inertia;
    }
};

struct GroundBody : Part {};

struct HingeCase {
    int partialObject;  // the joint whose equation along the axis (y) is left out: 0 at the origin, 1 off it
    double theta, omega;
};

class PartialSelectionTest : public ::testing::TestWithParam<HingeCase> {
protected:
    CalcSettings settings;
    GroundBody groundBody;
    Bob bob;
    AtomRigid groundAtom, atom;
    rigs::BallConstraint joints[2];
    rigs::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;

    void Attach(VDCBase& joint, int k, Part& part, const Vector3& point)
    {
        joint.Block(k).part = &part;
        joint.Block(k).frameInPart.origin = point;
        part.blocks.push_back(&joint.Block(k));
    }

    // The bob's centre L below the axis y through the origin, swung by theta about it, turning at omega;
    // joint 0 at the origin, joint 1 one metre along the axis. The start is off both joints.
    void SetUp() override
    {
        const HingeCase& c = GetParam();
        groundAtom.ground = 1;
        for (auto [a, part] : {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&atom, &bob}}) {
            part->atom = a;
            a->AddPart(part);
        }
        Matrix3 r;
        axisRotationMatrix(1, c.theta, r);
        const Vector3 centre{-L * std::sin(c.theta), 0, -L * std::cos(c.theta)};
        bob.Motion().globalFrame = {centre + Vector3{0.01, 0, -0.02}, r};
        bob.Motion().angularVelocity = {0, c.omega, 0};
        bob.Motion().velocity = cross(Vector3{0, c.omega, 0}, centre) + Vector3{0.05, 0, 0.03};
        for (int j = 0; j < 2; ++j) {
            Attach(joints[j], 0, groundBody, {0, double(j), 0});
            Attach(joints[j], 1, bob, {0, double(j), L});
        }
        joints[c.partialObject].equationFlags[1].word &= ~vdcequation::kActive;
        kernel = std::make_unique<CKernel>(settings);
        kernel->SetAtoms({&atom}, &groundAtom);
        kernel->SetParts({&bob});
        kernel->SetGravity(&gravity);
        kernel->SetEquations({&joints[0], &joints[1]});
    }

    double Gap(const VDCBase& j) const
    {
        return length(j.Block(1).part->globalFrame().toGlobal(j.Block(1).frameInPart.origin) -
                      j.Block(0).part->globalFrame().toGlobal(j.Block(0).frameInPart.origin));
    }
};

TEST_P(PartialSelectionTest, SolvesTheHingeAsTheCompoundPendulum)
{
    ASSERT_TRUE(kernel->Init());
    std::int32_t positions = 0, velocities = 0;
    ASSERT_TRUE(kernel->SolveState(positions, velocities));
    EXPECT_GT(positions, 0);
    EXPECT_LT(Gap(joints[0]), 1e-10);
    EXPECT_LT(Gap(joints[1]), 1e-10);
    // Both joints' points at rest with the ground.
    EXPECT_LT(length(joints[0].Block(1).globalVelocity()), 1e-8);
    EXPECT_LT(length(joints[1].Block(1).globalVelocity()), 1e-8);

    // The compound pendulum at the projected state: α = −m·g·L·sin θ / (I + m·L²) about y, and the centre's
    // acceleration α × r − ω²·r.
    const Vector3 r = atom.position;
    EXPECT_NEAR(r.y, 0, 1e-12);
    const double rho = std::hypot(r.x, r.z);
    const double sinTheta = -r.x / rho;
    const double omega = atom.angularVelocity.y;
    const double alpha = -mass * g * rho * sinTheta / (inertia + mass * rho * rho);
    const Vector3 expected = cross(Vector3{0, alpha, 0}, r) - omega * omega * r;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(atom.acceleration.element(k), expected.element(k), 1e-6) << k;
        EXPECT_NEAR(atom.angularAcceleration.element(k), k == 1 ? alpha : 0.0, 1e-6) << k;
    }
    // The equation left out takes no multiplier; the joint off the centre's plane carries nothing, the one in it
    // all the load.
    const VDCBase& partial = joints[GetParam().partialObject];
    EXPECT_EQ(partial.multipliers[1], 0.0);
    for (double lambda : joints[1].multipliers)
        EXPECT_NEAR(lambda, 0, 1e-8);
    EXPECT_GT(std::fabs(joints[0].multipliers[2]), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartialSelectionTest,
                         ::testing::Values(HingeCase{0, 0.7, 1.5}, HingeCase{1, 0.7, 1.5}, HingeCase{1, -1.2, -0.4}));

}  // namespace
