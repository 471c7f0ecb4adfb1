// Construction and moves of the flexible polyhedron.
#include "optimization/Polyhedron.h"

#include <algorithm>
#include <cmath>

namespace vdopt {

namespace {

// The slack under which a reflected point still counts as at least as good as the best vertex.
constexpr double kExpandSlack = 1e-8;
// The fraction of the way a failed point is walked back per trial.
constexpr double kPullBackStep = 0.05;

bool InsideUnitBox(const std::vector<double>& u)
{
    return std::all_of(u.begin(), u.end(), [](double v) { return v >= 0.0 && v <= 1.0; });
}

}  // namespace

bool EnsureEvaluated(const EvaluationHook& hook, TrialPoint& point)
{
    if (point.evaluated)
        return true;
    point.evaluated = hook(point);
    return point.evaluated;
}

bool PullBack(const EvaluationHook& hook, const std::vector<double>& r, TrialPoint& point, double s)
{
    std::vector<double> d(point.u.size());
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = s * (point.u[i] - r[i]);
    const int trials = static_cast<int>(std::ceil(1.0 / s));
    for (int k = 0; k < trials; ++k) {
        for (std::size_t i = 0; i < d.size(); ++i)
            point.u[i] -= d[i];
        point.evaluated = false;
        if (EnsureEvaluated(hook, point))
            return true;
    }
    return false;
}

TrialPoint Polyhedron::NewPoint() const
{
    return TrialPoint(variableCount, equalityCount, inequalityCount, byObjective);
}

void Polyhedron::Sort()
{
    // std::list::sort is stable: among equal keys the earlier vertex stays first.
    vertices.sort([](const TrialPoint& a, const TrialPoint& b) { return a.key() < b.key(); });
}

bool Polyhedron::Build(const TrialPoint& start, double size)
{
    vertices.clear();
    TrialPoint v = NewPoint();
    v = start;
    if (!EnsureEvaluated(v))
        return false;
    keyMax = keyMin = v.key();
    vertices.push_back(v);

    const std::vector<double> d0 = v.u;
    const std::uint64_t n = variableCount;
    const std::uint64_t k = std::min<std::uint64_t>(vertexCount - 1, n);
    // A step shorter than this is no step; the second bound keeps a non-positive epsilon from halving forever.
    const double shortest = 0.01 * epsilon;
    auto longEnough = [shortest](double e) { return e > shortest && e > 0.0; };

    double direction = 1.0;
    double accepted = 0.0;
    for (std::uint64_t j = 0; j < k; ++j) {
        v.u = d0;
        v.evaluated = false;
        const double g = d0[j];
        const double f = 1.0 - g;
        if (g < 0.0 || f < 0.0)
            return false;
        direction = f >= g ? 1.0 : -1.0;
        for (double e = size; longEnough(e); e *= 0.5) {
            v.u[j] = d0[j] + direction * e;
            v.evaluated = false;
            if (InsideUnitBox(v.u) && EnsureEvaluated(v)) {
                vertices.push_back(v);
                accepted = e;
                break;
            }
            v.u[j] = d0[j];
        }
    }

    if (n == 1 && vertices.size() == 2) {
        const double g = d0[0];
        const double f = 1.0 - g;
        v.u = d0;
        v.evaluated = false;
        if (std::fabs(g) < 1e-8 || std::fabs(f) < 1e-8) {
            v.u[0] = d0[0] + direction * 0.5 * accepted;
            if (EnsureEvaluated(v))
                vertices.push_back(v);
        } else {
            for (double e = size; longEnough(e); e *= 0.5) {
                v.u[0] = d0[0] - direction * e;
                v.evaluated = false;
                if (InsideUnitBox(v.u) && EnsureEvaluated(v)) {
                    vertices.push_back(v);
                    break;
                }
                v.u[0] = d0[0];
            }
        }
    }
    return vertices.size() == vertexCount;
}

void Polyhedron::WeightedCentroid()
{
    const TrialPoint& best = vertices.front();
    const TrialPoint& worst = vertices.back();
    if (best.evaluated && best.key() < keyMin)
        keyMin = best.key();
    if (worst.evaluated && worst.key() > keyMax)
        keyMax = worst.key();

    const std::size_t n = variableCount;
    const std::size_t count = vertices.size();
    std::vector<const TrialPoint*> kept;
    kept.reserve(count);
    for (const TrialPoint& p : vertices)
        kept.push_back(&p);
    kept.pop_back();  // every vertex but the worst

    std::vector<double> a(n, 0.0), b(n, 0.0);
    for (const TrialPoint* p : kept)
        for (std::size_t i = 0; i < n; ++i)
            a[i] += p->u[i];
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (std::size_t j = i + 1; j < kept.size(); ++j) {
            const double dk = kept[j]->key() - kept[i]->key();
            for (std::size_t c = 0; c < n; ++c)
                b[c] += (kept[i]->u[c] - kept[j]->u[c]) * dk;
        }

    // With every recorded key equal (a flat objective) the pair terms are all zero: the centroid is then
    // the plain mean of the kept vertices, never 0/0.
    const double denominator = (keyMax - keyMin) * static_cast<double>(count - 2);
    centroid.u.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double shift = denominator > 0.0 ? b[i] / denominator : 0.0;
        if (!std::isfinite(shift))
            shift = 0.0;
        centroid.u[i] = (a[i] + shift) / static_cast<double>(count - 1);
    }
    centroid.evaluated = false;
}

