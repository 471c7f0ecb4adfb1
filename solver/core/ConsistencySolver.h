// ConsistencySolver: brings the atoms' positions and velocities onto the constraint equations (the
// position and velocity consistency problems) by Newton iterations on G·λ = Φ, G = J·M⁻¹·Jᵀ, each
// correction moving the atoms by M⁻¹·Jᵀ·λ. It reports nothing; its callers do.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "base/DoubleArray.h"
#include "solver/linalg/GMGSolverBase.h"

class Atom;
class AtomRigid;
class VDCBase;

class ConsistencySolver {
public:
    explicit ConsistencySolver(const CalcSettings& settings);
    ~ConsistencySolver();
    ConsistencySolver(const ConsistencySolver&) = delete;
    ConsistencySolver& operator=(const ConsistencySolver&) = delete;

    void SetAtoms(std::vector<Atom*> atoms, AtomRigid* groundAtom);
    // Keeps all objects and selects those in the constraint form (flag bits 1 and 4).
    void SetEquations(const std::vector<VDCBase*>& objects);
    // Prepares every atom (false when one cannot), numbers them, places the ground atom, relinearises.
    bool Init();
    bool SolvePositions(int& iterations);
    bool SolveVelocities(int& iterations);
    bool MaxPositionError(double& out) const;
    bool MaxVelocityError(double& out) const;

    // Called whenever the solver has moved the atoms (the model's evaluation stamp advances).
    std::function<void()> stateChanged;

    double minAtomMass, maxVelocity, positionTolerance, velocityTolerance;
    bool correctPositions, correctVelocities;
    double relinearisationThreshold;
    int relinearisationPeriod, positionIterationLimit;
    double positionGoal;
    int velocityIterationLimit;
    double velocityGoal;
    double diagonalAddition;
    int attemptLimit;
    int kind = 4;

    bool linearised = false, positionSolved = false, velocitySolved = false, ready = false;
    double largestChange = 1.0;

private:
    void Relinearise();
    // Whether an atom turned, changed its inertia or moved since the last relinearisation (largestChange holds
    // the largest turn or inertia change).
    bool ChangedSinceLinearisation();
    GMGSolverBase& SolverFor(std::unique_ptr<GMGSolverBase>& solver, bool positions);
    void Distribute(const GMGSolverBase& solver, const DoubleArray& x);
    void Advance();

    std::vector<Atom*> atoms_;
    AtomRigid* ground_ = nullptr;
    std::vector<VDCBase*> objects_;
    std::vector<VDCBase*> selected_;
    std::unique_ptr<GMGSolverBase> positionSolver_;
    std::unique_ptr<GMGSolverBase> velocitySolver_;
    DoubleArray rhs_, solution_;
};
