// Shapes put onto a rigid atom at a phase and scale: the translation and rotation Re((Re + i·Im)·e^{iφ})
// in the atom's axes, and a shape number without records refused with nothing moved.
#include "solver/frequency/ModeShapeSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"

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

}  // namespace
