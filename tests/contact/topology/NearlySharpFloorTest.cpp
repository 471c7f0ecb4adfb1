// A kernel box (0.4 x 0.4 x 0.1 m) over an analytic floor box of 2 x 2 x 0.2 m whose exponent 0.02 makes it nearly
// sharp: its top z = c ((1 - (x/a)^100 - (y/b)^100)^(1/100) - 1) (a = b = 1, c = 0.1, the top at z = 0) is flat to
// 1e-30 within 0.5 m of its middle. The floor's parameters reach that flat part only at its middle and beyond 0.49 m
// from it (x = a cos(u)^0.02 cos(v)^0.02, and cos v comes no nearer zero than 5e-16 but for zero itself).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "TopologyPairTreeFixture.h"
#include "base/CalcSettings.h"

using namespace TopologyPairTests;

// Lowered level from 0.1 mm over the top to 0.1 mm into it in steps of 20 um, the box's centre at x0: once below
// the top, its bottom face touches at its four corners, each at the depth and with a quarter of one contact's force.
// Over x 0.1 to 0.5 (x0 = 0.3) no pair touched and the box fell through: the pairs of the bottom face, its edges and
// its corners found the floor's top at its middle or its parametrised rim, far across from their own points.
TEST_F(KernelTrees, ALevelBoxLoweredOntoTheFlatTopOfANearlySharpBoxTouchesAtItsFourCorners)
{
    for (const double x0 : {0.0, 0.2, 0.3, 0.35, 0.45}) {
        SCOPED_TRACE(x0);
        auto floor = AnalyticFloorBox(0.02);
        auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
        const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
        ASSERT_TRUE(root);
        for (int k = 0; k <= 10; ++k) {
            const double gap = 1e-4 - 2e-5 * k;
            PlaceAndEvaluate(*root, *box, Matrix3::identity(), {x0, 0, 0.05 + gap});
            const auto pairs = InContact(*root);
            EXPECT_TRUE(gap < 1e-9 || pairs.empty()) << gap;
            if (gap > -1e-9)
                continue;
            ASSERT_EQ(pairs.size(), 4u) << gap;
            for (const auto* p : pairs) {
                EXPECT_NEAR(p->distance, gap, 1e-12);
                EXPECT_NEAR(p->forceShare, 0.25, 1e-12);
                const Vector3& onBox = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
                EXPECT_NEAR(std::abs(onBox.x - x0), 0.2, 1e-12);
                EXPECT_NEAR(std::abs(onBox.y), 0.2, 1e-12);
                EXPECT_NEAR(onBox.z, gap, 1e-12);
            }
        }
    }
}

// Lowered onto the flat top (x0 = 0.3), its patch holding it at its four corners, then lifted 1 mm off and lowered
// again, and once more turned over the floor's edge (x0 = 0.96): each time it is below the top it touches at its
// corners, and off the top nothing touches. While the patch holds, the pairs of its bottom face, edges and corners
// are not followed; they go on from where they were once it lets go.
TEST_F(KernelTrees, ABoxLiftedOffANearlySharpBoxAndLoweredAgainTouchesOnlyWhileBelowTheTop)
{
    const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
    const Matrix3 turned{{c, -s, 0, s, c, 0, 0, 0, 1}};
    auto floor = AnalyticFloorBox(0.02);
    auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
    const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
    ASSERT_TRUE(root);
    const struct {
        double x0;
        bool turned;
        double gap;
        std::size_t touching;
    } steps[] = {{0.3, false, 1e-4, 0}, {0.3, false, -5e-5, 4}, {0.3, false, -6e-5, 4}, {0.3, false, 1e-3, 0},
                 {0.3, false, 1e-4, 0}, {0.3, false, -5e-5, 4}, {0.3, false, 1e-3, 0},  {0.96, true, 1e-3, 0},
                 {0.96, true, 1e-4, 0}, {0.96, true, -5e-5, 4}, {0.96, true, 1e-3, 0},  {0.96, true, -5e-5, 4}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.x0 << " " << step.gap);
        PlaceAndEvaluate(*root, *box, step.turned ? turned : Matrix3::identity(), {step.x0, 0, 0.05 + step.gap});
        const auto pairs = InContact(*root);
        EXPECT_EQ(pairs.size(), step.touching);
        for (const auto* p : pairs) {
            const Vector3& onBox = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
            EXPECT_NEAR(onBox.z, step.gap, 1e-12);
        }
    }
}

