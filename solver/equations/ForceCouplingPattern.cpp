// The force derivatives kept by couple (ForceCouplingPattern.h): the pattern an object registers in dQ/dq
// and dQ/dv from the couples it declares, the couples' transfer into the atoms' coordinates and their
// addition into the matrices.
#include "solver/equations/ForceCouplingPattern.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "base/EvaluationTeam.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/BlockSparseMatrix.h"

namespace {

bool OnGround(const Part* part) { return part == nullptr || part->atom == nullptr || part->atom->ground != 0; }

void MakeZero(DenseMatrix& m, int rows, int cols)
{
    if (m.rows() != rows || m.cols() != cols)
        m.Resize(rows, cols);
    else
        m.Zero();
}

}  // namespace

ForceCouplingSet::~ForceCouplingSet()
{
    std::destroy_n(couples_, made_);
    if (couples_ != nullptr)
        std::allocator<ForceCouple>{}.deallocate(couples_, room_);
}

std::uint64_t ForceCouplingSet::NewGeneration()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ForceCouplingSet::Clear()
{
    clearedUsed_ = used_;
    clearedMark_ = mark_;
    clearedGeneration_ = generation_;
    generation_ = NewGeneration();
    used_ = 0;
    if (++mark_ == 0) {
        // The marks went round: every slot is emptied once.
        for (std::size_t s = 0; s < slots_; ++s)
            table_[s].mark = 0;
        mark_ = 1;
        clearedMark_ = 0;
    }
}

void ForceCouplingSet::Reset()
{
    Clear();
    clearedUsed_ = 0;
    clearedMark_ = 0;
    missed = false;
}

bool ForceCouplingSet::Restore(std::size_t count)
{
    if (used_ != 0 || clearedMark_ == 0 || clearedUsed_ != count || mark_ != clearedMark_ + 1)
        return false;
    // The slots marked with the old mark are the dropped couples' own: they are in use again.
    used_ = count;
    mark_ = clearedMark_;
    clearedMark_ = 0;
    generation_ = clearedGeneration_;
    return true;
}

std::uint64_t ForceCouplingSet::Key(std::int32_t row, std::int32_t column)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(column);
}

