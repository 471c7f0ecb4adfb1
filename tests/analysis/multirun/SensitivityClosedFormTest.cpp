// Both sensitivity commands read from model text and run through the static equilibrium on models with
// closed-form rests: a pendulum of 1 m held aside by a constant horizontal force F, at rest at
// θ = atan(F / (m g)) with its bob x = sin θ aside, and a slider on a spring k under its weight and a load P,
// at rest at z = -(m g + P) / k. The elementary effects are the difference quotients of the closed forms
// and lie within the step's second-order term of the derivatives ∂θ/∂F = cos²θ / (m g),
// ∂θ/∂m = -F g cos²θ / (m g)², ∂z/∂k = (m g + P) / k²; the result tables are read back cell by cell.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComSensitivity.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "tests/analysis/multirun/ClosedFormModels.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

// The held pendulum with the ranges of its push and mass.
const std::string kBoundedPendulum = std::string(kHeldPendulum) + "scalar FLo = 2 [N];\nscalar FHi = 8 [N];\n"
                                                                  "scalar mLo = 1 [kg];\nscalar mHi = 3 [kg];\n";

double Theta(double F, double m) { return std::atan(F / (m * kG)); }

class SensitivityClosedForm : public SeriesTest {};

// One base point (N = 1, Δ = 0.375) at the centre F = 5 N, m = 2 kg; the steps go 0.375 of each range up:
// F to 7.25 N, m to 2.75 kg. With one effect per scalar μ* is its magnitude and σ is 0.
TEST_F(SensitivityClosedForm, MorrisOnTheHeldPendulumGivesTheDifferenceQuotients)
{
    ASSERT_EQ(Read(kBoundedPendulum +
                   "scalar n = 1;\ncommand S1 = sensitivity(list(push, mass), list(FLo, mLo), list(FHi, mHi), "
                   "list(angle, aside), n, comStaticEquilibrium);\n"),
              0)
        << Last();
    auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Verify()) << Last();
    ASSERT_TRUE(s->Execute()) << Last();
    EXPECT_EQ(services.asked, 3);  // N·(d + 1)
    EXPECT_EQ(s->delta, 0.375);

    const double d = 0.375, F = 5, m = 2, rF = 6, rm = 2;
    const double theta = Theta(F, m);
    // [output][varied]: the difference quotients of θ and of sin θ.
    const double effects[2][2] = {{(Theta(F + d * rF, m) - theta) / d, (Theta(F, m + d * rm) - theta) / d},
                                  {(std::sin(Theta(F + d * rF, m)) - std::sin(theta)) / d,
                                   (std::sin(Theta(F, m + d * rm)) - std::sin(theta)) / d}};
    // The quotient over a step h is the derivative at the step's middle up to h^2 times the third derivative
    // over 24: the derivatives over the relative position at F + Δ r_F / 2 and at m + Δ r_m / 2, within 5 %.
    auto cos2 = [](double force, double mass) { return std::pow(std::cos(Theta(force, mass)), 2); };
    const double Fm = F + d * rF / 2, mm = m + d * rm / 2;
    const double derivative[2] = {cos2(Fm, m) / (m * kG) * rF, -F * kG * cos2(F, mm) / std::pow(mm * kG, 2) * rm};
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(effects[0][k], derivative[k], 0.05 * std::fabs(derivative[k])) << k;

    ASSERT_EQ(s->muStar.size(), 2u);
    // The rest is found to a residual moment of 1e-4 N m against a stiffness of some 20 N m/rad: the angle to
    // about 1e-5 rad, the quotient to that over Δ.
    const double tol = 1e-4;
    for (int o = 0; o < 2; ++o) {
        ASSERT_EQ(s->muStar[o].size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(s->mu[o][k], effects[o][k], tol) << o << " " << k;
            EXPECT_NEAR(s->muStar[o][k], std::fabs(effects[o][k]), tol) << o << " " << k;
            EXPECT_NEAR(s->sigma[o][k], 0, 1e-12) << o << " " << k;
        }
    }

    // Two outputs: five columns, the range comments in the scalars' units, one row per varied scalar with μ* and
    // σ per output.
    const std::string table = Written("S1.tbl");
    EXPECT_NE(table.find("// Анализ чувствительности (метод Морриса)\r\n// Проект: " + ProjectFile() +
                         "\r\n// Команда: S1\r\n5\r\nНомер_входного_параметра []\r\n"
                         "// 1 - push, диапазон изменения (2.000000,8.000000) [N]\r\n"
                         "// 2 - mass, диапазон изменения (1.000000,3.000000) [kg]\r\n"
                         "mu_hinge.gamma [rad]\r\nsg_hinge.gamma [rad]\r\nmu_aside [m]\r\nsg_aside [m]\r\n"
                         "// Номер_входного_параметра mu_hinge.gamma sg_hinge.gamma mu_aside sg_aside \r\n1\t"),
              std::string::npos)
        << table;
    const auto rows = Rows(table);
    ASSERT_EQ(rows.size(), 2u) << table;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(rows[k].size(), 5u) << table;
        EXPECT_EQ(rows[k][0], k + 1);
        for (int o = 0; o < 2; ++o) {
            EXPECT_NEAR(rows[k][1 + 2 * o], std::fabs(effects[o][k]), tol) << k << " " << o;
            EXPECT_NEAR(rows[k][2 + 2 * o], 0, 1e-6) << k << " " << o;
        }
    }
    // The scalars and their texts are back.
    EXPECT_DOUBLE_EQ(ScalarNamed("push")->CurrentScalarValue(), 5.0);
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 2.0);
}

