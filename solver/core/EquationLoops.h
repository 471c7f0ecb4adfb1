// Loops over the few equations of one constraint object (a joint has one to six), written out for those counts:
// the solver's passes visit every object's equations several times an evaluation, and the count and tests of a
// loop over five values took nearly as many instructions as the work in it. f is called for 0, 1, ..., n − 1 in
// that order, as the plain loop calls it.
#pragma once

#include <utility>

namespace EquationLoops {

template <typename F, int... P>
[[gnu::always_inline]] inline void Unrolled(F& f, std::integer_sequence<int, P...>)
{
    (f(P), ...);
}

// f(p) for p = 0 .. n − 1 in order.
template <typename F>
[[gnu::always_inline]] inline void ForEach(int n, F&& f)
{
    switch (n) {
    case 0: return;
    case 1: return Unrolled(f, std::make_integer_sequence<int, 1>{});
    case 2: return Unrolled(f, std::make_integer_sequence<int, 2>{});
    case 3: return Unrolled(f, std::make_integer_sequence<int, 3>{});
    case 4: return Unrolled(f, std::make_integer_sequence<int, 4>{});
    case 5: return Unrolled(f, std::make_integer_sequence<int, 5>{});
    case 6: return Unrolled(f, std::make_integer_sequence<int, 6>{});
    default:
        for (int p = 0; p < n; ++p)
            f(p);
    }
}

}  // namespace EquationLoops
