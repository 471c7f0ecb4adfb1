// The solver-state view a run fills from its own objects: the integrator, the method index, the
// solver that owns the model and the driver's last projection counts. The run driver keeps one, sets
// its pointers as the solvers come and go, and publishes it with ScopedSolverState for the run.
#pragma once

#include <cstdint>
#include <functional>

#include "model/variables/SolverStateView.h"

class CKernel;
class ConsistencySolver;
class Integrator;

class RunSolverState : public SolverStateView {
public:
    const Integrator* integrator = nullptr;
    std::int32_t methodIndex = 0;
    std::int32_t activeKind = NoSolver;
    const ConsistencySolver* consistency = nullptr;
    const CKernel* kernel = nullptr;
    // The equilibrium solver's own error measures, while it owns the model.
    std::function<bool(double&)> equilibriumPositionError;
    std::function<bool(double&)> equilibriumVelocityError;
    std::int32_t driverPositionIterations = 0;
    std::int32_t driverVelocityIterations = 0;

    bool HasIntegrator() const override { return integrator != nullptr; }
    std::int32_t MethodIndex() const override { return methodIndex; }
    double LastStep() const override;
    double ShownOrder() const override;
    double CorrectorIterations() const override;
    double CorrectorMeasure(int index) const override;
    double IntegratorPositionIterations() const override;
    double IntegratorVelocityIterations() const override;

    std::int32_t ActiveSolverKind() const override { return activeKind; }
    bool MaxPositionError(double& out) const override;
    bool MaxVelocityError(double& out) const override;
    double DriverPositionIterations() const override { return driverPositionIterations; }
    double DriverVelocityIterations() const override { return driverVelocityIterations; }
};
