// EquilibriumSolver: the static equilibrium of a prepared mechanism by Newton iteration in the space
// of motions its constraints allow. The positions, velocities, accelerations and reactions are made
// consistent by the mechanism solver's own projections (Eigen's sparse LDLᵀ for the multiplier
// systems); the null space of the constraint Jacobian comes from a column-pivoting QR decomposition of
// the Jacobian assembled block by block from the equation objects' atom rows, and the reduced Newton
// system is solved by a full pivoting QR decomposition.
//
// Displacements are in the atoms' velocity-level coordinates: the translation of the atom origin and
// a small rotation, both in global axes, then the modal coordinates of a flexible atom. They match
// the Jacobian columns and the generalised forces (global force and moment about the atom origin).
//
// Two Newton matrices. The default one is the tangent at fixed multipliers: the force elements' own
// derivatives assembled into the block-sparse stiffness matrix, plus the geometric stiffness (the
// constraint reactions Jᵀλ at the multipliers of the last acceleration solve, gravity at the atoms'
// centres and the force elements' wrenches carried with their attachment points) by central differences
// of the atom poses. An element that gives no derivatives of its own (a load that follows construction
// objects or sensors, say) is evaluated again at every one of those differences: its block comes by
// differences with the rest of the geometric stiffness. The other one is the tangent
// of the reduced generalised force, taken by central differences along the null-space directions with
// the mechanism projected back onto its constraints at every difference; it stands in, logged once per
// solve, for a step whose fixed-multiplier matrix is zero or singular but for differencing noise (its
// step does not lower the largest force; that step is taken back). Both converge
// quadratically, so that a mechanism held only by gravity (a pendulum) finds its equilibrium as well as
// one held by springs. Where the projected tangent has no stiffness against the force (a body above the
// floor or the soil it will rest on), the step is that of the mechanism let go from rest, K − μ M with
// the reduced mass matrix M and μ lowered from step to step, until stiffness takes over.
//
// The rest sought is a stable one: a symmetric tangent with directions in which the forces push the
// mechanism away has them turned downhill for the step, so that the iteration does not settle on a top
// or a saddle; where it finds no rest, Newton's own iteration on the tangent is tried from the same pose and
// may find an equilibrium that is not stable (the mechanism's only one). A step turns no body by more than half a
// radian, and the step that meets the force goal is followed by one more on the tangent at the rest when that lowers
// the force. The goal is absolute for loads of a newton or more and shrinks with the loads of a lighter mechanism; a
// Newton step that balances the force within the rounding of the coordinates (a stiff body far out) ends the iteration
// at a rest found as closely as they can say. The goal met where the steps do not close in on a rest (a load that fades
// as the mechanism moves on, its force falling faster than the steps shrink) is no rest. A solve that gives up says
// why, naming the bodies most loaded; a mechanism that a motion given by velocities keeps moving has no rest and is
// refused at once.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <functional>
#include <vector>

#include "solver/linalg/BlockSparseMatrix.h"

class Atom;
class CKernel;
class VDCBase;

class EquilibriumSolver {
public:
    // The kernel is initialised and holds the same atoms (ground excluded) and equation objects. The
    // kernel's level solvers are made of kind solverKind from here on.
    EquilibriumSolver(CKernel& kernel, std::vector<Atom*> atoms);

    // False on a failed projection, a mechanism without freedom (2,141), one that a motion given by velocities
    // keeps moving (said, with the bodies it moves), a reduced system that gives no
    // step or 65 Newton steps without reaching the force goal (both said, with the bodies most loaded); with
    // fixedMultiplierStiffness (the default) also on a force element whose derivatives or forces fail (19,51). The
    // positions reached stay in the atoms.
    bool Solve(std::int32_t& positionCount, std::int32_t& velocityCount);

    // Projections of positions, velocities, and the accelerations and reactions at zero velocity. The
    // acceleration limit of a dynamic run does not apply; accelerations that are not numbers fail it.
    bool SolveKinematics(std::int32_t& positionCount, std::int32_t& velocityCount);
    // Generalised forces (applied, gravity and reactions) in global axes, per atom linear then angular,
    // then the modal forces of a flexible atom.
    void GatherForces(Eigen::VectorXd& Q) const;
    // From the Jacobian at the current poses (its structure built when missing).
    bool ComputeNullSpace();
    // The largest absolute position (velocity) error over the equation objects; false when an object
    // cannot compute its errors.
    bool MaxPositionError(double& out) const;
    bool MaxVelocityError(double& out) const;