namespace {

// The depth of the box's bottom face, level at z = gap, below the floor's top over (x, y); negative where the top
// stands above the face, positive where it has fallen away below it or where there is no top.
double DepthBelowTop(double x, double y, double gap)
{
    const double rest = 1 - std::pow(std::abs(x), 100) - std::pow(std::abs(y), 100);
    if (!(rest > 0))
        return 1;
    return gap - 0.1 * (std::pow(rest, 0.01) - 1);
}

// One contact's force standing for a face's: the depth the force law sees and the point where the force stands.
struct Resultant {
    double depth = 0;
    double x = 0;
    double y = 0;
};

// That of a face each of whose parts bears in proportion to its depth over its area: the depth, the mean of the
// parts' depths weighted by what they bear, and the point where they bear it together; the integrals by the
// midpoint rule on n x n squares of the face's own coordinates (u, v) in [-0.2, 0.2]^2, placed by `at`.
template <class At>
Resultant BorneOverTheFace(double gap, int n, const At& at)
{
    double weight = 0, squares = 0, xs = 0, ys = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double u = -0.2 + 0.4 * (i + 0.5) / n, v = -0.2 + 0.4 * (j + 0.5) / n;
            const auto [x, y] = at(u, v);
            const double d = -std::min(0.0, DepthBelowTop(x, y, gap));
            weight += d;
            squares += d * d;
            xs += d * d * x;
            ys += d * d * y;
        }
    return {-squares / weight, xs / squares, ys / squares};
}

// That of the pairs: the depths by the shares and the point where the shares of the force stand.
Resultant BorneByThePairs(const std::vector<const GeometryPair::ContactPair*>& pairs)
{
    Resultant r;
    for (const auto* p : pairs) {
        const double part = p->forceShare * p->distance;
        const Vector3& onBox = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
        r.depth += part;
        r.x += part * onBox.x;
        r.y += part * onBox.y;
    }
    r.x /= r.depth;
    r.y /= r.depth;
    return r;
}

}  // namespace

