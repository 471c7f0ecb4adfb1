// Atom: a group of bodies that the solver integrates as one, with one block of the state vector, one
// diagonal block of the system matrices, the mass of its bodies and the wrenches acting on it. The
// run driver, the mechanism solver and the integrator drive it through the virtual operations below;
// the rigid and flexible atoms fill them in.
//
// State block from the state index: position (3), quaternion w, x, y, z (4; absent without orientation
// parameters), velocity (3), angular velocity (3), then modal coordinates and velocities (n each).
// Velocity-level block from the velocity index: linear, angular (global), then n modal quantities.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Vector3.h"
#include "solver/atoms/SpatialInertia.h"
#include "solver/core/Wrench.h"

class Part;
class BlockSparseMatrix;
class DenseMatrix;
struct VDCBodyBlock;

// [E, 0; r̃, E] (transfer: a wrench at r to the atom origin) or [E, −r̃; 0, E] (the velocity of the point
// at r from the atom's), with the block kinds set.
void ShiftMatrix(const Vector3& r, bool transfer, DenseMatrix& m);

class Atom {
public:
    enum Kind : std::uint32_t { Rigid = 0, Flexible = 1 };

    Atom() = default;
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;
    // Frees the parts array, never the parts.
    virtual ~Atom() = default;

    virtual int ModeCount() const { return 0; }
    virtual bool PrepareRun(double /*minimumMass*/) { return false; }
    virtual void SaveReference();
    // The larger of the relative inertia change and the largest change of an orientation entry.
    virtual double ChangeSinceReference();
    // The move of the atom's origin since the reference.
    Vector3 TranslationSinceReference() const { return position - referencePose.origin; }
    virtual void SaveStepPose();
    // The larger of the rotation chord since the step pose and the position changes.
    virtual double MotionSinceStepPose();
    // Mode shapes at the nodes, six values per mode and node, mode-major; none for a rigid atom.
    virtual const double* NodeModeShapes() const { return nullptr; }
    // Reads the atom's block of the state vector. False (with what was read so far kept) for a
    // position outside [-1e100, 1e100] or not finite, and for a quaternion whose length is zero or not
    // finite.
    virtual bool SetState(const double* state);
    virtual void GetState(double* state) const;
    virtual void GetStateDerivative(double* derivative) const;
    virtual void SetFrame(const CoordinateFrame& /*frame*/) {}
    // SetFrame, then the velocities of the parts and blocks at the new frame from the atom's own, which stay: what
    // SetFrame(frame) followed by SetVelocities(velocity, angularVelocity) leaves.
    virtual void SetFrameKeepingVelocities(const CoordinateFrame& frame)
    {
        SetFrame(frame);
        SetVelocities(velocity, angularVelocity);
    }
    virtual void SetFrameAndModes(const CoordinateFrame& /*frame*/, const double* /*modes*/) {}
    virtual void SetVelocities(const Vector3& /*v*/, const Vector3& /*omega*/) {}
    // SetVelocities while the atom stands where the last SetFrameKeepingVelocities placed it (nothing has moved
    // it or its parts since): the same values, which an atom may take from what that placing kept.
    virtual void SetVelocitiesAtPlacedFrames(const Vector3& v, const Vector3& omega) { SetVelocities(v, omega); }
    virtual void SetVelocitiesAndModes(const Vector3& /*v*/, const Vector3& /*omega*/, const double* /*rates*/) {}
    virtual void SetAccelerations(const Vector3& /*a*/, const Vector3& /*alpha*/) {}
    virtual void SetAccelerationsAndModes(const Vector3& /*a*/, const Vector3& /*alpha*/, const double* /*acc*/) {}
    virtual bool UpdateMassProperties() { return false; }
    // Local wrench in, local accelerations out.
    virtual void SolveAccelerations(const Wrench& /*wrench*/, VectorPair& /*out*/) const {}
    virtual void SolveAccelerationsAndModes(const Wrench& /*wrench*/, const double* /*modalForces*/,
                                            VectorPair& /*out*/, double* /*modalAccelerations*/) const
    {
    }
    virtual void ClearConstraintAccelerations();
    // Applied wrench about the atom origin in atom axes, from the blocks of the parts.
    virtual void GatherForces();
    virtual void ComputeInertialForces() {}
    virtual void UpdateMassCentre() {}
    virtual void ComputeGravityForces();
    virtual void GatherReactionForces();
    virtual void SumForces() {}
    virtual void SumForcesAndSolve() {}
    virtual bool CommitAccelerations(double /*limit*/) { return false; }
    virtual double AccelerationResidual(double /*absTol*/, double /*relTol*/, const double* /*derivative*/,
                                        double* /*out*/) const
    {
        return 0;
    }
    // AccelerationResidual for two absolute tolerances at once, the residual written once: the largest weighted
    // error for absTolA and for absTolB, each as AccelerationResidual gives it.
    virtual void AccelerationResiduals(double absTolA, double absTolB, double relTol, const double* derivative,
                                       double* out, double& errorA, double& errorB) const
    {
        errorA = AccelerationResidual(absTolA, relTol, derivative, out);
        errorB = AccelerationResidual(absTolB, relTol, derivative, out);
    }
    virtual void MultiplyByMass(const double* /*in*/, double* /*out*/) const {}
    // Writes the mass matrix (global axes, about the atom origin) into the atom's diagonal block.
    virtual void WriteMassBlock(int /*block*/, BlockSparseMatrix& /*matrix*/) const {}
    virtual void WrenchTransferMatrix(const VDCBodyBlock& /*block*/, DenseMatrix& /*m*/) const {}
    virtual void PointVelocityJacobian(const VDCBodyBlock& /*block*/, DenseMatrix& /*m*/) const {}
    virtual void PartVelocityJacobian(const Part& /*part*/, DenseMatrix& /*m*/) const {}

