// AtomRigid: the atom of one rigid body or of several bodies joined rigidly. It places its frame (at
// the common centre of mass on the principal axes when the mass is constant, on the leading body
// otherwise), combines the bodies' masses and the masses carried by attached elements, checks them
// against the minimum mass, starts from the bodies' common momentum, and supplies the matrices that
// couple it with the equation objects. The ground group is a rigid atom too, only placed, never run.
#pragma once

#include <cstdint>

#include "solver/atoms/Atom.h"

class AtomRigid : public Atom {
public:
    AtomRigid();

    // Composes the mass (reporting (2,94)/(2,95) when it is below the minimum), places the frame and
    // derives the start velocity from the bodies' momenta.
    bool PrepareRun(double minimumMass) override;
    bool SetState(const double* state) override;
    void SetFrame(const CoordinateFrame& frame) override;
    // The frames and velocities in one pass over the parts (Part::UpdateGlobalFrameAndVelocities).
    void SetFrameKeepingVelocities(const CoordinateFrame& frame) override;
    void SetVelocities(const Vector3& v, const Vector3& omega) override;
    // The parts' velocities from the levers SetFrameKeepingVelocities kept (Part::UpdateVelocitiesAtPlacedFrames).
    void SetVelocitiesAtPlacedFrames(const Vector3& v, const Vector3& omega) override;
    // final: the commit and the run call it on every evaluation, directly.
    void SetAccelerations(const Vector3& a, const Vector3& alpha) override final;
    bool UpdateMassProperties() override;
    // With a constant mass the inertia stays as the run's preparation composed it: once the reference has
    // taken it, only the pose is saved and compared (the inertia's change is zero).
    void SaveReference() override;
    double ChangeSinceReference() override;
    void SolveAccelerations(const Wrench& wrench, VectorPair& out) const override final;
    void ComputeInertialForces() override;
    void UpdateMassCentre() override;
    void SumForces() override final;
    void SumForcesAndSolve() override;
    bool CommitAccelerations(double limit) override;
    double AccelerationResidual(double absTol, double relTol, const double* derivative, double* out) const override;
    void AccelerationResiduals(double absTolA, double absTolB, double relTol, const double* derivative, double* out,
                               double& errorA, double& errorB) const override;
    void MultiplyByMass(const double* in, double* out) const override;
    void WriteMassBlock(int block, BlockSparseMatrix& matrix) const override;
    void WrenchTransferMatrix(const VDCBodyBlock& block, DenseMatrix& m) const override;
    void PointVelocityJacobian(const VDCBodyBlock& block, DenseMatrix& m) const override;
    void PartVelocityJacobian(const Part& part, DenseMatrix& m) const override;

    // Places the ground atom at its leading body with zero motion.
    void PlaceGround();

    std::uint8_t constantMass = 1;
    std::uint8_t bodiesMassVaries = 0;
    std::uint8_t hasAttachedMasses = 0;
    SpatialInertia bodiesInertia;
    SpatialInertia attachedInertia;

private:
    // The reference holds the inertia of a constant mass (taken by SaveReference, dropped by PrepareRun), and
    // whether the mass is updated by this class's own UpdateMassProperties (not a derived class's), which leaves
    // a constant mass as it is (taken by PrepareRun).
    bool referenceHoldsInertia_ = false;
    bool ownMassUpdate_ = false;
    bool ComposeConstantMass(double minimumMass);
    bool ComposeVariableMass(double minimumMass);
    // Variable-mass form: the leading body about the atom origin, the further ones through their
    // frames in the atom.
    void RebuildBodiesInertia();
    bool ReportBelowMinimum(int check) const;
};
