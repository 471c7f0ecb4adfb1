// Events in dynamic runs read from model text: a stop at the instant a pendulum passes its lowest
// point (T/4 of the compound pendulum), a stop on the time sensor landing exactly, a regular event's
// firings, an extremum event that fires at the minima of the swing only, and the reforms that reset an
// integral, freeze a joint, switch a motion off and switch a mass control off in the middle of a run.
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "base/CalcSettings.h"
#include "geometry/mass/MassControlHook.h"
#include "geometry/mass/dmsMIP.h"
#include "mechanics/bodies/ControlMIC.h"
#include "mechanics/events/EventKinds.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/values/dmsSensorConst.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "tests/mechanics/events/MethodRoots.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsSensor.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/PendulumText.h"

namespace {

// The pendulum of the first runs: a 1 kg link with central inertia 1e-3 kg m2, its centre 1 m from
// the hinge, let go at angle from the vertical; then the extra model text.
std::string Pendulum(double angle, const std::string& extra)
{
    return testmodels::Pendulum().Swung(angle).Tail(extra).Text();
}

// T = 4·sqrt(I/(m·g·L))·K(sin(θ0/2)) with I = 1 + 1e-3 kg m2, m = 1 kg, L = 1 m, θ0 = 0.05 rad.
constexpr double kPeriod = 2.0077259497;

// The link's centre at every recorded frame.
struct CentreRecorder : RunServices {
    const Part* arm = nullptr;
    std::vector<double> times, xs, zs;
    bool RecordFrame() override
    {
        if (!arm || !arm->atom)
            return false;
        times.push_back(currentModelTime);
        // The body's own point when one is given (a welded body shares the ground's atom).
        const Vector3 p = local ? arm->globalFrame().toGlobal(*local) : arm->atom->position;
        xs.push_back(p.x);
        zs.push_back(p.z);
        return true;
    }
    std::optional<Vector3> local;
};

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

    // Reads the text and runs the command "run" with the recorder following the body "arm": the run
    // succeeds and its event fires once.
    void RunRecording(const std::string& text, CentreRecorder& recorder)
    {
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        recorder.arm = dynamic_cast<const Part*>(store->FindByName("arm"));
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        ASSERT_TRUE(recorder.arm && run);
        SetRunServices(&recorder);
        ASSERT_TRUE(store->FixModel());
        const bool ran = run->Execute();
        store->ReleaseModel();
        SetRunServices(nullptr);
        ASSERT_TRUE(ran) << Last();
        ASSERT_EQ(FiringTimes().size(), 1u);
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

// The switch band of the extremum events below narrowed to 1e-10 (precisionP times (|target| + 1), target 0):
// with the angular acceleration a = m g L sin(0.05) / I at a minimum the angle leaves it sqrt(2e-10 / a) =
// 2e-5 s after it, within the step that passes it, and the event lies at the minimum itself.
class NarrowBand {
public:
    NarrowBand() { calcSettings().precisionP = 1e-10; }
    ~NarrowBand() { calcSettings().precisionP = kept_; }
    NarrowBand(const NarrowBand&) = delete;
    NarrowBand& operator=(const NarrowBand&) = delete;

private:
    double kept_ = calcSettings().precisionP;
};

TEST_F(EventRun, AMinimumEventFiresAtTheMinimaOfTheSwingOnly)
{
    const NarrowBand band;
    // The hinge angle swings between 0 (maxima at 0, T, 2T, ...) and -0.1 rad (minima at T/2, 3T/2).
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event never = reformsBySensor(list(halt), time, 100 [s]);\n"
                                   "reform wake = eventsOff(list(never));\n"
                                   "event low = extremum(list(wake), hinge.gamma, minimum:, ratio = multiply:);\n"
                                   "command run = constRK4(3.5 [s], 0.001 [s]);\n")))
        << Last();
    const std::vector<double> times = FiringTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], kPeriod / 2, 5e-5);
    EXPECT_NEAR(times[1], 3 * kPeriod / 2, 5e-5);
}

// The implicit methods find the same minima, and go on after each: the step after a located event lands on the
// next point of the method's history, which for the adaptive method lies off the output grid.
TEST_F(EventRun, TheImplicitMethodsFindTheMinimaOfTheSwingAndGoOn)
{
    const NarrowBand band;
    // Each method's error in the period at its step: second order at 1 ms, first order at 0.1 ms, and the
    // adaptive method's steps of up to 10 ms at the tolerance 1e-6.
    struct Case {
        const char* command;
        double tolerance;
    };
    for (const Case c : {Case{"constGear(3.5 [s], 0.001 [s], 4)", 5e-5}, Case{"constPARK(3.5 [s], 0.001 [s], 4)", 5e-5},
                         Case{"autoPARK(3.5 [s], 0.001 [s], 4, 1e-7 [s], 0.01 [s], 1e-6, 1e-6)", 5e-4},
                         Case{"implicitEULER(3.5 [s], 0.0001 [s])", 1e-4}}) {
        SCOPED_TRACE(c.command);
        SetUp();
        ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                       "event never = reformsBySensor(list(halt), time, 100 [s]);\n"
                                       "reform wake = eventsOff(list(never));\n"
                                       "event low = extremum(list(wake), hinge.gamma, minimum:, ratio = multiply:);\n"
                                       "command run = " +
                                           std::string(c.command) + ";\n")))
            << Last();
        const std::vector<double> times = FiringTimes();
        ASSERT_EQ(times.size(), 2u);
        EXPECT_NEAR(times[0], kPeriod / 2, c.tolerance);
        EXPECT_NEAR(times[1], 3 * kPeriod / 2, c.tolerance);
        TearDown();
    }
}

