// The soil property file, the soil laws and the derived tables. Expected values come from the laws'
// closed forms, from GSL's root finders on the same laws, and from the classic bearing-capacity
// formulas for a vertical load.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>

#include "base/Unit.h"
#include "tire/soil/SoilMechanics.h"

namespace {

using namespace Mekvora::Soil;

// A loam-like soil whose loading curve crosses the unloading line between 0.005 and 0.02 m.
SoilMechanicalParameters PropertiesLoam(int law)
{
    SoilMechanicalParameters p;
    p.typeShear = law;
    p.rho = 1500;
    p.kBc = 5300;
    p.kBphi = 1515000;
    p.mu = 0.7;
    p.k0 = 5e6;
    p.k1 = 1e8;
    p.K = 0.025;
    p.k_lim = 0.6;
    p.j_max = 0.02;
    p.ct = 0.0;
    p.c0 = 1000;
    p.phi0 = 30.0 * std::numbers::pi / 180.0;
    return p;
}

// GSL's Brent root of f on [lo, hi].
double PropertiesRoot(const std::function<double(double)>& f, double lo, double hi)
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

bool PropertiesRead(const std::string& text, SoilMechanicalParameters& p, int& line)
{
    std::istringstream in(text);
    return ReadSoilPropertyStream(in, p, line);
}

TEST(SoilPropertyFile, ReadsLinesWithOrWithoutBlanksAndIgnoresTextAfterTheNumber)
{
    SoilMechanicalParameters p;
    int line = 0;
    ASSERT_TRUE(PropertiesRead("<SoilMechProps>\n"
                               "rho=1500\n"
                               "\n"
                               "   K     =    0.025 m   \n"
                               "typeShear = Wong\n"
                               "phi0 = 3e1\n"
                               "c0 = -2.5\n"
                               "rho = 1600\n"
                               "</SoilMechProps>\n",
                               p, line));
    EXPECT_EQ(p.rho, 1600.0);  // the last of two
    EXPECT_EQ(p.K, 0.025);
    EXPECT_EQ(p.typeShear, 1);
    EXPECT_EQ(p.phi0, 30.0);
    EXPECT_EQ(p.c0, -2.5);
    EXPECT_EQ(p.kBc, 0.0);  // not given

    SoilMechanicalParameters q;
    ASSERT_TRUE(PropertiesRead("<SoilMechProps> anything here\r\nK = 0.01\r\n</SoilMechProps>", q, line));
    EXPECT_EQ(q.typeShear, 0);  // no typeShear: the exponential law
    EXPECT_EQ(q.K, 0.01);

    // Saved as UTF-8 with its byte order mark, as editors on Windows may write it.
    SoilMechanicalParameters r;
    ASSERT_TRUE(PropertiesRead("\xEF\xBB\xBF<SoilMechProps>\r\nK = 0.02\r\n</SoilMechProps>\r\n", r, line));
    EXPECT_EQ(r.K, 0.02);
}

// A unit written after the number is the value's unit: the value is converted to the file's unit (SI, degrees for
// the friction angle), and a unit of another quantity, like a decimal comma, refuses the line.
TEST(SoilPropertyFile, AUnitAfterTheNumberConvertsTheValue)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    SoilMechanicalParameters p;
    int line = 0;
    ASSERT_TRUE(PropertiesRead("<SoilMechProps>\r\n"
                               "rho = 1.5 g/cm3\r\n"
                               "K = 25 mm\r\n"
                               "k0 = 5 MPa/m\r\n"
                               "c0 = 1 kPa\r\n"
                               "phi0 = 0.5235987755982988 rad\r\n"
                               "bn = 100 N s/m\r\n"
                               "j_max = 0.01 m\r\n"
                               "mu = 0.7 ; the sinkage exponent\r\n"
                               "</SoilMechProps>\r\n",
                               p, line))
        << line;
    EXPECT_DOUBLE_EQ(p.rho, 1500.0);
    EXPECT_DOUBLE_EQ(p.K, 0.025);
    EXPECT_DOUBLE_EQ(p.k0, 5e6);
    EXPECT_DOUBLE_EQ(p.c0, 1000.0);
    EXPECT_NEAR(p.phi0, 30.0, 1e-12);
    EXPECT_DOUBLE_EQ(p.bn, 100.0);
    EXPECT_DOUBLE_EQ(p.j_max, 0.01);
    EXPECT_DOUBLE_EQ(p.mu, 0.7);  // text that is no unit is ignored
    for (const char* text :
         {"<SoilMechProps>\nK = 0.025 kg\n</SoilMechProps>\n", "<SoilMechProps>\nmu = 0,7\n</SoilMechProps>\n",
          "<SoilMechProps>\nrho = 1500,5\n</SoilMechProps>\n"}) {
        SoilMechanicalParameters q;
        EXPECT_FALSE(PropertiesRead(text, q, line)) << text;
        EXPECT_EQ(line, 2) << text;
    }
}

