/*
 * Holds the equations of one constraint object and turns them into the values that the mechanism
 * solver reads. Each attached body has a block with one row of six values per equation, three
 * linear and then three angular. Init or InitDeferred sets the counts, BindAtoms settles which
 * blocks share an atom, and ComputeAtomJacobian then writes the atom rows and the inverse-mass
 * rows from which the free-acceleration terms are made. Once the multipliers are known,
 * ComputeReactions turns them back into a wrench per block through the global rows. An object in
 * the penalty form bypasses the inverse-mass rows: its forces come straight from the position and
 * velocity errors along the global rows. Arrays are sized late, guarded by equationStorageSized_
 * and solverRowsSized_, which have to be cleared whenever a count or an array's length may have
 * changed.
 */
#include "solver/equations/VDCBase.h"

#include <algorithm>
#include <cmath>

#include "base/DoublePair.h"
#include "base/MessageLog.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/Part.h"
#include "solver/core/EquationLoops.h"

namespace {

// The sum runs strictly from left to right. Floating-point addition depends on its order, so the
// paired loops that replace this function add their products in the same sequence.
[[gnu::always_inline]] inline double Dot6(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

using Pair = Mekvora::DoublePair;

// two(p) for the equations p and p + 1 side by side, and one(p) for the last of an odd count, in the order of the
// equations: written out for the few equations of a joint as EquationLoops::ForEach writes them.
template <typename Two, typename One>
[[gnu::always_inline]] inline void ForEachTwo(int n, Two&& two, One&& one)
{
    // For n = 5 the calls are two(0), two(2), one(4), so a pair never reaches past the last
    // equation.
    switch (n) {
    case 0: return;
    case 1: one(0); return;
    case 2: two(0); return;
    case 3:
        two(0);
        one(2);
        return;
    case 4:
        two(0);
        two(2);
        return;
    case 5:
        two(0);
        two(2);
        one(4);
        return;
    case 6:
        two(0);
        two(2);
        two(4);
        return;
    default: {
        // For n = 7 this calls two(0), two(2), two(4) and one(6). A negative count also lands here
        // and does nothing.
        int p = 0;
        for (; p + 1 < n; p += 2)
            two(p);
        if (p < n)
            one(p);
    }
    }
}

// Value k of rows p and p + 1 of six, side by side.
[[gnu::always_inline]] inline Pair TwoRows(const double* rows, int p, int k)
{
    // Rows lie end to end, so the same value of the next equation is six places on: p = 2 and k =
    // 1 give values 13 and 19 of the array.
    const double* row = rows + 6 * static_cast<std::size_t>(p);
    return Pair{row[k], row[6 + k]};
}

// The first three values of a row are its linear part, read as a force or a linear acceleration;
// Tail gives the moment or angular part.
Vector3 Head(const double* r) { return {r[0], r[1], r[2]}; }
Vector3 Tail(const double* r) { return {r[3], r[4], r[5]}; }

void Put(double* r, const Vector3& head, const Vector3& tail)
{
    r[0] = head.x;
    r[1] = head.y;
    r[2] = head.z;
    r[3] = tail.x;
    r[4] = tail.y;
    r[5] = tail.z;
}

}  // namespace

// One set of masks serves the whole program. It is built at the first call, and
// InitEquationSelectionMasks has to run before its levels mean anything.
EquationSelectionMasks& SelectionMasks()
{
    static EquationSelectionMasks masks;
    return masks;
}

void InitEquationSelectionMasks()
{
    using namespace vdcobject;
    // Mask and value get the same bits, so comparing the masked flags with the value accepts an
    // object or equation only if each named flag is set.
    auto set = [](EquationSelectionMasks::Level& level, std::uint32_t object, std::uint32_t equation) {
        for (VDCFlags* f : {&level.objectMask, &level.objectValue}) {
            // Resetting before setting lets the initialisation run again without keeping bits from
            // the run before.
            VDCFlags::Reset(*f);
            VDCFlags::Set(*f, object);
        }
        for (VDCFlags* f : {&level.equationMask, &level.equationValue}) {
            VDCFlags::Reset(*f);
            VDCFlags::Set(*f, equation);
        }
    };
    auto& m = SelectionMasks();
    set(m.position, kActive | kConstraintForm | kPositionLevel,
        vdcequation::kActive | vdcequation::kPositionLevel | vdcequation::kRequired);
    set(m.velocity, kActive | kConstraintForm | kVelocityLevel,
        vdcequation::kActive | vdcequation::kVelocityLevel | vdcequation::kRequired);
    set(m.acceleration, kActive | kConstraintForm | kAccelerationLevel,
        vdcequation::kActive | vdcequation::kAccelerationLevel | vdcequation::kRequired);
}

// Returns one shared instance by reference, so a change made through it is seen by all later
// callers.
PenaltySettings& CurrentPenaltySettings()
{
    static PenaltySettings settings;
    return settings;
}

// Stores the velocity of the block's own origin, not that of the part: omega × arm is added to v.
// With omega = (0, 0, 2) and an arm of (1, 0, 0) in global axes, (0, 2, 0) is added. Without a
// part the arm is taken as lying in global axes already.
void VDCBodyBlock::SetVelocities(const Vector3& v, const Vector3& omega)
{
    const Matrix3& axes = part ? part->globalFrame().axes : Matrix3::identity();
    VDCBlockMotion& m = Motion();
    m.globalVelocity = v + cross(omega, axes * frameInPart.origin);
    m.angularVelocity = omega;
}

// Starts from fresh extras, so rows, wrenches and mass held by earlier ones go with them, and
// references to those end here. The global frame begins as the frame in the part;
// UpdateAttachmentPoints skips blocks without a part, so it leaves them this value.
VDCBodyBlock::HeldExtras& VDCBodyBlock::MakeExtras()
{
    extras_ = std::make_unique<HeldExtras>();
    extras_->motion.globalFrame = frameInPart;
    return *extras_;
}

// Makes the rows at the first call and returns the same ones afterwards; a reference stays good
// until the extras are replaced.
VDCBlockSolverRows& VDCBodyBlock::MakeRows()
{
    auto& rows = Extras().rows;
    if (!rows)
        rows = std::make_unique<VDCBlockSolverRows>();
    return *rows;
}

VDCBlockWrenches& VDCBodyBlock::MakeWrenches()
{
    auto& wrenches = Extras().wrenches;
    if (!wrenches)
        wrenches = std::make_unique<VDCBlockWrenches>();
    return *wrenches;
}

// A second call keeps the mass data already there, which is why UpdateAttachedMasses can use this
// as its accessor. Setting carriesMass is what makes that method visit the block.
VDCBlockMass& VDCBodyBlock::AttachMass()
{
    auto& mass = Extras().mass;
    if (!mass)
        mass = std::make_unique<VDCBlockMass>();
    carriesMass = 1;
    return *mass;
}

// One empty instance shared by the blocks, const so that no block can write into what others read.
// NoRows and NoWrenches work the same way.
const VDCBlockDerivatives& VDCBodyBlock::NoDerivatives()
{
    static const VDCBlockDerivatives none;
    return none;
}

const VDCBlockSolverRows& VDCBodyBlock::NoRows()
{
    static const VDCBlockSolverRows none;
    return none;
}

const VDCBlockWrenches& VDCBodyBlock::NoWrenches()
{
    static const VDCBlockWrenches none;
    return none;
}

void VDCBase::ClearAppliedWrenches()
{
    for (int i = 0; i < BodyCount(); ++i) {
        VDCBodyBlock& block = Block(i);
        block.ClearHeldWrenches();
        // The test comes first so that clearing does not touch the motion of a block that has
        // none.
        if (block.HasMotion())
            block.Motion().appliedWrench = {};
    }
}

// Gives each block 6n values of atom rows and inverse-mass rows and n values of each kind of term:
// 30 and 5 for five equations. An array of the right size is left with its values; one of another
// size becomes zeros. What stillBearing_ holds is given up, as in the other methods that size or
// bind.
void VDCBase::MakeSolverRows()
{
    stillBearing_.held = false;
    SizeEquationStorage();
    const auto n = static_cast<std::size_t>(equationCount_);
    for (VDCBodyBlock& block : blocks_) {
        VDCBlockSolverRows& rows = block.Rows();
        if (rows.atomRows.size() != 6 * n)
            rows.atomRows.assign(6 * n, 0.0);
        if (rows.inverseMassRows.size() != 6 * n)
            rows.inverseMassRows.assign(6 * n, 0.0);
        if (rows.velocityProductTerms.size() != n)
            rows.velocityProductTerms.assign(n, 0.0);
        if (rows.freeAccelerationTerms.size() != n)
            rows.freeAccelerationTerms.assign(n, 0.0);
        // The reactions are written at every evaluation: made here, so that evaluating allocates nothing.
        block.Wrenches();
    }
    // InitDeferred and SetPenalty clear this again, since after either the sizes may no longer
    // fit.
    solverRowsSized_ = true;
}

// Replaces only the arrays whose size is wrong. A stiffness list from SetPenalty with one value
// per equation therefore survives, while one of another length is replaced by zeros.
void VDCBase::MakeEquationStorage()
{
    stillBearing_.held = false;
    const auto n = static_cast<std::size_t>(equationCount_);
    for (auto* array : {&positionError, &velocityError, &penaltyStiffness, &accelerationTerm, &velocityProductTerms,
                        &accelerationOffset, &freeAccelerationTerms, &multipliers})
        if (array->size() != n)
            array->assign(n, 0.0);
    for (VDCBodyBlock& block : blocks_)
        for (auto* rows : {&block.globalJacobian, &block.atomJacobian})
            if (rows->size() != 6 * n)
                rows->assign(6 * n, 0.0);
    equationStorageSized_ = true;
}

// Makes the equation arrays at once, for objects whose arrays are filled directly after the call.
// The solver rows are still left for later.
void VDCBase::Init(int bodyCount, int equationCount)
{
    InitDeferred(bodyCount, equationCount);
    SizeEquationStorage();
}

// Sets the counts and empties everything that depends on them. Both counts must be zero or more,
// because a negative one cast to size_t would ask for an enormous array.
void VDCBase::InitDeferred(int bodyCount, int equationCount)
{
    const auto n = static_cast<std::size_t>(equationCount);
    bodyCount_ = bodyCount;
    equationCount_ = equationCount;
    equationStorageSized_ = solverRowsSized_ = false;
    stillBearing_.held = false;
    equationFlags.assign(n, VDCFlags{});
    // Clearing before resizing makes every block new; resize alone would keep the first blocks
    // with their old parts and extras.
    blocks_.clear();
    blocks_.resize(static_cast<std::size_t>(bodyCount));
    atomBlocks_.clear();
    selectedEquationCount = 0;
    selectionMask.clear();
    // The arrays of an earlier size go; SizeEquationStorage makes them again.
    for (auto* array : {&positionError, &velocityError, &penaltyStiffness, &accelerationTerm, &velocityProductTerms,
                        &accelerationOffset, &freeAccelerationTerms, &multipliers})
        array->clear();
    penaltyDamping = 0;
    penaltyDampingFactor = 0;
    // The solver's rows wait for a solve (SizeSolverRows).
    for (VDCBodyBlock& block : blocks_) {
        // Each block keeps a plain pointer to this object and its own copy of the equation count,
        // so neither follows by itself if the object or the count changes.
        block.owner = this;
        block.equationCount = equationCount;
    }
}

// Brings the attachment frames up to date with the parts, so it has to run after the parts have
// moved and before rows are computed from those frames.
void VDCBase::UpdateAttachmentPoints()
{
    for (VDCBodyBlock& block : blocks_) {
        const Part* part = block.part;
        // A block without a part, or whose part kind comes after FlexNode, keeps the frame it has.
        if (!part || part->partKind > Part::FlexNode)
            continue;
        CoordinateFrame::ComposeInto(part->globalFrame(), block.frameInPart, block.Motion().globalFrame);
        // A flexible node moves within its atom as the atom deforms, so the frame in the atom has
        // to be composed anew as well. For the other kinds this method leaves atomFrame alone.
        if (part->partKind == Part::FlexNode)
            block.Rows().atomFrame = CoordinateFrame::Compose(part->currentFrameInAtom(), block.frameInPart);
    }
}

// Takes the blocks back to the unshared state and zeroes their solver rows without changing sizes.
// Until BindAtoms runs again atomBlocks_ is empty, so the free-acceleration sums come out as zero.
void VDCBase::ResetAtomBinding()
{
    stillBearing_.held = false;
    atomBlocks_.clear();
    for (VDCBodyBlock& block : blocks_) {
        block.atomSharing = VDCBodyBlock::OnlyBlock;
        block.mergedInto = -1;
        if (block.HasRows()) {
            VDCBlockSolverRows& rows = block.Rows();
            // Solver rows that are the atom rows themselves part from them first: the atom rows stay.
            if (rows.atomRows.SharesValuesWith(block.atomJacobian))
                rows.atomRows.OwnValues();
            std::fill(rows.atomRows.begin(), rows.atomRows.end(), 0.0);
            std::fill(rows.inverseMassRows.begin(), rows.inverseMassRows.end(), 0.0);
        }
        block.Motion().appliedWrench = {};
    }
}

// Decides which blocks stand on the same atom, so that each atom gets one set of summed rows. For
// blocks on atoms A, B, A the third is merged into block 0, block 0 becomes FirstOfShared, the
// second stays OnlyBlock, and atomBlocks_ is {0, 1}. Run it again after a block's part or atom
// changes.
void VDCBase::BindAtoms()
{
    stillBearing_.held = false;
    atomBlocks_.clear();
    atomBlocks_.reserve(blocks_.size());
    SizeSolverRows();
    hasFlexibleAttachment = 0;
    const auto n = static_cast<std::size_t>(equationCount_);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        VDCBodyBlock& block = blocks_[i];
        const Atom* atom = block.part ? block.part->atom : nullptr;
        if (block.part && block.part->partKind == Part::FlexNode) {
            hasFlexibleAttachment = 1;
            // A node without an atom counts as having no modes, and the reduction then passes over
            // its modal rows.
            block.modeCount = atom ? atom->ModeCount() : 0;
            for (auto* arrays :
                 {&block.modalRows.Items(), &block.Rows().atomModalRows, &block.Rows().inverseMassModalRows}) {
                // One array of modeCount values per equation, zeroed, so that a block whose mode
                // shapes are not available adds nothing.
                arrays->assign(n, DoubleArray(block.modeCount));
                for (DoubleArray& a : *arrays)
                    a.fill(0.0);
            }
        }
        block.atomSharing = VDCBodyBlock::OnlyBlock;
        block.mergedInto = -1;
        // The search runs from the front and stops at the first match, so mergedInto always names
        // a block that is not merged itself, and no chain has to be followed. Blocks without an
        // atom never match one another.
        for (std::size_t j = 0; j < i; ++j) {
            const VDCBodyBlock& earlier = blocks_[j];
            if (atom && earlier.part && earlier.part->atom == atom) {
                block.atomSharing = VDCBodyBlock::Merged;
                block.mergedInto = static_cast<std::int32_t>(j);
                blocks_[j].atomSharing = VDCBodyBlock::FirstOfShared;
                break;
            }
        }
        // Blocks without an atom are listed too. The list is therefore as long as blocks_ exactly
        // when nothing is merged, which later methods use as a quick test.
        if (block.atomSharing != VDCBodyBlock::Merged)
            atomBlocks_.push_back(static_cast<std::int32_t>(i));
    }
    // A block that now shares its atom sums its rows with the others' (ReduceComputedJacobianToAtoms): its solver
    // rows can no longer be its atom rows themselves.
    for (VDCBodyBlock& block : blocks_)
        if (block.atomSharing != VDCBodyBlock::OnlyBlock && block.Rows().atomRows.SharesValuesWith(block.atomJacobian))
            block.Rows().atomRows.OwnValues();
}

