// A hinged pendulum linearised about states that move or accelerate, its body's own frame (the atom's) put at its
// centre, at the hinge or off both with turned axes: the frequency of its angle, which does not depend on that frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/Rotation.h"
#include "solver/frequency/FrequencyModel.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/frequency/HingeJoint.h"
#include "tests/solver/frequency/OneAtomModel.h"

namespace {

using equilibrium_test::g;
using frequency_test::Hinge;

// A rigid body of mass m whose centre lies at `centre` in its own frame, with the central inertia I about every axis.
struct Bob : Part {
    double mass = 1, inertia = 1e-3;
    Vector3 centre;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.cx = centre.x;
        out.cy = centre.y;
        out.cz = centre.z;
        out.Ixx = out.Iyy = out.Izz = inertia;
    }
};

// A bob of 1 kg hinged about the ground's y axis at the ground's origin, its centre at the length ℓ along
// d = (sin φ, 0, −cos φ), turning about y at `swing`. The body's own frame (the atom's) is placed at `origin` relative
// to the centre (global axes), its axes turned by `axes`.
struct Pendulum {
    CalcSettings settings;
    Part groundBody;
    Bob body;
    AtomRigid groundAtom, atom;
    equilibrium_test::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    Hinge hinge;
    std::unique_ptr<FrequencyModel> model;

    Pendulum(double length, double phi, double swing, double inertia, const Vector3& origin, const Matrix3& axes)
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        body.atom = &atom;
        atom.AddPart(&body);
        body.inertia = inertia;
        const Vector3 centre = length * Vector3{std::sin(phi), 0, -std::cos(phi)};
        const Vector3 o = centre + origin;
        const Matrix3 Rt = axes.transposed();
        body.centre = Rt * (centre - o);
        body.Motion().globalFrame = {o, axes};
        const Vector3 w{0, swing, 0};
        body.Motion().angularVelocity = w;
        body.Motion().velocity = cross(w, o);
        hinge.Block(0).part = &groundBody;
        hinge.Block(0).frameInPart.origin = {};
        groundBody.blocks.push_back(&hinge.Block(0));
        hinge.Block(1).part = &body;
        hinge.Block(1).frameInPart = {Rt * (-1.0 * o), Rt};
        body.blocks.push_back(&hinge.Block(1));
        hinge.UpdateAttachmentPoints();
        frequency_test::BuildOneAtomModel(settings, atom, groundAtom, body, gravity, {&hinge}, kernel, model);
    }
};

// J·φ̈ = −m·g·ℓ·sin φ with J = m·ℓ² + I about the hinge: in its angle the pendulum swings at √(m·g·ℓ·cos φ0 / J) at
// the angle φ0, at rest there (let go, it accelerates) as while it swings through it, with damping asked for or not.
TEST(PendulumInMotion, AHingedPendulumSwingsAtTheFrequencyOfItsAngleWhereverItsFrameIs)
{
    const double length = 1, phi = 0.3;
    const Vector3 d{std::sin(phi), 0, -std::cos(phi)};
    struct Frame {
        const char* name;
        Vector3 origin;
        Matrix3 axes;
    };
    const Frame frames[] = {
        {"at the centre", {}, Matrix3::identity()},
        {"at the hinge", -length * d, Matrix3::identity()},
        {"off both, turned", {0.3, -0.2, 0.4}, equilibrium_test::Turn(0, 0.4) * equilibrium_test::Turn(2, 0.7)},
    };
    for (const double inertia : {1e-3, 0.2})
        for (const double swing : {0.0, 2.0})
            for (const Frame& frame : frames)
                for (const bool damped : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "I = " << inertia << ", " << swing << " rad/s, frame "
                                                    << frame.name << (damped ? ", damped" : ""));
                    Pendulum p(length, phi, swing, inertia, frame.origin, frame.axes);
                    ASSERT_TRUE(p.model);
                    ASSERT_TRUE(damped ? p.model->NaturalModesDamped() : p.model->NaturalModesUndamped());
                    std::vector<double> omega, f, fn, zeta;
                    std::vector<ModeShapeRecord> re, im;
                    ASSERT_TRUE(p.model->ExtractResults(omega, f, fn, zeta, re, im));
                    ASSERT_EQ(omega.size(), 1u);
                    const double expected = std::sqrt(g * length * std::cos(phi) / (length * length + inertia));
                    EXPECT_NEAR(omega[0], expected, 1e-7 * expected);
                    EXPECT_NEAR(zeta[0], 0, 1e-9);
                }
}

}  // namespace
