// Lines read from model text: circles, arcs and polylines computed against closed forms (centres,
// radii, lengths), their messages, the crossing point of two lines, and the fixture written back.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/Point.h"
#include "geometry/lines/Line.h"
#include "geometry/lines/LineCircles.h"
#include "geometry/lines/LinePolyline.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double pi = std::numbers::pi;

class LineText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The stores get real kernel sessions, as in the program.
        ru::install_kernel_session_factory();
        InstallConstructionFamilies();
    }
    static std::string Messages()
    {
        std::string out;
        for (const auto& m : MessageLog::instance().entries()) {
            out += "(" + std::to_string(m.group) + "," + std::to_string(m.code) + ")";
            for (const auto& a : m.args)
                out += " " + a;
            out += "\n";
        }
        return out;
    }
    void SetUp() override { MessageLog::instance().truncateMessages(0); }

    static dmsPassport* Find(ReadModel& model, const std::string& name)
    {
        for (dmsPassport* o : model.store->objectList.Objects())
            if (!o->IsUnnamed() && o->GetName() == name)
                return o;
        return nullptr;
    }
    static dmsLine* FindLine(ReadModel& model, const std::string& name) { return AsLine(Find(model, name)); }
    static bool HasCode(int group, int code)
    {
        for (const auto& m : MessageLog::instance().entries())
            if (m.group == group && m.code == code)
                return true;
        return false;
    }
    // The sum of the lengths of the line's curves over their intervals.
    static double Length(const dmsLine& line)
    {
        const RGK::Common::Context* context = LineKernelContext();
        double total = 0.0;
        for (std::size_t i = 0; i < line.m_curves_in_LSK.size(); ++i) {
            double l = 0.0;
            EXPECT_EQ(line.m_curves_in_LSK[i].FindLength(*context, line.m_intervals[i], l), RGK::Common::Success);
            total += l;
        }
        return total;
    }
    static Vector3 GlobalPoint(const dmsLine& line, std::size_t curve, double t)
    {
        RGK::Math::Vector3D p;
        EXPECT_EQ(line.m_curves_in_LSK[curve].EvaluatePoint(*LineKernelContext(), t, p), RGK::Common::Success);
        return line.m_LSK_in_SKP.toGlobal(ru::from_rgk(p));
    }
    static void ExpectNear(const Vector3& a, const Vector3& b, double tol)
    {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
};

