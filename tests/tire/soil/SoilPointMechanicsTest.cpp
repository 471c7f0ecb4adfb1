// The soil laws on one soil point: first loading, unloading and elastic reloading of the normal law,
// the shear law under the sticking and sliding friction limits, and slip sinkage beyond a share of the
// bearing pressure. Expected values come from the laws in closed form (roots by GSL where the table
// inverts a law) and the steps of the point's state worked by hand.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "tire/soil/SoilMechanics.h"
#include "tire/soil/SoilSurface.h"

namespace {

using namespace Mekvora::Soil;
using Geometry::SoilSurfacePoint;

double PointRoot(const std::function<double(double)>& f, double lo, double hi)
{
    gsl_function g;
    g.function = [](double x, void* params) { return (*static_cast<const std::function<double(double)>*>(params))(x); };
    g.params = const_cast<std::function<double(double)>*>(&f);
    gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
    gsl_root_fsolver_set(s, &g, lo, hi);
    double root = lo;
    for (int i = 0; i < 200; ++i) {
        gsl_root_fsolver_iterate(s);
        root = gsl_root_fsolver_root(s);
        if (gsl_root_test_interval(gsl_root_fsolver_x_lower(s), gsl_root_fsolver_x_upper(s), 1e-14, 0) == GSL_SUCCESS)
            break;
    }
    gsl_root_fsolver_free(s);
    return root;
}

class SoilPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.rho = 1500;
        p.kBc = 5300;
        p.kBphi = 1515000;
        p.mu = 0.7;
        p.k0 = 5e6;
        p.k1 = 1e8;
        p.K = 0.025;
        p.c0 = 1000;
        p.phi0 = 30.0 * std::numbers::pi / 180.0;
        strength.Set(p.rho, p.phi0, p.c0);
        BuildSoilTables(p, strength, tables);
        point.SetSoilTables(&tables);
        point.SetSoilStrength(&strength);
        point.frictionCoefficient = 0.5;
        point.staticFrictionFactor = 1.3;
    }

    double Bekker(double z) const { return (2 * p.kBc + p.kBphi) * std::pow(z, p.mu); }
    // The greatest sinkage whose elastic unloading leaves zr.
    double GreatestSinkageOf(double zr) const
    {
        return PointRoot([&](double zm) { return zm - Bekker(zm) / (p.k0 + p.k1 * zm) - zr; }, tables.transitionSinkage,
                         0.4);
    }
    void Press(double sinkageBelowResidual)
    {
        point.gap = -sinkageBelowResidual;
        point.UpdatePressure();
        point.UpdatePosition();
    }

    SoilMechanicalParameters p;
    SoilStrength strength;
    SoilTables tables;
    SoilSurfacePoint point;
};

TEST_F(SoilPointTest, LoadingUnloadingAndReloading)
{
    const double zStar = tables.transitionSinkage;
    const double kStar = p.k0 + p.k1 * zStar;
    // First press below z*: on the straight line, nothing plastic.
    Press(0.5 * zStar);
    EXPECT_NEAR(point.pressure, 0.5 * zStar * kStar, 1e-6 * kStar * zStar);
    EXPECT_EQ(point.plasticSinkage, 0.0);
    EXPECT_NEAR(point.elasticSinkage, 0.5 * zStar, 1e-15);
    // First press to 0.1 m: on the loading curve; the plastic part is what unloading from 0.1 m leaves.
    Press(0.1);
    EXPECT_NEAR(point.pressure, Bekker(0.1), 1e-4 * Bekker(0.1));
    EXPECT_NEAR(point.plasticSinkage, 0.1 - point.pressure / (p.k0 + p.k1 * 0.1), 1e-12);
    EXPECT_NEAR(point.position.z, -0.1, 1e-15);
    point.Commit();
    const double zr = point.committedPlasticSinkage;

    // Unloading from there: linear in |gap| with the stiffness of the greatest sinkage of zr.
    const double zm = GreatestSinkageOf(zr);
    const double ku = p.k0 + p.k1 * zm;
    const double pm = Bekker(zm);
    struct Case {
        double gap;  // below the residual sinkage
        double pressure;
        double plastic;
    };
    const Case unloading[] = {
        {0.0, 0.0, zr},
        {0.25 * pm / ku, 0.25 * pm, zr},
        {0.9 * pm / ku, 0.9 * pm, zr},
    };
    for (const Case& c : unloading) {
        Press(c.gap);
        EXPECT_NEAR(point.pressure, c.pressure, 2e-3 * pm) << c.gap;
        EXPECT_EQ(point.plasticSinkage, c.plastic) << c.gap;
        EXPECT_NEAR(point.position.z, -(zr + c.gap), 1e-15) << c.gap;
    }
    // Reloading past the reload line: back on the loading curve at zr + |gap|.
    Press(1.5 * pm / ku);
    const double z = zr + 1.5 * pm / ku;
    EXPECT_NEAR(point.pressure, Bekker(z), 1e-4 * Bekker(z));
    EXPECT_GT(point.plasticSinkage, zr);
}

