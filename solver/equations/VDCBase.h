// VDCBase: the one interface through which everything that couples bodies talks to the solver: joints,
// prescribed motions, constraint conditions, force elements and loads. An object attaches to a fixed
// number of bodies, one VDCBodyBlock per body, and owns a number of scalar equations. Thirteen virtual
// operations let each model class fill its rows, errors, acceleration terms and forces; the
// non-virtual ones turn per-body values into per-atom values for the mechanism solver.
//
// Joints and the like are recipes of the elementary equations (ElementaryEquations.cpp): each writes
// one or three consecutive equations - their Jacobian rows for both blocks, position and velocity
// errors and acceleration terms - from the blocks' current state, which the solver brings up to date
// first. Rows are six numbers, translation then rotation; the global row is taken at the attachment
// point in global axes, the atom row in atom axes about the atom origin.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/DoubleArray.h"
#include "base/Vector3.h"
#include "solver/atoms/SpatialInertia.h"
#include "solver/core/Wrench.h"
#include "solver/linalg/DenseMatrix.h"
#include "solver/equations/ForceCouplingPattern.h"
#include "solver/equations/LazyVector.h"
#include "solver/equations/VDCFlags.h"

class Atom;
class BlockSparseMatrix;
class Part;
class VDCBase;
// An integrated sensor the forces depend on; the sensors themselves live above the solver.
struct IntegratedSensorRef;

// A mass an object carries at one of its attachments. Few objects carry one: a block makes it on
// first need (VDCBodyBlock::AttachMass).
struct VDCBlockMass {
    Vector3 position;
    Matrix3 axes = Matrix3::identity();
    std::uint32_t kind = 0;  // 0 none, 1 point mass
    std::array<double, 36> data{};
    SpatialInertia inertia;
};

// The force derivatives of one block (ForceJacobian.cpp), sized by PrepareForceJacobian. Only the
// implicit methods and the linearisation take them: a block makes them on first need
// (VDCBodyBlock::Derivatives), so that an object of a model that is only read or run explicitly holds none.
struct VDCBlockDerivatives {
    // Per attached body j of the object: this block's wrench against the pose (point translation,
    // then frame rotation, global) and against the velocities of attachment j; 6x6 each.
    std::vector<DenseMatrix> positionDerivatives;
    std::vector<DenseMatrix> velocityDerivatives;
    // Per pose part and per velocity part of the object, 6x6 each.
    std::vector<DenseMatrix> posePartDerivatives;
    std::vector<DenseMatrix> velocityPartDerivatives;
    // Per integrated sensor, 6x1; made by the strict preparation only and never filled.
    std::vector<DenseMatrix> sensorDerivatives;
    // This block's contributions to dQ/dq and dQ/dv in atom coordinates, in registration order, and
    // the matrix blocks they are added to.
    std::vector<DenseMatrix> assembledPositionBlocks;
    std::vector<std::int32_t> positionEntries;
    std::vector<DenseMatrix> assembledVelocityBlocks;
    std::vector<std::int32_t> velocityEntries;
    // The applied wrench before a numerical step, against which the step's difference is taken.
    Wrench savedAppliedWrench;
};

// What a block keeps for the solver: the attachment frame in its atom's frame, the atom rows after
// merging the blocks that share the atom, the inverse-mass rows and the block's two terms. They are sized when the
// object joins a solve (BindAtoms) or is first evaluated; a block of a model that is only read makes none.
struct VDCBlockSolverRows {
    // The four arrays of doubles first, side by side with the attachment frame's origin: the solver's passes
    // find them all in one line. Its kernel places their values in a store of its own, in the order its
    // passes read them (LazyVector<double>::Place; the object keeps the store).
    LazyVector<double> atomRows;
    LazyVector<double> inverseMassRows;
    LazyVector<double> velocityProductTerms;
    LazyVector<double> freeAccelerationTerms;
    // Attachment frame in the atom frame, written by the atom.
    CoordinateFrame atomFrame;
    std::vector<DoubleArray> atomModalRows;
    std::vector<DoubleArray> inverseMassModalRows;
    std::uint32_t constraintMatrixEntry = 0;
};

// The wrenches of a block that only a run writes: the constraint reaction (ComputeReactions) and the
// second applied wrench of the elements that apply two.
struct VDCBlockWrenches {
    Wrench reaction;
    Wrench secondApplied;
};

