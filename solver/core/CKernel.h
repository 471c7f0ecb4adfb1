// CKernel: the mechanism solver of a dynamic run. For every state the integrator hands the model it
// projects positions and velocities onto the constraints, computes the forces, the free accelerations
// of the atoms, the multipliers with Baumgarte stabilisation and the reactions, and checks the
// accelerations; for the implicit methods it runs the Newton corrector on the Park matrix built from
// the force derivatives and the mass matrix. It works on prepared atoms, parts and equation objects.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <memory_resource>
#include <vector>

#include "base/CalcSettings.h"
#include "base/DoubleArray.h"
#include "base/Vector3.h"
#include "solver/equations/LazyVector.h"
#include "solver/linalg/BlockSparseMatrix.h"

class Atom;
class AtomRigid;
class GMGSolverBase;
class Part;
class VDCBase;
struct SolverStateMarks;
struct VDCBodyBlock;

// The model's gravity field as the solver sees it.
class GravityField {
public:
    virtual ~GravityField() = default;
    virtual Vector3 AccelerationAt(const Vector3& point) const = 0;
    // Whether the acceleration is the same at every point: the solver then asks once per evaluation, on its
    // own thread, and gives every atom that answer.
    virtual bool Uniform() const { return false; }
};

// The atom's gravity wrench in the field, taken at its centre of mass (brought up to date first).
void ComputeGravityForcesIn(Atom& atom, const GravityField& field);

class CKernel {
public:
    explicit CKernel(const CalcSettings& settings);
    ~CKernel();
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    void SetAtoms(std::vector<Atom*> atoms, AtomRigid* groundAtom);
    void SetParts(std::vector<Part*> parts) { parts_ = std::move(parts); }
    void SetGravity(const GravityField* field) { gravity_ = field; }
    // Constraint objects: flag bits 1 and 4; force objects: bit 2; both in list order.
    void SetEquations(const std::vector<VDCBase*>& objects);
    bool Init();
    void StateLayout(std::int32_t& atomCount, std::vector<std::int32_t>& kinds,
                     std::vector<std::int32_t>& orientationCounts, std::vector<std::int32_t>& modeCounts,
                     std::int32_t& stateSize, std::int32_t& additional) const;
    bool SolveState(std::int32_t& positionCount, std::int32_t& velocityCount);
    bool CorrectImplicit(double h, DoubleArray& estimate, double wp, double wv, std::int32_t& iterations,
                         double& correctionMeasure, double& residualMeasure, double& allowanceMeasure);
    // Adds to P the pose terms of an object's force derivatives that its rigid atoms' rotation brings
    // (the turning lever arms and attachment velocities); the object's derivatives must be in P.
    static void AddRigidPoseTerms(const VDCBase& object, BlockSparseMatrix& P);
    // The same for an object whose derivatives are kept by couple (CKernelCouplingPattern.cpp).
    static void AddRigidPoseTermsByCouple(VDCBase& object, BlockSparseMatrix& P);
    // Adds to the Newton matrix's dQ/dq the turn of the joints' reactions' lever arms on their rigid atoms.
    void AddReactionLeverTerms();
    // Removes from a state-length error estimate what the projections of a state remove from it: the
    // pose and velocity components against the constraints (M-orthogonally, on the level solvers at the
    // current pose). False when a solve fails; nothing changes without constraints or with a flexible
    // atom (its modal rows are not projected).
    bool ProjectError(DoubleArray& error);
    bool MaxPositionError(double& out) const;
    bool MaxVelocityError(double& out) const;
    // Whether every one of `atoms` is rigid: the kernel's own flag where they are its atoms (the list compared,
    // not the atoms' kinds walked again: on a team the atoms' lines lie in the helpers' caches), else their kinds.
    bool AllRigid(const std::vector<Atom*>& atoms) const;

    bool SolvePositions(std::int32_t& count);
    bool SolveVelocities(std::int32_t& count);
    bool SolveAccelerations();
    bool UpdateMassProperties();

