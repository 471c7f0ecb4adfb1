// The numerics set of one geometry pair: its start search, its primary (simplex) and secondary
// (quasi-Newton) minimisers over one list of ranges, and the rule that chains them with the count of
// consecutive secondary failures.
#pragma once

#include "contact/numerics/StartTreeSearch.h"

#include <memory>

namespace Mekvora::Contact::Numerics {

template <int N>
class ContactMinimizers {
public:
    // Each creator reads the calculation settings and replaces the member it makes.
    void CreateStartSearch(RangeSpan ranges)
    {
        tree = std::make_unique<StartTreeSearch<N>>(StartPointSearch::FromSettings(ranges));
    }
    // Initial step 0.1 of the smallest range width, coarse tolerance 50 x "distance_tolerance".
    void CreatePrimary(RangeSpan ranges)
    {
        primary = MakeSimplex(ranges, (SmallestRangeWidth(ranges) * 5e-5) * 2000.0,
                              50.0 * DistanceTolerance() * toleranceScale);
    }
    // Initial step 5e-5 of the smallest range width, tolerance "distance_tolerance".
    void CreateFinePrimary(RangeSpan ranges)
    {
        primary = MakeSimplex(ranges, SmallestRangeWidth(ranges) * 5e-5, DistanceTolerance() * toleranceScale);
    }
    void CreateSecondary(RangeSpan ranges)
    {
        secondary = std::make_unique<QuasiNewtonMinimizer<N>>(ranges);
        secondary->tolerance = DistanceTolerance() * toleranceScale;
        secondary->evaluationLimit = DistanceMaxIterations();
    }
    // The three in the order a pair's set-up calls them.
    void SetUp(RangeSpan ranges)
    {
        CreateStartSearch(ranges);
        CreatePrimary(ranges);
        CreateSecondary(ranges);
    }

    void UseFineTolerance() { primary->tolerance = DistanceTolerance() * toleranceScale; }
    void UseCoarseTolerance() { primary->tolerance = 50.0 * DistanceTolerance() * toleranceScale; }

    // Holds the tolerances of the minimisers made and to be made to a part of "distance_tolerance": the
    // part `size` when the geometries measured are smaller than a unit of length, else the whole. The
    // objectives are distances, and a tolerance near the sizes themselves stops the search anywhere.
    void ScaleTolerances(double size)
    {
        const double scale = size > 0.0 && size < 1.0 ? size : 1.0;
        if (primary)
            primary->tolerance *= scale / toleranceScale;
        if (secondary)
            secondary->tolerance *= scale / toleranceScale;
        toleranceScale = scale;
    }

    // The primary from the start, refined by the secondary while refinement is on. A failed refinement
    // runs the primary once more with the fine tolerance from where the secondary stopped; ten failures in
    // a row switch refinement off for good (the primary then stays fine), a success resets the count.
    // Writes the parameters of the last run whatever its outcome; returns whether it converged.
    template <class Objective>
    bool Minimize(Objective& objective, const Parameters<N>& start, Parameters<N>& x)
    {
        MinimizationResult<N> r = primary->Minimize(objective, start);
        if (r.converged && refine)
            RefineParameters(objective, r);
        x = r.parameters;
        return r.converged;
    }

    // The second step of Minimize on its own, for the projections that run the primary themselves: the
    // secondary from the primary's result, and on its failure the primary again at the fine tolerance.
    // The result is that of the last run.
    template <class Objective>
    void RefineParameters(Objective& objective, MinimizationResult<N>& result)
    {
        const MinimizationResult<N> r2 = secondary->Minimize(objective, result.parameters);
        if (r2.converged) {
            failures = 0;
            result = r2;
            return;
        }
        ++failures;
        UseFineTolerance();
        result = primary->Minimize(objective, r2.parameters);
        if (failures == 10)
            refine = false;
        else
            UseCoarseTolerance();
    }

    std::unique_ptr<StartTreeSearch<N>> tree;
    std::unique_ptr<SimplexMinimizer<N>> primary;
    std::unique_ptr<QuasiNewtonMinimizer<N>> secondary;
    std::uint64_t failures = 0;
    bool refine = true;
    double toleranceScale = 1.0;

private:
    static std::unique_ptr<SimplexMinimizer<N>> MakeSimplex(RangeSpan ranges, double step, double tolerance)
    {
        auto simplex = std::make_unique<SimplexMinimizer<N>>(ranges);
        simplex->initialStep = step;
        simplex->evaluationLimit = DistanceMaxIterations();
        simplex->tolerance = tolerance;
        return simplex;
    }
};

}  // namespace Mekvora::Contact::Numerics