// The mask is sized and zeroed before the object's flags are tested, so an inactive object leaves
// a valid mask of zeros and a count of 0 rather than an old selection.
void VDCBase::SelectPositionEquations()
{
    selectionMask.assign(static_cast<std::size_t>(equationCount_), 0);
    selectedEquationCount = 0;
    if (!VDCFlags::Test(flags, vdcobject::kActive | vdcobject::kPositionLevel))
        return;
    for (int e = 0; e < equationCount_; ++e)
        if (VDCFlags::Test(equationFlags[static_cast<std::size_t>(e)],
                           vdcequation::kActive | vdcequation::kPositionLevel)) {
            // Mask and count are written together, so the count always equals the number of ones
            // in the mask.
            selectionMask[static_cast<std::size_t>(e)] = 1;
            ++selectedEquationCount;
        }
}

// True when the blocks cannot move against one another. Two blocks on one flexible atom give
// false, since the atom may deform between them; blocks that all lack an atom compare equal and
// give true. With fewer than two bodies the answer is false.
bool VDCBase::IsWithinOneRigidAtom() const
{
    if (bodyCount_ < 2)
        return false;
    const Atom* first = BlockAtom(0);
    for (std::size_t k = 1; k < blocks_.size(); ++k) {
        const Atom* atom = BlockAtom(static_cast<int>(k));
        if (atom != first || (atom && atom->kind == Atom::Flexible))
            return false;
    }
    return true;
}

