// A small dynamic system integrated beside a run with its own fixed step: inputs u, continuous states x
// and outputs y, given by a derivative function f(t, u, x) and an output function g(t, u, x). Its states
// move forward only; a run asks for the outputs at each model time it reaches.
#pragma once

#include <cstdint>

#include "base/DoubleArray.h"

class SimInstanceDLL;

class IntegralSub {
public:
    enum Method : std::int32_t { ExplicitEuler = 0, ClassicRungeKutta = 1 };

    virtual ~IntegralSub() = default;
    // Sizes the inputs, the states and the work vectors and sets the initial states; false when it cannot.
    virtual bool Initialise() = 0;
    virtual bool Derivatives(double t, const DoubleArray& inputs, const DoubleArray& states,
                             DoubleArray& derivatives) = 0;
    virtual bool Outputs(double t, const DoubleArray& inputs, const DoubleArray& states, DoubleArray& outputs) = 0;

    // The outputs at the target time T for the inputs u held over the advance: the states are integrated
    // from their time to T in steps of h, the last one shortened to land on T. A target within the time
    // tolerance after the states' time only computes the outputs there.
    bool Advance(double target, const DoubleArray& inputs, DoubleArray& outputs);
    // Sizes every vector for the counts; the states are zero.
    void Size(std::int32_t inputCount, std::int32_t stateCount);

    double stateTime = 0.0;
    DoubleArray u;
    DoubleArray x;
    std::int32_t inputCount = 0;
    std::int32_t stateCount = 0;
    DoubleArray work;
    DoubleArray k1, k2, k3, k4;
    double step = 1e-5;
    std::int32_t method = ClassicRungeKutta;
    double timeTolerance = 1e-8;

private:
    // One step of size s from time b into the work state.
    bool Step(double b, double s);
    DoubleArray probe_;
};

// The system of a generated-model library: the three operations on its wrapper.
class IntegratorDLL : public IntegralSub {
public:
    explicit IntegratorDLL(SimInstanceDLL* wrapper = nullptr) : wrapper_(wrapper) {}
    void SetWrapper(SimInstanceDLL* wrapper) { wrapper_ = wrapper; }

    // The wrapper's counts, its initial states and the state time 0.
    bool Initialise() override;
    bool Derivatives(double t, const DoubleArray& inputs, const DoubleArray& states, DoubleArray& derivatives) override;
    bool Outputs(double t, const DoubleArray& inputs, const DoubleArray& states, DoubleArray& outputs) override;

private:
    SimInstanceDLL* wrapper_;
};
