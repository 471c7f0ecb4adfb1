// Moving a point back to near-feasibility: a second polyhedron minimises the violation alone; a strictly
// feasible result is moved back toward the boundary, and a polyhedron that has collapsed in violation
// hands over to a coordinate-wise golden-section search.
#include "optimization/Polyhedron.h"

#include <algorithm>
#include <cmath>

namespace vdopt {

namespace {

constexpr double kFeasibleViolation = 1e-8;
constexpr double kEqualKeys = 1e-8;
constexpr double kBackOffStep = 0.05;
// A section shrinks the interval to 0.618 of its length, so this many take any interval of the unit box
// below 1e-20: enough for every tolerance, and a bound when the tolerance is zero.
constexpr int kMaxSections = 100;

}  // namespace

bool Polyhedron::MinimizeViolation(const EvaluationHook& hook, std::uint64_t equalities, std::uint64_t inequalities,
                                   double innerEpsilon, double alpha, double beta, double gamma,
                                   std::uint64_t maxIterations, const TrialPoint& p, double size, double criterion,
                                   TrialPoint& result)
{
    evaluate = hook;
    equalityCount = equalities;
    inequalityCount = inequalities;
    epsilon = innerEpsilon;
    reflection = alpha;
    contraction = beta;
    expansion = gamma;
    toleranceCriterion = criterion;
    byObjective = false;
    vertexCount = std::max<std::uint64_t>(variableCount + 1, 3);
    iteration = 0;
    centroid = NewPoint();
    centroid.byObjective = false;
    TrialPoint previousBest = NewPoint();

    if (!Build(p, size))
        return false;
    Sort();

    while (iteration < maxIterations) {
        WeightedCentroid();
        const TrialPoint& best = vertices.front();
        result = best;
        if (NearFeasible(best))
            return FinishRestoration(best, previousBest, iteration > 0, result);
        if (!EnsureEvaluated(centroid))
            return false;
        double spread = 0.0;
        for (const TrialPoint& v : vertices)
            spread += (v.violation - centroid.violation) * (v.violation - centroid.violation);
        spread = std::sqrt(spread / static_cast<double>(vertices.size()));
        if (spread < 0.001 * epsilon)
            return CoordinateSearch(best, result);
        previousBest = best;
        if (!Move())
            return false;
        ++iteration;
    }
    return false;
}

bool Polyhedron::FinishRestoration(const TrialPoint& bestRef, const TrialPoint& previousBest, bool moved,
                                   TrialPoint& result)
{
    const TrialPoint best = bestRef;
    if (!(std::fabs(best.violation) < kFeasibleViolation && equalityCount == 0)) {
        result = best;
        return true;
    }

    // The infeasible end of the segment along which the boundary is estimated.
    TrialPoint w = NewPoint();
    if (moved) {
        w = previousBest;
    } else {
        auto it = std::find_if(std::next(vertices.begin()), vertices.end(),
                               [](const TrialPoint& v) { return std::fabs(v.violation) >= kFeasibleViolation; });
        if (it == vertices.end()) {
            result = best;
            return true;
        }
        w = *it;
    }

    TrialPoint mid = best;
    for (std::size_t i = 0; i < mid.u.size(); ++i)
        mid.u[i] = (best.u[i] + w.u[i]) * 0.5;
    mid.evaluated = false;
    if (!EnsureEvaluated(mid))
        return false;

    // The parabola through the squared violations at 0, 1/2 and 1 of the way from the best vertex to w;
    // its root is the estimated boundary.
    const double p0 = best.violation * best.violation;
    const double p1 = mid.violation * mid.violation;
    const double p2 = w.violation * w.violation;
    const double a = p0 - 2.0 * p1 + p2;
    const double b = 3.0 * p0 - 4.0 * p1 + p2;
    double o = (b + std::sqrt(b * b - 8.0 * a * p0)) / (4.0 * a);
    // Without a usable root, start the back-off at w; a root beyond w is taken at w, since w is infeasible.
    if (!std::isfinite(o) || o > 1.0)
        o = 1.0;

    auto pointAt = [&](double fraction) {
        result = w;
        result.scale(fraction);
        result.addScaled(1.0 - fraction, best);
        return EnsureEvaluated(result);
    };
    if (o <= 0.0) {
        result = best;
        return true;
    }
    if (!pointAt(o))
        return false;
    while (!NearFeasible(result)) {
        o -= kBackOffStep;
        // The best vertex itself is near-feasible: the back-off ends there at the latest.
        if (o <= 0.0) {
            result = best;
            return true;
        }
        if (!pointAt(o))
            return false;
    }
    return true;
}

bool Polyhedron::CoordinateSearch(const TrialPoint& bestRef, TrialPoint& result)
{
    TrialPoint v = bestRef;
    for (std::uint64_t sweep = 0; sweep < variableCount; ++sweep)
        for (std::size_t j = 0; j < variableCount; ++j) {
            if (!GoldenSectionSearch(v, j, 0.0, 1.0, 0.01 * toleranceCriterion, result))
                return false;
            if (NearFeasible(result))
                return true;
            v = result;
        }
    return false;
}

bool Polyhedron::GoldenSectionSearch(const TrialPoint& v, std::size_t j, double lo, double hi, double tol,
                                     TrialPoint& out)
{
    const double phi = (std::sqrt(5.0) + 1.0) / 2.0;
    const double x0 = v.u[j];
    double d = (hi - lo) / phi;
    double a = hi - d;
    double b = lo + d;
    TrialPoint p1 = NewPoint();
    TrialPoint p2 = NewPoint();
    p1 = v;
    p1.u[j] = a;
    p1.evaluated = false;
    p2 = v;
    p2.u[j] = b;
    p2.evaluated = false;
    if (!EnsureEvaluated(p1) || !EnsureEvaluated(p2))
        return false;

    auto moveTo = [this, j](TrialPoint& p, double x) {
        p.u[j] = x;
        p.evaluated = false;
        return EnsureEvaluated(p);
    };

    for (int section = 0;; ++section) {
        const double k1 = p1.key();
        const double k2 = p2.key();
        const double delta = k1 - k2;
        double length;
        if (k2 > k1 || (std::fabs(delta) < kEqualKeys && a >= x0)) {
            hi = b;
            length = hi - lo;
            b = a;
            p2 = p1;
            a = hi - length / phi;
            if (!moveTo(p1, a))
                return false;
        } else if (k1 > k2 || (k1 == k2 && x0 >= b)) {
            lo = a;
            length = hi - lo;
            a = b;
            p1 = p2;
            b = lo + length / phi;
            if (!moveTo(p2, b))
                return false;
        } else {
            lo = a;
            hi = b;
            length = hi - lo;
            a = hi - length / phi;
            b = lo + length / phi;
            if (!moveTo(p1, a) || !moveTo(p2, b))
                return false;
        }
        if (length < tol || section + 1 >= kMaxSections) {
            out = p2.key() <= p1.key() ? p2 : p1;
            return true;
        }
    }
}

}  // namespace vdopt