// Null both for a block without a part and for a part without an atom; k must be a valid block
// index.
const Atom* VDCBase::BlockAtom(int k) const
{
    const Part* part = blocks_[static_cast<std::size_t>(k)].part;
    return part ? part->atom : nullptr;
}

void VDCBase::UpdateAttachedMasses()
{
    if (!VDCFlags::Test(flags, vdcobject::kAttachedMasses))
        return;
    // The notification comes before the masses are read, so whatever it changes in them counts in
    // this same call.
    Notify(vdcobject::kAttachedMasses);
    for (VDCBodyBlock& block : blocks_) {
        if (!block.carriesMass)
            continue;
        VDCBlockMass& mass = block.AttachMass();
        // A mass of another kind, or one with no atom to carry it, has its inertia cleared, so
        // that a value from an earlier call does not linger.
        if (mass.kind != 1 || !block.part || !block.part->atom) {
            mass.inertia.Clear();
            continue;
        }
        const Atom& atom = *block.part->atom;
        // The transposed orientation is the inverse rotation and takes the offset into the atom's
        // axes. For an atom at (1, 0, 0) turned 90° about z and a mass at (1, 2, 0), the offset
        // (0, 2, 0) becomes (2, 0, 0).
        const Vector3 c = atom.orientation.transposed() * (mass.position - atom.position);
        MassInertia mi;
        // The mass and its centre are filled in here; the moments keep the defaults of
        // MassInertia.
        mi.mass = mass.data[0];
        mi.cx = c.x;
        mi.cy = c.y;
        mi.cz = c.z;
        mass.inertia.FromMassInertia(mi);
    }
}

