// A kernel box's bottom face lying over the top of an analytic floor box of exponent 0.5 (2 x 2 x 0.2 m, its top at
// z = 0): the top z = c ((1 - (x/a)^4 - (y/b)^4)^(1/4) - 1) with a = b = 1, c = 0.1 is convex and falls away from
// its middle ever faster towards the floor's edges. Each part of the face bears in proportion to its depth below
// that top straight under it, and the pairs of the face's patch together stand for one contact's force at the mean
// of the parts' depths weighted by what they bear, where they bear it together. The expected values come from the
// closed form of the top integrated over the face by the midpoint rule.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "TopologyPairTreeFixture.h"
#include "base/CalcSettings.h"

using namespace TopologyPairTests;

namespace {

constexpr double kA = 1, kC = 0.1;

// The floor's top over (x, y).
// The power 2 / e of the floor's super-ellipsoid exponent e.
double topPower = 4;

// The floor's top over (x, y); not a number off the floor.
double TopOver(double x, double y)
{
    const double p = topPower;
    return kC * (std::pow(1 - std::pow(std::abs(x) / kA, p) - std::pow(std::abs(y) / kA, p), 1 / p) - 1);
}

// A kernel box of half-width w and half-height h about its centre, placed at (x0, y0, z0), turned by `turn`
// about the vertical after being tipped by `tilt` about its own y axis.
struct Pose {
    double x0 = 0, y0 = 0, turn = 0, tilt = 0;
    double w = 0.2, h = 0.05;

    Matrix3 Axes() const
    {
        const double c = std::cos(turn), s = std::sin(turn), ct = std::cos(tilt), st = std::sin(tilt);
        return Matrix3{{c * ct, -s, c * st, s * ct, c, s * st, -st, 0, ct}};
    }
    // The point (u, v) of the bottom face, for the box's centre at height z0.
    Vector3 At(double u, double v, double z0) const
    {
        const Matrix3 r = Axes();
        const Vector3 local{u, v, -h};
        return Vector3{x0 + r.element(0, 0) * u + r.element(0, 1) * v + r.element(0, 2) * -h,
                       y0 + r.element(1, 0) * u + r.element(1, 1) * v + r.element(1, 2) * -h,
                       z0 + r.element(2, 0) * local.x + r.element(2, 1) * local.y + r.element(2, 2) * local.z};
    }
};

// What the face bears: the depth the force law sees (the parts' mean of their depths weighted by what they bear)
// and the point where the force stands (each part weighted by its depth times what it bears).
struct Borne {
    double depth = 0;
    Vector3 point;
};

// By the midpoint rule on n x n squares of the face's coordinates (u, v) over [u0, u1] x [v0, v1].
Borne Integral(const Pose& pose, double z0, int n, double u0, double u1, double v0, double v1)
{
    double weight = 0, squares = 0;
    Vector3 moment;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double u = u0 + (u1 - u0) * (i + 0.5) / n, v = v0 + (v1 - v0) * (j + 0.5) / n;
            const Vector3 p = pose.At(u, v, z0);
            const double d = std::min(0.0, p.z - TopOver(p.x, p.y));
            weight += d;
            squares += d * d;
            moment = moment + p * (d * d);
        }
    return {squares / weight, moment * (1 / squares)};
}

Borne Integral(const Pose& pose, double z0, int n = 1000)
{
    return Integral(pose, z0, n, -pose.w, pose.w, -pose.w, pose.w);
}

// The same over the part of the face that bears, found where the face stands below the top on a grid of find x find
// and two of its squares round that, by the midpoint rule on n x n squares of that part; `part` is its share of the
// face.
Borne HeldPart(const Pose& pose, double z0, int find, int n, double& part)
{
    const double cell = 2 * pose.w / find;
    double u0 = pose.w, u1 = -pose.w, v0 = pose.w, v1 = -pose.w;
    for (int i = 0; i <= find; ++i)
        for (int j = 0; j <= find; ++j) {
            const double x = -pose.w + cell * i, y = -pose.w + cell * j;
            const Vector3 p = pose.At(x, y, z0);
            if (p.z < TopOver(p.x, p.y)) {
                u0 = std::min(u0, x);
                u1 = std::max(u1, x);
                v0 = std::min(v0, y);
                v1 = std::max(v1, y);
            }
        }
    u0 = std::max(-pose.w, u0 - 2 * cell);
    u1 = std::min(pose.w, u1 + 2 * cell);
    v0 = std::max(-pose.w, v0 - 2 * cell);
    v1 = std::min(pose.w, v1 + 2 * cell);
    part = (u1 - u0) * (v1 - v0) / (4 * pose.w * pose.w);
    return Integral(pose, z0, n, u0, u1, v0, v1);
}

