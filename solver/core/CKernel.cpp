// The mechanism solver: preparation, the position, velocity and acceleration solves of one state,
// and the bookkeeping of the level solvers. The implicit corrector lives in CKernelPark.cpp.
#include "solver/core/CKernel.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <typeinfo>
#include <utility>

#include "base/ComputationPump.h"
#include "base/DoublePair.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/Unit.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/AtomLoops.h"
#include "solver/core/EquationLoops.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/GMGSolverBase.h"
#include "solver/linalg/GMGSolvers.h"

namespace {

enum Level { PositionLevel = 0, VelocityLevel = 1, AccelerationLevel = 2 };

const EquationSelectionMasks::Level& LevelMasks(int level)
{
    const EquationSelectionMasks& masks = SelectionMasks();
    return level == PositionLevel ? masks.position : level == VelocityLevel ? masks.velocity : masks.acceleration;
}

bool ObjectSelected(const VDCBase& o, const EquationSelectionMasks::Level& m)
{
    return (o.flags.word & m.objectMask.word) == m.objectValue.word;
}

bool RowSelected(const VDCBase& o, int e, const EquationSelectionMasks::Level& m)
{
    return (o.equationFlags[static_cast<std::size_t>(e)].word & m.equationMask.word) == m.equationValue.word;
}

// Every correction marks its level (the marks are the process's, which the kernel looks up once).
void MarkPositions(const SolverStateMarks& marks)
{
    if (marks.newPositionState)
        marks.newPositionState();
}

void MarkVelocities(const SolverStateMarks& marks)
{
    if (marks.newVelocityState)
        marks.newVelocityState();
}

void MarkAccelerations(const SolverStateMarks& marks)
{
    if (marks.accelerationsSolved)
        marks.accelerationsSolved();
}

}  // namespace

CKernel::CKernel(const CalcSettings& s)
    : minAtomMass(s.minAtomMass), accelerationLimit(s.maxAcc), positionLimit(s.ERR_VDC_PosPrecision),
      velocityLimit(s.ERR_VDC_VelPrecision), correctPositions(s.corrPos), correctVelocities(s.corrVel),
      relinearisationThreshold(s.limitDeviation_GM), relinearisationPeriod(s.NLT_iterNoG),
      positionIterationLimit(s.NLT_maxIter), positionGoal(s.NLT_goalPrecision), velocityIterationLimit(s.maxIterVel),
      velocityGoal(s.goalPrecisionVel), diagonalAddition(s.d1_AddDiagRel), attemptLimit(s.maxIterAddDiag),
      parkIterationLimit(s.iterParkMax), forceJacobianThreshold(s.limitDeviation_FJ), endParkDelta(s.endParkDelta),
      endParkAV(s.endParkAV), endParkAVDelta(s.endParkAVDelta), absErrDeltaPark(s.absErrDeltaPark),
      relErrDeltaPark(s.relErrDeltaPark), absErrAVPark(s.absErrAVPark), relErrAVPark(s.relErrAVPark),
      marks_(CurrentStateMarks())
{
    const double period = std::max(s.TEqtnStabilization, s.NStepEqtnStabilization * 0.01);
    beta1 = -4 * std::numbers::pi * s.ksiEqtnStabilization / period;
    beta0 = -4 * std::numbers::pi * std::numbers::pi / (period * period);
    InitEquationSelectionMasks();
}

CKernel::~CKernel() = default;

void CKernel::SetAtoms(std::vector<Atom*> atoms, AtomRigid* groundAtom)
{
    atoms_ = std::move(atoms);
    ground_ = groundAtom;
    distributionValid_ = false;
    TakeAtomKinds();
}

bool CKernel::AllRigid(const std::vector<Atom*>& atoms) const
{
    return atoms == atoms_ ? allRigid_ : AtomLoops::AllRigid(atoms);
}

void CKernel::TakeAtomKinds()
{
    allRigid_ = AtomLoops::AllRigid(atoms_);
    massesOnTeam_ = massesFixed_ = allRigid_;
    for (const Atom* atom : atoms_) {
        const auto* rigid = dynamic_cast<const AtomRigid*>(atom);
        if (!rigid || rigid->bodiesMassVaries)
            massesOnTeam_ = false;
        // A class of its own may update the mass otherwise: only AtomRigid's own update is known to do nothing.
        if (!rigid || !rigid->constantMass || typeid(*atom) != typeid(AtomRigid))
            massesFixed_ = false;
    }
}

void CKernel::SetEquations(const std::vector<VDCBase*>& objects)
{
    objects_ = objects;
    constraints_.clear();
    forces_.clear();
    solvedErrorsKept_ = false;
    distributionValid_ = false;
    // The joints and motions are kept exactly in every run: a joint taken as a stiff spring gives way near
    // a singular position by far more than its stiffness says (the stiffness across the motion vanishes
    // there), and that error does not fall with the step. The implicit corrector solves with them as
    // constraints.
    for (VDCBase* o : objects)
        if (VDCFlags::Test(o->flags, vdcobject::kPenaltyForm) && o->EquationCount() > 0)
            o->UseConstraintForm();
    for (VDCBase* o : objects) {
        if (VDCFlags::Test(o->flags, vdcobject::kActive | vdcobject::kConstraintForm))
            constraints_.push_back(o);
        if (VDCFlags::Test(o->flags, vdcobject::kPenaltyForm))
            forces_.push_back(o);
    }
    if (!objects.empty())
        prepared = false;
}

void CKernel::DeleteSolvers()
{
    positionSolver_ = velocitySolver_ = accelerationSolver_ = nullptr;
    solvers_.clear();
}

namespace {

// A body placed so far out that the rounding step of a coordinate is coarser than the position precision
// cannot be solved to it (the first sign would be a failed solve naming nothing, or moments of inertia
// lost in rounding): it is refused with its name and the coordinate. `names` names what is at `where`.
bool ReportOutOfReach(const Vector3& where, const std::string& names, double precision)
{
    const double reach = precision / DBL_EPSILON;
    const double coordinates[3] = {where.x, where.y, where.z};
    for (double x : coordinates) {
        if (std::fabs(x) <= reach)
            continue;
        // In the model's units, as the user wrote them; the limit to three digits.
        logUtf8Message("E: Звенья < @1 > находятся слишком далеко от начала координат: координата @2 больше "
                       "@3, при которой ещё достижима точность расчёта положений",
                       {names, quantityValueText(x, kQuantityLength), quantityValueText(reach, kQuantityLength, 3)});
        return true;
    }
    return false;
}

std::string NameOf(const Part& part)
{
    std::string name;
    part.FullName(name);
    return name;
}

std::string NamesOf(const Atom& atom)
{
    std::string names;
    for (const Part* part : atom.parts) {
        if (!names.empty())
            names += ", ";
        names += NameOf(*part);
    }
    return names;
}

// Checks the bodies where they stand, before the atom is composed of them, then the atom's centre.
bool PartsOutOfReach(const Atom& atom, double precision)
{
    return std::any_of(atom.parts.begin(), atom.parts.end(), [&](const Part* part) {
        return ReportOutOfReach(part->globalFrame().origin, NameOf(*part), precision);
    });
}

}  // namespace

bool CKernel::Init()
{
    prepared = stateConsistent = parkInitialised = false;
    solvedErrorsKept_ = false;
    distributionValid_ = false;
    DeleteSolvers();
    TakeAtomKinds();
    std::int32_t stateIndex = 0;
    std::int32_t velocityIndex = 0;
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        Atom& atom = *atoms_[i];
        if (PartsOutOfReach(atom, positionLimit) || !atom.PrepareRun(minAtomMass) ||
            ReportOutOfReach(atom.position, NamesOf(atom), positionLimit))
            return false;
        atom.atomIndex = static_cast<std::int32_t>(i);
        atom.stateIndex = stateIndex;
        atom.velocityIndex = velocityIndex;
        stateIndex += atom.StateSize();
        velocityIndex += atom.VelocitySize();
    }
    atomStateSize = stateIndex;
    if (ground_)
        ground_->PlaceGround();
    for (VDCBase* o : objects_) {
        o->ResetAtomBinding();
        o->BindAtoms();
    }
    BuildDistribution();
    MarkPositions(marks_);
    MarkVelocities(marks_);
    if (!UpdateMassProperties())
        return false;
    Relinearise();
    prepared = true;
    return true;
}

