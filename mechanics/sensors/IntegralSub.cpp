#include "mechanics/sensors/IntegralSub.h"

#include "mechanics/sensors/GeneratedModelHost.h"

void IntegralSub::Size(std::int32_t inputs, std::int32_t states)
{
    inputCount = inputs;
    stateCount = states;
    u.assign(inputs, 0.0);
    for (DoubleArray* a : {&x, &work, &k1, &k2, &k3, &k4, &probe_})
        a->assign(states, 0.0);
}

bool IntegralSub::Step(double b, double s)
{
    const std::int64_t n = x.count();
    if (method == ExplicitEuler) {
        if (!Derivatives(b, u, x, k1))
            return false;
        for (std::int64_t i = 0; i < n; ++i)
            work[i] = x[i] + s * k1[i];
        return true;
    }
    if (method != ClassicRungeKutta)
        return false;
    // k := s·f(t, u, x + share·from), the first stage at x itself.
    auto stage = [&](double t, const DoubleArray* from, double share, DoubleArray& k) {
        for (std::int64_t i = 0; i < n; ++i)
            probe_[i] = from ? x[i] + share * (*from)[i] : x[i];
        if (!Derivatives(t, u, probe_, k))
            return false;
        for (std::int64_t i = 0; i < n; ++i)
            k[i] *= s;
        return true;
    };
    if (!stage(b, nullptr, 0.0, k1) || !stage(b + s / 2, &k1, 0.5, k2) || !stage(b + s / 2, &k2, 0.5, k3) ||
        !stage(b + s, &k3, 1.0, k4))
        return false;
    for (std::int64_t i = 0; i < n; ++i)
        work[i] = x[i] + (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]) * 0.16666666666667;
    return true;
}

bool IntegralSub::Advance(double target, const DoubleArray& inputs, DoubleArray& outputs)
{
    u = inputs;
    double a = stateTime;
    if (!(step > 0.0))
        return false;
    if (target < a + timeTolerance)
        return Outputs(a, u, x, outputs);
    // Whole steps while more than a step remains; the sums of the steps carry rounding, so a remainder
    // within the tolerance of a whole step is taken as one.
    while (a < target - step - timeTolerance) {
        if (!Step(a, step))
            return false;
        a += step;
        x = work;
    }
    if (!Step(a, target - a))
        return false;
    stateTime = target;
    x = work;
    return Outputs(target, u, x, outputs);
}

bool IntegratorDLL::Initialise()
{
    if (!wrapper_)
        return false;
    Size(wrapper_->NumInputs(), wrapper_->NumStates());
    stateTime = 0.0;
    wrapper_->GetInitialState(x);
    return x.count() == stateCount;
}

bool IntegratorDLL::Derivatives(double t, const DoubleArray& inputs, const DoubleArray& states,
                                DoubleArray& derivatives)
{
    return wrapper_ && wrapper_->Derivatives(t, states, inputs, derivatives);
}

bool IntegratorDLL::Outputs(double t, const DoubleArray& inputs, const DoubleArray& states, DoubleArray& outputs)
{
    return wrapper_ && wrapper_->Outputs(t, states, inputs, outputs);
}