// Sizing comes first because the reduction copies into the solver rows without checking their
// length.
void VDCBase::ReduceJacobianToAtoms()
{
    SizeSolverRows();
    ComputeJacobian();
    ReduceComputedJacobianToAtoms();
}

// Works from rows that ComputeJacobian has already written. The modal rows of flexible blocks are
// made first, then the six-value rows are gathered per atom, and last the modal rows are gathered
// in the same way.
void VDCBase::ReduceComputedJacobianToAtoms()
{
    const auto rows = static_cast<std::size_t>(6 * equationCount_);
    if (hasFlexibleAttachment)
        for (VDCBodyBlock& block : blocks_) {
            if (block.modeCount <= 0 || !block.part || !block.part->atom)
                continue;
            const Atom& atom = *block.part->atom;
            const double* shapes = atom.NodeModeShapes();
            // Without mode shapes the block's modal rows keep the values they have.
            if (!shapes)
                continue;
            const Matrix3 rt = atom.orientation.transposed();
            const Vector3 s = block.part->currentFrameInAtom().axes * block.frameInPart.origin;
            const int nodes = static_cast<int>(atom.parts.size());
            const int g = block.part->indexInAtom;
            for (int e = 0; e < equationCount_; ++e) {
                const Vector3 j = Head(block.AtomRow(e));
                // The angular part is turned into the atom's axes and moved from the attachment to
                // the node: s is the offset between them, and s × j is the moment that the linear
                // part has about the node.
                const Vector3 rho = rt * Tail(block.GlobalRow(e)) + cross(s, j);
                DoubleArray& modal = block.modalRows[static_cast<std::size_t>(e)];
                for (int k = 0; k < block.modeCount; ++k) {
                    // Shapes are stored mode by mode, six values per node. With 10 nodes, mode 2
                    // at node 3 begins at 6 · (2 · 10 + 3) = 138.
                    const double* shape = shapes + 6 * (static_cast<std::ptrdiff_t>(k) * nodes + g);
                    modal[k] = dot(j, Head(shape)) + dot(rho, Tail(shape));
                }
            }
        }
    for (VDCBodyBlock& block : blocks_) {
        if (block.atomSharing != VDCBodyBlock::Merged) {
            if (!block.Rows().atomRows.SharesValuesWith(block.atomJacobian))
                std::copy(block.atomJacobian.begin(), block.atomJacobian.begin() + static_cast<std::ptrdiff_t>(rows),
                          block.Rows().atomRows.begin());
            continue;
        }
        // The block merged into comes earlier in the list, so its rows were already overwritten by
        // the copy above when this adds to them. On atoms A, B, A, blocks 0 and 1 are copied, then
        // block 2 is added to block 0. Adding before that copy would lose the sum.
        VDCBodyBlock& into = blocks_[static_cast<std::size_t>(block.mergedInto)];
        // This writes into the solver rows of the first block, which BindAtoms has parted from its
        // atom rows; were they one array, the sum would spoil that block's own Jacobian.
        for (std::size_t k = 0; k < rows; ++k)
            into.Rows().atomRows[k] += block.atomJacobian[k];
    }
    if (hasFlexibleAttachment)
        for (VDCBodyBlock& block : blocks_) {
            if (block.modeCount <= 0)
                continue;
            VDCBodyBlock& into =
                block.atomSharing == VDCBodyBlock::Merged ? blocks_[static_cast<std::size_t>(block.mergedInto)] : block;
            // The first block's modal rows are assigned and those of merged blocks added, as with
            // the six-value rows. The counts are compared because adding makes sense only mode by
            // mode.
            for (int e = 0; e < equationCount_; ++e) {
                const auto ue = static_cast<std::size_t>(e);
                std::vector<DoubleArray>& modal = into.Rows().atomModalRows;
                if (&into == &block)
                    modal[ue] = block.modalRows[ue];
                else if (modal.size() > ue && modal[ue].count() == block.modeCount)
                    modal[ue] += block.modalRows[ue];
            }
        }
}

