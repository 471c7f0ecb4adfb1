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

namespace {

std::shared_ptr<Topology::SuperEllipsoid> SharpFloorBox()
{
    const double saved = calcSettings().superellipsoid_parameter;
    calcSettings().superellipsoid_parameter = 0.02;
    auto element = std::make_shared<Topology::SuperEllipsoid>();
    const Vector3 sizes{2, 2, 0.2};
    element->geometry = Geometry::MakeBox(element, sizes);
    element->boundingSize = sizes;
    CoordinateFrame frame;
    frame.origin = {0, 0, -0.1};
    element->SetPlacement(frame);
    element->Update();
    calcSettings().superellipsoid_parameter = saved;
    return element;
}

}  // namespace

// Lowered level from 0.1 mm over the top to 0.1 mm into it in steps of 20 um, the box's centre at x0: once below
// the top, its bottom face touches at its four corners, each at the depth and with a quarter of one contact's force.
// Over x 0.1 to 0.5 (x0 = 0.3) no pair touched and the box fell through: the pairs of the bottom face, its edges and
// its corners found the floor's top at its middle or its parametrised rim, far across from their own points.
TEST_F(KernelTrees, ALevelBoxLoweredOntoTheFlatTopOfANearlySharpBoxTouchesAtItsFourCorners)
{
    for (const double x0 : {0.0, 0.2, 0.3, 0.35, 0.45}) {
        SCOPED_TRACE(x0);
        auto floor = SharpFloorBox();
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

// Turned by 0.3 rad about the vertical with its centre at x0 = 0.85 or 0.96, one or two of its corners past the
// floor's side x = 1, and lowered level in the same steps: once below the top by d, it touches where the floor's
// top stands above its bottom face, over x < s, c ((1 - s^100)^(1/100) - 1) = -d, at the corners of its bottom
// face clipped to x <= s, each at the depth, their shares summing to one. The pairs of its bottom face, edges and
// corners found their points on the floor on the line y = 0 across the top, 0.07 to 0.25 m from their own (the
// floor's parameters reach no other points of the top there), none entered, and a box let go there fell through.
TEST_F(KernelTrees, ABoxTurnedOverTheEdgeOfANearlySharpBoxTouchesWhereTheTopStandsAboveItsFace)
{
    const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
    const Matrix3 axes{{c, -s, 0, s, c, 0, 0, 0, 1}};
    for (const double x0 : {0.85, 0.96}) {
        SCOPED_TRACE(x0);
        auto floor = SharpFloorBox();
        auto box = Box({-0.2, -0.2, -0.05}, {0.4, 0.4, 0.1});
        const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
        ASSERT_TRUE(root);
        // The bottom face's corners in order round it.
        std::vector<Vector3> face;
        for (const auto& [u, v] :
             {std::pair{-0.2, -0.2}, std::pair{0.2, -0.2}, std::pair{0.2, 0.2}, std::pair{-0.2, 0.2}})
            face.push_back({x0 + c * u - s * v, s * u + c * v, 0});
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
            double shares = 0;
            for (const auto* p : pairs) {
                EXPECT_NEAR(p->distance, gap, 1e-12);
                shares += p->forceShare;
                const Vector3& onBox = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
                EXPECT_NEAR(onBox.z, gap, 1e-12);
                double nearest = 1;
                for (const Vector3& q : clipped)
                    nearest = std::min(nearest, std::hypot(onBox.x - q.x, onBox.y - q.y));
                EXPECT_LT(nearest, 1e-9) << onBox.x << " " << onBox.y;
            }
            EXPECT_NEAR(shares, 1, 1e-12);
        }
    }
}
