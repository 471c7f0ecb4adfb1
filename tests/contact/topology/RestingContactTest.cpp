// A kernel cube resting on a kernel plate: every pair in contact measures the closed-form depth with its points
// on the cube's bottom face and the plate's top face; tilted, the deepest contact lies at the lower edge.
#include <cmath>

#include "contact/topology/LeafPairs.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

namespace {

// Lowers the cube (placement axes `axes`, origin height from `from` to `to`) in ten steps onto the plate.
void Lower(const std::shared_ptr<BodyBody>& root, Topology::ContactTopology& cube, const Matrix3& axes, double from,
           double to)
{
    for (int k = 0; k <= 10; ++k) {
        CoordinateFrame frame;
        frame.axes = axes;
        frame.origin = {0, 0, from + (to - from) * k / 10};
        cube.SetPlacement(frame);
        FindActivePair(*root);
        ASSERT_TRUE(root->EvaluateTracked());
    }
}

}  // namespace

TEST_F(KernelTrees, CubeLoweredOntoAPlateRestsAtTheClosedFormDepth)
{
    auto plate = Box({-1, -1, -0.1}, {3, 3, 0.1});
    auto cube = Box({0, 0, 0}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    ASSERT_TRUE(root);
    Lower(root, *cube, Matrix3::identity(), 1e-4, -1e-4);

    int inContact = 0;
    for (const auto& p : root->contactPairs) {
        if (!p->inContact) {
            continue;
        }
        ++inContact;
        EXPECT_NEAR(p->distance, -1e-4, 1e-9);
        // One point on the plate's top face (z = 0), the other on the cube's bottom face (z = -1e-4).
        const double low = std::min(p->firstPoint.z, p->secondPoint.z);
        const double high = std::max(p->firstPoint.z, p->secondPoint.z);
        EXPECT_NEAR(low, -1e-4, 1e-9);
        EXPECT_NEAR(high, 0.0, 1e-9);
        for (const auto& q : {p->firstPoint, p->secondPoint}) {
            EXPECT_GE(q.x, -1e-9);
            EXPECT_LE(q.x, 1 + 1e-9);
            EXPECT_GE(q.y, -1e-9);
            EXPECT_LE(q.y, 1 + 1e-9);
        }
    }
    EXPECT_GT(inContact, 0);
}

// Turned by 1 degree about y, the bottom face's edge x = 1 is lowest: at origin height sin(1°) - 1e-4 it lies
// 1e-4 below the plate's top face.
TEST_F(KernelTrees, TiltedCubeIsDeepestAtItsLowerEdge)
{
    auto plate = Box({-1, -1, -0.1}, {3, 3, 0.1});
    auto cube = Box({0, 0, 0}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    const double a = M_PI / 180;
    const double c = std::cos(a), s = std::sin(a);
    const Matrix3 axes{{c, 0, s, 0, 1, 0, -s, 0, c}};
    Lower(root, *cube, axes, s + 1e-4, s - 1e-4);

    ContactPairPtr deepest;
    for (const auto& p : root->contactPairs) {
        if (p->inContact && (!deepest || p->distance < deepest->distance)) {
            deepest = p;
        }
    }
    ASSERT_TRUE(deepest);
    EXPECT_NEAR(deepest->distance, -1e-4, 1e-9);
    const Vector3& lower = deepest->firstPoint.z < deepest->secondPoint.z ? deepest->firstPoint : deepest->secondPoint;
    EXPECT_NEAR(lower.x, c, 1e-9);  // on the lower edge
    EXPECT_NEAR(lower.z, -1e-4, 1e-9);
}