// The atom rows and inverse-mass rows, from the computed Jacobian, of an object whose blocks are on distinct atoms,
// none flexible: each block's rows are copied and, on a rigid atom of diagonal inertia, scaled in the same pass, as
// ReduceComputedJacobianToAtoms and the general loop of ComputeAtomJacobian would make them. False for any other
// object; the blocks met before the first that fails may have been written, and the general path writes them over.
bool VDCBase::WriteAtomRowsOfDistinctRigidBlocks()
{
    // Every block listed by its atom (BindAtoms), none merged into another (tested block by block below).
    if (hasFlexibleAttachment || atomBlocks_.size() != blocks_.size())
        return false;
    // Row by row of six, two values at a time: each value is copied, and scaled by the same factor, as the
    // element-wise loops do it.
    const int rowCount = equationCount_;
    for (VDCBodyBlock& block : blocks_) {
        const Atom* atom = block.part ? block.part->atom : nullptr;
        // A block on the ground or on no atom passes whatever its inertia, because its
        // inverse-mass rows are zero and the inertia is not read.
        if (block.atomSharing != VDCBodyBlock::OnlyBlock ||
            (atom && !atom->ground && (atom->kind != Atom::Rigid || atom->inertia.kind() != SpatialInertia::Diagonal)))
            return false;
        VDCBlockSolverRows& rows = block.Rows();
        const double* from = block.atomJacobian.data();
        double* to = rows.atomRows.data();
        double* out = rows.inverseMassRows.data();
        // Solver rows placed in the atom rows' place are written already.
        const bool apart = to != from;
        if (!atom || atom->ground) {
            // The ground does not accelerate under any force, so its response rows are zeros. They
            // are still written, to replace whatever the rows held before.
            const Pair zero = {0.0, 0.0};
            EquationLoops::ForEach(
                rowCount, [&](int r) __attribute__((always_inline)) {
                    const std::size_t at = 6 * static_cast<std::size_t>(r);
                    const Pair a = Mekvora::LoadPair(from + at), b = Mekvora::LoadPair(from + at + 2),
                               c = Mekvora::LoadPair(from + at + 4);
                    if (apart) {
                        Mekvora::StorePair(to + at, a);
                        Mekvora::StorePair(to + at + 2, b);
                        Mekvora::StorePair(to + at + 4, c);
                    }
                    Mekvora::StorePair(out + at, zero);
                    Mekvora::StorePair(out + at + 2, zero);
                    Mekvora::StorePair(out + at + 4, zero);
                });
            continue;
        }
        const double m = atom->inertia.inverseMass();
        const Vector3 j = atom->inertia.inverseMoments();
        // The six values are taken in three pairs, and the middle pair spans the last linear and
        // the first angular value, hence {m, j.x}. With m = 0.5 and j = (2, 4, 8), a row of ones
        // becomes (0.5, 0.5, 0.5, 2, 4, 8).
        const Pair sa = {m, m}, sb = {m, j.x}, sc = {j.y, j.z};
        EquationLoops::ForEach(
            rowCount, [&](int r) __attribute__((always_inline)) {
                const std::size_t at = 6 * static_cast<std::size_t>(r);
                const Pair a = Mekvora::LoadPair(from + at), b = Mekvora::LoadPair(from + at + 2),
                           c = Mekvora::LoadPair(from + at + 4);
                if (apart) {
                    Mekvora::StorePair(to + at, a);
                    Mekvora::StorePair(to + at + 2, b);
                    Mekvora::StorePair(to + at + 4, c);
                }
                Mekvora::StorePair(out + at, a * sa);
                Mekvora::StorePair(out + at + 2, b * sb);
                Mekvora::StorePair(out + at + 4, c * sc);
            });
    }
    return true;
}

// Brings the atom rows J and the inverse-mass rows, the response of each atom to its row, up to
// date for the current state. The term methods that follow read what it leaves.
void VDCBase::ComputeAtomJacobian()
{
    SizeSolverRows();
    // Blocks on distinct atoms, none flexible: the equation writers that can put the rows they write into the
    // solver's rows as well do (fuseSolverRows_); what they leave, the single pass or the general loop writes.
    fuseSolverRows_ = !hasFlexibleAttachment && atomBlocks_.size() == blocks_.size();
    // Both counters start from zero before ComputeJacobian, because the equation writers report
    // through them what they have written.
    fusedEquations_ = 0;
    translationFreeRows_ = 0;
    ComputeJacobian();
    // The fused result counts only if the writers covered each equation. If they report 3 of 5,
    // the rows of all five are written again by the other route, so a partial result is never
    // mixed in.
    const bool fused = fuseSolverRows_ && fusedEquations_ == equationCount_ && equationCount_ > 0;
    // The permission holds for this one call. ComputeJacobian is also called from the penalty
    // methods, which do not size the solver rows first.
    fuseSolverRows_ = false;
    if (!fused) {
        // Anything noted about rows the writers made themselves is dropped, since the rows are now
        // made another way.
        translationFreeRows_ = 0;
        stillBearing_.held = false;
        WriteAtomRowsOfComputedJacobian();
    }
}

// Out of line: the equation writers of the common joints write the solver's rows themselves, and the call above then
// takes no registers to keep.
__attribute__((noinline)) void VDCBase::WriteAtomRowsOfComputedJacobian()
{
    if (WriteAtomRowsOfDistinctRigidBlocks())
        return;
    ReduceComputedJacobianToAtoms();
    // Merged blocks are left out: their rows are already summed into those of the first block on
    // the atom, and solving them again would count them twice.
    for (std::int32_t k : atomBlocks_) {
        VDCBodyBlock& block = blocks_[static_cast<std::size_t>(k)];
        const Atom* atom = block.part ? block.part->atom : nullptr;
        VDCBlockSolverRows& rows = block.Rows();
        if (!atom || atom->ground) {
            std::fill(rows.inverseMassRows.begin(), rows.inverseMassRows.begin() + 6 * equationCount_, 0.0);
            continue;
        }
        if (atom->kind == Atom::Rigid) {
            // A rigid atom's response is its spatial inertia solved for each row (AtomRigid's solve).
            const SpatialInertia& inertia = atom->inertia;
            if (inertia.kind() == SpatialInertia::Diagonal) {
                // The diagonal form's products of SpatialInertia::Solve, its inverse read once for all rows.
                const double m = inertia.inverseMass();
                const Vector3 j = inertia.inverseMoments();
                const double* row = rows.atomRows.data();
                double* out = rows.inverseMassRows.data();
                for (int e = 0; e < equationCount_; ++e, row += 6, out += 6) {
                    out[0] = row[0] * m;
                    out[1] = row[1] * m;
                    out[2] = row[2] * m;
                    out[3] = row[3] * j.x;
                    out[4] = row[4] * j.y;
                    out[5] = row[5] * j.z;
                }
                continue;
            }
            // An inertia of another form can couple translation and rotation, so scaling value by
            // value is not enough; each row is solved as a wrench for a linear and an angular
            // acceleration.
            for (int e = 0; e < equationCount_; ++e) {
                double* out = &rows.inverseMassRows[static_cast<std::size_t>(6 * e)];
                const double* row = &rows.atomRows[static_cast<std::size_t>(6 * e)];
                Vector3 linear, angular;
                inertia.Solve(Head(row), Tail(row), linear, angular);
                Put(out, linear, angular);
            }
            continue;
        }
        // What remains is an atom that solves for itself and may have modes. The modal pointers
        // are null when there are no modal rows for this equation.
        for (int e = 0; e < equationCount_; ++e) {
            double* out = &rows.inverseMassRows[static_cast<std::size_t>(6 * e)];
            const double* row = &rows.atomRows[static_cast<std::size_t>(6 * e)];
            VectorPair acc;
            const Wrench w{Head(row), Tail(row)};
            const auto ue = static_cast<std::size_t>(e);
            double* modalOut = rows.inverseMassModalRows.size() > ue ? rows.inverseMassModalRows[ue].data() : nullptr;
            const double* modalIn = rows.atomModalRows.size() > ue ? rows.atomModalRows[ue].data() : nullptr;
            atom->SolveAccelerationsAndModes(w, modalIn, acc, modalOut);
            Put(out, acc.linear, acc.angular);
        }
    }
}