TEST_F(LineText, FixtureReadsComputesAndWritesBackUnchanged)
{
    const auto file = mekvora::test::dataDir() / "writer" / "lines.mlr";
    ReadModel first;
    ASSERT_EQ(first.Read(mekvora::test::readFile(file)), 0) << Messages();
    // circle r = 1: 2 pi r, the frame at the centre
    dmsLine* k = FindLine(first, "K");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->m_curves_in_LSK.size(), 1u);
    EXPECT_NEAR(Length(*k), 2 * pi, 1e-7);
    dmsLine* k2 = FindLine(first, "K2");
    ASSERT_NE(k2, nullptr);
    EXPECT_NEAR(Length(*k2), pi, 1e-7);
    ExpectNear(k2->m_LSK_in_SKP.origin, {2, 3, 0}, 1e-12);
    EXPECT_EQ(k2->m_line_style, 1);
    // the arc from (1,0,0) through (0,1,0) to (-1,0,0): r phi = pi; the whole circle 2 pi
    dmsLine* arc = FindLine(first, "ARC");
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(Length(*arc), pi, 1e-7);
    ExpectNear(GlobalPoint(*arc, 0, arc->m_intervals[0].GetStart()), {1, 0, 0}, 1e-9);
    ExpectNear(GlobalPoint(*arc, 0, arc->m_intervals[0].GetEnd()), {-1, 0, 0}, 1e-9);
    dmsLine* full = FindLine(first, "FULL");
    ASSERT_NE(full, nullptr);
    EXPECT_NEAR(Length(*full), 2 * pi, 1e-7);
    // polyline A(-2,0,0) B(2,0,0) C(2,3,0): 4 + 3, two segments, the frame at the box centre (0, 1.5, 0)
    dmsLine* pl = FindLine(first, "PL");
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->m_curves_in_LSK.size(), 2u);
    EXPECT_NEAR(Length(*pl), 7.0, 1e-9);
    ExpectNear(pl->m_LSK_in_SKP.origin, {0, 1.5, 0}, 1e-12);
    ExpectNear(GlobalPoint(*pl, 1, pl->m_intervals[1].GetEnd()), {2, 3, 0}, 1e-9);
    // the interpolated polyline passes through its points
    dmsLine* spl = FindLine(first, "SPL");
    ASSERT_NE(spl, nullptr);
    ASSERT_EQ(spl->m_curves_in_LSK.size(), 1u);
    ExpectNear(GlobalPoint(*spl, 0, spl->m_intervals[0].GetStart()), {-2, 0, 0}, 1e-7);
    ExpectNear(GlobalPoint(*spl, 0, spl->m_intervals[0].GetEnd()), {2, 3, 0}, 1e-7);
    // the unit circle and the line y = 0 cross twice; the near point (0.9, 0.2) chooses (1, 0, 0)
    auto* x = dynamic_cast<BasePoint*>(Find(first, "X"));
    ASSERT_NE(x, nullptr);
    ExpectNear(x->position, {1, 0, 0}, 1e-7);

    // moved, turned and mirrored copies: the same curves, the frame moved; the mirror keeps a proper frame
    dmsLine* km = FindLine(first, "KM");
    ASSERT_NE(km, nullptr);
    ExpectNear(km->m_LSK_in_SKP.origin, {2, 3, 2}, 1e-12);
    EXPECT_NEAR(Length(*km), pi, 1e-7);
    dmsLine* kr = FindLine(first, "KR");
    ASSERT_NE(kr, nullptr);
    ExpectNear(GlobalPoint(*kr, 0, kr->m_intervals[0].GetStart()), {0, -2, 0}, 1e-9);
    ExpectNear(GlobalPoint(*kr, 1, kr->m_intervals[1].GetEnd()), {-3, 2, 0}, 1e-9);
    dmsLine* pm = FindLine(first, "PM");
    ASSERT_NE(pm, nullptr);
    ExpectNear(GlobalPoint(*pm, 0, pm->m_intervals[0].GetStart()), {12, 0, 0}, 1e-9);
    ExpectNear(GlobalPoint(*pm, 1, pm->m_intervals[1].GetEnd()), {8, 3, 0}, 1e-9);
    EXPECT_NEAR(Length(*pm), 7.0, 1e-9);
    const Vector3 mx = pm->m_LSK_in_SKP.axes.column(0), my = pm->m_LSK_in_SKP.axes.column(1),
                  mz = pm->m_LSK_in_SKP.axes.column(2);
    EXPECT_NEAR(dot(cross(mx, my), mz), 1.0, 1e-12);

    // the spiral of 2 turns from O (r 1) to (0,0,3) (r 0.5): its frame has z up, x = (0,1,0); it
    // starts at O + 1 x and ends at the top + 0.5 x
    dmsLine* sp = FindLine(first, "SP");
    ASSERT_NE(sp, nullptr);
    ASSERT_FALSE(sp->m_curves_in_LSK.empty());
    ExpectNear(GlobalPoint(*sp, 0, sp->m_intervals.front().GetStart()), {0, 1, 0}, 1e-7);
    ExpectNear(GlobalPoint(*sp, sp->m_curves_in_LSK.size() - 1, sp->m_intervals.back().GetEnd()), {0, 0.5, 3}, 1e-7);

    // compound lines: A->B, then C->B reversed (B->C, its interval [-3, 0]), then C->G; with a gap the
    // chain is bridged by a segment B->C
    for (const char* name : {"CL", "CL2"}) {
        SCOPED_TRACE(name);
        dmsLine* cl = FindLine(first, name);
        ASSERT_NE(cl, nullptr);
        ASSERT_EQ(cl->m_curves_in_LSK.size(), 3u);
        EXPECT_NEAR(Length(*cl), 8.0, 1e-9);
        ExpectNear(GlobalPoint(*cl, 0, cl->m_intervals[0].GetStart()), {-2, 0, 0}, 1e-9);
        ExpectNear(GlobalPoint(*cl, 1, cl->m_intervals[1].GetStart()), {2, 0, 0}, 1e-9);
        ExpectNear(GlobalPoint(*cl, 1, cl->m_intervals[1].GetEnd()), {2, 3, 0}, 1e-9);
        ExpectNear(GlobalPoint(*cl, 2, cl->m_intervals[2].GetEnd()), {3, 3, 0}, 1e-9);
        for (const auto& interval : cl->m_intervals)
            EXPECT_LT(interval.GetStart(), interval.GetEnd());
    }
    dmsLine* cl = FindLine(first, "CL");
    ASSERT_NE(cl, nullptr);
    EXPECT_NEAR(cl->m_intervals[1].GetStart(), -3.0, 1e-12);
    EXPECT_NEAR(cl->m_intervals[1].GetEnd(), 0.0, 1e-12);

    // from two points and the start tangent: centre (1,0,0), r = 1, the arc through (1,1,0)
    dmsLine* pv = FindLine(first, "PV");
    ASSERT_NE(pv, nullptr);
    EXPECT_NEAR(Length(*pv), pi, 1e-7);
    ExpectNear(GlobalPoint(*pv, 0, pv->m_intervals[0].GetCenter()), {1, 1, 0}, 1e-9);
    ExpectNear(GlobalPoint(*pv, 0, pv->m_intervals[0].GetEnd()), {2, 0, 0}, 1e-9);
    dmsLine* pvf = FindLine(first, "PVF");
    ASSERT_NE(pvf, nullptr);
    EXPECT_NEAR(Length(*pvf), 2 * pi, 1e-7);

    // arcs by a radius: the quarter of r = sqrt 2 on the chord of 2 and the rest; touching x and y
    // with r = 2 a quarter; the eyelet's ends touch the lines from E1 and E2
    const struct {
        const char* name;
        double length;
    } lengths[] = {{"PN", std::sqrt(2.0) * pi / 2},
                   {"PNB", 3 * std::sqrt(2.0) * pi / 2},
                   {"CCV", pi},
                   {"FR", pi},
                   {"FH", std::sqrt(2.0)},
                   {"AP", 4.0},
                   {"CUT", 3.0}};
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.name);
        dmsLine* line = FindLine(first, l.name);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(Length(*line), l.length, 1e-6);
    }
    dmsLine* eye = FindLine(first, "EYE");
    ASSERT_NE(eye, nullptr);
    for (const auto& [t, p] : {std::pair{GlobalPoint(*eye, 0, eye->m_intervals[0].GetStart()), Vector3{-2, 3.5, 0}},
                               std::pair{GlobalPoint(*eye, 0, eye->m_intervals[0].GetEnd()), Vector3{5, 3.5, 0}}}) {
        EXPECT_NEAR(length(t - Vector3{2, 3, 0}), 1.0, 1e-9);
        EXPECT_NEAR(dot(t - p, t - Vector3{2, 3, 0}), 0.0, 1e-9);
    }
    // y = x^2 from the origin to (2, 4)
    dmsLine* fq = FindLine(first, "FQ");
    ASSERT_NE(fq, nullptr);
    ExpectNear(GlobalPoint(*fq, fq->m_curves_in_LSK.size() - 1, fq->m_intervals.back().GetEnd()), {2, 4, 0}, 1e-9);
    dmsLine* aps = FindLine(first, "APS");
    ASSERT_NE(aps, nullptr);
    EXPECT_NEAR(Length(*aps), 2 * pi, 1e-3);

    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok);
    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    EXPECT_EQ(second.Write(&ok), text1);
    EXPECT_EQ(second.Signature(), first.Signature());
}