// Where a block's attachment is and how it moves, and the wrench applied there: what the solver and
// the force elements write. A block makes it on first write (VDCBodyBlock::Motion); until then it reads
// as an attachment at rest with no wrench, its global frame the attachment frame in its part (a block
// bound to a body at rest: its part stands in the global frame).
struct VDCBlockMotion {
    CoordinateFrame globalFrame;
    Vector3 globalVelocity;
    Vector3 angularVelocity;
    Wrench appliedWrench;
    // The part's global axes times the block's origin in the part, as Part::UpdateGlobalFrameAndVelocities last
    // formed it (the lever of the block's velocity about the part's origin).
    Vector3 lever;
};

// One attachment of an object to a body. A block holds what every object needs at once (frames,
// velocities, wrenches); its rows are sized by the object (Init: the Jacobian rows) and by the solver
// (the atom rows and terms of Rows(), when the object joins a solve), so that an object of a model that
// is only read holds no solver storage beyond its Jacobian rows.
struct VDCBodyBlock {
    enum Sharing : std::int8_t { OnlyBlock = 0, FirstOfShared = 1, Merged = 2 };

    // Point velocity := v + ω × (A·p); angular velocity := ω (A the part's global axes).
    void SetVelocities(const Vector3& v, const Vector3& omega);
    const Vector3& globalPoint() const { return globalFrame().origin; }
    double* GlobalRow(int e) { return &globalJacobian[static_cast<std::size_t>(6 * e)]; }
    double* AtomRow(int e) { return &atomJacobian[static_cast<std::size_t>(6 * e)]; }

    Part* part = nullptr;
    VDCBase* owner = nullptr;
    std::int32_t equationCount = 0;
    std::int32_t modeCount = 0;
    std::int32_t mergedInto = -1;
    // The one-byte fields side by side ahead of the frame: a joint's two blocks then take 320 bytes.
    std::int8_t atomSharing = OnlyBlock;
    std::uint8_t carriesMass = 0;
    std::uint8_t translationDependence = 1;
    std::uint8_t rotationDependence = 1;
    CoordinateFrame frameInPart;
    // The motion and the applied wrench, made on first call; a run makes them while it is set up (the
    // solver rows), so that its threads only write to them.
    VDCBlockMotion& Motion() { return Extras().motion; }
    bool HasMotion() const { return extras_ != nullptr; }
    const CoordinateFrame& globalFrame() const { return extras_ ? extras_->motion.globalFrame : frameInPart; }
    const Vector3& globalVelocity() const { return State().globalVelocity; }
    const Vector3& angularVelocity() const { return State().angularVelocity; }
    const Wrench& appliedWrench() const { return State().appliedWrench; }
    // The carried mass, made on first call (carriesMass set); Mass(): null when none was made.
    VDCBlockMass& AttachMass();
    const VDCBlockMass* Mass() const { return extras_ ? extras_->mass.get() : nullptr; }
    // n rows of six: at the attachment point in global axes (the point rows).
    LazyVector<double> globalJacobian;
    // The same rows in atom axes about the atom origin (the atom-origin rows).
    LazyVector<double> atomJacobian;
    LazyVector<DoubleArray> modalRows;
    // The solver's rows of the block, made on first call; the const form answers empty rows when none
    // were made.
    VDCBlockSolverRows& Rows()
    {
        // The solver reads the rows many times in every evaluation: once made they are one test away.
        if (extras_ && extras_->rows) [[likely]]
            return *extras_->rows;
        return MakeRows();
    }
    const VDCBlockSolverRows& Rows() const { return HasRows() ? *extras_->rows : NoRows(); }
    bool HasRows() const { return extras_ && extras_->rows; }

    // The reaction wrench and the second applied wrench, made on first call; the const form answers zero
    // wrenches when none were made. ClearHeldWrenches zeroes them without making them.
    VDCBlockWrenches& Wrenches()
    {
        if (extras_ && extras_->wrenches) [[likely]]
            return *extras_->wrenches;
        return MakeWrenches();
    }
    const VDCBlockWrenches& Wrenches() const
    {
        return extras_ && extras_->wrenches ? *extras_->wrenches : NoWrenches();
    }
    void ClearHeldWrenches()
    {
        if (extras_ && extras_->wrenches)
            *extras_->wrenches = {};
    }

