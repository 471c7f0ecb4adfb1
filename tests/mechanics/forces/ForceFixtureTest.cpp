// The shared fixture model of the force elements: what each element of the further kinds takes from
// its parameters when the model is read.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "mechanics/forces/Dampers.h"
#include "mechanics/forces/Friction.h"
#include "mechanics/forces/GeneralElement.h"
#include "mechanics/forces/OuterAndBending.h"
#include "mechanics/forces/RotarySprings.h"
#include "tests/mechanics/forces/TwoBodyElement.h"
#include "tests/support/TempDir.h"

TEST(ForceFixture, FurtherKindsAreReadWithTheirParameters)
{
    ReadModel m;
    const auto file = std::filesystem::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "forces.mlr";
    ASSERT_EQ(m.Read(mekvora::test::readFile(file)), 0);
    // The casts below give null for an element of another class, so every lookup is followed by an
    // ASSERT that ends the test before the pointer is used.
    auto find = [&](const char* name) { return m.root->FindChild(name); };

    auto* d1 = dynamic_cast<dmsDamperTrans*>(find("D1"));
    ASSERT_NE(d1, nullptr);
    EXPECT_TRUE(d1->IsLinear());
    EXPECT_NEAR(d1->coefficient, 200, 1e-12);
    auto* d2 = dynamic_cast<dmsDamperRot*>(find("D2"));
    ASSERT_NE(d2, nullptr);
    // An element that is off in the model must still be created and found under its name; only its
    // state differs.
    EXPECT_FALSE(d2->IsActive());
    auto* d3 = dynamic_cast<dmsDamperSimple*>(find("D3"));
    ASSERT_NE(d3, nullptr);
    // Unlike D1, this damper is not linear, so no constant coefficient is compared for it.
    EXPECT_FALSE(d3->IsLinear());
    auto* d4 = dynamic_cast<dmsDamperComplex*>(find("D4"));
    ASSERT_NE(d4, nullptr);
    EXPECT_NEAR(d4->translational, 50, 1e-12);
    EXPECT_NEAR(d4->rotational, 2, 1e-12);

    auto* r1 = dynamic_cast<dmsSpringRot*>(find("R1"));
    ASSERT_NE(r1, nullptr);
    EXPECT_NEAR(r1->initialTwist, 0.5, 1e-15);
    EXPECT_TRUE(r1->DampingOn());
    auto* r2 = dynamic_cast<dmsSpringRot*>(find("R2"));
    ASSERT_NE(r2, nullptr);
    // The sign of the initial twist must survive reading, here and for R3, which is of another
    // class.
    EXPECT_NEAR(r2->initialTwist, -0.2, 1e-15);
    auto* r3 = dynamic_cast<dmsSpringRotMoment*>(find("R3"));
    ASSERT_NE(r3, nullptr);
    EXPECT_NEAR(r3->initialTwist, -0.2, 1e-15);

    auto* m1 = dynamic_cast<dmsMoment2V*>(find("M1"));
    ASSERT_NE(m1, nullptr);
    EXPECT_NEAR(m1->k1, 100, 1e-9);
    // The divisor is an angle in radians, π - 0.1 = 3.0416, which makes k2 about 3.2878.
    EXPECT_NEAR(m1->k2, 10 / (std::numbers::pi - 0.1), 1e-12);
    EXPECT_TRUE(m1->dampingOn);
    // The angle is known as soon as the model is read; no force evaluation comes before this line.
    EXPECT_NEAR(m1->Angle(), std::numbers::pi / 2, 1e-12);

    auto* o1 = dynamic_cast<dmsForceOuterRB*>(find("O1"));
    ASSERT_NE(o1, nullptr);
    // One element can hold several loads; Count gives their number.
    EXPECT_EQ(o1->Count(), 2u);

    // Node N1 at the origin with global axes, P2 = (0.5, 0.2, 0): the unloaded point lies
    // 100 / 1e4 m behind along x; Mz0 twists it by 5 / 300 rad.
    auto* g1 = dynamic_cast<dmsForceGeneral*>(find("G1"));
    ASSERT_NE(g1, nullptr);
    twobody::ExpectVector(g1->freePosition, {0.49, 0.2, 0}, 1e-12, "free position");
    EXPECT_TRUE(g1->dampingOn);

    auto* f1 = dynamic_cast<dmsTransFrict*>(find("F1"));
    ASSERT_NE(f1, nullptr);
    EXPECT_NEAR(f1->staticFactor, 1.2, 1e-15);
    EXPECT_TRUE(f1->limitOn);
    EXPECT_NEAR(f1->deformationLimit, 0.001, 1e-15);
    EXPECT_TRUE(f1->dampingOn);
    auto* f2 = dynamic_cast<dmsRotFrict*>(find("F2"));
    ASSERT_NE(f2, nullptr);
    // The limit is held in radians: 5 degrees are 0.08727.
    EXPECT_NEAR(f2->deformationLimit, 5 * std::numbers::pi / 180, 1e-12);
    // The state of the element and its own enabled field must agree that it is off.
    EXPECT_FALSE(f2->IsActive());
    EXPECT_FALSE(f2->enabled);
}
