// The global distance between a segment (or a point) and an extruded cubic sheet, against a brute-force
// minimum over the cubic's own closed form. The poses put the minimum in the face's interior close to its
// border, or at an interior point of the segment while the segment's ends lie near the face.
#include "KernelFixture.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/geomkernel/Utils.h"

using namespace kerneltest;
using Calculator = Utils::DistanceCalculator;

namespace {

// The interpolating cubic through four points at chord-length parameters in [0, 1] (a single Bezier span,
// which the kernel's global interpolation gives for four points at degree 3), in Lagrange form.
class Cubic {
public:
    explicit Cubic(const std::array<Vector3D, 4>& points) : m_points(points)
    {
        double total = 0.0;
        std::array<double, 4> cumulative{0, 0, 0, 0};
        for (int k = 1; k < 4; ++k)
            cumulative[k] = total += points[k].DistanceTo(points[k - 1]);
        for (int k = 0; k < 4; ++k)
            m_t[k] = cumulative[k] / total;
    }
    Vector3D operator()(double s) const
    {
        Vector3D p(0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            double w = 1.0;
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    w *= (s - m_t[j]) / (m_t[i] - m_t[j]);
            p = p + m_points[i] * w;
        }
        return p;
    }

private:
    std::array<Vector3D, 4> m_points;
    std::array<double, 4> m_t{};
};

const std::array<Vector3D, 4> kProfile{Vector3D(0, 0, 0), Vector3D(1, 0.5, 0), Vector3D(2, -0.3, 0),
                                       Vector3D(3, 0.4, 0)};
constexpr double kHeight = 1.5;

struct Nearest {
    double distance = std::numeric_limits<double>::infinity();
    Vector3D onSheet, onSegment;
};

// The sheet is cubic(s) + w z for s in [0, 1], w in [0, height]; the segment is a + t (b - a), t in [0, 1]
// (a point when a == b). For given s and t the best w is the clamped height difference, so the search runs
// over (s, t): a dense grid, then ever finer grids around the best node so far (clamped to the box).
Nearest bruteForce(const Cubic& cubic, const Vector3D& a, const Vector3D& b)
{
    Nearest best;
    double bestS = 0.0, bestT = 0.0;
    auto at = [&](double s, double t) {
        const Vector3D q = a + (b - a) * t;
        const Vector3D p0 = cubic(s);
        const double w = std::clamp(q.z() - p0.z(), 0.0, kHeight);
        const Vector3D p = p0 + Vector3D(0, 0, w);
        const double d = p.DistanceTo(q);
        if (d < best.distance) {
            best = {d, p, q};
            bestS = s;
            bestT = t;
        }
    };
    double s0 = 0.0, s1 = 1.0, t0 = 0.0, t1 = 1.0;
    for (int round = 0; round < 25; ++round) {
        const int n = round == 0 ? 1000 : 100;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                at(s0 + (s1 - s0) * i / n, t0 + (t1 - t0) * j / n);
        const double hs = 10 * (s1 - s0) / n, ht = 10 * (t1 - t0) / n;
        s0 = std::max(0.0, bestS - hs);
        s1 = std::min(1.0, bestS + hs);
        t0 = std::max(0.0, bestT - ht);
        t1 = std::min(1.0, bestT + ht);
    }
    return best;
}

class GlobalDistance : public ::testing::Test {
protected:
    GlobalDistance()
    {
        std::vector<double> knots;
        Geometry::NURBSCurve spline;
        const std::vector<Vector3D> points(kProfile.begin(), kProfile.end());
        EXPECT_EQ(Geometry::NURBSCurve::CreateCurveGlobalInt(c, points, {}, knots, spline, 3, false, 1e-6, false, 1),
                  Common::Success);
        Math::Interval interval;
        EXPECT_EQ(spline.GetInterval(interval), Common::Success);
        Generators::WireBodyCreator::CurveData curve(0);
        curve.AddCurve(spline, interval, true);
        Generators::BodyReport wireReport;
        EXPECT_EQ(Generators::WireBodyCreator::Create(c, curve, wireReport), Common::Success);
        Generators::Extrusion::Data data(0, wireReport.GetBody(), {0, 0, 1}, kHeight);
        Generators::BodyReport sheetReport;
        EXPECT_EQ(Generators::Extrusion::Run(c, data, sheetReport), Common::Success);
        sheet = sheetReport.GetBody();
        EXPECT_EQ(sheet.GetFaceCount(), 1u);
    }