std::size_t ForceCouplingSet::Home(std::uint64_t key) const
{
    // The product's high bits, which every bit of the key reaches.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::size_t ForceCouplingSet::Slot(std::uint64_t key) const
{
    const std::size_t mask = slots_ - 1;
    std::size_t slot = Home(key);
    while (table_[slot].mark == mark_ && table_[slot].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

void ForceCouplingSet::NewTable(std::size_t room)
{
    std::size_t size = 64;
    while (size < 4 * (room + 1))
        size *= 2;
    table_.reset();
    table_ = std::make_unique_for_overwrite<Entry[]>(size);
    slots_ = size;
    shift_ = 64;
    for (std::size_t n = size; n > 1; n /= 2)
        --shift_;
    mark_ = 1;
}

void ForceCouplingSet::Grow(std::size_t room)
{
    NewTable(room);
    std::fill_n(table_.get(), slots_, Entry{});
    for (std::size_t k = 0; k < used_; ++k) {
        const ForceCouple& c = couples_[k];
        const std::uint64_t key = Key(c.row, c.column);
        Entry& e = table_[Slot(key)];
        e = {key, static_cast<std::uint32_t>(k), mark_};
    }
}

void ForceCouplingSet::Relocate(std::size_t room)
{
    ForceCouple* const moved = std::allocator<ForceCouple>{}.allocate(room);
    for (std::size_t k = 0; k < made_; ++k) {
        std::construct_at(moved + k, std::move(couples_[k]));
        std::destroy_at(couples_ + k);
    }
    if (couples_ != nullptr)
        std::allocator<ForceCouple>{}.deallocate(couples_, room_);
    couples_ = moved;
    room_ = room;
}

ForceCouple& ForceCouplingSet::At(std::int32_t row, std::int32_t column)
{
    const std::size_t before = used_;
    ForceCouple& c = AtUnset(row, column);
    if (used_ != before) {
        MakeZero(c.position, 6, 6);
        MakeZero(c.velocity, 6, 6);
    }
    return c;
}

ForceCouple& ForceCouplingSet::AtUnset(std::int32_t row, std::int32_t column)
{
    const std::uint64_t key = Key(row, column);
    if (2 * (used_ + 1) > slots_)
        Grow(used_);
    Entry& entry = table_[Slot(key)];
    if (entry.mark == mark_)
        return couples_[entry.couple];
    entry = {key, static_cast<std::uint32_t>(used_), mark_};
    generation_ = NewGeneration();
    if (used_ == made_) {
        if (made_ == room_)
            Relocate(std::max<std::size_t>(1, 2 * room_));
        std::construct_at(couples_ + made_);
        ++made_;
    }
    ForceCouple& c = couples_[used_++];
    c.row = row;
    c.column = column;
    return c;
}

void ForceCouplingSet::MakeUnset(std::size_t count, const std::pair<std::int32_t, std::int32_t>* keys)
{
    generation_ = NewGeneration();
    if (used_ != 0) {
        for (std::size_t k = 0; k < count; ++k)
            AtUnset(keys[k].first, keys[k].second);
        return;
    }
    // A larger table is emptied on the team before any couple claims a slot of it; no couple is in use to enter
    // again.
    if (2 * (count + 1) > slots_) {
        NewTable(std::max(count, expected_));
        Entry* const table = table_.get();
        Mekvora::ForEachChunk(
            slots_, [table](std::size_t begin, std::size_t end) { std::fill(table + begin, table + end, Entry{}); },
            1024);
    }
    // Grown storage takes the couples made so far (moved, keeping their blocks' storage) and makes the others where
    // they are entered; storage with room makes those not made yet there.
    const bool grown = count > room_;
    ForceCouple* const before = couples_;
    const std::size_t beforeRoom = room_;
    const std::size_t madeBefore = made_;
    if (grown) {
        room_ = std::max({count, 2 * room_, expected_});
        couples_ = std::allocator<ForceCouple>{}.allocate(room_);
        made_ = 0;
    }
    // Each couple claims the first slot from its own on that is not in use, by the slot's mark: a slot once
    // claimed stays in use, so that no free slot lies between a couple's own slot and the one it took, as the
    // look-ups expect. The keys being distinct, no couple looks at another's key.
    const std::size_t mask = slots_ - 1;
    const std::uint32_t mark = mark_;
    const std::size_t made = made_;
    Mekvora::ForEachChunk(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            if (grown && k < madeBefore) {
                std::construct_at(couples_ + k, std::move(before[k]));
                std::destroy_at(before + k);
            } else if (k >= made) {
                std::construct_at(couples_ + k);
            }
            ForceCouple& c = couples_[k];
            c.row = keys[k].first;
            c.column = keys[k].second;
            const std::uint64_t key = Key(c.row, c.column);
            for (std::size_t slot = Home(key);; slot = (slot + 1) & mask) {
                std::atomic_ref<std::uint32_t> slotMark(table_[slot].mark);
                std::uint32_t seen = slotMark.load(std::memory_order_relaxed);
                if (seen != mark && slotMark.compare_exchange_strong(seen, mark, std::memory_order_relaxed)) {
                    table_[slot].key = key;
                    table_[slot].couple = static_cast<std::uint32_t>(k);
                    break;
                }
            }
        }
    });
    made_ = std::max(made_, count);
    if (grown && before != nullptr)
        std::allocator<ForceCouple>{}.deallocate(before, beforeRoom);
    used_ = count;
}

bool VDCBase::UsesForceCouples() const { return couples_ != nullptr; }

ForceCouplingSet& VDCBase::ForceCouples()
{
    if (!couples_)
        couples_ = std::make_unique<ForceCouplingSet>();
    return *couples_;
}

bool VDCBase::ForceCouplesMissed() const { return couples_ && couples_->missed; }

bool VDCBase::PrepareForceCouples(BlockSparseMatrix& P, BlockSparseMatrix& V)
{
    // By couple only where the derivatives are closed-form and read nothing but the attachments: the
    // differences and the parts' derivatives run over every block.
    // The set made again keeps the storage of the one before (a pattern made again holds much the same couples).
    std::unique_ptr<ForceCouplingSet> kept = std::move(couples_);
    coupledAtoms_.clear();
    if (!CouplesSparsely() || !analyticDerivatives || NumericalForceJacobianForAll() || !poseParts.empty() ||
        !velocityParts.empty())
        return false;
    std::vector<std::pair<std::int32_t, std::int32_t>> declared;
    DeclareForceCouples(declared);
    if (kept) {
        kept->Reset();
        couples_ = std::move(kept);
    }
    // The couples in use are those of the pattern's blocks, the declared ones at most.
    ForceCouples().Expect(declared.size());
    // The blocks' own derivatives are not used by couple: those held are dropped, and a block that holds none is
    // left without them rather than made a set only to empty it (a thousand on a pile's first pattern). Each
    // block's atom is looked up once (-1 on the ground), not once for every couple it takes part in. Both on the
    // team, each block on one thread: the blocks' parts and atoms lie mostly in the caches of the threads that
    // evaluated them.
    std::vector<int> atomOf(static_cast<std::size_t>(std::max(bodyCount_, 0)));
    const std::size_t blocks = std::max(blocks_.size(), atomOf.size());
    Mekvora::ForEachChunk(
        blocks,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b) {
                if (b < atomOf.size()) {
                    const Part* part = Block(static_cast<int>(b)).part;
                    atomOf[b] = OnGround(part) ? -1 : part->atom->atomIndex;
                }
                if (b >= blocks_.size())
                    continue;
                VDCBodyBlock& block = blocks_[b];
                const VDCBlockDerivatives& held = std::as_const(block).Derivatives();
                if (held.positionDerivatives.empty() && held.velocityDerivatives.empty() &&
                    held.posePartDerivatives.empty() && held.velocityPartDerivatives.empty() &&
                    held.assembledPositionBlocks.empty() && held.positionEntries.empty() &&
                    held.assembledVelocityBlocks.empty() && held.velocityEntries.empty())
                    continue;
                VDCBlockDerivatives& d = block.Derivatives();
                d.positionDerivatives.clear();
                d.velocityDerivatives.clear();
                d.posePartDerivatives.clear();
                d.velocityPartDerivatives.clear();
                d.assembledPositionBlocks.clear();
                d.positionEntries.clear();
                d.assembledVelocityBlocks.clear();
                d.velocityEntries.clear();
            }
        },
        32);
    coupledAtoms_.reserve(declared.size());
    for (const auto& [row, column] : declared) {
        if (row < 0 || column < 0 || row >= bodyCount_ || column >= bodyCount_)
            continue;
        const int r = atomOf[static_cast<std::size_t>(row)];
        const int c = atomOf[static_cast<std::size_t>(column)];
        if (r >= 0 && c >= 0)
            coupledAtoms_.emplace_back(r, c);
    }
    // The couples' atom blocks gathered once rather than inserted one by one; where V's pattern is P's, the same
    // blocks make the same pattern, taken from P.
    const bool samePattern =
        dependsOnPositions && dependsOnVelocities && V.BlockCount() == P.BlockCount() && V.PatternStarts(P);
    if (dependsOnPositions)
        P.AddBlocks(coupledAtoms_);
    if (dependsOnVelocities) {
        if (samePattern)
            V.AddStructure(P);
        else
            V.AddBlocks(coupledAtoms_);
    }
    return true;
}

