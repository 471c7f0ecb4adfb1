// A kernel cube lying on a kernel plate touches it over its bottom face: the pairs in contact are the corners of
// the touching polygon, each carrying a share of one contact's force in proportion to its depth (shares summing
// to one), and no pair at an arbitrary point of a parallel edge or face remains.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "contact/topology/FacePatch.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

TEST(FacePatchClip, ClipsASquareAgainstAHalfPlaneInterpolatingTheDepth)
{
    // Unit square with depth = x; cut at x <= 0.25 (−x + 0.25 >= 0).
    const std::vector<PatchCorner> square = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
    std::vector<PatchCorner> out;
    ClipPolygon(square, -1, 0, 0.25, out);
    ASSERT_EQ(out.size(), 4u);
    double area = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& a = out[i];
        const auto& b = out[(i + 1) % out.size()];
        area += 0.5 * (a.x * b.y - b.x * a.y);
        EXPECT_NEAR(a.depth, a.x, 1e-15);  // linear depth stays linear
    }
    EXPECT_NEAR(area, 0.25, 1e-15);
    ClipPolygon(square, -1, 0, -2, out);  // nothing inside
    EXPECT_TRUE(out.empty());
}

// An L-shaped polygon, the union of [0, 2] x [0, 1] and [0, 1] x [0, 2], at depth h = 1e-4 (1 + x + y / 2) below
// the plane, clipped to x <= 1.5 and y <= 1.5: the six corners (0, 0), (1.5, 0), (1.5, 1), (1, 1), (1, 1.5),
// (0, 1.5), listed on a patch whose pairs were made for four. Every corner gets its pair, at its depth and with its
// part of the summed depth, so that for a law of force k d the patch bears k Σ h² / Σ h = k 1e-4 33.125 / 13.5 of
// the six depths (in 1e-4 m: 1, 2.5, 3, 2.5, 2.75, 1.75). The listing stopped at the pairs it had and still
// divided by the summed depth of every corner: a face of more corners than pairs bore less than its force.
TEST(FacePatchClip, AClippedLShapedPolygonBearsItsWholeForceOnAllItsCorners)
{
    const auto depth = [](double x, double y) { return -1e-4 * (1 + x + 0.5 * y); };
    std::vector<PatchCorner> shape;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{2.0, 0.0}, std::pair{2.0, 1.0}, std::pair{1.0, 1.0},
                               std::pair{1.0, 2.0}, std::pair{0.0, 2.0}})
        shape.push_back({x, y, depth(x, y)});
    std::vector<PatchCorner> half, clipped;
    ClipPolygon(shape, -1, 0, 1.5, half);
    ClipPolygon(half, 0, -1, 1.5, clipped);
    ASSERT_EQ(clipped.size(), 6u);

    std::vector<std::shared_ptr<PatchCornerPair>> pairs;
    for (int i = 0; i < 4; ++i)
        pairs.push_back(std::make_shared<PatchCornerPair>(nullptr, nullptr));
    const std::size_t listed = PlaceCornerPairs(clipped, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, pairs);
    ASSERT_EQ(listed, 6u);
    ASSERT_EQ(pairs.size(), 6u);
    double shares = 0, borne = 0;
    for (const auto& p : pairs) {
        EXPECT_TRUE(p->inContact);
        shares += p->forceShare;
        borne += p->forceShare * p->distance;
    }
    EXPECT_NEAR(shares, 1, 1e-12);
    // Σ h = 13.5, Σ h² = 1 + 6.25 + 9 + 6.25 + 7.5625 + 3.0625 = 33.125 (in 1e-4 m and its square).
    EXPECT_NEAR(borne, -1e-4 * 33.125 / 13.5, 1e-16);
    // Each corner where it lies, at its depth.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{1.5, 0.0}, std::pair{1.5, 1.0}, std::pair{1.0, 1.0},
                               std::pair{1.0, 1.5}, std::pair{0.0, 1.5}}) {
        const bool found = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
            return std::hypot(p->secondPoint.x - x, p->secondPoint.y - y) < 1e-12 &&
                   std::abs(p->distance - depth(x, y)) < 1e-16 && std::abs(p->firstPoint.z - depth(x, y)) < 1e-16;
        });
        EXPECT_TRUE(found) << x << " " << y;
    }
}

