// The program's own radix-2 FFT: an in-place complex transform with bit-reversal reordering and a
// trigonometric recurrence, and the packed real transform built on it. The kernel is e^(+2πi·jk/N);
// the packed layout holds F(0) in data[0], F(N/2) in data[1] and Re F(k), Im F(k) in data[2k], data[2k+1].
#pragma once

#include <cstddef>

// In place over n complex points stored as (re, im) pairs; n must be a power of two. sign +1 uses the
// kernel e^(+2πi·jk/n), sign -1 the conjugate one; no scaling.
void ComplexFft(double* data, std::size_t n, int sign);

// In place over n reals (n a power of two, at least 2). Forward (+1) leaves the packed layout;
// backward (-1) takes that layout and returns n/2 times the signal.
void RealFft(double* data, std::size_t n, int sign);

// out = in · 2/n, then the forward packed transform: a cosine of amplitude A at harmonic k
// (0 < k < n/2) gives √(Re² + Im²) = A. in and out may be the same array.
void ForwardRealFft(std::size_t n, const double* in, double* out);

// out = in, then the backward transform: undoes ForwardRealFft up to rounding.
void InverseRealFft(std::size_t n, const double* in, double* out);

// Whether n is a power of two (1 counts).
bool IsPowerOfTwo(std::size_t n);
