// Values that the time integrator integrates beside the atoms' state (integral sensors, the hidden
// integral of a derivative sensor, objects with integrated internal state), and the block of the
// integrator's state vector that the run lays out for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/container/small_vector.hpp>

class dmsPassport;

namespace Mekvora::BaseVariable {

class IntegralVariable {
public:
    IntegralVariable() : values(1, 0.0) {}
    virtual ~IntegralVariable() = default;

    // Writes the time derivatives of the values into derivatives, starting at stateOffset; false stops
    // the evaluation of the step.
    virtual bool ComputeDerivative(double* derivatives) = 0;

    // Room for ten values in place; more go to the heap.
    boost::container::small_vector<double, 10> values;
    // Position of the first value in the integrator's state vector, given by the run's layout.
    std::int32_t stateOffset = 0;
    // Only interfaces with this set take part in a run.
    bool integrated = false;
};

}  // namespace Mekvora::BaseVariable

// The integral variables of one run, laid out one after another in the remainder block of the
// integrator's state vector. The run driver calls it in this order: Collect and Layout when it prepares
// the solver model; InitialState when it fills the first state vector; SetState whenever the integrator
// sets a state; Derivatives whenever it computes the derivatives of a state.
class IntegralBlock {
public:
    using IntegralVariable = Mekvora::BaseVariable::IntegralVariable;

    // Takes the model objects that are integral variables with the integrated mark set, in order.
    void Collect(const std::vector<dmsPassport*>& objects);
    void Add(IntegralVariable* variable);
    // Gives each variable its offset from first on; answers the number of values in the block.
    std::size_t Layout(std::int32_t first);
    std::size_t ValueCount() const;
    const std::vector<IntegralVariable*>& Variables() const { return variables_; }

    // Values into the state vector at their offsets.
    void InitialState(double* state) const;
    // The state vector's entries at the offsets into the values.
    void SetState(const double* state);
    // Values back into the state vector, then each variable's derivatives; false at the first failure.
    bool Derivatives(double* state, double* derivatives);

private:
    std::vector<IntegralVariable*> variables_;
};