    // Settings.
    double minAtomMass, accelerationLimit, positionLimit, velocityLimit;
    bool correctPositions, correctVelocities;
    double relinearisationThreshold;
    std::int32_t relinearisationPeriod, positionIterationLimit;
    double positionGoal;
    // Below the goal, the fraction of it down to which the position corrections go on while each shrinks the
    // error tenfold; 0: down to rounding. A run of an explicit method with constant step, whose steps no error
    // estimate judges and no corrector iterates on, sees no jump of that size: there it saves the second solve of
    // most evaluations, the one that takes a Newton step's 1e-12 to rounding (see RunDriver::ConfigureRunKernel).
    double positionSettleFraction = 0;
    std::int32_t velocityIterationLimit;
    double velocityGoal;
    double diagonalAddition;
    std::int32_t attemptLimit;
    std::int32_t parkIterationLimit;
    double forceJacobianThreshold;
    bool endParkDelta, endParkAV, endParkAVDelta;
    double absErrDeltaPark, relErrDeltaPark, absErrAVPark, relErrAVPark;
    double largestRotationCorrection = 0.2;
    // The implicit corrector takes the force derivatives again at every iterate where the atoms moved since they were
    // taken, not only where its convergence is slow (set for a step taken again after its corrector failed).
    bool refreshAtEveryIterate = false;
    // Whether the acceleration solve sums the constraint reactions on every atom (Atom::GatherReactionForces), which
    // the static equilibrium and the frequency analyses read (they turn it on). A dynamic run reads only the
    // reactions on the attachments (VDCBase::ComputeReactions) and turns it off.
    bool gatherAtomReactions = true;
    // Called by the implicit corrector after each evaluation: one iteration on the state integrated beside
    // the atoms (the integral variables), with its measure of change (below 1: converged). Empty: none.
    std::function<bool(double& measure)> implicitRemainder;
    // Baumgarte coefficients of the acceleration constraints.
    double beta0 = 0, beta1 = 0;
    std::int32_t solverKind = 4;

    Atom* failedAtom = nullptr;
    std::int32_t atomStateSize = 0;
    std::int32_t additionalCount = 0;
    bool prepared = false, positionsConsistent = false, velocitiesConsistent = false, accelerationsSolved = false,
         stateConsistent = false, constraintMatricesValid = false;
    double largestChange = 1.0;
    bool parkInitialised = false, parkValid = false;
    double largestStepMotion = 1.0;
    double parkStep = 0.01;

    // Tells the calculation state that the accelerations and reactions of the current state are solved,
    // for a caller that committed the atoms' accelerations itself (the static equilibrium does, at every
    // trial pose): the forces and reactions of the pose it settles on are then readable.
    void MarkAccelerationsSolved();