TEST_F(SoilPointTest, PressedInSmallStepsTheResidualSinkageIsThatOfUnloadingFromTheDeepest)
{
    // Committing after every step, k_u follows the greatest sinkage reached, so lifting leaves
    // z_r = z - p / (k0 + k1 z).
    const double target = 0.12;
    for (int k = 1; k <= 2000; ++k) {
        Press(target * k / 2000.0 - point.committedPlasticSinkage);
        point.Commit();
    }
    const double expected = target - Bekker(target) / (p.k0 + p.k1 * target);
    EXPECT_NEAR(point.committedPlasticSinkage, expected, 1e-3 * target);
}

// The residual sinkage after a press to z_m is z_m - p(z_m) / (k0 + k1 z_m), the soil's unloading from its greatest
// sinkage, whether the point went down in one accepted step or many; held there for further steps it sinks no
// deeper, and lifted by half the rebound it carries half the pressure, on the unloading line through (z_m, p(z_m)).
// (The loading curve's elastic part was taken with k_u of the residual sinkage of the step before, a shallower
// one: pressed in one step to 0.12 m the point kept 0.0626 m where 0.0997 m is due, and held there it crept down.)
TEST_F(SoilPointTest, TheResidualSinkageOfAPressDoesNotDependOnItsStepCount)
{
    const double zm = 0.12;
    const double ku = p.k0 + p.k1 * zm;
    const double residual = zm - Bekker(zm) / ku;
    for (const int steps : {1, 2, 10, 2000}) {
        SCOPED_TRACE(steps);
        point.Reset();
        for (int k = 1; k <= steps; ++k) {
            Press(zm * k / steps - point.committedPlasticSinkage);
            point.Commit();
        }
        // Tolerances: the loading curve and the reload limit are read from the tables.
        const double tolerance = steps > 10 ? 1e-3 * zm : 1e-5 * zm;
        EXPECT_NEAR(point.committedPlasticSinkage, residual, tolerance);
        for (int k = 0; k < 5; ++k) {
            Press(zm - point.committedPlasticSinkage);
            point.Commit();
        }
        EXPECT_NEAR(point.committedPlasticSinkage, residual, tolerance);
        EXPECT_NEAR(point.pressure, Bekker(zm), 1e-4 * Bekker(zm));
        Press(0.5 * (zm - point.committedPlasticSinkage));
        EXPECT_NEAR(point.pressure, 0.5 * Bekker(zm), 2e-3 * Bekker(zm));
        EXPECT_EQ(point.plasticSinkage, point.committedPlasticSinkage);
    }
}