TEST(SoilPropertyFile, AFaultyLineFailsTheFileAtThatLineAndKeepsTheRecord)
{
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"<SoilMechProps>\nrho = +1\n</SoilMechProps>\n", 2},
        {"<SoilMechProps>\ntypeShear = wong\n</SoilMechProps>\n", 2},
        {"<SoilMechProps>\nrho = 1\n# a comment\n</SoilMechProps>\n", 3},
        {"<SoilMechProps>\nrho = 1\nK = 0.02\n", 4},  // no closing tag
        {"<SoilMechProps>\nrho = 1 = 2\n</SoilMechProps>\n", 2},
        {"<SoilMechProps>\n = 1\n</SoilMechProps>\n", 2},
        {"<SoilMechProps>\nrho =\n</SoilMechProps>\n", 2},
        {"<SoilMechProps>\nRho = 1\n</SoilMechProps>\n", 2},
        {"SoilMechProps\nrho = 1\n</SoilMechProps>\n", 1},
        {"", 0},
    };
    for (const Case& c : cases) {
        SoilMechanicalParameters p = PropertiesLoam(0);
        int line = -1;
        EXPECT_FALSE(PropertiesRead(c.text, p, line)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(p.rho, 1500.0) << c.text;
        EXPECT_EQ(p.K, 0.025) << c.text;
    }
}