// The height of the box's centre at which the face's deepest point lies `depth` below the top (the least over a
// grid of n x n of the face's depth below the top).
double CentreHeightFor(const Pose& pose, double depth, int n = 800)
{
    double least = 1;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const Vector3 p = pose.At(-pose.w + 2 * pose.w * i / n, -pose.w + 2 * pose.w * j / n, 0);
            least = std::min(least, p.z - TopOver(p.x, p.y));
        }
    return -depth - least;
}

// The same, as the patch's pairs give it: their shares times their depths, and the point where they stand.
Borne OfPairs(const std::vector<const GeometryPair::ContactPair*>& pairs, double& shares)
{
    Borne out;
    shares = 0;
    for (const auto* p : pairs) {
        shares += p->forceShare;
        out.depth += p->forceShare * p->distance;
        out.point = out.point + p->firstPoint * (p->forceShare * p->distance);
    }
    out.point = out.point * (1 / out.depth);
    return out;
}

class RoundedTop : public KernelTrees {
protected:
    void SetUp() override
    {
        KernelTrees::SetUp();
        saved = calcSettings().superellipsoid_parameter;
        calcSettings().superellipsoid_parameter = Exponent();
        topPower = 2 / Exponent();
        floor = AnalyticFloorBox(Exponent());
    }
    void TearDown() override
    {
        calcSettings().superellipsoid_parameter = saved;
        topPower = 4;
        KernelTrees::TearDown();
    }
    // A box of the pose over the floor, lowered onto it until its centre stands at z0.
    std::shared_ptr<BodyDiscreteElement> Lowered(const Pose& pose, double z0)
    {
        box = Box({-pose.w, -pose.w, -pose.h}, {2 * pose.w, 2 * pose.w, 2 * pose.h});
        auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, floor));
        if (root)
            LowerTo(*root, *box, pose.Axes(), {pose.x0, pose.y0, z0});
        return root;
    }

    // The box carried through a sweep of poses: lowered to the first with its centre at z0 (its tree in `root`,
    // its body in `carried`), then placed at each next one, the tree kept.
    void Carry(std::shared_ptr<BodyDiscreteElement>& root, std::shared_ptr<Topology::ContactRGKBody>& carried,
               const Pose& pose, double z0)
    {
        if (!root) {
            root = Lowered(pose, z0);
            carried = box;
        } else {
            PlaceAndEvaluate(*root, *carried, pose.Axes(), {pose.x0, pose.y0, z0});
        }
    }

    virtual double Exponent() const { return 0.5; }

    double saved = 0.5;
    std::shared_ptr<Topology::SuperEllipsoid> floor;
    std::shared_ptr<Topology::ContactRGKBody> box;
};

}  // namespace