// Flat on the plate at depth 1e-4: four corner pairs at the cube's bottom corners, a quarter each.
TEST_F(KernelTrees, FlatCubeTouchesAtTheCornersOfItsFaceWithEqualShares)
{
    auto plate = Box({-1, -1, -0.1}, {3, 3, 0.1});
    auto cube = Box({0, 0, 0}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    ASSERT_TRUE(root);
    LowerTo(*root, *cube, Matrix3::identity(), {0, 0, -1e-4});

    const auto pairs = InContact(*root);
    ASSERT_EQ(pairs.size(), 4u);
    double shares = 0;
    std::vector<std::pair<double, double>> corners;
    for (const auto* p : pairs) {
        EXPECT_NEAR(p->distance, -1e-4, 1e-12);
        EXPECT_NEAR(p->forceShare, 0.25, 1e-12);
        shares += p->forceShare;
        const Vector3& low = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
        const Vector3& high = p->firstPoint.z < p->secondPoint.z ? p->secondPoint : p->firstPoint;
        EXPECT_NEAR(low.z, -1e-4, 1e-12);
        EXPECT_NEAR(high.z, 0.0, 1e-12);
        // The normal runs from the first point's face to the second's: (p2 - p1) . n is the distance.
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-15);
        corners.emplace_back(std::round(low.x * 1e6) / 1e6, std::round(low.y * 1e6) / 1e6);
    }
    EXPECT_NEAR(shares, 1.0, 1e-12);
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(corners, expected);
}