void CKernel::StateLayout(std::int32_t& atomCount, std::vector<std::int32_t>& kinds,
                          std::vector<std::int32_t>& orientationCounts, std::vector<std::int32_t>& modeCounts,
                          std::int32_t& stateSize, std::int32_t& additional) const
{
    atomCount = static_cast<std::int32_t>(atoms_.size());
    kinds.resize(atoms_.size());
    orientationCounts.resize(atoms_.size());
    modeCounts.resize(atoms_.size());
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        if (!atoms_[i]->noOrientationParameters)
            kinds[i] = 0;
        orientationCounts[i] = atoms_[i]->OrientationParameterCount();
        modeCounts[i] = atoms_[i]->ModeCount();
    }
    stateSize = atomStateSize;
    additional = additionalCount;
}

bool CKernel::UpdateMassProperties()
{
    if (massesFixed_)
        return true;
    // Each rigid atom brings only its own inertia up to date from its parts and their blocks' masses.
    if (AtomLoops::SharedOut(atoms_.size(), massesOnTeam_))
        return AtomLoops::All(atoms_, true, [this](std::size_t k) { return atoms_[k]->UpdateMassProperties(); });
    for (Atom* atom : atoms_)
        if (!atom->UpdateMassProperties())
            return false;
    return true;
}

void CKernel::Relinearise()
{
    for (VDCBase* o : constraints_)
        o->ComputeAtomJacobian();
    constraintMatricesValid = true;
    largestChange = 0;
    for (Atom* atom : atoms_)
        atom->SaveReference();
    for (auto& solver : solvers_)
        solver->ClearFactorised();
}

void ComputeGravityForcesIn(Atom& atom, const GravityField& field)
{
    atom.UpdateMassCentre();
    atom.gravityAcceleration = field.AccelerationAt(atom.position + atom.orientation * atom.massCentre);
    atom.ComputeGravityForces();
}

void CKernel::RelineariseWhenNeeded()
{
    // The first atom beyond the threshold decides: the relinearisation sets the change to zero whatever the
    // later atoms' would have been.
    largestChange = 0;
    if (!constraintMatricesValid) {
        Relinearise();
        return;
    }
    for (Atom* atom : atoms_) {
        largestChange = std::max(largestChange, atom->ChangeSinceReference());
        if (largestChange > relinearisationThreshold) {
            Relinearise();
            return;
        }
    }
    // No atom turned: the rows that follow the bodies' relative places are new where the bodies of a constraint
    // moved apart.
    for (const VDCBase* o : constraints_)
        if (o->BlocksMovedApart(relinearisationThreshold)) {
            Relinearise();
            return;
        }
}

bool CKernel::SameSelection(int levelA, int levelB) const
{
    const auto& a = LevelMasks(levelA);
    const auto& b = LevelMasks(levelB);
    for (const VDCBase* o : constraints_) {
        const bool inA = ObjectSelected(*o, a);
        if (inA != ObjectSelected(*o, b))
            return false;
        for (int e = 0; e < o->EquationCount(); ++e)
            if (RowSelected(*o, e, a) != RowSelected(*o, e, b))
                return false;
    }
    return true;
}

namespace {

// The share of its diagonal below which a pivot of the rows' own products counts as a dependent row where
// a row acts on an atom with modes (the rows' angle to the rows before them under about 3e-5 rad).
constexpr double kModalRowDependence = 1e-9;

// Whether a row of the objects acts on a block with modes.
bool ActsOnModes(const std::vector<VDCBase*>& objects)
{
    for (const VDCBase* o : objects)
        for (const std::int32_t b : o->AtomBlocks())
            if (o->Block(b).modeCount > 0)
                return true;
    return false;
}

}  // namespace

GMGSolverBase& CKernel::CreateSolver(int level)
{
    std::unique_ptr<GMGSolverBase> solver = CreateGMGSolver(solverKind);
    const auto& m = LevelMasks(level);
    solver->objectMask = m.objectMask.word;
    solver->objectValue = m.objectValue.word;
    solver->equationMask = m.equationMask.word;
    solver->equationValue = m.equationValue.word;
    solver->Prepare(constraints_);
    // The pivots of G = J·M⁻¹·Jᵀ carry the inverse mass of an atom with modes, whose rigid and modal parts
    // nearly cancel: the rounding of a row that repeats another (a ball at the tip of a hinged beam) comes to
    // some 1e-10 of its diagonal, a pivot that the relative tolerance takes for an independent row at one pose
    // and drops at the next. Rows on such an atom are judged by their own products J·Jᵀ as well, whose
    // pivots do not carry the inertia.
    if (auto* eigen = dynamic_cast<GMGSolver_Eigen*>(solver.get()); eigen && ActsOnModes(constraints_))
        eigen->JudgeGeometricDependence(&constraints_, kModalRowDependence);
    solvers_.push_back(std::move(solver));
    return *solvers_.back();
}

GMGSolverBase& CKernel::PositionLevelSolver()
{
    if (!positionSolver_)
        positionSolver_ = &CreateSolver(PositionLevel);
    return *positionSolver_;
}

GMGSolverBase& CKernel::VelocityLevelSolver()
{
    if (!velocitySolver_)
        velocitySolver_ = positionSolver_ && SameSelection(PositionLevel, VelocityLevel) ? positionSolver_
                                                                                         : &CreateSolver(VelocityLevel);
    return *velocitySolver_;
}

GMGSolverBase& CKernel::AccelerationLevelSolver()
{
    if (!accelerationSolver_) {
        if (positionSolver_ && SameSelection(PositionLevel, AccelerationLevel))
            accelerationSolver_ = positionSolver_;
        else if (velocitySolver_ && SameSelection(VelocityLevel, AccelerationLevel))
            accelerationSolver_ = velocitySolver_;
        else
            accelerationSolver_ = &CreateSolver(AccelerationLevel);
    }
    return *accelerationSolver_;
}

namespace {

// The modal share of a constraint correction: a flexible atom's modes move by the modal part of M⁻¹ Jᵀ λ,
// as its frame moves by the rigid part.
void AccumulateModalShare(const VDCBodyBlock& block, Atom& atom, int e, double lambda)
{
    if (atom.kind != Atom::Flexible || block.Rows().inverseMassModalRows.size() <= static_cast<std::size_t>(e))
        return;
    auto& flex = static_cast<AtomFlex&>(atom);
    const DoubleArray& rows = block.Rows().inverseMassModalRows[static_cast<std::size_t>(e)];
    const std::int64_t n = std::min(rows.count(), flex.constraintModalAccumulator.count());
    for (std::int64_t k = 0; k < n; ++k)
        flex.constraintModalAccumulator[k] += rows[k] * lambda;
}

// The modes of a flexible atom less its accumulated modal correction (for positions or for rates).
void SubtractModalShare(const AtomFlex& flex, const DoubleArray& values, std::vector<double>& out)
{
    out.assign(values.data(), values.data() + values.count());
    const std::int64_t n = std::min(values.count(), flex.constraintModalAccumulator.count());
    for (std::int64_t k = 0; k < n; ++k)
        out[static_cast<std::size_t>(k)] -= flex.constraintModalAccumulator[k];
}

}  // namespace

// The errors of a state depend on the model's inputs, the time and the poses (levels 0 to 2 of the
// model's counters), and the velocity errors on the velocities too (level 3): while none of the four has
// moved since SolveState, the objects' error arrays still hold what it computed from the state it left.
bool CKernel::SolvedErrorsHold() const
{
    if (!solvedErrorsKept_)
        return false;
    const std::uint64_t* counters = marks_.stateCounters;
    return counters && std::equal(counters, counters + 4, solvedCounters_);
}

bool CKernel::MaxPositionError(double& out) const
{
    if (SolvedErrorsHold()) {
        out = solvedPositionError_;
        return true;
    }
    out = 0;
    for (VDCBase* o : constraints_) {
        if (!o->ComputePositionErrors())
            return false;
        const double* errors = o->positionError.data();
        EquationLoops::ForEach(o->EquationCount(), [&](int e) { out = std::max(out, std::fabs(errors[e])); });
    }
    return true;
}

bool CKernel::MaxVelocityError(double& out) const
{
    if (SolvedErrorsHold()) {
        out = solvedVelocityError_;
        return true;
    }
    out = 0;
    for (VDCBase* o : constraints_) {
        if (!o->ComputeVelocityErrors())
            return false;
        const double* errors = o->velocityError.data();
        EquationLoops::ForEach(o->EquationCount(), [&](int e) { out = std::max(out, std::fabs(errors[e])); });
    }
    return true;
}