// Level, tipped a little either way, and turned, over the middle of the top and over its part rounding towards the
// edge, the face's deepest point 0.1 mm below the top: the pairs bear at the integral's depth and point. The
// patch measured the corners from the top's tangent plane under the face's centre, which stands above the top
// falling away under the face: at x0 = 0.5 it bore 1.33 mm deep where the face bears 64 um, and over the rounding
// 3 to 6.4 mm, the force of a press ten to sixty times deeper.
TEST_F(RoundedTop, AFaceOverTheTopBearsAtItsDepthBelowTheTopItself)
{
    struct Case {
        Pose pose;
        double depthPart, off;
    };
    const Case cases[] = {
        {{0.0, 0, 0, 0}, 3e-3, 5e-4},        {{0.3, 0, 0, 0}, 3e-3, 5e-4},     {{0.5, 0, 0, 0}, 3e-3, 5e-4},
        {{0.5, 0, 0, 2e-3}, 3e-3, 5e-4},     {{0.5, 0, 0, -4e-3}, 3e-3, 5e-4}, {{0.65, 0, 0, 0}, 3e-3, 5e-4},
        {{0.75, 0, 0, 0}, 3e-3, 5e-4},       {{0.75, 0, 0, 0.02}, 3e-3, 5e-4}, {{0.55, 0.1, 0.3, 0}, 3e-3, 5e-4},
        {{0.6, 0.3, 0.5, 5e-3}, 3e-3, 5e-4},
    };
    for (const Case& c : cases) {
        const Pose& pose = c.pose;
        SCOPED_TRACE(testing::Message() << pose.x0 << " " << pose.y0 << " " << pose.turn << " " << pose.tilt);
        const double z0 = CentreHeightFor(pose, 1e-4);
        const auto root = Lowered(pose, z0);
        ASSERT_TRUE(root);
        const auto pairs = InContact(*root);
        ASSERT_FALSE(pairs.empty());
        double shares = 0;
        const Borne held = OfPairs(pairs, shares);
        const Borne whole = Integral(pose, z0);
        EXPECT_NEAR(shares, 1, 1e-12);
        // The force of a 1e5 N/m contact, and where it stands.
        EXPECT_NEAR(1e5 * held.depth, 1e5 * whole.depth, c.depthPart * 1e5 * -whole.depth);
        EXPECT_NEAR(length(held.point - whole.point), 0, c.off);
        for (const auto* p : pairs) {
            EXPECT_LT(p->distance, 0.0);
            EXPECT_GE(p->distance, -1e-4 - 1e-9);
        }
    }
}

// A box of 4 cm slid level from the top's middle towards its edge in steps of 1 mm, tipped by 2 mrad and slid so,
// turned and slid off the middle line, and tipped in steps of 0.02 mrad 5 cm off the middle; a box of 0.4 m slid
// from the middle in steps of 0.25 mm: the face's deepest point 0.1 mm below the top at every pose. Where the top
// under a face falls from the tangent plane under its centre by less than a ten-thousandth of that depth the plane
// bears it, from a hundredth on the depths below the top itself, and between the two share the force. From step to
// step the force and its point change as the integral's do, within 1 % of the force and 0.5 mm: the force does not
// jump where one rule hands over to the other (switched at once, it jumped by a quarter of itself).
TEST_F(RoundedTop, TheForceChangesSmoothlyWhereThePlaneHandsOverToTheTop)
{
    struct Sweep {
        Pose from;
        double dx, dtilt;
        int steps;
    };
    const Sweep sweeps[] = {
        {{0, 0, 0, 0, 0.02, 0.01}, 1e-3, 0, 150},
        {{0, 0, 0, 2e-3, 0.02, 0.01}, 1e-3, 0, 150},
        {{0, 0.05, 0.3, 0, 0.02, 0.01}, 1e-3, 0, 150},
        {{0.05, 0, 0, -5e-3, 0.02, 0.01}, 0, 2e-5, 500},
        {{0, 0, 0, 0}, 2.5e-4, 0, 80},
    };
    for (const Sweep& sweep : sweeps) {
        Pose pose = sweep.from;
        std::shared_ptr<BodyDiscreteElement> root;
        std::shared_ptr<Topology::ContactRGKBody> carried;
        Borne lastHeld, lastWhole;
        for (int k = 0; k <= sweep.steps; ++k) {
            pose.x0 = sweep.from.x0 + sweep.dx * k;
            pose.tilt = sweep.from.tilt + sweep.dtilt * k;
            SCOPED_TRACE(testing::Message() << pose.x0 << " " << pose.y0 << " " << pose.turn << " " << pose.tilt);
            const double z0 = CentreHeightFor(pose, 1e-4, 100);
            Carry(root, carried, pose, z0);
            ASSERT_TRUE(root);
            const auto pairs = InContact(*root);
            ASSERT_FALSE(pairs.empty());
            double shares = 0;
            const Borne held = OfPairs(pairs, shares);
            const Borne whole = Integral(pose, z0, 250);
            EXPECT_NEAR(shares, 1, 1e-12);
            if (k > 0) {
                EXPECT_NEAR(held.depth - lastHeld.depth, whole.depth - lastWhole.depth, 1e-2 * -whole.depth);
                EXPECT_NEAR(length((held.point - lastHeld.point) - (whole.point - lastWhole.point)), 0, 5e-4);
            }
            lastHeld = held;
            lastWhole = whole;
        }
        // Slid past the hand-over, the top bears alone.
        if (sweep.dx > 0) {
            EXPECT_NEAR(lastHeld.depth, lastWhole.depth, 3e-3 * -lastWhole.depth);
        }
    }
}

