// Construction objects built on a point that a body fixes after they were read: during a run they follow
// the point (they take its update level when it is fixed), a copy keeps its position, and everything
// returns when the model is released. A body takes its mass from the solids and masses fixed on it.
#include <gtest/gtest.h>

#include <string>

#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Conversions.h"
#include "mechanics/bodies/dmsBody.h"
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

// A box of 1 × 2 × 3 m and density 1 kg/m³ (6 kg) centred on P (1, 2, 3) in a node turned 90° about z, so
// its moments about its centre are (5, 6.5, 2.5) in global axes; a sphere of 4 kg and radius 1 m at O
// (0.4 · 4 · 1² = 1.6 about each axis). Centre c = 6 P / 10 = (0.6, 1.2, 1.8); each term adds its mass
// times the square of its distance from c (parallel axes), products −Σ m dᵢ dⱼ: with d_box = (0.4, 0.8,
// 1.2) and d_sphere = (−0.6, −1.2, −1.8), Ixx = 5 + 1.6 + 6 · 2.08 + 4 · 4.68 = 37.8, Iyy = 6.5 + 1.6 +
// 6 · 1.6 + 4 · 3.6 = 32.1, Izz = 2.5 + 1.6 + 6 · 0.8 + 4 · 1.8 = 16.1, Ixy = −(6 · 0.32 + 4 · 0.72) = −4.8,
// Ixz = −7.2, Iyz = −14.4. Body B holds the same box given a mass of 6 kg and a point mass of 2 kg at
// Q (4, 6, 3).
TEST_F(BuiltOnBodyPoints, ABodySumsTheSolidsAndMassesFixedOnItByTheParallelAxes)
{
    ASSERT_EQ(Read(Scene() + "node NP = node(P, 0 [rad], 0 [rad], 90 [deg]);\n"
                             "solid S1 = box(NP, 1 [m], 2 [m], 3 [m], density = 1 [kg/m3]);\n"
                             "solid S2 = sphere(O, 1000 [mm], mass = 4000 [g]);\n"
                             "solid S3 = box(NP, 1 [m], 2 [m], 3 [m], mass = 6 [kg]);\n"
                             "MIP m1 = massPoint(Q, 2 [kg]);\n"
                             "body A < (S1, S2);\nbody B < (S3, m1);\nset ground = G;\n"),
              0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    auto* a = dynamic_cast<dmsBodyClassic*>(Body("A"));
    auto* b = dynamic_cast<dmsBodyClassic*>(Body("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ::MassInertia m;
    a->MassInertia(m);
    const double tol = 1e-9;
    EXPECT_NEAR(m.mass, 10, tol);
    ExpectNear({m.cx, m.cy, m.cz}, {0.6, 1.2, 1.8}, tol);
    EXPECT_NEAR(m.Ixx, 37.8, tol);
    EXPECT_NEAR(m.Iyy, 32.1, tol);
    EXPECT_NEAR(m.Izz, 16.1, tol);
    EXPECT_NEAR(m.Ixy, -4.8, tol);
    EXPECT_NEAR(m.Ixz, -7.2, tol);
    EXPECT_NEAR(m.Iyz, -14.4, tol);

    // B: box 6 kg at P, point 2 kg at Q; c = (6 P + 2 Q) / 8 = (1.75, 3, 3), d_box = (−0.75, −1, 0),
    // d_point = (2.25, 3, 0).
    b->MassInertia(m);
    EXPECT_NEAR(m.mass, 8, tol);
    ExpectNear({m.cx, m.cy, m.cz}, {1.75, 3, 3}, tol);
    EXPECT_NEAR(m.Ixx, 5 + 6 * 1.0 + 2 * 9.0, tol);
    EXPECT_NEAR(m.Iyy, 6.5 + 6 * 0.5625 + 2 * 5.0625, tol);
    EXPECT_NEAR(m.Izz, 2.5 + 6 * (0.5625 + 1) + 2 * (5.0625 + 9), tol);
    EXPECT_NEAR(m.Ixy, -(6 * 0.75 + 2 * 6.75), tol);
    EXPECT_NEAR(m.Ixz, 0, tol);
    EXPECT_NEAR(m.Iyz, 0, tol);
}

}  // namespace

namespace {

// The mass centre of the two bodies above: (10 (0.6, 1.2, 1.8) + 8 (1.75, 3, 3)) / 18 = (10/9, 2, 7/3). During
// a run body B is carried by (9, 0, 0) and turned 90° about z: its centre (1.75, 3, 3) in its own frame goes to
// (9 − 3, 1.75, 3) = (6, 1.75, 3), and the mass centre to (10 (0.6, 1.2, 1.8) + 8 (6, 1.75, 3)) / 18.
TEST_F(BuiltOnBodyPoints, MassCentreOfBodiesWeighsTheirCentresAndFollowsThemDuringARun)
{
    ASSERT_EQ(Read(Scene() + "node NP = node(P, 0 [rad], 0 [rad], 90 [deg]);\n"
                             "solid S1 = box(NP, 1 [m], 2 [m], 3 [m], density = 1 [kg/m3]);\n"
                             "solid S2 = sphere(O, 1000 [mm], mass = 4000 [g]);\n"
                             "solid S3 = box(NP, 1 [m], 2 [m], 3 [m], mass = 6 [kg]);\n"
                             "MIP m1 = massPoint(Q, 2 [kg]);\n"
                             "body A < (S1, S2);\nbody B < (S3, m1);\nset ground = G;\n"
                             "list AB = list( A, B );\npoint MC = massCenter(AB);\n"),
              0)
        << error.code << " at " << error.line << ":" << error.column << " " << toUtf8(lastMessageText(true));
    ExpectNear(PositionOf("MC"), {10.0 / 9, 2, 7.0 / 3}, 1e-9);
    ASSERT_TRUE(store->FixModel());
    CoordinateFrame& frame = Body("B")->Motion().globalFrame;
    frame.origin = {9, 0, 0};
    frame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    CurrentCalcStamps()->MarkLevelChanged(2);
    ExpectNear(PositionOf("MC"), {(6 + 48) / 18.0, (12 + 14) / 18.0, (18 + 24) / 18.0}, 1e-9);
    store->ReleaseModel();
}

}  // namespace
