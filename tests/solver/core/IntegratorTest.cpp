// The time integrator through its callbacks: free fall against the closed forms of each method, the
// output grid and time points, event localisation, the step control of the adaptive method and the
// switch band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/core/Integrator.h"

namespace {

constexpr double g = 9.80665;

// A plain system y' = f(t, y) with no atoms: the whole state is the remainder.
struct PlainSystem {
    Integrator integrator;
    DoubleArray state;
    double time = 0;
    std::function<void(double, const DoubleArray&, DoubleArray&)> f;
    std::vector<double> committedTimes;
    int frames = 0;
    int events = 0;
    double eventTime = -1;
    int trialStates = 0;
    std::vector<double> resets;

    PlainSystem(std::int32_t dimension, std::vector<std::int32_t> kinds = {}, double factor = 1e-9,
                double eventTolerance = 1e-6)
        : integrator(static_cast<std::int32_t>(kinds.size()), kinds, factor, eventTolerance), state(dimension)
    {
        auto& c = integrator.callbacks;
        c.queryLayout = [this](std::int32_t& n, std::int32_t& atoms, auto& kinds, auto& m, auto& e, std::int32_t& add) {
            n = static_cast<std::int32_t>(state.count());
            atoms = add = 0;
            kinds.clear();
            m.clear();
            e.clear();
            return true;
        };
        c.setState = [this](double t, const DoubleArray& y, bool trial) {
            time = t;
            std::copy_n(y.data(), y.count(), state.data());
            if (trial)
                ++trialStates;
            else
                resets.push_back(t);
            return true;
        };
        c.computeDerivatives = [this](double, DoubleArray& y, DoubleArray& dy) {
            std::copy_n(state.data(), state.count(), y.data());
            f(time, state, dy);
            return true;
        };
        c.notifyStep = [this](bool committed) {
            if (committed)
                committedTimes.push_back(integrator.t);
        };
        c.outputFrame = [this](bool record, std::uint8_t&) { frames += record ? 1 : 0; };
        c.handleEvents = [this](const std::vector<std::uint8_t>& fired, bool&, bool&) {
            ++events;
            eventTime = time;
            EXPECT_TRUE(fired.at(0));
            return true;
        };
    }
};

// One atom of kind 0 falling along z: 3 positions, a unit quaternion, 3 velocities, 3 angular ones.
struct FreeFall {
    Integrator integrator{0, {}, 1e-9, 1e-6};
    DoubleArray state{13};
    double time = 0;
    bool predictorChecked = false;

