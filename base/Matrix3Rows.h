// Rows of 3 x 3 products written out for the derivative matrices' inner loops.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// r = (a0, a1, a2) times the 3 x 3 row-major b: each entry a0·b(0, j) + a1·b(1, j) + a2·b(2, j), summed as the
// 3 x 3 product sums it (the first two entries at once).
[[gnu::always_inline]] inline void ProductRow(double a0, double a1, double a2, const double* b, double* r)
{
#if defined(__SSE2__)
    const __m128d t =
        _mm_add_pd(_mm_mul_pd(_mm_set1_pd(a0), _mm_loadu_pd(b)), _mm_mul_pd(_mm_set1_pd(a1), _mm_loadu_pd(b + 3)));
    _mm_storeu_pd(r, _mm_add_pd(t, _mm_mul_pd(_mm_set1_pd(a2), _mm_loadu_pd(b + 6))));
#else
    r[0] = a0 * b[0] + a1 * b[3] + a2 * b[6];
    r[1] = a0 * b[1] + a1 * b[4] + a2 * b[7];
#endif
    r[2] = a0 * b[2] + a1 * b[5] + a2 * b[8];
}