inline const CKernel::SelectionPlan& CKernel::PlanOf(const GMGSolverBase& solver)
{
    // The plan of the last call first: the levels' solves mostly share one solver.
    if (distributionValid_ && lastPlan_ && lastPlan_->serial == solver.SelectionSerial()) [[likely]]
        return *lastPlan_;
    lastPlan_ = &MakeSelectionPlan(solver);
    return *lastPlan_;
}

void CKernel::FillRightHandSide(const GMGSolverBase& solver, const LazyVector<double> VDCBase::*values)
{
    if (rhs_.count() != solver.EquationCount())
        rhs_.assign(solver.EquationCount(), 0);
    double* rhs = rhs_.data();
    for (const SelectionStep& step : PlanOf(solver).steps) {
        const int first = step.first;
        const double* source = ((*step.object).*values).data();
        // A joint's few values copied in place (std::copy calls memmove for each object).
        if (step.inOrder)
            EquationLoops::ForEach(step.count, [&](int p) { rhs[first + p] = source[p]; });
        else
            for (int p = 0; p < step.count; ++p)
                rhs[first + p] = source[solver.EquationIndex(first + p)];
    }
}

namespace {

// Six sums of rows weighted by their multipliers (an atom's translation, then rotation), kept in locals while
// a block's rows are read, and written back once. Two sums side by side in each of three pairs: every lane
// takes its own sum's products and additions in the order of the equations, as one sum at a time would.
struct SixSums {
    using Pair = Mekvora::DoublePair;
    Pair s01, s23, s45;

    explicit SixSums(const double* v)
        : s01(Mekvora::LoadPair(v)), s23(Mekvora::LoadPair(v + 2)), s45(Mekvora::LoadPair(v + 4))
    {
    }
    SixSums(const Vector3& linear, const Vector3& angular)
        : s01{linear.x, linear.y}, s23{linear.z, angular.x}, s45{angular.y, angular.z}
    {
    }

    [[gnu::always_inline]] void Add(const double* w, double lambda)
    {
        const Pair l = Mekvora::SplatPair(lambda);
        s01 += Mekvora::LoadPair(w) * l;
        s23 += Mekvora::LoadPair(w + 2) * l;
        s45 += Mekvora::LoadPair(w + 4) * l;
    }

    // The shares of an object's `count` equations from `first`: row p at rows + 6·p where the selection is in
    // order, else at rows + 6 × the equation's index.
    [[gnu::always_inline]] void AddRows(const double* rows, const double* lambdas, int count, bool inOrder,
                                        const GMGSolverBase& solver, int first)
    {
        if (inOrder)
            EquationLoops::ForEach(count, [&](int p) { Add(rows + static_cast<std::size_t>(6 * p), lambdas[p]); });
        else
            for (int p = 0; p < count; ++p)
                Add(rows + static_cast<std::size_t>(6 * solver.EquationIndex(first + p)), lambdas[p]);
    }

    Vector3 Linear() const { return {s01[0], s01[1], s23[0]}; }
    Vector3 Angular() const { return {s23[1], s45[0], s45[1]}; }
    void WriteTo(VectorPair& accumulator) const
    {
        accumulator.linear = Linear();
        accumulator.angular = Angular();
    }

    void Write(double* v) const
    {
        Mekvora::StorePair(v, s01);
        Mekvora::StorePair(v + 2, s23);
        Mekvora::StorePair(v + 4, s45);
    }
};

}  // namespace

namespace {

// The arrays of the constraint objects placed one after another in one store, in the order of the objects
// and of their blocks, kind after kind: the per-equation values (errors, terms, multipliers), the blocks'
// Jacobian rows and their solver rows, so that each pass over the objects reads what it takes as a stream.
void PlaceSolverRows(const std::vector<VDCBase*>& objects)
{
    using Values = LazyVector<double> VDCBase::*;
    constexpr Values kValues[] = {&VDCBase::positionError,      &VDCBase::velocityError,
                                  &VDCBase::accelerationTerm,   &VDCBase::velocityProductTerms,
                                  &VDCBase::accelerationOffset, &VDCBase::freeAccelerationTerms,
                                  &VDCBase::multipliers,        &VDCBase::penaltyStiffness};
    using Jacobian = LazyVector<double> VDCBodyBlock::*;
    constexpr Jacobian kJacobians[] = {&VDCBodyBlock::globalJacobian, &VDCBodyBlock::atomJacobian};
    using Field = LazyVector<double> VDCBlockSolverRows::*;
    constexpr Field kFields[] = {&VDCBlockSolverRows::atomRows, &VDCBlockSolverRows::inverseMassRows,
                                 &VDCBlockSolverRows::velocityProductTerms, &VDCBlockSolverRows::freeAccelerationTerms};
    // An array emptied after an earlier placing still points into that store: it moves too, or it would
    // outlive the store it reads its count from.
    const auto moves = [](const LazyVector<double>& values) { return !values.empty() || values.Placed(); };
    const auto room = [&moves](const LazyVector<double>& values) {
        return moves(values) ? LazyVector<double>::PlacedLength(values.size()) : 0;
    };
    // The solver's rows of a block that shares its atom with no other block of its object are its atom rows
    // themselves (VDCBase::ComputeAtomJacobian copies them unchanged): they read the atom rows' place.
    const auto sharesAtomRows = [](const VDCBodyBlock& block, Field field) {
        return field == &VDCBlockSolverRows::atomRows && block.atomSharing == VDCBodyBlock::OnlyBlock &&
               !block.atomJacobian.empty() && block.atomJacobian.size() == block.Rows().atomRows.size();
    };
    std::size_t total = 0;
    for (VDCBase* o : objects) {
        o->SizeSolverRows();
        for (Values values : kValues)
            total += room(o->*values);
        for (VDCBodyBlock& block : o->Blocks()) {
            for (Jacobian rows : kJacobians)
                total += room(block.*rows);
            for (Field field : kFields)
                if (!sharesAtomRows(block, field))
                    total += room(block.Rows().*field);
        }
    }
    if (total == 0)
        return;
    const std::shared_ptr<double[]> store(new double[total]);
    double* at = store.get();
    const auto place = [&at, &moves](LazyVector<double>& values) {
        if (moves(values))
            at = values.Place(at);
    };
    for (Values values : kValues)
        for (VDCBase* o : objects)
            place(o->*values);
    for (Jacobian rows : kJacobians)
        for (VDCBase* o : objects)
            for (VDCBodyBlock& block : o->Blocks())
                place(block.*rows);
    for (Field field : kFields)
        for (VDCBase* o : objects)
            for (VDCBodyBlock& block : o->Blocks()) {
                if (sharesAtomRows(block, field))
                    block.Rows().atomRows.ShareValuesOf(block.atomJacobian);
                else
                    place(block.Rows().*field);
            }
    for (VDCBase* o : objects)
        o->KeepSolverStore(store);
}

}  // namespace

void CKernel::BuildDistribution()
{
    PlaceSolverRows(constraints_);
    distributionBlocks_.clear();
    distributionStarts_.clear();
    distributionStarts_.reserve(constraints_.size() + 1);
    for (VDCBase* o : constraints_) {
        distributionStarts_.push_back(static_cast<std::uint32_t>(distributionBlocks_.size()));
        for (std::int32_t b : o->AtomBlocks()) {
            // The rows are made here where BindAtoms has not made them, as the evaluations would.
            VDCBodyBlock& block = o->Block(b);
            Atom* atom = block.part ? block.part->atom : nullptr;
            if (!atom || atom->ground)
                continue;
            distributionBlocks_.push_back(
                {atom, block.Rows().inverseMassRows.data(), &block, block.Rows().atomRows.data(),
                 6 * static_cast<std::uint32_t>(atom->atomIndex), atom->kind == Atom::Flexible});
        }
    }
    distributionStarts_.push_back(static_cast<std::uint32_t>(distributionBlocks_.size()));
    distributionPairs_.assign(constraints_.size(), 0);
    for (std::size_t o = 0; o < constraints_.size(); ++o) {
        const DistributionBlock* from = distributionBlocks_.data() + distributionStarts_[o];
        distributionPairs_[o] = distributionStarts_[o + 1] - distributionStarts_[o] == 2 && !from[0].flexible &&
                                !from[1].flexible && from[0].atom != from[1].atom;
    }
    distributionValid_ = true;
    selectionPlans_.clear();
    lastPlan_ = nullptr;
}