    FreeFall()
    {
        state[3] = 1;  // identity quaternion
        auto& c = integrator.callbacks;
        c.queryLayout = [](std::int32_t& n, std::int32_t& atoms, auto& kinds, auto& m, auto& e, std::int32_t& add) {
            n = 13;
            atoms = 1;
            kinds = {0};
            m = {4};
            e = {0};
            add = 0;
            return true;
        };
        c.setState = [this](double t, const DoubleArray& y, bool) {
            time = t;
            std::copy_n(y.data(), 13, state.data());
            return true;
        };
        c.computeDerivatives = [this](double, DoubleArray& y, DoubleArray& dy) {
            std::copy_n(state.data(), 13, y.data());
            dy.fill(0);
            for (int i = 0; i < 3; ++i)
                dy[i] = state[7 + i];
            dy[9] = -g;
            return true;
        };
        // The implicit relation of free fall: v1 = v0 + h·a, x1 = x0 + h·v1.
        c.correctImplicit = [this](double h, DoubleArray& dyEstimate, double wp, double wv, std::int32_t& it, double*) {
            const DoubleArray& y0 = integrator.y0;
            EXPECT_EQ(dyEstimate.maxAbs(), 0.0);
            EXPECT_EQ(wp, 1.0);
            EXPECT_EQ(wv, 1.0);
            for (int i = 7; i < 13; ++i)
                EXPECT_EQ(state[i], y0[i]);  // the predictor keeps the velocities
            predictorChecked = true;
            state[9] = y0[9] - h * g;
            for (int i = 0; i < 3; ++i)
                state[i] = y0[i] + h * state[7 + i];
            it = 1;
            return true;
        };
    }
};

struct FallCase {
    std::int32_t method;
    double expectedZ;
};

class FreeFallTest : public ::testing::TestWithParam<FallCase> {};

TEST_P(FreeFallTest, OneSecondAtStepOneHundredthMatchesTheMethodsClosedForm)
{
    FreeFall model;
    model.integrator.Configure(GetParam().method, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 0);
    model.integrator.runDuration = 1.0;
    ASSERT_TRUE(model.integrator.Integrate());
    EXPECT_NEAR(model.integrator.t, 1.0, 1e-12);
    EXPECT_NEAR(model.state[2], GetParam().expectedZ, 1e-9);
    EXPECT_NEAR(model.state[9], -g, 1e-9);
    EXPECT_EQ(model.predictorChecked, GetParam().method == Integrator::ImplicitEuler);
}

// RK4 and RKF45 are exact on a quadratic; explicit Euler gives -g·h²·n(n-1)/2, implicit Euler
// -g·h²·n(n+1)/2 with n = 100.
INSTANTIATE_TEST_SUITE_P(Methods, FreeFallTest,
                         ::testing::Values(FallCase{Integrator::ConstRK4, -4.903325},
                                           FallCase{Integrator::AutoRKF5, -4.903325},
                                           FallCase{Integrator::ExplicitEuler, -4.85429175},
                                           FallCase{Integrator::ImplicitEuler, -4.95235825}));

TEST(IntegratorTest, RK4OnAnExponentialMatchesTheFourthOrderTaylorFactor)
{
    PlainSystem s(1);
    s.f = [](double, const DoubleArray& y, DoubleArray& dy) { dy[0] = -2 * y[0]; };
    s.state[0] = 1;
    s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
    s.integrator.runDuration = 1.0;
    ASSERT_TRUE(s.integrator.Integrate());
    const double z = -0.2;
    const double factor = 1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24;
    EXPECT_NEAR(s.state[0], std::pow(factor, 10), 1e-14);
}

TEST(IntegratorTest, TimePointShortensTheStepAndTheNextStepRealigns)
{
    PlainSystem s(1, {0});
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    auto& c = s.integrator.callbacks;
    c.querySwitchTargets = [](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
        enabled[0] = 1;
        targets[0] = 0.25;
        return true;
    };
    c.evaluateSwitches = [&s](std::vector<std::uint8_t>& valid, DoubleArray& values) {
        valid[0] = 1;
        values[0] = s.time;
        return true;
    };
    s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
    s.integrator.runDuration = 0.5;
    ASSERT_TRUE(s.integrator.Integrate());
    // The event state at 0.25 is committed twice: after the step and after its handling.
    const std::vector<double> expected = {0, 0.1, 0.2, 0.25, 0.25, 0.3, 0.4, 0.5};
    ASSERT_EQ(s.committedTimes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(s.committedTimes[i], expected[i], 1e-12) << i;
    EXPECT_EQ(s.events, 1);
    EXPECT_NEAR(s.state[0], 0.5, 1e-12);
}

TEST(IntegratorTest, RemainderWithinTheTimeToleranceIsMergedIntoTheRealigningStep)
{
    PlainSystem s(1);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    Integrator& in = s.integrator;
    in.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
    ASSERT_TRUE(in.QueryLayout());
    in.endTime = 10;
    in.t0 = in.t = 0.3 - 1e-10;
    in.stepMode = Integrator::ShortenedStep;
    bool event = false;
    bool end = false;
    ASSERT_TRUE(in.AdvanceToNextStop(event, end));
    EXPECT_EQ(in.stepMode, Integrator::RealignStep);
    EXPECT_NEAR(in.t - in.t0, 0.1 + 1e-10, 1e-15);
}

TEST(IntegratorTest, CrossingIsLocalisedWithinTheEventToleranceAndTheRunGoesOn)
{
    PlainSystem s(1, {1}, 1e-9, 1e-6);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    auto& c = s.integrator.callbacks;
    c.querySwitchTargets = [](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
        enabled[0] = 1;
        targets[0] = 0.333;
        return true;
    };
    c.evaluateSwitches = [&s](std::vector<std::uint8_t>& valid, DoubleArray& values) {
        valid[0] = 1;
        values[0] = s.state[0];
        return true;
    };
    s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
    s.integrator.runDuration = 0.6;
    ASSERT_TRUE(s.integrator.Integrate());
    ASSERT_EQ(s.events, 1);
    const double band = 1.333e-9;
    // The upper bound of the bracket: the first trial at which the value is no longer below the band.
    EXPECT_GE(s.eventTime, 0.333 - band - 1e-12);
    EXPECT_LE(s.eventTime, 0.333 - band + 1e-6);
    EXPECT_NEAR(s.committedTimes.back(), 0.6, 1e-12);
    EXPECT_NEAR(s.state[0], 0.6, 1e-12);
}

// A ball let go at rest 0.05 m over the floor, h' = v, v' = -g, watched by a crossing switch on h against 0 whose
// event sends it back up at its speed (v := -v): it hits at sqrt(2 h / g) = 0.10096 s and, risen to 0.05 m again,
// three times that later (a run of 0.45 s). The bisection stops at 1e-6 s, 1e-6 m at the hit's speed, against a band of
// 1e-9 m: the hit is placed past the floor, from where the ball comes back through the band at once, the same crossing.
// Each hit fires once, and the next one fires as ever; RK4 integrates the parabolas exactly.
TEST(IntegratorTest, ACrossingPlacedPastTheBandAndReversedThereFiresOnce)
{
    for (const std::int32_t method : {Integrator::ConstRK4, Integrator::ExplicitEuler}) {
        SCOPED_TRACE(method);
        PlainSystem s(2, {1}, 1e-9, 1e-6);
        s.state[0] = 0.05;
        s.f = [](double, const DoubleArray& y, DoubleArray& dy) {
            dy[0] = y[1];
            dy[1] = -g;
        };
        auto& c = s.integrator.callbacks;
        c.querySwitchTargets = [](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
            enabled[0] = 1;
            targets[0] = 0;
            return true;
        };
        c.evaluateSwitches = [&s](std::vector<std::uint8_t>& valid, DoubleArray& values) {
            valid[0] = 1;
            values[0] = s.state[0];
            return true;
        };
        std::vector<double> times, heights;
        c.handleEvents = [&](const std::vector<std::uint8_t>& fired, bool&, bool&) {
            EXPECT_TRUE(fired.at(0));
            times.push_back(s.time);
            heights.push_back(s.state[0]);
            s.state[1] = -s.state[1];
            return true;
        };
        double lowest = HUGE_VAL;
        c.notifyStep = [&](bool committed) {
            if (committed)
                lowest = std::min(lowest, s.integrator.y[0]);
        };
        s.integrator.Configure(method, 0.001, 1e-6, 0.001, 1e-6, 1e-6, 0);
        s.integrator.runDuration = 0.45;
        ASSERT_TRUE(s.integrator.Integrate());
        const double hit = std::sqrt(2 * 0.05 / g);
        ASSERT_EQ(times.size(), 2u);
        if (method == Integrator::ConstRK4) {
            EXPECT_NEAR(times[0], hit, 1e-6);
            EXPECT_NEAR(times[1], 3 * hit, 3e-6);
        }
        // Within the bisection's reach of the floor: 1e-6 s at the hit's speed g · hit, and the band.
        for (const double h : heights)
            EXPECT_LE(std::fabs(h), 1e-6 * g * hit + 1e-9);
        EXPECT_GE(lowest, -(1e-6 * g * hit + 1e-9));
    }
}

// y = t in steps of 0.1 from 0, watched against 0.05 (or -y against -0.05 for the downward kind): the
// crossing lies within the very first step, where no committed state came before the start. It fires
// there as later crossings do, at the first trial past the band, once.
TEST(IntegratorTest, ACrossingWithinTheFirstStepFires)
{
    struct Case {
        std::int32_t kind;
        double sense;
    };
    for (const Case k : {Case{1, 1}, Case{4, 1}, Case{5, -1}, Case{6, 1}, Case{6, -1}}) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " sense " << k.sense);
        PlainSystem s(1, {k.kind}, 1e-9, 1e-6);
        s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
        auto& c = s.integrator.callbacks;
        c.querySwitchTargets = [&k](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
            enabled[0] = 1;
            targets[0] = 0.05 * k.sense;
            return true;
        };
        c.evaluateSwitches = [&s, &k](std::vector<std::uint8_t>& valid, DoubleArray& values) {
            valid[0] = 1;
            values[0] = s.state[0] * k.sense;
            return true;
        };
        s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
        s.integrator.runDuration = 0.3;
        ASSERT_TRUE(s.integrator.Integrate());
        ASSERT_EQ(s.events, 1);
        // The band is (|0.05| + 1) 1e-9 on either side; kinds 4 to 6 fire where the value leaves it.
        EXPECT_NEAR(s.eventTime, 0.05, 1.1e-9 + 1e-6);
        EXPECT_NEAR(s.committedTimes.back(), 0.3, 1e-12);
    }
}

