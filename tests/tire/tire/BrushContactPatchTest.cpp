// The brush contact patch against closed forms: the projection onto the elliptic friction limit (checked
// against GSL's root finder), the patch of one segment (a circle cut by the road), the pressure levels that
// carry a normal force and a rolling moment, and the discrete brush in free rolling, longitudinal slip and
// full sliding.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "tire/tire/BrushContactPatch.h"

namespace {

using namespace Mekvora::Tire;

// x on the friction limit along y = dy |x/dx|^(ky/kx), by bisection-safe Brent between 0 and the ellipse's
// extent along x.
double LimitRootAlongTheCurve(double limit, const Pair& k, const Pair& d)
{
    struct Data {
        double limit;
        Pair k, d;
    } data{limit, k, d};
    gsl_function f{[](double x, void* p) {
                       const auto& s = *static_cast<Data*>(p);
                       const double y = s.d[1] * std::pow(std::abs(x / s.d[0]), s.k[1] / s.k[0]);
                       return (s.k[0] * x) * (s.k[0] * x) + (s.k[1] * y) * (s.k[1] * y) - s.limit * s.limit;
                   },
                   &data};
    const double hi = limit / k[0] * (d[0] > 0 ? 1 : -1);
    gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
    gsl_root_fsolver_set(s, &f, std::min(0.0, hi), std::max(0.0, hi));
    double root = 0;
    for (int i = 0; i < 200; ++i) {
        gsl_root_fsolver_iterate(s);
        root = gsl_root_fsolver_root(s);
        if (gsl_root_test_interval(gsl_root_fsolver_x_lower(s), gsl_root_fsolver_x_upper(s), 1e-15, 1e-13) ==
            GSL_SUCCESS)
            break;
    }
    gsl_root_fsolver_free(s);
    return root;
}

// One segment of radius 0.3 m and width 0.2 m: the patch is a rectangle of constant width.
TireGeometryBase OneSegment()
{
    TireGeometryBase g;
    g.width = 0.2;
    g.freeRadius = 0.3;
    g.seatRadius = 0.2;
    g.segmentCount = 1;
    g.segmentWidth = 0.2;
    g.segmentLateral = {0.0};
    g.segmentRadius = {0.3};
    return g;
}

MekvoraTireParameters BrushParameters()
{
    MekvoraTireParameters p;
    p.longitudinalAreaStiffness = 2e7;
    p.lateralAreaStiffness = 1e7;
    return p;
}

CoordinateFrame Level() { return CoordinateFrame{}; }

Table1D ConstantProfile(double radius)
{
    Table1D t;
    t.xValues = {0.0, 0.1};
    t.yValues = {radius, radius};
    t.pointCount = 2;
    return t;
}

}  // namespace

TEST(BrushContactPatch, ProjectionOntoTheFrictionLimit)
{
    Pair out{};
    // Purely longitudinal or lateral deflections slide to the limit along their axis.
    EXPECT_TRUE(projectOnFrictionLimit(1000, 0.8, {2e5, 1e5}, {-0.01, 5e-9}, out));
    EXPECT_DOUBLE_EQ(out[0], -800 / 2e5);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_TRUE(projectOnFrictionLimit(1000, 0.8, {2e5, 1e5}, {5e-9, 0.02}, out));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], 800 / 1e5);
    // Equal stiffnesses: radially onto the circle of radius N mu / k.
    EXPECT_TRUE(projectOnFrictionLimit(1000, 0.5, {1e5, 1e5}, {0.03, -0.04}, out));
    EXPECT_NEAR(out[0], 0.005 * 0.6, 1e-12);
    EXPECT_NEAR(out[1], -0.005 * 0.8, 1e-12);
    // Random deflections and stiffness ratios: on the ellipse, on the curve, where GSL finds the crossing.
    std::mt19937 random(58);
    std::uniform_real_distribution<double> deflection(-0.05, 0.05), stiffness(5e4, 4e5);
    for (int i = 0; i < 200; ++i) {
        const Pair k{stiffness(random), stiffness(random)};
        Pair d{deflection(random), deflection(random)};
        if (std::abs(d[0]) < 1e-4 || std::abs(d[1]) < 1e-4)
            continue;
        const double limit = 0.9 * 2000;
        if (std::hypot(k[0] * d[0], k[1] * d[1]) <= limit)
            d = {d[0] * 10, d[1] * 10};  // start outside the limit, as the callers do
        ASSERT_TRUE(projectOnFrictionLimit(2000, 0.9, k, d, out)) << i;
        EXPECT_NEAR(std::hypot(k[0] * out[0], k[1] * out[1]), limit, 1e-6 * limit) << i;
        EXPECT_NEAR(out[0], LimitRootAlongTheCurve(limit, k, d), 1e-9) << i;
        EXPECT_NEAR(out[1], d[1] * std::pow(std::abs(out[0] / d[0]), k[1] / k[0]), 1e-9) << i;
    }
}