// The period of the swing, linearised, as a method with constant step h gives it: 2 pi h / arg(r), r the root of
// the method's recurrence that follows exp(i w h) (MethodRoots.h). Method: 0 Runge-Kutta, 4 Gear, 5 Park.
double MethodPeriod(int method, double h)
{
    const double w = 2 * std::acos(-1.0) / kPeriod;
    return 2 * std::acos(-1.0) * h / std::arg(eventtest::MethodRoot(method, w, h));
}

// The runs of the swing over 2.1 s with every method at the steps given: the adaptive ones start and end at
// the step, at tolerances that leave their error in the period below that of the constant step. Gear's and
// Park's error in the period is 6.6e-4 s and 3.3e-4 s at 10 ms (6.6e-6 s and 3.3e-6 s at 1 ms): they run at
// steps under 10 ms only.
struct SwingRun {
    std::string command;
    int method;  // for MethodPeriod; -1: the period itself
    double step;
    bool adaptive;
};

std::vector<SwingRun> SwingRuns(const std::vector<double>& steps)
{
    std::vector<SwingRun> runs;
    for (const double h : steps) {
        const std::string step = std::to_string(h);
        runs.push_back({"constRK4(2.1 [s], " + step + " [s])", 0, h, false});
        runs.push_back({"autoRKF5(2.1 [s], " + step + " [s], 1e-7 [s], " + step + " [s], 1e-10, 1e-10)", -1, h, true});
        if (h < 1e-2) {
            runs.push_back({"constGear(2.1 [s], " + step + " [s], 4)", 4, h, false});
            runs.push_back({"constPARK(2.1 [s], " + step + " [s], 4)", 5, h, false});
            runs.push_back(
                {"autoPARK(2.1 [s], " + step + " [s], 4, 1e-7 [s], " + step + " [s], 1e-9, 1e-9)", 5, h, true});
        }
    }
    return runs;
}

// The extrema of the 0.05 rad swing with the default band 1e-6 rad: the angle, 0.05 (cos(w t) - 1), leaves the
// band sqrt(2e-6 / (0.05 w^2)) = 2 ms after an extremum, and steps of 1 ms and 0.1 ms come back from it by less.
// Every method stops at the first maximum of the angle (T), at its first minimum (T/2) and at the first minimum
// of its rate, a sensor of the velocities (T/4, the lowest point), within the event time tolerance 1e-6 s of
// the method's own period of the swing (above; the adaptive methods at tolerances that leave their error in the
// period below that at the largest step: Runge-Kutta-Fehlberg's is small, Park's lies between 0 and that of the
// constant step).
TEST_F(EventRun, ExtremaOfTheSwingStopTheRunAtTheirTimeWithEveryMethodAndStep)
{
    const std::vector<SwingRun> cases = SwingRuns({1e-2, 1e-3, 1e-4});
    struct Watch {
        const char* sensor;
        const char* type;
        double share;  // of the period
    };
    for (const SwingRun& c : cases) {
        for (const Watch& wch : {Watch{"hinge.gamma", "maximum:", 1.0}, Watch{"hinge.gamma", "minimum:", 0.5},
                                 Watch{"rate", "minimum:", 0.25}}) {
            SCOPED_TRACE(c.command + " " + wch.sensor + " " + wch.type);
            SetUp();
            ASSERT_TRUE(Run(testmodels::Pendulum()
                                .Swung(0.05)
                                .Extra("sensor rate = derivative(hinge.gamma);\n")
                                .Tail("reform halt = stop();\n"
                                      "event top = extremum(list(halt), " +
                                      std::string(wch.sensor) + ", " + wch.type +
                                      ");\n"
                                      "command run = " +
                                      c.command + ";\n")
                                .Text()))
                << Last();
            EXPECT_EQ(FiringTimes().size(), 1u);
            const double period = c.method < 0 ? kPeriod : MethodPeriod(c.method, c.step);
            if (c.adaptive && c.method == 5)
                EXPECT_NEAR(currentModelTime, wch.share * (kPeriod + period) / 2,
                            wch.share * (period - kPeriod) / 2 + 1e-6);
            else
                EXPECT_NEAR(currentModelTime, wch.share * period, 1e-6);
            TearDown();
        }
    }
}