// A switch on a prescribed value v(t) of the time of the model (0.5 + 0.01 cos(w t) unless given), watched
// for its extrema by a switch of the given kind; every firing is kept with the time and the value of the switch.
struct ExtremumRun {
    PlainSystem s;
    std::function<double(double)> v;
    std::vector<double> times, values;

    ExtremumRun(std::int32_t kind, double w, double factor)
        : ExtremumRun(kind, factor, [w](double t) { return 0.5 + 0.01 * std::cos(w * t); })
    {
    }
    ExtremumRun(std::int32_t kind, double factor, std::function<double(double)> value)
        : s(1, {kind}, factor, 1e-6), v(std::move(value))
    {
        s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
        auto& c = s.integrator.callbacks;
        c.querySwitchTargets = [](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
            enabled[0] = 1;
            targets[0] = 0;
            return true;
        };
        c.evaluateSwitches = [this](std::vector<std::uint8_t>& valid, DoubleArray& values) {
            valid[0] = 1;
            values[0] = v(s.time);
            return true;
        };
        c.handleEvents = [this](const std::vector<std::uint8_t>& fired, bool&, bool&) {
            EXPECT_TRUE(fired.at(0));
            times.push_back(s.time);
            values.push_back(s.integrator.switchValues[0]);
            return true;
        };
    }
    bool Run(std::int32_t method, double step, double duration)
    {
        s.integrator.Configure(method, step, 1e-6, step, 1e-6, 1e-6, 0);
        s.integrator.runDuration = duration;
        return s.integrator.Integrate();
    }
};

// Maxima of v at 2k pi / w, minima at (2k + 1) pi / w (k > 0; the maximum at the start has no direction
// before it). Steps of 0.01 s with w = 20 pass them early and late in a step (0.157 s is 71 % into its
// step, 0.314 s 42 %), never within the band's lag sqrt(2e-9 / (0.01 w^2)) = 3.2e-5 s of a step's end.
// Each fires once, at the extremum within the event time tolerance 1e-6 s, with its value 0.51 or 0.49.
TEST(IntegratorTest, ExtremaFireAtTheExtremumWithinTheEventTolerance)
{
    const double pi = std::acos(-1.0);
    for (const std::int32_t method : {Integrator::ConstRK4, Integrator::AutoRKF5}) {
        for (const std::int32_t kind : {7, 8, 9}) {
            SCOPED_TRACE(std::to_string(method) + " kind " + std::to_string(kind));
            ExtremumRun r(kind, 20, 1e-9);
            ASSERT_TRUE(r.Run(method, 0.01, 1.2));
            std::vector<double> want, wantValues;
            for (int k = 1; k * pi / 20 < 1.2; ++k) {
                const bool maximum = k % 2 == 0;
                if (kind == 9 || maximum == (kind == 7)) {
                    want.push_back(k * pi / 20);
                    wantValues.push_back(maximum ? 0.51 : 0.49);
                }
            }
            ASSERT_EQ(r.times.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(r.times[i], want[i], 1e-6) << i;
                EXPECT_NEAR(r.values[i], wantValues[i], 1e-12) << i;
            }
        }
    }
}

// A minimum 0.3 ms before the end of a step of 0.01 s: the value there lies within the band 1e-6 of it
// (0.01 w^2 (0.3e-3)^2 / 2 = 1e-7), so the step is taken, and the next one, over which the value rises by
// the band, fires at its start: the first state not yet taken.
TEST(IntegratorTest, AnExtremumPassedBeforeTheStepThatShowsItFiresAtTheStepsStart)
{
    const double pi = std::acos(-1.0);
    ExtremumRun r(8, pi / 0.2097, 1e-6);
    ASSERT_TRUE(r.Run(Integrator::ConstRK4, 0.01, 0.3));
    ASSERT_EQ(r.times.size(), 1u);
    EXPECT_GE(r.times[0], 0.21);
    EXPECT_LE(r.times[0], 0.21 + 1e-6);
}

// A step of 0.1 s from 0.2 s over which the value passes a maximum at 0.21 s, a minimum at 0.245 s and a
// second maximum at 0.27 s, and ends the band below where it started: v = -(s^4/4 - 1.3 s^3/3 + 0.4575 s^2/2
// - 0.03375 s) with s = (t - 0.2) / 0.1, whose derivative is -(s - 0.1)(s - 0.45)(s - 0.75). The event is the
// first maximum, v = 0.0014958333.
TEST(IntegratorTest, AStepThatPassesTwoExtremaFiresAtTheFirst)
{
    const auto v = [](double t) {
        const double s = (t - 0.2) / 0.1;
        return -(s * s * s * s / 4 - 1.3 * s * s * s / 3 + 0.4575 * s * s / 2 - 0.03375 * s);
    };
    for (const std::int32_t kind : {7, 9}) {
        SCOPED_TRACE(kind);
        ExtremumRun r(kind, 1e-9, v);
        ASSERT_TRUE(r.Run(Integrator::ConstRK4, 0.1, 0.5));
        ASSERT_EQ(r.times.size(), 1u);
        EXPECT_NEAR(r.times[0], 0.21, 1e-6);
        EXPECT_NEAR(r.values[0], 0.0014958333333333333, 1e-12);
    }
}

