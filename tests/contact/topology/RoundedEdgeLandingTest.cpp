// A kernel box (0.4 x 0.4 x 0.1 m) lowered level onto an analytic floor box of 2 x 2 x 0.2 m (a super-ellipsoid of
// exponent 0.5, its top at z = 0) with 40 % of its length past the floor's edge: the floor's top under the box is
// z = c ((1 - (x/a)^4 - (y/b)^4)^(1/4) - 1) with a = b = 1, c = 0.1, falling towards the edge, so the box first
// meets it along its back bottom edge (x = 0.76), deepest at y = 0. The expected depth is the distance of that
// edge's middle from the floor's section y = 0, its foot found on the section by the fixed point of the
// nearest-point condition.
#include <cmath>

#include "TopologyPairTreeFixture.h"
#include "base/CalcSettings.h"

using namespace TopologyPairTests;

namespace {

constexpr double kA = 1, kC = 0.1;

double Top(double x) { return kC * (std::pow(1 - std::pow(x / kA, 4), 0.25) - 1); }
double Slope(double x) { return -kC * x * x * x / std::pow(kA, 4) * std::pow(1 - std::pow(x / kA, 4), -0.75); }

// The signed distance of a point (x, z) of the section y = 0 from the floor's top (negative below it): its foot
// (u, Top(u)) satisfies u = x + (z - Top(u)) Top'(u), a contraction this near the top.
double DistanceFromTop(double x, double z)
{
    double u = x;
    for (int i = 0; i < 200; ++i)
        u = x + (z - Top(u)) * Slope(u);
    const double d = std::hypot(x - u, z - Top(u));
    return z >= Top(u) ? d : -d;
}

}  // namespace

// Lowered from 2 mm over the floor's top under the back edge to 3 mm into it in steps of 0.1 mm (a landing at
// 1 m/s with a step of 1e-4 s), the back edge's pair is in contact at its depth. The bottom face's pair found the
// floor's top pressed through the face's plane far behind the face and handed its contact to a pair of the back
// edge made then, already 1.5 mm in: taken for one placed pressed in, it stayed out, and so did every other pair;
// the box fell through the floor. Once in, that edge's pair was started again at every step from the face pair's
// point on the floor's top pole, and 1.3 mm in it measured the edge from the floor's bottom, 0.18 m deep.
TEST_F(KernelTrees, ABoxLandingOnAFloorBoxsRoundedEdgeTouchesAlongItsBackEdge)
{
    auto floor = AnalyticFloorBox(0.5);
    auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
    const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
    ASSERT_TRUE(root);
    const double x0 = 0.96, back = x0 - 0.2, top = Top(back);
    EXPECT_NEAR(top, -9.649575e-3, 1e-9);
    int firstIn = 0;
    for (int k = -20; k <= 30; ++k) {
        const double sink = 1e-4 * k;
        PlaceAndEvaluate(*root, *box, Matrix3::identity(), {x0, 0, 0.05 + top - sink});
        const auto pairs = InContact(*root);
        if (pairs.empty()) {
            EXPECT_TRUE(firstIn == 0 || sink <= 0) << sink;
            continue;
        }
        if (firstIn == 0)
            firstIn = k;
        // Every pair joins a point of the back edge with the floor, none deeper than the edge's middle, which the
        // floor's top meets highest, and one of them is there, at its depth below the floor's top.
        const double deepest = DistanceFromTop(back, top - sink);
        bool middle = false;
        for (const auto* p : pairs) {
            const Vector3& onEdge = std::abs(p->firstPoint.z - (top - sink)) < std::abs(p->secondPoint.z - (top - sink))
                                        ? p->firstPoint
                                        : p->secondPoint;
            EXPECT_NEAR(onEdge.x, back, 1e-9) << sink;
            EXPECT_NEAR(onEdge.z, top - sink, 1e-9) << sink;
            EXPECT_LT(p->distance, 0.0) << sink;
            EXPECT_GE(p->distance, deepest - 1e-9) << sink;
            if (std::abs(onEdge.y) < 1e-6 && std::abs(p->distance - deepest) < 1e-9)
                middle = true;
        }
        EXPECT_TRUE(middle) << sink;
    }
    // In contact by the second step into the floor: at the first, the bottom face's search stops where the floor's
    // top crosses the face's plane inside the face, and the edge is not asked.
    EXPECT_GE(firstIn, 1);
    EXPECT_LE(firstIn, 2);
    EXPECT_NEAR(DistanceFromTop(back, top - 3e-3), -3e-3 / std::sqrt(1 + Slope(back) * Slope(back)), 1e-7);
}

