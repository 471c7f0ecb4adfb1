// Sensors scripted by the tests of the motions: a sensor of a chosen level and unit whose value, time
// derivatives, Jacobian row and acceleration term come from a function of a small two-body state, so
// that the motions' equations can be checked against finite differences of that state.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/variables/SolverStateView.h"
#include "model/variables/dmsSensor.h"
#include "tests/model/language/ReaderFixture.h"

// The generalised state of the scripted sensors: one coordinate per body, with velocity and
// acceleration.
struct ScriptState {
    double q[2] = {0, 0};
    double v[2] = {0, 0};
};

// What a scripted sensor reports for a state: value, first and second time derivative (for given
// accelerations), the Jacobian entry per body (along the body's x translation) and the acceleration term.
struct ScriptReading {
    double value = 0;
    double d1 = 0;
    double row[2] = {0, 0};
    double g = 0;
};

class ScriptedSensor : public dmsSensor {
public:
    ScriptedSensor(int level, const Unit& unit) : dmsSensor(11)
    {
        SetChannel(static_cast<std::uint64_t>(level));
        SetVariableUnit(unit);
    }

    bool Value(double& out) override { return CurrentValue(out); }
    bool CurrentValue(double& out) override
    {
        out = Read().value;
        return valid;
    }
    int DerivativeCount() const override { return derivatives; }
    bool FirstDerivative(double& out) override
    {
        out = Read().d1;
        return valid;
    }
    bool SecondDerivative(double& out) override
    {
        out = d2;
        return valid;
    }
    bool IsEquationSubject() const override { return subject; }
    int BodyCount() const override { return static_cast<int>(bodies.size()); }
    dmsPassport* MeasuredBody(int index) const override { return bodies[static_cast<std::size_t>(index)]; }
    bool MeasuredFrame(int /*index*/, SensorFrame& frame) const override
    {
        frame = SensorFrame{};
        return true;
    }
    // Six numbers per measured body: the entry along x translation of the body the sensor follows.
    bool FillJacobian(double* rows) override
    {
        const ScriptReading r = Read();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            for (int j = 0; j < 6; ++j)
                rows[6 * i + static_cast<std::size_t>(j)] = 0;
            rows[6 * i] = r.row[bodyIndex[i]];
        }
        return valid;
    }
    bool FillAccelerationTerm(double& out) override
    {
        out = Read().g;
        return valid;
    }

    ScriptReading Read() const { return script ? script(*state) : fixed; }

    std::function<ScriptReading(const ScriptState&)> script;
    const ScriptState* state = nullptr;
    ScriptReading fixed;
    double d2 = 0;
    int derivatives = 2;
    bool subject = true;
    bool valid = true;
    std::vector<dmsPassport*> bodies;
    // Which state coordinate each measured body carries.
    std::vector<int> bodyIndex;
};

// A published integrator whose last step the tests choose.
class StepView : public SolverStateView {
public:
    explicit StepView(double step) : step_(step) {}
    bool HasIntegrator() const override { return true; }
    std::int32_t MethodIndex() const override { return 0; }
    double LastStep() const override { return step_; }
    double ShownOrder() const override { return 0; }
    double CorrectorIterations() const override { return 0; }
    double CorrectorMeasure(int) const override { return 0; }
    double IntegratorPositionIterations() const override { return 0; }
    double IntegratorVelocityIterations() const override { return 0; }
    std::int32_t ActiveSolverKind() const override { return NoSolver; }
    bool MaxPositionError(double&) const override { return false; }
    bool MaxVelocityError(double&) const override { return false; }
    double DriverPositionIterations() const override { return 0; }
    double DriverVelocityIterations() const override { return 0; }

private:
    double step_;
};

class MotionTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        ReaderTest::SetUpTestSuite();
    }

    static Unit U(const char* text)
    {
        Unit unit;
        EXPECT_TRUE(parseUnit(unit, text)) << text;
        return unit;
    }

    // A scripted sensor owned by the root model, named after `name` and a serial number.
    ScriptedSensor* Sensor(const std::string& name, int level, const char* unit = "")
    {
        auto* sensor = new ScriptedSensor(level, U(unit));
        const std::string unique = name + "_" + std::to_string(serial_++);
        sensor->SetName(std::string_view(unique));
        root->AddChild(sensor, true, true);
        return sensor;
    }

    template <class T>
    T* Adopt(T* motion, const std::string& name)
    {
        const std::string unique = name + "_" + std::to_string(serial_++);
        motion->SetName(std::string_view(unique));
        root->AddChild(motion, true, true);
        return motion;
    }

    // The (group, code) of the last message logged since `before`; (0, 0) when none was.
    static std::pair<int, int> LastSince(std::uint64_t before)
    {
        if (messageCount() <= before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }

private:
    int serial_ = 0;
};