    // ---- the block-sparse matrices ----
    // One block row per equation object with selected position equations, one block column per atom
    // (ground excluded) of its velocity-level size.
    void BuildJacobianStructure();
    // The stiffness and damping matrices get a block per atom pair the force elements with derivatives
    // couple and the flexible atoms' diagonal blocks.
    bool BuildForceJacobianStructure();
    // The Jacobian's values at the current poses: per selected equation the atom rows turned to global
    // axes, then the modal row.
    void FillJacobianBlocks();
    // jacobianT := the transpose of the dense Jacobian (n x m).
    void ExpandJacobian();
    // dQ/dq and dQ/dv of the force elements from their own derivatives; with modalStiffness the
    // flexible atoms' modal stiffness and damping are taken off their diagonals. False, with (19,51)
    // naming the element, when an element's derivatives fail: no step is taken on a stiffness that
    // leaves it out.
    bool AssembleForceStiffness(bool modalStiffness);

    std::int32_t newtonSteps = 0;
    // Newton steps of the last Solve taken on the projected tangent in place of a singular one.
    std::int32_t fallbackSteps = 0;
    // The largest generalised force at the start of the iteration and now; both 0 until it starts.
    double initialForce = 0;
    double largestForce = 0;
    std::int32_t rank = 0;
    std::int32_t dof = 0;
    // The goal of the largest generalised force, for a mechanism whose loads reach kUnitLoad (newtons or
    // newton metres); a lighter one is held to the same share of its largest load (LoadScale).
    double forceGoal = 1e-4;
    static constexpr double kUnitLoad = 1.0;
    std::int32_t stepLimit = 64;
    double differenceStep = 1e-6;
    // The Newton matrix: true (the default) the tangent at fixed multipliers, false the projected
    // tangent alone (see the top of this file).
    bool fixedMultiplierStiffness = true;
    // Kind of the multiplier solvers: Eigen's sparse LDLᵀ.
    std::int32_t solverKind = 4;
    // Called at every pose the iteration accepts (a step taken, the rest reached), and when it goes back to its
    // starting pose for a second attempt: the model's own states that follow the mechanism from pose to pose (the
    // continuous angles of its joints) follow it there, as they follow the accepted steps of a run.
    std::function<void()> poseAccepted;
    std::function<void()> startRestored;
    Eigen::MatrixXd nullSpace;
    // The last Newton system: the reduced tangent, the reduced force and the step solving it.
    Eigen::MatrixXd reducedStiffness;
    Eigen::VectorXd reducedForce;
    Eigen::VectorXd step;
    BlockSparseMatrix jacobian;
    BlockSparseMatrix stiffness;
    BlockSparseMatrix damping;
    Eigen::MatrixXd jacobianT;

private:
    struct Pose {
        double p[3];
        double R[9];
        std::vector<double> modes;
    };
    // The equation objects with their Jacobian blocks: per atom block of the object, the matrix block
    // it fills (0 for a ground atom).
    struct JacobianRow {
        VDCBase* object = nullptr;
        std::vector<int> entries;
    };
    void SavePoses(std::vector<Pose>& out) const;
    void RestorePoses(const std::vector<Pose>& poses);
    // p := p − t, R := Rot(a)ᵀ·R per atom, from the entries at its velocity index; the modal
    // coordinates of a flexible atom less the entries after them.
    void ApplyDisplacement(const Eigen::VectorXd& d);
    bool ReducedForce(Eigen::VectorXd& out);
    // The generalised forces at the current poses with the force elements' wrenches and the multipliers
    // of the last acceleration solve kept: reactions Jᵀλ with the Jacobian rows of the current poses,
    // gravity at the atoms' centres, the wrenches moved with their attachment points; the elements
    // without derivatives evaluated anew, false (19,51) when one fails.
    bool GeometricForce(Eigen::VectorXd& Q);
    // dQ/dq at fixed multipliers (force elements assembled, the rest by central differences),
    // reduced onto the null space.
    bool FixedMultiplierStiffness(Eigen::MatrixXd& K);
    // The tangent of the reduced force with the constraints kept, by central differences.
    bool ProjectedStiffness(Eigen::MatrixXd& K);
    // The reduced force and the projected tangent at the current poses, in place of a singular
    // fixed-multiplier matrix; the first of a Solve is logged.
    bool ProjectedStep();
    // step := the solution of the reduced system. When the reduced force has a share that no stiffness
    // opposes, a projected tangent (mayRelax) gives a relaxed step, K − μ M in place of K (relaxed set);
    // the fixed-multiplier one is only refused when it is zero. False when no step can be made.
    bool SolveStep(bool mayRelax, bool& relaxed);
    // The tangent of the reduced force at an equilibrium reached (the iteration's own: at fixed multipliers,
    // or projected); false, with nothing logged, when it cannot be taken.
    bool RestTangent(Eigen::MatrixXd& K);
    // One more Newton step on the tangent K at the rest, kept when it lowers the largest force (Q and
    // largestForce then those of the new state): the step that met the goal may have been shortened.
    void Polish(const Eigen::MatrixXd& K, std::int32_t& positionCount, std::int32_t& velocityCount, Eigen::VectorXd& Q);
    // The tangent the step is solved with: reducedStiffness, or, when it is symmetric (forces with a
    // potential) and has directions in which the forces push the mechanism further away (positive
    // eigenvalues, K being the negative of the potential's Hessian), the same with those eigenvalues
    // turned negative. Newton's step on the tangent itself heads for any equilibrium near, a top or a
    // saddle as readily as a rest; on this one every direction goes downhill, and near a stable rest the
    // two are the same.
    Eigen::MatrixXd DescentTangent() const;
    // The Newton loop from a consistent state whose forces are in Q, until the largest is within the goal: false
    // with gaveUp set (and unopposed_ the kind of reason) where it found no rest, false alone on a failed
    // projection or force.
    bool Iterate(double goal, Eigen::VectorXd& Q, std::int32_t& positionCount, std::int32_t& velocityCount,
                 bool& gaveUp);
    // A Newton step that turns an atom by more than kLargestTurn is shortened to that turn, in its direction:
    // where the stiffness against a moment is nearly zero (a pendulum passing the horizontal) the linear
    // step is many radians, and a rotation vector of several turns lands anywhere.
    void LimitTurn();
    static constexpr double kLargestTurn = 0.5;  // rad
    // The atoms move by −step: whether the forces do negative work along it, so that it climbs against them to an
    // equilibrium that is not stable (a pendulum let go above the horizontal, Newton's step taking it to the top).
    // Never in Newton's own iteration (plainNewton_); a step found climbing is steered (steered_).
    bool StepClimbs() const
    {
        const bool climbs = !plainNewton_ && reducedForce.dot(step) > 0;
        steered_ = steered_ || climbs;
        return climbs;
    }
    // Moves the atoms by nullSpace·step and brings them back onto the constraints, the forces of the new state
    // in Q. A step the projection cannot follow is halved, from the poses before it, until it can (the
    // halved step is left in step); false when even a step of a millionth of it cannot be followed.
    // TakeStep for a step on the projected tangent, halved while an unrelaxed one does not lower the force.
    bool TakeProjectedStep(bool relaxed, std::int32_t& positionCount, std::int32_t& velocityCount, Eigen::VectorXd& Q);
    // The share of the largest force below which its change is rounding.
    static constexpr double kRoundingShare = 1e-9;
    bool TakeStep(std::int32_t& positionCount, std::int32_t& velocityCount, Eigen::VectorXd& Q);
    // Whether the iteration that reached the force goal was not closing in on a rest: Newton's step on the tangent K
    // from the forces Q (directions without stiffness left out, as in the iteration) moves an atom by more than
    // rounding and by as much as the step solved before it (the moves last) or more; or it is shorter, but the largest
    // force on the coordinates that step still moves fell over the last Newton steps (up to kClosingSteps of them,
    // their lengths and the forces before them given) by more than the shrinking of the steps accounts for at a rest
    // whose force grows as the distance to it to a power up to kFlattestRest.
    bool Receding(const Eigen::MatrixXd& K, const Eigen::VectorXd& Q, const Eigen::VectorXd& last,
                  const std::vector<double>& lengths, const std::vector<Eigen::VectorXd>& forcesBefore) const;
    // The share of the largest move of the step left below which a coordinate is taken as at its rest already.
    static constexpr double kMovingShare = 1e-3;
    static constexpr std::size_t kClosingSteps = 3;
    static constexpr double kFlattestRest = 8;
    // Whether the step solves the reduced system on the tangent it was solved with, but for a share of 1e-3.
    bool StepBalances() const;
    // Whether the displacement d moves no atom by more than the rounding of its coordinates.
    bool WithinRounding(const Eigen::VectorXd& d) const;
    // Whether every atom stands still after the velocity projection; else says which bodies a motion given by
    // velocities keeps moving (no pose of such a mechanism is a rest).
    bool AtRest() const;
    // The largest applied, gravity or reaction force or moment on an atom in the current state.
    double LoadScale() const;
    // Says why the iteration gives up, naming the bodies of the atom with the largest load in Q: a load that
    // nothing stiff opposes (unopposed: the relaxed steps did not come to rest, or no step could be made),
    // else the Newton steps that ran out without reaching the force goal.
    void ReportNoRest(const Eigen::VectorXd& Q, bool unopposed) const;
    // Whether the force elements' own derivatives at the current poses give stiffness against the whole of the
    // reduced load Q and a step on it at least halves the largest load (the poses are put back; nothing logged).
    bool ElasticallyOpposed(const Eigen::VectorXd& Q);
    // The atoms' mass matrix reduced onto the null space.
    void ReducedMass(Eigen::MatrixXd& out) const;
    void ZeroMotion();