// A value that rises to 0.501 by 0.1 s and from 0.2 s only scatters within the band 1e-9 (by 1e-11, as
// rounding does) has no extremum to fire there and is not searched for one: the run takes the trial states
// of a run on the same rise without the scatter.
TEST(IntegratorTest, AValueScatteringWithinTheBandIsNotSearched)
{
    const auto rise = [](double t) { return 0.5 + 0.01 * std::min(t, 0.1); };
    ExtremumRun quiet(9, 1e-9, rise);
    ExtremumRun scattering(9, 1e-9, [rise](double t) { return rise(t) + (t > 0.2 ? 1e-11 * std::sin(1e5 * t) : 0.0); });
    ASSERT_TRUE(quiet.Run(Integrator::ConstRK4, 0.01, 1));
    ASSERT_TRUE(scattering.Run(Integrator::ConstRK4, 0.01, 1));
    EXPECT_TRUE(scattering.times.empty());
    EXPECT_EQ(scattering.s.trialStates, quiet.s.trialStates);
}

// The swing of a pendulum, v = 0.05 cos(w t) with w = 2 pi / 2.007726 s, watched for its maxima (at k T) and its
// minima (at (k + 1/2) T) in the default band 1e-6, which a value that near an extremum moves by 0.05 w^2 s^2 / 2
// leaves sqrt(2e-6 / (0.05 w^2)) = 2 ms after it: steps of 1 ms and 0.1 ms (and 0.01 ms, 200 steps within the
// band) come back from the extremum by less than the band, steps of 10 ms by more. Every method, at every step,
// fires once at each extremum within the event time tolerance 1e-6 s, with the value there. The value is the
// model time's, so the extrema are the closed form's whatever the method's error in its state.
TEST(IntegratorTest, ExtremaOfASwingFireAtTheExtremumForEveryMethodAndStep)
{
    const double pi = std::acos(-1.0);
    const double period = 2.007726;
    const double w = 2 * pi / period;
    struct Case {
        std::int32_t method;
        double step, duration;
    };
    std::vector<Case> cases;
    for (const std::int32_t method :
         {Integrator::ConstRK4, Integrator::AutoRKF5, Integrator::ExplicitEuler, Integrator::ImplicitEuler,
          Integrator::Gear, Integrator::Park, Integrator::ParkAuto})
        for (const double step : {1e-2, 1e-3, 1e-4})
            cases.push_back({method, step, 3.2});
    cases.push_back({Integrator::ConstRK4, 1e-5, 2.1});
    for (const Case& c : cases) {
        for (const std::int32_t kind : {7, 8}) {
            SCOPED_TRACE("method " + std::to_string(c.method) + " step " + std::to_string(c.step) + " kind " +
                         std::to_string(kind));
            ExtremumRun r(kind, 1e-6, [w](double t) { return 0.05 * std::cos(w * t); });
            r.s.integrator.callbacks.correctImplicit = [](double, DoubleArray&, double, double,
                                                          std::int32_t& iterations, double*) {
                iterations = 1;
                return true;
            };
            ASSERT_TRUE(r.Run(c.method, c.step, c.duration));
            // Maxima at even multiples of T/2, minima at odd ones; the maximum at the start has no direction
            // before it.
            std::vector<double> want;
            for (int k = 1; k * period / 2 < c.duration; ++k)
                if ((k % 2 == 0) == (kind == 7))
                    want.push_back(k * period / 2);
            ASSERT_EQ(r.times.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(r.times[i], want[i], 1e-6) << i;
                EXPECT_NEAR(r.values[i], kind == 7 ? 0.05 : -0.05, 1e-12) << i;
            }
        }
    }
}

// A damped swing, v = a exp(-z w0 t) cos(wd t) with w0 = 2 pi, wd = w0 sqrt(1 - z^2): its extrema, maxima and
// minima alike (either kind watched), lie at (k pi - atan(z w0 / wd)) / wd, k = 1, 2, ... Its value leaves the band
// 1e-6 from 2.4 ms (a = 0.01, z = 0.05, at the first extremum) to 31 ms (a = 1e-4, at the fourth) after an
// extremum, which steps of 1 ms and 0.1 ms come back from by less: each extremum fires at its time within the
// event time tolerance.
TEST(IntegratorTest, ExtremaOfADampedSwingFireAtTheExtremum)
{
    const double pi = std::acos(-1.0);
    struct Case {
        double damping, amplitude, step;
    };
    for (const Case c : {Case{0.05, 0.01, 1e-2}, Case{0.05, 0.01, 1e-3}, Case{0.05, 0.01, 1e-4}, Case{0.05, 1e-4, 1e-3},
                         Case{0.05, 1e-4, 1e-4}, Case{0.3, 0.01, 1e-3}, Case{0.3, 0.01, 1e-4}}) {
        SCOPED_TRACE("damping " + std::to_string(c.damping) + " amplitude " + std::to_string(c.amplitude) + " step " +
                     std::to_string(c.step));
        const double w0 = 2 * pi;
        const double sigma = c.damping * w0;
        const double wd = w0 * std::sqrt(1 - c.damping * c.damping);
        ExtremumRun r(9, 1e-6, [&](double t) { return c.amplitude * std::exp(-sigma * t) * std::cos(wd * t); });
        ASSERT_TRUE(r.Run(Integrator::ConstRK4, c.step, 2.3));
        ASSERT_EQ(r.times.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(r.times[k], ((static_cast<double>(k) + 1) * pi - std::atan(sigma / wd)) / wd, 1e-6) << k;
    }
}

// The swing of ExtremaOfASwingFireAtTheExtremumForEveryMethodAndStep at steps of 0.1 ms beside a sampler's time
// points every 1 ms (a switch of kind 0, as a sampled filter has), at which the model stays as it was: the
// extrema still fire at their time.
TEST(IntegratorTest, TimePointsBesideASwingLeaveItsExtremaWhereTheyAre)
{
    const double pi = std::acos(-1.0);
    const double period = 2.007726;
    const double w = 2 * pi / period;
    PlainSystem s(1, {0, 9}, 1e-6, 1e-6);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    double nextSample = 0;
    std::vector<double> extrema;
    auto& c = s.integrator.callbacks;
    c.querySwitchTargets = [&](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
        enabled.assign(2, 1);
        targets[0] = nextSample;
        targets[1] = 0;
        return true;
    };
    c.evaluateSwitches = [&](std::vector<std::uint8_t>& valid, DoubleArray& values) {
        valid.assign(2, 1);
        values[0] = s.time;
        values[1] = 0.05 * std::cos(w * s.time);
        return true;
    };
    c.handleEvents = [&](const std::vector<std::uint8_t>& fired, bool&, bool&) {
        if (fired[0])
            nextSample += 1e-3;
        if (fired[1])
            extrema.push_back(s.time);
        return true;
    };
    s.integrator.Configure(Integrator::ConstRK4, 1e-4, 1e-6, 1e-4, 1e-6, 1e-6, 0);
    s.integrator.runDuration = 2.1;
    ASSERT_TRUE(s.integrator.Integrate());
    ASSERT_EQ(extrema.size(), 2u);
    EXPECT_NEAR(extrema[0], period / 2, 1e-6);
    EXPECT_NEAR(extrema[1], period, 1e-6);
}

// Values that rise to 0.501 by 0.1 s and from 0.2 s only wiggle within the band 1e-9, by 0.49e-9 sin(w t) on a
// slow rise or none, at steps short against the wiggle: their local extrema lie on smooth curves, but none comes
// back from its extremum by the band, so none fires.
TEST(IntegratorTest, AValueWigglingWithinTheBandDoesNotFire)
{
    struct Case {
        double step, w, rise;
    };
    for (const Case c : {Case{1e-3, 50, 0}, Case{1e-3, 150, 0}, Case{1e-4, 1000, 0}, Case{1e-3, 268, 1e-7},
                         Case{1e-3, 233, 1e-7}, Case{1e-2, 21.6, 1e-8}}) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " w " + std::to_string(c.w));
        ExtremumRun r(9, 1e-9, [c](double t) {
            return 0.5 + 0.01 * std::min(t, 0.1) + (t > 0.2 ? c.rise * (t - 0.2) + 0.49e-9 * std::sin(c.w * t) : 0.0);
        });
        ASSERT_TRUE(r.Run(Integrator::ConstRK4, c.step, 0.6));
        EXPECT_TRUE(r.times.empty());
    }
}