// One block's velocity-product terms into terms and into the sums, which the first block writes (0 + term, the sum
// the zeroed sums and the first term make) and the later ones add to.
template <bool First>
[[gnu::always_inline]] inline void VDCBase::AddVelocityTermsOfBlock(VDCBodyBlock& block, double* sums)
{
    const int n = equationCount_;
    double* terms = block.Rows().velocityProductTerms.data();
    const Atom* atom = block.part ? block.part->atom : nullptr;
    // Without a turn (the ground) the terms are zero; +0.0 is still added so that a sum that would be
    // −0 comes out +0, as the plain sum over the blocks gives it.
    if (!atom || (atom->angularVelocity.x == 0 && atom->angularVelocity.y == 0 && atom->angularVelocity.z == 0)) {
        EquationLoops::ForEach(
            n, [&](int e) __attribute__((always_inline)) {
                terms[e] = 0;
                sums[e] = First ? 0.0 : sums[e] + 0.0;
            });
        return;
    }
    const Matrix3 rt = atom->orientation.transposed();
    // The angular velocity is taken into the atom's axes because the attachment point and the atom
    // rows are expressed there.
    const Vector3 w = rt * atom->angularVelocity;
    const Vector3& r = block.Rows().atomFrame.origin;
    // This is w × (w × r), the acceleration of the attachment point due to the turning alone. With
    // w = (0, 0, 2) and r = (1, 0, 0) it is (−4, 0, 0), so a row whose linear part is (1, 0, 0)
    // gets the term −4.
    const Vector3 a = w * dot(w, r) - r * dot(w, w);
    const double* rows = block.atomJacobian.data();
    // Two equations at a time, each half taking the dot product's operations in its order.
    const Pair ax = Mekvora::SplatPair(a.x), ay = Mekvora::SplatPair(a.y), az = Mekvora::SplatPair(a.z);
    ForEachTwo(
        n,
        [&](int e) __attribute__((always_inline)) {
            const Pair term = TwoRows(rows, e, 0) * ax + TwoRows(rows, e, 1) * ay + TwoRows(rows, e, 2) * az;
            Mekvora::StorePair(terms + e, term);
            Mekvora::StorePair(sums + e, (First ? Pair{0.0, 0.0} : Mekvora::LoadPair(sums + e)) + term);
        },
        [&](int e) __attribute__((always_inline)) {
            const double term = dot(Head(rows + 6 * static_cast<std::size_t>(e)), a);
            terms[e] = term;
            sums[e] = (First ? 0.0 : sums[e]) + term;
        });
    // The modal share of flexible attachments comes with the flexible atom.
}

// One atom block's free-acceleration terms, as AddVelocityTermsOfBlock adds its terms; false, with nothing
// written, for a block on the ground or on no atom, whose rows take no mass.
template <bool First>
[[gnu::always_inline]] inline bool VDCBase::AddFreeAccelerationTermsOfBlock(VDCBodyBlock& block, double* sums)
{
    const Atom* atom = block.part ? block.part->atom : nullptr;
    if (!atom || atom->ground)
        return false;
    // The order, force and then moment, must match that of the six values in a row.
    const double total[6] = {atom->totalWrench.force.x,  atom->totalWrench.force.y,  atom->totalWrench.force.z,
                             atom->totalWrench.moment.x, atom->totalWrench.moment.y, atom->totalWrench.moment.z};
    VDCBlockSolverRows& rows = block.Rows();
    // A flexible atom's modal forces accelerate the attachment through the modal part of M⁻¹ Jᵀ.
    const AtomFlex* flex =
        atom->kind == Atom::Flexible && atom->ModeCount() > 0 ? static_cast<const AtomFlex*>(atom) : nullptr;
    if (!flex) [[likely]] {
        // Each term is the acceleration along the equation that the atom's present wrench would
        // cause without constraint forces. An inverse-mass row (0, 0, 0.5, 0, 0, 0) and a force of
        // −20 along z give −10.
        const double* row = rows.inverseMassRows.data();
        double* terms = rows.freeAccelerationTerms.data();
        // Two equations at a time, each half taking Dot6's operations in its order.
        Pair t[6];
#pragma GCC unroll 6
        for (int k = 0; k < 6; ++k)
            t[k] = Mekvora::SplatPair(total[k]);
        ForEachTwo(
            equationCount_,
            [&](int e) __attribute__((always_inline)) {
                const Pair term = TwoRows(row, e, 0) * t[0] + TwoRows(row, e, 1) * t[1] + TwoRows(row, e, 2) * t[2] +
                                  TwoRows(row, e, 3) * t[3] + TwoRows(row, e, 4) * t[4] + TwoRows(row, e, 5) * t[5];
                Mekvora::StorePair(terms + e, term);
                Mekvora::StorePair(sums + e, (First ? Pair{0.0, 0.0} : Mekvora::LoadPair(sums + e)) + term);
            },
            [&](int e) __attribute__((always_inline)) {
                const double term = Dot6(row + 6 * static_cast<std::size_t>(e), total);
                terms[e] = term;
                sums[e] = (First ? 0.0 : sums[e]) + term;
            });
        return true;
    }
    for (int e = 0; e < equationCount_; ++e) {
        double term = Dot6(&rows.inverseMassRows[static_cast<std::size_t>(6 * e)], total);
        if (static_cast<std::size_t>(e) < rows.inverseMassModalRows.size()) {
            const DoubleArray& modal = rows.inverseMassModalRows[static_cast<std::size_t>(e)];
            // The shorter of the two lengths bounds the loop, so neither array is read past its
            // end.
            const std::int64_t n = std::min(modal.count(), flex->totalModalForce.count());
            for (std::int64_t m = 0; m < n; ++m)
                term += modal[m] * flex->totalModalForce[m];
        }
        rows.freeAccelerationTerms[static_cast<std::size_t>(e)] = term;
        sums[e] = (First ? 0.0 : sums[e]) + term;
    }
    return true;
}

