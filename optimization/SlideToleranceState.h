// The one search state of the library: the problem as the host described it and the polyhedron of the
// running search, ordered by objective.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "optimization/Polyhedron.h"
#include "optimization/SlideTolerance.h"

namespace vdopt {

class SlideToleranceState : public Polyhedron {
public:
    std::uint64_t maxIterations = 0;
    bool minimise = true;
    std::vector<double> lower;
    std::vector<double> range;
    std::vector<double> equalityScale;
    std::vector<double> inequalityScale;
    EvaluationCallback callback = nullptr;
    // False until a Start succeeds: a Step without a complete polyhedron must not move anything.
    bool started = false;
    // The size the search was started with, and the best point at which a converged search was last
    // restarted to confirm it: its coordinates (empty when none since Start) and the point with its values.
    double startSize = 0.0;
    std::vector<double> confirmedFrom;
    TrialPoint confirmedPoint;
    // Whether the evaluation moved a point onto the box since the polyhedron was last built: a clamped
    // vertex can leave the polyhedron flat (all vertices on one line), and a flat polyhedron converges
    // at the minimum along that line, wherever the optimum is.
    mutable bool clamped = false;

    // The evaluation hook of both polyhedra: clamps into the box, calls the host, measures the violation.
    bool EvaluatePoint(TrialPoint& point) const;

    // A new trial point that violates the constraints beyond the tolerance is restored before it competes
    // with the vertices; one that cannot be restored is not used.
    void Admit(TrialPoint& point) override;

    void Start(const std::vector<double>& u, double size);
    // One iteration; out receives the point to report.
    void Iterate(TrialPoint& out);

    // {success, a restoration was needed}; on success the point is near-feasible and evaluated.
    std::pair<bool, bool> RestoreFeasibility(TrialPoint& point);

private:
    // A search that converged on a bound, or after some of its trial points were clamped into the box, may
    // have been flattened by that clamping; it is rebuilt at its best point with its starting size, and
    // again while such a rebuild moves on.
    // When the rebuilt search ends no better than the point it was rebuilt at, best becomes that point again.
    bool RestartToConfirm(TrialPoint& best);
    // A search that converged with no vertex within the tolerance of the constraints (its vertices clamped
    // together onto a corner of the box, say) has no answer yet. 1 when the best vertex could be made
    // feasible (best then receives it); otherwise the polyhedron is rebuilt around the best vertex with the
    // starting size: 0, or -1 when that fails.
    int AnswerFeasible(TrialPoint& best);
};

}  // namespace vdopt