const CKernel::SelectionPlan& CKernel::MakeSelectionPlan(const GMGSolverBase& solver)
{
    if (!distributionValid_)
        BuildDistribution();
    const std::uint64_t serial = solver.SelectionSerial();
    for (const SelectionPlan& plan : selectionPlans_)
        if (plan.serial == serial)
            return plan;
    // A kernel has a solver or three at a time; the plans of solvers made before the ones in use go.
    constexpr std::size_t kPlansKept = 8;
    if (selectionPlans_.size() >= kPlansKept)
        selectionPlans_.clear();
    // A list of plans: each stays in place while others are added.
    SelectionPlan& plan = selectionPlans_.emplace_back();
    plan.serial = serial;
    for (std::size_t o = 0; o < constraints_.size(); ++o) {
        const int count = solver.SelectedCount(static_cast<int>(o));
        if (count == 0) {
            plan.unselected.push_back(constraints_[o]);
            continue;
        }
        plan.steps.push_back({constraints_[o], solver.FirstEquation(static_cast<int>(o)), count, distributionStarts_[o],
                              distributionStarts_[o + 1], solver.SelectedInOrder(static_cast<int>(o)),
                              distributionPairs_[o] != 0});
    }
    return plan;
}

void CKernel::DistributeSolution(const GMGSolverBase& solver, bool keepMultipliers)
{
    const SelectionPlan& plan = PlanOf(solver);
    for (Atom* atom : atoms_) {
        if (atom->kind == Atom::Rigid)
            atom->constraintAccumulator = {};
        else
            atom->ClearConstraintAccelerations();
    }
    // An object without selected equations takes no multiplier.
    if (keepMultipliers && !plan.unselected.empty()) [[unlikely]]
        for (VDCBase* object : plan.unselected)
            std::fill(object->multipliers.begin(), object->multipliers.end(), 0.0);
    const double* solution = solution_.data();
    const DistributionBlock* entries = distributionBlocks_.data();
    for (const SelectionStep& step : plan.steps) {
        const int first = step.first;
        const int count = step.count;
        const double* lambdas = solution + first;
        const bool inOrder = step.inOrder;
        if (keepMultipliers) {
            // The selected equations are distinct: when all are selected, each multiplier is written below.
            VDCBase& object = *step.object;
            double* multipliers = object.multipliers.data();
            const std::size_t multiplierCount = object.multipliers.size();
            if (static_cast<std::size_t>(count) != multiplierCount)
                std::fill(multipliers, multipliers + multiplierCount, 0.0);
            if (inOrder)
                EquationLoops::ForEach(count, [&](int p) { multipliers[p] = lambdas[p]; });
            else
                for (int p = 0; p < count; ++p)
                    multipliers[solver.EquationIndex(first + p)] = lambdas[p];
        }
        // Block by block, as listed by BuildDistribution. The blocks of an object on one atom are merged
        // into one, so every atom still takes its equations' shares in the order of the equations.
        const DistributionBlock* from = entries + step.from;
        const DistributionBlock* to = entries + step.to;
        if (step.pair && inOrder) {
            // A joint between two moving rigid atoms: both blocks in one pass over the equations, each
            // multiplier read once for both (the two atoms are distinct, each takes its shares in order).
            VectorPair& accumulator0 = from[0].atom->constraintAccumulator;
            VectorPair& accumulator1 = from[1].atom->constraintAccumulator;
            SixSums sums0(accumulator0.linear, accumulator0.angular), sums1(accumulator1.linear, accumulator1.angular);
            const double* rows0 = from[0].rows;
            const double* rows1 = from[1].rows;
            EquationLoops::ForEach(count, [&](int p) {
                sums0.Add(rows0 + static_cast<std::size_t>(6 * p), lambdas[p]);
                sums1.Add(rows1 + static_cast<std::size_t>(6 * p), lambdas[p]);
            });
            sums0.WriteTo(accumulator0);
            sums1.WriteTo(accumulator1);
            continue;
        }
        for (const DistributionBlock *entry = from, *end = to; entry != end; ++entry) {
            Atom* atom = entry->atom;
            const double* rows = entry->rows;
            // The frame's six sums are kept in locals over the block's equations, so that they stay out of
            // memory while the rows are read.
            VectorPair& accumulator = atom->constraintAccumulator;
            SixSums sums(accumulator.linear, accumulator.angular);
            sums.AddRows(rows, lambdas, count, inOrder, solver, first);
            sums.WriteTo(accumulator);
            // A flexible atom's modes take their shares apart from the frame's sums.
            if (entry->flexible)
                for (int p = 0; p < count; ++p)
                    AccumulateModalShare(*entry->block, *atom, solver.EquationIndex(first + p), lambdas[p]);
        }
    }
}

void CKernel::CorrectPositions()
{
    DistributeSolution(*positionSolver_, false);
    for (Atom* atom : atoms_) {
        Matrix3 turn;
        rotationVectorToMatrix(-atom->constraintAccumulator.angular, turn);
        Matrix3 axes;
        Matrix3::Multiply(atom->orientation, turn, axes);
        const CoordinateFrame frame{atom->position - atom->orientation * atom->constraintAccumulator.linear, axes};
        if (atom->kind == Atom::Flexible) {
            // The modes take their share of the correction with the frame.
            auto& flex = static_cast<AtomFlex&>(*atom);
            SubtractModalShare(flex, flex.q, modalScratch_);
            flex.SetFrameAndModes(frame, modalScratch_.data());
            flex.SetVelocitiesAndModes(flex.velocity, flex.angularVelocity, flex.qDot.data());
            continue;
        }
        // The attachment points move with the frame, and their velocities with it: the velocity solve starts
        // from the atoms' velocities at the corrected poses. Taken with the frames, they cost less than a
        // second pass over the parts once the corrections end.
        atom->SetFrameKeepingVelocities(frame);
    }
}

void CKernel::CorrectVelocities()
{
    DistributeSolution(*velocitySolver_, false);
    for (Atom* atom : atoms_) {
        const Vector3 v = atom->velocity - atom->orientation * atom->constraintAccumulator.linear;
        const Vector3 omega = atom->angularVelocity - atom->orientation * atom->constraintAccumulator.angular;
        if (atom->kind == Atom::Flexible) {
            auto& flex = static_cast<AtomFlex&>(*atom);
            SubtractModalShare(flex, flex.qDot, modalScratch_);
            flex.SetVelocitiesAndModes(v, omega, modalScratch_.data());
            continue;
        }
        if (atomsPlacedByCorrection_)
            atom->SetVelocitiesAtPlacedFrames(v, omega);
        else
            atom->SetVelocities(v, omega);
    }
}

bool CKernel::SolvePositions(std::int32_t& count)
{
    count = 0;
    positionsConsistent = velocitiesConsistent = accelerationsSolved = stateConsistent = false;
    solvedErrorsKept_ = false;
    double x = 0;
    if (!MaxPositionError(x))
        return false;
    // A body whose mass cannot be brought up to date has no dynamics to solve.
    if (!UpdateMassProperties())
        return false;
    if (correctPositions && !constraints_.empty()) {
        GMGSolverBase& solver = PositionLevelSolver();
        RelineariseWhenNeeded();
        std::int32_t sinceRelinearisation = 0;
        // Below the goal the corrections go on while each still shrinks the error tenfold, that is down to
        // rounding. A state left as it is below the goal and corrected above it is not a smooth function
        // of the integrator's state: its error estimate sees the jumps, and near a singular position the
        // stabilisation turns them into large accelerations. A run whose steps no error estimate judges stops
        // at its settle fraction of the goal instead (see CKernel.h).
        double previous = std::numeric_limits<double>::infinity();
        // An error within a few roundings of the coordinates is as small as a correction can make it:
        // another correction would only move the state by rounding.
        double reach = 1;
        for (const Atom* atom : atoms_)
            reach = std::max(
                {reach, std::fabs(atom->position.x), std::fabs(atom->position.y), std::fabs(atom->position.z)});
        const double floor = std::max(2 * DBL_EPSILON * reach, positionSettleFraction * positionGoal);
        while (count < positionIterationLimit && (x > positionGoal || (x > floor && x < 0.1 * previous))) {
            ComputationPump::Point();
            previous = x;
            if (sinceRelinearisation == relinearisationPeriod) {
                Relinearise();
                sinceRelinearisation = 0;
            }
            FillRightHandSide(solver, &VDCBase::positionError);
            if (!solver.Solve(constraints_, diagonalAddition, attemptLimit, rhs_, solution_))
                return false;
            CorrectPositions();
            MarkPositions(marks_);
            if (!MaxPositionError(x))
                return false;
            ++count;
            ++sinceRelinearisation;
        }
        if (x > positionLimit)
            return false;
        if (!UpdateMassProperties())
            return false;
    }
    solvedPositionError_ = x;
    positionsConsistent = true;
    return true;
}

