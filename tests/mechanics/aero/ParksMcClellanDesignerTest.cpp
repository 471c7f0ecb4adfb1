// Equiripple FIR design: the order of the input checks, designs against coefficients from GNU Octave's
// remez (fixture and its script in data/), symmetry, and the alternation of the weighted error.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

#include "mechanics/aero/ParksMcClellanDesigner.h"

namespace {

using Band = ParksMcClellanDesigner::Band;
// Every band edge is divided by this rate, so 100 Hz becomes 0.1 cycles per sample and the highest
// edge allowed, 500 Hz, becomes 0.5.
constexpr double kFs = 1000.0;

// One filter specification: n is the number of coefficients, and bands, desired and weights run in
// parallel with one entry per band.
struct Design {
    std::uint64_t n;
    std::vector<Band> bands;
    std::vector<double> desired;
    std::vector<double> weights;
};

// The designs of data/remez_fixture.m, with the edges in Hz at fs = 1000.
const std::map<std::string, Design>& Designs()
{
    // The keys must equal the names in the fixture file, because the comparison looks each design
    // up there by name.
    static const std::map<std::string, Design> designs = {
        {"lowpass31", {31, {{0, 100}, {200, 500}}, {1, 0}, {1, 1}}},
        {"lowpass24", {24, {{0, 150}, {250, 500}}, {1, 0}, {1, 3}}},
        {"bandpass41", {41, {{0, 100}, {150, 250}, {300, 500}}, {0, 1, 0}, {2, 1, 2}}},
    };
    return designs;
}

// Each line holds a name, a count and that many coefficients. A file that cannot be opened yields
// an empty map, and a blank line adds an entry with an empty name; the caller's size check catches
// both. Values absent from a short line stay 0.
std::map<std::string, std::vector<double>> ReadFixture()
{
    std::map<std::string, std::vector<double>> out;
    std::ifstream in(MEKVORA_REMEZ_FIXTURE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::size_t count = 0;
        fields >> name >> count;
        std::vector<double> h(count);
        for (double& v : h)
            fields >> v;
        out[name] = h;
    }
    return out;
}

// The zero-phase amplitude of a symmetric filter at f / fs.
double Amplitude(const std::vector<double>& h, double f)
{
    // The centre of symmetry: 15 for 31 coefficients, 11.5 for 24. Measured from it, the sine
    // parts of mirrored coefficients cancel, so the cosine sum is the whole response and keeps its
    // sign, which the alternation count needs.
    const double middle = (static_cast<double>(h.size()) - 1.0) / 2.0;
    double a = 0.0;
    for (std::size_t l = 0; l < h.size(); ++l)
        a += h[l] * std::cos(2.0 * std::numbers::pi * f * (static_cast<double>(l) - middle));
    return a;
}

// A case with two faults pins which check runs first: the overlapping bands with a zero weight
// must report the band order. A band of zero width counts as a wrong order too, and an edge a mere
// 1e-7 Hz above half the sampling rate is refused.
TEST(ParksMcClellanDesignerTest, InputFaultsInTheirOrder)
{
    const struct {
        std::uint64_t n;
        std::vector<Band> bands;
        std::vector<double> desired;
        std::vector<double> weights;
        double fs;
        int code;
    } cases[] = {
        {1, {{0, 100}}, {1}, {1}, kFs, ParksMcClellanDesigner::TooFewCoefficients},
        {11, {}, {}, {}, kFs, ParksMcClellanDesigner::NoBand},
        {11, {{0, 100}}, {1, 0}, {1}, kFs, ParksMcClellanDesigner::DesiredCountMismatch},
        {11, {{0, 100}}, {1}, {}, kFs, ParksMcClellanDesigner::WeightCountMismatch},
        {11, {{0, 100}}, {1}, {1}, 0.0, ParksMcClellanDesigner::BadSamplingFrequency},
        {11, {{-1, 100}}, {1}, {1}, kFs, ParksMcClellanDesigner::NegativeEdge},
        {11, {{0, 100}, {90, 200}}, {1, 0}, {1, 1}, kFs, ParksMcClellanDesigner::BadBandOrder},
        {11, {{100, 100}}, {1}, {1}, kFs, ParksMcClellanDesigner::BadBandOrder},
        {11, {{0, 100}, {200, 500.0000001}}, {1, 0}, {1, 1}, kFs, ParksMcClellanDesigner::EdgeAboveNyquist},
        // Band faults come before weight faults.
        {11, {{0, 100}, {90, 200}}, {1, 0}, {0, 1}, kFs, ParksMcClellanDesigner::BadBandOrder},
        {11, {{0, 100}, {200, 500}}, {1, 0}, {1, 0}, kFs, ParksMcClellanDesigner::BadWeight},
    };
    for (const auto& c : cases) {
        ParksMcClellanDesigner designer;
        EXPECT_EQ(designer.Design(c.n, c.bands, c.desired, c.weights, c.fs).code, c.code) << c.code;
    }
}

// A shared edge at 100 Hz is no overlap, and 500 Hz is exactly half the rate. Only these two
// refusals are excluded here; the design need not converge.
TEST(ParksMcClellanDesignerTest, TouchingBandsAndTheNyquistEdgeAreAccepted)
{
    ParksMcClellanDesigner designer;
    const auto result = designer.Design(21, {{0, 100}, {100, 200}, {300, 500}}, {1, 0.5, 0}, {1, 1, 1}, kFs);
    EXPECT_NE(result.code, ParksMcClellanDesigner::BadBandOrder);
    EXPECT_NE(result.code, ParksMcClellanDesigner::EdgeAboveNyquist);
}

// One or two iterations are too few for this filter and end in an error, whereas a limit of 0
// skips the exchange and counts as success.
TEST(ParksMcClellanDesignerTest, IterationLimits)
{
    const Design& d = Designs().at("lowpass31");
    ParksMcClellanDesigner one;
    one.iterationLimit = 1;
    EXPECT_EQ(one.Design(d.n, d.bands, d.desired, d.weights, kFs).code, ParksMcClellanDesigner::IterationLimit);
    ParksMcClellanDesigner two;
    two.iterationLimit = 2;
    EXPECT_EQ(two.Design(d.n, d.bands, d.desired, d.weights, kFs).code, ParksMcClellanDesigner::IterationLimit);
    // Without exchange the first extremals give coefficients all the same.
    ParksMcClellanDesigner none;
    none.iterationLimit = 0;
    const auto result = none.Design(d.n, d.bands, d.desired, d.weights, kFs);
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.coefficients.size(), d.n);
}

