// Radix-2 transforms on plain arrays; see RealFft.h for the kernel and layout.
#include "analysis/frequency/RealFft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The value of 2π the transforms have always used for their stage angles.
constexpr double kStageTwoPi = 6.28318530717959;

void RequirePowerOfTwo(std::size_t n, std::size_t least)
{
    if (n < least || !IsPowerOfTwo(n))
        throw std::invalid_argument("FFT length must be a power of two");
}

}  // namespace

// Clearing the lowest set bit leaves zero for a power of two (8 & 7 is 0, but 6 & 5 is 4); zero
// would pass that test too, so it is excluded first.
bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Works in place and without normalisation: a call with sign 1 followed by one with sign -1
// returns the input times n.
void ComplexFft(double* data, std::size_t n, int sign)
{
    RequirePowerOfTwo(n, 1);
    const std::size_t len = n << 1;  // reals in the array
    // Bit-reversal reordering of the complex points (indices in reals, even = real part).
    std::size_t j = 0;
    for (std::size_t i = 0; i < len; i += 2) {
        if (j > i) {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        // Adds one to j with the carry running from the top bit down. For n = 4, j takes the
        // values 0, 4, 2, 6, so only points 1 and 2 change places; the j > i test stops a pair
        // from being swapped back.
        std::size_t m = n;
        while (m >= 2 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // Danielson-Lanczos stages; the twiddle factor advances by a recurrence.
    for (std::size_t mmax = 2; len > mmax;) {
        const std::size_t step = mmax << 1;
        const double theta = sign * (kStageTwoPi / static_cast<double>(mmax));
        const double s = std::sin(0.5 * theta);
        // Equals cos(theta) - 1, in a form that avoids cancellation at small angles.
        const double wpr = -2.0 * s * s;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (std::size_t m = 0; m < mmax; m += 2) {
            for (std::size_t i = m; i < len; i += step) {
                const std::size_t k = i + mmax;
                const double tr = wr * data[k] - wi * data[k + 1];
                const double ti = wr * data[k + 1] + wi * data[k];
                data[k] = data[i] - tr;
                data[k + 1] = data[i + 1] - ti;
                data[i] += tr;
                data[i + 1] += ti;
            }
            // The update of wi needs the old wr, so it is kept before wr changes.
            const double w = wr;
            wr = w * wpr - wi * wpi + wr;
            wi = wi * wpr + w * wpi + wi;
        }
        mmax = step;
    }
}

// Treats the n reals as n/2 complex points. Sign 1 transforms first and untangles afterwards; sign
// -1 runs the same steps in reverse order, and the round trip yields the input times n/2.
void RealFft(double* data, std::size_t n, int sign)
{
    RequirePowerOfTwo(n, 2);
    const std::size_t half = n >> 1;
    double theta = kStageTwoPi / static_cast<double>(n);
    const double c1 = 0.5;
    double c2;
    if (sign == 1) {
        c2 = -0.5;
        ComplexFft(data, half, 1);
    } else {
        c2 = 0.5;
        theta = -theta;
    }
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0 + wpr;
    double wi = wpi;
    // Untangles the transforms of the even and odd samples, pairing harmonic k with N/2 - k.
    for (std::size_t i = 1; i < (n >> 2); ++i) {
        // Harmonic n/4 is its own partner and would come out unchanged, so the loop stops before
        // it.
        const std::size_t i1 = 2 * i;
        const std::size_t i2 = i1 + 1;
        const std::size_t i3 = n - i1;
        const std::size_t i4 = i3 + 1;
        const double h1r = c1 * (data[i1] + data[i3]);
        const double h1i = c1 * (data[i2] - data[i4]);
        const double h2r = -c2 * (data[i2] + data[i4]);
        const double h2i = c2 * (data[i1] - data[i3]);
        data[i1] = h1r + wr * h2r - wi * h2i;
        data[i2] = h1i + wr * h2i + wi * h2r;
        data[i3] = h1r - wr * h2r + wi * h2i;
        data[i4] = -h1i + wr * h2i + wi * h2r;
        const double w = wr;
        wr = w * wpr - wi * wpi + wr;
        wi = wi * wpr + w * wpi + wi;
    }
    // Harmonics 0 and n/2 are purely real and share the first two slots.
    const double h1r = data[0];
    if (sign == 1) {
        data[0] = h1r + data[1];
        data[1] = h1r - data[1];
    } else {
        data[0] = c1 * (h1r + data[1]);
        data[1] = c1 * (h1r - data[1]);
        ComplexFft(data, half, -1);
    }
}

void ForwardRealFft(std::size_t n, const double* in, double* out)
{
    // Cancels the n/2 of the round trip, so InverseRealFft needs no factor. With n = 8, eight ones
    // give out[0] = 2, twice the mean.
    const double scale = 2.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] * scale;
    RealFft(out, n, 1);
}

void InverseRealFft(std::size_t n, const double* in, double* out)
{
    // In-place calls skip the copy.
    if (out != in)
        std::copy(in, in + n, out);
    RealFft(out, n, -1);
}
