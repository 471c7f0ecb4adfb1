// The normal and friction laws of one contact point against the laws' formulas evaluated by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "contact/force/InteractionLaws.h"

using namespace Mekvora::Contact::Model;

namespace {

// Body A at rest at the origin, body B moving along -z; the normal (0,0,1) points from A to B, so the pair
// approaches at `rate` and penetrates by `depth`.
struct PointFixture {
    BodyMotion a;
    BodyMotion b;
    ContactPointData contact;
    ContactPointOutput out;

    // The sign convention starts here: a positive depth gives a negative distance and puts p2
    // below p1 along the normal. Depth 0.01 yields p2.z = -0.01 and distance = -0.01. Neither body
    // has an angular velocity set, so the lever arm to B's origin at z = 1 adds nothing to the
    // rate.
    PointFixture(double depth, double rate)
    {
        contact.normal = {0, 0, 1};
        contact.p1 = {0.2, 0.1, 0.0};
        contact.p2 = {0.2, 0.1, -depth};
        contact.distance = -depth;
        b.placement.origin = {0, 0, 1};
        b.velocity = {0, 0, -rate};
    }
    // The law writes its result through these inputs into this fixture's `out`, which is read
    // afterwards, so the fixture has to outlive the law built from them.
    PointInputs Inputs() { return {a, b, contact, out}; }
};

struct NormalCase {
    const char* name;
    double depth;
    double rate;
    // True clips a pulling force to zero, false lets it through as adhesion.
    bool noSticking;
    std::optional<double> force;  // no value expected when empty
};

// `record` is cast without a check, so its type must match `kind`; every kind not named in the
// switch is read as UserDefined::Data. Returns the normal component, which after a refusal is only
// the stale 7.
double Evaluate(int kind, const void* record, const NormalCase& c, bool& ok)
{
    PointFixture f(c.depth, c.rate);
    f.out.normalForce = {7, 7, 7};  // stale
    switch (kind) {
    case kKelvinVoigt:
        ok = KelvinVoigt(*static_cast<const KelvinVoigt::Data*>(record), f.Inputs(), c.noSticking).Evaluate();
        break;
    case kExtendedHertz:
        ok = ExtendedHertz(*static_cast<const ExtendedHertz::Data*>(record), f.Inputs(), c.noSticking).Evaluate();
        break;
    case kRubberLike:
        ok = RubberLike(*static_cast<const RubberLike::Data*>(record), f.Inputs(), c.noSticking).Evaluate();
        break;
    default: ok = UserDefined(*static_cast<const UserDefined::Data*>(record), f.Inputs(), c.noSticking).Evaluate();
    }
    // Shows both outcomes through one tangential component: success must overwrite the stale 7
    // with 0, while a refusal must leave the output untouched.
    EXPECT_DOUBLE_EQ(f.out.normalForce.x, ok ? 0.0 : 7.0) << c.name;
    return f.out.normalForce.z;
}

void Check(int kind, const void* record, const NormalCase& c)
{
    bool ok = false;
    const double force = Evaluate(kind, record, c, ok);
    // The assertion leaves only this function, so the caller's loop goes on to its next case. It
    // also keeps an empty `c.force` from being dereferenced below.
    ASSERT_EQ(ok, c.force.has_value()) << c.name;
    if (ok) {
        // The tolerance is relative above 1 N and absolute below, so an expected force of 0 can
        // still be compared.
        EXPECT_NEAR(force, *c.force, 1e-9 * std::max(1.0, std::abs(*c.force))) << c.name;
    }
}

}  // namespace

