// Sensors whose value depends on the history of an input sensor during a dynamic run: its time integral,
// its mean over a trailing span, its value at the previous accepted step, its difference quotient over
// the last N accepted steps and its value a given time ago. Histories change only at accepted steps
// (step notifications and the integrated state); trial evaluations read them.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "mechanics/aero/SampleWindow.h"
#include "mechanics/sensors/InternalVariableObject.h"
#include "model/core/DependencySets.h"
#include "model/variables/IntegralVariable.h"
#include "model/variables/dmsSensor.h"

namespace Mekvora::BaseVariable {

// An integrated value sampled at accepted steps.
class AverageVariable : public IntegralVariable, public InternalVariable::InternalVariableObject {
public:
    AverageVariable() { integrated = true; }
};

// The integral of the input sampled into a window over a trailing span of time.
class AverageVariableTime : public AverageVariable {
public:
    // Empties the window and sets every integrated value to 0, keeping their number.
    void Reset();

protected:
    TimeWindowBuffer window_;
};

// The input's samples over a trailing span, for its value a span ago.
class DelayVariable : public InternalVariable::InternalVariableObject {
protected:
    TimeWindowBuffer window_;
    dmsSensor* input_ = nullptr;
};

}  // namespace Mekvora::BaseVariable

// "integral": the time integral of the input from the start of the run.
class dmsIntegral : public dmsSensor, public Mekvora::BaseVariable::IntegralVariable {
public:
    dmsIntegral();
    bool UpdateDependencies() override { return true; }
    bool Update() override { return Bind(); }
    bool Verify() override { return Bind(); }
    // Binds parameter 0 as the input; the unit becomes the input's times time.
    bool Bind();
    // The integral starts from 0 at every run.
    bool Fixation() override;
    void Compute() override { SetComputed(values[0], true); }
    // A frame put back: the integral goes on from the value the frame shows, not from where the last run
    // left it.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    // The input's current value; (20,120) and false when it has none or it is not a finite number.
    bool ComputeDerivative(double* derivatives) override;
    // Only the integral itself: fed back into its own input it makes no cycle.
    DependencySets CollectDependencies() override;
    int DerivativeCount() const override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    dmsSensor* Input() const { return input_; }

private:
    dmsSensor* input_ = nullptr;
    // The sensor the input stands for (the input itself, or the sensor a named reference names), whose
    // derivative is the integral's second.
    dmsSensor* named_ = nullptr;
};

// "sensorMean": the mean of the input over a trailing span, from its integral sampled at accepted steps.
class dmsSensorMean : public dmsSensor, public Mekvora::BaseVariable::AverageVariableTime {
public:
    dmsSensorMean();
    bool Update() override { return Verify(); }
    // (20,19) when parameter 0 is no sensor, (20,26) for a span not above 1e-8 s, (20,27) for a span
    // without the dimension of time.
    bool Verify() override;
    void ReleaseFixation() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    bool ComputeDerivative(double* derivatives) override;
    void StepNotification(bool beforeOutput) override;
    // A frame put back holds the mean it shows but not the samples behind it: the window of the last run
    // goes, and the mean goes on from the frame's as if the input had held that mean over the span before
    // it (the integral starts again from 0 at the frame's time). Over the span after the frame the samples
    // of the new run replace that assumption, so from then on the mean is the one of the run through the
    // frame.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    double Span() const { return span_; }

private:
    dmsSensor* input_ = nullptr;
    double span_ = 0.0;
};

// "prevValue": the input's value at the previous accepted step.
class dmsPrevValue : public dmsSensor, public Mekvora::InternalVariable::InternalVariableObject {
public:
    dmsPrevValue();
    bool UpdateDependencies() override { return true; }
    bool Update() override { return Bind(); }
    bool Verify() override { return Bind(); }
    bool Bind();
    // Starts from the input's value at the fixation.
    bool Fixation() override;
    // The stored value stands between two notifications.
    void Compute() override {}
    // With true the input's value is kept aside (the frame written next still shows the step before);
    // with false it becomes the value.
    void StepNotification(bool beforeOutput) override;

private:
    dmsSensor* input_ = nullptr;
    double pending_ = 0.0;
    bool pendingValid_ = false;
};

// "numDerivative": the difference quotient of the input over the last N accepted steps.
class dmsNumDerivative : public dmsSensor, public Mekvora::InternalVariable::InternalVariableObject {
public:
    dmsNumDerivative();
    bool UpdateDependencies() override;
    bool Update() override { return Verify(); }
    // Binds the input and reads the step count (parameter 1, default 1); (20,76) below 0.99999999.
    bool Verify() override;
    // Empties the history (N + 1 entries).
    bool Fixation() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    // With false the history moves one step older.
    void StepNotification(bool beforeOutput) override;
    // A frame put back holds the quotient it shows but not the samples behind it: the history of the last run
    // goes. At the frame's time the sensor keeps showing the frame's quotient; after it, it has a value again
    // once the run from the frame has recorded its N samples.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    std::uint64_t StepCount() const { return steps_; }

private:
    dmsSensor* input_ = nullptr;
    std::uint64_t steps_ = 1;
    // The time of the frame put back (NaN when none since the fixation) and the quotient it showed.
    double restoredTime_ = std::numeric_limits<double>::quiet_NaN();
    double restoredValue_ = 0.0;
    bool restoredValid_ = false;
    boost::container::small_vector<double, 10> historyValues_;
    boost::container::small_vector<double, 10> historyTimes_;
    boost::container::small_vector<double, 10> historyValid_;
};

// "sensorDelay": the input's value a given time ago.
class dmsSensorDelay : public dmsSensor, public Mekvora::BaseVariable::DelayVariable {
public:
    dmsSensorDelay();
    bool UpdateDependencies() override;
    bool Update() override { return Verify(); }
    // (20,19) when parameter 0 is no sensor, (20,24) for a delay not above 1e-8 s, (20,25) for a delay
    // without the dimension of time.
    bool Verify() override;
    bool Fixation() override;
    void Compute() override;
    void StepNotification(bool beforeOutput) override;
    // A frame put back holds the delayed value it shows but not the samples behind it: the window of the last
    // run goes, and the frame's value stands for the input one delay before the frame's time. Over the delay
    // after the frame the input is taken as going linearly from that value to its value at the frame; then the
    // samples of the run from the frame take over.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    double Delay() const { return tau_; }

private:
    double tau_ = 0.0;
};

// Adds the five classes to the table of sensor classes by method code.
void InstallHistorySensorKinds();
