// Solver-state sensors read through a published view: validity without a run, with explicit and
// implicit methods and for each active solver; the run's own view over an integrator; the timer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/sensors/RunSolverState.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "solver/core/Integrator.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// A view whose every answer is a field.
struct FakeView : SolverStateView {
    // The defaults describe no integrator, method 0 and no active solver, so a test sets only the
    // answers it relies on. It may change them while the view is published, because each getter
    // reads its field at the time of the call.
    bool hasIntegrator = false;
    std::int32_t method = 0;
    double step = 0, order = 0, corrector = 0, measures[3] = {0, 0, 0};
    double integratorPos = 0, integratorVel = 0;
    std::int32_t kind = NoSolver;
    bool errorsKnown = true;
    double posError = 0, velError = 0;
    double driverPos = 0, driverVel = 0;

    bool HasIntegrator() const override { return hasIntegrator; }
    std::int32_t MethodIndex() const override { return method; }
    double LastStep() const override { return step; }
    double ShownOrder() const override { return order; }
    double CorrectorIterations() const override { return corrector; }
    // The index is not checked; measures has three entries, so i must be 0, 1 or 2.
    double CorrectorMeasure(int i) const override { return measures[i]; }
    double IntegratorPositionIterations() const override { return integratorPos; }
    double IntegratorVelocityIterations() const override { return integratorVel; }
    std::int32_t ActiveSolverKind() const override { return kind; }
    bool MaxPositionError(double& out) const override
    {
        // The number is written whether or not the error is known; only the returned flag tells
        // the caller if it counts. The velocity reader shares that flag.
        out = posError;
        return errorsKnown;
    }
    bool MaxVelocityError(double& out) const override
    {
        out = velError;
        return errorsKnown;
    }
    double DriverPositionIterations() const override { return driverPos; }
    double DriverVelocityIterations() const override { return driverVel; }
};

class SolverStateSensorsTest : public ModelStoreTest {
protected:
    // Makes a new sensor at each call, even for a name already used, and hangs it under the
    // fixture's root. A sensor made this way carries no value or mark from an earlier read.
    dmsSensor* Sensor(const char* name)
    {
        dmsSensor* sensor = CreateSolverStateSensor(name);
        EXPECT_NE(sensor, nullptr) << name;
        root->AddChild(sensor, true, true);
        return sensor;
    }
    // A read in a new state of the run.
    static bool Read(dmsSensor* sensor, double& value)
    {
        // Tests change the view or the model time between reads of one sensor. Marking level 1 as
        // changed makes the sensor compute again instead of answering from the previous state.
        CurrentCalcStamps()->MarkLevelChanged(1);
        return sensor->Value(value);
    }
};

TEST_F(SolverStateSensorsTest, TheDefaultNamesMakeTheirClassesWithUnitsAndMethodEleven)
{
    // Length and time are the expected unit exponents: the velocity error's 1 and -1 mean m/s, the
    // step's 0 and 1 mean s. The rows also follow the order of SolverStateSensorNames(), which the
    // loop compares entry by entry.
    const struct {
        const char* name;
        int length;
        int time;
    } cases[] = {{"IntegratorStep", 0, 1},
                 {"constraint_pos_error_max", 1, 0},
                 {"constraint_vel_error_max", 1, -1},
                 {"Order_IIM", 0, 0},
                 {"nIter_IIM", 0, 0},
                 {"maxRelDelta_IIM", 0, 0},
                 {"maxRelAV_IIM", 0, 0},
                 {"maxRelAVDelta_IIM", 0, 0},
                 {"nIterPos", 0, 0},
                 {"nIterVel", 0, 0}};
    // The loop indexes the name list with the row number, so a different size has to end the test
    // here.
    ASSERT_EQ(SolverStateSensorNames().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(SolverStateSensorNames()[i], cases[i].name);
        dmsSensor* sensor = Sensor(cases[i].name);
        EXPECT_EQ(sensor->TypeCode(), 1015);
        EXPECT_EQ(sensor->MethodCode(), 11);
        EXPECT_FALSE(sensor->IsValid());
        const Unit unit = sensor->VariableUnit();
        EXPECT_EQ(unit.exponents[kLength], cases[i].length) << cases[i].name;
        EXPECT_EQ(unit.exponents[kTime], cases[i].time) << cases[i].name;
        EXPECT_EQ(unit.exponents[kMass], 0);
    }
    // The timer is not made by this factory; its own test constructs dmsRelativeTime directly.
    EXPECT_EQ(CreateSolverStateSensor("timer"), nullptr);
}