// As AValueScatteringWithinTheBandIsNotSearched at the steps of 1 ms and 0.1 ms, with a scatter of 1e-10 drawn
// at random for each instant: the run takes the trial states of the run without it.
TEST(IntegratorTest, AValueScatteringWithinTheBandAtShortStepsIsNotSearched)
{
    const auto rise = [](double t) { return 0.5 + 0.01 * std::min(t, 0.1); };
    const auto scatter = [](double t) {
        std::uint64_t x = static_cast<std::uint64_t>(std::llround(t * 1e7)) * 6364136223846793005ULL;
        x ^= x >> 29;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 32;
        return 1e-10 * (2.0 * static_cast<double>(x % 1000000) / 1e6 - 1);
    };
    for (const double step : {1e-3, 1e-4}) {
        SCOPED_TRACE(step);
        ExtremumRun quiet(9, 1e-9, rise);
        ExtremumRun scattering(9, 1e-9, [&](double t) { return rise(t) + (t > 0.2 ? scatter(t) : 0.0); });
        ASSERT_TRUE(quiet.Run(Integrator::ConstRK4, step, 0.6));
        ASSERT_TRUE(scattering.Run(Integrator::ConstRK4, step, 0.6));
        EXPECT_TRUE(scattering.times.empty());
        EXPECT_EQ(scattering.s.trialStates, quiet.s.trialStates);
    }
}

// A maximum, a minimum and a maximum d apart, d from one to eight steps of 1 ms and 0.1 ms: v = -K ((t - m)^2 -
// d^2)^2 with the maxima 0 at m -+ d and the minimum -K d^4 = -0.01 at m (m off the grid). Each fires at its time.
TEST(IntegratorTest, ExtremaAFewStepsApartFireEachAtItsTime)
{
    for (const double step : {1e-3, 1e-4}) {
        for (const double steps : {1.0, 2.0, 4.0, 8.0}) {
            SCOPED_TRACE("step " + std::to_string(step) + " apart " + std::to_string(steps));
            const double d = steps * step;
            const double m = 0.5 + 0.37 * step;
            const double k = 1e-2 / (d * d * d * d);
            ExtremumRun r(9, 1e-6, [=](double t) {
                const double q = (t - m) * (t - m) - d * d;
                return -k * q * q;
            });
            ASSERT_TRUE(r.Run(Integrator::ConstRK4, step, 0.6));
            ASSERT_EQ(r.times.size(), 3u);
            const double want[] = {m - d, m, m + d};
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(r.times[i], want[i], 1e-6) << i;
        }
    }
}

// A body thrown up at 5 m/s from 2 m: the maximum of its height, a switch on the state, at t = 5 / g and
// 2 + 25 / (2 g) high (0.86 into its step of 0.01 s), where the fourth- and fifth-order steps are exact.
TEST(IntegratorTest, TheApexOfAThrowFiresOnceAtItsTime)
{
    for (const std::int32_t method : {Integrator::ConstRK4, Integrator::AutoRKF5}) {
        SCOPED_TRACE(method);
        PlainSystem s(2, {7}, 1e-9, 1e-6);
        s.state[0] = 2;
        s.state[1] = 5;
        s.f = [](double, const DoubleArray& y, DoubleArray& dy) {
            dy[0] = y[1];
            dy[1] = -g;
        };
        auto& c = s.integrator.callbacks;
        c.querySwitchTargets = [](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
            enabled[0] = 1;
            targets[0] = 0;
            return true;
        };
        c.evaluateSwitches = [&s](std::vector<std::uint8_t>& valid, DoubleArray& values) {
            valid[0] = 1;
            values[0] = s.state[0];
            return true;
        };
        double height = 0;
        c.handleEvents = [&](const std::vector<std::uint8_t>& fired, bool&, bool&) {
            EXPECT_TRUE(fired.at(0));
            ++s.events;
            s.eventTime = s.time;
            height = s.state[0];
            return true;
        };
        s.integrator.Configure(method, 0.01, 1e-6, 0.01, 1e-6, 1e-6, 0);
        s.integrator.runDuration = 1;
        ASSERT_TRUE(s.integrator.Integrate());
        ASSERT_EQ(s.events, 1);
        EXPECT_NEAR(s.eventTime, 5 / g, 1e-6);
        EXPECT_NEAR(height, 2 + 25 / (2 * g), 1e-12);
        EXPECT_NEAR(s.committedTimes.back(), 1.0, 1e-12);
        EXPECT_NEAR(s.state[0], 2 + 5 - g / 2, 1e-9);
    }
}