TEST(InteractionLawsTest, KelvinVoigtWithAndWithoutLimit)
{
    const KelvinVoigt::Data free{1000, 10};
    const KelvinVoigt::Data limited{1000, 10, 0.02};
    // With k = 1000 and c = 10 the first case is 10 + 1 = 11. Separating at 100 gives 10 - 1000 =
    // -990, which survives only when adhesion is allowed.
    const NormalCase cases[] = {
        {"k·δ + c·δ'", 0.01, 0.1, true, 11.0},
        {"separating, clipped", 0.01, -100.0, true, 0.0},
        {"separating, adhesive", 0.01, -100.0, false, 10.0 - 1000.0},
    };
    for (const NormalCase& c : cases)
        Check(kKelvinVoigt, &free, c);
    // At half of d0 = 0.02 the unlimited 11 becomes 22. The refusal includes equality: a depth of
    // exactly 0.02 already has no value.
    const NormalCase limitCases[] = {
        {"d0 twice δ doubles both parts", 0.01, 0.1, true, 22.0},
        {"at d0 no value", 0.02, 0.1, true, std::nullopt},
        {"beyond d0 no value", 0.03, 0.1, true, std::nullopt},
    };
    for (const NormalCase& c : limitCases)
        Check(kKelvinVoigt, &limited, c);
}

TEST(InteractionLawsTest, ExtendedHertzViscousPartHasADeadBand)
{
    const ExtendedHertz::Data d{2e6, 300, 1.5, 1.0, 0.25};
    const double depth = 1e-3;
    // About 63.2 N, the part of the force that stays when the rate lies inside the dead band.
    const double elastic = 2e6 * std::pow(depth, 1.5);
    // The band cases can tell a missing dead band: at 0.9e-8 the viscous part would be 300 ·
    // 0.9e-8 · 0.178 ≈ 4.8e-7, well above the tolerance of about 6.3e-8. The adhesive case comes
    // to 63.2 - 213.4 ≈ -150.2.
    const NormalCase cases[] = {
        {"rate inside the band", depth, 0.9e-8, true, elastic},
        {"negative rate inside the band", depth, -0.9e-8, false, elastic},
        {"approaching", depth, 0.5, true, elastic + 300 * 0.5 * std::pow(depth, 0.25)},
        {"separating, adhesive", depth, -4.0, false, elastic - 300 * 4.0 * std::pow(depth, 0.25)},
        {"separating, clipped", depth, -4.0, true, 0.0},
    };
    for (const NormalCase& c : cases)
        Check(kExtendedHertz, &d, c);
}

TEST(InteractionLawsTest, RubberLikeHasNoValueAtTheLayerThickness)
{
    const RubberLike::Data d{1e5, 50, 0.004, 1.0, 0.25};
    const double depth = 0.001;
    // The layer factor h / (h - δ) = 4/3 raises 100 N to about 133.3 N. It applies to the elastic
    // part only; the viscous part in the cases below is added unscaled.
    const double elastic = 0.004 / 0.003 * (depth * 1e5);
    const NormalCase cases[] = {
        {"inside the layer", depth, 0.2, true, elastic + 50 * 0.2 * std::pow(depth, 0.25)},
        {"at h", 0.004, 0.0, true, std::nullopt},
        {"beyond h", 0.005, 0.0, true, std::nullopt},
    };
    for (const NormalCase& c : cases)
        Check(kRubberLike, &d, c);
    bool ok = false;
    // Calls Evaluate directly because only a lower bound is checked, so the 0.0 in the force field
    // is ignored. With 1e-12 of the layer left, the factor is about 4e9 and the force about
    // 1.6e12.
    EXPECT_GT(Evaluate(kRubberLike, &d, {"just below h", 0.004 - 1e-12, 0.0, true, 0.0}, ok), 1e10);
    EXPECT_TRUE(ok);
}

TEST(InteractionLawsTest, UserFunctionsRefuseWhereNoneIsInstalledOrTheyHaveNoValue)
{
    UserDefined::Data none;
    Check(kUserDefined, &none, {"no functions installed", 0.01, 0.1, true, std::nullopt});

    UserDefined::Data d;
    // Gives a value only up to 0.05, so the case at depth 0.06 shows that one function without a
    // value makes the whole law refuse, although damping still has one.
    d.elastic = [](double x) -> std::optional<double> {
        if (x > 0.05)
            return std::nullopt;
        return 2000 * x * x;
    };
    // The rate arrives signed: at 0.01 and -100 this returns -30, which with the elastic 0.2 gives
    // the adhesive -29.8.
    d.damping = [](double x, double v) -> std::optional<double> { return 30 * x * v; };
    Check(kUserDefined, &d, {"both functions", 0.01, 0.5, true, 2000 * 1e-4 + 30 * 0.01 * 0.5});
    Check(kUserDefined, &d, {"elastic function has no value", 0.06, 0.5, true, std::nullopt});
    Check(kUserDefined, &d, {"adhesive", 0.01, -100.0, false, 0.2 - 30.0});
}