// A lateral deflection far beyond the limit on a bristle laterally softer than it is longitudinally (ky < kx): the
// residual along the curve climbs steeply from x = 0, and Newton's method from x = dx overshoots the origin. The
// point is still the crossing of the curve with the limit, where GSL finds it, or (0, N mu / ky) where that
// crossing lies within 1e-8 of the origin; a point that kept the lateral deflection would carry many times the
// limit. The first row is a bristle of a loaded wheel standing still on its brake.
TEST(BrushContactPatch, ProjectionOfALateralDeflectionFarBeyondTheLimit)
{
    const struct {
        double load, mu;
        Pair k, d;
    } cases[] = {
        {0.509489, 1.1, {4370.37, 1092.59}, {0.000759586, 0.0616545}},
        {1.69975, 1.1, {4860.13, 1215.03}, {-0.00194586, 0.184879}},
        {1000, 1.0, {4e5, 1e5}, {0.002, -0.5}},
        {1000, 1.0, {4e5, 1e5}, {-0.01, 0.3}},
        {200, 0.9, {8e5, 1e5}, {0.001, 0.2}},
        {50, 0.8, {3e5, 1e5}, {-0.0005, -0.05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d[1]);
        const double limit = c.load * c.mu;
        Pair out{};
        EXPECT_TRUE(projectOnFrictionLimit(c.load, c.mu, c.k, c.d, out));
        EXPECT_NEAR(std::hypot(c.k[0] * out[0], c.k[1] * out[1]), limit, 1e-6 * limit);
        const double root = LimitRootAlongTheCurve(limit, c.k, c.d);
        if (std::abs(root) > 1e-8) {
            EXPECT_NEAR(out[0], root, 1e-9);
            EXPECT_NEAR(out[1], c.d[1] * std::pow(std::abs(root / c.d[0]), c.k[1] / c.k[0]), 1e-9);
        } else {
            EXPECT_EQ(out[0], 0.0);
            EXPECT_NEAR(out[1], std::copysign(limit / c.k[1], c.d[1]), 1e-15);
        }
    }
}

// The friction limit's test decides as hypot does: random forces against limits far off and a few ulps or a
// hair beyond 1e-10 from hypot's value, zeros, negative, NaN and infinite parts, and tiny and huge magnitudes.
TEST(BrushContactPatch, TheFrictionLimitsTestDecidesAsHypot)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> part(-2000, 2000), scale(-300, 300);
    std::vector<std::array<double, 3>> cases;
    for (int k = 0; k < 20000; ++k) {
        const double x = part(random), y = part(random), h = std::hypot(x, y);
        cases.push_back({x, y, h * (1 + 1e-3 * scale(random) / 300)});
        double l = h;
        for (int u = 0; u < 4; ++u) {
            cases.push_back({x, y, l});
            l = std::nextafter(l, 0.0);
        }
        l = h;
        for (int u = 0; u < 4; ++u) {
            l = std::nextafter(l, 1e300);
            cases.push_back({x, y, l});
        }
        for (const double band : {1e-10, -1e-10, 0.5e-10, -0.5e-10, 2e-10, -2e-10})
            cases.push_back({x, y, h * (1 + band)});
        const double magnitude = std::pow(10.0, scale(random));
        cases.push_back({x * magnitude, y * magnitude, h * magnitude * (1 + 1e-10 * scale(random) / 300)});
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double x : {0.0, -0.0, 3.0, -4.0, 1e-160, 1e160, 1e-310, nan, inf, -inf})
        for (const double y : {0.0, 4.0, -3.0, 1e-160, 1e160, 1e-310, nan, inf})
            for (const double limit : {0.0, -5.0, 5.0, 1e-150, 1e150, 1e-310, nan, inf, -inf})
                cases.push_back({x, y, limit});
    for (const auto& [x, y, limit] : cases)
        ASSERT_EQ(withinFrictionLimit(x, y, limit), std::hypot(x, y) <= limit) << x << " " << y << " " << limit;
}