namespace {

// The blocks of every constraint object on a moving atom, as DistributeSolution lists them: object o's from
// entries[starts[o]] to entries[starts[o + 1]], each with its atom, its block and its inverse-mass rows. The
// passes below take them there rather than walking from the objects to their blocks, parts and atoms.
template <typename Entry>
struct MovingBlocks {
    const Entry* entries;
    const std::uint32_t* starts;
    const Entry* begin(std::size_t o) const { return entries + starts[o]; }
    const Entry* end(std::size_t o) const { return entries + starts[o + 1]; }
};

// M⁻¹·Jᵀ·λ per atom over the selected equations of one solver, as six-vectors in atom axes (translation,
// then rotation), written over perAtom.
template <typename Entry>
void InverseMassProducts(const GMGSolverBase& solver, std::size_t objectCount, const MovingBlocks<Entry>& blocks,
                         const DoubleArray& multipliers, std::vector<double>& perAtom)
{
    std::fill(perAtom.begin(), perAtom.end(), 0.0);
    for (std::size_t o = 0; o < objectCount; ++o) {
        const int first = solver.FirstEquation(static_cast<int>(o));
        const int count = solver.SelectedCount(static_cast<int>(o));
        const double* lambdas = multipliers.data() + first;
        const bool inOrder = solver.SelectedInOrder(static_cast<int>(o));
        // Block by block: the blocks of an object are on distinct atoms, so every atom still takes its
        // equations' shares in the order of the equations, its six sums held in locals meanwhile.
        for (const Entry *entry = blocks.begin(o), *end = blocks.end(o); entry != end; ++entry) {
            const double* rows = entry->rows;
            double* atomSums = &perAtom[entry->sums];
            SixSums sums(atomSums);
            sums.AddRows(rows, lambdas, count, inOrder, solver, first);
            sums.Write(atomSums);
        }
    }
}

// The error of an atom's pose or velocity in a state-length error vector as six values in atom axes
// (translation, then rotation), and back. A pose error's quaternion part becomes the small rotation
// δθ of q + δq = q·(1, δθ/2); its part along q itself (the length) is no rotation and stays.
struct AtomErrorView {
    const Atom& atom;
    double* values;
    bool pose;

    AtomErrorView(const Atom& a, DoubleArray& error, bool isPose)
        : atom(a), values(error.data() + a.stateIndex + (isPose ? 0 : 3 + a.OrientationParameterCount())), pose(isPose)
    {
    }

    void Read(double out[6]) const
    {
        const Matrix3 back = atom.orientation.transposed();
        const Vector3 linear = back * Vector3{values[0], values[1], values[2]};
        Vector3 angular;
        if (!pose) {
            angular = back * Vector3{values[3], values[4], values[5]};
        } else if (atom.OrientationParameterCount() == 4) {
            const Quaternion& q = atom.quaternion;
            const Vector3 v{q.x, q.y, q.z};
            const Vector3 e{values[4], values[5], values[6]};
            angular = (e * q.w - v * values[3] - cross(v, e)) * 2;
        }
        const double all[6] = {linear.x, linear.y, linear.z, angular.x, angular.y, angular.z};
        std::copy_n(all, 6, out);
    }

    void Subtract(const double in[6]) const
    {
        const Vector3 linear = atom.orientation * Vector3{in[0], in[1], in[2]};
        values[0] -= linear.x;
        values[1] -= linear.y;
        values[2] -= linear.z;
        const Vector3 turn{in[3], in[4], in[5]};
        if (!pose) {
            const Vector3 angular = atom.orientation * turn;
            values[3] -= angular.x;
            values[4] -= angular.y;
            values[5] -= angular.z;
        } else if (atom.OrientationParameterCount() == 4) {
            const Quaternion& q = atom.quaternion;
            const Vector3 v{q.x, q.y, q.z};
            const Vector3 d = (turn * q.w + cross(v, turn)) * 0.5;
            values[3] -= -dot(v, turn) * 0.5;
            values[4] -= d.x;
            values[5] -= d.y;
            values[6] -= d.z;
        }
    }
};

}  // namespace

bool CKernel::ProjectErrorLevel(GMGSolverBase& solver, DoubleArray& error, bool pose)
{
    if (rhs_.count() != solver.EquationCount())
        rhs_.assign(solver.EquationCount(), 0);
    // J·e: each selected row against the errors of its atoms.
    errorSums_.assign(6 * atoms_.size(), 0.0);
    for (const Atom* atom : atoms_)
        AtomErrorView(*atom, error, pose).Read(&errorSums_[6 * static_cast<std::size_t>(atom->atomIndex)]);
    for (std::size_t o = 0; o < constraints_.size(); ++o) {
        const VDCBase& object = *constraints_[o];
        const int first = solver.FirstEquation(static_cast<int>(o));
        for (int p = 0; p < solver.SelectedCount(static_cast<int>(o)); ++p) {
            const auto e = static_cast<std::size_t>(solver.EquationIndex(first + p));
            double sum = 0;
            for (std::int32_t b : object.AtomBlocks()) {
                const VDCBodyBlock& block = object.Block(b);
                const Atom* atom = block.part ? block.part->atom : nullptr;
                if (!atom || atom->ground)
                    continue;
                const double* v = &errorSums_[6 * static_cast<std::size_t>(atom->atomIndex)];
                const double* row = &block.Rows().atomRows[6 * e];
                for (int k = 0; k < 6; ++k)
                    sum += row[k] * v[k];
            }
            rhs_[first + p] = sum;
        }
    }
    if (!solver.Solve(constraints_, diagonalAddition, attemptLimit, rhs_, solution_))
        return false;
    // M⁻¹·Jᵀ·λ per atom, taken off the error.
    if (!distributionValid_) [[unlikely]]
        BuildDistribution();
    InverseMassProducts(solver, constraints_.size(),
                        MovingBlocks<DistributionBlock>{distributionBlocks_.data(), distributionStarts_.data()},
                        solution_, errorSums_);
    for (const Atom* atom : atoms_)
        AtomErrorView(*atom, error, pose).Subtract(&errorSums_[6 * static_cast<std::size_t>(atom->atomIndex)]);
    return true;
}

bool CKernel::ProjectError(DoubleArray& error)
{
    if (constraints_.empty())
        return true;
    for (const Atom* atom : atoms_)
        if (atom->kind != Atom::Rigid)
            return true;
    if (correctPositions && positionSolver_ && !ProjectErrorLevel(*positionSolver_, error, true))
        return false;
    return !correctVelocities || !velocitySolver_ || ProjectErrorLevel(*velocitySolver_, error, false);
}

bool CKernel::SolveVelocities(std::int32_t& count)
{
    count = 0;
    velocitiesConsistent = accelerationsSolved = stateConsistent = false;
    solvedErrorsKept_ = false;
    MarkVelocities(marks_);
    // Taken (and dropped) first, so that a failed solve leaves no mark for the next one.
    const bool poseChecked = std::exchange(poseCheckedForVelocities_, false);
    double x = 0;
    if (!MaxVelocityError(x))
        return false;
    if (correctVelocities && !constraints_.empty()) {
        GMGSolverBase& solver = VelocityLevelSolver();
        if (!poseChecked)
            RelineariseWhenNeeded();
        // The velocity equations are linear: one correction makes them hold, and it is made whatever the
        // error. Skipping errors below the goal would make the corrected velocities jump with the goal
        // between the stages of a step, and the integrator's order would not survive that.
        // One solve of the velocity equations for a correction, and the correction taken with the error it leaves.
        const auto solve = [&] {
            FillRightHandSide(solver, &VDCBase::velocityError);
            return solver.Solve(constraints_, diagonalAddition, attemptLimit, rhs_, solution_);
        };
        const auto correct = [&] {
            CorrectVelocities();
            MarkVelocities(marks_);
            if (!MaxVelocityError(x))
                return false;
            ++count;
            return true;
        };
        while (count < velocityIterationLimit && (x > velocityGoal || (count == 0 && x > 0))) {
            ComputationPump::Point();
            if (!solve() || !correct())
                return false;
        }
        // Rows taken as dependent by their geometry (near a singular position) take no multiplier, and their
        // velocity equations hold only as far as the kept rows imply them: the velocity the iterate carries
        // across them stays, an error that does not fall with the step. The velocity equations are linear, so
        // a remainder above the goal is no rounding the kept rows leave: those rows are solved for once more by
        // the pivots of G alone, which keep them.
        if (x > velocityGoal)
            if (auto* eigen = dynamic_cast<GMGSolver_Eigen*>(&solver); eigen && eigen->JudgesGeometricDependence()) {
                const std::vector<VDCBase*>* objects = &constraints_;
                const double share = eigen->GeometricShare();
                eigen->JudgeGeometricDependence(nullptr, share);
                const bool solved = solve();
                eigen->JudgeGeometricDependence(objects, share);
                if (!solved || !correct())
                    return false;
            }
        if (x > velocityLimit)
            return false;
    }
    solvedVelocityError_ = x;
    velocitiesConsistent = true;
    return true;
}

