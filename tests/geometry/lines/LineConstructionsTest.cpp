// Arcs fixed by a radius, function lines, approximated, cut and table lines: their geometry against
// closed forms (centres, radii, tangency, lengths, the functions' points) and their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/lines/Line.h"
#include "geometry/lines/LineApproximation.h"
#include "geometry/lines/LineArcs.h"
#include "geometry/lines/LineCut.h"
#include "geometry/lines/LineFunctions.h"
#include "base/TextCodec.h"
#include "geometry/lines/LineTable.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double pi = std::numbers::pi;

void ExpectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class LineConstructions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallConstructionFamilies();
    }
    void SetUp() override
    {
        MessageLog::instance().truncateMessages(0);
        flushed.clear();
        MessageLog::instance().setEntryObserver([this](const LogMessage& m) { flushed.push_back(m); });
    }
    void TearDown() override { MessageLog::instance().setEntryObserver({}); }

    std::string Messages() const
    {
        std::string out;
        for (const auto* list : {&flushed, &MessageLog::instance().entries()})
            for (const auto& m : *list) {
                out += "(" + std::to_string(m.group) + "," + std::to_string(m.code) + ")";
                for (const auto& a : m.args)
                    out += " " + a;
                out += "\n";
            }
        return out;
    }
    bool HasCode(int group, int code) const
    {
        for (const auto* list : {&flushed, &MessageLog::instance().entries()})
            for (const auto& m : *list)
                if (m.group == group && m.code == code)
                    return true;
        return false;
    }
    static dmsPassport* Find(ReadModel& model, const std::string& name)
    {
        for (dmsPassport* o : model.store->objectList.Objects())
            if (!o->IsUnnamed() && o->GetName() == name)
                return o;
        return nullptr;
    }
    static dmsLine* FindLine(ReadModel& model, const std::string& name) { return AsLine(Find(model, name)); }
    static double Length(const dmsLine& line)
    {
        double total = 0.0;
        for (std::size_t i = 0; i < line.m_curves_in_LSK.size(); ++i) {
            double l = 0.0;
            EXPECT_EQ(line.m_curves_in_LSK[i].FindLength(*LineKernelContext(), line.m_intervals[i], l),
                      RGK::Common::Success);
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
    static Vector3 Begin(const dmsLine& line) { return GlobalPoint(line, 0, line.m_intervals.front().GetStart()); }
    static Vector3 End(const dmsLine& line)
    {
        return GlobalPoint(line, line.m_curves_in_LSK.size() - 1, line.m_intervals.back().GetEnd());
    }
    // Reads each text alone and expects its message.
    void ExpectFaults(const std::string& base, std::initializer_list<std::tuple<const char*, int, int>> cases)
    {
        for (const auto& [text, group, code] : cases) {
            SCOPED_TRACE(text);
            MessageLog::instance().truncateMessages(0);
            flushed.clear();
            ReadModel model;
            model.Read(base + text);
            EXPECT_TRUE(HasCode(group, code)) << Messages();
        }
    }

    std::vector<LogMessage> flushed;
};

// ---- arcs fixed by a radius ----

TEST(ArcGeometry, CentreFromTheChordAndTheRadius)
{
    // chord (-1,0,0)-(1,0,0), r = sqrt 2: the centres (0, +-1, 0)
    Vector3 centre, normal;
    for (bool small : {true, false}) {
        ASSERT_EQ(
            CentreFromChordAndRadius({-1, 0, 0}, {1, 0, 0}, std::sqrt(2.0), {0, 0, 1}, small, 1e-10, centre, normal),
            0);
        EXPECT_NEAR(std::abs(centre.y), 1.0, 1e-12);
        EXPECT_NEAR(centre.x, 0.0, 1e-12);
        EXPECT_NEAR(std::abs(normal.z), 1.0, 1e-12);
    }
    // a radius of exactly half the chord: the one centre at the chord's middle
    ASSERT_EQ(CentreFromChordAndRadius({-1, 0, 0}, {1, 0, 0}, 1.0, {0, 1, 1}, true, 1e-10, centre, normal), 0);
    ExpectNear(centre, {0, 0, 0}, 1e-12);
    EXPECT_EQ(CentreFromChordAndRadius({-1, 0, 0}, {1, 0, 0}, 0.9, {0, 0, 1}, true, 1e-10, centre, normal), 36);
    EXPECT_EQ(CentreFromChordAndRadius({-1, 0, 0}, {1, 0, 0}, 2.0, {3, 0, 0}, true, 1e-10, centre, normal), 36);
}

TEST(ArcGeometry, ArcTouchingTwoDirections)
{
    // the arc touches t1 at its begin and t2 at its end, both on the circle
    const double r = 2.0;
    const Vector3 t1{1, 0, 0}, t2{std::cos(pi / 3), std::sin(pi / 3), 0};
    Vector3 b, m, e;
    ASSERT_EQ(ArcTouchingDirections(r, t1, t2, 1e-10, b, m, e), 0);
    EXPECT_NEAR(length(b), r, 1e-12);
    EXPECT_NEAR(length(m), r, 1e-12);
    EXPECT_NEAR(length(e), r, 1e-12);
    EXPECT_NEAR(dot(b, t1), 0.0, 1e-12);
    EXPECT_NEAR(dot(e, t2), 0.0, 1e-12);
    EXPECT_EQ(ArcTouchingDirections(r, t1, {-3, 0, 0}, 1e-10, b, m, e), 42);
}

TEST(ArcGeometry, EyeletTouchesTheTangentsFromBothPoints)
{
    // tangent points T of the lines from P: |T| = r, (T - P).T = 0, |T - P| = sqrt(|P|^2 - r^2)
    const double r = 1.0;
    const struct {
        Vector3 a, b;
    } cases[] = {
        {{-2, -0.9, 0}, {2, -0.5, 0}},     // the line through the points crosses the circle 0.70 off its centre
        {{-2, 0.5, 0}, {2, 0.5, 0}},       // 0.5 off
        {{-3, 0.2, 0.1}, {2, -0.3, 0.4}},  // out of the plane, 0.30 off
    };
    for (const auto& c : cases)
        for (bool thisSide : {true, false}) {
            Vector3 b, m, e;
            ASSERT_EQ(EyeletArc(r, c.a, c.b, thisSide, 1e-10, b, m, e), 0);
            for (const auto& [t, p] : {std::pair{b, c.a}, std::pair{e, c.b}}) {
                EXPECT_NEAR(length(t), r, 1e-12);
                EXPECT_NEAR(dot(t - p, t), 0.0, 1e-12);
                EXPECT_NEAR(length(t - p), std::sqrt(dot(p, p) - r * r), 1e-12);
            }
            EXPECT_NEAR(length(m), r, 1e-12);
        }
    Vector3 b, m, e;
    EXPECT_EQ(EyeletArc(r, {0, 0, 0}, {2, 2, 0}, true, 1e-10, b, m, e), 40);
    EXPECT_EQ(EyeletArc(r, {2, 2, 0}, {2, 2, 0}, true, 1e-10, b, m, e), 41);
    EXPECT_EQ(EyeletArc(r, {1, 0, 0}, {2, 2, 0}, true, 1e-10, b, m, e), 39);
    EXPECT_EQ(EyeletArc(r, {0.5, 0, 0}, {2, 2, 0}, true, 1e-10, b, m, e), 39);
    EXPECT_EQ(EyeletArc(r, {2, 0, 0}, {3, 0, 0}, true, 1e-10, b, m, e), 38);
    // A line through the points that passes the circle by, 2, 3 or |(6, 7, 11)| / |(4, -5, 1)| = 2.21 off
    // its centre (the second with the points closer together than the circle is wide), cuts off no arc for
    // either side to pick.
    for (bool thisSide : {true, false}) {
        EXPECT_EQ(EyeletArc(r, {-2, -2, 0}, {2, -2, 0}, thisSide, 1e-10, b, m, e), 38);
        EXPECT_EQ(EyeletArc(r, {-0.5, -3, 0}, {0.5, -3, 0}, thisSide, 1e-10, b, m, e), 38);
        EXPECT_EQ(EyeletArc(r, {-3, 1, 1}, {1, -4, 2}, thisSide, 1e-10, b, m, e), 38);
    }
}

TEST_F(LineConstructions, ArcsFromTheModelText)
{
    const std::string text = "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\n"
                             "vector e60 = vector(0.5, 0.8660254037844386, 0);\n"
                             "point A = point(-1, 0, 0);\npoint B = point(1, 0, 0);\npoint C = point(1, 2, 3);\n"
                             "point P1 = point(-2, 2.5, 3);\npoint P2 = point(4, 2.5, 3);\n"
                             "line S = circlePPN(A, B, 1.4142135623730951, ez);\n"
                             "line G = circlePPN(A, B, 1.4142135623730951, ez, arcSize = bigArc:);\n"
                             "line W = circlePPN(A, B, 1.4142135623730951, ez, arc = circle:);\n"
                             "line T = circleCCV(C, 2 [m], ex, e60);\n"
                             "line E = circleEyelet(C, 1 [m], P1, P2);\n"
                             "line E2 = circleEyelet(C, 1 [m], P1, P2, eyeletSide = thatSide:);\n";
    ReadModel model;
    ASSERT_EQ(model.Read(text), 0) << Messages();
    const double r = std::sqrt(2.0);
    // the chord of 2 with r = sqrt 2 spans a quarter of the circle: the small arc r pi/2, the big 3 r pi/2
    const struct {
        const char* name;
        double length;
    } arcs[] = {{"S", r * pi / 2}, {"G", 3 * r * pi / 2}, {"W", 2 * pi * r}};
    for (const auto& a : arcs) {
        SCOPED_TRACE(a.name);
        dmsLine* line = FindLine(model, a.name);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(Length(*line), a.length, 1e-7);
        ExpectNear(Begin(*line), {-1, 0, 0}, 1e-9);
        RGK::Geometry::Circle circle;
        ASSERT_EQ(line->m_curves_in_LSK[0].GetAnalyticCurve(circle), RGK::Common::Success);
        EXPECT_NEAR(circle.GetRadius(), r, 1e-12);
    }
    ExpectNear(End(*FindLine(model, "S")), {1, 0, 0}, 1e-9);

    // touching x and the 60 degree direction: the arc turns by pi - pi/3 on r = 2; its ends are the
    // child points
    dmsLine* t = FindLine(model, "T");
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(Length(*t), 2 * (pi - pi / 3), 1e-7);
    auto* tb = dynamic_cast<dmsPointGeomChild*>(t->FindChild("BeginPoint"));
    auto* te = dynamic_cast<dmsPointGeomChild*>(t->FindChild("EndPoint"));
    ASSERT_NE(tb, nullptr);
    ASSERT_NE(te, nullptr);
    ExpectNear(tb->position, Begin(*t), 1e-9);
    ExpectNear(te->position, End(*t), 1e-9);
    EXPECT_NEAR(dot(tb->position - Vector3{1, 2, 3}, {1, 0, 0}), 0.0, 1e-9);
    EXPECT_EQ(tb->pointStyle, 1);
    EXPECT_FALSE(tb->IsVisible());
    // rebuilt, it keeps its two children
    const std::size_t children = t->GetChildren().size();
    ASSERT_TRUE(t->Rebuild());
    EXPECT_EQ(t->GetChildren().size(), children);
    EXPECT_EQ(t->FindChild("BeginPoint"), tb);

    // the eyelet's ends touch the lines from P1 and P2; the two sides give different arcs
    for (const char* name : {"E", "E2"}) {
        SCOPED_TRACE(name);
        dmsLine* e = FindLine(model, name);
        ASSERT_NE(e, nullptr);
        const Vector3 c{1, 2, 3};
        for (const auto& [end, p] :
             {std::pair{Begin(*e), Vector3{-2, 2.5, 3}}, std::pair{End(*e), Vector3{4, 2.5, 3}}}) {
            EXPECT_NEAR(length(end - c), 1.0, 1e-9);
            EXPECT_NEAR(dot(end - p, end - c), 0.0, 1e-9);
        }
    }
    EXPECT_GT(length(Begin(*FindLine(model, "E")) - Begin(*FindLine(model, "E2"))), 0.1);
}

TEST_F(LineConstructions, ArcFaultsAreReported)
{
    const std::string base =
        "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
        "point O = point(0, 0, 0);\npoint A = point(-1, 0, 0);\npoint B = point(1, 0, 0);\n"
        "point F = point(3, 3, 0);\n";
    ExpectFaults(base, {
                           {"line L = circlePPN(A, B, 0.9, ez);\n", 13, 36},
                           {"line L = circlePPN(A, B, 2, ex);\n", 13, 36},
                           {"line L = circlePPN(A, B, 0, ez);\n", 13, 35},
                           {"line L = circlePPN(A, A, 2, ez);\n", 9, 5},
                           {"line L = circlePPN(A, B, -2, ez);\n", 47, 0},
                           {"line L = circlePPN(A, B, 2 [rad], ez);\n", 5, 103},
                           {"line L = circleCCV(O, 0 [m], ex, ey);\n", 13, 29},
                           {"line L = circleCCV(O, 1 [m], ex, ex);\n", 13, 42},
                           {"line L = circleCCV(O, 1 [deg], ex, ey);\n", 5, 103},
                           {"line L = circleEyelet(O, 2 [m], B, F);\n", 13, 39},
                           {"line L = circleEyelet(O, 1 [m], O, F);\n", 13, 40},
                           {"line L = circleEyelet(O, 1 [m], F, F);\n", 13, 41},
                           // The line through both points runs through the centre: no tangent touches it.
                           {"point A3 = point(-3, 0, 0);\npoint B3 = point(3, 0, 0);\n"
                            "line L = circleEyelet(O, 1 [m], A3, B3);\n",
                            13, 38},
                           // It runs 2 off the centre, past the circle.
                           {"point A4 = point(-2, -2, 0);\npoint B4 = point(2, -2, 0);\n"
                            "line L = circleEyelet(O, 1 [m], A4, B4, eyeletSide = thatSide:);\n",
                            13, 38},
                       });
}

// ---- function lines ----

TEST(FunctionLineCounts, PointCountAndPolarRange)
{
    std::uint64_t n = 0;
    EXPECT_EQ(FunctionLinePointCount(2.9, n), 0);
    EXPECT_EQ(n, 2u);
    for (double bad : {1.5, -3.0, std::nan(""), 1e30})
        EXPECT_EQ(FunctionLinePointCount(bad, n), 14) << bad;
    EXPECT_TRUE(PolarRangeAccepted(0.0, 2 * pi, 1e-10));
    EXPECT_FALSE(PolarRangeAccepted(0.0, 2 * pi + 1e-9, 1e-10));
    EXPECT_FALSE(PolarRangeAccepted(1.0, 1.0, 1e-10));
}

const char* kFunctionBase = "point O = point(1, 2, 3);\nnode N = nodePoint(O);\nscalar k = 1 [1/m];\n"
                            "scalar c = 1 [m];\nfunction f(x[m]) = k * #x * #x;\n"
                            "function r(a[rad]) = c * cos(#a - #a);\n"
                            "function x(s[]) = c * cos(#s);\nfunction y(s[]) = c * sin(#s);\n"
                            "function z(s[]) = c * #s;\nfunction sq(x[m]) = c * sqrt(#x / c);\n";

TEST_F(LineConstructions, FunctionLinesPassThroughTheirFunctions)
{
    ReadModel model;
    ASSERT_EQ(model.Read(std::string(kFunctionBase) +
                         "line FX = functionX2(N, f, 0 [m], 2 [m], lineN = 2.9);\n"
                         "line FP = functionPolar2(N, r, 0, 6.283185307179586);\n"
                         "line FS = functionParam(N, x, y, z, 0, 1);\npoint O2 = point(-1, 0, 5);\n"),
              0)
        << Messages();
    // y = x^2 in the XY plane of the node at (1, 2, 3), at the ends and inside every spline segment
    auto* fx = dynamic_cast<dmsFunctionLine*>(FindLine(model, "FX"));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->pointCount, 2u);
    ASSERT_FALSE(fx->m_curves_in_LSK.empty());
    for (std::size_t i = 0; i < fx->m_curves_in_LSK.size(); ++i)
        for (double t : {fx->m_intervals[i].GetStart(), fx->m_intervals[i].GetCenter(), fx->m_intervals[i].GetEnd()}) {
            const Vector3 p = GlobalPoint(*fx, i, t) - Vector3{1, 2, 3};
            EXPECT_NEAR(p.y, p.x * p.x, 1e-6);
            EXPECT_NEAR(p.z, 0.0, 1e-12);
        }
    ExpectNear(Begin(*fx), {1, 2, 3}, 1e-9);
    ExpectNear(End(*fx), {3, 6, 3}, 1e-9);
    // r = 1 over a full turn: the unit circle about the node, 2 pi long
    dmsLine* fp = FindLine(model, "FP");
    ASSERT_NE(fp, nullptr);
    EXPECT_NEAR(Length(*fp), 2 * pi, 1e-6);
    ExpectNear(Begin(*fp), {2, 2, 3}, 1e-9);
    // (cos s, sin s, s) over [0, 1]: a helix of length sqrt 2
    dmsLine* fs = FindLine(model, "FS");
    ASSERT_NE(fs, nullptr);
    EXPECT_NEAR(Length(*fs), std::sqrt(2.0), 1e-6);
    ExpectNear(End(*fs), {1 + std::cos(1.0), 2 + std::sin(1.0), 4}, 1e-9);

    // the node moves: the line follows with the curves it has
    dmsPassport* node = Find(model, "N");
    dmsPassport* elsewhere = Find(model, "O2");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    const auto* fitted = fx->m_curves_in_LSK.front().impl().get();
    node->SetParam(0, elsewhere);
    ASSERT_TRUE(node->Verify());
    ASSERT_TRUE(fx->BringUpToDate());
    EXPECT_EQ(fx->m_curves_in_LSK.front().impl().get(), fitted);
    ExpectNear(Begin(*fx), {-1, 0, 5}, 1e-9);
    ExpectNear(End(*fx), {1, 4, 5}, 1e-9);
}