TEST(BrushContactPatch, ABristleSticksWithinItsLimitAndSlidesOnIt)
{
    BrushBristle b;
    b.stiffness = {1e4, 1e4};
    b.normalLoad = 100;
    b.mu = 1;
    b.position = {0.1, 0};
    b.trialStick = {0.105, 0};
    b.deflection = {0.005, 0};
    b.update_friction();
    EXPECT_EQ(b.state, 1);
    EXPECT_DOUBLE_EQ(b.force[0], 50);
    EXPECT_EQ(b.stick, b.trialStick);
    b.deflection = {0.03, -0.04};  // 500 N elastic, limit 100 N
    b.update_friction();
    EXPECT_EQ(b.state, 2);
    EXPECT_NEAR(b.force[0], 60, 1e-9);
    EXPECT_NEAR(b.force[1], -80, 1e-9);
    EXPECT_NEAR(b.stick[0], 0.1 + 0.006, 1e-12);
    EXPECT_NEAR(b.stick[1], -0.008, 1e-12);
}

TEST(BrushContactPatch, ThePatchOfOneSegmentIsTheChordOfItsCircle)
{
    const TireGeometryBase g = OneSegment();
    const MekvoraTireParameters p = BrushParameters();
    BrushContactPatch patch(&g, &p);
    EXPECT_EQ(patch.bristles.size(), 40u);
    EXPECT_FALSE(patch.build_patch(0, 0.31, 0));  // above the road
    EXPECT_EQ(patch.halfLength, 0.0);
    ASSERT_TRUE(patch.build_patch(0, 0.29, 0));
    const double half = std::sqrt(0.09 - 0.29 * 0.29);
    EXPECT_NEAR(patch.halfLength, half, 1e-15);
    EXPECT_EQ(patch.widthTable.xValues, (std::vector<double>{0.0, half}));
    EXPECT_EQ(patch.widthTable.yValues, (std::vector<double>{0.2, 0.2}));
    // Cambered by 0.2 rad the segment's plane meets the road at R / cos gamma; the width grows by 1 / cos gamma.
    ASSERT_TRUE(patch.build_patch(0, 0.29, 0.2));
    const double g2 = 0.29 / std::cos(0.2);
    EXPECT_NEAR(patch.halfLength, std::sqrt(0.09 - g2 * g2), 1e-15);
    EXPECT_NEAR(patch.widthTable.yValues[0], 0.2 / std::cos(0.2), 1e-15);
}

TEST(BrushContactPatch, PressureCarriesTheNormalForceAndTheRollingMoment)
{
    const TireGeometryBase g = OneSegment();
    const MekvoraTireParameters p = BrushParameters();
    BrushContactPatch patch(&g, &p);
    ASSERT_TRUE(patch.build_patch(0, 0.29, 0));
    const double a = patch.halfLength;
    // A trapezoid over a constant width: sum of bristle loads = Fn, first moment = -M.
    for (const double moment : {0.0, 15.0, -15.0}) {
        patch.split_adhesion(4000, moment);
        patch.build_pressure();
        double load = 0, first = 0;
        for (const BrushBristle& b : patch.bristles) {
            load += b.normalLoad;
            first += b.normalLoad * b.center;
        }
        EXPECT_NEAR(load, 4000, 1e-9) << moment;
        EXPECT_NEAR(first, -moment, 2e-3 * 15) << moment;
        EXPECT_NEAR(patch.totalArea, 0.2 * 2 * a, 1e-14);
        EXPECT_NEAR(patch.flatHalfLength, 0.85 * a, 1e-15);
    }
    EXPECT_DOUBLE_EQ(patch.bristles[0].length, 2 * a / 40);
    EXPECT_DOUBLE_EQ(patch.bristles[0].stiffness[0], patch.bristles[0].area * 2e7);
    // More moment than the patch carries: the whole pressure behind the centre (or ahead of it).
    patch.split_adhesion(4000, 1e4);
    EXPECT_GT(patch.rearPressure, 0.0);
    EXPECT_EQ(patch.frontPressure, 0.0);
    patch.split_adhesion(4000, -1e4);
    EXPECT_EQ(patch.rearPressure, 0.0);
    EXPECT_GT(patch.frontPressure, 0.0);
}