namespace {

// The terms of a block (six, or the three of its rotation) added to the sum one after the other and (Magnitude)
// their magnitudes to `magnitude`, for one row (double) or two side by side (lanes). Unrolled by request: a loop
// of six is not unrolled by itself, and its count and tests take as many instructions as the sums.
template <bool Magnitude, typename T, int N, typename Abs>
inline void AddTerms(const T (&t)[N], T& sum, T& magnitude, Abs abs)
{
#pragma GCC unroll 6
    for (int k = 0; k < N; ++k)
        sum += t[k];
    if constexpr (Magnitude) {
#pragma GCC unroll 6
        for (int k = 0; k < N; ++k)
            magnitude += abs(t[k]);
    }
}

// J·a and (Magnitude) the sum of the magnitudes of its terms for row e of `held` blocks (rows[h], values[h]),
// block after block and term after term.
template <int Held, bool Magnitude>
inline void HeldRowProduct(const double* const* rows, const double* const* values, int held, std::size_t e, double& sum,
                           double& magnitude)
{
    const int n = Held > 0 ? Held : held;
#pragma GCC unroll 4
    for (int h = 0; h < n; ++h) {
        const double* row = rows[h] + 6 * e;
        const double* v = values[h];
        const double t[6] = {row[0] * v[0], row[1] * v[1], row[2] * v[2], row[3] * v[3], row[4] * v[4], row[5] * v[5]};
        AddTerms<Magnitude>(t, sum, magnitude, [](double x) { return std::fabs(x); });
    }
}

using Lanes = Mekvora::DoublePair;

// The six values of a block's atom, each in both lanes.
struct Values6 {
    Lanes lane[6];
};

inline Values6 BothLanes(const double* v)
{
    return {{Mekvora::SplatPair(v[0]), Mekvora::SplatPair(v[1]), Mekvora::SplatPair(v[2]), Mekvora::SplatPair(v[3]),
             Mekvora::SplatPair(v[4]), Mekvora::SplatPair(v[5])}};
}

// |x| of both lanes: the sign bits cleared, as std::fabs clears the sign of each.
inline Lanes AbsLanes(Lanes x)
{
    using Bits = long long __attribute__((vector_size(16)));
    constexpr Bits kMagnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(x) & kMagnitude);
}

// HeldRowProduct for the two rows e0 and e1 side by side, row e0 in lane 0 and e1 in lane 1 (values[h]: the
// block's values in both lanes): every lane takes its row's terms in the order HeldRowProduct takes them.
// RotationOnly: both rows have no translation, exact zeros on every block, and their three terms are left
// out (with finite values the sums are unchanged: a sum that starts at +0 is never −0, and ±0 added to it
// changes nothing).
template <int Held, bool Magnitude, bool RotationOnly = false>
inline void HeldRowPairProduct(const double* const* rows, const Values6* values, int held, std::size_t e0,
                               std::size_t e1, Lanes& sum, Lanes& magnitude)
{
    const int n = Held > 0 ? Held : held;
#pragma GCC unroll 4
    for (int h = 0; h < n; ++h) {
        const double* r0 = rows[h] + 6 * e0;
        const double* r1 = rows[h] + 6 * e1;
        const Lanes* v = values[h].lane;
        if constexpr (RotationOnly) {
            const Lanes t[3] = {Lanes{r0[3], r1[3]} * v[3], Lanes{r0[4], r1[4]} * v[4], Lanes{r0[5], r1[5]} * v[5]};
            AddTerms<Magnitude>(t, sum, magnitude, AbsLanes);
        } else {
            const Lanes t[6] = {Lanes{r0[0], r1[0]} * v[0], Lanes{r0[1], r1[1]} * v[1], Lanes{r0[2], r1[2]} * v[2],
                                Lanes{r0[3], r1[3]} * v[3], Lanes{r0[4], r1[4]} * v[4], Lanes{r0[5], r1[5]} * v[5]};
            AddTerms<Magnitude>(t, sum, magnitude, AbsLanes);
        }
    }
}

// J·a over the selected equations of one solver, from per-atom six-vectors in atom axes (translation,
// then rotation): visit(selected equation, J·a, sum of the magnitudes of its terms; 0 without Magnitude), in
// the order of the equations.
template <bool Magnitude, typename Entry, typename Visit>
void ForEachRowProduct(const GMGSolverBase& solver, const std::vector<VDCBase*>& objects,
                       const MovingBlocks<Entry>& blocks, const std::vector<double>& perAtom, Visit visit)
{
    const std::size_t objectCount = objects.size();
    // An object's blocks on moving atoms, looked up once for all its rows (nearly every object has at most
    // four blocks; more take the general loop). One and two blocks (a joint to the ground, a joint between
    // two bodies) take their own loops.
    constexpr int kHeld = 4;
    const double* rows[kHeld];
    const double* values[kHeld];
    Values6 pairValues[kHeld];
    for (std::size_t o = 0; o < objectCount; ++o) {
        const int first = solver.FirstEquation(static_cast<int>(o));
        const int count = solver.SelectedCount(static_cast<int>(o));
        const Entry* from = blocks.begin(o);
        const Entry* to = blocks.end(o);
        const int held = to - from <= kHeld ? static_cast<int>(to - from) : -1;
        for (int h = 0; h < held; ++h) {
            rows[h] = from[h].atomRows;
            values[h] = &perAtom[from[h].sums];
        }
        const bool inOrder = solver.SelectedInOrder(static_cast<int>(o));
        const auto index = [&](int p) {
            return static_cast<std::size_t>(inOrder ? p : solver.EquationIndex(first + p));
        };
        // A bearing's five equations in order, whose last two rows have no translation: those two side by
        // side by `rotationPairProduct`, the first three as any rows (visited in the order of the equations).
        const bool bearing =
            count == 5 && inOrder && objects[o]->TranslationFreeRows() == VDCBase::kBearingRotationRows;
        // The rows of the object, two at a time side by side by `pairProduct` and a last odd one by `product`
        // (the kinds of product chosen once for all of them).
        const auto eachRow = [&](const auto& product, const auto& pairProduct, const auto& rotationPairProduct)
            __attribute__((always_inline))
        {
            int p = 0;
            if (count > 1) {
                for (int h = 0; h < held; ++h)
                    pairValues[h] = BothLanes(values[h]);
                if (bearing) {
                    Lanes sum{0.0, 0.0}, magnitude{0.0, 0.0};
                    pairProduct(0, 1, sum, magnitude);
                    visit(first, sum[0], magnitude[0]);
                    visit(first + 1, sum[1], magnitude[1]);
                    double one = 0, oneMagnitude = 0;
                    product(2, one, oneMagnitude);
                    visit(first + 2, one, oneMagnitude);
                    sum = Lanes{0.0, 0.0};
                    magnitude = Lanes{0.0, 0.0};
                    rotationPairProduct(3, 4, sum, magnitude);
                    visit(first + 3, sum[0], magnitude[0]);
                    visit(first + 4, sum[1], magnitude[1]);
                    return;
                }
                for (; p + 1 < count; p += 2) {
                    Lanes sum{0.0, 0.0}, magnitude{0.0, 0.0};
                    pairProduct(index(p), index(p + 1), sum, magnitude);
                    visit(first + p, sum[0], magnitude[0]);
                    visit(first + p + 1, sum[1], magnitude[1]);
                }
            }
            if (p < count) {
                double sum = 0, magnitude = 0;
                product(index(p), sum, magnitude);
                visit(first + p, sum, magnitude);
            }
        };
        if (held == 1) {
            eachRow([&](std::size_t e, double& sum,
                        double& magnitude) { HeldRowProduct<1, Magnitude>(rows, values, held, e, sum, magnitude); },
                    [&](std::size_t e0, std::size_t e1, Lanes& sum, Lanes& magnitude) {
                        HeldRowPairProduct<1, Magnitude>(rows, pairValues, held, e0, e1, sum, magnitude);
                    },
                    [&](std::size_t e0, std::size_t e1, Lanes& sum, Lanes& magnitude) {
                        HeldRowPairProduct<1, Magnitude, true>(rows, pairValues, held, e0, e1, sum, magnitude);
                    });
        } else if (held == 2) {
            eachRow([&](std::size_t e, double& sum,
                        double& magnitude) { HeldRowProduct<2, Magnitude>(rows, values, held, e, sum, magnitude); },
                    [&](std::size_t e0, std::size_t e1, Lanes& sum, Lanes& magnitude) {
                        HeldRowPairProduct<2, Magnitude>(rows, pairValues, held, e0, e1, sum, magnitude);
                    },
                    [&](std::size_t e0, std::size_t e1, Lanes& sum, Lanes& magnitude) {
                        HeldRowPairProduct<2, Magnitude, true>(rows, pairValues, held, e0, e1, sum, magnitude);
                    });
        } else if (held >= 0) {
            eachRow([&](std::size_t e, double& sum,
                        double& magnitude) { HeldRowProduct<0, Magnitude>(rows, values, held, e, sum, magnitude); },
                    [&](std::size_t e0, std::size_t e1, Lanes& sum, Lanes& magnitude) {
                        HeldRowPairProduct<0, Magnitude>(rows, pairValues, held, e0, e1, sum, magnitude);
                    },
                    [&](std::size_t e0, std::size_t e1, Lanes& sum, Lanes& magnitude) {
                        HeldRowPairProduct<0, Magnitude, true>(rows, pairValues, held, e0, e1, sum, magnitude);
                    });
        } else {
            for (int p = 0; p < count; ++p) {
                const std::size_t e = index(p);
                double sum = 0, magnitude = 0;
                for (const Entry* entry = from; entry != to; ++entry) {
                    const double* v = &perAtom[entry->sums];
                    const double* row = entry->atomRows + 6 * e;
                    for (int k = 0; k < 6; ++k) {
                        sum += row[k] * v[k];
                        if constexpr (Magnitude)
                            magnitude += std::fabs(row[k] * v[k]);
                    }
                }
                visit(first + p, sum, magnitude);
            }
        }
    }
}