// Both centres in one point: a flat spiral in the plane through that point normal to the global x axis
// (its axis falls back to x; y = x × (0, 1, 0) = z, x' = y × z = global y). The radius runs from 1 to 0.5
// over two turns, so it starts and ends on the global y axis through the centre.
TEST_F(LineConstructions, ASpiralWithOneCentreIsFlatAcrossTheXAxis)
{
    ReadModel model;
    ASSERT_EQ(model.Read("point P = point(1, 2, 3);\nline F = spiral(P, 1, P, 0.5, coils = 2);\n"), 0) << Messages();
    dmsLine* f = FindLine(model, "F");
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->m_curves_in_LSK.empty());
    for (std::size_t i = 0; i < f->m_curves_in_LSK.size(); ++i)
        for (double t : {f->m_intervals[i].GetStart(), f->m_intervals[i].GetCenter(), f->m_intervals[i].GetEnd()})
            EXPECT_NEAR(GlobalPoint(*f, i, t).x, 1.0, 1e-9);
    ExpectNear(Begin(*f), {1, 3, 3}, 1e-7);
    ExpectNear(End(*f), {1, 2.5, 3}, 1e-7);
}

TEST_F(LineConstructions, FunctionLineFaultsAreReported)
{
    ExpectFaults(kFunctionBase, {
                                    {"line L = functionX2(N, f, 1 [m], 1 [m]);\n", 13, 33},
                                    {"line L = functionX2(N, f, 0 [m], 1 [deg]);\n", 5, 103},
                                    {"line L = functionX2(N, f, 0 [m], 1 [m], lineN = 1.5);\n", 13, 14},
                                    {"line L = functionX2(N, f, 0 [m], 1 [m], lineN = 3 [m]);\n", 13, 15},
                                    {"line L = functionX2(N, r, 0 [m], 1 [m]);\n", 26, 121},
                                    {"line L = functionPolar2(N, r, 1, 1);\n", 13, 18},
                                    {"line L = functionPolar2(N, r, 0, 6.3);\n", 13, 18},
                                    {"line L = functionPolar2(N, r, 2, 1);\n", 13, 33},
                                    {"line L = functionPolar2(N, r, 0 [m], 1 [m]);\n", 26, 132},
                                    {"line L = functionParam(N, x, y, z, 1, 0);\n", 13, 33},
                                    {"line L = functionParam(N, x, y, z, 0 [m], 1 [m]);\n", 26, 132},
                                    // no value below 0: the function's message, then the kernel's
                                    {"line L = functionX2(N, sq, -1 [m], 1 [m]);\n", 26, 19},
                                    {"line L = functionX2(N, sq, -1 [m], 1 [m]);\n", 47, 0},
                                });
    // equal ends of the parameter pass on to the kernel
    MessageLog::instance().truncateMessages(0);
    ReadModel model;
    model.Read(std::string(kFunctionBase) + "line L = functionParam(N, x, y, z, 1, 1);\n");
    EXPECT_FALSE(HasCode(13, 33)) << Messages();
}

