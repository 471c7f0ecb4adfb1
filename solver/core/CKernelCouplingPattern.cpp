// The implicit methods' handling of the force objects whose derivatives are kept by couple
// (solver/equations/ForceCouplingPattern.h): the rigid atoms' pose terms of those couples, and whether a
// couple fell outside the matrices' pattern, which is then made again before the next step's corrector.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/Buckets.h"
#include "base/EvaluationTeam.h"
#include "base/Matrix3Rows.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

namespace {

Matrix3 Cross(const Vector3& a) { return Matrix3{{0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0}}; }

// Adds m into rows 3·rowGroup to 3·rowGroup + 2, rotation columns 3 to 5, of a 6 x 6 row-major block.
void AddRotationColumns(double* block, int rowGroup, const Matrix3& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            block[6 * (3 * rowGroup + r) + 3 + c] += m.m[3 * r + c];
}

bool RigidAtom(const VDCBodyBlock& block)
{
    return block.part && block.part->atom && !block.part->atom->ground && block.part->atom->ModeCount() == 0;
}

}  // namespace

namespace {

// The turning lever arm of block i's own wrench (AddRigidPoseTermsByCouple).
void AddBodyPoseTerm(const VDCBase& object, int i, BlockSparseMatrix& P)
{
    const VDCBodyBlock& block = object.Block(i);
    if (!RigidAtom(block))
        return;
    const Vector3& force = block.appliedWrench().force;
    const Vector3 r = block.part->atom->orientation * block.Rows().atomFrame.origin;
    if ((force.x == 0 && force.y == 0 && force.z == 0) || (r.x == 0 && r.y == 0 && r.z == 0))
        return;
    const int entry = P.FindBlock(block.part->atom->atomIndex, block.part->atom->atomIndex);
    if (entry != 0)
        AddRotationColumns(P.BlockValues(entry), 1, Cross(force) * Cross(r));
}

// A rigid block's lever arm r (its attachment from its atom's origin, global) as [r]×, and the swing of its
// attachment velocity [ω]×[r]×: what each couple of the block takes as its row or its column.
struct BlockLevers {
    Matrix3 shift;
    Matrix3 swing;
};

BlockLevers LeversOf(const VDCBodyBlock& block)
{
    const Atom& atom = *block.part->atom;
    const Matrix3 shift = Cross(atom.orientation * block.Rows().atomFrame.origin);
    return {shift, Cross(atom.angularVelocity) * shift};
}

// The swing of the column block's attachment velocity through a couple's velocity derivatives (6 x 6), with the
// row block's shift and the column block's swing given: the force rows F (the derivatives' first three, negated)
// times the swing into the rotation columns of the block's force rows, and the moment rows (negated) plus
// shift·F times the swing into those of its moment rows.
void AddCouplePoseTerm(const VDCBase& object, const ForceCouple& couple, const Matrix3& shift, const Matrix3& swing,
                       BlockSparseMatrix& P)
{
    const Atom& rowAtom = *object.Block(couple.row).part->atom;
    const Atom& columnAtom = *object.Block(couple.column).part->atom;
    const int entry = P.FindBlock(rowAtom.atomIndex, columnAtom.atomIndex);
    if (entry == 0)
        return;
    const double* v = couple.velocity.data();
    double forceRows[9];
    double moments[9];
#pragma GCC unroll 9
    for (int a = 0; a < 3; ++a)
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c)
            forceRows[3 * a + c] = -v[6 * a + c];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        double shifted[3];
        ProductRow(shift.m[3 * i], shift.m[3 * i + 1], shift.m[3 * i + 2], forceRows, shifted);
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c)
            moments[3 * i + c] = -v[18 + 6 * i + c] + shifted[c];
    }
    double* values = P.BlockValues(entry);
#pragma GCC unroll 2
    for (int group = 0; group < 2; ++group) {
        const double* rows = group == 0 ? forceRows : moments;
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
            double swung[3];
            ProductRow(rows[3 * r], rows[3 * r + 1], rows[3 * r + 2], swing.m, swung);
            double* to = values + 6 * (3 * group + r) + 3;
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                to[c] += swung[c];
        }
    }
}

void AddCouplePoseTerm(const VDCBase& object, const ForceCouple& couple, BlockSparseMatrix& P)
{
    const VDCBodyBlock& block = object.Block(couple.row);
    const VDCBodyBlock& other = object.Block(couple.column);
    if (!RigidAtom(block) || !RigidAtom(other))
        return;
    AddCouplePoseTerm(object, couple, LeversOf(block).shift, LeversOf(other).swing, P);
}

// The piece of the atom of a block that moves with a rigid atom, or -1.
int PieceOf(const VDCBodyBlock& block, const std::vector<int>& pieceOf)
{
    if (!RigidAtom(block))
        return -1;
    const auto a = static_cast<std::size_t>(block.part->atom->atomIndex);
    return a < pieceOf.size() ? pieceOf[a] : -1;
}

}  // namespace