TEST_F(LineText, CircleThroughThreePointsHasItsClosedFormCentreAndRadius)
{
    // (0,0,0), (4,0,0), (0,2,0): the centre (2,1,0), r = sqrt(5)
    ReadModel model;
    ASSERT_EQ(model.Read("point P1 = point(0, 0, 0);\npoint P2 = point(4, 0, 0);\npoint P3 = point(0, 2, 0);\n"
                         "line L = circlePPP(P1, P3, P2, arc = circle:);\n"),
              0);
    dmsLine* line = FindLine(model, "L");
    ASSERT_NE(line, nullptr);
    RGK::Geometry::Circle circle;
    ASSERT_EQ(line->m_curves_in_LSK[0].GetAnalyticCurve(circle), RGK::Common::Success);
    EXPECT_NEAR(circle.GetRadius(), std::sqrt(5.0), 1e-12);
    ExpectNear(line->m_LSK_in_SKP.toGlobal(ru::from_rgk(circle.GetLCS().GetOrigin())), {2, 1, 0}, 1e-12);
    EXPECT_NEAR(Length(*line), 2 * pi * std::sqrt(5.0), 1e-6);
}

// Three points whose middle one lies within the geometric tolerance (1e-6 m) of the line through the others
// lie on one line, and points closer than it coincide: the circle is refused with its own message, not
// with the kernel's degenerate geometry. A middle point 1 mm off a 2 m chord is a circle all the same, of
// radius r = (h² + (c/2)²)/(2h) = 500.0005 m, and so are three points a millimetre apart (r = 1 mm).
TEST_F(LineText, ThreePointsNearlyOnOneLineOrNearlyTogetherAreReportedAsSuch)
{
    const struct {
        const char* middle;
        const char* last;
        int code;  // 0: the circle is made
        double radius;
    } cases[] = {
        {"point(1 [m], 1e-13 [m], 0 [m])", "point(2 [m], 0 [m], 0 [m])", 8, 0},
        {"point(1 [m], 1e-9 [m], 0 [m])", "point(2 [m], 0 [m], 0 [m])", 8, 0},
        {"point(1 [m], 3e-7 [m], 1e-7 [m])", "point(2 [m], 0 [m], 0 [m])", 8, 0},
        {"point(1e-9 [m], 0 [m], 0 [m])", "point(2 [m], 1 [m], 0 [m])", 28, 0},
        {"point(1 [m], 1 [m], 0 [m])", "point(1 [m], 1 [m], 1e-9 [m])", 28, 0},
        {"point(1 [m], 1e-3 [m], 0 [m])", "point(2 [m], 0 [m], 0 [m])", 0, 500.0005},
        {"point(1 [mm], 1 [mm], 0 [m])", "point(2 [mm], 0 [m], 0 [m])", 0, 1e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.middle);
        MessageLog::instance().truncateMessages(0);
        ReadModel model;
        const int read = model.Read(std::string("point A = point(0 [m], 0 [m], 0 [m]);\npoint M = ") + c.middle +
                                    ";\npoint E = " + c.last + ";\nline L = circlePPP(A, E, M, arc = circle:);\n");
        if (c.code != 0) {
            EXPECT_NE(read, 0);
            EXPECT_TRUE(HasCode(13, c.code)) << Messages();
            EXPECT_FALSE(HasCode(47, 0)) << Messages();
            continue;
        }
        ASSERT_EQ(read, 0) << Messages();
        dmsLine* line = FindLine(model, "L");
        ASSERT_NE(line, nullptr);
        RGK::Geometry::Circle circle;
        ASSERT_EQ(line->m_curves_in_LSK[0].GetAnalyticCurve(circle), RGK::Common::Success);
        EXPECT_NEAR(circle.GetRadius(), c.radius, 1e-9 * c.radius);
    }
}

