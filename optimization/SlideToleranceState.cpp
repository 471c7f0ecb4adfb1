// Start and iteration of the sliding-tolerance search, and the evaluation of a point through the host.
#include "optimization/SlideToleranceState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>

namespace vdopt {

bool SlideToleranceState::EvaluatePoint(TrialPoint& point) const
{
    const std::size_t n = variableCount;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double inside = std::clamp(point.u[i], 0.0, 1.0);
        if (inside != point.u[i])
            clamped = true;
        point.u[i] = inside;
        x[i] = range[i] * point.u[i] + lower[i];
    }
    double* equalities = equalityCount ? point.equalityValues.data() : nullptr;
    double* inequalities = inequalityCount ? point.inequalityValues.data() : nullptr;
    if (!callback(n, x.data(), &point.objective, equalityCount, equalities, inequalityCount, inequalities))
        return false;
    // A NaN is no value: it cannot be ordered, and a NaN constraint would pass as satisfied (NaN < 0 is
    // false). The model counts as not evaluated there, so the search pulls back from such points.
    if (std::isnan(point.objective) ||
        std::any_of(point.equalityValues.begin(), point.equalityValues.end(), [](double v) { return std::isnan(v); }) ||
        std::any_of(point.inequalityValues.begin(), point.inequalityValues.end(),
                    [](double v) { return std::isnan(v); }))
        return false;
    if (!minimise)
        point.objective = -point.objective;
    // The scaled residuals of the violated constraints, summed in squares; with a factor taken out first
    // when the squares overflow, so that residuals beyond 1e154 still give their finite length.
    const auto sumOfSquares = [&](double factor) {
        double sum = 0.0;
        for (std::size_t k = 0; k < equalityCount; ++k) {
            const double r = point.equalityValues[k] / equalityScale[k] / factor;
            sum += r * r;
        }
        for (std::size_t k = 0; k < inequalityCount; ++k)
            if (point.inequalityValues[k] < 0.0) {
                const double r = point.inequalityValues[k] / inequalityScale[k] / factor;
                sum += r * r;
            }
        return sum;
    };
    const double sum = sumOfSquares(1.0);
    point.violation = std::sqrt(sum);
    if (std::isinf(sum)) {
        double largest = 0.0;
        for (std::size_t k = 0; k < equalityCount; ++k)
            largest = std::max(largest, std::fabs(point.equalityValues[k] / equalityScale[k]));
        for (std::size_t k = 0; k < inequalityCount; ++k)
            if (point.inequalityValues[k] < 0.0)
                largest = std::max(largest, std::fabs(point.inequalityValues[k] / inequalityScale[k]));
        if (std::isfinite(largest))
            point.violation = largest * std::sqrt(sumOfSquares(largest));
    }
    // An infinite shortfall is the largest one there is, but infinities cannot be told apart: a polyhedron
    // whose vertices all have an infinite violation has no spread to measure (inf - inf), and the restoration
    // would run its whole iteration limit at every such point. As the largest finite value it is a flat
    // region like any other, which the restoration hands to its coordinate search.
    if (std::isinf(point.violation))
        point.violation = std::numeric_limits<double>::max();
    return true;
}

std::pair<bool, bool> SlideToleranceState::RestoreFeasibility(TrialPoint& point)
{
    if (!EnsureEvaluated(point))
        return {false, true};
    if (NearFeasible(point))
        return {true, false};

    Polyhedron inner;
    inner.variableCount = variableCount;
    inner.equalityCount = equalityCount;
    inner.inequalityCount = inequalityCount;
    TrialPoint result = NewPoint();
    double size = 0.05 * toleranceCriterion;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (inner.MinimizeViolation(evaluate, equalityCount, inequalityCount, 0.5 * epsilon, reflection, contraction,
                                    expansion, maxIterations, point, size, toleranceCriterion, result)) {
            point = result;
            return {EnsureEvaluated(point), true};
        }
        if (result.evaluated && result.violation < point.violation)
            point = result;
        else
            size *= 2.0;
    }
    return {false, true};
}

void SlideToleranceState::Admit(TrialPoint& point)
{
    if (!point.evaluated || NearFeasible(point))
        return;
    if (!RestoreFeasibility(point).first)
        point.evaluated = false;
}

void SlideToleranceState::Start(const std::vector<double>& u, double size)
{
    started = false;
    startSize = size;
    confirmedFrom.clear();
    vertices.clear();
    // Signed, so that more equality constraints than variables cannot wrap around.
    const std::int64_t wanted = static_cast<std::int64_t>(variableCount) - static_cast<std::int64_t>(equalityCount) + 1;
    vertexCount = static_cast<std::uint64_t>(std::max<std::int64_t>(wanted, 3));
    toleranceCriterion = 2.0 * static_cast<double>(equalityCount + 1) * size;
    centroid = NewPoint();

    TrialPoint start = NewPoint();
    start.u = u;
    status = -1;
    if (!EnsureEvaluated(start))
        return;
    if (!RestoreFeasibility(start).first)
        return;
    clamped = false;
    if (!Build(start, size))
        return;
    Sort();
    WeightedCentroid();
    status = 0;
    started = true;
}