// The same methods at steps of 1 ms and 0.1 ms stop where the angle passes the lowest point (-0.05 rad, T/4 of
// the method's period) and where its rate passes 0 (T/2, the event switched on at 0.3 s, after the rate at the
// start): each where the value enters the band, (0.05 + 1)·1e-6 rad before it at the speed
// sqrt(2 m g L (1 - cos 0.05) / I) and 1e-6 rad/s before it at the acceleration m g L sin 0.05 / I, within the
// event time tolerance.
TEST_F(EventRun, CrossingsOfTheSwingStopTheRunAtTheirTimeWithEveryMethodAtShortSteps)
{
    const std::vector<SwingRun> cases = SwingRuns({1e-3, 1e-4});
    const double gravity = 9.80665;
    struct Watch {
        const char* sensor;
        const char* level;
        double share;  // of the period
        double early;  // the band over the rate of the value
    };
    const Watch watches[] = {
        {"hinge.gamma", "-0.05 [rad]", 0.25, 1.05e-6 / std::sqrt(2 * gravity * (1 - std::cos(0.05)) / 1.001)},
        {"rate", "0 [rad/s]", 0.5, 1e-6 / (gravity * std::sin(0.05) / 1.001)}};
    for (const SwingRun& c : cases) {
        for (const Watch& wch : watches) {
            SCOPED_TRACE(c.command + " " + wch.sensor);
            SetUp();
            ASSERT_TRUE(Run(testmodels::Pendulum()
                                .Swung(0.05)
                                .Extra("sensor rate = derivative(hinge.gamma);\n")
                                .Tail("reform halt = stop();\n"
                                      "event cross = reformsBySensor(list(halt), " +
                                      std::string(wch.sensor) + ", " + wch.level +
                                      ", work = off:);\n"
                                      "reform wake = eventsOn(list(cross));\n"
                                      "event start = reformsBySensor(list(wake), time, 0.3 [s]);\n"
                                      "command run = " +
                                      c.command + ";\n")
                                .Text()))
                << Last();
            const double period = c.method < 0 ? kPeriod : MethodPeriod(c.method, c.step);
            if (c.adaptive && c.method == 5)
                EXPECT_NEAR(currentModelTime, wch.share * (kPeriod + period) / 2 - wch.early,
                            wch.share * (period - kPeriod) / 2 + 1e-6);
            else
                EXPECT_NEAR(currentModelTime, wch.share * period - wch.early, 1e-6);
            TearDown();
        }
    }
}

// The hinge angle of the 0.05 rad pendulum is gamma(t) = 0.05 (cos(w t) - 1) to the accuracy of the
// small swing, with w = 2 pi / T: the instant it passes a value on its first way down.
double FirstPassage(double gamma) { return std::acos(gamma / 0.05 + 1) * kPeriod / (2 * std::acos(-1.0)); }

TEST_F(EventRun, APointSwitchPerformsTheSecondReformDownwardAndTheFirstUpward)
{
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event idle = reformsBySensor(list(halt), time, 100 [s]);\n"
                                   "reform quiet = eventsOff(list(idle));\n"
                                   "event pass = pointSwitchM(halt, quiet, hinge.gamma, -0.05 [rad]);\n"
                                   "command run = constRK4(3 [s], 0.001 [s]);\n")))
        << Last();
    // Down through -0.05 at T/4 (quiet), up again at 3T/4 (halt).
    const std::vector<double> times = FiringTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], kPeriod / 4, 1e-5);
    EXPECT_NEAR(currentModelTime, 3 * kPeriod / 4, 1e-5);
}

TEST_F(EventRun, AnIntervalSwitchPerformsTheSecondReformEnteringAndTheFirstLeaving)
{
    ASSERT_TRUE(Run(Pendulum(0.05, "reform halt = stop();\n"
                                   "event idle = reformsBySensor(list(halt), time, 100 [s]);\n"
                                   "reform quiet = eventsOff(list(idle));\n"
                                   "event band = intervalSwitchM(halt, quiet, hinge.gamma, -0.08 [rad], -0.02 [rad]);\n"
                                   "command run = constRK4(3 [s], 0.001 [s]);\n")))
        << Last();
    const std::vector<double> times = FiringTimes();
    ASSERT_EQ(times.size(), 2u);
    // The small-swing formula is good to about 1e-5 s here.
    EXPECT_NEAR(times[0], FirstPassage(-0.02), 1e-4);
    EXPECT_NEAR(currentModelTime, FirstPassage(-0.08), 1e-4);
}

// Counts the "object changed" broadcasts.
struct ChangeCounter : ModelFrame {
    int changes = 0;
    void Broadcast(int message, std::intptr_t, const dmsPassport*) override { changes += message == 6038; }
};