void VDCBase::TransformForceCouplesToAtoms()
{
    if (!scratch_)
        scratch_ = std::make_unique<ForceJacobianScratch>();
    TransformForceCouplesToAtoms(0, couples_->Count(), *scratch_);
}

void VDCBase::TransformForceCouplesToAtoms(std::size_t begin, std::size_t end, ForceJacobianScratch& scratch)
{
    DenseMatrix& transfer = scratch.transfer;
    DenseMatrix& product = scratch.product;
    auto multiply = [&](const DenseMatrix& d, const DenseMatrix& velocityJacobian, DenseMatrix& out) {
        if (out.rows() != transfer.rows() || out.cols() != velocityJacobian.cols())
            out.Resize(transfer.rows(), velocityJacobian.cols());
        if (DenseMatrix::ShiftedProduct(transfer, d, velocityJacobian, out))
            return;
        if (product.rows() != transfer.rows() || product.cols() != 6)
            product.Resize(transfer.rows(), 6);
        DenseMatrix::Multiply(transfer, d, product, true);
        DenseMatrix::Multiply(product, velocityJacobian, out, true);
    };
    // Couples in a row share their blocks (a contact's four take two rows and two columns, by turns): the
    // transfer of the row block of the couple before and the Jacobians of the last two column blocks (in two
    // slots) are taken again, as nothing moves the atoms meanwhile.
    DenseMatrix* const jacobians[2] = {&scratch.jacobian, &scratch.secondJacobian};
    std::int32_t transferBlock = -1;
    std::int32_t jacobianBlocks[2] = {-1, -1};
    int older = 0;
    ForceCouplingSet& set = *couples_;
    for (std::size_t k = begin; k < end; ++k) {
        ForceCouple& c = set[k];
        const VDCBodyBlock& row = Block(c.row);
        const VDCBodyBlock& column = Block(c.column);
        if (OnGround(row.part) || OnGround(column.part))
            continue;
        if (c.row != transferBlock) {
            row.part->atom->WrenchTransferMatrix(row, transfer);
            transferBlock = c.row;
        }
        int slot = jacobianBlocks[0] == c.column ? 0 : jacobianBlocks[1] == c.column ? 1 : -1;
        if (slot < 0) {
            slot = older;
            column.part->atom->PointVelocityJacobian(column, *jacobians[slot]);
            jacobianBlocks[slot] = c.column;
        }
        older = 1 - slot;
        if (dependsOnPositions)
            multiply(c.position, *jacobians[slot], c.atomPosition);
        if (dependsOnVelocities)
            multiply(c.velocity, *jacobians[slot], c.atomVelocity);
    }
}