TEST(BrushContactPatch, TheBrushFollowsRollingSlipAndSliding)
{
    const TireGeometryBase g = OneSegment();
    MekvoraTireParameters p = BrushParameters();
    const double omega = 10, radius = 0.3;
    auto evaluate = [&](BrushContactPatch& patch, double speed, double mu) {
        patch.set_friction(mu);
        EXPECT_TRUE(patch.build_patch(0, 0.29, 0));
        patch.split_adhesion(4000, 0);
        patch.build_pressure();
        patch.update_geometry(ConstantProfile(radius), {0, omega, 0}, Level(), 0, 0, 0.29);
        patch.update_kinematics({}, {speed, 0, 0}, {0, omega, 0}, Level(), 0);
        patch.evaluate_bristles({}, {speed, 0, 0}, {0, omega, 0}, Level());
    };
    BrushContactPatch patch(&g, &p);
    evaluate(patch, 1.0, 1e6);
    const double a = patch.halfLength, length = 2 * a / 40;
    EXPECT_NEAR(patch.bristleTime, 2 * std::asin(a / radius) / (omega * 40), 1e-15);
    // Rolling forwards the bristles run from the front; at the speed that carries one bristle length per
    // bristle time every bristle sits on its base: no force.
    const double rolling = length / patch.bristleTime;
    evaluate(patch, rolling, 1e6);
    EXPECT_NEAR(patch.force[0], 0.0, 1e-6);
    EXPECT_NEAR(patch.bristles.front().center, a - length / 2, 1e-15);
    // Driven 5 % faster: bristle k (from the front) is deflected back by (k + 1/2) 0.05 length; all stick, so
    // Fx = -kx (0.05 length) N² / 2 with kx the bristle stiffness.
    evaluate(patch, 1.05 * rolling, 1e6);
    const double kx = 0.2 * length * 2e7;
    EXPECT_NEAR(patch.force[0], -kx * 0.05 * length * 40 * 40 / 2, 1e-6 * kx * length);
    EXPECT_NEAR(patch.force[1], 0.0, 1e-9);
    for (const BrushBristle& b : patch.bristles)
        EXPECT_EQ(b.state, 1);
    // With little friction every bristle slides: the force is mu times the load, backwards.
    evaluate(patch, 1.05 * rolling, 0.01);
    EXPECT_NEAR(patch.force[0], -0.01 * 4000, 1e-9);
    for (const BrushBristle& b : patch.bristles)
        EXPECT_EQ(b.state, 2);
    // A standing wheel carries no bristle: no time passes, nothing is undefined.
    patch.update_geometry(ConstantProfile(radius), {}, Level(), 0, 0, 0.29);
    EXPECT_EQ(patch.bristleTime, 0.0);
    patch.update_kinematics({}, {0.3, 0, 0}, {}, Level(), 0);
    patch.evaluate_bristles({}, {0.3, 0, 0}, {}, Level());
    EXPECT_TRUE(std::isfinite(patch.force[0]));
    EXPECT_TRUE(std::isfinite(patch.moment));
}