    Common::Context c = makeContext();
    Topols::Body sheet;
    const Cubic cubic{kProfile};
};

struct Pose {
    const char* name;
    Vector3D centre, half;
};

// Segments c - h .. c + h. In the first the nearest point of the sheet lies 0.0145 inside its border and the
// segment's end is nearest; in the second the nearest point of the segment is interior while its ends lie
// almost as near.
const Pose kPoses[] = {
    {"interior foot near the border",
     {1.1016923006553232, 2.6349934888152906, 1.1703290253496357},
     {-0.3862719680171901, -0.089683649839638349, 0.31516745168406057}},
    {"interior point of the segment",
     {0.99473894200329216, 2.0495161332606937, 0.58476777039767824},
     {-0.29466586388892591, -0.0013900342179547942, 0.40269932584941714}},
    {"plain interior", {1.5, -1.4, 0.7}, {0.3, 0.05, -0.2}},
};

}  // namespace

TEST_F(GlobalDistance, SegmentAgainstExtrudedCubicInEitherOrder)
{
    ASSERT_EQ(sheet.GetFaceCount(), 1u);
    const Topols::Face face = sheet.GetFace(0);
    for (const Pose& pose : kPoses) {
        const Vector3D a = pose.centre - pose.half, b = pose.centre + pose.half;
        const Topols::Body segment = wire(c, {a, b});
        ASSERT_EQ(segment.GetEdgeCount(), 1u);
        const Topols::Edge edge = segment.GetEdge(0);
        const Nearest expected = bruteForce(cubic, a, b);
        for (const bool faceFirst : {true, false}) {
            const Calculator::Entity faceEntity(face), edgeEntity(edge);
            Calculator::Report report;
            ASSERT_EQ(Calculator::FindGlobal(c,
                                             faceFirst ? Calculator::Data(faceEntity, edgeEntity, 1e-9)
                                                       : Calculator::Data(edgeEntity, faceEntity, 1e-9),
                                             report),
                      Common::Success);
            EXPECT_NEAR(report.GetDistance(), expected.distance, 1e-9) << pose.name << (faceFirst ? "" : ", swapped");
            const Vector3D& onSheet = faceFirst ? report.GetPoint1() : report.GetPoint2();
            const Vector3D& onSegment = faceFirst ? report.GetPoint2() : report.GetPoint1();
            EXPECT_NEAR(onSheet.DistanceTo(onSegment), report.GetDistance(), 1e-12) << pose.name;
            // A single minimum: the points are the brute force's, to the square root of the distance's accuracy.
            expectNear(onSheet, expected.onSheet, 1e-5);
            expectNear(onSegment, expected.onSegment, 1e-5);
        }
    }
}

// The segment's nearest end of the first pose alone, as a bare point and as the segment's vertex.
TEST_F(GlobalDistance, PointAgainstExtrudedCubic)
{
    const Topols::Face face = sheet.GetFace(0);
    const Pose& pose = kPoses[0];
    for (const Vector3D& p : {pose.centre - pose.half, pose.centre + pose.half, Vector3D(1.2, 2.0, 0.01)}) {
        const Nearest expected = bruteForce(cubic, p, p);
        Calculator::Report report;
        ASSERT_EQ(Calculator::FindGlobal(c, {Calculator::Entity(face), Calculator::Entity(p), 1e-9}, report),
                  Common::Success);
        EXPECT_NEAR(report.GetDistance(), expected.distance, 1e-9);
        expectNear(report.GetPoint1(), expected.onSheet, 1e-5);
        expectNear(report.GetPoint2(), p, 1e-12);
    }
}