// Turned by 0.3 rad about the vertical with its centre at x0 = 0.85 or 0.96, one or two of its corners past the
// floor's side x = 1, and lowered level in the same steps: once below the top by d, it touches at the corners of its
// bottom face clipped to where the floor's top stands above the face, x < s with c ((1 - s^100)^(1/100) - 1) = -d,
// their shares summing to one; one contact's force stands there as that of a face each of whose parts bears in
// proportion to its depth below the top's rounded surface, at that face's depth and point. The pairs of its bottom
// face, edges and corners found their points on the floor on the line y = 0 across the top, 0.07 to 0.25 m from
// their own (the floor's parameters reach no other points of the top there), none entered, and a box let go there
// fell through. With each corner of the clipped face at the full depth d and shares by depth, the force stood 1 cm
// outwards of where such a face bears it, on a line that moved 93 um for each micrometre the face sank.
TEST_F(KernelTrees, ABoxTurnedOverTheEdgeOfANearlySharpBoxTouchesWhereTheTopStandsAboveItsFace)
{
    const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
    const Matrix3 axes{{c, -s, 0, s, c, 0, 0, 0, 1}};
    for (const double x0 : {0.85, 0.96}) {
        SCOPED_TRACE(x0);
        auto floor = AnalyticFloorBox(0.02);
        auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
        const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
        ASSERT_TRUE(root);
        const auto at = [&](double u, double v) { return std::pair{x0 + c * u - s * v, s * u + c * v}; };
        // The bottom face's corners in order round it.
        std::vector<Vector3> face;
        for (const auto& [u, v] :
             {std::pair{-0.2, -0.2}, std::pair{0.2, -0.2}, std::pair{0.2, 0.2}, std::pair{-0.2, 0.2}})
            face.push_back({at(u, v).first, at(u, v).second, 0});
        ASSERT_TRUE(std::any_of(face.begin(), face.end(), [](const Vector3& p) { return p.x > 1; }));
        for (int k = 0; k <= 10; ++k) {
            const double gap = 1e-4 - 2e-5 * k;
            PlaceAndEvaluate(*root, *box, axes, {x0, 0, 0.05 + gap});
            const auto pairs = InContact(*root);
            if (gap > -1e-9) {
                EXPECT_TRUE(gap < 1e-9 || pairs.empty()) << gap;
                continue;
            }
            const double reach = std::pow(1 - std::pow(1 + gap / 0.1, 100), 0.01);
            // The face clipped to x <= reach.
            std::vector<Vector3> clipped;
            for (std::size_t i = 0; i < face.size(); ++i) {
                const Vector3& a = face[i];
                const Vector3& b = face[(i + 1) % face.size()];
                if (a.x <= reach)
                    clipped.push_back(a);
                if ((a.x <= reach) != (b.x <= reach))
                    clipped.push_back(a + (b - a) * ((reach - a.x) / (b.x - a.x)));
            }
            ASSERT_EQ(pairs.size(), clipped.size()) << gap;
            const Resultant whole = BorneOverTheFace(gap, 1000, at);
            double shares = 0;
            for (const auto* p : pairs) {
                shares += p->forceShare;
                EXPECT_GT(p->forceShare, 0);
                EXPECT_NEAR(p->distance, whole.depth, 5e-3 * -gap);
                const Vector3& onBox = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
                EXPECT_NEAR(onBox.z, gap, 1e-12);
                double nearest = 1;
                for (const Vector3& q : clipped)
                    nearest = std::min(nearest, std::hypot(onBox.x - q.x, onBox.y - q.y));
                EXPECT_LT(nearest, 1e-9) << onBox.x << " " << onBox.y;
            }
            EXPECT_NEAR(shares, 1, 1e-12);
            const Resultant held = BorneByThePairs(pairs);
            EXPECT_NEAR(held.depth, whole.depth, 5e-3 * -gap);
            EXPECT_NEAR(held.x, whole.x, 1e-3);
            EXPECT_NEAR(held.y, whole.y, 1e-3);
        }
    }
}

// Turned by 0.3 rad about the vertical, lowered level 50 um below the top and moved out along x in steps that carry
// its outermost corner past the floor's side x = 1 (at x0 = 0.7498): at every pose its contact bears as a face each
// of whose parts bears in proportion to its depth below the top's rounded surface, at that face's depth and point.
// While all its corners lay over the top the corners bore at their depths below the top's flat plane, the corner
// over the rounding as deep as the others though the top there lies millimetres below the face, and as that
// corner passed the side the force's point jumped 4.7 mm inwards.
TEST_F(KernelTrees, ABoxMovedOutOverTheEdgeOfANearlySharpBoxBearsAsItsFaceDoesAsItsCornerPassesTheSide)
{
    const double turn = 0.3, c = std::cos(turn), s = std::sin(turn), gap = -5e-5;
    const Matrix3 axes{{c, -s, 0, s, c, 0, 0, 0, 1}};
    for (const double x0 : {0.6, 0.7, 0.74, 0.749, 0.7497, 0.7499, 0.751, 0.76, 0.8}) {
        SCOPED_TRACE(x0);
        auto floor = AnalyticFloorBox(0.02);
        auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
        const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
        ASSERT_TRUE(root);
        for (int k = 0; k <= 10; ++k)
            PlaceAndEvaluate(*root, *box, axes, {x0, 0, 0.05 + gap + 1e-4 * (10 - k) / 10.0});
        const auto pairs = InContact(*root);
        ASSERT_FALSE(pairs.empty());
        double shares = 0;
        for (const auto* p : pairs)
            shares += p->forceShare;
        EXPECT_NEAR(shares, 1, 1e-12);
        const auto at = [&](double u, double v) { return std::pair{x0 + c * u - s * v, s * u + c * v}; };
        const Resultant whole = BorneOverTheFace(gap, 1000, at);
        const Resultant held = BorneByThePairs(pairs);
        EXPECT_NEAR(held.depth, whole.depth, 2e-3 * -gap);
        EXPECT_NEAR(held.x, whole.x, 5e-4);
        EXPECT_NEAR(held.y, whole.y, 5e-4);
    }
}