// The amplitude of an even-length symmetric filter contains the factor cos(pi f), which is zero at
// f = 0.5, so that point cannot be fitted. A limit of 0 is enough here, since only the prepared
// grid and its weights are examined.
TEST(ParksMcClellanDesignerTest, EvenLengthDropsTheNyquistPointBeforeWeighting)
{
    const Design& d = Designs().at("lowpass24");
    ParksMcClellanDesigner designer;
    designer.iterationLimit = 0;
    designer.Design(d.n, d.bands, d.desired, d.weights, kFs);
    ASSERT_FALSE(designer.grid.empty());
    EXPECT_LT(designer.grid.back(), 0.5);
    // The first grid point of the stop band, weighted by cos(pi f).
    const double f = 0.25;
    for (std::size_t j = 0; j < designer.grid.size(); ++j)
        if (designer.grid[j] == f) {
            // Stop-band weight 3 times cos(pi / 4), about 2.1213.
            EXPECT_NEAR(designer.gridWeight[j], 3.0 * std::cos(std::numbers::pi * f), 1e-15);
        }
}

TEST(ParksMcClellanDesignerTest, MatchesOctaveRemezAndAlternates)
{
    const auto fixture = ReadFixture();
    ASSERT_EQ(fixture.size(), Designs().size());
    for (const auto& [name, d] : Designs()) {
        SCOPED_TRACE(name);
        ParksMcClellanDesigner designer;
        const auto result = designer.Design(d.n, d.bands, d.desired, d.weights, kFs);
        ASSERT_TRUE(result.Succeeded()) << result.code;
        const std::vector<double>& h = result.coefficients;
        const std::vector<double>& reference = fixture.at(name);
        ASSERT_EQ(h.size(), reference.size());
        for (std::size_t l = 0; l < h.size(); ++l) {
            EXPECT_NEAR(h[l], reference[l], 1e-6) << l;
            // Symmetry is held tighter than the match with the reference because Amplitude relies
            // on it.
            EXPECT_NEAR(h[l], h[h.size() - 1 - l], 1e-12) << l;
        }

        // The weighted error stays within the deviation in every band (up to what lies between the design
        // grid's points: 16 points per extremal leave about 1% near the band edges) and reaches it with
        // alternating signs at least r + 1 times.
        const std::size_t r = d.n % 2 == 1 ? d.n / 2 + 1 : d.n / 2;
        const double dev = result.deviation;
        // With a zero deviation every sample would pass the peak threshold below, and the count
        // would mean nothing.
        ASSERT_GT(dev, 0.0);
        std::size_t alternations = 0;
        // Kept outside the band loop so that the alternation runs on across the gaps: peaks of
        // equal sign on both sides of a transition count once. Starting at 0 lets the first peak
        // count whatever its sign.
        int lastSign = 0;
        for (std::size_t b = 0; b < d.bands.size(); ++b) {
            const double lo = d.bands[b].first / kFs;
            const double hi = d.bands[b].second / kFs;
            const int steps = 4000;
            // Both ends are sampled, since the error often peaks right at a band edge.
            for (int k = 0; k <= steps; ++k) {
                const double f = lo + (hi - lo) * k / steps;
                // Weighting makes one limit serve all bands: with weight 3, the stop band of
                // lowpass24 may ripple by only a third of the deviation.
                const double e = (Amplitude(h, f) - d.desired[b]) * d.weights[b];
                EXPECT_LE(std::fabs(e), dev * 1.02) << f;
                const int sign = e > 0 ? 1 : -1;
                // The 0.999 allows for samples that fall just beside a peak; neighbouring samples
                // on the same peak share a sign and count once.
                if (std::fabs(e) >= dev * 0.999 && sign != lastSign) {
                    ++alternations;
                    lastSign = sign;
                }
            }
        }
        // For lengths 31, 24 and 41, r is 16, 12 and 21, so at least 17, 13 and 22 alternations
        // are required.
        EXPECT_GE(alternations, r + 1);
    }
}

}  // namespace
