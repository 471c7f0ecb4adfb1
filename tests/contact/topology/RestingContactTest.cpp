// A kernel cube resting on a kernel plate: every pair in contact measures the closed-form depth with its points
// on the cube's bottom face and the plate's top face; tilted, the deepest contact lies at the lower edge.
#include <algorithm>
#include <cmath>

#include "contact/topology/LeafPairs.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

namespace {

// Lowers the cube (placement axes `axes`, origin height from `from` to `to`) in ten steps onto the plate.
void Lower(const std::shared_ptr<BodyBody>& root, Topology::ContactTopology& cube, const Matrix3& axes, double from,
           double to)
{
    for (int k = 0; k <= 10; ++k)
        PlaceAndEvaluate(*root, cube, axes, {0, 0, from + (to - from) * k / 10});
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

// The same tilted cube overhanging the plate's edge x = 0.9 (the plate spans y in [-1, 2]): the face-face pair of
// the cube's bottom face and the plate's top face leaves both faces at the crossing of the cube's edge y = 1 with
// the plate's edge, hands over to one edge pair there and keeps that pair while the cube goes down. The crossing
// edges are (c, 0, -s) and (0, 1, 0); their signed distance is the vertical gap times c.
TEST_F(KernelTrees, FaceFaceLeavingItsFacesAcrossEdgesKeepsOneSubPair)
{
    auto plate = Box({-1, -1, -0.1}, {1.9, 3, 0.1});
    auto cube = Box({0, 0, 0}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    const double a = M_PI / 180;
    const double c = std::cos(a), s = std::sin(a);
    const Matrix3 axes{{c, 0, s, 0, 1, 0, -s, 0, c}};
    std::shared_ptr<FaceFace> faces;
    for (const auto& child : root->children) {
        const auto& f1 = *child->FirstTopology();
        const auto& f2 = *child->SecondTopology();
        if (std::abs(f1.boundingCenter.z) < 1e-9 && std::abs(f2.boundingCenter.z) < 1e-9) {
            faces = std::dynamic_pointer_cast<FaceFace>(child);
        }
    }
    ASSERT_TRUE(faces);
    TopologyPairPtr first;
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const double oz = 0.9 * s + 1e-4 - 2e-4 * k / 10;
        PlaceAndEvaluate(*root, *cube, axes, {0, 0, oz});
        ASSERT_TRUE(faces->subPair);
        if (!first) {
            first = faces->subPair;
        }
        EXPECT_EQ(faces->subPair, first);
        const auto edges = std::dynamic_pointer_cast<EdgeEdge>(faces->subPair);
        ASSERT_TRUE(edges);
        const double gap = oz - 0.9 * s / c;
        EXPECT_NEAR(edges->geometryPair->distance, gap * c, 1e-9);
        EXPECT_EQ(edges->geometryPair->inContact, gap < 0);
        // The face pair's own geometry pair left the contact list for its sub-pair's.
        EXPECT_EQ(std::count(root->contactPairs.begin(), root->contactPairs.end(), faces->geometryPair), 0);
        // In contact, the edge pair marks its neighbouring face pairs fresh; the face pair it stands in for is one.
        if (gap < 0) {
            EXPECT_TRUE(std::any_of(edges->faceFacePairs.begin(), edges->faceFacePairs.end(),
                                    [&](const auto& listed) { return listed.lock() == faces; }));
            for (const auto& listed : edges->faceFacePairs) {
                const auto neighbour = listed.lock();
                ASSERT_TRUE(neighbour);
                EXPECT_TRUE(neighbour->GeometryPair()->freshContact);
            }
        }
    }
}

// Turned 30° about x and 0.4 rad about y, a cube of 0.2 m stands on one corner, lowered to 1e-3 below the plate's
// top face. The faces that meet at the corner each hand their contact to a pair on that corner: the corner touches
// once, 1e-3 deep, with a whole contact's force, not once for each face.
TEST_F(KernelTrees, ACubeOnACornerTouchesThereOnce)
{
    auto plate = Box({-1, -1, -0.1}, {2, 2, 0.1});
    auto cube = Box({-0.1, -0.1, -0.1}, {0.2, 0.2, 0.2});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    ASSERT_TRUE(root);
    const double a = M_PI / 6, ca = std::cos(a), sa = std::sin(a);
    const double b = 0.4, cb = std::cos(b), sb = std::sin(b);
    const Matrix3 rx{{1, 0, 0, 0, ca, -sa, 0, sa, ca}};
    const Matrix3 ry{{cb, 0, sb, 0, 1, 0, -sb, 0, cb}};
    const Matrix3 axes = ry * rx;
    Vector3 corner{0, 0, 1};
    for (int i = 0; i < 8; ++i) {
        const Vector3 v = axes * Vector3{(i & 1) ? 0.1 : -0.1, (i & 2) ? 0.1 : -0.1, (i & 4) ? 0.1 : -0.1};
        if (v.z < corner.z)
            corner = v;
    }
    const Vector3 origin{0, 0, -corner.z - 1e-3};
    for (int k = 0; k <= 20; ++k)
        PlaceAndEvaluate(*root, *cube, axes, origin + Vector3{0, 0, 2e-3 * (20 - k) / 20.0});
    int touching = 0;
    for (const auto& p : root->contactPairs) {
        if (!p->inContact)
            continue;
        ++touching;
        EXPECT_NEAR(p->distance, -1e-3, 1e-9);
        EXPECT_EQ(p->forceShare, 1.0);
        const Vector3& onCube = p->firstPoint.z < p->secondPoint.z ? p->firstPoint : p->secondPoint;
        EXPECT_NEAR(length(onCube - (corner + origin)), 0.0, 1e-9);
    }
    EXPECT_EQ(touching, 1);
}

// A cube of 0.2 m turning at 7.8 rad/s about a level axis while it sinks at 0.3 m/s into a plate, from 0.17 m:
// whichever corner is lowest, once it lies 1e-4 below the plate's top face a pair is in contact there at its depth
// (the deepest point of a box below a plane is a corner). The pairs of its faces with the plate's top face cross
// it at an angle, and their own search stops anywhere on the faces, above the plate.
TEST_F(KernelTrees, ATurningCubeTouchesAtItsLowestCorner)
{
    auto plate = Box({-1, -1, -0.1}, {2, 2, 0.1});
    auto cube = Box({-0.1, -0.1, -0.1}, {0.2, 0.2, 0.2});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(cube, plate));
    ASSERT_TRUE(root);
    const double a = M_PI / 6, ca = std::cos(a), sa = std::sin(a);
    const double b = 0.35, cb = std::cos(b), sb = std::sin(b);
    const Matrix3 rx{{1, 0, 0, 0, ca, -sa, 0, sa, ca}};
    const Matrix3 ry{{cb, 0, sb, 0, 1, 0, -sb, 0, cb}};
    // The turn about the unit axis k by the angle t (Rodrigues).
    const auto turn = [](const Vector3& k, double t) {
        const double c = std::cos(t), s = std::sin(t), r = 1 - c;
        return Matrix3{{r * k.x * k.x + c, r * k.x * k.y - s * k.z, r * k.x * k.z + s * k.y, r * k.x * k.y + s * k.z,
                        r * k.y * k.y + c, r * k.y * k.z - s * k.x, r * k.x * k.z - s * k.y, r * k.y * k.z + s * k.x,
                        r * k.z * k.z + c}};
    };
    const Vector3 w{-3.746, -6.813, 0};
    const Vector3 axis = w * (1 / length(w));
    int checked = 0;
    for (int k = 0; k < 1500; ++k) {
        const double t = k * 1e-4;
        const Matrix3 axes = turn(axis, length(w) * t) * ry * rx;
        const double z = 0.17 - 0.3 * t;
        PlaceAndEvaluate(*root, *cube, axes, {0, 0, z});
        double lowest = 1;
        for (int i = 0; i < 8; ++i)
            lowest =
                std::min(lowest, (axes * Vector3{(i & 1) ? 0.1 : -0.1, (i & 2) ? 0.1 : -0.1, (i & 4) ? 0.1 : -0.1}).z);
        if (lowest + z > -1e-4)
            continue;
        ++checked;
        double deepest = 1;
        for (const auto& p : root->contactPairs)
            if (p->inContact)
                deepest = std::min(deepest, p->distance);
        ASSERT_NEAR(deepest, lowest + z, 1e-9) << t;
    }
    EXPECT_GT(checked, 100);
}
