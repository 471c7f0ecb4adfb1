// The example models shipped with the examples window, read from their files and run: the piston engine
// starts from rest and settles at the mean speed where the mean gas torque of its pressure table balances
// the viscous load on the shaft; the pendulum and the crank-slider follow their closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

const char* const kEngineModel = MEKVORA_EXAMPLES_FOLDER "/Engine/Engine/Engine.mlr";

std::string FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The gauge pressure table of the model (degrees from the firing top dead centre, bar).
const std::vector<std::pair<double, double>> kPressure = {
    {0, 30},  {10, 45}, {30, 30},   {60, 14},   {90, 7},  {120, 4}, {150, 2.5}, {180, 1},
    {200, 0}, {540, 0}, {580, 0.5}, {620, 1.5}, {660, 4}, {690, 9}, {710, 16},  {720, 30}};

double Pressure(double phi)
{
    const double deg = std::fmod(phi * 180 / M_PI, 720.0);
    for (std::size_t i = 1; i < kPressure.size(); ++i)
        if (deg <= kPressure[i].first) {
            const auto [a, pa] = kPressure[i - 1];
            const auto [b, pb] = kPressure[i];
            return (pa + (pb - pa) * (deg - a) / (b - a)) * 1e5;
        }
    return kPressure.back().second * 1e5;
}

constexpr double kR = 0.04, kL = 0.14, kBore = 0.08, kLoad = 0.17;
constexpr double kArea = M_PI * kBore * kBore / 4;

// Piston height above the shaft at crank angle phi from top dead centre.
double PistonHeight(double phi)
{
    const double s = kR * std::sin(phi);
    return kR * std::cos(phi) + std::sqrt(kL * kL - s * s);
}

// The work of the gas over one cycle of 720 degrees, W = ∮ p A (-dz), by the midpoint rule on the
// closed-form piston travel; in the steady state it equals the load's c ∫ ω dφ over the cycle, so the
// speed averaged over the crank angle is W / (4π c).
double CycleWork()
{
    const int n = 720 * 200;
    const double h = 4 * M_PI / n;
    double work = 0;
    for (int i = 0; i < n; ++i) {
        const double phi = (i + 0.5) * h;
        const double s = kR * std::sin(phi);
        const double dz = -s - kR * s * std::cos(phi) / std::sqrt(kL * kL - s * s);
        work += Pressure(phi) * kArea * -dz * h;
    }
    return work;
}

class EngineExample : public sensorrun::SensorRunTest {};

TEST_F(EngineExample, StartsFromRestAndSettlesWhereTheMeanGasTorqueBalancesTheLoad)
{
    const std::string text = FileBytes(kEngineModel);
    ASSERT_FALSE(text.empty()) << kEngineModel;
    ASSERT_TRUE(Run(text, {"angle", "speed", "stroke", "gas"})) << LastCode().first << "," << LastCode().second;
    ASSERT_GT(frames.times.size(), 100u);
    EXPECT_NEAR(frames.times.back(), 3.0, 1e-9);

    const double phi0 = 20 * M_PI / 180;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        for (char valid : frames.valid[i])
            ASSERT_TRUE(valid);
        const double phi = frames.values[i][0];
        // The piston follows the crank: its travel from the start and the gas force at that angle.
        EXPECT_NEAR(frames.values[i][2], PistonHeight(phi) - PistonHeight(phi0), 1e-6);
        EXPECT_NEAR(frames.values[i][3], Pressure(phi) * kArea, 1e-6 * Pressure(phi) * kArea + 1e-6);
    }
    EXPECT_NEAR(frames.values[0][1], 0, 1e-9);  // at rest at the start

    // Over the last second (about 13 cycles), the speed averaged over the crank angle:
    // ∫ ω dφ / Δφ with the recorded frames (trapezoids).
    const double work = CycleWork();
    const double expected = work / (4 * M_PI * kLoad);
    double integral = 0, turned = 0;
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        if (frames.times[i - 1] < 2.0 - 1e-9)
            continue;
        const double dphi = frames.values[i][0] - frames.values[i - 1][0];
        integral += 0.5 * (frames.values[i][1] + frames.values[i - 1][1]) * dphi;
        turned += dphi;
    }
    ASSERT_GT(turned, 10 * 4 * M_PI);
    EXPECT_NEAR(integral / turned, expected, 0.005 * expected) << "cycle work " << work << " J";
    // The engine always turns forward once started.
    for (std::size_t i = 1; i < frames.times.size(); ++i)
        EXPECT_GE(frames.values[i][1], 0);
}