    CKernel& kernel_;
    std::vector<Atom*> atoms_;
    // Active objects with position- or velocity-level equations; active force elements with
    // derivatives of their own, and those without.
    std::vector<VDCBase*> equations_;
    std::vector<VDCBase*> forceElements_;
    std::vector<VDCBase*> differencedElements_;
    std::vector<JacobianRow> jacobianRows_;
    bool jacobianBuilt_ = false;
    bool forceStructureBuilt_ = false;
    // μ of the last relaxed step; 0 after a Newton step.
    double relaxation_ = 0;
    // Newton's own iteration: the tangent as it is, no step turned downhill (see Solve).
    bool plainNewton_ = false;
    // Why the last Iterate gave up: a load nothing stiff opposes, or steps that ran out.
    bool unopposed_ = false;
    // Whether a step of the solve was turned downhill or relaxed for climbing: only then can Newton's own
    // iteration take another way.
    mutable bool steered_ = false;
    std::int32_t n_ = 0;
};

// True while an equilibrium is being solved. The rest sought has all velocities zero, the model's time included:
// a law of time (a motion driven by time) holds its value at the current time and has no rate, so that the
// velocity projection leaves the mechanism at rest.
bool ModelTimeAtRest();

// True while the rest an equilibrium reached is held against the laws that hold one only within a limit (a friction
// contact within its static friction): only then does such a law refuse a rest past its limit.
bool ModelRestBeingChecked();

// The number of the latest check of a rest reached (each check takes the next), and whether the rest the check of
// that number looked at was kept: it was found held and no check was made since. A law that held its part of a rest
// keeps it only so: one other law refusing the rest fails the equilibrium, and the bodies are put back.
std::uint64_t ModelRestCheck();
bool ModelRestKept(std::uint64_t check);

// Marks the check of a rest reached for its lifetime (see ModelRestBeingChecked).
class RestCheckScope {
public:
    RestCheckScope();
    ~RestCheckScope();
    RestCheckScope(const RestCheckScope&) = delete;
    RestCheckScope& operator=(const RestCheckScope&) = delete;

    // Every law held the rest: it is kept.
    void Kept();

private:
    bool was_;
    std::uint64_t check_;
};
