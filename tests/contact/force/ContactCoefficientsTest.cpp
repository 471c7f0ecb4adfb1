// Coefficients derived from characteristic values and from restitution, checked against the formulas by hand
// and, for the extended Hertz impact, against an impact integrated with GSL's rk8pd and a Brent root solve.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>
#include <gsl/gsl_roots.h>

#include <cmath>
#include <numbers>

#include "contact/force/ContactCoefficients.h"

using namespace Mekvora::Contact::Model;

namespace {

void ExpectRefused(const DerivedCoefficient& r, int group, int code, const char* what)
{
    EXPECT_FALSE(r.value.has_value()) << what;
    EXPECT_EQ(r.group, group) << what;
    EXPECT_EQ(r.code, code) << what;
}

}  // namespace

TEST(ContactCoefficientsTest, StiffnessAndDampingFromCharacteristicValues)
{
    EXPECT_NEAR(*StiffnessFromForce(0.001, 100, 1.5).value, 1e5 * std::sqrt(1000.0), 1e-6);  // 3.16228e6
    EXPECT_NEAR(*StiffnessFromForce(1e-4, 10, 1.5).value, 1e7, 1e-6);
    // FD / (v^nDV · d^nDP) = 50 / (0.1 · 0.0001^0.25) = 50 / (0.1 · 0.1)
    EXPECT_NEAR(*DampingFromForce(0.1, 1e-4, 50, 1.0, 0.25).value, 5000.0, 1e-9);

    const double h = 0.004;
    EXPECT_NEAR(*RubberLikeStiffness(h, h / 2, 100).value, 100 / h, 1e-9);
    ExpectRefused(RubberLikeStiffness(h, h, 100), 38, 69, "deltaU = h");
    ExpectRefused(RubberLikeStiffness(h, h - 1e-9, 100), 38, 69, "deltaU within 1e-8 of h");
    ExpectRefused(RubberLikeStiffness(h, 0.0, 100), 38, 69, "deltaU = 0");
}

TEST(ContactCoefficientsTest, ZeroCharacteristicDeformationOrRateIsRefused)
{
    // Either would make the coefficient infinite and every force of the law NaN.
    const DerivedCoefficient zeroDeformation = StiffnessFromForce(0.0, 100, 1.5);
    ExpectRefused(zeroDeformation, 26, 133, "deltaU = 0");
    EXPECT_STREQ(zeroDeformation.parameter, "deltaU");
    ExpectRefused(StiffnessFromForce(-1e-9, 100, 1.5), 26, 133, "deltaU slightly negative");
    const DerivedCoefficient zeroRate = DampingFromForce(0.0, 1e-3, 50, 1.0, 0.25);
    ExpectRefused(zeroRate, 26, 133, "diff_deltaD = 0");
    EXPECT_STREQ(zeroRate.parameter, "diff_deltaD");
    const DerivedCoefficient zeroViscousDeformation = DampingFromForce(0.1, 0.0, 50, 1.0, 0.25);
    ExpectRefused(zeroViscousDeformation, 26, 133, "deltaD = 0");
    EXPECT_STREQ(zeroViscousDeformation.parameter, "deltaD");
}

TEST(ContactCoefficientsTest, KelvinVoigtDampingFromRestitution)
{
    // L = ln 2; c = 2 L sqrt(1000 / (L² + π²)).
    EXPECT_NEAR(*KelvinVoigtDampingFromRestitution(1000, 1, 0.5).value, 13.6265, 5e-5);
    EXPECT_EQ(*KelvinVoigtDampingFromRestitution(1000, 1, 1.0).value, 0.0);
    EXPECT_TRUE(KelvinVoigtDampingFromRestitution(1000, 1, 1e-4).value.has_value());
    ExpectRefused(KelvinVoigtDampingFromRestitution(1000, 1, 5e-5), 38, 64, "e below 1e-4");
    ExpectRefused(KelvinVoigtDampingFromRestitution(1000, 1, 1.01), 38, 64, "e above 1");
}

TEST(ContactCoefficientsTest, CoulombStaticFriction)
{
    ExpectRefused(CoulombStaticFriction(0.3, 0.02, 0.01, 1.3), 30, 0, "breakaway above sliding");
    ExpectRefused(CoulombStaticFriction(0.3, 0.01, 0.02, 0.5), 30, 1, "k_r below 1");
    EXPECT_DOUBLE_EQ(*CoulombStaticFriction(0.3, 0.01, 0.02, 1.0).value, 0.3);
    EXPECT_DOUBLE_EQ(*CoulombStaticFriction(0.3, 0.01, 0.01, 1.3).value, 0.39);
}

