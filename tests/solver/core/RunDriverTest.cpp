// The run record: its named run settings and the atoms it owns for one prepared solver model.
#include <gtest/gtest.h>

#include <memory>

#include "solver/atoms/AtomRigid.h"
#include "solver/core/RunDriver.h"

namespace {

TEST(RunDriver, StartsWithTheDefaultRunSettings)
{
    const RunDriver driver;
    const DynamicsRunParameters& s = driver.runSettings;
    EXPECT_EQ(s.methodIndex, 0);
    EXPECT_EQ(s.step, 0.01);
    EXPECT_EQ(s.minStep, 0.0001);
    EXPECT_EQ(s.maxStep, 0.1);
    EXPECT_EQ(s.constantStep, 0.01);
    EXPECT_EQ(s.absTolerance, 0.001);
    EXPECT_EQ(s.relTolerance, 0.001);
    EXPECT_EQ(s.splitDegree, 4);
    EXPECT_EQ(s.minOutputInterval, 0.0);
    EXPECT_TRUE(s.outputBeforeEvent);
    EXPECT_TRUE(s.outputAfterEvent);
    EXPECT_EQ(s.outputStep, 1);
    EXPECT_EQ(s.interval, 1.0);
    EXPECT_TRUE(driver.prepared);
}

TEST(RunDriver, ListsRigidAtomsAndKeepsTheGroundApart)
{
    RunDriver driver;
    auto ground = std::make_unique<AtomRigid>();
    ground->ground = 1;
    AtomRigid& g = driver.AdoptRigidAtom(std::move(ground));
    AtomRigid& first = driver.AdoptRigidAtom(std::make_unique<AtomRigid>());
    AtomRigid& second = driver.AdoptRigidAtom(std::make_unique<AtomRigid>());
    EXPECT_EQ(driver.groundAtom.get(), &g);
    EXPECT_EQ(g.atomIndex, -1);
    EXPECT_EQ(first.atomIndex, 0);
    EXPECT_EQ(second.atomIndex, 1);
    ASSERT_EQ(driver.atoms.size(), 2u);
    EXPECT_EQ(driver.atoms[1], &second);
    driver.Clear();
    EXPECT_TRUE(driver.atoms.empty());
    EXPECT_EQ(driver.groundAtom, nullptr);
}

}  // namespace

// ---- dynamic runs through a model side that builds one free body under uniform gravity ----

#include <cmath>
#include <string>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"

namespace {

constexpr double kG = 9.80665;

struct Ball : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
    void FullName(std::string& out) const override { out = "ball"; }
};

struct Down : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, 0, -kG}; }
};

// The model side of one ball falling from the origin; it counts what the driver asks of it.
struct FallingBall : RunModel {
    Ball ball;
    Down gravity;
    bool calculating = false;
    bool failPrepare = false;
    // Whether each preparation puts the ball back at the origin at rest (false: it falls on from where a run left it).
    bool restart = true;
    int prepares = 0, releases = 0, recorded = 0, stopAfterFrames = -1;
    std::vector<std::int32_t> kinds;
    std::vector<double> frameHeights;

    bool Prepare(RunDriver& driver) override
    {
        if (restart || prepares == 0) {
            ball.Motion().globalFrame = {};
            ball.Motion().velocity = {};
            ball.Motion().angularVelocity = {};
        }
        ++prepares;
        auto atom = std::make_unique<AtomRigid>();
        AtomRigid& a = driver.AdoptRigidAtom(std::move(atom));
        ball.atom = &a;
        ball.indexInAtom = 0;
        a.AddPart(&ball);
        driver.parts = {&ball};
        driver.kernel = std::make_unique<CKernel>(driver.settings);
        driver.kernel->SetAtoms(driver.atoms, nullptr);
        driver.kernel->SetParts(driver.parts);
        driver.kernel->SetGravity(&gravity);
        driver.kernel->SetEquations({});
        return !failPrepare && driver.kernel->Init();
    }
    void Release(RunDriver&) override { ++releases; }
    bool CanEvaluate() override { return calculating; }
    void SwitchKinds(std::vector<std::int32_t>& out) override { out = kinds; }
    void SetCalculating(bool on) override { calculating = on; }
    void OutputFrame(bool record, std::uint8_t& stop) override
    {
        if (!record)
            return;
        ++recorded;
        frameHeights.push_back(ball.globalFrame().origin.z);
        if (recorded == stopAfterFrames)
            stop = 1;
    }
};