// ---- approximated lines ----

SampledCurve Segment(double from, double to)
{
    return {0.0, to - from, to - from, [from](double t, Vector3& p) {
                p = {from + t, 0, 0};
                return true;
            }};
}

TEST(ApproximationSamples, StepsCarryOverJoinsAndTheEndIsNotRepeated)
{
    const struct {
        std::vector<SampledCurve> curves;
        double step;
        std::vector<double> xs;
    } cases[] = {
        {{Segment(0, 1)}, 0.3, {0, 0.3, 0.6, 0.9, 1}},
        {{Segment(0, 1)}, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {{Segment(0, 1), Segment(1, 2)}, 0.3, {0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2}},
        {{Segment(0, 1), Segment(1, 1), Segment(1, 3)}, 1.5, {0, 1.5, 3}},
        {{Segment(0, 1)}, 5, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<Vector3> out;
        ASSERT_TRUE(SampleAtStep(c.curves, c.step, 1e-9, out));
        ASSERT_EQ(out.size(), c.xs.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i].x, c.xs[i], 1e-12);
    }
}

TEST_F(LineConstructions, ApproximatedLines)
{
    const std::string base = "vector ez = vector(0, 0, 1);\npoint O = point(0, 0, 0);\npoint A = point(-2, 0, 0);\n"
                             "point B = point(2, 0, 0);\npoint C = point(2, 3, 0);\nlist AB = list( A, B );\n"
                             "list ABC = list( A, B, C );\nline AX = polyLine(AB);\nline PL = polyLine(ABC);\n"
                             "line K = circle(O, ez, 1);\n";
    ReadModel model;
    ASSERT_EQ(model.Read(base + "line S = apprLine(AX, 0.3);\nline Q = apprLine(PL, 0.5);\n"
                                "line KS = apprLine(K, 0.1, lineApproximation = interpolateC2:);\n"),
              0)
        << Messages();
    // 4 m at 0.3: 14 segments, the last one 0.1 long
    dmsLine* s = FindLine(model, "S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_curves_in_LSK.size(), 14u);
    EXPECT_NEAR(Length(*s), 4.0, 1e-9);
    ExpectNear(End(*s), {2, 0, 0}, 1e-9);
    // 7 m at 0.5 with a sample on the corner: the same polyline
    dmsLine* q = FindLine(model, "Q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->m_curves_in_LSK.size(), 14u);
    EXPECT_NEAR(Length(*q), 7.0, 1e-9);
    // a circle sampled every 0.1 and interpolated closes on itself, close to 2 pi
    dmsLine* ks = FindLine(model, "KS");
    ASSERT_NE(ks, nullptr);
    ASSERT_EQ(ks->m_curves_in_LSK.size(), 1u);
    EXPECT_NEAR(Length(*ks), 2 * pi, 1e-3);
    ExpectNear(Begin(*ks), End(*ks), 1e-9);

    ExpectFaults(base, {
                           {"line L = apprLine(AX, 0);\n", 13, 9},
                           {"line L = apprLine(AX, -1);\n", 13, 9},
                           {"line L = apprLine(AX, 1e-12);\n", 13, 9},
                       });
}

// ---- cut lines ----

TEST(CutInterval, KeptPartByThePoints)
{
    double from = 0, to = 0;
    const std::vector<double> one{1.0}, two{1.0, 3.0};
    EXPECT_EQ(KeptInterval(0, 4, one, 0.5, 2, from, to), 0);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 1);
    EXPECT_EQ(KeptInterval(0, 4, two, 3.5, 2, from, to), 0);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(KeptInterval(0, 4, two, 0.5, 2, from, to), 0);
    EXPECT_EQ(to, 1);
    // a crossing at an end keeps all
    EXPECT_EQ(KeptInterval(0, 4, {4.0}, 1, 2, from, to), 0);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(KeptInterval(0, 4, one, 2, 2, from, to), 52);
    // no crossing between the kept and the cut point
    EXPECT_EQ(KeptInterval(0, 4, one, 0.2, 0.5, from, to), 53);
    EXPECT_EQ(KeptInterval(0, 4, one, 3, 2, from, to), 53);
}

TEST_F(LineConstructions, CutLines)
{
    const std::string base = "point A = point(-2, 0, 0);\npoint B = point(2, 0, 0);\npoint C = point(2, 3, 0);\n"
                             "point E = point(1, -1, 0);\npoint F = point(1, 1, 0);\npoint G = point(5, -1, 0);\n"
                             "point H = point(5, 1, 0);\npoint M = point(0, 1, 0);\n"
                             "list AB = list( A, B );\nlist EF = list( E, F );\nlist GH = list( G, H );\n"
                             "list ABC = list( A, B, C );\nline AX = polyLine(AB);\nline EX = polyLine(EF);\n"
                             "line GX = polyLine(GH);\nline PL = polyLine(ABC);\n";
    ReadModel model;
    ASSERT_EQ(model.Read(base + "line L = lineCut(AX, EX, A, B);\nline R = lineCut(AX, EX, B, A);\n"), 0) << Messages();
    const struct {
        const char* name;
        Vector3 begin, end;
    } cuts[] = {{"L", {-2, 0, 0}, {1, 0, 0}}, {"R", {1, 0, 0}, {2, 0, 0}}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        dmsLine* line = FindLine(model, c.name);
        ASSERT_NE(line, nullptr);
        ExpectNear(Begin(*line), c.begin, 1e-9);
        ExpectNear(End(*line), c.end, 1e-9);
        EXPECT_NEAR(Length(*line), length(c.end - c.begin), 1e-9);
        auto* b = dynamic_cast<dmsPointGeomChild*>(line->FindChild("BeginPoint"));
        auto* e = dynamic_cast<dmsPointGeomChild*>(line->FindChild("EndPoint"));
        ASSERT_NE(b, nullptr);
        ASSERT_NE(e, nullptr);
        ExpectNear(b->position, c.begin, 1e-9);
        ExpectNear(e->position, c.end, 1e-9);
        EXPECT_EQ(b->pointStyle, 2);
    }
    ExpectFaults(base, {
                           {"line L = lineCut(PL, EX, A, B);\n", 13, 48},
                           {"line L = lineCut(AX, PL, A, B);\n", 13, 49},
                           {"line L = lineCut(AX, GX, A, B);\n", 13, 50},
                           {"line L = lineCut(AX, EX, M, B);\n", 13, 51},
                           {"line L = lineCut(AX, EX, A, A);\n", 13, 52},
                           {"line L = lineCut(AX, EX, B, F);\n", 13, 51},
                           // The cut-part point on the only crossing, the kept part before it: no crossing
                           // lies between the two points.
                           {"point X1 = point(1, 0, 0);\nline L = lineCut(AX, EX, A, X1);\n", 13, 53},
                       });

    // A cutting line lying on the source along a stretch crosses it in no single point: the cut fails,
    // and a cutting line on the source's extension that only touches its end cuts nothing off.
    const std::string collinear =
        "point K1 = point(-1, 0, 0);\npoint K2 = point(1, 0, 0);\npoint K3 = point(4, 0, 0);\n"
        "list K12 = list( K1, K2 );\nlist BK3 = list( B, K3 );\n"
        "line KX = polyLine(K12);\nline TX = polyLine(BK3);\n";
    {
        ReadModel overlap;
        MessageLog::instance().truncateMessages(0);
        flushed.clear();
        EXPECT_NE(overlap.Read(base + collinear + "line L = lineCut(AX, KX, A, B);\n"), 0);
        // They do cross: not the refusal of lines that miss each other.
        EXPECT_FALSE(HasCode(13, 50)) << Messages();
    }
    ReadModel touching;
    ASSERT_EQ(touching.Read(base + collinear + "line L = lineCut(AX, TX, A, B);\n"), 0) << Messages();
    dmsLine* whole = FindLine(touching, "L");
    ASSERT_NE(whole, nullptr);
    ExpectNear(Begin(*whole), {-2, 0, 0}, 1e-9);
    ExpectNear(End(*whole), {2, 0, 0}, 1e-9);
}

// ---- table polylines ----

TEST(TablePoints, CoordinateKindsAndRows)
{
    const Unit m = parseUnitExpression("m").unit, rad = parseUnitExpression("rad").unit,
               s = parseUnitExpression("s").unit;
    EXPECT_EQ(TableCoordinateKind({&m, &m}), 0);
    EXPECT_EQ(TableCoordinateKind({&m, &m, &m}), 1);
    EXPECT_EQ(TableCoordinateKind({&rad, &m}), 2);
    EXPECT_EQ(TableCoordinateKind({&rad, &m, &m}), 3);
    EXPECT_EQ(TableCoordinateKind({&rad, &rad, &m}), 4);
    EXPECT_EQ(TableCoordinateKind({&m, &rad}), -1);
    EXPECT_EQ(TableCoordinateKind({&m, &s, &m}), -1);
    const double polar[] = {pi / 2, 2, 0};
    ExpectNear(TableRowPoint(2, polar), {0, 2, 0}, 1e-15);
    const double cylinder[] = {pi, 2, 5};
    ExpectNear(TableRowPoint(3, cylinder), {-2, 0, 5}, 1e-15);
    const double sphere[] = {pi / 2, pi / 2, 3};
    ExpectNear(TableRowPoint(4, sphere), {0, 3, 0}, 1e-15);
}

TEST_F(LineConstructions, TablePolylineReadsItsFileAndReadsItAgainWhenItChanges)
{
    mekvora::test::TempDir dir;
    const std::string file = (dir / "pts.tbl").string();
    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n3\t0\n3\t4\n");
    const std::string text = "point O = point(1, 1, 0);\nnode N = nodePoint(O);\nline T = tablePolyLine(N, \"" + file +
                             "\", linePoints = importedPoints:);\n";
    ReadModel model;
    ASSERT_EQ(model.Read(text), 0) << Messages();
    auto* t = dynamic_cast<dmsTablePolyline*>(FindLine(model, "T"));
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(Length(*t), 7.0, 1e-9);
    ExpectNear(End(*t), {4, 5, 0}, 1e-9);
    ASSERT_EQ(t->m_child_points.size(), 3u);
    auto* p3 = dynamic_cast<dmsPointGeomChild*>(t->FindChild("point3"));
    ASSERT_NE(p3, nullptr);
    ExpectNear(p3->position, {4, 5, 0}, 1e-12);
    // written back, it reads the same; its child points are not written
    bool ok = false;
    const std::string written = model.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(written.find("point3"), std::string::npos) << written;
    ReadModel again;
    ASSERT_EQ(again.Read(written), 0) << written;
    EXPECT_EQ(again.Write(&ok), written);
    model.store->MakeCurrent();

    // unchanged, the file is not read again
    ASSERT_TRUE(t->Verify());
    EXPECT_EQ(t->m_child_points.size(), 3u);
    // a new file with a new time is read again; the old points give way to the new ones
    mekvora::test::writeFile(file, "2\na[rad]\tr[m]\n0\t1\n1.5707963267948966\t1\n");
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    ASSERT_TRUE(t->Verify()) << Messages();
    EXPECT_EQ(t->m_coordinate_kind, 2);
    EXPECT_NEAR(Length(*t), std::sqrt(2.0), 1e-9);
    ASSERT_EQ(t->m_child_points.size(), 2u);
    EXPECT_EQ(t->FindChild("point3"), nullptr);
    auto* p2 = dynamic_cast<dmsPointGeomChild*>(t->FindChild("point2"));
    ASSERT_NE(p2, nullptr);
    ExpectNear(p2->position, {1, 2, 0}, 1e-12);
}

// A table point another object uses stays when the file is read again, and goes on standing where it was once
// the new file has no row for it; the points the new rows give are placed at them.
TEST_F(LineConstructions, TablePointInUseStaysWhenTheFileIsReadAgain)
{
    mekvora::test::TempDir dir;
    const std::string file = (dir / "pts.tbl").string();
    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n3\t0\n3\t4\n");
    ReadModel model;
    ASSERT_EQ(model.Read("point O = point(1, 1, 0);\nnode N = nodePoint(O);\nline T = tablePolyLine(N, \"" + file +
                         "\", linePoints = importedPoints:);\npoint Q = T.point3;\n"),
              0)
        << Messages();
    auto* t = dynamic_cast<dmsTablePolyline*>(FindLine(model, "T"));
    ASSERT_NE(t, nullptr);
    dmsPassport* p3 = t->FindChild("point3");
    ASSERT_NE(p3, nullptr);
    ASSERT_TRUE(p3->HasUsers());

    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n0\t2\n");
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    ASSERT_TRUE(t->Verify()) << Messages();
    EXPECT_NEAR(Length(*t), 2.0, 1e-9);
    ASSERT_EQ(t->m_child_points.size(), 3u);
    EXPECT_EQ(t->FindChild("point3"), p3);
    ExpectNear(t->m_child_points[1]->position, {1, 3, 0}, 1e-12);
    ExpectNear(t->m_child_points[2]->position, {4, 5, 0}, 1e-12);
    dmsPassport* q = Find(model, "Q");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Verify()) << Messages();

    // Asked to give up its points, the line refuses while one is in use, and the points stay.
    dmsFLAG* flag = nullptr;
    for (int i = 0; i < t->SlotCount() && !flag; ++i)
        if (auto* f = dynamic_cast<dmsFLAG*>(t->GetParamRaw(i)); f && f->FlagValue() == dmsFlag::flagBuildPoints)
            flag = f;
    ASSERT_NE(flag, nullptr);
    flag->SetFlag(dmsFlag::flagNoBuildPoints);
    MessageLog::instance().truncateMessages(0);
    EXPECT_FALSE(t->Verify());
    EXPECT_TRUE(HasCode(5, 19)) << Messages();
    EXPECT_EQ(t->FindChild("point3"), p3);
    EXPECT_TRUE(q->Verify()) << Messages();
}

// The model names the file in 8-bit text (Windows-1251): in a folder with a Cyrillic name it is read, and read
// again when it changes.
TEST_F(LineConstructions, TablePolylineInAFolderWithACyrillicNameReadsItsFileAgainWhenItChanges)
{
    mekvora::test::TempDir dir;
    const std::filesystem::path file = dir / "Точки" / "точки.tbl";
    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n3\t0\n3\t4\n");
    const std::string text = "point O = point(1, 1, 0);\nnode N = nodePoint(O);\nline T = tablePolyLine(N, \"" +
                             fromUtf8(file.string()) + "\", linePoints = importedPoints:);\n";
    ReadModel model;
    ASSERT_EQ(model.Read(text), 0) << Messages();
    auto* t = dynamic_cast<dmsTablePolyline*>(FindLine(model, "T"));
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(Length(*t), 7.0, 1e-9);
    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n0\t2\n");
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    ASSERT_TRUE(t->Verify()) << Messages();
    EXPECT_NEAR(Length(*t), 2.0, 1e-9);
}

// The curve form of a table polyline: interpolated through 3 points at degree 2, through 4 or more at
// degree 3; 2 points stay one straight segment even when interpolation is asked for; a table that ends
// where it starts gives one closed curve through the other points, yet a child point per row; rows that
// repeat a point leave a segment of no length, which the kernel refuses.
TEST_F(LineConstructions, TablePolylineCurveForms)
{
    mekvora::test::TempDir dir;
    const std::string header = "2\nx[m]\ty[m]\n";
    const struct {
        const char* name;
        std::string rows;
        int degree;  // of the one interpolated curve; 0: straight segments
        std::size_t curves;
        bool closed;
    } cases[] = {
        {"three points", "0\t0\n1\t1\n2\t0\n", 2, 1, false},
        {"four points", "0\t0\n1\t1\n2\t0\n3\t1\n", 3, 1, false},
        {"two points", "0\t0\n3\t4\n", 0, 1, false},
        {"closed square", "0\t0\n1\t0\n1\t1\n0\t1\n0\t0\n", 3, 1, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir / ("f" + std::to_string(++n) + ".tbl")).string();
        mekvora::test::writeFile(file, header + c.rows);
        ReadModel model;
        ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode N = nodePoint(O);\nline T = tablePolyLine(N, \"" + file +
                             "\", lineApproximation = interpolateC2:, linePoints = importedPoints:);\n"),
                  0)
            << Messages();
        auto* t = dynamic_cast<dmsTablePolyline*>(FindLine(model, "T"));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->m_curves_in_LSK.size(), c.curves);
        const std::size_t rows = static_cast<std::size_t>(std::count(c.rows.begin(), c.rows.end(), '\n'));
        EXPECT_EQ(t->m_child_points.size(), rows);
        RGK::Geometry::NURBSCurve nurbs;
        if (c.degree) {
            ASSERT_EQ(t->m_curves_in_LSK[0].GetType(), RGK::Geometry::TypeNURBSCurve);
            static_cast<RGK::Geometry::Curve&>(nurbs) = t->m_curves_in_LSK[0];
            EXPECT_EQ(nurbs.GetDegree(), c.degree);
        } else {
            EXPECT_NEAR(Length(*t), 5.0, 1e-12);
        }
        if (c.closed) {
            ExpectNear(Begin(*t), End(*t), 1e-9);
            ExpectNear(t->m_child_points.back()->position, t->m_child_points.front()->position, 1e-12);
        }
    }
    // a new tolerance alone keeps the fitted curve (it is taken, but fits only with a new file or method)
    {
        const std::string file = (dir / "tolerance.tbl").string();
        mekvora::test::writeFile(file, header + "0\t0\n1\t1\n2\t0\n3\t1\n");
        ReadModel model;
        ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode N = nodePoint(O);\nscalar tol = 0.01 [m];\n"
                             "line T = tablePolyLine(N, \"" +
                             file + "\", lineApproximation = interpolateC2:, Tolerance = tol);\n"),
                  0)
            << Messages();
        auto* t = dynamic_cast<dmsTablePolyline*>(FindLine(model, "T"));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->m_curves_in_LSK.size(), 1u);
        const auto* fitted = t->m_curves_in_LSK.front().impl().get();
        auto* tol = dynamic_cast<dmsScalar*>(Find(model, "tol"));
        ASSERT_NE(tol, nullptr);
        tol->SetValue(0.001);
        ASSERT_TRUE(t->Verify()) << Messages();
        EXPECT_EQ(t->m_approximation_tolerance, 0.001);
        EXPECT_EQ(t->m_curves_in_LSK.front().impl().get(), fitted);
    }
    // a repeated row: the straight form meets a segment of no length
    const std::string file = (dir / "repeated.tbl").string();
    mekvora::test::writeFile(file, header + "0\t0\n1\t0\n1\t0\n2\t0\n");
    MessageLog::instance().truncateMessages(0);
    ReadModel model;
    model.Read("point O = point(0, 0, 0);\nnode N = nodePoint(O);\nline T = tablePolyLine(N, \"" + file + "\");\n");
    EXPECT_TRUE(HasCode(47, 0)) << Messages();
}