TEST_F(SolverStateSensorsTest, BeforeAnyRunTheIntegratorSensorsHaveNoValueAndTheErrorsKeepTheirs)
{
    // No view is published in this test. Starting at -1 lets the last check tell a 0 written by
    // the sensor from a variable left untouched.
    double v = -1;
    EXPECT_FALSE(Read(Sensor("IntegratorStep"), v));
    EXPECT_FALSE(Read(Sensor("Order_IIM"), v));
    EXPECT_FALSE(Read(Sensor("maxRelAVDelta_IIM"), v));
    dmsSensor* error = Sensor("constraint_pos_error_max");
    EXPECT_TRUE(Read(error, v));
    EXPECT_EQ(v, 0.0);
}

TEST_F(SolverStateSensorsTest, TheImplicitMethodsSensorsAreValidOnlyAboveMethodTwo)
{
    FakeView view;
    view.hasIntegrator = true;
    view.step = 1e-3;
    view.order = 3;
    view.corrector = 4;
    view.measures[0] = 0.1;
    view.measures[1] = 0.2;
    view.measures[2] = 0.3;
    // Declared after the view, so it is destroyed first and the published pointer never outlives
    // the object it points to. The other tests keep the same order.
    ScopedSolverState published(&view);
    const struct {
        const char* name;
        double value;
    } sensors[] = {{"Order_IIM", 3},
                   {"nIter_IIM", 4},
                   {"maxRelDelta_IIM", 0.1},
                   {"maxRelAV_IIM", 0.2},
                   {"maxRelAVDelta_IIM", 0.3}};
    // The range covers both sides of the limit: method 2 must still give an invalid reading and
    // method 3 a valid one.
    for (std::int32_t method = 0; method <= 6; ++method) {
        view.method = method;
        for (const auto& s : sensors) {
            double v = -1;
            EXPECT_EQ(Read(Sensor(s.name), v), method > 2) << s.name << " method " << method;
            if (method > 2) {
                EXPECT_EQ(v, s.value) << s.name;
            }
        }
        double step = 0;
        // The step size does not depend on the method, so it must stay valid for methods 0 to 2 as
        // well.
        EXPECT_TRUE(Read(Sensor("IntegratorStep"), step));
        EXPECT_EQ(step, 1e-3);
    }
}

TEST_F(SolverStateSensorsTest, ConstraintErrorsComeFromTheActiveSolverAndStayWhenNoneOwnsTheModel)
{
    FakeView view;
    ScopedSolverState published(&view);
    dmsSensor* pos = Sensor("constraint_pos_error_max");
    dmsSensor* vel = Sensor("constraint_vel_error_max");
    double v = 0;
    view.kind = SolverStateView::Mechanism;
    view.posError = 2e-9;
    view.velError = 3e-7;
    EXPECT_TRUE(Read(pos, v));
    EXPECT_EQ(v, 2e-9);
    EXPECT_TRUE(Read(vel, v));
    EXPECT_EQ(v, 3e-7);
    // The view now offers 1.0, so a sensor that still asked it would show that number. Keeping
    // 2e-9, and staying valid, proves that the last value was held.
    for (std::int32_t kind : {SolverStateView::NoSolver, SolverStateView::Frequency}) {
        view.kind = kind;
        view.posError = 1.0;
        EXPECT_TRUE(Read(pos, v));
        EXPECT_EQ(v, 2e-9) << kind;
    }
    for (std::int32_t kind : {SolverStateView::Consistency, SolverStateView::Equilibrium}) {
        view.kind = kind;
        // Scaling by the kind gives each solver its own error, so a value held over from the pass
        // before cannot satisfy the check.
        view.posError = 1e-6 * kind;
        EXPECT_TRUE(Read(pos, v));
        EXPECT_EQ(v, 1e-6 * kind);
    }
}