    // The force derivatives, made on first call; the const form answers empty ones when none were made.
    VDCBlockDerivatives& Derivatives()
    {
        auto& derivatives = Extras().derivatives;
        if (!derivatives)
            derivatives = std::make_unique<VDCBlockDerivatives>();
        return *derivatives;
    }
    const VDCBlockDerivatives& Derivatives() const
    {
        return extras_ && extras_->derivatives ? *extras_->derivatives : NoDerivatives();
    }

private:
    // What a block makes on need, held behind one pointer: a block of a model that is only read has
    // none of it.
    // The solver's rows and wrenches first, in the line of the global frame's origin.
    struct HeldExtras {
        std::unique_ptr<VDCBlockSolverRows> rows;
        std::unique_ptr<VDCBlockWrenches> wrenches;
        std::unique_ptr<VDCBlockMass> mass;
        std::unique_ptr<VDCBlockDerivatives> derivatives;
        VDCBlockMotion motion;
    };
    HeldExtras& Extras()
    {
        if (extras_) [[likely]]
            return *extras_;
        return MakeExtras();
    }
    // Make the extras (their global frame the one read so far), the rows and the wrenches: out of line, as
    // they run once a block.
    HeldExtras& MakeExtras();
    VDCBlockSolverRows& MakeRows();
    VDCBlockWrenches& MakeWrenches();

    const VDCBlockMotion& State() const { return extras_ ? extras_->motion : kRest; }
    // A block at rest, constant-initialised: the accessors above read it without a call.
    static constexpr VDCBlockMotion kRest{{{}, Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}}, {}, {}, {}, {}};
    static const VDCBlockDerivatives& NoDerivatives();
    static const VDCBlockSolverRows& NoRows();
    static const VDCBlockWrenches& NoWrenches();
    std::unique_ptr<HeldExtras> extras_;
};
static_assert(sizeof(VDCBodyBlock) <= 160, "a block of a model that is only read stays small");

class VDCBase {
public:
    VDCBase() = default;
    VDCBase(const VDCBase&) = delete;
    VDCBase& operator=(const VDCBase&) = delete;
    virtual ~VDCBase() = default;

    // ---- what each model class fills in (the base refuses) ----
    virtual bool ComputeJacobian() { return false; }
    virtual bool ComputePositionErrors() { return false; }
    virtual bool ComputeVelocityErrors() { return false; }
    virtual bool ComputeAccelerationTerms() { return false; }
    virtual bool ComputeForces() { return false; }
    virtual void Notify(std::uint32_t /*flag*/) {}
    virtual void ObjectName(std::string& /*out*/) const {}
    virtual void IntegratedSensorName(int /*index*/, std::string& /*out*/) const {}
    virtual bool SupportsImplicit() const { return false; }
    // Whether the equation takes the step the integrator last made: an implicit corrector iterating on the next
    // step cannot follow it, and the implicit set-up refuses such a constraint object (CheckImplicitSupport).
    virtual bool TakesLastStep() const { return false; }
    virtual bool DeclareForceDependencies() { return false; }
    virtual bool ComputeForceJacobianAnalytic() { return false; }
    // The parts whose poses move what the forces read besides the attachments (construction objects the
    // object follows instead of its attachment frames): differenced derivatives perturb them too.
    virtual void DifferencedPoseParts(std::vector<Part*>& /*parts*/) const {}
    // The parts whose poses and velocities move the sensors the forces read (a characteristic over sensors):
    // differenced derivatives perturb their poses and their velocities, so that the stiffness and the damping
    // given through sensors enter them.
    virtual void DifferencedSensorParts(std::vector<Part*>& /*parts*/) const {}
    virtual void UseConstraintForm() {}
    virtual void UsePenaltyForm() {}