// Grid counts 3 for F and 2 for m: the spread along F is largest on the lighter line (θ(8, 1) − θ(2, 1)), the
// spread along m largest on the line of the strongest push (θ(8, 1) − θ(8, 3)).
TEST_F(SensitivityClosedForm, HypercubeOnTheHeldPendulumGivesTheSpreadsOfTheClosedForm)
{
    ASSERT_EQ(Read(kBoundedPendulum +
                   "command H1 = sensitivityHC(list(push, mass), list(FLo, mLo), list(FHi, mHi), list(3, 2), "
                   "list(angle), comStaticEquilibrium);\n"),
              0)
        << Last();
    auto* h = dynamic_cast<dmsComSensitivityHC*>(Find("H1"));
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->Verify()) << Last();
    ASSERT_TRUE(h->Execute()) << Last();
    EXPECT_EQ(services.asked, 6);
    const double spread[2] = {Theta(8, 1) - Theta(2, 1), Theta(8, 1) - Theta(8, 3)};
    ASSERT_EQ(h->results.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(h->results[k].has_value()) << k;
        ASSERT_EQ(h->results[k]->size(), 1u);
        EXPECT_NEAR((*h->results[k])[0], spread[k], 2e-5) << k;
    }
    const std::string table = Written("H1.tbl");
    EXPECT_NE(table.find("\r\n2\r\nНомер_входного_параметра []\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("// Номер_входного_параметра max_diff_hinge.gamma \r\n"), std::string::npos) << table;
    const auto rows = Rows(table);
    ASSERT_EQ(rows.size(), 2u) << table;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(rows[k].size(), 2u) << table;
        EXPECT_NEAR(rows[k][1], spread[k], 2e-5) << k;
    }
}

// The hanging slider with a load P = 20 N along -z beside its weight: z = -(m g + P) / k; k in [500, 1500] N/m and
// P in [10, 30] N with two base points (Δ = 0.4375). Each dimension takes its levels at a quarter and at three
// quarters of the range once; the step goes up from the first and down from the second. Which k level meets which
// P level is the first draw of the sampler: a rank in {0, 1} per dimension, (w · 2) div 2^32 of the first two
// outputs w of the 32-bit Mersenne Twister seeded with 10011999; the second point takes the levels left.
TEST_F(SensitivityClosedForm, MorrisOnTheLoadedSpringGivesTheDifferenceQuotients)
{
    ASSERT_TRUE(Load("scalar P = 20 [N];\nforce load = force(slider, centre, down, P, list(), fixing = unlock:);\n"
                     "scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\nscalar PLo = 10 [N];\nscalar PHi = 30 [N];\n"
                     "command S1 = sensitivity(list(k, P), list(kLo, PLo), list(kHi, PHi), list(z), 2, "
                     "comStaticEquilibrium);\n"));
    auto* s = dynamic_cast<dmsComSensitivity*>(Find("S1"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Verify()) << Last();
    ASSERT_TRUE(s->Execute()) << Last();
    EXPECT_EQ(services.asked, 6);
    auto z = [](double k, double P) { return -(kG + P) / k; };
    const double d = 0.4375;
    std::mt19937 engine(10011999);
    const std::uint64_t firstK = (static_cast<std::uint64_t>(engine()) * 2) >> 32U;
    const std::uint64_t firstP = (static_cast<std::uint64_t>(engine()) * 2) >> 32U;
    const double kq[2] = {750, 1250}, Pq[2] = {15, 25};
    // e[scalar][base point]: the base points (kq[i], Pq[j]) with j = i when the first draw paired equal levels.
    double e[2][2];
    for (int i = 0; i < 2; ++i) {
        const int j = firstK == firstP ? i : 1 - i;
        const double sk = i == 0 ? 1 : -1, sP = j == 0 ? 1 : -1;
        e[0][i] = (z(kq[i] + sk * d * 1000, Pq[j]) - z(kq[i], Pq[j])) * sk / d;
        e[1][i] = (z(kq[i], Pq[j] + sP * d * 20) - z(kq[i], Pq[j])) * sP / d;
    }
    ASSERT_EQ(s->muStar.size(), 1u);
    ASSERT_EQ(s->muStar[0].size(), 2u);
    // The rest is found to a residual force of 1e-4 N against at least 500 N/m: z to 2e-7 m, the quotients to
    // that over Δ.
    for (int k = 0; k < 2; ++k) {
        const double mean = (e[k][0] + e[k][1]) / 2;
        const double muStar = (std::fabs(e[k][0]) + std::fabs(e[k][1])) / 2;
        const double sigma = std::sqrt(((e[k][0] - mean) * (e[k][0] - mean) + (e[k][1] - mean) * (e[k][1] - mean)) / 2);
        EXPECT_NEAR(s->muStar[0][k], muStar, 2e-6) << k;
        EXPECT_NEAR(s->sigma[0][k], sigma, 2e-6) << k;
        EXPECT_NEAR(s->mu[0][k], mean, 2e-6) << k;
    }
    // Near the derivative: ∂z/∂k·r = (m g + P) / k² · 1000 at the centre k = 1000 N/m, P = 20 N.
    EXPECT_NEAR(s->muStar[0][0], (kG + 20) / 1e6 * 1000, 0.3 * (kG + 20) / 1e3);
}

}  // namespace