TEST(InteractionLawsTest, PointKinematicsTakeTheMidpointAndBothBodiesRotation)
{
    BodyMotion a;
    a.placement.origin = {1, 0, 0};
    a.velocity = {0.1, 0, 0};
    a.angularVelocity = {0, 0, 2};
    BodyMotion b;
    b.placement.origin = {0, 0, 3};
    b.velocity = {0, 0, -1};
    b.angularVelocity = {1, 0, 0};
    ContactPointData cp{{0, 1, 0.5}, {0, 1, 0.3}, {0, 0, 1}, -0.2};
    ContactPointOutput out;
    const Deformation def = ComputePointKinematics({a, b, cp, out});
    // c = (0, 1, 0.4); vA = (0.1,0,0) + (0,0,2)×(-1,1,0.4) = (-1.9, -2, 0);
    // vB = (0,0,-1) + (1,0,0)×(0,1,-2.6) = (0, 2.6, 0);  Δv = (1.9, 4.6, 0).
    EXPECT_DOUBLE_EQ(out.point.z, 0.4);
    EXPECT_NEAR(out.relativeVelocity.x, 1.9, 1e-15);
    EXPECT_NEAR(out.relativeVelocity.y, 4.6, 1e-15);
    EXPECT_NEAR(out.relativeVelocity.z, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(def.depth, 0.2);
    // B descends at 1, but its spin about x lifts the contact point at the same speed, so the
    // approach rate cancels. Leaving out the rotation would give a rate of 1.
    EXPECT_DOUBLE_EQ(def.rate, 0.0);
}

TEST(InteractionLawsTest, CoulombCoefficientAcrossStickAndSlide)
{
    const Coulomb::Data d{0.4, 0.3, 0.01, 0.02};
    // The stick zone is a smooth step from -vStick to vStick, shifted to pass through zero. For m
    // = 0.005, t = 0.015 / 0.02 = 0.75, the step is 0.84375 and μ = 0.8 · 0.34375 = 0.275. Halfway
    // through the transition, at 0.015, μ is the mean of 0.4 and 0.3.
    const struct {
        double m;
        double mu;
    } cases[] = {{0.0, 0.0},  {0.005, 2 * 0.4 * (3 * 0.5625 - 2 * 0.421875 - 0.5)},
                 {0.01, 0.4}, {0.015, 0.35},
                 {0.02, 0.3}, {0.05, 0.3}};
    for (const auto& c : cases)
        EXPECT_NEAR(Coulomb::Coefficient(d, c.m), c.mu, 1e-14) << "m = " << c.m;
}

TEST(InteractionLawsTest, CoulombWithEqualStickAndSlideSpeedsStaysFinite)
{
    // The transition band is empty: its smooth step would divide 0 by 0.
    const Coulomb::Data d{0.4, 0.3, 0.01, 0.01};
    // With no band between them, the shared speed itself already counts as sliding, so the
    // coefficient jumps from 0.4 just below it to 0.3.
    EXPECT_DOUBLE_EQ(Coulomb::Coefficient(d, 0.01), 0.3);
    EXPECT_DOUBLE_EQ(Coulomb::Coefficient(d, 0.01 + 1e-9), 0.3);
    EXPECT_NEAR(Coulomb::Coefficient(d, 0.01 - 1e-12), 0.4, 1e-9);
}

// Near rest the stick zone's cubic is μ(m) = μs (3x − 4x³) with x = m / (2 vStick): the friction force is
// −|N| μ(m) u / m, about −1.5 μs |N| u / vStick, down to a slip of 1e-8 m/s; at and below it the sliding direction
// is not taken and the point carries no friction.
TEST(InteractionLawsTest, CoulombAtSmallSlipsFollowsTheStickZonesCubic)
{
    const Coulomb::Data d{0.3, 0.3, 0.001, 0.002};
    const Vector3 n{0, 0, 1};
    // Unit length, so `slip` is exactly the tangential speed.
    const Vector3 along{0.6, -0.8, 0};
    const double normal = 3.9;
    // The values straddle the 1e-8 threshold closely and stay below vStick = 1e-3, so the stick
    // cubic is the only branch compared.
    for (const double slip : {0.0, 5e-9, 9.9e-9, 1.01e-8, 2e-8, 1e-6, 1e-4, 5e-4}) {
        ContactPointOutput out;
        // The normal component of -0.2 must be left out of the slip; counted in, it would put
        // every case far into sliding.
        out.relativeVelocity = along * slip + Vector3{0, 0, -0.2};
        out.normalForce = {0, 0, normal};
        out.frictionForce = {9, 9, 9};
        ASSERT_TRUE(Coulomb(d, out, n).Evaluate());
        const double x = slip / (2 * d.vStick);
        const double mu = slip > 1e-8 ? d.muStatic * (3 * x - 4 * x * x * x) : 0.0;
        // Where mu is 0 the tolerance is 0 too, so the stale 9 must be replaced by exactly zero.
        // At slip 5e-4, x = 0.25 and mu = 0.3 · 0.6875 = 0.20625.
        EXPECT_NEAR(out.frictionForce.x, -normal * mu * along.x, 1e-9 * normal * mu) << "slip " << slip;
        EXPECT_NEAR(out.frictionForce.y, -normal * mu * along.y, 1e-9 * normal * mu) << "slip " << slip;
        EXPECT_EQ(out.frictionForce.z, 0.0) << "slip " << slip;
    }
}

TEST(InteractionLawsTest, CoulombForceOpposesTheTangentialSlip)
{
    const Coulomb::Data d{0.4, 0.3, 0.01, 0.02};
    const Vector3 n{0, 0, 1};
    ContactPointOutput out;
    out.relativeVelocity = {0.03, 0.04, -5.0};  // tangential speed 0.05: sliding
    out.normalForce = {0, 0, 100};
    ASSERT_TRUE(Coulomb(d, out, n).Evaluate());
    // Sliding friction is 0.3 · 100 = 30, split 0.6 to 0.8 along the slip (0.03, 0.04).
    EXPECT_NEAR(out.frictionForce.x, -30 * 0.6, 1e-12);
    EXPECT_NEAR(out.frictionForce.y, -30 * 0.8, 1e-12);
    EXPECT_NEAR(out.frictionForce.z, 0.0, 1e-12);

    // A purely normal approach has no sliding direction; the law must still succeed and overwrite
    // the old force with zeros.
    out.relativeVelocity = {0, 0, -5.0};
    out.frictionForce = {9, 9, 9};
    ASSERT_TRUE(Coulomb(d, out, n).Evaluate());
    EXPECT_EQ(out.frictionForce, (Vector3{0, 0, 0}));

    out.frictionForce = {9, 9, 9};
    ASSERT_TRUE(NoFriction(NoFriction::Data{}, out).Evaluate());
    EXPECT_EQ(out.frictionForce, (Vector3{0, 0, 0}));
}

namespace {
// `brush` works on the other members by reference, so they must be declared before it, and tests
// may change `data` and `out` after construction. A copied fixture's brush would still refer to
// the original's members.
struct BrushFixture {
    Brush::Data data{0.5, 1.3, 1000, 0};
    Vector3 n{0, 0, 1};
    CoordinateFrame placementA;
    ContactPointOutput out;
    Brush brush{data, out, n, placementA};

    BrushFixture()
    {
        // Body A turned a quarter about z and moved, so local and global anchors differ.
        placementA.origin = {1, 2, 0};
        placementA.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
        out.normalForce = {0, 0, 10};
        out.point = {0.5, 0.5, 0};
    }
};
}  // namespace

TEST(InteractionLawsTest, BrushWithoutAnchorWritesZeroFriction)
{
    BrushFixture f;
    f.out.frictionForce = {3, 4, 0};  // left from before a reset
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_EQ(f.out.frictionForce, (Vector3{0, 0, 0}));
    EXPECT_EQ(f.brush.unsaturated, (Vector3{0, 0, 0}));
}

TEST(InteractionLawsTest, BrushLimitsAtStaticThenSlidingFrictionAndSlidesTheAnchor)
{
    BrushFixture f;
    f.brush.Step(true);  // the anchor is set at the contact point
    ASSERT_EQ(f.brush.state, Brush::kSticking);
    EXPECT_NEAR(f.placementA.toGlobal(f.brush.anchor).x, 0.5, 1e-15);
    EXPECT_NEAR(f.placementA.toGlobal(f.brush.anchor).y, 0.5, 1e-15);

    // Small slip: the bristle force k·s stays below the static limit 1.3 · 0.5 · 10 = 6.5.
    f.out.point = {0.5 + 0.003, 0.5, 0};
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -3.0, 1e-12);
    EXPECT_NEAR(f.brush.limit, 6.5, 1e-12);
    // A step below the limit leaves the anchor in place, which is why the next slip is again
    // measured from 0.5.
    f.brush.Step(true);
    EXPECT_EQ(f.brush.state, Brush::kSticking);

    // Slip of 0.01 m: G = 10 N, held at the static limit.
    f.out.point = {0.5 + 0.01, 0.5, 0};
    // Evaluate caps the force but does not change the state; the static limit holds until Step
    // turns sticking into sliding.
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -6.5, 1e-12);
    EXPECT_NEAR(f.brush.unsaturated.x, -10.0, 1e-12);
    f.brush.Step(true);
    ASSERT_EQ(f.brush.state, Brush::kSliding);
    // The anchor moved by (g − L)/k = (10 − 6.5)/1000 towards the contact point.
    const Vector3 anchor = f.placementA.toGlobal(f.brush.anchor);
    EXPECT_NEAR(anchor.x, 0.5 + 0.0035, 1e-12);
    EXPECT_NEAR(anchor.y, 0.5, 1e-12);

    // Sliding: the limit is mu·|N| = 5.
    f.out.point = {0.5 + 0.02, 0.5, 0};
    // From the moved anchor the slip is 0.02 - 0.0035 = 0.0165, a bristle force of 16.5 that is
    // cut to 5.
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.brush.limit, 5.0, 1e-12);
    EXPECT_NEAR(f.out.frictionForce.x, -5.0, 1e-12);

    f.brush.Step(false);
    EXPECT_EQ(f.brush.state, Brush::kNoAnchor);
    // Sets the state by hand so that Reset is tested apart from Step(false), which has just
    // dropped the anchor.
    f.brush.state = Brush::kSticking;
    f.brush.Reset();
    EXPECT_EQ(f.brush.state, Brush::kNoAnchor);
}

TEST(InteractionLawsTest, BrushWithoutStiffnessKeepsItsAnchorFinite)
{
    BrushFixture f;
    // With no stiffness, the damping alone gives 1e4 · 1 N, far above the limit of 6.5, so Step
    // goes to sliding. The anchor shift (g - L)/k would then divide by zero, and a non-finite
    // anchor would spoil later evaluations.
    f.data.bristleStiffness = 0;
    f.data.bristleDamping = 1e4;
    f.brush.Step(true);
    f.out.relativeVelocity = {1, 0, 0};
    ASSERT_TRUE(f.brush.Evaluate());
    f.brush.Step(true);
    EXPECT_EQ(f.brush.state, Brush::kSliding);
    EXPECT_TRUE(std::isfinite(f.brush.anchor.x) && std::isfinite(f.brush.anchor.y));
    ASSERT_TRUE(f.brush.Evaluate());
    EXPECT_NEAR(f.out.frictionForce.x, -5.0, 1e-12);
}