TEST_F(EventRun, VerifyRefusesWhatCouldNeverWorkAndTheStateRecordKeepsOnOff)
{
    struct Case {
        const char* text;
        int group;
        int code;  // 0: a message given as text
    };
    const Case cases[] = {
        {"event e = intervalSwitchM(halt, halt, time, 1 [s], 1 [s]);\n", 23, 2},
        {"event e = intervalSwitchM(halt, halt, time, 2 [s], 1 [s]);\n", 23, 2},
        {"event e = reformsBySensor(list(halt), time, 1 [m]);\n", 23, 1},
        {"event e = regularEvent(list(halt), time, 1 [s], 0 [s]);\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        EXPECT_NE(Read(Pendulum(0.05, std::string("reform halt = stop();\n") + c.text)), 0);
        if (c.group) {
            EXPECT_EQ(Messages(c.group, c.code).size(), 1u);
        }
        TearDown();
    }

    SetUp();
    ASSERT_EQ(Read(Pendulum(0.05, "reform halt = stop();\n"
                                  "event once = reformsBySensor(list(halt), time, 1 [s]);\n"
                                  "event many = reformsBySensor(list(halt), time, 1 [s], ratio = multiply:);\n"
                                  "event off = reformsBySensor(list(halt), time, 1 [s], work = off:);\n")),
              0)
        << Last();
    auto* once = dynamic_cast<dmsEventReformsBySensor*>(store->FindByName("once"));
    auto* many = dynamic_cast<dmsEventReformsBySensor*>(store->FindByName("many"));
    auto* off = dynamic_cast<dmsEventReformsBySensor*>(store->FindByName("off"));
    ASSERT_TRUE(once && many && off);
    EXPECT_TRUE(once->FiresOnceFlag());
    EXPECT_FALSE(many->FiresOnceFlag());
    EXPECT_TRUE(once->IsActive());
    EXPECT_FALSE(off->IsActive());

    ChangeCounter frame;
    SetFrame(&frame);
    std::vector<std::uint8_t> onRecord, offRecord;
    once->SaveState(onRecord);
    off->SaveState(offRecord);
    EXPECT_EQ(onRecord, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(offRecord, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    std::size_t at = 0;
    once->RestoreState(offRecord, at);
    EXPECT_EQ(at, 4u);
    EXPECT_FALSE(once->IsActive());
    EXPECT_EQ(frame.changes, 1);
    at = 0;
    once->RestoreState(offRecord, at);  // no change: no broadcast
    EXPECT_EQ(frame.changes, 1);
    // A release brings back the state taken from "work".
    once->ReleaseFixation();
    off->SetActive(true);
    off->ReleaseFixation();
    EXPECT_TRUE(once->IsActive());
    EXPECT_FALSE(off->IsActive());
    SetFrame(nullptr);
}

TEST_F(EventRun, AJointSwitchedOffAtTheLowestPointLetsTheLinkFlyFree)
{
    // The reform takes the hinge out of the equations: the run prepares its solver model again and the
    // link goes on as a free body from the bottom of its swing. The multistep methods start again from
    // the firing, with their start-up steps; implicit Euler's fall lags by its first-order error, g h t / 2.
    struct Case {
        const char* command;
        double x, z;
    };
    for (const Case c :
         {Case{"constRK4(0.7 [s], 0.001 [s])", 1e-5, 5e-6}, Case{"constGear(0.7 [s], 0.001 [s], 4)", 1e-5, 5e-6},
          Case{"constPARK(0.7 [s], 0.001 [s], 4)", 1e-5, 5e-6},
          Case{"autoPARK(0.7 [s], 0.001 [s], 4, 1e-7 [s], 0.01 [s], 1e-6, 1e-6)", 1e-5, 5e-6},
          Case{"implicitEULER(0.7 [s], 0.0001 [s])", 2e-5, 2e-4}}) {
        SCOPED_TRACE(c.command);
        SetUp();
        CentreRecorder recorder;
        const std::string text =
            Pendulum(0.05, "reform release = jointsDelete(list(hinge));\n"
                           "event bottom = reformsBySensor(list(release), hinge.gamma, -0.05 [rad]);\n"
                           "command run = " +
                               std::string(c.command) + ";\n");
        ASSERT_NO_FATAL_FAILURE(RunRecording(text, recorder));
        // At the bottom the centre moves along +x with w L, from (1/2) I w^2 = m g L (1 - cos 0.05).
        const double g = 9.80665;
        const double t0 = kPeriod / 4;
        const double v = std::sqrt(2 * g * (1 - std::cos(0.05)) / 1.001);
        const double t = recorder.times.back();
        EXPECT_NEAR(t, 0.7, 1e-9);
        EXPECT_NEAR(recorder.xs.back(), v * (t - t0), c.x);
        // The fall starts at the logged instant of the firing (the switch fires as the angle enters its
        // band, a few microseconds before T/4), to the 1e-6 s of the log.
        const double fall = t - FiringTimes()[0];
        EXPECT_NEAR(recorder.zs.back(), -1 - 0.5 * g * fall * fall, c.z);
        TearDown();
    }
}

TEST_F(EventRun, GaugesKeepTheValuesAtTheFiringAndTheTimerCountsFromIt)
{
    // Fires at the lowest point (T/4) and stays on; the next passage (3T/4) lies after the run.
    currentModelTime = 0;
    ASSERT_EQ(Read(Pendulum(0.05, "reform halt = stop();\n"
                                  "event idle = reformsBySensor(list(halt), time, 100 [s]);\n"
                                  "reform quiet = eventsOff(list(idle));\n"
                                  "event bottom = reformsBySensor(list(quiet), hinge.gamma, -0.05 [rad], "
                                  "ratio = multiply:, gauge = list(time), timer = timerOn:);\n"
                                  "command run = constRK4(1 [s], 0.001 [s]);\n")),
              0)
        << Last();
    dmsPassport* event = store->FindByName("bottom");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(event && run);
    auto* memory = dynamic_cast<dmsSensorConst*>(event->FindChild("time"));
    auto* timer = dynamic_cast<dmsRelativeTime*>(event->FindChild("timer"));
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(run->Execute()) << Last();
    double kept = 0;
    ASSERT_TRUE(memory->Value(kept));
    EXPECT_NEAR(kept, kPeriod / 4, 1e-5);
    EXPECT_TRUE(timer->Running());
    EXPECT_NEAR(timer->StartTime(), kPeriod / 4, 1e-5);
    EXPECT_EQ(FiringTimes().size(), 1u);
    store->ReleaseModel();
    // The memory sensor keeps the value of the last firing after the run.
    kept = 0;
    ASSERT_TRUE(memory->Value(kept));
    EXPECT_NEAR(kept, kPeriod / 4, 1e-5);
}

TEST_F(EventRun, AFailingReformFailsTheEventAndTheRun)
{
    // Going back in time is refused (22,11): the event reports (23,0) and the run fails at 0.25 s.
    EXPECT_FALSE(Run(Pendulum(0.05, "reform back = changeTime(0 [s]);\n"
                                    "event at = reformsBySensor(list(back), time, 0.25 [s]);\n"
                                    "command run = constRK4(1 [s], 0.1 [s]);\n")));
    EXPECT_EQ(Messages(22, 11).size(), 1u);
    EXPECT_EQ(Messages(23, 0).size(), 1u);
    EXPECT_TRUE(FiringTimes().empty());
}

TEST_F(EventRun, AWeldToTheGroundHoldsTheLinkWhereTheEventFoundIt)
{
    CentreRecorder recorder;
    // The link's centre in its body's axes, which are the global ones where it was let go.
    recorder.local = Vector3{-std::sin(0.05), 0, -std::cos(0.05)};
    ASSERT_NO_FATAL_FAILURE(
        RunRecording(Pendulum(0.05, "reform hold = fixingGround(list(arm));\n"
                                    "event bottom = reformsBySensor(list(hold), hinge.gamma, -0.05 [rad]);\n"
                                    "command run = constRK4(1 [s], 0.001 [s]);\n"),
                     recorder));
    EXPECT_NEAR(recorder.times.back(), 1.0, 1e-9);
    // Welded at the lowest point (to the angle band of the switch): it stays there.
    EXPECT_NEAR(recorder.xs.back(), 0.0, 1e-5);
    EXPECT_NEAR(recorder.zs.back(), -1.0, 1e-9);
}

TEST_F(EventRun, AnEventFiresOnceUnlessItsRatioSaysMultiply)
{
    // The lowest point is passed at T/4, 3T/4 and 5T/4 within 3 s.
    struct Case {
        const char* ratio;
        std::size_t firings;
    };
    for (const Case c : {Case{"", 1}, Case{", ratio = single:", 1}, Case{", ratio = multiply:", 3}}) {
        SCOPED_TRACE(c.ratio);
        SetUp();
        ASSERT_TRUE(Run(Pendulum(0.05, std::string("reform halt = stop();\n"
                                                   "event idle = reformsBySensor(list(halt), time, 100 [s]);\n"
                                                   "reform quiet = eventsOff(list(idle));\n"
                                                   "event bottom = reformsBySensor(list(quiet), hinge.gamma, "
                                                   "-0.05 [rad]") +
                                           c.ratio +
                                           ");\n"
                                           "command run = constRK4(3 [s], 0.001 [s]);\n")))
            << Last();
        EXPECT_EQ(FiringTimes().size(), c.firings);
        TearDown();
    }
}

TEST_F(EventRun, ALogicalConditionIsReadAtTheMomentOfEachFiring)
{
    // The lowest point is passed at T/4, 3T/4 and 5T/4; the regular event is due at 1, 1.5 and 2 s.
    // Each firing performs its reforms only while the condition holds at that very instant.
    struct Case {
        const char* event;
        std::vector<double> times;
    };
    const Case cases[] = {
        {"event bottom = reformsBySensor(list(quiet), hinge.gamma, -0.05 [rad], ratio = multiply:, "
         "logCondition = logical(\"time > 1 [s]\"));\n",
         {3 * kPeriod / 4, 5 * kPeriod / 4}},
        // The joint angle at the instant: gamma(0.25 s) = 0.05 (cos(w 0.25) - 1) = -0.01454 rad.
        {"event at = reformsBySensor(list(quiet), time, 0.25 [s], logCondition = logical(\"hinge.gamma < -0.012 "
         "[rad]\"));\n",
         {0.25}},
        {"event at = reformsBySensor(list(quiet), time, 0.25 [s], logCondition = logical(\"hinge.gamma < -0.017 "
         "[rad]\"));\n",
         {}},
        // A condition on the watched angle itself: -0.05 rad at each passage.
        {"event bottom = reformsBySensor(list(quiet), hinge.gamma, -0.05 [rad], ratio = multiply:, "
         "logCondition = logical(\"hinge.gamma < -0.04 [rad]\"));\n",
         {kPeriod / 4, 3 * kPeriod / 4, 5 * kPeriod / 4}},
        // False at 1.5 s: the regular event stays on its target 1.5 and the time never meets it again.
        {"event tick = regularEvent(list(quiet), time, 1 [s], 0.5 [s], logCondition = logical(\"time < 1.2 [s]\"));\n",
         {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        SetUp();
        ASSERT_TRUE(Run(Pendulum(0.05, std::string("reform halt = stop();\n"
                                                   "event idle = reformsBySensor(list(halt), time, 100 [s]);\n"
                                                   "reform quiet = eventsOff(list(idle));\n") +
                                           c.event + "command run = constRK4(2.6 [s], 0.001 [s]);\n")))
            << Last();
        const std::vector<double> times = FiringTimes();
        ASSERT_EQ(times.size(), c.times.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i], c.times[i], 1e-5) << i;
        }
        TearDown();
    }
}

TEST_F(EventRun, AChangedTimeCarriesOnFromTheNewTime)
{
    // At 0.25 s the time moves on to 0.5 s; the run goes on from there to its end time of 1 s.
    CentreRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(RunRecording(Pendulum(0.05, "reform ahead = changeTime(0.5 [s]);\n"
                                                        "event at = reformsBySensor(list(ahead), time, 0.25 [s]);\n"
                                                        "command run = constRK4(1 [s], 0.05 [s]);\n"),
                                         recorder));
    // No frame lies between the firing and the new time, and none goes back behind it.
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        EXPECT_FALSE(t > 0.25 + 1e-9 && t < 0.5 - 1e-9) << t;
        if (i > 0) {
            EXPECT_GE(t, recorder.times[i - 1]) << i;
        }
    }
    EXPECT_NEAR(recorder.times.back(), 1.0, 1e-9);
    // The pendulum swung for 0.25 s before and 0.5 s after the jump: the small-swing angle at 0.75 s
    // of motion, gamma = 0.05 (cos(w t) - 1), puts the centre at x = -sin(0.05 + gamma).
    const double w = 2 * std::acos(-1.0) / kPeriod;
    const double angle = 0.05 + 0.05 * (std::cos(w * 0.75) - 1);
    EXPECT_NEAR(recorder.xs.back(), -std::sin(angle), 1e-4);
}

TEST_F(EventRun, AnEventThatChangesTheTimeReportsTheTimeItFiredAt)
{
    // Both fire at 0.25 s and move the time on to 0.5 s; the message names 0.25 s, where the event happened. The
    // regular event's next target (1.25 s) lies beyond the end of the run.
    for (const char* event : {"event at = reformsBySensor(list(ahead), time, 0.25 [s]);\n",
                              "event at = regularEvent(list(ahead), time, 0.25 [s], 1 [s]);\n"}) {
        SCOPED_TRACE(event);
        SetUp();
        ASSERT_TRUE(Run(Pendulum(0.05, std::string("reform ahead = changeTime(0.5 [s]);\n") + event +
                                           "command run = constRK4(1 [s], 0.05 [s]);\n")))
            << Last();
        const std::vector<double> times = FiringTimes();
        ASSERT_EQ(times.size(), 1u);
        EXPECT_NEAR(times[0], 0.25, 1e-6);
        TearDown();
    }
}

TEST_F(EventRun, MemorySensorsFollowTheGaugeListAndAUsedOneIsKept)
{
    ASSERT_EQ(Read(Pendulum(0.05, "reform halt = stop();\n"
                                  "list both = list(time, hinge.gamma, time);\n"
                                  "list onlyTime = list(time);\n"
                                  "event e = reformsBySensor(list(halt), time, 100 [s], gauge = both, "
                                  "timer = timerOff:);\n"
                                  "event user = reformsBySensor(list(halt), e.hinge_gamma, 1 [rad]);\n")),
              0)
        << Last();
    auto* event = dynamic_cast<dmsEventReformsBySensor*>(store->FindByName("e"));
    ASSERT_NE(event, nullptr);
    // One memory sensor per distinct measured sensor; a sensor of a child object carries its
    // owner's name and an underscore in front.
    auto* ownTime = dynamic_cast<dmsSensorConst*>(event->FindChild("time"));
    auto* angle = dynamic_cast<dmsSensorConst*>(event->FindChild("hinge_gamma"));
    ASSERT_NE(ownTime, nullptr);
    ASSERT_NE(angle, nullptr);
    int memories = 0;
    for (dmsPassport* child : event->GetChildren())
        memories += dynamic_cast<dmsSensorConst*>(child) != nullptr;
    EXPECT_EQ(memories, 2);
    // The angle's memory carries the unit of an angle, not of time.
    EXPECT_FALSE(angle->VariableUnit().sameDimension(ownTime->VariableUnit()));
    // "timerOff:" on an event that never had a timer makes none and refuses nothing.
    EXPECT_EQ(event->FindChild("timer"), nullptr);

    // The gauge list loses the joint's angle.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    ASSERT_NE(dictionary, nullptr);
    const int slot = dictionary->FindParamByKey(event->TypeCode(), event->MethodCode(), dmsKey::keyGAUGE);
    ASSERT_TRUE(event->SetParam(slot, store->FindByName("onlyTime")));

    // While another object uses its memory sensor the update is refused and the sensor stays.
    dmsPassport* user = store->FindByName("user");
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(angle->HasUsers());
    EXPECT_FALSE(event->Update());
    EXPECT_EQ(Messages(5, 19).size(), 1u);
    EXPECT_EQ(event->FindChild("hinge_gamma"), angle);
    // Once nobody uses it the next update deletes it; the time's memory sensor is the same object.
    ASSERT_TRUE(store->DeleteObject(user));
    ASSERT_FALSE(angle->HasUsers());
    EXPECT_TRUE(event->Update()) << Last();
    EXPECT_EQ(event->FindChild("hinge_gamma"), nullptr);
    EXPECT_EQ(event->FindChild("time"), ownTime);
}

TEST_F(EventRun, AnIntegralResetByAnEventStartsAgainFromZero)
{
    // ∫ 1 m dt grows as t; set to 0 at 0.4 s, it holds t - 0.4 at the end of the run.
    currentModelTime = 0;
    ASSERT_EQ(Read(Pendulum(0.05, "sensor one = var(1 [m]);\n"
                                  "sensor I = integral(one);\n"
                                  "reform zero = integralsNull(list(I));\n"
                                  "event at = reformsBySensor(list(zero), time, 0.4 [s]);\n"
                                  "command run = constRK4(1 [s], 0.01 [s]);\n")),
              0)
        << Last();
    auto* integral = dynamic_cast<dmsSensor*>(store->FindByName("I"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(integral && run);
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(run->Execute()) << Last();
    EXPECT_EQ(FiringTimes().size(), 1u);
    EXPECT_NEAR(currentModelTime, 1.0, 1e-9);
    double value = -1;
    ASSERT_TRUE(integral->CurrentValue(value));
    EXPECT_NEAR(value, 0.6, 1e-9);
    store->ReleaseModel();
}

TEST_F(EventRun, AJointFrozenAtTheLowestPointHoldsTheLinkThere)
{
    CentreRecorder recorder;
    recorder.local = Vector3{-std::sin(0.05), 0, -std::cos(0.05)};
    ASSERT_NO_FATAL_FAILURE(
        RunRecording(Pendulum(0.05, "reform hold = jointsFreeze(list(hinge));\n"
                                    "event bottom = reformsBySensor(list(hold), hinge.gamma, -0.05 [rad]);\n"
                                    "command run = constRK4(1 [s], 0.001 [s]);\n"),
                     recorder));
    EXPECT_NEAR(FiringTimes()[0], kPeriod / 4, 1e-4);
    EXPECT_NEAR(recorder.times.back(), 1.0, 1e-9);
    // Frozen at the lowest point (to the angle band of the switch), the link stays there.
    EXPECT_NEAR(recorder.xs.back(), 0.0, 1e-5);
    EXPECT_NEAR(recorder.zs.back(), -1.0, 1e-9);
}

TEST_F(EventRun, AMotionSwitchedOffLetsTheLinkSwingFromWhereItHeldIt)
{
    // The motion holds the link at its start angle; let go at 0.5 s from rest, it passes its lowest
    // point a quarter period later.
    ASSERT_TRUE(Run(Pendulum(0.05, "function still(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
                                   "motion hold = ideal2(still, hinge.gamma, time);\n"
                                   "reform release = motionsOff(list(hold));\n"
                                   "event free = reformsBySensor(list(release), time, 0.5 [s]);\n"
                                   "reform halt = stop();\n"
                                   "event bottom = reformsBySensor(list(halt), hinge.gamma, -0.05 [rad]);\n"
                                   "command run = constRK4(3 [s], 0.001 [s]);\n")))
        << Last();
    const std::vector<double> times = FiringTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 0.5, 1e-6);
    EXPECT_NEAR(times[1], 0.5 + kPeriod / 4, 1e-4);
    EXPECT_NEAR(currentModelTime, 0.5 + kPeriod / 4, 1e-4);
}

TEST_F(EventRun, AMassControlSwitchedOffStopsAddingToItsMassButKeepsIntegrating)
{
    // Both controls integrate 0.2 kg/s over the whole second; the first is switched off at 0.4 s, after
    // which the point adds only the second's 0.2 kg.
    currentModelTime = 0;
    ASSERT_EQ(Read(Pendulum(0.05, "sensor rate = var(0.2 [kg/s]);\n"
                                  "point spot = point(0 [m], 2 [m], 0 [m]);\n"
                                  "MIP load = massPoint(spot, 10 [kg]);\n"
                                  "MIP_change early = MIP_control_1(load, list(rate));\n"
                                  "MIP_change late = MIP_control_1(load, list(rate));\n"
                                  "reform stopEarly = MIPControlsOff(list(early));\n"
                                  "event at = reformsBySensor(list(stopEarly), time, 0.4 [s]);\n"
                                  "command run = constRK4(1 [s], 0.01 [s]);\n")),
              0)
        << Last();
    auto* early = dynamic_cast<ControlMIC*>(store->FindByName("early"));
    auto* late = dynamic_cast<ControlMIC*>(store->FindByName("late"));
    auto* load = dynamic_cast<dmsMIP*>(store->FindByName("load"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(early && late && load && run);
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(run->Execute()) << Last();
    EXPECT_EQ(FiringTimes().size(), 1u);
    EXPECT_FALSE(early->IsSwitchedOn());
    EXPECT_TRUE(late->IsSwitchedOn());
    EXPECT_NEAR(early->AddedMass(), 0.2, 1e-9);
    EXPECT_NEAR(late->AddedMass(), 0.2, 1e-9);
    // The point takes only what the switched-on control integrated.
    double added = -1;
    ASSERT_TRUE(MassAddedByControls(*load, added));
    EXPECT_NEAR(added, 0.2, 1e-9);
    store->ReleaseModel();
}

TEST_F(EventRun, ATimerSwitchedOffGoesUnlessSomethingUsesIt)
{
    ASSERT_EQ(Read(Pendulum(0.05, "reform halt = stop();\n"
                                  "flag noTimer = timerOff:;\n"
                                  "event e = reformsBySensor(list(halt), time, 100 [s], timer = timerOn:);\n"
                                  "event user = reformsBySensor(list(halt), e.timer, 1 [s]);\n")),
              0)
        << Last();
    auto* event = dynamic_cast<dmsEventReformsBySensor*>(store->FindByName("e"));
    ASSERT_NE(event, nullptr);
    dmsPassport* timer = event->FindChild("timer");
    ASSERT_NE(timer, nullptr);
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    ASSERT_NE(dictionary, nullptr);
    const int slot = dictionary->FindParamByKey(event->TypeCode(), event->MethodCode(), dmsKey::keyTIMER);
    ASSERT_TRUE(event->SetParam(slot, store->FindByName("noTimer")));
    // Used by the other event, the timer stays and the edit is refused.
    EXPECT_FALSE(event->Update());
    EXPECT_EQ(Messages(5, 19).size(), 1u);
    EXPECT_EQ(event->FindChild("timer"), timer);
    // Unused, it goes.
    ASSERT_TRUE(store->DeleteObject(store->FindByName("user")));
    EXPECT_TRUE(event->Update()) << Last();
    EXPECT_EQ(event->FindChild("timer"), nullptr);
}

}  // namespace

namespace {

// A quarter period of the link let go from rest at the amplitude (rad): sqrt(I / (m g L)) K(sin(a / 2)),
// K(k) = pi / (2 AGM(1, sqrt(1 - k^2))).
double QuarterPeriod(double amplitude)
{
    double a = 1, b = std::cos(amplitude / 2);
    for (int i = 0; i < 30; ++i) {
        const double m = (a + b) / 2;
        b = std::sqrt(a * b);
        a = m;
    }
    return std::sqrt(1.001 / 9.80665) * std::acos(-1.0) / (2 * a);
}

const char* kEveryMethod[] = {"constRK4(3 [s], 0.001 [s])",
                              "autoRKF5(3 [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)",
                              "constGear(3 [s], 0.001 [s], 4)", "constPARK(3 [s], 0.001 [s], 4)",
                              "autoPARK(3 [s], 0.001 [s], 4, 1e-7 [s], 0.001 [s], 1e-8, 1e-8)"};

}  // namespace

// The hinge is frozen by an event at the start and again as the link passes 0.02 rad on its way down, and
// let go later each time: a frozen link stands still, and let go it swings from rest at the angle it was
// held at, reaching its lowest point a quarter period of that amplitude later. The lowest point is taken
// where the angle enters the switch band, (0.05 + 1) 1e-6 rad before it, at the speed a w there.
TEST_F(EventRun, AFrozenLinkStandsStillAndLetGoSwingsFromWhereItWasHeld)
{
    struct Case {
        const char* lock;
        double release, amplitude;
    };
    const Case cases[] = {{"time, 0 [s]", 0.5, 0.05}, {"hinge.gamma, -0.03 [rad]", 1.0, 0.02}};
    for (const char* method : kEveryMethod) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method) + " " + c.lock);
            SetUp();
            ASSERT_TRUE(Run(Pendulum(0.05, std::string("reform hold = jointsFreeze(list(hinge));\n"
                                                       "event lock = reformsBySensor(list(hold), ") +
                                               c.lock +
                                               ");\n"
                                               "reform loose = jointsUnFreeze(list(hinge));\n"
                                               "event free = reformsBySensor(list(loose), time, " +
                                               std::to_string(c.release) +
                                               " [s]);\n"
                                               "reform halt = stop();\n"
                                               "event bottom = reformsBySensor(list(halt), hinge.gamma, -0.05 [rad]);\n"
                                               "command run = " +
                                               method + ";\n")))
                << Last();
            const std::vector<double> times = FiringTimes();
            ASSERT_EQ(times.size(), 3u) << Last();
            EXPECT_NEAR(times[1], c.release, 1e-6);
            const double speed = c.amplitude * std::sqrt(9.80665 / 1.001);
            EXPECT_NEAR(currentModelTime, c.release + QuarterPeriod(c.amplitude) - 1.05e-6 / speed, 1e-5);
            TearDown();
        }
    }
}