// The points a table line publishes are rebuilt with the line, as the ends of a centred arc are: each gets its
// drawing from the graphics layer's maker, registered once with the workbench, and a second rebuild of the
// line leaves each with one registered drawing again.
TEST_F(LineConstructions, TablePointsAreDrawnLikeTheEndsOfAnArc)
{
    Mekvora::Graphics::Workbench workbench;
    Mekvora::Graphics::SetCurrentWorkbench(&workbench);
    const DrawObjectKind kinds[] = {DrawObjectKind::Point, DrawObjectKind::Node, DrawObjectKind::Vector,
                                    DrawObjectKind::Line, DrawObjectKind::TablePolyline};
    for (DrawObjectKind kind : kinds)
        SetDrawObjectMaker(
            kind, [](dmsImage&) { return Mekvora::Graphics::DrawObjectPtr(new Mekvora::Graphics::DrawObjectBase()); });
    mekvora::test::TempDir dir;
    const std::string file = (dir / "pts.tbl").string();
    mekvora::test::writeFile(file, "2\nx[m]\ty[m]\n0\t0\n3\t0\n3\t4\n");
    {
        ReadModel model;
        ASSERT_EQ(model.Read("point O = point(1, 1, 0);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                             "line C = circleCCV(O, 1 [m], ex, ey);\nnode N = nodePoint(O);\n"
                             "line T = tablePolyLine(N, \"" +
                             file + "\", linePoints = importedPoints:);\n"),
                  0)
            << Messages();
        auto drawn = [&workbench](dmsPassport* line, const char* name) {
            auto* point = line ? dynamic_cast<dmsPointGeomChild*>(line->FindChild(name)) : nullptr;
            if (!point || !point->DrawObject())
                return false;
            const auto& registered = workbench.registered();
            return std::count(registered.begin(), registered.end(), point->DrawObject()) == 1;
        };
        dmsLine* c = FindLine(model, "C");
        dmsLine* t = FindLine(model, "T");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(drawn(c, "BeginPoint"));
        EXPECT_TRUE(drawn(c, "EndPoint"));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            for (const char* name : {"point1", "point2", "point3"})
                EXPECT_TRUE(drawn(t, name)) << name;
            ASSERT_TRUE(t->Rebuild()) << Messages();
        }
    }
    for (DrawObjectKind kind : kinds)
        SetDrawObjectMaker(kind, {});
    Mekvora::Graphics::SetCurrentWorkbench(nullptr);
}