TEST_F(LineText, ConstructionFaultsAreReported)
{
    struct Case {
        const char* text;
        int group, code;
    };
    const Case cases[] = {
        {"point P = point(1, 1, 1);\nline L = circlePPP(P, P, P);\n", 13, 28},
        {"point P1 = point(0, 0, 0);\npoint P2 = point(1, 0, 0);\npoint P3 = point(2, 0, 0);\n"
         "line L = circlePPP(P1, P3, P2);\n",
         13, 8},
        {"point P = point(1, 1, 1);\nlist S = list( P );\nline L = polyLine(S);\n", 13, 3},
        {"point P = point(1, 1, 1);\nlist S = list( P, P );\nline L = polyLine(S);\n", 13, 3},
        {"point P = point(0, 0, 0);\nvector n = vector(0, 0, 1);\nscalar a = 1 [rad];\nline L = circle(P, n, a);\n", 5,
         103},
        {"list S = list( objType = line: );\nline L = compoundLine(S);\n", 13, 19},
        {"point P = point(0, 0, 0);\nvector v = vector(0, 1, 0);\nline L = circlePPV(P, P, v);\n", 13, 34},
        {"point P = point(0, 0, 0);\npoint Q = point(1, 0, 0);\nvector v = vector(1, 0, 0);\n"
         "line L = circlePPV(P, Q, v);\n",
         13, 36},
        // end points closer than the geometric tolerance
        {"point P = point(0, 0, 0);\npoint Q = point(1e-9, 0, 0);\nvector v = vector(0, 1, 0);\n"
         "line L = circlePPV(P, Q, v);\n",
         13, 34},
        // a spiral of less than one turn, of a count too large for an integer, of a negative radius
        {"point P = point(0, 0, 0);\npoint T = point(0, 0, 1);\nline L = spiral(P, 1, T, 1, coils = 0.5);\n", 13, 31},
        {"point P = point(0, 0, 0);\npoint T = point(0, 0, 1);\nline L = spiral(P, 1, T, 1, coils = 1e30);\n", 13, 31},
        {"point P = point(0, 0, 0);\npoint T = point(0, 0, 1);\nline L = spiral(P, -1, T, 1);\n", 13, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MessageLog::instance().truncateMessages(0);
        ReadModel model;
        model.Read(c.text);
        EXPECT_TRUE(HasCode(c.group, c.code)) << Messages();
    }
}

TEST_F(LineText, CrossingOfTwoLines)
{
    const std::string base = "vector ez = vector(0, 0, 1);\npoint O = point(0, 0, 0);\npoint A = point(-2, 0, 0);\n"
                             "point B = point(2, 0, 0);\npoint C = point(-2, 1, 0);\npoint D = point(2, 1, 0);\n"
                             "point E = point(1, -1, 0);\npoint F = point(1, 1, 0);\n"
                             "list AB = list( A, B );\nlist CD = list( C, D );\nlist EF = list( E, F );\n"
                             "list ABD = list( A, B, D );\n"
                             "line K = circle(O, ez, 1);\nline AX = polyLine(AB);\nline CX = polyLine(CD);\n"
                             "line EX = polyLine(EF);\nline BENT = polyLine(ABD);\n";
    {
        // one crossing: (1, 0, 0)
        ReadModel model;
        ASSERT_EQ(model.Read(base + "point X = pointFromLines(AX, EX);\n"), 0) << Messages();
        auto* x = dynamic_cast<BasePoint*>(Find(model, "X"));
        ASSERT_NE(x, nullptr);
        ExpectNear(x->position, {1, 0, 0}, 1e-7);
    }
    const struct {
        const char* point;
        int group, code;
    } faults[] = {
        {"point X = pointFromLines(K, AX);\n", 9, 13},    // two crossings, no near point
        {"point X = pointFromLines(AX, CX);\n", 9, 14},   // parallel
        {"point X = pointFromLines(BENT, K);\n", 9, 12},  // a compound line
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.point);
        MessageLog::instance().truncateMessages(0);
        ReadModel model;
        model.Read(base + f.point);
        EXPECT_TRUE(HasCode(f.group, f.code));
    }
}

