// The integral a derivative sensor keeps of its source: a sensor whose value the time integrator
// integrates from an initial value, with the source's current value as its derivative.
#pragma once

#include "model/core/DependencySets.h"
#include "model/variables/IntegralVariable.h"
#include "model/variables/dmsSensor.h"

class dmsSensorVarIntegral : public dmsSensor, public Mekvora::BaseVariable::IntegralVariable {
public:
    static constexpr int kMethodCode = 3848;

    dmsSensorVarIntegral();

    // Keeps the source (not owned) and the initial value; the unit becomes the source's times time and
    // the values, all at the initial value, as many as the source's components (at least one).
    void SetSource(dmsSensor* source, double initialValue);
    // The initial value, which is also the first value from now on.
    void SetInitialValue(double value);
    dmsSensor* Source() const { return source_; }
    double InitialValue() const { return initialValue_; }

    int ComponentCount() const override { return static_cast<int>(values.size()); }
    // Every value starts again from the initial value.
    bool Fixation() override;
    // The sensor's value is the first integrated value.
    void Compute() override { SetComputed(values[0], true); }
    // A frame put back: the integral goes on from the value the frame shows, not from where the last run
    // left it.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    // The source's current value at the offset (further components get 0); a source without a value, or
    // with one that is not a finite number, reports (20,120) and stops the evaluation.
    bool ComputeDerivative(double* derivatives) override;

    // Only the integral itself: its value depends on the integrator's state, not on the source's
    // value at the same time, so a source fed by the integral is no cycle.
    DependencySets CollectDependencies() override;

    int DerivativeCount() const override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;

private:
    dmsSensor* source_ = nullptr;
    double initialValue_ = 0.0;
};