// Rolling forwards the sweep turns the row round. What a sweep writes before it reads must not depend on what the
// bristles held: a row full of NaNs in those fields sweeps to the same row, to the bit; and what the sweep
// carries over (lengths, centres, areas, loads, stiffnesses, friction and the last slip velocity) comes out in
// reverse order, as a full reversal leaves it. Rolling backwards the row keeps its order.
TEST(BrushContactPatch, TheSweepTurnsTheRowRoundAsAFullReversalWould)
{
    const TireGeometryBase g = OneSegment();
    const MekvoraTireParameters p = BrushParameters();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const double omega : {10.0, -10.0})
        for (const double speed : {2.8, 3.1}) {
            BrushContactPatch clean(&g, &p);
            clean.set_friction(0.8);
            ASSERT_TRUE(clean.build_patch(0, 0.29, 0));
            clean.split_adhesion(4000, 12);
            clean.build_pressure();
            const Vector3 w{0, omega, 0.4}, v{speed * (omega > 0 ? 1 : -1), 0.05, 0};
            clean.update_geometry(ConstantProfile(0.3), w, Level(), 0, 0, 0.29);
            clean.update_kinematics({}, v, w, Level(), 0);
            // Every carried field differs from bristle to bristle, so that each must travel with its bristle.
            for (std::size_t i = 0; i < clean.bristles.size(); ++i) {
                BrushBristle& b = clean.bristles[i];
                const double k = static_cast<double>(i);
                b.slipVelocity = {0.1 * k, -1.0 * k};
                b.mu += 1e-3 * k;
                b.length += 1e-9 * k;
                b.area += 1e-7 * k;
                b.stiffness = {b.stiffness[0] * (1 + 1e-2 * k), b.stiffness[1] * (1 - 1e-3 * k)};
            }
            BrushContactPatch dirty = clean;
            for (BrushBristle& b : dirty.bristles) {
                b.state = 7;
                b.lateralOffset = nan;
                b.trialStick = b.stick = b.position = b.deflection = b.force = {nan, nan};
            }
            const std::size_t endsLast = omega > 0 ? 0 : dirty.bristles.size() - 1;
            for (std::size_t i = 0; i < dirty.bristles.size(); ++i)
                if (i != endsLast)
                    dirty.bristles[i].slipVelocity = {nan, nan};
            const std::vector<BrushBristle> before = clean.bristles;
            clean.evaluate_bristles({}, v, w, Level());
            dirty.evaluate_bristles({}, v, w, Level());
            const std::size_t n = before.size();
            int sliding = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const BrushBristle &a = clean.bristles[i], &b = dirty.bristles[i];
                const BrushBristle& from = before[omega > 0 ? n - 1 - i : i];
                sliding += a.state == 2;
                EXPECT_EQ(a.state, b.state) << i;
                for (const auto& [x, y] : {std::pair{a.position, b.position},
                                           {a.trialStick, b.trialStick},
                                           {a.stick, b.stick},
                                           {a.deflection, b.deflection},
                                           {a.force, b.force},
                                           {a.slipVelocity, b.slipVelocity}})
                    EXPECT_TRUE(same(x[0], y[0]) && same(x[1], y[1])) << i;
                EXPECT_EQ(a.lateralOffset, b.lateralOffset) << i;
                EXPECT_EQ(a.center, from.center) << i;
                EXPECT_EQ(a.length, from.length) << i;
                EXPECT_EQ(a.area, from.area) << i;
                EXPECT_EQ(a.normalLoad, from.normalLoad) << i;
                EXPECT_EQ(a.stiffness, from.stiffness) << i;
                EXPECT_EQ(a.mu, from.mu) << i;
            }
            EXPECT_EQ(clean.bristles.back().slipVelocity, before[endsLast].slipVelocity);
            EXPECT_EQ(clean.force, dirty.force);
            EXPECT_EQ(clean.moment, dirty.moment);
            EXPECT_GT(sliding, 0);
            EXPECT_LT(sliding, static_cast<int>(n));
        }
}