// The pendulum example as the examples window copies it: a 1 kg bob on a 1 m rod let go at 30 degrees swings
// through the bottom at T/4 and 3T/4, where T = 4 sqrt(l/g) K(sin 15°) = 2.040990 s (K by the arithmetic-
// geometric mean), 1.7% longer than 2π sqrt(l/g), at the speed sqrt(2 g (1 - cos 30°) / l) = 1.621290 rad/s,
// and comes back to 30 degrees on the other side.
TEST_F(EngineExample, ThePendulumSwingsWithThePeriodOfItsAmplitude)
{
    const std::string text = FileBytes(MEKVORA_EXAMPLES_FOLDER "/Pendulum/Pendulum/Pendulum.mlr");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(Run(text, {"angle", "speed"})) << LastCode().first << "," << LastCode().second;
    ASSERT_GT(frames.times.size(), 150u);
    EXPECT_NEAR(frames.times.back(), 2.0, 1e-9);
    const double phi0 = 30 * M_PI / 180;
    EXPECT_NEAR(frames.values[0][0], phi0, 1e-12);
    EXPECT_NEAR(frames.values[0][1], 0, 1e-12);
    // The passages through the bottom, found between frames (the angle is straight there).
    std::vector<double> passages;
    double lowest = phi0, fastest = 0;
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        const double a = frames.values[i - 1][0], b = frames.values[i][0];
        lowest = std::min(lowest, b);
        fastest = std::max(fastest, std::abs(frames.values[i][1]));
        if ((a > 0) != (b > 0))
            passages.push_back(frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * a / (a - b));
    }
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_NEAR(passages[0], 0.5102475, 1e-6) << passages[0];
    EXPECT_NEAR(passages[1], 1.5307424, 1e-6) << passages[1];
    EXPECT_NEAR(lowest, -phi0, 1e-6) << lowest + phi0;
    EXPECT_NEAR(fastest, 1.6212901, 1e-5) << fastest;  // the frame nearest the bottom
}

// The crank-slider example: the crank turned at ω = 10 rad/s by its motion, φ = ω t; the slider at
// x = r cos φ + sqrt(l² - r² sin² φ) with r = 0.08 m, l = 0.24 m, and its speed the derivative
// dx/dt = -r ω sin φ (1 + r cos φ / sqrt(l² - r² sin² φ)), over the whole 5 s (about 8 turns).
TEST_F(EngineExample, TheCrankSliderFollowsItsClosedForm)
{
    const std::string text = FileBytes(MEKVORA_EXAMPLES_FOLDER "/CrankSlider/CrankSlider/CrankSlider.mlr");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(Run(text, {"angle", "position", "speed"})) << LastCode().first << "," << LastCode().second;
    ASSERT_GT(frames.times.size(), 400u);
    EXPECT_NEAR(frames.times.back(), 5.0, 1e-9);
    const double r = 0.08, l = 0.24, omega = 10;
    double farthest = 0, nearest = 1;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        const double phi = omega * frames.times[i];
        const double root = std::sqrt(l * l - r * r * std::sin(phi) * std::sin(phi));
        EXPECT_NEAR(frames.values[i][0], phi, 1e-9);
        EXPECT_NEAR(frames.values[i][1], r * std::cos(phi) + root, 1e-9);
        EXPECT_NEAR(frames.values[i][2], -r * omega * std::sin(phi) * (1 + r * std::cos(phi) / root), 1e-7);
        farthest = std::max(farthest, frames.values[i][1]);
        nearest = std::min(nearest, frames.values[i][1]);
    }
    // The stroke is twice the crank radius.
    EXPECT_NEAR(farthest - nearest, 2 * r, 1e-3);
}

}  // namespace