// What a refinement of the accelerations came to: Corrected where the residual asked for the correction (kept
// or not), Failed where the correction's solve failed.
enum class Refinement { Failed, Held, Corrected };

// The constraint accelerations M⁻¹·Jᵀ·λ of a body with a tiny inertia are differences of large terms:
// with a point mass on a link, the angular acceleration is the small remainder of the moments of the
// joint's reactions divided by the inertia, and the rounding of those moments, multiplied by the inverse
// inertia, lets the accelerations miss J·a = r by far more than rounding and change by as much from one
// evaluation to the next. An error-controlled step sees that as an error the step cannot reduce. One
// correction from the residual r − J·a, solved with the same factorisation, takes the miss away: the
// correction's multipliers are small, so its own rounding is. It is kept only when it lowers the
// residual, which an inconsistent redundant set of rows (held by the added diagonal) may not allow.
template <typename Entry>
Refinement refineAccelerations(GMGSolverBase& solver, const std::vector<Atom*>& atoms,
                               const std::vector<VDCBase*>& constraints, const MovingBlocks<Entry>& blocks,
                               DoubleArray& rhs, DoubleArray& solution, std::vector<double>& scratch,
                               double diagonalAddition, std::int32_t attemptLimit, bool allRigid, bool quickTest)
{
    if (!allRigid)
        return Refinement::Held;
    const std::size_t atomCount = atoms.size();
    // Every atom writes its own six entries.
    scratch.resize(6 * atomCount);
    for (const Atom* atom : atoms) {
        const VectorPair& a = atom->constraintAccumulator;
        double* v = &scratch[6 * static_cast<std::size_t>(atom->atomIndex)];
        const double all[6] = {a.linear.x, a.linear.y, a.linear.z, a.angular.x, a.angular.y, a.angular.z};
        std::copy_n(all, 6, v);
    }
    // A first pass takes the residual alone, without the magnitudes of its terms, and judges it against a
    // scale that never exceeds the one below, to the last bit: where it holds there, it holds below, and
    // nothing is corrected. Per row, the sum S and the magnitude M = Σ|t| are taken over the same computed
    // terms t in the same order; rounding to nearest is monotone and symmetric, so from |S_k−1| ≤ M_k−1,
    // |fl(S_k−1 + t_k)| = fl(|S_k−1 + t_k|) ≤ fl(|S_k−1| + |t_k|) ≤ fl(M_k−1 + |t_k|): |S| ≤ M, and so
    // fl(|b| + |S|) ≤ fl(M + |b|) for the row's right-hand side b. The bounds are the same power of two times
    // the largest of each. The rows the factorisation dropped are left out as below (their flags are asked
    // for only where a row misses). The residuals wait in `solution`, whose multipliers the atoms have taken
    // already and which the correction's solve overwrites. Without quickTest (the caller's choice where the
    // last refinement corrected: a body of a tiny inertia misses at nearly every evaluation) the first pass
    // would most likely only repeat the sums of the second, and the second decides alone: its decision is the
    // same either way.
    if (quickTest) {
        double largest = 0, lower = 0;
        double* residuals = solution.data();
        ForEachRowProduct<false>(solver, constraints, blocks, scratch, [&](int i, double sum, double) {
            lower = std::max(lower, std::fabs(rhs[i]) + std::fabs(sum));
            const double r = rhs[i] - sum;
            residuals[i] = r;
            largest = std::max(largest, std::fabs(r));
        });
        const double lowerBound = 4096 * DBL_EPSILON * lower;
        if (largest <= lowerBound)
            return Refinement::Held;
        if (const std::uint8_t* dropped = solver.DroppedEquations()) {
            double kept = 0;
            for (int i = 0; i < solver.EquationCount(); ++i)
                if (!dropped[i])
                    kept = std::max(kept, std::fabs(residuals[i]));
            if (kept <= lowerBound)
                return Refinement::Held;
        }
    }
    // The residual replaces the right-hand side. It is judged against the largest row: a row that holds
    // to its own rounding leaves nothing to correct.
    double largest = 0, scale = 0;
    ForEachRowProduct<true>(solver, constraints, blocks, scratch, [&](int i, double sum, double magnitude) {
        const double r = rhs[i] - sum;
        scale = std::max(scale, magnitude + std::fabs(rhs[i]));
        rhs[i] = r;
        largest = std::max(largest, std::fabs(r));
    });
    const double bound = 4096 * DBL_EPSILON * scale;
    if (!(largest > bound))
        return Refinement::Held;
    // A row the factorisation dropped as dependent takes no multiplier, and the correction is the same
    // whatever its residual: such a row asks for no correction (the rows of a redundant loop whose
    // stabilisation terms disagree by the loop's position error miss by that at every evaluation), though
    // what is left of it counts below where the correction is judged.
    if (const std::uint8_t* dropped = solver.DroppedEquations()) {
        double kept = 0;
        for (int i = 0; i < solver.EquationCount(); ++i)
            if (!dropped[i])
                kept = std::max(kept, std::fabs(rhs[i]));
        if (!(kept > bound))
            return Refinement::Held;
    }
    if (!solver.Solve(constraints, diagonalAddition, attemptLimit, rhs, solution))
        return Refinement::Failed;
    // The correction per atom, and what is left of the residual with it.
    InverseMassProducts(solver, constraints.size(), blocks, solution, scratch);
    double left = 0;
    ForEachRowProduct<false>(solver, constraints, blocks, scratch,
                             [&](int i, double sum, double) { left = std::max(left, std::fabs(rhs[i] - sum)); });
    if (!(left < largest / 2))
        return Refinement::Corrected;
    // The multipliers take the correction as DistributeSolution wrote them: an object's selected equations in
    // their order straight along its array, the others through their indices.
    for (std::size_t o = 0; o < constraints.size(); ++o) {
        const int count = solver.SelectedCount(static_cast<int>(o));
        if (count == 0)
            continue;
        const int first = solver.FirstEquation(static_cast<int>(o));
        double* multipliers = constraints[o]->multipliers.data();
        const double* corrections = solution.data() + first;
        if (solver.SelectedInOrder(static_cast<int>(o)))
            EquationLoops::ForEach(count, [&](int p) { multipliers[p] += corrections[p]; });
        else
            for (int p = 0; p < count; ++p)
                multipliers[solver.EquationIndex(first + p)] += corrections[p];
    }
    for (Atom* atom : atoms) {
        const double* v = &scratch[6 * static_cast<std::size_t>(atom->atomIndex)];
        atom->constraintAccumulator.linear += Vector3{v[0], v[1], v[2]};
        atom->constraintAccumulator.angular += Vector3{v[3], v[4], v[5]};
    }
    return Refinement::Corrected;
}

}  // namespace