namespace {

// Adds one couple's atom blocks; false when a block is missing from its matrix.
bool AddCoupleToSystem(const VDCBase& object, const ForceCouple& c, BlockSparseMatrix& P, BlockSparseMatrix& V)
{
    const Part* row = object.Block(c.row).part;
    const Part* column = object.Block(c.column).part;
    if (OnGround(row) || OnGround(column))
        return true;
    const int r = row->atom->atomIndex;
    const int j = column->atom->atomIndex;
    bool whole = true;
    if (object.dependsOnPositions) {
        const int entry = P.FindBlock(r, j);
        if (entry)
            c.atomPosition.AddToBlock(entry, P);
        else
            whole = false;
    }
    if (object.dependsOnVelocities) {
        const int entry = V.FindBlock(r, j);
        if (entry)
            c.atomVelocity.AddToBlock(entry, V);
        else
            whole = false;
    }
    return whole;
}

}  // namespace

void VDCBase::AddForceCouplesToSystem(BlockSparseMatrix& P, BlockSparseMatrix& V) const
{
    ForceCouplingSet& set = *couples_;
    for (std::size_t k = 0; k < set.Count(); ++k)
        if (!AddCoupleToSystem(*this, set[k], P, V))
            set.missed = true;
}

bool VDCBase::AddForceCouplesToSystem(BlockSparseMatrix& P, BlockSparseMatrix& V, const std::uint32_t* couples,
                                      std::size_t count) const
{
    const ForceCouplingSet& set = *couples_;
    bool whole = true;
    for (std::size_t k = 0; k < count; ++k)
        if (couples[k] < set.Count() && !AddCoupleToSystem(*this, set[couples[k]], P, V))
            whole = false;
    return whole;
}
