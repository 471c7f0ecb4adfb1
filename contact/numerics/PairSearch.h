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
