// FrequencyModel: the linear model of a prepared mechanism about its current state, for the normal
// modes and the harmonic response. It assembles the mass matrix of the atoms, the stiffness and
// damping as the negated force derivatives of the objects in penalty form plus the geometric stiffness
// of gravity and of the constraint reactions, and the Jacobian of the position-level constraints; it
// reduces them to an orthonormal basis of the constraints' null space and solves the eigenproblems or
// the harmonic systems there. Coordinates: per atom, in atom order, six velocity-level entries (linear,
// angular, global axes) and its modal coordinates.
#pragma once

#include <Eigen/Dense>
#include <complex>
#include <cstdint>
#include <vector>

#include "base/CalcSettings.h"
#include "base/DoubleArray.h"
#include "solver/linalg/BlockSparseMatrix.h"

class Atom;
class AtomRigid;
class CKernel;
class Part;
class VDCBase;
struct InertialTerm;

// One atom's share of one mode or response: translation and rotation in the atom's axes and the modal
// coordinates (empty for a rigid atom).
struct ModeShapeRecord {
    double translation[3] = {0, 0, 0};
    double rotation[3] = {0, 0, 0};
    DoubleArray modes;
};

class FrequencyModel {
public:
    explicit FrequencyModel(const CalcSettings& settings);
    ~FrequencyModel();
    FrequencyModel(const FrequencyModel&) = delete;
    FrequencyModel& operator=(const FrequencyModel&) = delete;

    // Keeps a copy; active objects with position-level equations are constraints, active objects in
    // penalty form are forces (an object may be both).
    void SetEquationObjects(const std::vector<VDCBase*>& objects);
    // Prepares every atom and numbers the coordinates; false when an atom refuses (it reports why).
    bool PrepareAtoms();

    bool NaturalModesUndamped();
    // Each shape is the displacement part of a unit state eigenvector, turned so that its component of largest
    // magnitude is real and positive: a mode without damping in it is real, as in the undamped analysis.
    bool NaturalModesDamped();
    // Excitation frequencies in rad/s; the response to the current generalised forces.
    bool ForcedResponseUndamped(const std::vector<double>& omegas);
    bool ForcedResponseDamped(const std::vector<double>& omegas);

    // Circular frequency (rad/s), frequency (Hz), undamped natural frequency (Hz) and damping ratio of
    // every entry above 1e-8 rad/s, and its shape records (mode-major, atoms in order, atom axes).
    // False with (37,108) when no entry is kept.
    bool ExtractResults(std::vector<double>& omega, std::vector<double>& f, std::vector<double>& fn,
                        std::vector<double>& zeta, std::vector<ModeShapeRecord>& real,
                        std::vector<ModeShapeRecord>& imaginary);

    double minimumAtomMass = 1e-9;
    std::vector<Part*> parts;
    std::vector<Atom*> atoms;
    AtomRigid* groundAtom = nullptr;
    // The mechanism solver over the same atoms and objects (constraints in constraint form), used to
    // find the reactions of the displaced positions for the geometric stiffness; without it the
    // stiffness is that of the force objects alone.
    CKernel* kernel = nullptr;
    // Central-difference step of the geometric stiffness.
    double differenceStep = 1e-6;

    // ---- the linear model, readable after a computation ----
    std::int32_t n = 0;
    std::int32_t rank = 0;
    std::int32_t reducedDimension = 0;
    Eigen::MatrixXd nullSpace;
    Eigen::MatrixXd reducedStiffness, reducedDamping, reducedMass;
    Eigen::MatrixXd stateMatrix;
    Eigen::VectorXd generalisedForces, reducedForces;
    // ω per mode or excitation (rad/s), σ per mode (1/s), and n shape values per entry, entry-major.
    std::vector<double> frequencies, decayRates, realShapes, imaginaryShapes;

private:
    bool Assemble();
    bool BuildMatrixStructure();
    void DenseConstraintJacobian();
    bool ComputeNullSpace();
    bool ReduceMatrices(bool damping);
    // Adds the stiffness of gravity and of the reactions, the constraints kept, to the reduced stiffness.
    bool AddGeometricStiffness();
    // Adds the terms of the null space turning as the mechanism moves and accelerates.
    bool AddMotionTerms(bool damping, const std::vector<InertialTerm>& inertial);
    // Tᵀ·(∂Q/∂θ)·T (ℓ x ℓ) of the velocity-dependent forces through the velocities of the points they act on: a
    // turning atom carries its points' velocities round with its pose (zero where nothing turns).
    Eigen::MatrixXd ReducedCarriedVelocityDerivatives() const;
    // The atom's diagonal block of the mass matrix (6 + its mode count square, global axes).
    Eigen::MatrixXd MassBlock(const Atom& atom) const;
    // Adds the stiffness of the force elements' forces turning with the levers they act on (whole when damped).
    bool AddLeverStiffness(bool damping);
    bool BuildStateMatrix();
    bool GeneralisedForces();
    bool PrepareReducedModel(bool damping);
    bool ForcedResponse(const std::vector<double>& omegas, bool damped);

    std::vector<VDCBase*> equationObjects_;
    std::vector<VDCBase*> constraints_;
    std::vector<VDCBase*> forces_;
    BlockSparseMatrix positionDerivatives_, velocityDerivatives_, mass_;
    Eigen::MatrixXd jacobianT_;
    // The columns of Gᵀ that its factorisation found independent, in pivot order (as many as the rank).
    std::vector<Eigen::Index> independentColumns_;
};
