// The brush bristle between material points of the two bodies: it stretches by the slip of the bodies, and not
// when the contact point moves over them (a ball rolling, a rounded box rocking). References k s by hand.
#include <gtest/gtest.h>

#include "contact/force/InteractionLaws.h"

namespace {

using namespace Mekvora::Contact::Model;

struct TwoBodyBrush {
    Brush::Data data{0.5, 1.3, 1000, 0};
    Vector3 n{0, 0, 1};
    CoordinateFrame placementA;
    CoordinateFrame placementB;
    ContactPointOutput out;
    Brush brush{data, out, n, placementA, placementB};

    TwoBodyBrush()
    {
        // A turned a quarter about z; B resting on it 0.1 higher.
        placementA.origin = {1, 2, -0.1};
        placementA.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
        placementB.origin = {0, 0, 0.1};
        out.normalForce = {0, 0, 10};
        out.point = {0, 0, 0};
    }
};

TEST(BrushBristle, StretchesBySlipAloneAndKeepsItsStretchAsThePointMoves)
{
    TwoBodyBrush f;
    f.brush.Step(true);
    ASSERT_EQ(f.brush.state, Brush::kSticking);

    // The contact point moves 3 mm over both bodies, which stay put: no slip, no force.
    f.out.point = {0.003, 0, 0};
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(length(f.out.frictionForce), 0.0, 1e-12);
    f.brush.Step(true);

    // B slides 2 mm along x over A: the bristle pulls back with k s = 1000 x 0.002.
    f.placementB.origin.x += 0.002;
    f.out.point = {0.005, 0, 0};
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -2.0, 1e-12);
    EXPECT_NEAR(f.out.frictionForce.y, 0.0, 1e-12);
    f.brush.Step(true);
    EXPECT_EQ(f.brush.state, Brush::kSticking);

    // After the step the point moves on without slip: the stretch, and the force, stay.
    f.out.point = {0.001, 0.004, 0};
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -2.0, 1e-12);
    EXPECT_NEAR(f.out.frictionForce.y, 0.0, 1e-12);

    // Slip beyond the static limit 1.3 x 0.5 x 10 = 6.5 N: held there, and the bristle slides back to the
    // sliding limit 5 N.
    f.placementB.origin.x += 0.008;
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -6.5, 1e-12);
    f.brush.Step(true);
    EXPECT_EQ(f.brush.state, Brush::kSliding);
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -5.0, 1e-12);
}

}  // namespace