TEST(CirclePPV, CentreFromTheStartTangent)
{
    Vector3 centre, normal;
    ASSERT_EQ(CentreFromStartTangent({-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1e-10, 1e-10, centre, normal), 0);
    EXPECT_EQ(centre, (Vector3{0, 0, 0}));
    EXPECT_EQ(normal, (Vector3{0, 0, -1}));
    // tangent to the x axis at the origin through (2,2,0): r = 2, centre (0,2,0)
    ASSERT_EQ(CentreFromStartTangent({0, 0, 0}, {2, 2, 0}, {3, 0, 0}, 1e-10, 1e-10, centre, normal), 0);
    EXPECT_NEAR(centre.x, 0.0, 1e-12);
    EXPECT_NEAR(centre.y, 2.0, 1e-12);
    EXPECT_NEAR(centre.z, 0.0, 1e-12);
    EXPECT_EQ(CentreFromStartTangent({1, 1, 1}, {1, 1, 1}, {0, 1, 0}, 1e-10, 1e-10, centre, normal), 34);
    EXPECT_EQ(CentreFromStartTangent({0, 0, 0}, {1, 0, 0}, {-2, 0, 0}, 1e-10, 1e-10, centre, normal), 36);
}

TEST(PolylinePoints, RepeatsAreSkippedAndTheOriginIsTheBoxCentre)
{
    std::vector<Vector3> local;
    const Vector3 origin = PolylineLocalPoints({{0, 0, 0}, {0, 0, 1e-12}, {4, 2, 0}, {4, 2, 6}}, 1e-9, local);
    ASSERT_EQ(local.size(), 3u);
    EXPECT_EQ(origin, (Vector3{2, 1, 3}));
    EXPECT_EQ(local[0], (Vector3{-2, -1, -3}));
    EXPECT_EQ(local[2], (Vector3{2, 1, 3}));
}

}  // namespace