TEST(IntegratorTest, SwitchBandGrowsWithTheSizeOfANegativeTarget)
{
    PlainSystem s(1, {6}, 1e-3);
    auto& c = s.integrator.callbacks;
    c.querySwitchTargets = [](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
        enabled[0] = 1;
        targets[0] = -3;
        return true;
    };
    double value = -3.001;
    c.evaluateSwitches = [&value](std::vector<std::uint8_t>& valid, DoubleArray& values) {
        valid[0] = 1;
        values[0] = value;
        return true;
    };
    Integrator& in = s.integrator;
    ASSERT_TRUE(in.RefreshSwitchTargets());
    EXPECT_DOUBLE_EQ(in.switchTolerances[0], 4e-3);
    struct Case {
        double value;
        std::int32_t sign;
    };
    for (const Case k : {Case{-3.001, 0}, Case{-2.999, 0}, Case{-2.995, 1}, Case{-3.005, -1}}) {
        value = k.value;
        ASSERT_TRUE(in.EvaluateSwitches());
        EXPECT_EQ(in.switchSigns[0], k.sign) << k.value;
    }
}

TEST(IntegratorTest, ATargetChangeForgetsThePreviousSignOfAnUpwardCrossing)
{
    PlainSystem s(1, {4}, 1e-6);
    double target = 0;
    double value = -1;
    auto& c = s.integrator.callbacks;
    c.querySwitchTargets = [&target](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
        enabled[0] = 1;
        targets[0] = target;
        return true;
    };
    c.evaluateSwitches = [&value](std::vector<std::uint8_t>& valid, DoubleArray& values) {
        valid[0] = 1;
        values[0] = value;
        return true;
    };
    Integrator& in = s.integrator;
    bool found = false;
    bool localise = false;
    auto stepTo = [&](double v) {
        value = v;
        ASSERT_TRUE(in.EvaluateSwitches());
        in.DetectSwitchEvents(found, localise);
    };
    ASSERT_TRUE(in.RefreshSwitchTargets());
    stepTo(-1);
    EXPECT_FALSE(found);
    in.TrackExtrema();
    stepTo(1);
    EXPECT_TRUE(found);
    EXPECT_TRUE(localise);
    // Back below, then the target moves above the value: the crossing that follows is not an event
    // until a sign is known against the new target.
    stepTo(-1);
    in.TrackExtrema();
    target = 5;
    ASSERT_TRUE(in.RefreshSwitchTargets());
    stepTo(6);
    EXPECT_FALSE(found);
    in.TrackExtrema();
    stepTo(4);
    in.TrackExtrema();
    stepTo(6);
    EXPECT_TRUE(found);
}

// y = t in steps of 0.1 with three switches: a sampler's time point (kind 0) due at 0, 0.2, 0.4, ...;
// the value it holds, y at its last sample, against 0.25 (kind 1); and y at the last notified committed
// state (as a running mean takes its sample), against 0.25 (kind 1). The held value crosses at the sample
// of 0.4 and the notified one at the commit of 0.3: both fire there, no later. When the events rebuild
// the model at every sample, the held value's jump is the new model's value and does not fire.
TEST(IntegratorTest, ValuesThatChangeAtSamplesOrAtCommitsFireWhereTheyChange)
{
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt);
        PlainSystem s(1, {0, 1, 1}, 1e-9, 1e-6);
        s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
        double nextSample = 0;
        double held = 0;
        double notified = 0;
        std::vector<double> firings[3];
        auto& c = s.integrator.callbacks;
        c.querySwitchTargets = [&](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
            enabled.assign(3, 1);
            targets[0] = nextSample;
            targets[1] = targets[2] = 0.25;
            return true;
        };
        c.evaluateSwitches = [&](std::vector<std::uint8_t>& valid, DoubleArray& values) {
            valid.assign(3, 1);
            values[0] = s.time;
            values[1] = held;
            values[2] = notified;
            return true;
        };
        c.notifyStep = [&](bool committed) {
            if (committed)
                notified = s.state[0];
        };
        c.handleEvents = [&](const std::vector<std::uint8_t>& fired, bool& modelKept, bool&) {
            for (std::size_t k = 0; k < 3; ++k)
                if (fired[k])
                    firings[k].push_back(s.time);
            if (fired[0]) {
                held = s.state[0];
                nextSample += 0.2;
                modelKept = !rebuilt;
            }
            return true;
        };
        s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
        s.integrator.runDuration = 0.6;
        ASSERT_TRUE(s.integrator.Integrate());
        ASSERT_EQ(firings[0].size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(firings[0][i], 0.2 * static_cast<double>(i), 1e-12);
        if (rebuilt) {
            EXPECT_TRUE(firings[1].empty());
        } else {
            ASSERT_EQ(firings[1].size(), 1u);
            EXPECT_NEAR(firings[1][0], 0.4, 1e-12);
        }
        ASSERT_EQ(firings[2].size(), 1u);
        EXPECT_NEAR(firings[2][0], 0.3, 1e-12);
    }
}

// The adaptive method on y' = 0 except at its fifth stage evaluation, so that only k6 is nonzero and
// the error ratio is 0.0363636363636364·D exactly at h = 0.125 with unit scale.
class AdaptiveStepTest : public ::testing::Test {
protected:
    PlainSystem s{1};
    double d = 0;
    int rkfSteps() const { return s.trialStates / 6; }

    void SetUp() override
    {
        s.f = [this](double, const DoubleArray&, DoubleArray& dy) { dy[0] = (s.trialStates % 6 == 5) ? d : 0; };
        s.integrator.Configure(Integrator::AutoRKF5, 0.125, 0.01, 1.0, 1.0, 0.0, 0);
        ASSERT_TRUE(s.integrator.QueryLayout());
    }

    // The derivative value giving exactly this ratio.
    void AimRatio(double ratio)
    {
        d = ratio / 0.0363636363636364;
        while (0.0363636363636364 * d < ratio)
            d = std::nextafter(d, 1e9);
        while (0.0363636363636364 * d > ratio)
            d = std::nextafter(d, 0.0);
        ASSERT_EQ(0.0363636363636364 * d, ratio);
    }
};