// Events that meet at one instant fire in the order of the model: two on the time, two on the angle of the
// lowest point (a quarter period, to the switch band), under every method.
TEST_F(EventRun, EventsOfOneInstantFireInTheOrderOfTheModel)
{
    for (const char* method : kEveryMethod) {
        SCOPED_TRACE(method);
        SetUp();
        ASSERT_TRUE(Run(Pendulum(0.05, std::string("reform noop = eventsOff(list());\n"
                                                   "event zb = reformsBySensor(list(noop), time, 0.25 [s]);\n"
                                                   "event ya = reformsBySensor(list(noop), time, 0.25 [s]);\n"
                                                   "event xc = reformsBySensor(list(noop), hinge.gamma, -0.05 [rad]);\n"
                                                   "event wd = reformsBySensor(list(noop), hinge.gamma, -0.05 [rad]);\n"
                                                   "command run = ") +
                                           method + ";\n")))
            << Last();
        const std::vector<LogMessage> fired = Messages(23, 5);
        ASSERT_EQ(fired.size(), 4u);
        const char* order[] = {"zb", "ya", "xc", "wd"};
        const double at[] = {0.25, 0.25, QuarterPeriod(0.05), QuarterPeriod(0.05)};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(fired[i].args[0], order[i]) << i;
            EXPECT_NEAR(std::stod(fired[i].args[1]), at[i], 2e-5) << i;
        }
        TearDown();
    }
}

// An event whose trigger holds at the start fires at t = 0 under every method: the angle at its
// initial value, the time at 0, a regular event starting at 0; its stop ends the run there.
TEST_F(EventRun, AnEventTrueAtTheStartFiresAtTimeZero)
{
    for (const char* method : kEveryMethod) {
        for (const char* event :
             {"reformsBySensor(list(halt), hinge.gamma, 0 [rad])", "reformsBySensor(list(halt), time, 0 [s])",
              "regularEvent(list(halt), time, 0 [s], 0.5 [s])"}) {
            SCOPED_TRACE(std::string(method) + " " + event);
            SetUp();
            ASSERT_TRUE(Run(Pendulum(0.05, std::string("reform halt = stop();\nevent e0 = ") + event +
                                               ";\ncommand run = " + method + ";\n")))
                << Last();
            EXPECT_EQ(FiringTimes(), std::vector<double>{0.0});
            EXPECT_EQ(currentModelTime, 0.0);
            EXPECT_EQ(Messages(2, 34).size(), 1u);
            TearDown();
        }
    }
}