// Slid level along the floor's top from x0 = 0.5 to 0.9 and back in steps of 2 cm, its back bottom edge 0.1 mm
// into the top: while all of its bottom face lies over the floor (x0 <= 0.8) its face patch holds and the pair
// touches as a pair made at that pose does (the pairs the patch stood for were not followed); once its front
// corners pass the floor's side the patch lets go and the back edge's middle touches at its depth below the top,
// in the very evaluation the patch lets go, with no corner of the patch left. The patch decided whether it held by
// the last evaluation's pose, so that in the evaluation it let go in the pairs it stood for were not followed and
// nothing touched.
TEST_F(KernelTrees, ABoxSlidOffAFloorBoxsTopAndBackIsTouchedAtEveryPose)
{
    const double saved = calcSettings().superellipsoid_parameter;
    calcSettings().superellipsoid_parameter = 0.5;
    const auto floor = AnalyticFloorBox(0.5);
    auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
    const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
    ASSERT_TRUE(root);
    for (int k = 0; k <= 40; ++k) {
        const int at = k <= 20 ? k : 40 - k;
        const double x0 = 0.5 + 0.02 * at, back = x0 - 0.2, z = Top(back) - 1e-4;
        SCOPED_TRACE(testing::Message() << k << " " << x0);
        if (k == 0)
            LowerTo(*root, *box, Matrix3::identity(), {x0, 0, 0.05 + z});
        else
            PlaceAndEvaluate(*root, *box, Matrix3::identity(), {x0, 0, 0.05 + z});
        const auto pairs = InContact(*root);
        ASSERT_FALSE(pairs.empty());
        if (x0 + 0.2 <= 1 + 1e-9) {
            const auto freshFloor = AnalyticFloorBox(0.5);
            auto freshBox = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
            const auto fresh = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(freshBox, freshFloor));
            ASSERT_TRUE(fresh);
            LowerTo(*fresh, *freshBox, Matrix3::identity(), {x0, 0, 0.05 + z});
            const auto made = InContact(*fresh);
            ASSERT_EQ(pairs.size(), made.size());
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                EXPECT_LT(pairs[i]->forceShare, 1.0);
                EXPECT_NEAR(pairs[i]->distance, made[i]->distance, 1e-12);
                EXPECT_NEAR(pairs[i]->forceShare, made[i]->forceShare, 1e-12);
                EXPECT_NEAR(length(pairs[i]->firstPoint - made[i]->firstPoint), 0, 1e-12);
            }
            continue;
        }
        const double deepest = DistanceFromTop(back, z);
        bool middle = false;
        for (const auto* p : pairs) {
            EXPECT_EQ(p->forceShare, 1.0);
            const Vector3& onEdge =
                std::abs(p->firstPoint.z - z) < std::abs(p->secondPoint.z - z) ? p->firstPoint : p->secondPoint;
            EXPECT_NEAR(onEdge.x, back, 1e-9);
            EXPECT_GE(p->distance, deepest - 1e-9);
            if (std::abs(onEdge.y) < 1e-6 && std::abs(p->distance - deepest) < 1e-9)
                middle = true;
        }
        EXPECT_TRUE(middle);
    }
    calcSettings().superellipsoid_parameter = saved;
}