// Walks all blocks, not only those in atomBlocks_: the term depends on where each block is
// attached, and two blocks on one atom have different arms. It therefore reads each block's own
// atom rows, not the summed ones.
void VDCBase::ComputeVelocityTerms()
{
    SizeSolverRows();
    double* sums = velocityProductTerms.data();
    if (blocks_.empty()) {
        EquationLoops::ForEach(equationCount_, [&](int e) { sums[e] = 0; });
        return;
    }
    // The first block writes the sums instead of adding to them, which saves clearing them
    // beforehand; what they held does not matter.
    AddVelocityTermsOfBlock<true>(blocks_.front(), sums);
    for (std::size_t k = 1; k < blocks_.size(); ++k)
        AddVelocityTermsOfBlock<false>(blocks_[k], sums);
}

// Goes over atomBlocks_ because the inverse-mass rows are already summed per atom. They must be
// current, so ComputeAtomJacobian comes before this.
void VDCBase::ComputeFreeAccelerationTerms()
{
    SizeSolverRows();
    double* sums = freeAccelerationTerms.data();
    // The sums of equations beyond the count (none once sized) are cleared too.
    const bool cleared = freeAccelerationTerms.size() != static_cast<std::size_t>(equationCount_);
    if (cleared)
        EquationLoops::ForEach(static_cast<int>(freeAccelerationTerms.size()), [sums](int e) { sums[e] = 0.0; });
    // Tells whether the sums already hold something that can be added to. It starts as true when
    // they were cleared just above.
    bool started = cleared;
    for (std::int32_t k : atomBlocks_) {
        VDCBodyBlock& block = blocks_[static_cast<std::size_t>(k)];
        // Once started, the comma expression keeps the flag true even if a later block is on the
        // ground and adds nothing. With blocks on the ground and on a rigid atom, the first call
        // writes nothing and returns false, so the second still writes the sums rather than adding
        // to old values.
        started = started ? (AddFreeAccelerationTermsOfBlock<false>(block, sums), true)
                          : AddFreeAccelerationTermsOfBlock<true>(block, sums);
    }
    // No block contributed, so the sums still hold old values and have to be zeroed here.
    if (!started)
        EquationLoops::ForEach(equationCount_, [sums](int e) { sums[e] = 0.0; });
}

// Gives the same results as ComputeVelocityTerms followed by ComputeFreeAccelerationTerms, but
// visits each block once.
void VDCBase::ComputeVelocityAndFreeAccelerationTerms()
{
    SizeSolverRows();
    // Every block its atom's only one: both kinds of terms in one pass over the blocks, each sum taking its terms in
    // the order of the blocks as the two passes take them.
    if (atomBlocks_.size() != blocks_.size() || blocks_.empty() ||
        freeAccelerationTerms.size() != static_cast<std::size_t>(equationCount_)) {
        ComputeVelocityTerms();
        ComputeFreeAccelerationTerms();
        return;
    }
    // With nothing merged, atomBlocks_ lists every block in ascending order, so walking blocks_
    // directly visits the same blocks in the same sequence.
    double* velocitySums = velocityProductTerms.data();
    double* freeSums = freeAccelerationTerms.data();
    AddVelocityTermsOfBlock<true>(blocks_.front(), velocitySums);
    bool started = AddFreeAccelerationTermsOfBlock<true>(blocks_.front(), freeSums);
    for (std::size_t k = 1; k < blocks_.size(); ++k) {
        VDCBodyBlock& block = blocks_[k];
        AddVelocityTermsOfBlock<false>(block, velocitySums);
        started = started ? (AddFreeAccelerationTermsOfBlock<false>(block, freeSums), true)
                          : AddFreeAccelerationTermsOfBlock<true>(block, freeSums);
    }
    if (!started)
        EquationLoops::ForEach(equationCount_, [freeSums](int e) { freeSums[e] = 0.0; });
}

void VDCBase::ComputeReactions()
{
    // Σ row·λ over the equations, each of the six sums two at a time in the same order.
    const double* lambdas = multipliers.data();
    // Three pairs hold the six sums: s0 the force's x and y, s1 its z and the moment's x, s2 the
    // moment's y and z. Reaction puts them back in that order. A row (1, 0, 0, 0, 0, 2) with a
    // multiplier of 3 adds (3, 0, 0) to the force and (0, 0, 6) to the moment.
    struct Sums {
        Pair s0 = {0.0, 0.0}, s1 = s0, s2 = s0;
        [[gnu::always_inline]] void Add(const double* row, Pair l)
        {
            s0 += Mekvora::LoadPair(row) * l;
            s1 += Mekvora::LoadPair(row + 2) * l;
            s2 += Mekvora::LoadPair(row + 4) * l;
        }
        Wrench Reaction() const { return {{s0[0], s0[1], s1[0]}, {s1[1], s2[0], s2[1]}}; }
    };
    if (blocks_.size() == 2) {
        // The two blocks of a joint in one pass over the equations, each multiplier read once for both.
        VDCBodyBlock &a = blocks_[0], &b = blocks_[1];
        Sums sa, sb;
        const double* rowsA = a.globalJacobian.data();
        const double* rowsB = b.globalJacobian.data();
        EquationLoops::ForEach(equationCount_, [&](int e) {
            const std::size_t at = 6 * static_cast<std::size_t>(e);
            const Pair l = {lambdas[e], lambdas[e]};
            sa.Add(rowsA + at, l);
            sb.Add(rowsB + at, l);
        });
        a.Wrenches().reaction = sa.Reaction();
        b.Wrenches().reaction = sb.Reaction();
        return;
    }
    // Any number of blocks other than two takes this loop. The reactions are assigned, not added,
    // so repeated calls do not pile up, and with no equations they become zero.
    for (VDCBodyBlock& block : blocks_) {
        Sums sums;
        const double* rows = block.globalJacobian.data();
        EquationLoops::ForEach(equationCount_, [&](int e) {
            const Pair l = {lambdas[e], lambdas[e]};
            sums.Add(rows + 6 * static_cast<std::size_t>(e), l);
        });
        block.Wrenches().reaction = sums.Reaction();
    }
}

