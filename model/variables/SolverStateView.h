// What the solver-state sensors read of a calculation: the run driver publishes a view of its
// integrator and of the solver that currently owns the model while it calculates, and withdraws it
// when the run driver goes. Without a view there is no integrator and no active solver.
#pragma once

#include <cstdint>

class SolverStateView {
public:
    // The solver that currently owns the model.
    enum ActiveSolver : std::int32_t { NoSolver = 0, Consistency = 1, Equilibrium = 2, Mechanism = 3, Frequency = 4 };

    virtual ~SolverStateView() = default;

    virtual bool HasIntegrator() const = 0;
    virtual std::int32_t MethodIndex() const = 0;
    // The integrator's last step, its shown order, its corrector's iteration count and the three
    // corrector measures (0, 1, 2).
    virtual double LastStep() const = 0;
    virtual double ShownOrder() const = 0;
    virtual double CorrectorIterations() const = 0;
    virtual double CorrectorMeasure(int index) const = 0;
    // The integrator's own projection iteration counts.
    virtual double IntegratorPositionIterations() const = 0;
    virtual double IntegratorVelocityIterations() const = 0;

    virtual std::int32_t ActiveSolverKind() const = 0;
    // The largest position and velocity errors as the active solver measures them; false when it cannot.
    virtual bool MaxPositionError(double& out) const = 0;
    virtual bool MaxVelocityError(double& out) const = 0;
    // The run driver's last position and velocity iteration counts of a consistency projection.
    virtual double DriverPositionIterations() const = 0;
    virtual double DriverVelocityIterations() const = 0;
};

const SolverStateView* CurrentSolverState();
void PublishSolverState(const SolverStateView* view);

// Publishes a view for its lifetime and puts back the one before it.
class ScopedSolverState {
public:
    explicit ScopedSolverState(const SolverStateView* view) : previous_(CurrentSolverState())
    {
        PublishSolverState(view);
    }
    ~ScopedSolverState() { PublishSolverState(previous_); }
    ScopedSolverState(const ScopedSolverState&) = delete;
    ScopedSolverState& operator=(const ScopedSolverState&) = delete;

private:
    const SolverStateView* previous_;
};