void SlideToleranceState::Iterate(TrialPoint& out)
{
    ++iteration;
    out = vertices.front();
    const auto converged = [this] { return -epsilon < toleranceCriterion && toleranceCriterion < epsilon; };
    if (iteration == 1 && converged()) {
        status = 1;
        return;
    }

    // Restoring the best vertex may change its objective so that another vertex becomes the best; every
    // vertex restored stays near-feasible, so this ends after at most one round per vertex.
    for (std::size_t round = 0; round <= vertices.size(); ++round) {
        const auto [ok, needed] = RestoreFeasibility(vertices.front());
        if (!ok) {
            status = -1;
            return;
        }
        if (!needed)
            break;
        Sort();
    }
    if (!Move()) {
        status = -1;
        return;
    }

    const std::size_t n = variableCount;
    meanPoint.assign(n, 0.0);
    for (const TrialPoint& v : vertices)
        for (std::size_t i = 0; i < n; ++i)
            meanPoint[i] += v.u[i];
    for (double& m : meanPoint)
        m /= static_cast<double>(vertices.size());
    double spread = 0.0;
    for (const TrialPoint& v : vertices) {
        double d2 = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            d2 += (v.u[i] - meanPoint[i]) * (v.u[i] - meanPoint[i]);
        spread += std::sqrt(d2);
    }
    spread *= static_cast<double>(equalityCount + 1) / static_cast<double>(vertices.size());
    if (spread < toleranceCriterion)
        toleranceCriterion = spread;

    // Report the best vertex that is near-feasible; a better but far-infeasible vertex is no answer.
    auto reported = std::find_if(vertices.begin(), vertices.end(),
                                 [this](const TrialPoint& v) { return v.evaluated && NearFeasible(v); });
    out = reported != vertices.end() ? *reported : vertices.front();
    status = converged() ? 1 : 0;
    if (status == 1 && reported == vertices.end()) {
        const int answered = AnswerFeasible(out);
        if (answered != 1) {
            status = answered;
            return;
        }
    }
    if (status == 1 && iteration < maxIterations && out.evaluated && RestartToConfirm(out))
        status = 0;
}

int SlideToleranceState::AnswerFeasible(TrialPoint& best)
{
    // The tolerance has shrunk below epsilon; the restoration works at epsilon at least, so that its
    // polyhedron is not too small to be built.
    const double kept = toleranceCriterion;
    toleranceCriterion = std::max(toleranceCriterion, epsilon);
    TrialPoint restored = vertices.front();
    const bool ok = RestoreFeasibility(restored).first;
    toleranceCriterion = kept;
    if (ok) {
        ReplaceWorst(restored);
        best = restored;
        return 1;
    }
    // The search goes on from the best vertex with a polyhedron of its starting size.
    const TrialPoint centre = vertices.front();
    toleranceCriterion = 2.0 * static_cast<double>(equalityCount + 1) * startSize;
    clamped = false;
    if (!Build(centre, startSize))
        return -1;
    Sort();
    WeightedCentroid();
    return 0;
}

bool SlideToleranceState::RestartToConfirm(TrialPoint& best)
{
    const bool onBound = std::any_of(best.u.begin(), best.u.end(), [](double u) { return u <= 0.0 || u >= 1.0; });
    if (!onBound && !clamped)
        return false;
    if (!confirmedFrom.empty()) {
        double d2 = 0.0;
        for (std::size_t i = 0; i < best.u.size(); ++i)
            d2 += (best.u[i] - confirmedFrom[i]) * (best.u[i] - confirmedFrom[i]);
        // The rebuilt search came back to where it was rebuilt: the point is confirmed.
        if (std::sqrt(d2) <= epsilon)
            return false;
        // It found nothing better than the point it was rebuilt at: that point is the answer.
        if (!(best.key() < confirmedPoint.key() - 1e-8 * std::max(1.0, std::fabs(confirmedPoint.key())))) {
            if (confirmedPoint.key() < best.key() &&
                (NearFeasible(confirmedPoint) || confirmedPoint.violation <= best.violation)) {
                // The point itself, not the best vertex: a vertex of lower objective may lie far beyond the
                // tolerance of the constraints.
                ReplaceWorst(confirmedPoint);
                best = confirmedPoint;
            }
            return false;
        }
    }
    std::list<TrialPoint> previous = vertices;
    const double previousCriterion = toleranceCriterion;
    const TrialPoint centre = best;
    toleranceCriterion = 2.0 * static_cast<double>(equalityCount + 1) * startSize;
    const bool wasClamped = clamped;
    clamped = false;
    if (!Build(centre, startSize)) {
        clamped = wasClamped;
        vertices = std::move(previous);
        toleranceCriterion = previousCriterion;
        return false;
    }
    confirmedFrom = centre.u;
    confirmedPoint = centre;
    Sort();
    WeightedCentroid();
    return true;
}

}  // namespace vdopt