void Polyhedron::ReflectPoint(const TrialPoint& worst, TrialPoint& out)
{
    out = centroid;
    for (std::size_t i = 0; i < out.u.size(); ++i)
        out.u[i] = centroid.u[i] + reflection * (centroid.u[i] - worst.u[i]);
    out.evaluated = false;
    if (!EnsureEvaluated(out))
        PullBack(evaluate, centroid.u, out, kPullBackStep);
}

void Polyhedron::StretchFromCentroid(const TrialPoint& from, double factor, TrialPoint& out)
{
    // A copy: `from` and `out` may be the same point.
    const std::vector<double> reference = from.u;
    out = centroid;
    for (std::size_t i = 0; i < out.u.size(); ++i)
        out.u[i] = centroid.u[i] + factor * (reference[i] - centroid.u[i]);
    out.evaluated = false;
    if (!EnsureEvaluated(out))
        PullBack(evaluate, reference, out, kPullBackStep);
}

void Polyhedron::ExpandPoint(const TrialPoint& from, TrialPoint& out) { StretchFromCentroid(from, expansion, out); }

void Polyhedron::ContractPoint(const TrialPoint& from, TrialPoint& out) { StretchFromCentroid(from, contraction, out); }

void Polyhedron::ReplaceWorst(const TrialPoint& point)
{
    vertices.pop_back();
    const double key = point.key();
    auto at = std::find_if(vertices.begin(), vertices.end(), [key](const TrialPoint& v) { return v.key() > key; });
    vertices.insert(at, point);
}

bool Polyhedron::Move()
{
    const double bestKey = vertices.front().key();
    const TrialPoint worst = vertices.back();
    const double secondWorstKey = std::prev(vertices.end(), 2)->key();

    WeightedCentroid();
    TrialPoint reflected = NewPoint();
    ReflectPoint(worst, reflected);
    Admit(reflected);
    if (reflected.evaluated) {
        const double key = reflected.key();
        // The slack lets a point level with the best be expanded, but never lets one that is worse than the
        // worst vertex in (all keys within the slack of each other).
        if (key <= bestKey + kExpandSlack && key <= worst.key()) {
            TrialPoint expanded = NewPoint();
            ExpandPoint(reflected, expanded);
            Admit(expanded);
            if (expanded.evaluated && expanded.key() < key)
                ReplaceWorst(expanded);
            else
                ReplaceWorst(reflected);
            return true;
        }
        if (key < secondWorstKey) {
            ReplaceWorst(reflected);
            return true;
        }
    }

    const TrialPoint& source = reflected.evaluated && reflected.key() < worst.key() ? reflected : worst;
    TrialPoint contracted = NewPoint();
    ContractPoint(source, contracted);
    Admit(contracted);
    if (contracted.evaluated && contracted.key() < worst.key()) {
        ReplaceWorst(contracted);
        return true;
    }

    const std::vector<double> best = vertices.front().u;
    for (auto it = std::next(vertices.begin()); it != vertices.end(); ++it) {
        it->scale(0.5);
        for (std::size_t i = 0; i < best.size(); ++i)
            it->u[i] += 0.5 * best[i];
        if (!EnsureEvaluated(*it) && !PullBack(evaluate, best, *it, kPullBackStep))
            return false;
        // A shrunk vertex far beyond the tolerance would compete by an objective it owes to the violation:
        // beside it every restored trial point looks worse, and the polyhedron shrinks at every move. It is
        // restored like any new point; one that cannot be restored stays as it was shrunk.
        TrialPoint admitted = *it;
        Admit(admitted);
        if (admitted.evaluated)
            *it = admitted;
    }
    Sort();
    return true;
}

}  // namespace vdopt
