// The cantilever imported from a modal neutral file, which carries no damping: the import gives every mode the
// default ratio of its frequency, 0.01 up to 100 Hz and 0.1 up to 1 kHz, so the welded beam's modes (8.4, 52, 147
// and 288 Hz) are damped at 0.01, 0.01, 0.1 and 0.1, whether the file gives its frequencies per second or per
// millisecond (the rule takes them in hertz). The normal modes show those ratios (the nodes' own rotary inertia
// couples the unit-mass modes by below 1e-4), and the first modal coordinate of a struck tip decays by the
// logarithmic decrement of 0.01.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "flexbody/files/FlexFileReader.h"
#include "tests/flexbody/CantileverModesFixture.h"
#include "tests/flexbody/ClosedFormCantilever.h"

namespace {

using namespace cantilever_modes;

}  // namespace

TEST_F(CantileverModesTest, ImportedWithoutDampingEachModeTakesTheDefaultRatioOfItsFrequency)
{
    const double ratios[kModes] = {0.01, 0.01, 0.1, 0.1};
    for (const char* time : {"SECOND", "MILLISECOND"}) {
        SCOPED_TRACE(time);
        NextCase();
        flexfixture::MnfFile file = closedbeam::ModalNeutralFile(kModes);
        const bool perMillisecond = std::string(time) == "MILLISECOND";
        file.units[2] = time;
        if (perMillisecond)
            for (double& f : file.frequencies)
                f /= 1000;
        mekvora::test::writeFile(dir / "beam.mnf", file.Write());
        AtomFlexData d;
        FlexFileReader reader;
        ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
        ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]",
                             "joint J = rigid(list(G, B.ID_1));\n"
                             "command modes = normalModes(freqDamping = yesDamping:);\n"))
            << Last();
        auto* modes = RunModes();
        ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
        ASSERT_EQ(modes->relativeDamping.size(), static_cast<std::size_t>(kModes));
        for (int k = 0; k < kModes; ++k) {
            EXPECT_NEAR(modes->undampedFrequencies[static_cast<std::size_t>(k)] / closedbeam::Frequency(k), 1.0, 1e-3)
                << k;
            EXPECT_NEAR(modes->relativeDamping[static_cast<std::size_t>(k)] / ratios[k], 1.0, 1e-3) << k;
        }
    }

    // Struck at the tip and let go, the first mode swings down by e^(−2π ζ / √(1 − ζ²)) a period.
    NextCase();
    mekvora::test::writeFile(dir / "beam.mnf", closedbeam::ModalNeutralFile(kModes).Write());
    AtomFlexData d;
    FlexFileReader reader;
    ASSERT_TRUE(reader.Read(d, dir / "beam.mnf", 1)) << reader.error;
    ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]",
                         "joint J = rigid(list(G, B.ID_1));\n"
                         "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                         "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                         "force F = force(B.ID_21, tip, down, load, list());\n"
                         "command run = constRK4(1 [s], 0.0002 [s]);\n"))
        << Last();
    std::vector<double> q1;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, FirstModalCoordinateInto(q1)));
    std::vector<double> peaks;
    for (std::size_t i = 1; i + 1 < q1.size(); ++i)
        if (frames.times[i] > 0.1 && q1[i] > q1[i - 1] && q1[i] >= q1[i + 1]) {
            const double a = q1[i - 1], b = q1[i], c = q1[i + 1];
            peaks.push_back(b - (a - c) * (a - c) / (8 * (a - 2 * b + c)));
        }
    ASSERT_GE(peaks.size(), 6u);
    const double decrement = 2 * std::numbers::pi * 0.01 / std::sqrt(1 - 0.01 * 0.01);
    EXPECT_NEAR(std::log(peaks.front() / peaks.back()) / (decrement * static_cast<double>(peaks.size() - 1)), 1.0,
                0.01);
}