TEST_F(SolverStateSensorsTest, IterationCountsFollowTheActiveSolver)
{
    FakeView view;
    // Four different counts show which source was read: 5 and 6 come from the driver, 7 and 8 from
    // the integrator.
    view.driverPos = 5;
    view.driverVel = 6;
    view.integratorPos = 7;
    view.integratorVel = 8;
    ScopedSolverState published(&view);
    dmsSensor* pos = Sensor("nIterPos");
    dmsSensor* vel = Sensor("nIterVel");
    const struct {
        std::int32_t kind;
        bool integrator;
        bool valid;
        double pos, vel;
    } cases[] = {
        {SolverStateView::Consistency, false, true, 5, 6},
        {SolverStateView::Equilibrium, true, true, 5, 6},
        {SolverStateView::Mechanism, true, true, 7, 8},
        {SolverStateView::Mechanism, false, false, 0, 0},
        {SolverStateView::Frequency, true, false, 0, 0},
        // Nothing owns the model: value and mark stay as the case before left them.
        {SolverStateView::NoSolver, true, false, 0, 0},
    };
    // The same two sensors pass through all rows, so the row order is part of the test. The last
    // row expects an invalid mark only because the Frequency row left one; after a valid row it
    // would have to expect true.
    for (const auto& c : cases) {
        view.kind = c.kind;
        view.hasIntegrator = c.integrator;
        double p = -1, q = -1;
        EXPECT_EQ(Read(pos, p), c.valid) << c.kind;
        EXPECT_EQ(Read(vel, q), c.valid) << c.kind;
        // The zeros in the invalid rows are fillers and are not compared.
        if (c.valid) {
            EXPECT_EQ(p, c.pos);
            EXPECT_EQ(q, c.vel);
        }
    }
}

TEST_F(SolverStateSensorsTest, TheRunsViewReadsItsIntegratorAndItsActiveSolver)
{
    Integrator integrator(0, {}, 1.0, 1e-9);
    // These results are set by hand; no integration runs in this test, so the sensors can only be
    // showing the integrator's fields as read through the view.
    integrator.lastStep = 0.004;
    integrator.shownOrder = 0;  // the implicit Euler start-up step
    integrator.correctorIterations = 2;
    integrator.correctorMeasures[2] = 0.5;
    integrator.positionIterations = 3;
    RunSolverState run;
    run.methodIndex = Integrator::Park;
    run.activeKind = SolverStateView::Equilibrium;
    // This function answers for the equilibrium solver only, which is why the error reads 1e-12
    // while that kind is active.
    run.equilibriumPositionError = [](double& out) {
        out = 1e-12;
        return true;
    };
    ScopedSolverState published(&run);

    dmsSensor* step = Sensor("IntegratorStep");
    dmsSensor* order = Sensor("Order_IIM");
    dmsSensor* error = Sensor("constraint_pos_error_max");
    double v = -1;
    EXPECT_FALSE(Read(step, v));  // no integrator yet
    // The view keeps a pointer, so the later change of shownOrder to 3 reaches the order sensor
    // without publishing again.
    run.integrator = &integrator;
    EXPECT_TRUE(Read(step, v));
    EXPECT_EQ(v, 0.004);
    // An order of 0 is a valid reading: validity follows from the integrator and the method, not
    // from the number.
    EXPECT_TRUE(Read(order, v));
    EXPECT_EQ(v, 0.0);
    integrator.shownOrder = 3;
    EXPECT_TRUE(Read(order, v));
    EXPECT_EQ(v, 3.0);
    EXPECT_TRUE(Read(Sensor("maxRelAVDelta_IIM"), v));
    EXPECT_EQ(v, 0.5);
    EXPECT_TRUE(Read(error, v));
    EXPECT_EQ(v, 1e-12);
    run.activeKind = SolverStateView::Mechanism;  // no kernel given: the value stays
    EXPECT_TRUE(Read(error, v));
    EXPECT_EQ(v, 1e-12);
    // This has to follow the switch to Mechanism. Under Equilibrium the count would come from the
    // driver, not from the integrator's 3.
    EXPECT_TRUE(Read(Sensor("nIterPos"), v));
    EXPECT_EQ(v, 3.0);
}