    // ---- sizing and binding ----
    // Sizes every per-equation and per-block array; the flag word and the dependence fields survive.
    // Parts must record the new blocks afterwards.
    void Init(int bodyCount, int equationCount);
    // Init without the per-equation arrays and the blocks' Jacobian rows: they are made, zero, when the
    // object is first evaluated or joins a solve (SizeEquationStorage), so that an object of a model
    // that is only read holds none.
    void InitDeferred(int bodyCount, int equationCount);
    // The per-equation arrays and the blocks' Jacobian rows, zero, where they are not of the object's
    // size yet (SizeSolverRows calls it).
    void SizeEquationStorage()
    {
        // Asked by every evaluation: once sized, one test.
        if (!equationStorageSized_) [[unlikely]]
            MakeEquationStorage();
    }
    // Global attachment frames from the parts' current poses.
    void UpdateAttachmentPoints();
    void ResetAtomBinding();
    // Also sizes the solver's rows of every block (SizeSolverRows).
    void BindAtoms();
    // The atom rows, inverse-mass rows, per-block terms and held wrenches of every block, zero, where they
    // are not of the object's size yet (the evaluations below call it themselves).
    void SizeSolverRows()
    {
        if (!solverRowsSized_) [[unlikely]]
            MakeSolverRows();
    }
    void SelectPositionEquations();
    // Keeps alive the store a solve placed this object's arrays in (LazyVector<double>::Place), for as long as
    // the object lives or until another store is kept.
    void KeepSolverStore(std::shared_ptr<const double[]> store)
    {
        solverStore_ = std::move(store);
        stillBearing_.held = false;
    }
    bool IsWithinOneRigidAtom() const;
    // The atom block k rides on (none without a part).
    const Atom* BlockAtom(int k) const;
    void UpdateAttachedMasses();

    // ---- evaluation ----
    void ReduceJacobianToAtoms();
    void ComputeAtomJacobian();
    // The equations (bit e for equation e) whose atom rows the last ComputeAtomJacobian wrote with no
    // translation part, exact zeros on every block (a bearing's two rotation rows): products with those
    // rows may leave the three terms out.
    std::uint32_t TranslationFreeRows() const { return translationFreeRows_; }
    // What TranslationFreeRows gives for a bearing's five equations alone: its rotation rows, from the fourth on.
    static constexpr int kBearingRotationRow = 3;
    static constexpr std::uint32_t kBearingRotationRows = 3u << kBearingRotationRow;
    void ComputeVelocityTerms();
    void ComputeFreeAccelerationTerms();
    // ComputeVelocityTerms and then ComputeFreeAccelerationTerms, the same values in one pass over the blocks where
    // each is its atom's only one.
    void ComputeVelocityAndFreeAccelerationTerms();
    void ComputeReactions();
    Wrench TotalWrench(int block) const;

    // ---- penalty form of joints and ideal motions ----
    void SetPenalty(const std::vector<double>& stiffness, bool dampingOn, double dampingFactor);
    bool ComputePenaltyForces();
    // The position-derivative blocks of the penalty forces, body i against body j, row-major 6x6 into
    // the caller's storage (bodyCount² blocks).
    bool PenaltyForceJacobian(std::vector<double>& blocks);
    // The same into the position-derivative blocks of every block (the analytic derivatives of the
    // penalty form).
    bool PenaltyForceJacobian();
    bool DeclarePenaltyDependencies();
    // SupportsImplicit, logging (6,25) with the object's name when it does not.
    bool CheckImplicitSupport() const;

    // ---- force derivatives for the implicit methods and the linearisation (ForceJacobian.cpp) ----
    // Declares the dependencies, sizes the derivative storage and registers this object's blocks in
    // dQ/dq (P) and dQ/dv (V). The strict form (implicit integration) also makes the integrated-
    // sensor blocks.
    bool PrepareForceJacobian(BlockSparseMatrix& P, BlockSparseMatrix& V, bool strict = true);
    // The same for an object that declares no dependencies of its own (SupportsImplicit false): its forces
    // are taken as depending on the poses and velocities of all its attachments and on the poses of the
    // parts it names (DifferencedPoseParts), their derivatives by differences of its force evaluation.
    bool PrepareDifferencedForceJacobian(BlockSparseMatrix& P, BlockSparseMatrix& V);
    // Strict: refuses an object whose forces depend on integrated sensors with (6,35). Both restore
    // the attachment and part states and the applied wrenches on every path.
    bool ComputeForceJacobian();
    bool ComputeForceJacobianIgnoringSensors();
    void TransformForceJacobianToAtoms();
    // The atoms' transfer and velocity matrices of the force derivatives' transfer to the atoms and their
    // product; the couples' transfer keeps the velocity matrices of two column blocks.
    struct ForceJacobianScratch {
        DenseMatrix transfer, jacobian, secondJacobian, product;
    };
    // The atom blocks of couples [begin, end) of an element that keeps couples, W · D · J, through the given
    // scratch matrices: each couple writes only its own blocks, so ranges may run on different threads.
    void TransformForceCouplesToAtoms(std::size_t begin, std::size_t end, ForceJacobianScratch& scratch);
    void AddForceJacobianToSystem(BlockSparseMatrix& P, BlockSparseMatrix& V) const;
    // The atom blocks of the listed couples of an element that keeps couples, added as AddForceJacobianToSystem
    // adds them, in the list's order; false when one of them lacks its block in the matrices (the caller then
    // marks the couples missed). Lists whose couples write different blocks may run on different threads.
    bool AddForceCouplesToSystem(BlockSparseMatrix& P, BlockSparseMatrix& V, const std::uint32_t* couples,
                                 std::size_t count) const;
    bool DifferentiateByAttachmentPose();
    bool DifferentiateByAttachmentVelocity();
    bool DifferentiateByPartPose();
    bool DifferentiateByPartVelocity();

