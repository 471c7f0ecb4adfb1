// Events in dynamic runs read from model text: a stop at the instant a pendulum passes its lowest
// point (T/4 of the compound pendulum), a stop on the time sensor landing exactly, a regular event's
// firings, and an extremum event that fires at the minima of the swing only.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

// The pendulum of the first runs: a 1 kg link with central inertia 1e-3 kg m2, its centre 1 m from
// the hinge, let go at angle from the vertical; then the extra model text.
std::string Pendulum(double angle, const std::string& extra)
{
    char centre[160];
    std::snprintf(centre, sizeof centre, "point centre = point(%.17g [m], 0 [m], %.17g [m]);\n", -std::sin(angle),
                  -std::cos(angle));
    return std::string("body base = body();\n"
                       "body arm = body();\n"
                       "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector axis = vector(0, 1, 0);\n"
                       "body base < (pivot, axis);\n") +
           centre +
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP bob = massNode(cm, 1 [kg], inertia);\n"
           "body arm < (centre, cm, bob);\n"
           "joint hinge = rotational(base, arm, pivot, axis);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n" +
           extra;
}

// T = 4·sqrt(I/(m·g·L))·K(sin(θ0/2)) with I = 1 + 1e-3 kg m2, m = 1 kg, L = 1 m, θ0 = 0.05 rad.
constexpr double kPeriod = 2.0077260;

class EventRun : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        truncateMessages(0);
        MessageLog::instance().setEntryObserver([this](const LogMessage& entry) { flushed_.push_back(entry); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        if (store && store->IsFixed())
            store->ReleaseModel();
        CommandTest::TearDown();
    }

    // Reads the text, fixes the model and runs the command "run".
    bool Run(const std::string& text)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        if (!run || !store->FixModel())
            return false;
        const bool result = run->Execute();
        store->ReleaseModel();
        return result;
    }

    // Every message of (group, code) logged so far, flushed or not.
    std::vector<LogMessage> Messages(int group, int code) const
    {
        std::vector<LogMessage> out;
        for (const LogMessage& e : flushed_)
            if (e.group == group && e.code == code)
                out.push_back(e);
        for (const LogMessage& e : MessageLog::instance().entries())
            if (e.group == group && e.code == code)
                out.push_back(e);
        return out;
    }

    // The model times of the firings (23,5), read from their "%f" argument.
    std::vector<double> FiringTimes() const
    {
        std::vector<double> times;
        for (const LogMessage& e : Messages(23, 5))
            if (e.args.size() == 2)
                times.push_back(std::stod(e.args[1]));
        return times;
    }

    std::vector<LogMessage> flushed_;
};

TEST_F(EventRun, AStopAtTheLowestPointEndsTheRunAtAQuarterPeriod)
{
    // The hinge angle is 0 where the link was let go and -0.05 rad at the lowest point.
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event bottom = reformsBySensor(list(halt), hinge.gamma, -0.05 [rad]);\n"
                                   "command run = constRK4(2 [s], 0.001 [s]);\n")))
        << Last();
    EXPECT_NEAR(currentModelTime, kPeriod / 4, 1e-5);
    EXPECT_EQ(Messages(2, 34).size(), 1u);
    EXPECT_EQ(FiringTimes().size(), 1u);
}

TEST_F(EventRun, AnEventOnTheTimeSensorLandsExactly)
{
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event at = reformsBySensor(list(halt), time, 0.25 [s]);\n"
                                   "command run = constRK4(1 [s], 0.1 [s]);\n")))
        << Last();
    EXPECT_EQ(currentModelTime, 0.25);
}

TEST_F(EventRun, ARegularEventFiresAtItsFirstValueAndEveryIntervalAfter)
{
    // The reform switches a second event on, which asks for a rebuild of the solver model each time.
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event later = reformsBySensor(list(halt), time, 100 [s]);\n"
                                   "reform wake = eventsOn(list(later));\n"
                                   "event tick = regularEvent(list(wake), time, 1 [s], 0.5 [s]);\n"
                                   "command run = constRK4(2.2 [s], 0.01 [s]);\n")))
        << Last();
    const std::vector<double> times = FiringTimes();
    ASSERT_EQ(times.size(), 3u);
    const double expected[] = {1.0, 1.5, 2.0};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-6) << i;
    EXPECT_NEAR(currentModelTime, 2.2, 1e-9);
}

TEST_F(EventRun, AMinimumEventFiresAtTheMinimaOfTheSwingOnly)
{
    // The hinge angle swings between 0 (maxima at 0, T, 2T, ...) and -0.1 rad (minima at T/2, 3T/2).
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event never = reformsBySensor(list(halt), time, 100 [s]);\n"
                                   "reform wake = eventsOff(list(never));\n"
                                   "event low = extremum(list(wake), hinge.gamma, minimum:, ratio = multiply:);\n"
                                   "command run = constRK4(3.5 [s], 0.001 [s]);\n")))
        << Last();
    const std::vector<double> times = FiringTimes();
    ASSERT_EQ(times.size(), 2u);
    // A minimum is recognised once the angle has risen by the switch band 1e-6 (precisionP times
    // (|target| + 1), target 0) above it: with the angular acceleration a = m g L sin(0.05) / I there,
    // that is sqrt(2e-6 / a) after the minimum.
    const double a = 9.80665 * std::sin(0.05) / 1.001;
    const double lag = std::sqrt(2e-6 / a);
    EXPECT_NEAR(times[0], kPeriod / 2 + lag, 5e-5);
    EXPECT_NEAR(times[1], 3 * kPeriod / 2 + lag, 5e-5);
}

}  // namespace