bool CKernel::SolveAccelerations() { return SolveAccelerations(false); }

void CKernel::ResidualMeasures::Add(const Atom& atom, std::array<double, 2>& into) const
{
    double fixed = 0, allowed = 0;
    atom.AccelerationResiduals(absTolA, absTolB, relTol, estimate, residual, fixed, allowed);
    into[0] = std::max(into[0], fixed);
    into[1] = std::max(into[1], allowed);
}

bool CKernel::SolveAccelerations(bool commit)
{
    accelerationsSolved = stateConsistent = false;
    for (VDCBase* o : forces_) {
        if (!o->ComputeForces()) {
            std::string name;
            o->ObjectName(name);
            logErrorArg(19, 51, name);
            return false;
        }
    }
    // A uniform field's one answer is read here; a field that varies is asked at every atom's centre of mass.
    const bool uniformGravity = gravity_ && gravity_->Uniform();
    const Vector3 gravityEverywhere = uniformGravity ? gravity_->AccelerationAt(Vector3{}) : Vector3{};
    // Each atom gathers the wrenches of its own blocks and writes only itself. Without constraints its free
    // accelerations are its accelerations: where they are to be committed, it commits them in the same loop, while
    // its lines are in the cache of the thread that solved them (a loop of its own took another hand-off and
    // another pass over every atom).
    const bool commitEach = commit && constraints_.empty();
    std::atomic<std::size_t> firstFailed{atoms_.size()};
    const auto solveAtom = [&, this](std::size_t k) {
        Atom* atom = atoms_[k];
        atom->GatherForces();
        atom->ComputeInertialForces();
        if (gravity_) {
            atom->UpdateMassCentre();
            atom->gravityAcceleration =
                uniformGravity ? gravityEverywhere
                               : gravity_->AccelerationAt(atom->position + atom->orientation * atom->massCentre);
            atom->ComputeGravityForces();
        }
        atom->SumForcesAndSolve();
        if (commitEach)
            CommitAtom(k, firstFailed);
    };
    // The corrector's measures in the same loop: each atom's from its own accelerations and rows only, their
    // largest the same in any order.
    if (ResidualMeasures* measures = residualMeasures_; measures && commitEach) {
        measures->largest =
            AtomLoops::Largest<2>(atoms_, allRigid_, [&, measures](std::size_t k, std::array<double, 2>& largest) {
                solveAtom(k);
                measures->Add(*atoms_[k], largest);
            });
        measures->taken = true;
    } else {
        AtomLoops::ForEach(atoms_, allRigid_, solveAtom);
    }
    const bool poseChecked = poseCheckedForAccelerations_;
    poseCheckedForAccelerations_ = false;
    if (commitEach) {
        accelerationsSolved = true;
        return CommittedAll(firstFailed.load());
    }
    if (!constraints_.empty()) {
        ComputationPump::Point();
        GMGSolverBase& solver = AccelerationLevelSolver();
        if (!poseChecked)
            RelineariseWhenNeeded();
        if (rhs_.count() != solver.EquationCount())
            rhs_.assign(solver.EquationCount(), 0);
        double* rhs = rhs_.data();
        const double b0 = beta0, b1 = beta1;
        for (std::size_t o = 0; o < constraints_.size(); ++o) {
            VDCBase& object = *constraints_[o];
            const bool termsComputed = object.ComputeAccelerationTerms();
            object.ComputeVelocityAndFreeAccelerationTerms();
            const int first = solver.FirstEquation(static_cast<int>(o));
            const int count = solver.SelectedCount(static_cast<int>(o));
            if (count == 0)
                continue;
            // An object that cannot give the terms of its rows fails the solve (it has said why): its rows
            // would hold the terms of an earlier evaluation, or none. A direct motion on a position or velocity
            // sensor has no step to reach its goal in where nothing integrates (a static equilibrium).
            if (!termsComputed)
                return false;
            // Each array looked up once per object.
            const double* positionError = object.positionError.data();
            const double* velocityError = object.velocityError.data();
            const double* velocityProducts = object.velocityProductTerms.data();
            const double* accelerationTerms = object.accelerationTerm.data();
            const double* offsets = object.accelerationOffset.data();
            const double* freeTerms = object.freeAccelerationTerms.data();
            const auto term = [&](int p, int e) {
                rhs[first + p] = b0 * positionError[e] + b1 * velocityError[e] - velocityProducts[e] -
                                 accelerationTerms[e] + offsets[e] - freeTerms[e];
            };
            if (solver.SelectedInOrder(static_cast<int>(o)))
                EquationLoops::ForEach(count, [&](int p) { term(p, p); });
            else
                for (int p = 0; p < count; ++p)
                    term(p, solver.EquationIndex(first + p));
        }
        if (!solver.Solve(constraints_, diagonalAddition, attemptLimit, rhs_, solution_)) {
            logError(2, 96);
            return false;
        }
        DistributeSolution(solver, true);
        const Refinement refined = refineAccelerations(
            solver, atoms_, constraints_,
            MovingBlocks<DistributionBlock>{distributionBlocks_.data(), distributionStarts_.data()}, rhs_, solution_,
            errorSums_, diagonalAddition, attemptLimit, allRigid_, !refinementCorrected_);
        if (refined == Refinement::Failed)
            return false;
        refinementCorrected_ = refined == Refinement::Corrected;
        for (Atom* atom : atoms_) {
            atom->constraintAcceleration = atom->constraintAccumulator;
            if (atom->kind == Atom::Flexible) {
                auto& flex = static_cast<AtomFlex&>(*atom);
                const std::int64_t n =
                    std::min(flex.constraintModalAccelerations.count(), flex.constraintModalAccumulator.count());
                for (std::int64_t k = 0; k < n; ++k)
                    flex.constraintModalAccelerations[k] = flex.constraintModalAccumulator[k];
            }
        }
        for (VDCBase* o : constraints_)
            o->ComputeReactions();
        if (gatherAtomReactions)
            for (Atom* atom : atoms_)
                atom->GatherReactionForces();
    }
    accelerationsSolved = true;
    return !commit || CommitAccelerations();
}

void CKernel::CommitAtom(std::size_t k, std::atomic<std::size_t>& firstFailed)
{
    if (atoms_[k]->CommitAccelerations(accelerationLimit))
        return;
    std::size_t seen = firstFailed.load(std::memory_order_relaxed);
    while (k < seen && !firstFailed.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {}
}

bool CKernel::CommittedAll(std::size_t firstFailed)
{
    if (firstFailed < atoms_.size()) {
        failedAtom = atoms_[firstFailed];
        return false;
    }
    failedAtom = nullptr;
    MarkAccelerations(marks_);
    stateConsistent = true;
    return true;
}

bool CKernel::CommitAccelerations()
{
    // Every atom commits its own accelerations; the first atom (in their order) beyond the limit is the one
    // reported.
    std::atomic<std::size_t> firstFailed{atoms_.size()};
    AtomLoops::ForEach(atoms_, allRigid_, [this, &firstFailed](std::size_t k) { CommitAtom(k, firstFailed); });
    return CommittedAll(firstFailed.load());
}

void CKernel::MarkAccelerationsSolved()
{
    MarkAccelerations(marks_);
    stateConsistent = true;
}

bool CKernel::SolveState(std::int32_t& positionCount, std::int32_t& velocityCount)
{
    if (!SolvePositions(positionCount)) {
        logError(2, 6);
        return false;
    }
    // Each position correction places every atom, and between the last one and the velocity solve's
    // corrections nothing moves them.
    atomsPlacedByCorrection_ = positionCount > 0;
    poseCheckedForVelocities_ = positionCount == 0 && correctPositions && !constraints_.empty() && massesFixed_;
    const bool velocitiesSolved = SolveVelocities(velocityCount);
    atomsPlacedByCorrection_ = false;
    if (!velocitiesSolved) {
        logError(2, 7);
        return false;
    }
    // The velocity solve checked the change of the poses, and nothing has moved them since: the check before
    // the acceleration solve would find the same change (and relinearise nothing).
    poseCheckedForAccelerations_ = correctVelocities && !constraints_.empty();
    if (!SolveAccelerations(true))
        return false;
    // The errors the two solves left are those of the state now.
    if (const std::uint64_t* counters = marks_.stateCounters) {
        std::copy(counters, counters + 4, solvedCounters_);
        solvedErrorsKept_ = true;
    }
    return true;
}