// Its deepest point only 5 um or 2 um below the top, a face bears over a strip 1 to 2 mm wide along its edge, or
// over a wedge at one corner of a face turned about the vertical: a handful of points of an even sampling of the
// face would stand for the strip, at the depths of a few of them. The strip bears at the depth and the point that
// the integral over it gives.
TEST_F(RoundedTop, AThinHeldStripBearsAtItsOwnDepth)
{
    for (const auto& [pose, depth] :
         {std::pair{Pose{0.5, 0, 0, 0}, 5e-6}, std::pair{Pose{0.5, 0, 0, 0}, 2e-6},
          std::pair{Pose{0.6, 0, 0, 0.01}, 5e-6}, std::pair{Pose{0.55, 0.1, 0.3, 0}, 5e-6}}) {
        SCOPED_TRACE(testing::Message() << pose.x0 << " " << pose.tilt << " " << depth);
        const double z0 = CentreHeightFor(pose, depth);
        const auto root = Lowered(pose, z0);
        ASSERT_TRUE(root);
        const auto pairs = InContact(*root);
        ASSERT_FALSE(pairs.empty());
        double shares = 0;
        const Borne held = OfPairs(pairs, shares);
        double part = 0;
        const Borne whole = HeldPart(pose, z0, 800, 1000, part);
        // A strip, or a wedge: a small part of the face.
        EXPECT_LT(part, 0.1);
        EXPECT_NEAR(shares, 1, 1e-12);
        EXPECT_NEAR(held.depth, whole.depth, 3e-3 * -whole.depth);
        EXPECT_NEAR(length(held.point - whole.point), 0, 2e-4);
    }
}

class SharpRim : public RoundedTop {
protected:
    double Exponent() const override { return 0.02; }
};

// A box of 0.4 m over a nearly sharp floor box (exponent 0.02: its top flat to 1e-30 within 0.5 m of its middle
// and rounded within a few millimetres of its edge), tipped by 5, 20 and 50 mrad, its low edge 1 cm past the
// floor's rim and slid inward in steps of 1 mm to 4 cm inside it, its deepest point 0.1 mm below the top at every
// pose: the face bears where the top rounds under it, at the depth and the point that the integral over it gives,
// and from step to step its force changes as the integral's does. Over the rim it bore on its two low corners,
// measured from the flat top, three to seven times as deep; past the rim, on the few points of an even sampling
// that lay in the strip held, its force jumping from step to step between half and one and a quarter times itself.
TEST_F(SharpRim, AFaceTippedOverTheRimBearsByTheTopsRounding)
{
    for (const double tilt : {0.005, 0.02, 0.05}) {
        Pose pose{0, 0, 0, tilt};
        std::shared_ptr<BodyDiscreteElement> root;
        std::shared_ptr<Topology::ContactRGKBody> carried;
        Borne lastHeld, lastWhole;
        for (int k = 0; k <= 50; ++k) {
            const double low = 1.01 - 1e-3 * k;
            pose.x0 = low - pose.w * std::cos(tilt) + pose.h * std::sin(tilt);
            SCOPED_TRACE(testing::Message() << tilt << " " << low);
            const double z0 = CentreHeightFor(pose, 1e-4, 200);
            Carry(root, carried, pose, z0);
            ASSERT_TRUE(root);
            const auto pairs = InContact(*root);
            ASSERT_FALSE(pairs.empty());
            double shares = 0, part = 0;
            const Borne held = OfPairs(pairs, shares);
            const Borne whole = HeldPart(pose, z0, 400, 400, part);
            EXPECT_NEAR(shares, 1, 1e-12);
            EXPECT_NEAR(held.depth, whole.depth, 5e-3 * -whole.depth);
            EXPECT_NEAR(length(held.point - whole.point), 0, 5e-4);
            if (k > 0) {
                EXPECT_NEAR(held.depth - lastHeld.depth, whole.depth - lastWhole.depth, 5e-3 * -whole.depth);
            }
            lastHeld = held;
            lastWhole = whole;
        }
    }
}