    const std::vector<VDCBase*>& ConstraintObjects() const { return constraints_; }
    const std::vector<VDCBase*>& ForceObjects() const { return forces_; }
    const GravityField* Gravity() const { return gravity_; }
    // The level solvers (possibly shared between levels).
    GMGSolverBase* PositionSolver() const { return positionSolver_; }
    GMGSolverBase* VelocitySolver() const { return velocitySolver_; }
    GMGSolverBase* AccelerationSolver() const { return accelerationSolver_; }

private:
    void DeleteSolvers();
    // allRigid_, massesOnTeam_ and massesFixed_ from the atoms.
    void TakeAtomKinds();
    GMGSolverBase& CreateSolver(int level);
    GMGSolverBase& PositionLevelSolver();
    GMGSolverBase& VelocityLevelSolver();
    GMGSolverBase& AccelerationLevelSolver();
    bool SameSelection(int levelA, int levelB) const;
    void Relinearise();
    void RelineariseWhenNeeded();
    // The solution's shares per atom (constraintAccumulator); with keepMultipliers, the solution is also each object's
    // multipliers. The position and velocity corrections leave the multipliers alone: they are read only from the
    // acceleration solve on (the reactions), which writes them again.
    void DistributeSolution(const GMGSolverBase& solver, bool keepMultipliers);
    void FillRightHandSide(const GMGSolverBase& solver, const LazyVector<double> VDCBase::*values);
    void CorrectPositions();
    void CorrectVelocities();
    // SolveAccelerations, then, where `commit`, CommitAccelerations: without constraints each atom commits in the
    // loop that solves it.
    bool SolveAccelerations(bool commit);
    bool CommitAccelerations();
    // Commits atoms_[k]'s accelerations, lowering firstFailed to k where one is beyond the limit.
    void CommitAtom(std::size_t k, std::atomic<std::size_t>& firstFailed);
    // The end of a commit whose first atom beyond the limit is atoms_[firstFailed] (none at atoms_.size()).
    bool CommittedAll(std::size_t firstFailed);
    bool InitPark();
    // Whether a force object kept by couple added a couple the Park matrices' pattern lacks.
    bool ForceCouplingPatternMissed() const;
    // Whether a force object keeps its derivatives by couple.
    bool KeepsForceCouples() const;
    bool RefreshForceJacobians(double h, double wp, double wv);
    bool ComputeParkMatrix(double h, double wp, double wv);
    // The correction's measure against the position precision, its largest turn and its largest shift of a
    // coordinate (m).
    void CorrectionMeasure(double& measure, double& rotationMax, double& largestShift) const;
    // Folds atoms_[a]'s correction into those three largest values (by std::max only, so in any order of the atoms
    // they come to the same bits).
    void FoldCorrectionMeasure(std::size_t a, std::array<double, 3>& largest) const;
    // The three values of CorrectionMeasure where the solve of the correction took them, atom by atom in the same
    // loop (`taken`).
    struct CorrectionMeasures {
        std::array<double, 3> largest{};
        bool taken = false;
    };
    // Places the atoms by the correction, moves the acceleration estimate by it and takes the placed atoms into
    // the iterate; false where the iterate is not yet sized for the atoms, and so was not taken.
    bool ApplyParkCorrection(double h, double wp, double wv, DoubleArray& estimate);
    void PlaceCorrectedAtom(Atom* atom, double h, double wp) const;
    // Where `measures` is given and the correction is solved piece by piece, the pieces' loop also takes its measures.
    bool ConstrainParkCorrection(double hv, CorrectionMeasures* measures = nullptr);
    // The two saddle-point solves of ConstrainParkCorrection: the step along the joints for the mass-weighted
    // residual, written over out, and its part across them for the residual, added to out.
    void SolveParkAlong(double scale, const double* massResidual, double* out);
    void AddParkAcross(double scale, const double* residual, double* out);
    void FormParkDenseMaps(double scale);
    // For a mechanism of few rigid atoms whose joints' rows are independent: the constrained Newton step through a
    // basis T of the motions the joints allow (parkTangent_, n x d by columns, d = n − rows) and the d x d map
    // C = (Tᵀ·J·T)⁻¹ − (Tᵀ·M·T)⁻¹ (parkTangentMap_, J scaled by (h·wv)² as in parkAlong_), in place of the two
    // saddle-point systems: Δ = s·r + s·T·C·Tᵀ·M·r is their solution for independent rows. False (the systems
    // serve) for a flexible atom, too many coordinates, or a row at a small angle to the others (those take the
    // regularised systems' least-norm share).
    bool FormParkTangentMaps();
    void SolveParkTangent(double scale);
    std::vector<double> parkTangent_, parkTangentMap_, parkTangentWork_;
    // d, 0 where the maps are not formed.
    int parkTangentCount_ = 0;
    void DropParkDenseMaps();
    bool ProjectErrorLevel(GMGSolverBase& solver, DoubleArray& error, bool pose);
    bool FormParkComplement();
    bool BuildParkStructure();
    // The accelerations of the corrector's iterate at its projection onto the joints (the iterate is kept
    // for RestoreIterate). `iterateTaken`: the iterate already holds the atoms' state.
    bool EvaluateProjected(bool iterateTaken = false);
    bool RestoreIterate();

