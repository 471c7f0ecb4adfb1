/*
 * Minimises by sampling a regular grid over the bounded box and shrinking the grid around the best
 * sample. MinimizeScaled builds one list of scaled positions per axis, lets cartesianProduct
 * expand them into points and passes each to Evaluate together with the scale. A level costs
 * pointsPerAxis to the power n evaluations with all points held in memory, so 5 points on 3 axes
 * make 125.
 */
#include "solver/nlsolver/TreeSearch.h"

#include <cmath>
#include <utility>

namespace Mekvora::NLSolver {

std::vector<std::vector<double>> cartesianProduct(const std::vector<std::vector<double>>& lists)
{
    std::vector<std::vector<double>> output;
    if (lists.empty())
        return output;
    std::vector<std::pair<std::size_t, std::vector<double>>> stack;
    stack.emplace_back(0, std::vector<double>());
    while (!stack.empty()) {
        auto [level, partial] = std::move(stack.back());
        stack.pop_back();
        for (double value : lists[level]) {
            std::vector<double> q = partial;
            q.push_back(value);
            if (level + 1 == lists.size())
                output.push_back(std::move(q));
            else
                stack.emplace_back(level + 1, std::move(q));
        }
    }
    return output;
}

TreeSearch::TreeSearch(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
                       std::int64_t inequalityCount)
    : Optimizer(11, true, objectiveData, variableCount, equalityCount, inequalityCount)
{
}

OptimizerResult TreeSearch::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    const auto n = static_cast<std::size_t>(variableCount);
    std::vector<double> centre(n), width(n), count(n, static_cast<double>(pointsPerAxis));
    for (std::size_t i = 0; i < n; ++i) {
        // The grid is made of scaled points, so the box is the bounds divided by the scale.
        const double s = scale[static_cast<Eigen::Index>(i)];
        // A negative scale swaps the ends: bounds 2 and 10 with scale -2 give -1 and -5, so lo
        // must be -5.
        const double lo = std::min(bounds[i].lower / s, bounds[i].upper / s);
        const double hi = std::max(bounds[i].lower / s, bounds[i].upper / s);
        // Without a finite box there is no grid to lay.
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            return {false, NLSolverMessages::ParameterAccuracyNotReached, start, 0.0};
        }
        centre[i] = (lo + hi) * 0.5;
        width[i] = (hi - lo) / static_cast<double>(pointsPerAxis);
    }
    if (n == 0)
        return {true, NLSolverMessages::OptimumFound, Eigen::VectorXd(), 0.0};
    for (std::uint64_t level = 0; level < levelCount; ++level) {
        std::vector<std::vector<double>> lists(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::uint64_t k = 0; k < pointsPerAxis; ++k) {
                // Points sit at the centres of equal cells, not on the box edges: for 0 to 10 with
                // 5 points, centre 5 and width 2 give 1, 3, 5, 7, 9.
                lists[i].push_back(centre[i] - (count[i] - 1.0) * 0.5 * width[i] + static_cast<double>(k) * width[i]);
            }
        }
        double bestValue = std::numeric_limits<double>::infinity();
        bool anyFinite = false;
        for (const std::vector<double>& c : cartesianProduct(lists)) {
            const double v =
                Evaluate(f, Eigen::Map<const Eigen::VectorXd>(c.data(), static_cast<Eigen::Index>(n)), scale);
            // An infinite value is no better a guide than one that is not a number.
            anyFinite = anyFinite || std::isfinite(v);
            // The comparison is false for NaN, and a tie keeps the earlier point. The lists were
            // built before this loop, so moving the centre does not disturb the current level.
            if (bestValue > v) {
                centre = c;
                bestValue = v;
            }
        }
        if (!anyFinite) {
            return {false, NLSolverMessages::ObjectiveFunctionFailed,
                    Eigen::Map<const Eigen::VectorXd>(centre.data(), static_cast<Eigen::Index>(n)), 0.0};
        }
        // The next grid fills the winning cell: width 2 becomes 0.4, so around centre 3 it samples
        // 2.2 to 3.8 within 2 to 4.
        for (std::size_t i = 0; i < n; ++i)
            width[i] /= count[i];
    }
    return {true, NLSolverMessages::OptimumFound,
            Eigen::Map<const Eigen::VectorXd>(centre.data(), static_cast<Eigen::Index>(n)), 0.0};
}

}  // namespace Mekvora::NLSolver