TEST_F(SoilPointTest, TheShearLawUnderTheStickingAndSlidingLimits)
{
    Press(0.05);
    const double pressure = point.pressure;
    const double tauMax = p.c0 + pressure * std::tan(p.phi0);
    const double ks = tauMax / (2 * p.K * std::log(2.0));  // exponential law, linear in the pressure
    const Matrix3 m = Matrix3::identity();
    point.contactState = 1;
    point.anchored = true;
    point.frictionCoefficient = 0.3;  // mu k_st p and mu p both below the soil's strength at this pressure

    // Zero slip from the anchor: no elastic displacement, so neither stress nor stress vector, whatever stress
    // the step before committed (the anchor already carries the plastic shear).
    point.committedShearStress = 100.0;
    point.anchorPosition = point.anchorTarget = {0.2, 0.1, 0.0};
    point.UpdateSlip(m);
    point.UpdateShearStress(m);
    EXPECT_EQ(point.shearStressMagnitude, 0.0);
    EXPECT_EQ(point.shearStress.x, 0.0);
    EXPECT_EQ(point.shearStress.y, 0.0);

    // The elastic stress is k_s times the slip from the anchor, not that added to the committed stress.
    point.anchorTarget = point.anchorPosition + Vector3{3e-6, 4e-6, 0.0};
    point.UpdateSlip(m);
    point.UpdateShearStress(m);
    EXPECT_NEAR(point.shearStressMagnitude, ks * 5e-6, 1e-6 * ks * 5e-6);
    point.committedShearStress = 0.0;

    // A small slip (3, 4) mm along the contact axes: elastic, against the slip.
    point.anchorTarget = point.anchorPosition + Vector3{3e-6, 4e-6, 0.0};
    point.UpdateSlip(m);
    point.UpdateShearStress(m);
    EXPECT_NEAR(point.shearSlip, 5e-6, 1e-15);
    EXPECT_NEAR(point.shearStressMagnitude, ks * 5e-6, 1e-6 * ks * 5e-6);
    EXPECT_NEAR(point.shearDirection.x, 0.6, 1e-12);
    EXPECT_NEAR(point.shearDirection.y, 0.8, 1e-12);
    EXPECT_NEAR(point.shearStress.y, -0.8 * point.shearStressMagnitude, 1e-9);
    EXPECT_EQ(point.plasticShear, 0.0);

    // A slip far beyond: the law's stress exceeds mu k_st p of a sticking point and is cut there.
    point.anchorTarget = point.anchorPosition + Vector3{0.3, 0.0, 0.0};
    point.UpdateSlip(m);
    point.UpdateShearStress(m);
    EXPECT_NEAR(point.frictionLimit, 0.3 * 1.3 * pressure, 1e-9);
    EXPECT_NEAR(point.shearStressMagnitude, 0.3 * 1.3 * pressure, 1e-9);
    EXPECT_GT(point.trialShearStress, point.frictionLimit);
    EXPECT_NEAR(point.trialShearStress, tauMax * (1 - std::exp(-0.3 / p.K)), 1e-4 * tauMax);
    // Accepted: the point slides, and its next limit is mu p.
    point.Commit();
    point.UpdateContactState();
    EXPECT_EQ(point.contactState, 2);
    point.UpdateShearStress(m);
    EXPECT_NEAR(point.shearStressMagnitude, 0.3 * pressure, 1e-9);
    // A trial stress well below the limit sticks again after the next acceptance.
    point.anchorTarget = point.anchorPosition;
    point.committedShearStress = 0.0;
    point.UpdateSlip(m);
    point.UpdateShearStress(m);
    point.trialShearStress = 0.0;
    point.UpdateContactState();
    EXPECT_EQ(point.contactState, 1);

    // An unanchored point anchors where the body touches it and has no slip.
    SoilSurfacePoint fresh;
    fresh.anchorTarget = {1, 2, 3};
    fresh.anchorPosition = {0, 0, 0};
    fresh.slip = {5, 5};
    fresh.UpdateSlip(m);
    EXPECT_EQ(fresh.slip[0], 0.0);
    EXPECT_EQ(fresh.anchorPosition.y, 2.0);
    // The first acceptance in contact always sticks.
    fresh.UpdateContactState();
    EXPECT_EQ(fresh.contactState, 1);
}

TEST(SoilPointSlipSinkage, GrowsOnlyAboveTheShareOfTheBearingPressure)
{
    // phi = 0: the factors come from the table at (0, 0), N_gamma 0, N_q 1, N_c 5.14, so
    // q = rho g 2.5 d + 4/3 c 5.14.
    SoilMechanicalParameters p;
    p.rho = 1500;
    p.kBphi = 1e6;
    p.mu = 1.0;
    p.k0 = 1e7;
    p.K = 0.02;
    p.c0 = 1000;
    SoilStrength s;
    s.Set(p.rho, 0.0, p.c0);
    SoilTables t;
    BuildSoilTables(p, s, t);
    const double d = 0.05;
    const double q = 1500 * 9.80665 * 2.5 * d + 4.0 / 3.0 * 1000 * 5.14;
    struct Case {
        double pressure, expected;
    };
    const Case cases[] = {
        {10000.0, 0.002 + (10000.0 - 0.5 * q) * 0.2 / 1000.0 * 0.01},
        {0.5 * q, 0.002},  // at the share itself: unchanged
        {3000.0, 0.002},
    };
    for (const Case& c : cases) {
        SoilSurfacePoint point;
        point.SetSoilTables(&t);
        point.SetSoilStrength(&s);
        point.bearingRatio = 0.5;
        point.slipSinkageFactor = 0.2;
        point.pressure = c.pressure;
        point.shearStressMagnitude = 0.0;
        point.totalSinkage = d;
        point.shearSlip = 0.01;
        point.committedSlipSinkage = 0.002;
        EXPECT_NEAR(point.UpdateSlipSinkage(), 1000.0, 1e-12);
        EXPECT_NEAR(point.slipSinkage, c.expected, 1e-12) << c.pressure;
    }

    // The sinkage grows with the shear displacement, not with the count of accepted steps: a point held at the
    // same displacement sinks once, however many steps are accepted there; sheared on by 0.004 m, it sinks by
    // rate 0.004 more.
    SoilSurfacePoint point;
    point.SetSoilTables(&t);
    point.SetSoilStrength(&s);
    point.bearingRatio = 0.5;
    point.slipSinkageFactor = 0.2;
    point.pressure = 10000.0;
    point.totalSinkage = d;
    point.committedSlipSinkage = 0.002;
    const double rate = (10000.0 - 0.5 * q) * 0.2 / 1000.0;
    for (const double slip : {0.01, 0.01, 0.01, 0.014}) {
        point.shearSlip = slip;
        point.shearDisplacement = slip;
        point.UpdateSlipSinkage();
        point.Commit();
    }
    EXPECT_NEAR(point.slipSinkage, 0.002 + rate * 0.014, 1e-12);
}

}  // namespace
