// A kernel box (0.4 x 0.4 x 0.1 m) over an analytic floor box of 2 x 2 x 0.2 m whose exponent 0.02 makes it nearly
// sharp: its top z = c ((1 - (x/a)^100 - (y/b)^100)^(1/100) - 1) (a = b = 1, c = 0.1, the top at z = 0) is flat to
// 1e-30 within 0.5 m of its middle. The floor's parameters reach that flat part only at its middle and beyond 0.49 m
// from it (x = a cos(u)^0.02 cos(v)^0.02, and cos v comes no nearer zero than 5e-16 but for zero itself).
#include <cmath>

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