TEST_F(AdaptiveStepTest, RatioJustBelowFourIsAcceptedAndTheNextStepHalved)
{
    AimRatio(3.9);
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_EQ(rkfSteps(), 1);
    EXPECT_DOUBLE_EQ(s.integrator.errorRatio, 3.9);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.125);
    EXPECT_DOUBLE_EQ(s.integrator.currentStep, 0.0625);
}

// An accepted step never hands a step below the minimum to the next one: halving 0.125 would give 0.0625.
TEST_F(AdaptiveStepTest, AcceptedStepIsNotHalvedBelowTheMinimumStep)
{
    AimRatio(3.9);
    s.integrator.minimumStep = 0.1;
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_EQ(rkfSteps(), 1);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.125);
    EXPECT_DOUBLE_EQ(s.integrator.currentStep, 0.1);
}

TEST_F(AdaptiveStepTest, RatioFourIsRejectedUntilOneMinimumStepIsTakenWithAWarning)
{
    AimRatio(4.0);
    double warnedAt = -1;
    s.integrator.callbacks.minimumStepTaken = [&warnedAt](double t, double) { warnedAt = t; };
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    // 0.125, 0.0625, 0.03125 and 0.015625 are rejected; 0.015625 < 2·0.01 ends the halving.
    EXPECT_EQ(rkfSteps(), 5);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.01);
    EXPECT_DOUBLE_EQ(s.integrator.currentStep, 0.01);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 1);
    EXPECT_DOUBLE_EQ(warnedAt, 0.01);
}

// y' jumps from 0 to D at t = 0.012, as an acceleration does when a damped contact closes. A step across the jump
// has a ratio that does not fall with the step (its estimate is a multiple of h·D): 0.125 down to 0.015625 are
// refused, and the one minimum step of 0.01 ends before the jump with an error of 0. It met the accuracy and is no
// warning. The next minimum step, from 0.01, crosses it: k1 = 0 and k2 to k6 = h·D, the estimate is
// (-0.0299415204678363 - 0.0291998936735779 + 0.02 + 0.0363636363636364)·h·D, a ratio of 0.0027777777777778·D = 27.8
// with unit scale, refused again at the minimum step: that step is warned of, with that ratio.
TEST_F(AdaptiveStepTest, MinimumStepThatMeetsTheAccuracyIsNoWarning)
{
    const double jump = 0.012, D = 1e4;
    s.f = [&](double t, const DoubleArray&, DoubleArray& dy) { dy[0] = t >= jump ? D : 0; };
    std::vector<std::pair<double, double>> warnings;
    s.integrator.callbacks.minimumStepTaken = [&warnings](double t, double ratio) { warnings.emplace_back(t, ratio); };
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_EQ(s.trialStates, 5 * 6);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.01);
    EXPECT_EQ(s.integrator.errorRatio, 0);
    EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 0);
    ASSERT_TRUE(s.integrator.CommitStep());
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.02);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_DOUBLE_EQ(warnings[0].first, 0.02);
    EXPECT_NEAR(warnings[0].second, 0.0027777777777778 * D, 1e-9);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 1);
}

// Steps refused because their evaluation fails beyond t = 0.0101 (0.125 down to 0.015625 all evaluate there) end
// in the one minimum step of 0.01 on y' = 0: its error is 0, and no warning that the accuracy was missed is given.
TEST_F(AdaptiveStepTest, MinimumStepAfterFailedEvaluationsIsNoWarningWhenItMeetsTheAccuracy)
{
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 0; };
    auto& c = s.integrator.callbacks;
    c.computeDerivatives = [this, plain = c.computeDerivatives](double t, DoubleArray& y, DoubleArray& dy) {
        return s.time <= 0.0101 && plain(t, y, dy);
    };
    int warnings = 0;
    c.minimumStepTaken = [&warnings](double, double) { ++warnings; };
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.01);
    EXPECT_EQ(s.integrator.errorRatio, 0);
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 0);
}

TEST_F(AdaptiveStepTest, SmallRatioDoublesTheStepUpToTheMaximum)
{
    AimRatio(0.1);
    s.integrator.maximumStep = 0.2;
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_DOUBLE_EQ(s.integrator.currentStep, 0.2);
}

// Here the ratio does not fall when the step halves (a fourth-order estimate falls sixteenfold). When
// the projection of the estimate takes that error away, the halved step is accepted on the projected
// ratio, and the following steps are judged on it without a halving while the plain one fails.
TEST_F(AdaptiveStepTest, RatioThatDoesNotFallWithTheStepIsJudgedOnTheProjectedEstimate)
{
    AimRatio(4.0);
    int projections = 0;
    s.integrator.callbacks.projectError = [&projections](DoubleArray& error) {
        ++projections;
        error[0] = 0;
        return true;
    };
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    // 0.125 is rejected on its own ratio, 0.0625 has the same one: the projected one (0) decides.
    EXPECT_EQ(rkfSteps(), 2);
    EXPECT_EQ(projections, 1);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.0625);
    EXPECT_EQ(s.integrator.errorRatio, 0);
    EXPECT_DOUBLE_EQ(s.integrator.currentStep, 0.125);
    EXPECT_TRUE(s.integrator.projectedControl);
    ASSERT_TRUE(s.integrator.CommitStep());
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_EQ(rkfSteps(), 3);
    EXPECT_EQ(projections, 2);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.1875);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 0);
    EXPECT_EQ(s.integrator.projectedControlEntries, 1);
    // Once the plain ratio passes again, the projection is no longer asked for.
    AimRatio(0.5);
    ASSERT_TRUE(s.integrator.CommitStep());
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_FALSE(s.integrator.projectedControl);
    ASSERT_TRUE(s.integrator.CommitStep());
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_EQ(projections, 2);
}

