// Sampled filters of the model time in a dynamic run (a pendulum hanging at rest, frames every 0.01 s,
// samples every 0.02 s): the run lands on each sample time, so the straight-line fit returns the time
// itself from the third sample on, the alpha-beta filter holds the time of the last sample, and the
// FIR filter gives the convolution of the Octave fixture's coefficients with the sampled times.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mechanics/sensors/SampledFilters.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

// The pendulum without gravity, at rest.
std::string PendulumText(const std::string& sensors)
{
    return testmodels::Pendulum()
        .Field("")
        .Extra("scalar dt = 0.02 [s];\n" + sensors)
        .Tail("command run = constRK4(0.2 [s], 0.01 [s], outBeforeEvent = no:, outAfterEvent = no:);\n")
        .Text();
}

std::vector<double> OctaveLowpass31()
{
    std::ifstream in(MEKVORA_REMEZ_FIXTURE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::size_t count = 0;
        fields >> name >> count;
        if (name != "lowpass31")
            continue;
        std::vector<double> h(count);
        for (double& v : h)
            fields >> v;
        return h;
    }
    return {};
}

class SampledFiltersRun : public sensorrun::SensorRunTest {};

TEST_F(SampledFiltersRun, FiltersOfTheTimeFollowTheirSamples)
{
    currentModelTime = 0;
    // The fixture's lowpass at 50 Hz: the same edges relative to the sampling frequency.
    const std::string text = PendulumText("scalar f0 = 0 [Hz];\nscalar f1 = 5 [Hz];\nscalar f2 = 10 [Hz];\n"
                                          "scalar f3 = 25 [Hz];\n"
                                          "sensor fit = approximation(time, 1, 3, dt);\n"
                                          "sensor track = alphaBetaFilter(time, 0.5, 0.3, dt);\n"
                                          "sensor fir = fir_pm(time, list((f0, f1), (f2, f3)), list(1, 0), "
                                          "list(1, 1), 31, dt);\n");
    ASSERT_EQ(Read(text), 0) << Last();
    for (const char* name : {"fit", "track", "fir"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        ASSERT_TRUE(sensor) << name;
        frames.sensors.push_back(sensor);
    }
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(run);
    SetRunServices(&frames);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();

    const std::vector<double> h = OctaveLowpass31();
    ASSERT_EQ(h.size(), 31u);
    ASSERT_GE(frames.times.size(), 21u) << Last() << " " << (frames.times.empty() ? -1.0 : frames.times.back());
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1] && frames.valid[i][2]);
        if (t == 0.0) {
            for (std::size_t s = 0; s < 3; ++s)
                EXPECT_EQ(frames.values[i][s], 0.0);
            continue;
        }
        // A frame at a sample time is recorded before that sample is taken (the run fires its watched
        // objects after the output), except the frame at the end of the run, which follows it: the last
        // sample is the k-th, at 0.02 k.
        const bool last = i + 1 == frames.times.size();
        const int k = last ? static_cast<int>(std::lround(t / 0.02)) : static_cast<int>(std::ceil(t / 0.02 - 1e-9)) - 1;
        // Fewer than three samples: their mean; then the line through them, the time itself.
        const double fit = k < 2 ? 0.01 * k : t;
        EXPECT_NEAR(frames.values[i][0], fit, 1e-9);
        EXPECT_NEAR(frames.values[i][1], 0.02 * k, 1e-9);
        // FIR: y = sum of h_j (t_k - j dt) over the samples taken, the history before the run being the
        // time at its start, 0.
        double y = 0.0;
        for (int j = 0; j < 31 && j <= k; ++j)
            y += h[static_cast<std::size_t>(j)] * 0.02 * (k - j);
        EXPECT_NEAR(frames.values[i][2], y, 1e-9);
    }
}

}  // namespace