// The sheet moved by a map (a turn and a shift: a located view; a uniform scale: a scaled copy) against the
// segment of each pose built at the mapped ends: the distance scales with the map and the points are mapped.
TEST_F(GlobalDistance, MappedSheetAgainstMappedSegment)
{
    const Topols::Face face = sheet.GetFace(0);
    Math::AffineMap3D turned;
    ASSERT_EQ(turned.Rotate({0.2, -0.1, 0.3}, Vector3D(1, 2, 2) * (1.0 / 3), 0.7, 1e-12), Common::Success);
    ASSERT_EQ(turned.Transfer({0.4, -0.3, 1.1}), Common::Success);
    Math::AffineMap3D scaled;
    const double twice[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, -1, 0.5, 0.25};
    ASSERT_EQ(scaled.SetMap(twice, 12, 1e-12), Common::Success);
    for (const auto& [map, scale] : {std::pair{turned, 1.0}, std::pair{scaled, 2.0}}) {
        for (const Pose& pose : kPoses) {
            const Vector3D a = pose.centre - pose.half, b = pose.centre + pose.half;
            const Topols::Body segment = wire(c, {map.Apply(a), map.Apply(b)});
            const Nearest expected = bruteForce(cubic, a, b);
            Calculator::Report report;
            ASSERT_EQ(Calculator::FindGlobal(
                          c, {Calculator::Entity(face, map), Calculator::Entity(segment.GetEdge(0)), 1e-9}, report),
                      Common::Success);
            EXPECT_NEAR(report.GetDistance(), scale * expected.distance, 1e-9) << pose.name << " x" << scale;
            expectNear(report.GetPoint1(), map.Apply(expected.onSheet), 1e-5);
            expectNear(report.GetPoint2(), map.Apply(expected.onSegment), 1e-5);
        }
    }
}

// A disc r = 1 in z = 0 (a plane trimmed by a circle) against points and segments beside it, where the plane's
// foot lies outside the circle: the polish must not leave the face. Closed forms: the height above the disc,
// or the distance to the rim.
TEST_F(GlobalDistance, StaysOnATrimmedFace)
{
    const Topols::Body plate = disc(c, {0, 0, 0}, {0, 0, 1}, 1.0);
    ASSERT_EQ(plate.GetFaceCount(), 1u);
    const Topols::Face face = plate.GetFace(0);
    struct Case {
        Vector3D a, b;
        double distance;
    };
    const Case cases[] = {
        {{0.3, 0.4, 0.7}, {0.3, 0.4, 0.7}, 0.7},
        {{1.5, 0, 1}, {1.5, 0, 1}, std::hypot(0.5, 1.0)},
        {{0, 2, -0.5}, {0, 2, -0.5}, std::hypot(1.0, 0.5)},
        // Feet inside the plane's parameter square [-1, 1]^2 but outside the circle.
        {{0.8, 0.8, 0.5}, {0.8, 0.8, 0.5}, std::hypot(0.8 * std::sqrt(2.0) - 1, 0.5)},
        {{-0.9, 0.9, -0.3}, {-0.9, 0.9, -0.3}, std::hypot(0.9 * std::sqrt(2.0) - 1, 0.3)},
        {{0.8, 0.8, 0.5}, {0.95, 0.95, 0.5}, std::hypot(0.8 * std::sqrt(2.0) - 1, 0.5)},
        // A segment above and beyond the rim, parallel to the plane: its nearest point is the one nearest the axis.
        {{1.5, -1, 0.2}, {1.5, 1, 0.2}, std::hypot(0.5, 0.2)},
        // A segment dropping towards the plane outside the disc: its low end against the rim.
        {{2, 0, 1}, {1.2, 0, 0.1}, std::hypot(0.2, 0.1)},
    };
    for (const Case& k : cases) {
        Calculator::Report report;
        const Calculator::Entity other =
            k.a.DistanceTo(k.b) == 0.0 ? Calculator::Entity(k.a) : Calculator::Entity(wire(c, {k.a, k.b}).GetEdge(0));
        ASSERT_EQ(Calculator::FindGlobal(c, {Calculator::Entity(face), other, 1e-9}, report), Common::Success);
        EXPECT_NEAR(report.GetDistance(), k.distance, 1e-9);
        EXPECT_LE(std::hypot(report.GetPoint1().x(), report.GetPoint1().y()), 1.0 + 1e-7);
        EXPECT_NEAR(report.GetPoint1().z(), 0.0, 1e-12);
    }
}