// Park with constant step starts with implicit Euler steps up to three steps, then shows order 3: the
// order sensor, read at every committed step through the run's view, follows it. One free particle
// moving at unit speed, as the integrator sees a rigid atom without orientation (9 entries).
TEST_F(SolverStateSensorsTest, TheOrderSensorFollowsParksStartUpInARealRun)
{
    Integrator integrator(0, {}, 1e-9, 1e-6);
    std::vector<double> state(9, 0.0);
    // Entry 3 is the speed that the derivative callback returns as the rate of entry 0; all other
    // rates are 0, so entry 0 grows linearly with time.
    state[3] = 1.0;
    RunSolverState run;
    run.integrator = &integrator;
    run.methodIndex = Integrator::Park;
    run.activeKind = SolverStateView::Mechanism;
    ScopedSolverState published(&run);
    dmsSensor* order = Sensor("Order_IIM");
    std::vector<double> orders;

    auto& c = integrator.callbacks;
    c.queryLayout = [](std::int32_t& n, std::int32_t& count, auto& kinds, auto& m, auto& e, std::int32_t& add) {
        n = 9;
        count = 1;
        kinds = {1};
        m = {0};
        e = {0};
        add = 0;
        return true;
    };
    // The integrator hands each trial state over here, and computeDerivatives answers from this
    // copy, so the two callbacks must share the same vector.
    c.setState = [&](double, const DoubleArray& y, bool) {
        for (int i = 0; i < 9; ++i)
            state[static_cast<std::size_t>(i)] = y[i];
        return true;
    };
    c.computeDerivatives = [&](double, DoubleArray& y, DoubleArray& dy) {
        for (int i = 0; i < 9; ++i) {
            y[i] = state[static_cast<std::size_t>(i)];
            dy[i] = 0;
        }
        dy[0] = state[3];
        return true;
    };
    // Nothing needs correcting for a free particle, so the callback reports one iteration and
    // success and leaves the state alone.
    c.correctImplicit = [](double, DoubleArray&, double, double, std::int32_t& it, double*) {
        it = 1;
        return true;
    };
    c.notifyStep = [&](bool committed) {
        double v = -1;
        // Steps not yet committed are skipped, so that the list holds one order per accepted
        // state.
        if (committed && Read(order, v))
            orders.push_back(v);
    };
    integrator.Configure(Integrator::Park, 0.01, 1e-6, 0.1, 1e-6, 1e-6, 0);
    integrator.runDuration = 0.06;
    ASSERT_TRUE(integrator.Integrate());
    // Steps of 0.01 over 0.06 give six steps, and the start state makes seven records. Index k is
    // therefore the state after k steps: orders[3] closes the third step and orders[4] is the
    // first to show 3. The indexing below relies on this size.
    ASSERT_EQ(orders.size(), 7u);
    EXPECT_EQ(orders[3], 0.0);  // implicit Euler up to three steps
    EXPECT_EQ(orders[4], 3.0);
    EXPECT_EQ(orders[6], 3.0);
}

TEST_F(SolverStateSensorsTest, PublishingIsUndoneWithTheScope)
{
    FakeView outer, inner;
    {
        ScopedSolverState a(&outer);
        {
            ScopedSolverState b(&inner);
            EXPECT_EQ(CurrentSolverState(), &inner);
        }
        // Leaving the inner scope brings back the view published before it, not null; null returns
        // only when the outermost scope ends.
        EXPECT_EQ(CurrentSolverState(), &outer);
    }
    EXPECT_EQ(CurrentSolverState(), nullptr);
}

TEST_F(SolverStateSensorsTest, TheTimerCountsFromItsLastStartAndComesBackFromASavedState)
{
    auto* timer = new dmsRelativeTime();
    root->AddChild(timer, true, true);
    double v = -1;
    EXPECT_TRUE(timer->IsValid());
    currentModelTime = 2.0;
    EXPECT_TRUE(Read(timer, v));
    // Until RestartTimer() is called the timer reads 0, even though the model time is already 2.
    EXPECT_EQ(v, 0.0);
    timer->RestartTimer();
    currentModelTime = 3.5;
    EXPECT_TRUE(Read(timer, v));
    // The start was taken at 2.0, so the reading at 3.5 is 3.5 - 2.0 = 1.5.
    EXPECT_EQ(v, 1.5);

    std::vector<std::uint8_t> state;
    timer->SaveState(state);
    ASSERT_EQ(state.size(), 26u);
    EXPECT_EQ(state[17], 1);
    // The last 8 of the 26 bytes hold the start time 2.0, not the elapsed 1.5, so a restored timer
    // goes on counting with the model time.
    const std::vector<std::uint8_t> two{0, 0, 0, 0, 0, 0, 0, 0x40};  // 2.0, little-endian
    EXPECT_EQ(std::vector<std::uint8_t>(state.begin() + 18, state.end()), two);

    // Fixing the model again stops the timer and drops its start, which gives the restore below
    // something to bring back.
    ASSERT_TRUE(timer->Fixation());
    EXPECT_FALSE(timer->Running());
    currentModelTime = 4.0;
    EXPECT_TRUE(Read(timer, v));
    EXPECT_EQ(v, 0.0);

    std::size_t offset = 0;
    timer->RestoreState(state, offset);
    // The offset moves past everything that was read; ending at the full size shows that saving
    // and restoring agree on the length.
    EXPECT_EQ(offset, state.size());
    EXPECT_TRUE(timer->Running());
    EXPECT_TRUE(Read(timer, v));
    // The model time is still 4.0 and the restored start is 2.0, hence 2.0.
    EXPECT_EQ(v, 2.0);
    // The model time is a global shared with other tests, so it is set back to zero.
    currentModelTime = 0.0;
}

}  // namespace