struct Falling {
    RunDriver driver;
    FallingBall* model;

    explicit Falling(std::int32_t method)
    {
        auto m = std::make_unique<FallingBall>();
        model = m.get();
        driver.model = std::move(m);
        driver.runSettings.methodIndex = method;
        driver.runSettings.step = 0.01;
        driver.runSettings.interval = 1.0;
        driver.runSettings.absTolerance = driver.runSettings.relTolerance = 1e-6;
        driver.runSettings.minStep = 1e-6;
    }
};

struct FallCase {
    std::int32_t method;
    double height;  // after 1 s at h = 0.01
};

class RunDriverFreeFall : public ::testing::TestWithParam<FallCase> {};

// Exact for the Runge-Kutta methods (-g/2); explicit Euler -g h² n(n-1)/2, implicit Euler
// -g h² n(n+1)/2 with n = 100.
TEST_P(RunDriverFreeFall, FallsAsTheMethodsDiscreteFormulaGives)
{
    Falling f(GetParam().method);
    ASSERT_TRUE(f.driver.RunDynamics());
    ASSERT_FALSE(f.model->frameHeights.empty());
    EXPECT_NEAR(f.model->frameHeights.back(), GetParam().height, 1e-9);
    // The run releases its solver model: no atom, no kernel, the ball's atom pointer cleared.
    EXPECT_EQ(f.driver.Kernel(), nullptr);
    EXPECT_TRUE(f.driver.atoms.empty());
    EXPECT_EQ(f.model->ball.atom, nullptr);
    EXPECT_FALSE(f.model->calculating);
}

INSTANTIATE_TEST_SUITE_P(Methods, RunDriverFreeFall,
                         ::testing::Values(FallCase{Integrator::ConstRK4, -4.903325},
                                           FallCase{Integrator::AutoRKF5, -4.903325},
                                           FallCase{Integrator::ExplicitEuler, -4.85429175},
                                           FallCase{Integrator::ImplicitEuler, -4.95235825}));

TEST(RunDriver, RecordsEveryOutputStepAndStopsOnRequest)
{
    Falling f(Integrator::ConstRK4);
    ASSERT_TRUE(f.driver.RunDynamics());
    EXPECT_EQ(f.model->recorded, 101);
    // Every third step: frames 0, 3, ..., 99 and the end point.
    Falling every3(Integrator::ConstRK4);
    every3.driver.runSettings.outputStep = 3;
    ASSERT_TRUE(every3.driver.RunDynamics());
    EXPECT_EQ(every3.model->recorded, 35);
    // A stop from the frame ends the run as a success, with the model released.
    Falling stopped(Integrator::ConstRK4);
    stopped.model->stopAfterFrames = 5;
    ASSERT_TRUE(stopped.driver.RunDynamics());
    EXPECT_EQ(stopped.model->recorded, 5);
    EXPECT_EQ(stopped.model->releases, stopped.model->prepares);
    EXPECT_EQ(stopped.driver.Kernel(), nullptr);
}

