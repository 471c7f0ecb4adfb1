// The flexible polyhedron of the sliding-tolerance method in the unit box: its construction around a
// point, the value-weighted centroid, reflection, expansion, contraction and shrinking, and the
// restoration of feasibility that runs a second polyhedron ordered by violation.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "optimization/TrialPoint.h"

namespace vdopt {

using EvaluationHook = std::function<bool(TrialPoint&)>;

// Evaluates a point unless its values already belong to its coordinates.
bool EnsureEvaluated(const EvaluationHook& hook, TrialPoint& point);

// Walks a point whose evaluation failed back toward r in steps of s of the way; true once one evaluates.
bool PullBack(const EvaluationHook& hook, const std::vector<double>& r, TrialPoint& point, double s);

class Polyhedron {
public:
    virtual ~Polyhedron() = default;

    std::list<TrialPoint> vertices;  // ascending key: front is the best, back the worst
    std::uint64_t variableCount = 0;
    std::uint64_t vertexCount = 0;
    EvaluationHook evaluate;
    std::uint64_t equalityCount = 0;
    std::uint64_t inequalityCount = 0;
    double toleranceCriterion = 0.0;
    TrialPoint centroid;
    std::vector<double> meanPoint;
    std::uint64_t iteration = 0;
    double reflection = 1.0;
    double contraction = 0.5;
    double expansion = 2.0;
    double epsilon = 0.0;
    bool byObjective = true;
    double keyMax = 0.0;
    double keyMin = 0.0;
    std::int16_t status = 0;

    TrialPoint NewPoint() const;
    bool EnsureEvaluated(TrialPoint& point) const { return vdopt::EnsureEvaluated(evaluate, point); }
    // Near-feasible: the violation is within the tolerance criterion plus half of epsilon.
    bool NearFeasible(const TrialPoint& point) const { return point.violation <= toleranceCriterion + 0.5 * epsilon; }

    bool Build(const TrialPoint& start, double size);
    void Sort();
    void WeightedCentroid();
    void ReflectPoint(const TrialPoint& worst, TrialPoint& out);
    void ExpandPoint(const TrialPoint& from, TrialPoint& out);
    void ContractPoint(const TrialPoint& from, TrialPoint& out);
    void ReplaceWorst(const TrialPoint& point);
    bool Move();
    // Called on every reflected, expanded and contracted point before it is compared, and on every vertex of a
    // shrink; the search's own polyhedron moves a point that is not near-feasible to near-feasibility there,
    // or marks it unusable.
    virtual void Admit(TrialPoint&) {}

    // Restoration on this polyhedron (ordered by violation): moves from p toward a near-feasible point.
    bool MinimizeViolation(const EvaluationHook& hook, std::uint64_t equalities, std::uint64_t inequalities,
                           double innerEpsilon, double alpha, double beta, double gamma, std::uint64_t maxIterations,
                           const TrialPoint& p, double size, double criterion, TrialPoint& result);
    bool GoldenSectionSearch(const TrialPoint& v, std::size_t j, double lo, double hi, double tol, TrialPoint& out);

private:
    bool FinishRestoration(const TrialPoint& best, const TrialPoint& previousBest, bool moved, TrialPoint& result);
    bool CoordinateSearch(const TrialPoint& best, TrialPoint& result);
    // The point at factor times the way from the centroid to `from`, pulled back toward `from` when it fails.
    void StretchFromCentroid(const TrialPoint& from, double factor, TrialPoint& out);
};

}  // namespace vdopt
