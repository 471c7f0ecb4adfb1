// The exported interface of vdOptimization: set up a bounded, constrained problem, start the
// sliding-tolerance search from a point, and run it one iteration per call.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#if defined(VDOPTIMIZATION_BUILDING)
#define VDOPTIMIZATION_API __declspec(dllexport)
#else
#define VDOPTIMIZATION_API __declspec(dllimport)
#endif
#else
#define VDOPTIMIZATION_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Evaluates the host's model at x (n values, host coordinates; the buffer is the library's and valid only
// during the call). Writes the objective, the equality residuals (satisfied at 0) and the inequality values
// (satisfied at >= 0); the value arrays are null when their count is 0. Returns false when the model cannot
// be evaluated at x; the outputs are then ignored. A NaN in any output counts as such a failure.
typedef bool (*EvaluationCallback)(uint64_t n, const double* x, double* objective, uint64_t equalityCount,
                                   double* equalityValues, uint64_t inequalityCount, double* inequalityValues);

// Status values of Prev and Step.
enum {
    SLIDE_TOLERANCE_FAILED = -1,
    SLIDE_TOLERANCE_RUNNING = 0,
    SLIDE_TOLERANCE_CONVERGED = 1,
    SLIDE_TOLERANCE_ITERATION_LIMIT = 2
};

// Describes the problem; replaces any earlier one. Bounds and scales are copied. An invalid set-up (no
// variables, a zero or non-finite range, a zero or non-finite scale, a missing array or callback, more
// equality constraints than variables) is remembered: Prev and Step then answer -1.
VDOPTIMIZATION_API void SlideToleranceInit(uint64_t n, bool minimise, const double* lower, const double* upper,
                                           EvaluationCallback callback, uint64_t equalityCount,
                                           const double* equalityScale, uint64_t inequalityCount,
                                           const double* inequalityScale, uint64_t maxIterations, double epsilon,
                                           double reflection, double contraction, double expansion);

// Starts (or restarts) the search from start (host coordinates) with an initial polyhedron of the given
// size in fractions of each variable's range. 0 when ready, -1 when the start failed.
VDOPTIMIZATION_API int16_t SlideTolerancePrev(const double* start, double size);

// One iteration. Reports the best point found so far (x: n values), its objective in the host's sense and
// its constraint violation. 0 running, 1 converged, 2 iteration limit reached, -1 failed (also when no search
// has been started successfully since the last Init). A search that converges on a bound of the box, or
// after some of its trial points were clamped into the box, is rebuilt at its best point with its starting
// size and goes on until it converges without moving from it; one that converges with every vertex beyond
// the tolerance of the constraints reports its best vertex made feasible, or goes on from it with a new
// polyhedron when that fails. The reserved arguments are not used.
VDOPTIMIZATION_API int16_t SlideToleranceStep(double* x, double* objective, double* violation, void* reserved1,
                                              void* reserved2);

#ifdef __cplusplus
}
#endif