// The bearing below the top is taken once for each pose of the face over the box (every evaluation measures the face
// twice at one pose) and kept only while the face, the floor and the top's axis stand exactly as they did. A box
// carried over the rim from pose to pose in steps of 2 mm, tipped by 5, 20 and 50 mrad and turned about the vertical
// by 0 and 0.3 rad, bears at every pose as a box placed there afresh does. Carried on at once to a far pose, over the
// floor's opposite rim (turned by a half turn about the vertical: by the floor's symmetry it bears at the same depth,
// its point turned by the half turn), and left standing while the floor is moved under it by 2 mm (it then bears as a
// fresh box 2 mm further in over the floor left in place does, at that depth, its point moved with the floor), it
// bears as the new pose gives, not as the last did.
TEST_F(SharpRim, AFaceCarriedFromPoseToPoseBearsAsOnePlacedThereAfresh)
{
    const auto borne = [](const std::shared_ptr<BodyDiscreteElement>& root) {
        const auto pairs = InContact(*root);
        EXPECT_FALSE(pairs.empty());
        double shares = 0;
        const Borne held = pairs.empty() ? Borne{} : OfPairs(pairs, shares);
        EXPECT_NEAR(shares, pairs.empty() ? 0 : 1, 1e-12);
        return held;
    };
    const auto expectSame = [](const Borne& carried, const Borne& fresh, const Vector3& moved) {
        EXPECT_NEAR(carried.depth, fresh.depth, 1e-9 * -fresh.depth);
        EXPECT_NEAR(length(carried.point - (fresh.point + moved)), 0, 1e-9);
    };
    for (const double tilt : {0.005, 0.02, 0.05})
        for (const double turn : {0.0, 0.3}) {
            Pose pose{0, 0, turn, tilt};
            std::shared_ptr<BodyDiscreteElement> root;
            std::shared_ptr<Topology::ContactRGKBody> carried;
            double z0 = 0;
            for (int k = 0; k <= 15; ++k) {
                const double low = 1.005 - 2e-3 * k;
                pose.x0 = low - pose.w * std::cos(tilt) + pose.h * std::sin(tilt);
                SCOPED_TRACE(testing::Message() << tilt << " " << turn << " " << low);
                z0 = CentreHeightFor(pose, 1e-4, 200);
                Carry(root, carried, pose, z0);
                ASSERT_TRUE(root);
                const Borne held = borne(root);
                const auto fresh = Lowered(pose, z0);
                ASSERT_TRUE(fresh);
                expectSame(held, borne(fresh), {});
            }
            SCOPED_TRACE(testing::Message() << tilt << " " << turn << " far");
            // Over the opposite rim: the pose turned by a half turn about the vertical.
            const Borne near = borne(root);
            Pose far = pose;
            far.x0 = -pose.x0;
            far.turn = pose.turn + std::numbers::pi;
            PlaceAndEvaluate(*root, *carried, far.Axes(), {far.x0, far.y0, z0});
            const Borne turned = borne(root);
            EXPECT_NEAR(turned.depth, near.depth, 1e-3 * -near.depth);
            EXPECT_NEAR(length(turned.point - Vector3{-near.point.x, -near.point.y, near.point.z}), 0, 1e-5);
            const auto freshFar = Lowered(far, z0);
            ASSERT_TRUE(freshFar);
            expectSame(turned, borne(freshFar), {});
            // Back at the last pose over the rim, then the floor moved 2 mm outwards under the box.
            PlaceAndEvaluate(*root, *carried, pose.Axes(), {pose.x0, pose.y0, z0});
            expectSame(borne(root), near, {});
            const Vector3 shift{2e-3, 0, 0};
            CoordinateFrame frame = floor->Placement();
            const CoordinateFrame kept = frame;
            frame.origin = frame.origin + shift;
            floor->SetPlacement(frame);
            PlaceAndEvaluate(*root, *carried, pose.Axes(), {pose.x0, pose.y0, z0});
            const Borne underMoved = borne(root);
            floor->SetPlacement(kept);
            Pose inward = pose;
            inward.x0 = pose.x0 - shift.x;
            const auto freshInward = Lowered(inward, z0);
            ASSERT_TRUE(freshInward);
            expectSame(underMoved, borne(freshInward), shift);
            EXPECT_GT(std::abs(underMoved.depth - near.depth), 1e-3 * -near.depth);
        }
}