    int OrientationParameterCount() const { return noOrientationParameters ? 0 : 4; }
    // Position and axes := frame; the quaternion follows, keeping the sign of the previous one (q and −q are
    // the same orientation), so that it stays continuous in time.
    void PlaceFrame(const CoordinateFrame& frame);
    // The rigid part of AccelerationResidual: the six accelerations against the derivative at the velocity
    // entries of the state, written at the velocity index; the largest weighted error.
    double RigidAccelerationResidual(double absTol, double relTol, const double* derivative, double* out) const;
    // The same for two absolute tolerances in one pass (see AccelerationResiduals).
    void RigidAccelerationResiduals(double absTolA, double absTolB, double relTol, const double* derivative,
                                    double* out, double& errorA, double& errorB) const;
    // The pass of both: the residual written once, the largest weighted error for each absolute tolerance.
    template <std::size_t N>
    void RigidAccelerationErrors(const double (&absTols)[N], double relTol, const double* derivative, double* out,
                                 double (&errors)[N]) const;
    // 9 + 4 + 2n state elements (9 + 2n without orientation parameters).
    int StateSize() const { return 9 + OrientationParameterCount() + 2 * ModeCount(); }
    int VelocitySize() const { return 6 + ModeCount(); }
    // Appends a body; the parts array grows by doubling.
    void AddPart(Part* part);
    CoordinateFrame Frame() const { return {position, orientation}; }

    std::uint32_t kind = Rigid;
    std::int32_t atomIndex = -1;
    std::uint8_t ground = 0;
    std::vector<Part*> parts;
    Vector3 massCentre;
    double mass = 0;
    Vector3 gravityAcceleration;
    Vector3 gravityForce;
    Wrench inertialWrench;
    Wrench appliedWrench;
    Wrench gravityWrench;
    // The constraint reactions on the atom, summed by the acceleration solve where its kernel gathers them
    // (CKernel::gatherAtomReactions: not in a dynamic run).
    Wrench reactionWrench;
    Wrench totalWrench;
    VectorPair freeAcceleration;
    VectorPair constraintAcceleration;
    std::uint32_t noOrientationParameters = 0;
    std::array<double, 4> quaternionBuffer{};
    std::int32_t stateIndex = 0;
    std::int32_t velocityIndex = 0;
    std::uint32_t blockIndex = 0;
    SpatialInertia inertia;
    Vector3 position;
    Matrix3 orientation = Matrix3::identity();
    Quaternion quaternion;
    Vector3 velocity;
    Vector3 angularVelocity;
    Vector3 acceleration;
    Vector3 angularAcceleration;
    VectorPair constraintAccumulator;
    SpatialInertia referenceInertia;
    CoordinateFrame referencePose;
    double referenceChange = 0;
    CoordinateFrame stepPose;
    double stepMotion = 0;
};