void CKernel::AddRigidPoseTermsByCouple(VDCBase& object, BlockSparseMatrix& P)
{
    // The terms of AddRigidPoseTerms, over the object's couples: the turning lever arm of each block's own
    // wrench, and the swing of the attachment velocities through the velocity derivatives.
    if (!object.dependsOnPositions)
        return;
    for (int i = 0; i < object.BodyCount(); ++i)
        AddBodyPoseTerm(object, i, P);
    if (!object.dependsOnVelocities)
        return;
    const ForceCouplingSet& set = object.ForceCouples();
    for (std::size_t n = 0; n < set.Count(); ++n)
        AddCouplePoseTerm(object, set[n], P);
}

void CKernel::AddCouplesByPiece(VDCBase& object, bool zeroFirst)
{
    // What AddForceJacobianToSystem and AddRigidPoseTermsByCouple add, piece by piece on the team: a block of
    // P_ or V_ lies in one piece, and each piece adds its couples, then its blocks' lever terms, then its
    // couples' swing terms, each in their order, so every block takes its terms in the order of one pass.
    // The lists by piece are made again only where the pieces, the object or its couples changed since they were
    // made (a block's atom and piece stay while the pieces do).
    const ForceCouplingSet& set = object.ForceCouples();
    const std::size_t pieces = parkPieces_.size();
    const PieceListsFor couplesNow{&object, parkPiecesMade_, set.Generation()};
    if (pieceCouplesFor_.object != couplesNow.object || pieceCouplesFor_.pieces != couplesNow.pieces ||
        pieceCouplesFor_.couples != couplesNow.couples) {
        Mekvora::ListByBucket(
            set.Count(), pieces,
            [&](std::size_t k) {
                const int row = PieceOf(object.Block(set[k].row), parkPieceOf_);
                return row >= 0 && PieceOf(object.Block(set[k].column), parkPieceOf_) >= 0 ? row : -1;
            },
            pieceCoupleStarts_, pieceCouples_, pieceFill_);
        pieceCouplesFor_ = couplesNow;
    }
    if (pieceBodiesFor_.object != &object || pieceBodiesFor_.pieces != parkPiecesMade_) {
        Mekvora::ListByBucket(
            static_cast<std::size_t>(object.BodyCount()), pieces,
            [&](std::size_t i) { return PieceOf(object.Block(static_cast<int>(i)), parkPieceOf_); }, pieceBodyStarts_,
            pieceBodies_, pieceFill_);
        pieceBodiesFor_ = {&object, parkPiecesMade_, 0};
    }
    // Only rigid atoms: a couple is listed unless one of its blocks is on the ground, where it adds nothing.
    std::atomic<bool> allWhole{true};
    Mekvora::ForEachChunk(
        pieces,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t p = begin; p < end; ++p) {
                if (zeroFirst)
                    for (const int a : parkPieces_[p]->atoms)
                        for (BlockSparseMatrix* m : {&P_, &V_})
                            m->ForEachBlockInRow(
                                a, [m](int, int b) { std::fill_n(m->BlockValues(b), m->BlockSize(b), 0.0); });
                const std::uint32_t* couples = pieceCouples_.data() + pieceCoupleStarts_[p];
                const std::size_t count = pieceCoupleStarts_[p + 1] - pieceCoupleStarts_[p];
                if (!object.AddForceCouplesToSystem(P_, V_, couples, count))
                    allWhole.store(false, std::memory_order_relaxed);
                if (!object.dependsOnPositions)
                    continue;
                for (std::uint32_t b = pieceBodyStarts_[p]; b < pieceBodyStarts_[p + 1]; ++b)
                    AddBodyPoseTerm(object, static_cast<int>(pieceBodies_[b]), P_);
                if (!object.dependsOnVelocities)
                    continue;
                // Every block of the piece's couples is one of its bodies: their levers once each.
                thread_local std::vector<BlockLevers> levers;
                if (levers.size() < static_cast<std::size_t>(object.BodyCount()))
                    levers.resize(static_cast<std::size_t>(object.BodyCount()));
                for (std::uint32_t b = pieceBodyStarts_[p]; b < pieceBodyStarts_[p + 1]; ++b)
                    levers[pieceBodies_[b]] = LeversOf(object.Block(static_cast<int>(pieceBodies_[b])));
                for (std::size_t n = 0; n < count; ++n) {
                    const ForceCouple& couple = set[couples[n]];
                    AddCouplePoseTerm(object, couple, levers[static_cast<std::size_t>(couple.row)].shift,
                                      levers[static_cast<std::size_t>(couple.column)].swing, P_);
                }
            }
        },
        2);
    if (!allWhole.load())
        object.ForceCouples().missed = true;
}

bool CKernel::ForceCouplingPatternMissed() const
{
    for (const VDCBase* o : forces_)
        if (o->ForceCouplesMissed())
            return true;
    return false;
}

bool CKernel::KeepsForceCouples() const
{
    for (const VDCBase* o : forces_)
        if (o->UsesForceCouples())
            return true;
    return false;
}