// A row laid out turned round (for a sweep that turns it, or wrongly for one that keeps it) sweeps to the row a
// plain lay-out sweeps to, to the bit, with friction and slip velocities that differ from bristle to bristle.
TEST(BrushContactPatch, ARowLaidOutTurnedRoundSweepsToTheSameRow)
{
    const TireGeometryBase g = OneSegment();
    const MekvoraTireParameters p = BrushParameters();
    for (const double omega : {10.0, -10.0})
        for (const bool turnedRound : {true, false}) {
            const Vector3 w{0, omega, 0.4}, v{2.9 * (omega > 0 ? 1 : -1), 0.05, 0};
            BrushContactPatch plain(&g, &p);
            plain.set_friction(0.8);
            for (std::size_t i = 0; i < plain.bristles.size(); ++i) {
                plain.bristles[i].mu += 1e-3 * static_cast<double>(i);
                plain.bristles[i].slipVelocity = {0.1 * static_cast<double>(i), -0.2};
            }
            BrushContactPatch laid = plain;
            for (BrushContactPatch* patch : {&plain, &laid}) {
                ASSERT_TRUE(patch->build_patch(0, 0.29, 0));
                patch->split_adhesion(4000, 12);
                patch->build_pressure(patch == &laid && turnedRound);
                patch->update_geometry(ConstantProfile(0.3), w, Level(), 0, 0, 0.29);
                patch->update_kinematics({}, v, w, Level(), 0);
                patch->evaluate_bristles({}, v, w, Level());
            }
            EXPECT_EQ(BrushContactPatch::sweepReverses(w, Level()), omega > 0);
            EXPECT_EQ(laid.totalArea, plain.totalArea);
            EXPECT_EQ(laid.force, plain.force);
            EXPECT_EQ(laid.moment, plain.moment);
            int sliding = 0;
            for (std::size_t i = 0; i < plain.bristles.size(); ++i) {
                const BrushBristle &a = laid.bristles[i], &b = plain.bristles[i];
                sliding += b.state == 2;
                EXPECT_EQ(a.state, b.state) << i;
                for (const auto& [x, y] : {std::pair{a.length, b.length},
                                           {a.center, b.center},
                                           {a.area, b.area},
                                           {a.normalLoad, b.normalLoad},
                                           {a.mu, b.mu},
                                           {a.lateralOffset, b.lateralOffset}})
                    EXPECT_EQ(x, y) << i;
                for (const auto& [x, y] : {std::pair{a.position, b.position},
                                           {a.trialStick, b.trialStick},
                                           {a.stick, b.stick},
                                           {a.deflection, b.deflection},
                                           {a.force, b.force},
                                           {a.stiffness, b.stiffness},
                                           {a.slipVelocity, b.slipVelocity}})
                    EXPECT_EQ(x, y) << i;
            }
            EXPECT_GT(sliding, 0);
        }
}

TEST(BrushContactPatch, SpinAboutTheNormalTurnsThePatchAboutItsCentre)
{
    const TireGeometryBase g = OneSegment();
    MekvoraTireParameters p = BrushParameters();
    BrushContactPatch patch(&g, &p);
    // A pure spin (no travel): the instantaneous centre is the contact point; the bristles' lateral forces
    // are odd in x, their sum vanishes and their moment opposes the spin.
    ASSERT_TRUE(patch.build_patch(0, 0.29, 0));
    patch.set_friction(1e6);
    patch.split_adhesion(4000, 0);
    patch.build_pressure();
    const Vector3 spin{0, -1e-3, 2};
    patch.update_geometry(ConstantProfile(0.3), spin, Level(), 0, 0, 0.29);
    patch.update_kinematics({}, {}, spin, Level(), 0);
    EXPECT_EQ(patch.spinRate, 2.0);
    EXPECT_EQ(patch.spinCentre[0], 0.0);
    EXPECT_EQ(patch.spinCentre[1], 0.0);
    patch.evaluate_bristles({}, {}, spin, Level());
    EXPECT_LT(patch.moment, 0.0);
    // Travel sideways at v with spin s: the centre sits at (-v / s, 0).
    patch.update_kinematics({}, {0, 0.5, 0}, spin, Level(), 0);
    EXPECT_DOUBLE_EQ(patch.spinCentre[0], -0.25);
    EXPECT_EQ(patch.spinCentre[1], 0.0);
}
