// Two doubles side by side in one 16-byte vector register, for loops that take the same operations on
// neighbouring values: each lane computes exactly what the scalar form computes for its value.
#pragma once

#include <cstring>

namespace Mekvora {

using DoublePair = double __attribute__((vector_size(16)));

// Read and written without alignment.
inline DoublePair LoadPair(const double* p)
{
    DoublePair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePair(double* p, DoublePair v) { std::memcpy(p, &v, sizeof v); }

inline DoublePair SplatPair(double x) { return DoublePair{x, x}; }

}  // namespace Mekvora