    // ---- force derivatives kept by couple (ForceCouplingPattern.cpp) ----
    // An object of many bodies whose forces couple few of them at a time says so, and lists the couples
    // (row block, column block) it touches now; its closed-form derivatives are then written by couple
    // (ForceCouples().At) and registered and added for those couples only. The implicit methods make their
    // pattern again, between steps, when a couple fell outside it (ForceCouplesMissed).
    virtual bool CouplesSparsely() const { return false; }
    virtual void DeclareForceCouples(std::vector<std::pair<std::int32_t, std::int32_t>>& /*couples*/) {}
    // Whether the last strict preparation keeps this object's derivatives by couple.
    bool UsesForceCouples() const;
    ForceCouplingSet& ForceCouples();
    bool ForceCouplesMissed() const;
    // The (row, column) atom indexes of the blocks the last strict preparation registered by couple.
    const std::vector<std::pair<std::int32_t, std::int32_t>>& CoupledAtoms() const { return coupledAtoms_; }

    // ---- elementary equations: i is the first equation written, a and b the block indexes ----
    void JacobianPointCoincidence(int i, int a, int b);
    void PositionErrorPointCoincidence(int i, int a, int b);
    void VelocityErrorPointCoincidence(int i, int a, int b);
    // Clears the acceleration term and offset of equations i .. i+2 (point coincidence and locked
    // rotation).
    void AccelerationTermPointCoincidence(int i);
    // The five equations of a turning joint's bearing from i: point coincidence (i .. i+2), then rotation about
    // A's attachment axes 1 and 2 (i+3, i+4), each as the single equations above write it. Within
    // ComputeAtomJacobian, on blocks of distinct rigid atoms, it writes their solver rows of these equations too (as
    // WriteAtomRowsOfDistinctRigidBlocks makes them): an object whose every equation is so written takes no second
    // pass over its rows, and a Jacobian must then not change these rows after it.
    void JacobianBearing(int i, int a, int b);
    // PositionErrorPointCoincidence(i) and PositionErrorBearingAngles(i + 3).
    void PositionErrorBearing(int i, int a, int b);
    void VelocityErrorBearing(int i, int a, int b);
    void AccelerationTermBearing(int i, int a, int b);
    // u: a direction fixed in body A, global components, any length (it scales the equation).
    void JacobianAlongAxis(int i, int a, const Vector3& u, int b);
    void PositionErrorAlongAxis(int i, int a, const Vector3& u, int b);
    void VelocityErrorAlongAxis(int i, int a, const Vector3& u, int b);
    void AccelerationTermAlongAxis(int i, int a, const Vector3& u, int b);
    // n: a direction fixed in body A, global components.
    void JacobianAxisRotation(int i, int a, const Vector3& n, int b);
    // Signed angle about n from A's to B's attachment axis k, both projected on the plane normal to n.
    void PositionErrorAxisRotationAngle(int i, int a, const Vector3& n, int b, int k);
    // Equations i and i+1 of PositionErrorAxisRotationAngle about A's attachment axes 1 and 2 for axis 0
    // (the two of a turning joint's bearing), the same values with the axes' shared products taken once.
    void PositionErrorBearingAngles(int i, int a, int b);
    // n · (E_A φ), φ the rotation vector of E_Aᵀ E_B.
    void PositionErrorAxisRotationVector(int i, int a, const Vector3& n, int b);
    void VelocityErrorAxisRotation(int i, int a, const Vector3& n, int b);
    void AccelerationTermAxisRotation(int i, int a, const Vector3& n, int b);
    void JacobianLockedRotation(int i, int a, int b);
    void PositionErrorLockedRotation(int i, int a, int b);
    void VelocityErrorLockedRotation(int i, int a, int b);
    // Fork axes e_A (fixed in A) and e_B (fixed in B); n = e_A × e_B formed by the caller.
    void JacobianCardan(int i, int a, int b, const Vector3& n);
    void PositionErrorCardan(int i, const Vector3& eA, const Vector3& eB);
    void VelocityErrorCardan(int i, int a, int b, const Vector3& n);
    void AccelerationTermCardan(int i, int a, const Vector3& eA, int b, const Vector3& eB);
    // Holds the relative rotation about the bisector c = z_A + z_B at zero.
    void JacobianBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB);
    void PositionErrorBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB);
    void VelocityErrorBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB);
    void AccelerationTermBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB);
    // Both blocks' atom rows of equation i from their global rows (overwrites).
    void LocalizeJacobianColumn(int i, int a, int b);

    int BodyCount() const { return bodyCount_; }
    // Lets go of what the object last applied to its bodies: the reaction the last solve left on its blocks and
    // its last applied wrench. An object switched off calls it, as no solve writes them again while it is off and
    // its force sensors would read them.
    void ClearAppliedWrenches();
    int EquationCount() const { return equationCount_; }
    // Whether the atoms of the blocks moved apart since their references by more than the threshold (in any
    // coordinate): the rows of a rod between two spheres, or a slider's lever, follow the bodies' relative
    // places, which change while neither body turns.
    bool BlocksMovedApart(double threshold) const;
    VDCBodyBlock& Block(int k) { return blocks_[static_cast<std::size_t>(k)]; }
    const VDCBodyBlock& Block(int k) const { return blocks_[static_cast<std::size_t>(k)]; }
    std::vector<VDCBodyBlock>& Blocks() { return blocks_; }
    const std::vector<std::int32_t>& AtomBlocks() const { return atomBlocks_; }

    VDCFlags flags;
    std::vector<VDCFlags> equationFlags;
    std::uint8_t hasFlexibleAttachment = 0;
    std::int32_t selectedEquationCount = 0;
    LazyVector<std::uint8_t> selectionMask;
    LazyVector<double> positionError;
    LazyVector<double> velocityError;
    LazyVector<double> penaltyStiffness;
    std::uint8_t penaltyDamping = 1;
    // Time constant of the penalty damping, s.
    double penaltyDampingFactor = 0;
    LazyVector<double> accelerationTerm;
    LazyVector<double> velocityProductTerms;
    // The second acceleration-level value; the elementary equations write 0.
    LazyVector<double> accelerationOffset;
    LazyVector<double> freeAccelerationTerms;
    LazyVector<double> multipliers;
    std::uint8_t dependsOnPositions = 1;
    std::uint8_t dependsOnVelocities = 1;
    std::uint8_t analyticDerivatives = 0;
    std::uint8_t proportionalVelocityDerivatives = 0;
    // Some of the pose parts carry sensors the forces read (DifferencedSensorParts): each pose tried is a new
    // velocity state as well, at which velocity sensors are computed again.
    std::uint8_t sensorsAtPoseParts = 0;
    double velocityDerivativeFactor = 0;
    LazyVector<Part*> poseParts;
    LazyVector<Part*> velocityParts;
    LazyVector<const IntegratedSensorRef*> integratedSensors;

    // E_A φ with φ the rotation vector of E_Aᵀ E_B.
    Vector3 RelativeRotation(int a, int b) const;

