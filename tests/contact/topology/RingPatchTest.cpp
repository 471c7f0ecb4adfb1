// A kernel torus lying on a kernel plate touches it along the ring of its tube's lowest points: the pairs in contact
// are points round that ring, each with a share of one contact's force in proportion to its depth, and no pair of
// its face or its seams at one point of the ring remains.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "contact/topology/FacePatch.h"
#include "TopologyPairTreeFixture.h"
#include "tests/contact/KernelShapes.h"

using namespace TopologyPairTests;

namespace {

class TorusOnAPlate : public KernelTrees {
protected:
    // The torus of tube radius r about the circle of radius R in the xy plane, centred at the origin.
    std::shared_ptr<Topology::ContactRGKBody> Torus() const
    {
        auto topology = Topology::MakeRGKBodyTopology(ContactTests::KernelTorus(context(), R, r), CoordinateFrame{});
        EXPECT_TRUE(topology);
        if (topology)
            topology->Update();
        return topology;
    }

    const double R = 0.3, r = 0.05;
};

}  // namespace

// Flat, 1e-4 deep: every point of the ring touches, equally deep, each with an equal share, on the circle of radius R
// (the plate's top face at z = 0 and the tube's lowest points 1e-4 below it).
TEST_F(TorusOnAPlate, LyingFlatItTouchesAllRoundItsRingWithEqualShares)
{
    const auto torus = Torus();
    const auto plate = Box({-1, -1, -0.1}, {2, 2, 0.1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(torus, plate));
    ASSERT_TRUE(root);
    LowerTo(*root, *torus, Matrix3::identity(), {0, 0, r - 1e-4});
    const auto pairs = InContact(*root);
    ASSERT_EQ(pairs.size(), FacePatch::rimSamples);
    double shares = 0;
    for (const auto* p : pairs) {
        EXPECT_NEAR(p->distance, -1e-4, 1e-12);
        EXPECT_NEAR(p->forceShare, 1.0 / FacePatch::rimSamples, 1e-12);
        shares += p->forceShare;
        EXPECT_NEAR(std::hypot(p->firstPoint.x, p->firstPoint.y), R, 1e-12);
        EXPECT_NEAR(p->firstPoint.z, -1e-4, 1e-12);
        EXPECT_NEAR(p->secondPoint.z, 0, 1e-12);
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-15);
    }
    EXPECT_NEAR(shares, 1.0, 1e-12);
}

// Tilted by 0.01 rad about y with the tube's lowest point (at x = R cos θ, the side tilted down) 1e-4 deep: the ring
// rises by R sin θ (1 - cos φ) round from there, so only the points within 1 - cos φ < 1e-4 / (R sin θ) of it touch,
// at φ = 0 and ±2π/32; the deepest is 1e-4 deep and the shares, in proportion to the depths, sum to one.
TEST_F(TorusOnAPlate, TiltedItTouchesOnTheLowSideSharingByDepth)
{
    const auto torus = Torus();
    const auto plate = Box({-1, -1, -0.1}, {2, 2, 0.1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(torus, plate));
    ASSERT_TRUE(root);
    const double theta = 0.01, c = std::cos(theta), s = std::sin(theta);
    const Matrix3 axes{{c, 0, s, 0, 1, 0, -s, 0, c}};
    LowerTo(*root, *torus, axes, {0, 0, R * s + r - 1e-4});
    const auto pairs = InContact(*root);
    ASSERT_EQ(pairs.size(), 3u);
    double shares = 0, deepest = 0, total = 0;
    for (const auto* p : pairs) {
        shares += p->forceShare;
        total += p->distance;
        deepest = std::min(deepest, p->distance);
    }
    EXPECT_NEAR(shares, 1.0, 1e-12);
    EXPECT_NEAR(deepest, -1e-4, 1e-9);
    for (const auto* p : pairs)
        EXPECT_NEAR(p->forceShare, p->distance / total, 1e-12);
}