    std::vector<Part*> parts_;
    std::vector<Atom*> atoms_;
    // Whether every atom is rigid (AtomLoops::AllRigid), taken where the atoms are set and at Init: an atom's
    // kind is that of its class, so the flag holds for the run and the per-evaluation loops need not walk the
    // kinds again.
    bool allRigid_ = true;
    // Whether the atoms' mass updates may run on the team: every atom rigid and none with bodies whose mass
    // varies (a body's mass is evaluated from the model, on the calling thread only). Taken with allRigid_.
    bool massesOnTeam_ = true;
    // Whether every atom is an AtomRigid (of that class itself) with a constant mass, whose update
    // (AtomRigid::UpdateMassProperties) leaves it as it is: the kernel's updates then call none. Taken with
    // allRigid_.
    bool massesFixed_ = true;
    // Whether the last refinement of the accelerations went on to its correction: its quick test without the
    // terms' magnitudes is then left out (it can only end the refinement where the full test would end it too).
    bool refinementCorrected_ = false;
    AtomRigid* ground_ = nullptr;
    std::vector<VDCBase*> objects_;
    std::vector<VDCBase*> constraints_;
    // The corrected modes of a flexible atom, reused from one correction to the next.
    std::vector<double> modalScratch_;
    std::vector<VDCBase*> forces_;
    const GravityField* gravity_ = nullptr;

    // Owned solvers; the level pointers may share one of them.
    std::vector<std::unique_ptr<GMGSolverBase>> solvers_;
    GMGSolverBase* positionSolver_ = nullptr;
    GMGSolverBase* velocitySolver_ = nullptr;
    GMGSolverBase* accelerationSolver_ = nullptr;
    DoubleArray rhs_, solution_;
    // Per atom six sums of M⁻¹·Jᵀ·λ of an error projection (atom axes).
    std::vector<double> errorSums_;