// Tilted by 1° about y with its lower edge (x = cos 1°) 1e-4 deep: the bottom face is clipped where it leaves the
// plate, at x = 1e-4 / tan 1° from that edge. The two deep corners carry half each; the cut's corners carry none.
TEST_F(KernelTrees, TiltedCubeSharesItsForceByDepth)
{
    auto plate = Box({-1, -1, -0.1}, {3, 3, 0.1});
    auto cube = Box({0, 0, 0}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    const double a = M_PI / 180;
    const double c = std::cos(a), s = std::sin(a);
    const Matrix3 axes{{c, 0, s, 0, 1, 0, -s, 0, c}};
    LowerTo(*root, *cube, axes, {0, 0, s - 1e-4});

    const auto pairs = InContact(*root);
    ASSERT_EQ(pairs.size(), 2u);
    for (const auto* p : pairs) {
        EXPECT_NEAR(p->distance, -1e-4, 1e-10);
        EXPECT_NEAR(p->forceShare, 0.5, 1e-9);
        const Vector3& low = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
        EXPECT_NEAR(low.x, c, 1e-9);
    }
    // Deeper: 0.01 down on the lower edge crosses 0.01 / tan 1° = 0.573 of the face: the far corners stay out.
    LowerTo(*root, *cube, axes, {0, 0, s - 0.01});
    const auto deeper = InContact(*root);
    ASSERT_EQ(deeper.size(), 2u);
    for (const auto* p : deeper)
        EXPECT_NEAR(p->forceShare, 0.5, 1e-9);
    // Past the whole face (2°, 0.05 deep at the lower edge, 0.05 - sin 2° = 0.0151 at the other): all four
    // corners, with shares in proportion to their depths.
    const double b = 2 * a;
    const double cb = std::cos(b), sb = std::sin(b);
    const Matrix3 steeper{{cb, 0, sb, 0, 1, 0, -sb, 0, cb}};
    LowerTo(*root, *cube, steeper, {0, 0, sb - 0.05});
    const auto all = InContact(*root);
    ASSERT_EQ(all.size(), 4u);
    const double deep = 0.05, shallow = 0.05 - sb;
    for (const auto* p : all) {
        const double depth = -p->distance;
        EXPECT_TRUE(std::abs(depth - deep) < 1e-9 || std::abs(depth - shallow) < 1e-9) << depth;
        EXPECT_NEAR(p->forceShare, depth / (2 * deep + 2 * shallow), 1e-9);
    }
}

// Resting on its edge (turned 45° about y) the cube's faces meet the plate at 45°: no patch of the faces. The
// edge x = 1, z = 0 of the cube lies along the plate at x = cos 45°: it touches at its ends, y = 0 and 1, 1e-4 deep,
// half a contact each.
TEST_F(KernelTrees, CubeOnItsEdgeTouchesAtTheEdgesEndsWithoutAFacePatch)
{
    auto plate = Box({-1, -1, -0.1}, {3, 3, 0.1});
    auto cube = Box({0, 0, 0}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    const double a = M_PI / 4;
    const double c = std::cos(a), s = std::sin(a);
    const Matrix3 axes{{c, 0, s, 0, 1, 0, -s, 0, c}};
    LowerTo(*root, *cube, axes, {0, 0, s - 1e-4});
    const auto pairs = InContact(*root);
    ASSERT_EQ(pairs.size(), 2u);
    for (const auto& patch : root->patches)
        EXPECT_EQ(patch->activeCorners, 0u);
    double ends = 0;
    for (const auto* p : pairs) {
        EXPECT_EQ(p->forceShare, 0.5);
        EXPECT_NEAR(p->distance, -1e-4, 1e-9);
        EXPECT_NEAR(p->firstPoint.x, c, 1e-9);
        ends += p->firstPoint.y;
        EXPECT_TRUE(std::abs(p->firstPoint.y) < 1e-9 || std::abs(p->firstPoint.y - 1) < 1e-9) << p->firstPoint.y;
    }
    EXPECT_NEAR(ends, 1.0, 1e-9);
}

// A cube turned 30° about x stands on its lowest edge, parallel to the plate, 1e-3 deep. The nearest-point pairs
// of the two faces meeting at the edge both find one end of it; the edge's own patch puts the contact at both ends
// instead, at the edge's depth and half a contact each, so that the wrench about the cube's centre has no part about
// y. Turned a further 0.2° about y (within the patch's tilt), the ends lie 1e-3 and about 0.3e-3 deep and share by
// depth.
TEST_F(KernelTrees, AnEdgeLyingOnAFaceTouchesAtBothEndsSharingByDepth)
{
    struct Case {
        double tiltY;  // radians
    };
    for (const Case c : {Case{0.0}, Case{0.2 * M_PI / 180}}) {
        SCOPED_TRACE(c.tiltY);
        auto plate = Box({-1, -1, -0.1}, {2, 2, 0.1});
        auto cube = Box({-0.1, -0.1, -0.1}, {0.2, 0.2, 0.2});
        const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
        ASSERT_TRUE(root);
        const double a = M_PI / 6, ca = std::cos(a), sa = std::sin(a);
        const double cb = std::cos(c.tiltY), sb = std::sin(c.tiltY);
        const Matrix3 rx{{1, 0, 0, 0, ca, -sa, 0, sa, ca}};
        const Matrix3 ry{{cb, 0, sb, 0, 1, 0, -sb, 0, cb}};
        const Matrix3 axes = ry * rx;
        // The ends of the lowest edge, (±0.1, -0.1, -0.1) in the cube, and the height that puts the lower 1e-3 deep.
        const Vector3 ends[2] = {axes * Vector3{-0.1, -0.1, -0.1}, axes * Vector3{0.1, -0.1, -0.1}};
        const double lowest = std::min(ends[0].z, ends[1].z);
        const Vector3 origin{0, 0, -1e-3 - lowest};
        // From 1e-3 above, so that the pairs enter contact.
        for (int k = 0; k <= 20; ++k)
            PlaceAndEvaluate(*root, *cube, axes, origin + Vector3{0, 0, 2e-3 * (20 - k) / 20.0});
        const auto touching = InContact(*root);
        ASSERT_EQ(touching.size(), 2u);
        const double d[2] = {ends[0].z + origin.z, ends[1].z + origin.z};
        Vector3 moment;
        for (int i = 0; i < 2; ++i) {
            const Vector3 end = ends[i] + origin;
            const auto at = std::find_if(touching.begin(), touching.end(), [&](const auto* p) {
                return length(p->firstPoint - end) < 1e-9 || length(p->secondPoint - end) < 1e-9;
            });
            ASSERT_NE(at, touching.end()) << i;
            EXPECT_NEAR((*at)->distance, d[i], 1e-9);
            EXPECT_NEAR((*at)->forceShare, d[i] / (d[0] + d[1]), 1e-9);
            // Forces k |d| share along z at each end (k = 1): their moment about the cube's centre.
            moment = moment + cross(end - origin, Vector3{0, 0, -(*at)->distance * (*at)->forceShare});
        }
        if (c.tiltY == 0) {
            EXPECT_NEAR(moment.y, 0.0, 1e-15);
        }
    }
}
