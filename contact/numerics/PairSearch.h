// The two searches every numerically solved geometry pair runs over its parameters: the start search over
// the whole box, and the local search from the parameters it keeps. The pair's parameters are passed as
// references in search order and are overwritten with the result (the local search writes them whatever
// its outcome).
#pragma once

#include "contact/numerics/ContactMinimizers.h"

#include <array>
#include <functional>

namespace Mekvora::Contact::Numerics {

template <int N>
using ParameterRefs = std::array<std::reference_wrapper<double>, N>;

template <int N>
Parameters<N> Gather(const ParameterRefs<N>& refs)
{
    Parameters<N> x;
    for (int i = 0; i < N; ++i)
        x[i] = refs[static_cast<std::size_t>(i)].get();
    return x;
}

template <int N>
void Scatter(const Parameters<N>& x, const ParameterRefs<N>& refs)
{
    for (int i = 0; i < N; ++i)
        refs[static_cast<std::size_t>(i)].get() = x[i];
}

// Always true; the objective's exceptions pass on to the pair.
template <int N, class Objective>
bool SearchStart(ContactMinimizers<N>& set, Objective& objective, const ParameterRefs<N>& parameters)
{
    Scatter<N>(set.tree->Search(objective), parameters);
    return true;
}

// The start search, then the local search from its result and from each of the further starts; the pair's
// parameters become the end with the least objective value (the tree's on ties). For pairs whose objective
// has several basins that the start grid may miss, such as a minimum on a border of a range. Runs only where
// a start is searched, so a tracked pair never pays for it. Always true.
template <int N, class Objective, class Starts>
bool SearchStartAmong(ContactMinimizers<N>& set, Objective& objective, const ParameterRefs<N>& parameters,
                      const Starts& starts)
{
    auto settle = [&set, &objective](const Parameters<N>& from, Parameters<N>& end) {
        set.Minimize(objective, from, end);
        set.secondary->ClampParameters(end);
        return objective(end);
    };
    Parameters<N> best;
    double bestValue = settle(set.tree->Search(objective), best);
    for (const Parameters<N>& start : starts) {
        Parameters<N> end;
        const double value = settle(start, end);
        if (value < bestValue) {
            bestValue = value;
            best = end;
        }
    }
    Scatter<N>(best, parameters);
    return true;
}

// Primary, then the refinement while the set allows it; true when the final run converged.
template <int N, class Objective>
bool SearchClosest(ContactMinimizers<N>& set, Objective& objective, const ParameterRefs<N>& parameters)
{
    Parameters<N> x;
    const bool converged = set.Minimize(objective, Gather<N>(parameters), x);
    Scatter<N>(x, parameters);
    return converged;
}

// The primary alone.
template <int N, class Objective>
bool SearchClosestPrimaryOnly(ContactMinimizers<N>& set, Objective& objective, const ParameterRefs<N>& parameters)
{
    const MinimizationResult<N> r = set.primary->Minimize(objective, Gather<N>(parameters));
    Scatter<N>(r.parameters, parameters);
    return r.converged;
}

}  // namespace Mekvora::Contact::Numerics
