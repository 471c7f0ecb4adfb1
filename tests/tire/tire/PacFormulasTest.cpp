// The classic Pacejka formulas against reference tables worked out from the published formulas (Fz in kN,
// angles in degrees, slip in percent), the conversion of their inputs and results to the contact frame, the
// friction ellipse and the channels of each USE_MODE.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "tire/tire/PacejkaFormulas.h"

namespace {

using namespace Mekvora::Tire::Pacejka;

const std::array<double, 14> kA89{1.49975356208205,     -4.84987524731462, 812.449795340733,
                                  2613.92367840654,     48.857910109076,   0,
                                  -0.00879541881020228, 0.376999015041155};
const std::array<double, 11> kB89{1.50018802672136,     -15.7761466722458, 1022.11238546683,
                                  -2.55317715303733,    208.777316195246,  0.0073134908964823,
                                  -0.00376410345674027, 0.156330736057758, -1.15310023217878};
const std::array<double, 18> kC89{2.34, 0.990427,  2.96848,    -0.277098, -0.944859,
                                  0,    0.0027699, -0.0001151, 0.10,      -1.3329};

constexpr double kLoads[] = {2, 5, 8};

}  // namespace

TEST(PacFormulasTest, Pac89LateralForceMatchesTheReferenceTable)
{
    const double alpha[] = {1, 2, 5, 10};
    const double expected[3][4] = {
        {212.26, 416.53, 925.57, 1383.20}, {526.01, 1032.04, 2291.04, 3415.51}, {828.26, 1625.21, 3609.44, 5381.08}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(pac89Lateral(kA89, kLoads[i], 0)(alpha[j]), expected[i][j], 0.01)
                << "Fz " << kLoads[i] << " alpha " << alpha[j];
}

TEST(PacFormulasTest, Pac89LongitudinalForceMatchesTheReferenceTable)
{
    const double kappa[] = {1, 5, 10, 20};
    const double expected[3][4] = {
        {398.31, 1623.48, 1981.04, 1812.41}, {935.60, 3754.29, 4699.15, 4429.43}, {1404.99, 5558.34, 7080.65, 6889.47}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(pac89Longitudinal(kB89, kLoads[i])(kappa[j]), expected[i][j], 0.01)
                << "Fz " << kLoads[i] << " kappa " << kappa[j];
}

TEST(PacFormulasTest, Pac89AligningMomentMatchesTheReferenceTable)
{
    const double alpha[] = {2, 5};
    const double expected[3][2] = {{-5.643, -9.853}, {-21.897, -39.063}, {-47.380, -85.162}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(pac89Aligning(kC89, kLoads[i], 0)(alpha[j]), expected[i][j], 0.001)
                << "Fz " << kLoads[i] << " alpha " << alpha[j];
}

TEST(PacFormulasTest, Pac94ForcesMatchTheReferenceTable)
{
    std::array<double, 18> a{};
    a[0] = 1.4;
    a[2] = 1100;
    a[3] = 1100;
    a[4] = 10;
    a[7] = -2;
    std::array<double, 14> b{};
    b[0] = 1.5;
    b[2] = 1100;
    b[4] = 300;
    b[8] = -2;
    const double alpha[] = {1, 2, 5, 10}, fy[] = {758.50, 1511.89, 3432.91, 4395.58};
    const double kappa[] = {1, 5, 10, 20}, fx[] = {1196.85, 4288.35, 4138.67, 3617.42};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(pac94Lateral(a, 4, alpha[j], 0)(alpha[j]), fy[j], 0.01) << alpha[j];
        EXPECT_NEAR(pac94Longitudinal(b, 4, kappa[j])(kappa[j]), fx[j], 0.01) << kappa[j];
    }
}

// Shifts, camber and the sign-dependent curvature, against the formula worked by hand: with C = 1 the channel
// is D sin(atan(B x - E (B x - atan(B x)))) + Sv.
TEST(PacFormulasTest, ShiftsCamberAndCurvatureSignEnterAsWritten)
{
    std::array<double, 18> a{};
    a[0] = 1;     // C
    a[2] = 1000;  // D = 1000 Fz (1 - a15 gamma²)
    a[3] = 500;
    a[4] = 2;  // BCD = 500 sin(2 atan(Fz / 2)) (1 - a5 |gamma|)
    a[5] = 0.1;
    a[7] = 0.5;  // E = 0.5 (1 - (a16 gamma + a17) sgn(alpha + Sh))
    a[9] = 1;    // Sh = 1 + a10 gamma
    a[10] = 0.5;
    a[12] = 30;  // Sv = 30 + a14 gamma Fz
    a[14] = 2;
    a[15] = 0.01;
    a[16] = 0.1;
    a[17] = 0.2;
    const double fz = 2, gamma = 1, alpha = -3;
    const double D = 1000 * fz * (1 - 0.01), BCD = 500 * std::sin(2 * std::atan(1.0)) * (1 - 0.1);
    const double sh = 1 + 0.5, sv = 30 + 2 * gamma * fz;
    const double E = 0.5 * (1 - (0.1 + 0.2) * -1);  // alpha + Sh = -1.5 < 0
    const double bx = BCD / D * (alpha + sh);
    const double expected = D * std::sin(std::atan(bx - E * (bx - std::atan(bx)))) + sv;
    EXPECT_NEAR(pac94Lateral(a, fz, alpha, gamma)(alpha), expected, 1e-9);
    // A channel without C D gives its vertical shift alone, no division by zero.
    EXPECT_EQ(pac89Longitudinal(std::array<double, 11>{}, 5)(10), 0.0);
    EXPECT_EQ(pac94Longitudinal(std::array<double, 14>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 5}, 2, 1)(1), 25.0);
}

// The 1994 aligning moment against values worked by hand from Mz = D sin(C atan(B x - E (B x - atan(B x)))) + Sv,
// x = alpha + Sh, at Fz = 4 kN. Upright: C = 1.5, D = 4 (-2 * 4 + 10) = 8, BCD = 0.5 * 16 + 4 = 12, B = 12 / (1.5 * 8)
// = 1, Sh = 0.25 * 4 - 0.5 = 0.5, E = 0.5 (1 - 0.2 sgn x) = 0.4, Sv = 0.5 * 4 + 1 = 3; at alpha = 1.5: x = 2,
// Mz = 8 sin(1.5 atan(2 - 0.4 (2 - atan 2))) + 3 = 10.99516074. Cambered by 2 degrees with the camber terms: D =
// 8 (1 - 0.01 * 4) = 7.68, BCD = 12 (1 - 0.05 * 2) e^-0.4 = 7.23945650, Sh = 0.7, Sv = 3 + (0.1 * 16 + 0.2 * 4) 2 =
// 7.8, E = 0.5 (1 - (0.05 * 2 + 0.2) sgn x) / (1 - 0.1 * 2): 0.4375 for x > 0 (alpha = 1.5: 15.21730348) and 0.8125
// for x < 0 (alpha = -3: 0.59141021).
TEST(PacFormulasTest, Pac94AligningMomentMatchesValuesWorkedByHand)
{
    std::array<double, 21> c{};
    c[0] = 1.5;
    c[1] = -2;
    c[2] = 10;
    c[3] = 0.5;
    c[4] = 1;
    c[9] = 0.5;
    c[11] = 0.25;
    c[12] = -0.5;
    c[14] = 0.5;
    c[15] = 1;
    c[20] = 0.2;
    EXPECT_NEAR(pac94Aligning(c, 4, 1.5, 0)(1.5), 10.99516074034938, 1e-9);
    c[5] = 0.1;
    c[6] = 0.05;
    c[10] = 0.1;
    c[13] = 0.1;
    c[16] = 0.1;
    c[17] = 0.2;
    c[18] = 0.01;
    c[19] = 0.05;
    const Channel cambered = pac94Aligning(c, 4, 1.5, 2);
    EXPECT_NEAR(cambered.D, 7.68, 1e-12);
    EXPECT_NEAR(cambered.BCD, 7.239456497184905, 1e-12);
    EXPECT_NEAR(cambered.Sh, 0.7, 1e-12);
    EXPECT_NEAR(cambered.Sv, 7.8, 1e-12);
    EXPECT_NEAR(cambered.E, 0.4375, 1e-12);
    EXPECT_NEAR(cambered(1.5), 15.217303480100227, 1e-9);
    EXPECT_NEAR(pac94Aligning(c, 4, -3, 2)(-3), 0.5914102120362879, 1e-9);
}

// The inputs: slip angle atan(v / |u|) in degrees, positive sideways to +y; longitudinal slip -100 (u - Re w) / |u|,
// positive when the wheel turns faster than it rolls; camber in degrees.
TEST(PacFormulasTest, InputsFollowTheWheelsMotionInTheContactFrame)
{
    const double deg = std::numbers::pi / 180;
    FormulaInputs in = formulaInputs(10, 10 * std::tan(2 * deg), 0, 3 * deg);
    EXPECT_NEAR(in.alpha, 2, 1e-12);
    EXPECT_NEAR(in.gamma, 3, 1e-12);
    EXPECT_EQ(in.kappa, 0);
    EXPECT_NEAR(formulaInputs(10, 0, -0.5, 0).kappa, 5, 1e-12);    // driving: the wheel turns faster
    EXPECT_NEAR(formulaInputs(10, 0, 10, 0).kappa, -100, 1e-12);   // locked, rolling forwards
    EXPECT_NEAR(formulaInputs(-10, 0, -10, 0).kappa, 100, 1e-12);  // locked, rolling backwards
    EXPECT_NEAR(formulaInputs(-10, -10 * std::tan(2 * deg), 0, 0).alpha, -2, 1e-12);
    // A standing wheel divides the slip speed by the smallest rolling speed, and takes its slip angle over it:
    // pushed sideways at 1 mm/s it slips by atan(0.001 / 0.01), not 90 degrees; no slip gives no slip.
    EXPECT_NEAR(formulaInputs(0, 0, -0.001, 0).kappa, 100 * 0.001 / kMinimumRollingSpeed, 1e-9);
    EXPECT_NEAR(formulaInputs(0, 0.001, 0, 0).alpha, std::atan(0.1) / deg, 1e-9);
    EXPECT_NEAR(formulaInputs(0.005, -0.001, 0, 0).alpha, -std::atan(0.1) / deg, 1e-9);
    EXPECT_EQ(formulaInputs(0, 0, 0, 0).kappa, 0);
    EXPECT_EQ(formulaInputs(0, 0, 0, 0).alpha, 0);
}

// The results: Fx as it is (it already opposes the slip speed), Fy against the sideways slip, Mz turning the
// wheel towards its velocity, which for a wheel rolling backwards is the other way round.
TEST(PacFormulasTest, TheConversionToTheContactFrameOpposesTheSlip)
{
    const ContactForces forwards = toContactFrame(100, 200, -5, 10);
    EXPECT_EQ(forwards.fx, 100);
    EXPECT_EQ(forwards.fy, -200);
    EXPECT_EQ(forwards.mz, 5);
    const ContactForces backwards = toContactFrame(-100, 200, -5, -10);
    EXPECT_EQ(backwards.fx, -100);
    EXPECT_EQ(backwards.fy, -200);
    EXPECT_EQ(backwards.mz, -5);
    // End to end with the PAC89 table: sliding to +y at 2° under 5 kN gives -1032.04 N and +21.897 N m.
    const FormulaInputs in = formulaInputs(10, 10 * std::tan(2 * std::numbers::pi / 180), 0, 0);
    const ContactForces c =
        toContactFrame(0, pac89Lateral(kA89, 5, 0)(in.alpha), pac89Aligning(kC89, 5, 0)(in.alpha), 10);
    EXPECT_NEAR(c.fy, -1032.04, 0.01);
    EXPECT_NEAR(c.mz, 21.897, 0.001);
}

TEST(PacFormulasTest, CombinedForcesAreScaledOntoTheFrictionEllipse)
{
    struct Case {
        double fx, fy, dx, dy, ex, ey;
    };
    const Case cases[] = {
        {6, 8, 5, 5, 3, 4},                                                    // twice outside the circle: halved
        {3, 4, 5, 5, 3, 4},                                                    // on it: unchanged
        {1, 1, 5, 5, 1, 1},                                                    // inside: unchanged
        {-400, 300, 200, 100, -400 / std::sqrt(13.0), 300 / std::sqrt(13.0)},  // (2, 3) -> |.| = sqrt(13)
        {7, 7, 0, 5, 7, 7},                                                    // no axis: unchanged
    };
    for (const Case& c : cases) {
        double fx = c.fx, fy = c.fy;
        onFrictionEllipse(fx, fy, c.dx, c.dy);
        EXPECT_NEAR(fx, c.ex, 1e-12) << c.fx << " " << c.fy;
        EXPECT_NEAR(fy, c.ey, 1e-12) << c.fx << " " << c.fy;
    }
}

TEST(PacFormulasTest, UseModesChooseTheChannels)
{
    struct Case {
        long mode;
        bool longitudinal, lateral, combined, relaxation;
    };
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false},   {2, false, true, false, false},
        {3, true, true, false, false},   {4, true, true, true, false},     {11, true, false, false, true},
        {12, false, true, false, true},  {13, true, true, false, true},    {14, true, true, true, true},
        {5, false, false, false, false}, {10, false, false, false, false}, {-4, false, false, false, false},
    };
    for (const Case& c : cases) {
        const UseMode m = useModeChannels(c.mode);
        EXPECT_EQ(m.longitudinal, c.longitudinal) << c.mode;
        EXPECT_EQ(m.lateral, c.lateral) << c.mode;
        EXPECT_EQ(m.combined, c.combined) << c.mode;
        EXPECT_EQ(m.relaxation, c.relaxation) << c.mode;
    }
}
