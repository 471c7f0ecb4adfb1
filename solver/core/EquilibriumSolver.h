// EquilibriumSolver: the static equilibrium of a prepared mechanism by Newton iteration in the space
// of motions its constraints allow. The positions, velocities, accelerations and reactions are made
// consistent by the mechanism solver's own projections; the null space of the constraint Jacobian
// comes from a column-pivoting QR decomposition, and the reduced Newton system is solved by a full
// pivoting QR decomposition.
//
// The stiffness of the reduced system is the tangent of the reduced generalised force, taken by
// central differences of the atom poses along the null-space directions with the mechanism projected
// back onto its constraints. It thus holds the force elements' stiffness and the geometric stiffness
// of the constraint reactions and of gravity, so that a mechanism held only by gravity (a pendulum)
// finds its equilibrium as well as one held by springs.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <vector>

class Atom;
class CKernel;
class VDCBase;

class EquilibriumSolver {
public:
    // The kernel is initialised and holds the same atoms (ground excluded) and equation objects.
    EquilibriumSolver(CKernel& kernel, std::vector<Atom*> atoms);

    // False on a failed projection, a mechanism without freedom (2,141), a singular reduced stiffness
    // or 65 Newton steps without reaching the force goal. The positions reached stay in the atoms.
    bool Solve(std::int32_t& positionCount, std::int32_t& velocityCount);

    // Projections of positions, velocities, and the accelerations and reactions at zero velocity. An
    // atom over the acceleration limit fails it.
    bool SolveKinematics(std::int32_t& positionCount, std::int32_t& velocityCount);
    // Generalised forces (applied, gravity and reactions) in global axes, per atom linear then angular.
    void GatherForces(Eigen::VectorXd& Q) const;
    bool ComputeNullSpace();

    std::int32_t newtonSteps = 0;
    // The largest generalised force at the start of the iteration and now; both 0 until it starts.
    double initialForce = 0;
    double largestForce = 0;
    std::int32_t rank = 0;
    std::int32_t dof = 0;
    double forceGoal = 1e-4;
    std::int32_t stepLimit = 64;
    double differenceStep = 1e-6;
    // The Newton matrix. False (the default): the tangent of the reduced force with the mechanism
    // projected back onto its constraints at every difference; it converges quadratically. True: the
    // tangent of the generalised forces at fixed multipliers — the force elements' stiffness, the
    // geometric stiffness of the constraint reactions and the derivative of gravity — reduced onto the
    // null space; it reaches the force goal too, but the null-space basis changes with the poses, so
    // its last digits come only linearly.
    bool fixedMultiplierStiffness = false;
    Eigen::MatrixXd nullSpace;

private:
    struct Pose {
        double p[3];
        double R[9];
    };
    void SavePoses(std::vector<Pose>& out) const;
    void RestorePoses(const std::vector<Pose>& poses);
    // p := p − t, R := R·Rot(a)ᵀ per atom, from the six entries at its velocity index.
    void ApplyDisplacement(const Eigen::VectorXd& d);
    bool PositionErrors(Eigen::VectorXd& out) const;
    bool ReducedForce(Eigen::VectorXd& out);
    // The generalised forces at the current poses with the multipliers of the last acceleration solve
    // kept: forces of the force elements, gravity at the atoms' centres, reactions Jᵀλ with the
    // Jacobian of the current poses.
    bool FixedMultiplierForce(Eigen::VectorXd& Q);
    // dQ/dq at fixed multipliers by central differences of the atom poses (coordinates moving by +h
    // under ApplyDisplacement(−h)), reduced onto the null space.
    bool FixedMultiplierStiffness(Eigen::MatrixXd& K);
    // The tangent of the reduced force with the constraints kept, by central differences.
    bool ProjectedStiffness(Eigen::MatrixXd& K);
    void ZeroMotion();

    CKernel& kernel_;
    std::vector<Atom*> atoms_;
    std::int32_t n_ = 0;
};
