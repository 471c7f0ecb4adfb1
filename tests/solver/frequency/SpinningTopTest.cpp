// A heavy symmetric top on a ball joint at its tip, linearised about its steady precession.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "base/Rotation.h"
#include "solver/frequency/FrequencyModel.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/frequency/OneAtomModel.h"

namespace {

using equilibrium_test::BallJoint;
using equilibrium_test::g;

// A symmetric body of mass m, its centre at `centre` in its own frame, with the central inertias It across and Ip
// about its frame's z.
struct Spinner : Part {
    double mass = 1, transverse = 0.002, polar = 0.004;
    Vector3 centre;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.cx = centre.x;
        out.cy = centre.y;
        out.cz = centre.z;
        out.Ixx = out.Iyy = transverse;
        out.Izz = polar;
    }
};

// The top of mass 1 kg, its centre l = 0.1 m along its axis e3 from the tip at the ground's origin, the axis tilted
// by θ0 from the vertical in the ground's xz-plane, turning at ω = μ·e_z + s·e3. Its own frame lies `offset` along
// the axis from the tip (at the tip, at the centre), its axes the axis' frame turned by `twist` about e3.
struct Top {
    CalcSettings settings;
    Part groundBody;
    Spinner body;
    AtomRigid groundAtom, atom;
    equilibrium_test::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    BallJoint ball;
    std::unique_ptr<FrequencyModel> model;

    Top(double theta, double precession, double spin, double offset, double twist, double l = 0.1)
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        body.atom = &atom;
        atom.AddPart(&body);
        const Matrix3 axes = equilibrium_test::Turn(1, theta) * equilibrium_test::Turn(2, twist);
        const Vector3 e3{std::sin(theta), 0, std::cos(theta)};
        const Vector3 o = offset * e3;
        body.centre = Vector3{0, 0, l - offset};
        body.Motion().globalFrame = {o, axes};
        const Vector3 w = precession * Vector3{0, 0, 1} + spin * e3;
        body.Motion().angularVelocity = w;
        body.Motion().velocity = cross(w, o);
        ball.Block(0).part = &groundBody;
        ball.Block(0).frameInPart.origin = {};
        groundBody.blocks.push_back(&ball.Block(0));
        ball.Block(1).part = &body;
        ball.Block(1).frameInPart.origin = {0, 0, -offset};
        body.blocks.push_back(&ball.Block(1));
        ball.UpdateAttachmentPoints();
        frequency_test::BuildOneAtomModel(settings, atom, groundAtom, body, gravity, {&ball}, kernel, model);
    }
};

// The top (I1 = 0.012 kg·m² across at its tip, I3 = 0.004 about its axis) tilted by θ0 = 30° with the spin ω3 = 100
// rad/s about its axis precesses steadily where I1·μ²·cos θ0 − I3·ω3·μ + m·g·l = 0: slowly at μ = 2.631585582611406
// rad/s and fast at 35.85843236336365 rad/s (the roots of the quadratic). Its spin axis then turns round the
// vertical, ω' = s·μ·(e_z × e3): the accelerations of that state enter the linear model. The top conserves its energy,
// so nothing about its steady precession damps or drives it: every mode has a damping ratio of 0 (taken as zero
// accelerations, the slow precession showed a pair of modes at 2.405 rad/s with ratios of ±0.787, and the fast one
// lost a mode). The frequencies do not depend on where the top's own frame is put or how it is turned.
TEST(SpinningTop, SteadyPrecessionIsNeitherDampedNorDrivenWhereverTheTopsFrameIs)
{
    const double theta = 30 * std::numbers::pi / 180, w3 = 100;
    for (const double mu : {2.631585582611406, 35.85843236336365}) {
        SCOPED_TRACE(mu);
        std::vector<double> first;
        for (const double offset : {0.0, 0.1, 0.3})
            for (const double twist : {0.0, 0.7}) {
                SCOPED_TRACE(testing::Message() << "frame " << offset << " m along the axis, turned " << twist);
                Top t(theta, mu, w3 - mu * std::cos(theta), offset, twist);
                ASSERT_TRUE(t.model);
                ASSERT_TRUE(t.model->NaturalModesDamped());
                std::vector<double> omega, f, fn, zeta;
                std::vector<ModeShapeRecord> re, im;
                ASSERT_TRUE(t.model->ExtractResults(omega, f, fn, zeta, re, im));
                ASSERT_EQ(omega.size(), 2u);
                std::sort(omega.begin(), omega.end());
                for (double z : zeta)
                    EXPECT_NEAR(z, 0, 1e-7);
                if (first.empty())
                    first = omega;
                for (std::size_t i = 0; i < 2; ++i)
                    EXPECT_NEAR(omega[i], first[i], 1e-7 * first[1]) << i;
            }
    }
}

}  // namespace
