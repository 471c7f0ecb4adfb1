// AtomFlex: the atom of one flexible body. Its motion is the rigid motion of a body frame plus a small
// elastic deformation of n modal coordinates q; the displacement and small rotation of every interface
// node are Σ q_i times the node's mode shape. Its parts are the interface nodes, to which joints and
// force elements attach as to ordinary bodies. The modal inertia (FlexInertia) and the factorised
// coupled mass matrix (FlexMassFactor) are records it owns; the modal data is the body's.
//
// Frozen, the atom behaves as a rigid body with the flexible body's mass properties: no modes in its
// state block or matrix blocks, and no modal force, load, stiffness or damping.
#pragma once

#include <cstdint>
#include <vector>

#include "base/DoubleArray.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlexData.h"
#include "solver/atoms/FlexInertia.h"

class AtomFlex : public Atom {
public:
    AtomFlex();

    int ModeCount() const override;
    // False, without a message, when the body's mass is below the minimum.
    bool PrepareRun(double minimumMass) override;
    void SaveReference() override;
    // The rigid measure, or the largest change of an elastic node rotation since the reference.
    double ChangeSinceReference() override;
    void SaveStepPose() override;
    const double* NodeModeShapes() const override { return nodeModeShapes; }
    bool SetState(const double* state) override;
    void GetState(double* state) const override;
    void GetStateDerivative(double* derivative) const override;
    // The frame (velocities) with the modal coordinates (rates) as they are.
    void SetFrame(const CoordinateFrame& frame) override { SetFrameAndModes(frame, nullptr); }
    void SetVelocities(const Vector3& v, const Vector3& omega) override { SetVelocitiesAndModes(v, omega, nullptr); }
    // Null modes (rates) keep the current ones.
    void SetFrameAndModes(const CoordinateFrame& frame, const double* modes) override;
    void SetVelocitiesAndModes(const Vector3& v, const Vector3& omega, const double* rates) override;
    void SetAccelerationsAndModes(const Vector3& a, const Vector3& alpha, const double* acc) override;
    bool UpdateMassProperties() override;
    void SolveAccelerationsAndModes(const Wrench& wrench, const double* modalForces, VectorPair& out,
                                    double* modalAccelerations) const override;
    void ClearConstraintAccelerations() override;
    void GatherForces() override;
    void ComputeInertialForces() override;
    void UpdateMassCentre() override;
    void ComputeGravityForces() override;
    void GatherReactionForces() override;
    void SumForces() override;
    void SumForcesAndSolve() override;
    bool CommitAccelerations(double limit) override;
    double AccelerationResidual(double absTol, double relTol, const double* derivative, double* out) const override;
    void MultiplyByMass(const double* in, double* out) const override;
    // The coupled mass matrix with its rigid rows and columns in global axes, like every other block.
    void WriteMassBlock(int block, BlockSparseMatrix& matrix) const override;
    void WrenchTransferMatrix(const VDCBodyBlock& block, DenseMatrix& m) const override;
    void PointVelocityJacobian(const VDCBodyBlock& block, DenseMatrix& m) const override;
    void PartVelocityJacobian(const Part& part, DenseMatrix& m) const override;

    // Places the body, clears its motion and sizes every modal vector; empties the load list.
    void SetInitialFrame(const CoordinateFrame& frame);
    void ResetMotion();
    // Node j's elastic displacement (origin) and rotation (axes) in atom axes.
    CoordinateFrame NodeDeformation(int node) const;
    // Node j's elastic velocity: three translation rates, three rotation rates.
    void NodeModalVelocity(int node, double out[6]) const;
    Vector3 CurrentMassCentre() const;
    double KineticEnergy() const;
    // Σ D_ii q̇_i² and Σ K_ii q_i² (no factor one half); 0 when frozen.
    double ModalDampingSum() const;
    double ModalStiffnessSum() const;
    // Subtract K_ii, respectively D_ii, from the modal diagonal of the atom's block.
    void SubtractModalStiffness(int block, BlockSparseMatrix& matrix) const;
    void SubtractModalDamping(int block, BlockSparseMatrix& matrix) const;
    void OutputNodePositions();
    void OutputNodeVelocities();
    void OutputNodeAccelerations();
    // Loads register while the model is fixed.
    void AddLoad(AtomFlexLoad* load) { loads.push_back(load); }

    FlexInertia modalBody;
    FlexMassFactor coupledSolver{modalBody};
    const AtomFlexData* modalData = nullptr;
    AtomFlexMesh* outputMesh = nullptr;
    std::vector<AtomFlexLoad*> loads;
    // Six values per mode and interface node, mode after mode: (i, j) at i · parts + j.
    const double* nodeModeShapes = nullptr;
    DoubleArray q, qDot, qDDot;
    DoubleArray modalInertialForces;
    DoubleArray stiffnessForces;
    DoubleArray dampingForces;
    DoubleArray appliedModalForces;
    DoubleArray modalReactions;
    DoubleArray modalGravityForces;
    DoubleArray totalModalForce;
    DoubleArray freeModalAccelerations;
    DoubleArray constraintModalAccelerations;
    DoubleArray constraintModalAccumulator;
    DoubleArray referenceQ;
    DoubleArray stepQ;
    std::uint32_t stiffnessBlockIndex = 0;
    std::uint32_t dampingBlockIndex = 0;
    std::uint8_t frozen = 0;

private:
    // Mode i's six-value shape at interface node j.
    const double* Shape(int mode, int node) const;
    // Modal forces of the blocks' wrenches, gathered at the interface nodes, added to out.
    template <typename Select>
    void AddNodeModalForces(DoubleArray& out, Select select) const;
    void FillModalJacobianColumns(int node, DenseMatrix& m) const;
    // R (X_j + u_j): output node j's deformed place relative to the atom origin, in global axes.
    Vector3 OutputNodeOffset(unsigned node) const;
    // Writes value(j) at element 3j of out for every listed node of the body.
    template <typename Value>
    void FillOutputNodes(const std::vector<unsigned>& nodes, std::vector<double>& out, Value value) const;
    int ModalStateOffset() const { return stateIndex + 3 + OrientationParameterCount() + 6; }
};