TEST(RunDriver, KeepsItsIntegratorUntilTheSwitchSetChanges)
{
    Falling f(Integrator::ConstRK4);
    ASSERT_TRUE(f.driver.RunDynamics());
    const Integrator* first = f.driver.GetIntegrator();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->switchCount, 0);
    ASSERT_TRUE(f.driver.RunDynamics());
    EXPECT_EQ(f.driver.GetIntegrator(), first);
    // An integrator sized for no switch would be driven past its arrays by two switches.
    f.model->kinds = {1, 3};
    f.driver.CreateIntegrator();
    ASSERT_NE(f.driver.GetIntegrator(), nullptr);
    EXPECT_EQ(f.driver.GetIntegrator()->switchCount, 2);
    EXPECT_EQ(f.driver.GetIntegrator()->switchKinds, (std::vector<std::int32_t>{1, 3}));
}

TEST(RunDriver, AFailedPreparationEndsTheRunBeforeTheIntegrator)
{
    Falling f(Integrator::ConstRK4);
    f.model->failPrepare = true;
    EXPECT_FALSE(f.driver.RunDynamics());
    EXPECT_EQ(f.driver.GetIntegrator(), nullptr);
    EXPECT_EQ(f.model->recorded, 0);
    EXPECT_FALSE(f.driver.prepared);
    // The next run releases what the failed preparation left.
    f.model->failPrepare = false;
    EXPECT_TRUE(f.driver.RunDynamics());
    EXPECT_EQ(f.model->releases, f.model->prepares);
}

TEST(RunDriver, WithoutAModelSideNothingIsPrepared)
{
    RunDriver driver;
    EXPECT_FALSE(driver.RunDynamics());
    EXPECT_EQ(toUtf8(lastMessageText(false)), "Не решена задача динамики");
}

TEST(RunDriver, EvaluationsFailWhileNoCalculationRuns)
{
    Falling f(Integrator::ConstRK4);
    ASSERT_TRUE(f.driver.Prepare());
    std::int32_t p = 0, v = 0;
    EXPECT_EQ(f.driver.SolveState(p, v), 1);
    f.model->calculating = true;
    EXPECT_EQ(f.driver.SolveState(p, v), 0);
    f.driver.Release();
}

// A ball that complains at every state it is given.
struct ComplainingBall : FallingBall {
    int states = 0;
    void StateChanged() override
    {
        ++states;
        logMessage("state");
    }
};

// The complaints of the trial states within a step go with the step, while a message logged before the run
// stays where it was: of some hundreds of states only the few set outside the steps leave a message.
TEST(RunDriver, TrialStatesLeaveNoMessagesAndEarlierOnesStay)
{
    RunDriver driver;
    auto m = std::make_unique<ComplainingBall>();
    ComplainingBall& model = *m;
    driver.model = std::move(m);
    driver.runSettings.methodIndex = Integrator::ConstRK4;
    driver.runSettings.step = 0.01;
    driver.runSettings.interval = 1.0;
    logMessage("before the run");
    const std::uint64_t before = messageCount();
    ASSERT_TRUE(driver.RunDynamics());
    EXPECT_GE(model.states, 400);
    EXPECT_EQ(toUtf8(messageText(before - 1, false)), "before the run");
    EXPECT_LT(messageCount() - before, 10u);
}

}  // namespace

// ---- values integrated beside the atoms, and the steps the model side is told of ----

namespace {

// The falling ball with one extra value u' = -u, u(0) = 1, laid out after the atom's 13 entries.
struct DecayingBall : FallingBall {
    double u = 1;
    std::int32_t offset = -1;
    int committed = 0, begun = 0;
    bool failDerivative = false;
    std::vector<double> frameValues;

