// A line reference under its own name: it takes the referred line's curves, intervals and frame, has a frame of
// its own, follows the body it is fixed on while the model is fixed and returns when it is released; the points
// a line on a body publishes come back with it after a run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/lines/LineReference.h"
#include "model/core/CalcStamps.h"
#include "tests/geometry/KernelJointFixture.h"
#include "tests/support/TempDir.h"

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

// The points a line fixed on a body publishes (the ends of a centred arc and of a cut line, the points of a
// table line) go with the line during a run and come back with it after the run. By hand: the arc about P
// (1, 2, 3) of radius 1 from the tangent x to the tangent y ends at P − y and P − x; the segment (0, 0, 3) to
// (4, 0, 3) cut by x = 1 and kept on the side of (0.5, 0, 3) ends at (0, 0, 3) and (1, 0, 3); the table rows
// (0, 0) and (3, 4) in the node at P are P + (0, 0, 0) and P + (3, 4, 0). The body turns by π/2 about z and
// moves by o: a point p goes to (−p.y, p.x, p.z) + o.
TEST_F(LineReference, ChildPointsOfALineOnABodyReturnWithItAfterTheRun)
{
    mekvora::test::TempDir dir;
    const std::string file = (dir / "pts.tbl").string();
    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n3\t4\n");
    ASSERT_EQ(Read(Scene() +
                   "line C = circleCCV(P, 1 [m], ex, ey);\n"
                   "point S1 = point(0 [m], 0 [m], 3 [m]);\npoint S2 = point(4 [m], 0 [m], 3 [m]);\n"
                   "point K1 = point(1 [m], -1 [m], 3 [m]);\npoint K2 = point(1 [m], 1 [m], 3 [m]);\n"
                   "point KEEP = point(0.5 [m], 0 [m], 3 [m]);\npoint CUT = point(3 [m], 0 [m], 3 [m]);\n"
                   "list SS = list( S1, S2 );\nlist KK = list( K1, K2 );\n"
                   "line SRC = polyLine(SS);\nline KNIFE = polyLine(KK);\n"
                   "line L = lineCut(SRC, KNIFE, KEEP, CUT);\n"
                   "node N = nodePoint(P);\nline T = tablePolyLine(N, \"" +
                   file +
                   "\", linePoints = importedPoints:);\n"
                   "body A < (C, L, T);\nset ground = G;\n"),
              0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    auto child = [this](const char* line, const char* name) {
        dmsPassport* l = Find(line);
        return l ? dynamic_cast<dmsPointGeomChild*>(l->FindChild(name)) : nullptr;
    };
    const std::vector<std::pair<dmsPointGeomChild*, Vector3>> points = {
        {child("C", "BeginPoint"), {1, 1, 3}}, {child("C", "EndPoint"), {0, 2, 3}},
        {child("L", "BeginPoint"), {0, 0, 3}}, {child("L", "EndPoint"), {1, 0, 3}},
        {child("T", "point1"), {1, 2, 3}},     {child("T", "point2"), {4, 6, 3}},
    };
    for (const auto& [point, design] : points) {
        ASSERT_NE(point, nullptr);
        ExpectNear(point->position, design, 1e-9);
    }
    dmsBody* body = Body("A");
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(store->FixModel());
    const Vector3 o{10.0, -5.0, 0.5};
    body->Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    body->Motion().globalFrame.origin = o;
    CurrentCalcStamps()->MarkLevelChanged(2);
    for (const char* line : {"C", "L", "T"})
        ASSERT_TRUE(dynamic_cast<BaseGeom*>(Find(line))->BringUpToDate()) << line;
    for (const auto& [point, design] : points)
        ExpectNear(point->position, Vector3{-design.y, design.x, design.z} + o, 1e-9);

    store->ReleaseModel();
    for (const auto& [point, design] : points) {
        ASSERT_TRUE(point->BringUpToDate());
        ExpectNear(point->position, design, 1e-9);
    }
}

}  // namespace