TEST(SoilLaws, BekkerPressureIsTheModulusSumTimesThePowerOfTheSinkage)
{
    struct Case {
        double z, expected;
    };
    // (k_c / 0.5 + k_phi) |z|^n with the sign of z, nothing within 1e-8 of 0.
    const double k = 5300 / 0.5 + 1515000;
    const Case cases[] = {{0.1, k * std::pow(0.1, 0.7)},
                          {0.02, k * std::pow(0.02, 0.7)},
                          {-0.05, -k * std::pow(0.05, 0.7)},
                          {5e-9, 0.0},
                          {0.0, 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(BekkerPressure(c.z, 1515000, 5300, 0.7, 0.5), c.expected, 1e-9 * std::abs(c.expected)) << c.z;
}

TEST(SoilLaws, TheTransitionSinkageIsTheCrossingOfLoadingAndUnloadingLines)
{
    const SoilMechanicalParameters p = PropertiesLoam(0);
    const double expected = PropertiesRoot(
        [&](double z) { return (2 * p.kBc + p.kBphi) * std::pow(z, p.mu) - (p.k0 + p.k1 * z) * z; }, 1e-3, 0.4);
    EXPECT_NEAR(TransitionSinkage(p), expected, 1e-10);

    SoilStrength s;
    s.Set(p.rho, p.phi0, p.c0);
    SoilTables t;
    BuildSoilTables(p, s, t);
    EXPECT_NEAR(t.transitionSinkage, expected, 1e-10);
    // Below z* the loading curve is the unloading line of z*; above it the pressure-sinkage law.
    const double slope = p.k0 + p.k1 * expected;
    EXPECT_NEAR(t.loadingCurve.value(0.5 * expected), 0.5 * expected * slope, 1e-6 * slope * expected);
    const double z = t.loadingCurve.xValues[100];
    EXPECT_NEAR(t.loadingCurve.value(z), (2 * p.kBc + p.kBphi) * std::pow(z, p.mu), 1e-6);
    // Unloading from each tabulated greatest sinkage z_m leaves z_r = z_m - p_m / (k0 + k1 z_m); there the
    // tables give the stiffness k0 + k1 z_m and the pressure p_m.
    const std::size_t n = t.unloadingStiffness.xValues.size();
    for (std::size_t i : {std::size_t{0}, n / 3, n - 1}) {
        const double zm = expected + (0.4 - expected) * static_cast<double>(i) / static_cast<double>(n);
        const double pm = (2 * p.kBc + p.kBphi) * std::pow(zm, p.mu);
        const double zr = zm - pm / (p.k0 + p.k1 * zm);
        EXPECT_NEAR(t.unloadingStiffness.value(zr), p.k0 + p.k1 * zm, 1e-6 * p.k0) << i;
        EXPECT_NEAR(t.reloadLimit.value(zr), pm, 1e-6 * pm) << i;
    }
}

TEST(SoilLaws, TheExponentialLawHalvesItsSlopeAtKLn2)
{
    const SoilMechanicalParameters p = PropertiesLoam(0);
    SoilStrength s;
    s.Set(p.rho, p.phi0, p.c0);
    SoilTables t;
    ASSERT_TRUE(BuildSoilTables(p, s, t));
    ASSERT_GT(t.shearStiffness.xValues.size(), 10u);
    for (std::size_t i = 0; i < t.shearStiffness.xValues.size(); i += 17) {
        const double sigma = t.shearStiffness.xValues[i];
        const double tauMax = p.c0 + sigma * std::tan(p.phi0);
        EXPECT_NEAR(t.elasticShearLimit.yValues[i], p.K * std::log(2.0), 1e-15) << sigma;
        EXPECT_NEAR(t.shearStiffness.yValues[i], tauMax / (2 * p.K * std::log(2.0)), 1e-9 * tauMax / p.K) << sigma;
        // The shear curve: the secant up to j_e, the law beyond.
        const double je = p.K * std::log(2.0);
        EXPECT_NEAR(t.shearCurve.value(sigma, 0.5 * je), 0.5 * tauMax * 0.5, 1e-6 * tauMax) << sigma;
        EXPECT_NEAR(t.shearCurve.value(sigma, 0.4), tauMax * (1 - std::exp(-0.4 / p.K)), 1e-6 * tauMax) << sigma;
    }
}

TEST(SoilLaws, TheWongLawPeaksAtKwAndTendsToTheResidualStress)
{
    const double tauMax = 20000, kr = 0.6, kw = 0.02;
    EXPECT_NEAR(WongShearStress(kw, kr, kw, tauMax), tauMax, 1e-9);
    EXPECT_NEAR(WongShearStress(40 * kw, kr, kw, tauMax), kr * tauMax, 1e-6);
    EXPECT_EQ(WongShearStress(0.0, kr, kw, tauMax), 0.0);

    const SoilMechanicalParameters p = PropertiesLoam(1);
    SoilStrength s;
    s.Set(p.rho, p.phi0, p.c0);
    SoilTables t;
    ASSERT_TRUE(BuildSoilTables(p, s, t));
    for (std::size_t i = 0; i < t.elasticShearLimit.xValues.size(); i += 23) {
        const double sigma = t.elasticShearLimit.xValues[i];
        const double slope0 = ShearSlope(p, s, 0.0, sigma, 0.0);
        // Check the slope itself against a central difference of the stress.
        const double h = 1e-7, j = 0.3 * p.j_max;
        EXPECT_NEAR(ShearSlope(p, s, j, sigma, 0.0),
                    (ShearStress(p, s, j + h, sigma) - ShearStress(p, s, j - h, sigma)) / (2 * h), 1e-5 * slope0);
        const double je =
            PropertiesRoot([&](double x) { return ShearSlope(p, s, x, sigma, 0.5 * slope0); }, 0.0, p.j_max);
        EXPECT_NEAR(t.elasticShearLimit.yValues[i], je, 1e-7) << sigma;
        EXPECT_NEAR(t.shearStiffness.yValues[i],
                    ShearStress(p, s, t.elasticShearLimit.yValues[i], sigma) / t.elasticShearLimit.yValues[i],
                    1e-9 * slope0)
            << sigma;
    }
}

TEST(SoilLaws, TheLowerBoundOfTheShearStiffnessAndAVeryShortPeakDisplacement)
{
    SoilMechanicalParameters p = PropertiesLoam(0);
    p.ct = 1e9;  // above every k_t of this soil
    SoilStrength s;
    s.Set(p.rho, p.phi0, p.c0);
    SoilTables t;
    BuildSoilTables(p, s, t);
    for (double y : t.shearStiffness.yValues)
        EXPECT_EQ(y, 1e9);

    // With K_w not above 1.1e-7 m there is nothing to bisect: j_e is K_w itself.
    p = PropertiesLoam(1);
    p.j_max = 1e-7;
    ASSERT_TRUE(BuildSoilTables(p, s, t));
    for (double je : t.elasticShearLimit.yValues)
        EXPECT_EQ(je, 1e-7);
}

TEST(SoilLaws, ValuesTheTablesWouldDivideByAreNamed)
{
    struct Case {
        int law;
        double SoilMechanicalParameters::*field;
        double value;
        const char* named;
    };
    const Case cases[] = {
        {0, &SoilMechanicalParameters::K, 0.0, "K"},
        {1, &SoilMechanicalParameters::K, 0.0, ""},  // K is not used by the "Wong" law
        {1, &SoilMechanicalParameters::k_lim, 0.0, "k_lim"},
        {1, &SoilMechanicalParameters::j_max, 0.0, "j_max"},
        {0, &SoilMechanicalParameters::k0, 0.0, "k0"},
        {0, &SoilMechanicalParameters::k1, -1.25e7, "k1"},  // k0 + 0.4 k1 = 0
        {0, &SoilMechanicalParameters::k1, -1e7, ""},
    };
    for (const Case& c : cases) {
        SoilMechanicalParameters p = PropertiesLoam(c.law);
        p.*c.field = c.value;
        EXPECT_EQ(InvalidSoilParameter(p), c.named) << c.named << " " << c.value;
    }
}

TEST(SoilBearing, TheVerticalLoadColumnFollowsTheClassicFactors)
{
    const SoilMechanicalParameters p = PropertiesLoam(0);
    SoilStrength s;
    s.Set(p.rho, p.phi0, p.c0);
    SoilTables t;
    BuildSoilTables(p, s, t);
    EXPECT_NEAR(t.bearingFactorC.value(0, 0), std::numbers::pi + 2, 0.002 * (std::numbers::pi + 2));
    EXPECT_DOUBLE_EQ(t.bearingFactorQ.value(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(t.bearingFactorGamma.value(0, 0), 0.0);
    for (int degrees = 5; degrees <= 45; degrees += 5) {
        const double phi = degrees * std::numbers::pi / 180.0;
        const double tq = std::tan(std::numbers::pi / 4 + phi / 2);
        const double nq = std::exp(std::numbers::pi * std::tan(phi)) * tq * tq;
        const double nc = (nq - 1) / std::tan(phi);
        EXPECT_NEAR(t.bearingFactorQ.value(phi, 0), nq, 0.002 * nq) << degrees;
        EXPECT_NEAR(t.bearingFactorC.value(phi, 0), nc, 0.002 * nc) << degrees;
    }
    const double q = std::numbers::pi / 4;
    EXPECT_NEAR(t.bearingFactorGamma.value(q, q), 0.0, 1e-12);
    EXPECT_NEAR(t.bearingFactorQ.value(q, q), 0.0, 1e-12);
    EXPECT_NEAR(t.bearingFactorC.value(q, q), 0.0, 1e-12);
    // A row ends before delta reaches phi; the tabulated corner of 40 degrees, 35 degrees is 8.21.
    EXPECT_NEAR(t.bearingFactorC.value(40 * std::numbers::pi / 180, 35 * std::numbers::pi / 180), 8.21, 1e-12);
}

TEST(SoilBearing, TheClosedFormForAVerticalLoadIsTheClassicPrandtlReissnerFactor)
{
    // With delta = 0 the closed form's N_q and N_c reduce to the classic ones, so the capacity of a
    // cohesive, weightless soil is (4/3) c (N_q - 1) cot(phi), and of a cohesionless one at depth d it
    // grows by rho g 2.5 N_q d.
    for (int degrees : {10, 25, 40}) {
        const double phi = degrees * std::numbers::pi / 180.0;
        const double tq = std::tan(std::numbers::pi / 4 + phi / 2);
        const double nq = std::exp(std::numbers::pi * std::tan(phi)) * tq * tq;
        SoilStrength cohesive;
        cohesive.Set(0.0, phi, 1000.0);
        EXPECT_NEAR(bearingCapacityClosedForm(cohesive, 0.0, 0.0), 4.0 / 3.0 * 1000 * (nq - 1) / std::tan(phi),
                    1e-6 * 1000 * nq)
            << degrees;
        SoilStrength sand;
        sand.Set(1600.0, phi, 0.0);
        const double atDepth = bearingCapacityClosedForm(sand, 0.1, 0.0) - bearingCapacityClosedForm(sand, 0.0, 0.0);
        EXPECT_NEAR(atDepth, 1600 * 9.80665 * 2.5 * nq * 0.1, 1e-6 * 1600 * 9.80665 * nq) << degrees;
    }
}

TEST(SoilBearing, TheClosedFormForAnInclinedLoadMeetsTheTabulatedFactors)
{
    // A load inclined by 5 degrees: the closed form against the tables' second column (given to two
    // decimals), through the capacity of a weightless cohesive soil (N_c) and of a cohesionless one at
    // depth (N_q) and at the surface (N_gamma).
    struct Case {
        int degrees;
        double nGamma, nQ, nC;
    };
    const Case cases[] = {{20, 2.18, 5.56, 12.53}, {30, 9.43, 15.63, 25.34}, {40, 48.3, 52.71, 61.63}};
    const double delta = 5 * std::numbers::pi / 180.0;
    for (const Case& c : cases) {
        const double phi = c.degrees * std::numbers::pi / 180.0;
        SoilStrength cohesive, sand;
        cohesive.Set(0.0, phi, 3.0 / 4.0);
        sand.Set(1.0 / 9.80665, phi, 0.0);
        EXPECT_NEAR(bearingCapacityClosedForm(cohesive, 0.0, delta), c.nC, 0.01 * c.nC) << c.degrees;
        EXPECT_NEAR(bearingCapacityClosedForm(sand, 0.4, delta) - bearingCapacityClosedForm(sand, 0.0, delta), c.nQ,
                    0.01 * c.nQ)
            << c.degrees;
        EXPECT_NEAR(bearingCapacityClosedForm(sand, 0.0, delta), 0.75 * c.nGamma, 0.01 * c.nGamma) << c.degrees;
    }
}

}  // namespace

// The moduli of the pressure-sinkage law, whose unit is a force over a length to the power n + 1 (k_c) or n + 2
// (k_phi), are converted from a force or pressure unit over a length to a fractional power: kN/m^1.7 is 1000 N/m^1.7,
// kN/cm^1.7 is 1000 / 0.01^1.7 N/m^1.7. A unit of another quantity refuses the line; text that is no unit is
// ignored as before.
TEST(SoilPropertyFile, TheModuliOfThePressureSinkageLawConvertFromTheirUnits)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    struct Case {
        const char* line;
        double kBc, kBphi;
    };
    for (const Case& c :
         {Case{"kBc = 5.3 kN/m^1.7", 5300.0, 0.0}, Case{"kBc = 5300 N/m^1.7", 5300.0, 0.0},
          Case{"kBc = 5.3 kN/m1.7", 5300.0, 0.0}, Case{"kBc = 0.53 kN/cm^1.7", 530.0 / std::pow(0.01, 1.7), 0.0},
          Case{"kBphi = 1515 kPa/m^0.7", 0.0, 1.515e6}, Case{"kBphi = 1515 kN/m^2.7", 0.0, 1.515e6},
          Case{"kBphi = 1.515 MPa/m^0.7", 0.0, 1.515e6}, Case{"kBphi = 3 kN/m^2", 0.0, 3000.0},
          Case{"kBphi = 1515000 ; frictional modulus", 0.0, 1515000.0}}) {
        SoilMechanicalParameters p;
        int line = 0;
        ASSERT_TRUE(PropertiesRead(std::string("<SoilMechProps>\n") + c.line + "\n</SoilMechProps>\n", p, line))
            << c.line;
        EXPECT_NEAR(p.kBc, c.kBc, 1e-12 * c.kBc) << c.line;
        EXPECT_NEAR(p.kBphi, c.kBphi, 1e-12 * c.kBphi) << c.line;
    }
    for (const char* text : {"<SoilMechProps>\nkBc = 5.3 kg\n</SoilMechProps>\n",
                             "<SoilMechProps>\nkBphi = 1515 kN s/m^2.7\n</SoilMechProps>\n",
                             "<SoilMechProps>\nkBc = 5.3 kN/kg^1.7\n</SoilMechProps>\n"}) {
        SoilMechanicalParameters q;
        int line = 0;
        EXPECT_FALSE(PropertiesRead(text, q, line)) << text;
        EXPECT_EQ(line, 2) << text;
    }
}

// The moduli's units written as the property table writes them, with the sinkage exponent n in the power
// (N/m^(n+1) for k_c, N/m^(n+2) for k_phi, or a pressure over m^(n-1) and m^n): over metres the factor is that of
// the force or pressure (kN/m^(n+1) is 1000 N/m^(n+1)), whatever n is. A power that does not fit the modulus, or a
// length other than the metre (whose factor needs n), refuses the line. (Read as no unit, 5.3 kN/m^(n+1) gave
// k_c 5.3 for 5300.)
TEST(SoilPropertyFile, TheModuliUnitsWithTheSinkageExponentInThePowerConvert)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    struct Case {
        const char* line;
        double kBc, kBphi;
    };
    for (const Case& c : {Case{"kBc = 5.3 kN/m^(n+1)", 5300.0, 0.0}, Case{"kBc = 5.3 kN/m^(n + 1)", 5300.0, 0.0},
                          Case{"kBc = 5300 N/m^(n+1)", 5300.0, 0.0}, Case{"kBc = 5.3 kPa/m^(n-1)", 5300.0, 0.0},
                          Case{"kBphi = 1515 kN/m^(n+2)", 0.0, 1.515e6}, Case{"kBphi = 1.515 MPa/m^n", 0.0, 1.515e6},
                          Case{"kBphi = 1515 kPa/m^(n)", 0.0, 1.515e6}}) {
        SoilMechanicalParameters p;
        int line = 0;
        ASSERT_TRUE(
            PropertiesRead(std::string("<SoilMechProps>\nmu = 0.7\n") + c.line + "\n</SoilMechProps>\n", p, line))
            << c.line;
        EXPECT_NEAR(p.kBc, c.kBc, 1e-12 * c.kBc) << c.line;
        EXPECT_NEAR(p.kBphi, c.kBphi, 1e-12 * c.kBphi) << c.line;
    }
    for (const char* text : {"<SoilMechProps>\nkBc = 5.3 kN/m^(n+2)\n</SoilMechProps>\n",
                             "<SoilMechProps>\nkBphi = 1515 kN/m^(n+1)\n</SoilMechProps>\n",
                             "<SoilMechProps>\nkBc = 0.53 kN/cm^(n+1)\n</SoilMechProps>\n",
                             "<SoilMechProps>\nkBc = 5.3 kN/m^(1+n)\n</SoilMechProps>\n",
                             "<SoilMechProps>\nkBc = 5.3 kN/m^(n+1.0)\n</SoilMechProps>\n"}) {
        SoilMechanicalParameters q;
        int line = 0;
        EXPECT_FALSE(PropertiesRead(text, q, line)) << text;
        EXPECT_EQ(line, 2) << text;
    }
}

namespace {

// A property file's line of one value, each read into its field as the value in SI.
struct LineCase {
    const char* line;
    double SoilMechanicalParameters::*field;
    double value;
};

void ExpectLinesRead(std::initializer_list<LineCase> cases)
{
    for (const LineCase& c : cases) {
        SoilMechanicalParameters p;
        int line = 0;
        ASSERT_TRUE(PropertiesRead(std::string("<SoilMechProps>\n") + c.line + "\n</SoilMechProps>\n", p, line))
            << c.line;
        EXPECT_NEAR(p.*c.field, c.value, 1e-12 * c.value) << c.line;
    }
}

}  // namespace

// A unit followed by a comment, as files written by hand carry them ("K = 25 mm ; shear deformation modulus"): the
// comment, from a ';', a '#' or a "//" on, is no part of the unit, and the value is converted from the unit before it.
// (The whole rest was taken for no unit, so K read 25 m and c0 = 1 kPa 1 Pa.)
TEST(SoilPropertyFile, AUnitFollowedByACommentConvertsTheValue)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    ExpectLinesRead({LineCase{"K = 25 mm ; shear deformation modulus", &SoilMechanicalParameters::K, 0.025},
                     LineCase{"K = 25 mm # shear deformation modulus", &SoilMechanicalParameters::K, 0.025},
                     LineCase{"K = 25mm;x", &SoilMechanicalParameters::K, 0.025},
                     LineCase{"c0 = 1 kPa // cohesion", &SoilMechanicalParameters::c0, 1000.0},
                     LineCase{"c0 = 1000 ; cohesion, Pa", &SoilMechanicalParameters::c0, 1000.0},
                     LineCase{"bn = 0.1 kN s/m\t; normal damping", &SoilMechanicalParameters::bn, 100.0},
                     LineCase{"kBc = 5.3 kN/m^1.7 ; cohesive modulus", &SoilMechanicalParameters::kBc, 5300.0},
                     LineCase{"kBphi = 1515 kPa/m^n # frictional", &SoilMechanicalParameters::kBphi, 1.515e6},
                     LineCase{"mu = 0.7 ; the sinkage exponent", &SoilMechanicalParameters::mu, 0.7}});
    SoilMechanicalParameters q;
    int line = 0;
    EXPECT_FALSE(PropertiesRead("<SoilMechProps>\nrho = 1\nK = 25 kg ; shear\n</SoilMechProps>\n", q, line));
    EXPECT_EQ(line, 3);
}