    std::int32_t LayoutExtraState(std::int32_t first) override
    {
        offset = first;
        return 1;
    }
    void SetExtraState(const double* state) override { u = state[offset]; }
    bool ExtraDerivatives(double* state, double* derivatives) override
    {
        state[offset] = u;
        derivatives[offset] = -u;
        return !failDerivative;
    }
    void StepNotified(bool done) override { ++(done ? committed : begun); }
    void OutputFrame(bool record, std::uint8_t& stop) override
    {
        FallingBall::OutputFrame(record, stop);
        if (record)
            frameValues.push_back(u);
    }
};

struct DecayCase {
    const char* name;
    std::int32_t method;
    double factor;  // of one step of h = 0.01
};

class RunDriverExtraState : public ::testing::TestWithParam<DecayCase> {};

// RK4 multiplies by 1 - h + h²/2 - h³/6 + h⁴/24 per step, explicit Euler by 1 - h.
TEST_P(RunDriverExtraState, IntegratesTheExtraValuesByTheMethodsDiscreteFormula)
{
    RunDriver driver;
    auto m = std::make_unique<DecayingBall>();
    DecayingBall& model = *m;
    driver.model = std::move(m);
    driver.runSettings.methodIndex = GetParam().method;
    driver.runSettings.step = 0.01;
    driver.runSettings.interval = 1.0;
    ASSERT_TRUE(driver.RunDynamics());
    EXPECT_EQ(model.offset, 13);
    ASSERT_EQ(model.frameValues.size(), 101u);
    for (std::size_t n = 0; n < model.frameValues.size(); ++n)
        EXPECT_NEAR(model.frameValues[n], std::pow(GetParam().factor, static_cast<double>(n)), 1e-13) << n;
    // The start and every one of the hundred steps are committed; the ball still falls as it did.
    EXPECT_EQ(model.committed, 101);
    EXPECT_NEAR(model.frameHeights.back(), GetParam().method == Integrator::ConstRK4 ? -kG / 2 : -4.85429175, 1e-9);
}

constexpr double kH = 0.01;
INSTANTIATE_TEST_SUITE_P(Methods, RunDriverExtraState,
                         ::testing::Values(DecayCase{"RK4", Integrator::ConstRK4,
                                                     1 - kH + kH* kH / 2 - kH* kH* kH / 6 + kH* kH* kH* kH / 24},
                                           DecayCase{"ExplicitEuler", Integrator::ExplicitEuler, 1 - kH}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed extra derivative fails the evaluation, and with it the run, before any frame.
TEST(RunDriver, AFailedExtraDerivativeEndsTheRun)
{
    RunDriver driver;
    auto m = std::make_unique<DecayingBall>();
    DecayingBall& model = *m;
    model.failDerivative = true;
    driver.model = std::move(m);
    EXPECT_FALSE(driver.RunDynamics());
    EXPECT_TRUE(model.frameValues.empty());
    EXPECT_FALSE(driver.derivativesValid);
}

}  // namespace

// ---- a run whose time stands still ----

namespace {

// Steps of 1e-300 s leave a 1-s run at its start for ever: the run ends as failed after a bounded number of
// steps and says why, and the frames it recorded stay a handful.
TEST(RunDriver, ARunWhoseTimeStandsStillEndsAsFailed)
{
    Falling f(Integrator::ConstRK4);
    f.driver.runSettings.step = 1e-300;
    f.driver.runSettings.minStep = 1e-300;
    EXPECT_FALSE(f.driver.RunDynamics());
    EXPECT_GT(f.model->recorded, 0);
    EXPECT_LE(f.model->recorded, 1000);
    EXPECT_NE(toUtf8(lastMessageText(false)).find("не продвигается"), std::string::npos);
    EXPECT_EQ(f.model->releases, f.model->prepares);
    EXPECT_FALSE(f.model->calculating);
    // Small steps that add up are progress: a run of 1e-4 s in 1000 steps of 1e-7 s ends as it should.
    Falling fine(Integrator::ConstRK4);
    fine.driver.runSettings.step = 1e-7;
    fine.driver.runSettings.interval = 1e-4;
    EXPECT_TRUE(fine.driver.RunDynamics());
    EXPECT_EQ(fine.model->recorded, 1001);
}

// A run whose length is 1e16 s (a typo, or a study left to run until stopped) moves on by its steps of 1 ms like any
// other: its time is not taken for standing still because the steps are small against the whole length. Stopped at
// its 3000th frame, at t = 2.999 s, it is where the fall puts it, −g t² / 2 (RK4 is exact for the fall).
TEST(RunDriver, ARunMuchLongerThanItsStepsMovesOnStepByStep)
{
    Falling f(Integrator::ConstRK4);
    f.driver.runSettings.step = 1e-3;
    f.driver.runSettings.interval = 1e16;
    f.model->stopAfterFrames = 3000;
    const std::uint64_t mark = messageCount();
    EXPECT_TRUE(f.driver.RunDynamics());
    for (std::uint64_t i = mark; i < messageCount(); ++i)
        EXPECT_EQ(toUtf8(messageText(i, false)).find("не продвигается"), std::string::npos);
    EXPECT_EQ(f.model->recorded, 3000);
    ASSERT_FALSE(f.model->frameHeights.empty());
    EXPECT_NEAR(f.model->frameHeights.back(), -0.5 * kG * 2.999 * 2.999, 1e-9);
}

}  // namespace

#include "base/DoubleArray.h"

namespace {

// The falling ball with one event at the time `at`, which stops it dead; every recorded frame's time and speed.
struct StoppedBall : FallingBall {
    double at = 0.5, time = 0;
    int fires = 0;
    std::vector<double> times, speeds;
    StoppedBall() { kinds = {0}; }
    void SetTime(double t) override { time = t; }
    bool SwitchTargets(std::vector<std::uint8_t>& enabled, DoubleArray& targets) override
    {
        enabled.assign(1, 1);
        targets[0] = at;
        return true;
    }
    bool SwitchValues(std::vector<std::uint8_t>& valid, DoubleArray& values) override
    {
        valid.assign(1, 1);
        values[0] = time;
        return true;
    }
    bool FireSwitches(const std::vector<std::uint8_t>& fired) override
    {
        if (fired[0]) {
            ++fires;
            ball.atom->SetVelocities({}, {});
        }
        return true;
    }
    void OutputFrame(bool record, std::uint8_t& stop) override
    {
        FallingBall::OutputFrame(record, stop);
        if (record) {
            times.push_back(time);
            speeds.push_back(ball.velocity().z);
        }
    }
};

// The frames at the instant of the event under the output flags, within the run (0.5 s, on the output grid: the
// step's own frame is the one before it) and at its end (1 s, where the final frame stands for the step's): the
// one before the event shows the ball falling at g t, the one after it at rest; none is recorded twice.
TEST(RunDriver, AnEventsInstantHasOneFrameBeforeAndOneAfterItUnderTheOutputFlags)
{
    const double fall = -kG * 0.5, end = -kG * 1.0;
    const struct {
        double at;
        bool before, after;
        std::vector<double> speeds;
    } cases[] = {
        {0.5, true, true, {fall, 0}}, {0.5, false, true, {fall, 0}}, {0.5, true, false, {fall}},
        {0.5, false, false, {fall}},  {1.0, true, true, {end, 0}},   {1.0, false, true, {0}},
        {1.0, true, false, {end, 0}}, {1.0, false, false, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + (c.before ? " before" : "") + (c.after ? " after" : ""));
        RunDriver driver;
        auto m = std::make_unique<StoppedBall>();
        StoppedBall& ball = *m;
        ball.at = c.at;
        driver.model = std::move(m);
        driver.runSettings.methodIndex = Integrator::ConstRK4;
        driver.runSettings.step = 0.01;
        driver.runSettings.interval = 1.0;
        driver.runSettings.outputBeforeEvent = c.before;
        driver.runSettings.outputAfterEvent = c.after;
        ASSERT_TRUE(driver.RunDynamics());
        EXPECT_EQ(ball.fires, 1);
        std::vector<double> speeds;
        for (std::size_t i = 0; i < ball.times.size(); ++i)
            if (std::abs(ball.times[i] - c.at) < 1e-9)
                speeds.push_back(ball.speeds[i]);
        EXPECT_EQ(speeds.size(), c.speeds.size());
        if (speeds.size() != c.speeds.size())
            continue;
        for (std::size_t i = 0; i < speeds.size(); ++i)
            EXPECT_NEAR(speeds[i], c.speeds[i], 1e-9) << i;
        // Every other output point has its one frame: 0, 0.01, ..., 1 s.
        EXPECT_EQ(ball.times.size(), 100 + c.speeds.size());
        EXPECT_NEAR(ball.times.back(), 1.0, 1e-12);
    }
}

}  // namespace

namespace {

// The falling ball watched by one crossing switch (kind 1) on its height, with the target 1 m below the origin.
struct WatchedFall : FallingBall {
    double time = 0;
    std::vector<double> fireTimes;
    WatchedFall()
    {
        kinds = {1};
        restart = false;
    }
    void SetTime(double t) override { time = t; }
    bool SwitchTargets(std::vector<std::uint8_t>& enabled, DoubleArray& targets) override
    {
        enabled.assign(1, 1);
        targets[0] = -1;
        return true;
    }
    bool SwitchValues(std::vector<std::uint8_t>& valid, DoubleArray& values) override
    {
        valid.assign(1, 1);
        values[0] = ball.globalFrame().origin.z;
        return true;
    }
    bool FireSwitches(const std::vector<std::uint8_t>& fired) override
    {
        if (fired[0])
            fireTimes.push_back(time);
        return true;
    }
};

// The event settings changed between two runs of the same model reach the integrator the first run made. The ball
// falls for 0.3 s with the default settings (no event yet), then on for 0.5 s with the new ones; the switch fires
// where the height enters the band (|target| + 1)·precisionP above the target: z = −1 + 2p at t = sqrt(2(1 − 2p)/g)
// (RK4 is exact for the fall). With dX wider than the step of 0.01 s no bisection is made: the event stands at the
// end of the step the crossing lies in (0.46 s for the crossing at 0.4516 s).
TEST(RunDriver, EventSettingsChangedBetweenRunsTakeEffectOnTheNextRun)
{
    const struct {
        double precisionP, dX;
        double earliest, latest;
    } cases[] = {
        {0.1, 1e-6, std::sqrt(2 * 0.8 / kG), std::sqrt(2 * 0.8 / kG) + 1e-6},
        {1e-6, 0.05, 0.46 - 1e-9, 0.46 + 1e-9},
        {1e-6, 1e-6, std::sqrt(2 * 0.999998 / kG), std::sqrt(2 * 0.999998 / kG) + 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.precisionP) + " " + std::to_string(c.dX));
        RunDriver driver;
        auto m = std::make_unique<WatchedFall>();
        WatchedFall& fall = *m;
        driver.model = std::move(m);
        driver.runSettings.methodIndex = Integrator::ConstRK4;
        driver.runSettings.step = 0.01;
        driver.runSettings.interval = 0.3;
        ASSERT_EQ(driver.settings.precisionP, 1e-6);
        ASSERT_EQ(driver.settings.dX, 1e-6);
        ASSERT_TRUE(driver.RunDynamics());
        EXPECT_TRUE(fall.fireTimes.empty());
        const Integrator* kept = driver.GetIntegrator();
        driver.settings.precisionP = c.precisionP;
        driver.settings.dX = c.dX;
        driver.runSettings.interval = 0.5;
        ASSERT_TRUE(driver.RunDynamics());
        EXPECT_EQ(driver.GetIntegrator(), kept);
        ASSERT_EQ(fall.fireTimes.size(), 1u);
        EXPECT_GE(fall.fireTimes[0], c.earliest);
        EXPECT_LE(fall.fireTimes[0], c.latest);
    }
}

}  // namespace
