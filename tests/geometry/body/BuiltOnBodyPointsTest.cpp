// Construction objects built on a point that a body fixes after they were read: during a run they follow
// the point (they take its update level when it is fixed), a copy keeps its position, and everything
// returns when the model is released.
#include <gtest/gtest.h>

#include <string>

#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Conversions.h"
#include "model/core/CalcStamps.h"
#include "tests/geometry/KernelJointFixture.h"

namespace {

class BuiltOnBodyPoints : public KernelJointTest {
protected:
    BaseGeom* Geom(const std::string& name)
    {
        dmsPassport* object = Find(name);
        return object ? object->AsBaseGeom() : nullptr;
    }
    Vector3 PositionOf(const std::string& name)
    {
        auto* point = dynamic_cast<BasePoint*>(Find(name));
        EXPECT_NE(point, nullptr) << name;
        if (!point)
            return {};
        EXPECT_TRUE(dynamic_cast<BaseGeom*>(point)->BringUpToDate()) << name;
        return point->position;
    }
    // The global end of the line's last curve.
    Vector3 LineEnd(const std::string& name)
    {
        dmsLine* line = AsLine(Find(name));
        EXPECT_NE(line, nullptr) << name;
        if (!line || line->m_curves_in_LSK.empty())
            return {};
        EXPECT_TRUE(line->BringUpToDate()) << name;
        RGK::Math::Vector3D end;
        EXPECT_EQ(
            line->m_curves_in_LSK.back().EvaluatePoint(*LineKernelContext(), line->m_intervals.back().GetEnd(), end),
            RGK::Common::Success);
        return line->m_LSK_in_SKP.toGlobal(ru::from_rgk(end));
    }
};

// P (1, 2, 3) is fixed on body A only after M, N, V, PO and the line were read from it; the body then
// moves by (10, 0, 0): M is the midpoint of P and O, N lies 1 m above P, V points from O to P, the line
// ends at P, while the copy K stays where P was.
TEST_F(BuiltOnBodyPoints, FollowThePointDuringARun)
{
    ASSERT_EQ(Read(Scene() + "point M = pointOnRay(P, O, 0.5);\npoint N = move(P, ez, 1 [m]);\n"
                             "vector V = vectorPP(O, P);\npoint K = copy(P);\nlist PO = list( O, P );\n"
                             "line L = polyLine(PO);\npoint MM = pointOnRay(M, O, 0.5);\n"
                             "body A < (P);\nset ground = G;\n"),
              0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    for (const char* name : {"M", "N", "V", "L", "MM"}) {
        ASSERT_NE(Geom(name), nullptr) << name;
        EXPECT_EQ(Geom(name)->UpdateLevel(), 2) << name;
    }
    EXPECT_EQ(Geom("K")->UpdateLevel(), 0);

    ASSERT_TRUE(store->FixModel());
    Body("A")->Motion().globalFrame.origin = {10.0, 0.0, 0.0};
    CurrentCalcStamps()->MarkLevelChanged(2);
    ExpectNear(PositionOf("M"), {5.5, 1, 1.5}, 1e-12);
    ExpectNear(PositionOf("MM"), {2.75, 0.5, 0.75}, 1e-12);
    ExpectNear(PositionOf("N"), {11, 2, 4}, 1e-12);
    ExpectNear(PositionOf("K"), {1, 2, 3}, 0);
    auto* v = dynamic_cast<dmsVector*>(Find("V"));
    ASSERT_TRUE(v && v->BringUpToDate());
    const double length = std::sqrt(11.0 * 11.0 + 4.0 + 9.0);
    ExpectNear(v->direction, {11 / length, 2 / length, 3 / length}, 1e-12);
    ExpectNear(LineEnd("L"), {11, 2, 3}, 1e-9);

    store->ReleaseModel();
    ExpectNear(PositionOf("M"), {0.5, 1, 1.5}, 1e-12);
    ExpectNear(LineEnd("L"), {1, 2, 3}, 1e-9);
}

// Let go of its body, the point takes level 0 again and so does what was built on it.
TEST_F(BuiltOnBodyPoints, TakeLevelZeroWhenThePointIsLetGo)
{
    ASSERT_EQ(Read(Scene() + "point M = pointOnRay(P, O, 0.5);\nbody A < (P);\nset ground = G;\n"), 0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    ASSERT_EQ(Geom("M")->UpdateLevel(), 2);
    Geom("P")->DetachFromBody();
    EXPECT_EQ(Geom("P")->UpdateLevel(), 0);
    EXPECT_EQ(Geom("M")->UpdateLevel(), 0);
}

}  // namespace
