// A line reference under its own name: it takes the referred line's curves, intervals and frame, has a frame of
// its own, follows the body it is fixed on while the model is fixed and returns when it is released.
#include <gtest/gtest.h>

#include <string>

#include "geometry/lines/LineReference.h"
#include "model/core/CalcStamps.h"
#include "tests/geometry/KernelJointFixture.h"

namespace {

class LineReference : public KernelJointTest {};

TEST_F(LineReference, CopiesTheLineUnderItsOwnName)
{
    ASSERT_EQ(Read(Scene() + "list PQ = list( P, Q );\nline L = polyLine(PQ);\nline LR = L;\n"), 0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    auto* ref = dynamic_cast<dmsLineRef*>(Find("LR"));
    auto* line = dynamic_cast<dmsLine*>(Find("L"));
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(ref->Target(), line);
    ASSERT_TRUE(ref->BringUpToDate());
    EXPECT_EQ(ref->m_curves_in_LSK.size(), line->m_curves_in_LSK.size());
    ASSERT_EQ(ref->get_rgk_intervals().size(), 1u);
    // The segment P (1, 2, 3) to Q (4, 6, 3) is 5 m long.
    EXPECT_NEAR(ref->get_rgk_intervals()[0].GetEnd() - ref->get_rgk_intervals()[0].GetStart(), 5.0, 1e-12);
    ExpectNear(ref->m_LSK_in_SKP.origin, line->m_LSK_in_SKP.origin, 0);
}

// The body turns by π/2 about z (x → y, y → −x) and moves by o: the reference's frame origin p goes to R·p + o,
// while the line it refers to, on no body, stays; release brings the reference back.
TEST_F(LineReference, FollowsTheBodyItIsFixedOn)
{
    ASSERT_EQ(Read(Scene() + "list PQ = list( P, Q );\nline L = polyLine(PQ);\nline LR = L;\nbody A < (LR);\n"
                             "set ground = G;\n"),
              0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    auto* ref = dynamic_cast<dmsLineRef*>(Find("LR"));
    auto* line = dynamic_cast<dmsLine*>(Find("L"));
    dmsBody* body = Body("A");
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(ref->BringUpToDate());
    const Vector3 p = ref->m_LSK_in_SKP.origin;
    const Vector3 lineOrigin = line->m_LSK_in_SKP.origin;
    ASSERT_TRUE(store->FixModel());

    const Vector3 o{10.0, -5.0, 0.5};
    body->Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    body->Motion().globalFrame.origin = o;
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(ref->BringUpToDate());
    ASSERT_TRUE(line->BringUpToDate());
    ExpectNear(ref->m_LSK_in_SKP.origin, Vector3{-p.y, p.x, p.z} + o, 1e-12);
    EXPECT_NEAR(ref->m_LSK_in_SKP.axes.m[1], -1.0, 1e-12);
    ExpectNear(line->m_LSK_in_SKP.origin, lineOrigin, 0);

    store->ReleaseModel();
    ExpectNear(ref->m_LSK_in_SKP.origin, p, 1e-12);
}

}  // namespace