// Adds up what was last stored and computes nothing anew, so the reaction is as recent as the last
// ComputeReactions.
Wrench VDCBase::TotalWrench(int k) const
{
    const VDCBodyBlock& b = Block(k);
    return {b.Wrenches().reaction.force + b.appliedWrench().force + b.Wrenches().secondApplied.force,
            b.Wrenches().reaction.moment + b.appliedWrench().moment + b.Wrenches().secondApplied.moment};
}

void VDCBase::SetPenalty(const std::vector<double>& stiffness, bool dampingOn, double dampingFactor)
{
    penaltyStiffness = stiffness;
    // The new list may have another length, so both flags are cleared and the next sizing checks
    // the arrays again.
    equationStorageSized_ = solverRowsSized_ = false;
    penaltyDampingFactor = dampingFactor;
    penaltyDamping = dampingOn ? 1 : 0;
}

// Stops at the first of the three computations that fails and returns false, with the applied
// wrenches still as they were.
bool VDCBase::ComputePenaltyForces()
{
    // The forces act along the rows of the current state: an object in the penalty form is not in the
    // constraint solve, so nothing else brings its rows up to date.
    if (!ComputeJacobian() || !ComputePositionErrors() || !ComputeVelocityErrors())
        return false;
    for (VDCBodyBlock& block : blocks_) {
        Wrench w;
        for (int e = 0; e < equationCount_; ++e) {
            const auto ue = static_cast<std::size_t>(e);
            // An equation beyond the end of the stiffness list counts as having no stiffness and
            // exerts no force.
            const double k = ue < penaltyStiffness.size() ? penaltyStiffness[ue] : 0.0;
            // The force opposes the error, and damping adds a share in proportion to the same
            // stiffness. With k = 1000, an error of 0.01, a damping factor of 0.1 and a velocity
            // error of 0.5, lambda is −10 − 50 = −60.
            double lambda = -k * positionError[ue];
            if (penaltyDamping)
                lambda -= k * penaltyDampingFactor * velocityError[ue];
            const double* row = block.GlobalRow(e);
            w.force += Head(row) * lambda;
            w.moment += Tail(row) * lambda;
        }
        // Replaces the wrench rather than adding to it, so repeated evaluations in one step do not
        // build up.
        block.Motion().appliedWrench = w;
    }
    return true;
}

// Writes the derivative of each block's penalty wrench by each block's displacement, −k · pᵢᵀ · pⱼ
// summed over the equations, with the rows held fixed. The stiffness list must have a value for
// each equation.
bool VDCBase::PenaltyForceJacobian(std::vector<double>& out)
{
    if (!ComputeJacobian())
        return false;
    const auto b = static_cast<std::size_t>(bodyCount_);
    out.assign(b * b * 36, 0.0);
    for (std::size_t i = 0; i < b; ++i)
        for (std::size_t j = 0; j < b; ++j) {
            // One 6 × 6 matrix per pair of blocks, stored row by row: with two bodies, the pair i
            // = 1, j = 0 begins at 72.
            double* m = &out[(i * b + j) * 36];
            for (int e = 0; e < equationCount_; ++e) {
                const double k = penaltyStiffness[static_cast<std::size_t>(e)];
                const double* pi = blocks_[i].GlobalRow(e);
                const double* pj = blocks_[j].GlobalRow(e);
                for (int r = 0; r < 6; ++r)
                    for (int c = 0; c < 6; ++c)
                        m[6 * r + c] -= k * pi[r] * pj[c];
            }
        }
    return true;
}

// The damping force is penaltyDampingFactor times the stiffness force with velocity in place of
// position, so one matrix serves for both derivatives: at a factor of 0.1, −1000 by position means
// −100 by velocity. Without damping nothing depends on velocity.
bool VDCBase::DeclarePenaltyDependencies()
{
    dependsOnPositions = 1;
    analyticDerivatives = 1;
    proportionalVelocityDerivatives = penaltyDamping;
    dependsOnVelocities = penaltyDamping;
    velocityDerivativeFactor = penaltyDampingFactor;
    return true;
}

// The name is fetched only on failure, so that the logged message says which object is concerned.
bool VDCBase::CheckImplicitSupport() const
{
    if (SupportsImplicit())
        return true;
    std::string name;
    ObjectName(name);
    logErrorArg(6, 25, name);
    return false;
}

// Compares how far each block's atom has moved since its reference with the movement of the first
// one, so a motion common to all cancels out. Fewer than two blocks cannot move apart.
bool VDCBase::BlocksMovedApart(double threshold) const
{
    if (blocks_.size() < 2)
        return false;
    const auto moved = [](const VDCBodyBlock& block) {
        // A block without an atom counts as not having moved, as something fixed would.
        return block.part && block.part->atom ? block.part->atom->TranslationSinceReference() : Vector3{};
    };
    const Vector3 first = moved(blocks_.front());
    for (std::size_t k = 1; k < blocks_.size(); ++k) {
        const Vector3 d = moved(blocks_[k]) - first;
        // The limit applies to each axis by itself, not to the distance: with a threshold of 1, a
        // difference of (0.9, 0.9, 0) is not yet apart, and neither is one of exactly 1.
        if (std::fabs(d.x) > threshold || std::fabs(d.y) > threshold || std::fabs(d.z) > threshold)
            return true;
    }
    return false;
}