private:
    // Both force-derivative preparations: the parts of DifferencedSensorParts join the pose and velocity
    // parts, whatever else the object declared.
    void AddDifferencedSensorParts();
    // The out-of-line parts of SizeEquationStorage and SizeSolverRows.
    void MakeEquationStorage();
    void MakeSolverRows();
    // ReduceJacobianToAtoms after the Jacobian is computed.
    void ReduceComputedJacobianToAtoms();
    // One block's share of ComputeVelocityTerms and of ComputeFreeAccelerationTerms (see VDCBase.cpp).
    template <bool First>
    void AddVelocityTermsOfBlock(VDCBodyBlock& block, double* sums);
    template <bool First>
    bool AddFreeAccelerationTermsOfBlock(VDCBodyBlock& block, double* sums);
    // ComputeAtomJacobian's single pass for the common object (see VDCBase.cpp).
    bool WriteAtomRowsOfDistinctRigidBlocks();
    // The solver's rows of every block from the computed Jacobian, where its equation writers left them: the single
    // pass, or the merging, the modal rows and the atoms' solves.
    void WriteAtomRowsOfComputedJacobian();
    // The rows of equation i: global (t, r) for block k, and its atom row from it.
    void WriteRows(int i, int k, const Vector3& t, const Vector3& r);
    void WriteRotationRows(int i, int k, const Vector3& r);
    void LocalizeRow(int i, int k);
    Matrix3 AtomOrientation(int k) const;
    // E = M·G: the current attachment frame in global axes.
    Matrix3 AttachmentAxes(int k) const;

    bool ComputeForceJacobianChecked(bool strict);
    bool SizeForceJacobian(BlockSparseMatrix& P, BlockSparseMatrix& V, bool strict);
    void SaveAppliedWrenches();
    void RestoreAppliedWrenches();
    // Column c of the derivative matrices chosen by pick from every block: (wrench − saved) / step.
    template <class Pick>
    void WriteDerivativeColumn(int c, double step, Pick pick);

    std::int32_t bodyCount_ = 0;
    std::int32_t equationCount_ = 0;
    // The arrays of SizeEquationStorage and SizeSolverRows are of the object's size: every evaluation asks
    // for them, and only InitDeferred (new sizes) and SetPenalty (new stiffnesses) can change a size.
    bool equationStorageSized_ = false;
    bool solverRowsSized_ = false;
    // While ComputeAtomJacobian computes the Jacobian of an object whose blocks are on distinct atoms: the equation
    // writers that can write the blocks' solver rows as well (JacobianBearing) do, and count the equations so
    // written; one that cannot clears the flag.
    bool fuseSolverRows_ = false;
    std::int32_t fusedEquations_ = 0;
    std::uint32_t translationFreeRows_ = 0;
    // What the bearing last wrote of a block A on the ground (or on no atom) with its solver rows: its rows depend
    // only on that block's own still frame, and are written again only where that frame, the atom's orientation,
    // the equation or any of the four rows' places differ (JacobianBearing). Dropped wherever the rows may be
    // sized, cleared or placed anew, and by a bearing written without its solver rows.
    struct StillBearingRows {
        bool held = false;
        int equation = 0;
        const double* places[4] = {};
        double inputs[21] = {};  // the atom's orientation, the lever, the block's global axes
    };
    StillBearingRows stillBearing_;
    bool StillBearingHeld(int i, const double* const (&places)[4], const Matrix3& m, const Vector3& lever,
                          const Matrix3& axes) const;
    std::unique_ptr<ForceJacobianScratch> scratch_;
    // Registers the declared couples (false: the object keeps every pair of its blocks).
    bool PrepareForceCouples(BlockSparseMatrix& P, BlockSparseMatrix& V);
    void TransformForceCouplesToAtoms();
    void AddForceCouplesToSystem(BlockSparseMatrix& P, BlockSparseMatrix& V) const;
    std::unique_ptr<ForceCouplingSet> couples_;
    std::vector<std::pair<std::int32_t, std::int32_t>> coupledAtoms_;
    std::vector<VDCBodyBlock> blocks_;
    LazyVector<std::int32_t> atomBlocks_;
    std::shared_ptr<const double[]> solverStore_;
};

// The process-wide penalty settings, copied from "k_link" and "damp_link" by the model preparation.
struct PenaltySettings {
    double stiffness = 1e8;
    double damping = 1.0;
};
PenaltySettings& CurrentPenaltySettings();

// The process-wide "flagNumCalcForceJac_ALL": every object takes the numerical force derivatives.
// The model preparation and the frequency preparation copy the setting in before they start.
bool& NumericalForceJacobianForAll();

// How the solver tells the model's calculation-state record that parts were moved or sped up (by the
// force derivatives or the mechanism solver) and that accelerations are known (installed by the run
// driver; empty hooks do nothing).
struct SolverStateMarks {
    std::function<void()> newPositionState;
    std::function<void()> newVelocityState;
    // The accelerations and then the reactions of a consistent state are known.
    std::function<void()> accelerationsSolved;
    // The model's change counters of its input, time, position and velocity levels (four values, each
    // advanced whenever anything of its level changes: the marks above advance the last two), installed
    // with the marks for as long as they hold. Equal counters mean the same state: the solver may keep
    // what it computed from it. Null: nothing is kept.
    const std::uint64_t* stateCounters = nullptr;
};
SolverStateMarks& CurrentStateMarks();
