// Shapes put onto a rigid atom at a phase and scale: the translation and rotation Re((Re + i·Im)·e^{iφ})
// in the atom's axes, and a shape number without records refused with nothing moved; a harmonic response
// put onto a rest state with its velocities.
#include "solver/frequency/ModeShapeSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <numbers>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"

namespace {

TEST(ModeShapeSet, PutsTheShapeAtItsPhaseOntoTheCurrentPose)
{
    AtomRigid atom;
    Matrix3 turned;
    axisRotationMatrix(2, std::numbers::pi / 2, turned);  // atom x along global y
    const CoordinateFrame start{{1, 2, 3}, turned};
    atom.SetFrame(start);
    ModeShapeSet set;
    set.atoms = {&atom};
    set.realShapes.resize(2);
    set.imaginaryShapes.resize(2);
    // Shape 2: real translation 0.1 along atom x, imaginary 0.2 along atom x and 0.05 rad about atom z.
    set.realShapes[1].translation[0] = 0.1;
    set.imaginaryShapes[1].translation[0] = 0.2;
    set.imaginaryShapes[1].rotation[2] = 0.05;
    struct Case {
        double phase, scale;
        Vector3 origin;  // expected, global
        double angle;    // expected turn about z from the start, rad
    };
    const double half = std::numbers::pi / 2;
    const Case cases[] = {
        {0, 1, {1, 2.1, 3}, 0},         // the real part
        {half, 1, {1, 1.8, 3}, -0.05},  // the negated imaginary part
        {half, 2, {1, 1.6, 3}, -0.1},   // scaled
        {std::numbers::pi, 1, {1, 1.9, 3}, 0},
    };
    for (const Case& c : cases) {
        atom.SetFrame(start);
        ASSERT_TRUE(set.ApplyShape(2, c.phase, c.scale));
        EXPECT_NEAR(atom.position.x, c.origin.x, 1e-12) << c.phase;
        EXPECT_NEAR(atom.position.y, c.origin.y, 1e-12) << c.phase;
        EXPECT_NEAR(atom.position.z, c.origin.z, 1e-12) << c.phase;
        Matrix3 expected;
        axisRotationMatrix(2, half + c.angle, expected);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(atom.orientation.element(r, k), expected.element(r, k), 1e-12) << c.phase;
    }
    atom.SetFrame(start);
    EXPECT_FALSE(set.ApplyShape(3, 0, 1));
    EXPECT_FALSE(set.ApplyShape(0, 0, 1));
    EXPECT_EQ(atom.position.y, 2.0);
}

// x(t) = Re(X·e^{iωt}) at φ = ωt, scaled by s: the pose moves by s·(cos φ·Re − sin φ·Im) and the velocity
// by s·ω·(−sin φ·Re − cos φ·Im), both in the atom's rest axes, on top of the rest state; the calculation
// state hears of new positions, then of new velocities.
TEST(ModeShapeSet, PutsAResponseWithItsVelocitiesOntoTheRestState)
{
    AtomRigid atom;
    Matrix3 turned;
    axisRotationMatrix(2, std::numbers::pi / 2, turned);  // atom x along global y
    atom.SetFrame({{1, 2, 3}, turned});
    atom.SetVelocities({0.1, 0, 0}, {0, 0, 0.4});
    SystemStateLayout rest({&atom}, {});
    rest.Capture();
    std::vector<ModeShapeRecord> real(1), imaginary(1);
    real[0].translation[0] = 0.1;
    imaginary[0].translation[0] = 0.2;
    imaginary[0].rotation[2] = 0.05;
    std::vector<char> marks;
    CurrentStateMarks().newPositionState = [&] { marks.push_back('p'); };
    CurrentStateMarks().newVelocityState = [&] { marks.push_back('v'); };
    const double phase = std::numbers::pi / 3, scale = 2, omega = 3;
    const double c = std::cos(phase), d = std::sin(phase);
    // Applied twice: the second time from the displaced state, which the rest record overrides.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(ApplyResponseState({&atom}, rest, real, imaginary, 1, phase, scale, omega));
    CurrentStateMarks() = {};
    EXPECT_EQ(marks, (std::vector<char>{'p', 'v', 'p', 'v'}));
    EXPECT_NEAR(atom.position.x, 1, 1e-12);
    EXPECT_NEAR(atom.position.y, 2 + scale * (c * 0.1 - d * 0.2), 1e-12);
    EXPECT_NEAR(atom.position.z, 3, 1e-12);
    EXPECT_NEAR(atom.velocity.x, 0.1, 1e-12);
    EXPECT_NEAR(atom.velocity.y, scale * omega * (-d * 0.1 - c * 0.2), 1e-12);
    EXPECT_NEAR(atom.velocity.z, 0, 1e-12);
    EXPECT_NEAR(atom.angularVelocity.x, 0, 1e-12);
    EXPECT_NEAR(atom.angularVelocity.y, 0, 1e-12);
    EXPECT_NEAR(atom.angularVelocity.z, 0.4 + scale * omega * (-c * 0.05), 1e-12);
    Matrix3 expected;
    axisRotationMatrix(2, std::numbers::pi / 2 - scale * d * 0.05, expected);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(atom.orientation.element(r, k), expected.element(r, k), 1e-12);
    EXPECT_FALSE(ApplyResponseState({&atom}, rest, real, imaginary, 2, phase, scale, omega));
}

// The scale keeps the largest rotation, and the largest translation over the model's size, at the
// smallness asked for; a response that moves nothing keeps scale 1, one that is not finite gets 0.
TEST(ModeShapeSet, ScalesAResponseToASmallMotionOfTheModel)
{
    AtomRigid a, b;
    std::vector<ModeShapeRecord> real(2), imaginary(2);
    real[0].translation[1] = 3;  // |3 + 4i| = 5 m
    imaginary[0].translation[1] = 4;
    real[1].rotation[0] = 0.6;  // |(0.6, 0.8i)| = 1 rad
    imaginary[1].rotation[2] = 0.8;
    const std::vector<Atom*> atoms{&a, &b};
    EXPECT_NEAR(SmallResponseScale(atoms, real, imaginary, 1, 2, 1e-4), 1e-4 / 2.5, 1e-18);
    EXPECT_NEAR(SmallResponseScale(atoms, real, imaginary, 1, 10, 1e-4), 1e-4, 1e-18);
    const std::vector<ModeShapeRecord> none(2);
    EXPECT_EQ(SmallResponseScale(atoms, none, none, 1, 1, 1e-4), 1.0);
    real[1].translation[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SmallResponseScale(atoms, real, imaginary, 1, 1, 1e-4), 0.0);
    EXPECT_EQ(SmallResponseScale(atoms, real, imaginary, 2, 1, 1e-4), 0.0);
}

}  // namespace