namespace {

// An impact of the extended Hertz law integrated by GSL: the reference the damping calculator is held to.
struct Impact {
    double k;
    double c;
    double m;
    double nU = 1.5;
    double nDV = 1.0;
    double nDP = 0.25;
};

int ImpactRhs(double, const double y[], double dydt[], void* params)
{
    const Impact& p = *static_cast<const Impact*>(params);
    const double x = y[0];
    const double v = y[1];
    if (x < 0.0) {
        dydt[0] = 0.0;
        dydt[1] = 0.0;
        return GSL_SUCCESS;
    }
    const double sign = v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
    double f = p.k * std::pow(x, p.nU) + p.c * std::pow(std::abs(v), p.nDV) * std::pow(x, p.nDP) * sign;
    if (f < 0.0)
        f = 0.0;  // no adhesion
    dydt[0] = v;
    dydt[1] = -f / p.m;
    return GSL_SUCCESS;
}

// Rebound speed over impact speed, integrating in short spans until the bodies are apart.
double ReboundRatio(Impact p, double v0)
{
    gsl_odeiv2_system sys{ImpactRhs, nullptr, 2, &p};
    const double omega = std::sqrt(p.k / p.m);
    gsl_odeiv2_driver* d = gsl_odeiv2_driver_alloc_y_new(&sys, gsl_odeiv2_step_rk8pd, 1e-3 / omega, 1e-12, 1e-11);
    double y[2] = {0.0, v0};
    double t = 0.0;
    const double span = 0.01 / omega;
    for (int i = 0; i < 1000000 && y[0] >= 0.0; ++i) {
        if (gsl_odeiv2_driver_apply(d, &t, t + span, y) != GSL_SUCCESS)
            break;
    }
    gsl_odeiv2_driver_free(d);
    return std::abs(y[1]) / v0;
}

double GslDamping(double k, double m, double e, double lo, double hi)
{
    struct Ctx {
        double k, m, e;
    } ctx{k, m, e};
    gsl_function f{[](double c, void* p) {
                       const Ctx& x = *static_cast<const Ctx*>(p);
                       return ReboundRatio({x.k, c, x.m}, 1.0) - x.e;
                   },
                   &ctx};
    gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
    gsl_root_fsolver_set(s, &f, lo, hi);
    double root = 0.0;
    for (int i = 0; i < 100; ++i) {
        gsl_root_fsolver_iterate(s);
        root = gsl_root_fsolver_root(s);
        if (gsl_root_test_interval(gsl_root_fsolver_x_lower(s), gsl_root_fsolver_x_upper(s), 0, 1e-7) == GSL_SUCCESS)
            break;
    }
    gsl_root_fsolver_free(s);
    return root;
}

}  // namespace

TEST(ContactCoefficientsTest, HertzDampingFromRestitutionMatchesAnIndependentImpact)
{
    // "extendedHertz2": deltaU 1e-4, FU 10, so k = 1e7; mass 1; restitution 0.8.
    ExtendedHertz::Data record;
    record.stiffness = *StiffnessFromForce(1e-4, 10, 1.5).value;
    DampCalculator<kExtendedHertz> calculator(record, true);
    const DerivedCoefficient c = calculator.Calculate(1.0, 0.8);
    ASSERT_TRUE(c.value.has_value());
    EXPECT_NEAR(*c.value, 525.8, 525.8 * 0.005);
    EXPECT_EQ(calculator.working.damping, *c.value);

    const double reference = GslDamping(1e7, 1.0, 0.8, 100, 2000);
    EXPECT_NEAR(*c.value, reference, reference * 0.005);

    // With the default exponents the elastic and viscous parts scale alike with impact speed.
    for (double v0 : {0.5, 1.0, 2.0})
        EXPECT_NEAR(ReboundRatio({1e7, *c.value, 1.0}, v0), 0.8, 1e-3) << "impact at " << v0 << " m/s";
}

// A damping far from the Kelvin-Voigt start (a viscous part growing with the deformation to the power 1.5, a low
// restitution): the Newton iteration from that start does not reach it, and the root is bracketed and halved
// instead. The damping found rebounds at the restitution by an independent impact.
TEST(ContactCoefficientsTest, ADampingFarFromTheStartIsFoundByBracketing)
{
    for (const double e : {0.3, 0.1}) {
        ExtendedHertz::Data record;
        record.stiffness = *StiffnessFromForce(1e-4, 10, 1.5).value;
        record.nDP = 1.5;
        DampCalculator<kExtendedHertz> calculator(record, true);
        const DerivedCoefficient c = calculator.Calculate(1.0, e);
        ASSERT_TRUE(c.value.has_value()) << e;
        EXPECT_EQ(calculator.working.damping, *c.value);
        EXPECT_NEAR(ReboundRatio({record.stiffness, *c.value, 1.0, 1.5, 1.0, 1.5}, 1.0), e, 2e-3) << e;
    }
}

TEST(ContactCoefficientsTest, SoftContactIsIntegratedUntilSeparation)
{
    // ω = 1 rad/s: the impact lasts seconds, well beyond a one-second window.
    ExtendedHertz::Data record;
    record.stiffness = 1.0;
    DampCalculator<kExtendedHertz> calculator(record, true);
    const DerivedCoefficient c = calculator.Calculate(1.0, 0.8);
    ASSERT_TRUE(c.value.has_value());
    const double reference = GslDamping(1.0, 1.0, 0.8, 0.01, 2.0);
    EXPECT_NEAR(*c.value, reference, reference * 0.005);
}

TEST(ContactCoefficientsTest, DampingCalculatorRefusesWhatItCannotSimulate)
{
    ExtendedHertz::Data record;
    record.stiffness = 1e7;
    DampCalculator<kExtendedHertz> calculator(record, true);
    ExpectRefused(calculator.Calculate(0.0, 0.8), 30, 4, "no mass");
    ExpectRefused(calculator.Calculate(1.0, 0.0), 30, 4, "no rebound");
    record.stiffness = 0.0;
    DampCalculator<kExtendedHertz> soft(record, true);
    ExpectRefused(soft.Calculate(1.0, 0.8), 30, 4, "no stiffness");
}