    BlockSparseMatrix P_, V_, M_, J_;
    // The Newton matrix J_ in independent pieces: the atoms of each piece are coupled only among themselves
    // (a stack of bodies in contact, a body touching nothing), so each piece is formed, factorised and solved
    // on its own and the pieces share the evaluation team. A piece keeps its atoms in their order and is
    // eliminated in the order the whole matrix would take for them, so that every sum is the one the whole
    // matrix forms. Empty where the matrix is one piece (or too few to repay the split): then J_ itself.
    struct ParkPiece {
        ParkPiece() : storage(firstStorage, sizeof firstStorage, BlockSparseMatrix::HeapStorage()) {}
        ParkPiece(const ParkPiece&) = delete;
        ParkPiece& operator=(const ParkPiece&) = delete;
        // The piece's arrays (its atoms, its matrix's, its sources) in one arena that starts in the piece itself
        // and grows on the heap only past that (a pile's stack of four takes some 4.4 KB): a piece made on a helper
        // is one block to free, not some twenty, wherever it goes. An array given up inside the arena stays taken
        // until the piece goes, which suits a piece made once and dropped whole.
        alignas(std::max_align_t) std::byte firstStorage[6144];
        std::pmr::monotonic_buffer_resource storage;
        std::pmr::vector<int> atoms{&storage};  // the atom indexes, rising
        BlockSparseMatrix matrix{&storage};
        // Per block of the piece's matrix its blocks of M_, P_ and V_ (0: none) and its value count.
        struct Source {
            int block = 0;
            int mass = 0;
            int position = 0;
            int velocity = 0;
            int count = 0;
        };
        std::pmr::vector<Source> sources{&storage};
        DoubleArray rhs, solution;
    };
    std::vector<std::unique_ptr<ParkPiece>> parkPieces_;
    // Each atom's piece (while there are pieces), and the couples and blocks of an object listed by piece.
    std::vector<int> parkPieceOf_;
    std::vector<std::uint32_t> pieceCoupleStarts_, pieceCouples_, pieceBodyStarts_, pieceBodies_, pieceFill_;
    // What those lists were made for: the pieces (parkPiecesMade_ counts the times they were made), the object, and
    // its couples' generation. While all stay, the lists stand as they are (the corrector's derivatives refreshed
    // with the same couples, most steps once the contacts have settled).
    std::uint64_t parkPiecesMade_ = 0;
    struct PieceListsFor {
        const VDCBase* object = nullptr;
        std::uint64_t pieces = 0;
        std::uint64_t couples = 0;
    };
    PieceListsFor pieceCouplesFor_, pieceBodiesFor_;
    // The force object's couples and their rigid atoms' pose terms added to P_ and V_ piece by piece; with
    // zeroFirst each piece first sets its blocks of both to zero.
    void AddCouplesByPiece(VDCBase& object, bool zeroFirst = false);
    // Splits J_ (its structure finished, not yet factorised) into pieces; false leaves it whole.
    bool SplitParkMatrix();
    bool FactoriseParkPieces(double h, double wp, double wv);
    // J (whole or by pieces) for the step, wp and wv ComputeParkMatrix last took, where the correction is free.
    bool FactoriseParkFree();
    // With `measures`, out being correction_: each piece's atoms' corrections folded into their measures in the same
    // loop, while their values are in the cache of the thread that solved the piece.
    void SolveParkPieces(const DoubleArray& rhs, DoubleArray& out, CorrectionMeasures* measures = nullptr);
    std::vector<std::uint8_t> parkFlags_;
    DoubleArray residual_, massResidual_, correction_;
    // The constrained Newton step as two sparse saddle-point systems over the atoms and the constraint objects
    // (the atoms eliminated first): [(h·wv)²·J  Gᵀ; G  −ε] for the step along the joints and [M  Gᵀ; G  −ε] for
    // its part across them. Their structure holds until the Park matrices' pattern is made again.
    BlockSparseMatrix parkAlong_, parkAcross_;
    bool parkStructureValid_ = false;
    // Per constraint object and atom it holds: the object's block row in the systems, its first row among all
    // constraint rows, its row count, the atom's offset in the velocity vector, block index and velocity size
    // (6 and its modes), and the rows in global axes (count x width, row-major) at parkRowValues_[values].
    struct ParkRowBlock {
        const VDCBase* object = nullptr;
        std::int32_t block = 0;
        int objectRow = 0;
        int firstRow = 0;
        int count = 0;
        int velocityIndex = 0;
        int atomIndex = 0;
        int width = 6;
        std::size_t values = 0;
    };
    std::vector<ParkRowBlock> parkRowBlocks_;
    std::vector<double> parkRowValues_, parkDiagonal_;
    int parkStructureRows_ = 0;
    // The Newton matrix's scaling by the step: (h·wv)² on the force derivatives of positions and
    // (h·wv)²/(h·wp) on those of velocities.
    double parkPositionScale_ = 0, parkVelocityScale_ = 0;
    // The step, wp and wv the Newton matrix was last formed for, and whether J is factorised for them.
    double parkFormedStep_ = 0, parkFormedWp_ = 0, parkFormedWv_ = 0;
    bool parkFreeFactorised_ = false;
    // The rows and the factorised systems hold while the Newton matrix does.
    bool parkRowsValid_ = false;
    int parkRowCount_ = 0;
    DoubleArray parkRhs_, parkSolved_;
    // For a mechanism of few atoms whose systems serve many corrections: the two solves as dense maps A of the
    // mass-weighted residual and B of the residual, [A B] row-major (n x 2n, formed for the scale parkDenseScale_
    // of the right-hand sides), formed from the factorisations once they have served 2n corrections
    // (parkSolvesServed_); dropped with them, and only with them.
    std::vector<double> parkDenseMaps_, parkDenseInput_;
    double parkDenseScale_ = 0;
    int parkSolvesServed_ = 0;
    // The corrector's iterate while its projection is evaluated.
    DoubleArray iterate_;
    // The prediction of the step (state and acceleration estimate) the corrector may start again from.
    DoubleArray parkPrediction_, parkPredictedEstimate_;
    // The last step's corrector needed many iterations: the next one starts with fresh force derivatives.
    bool slowConvergence_ = true;
    // The last step's corrector ended stalled with its residual above the allowance.
    bool stalledAboveAllowance_ = false;
    // SolveState's velocity solve checked the change of the poses just before its acceleration solve.
    bool poseCheckedForAccelerations_ = false;
    // The corrector's measures of the accelerations against its estimate (Atom::AccelerationResiduals), taken by
    // the acceleration solve in its own loop over the atoms where that loop gives the accelerations (no
    // constraints) and they are committed, while each atom's lines are in the cache of the thread that solved it.
    // Set by the corrector around its evaluations; `taken` says whether the solve took them.
    struct ResidualMeasures {
        double absTolA = 0;
        double absTolB = 0;
        double relTol = 0;
        const double* estimate = nullptr;
        double* residual = nullptr;
        std::array<double, 2> largest{};
        bool taken = false;
        // One atom's two measures into the largest so far.
        void Add(const Atom& atom, std::array<double, 2>& into) const;
    };
    ResidualMeasures* residualMeasures_ = nullptr;
    // SolveState's position solve checked the change of the poses and moved no atom (no correction, and the masses
    // fixed, so that no inertia changed after the check): the check before its velocity solve would find the same
    // change and relinearise nothing.
    bool poseCheckedForVelocities_ = false;
    // SolveState's velocity solve follows a position solve whose last correction placed every atom
    // (SetFrameKeepingVelocities), and nothing has moved them since: the velocity corrections take the levers
    // that placing kept (Atom::SetVelocitiesAtPlacedFrames).
    bool atomsPlacedByCorrection_ = false;
    // The largest position and velocity errors of the state SolveState left, with the model's change
    // counters of that state (SolverStateMarks::stateCounters): asked of the same state again (the
    // integrator's check of an accepted step, right after its last evaluation) they are answered as
    // kept. Every solve of positions or velocities drops them.
    bool solvedErrorsKept_ = false;
    std::uint64_t solvedCounters_[4] = {};
    double solvedPositionError_ = 0, solvedVelocityError_ = 0;
    bool SolvedErrorsHold() const;
    // The process's state marks (CurrentStateMarks), looked up once.
    const SolverStateMarks& marks_;
    // What DistributeSolution looks up of every constraint object's atom blocks, in the objects' order and
    // each object's AtomBlocks order: the block's atom (blocks on no atom or on the ground left out), whether
    // it is flexible, its inverse-mass rows, its atom rows and the offset of its atom's six values in a
    // per-atom vector (six times the atom's index). The blocks, their atoms and their rows' storage are what
    // BindAtoms leaves: made by Init (after the binding) and dropped with the structure (SetEquations,
    // SetAtoms, Init), so that a new structure or blocks made again are read afresh.
    struct DistributionBlock {
        Atom* atom = nullptr;
        const double* rows = nullptr;
        const VDCBodyBlock* block = nullptr;
        const double* atomRows = nullptr;
        std::uint32_t sums = 0;
        bool flexible = false;
    };
    std::vector<DistributionBlock> distributionBlocks_;
    // Per constraint object its first entry in distributionBlocks_ (one more at the end).
    std::vector<std::uint32_t> distributionStarts_;
    // Per constraint object whether its entries are two blocks on distinct rigid atoms (a joint between two moving
    // bodies), which take one pass over the equations for both.
    std::vector<std::uint8_t> distributionPairs_;
    bool distributionValid_ = false;
    void BuildDistribution();
    // The walk of DistributeSolution and FillRightHandSide over one solver's selection: per object with selected
    // equations, in the objects' order, its first equation and their count, whether they are its first ones in
    // order, whether its blocks are a pair as above, and its entries in distributionBlocks_; then the objects
    // without selected equations. Made on first use for the selection (its serial) and dropped with the
    // distribution (BuildDistribution).
    struct SelectionStep {
        VDCBase* object = nullptr;
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        bool inOrder = false;
        bool pair = false;
    };
    struct SelectionPlan {
        std::uint64_t serial = 0;
        std::vector<SelectionStep> steps;
        std::vector<VDCBase*> unselected;
    };
    // A list, so that a plan stays where it is while others are added; lastPlan_: the one the last call took.
    std::list<SelectionPlan> selectionPlans_;
    const SelectionPlan* lastPlan_ = nullptr;
    const SelectionPlan& PlanOf(const GMGSolverBase& solver);
    const SelectionPlan& MakeSelectionPlan(const GMGSolverBase& solver);
};
