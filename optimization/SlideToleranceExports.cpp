// The three exported functions and the one process-wide state behind them.
#include <cmath>
#include <memory>

#include "optimization/SlideTolerance.h"
#include "optimization/SlideToleranceState.h"

namespace {

// Puts one search object behind a C interface: Init checks and copies the problem, Prev maps the
// host's start into the unit box and builds the polyhedron there, and Step moves it once and maps
// the best point back. The calls must come in that order; Prev and Step answer -1 while the state
// they need is absent. All three share this state without a lock, so the host must not overlap
// them.
std::uint64_t variableCount = 0;

// Holds the state; its destructor stands in for the unload notification, releasing the state when the
// library leaves the process.
struct StateHolder {
    std::unique_ptr<vdopt::SlideToleranceState> state;
    // Init was called with arguments the method cannot work with: every later call fails until the next Init.
    bool invalid = false;
    ~StateHolder() { state.reset(); }
};
StateHolder holder;

bool ValidScales(std::uint64_t count, const double* scale)
{
    if (count == 0)
        return true;
    if (!scale)
        return false;
    // EvaluatePoint divides residuals by these scales, hence no zero. A negative scale passes,
    // since the quotient is squared.
    for (std::uint64_t k = 0; k < count; ++k)
        if (scale[k] == 0.0 || !std::isfinite(scale[k]))
            return false;
    return true;
}

bool ValidSetUp(std::uint64_t n, const double* lower, const double* upper, EvaluationCallback callback,
                std::uint64_t equalityCount, const double* equalityScale, std::uint64_t inequalityCount,
                const double* inequalityScale)
{
    if (n == 0 || !lower || !upper || !callback || equalityCount > n)
        return false;
    for (std::uint64_t i = 0; i < n; ++i) {
        // The range may be negative: with lower 10 and upper 4 it is -6, and u = 0.5 still maps to
        // 7. Finite bounds whose difference overflows are refused.
        const double range = upper[i] - lower[i];
        if (range == 0.0 || !std::isfinite(range) || !std::isfinite(lower[i]))
            return false;
    }
    return ValidScales(equalityCount, equalityScale) && ValidScales(inequalityCount, inequalityScale);
}

}  // namespace

extern "C" {

VDOPTIMIZATION_API void SlideToleranceInit(uint64_t n, bool minimise, const double* lower, const double* upper,
                                           EvaluationCallback callback, uint64_t equalityCount,
                                           const double* equalityScale, uint64_t inequalityCount,
                                           const double* inequalityScale, uint64_t maxIterations, double epsilon,
                                           double reflection, double contraction, double expansion)
{
    variableCount = n;
    // Released before the check, so a refused set-up leaves no earlier search to step.
    holder.state.reset();
    holder.invalid =
        !ValidSetUp(n, lower, upper, callback, equalityCount, equalityScale, inequalityCount, inequalityScale);
    if (holder.invalid)
        return;

    auto state = std::make_unique<vdopt::SlideToleranceState>();
    vdopt::SlideToleranceState* s = state.get();
    s->variableCount = n;
    s->lower.assign(lower, lower + n);
    s->range.resize(n);
    for (std::uint64_t i = 0; i < n; ++i)
        s->range[i] = upper[i] - lower[i];
    if (equalityCount)
        s->equalityScale.assign(equalityScale, equalityScale + equalityCount);
    if (inequalityCount)
        s->inequalityScale.assign(inequalityScale, inequalityScale + inequalityCount);
    s->callback = callback;
    s->equalityCount = equalityCount;
    s->inequalityCount = inequalityCount;
    s->maxIterations = maxIterations;
    s->minimise = minimise;
    s->epsilon = epsilon;
    s->reflection = reflection;
    s->contraction = contraction;
    s->expansion = expansion;
    s->iteration = 0;
    s->byObjective = true;
    // The hook keeps a raw pointer to the state that owns it. Moving the unique_ptr into the
    // holder leaves the object's address unchanged; a copied state would still call the original.
    s->evaluate = [s](vdopt::TrialPoint& p) { return s->EvaluatePoint(p); };
    // NewPoint reads the counts and byObjective, so those must be set first.
    s->centroid = s->NewPoint();
    holder.state = std::move(state);
}

VDOPTIMIZATION_API int16_t SlideTolerancePrev(const double* start, double size)
{
    vdopt::SlideToleranceState* s = holder.state.get();
    if (holder.invalid || !s || !start)
        return -1;
    std::vector<double> u(variableCount);
    // With lower 10 and range 20, a start of 15 becomes 0.25. A start of 40 becomes 1.5, which
    // EvaluatePoint clamps to 1.
    for (std::uint64_t i = 0; i < variableCount; ++i)
        u[i] = (start[i] - s->lower[i]) / s->range[i];
    s->Start(u, size);
    return s->status;
}

VDOPTIMIZATION_API int16_t SlideToleranceStep(double* x, double* objective, double* violation, void*, void*)
{
    vdopt::SlideToleranceState* s = holder.state.get();
    if (holder.invalid || !s || !s->started)
        return -1;
    vdopt::TrialPoint best = s->NewPoint();
    s->Iterate(best);
    if (x)
        for (std::uint64_t i = 0; i < variableCount; ++i)
            x[i] = s->range[i] * best.u[i] + s->lower[i];
    // EvaluatePoint negates the objective when maximising; this restores the host's sign.
    if (objective)
        *objective = s->minimise ? best.objective : -best.objective;
    if (violation)
        *violation = best.violation;
    // Convergence or failure on the last allowed iteration keeps its own status.
    if (s->iteration >= s->maxIterations && s->status == 0)
        return 2;
    return s->status;
}

}  // extern "C"