// A unit written with a product sign (kN·s/m, kN*s/m, kN.s/m) or a superscript power (kN/m², kN/m³), as the
// tables of soil constants write them, is the same unit as kN s/m, kN/m2 and kN/m3. (They were taken for no unit
// and the number kept: bn = 0.05 kN·s/m read 0.05 for 50, c0 = 1 kN/m² 1 for 1000.)
TEST(SoilPropertyFile, AUnitWithAProductSignOrASuperscriptPowerConvertsTheValue)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    ExpectLinesRead({LineCase{"bn = 0.05 kN\u00b7s/m", &SoilMechanicalParameters::bn, 50.0},
                     LineCase{"bn = 0.05 kN\u22c5s/m", &SoilMechanicalParameters::bn, 50.0},
                     LineCase{"bt = 0.05 kN*s/m", &SoilMechanicalParameters::bt, 50.0},
                     LineCase{"bt = 0.05 kN.s/m", &SoilMechanicalParameters::bt, 50.0},
                     LineCase{"c0 = 1 kN/m\u00b2", &SoilMechanicalParameters::c0, 1000.0},
                     LineCase{"rho = 1500 kg/m\u00b3", &SoilMechanicalParameters::rho, 1500.0},
                     LineCase{"k1 = 100 MPa/m\u00b2", &SoilMechanicalParameters::k1, 1e8},
                     LineCase{"kBphi = 1515 kN/m\u00b3", &SoilMechanicalParameters::kBphi, 1.515e6},
                     LineCase{"K = 2.5 cm", &SoilMechanicalParameters::K, 0.025},
                     // The same signs in code page 1251, one byte each.
                     LineCase{"bn = 0.05 kN\xb7s/m", &SoilMechanicalParameters::bn, 50.0},
                     LineCase{"c0 = 1 kN/m\xb2", &SoilMechanicalParameters::c0, 1000.0},
                     LineCase{"rho = 1500 kg/m\xb3", &SoilMechanicalParameters::rho, 1500.0}});
    SoilMechanicalParameters q;
    int line = 0;
    EXPECT_FALSE(PropertiesRead("<SoilMechProps>\nbn = 0.05 kN\u00b7m\n</SoilMechProps>\n", q, line));
    EXPECT_EQ(line, 2);
}