// A projection that leaves the error (it is not in the directions the projection removes) changes
// nothing: the step is halved down to one minimum step, as without a projection.
TEST_F(AdaptiveStepTest, ProjectionThatKeepsTheErrorLeavesTheMinimumStepFallback)
{
    AimRatio(4.0);
    s.integrator.callbacks.projectError = [](DoubleArray&) { return true; };
    ASSERT_TRUE(s.integrator.Step(false, 0.125));
    EXPECT_EQ(rkfSteps(), 5);
    EXPECT_DOUBLE_EQ(s.integrator.t, 0.01);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 1);
    EXPECT_FALSE(s.integrator.projectedControl);
}

// An estimate that falls with the step as a truncation error does is never projected: on y' = t⁴ the
// ratio of RKF5 is proportional to h⁴, and halving takes it below the tolerance.
TEST(IntegratorTest, TruncationErrorIsControlledWithoutTheProjection)
{
    PlainSystem s{1};
    s.f = [&s](double t, const DoubleArray&, DoubleArray& dy) { dy[0] = 1e4 * t * t * t * t; };
    int projections = 0;
    s.integrator.callbacks.projectError = [&projections](DoubleArray& error) {
        ++projections;
        error[0] = 0;
        return true;
    };
    s.integrator.Configure(Integrator::AutoRKF5, 0.125, 1e-6, 1.0, 1e-6, 0.0, 0);
    ASSERT_TRUE(s.integrator.QueryLayout());
    double largest = 0;
    int steps = 0;
    for (; steps < 40 && s.integrator.t < 1; ++steps) {
        ASSERT_TRUE(s.integrator.Step(false, 0.125));
        largest = std::max(largest, s.integrator.errorRatio);
        ASSERT_TRUE(s.integrator.CommitStep());
    }
    // Some steps were rejected and halved.
    EXPECT_GT(s.trialStates, 6 * steps);
    EXPECT_EQ(projections, 0);
    EXPECT_LT(largest, 4);
    EXPECT_EQ(s.integrator.minimumStepFallbacks, 0);
    // y = 2000·t⁵ to the tolerance per unit step.
    EXPECT_NEAR(s.state[0], 2000 * std::pow(s.integrator.t, 5), 1e-5);
}

TEST(IntegratorTest, RKFOnAConstantDerivativeUsesTheDecimalWeights)
{
    PlainSystem s(1);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 3; };
    Integrator& in = s.integrator;
    in.Configure(Integrator::AutoRKF5, 0.5, 1e-6, 1, 1e-6, 1e-6, 0);
    ASSERT_TRUE(in.QueryLayout());
    in.dy0[0] = 3;
    ASSERT_TRUE(in.StepRKF5(0.5));
    EXPECT_NEAR(in.y[0], 1.000000000000001 * 1.5, 4e-16);
    EXPECT_LT(std::fabs(in.errorVector[0]), 1e-15);
}

struct OutputCase {
    std::int32_t everyN;
    int frames;
};

class OutputCountTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputCountTest, OneSecondAtStepOneHundredth)
{
    PlainSystem s(1);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    s.integrator.Configure(Integrator::ConstRK4, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 0);
    s.integrator.outputEveryN = GetParam().everyN;
    ASSERT_TRUE(s.integrator.Integrate());
    EXPECT_EQ(s.frames, GetParam().frames);
}

// The initial and final frames, and every N-th of the 99 steps before the end; N = 0 records every
// step but neither the initial nor the final frame.
INSTANTIATE_TEST_SUITE_P(EveryN, OutputCountTest,
                         ::testing::Values(OutputCase{1, 101}, OutputCase{3, 35}, OutputCase{0, 99}));

TEST(IntegratorTest, FailedEvaluationResetsToTheCommittedStateAndFails)
{
    PlainSystem s(1);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    s.integrator.callbacks.computeDerivatives = [&s](double t, DoubleArray& y, DoubleArray& dy) {
        y[0] = s.state[0];
        dy[0] = 1;
        return t < 0.33;
    };
    s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
    EXPECT_FALSE(s.integrator.Integrate());
    ASSERT_EQ(s.resets.size(), 1u);
    EXPECT_NEAR(s.resets[0], 0.3, 1e-12);
    // The integrator stands where the model was put back: a run after the failed one goes on from 0.3 s, with the
    // state of 0.3 s (y = t), not from the time of the failed step.
    s.integrator.callbacks.computeDerivatives = [&s](double, DoubleArray& y, DoubleArray& dy) {
        y[0] = s.state[0];
        dy[0] = 1;
        return true;
    };
    s.integrator.runDuration = 0.2;
    s.committedTimes.clear();
    ASSERT_TRUE(s.integrator.Integrate());
    ASSERT_FALSE(s.committedTimes.empty());
    EXPECT_NEAR(s.committedTimes.front(), 0.3, 1e-12);
    EXPECT_NEAR(s.committedTimes.back(), 0.5, 1e-12);
    EXPECT_NEAR(s.state[0], s.time, 1e-12);
}

TEST(IntegratorTest, StopByteFromTheOutputEndsTheRunSuccessfully)
{
    PlainSystem s(1);
    s.f = [](double, const DoubleArray&, DoubleArray& dy) { dy[0] = 1; };
    s.integrator.callbacks.outputFrame = [&s](bool, std::uint8_t& stop) { stop = s.time > 0.45 ? 1 : 0; };
    s.integrator.Configure(Integrator::ConstRK4, 0.1, 1e-6, 0.1, 1e-6, 1e-6, 0);
    EXPECT_TRUE(s.integrator.Integrate());
    EXPECT_NEAR(s.integrator.t, 0.5, 1e-12);
}

TEST(IntegratorTest, ConfigureKeepsTheSmallestStartStepAtOrAboveTheFloor)
{
    Integrator in(0, {}, 1e-9, 1e-6);
    in.Configure(Integrator::Park, 1e-6, 1e-8, 0.1, 1e-6, 1e-6, 10);
    EXPECT_EQ(in.startHalvings, 6);
    in.Configure(Integrator::ConstRK4, 1e-6, 1e-8, 0.1, 1e-6, 1e-6, 10);
    EXPECT_EQ(in.startHalvings, 10);
    EXPECT_EQ(Integrator::HistoryDepth(3), 1);
    EXPECT_EQ(Integrator::HistoryDepth(4), 2);
    EXPECT_EQ(Integrator::HistoryDepth(6), 3);
    EXPECT_EQ(Integrator::HistoryDepth(1), 0);
}

}  // namespace