TEST_F(LineConstructions, TablePolylineFaultsAreReported)
{
    mekvora::test::TempDir dir;
    const struct {
        const char* content;
        int group, code;
    } cases[] = {
        {"2\nx[m]\ta[rad]\n0\t0\n1\t1\n", 13, 6},
        {"4\nx[m]\ty[m]\tz[m]\tw[m]\n0\t0\t0\t0\n1\t1\t1\t1\n", 13, 5},
        {"2\nx[m]\ty[m]\n0\t0\n", 13, 3},
        // a file that is missing or cannot be read is named in the report
        {nullptr, 0, 0},
        {"2\nx[m]\ty[m]\n0\tzz\n", 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = (dir / ("t" + std::to_string(++n) + ".tbl")).string();
        if (c.content)
            mekvora::test::writeFile(file, c.content);
        SCOPED_TRACE(file);
        MessageLog::instance().truncateMessages(0);
        flushed.clear();
        ReadModel model;
        model.Read("point O = point(0, 0, 0);\nnode N = nodePoint(O);\nline T = tablePolyLine(N, \"" + file + "\");\n");
        if (c.group)
            EXPECT_TRUE(HasCode(c.group, c.code)) << Messages();
        else
            EXPECT_NE(Messages().find(std::filesystem::path(file).filename().string()), std::string::npos)
                << Messages();
    }
}

}  // namespace
