/*
 * Maps a method number to a ready optimiser owned by the caller. Kinds 0 to 6 leave here with a
 * line search already attached, while the others are returned exactly as their constructors build
 * them. The objective and the counts are passed through unchanged.
 */
#include "solver/nlsolver/OptimizerFactory.h"

#include "solver/nlsolver/CovarianceMatrixAdaptation.h"
#include "solver/nlsolver/DirectSearch.h"
#include "solver/nlsolver/GradientMethods.h"
#include "solver/nlsolver/InteriorPoint.h"
#include "solver/nlsolver/LevenbergMarquardt.h"
#include "solver/nlsolver/LineSearch.h"
#include "solver/nlsolver/NelderMead.h"
#include "solver/nlsolver/NewtonMethods.h"
#include "solver/nlsolver/TreeSearch.h"

namespace Mekvora::NLSolver {
namespace {

// Method must expose lineSearch, lineSearchKind and univarMinimizerKind, and take the kind and a
// flag ahead of the problem data.
template <typename Method>
std::unique_ptr<Optimizer> WithApproximateSearch(int kind, const ObjectiveData& data, std::int64_t n, std::int64_t mE,
                                                 std::int64_t mI)
{
    auto optimizer = std::make_unique<Method>(kind, true, data, n, mE, mI);
    // The two kinds are read back from the finished object, so this has to follow make_unique.
    optimizer->lineSearch = CreateLineSearch(optimizer->lineSearchKind, optimizer->univarMinimizerKind);
    return optimizer;
}

}  // namespace

std::unique_ptr<Optimizer> CreateOptimizer(int kind, const ObjectiveData& data, std::int64_t n, std::int64_t mE,
                                           std::int64_t mI)
{
    switch (kind) {
    case 0: {
        auto optimizer = std::make_unique<CoordinateSearch>(0, true, data, n, mE, mI);
        // Coordinate search gets the exact line search whatever lineSearchKind says; only the
        // one-dimensional minimiser is chosen by the object.
        optimizer->lineSearch = std::make_unique<LineSearchExact>(optimizer->univarMinimizerKind, 1e-4);
        return optimizer;
    }
    case 1: return WithApproximateSearch<GradientDescent>(kind, data, n, mE, mI);
    case 2: return WithApproximateSearch<ConjugateGradient>(kind, data, n, mE, mI);
    case 3: return WithApproximateSearch<Momentum>(kind, data, n, mE, mI);
    case 4: return WithApproximateSearch<OptModifiedNewton>(kind, data, n, mE, mI);
    case 5: return WithApproximateSearch<OptDampedNewton>(kind, data, n, mE, mI);
    case 6: return WithApproximateSearch<OptQuasiNewton>(kind, data, n, mE, mI);
    case 7: return std::make_unique<LevenbergMarquardt>(data, n, mE, mI);
    case 8: return std::make_unique<CovarianceMatrixAdaptation>(data, n, mE, mI);
    case 9: return std::make_unique<HookeJeeves>(data, n, mE, mI);
    case 10: return std::make_unique<NelderMead>(data, n, mE, mI);
    case 11: return std::make_unique<TreeSearch>(data, n, mE, mI);
    case 12: return std::make_unique<InteriorPoint>(data, n, mE, mI);
    // An unknown kind is reported in no other way, so callers must test for null.
    default: return nullptr;
    }
}

}  // namespace Mekvora::NLSolver
