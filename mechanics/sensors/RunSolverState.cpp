/*
 * Answers questions about the running solver by forwarding them to whichever objects the run has
 * attached. Numeric queries fall back to 0 without an integrator, while the error queries return
 * false when the active solver has nothing to ask.
 */
#include "mechanics/sensors/RunSolverState.h"

#include "solver/core/CKernel.h"
#include "solver/core/ConsistencySolver.h"
#include "solver/core/Integrator.h"

double RunSolverState::LastStep() const { return integrator ? integrator->lastStep : 0.0; }

double RunSolverState::ShownOrder() const { return integrator ? integrator->shownOrder : 0.0; }

double RunSolverState::CorrectorIterations() const { return integrator ? integrator->correctorIterations : 0.0; }

// The integrator holds three measures; an index outside 0 to 2 gives 0 instead of reading past
// them.
double RunSolverState::CorrectorMeasure(int index) const
{
    return integrator && index >= 0 && index < 3 ? integrator->correctorMeasures[index] : 0.0;
}

double RunSolverState::IntegratorPositionIterations() const
{
    return integrator ? integrator->positionIterations : 0.0;
}

double RunSolverState::IntegratorVelocityIterations() const
{
    return integrator ? integrator->velocityIterations : 0.0;
}

bool RunSolverState::MaxPositionError(double& out) const
{
    // activeKind alone selects the source: an attached kernel is not asked while the consistency
    // solver is active. The equilibrium callbacks may be empty and are tested before the call.
    switch (activeKind) {
    case Consistency: return consistency && consistency->MaxPositionError(out);
    case Equilibrium: return equilibriumPositionError && equilibriumPositionError(out);
    case Mechanism: return kernel && kernel->MaxPositionError(out);
    default: return false;
    }
}

bool RunSolverState::MaxVelocityError(double& out) const
{
    switch (activeKind) {
    case Consistency: return consistency && consistency->MaxVelocityError(out);
    case Equilibrium: return equilibriumVelocityError && equilibriumVelocityError(out);
    case Mechanism: return kernel && kernel->MaxVelocityError(out);
    default: return false;
    }
}
