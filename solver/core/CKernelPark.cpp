// The Newton corrector of the implicit methods: the Park matrix from the force derivatives and the
// mass matrix, the corrections of positions and velocities and of the acceleration estimate.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ComputationPump.h"
#include "base/DoublePair.h"
#include "base/EvaluationTeam.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/AtomLoops.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "solver/equations/VDCFlags.h"
#include "solver/linalg/BlockSparseKernels.h"
#include "solver/linalg/GMGSolvers.h"

namespace {

// [a]×: the matrix of the cross product a × ·.
Matrix3 CrossMatrix(const Vector3& a) { return Matrix3{{0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0}}; }

// Adds m into rows 3·rowGroup to 3·rowGroup + 2, rotation columns 3 to 5, of a 6 x 6 row-major block.
void AddToRotationColumns(double* block, int rowGroup, const Matrix3& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            block[6 * (3 * rowGroup + r) + 3 + c] += m.m[3 * r + c];
}

bool OnRigidAtom(const VDCBodyBlock& block)
{
    return block.part && block.part->atom && !block.part->atom->ground && block.part->atom->ModeCount() == 0;
}

void MarkIteratePositions()
{
    if (CurrentStateMarks().newPositionState)
        CurrentStateMarks().newPositionState();
}

void MarkIterateVelocities()
{
    if (CurrentStateMarks().newVelocityState)
        CurrentStateMarks().newVelocityState();
}

// Iterations without progress after which a corrector whose corrections have come to the roundoff of the
// evaluation ends.
constexpr std::int32_t kStalledIterations = 4;
// A step that converges within this many iterations leaves the force derivatives to the next one.
constexpr std::int32_t kQuickIterations = 2;
// The corrector ends when its residual has come to this share of the prediction's, or below this share of
// the allowance.
constexpr double kContraction = 1e-3;
constexpr double kNegligibleResidual = 1e-3;
// The turn of an atom (largest change of its axes' entries) up to which the corrector's projections keep
// the constraint matrices they were factorised with.
constexpr double kStepRelinearisation = 1e-6;
// The share of its diagonal below which a pivot of the rows' own products J·Jᵀ counts as a dependent row
// in the constraint solves of an implicit run (the pivots scale with the square of the rows' angle to the
// rows before them: about 3e-5 rad here), and in the second attempt of a step whose corrector failed
// (3e-4 rad).
constexpr double kGeometricDependence = 1e-9;
constexpr double kRetryGeometricDependence = 1e-7;
// The most velocity coordinates (ten rigid atoms) for which the constrained Newton step may run as dense maps.
constexpr std::int64_t kDenseParkLimit = 64;

// The atom blocks of an object's couples on the team: each couple's two products written by one thread through
// its own scratch matrices, which the atoms write whole for every couple. Only for rigid atoms (their transfer
// and velocity matrices are the shifts).
void TransformCouplesOnTeam(VDCBase& object)
{
    const ForceCouplingSet& set = object.ForceCouples();
    const int threads = Mekvora::ForEachChunkThreads(set.Count(), 16);
    Mekvora::ForEachChunk(
        set.Count(), threads, set.SharesFor(threads),
        [&](std::size_t begin, std::size_t end) {
            thread_local VDCBase::ForceJacobianScratch scratch;
            object.TransformForceCouplesToAtoms(begin, end, scratch);
        },
        16);
}

// A matrix's values set to zero in ranges on the team. Its first block starts the value array: only for
// matrices that were never reordered (P_, V_).
void ZeroValuesOnTeam(BlockSparseMatrix& m)
{
    const auto n = static_cast<std::size_t>(m.ValueCount());
    if (n == 0 || m.BlockCount() == 0) {
        m.ZeroValues();
        return;
    }
    double* values = m.BlockValues(1);
    Mekvora::ForEachChunk(
        n, [values](std::size_t begin, std::size_t end) { std::fill(values + begin, values + end, 0.0); }, 4096);
}

// The corrector's iterate back into the atoms before a Newton step. A rigid atom takes its own values only: the
// step places it again at once (ApplyParkCorrection), and that places its parts, so placing them at the iterate
// as well would be work the step overwrites. Where something reads the parts first, the caller restores fully.
// The kernel's residual measures pointed at one iteration's while it lives.
template <class Measures>
class MeasuresTaken {
public:
    MeasuresTaken(Measures*& slot, Measures& measures) : slot_(slot) { slot_ = &measures; }
    ~MeasuresTaken() { slot_ = nullptr; }
    MeasuresTaken(const MeasuresTaken&) = delete;
    MeasuresTaken& operator=(const MeasuresTaken&) = delete;

private:
    Measures*& slot_;
};

bool RestoreIterateToAtom(Atom* atom, const DoubleArray& iterate)
{
    return typeid(*atom) == typeid(AtomRigid) ? atom->Atom::SetState(iterate.data()) : atom->SetState(iterate.data());
}

bool RestoreIterateToAtoms(const std::vector<Atom*>& atoms, bool rigid, const DoubleArray& iterate)
{
    return AtomLoops::All(atoms, rigid, [&](std::size_t k) { return RestoreIterateToAtom(atoms[k], iterate); });
}

// to[k] = 0 + a·x[k], then + b·y[k], then + c·z[k] for k < n (each source left out where it is null, to[k] = 0
// with none), in one pass: every value takes the products and sums of a zeroed block and the passes of
// blocksparse::AddScaledValues one source after another.
template <bool X, bool Y, bool Z>
void SetScaledSourcesOf(double* to, int n, const double* x, double a, const double* y, double b, const double* z,
                        double c)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128d sa = _mm_set1_pd(a), sb = _mm_set1_pd(b), sc = _mm_set1_pd(c);
    const auto pair = [&](int at) {
        __m128d t = _mm_setzero_pd();
        if constexpr (X)
            t = _mm_add_pd(t, _mm_mul_pd(sa, _mm_loadu_pd(x + at)));
        if constexpr (Y)
            t = _mm_add_pd(t, _mm_mul_pd(sb, _mm_loadu_pd(y + at)));
        if constexpr (Z)
            t = _mm_add_pd(t, _mm_mul_pd(sc, _mm_loadu_pd(z + at)));
        _mm_storeu_pd(to + at, t);
    };
    // A 6 x 6 block in one unrolled run.
    if (n == 36) {
#pragma GCC unroll 18
        for (; k < 36; k += 2)
            pair(k);
        return;
    }
    for (; k + 2 <= n; k += 2)
        pair(k);
#endif
    for (; k < n; ++k) {
        double t = 0;
        if constexpr (X)
            t += a * x[k];
        if constexpr (Y)
            t += b * y[k];
        if constexpr (Z)
            t += c * z[k];
        to[k] = t;
    }
}

void SetScaledSources(double* to, int n, const double* x, double a, const double* y, double b, const double* z,
                      double c)
{
    switch ((x ? 4 : 0) | (y ? 2 : 0) | (z ? 1 : 0)) {
    case 7: SetScaledSourcesOf<true, true, true>(to, n, x, a, y, b, z, c); return;
    case 6: SetScaledSourcesOf<true, true, false>(to, n, x, a, y, b, z, c); return;
    case 5: SetScaledSourcesOf<true, false, true>(to, n, x, a, y, b, z, c); return;
    case 4: SetScaledSourcesOf<true, false, false>(to, n, x, a, y, b, z, c); return;
    case 3: SetScaledSourcesOf<false, true, true>(to, n, x, a, y, b, z, c); return;
    case 2: SetScaledSourcesOf<false, true, false>(to, n, x, a, y, b, z, c); return;
    case 1: SetScaledSourcesOf<false, false, true>(to, n, x, a, y, b, z, c); return;
    default: std::fill_n(to, n, 0.0); return;
    }
}

// to[j] −= f·from[j] for j < n (n even), two at a time.
void SubtractScaledRow(double* to, const double* from, double f, std::size_t n)
{
    const Mekvora::DoublePair pf = Mekvora::SplatPair(f);
    for (std::size_t j = 0; j + 1 < n; j += 2)
        Mekvora::StorePair(to + j, Mekvora::LoadPair(to + j) - pf * Mekvora::LoadPair(from + j));
}

// A setting changed for the length of a scope and given back its value at the scope's end.
struct KeptValue {
    double& value;
    double saved = value;
    ~KeptValue() { value = saved; }
};

}  // namespace

void CKernel::AddRigidPoseTerms(const VDCBase& object, BlockSparseMatrix& P)
{
    // The wrench derivatives are taken at fixed lever arms and fixed attachment velocities. A rigid
    // atom that turns also swings the lever arm r of its own blocks (the moment r × F about its origin
    // turns with it: d/dθ = [F]×[r]×) and the velocity ω × r of each attachment point
    // (dv/dθ = −[ω]×[r]×, carried through the velocity derivatives). Without them the Newton matrix of
    // a loaded or spinning body is not the derivative of its forces and the corrector stalls.
    if (!object.dependsOnPositions)
        return;
    const bool proportional =
        object.analyticDerivatives && object.proportionalVelocityDerivatives && !NumericalForceJacobianForAll();
    const int count = object.BodyCount();
    for (int i = 0; i < count; ++i) {
        const VDCBodyBlock& block = object.Block(i);
        if (!OnRigidAtom(block))
            continue;
        const Atom& rowAtom = *block.part->atom;
        const Vector3 r = rowAtom.orientation * block.Rows().atomFrame.origin;
        const Matrix3 shift = CrossMatrix(r);
        for (int k = 0; k < count; ++k) {
            const VDCBodyBlock& other = object.Block(k);
            if (!OnRigidAtom(other))
                continue;
            const Atom& columnAtom = *other.part->atom;
            const auto uk = static_cast<std::size_t>(k);
            if (i != k) {
                // Off the diagonal only the velocity terms add, and nothing where the derivative block is empty:
                // an element of many bodies couples few of them at a time, and the block search is left out.
                if (!object.dependsOnVelocities)
                    continue;
                const DenseMatrix& d = proportional ? block.Derivatives().positionDerivatives[uk]
                                                    : block.Derivatives().velocityDerivatives[uk];
                bool empty = true;
                for (int a = 0; a < 6 && empty; ++a)
                    for (int c = 0; c < 3 && empty; ++c)
                        empty = d(a, c) == 0;
                if (empty)
                    continue;
            }
            const int entry = P.FindBlock(rowAtom.atomIndex, columnAtom.atomIndex);
            if (entry == 0)  // block 0 is the matrix's "none"
                continue;
            double* values = P.BlockValues(entry);
            if (i == k)
                AddToRotationColumns(values, 1, CrossMatrix(block.appliedWrench().force) * shift);
            if (!object.dependsOnVelocities)
                continue;
            const DenseMatrix& dv = proportional ? block.Derivatives().positionDerivatives[uk]
                                                 : block.Derivatives().velocityDerivatives[uk];
            const double scale = proportional ? -object.velocityDerivativeFactor : -1.0;
            const Matrix3 swing = CrossMatrix(columnAtom.angularVelocity) *
                                  CrossMatrix(columnAtom.orientation * other.Rows().atomFrame.origin);
            Matrix3 forceRows;
            Matrix3 momentRows;
            for (int a = 0; a < 3; ++a)
                for (int c = 0; c < 3; ++c) {
                    forceRows.m[3 * a + c] = scale * dv(a, c);
                    momentRows.m[3 * a + c] = scale * dv(3 + a, c);
                }
            // Forces, then moments about the attachment shifted to the atom origin by r × force.
            const Matrix3 shiftedForces = shift * forceRows;
            Matrix3 moments;
            for (int n = 0; n < 9; ++n)
                moments.m[n] = momentRows.m[n] + shiftedForces.m[n];
            AddToRotationColumns(values, 0, forceRows * swing);
            AddToRotationColumns(values, 1, moments * swing);
        }
    }
}

void CKernel::AddReactionLeverTerms()
{
    // A joint's reaction acts at its attachment: as the atom turns, the lever arm r to it turns too and the
    // reaction's moment about the atom origin changes by [F]×[r]× per unit turn at fixed multipliers, as an
    // applied force's does. Left out, the Newton matrix of a mechanism whose joints carry large forces is not
    // the derivative of its forces and the corrector converges only linearly.
    for (const VDCBase* o : constraints_) {
        if (!VDCFlags::Test(o->flags, vdcobject::kActive))
            continue;
        for (int i = 0; i < o->BodyCount(); ++i) {
            const VDCBodyBlock& block = o->Block(i);
            if (!OnRigidAtom(block) || !block.HasRows())
                continue;
            const Atom& atom = *block.part->atom;
            const int entry = P_.FindBlock(atom.atomIndex, atom.atomIndex);
            if (entry == 0)
                continue;
            const Vector3 r = atom.orientation * block.Rows().atomFrame.origin;
            AddToRotationColumns(P_.BlockValues(entry), 1,
                                 CrossMatrix(block.Wrenches().reaction.force) * CrossMatrix(r));
        }
    }
}

bool CKernel::InitPark()
{
    parkPieces_.clear();
    parkPieceOf_.clear();
    ++parkPiecesMade_;
    // The four matrices start alike: a block row and column per atom and its diagonal block, made in the atoms'
    // order (the same indexes and offsets in each). Each is made on a thread of its own, where the team takes the
    // atoms' loops: a pile's thousand atoms cost the calling thread some tens of microseconds a matrix.
    std::vector<int> sizes(atoms_.size());
    int total = 0;
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        sizes[i] = atoms_[i]->VelocitySize();
        total += sizes[i];
    }
    BlockSparseMatrix* const started[] = {&J_, &P_, &V_, &M_};
    Mekvora::ForEachChunk(
        std::size(started), std::min(4, Mekvora::TeamLoopThreadCount(atoms_.size())), nullptr,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                BlockSparseMatrix& m = *started[k];
                m.Clear();
                for (const int size : sizes) {
                    m.AddBlockRow(size);
                    m.AddBlockColumn(size);
                }
                for (std::size_t i = 0; i < sizes.size(); ++i)
                    m.AddBlock(static_cast<int>(i), static_cast<int>(i));
            }
        },
        1);
    for (std::size_t i = 0; i < atoms_.size(); ++i)
        atoms_[i]->blockIndex = static_cast<std::uint32_t>(M_.FindBlock(static_cast<int>(i), static_cast<int>(i)));
    // An element that gives no derivatives of its own takes them by differences of its forces over its
    // attachments' poses and velocities; only one whose forces cannot be evaluated at a moved attachment
    // (its preparation fails) refuses the implicit run.
    bool supported = true;
    for (VDCBase* o : constraints_)
        if (o->TakesLastStep() && !o->CheckImplicitSupport())
            supported = false;
    for (VDCBase* o : forces_) {
        if (o->SupportsImplicit() ? o->PrepareForceJacobian(P_, V_, true) : o->PrepareDifferencedForceJacobian(P_, V_))
            continue;
        std::string name;
        o->ObjectName(name);
        logErrorArg(6, 25, name);
        supported = false;
    }
    if (!supported) {
        logError(6, 30);
        return false;
    }
    J_.AddStructure(P_);
    J_.AddStructure(V_);
    J_.AddStructure(M_);
    // Each matrix zeroes its values, a megabyte or more for a pile's contact couples and fresh pages on the first
    // step: the three on as many threads, where the team takes the atoms' loops.
    BlockSparseMatrix* const finished[] = {&P_, &V_, &M_};
    Mekvora::ForEachChunk(
        std::size(finished), std::min(3, Mekvora::TeamLoopThreadCount(atoms_.size())), nullptr,
        [&finished](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                finished[k]->FinishStructure();
        },
        1);
    // Split, J_ gives the pieces its pattern and offsets and holds no values itself.
    J_.FinishPattern();
    // A pattern of contact couples is eliminated in a fill-reducing order; the others keep the atoms' order.
    if (!SplitParkMatrix()) {
        J_.FinishStructure();
        J_.SymbolicFactorise(KeepsForceCouples());
        J_.FinishStructure();
    }
    residual_.assign(total, 0);
    massResidual_.assign(total, 0);
    correction_.assign(total, 0);
    parkInitialised = true;
    parkStructureValid_ = false;
    parkRowsValid_ = false;
    slowConvergence_ = true;
    stalledAboveAllowance_ = false;
    parkValid = false;
    return true;
}

bool CKernel::RefreshForceJacobians(double h, double wp, double wv)
{
    // P_ and V_ start from zero: zeroed whole before the first object adds to them, or piece by piece in the
    // pass that adds the first object's couples by piece (every block of theirs lies in a piece).
    bool zeroed = false;
    const auto zero = [&] {
        if (zeroed)
            return;
        ZeroValuesOnTeam(P_);
        ZeroValuesOnTeam(V_);
        zeroed = true;
    };
    for (VDCBase* o : forces_) {
        if (!o->ComputeForceJacobian())
            return false;
        // The couples of an element of many bodies (a contact element) are many and each independent.
        if (allRigid_ && o->UsesForceCouples())
            TransformCouplesOnTeam(*o);
        else
            o->TransformForceJacobianToAtoms();
        if (allRigid_ && o->UsesForceCouples() && !parkPieces_.empty()) {
            AddCouplesByPiece(*o, !zeroed);
            zeroed = true;
            continue;
        }
        zero();
        o->AddForceJacobianToSystem(P_, V_);
        if (o->UsesForceCouples())
            AddRigidPoseTermsByCouple(*o, P_);
        else
            AddRigidPoseTerms(*o, P_);
    }
    zero();
    AddReactionLeverTerms();
    // A flexible atom's own modal forces, −K·q − D·q̇, on the modal diagonal of its block.
    for (std::size_t k = 0; !allRigid_ && k < atoms_.size(); ++k) {
        const Atom* atom = atoms_[k];
        if (atom->ModeCount() == 0)
            continue;
        const auto* flex = dynamic_cast<const AtomFlex*>(atom);
        if (!flex)
            continue;
        flex->SubtractModalStiffness(P_.FindBlock(atom->atomIndex, atom->atomIndex), P_);
        flex->SubtractModalDamping(V_.FindBlock(atom->atomIndex, atom->atomIndex), V_);
    }
    // Each atom writes its own diagonal block.
    AtomLoops::ForEach(atoms_, allRigid_, [this](std::size_t k) {
        Atom* atom = atoms_[k];
        atom->WriteMassBlock(static_cast<int>(atom->blockIndex), M_);
        atom->SaveStepPose();
    });
    if (!ComputeParkMatrix(h, wp, wv)) {
        logError(6, 31);
        return false;
    }
    return true;
}

bool CKernel::ComputeParkMatrix(double h, double wp, double wv)
{
    // Newton on M·a(q, v) = Q: the forces grow with the correction through dQ/dq and dQ/dv while the
    // estimated accelerations grow by Δ/(h·wv)², so J = M/(h·wv)² − P − V/(h·wp).
    parkRowsValid_ = false;
    parkPositionScale_ = (h * wv) * (h * wv);
    parkVelocityScale_ = parkPositionScale_ / (h * wp);
    parkValid = false;
    parkFormedStep_ = h;
    parkFormedWp_ = wp;
    parkFormedWv_ = wv;
    parkFreeFactorised_ = false;
    // Where joints hold the atoms the corrections come from the saddle-point systems alone (FormParkComplement):
    // J itself is factorised only for a free step.
    if (!(parkStructureValid_ && parkStructureRows_ > 0) && !FactoriseParkFree()) {
        logError(6, 32);
        return false;
    }
    parkValid = true;
    parkStep = h;
    return true;
}

bool CKernel::FactoriseParkFree()
{
    const double h = parkFormedStep_, wp = parkFormedWp_, wv = parkFormedWv_;
    if (!parkPieces_.empty()) {
        if (!FactoriseParkPieces(h, wp, wv))
            return false;
    } else {
        J_.ZeroValues();
        J_.AddScaled(M_, 1 / ((h * wv) * (h * wv)));
        J_.AddScaled(P_, -1);
        J_.AddScaled(V_, -1 / (h * wp));
        if (!J_.Factorise(1e-18))
            return false;
    }
    parkFreeFactorised_ = true;
    return true;
}

bool CKernel::SplitParkMatrix()
{
    parkPieces_.clear();
    parkPieceOf_.clear();
    ++parkPiecesMade_;
    const int n = static_cast<int>(atoms_.size());
    if (n < 2)
        return false;
    // The atoms each force object may couple: those of its declared couples, or else all of its own (the
    // blocks of its bodies and the parts its derivatives read). A coupling left out here shows in the count
    // of blocks below, and the matrix stays whole.
    std::vector<int> parent(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a)
        parent[static_cast<std::size_t>(a)] = a;
    const auto find = [&](int a) {
        while (parent[static_cast<std::size_t>(a)] != a) {
            const int up = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(a)])];
            parent[static_cast<std::size_t>(a)] = up;
            a = up;
        }
        return a;
    };
    const auto unite = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    };
    const auto index = [n](const Part* part) {
        if (!part || !part->atom || part->atom->ground)
            return -1;
        const int a = part->atom->atomIndex;
        return a >= 0 && a < n ? a : -1;
    };
    for (const VDCBase* o : forces_) {
        if (o->UsesForceCouples()) {
            for (const auto& [row, column] : o->CoupledAtoms())
                if (row >= 0 && row < n && column >= 0 && column < n)
                    unite(row, column);
            continue;
        }
        int first = -1;
        const auto join = [&](const Part* part) {
            const int a = index(part);
            if (a < 0)
                return;
            if (first < 0)
                first = a;
            else
                unite(first, a);
        };
        for (int i = 0; i < o->BodyCount(); ++i)
            join(o->Block(i).part);
        for (const Part* part : o->poseParts)
            join(part);
        for (const Part* part : o->velocityParts)
            join(part);
    }
    // The pieces in the order of their first atoms, each atom's place in its piece.
    std::vector<int> pieceOf(static_cast<std::size_t>(n), -1);
    std::vector<int> local(static_cast<std::size_t>(n), 0);
    std::vector<int> sizes;
    for (int a = 0; a < n; ++a) {
        const int root = find(a);
        if (pieceOf[static_cast<std::size_t>(root)] < 0) {
            pieceOf[static_cast<std::size_t>(root)] = static_cast<int>(sizes.size());
            sizes.push_back(0);
        }
        const int piece = pieceOf[static_cast<std::size_t>(root)];
        pieceOf[static_cast<std::size_t>(a)] = piece;
        local[static_cast<std::size_t>(a)] = sizes[static_cast<std::size_t>(piece)]++;
    }
    // One piece gains nothing; a large one would make the search of its blocks below cost more than it saves.
    constexpr int kLargestPiece = 512;
    if (sizes.size() < 2 || *std::max_element(sizes.begin(), sizes.end()) > kLargestPiece)
        return false;
    // Each piece's atoms in rising order, by a counting sort on the calling thread; the pieces, some allocations
    // each, made on the team.
    const std::size_t count = sizes.size();
    std::vector<int> firstOf(count + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
        firstOf[k + 1] = firstOf[k] + sizes[k];
    std::vector<int> byPiece(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
        const auto at = static_cast<std::size_t>(a);
        byPiece[static_cast<std::size_t>(firstOf[static_cast<std::size_t>(pieceOf[at])] + local[at])] = a;
    }
    parkPieces_.resize(count);
    Mekvora::ForEachChunk(
        count,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                auto piece = std::make_unique<ParkPiece>();
                piece->atoms.assign(byPiece.begin() + firstOf[k], byPiece.begin() + firstOf[k + 1]);
                parkPieces_[k] = std::move(piece);
            }
        },
        2);
    const bool reorder = KeepsForceCouples();
    // Each piece's blocks in its own indexes: J_'s rows by rising column are the piece's atoms in order, those of
    // the piece taken. A block of J_ whose column lies in another piece is in none (found falls short below).
    std::vector<std::vector<std::pair<int, int>>> patterns(count);
    std::vector<std::uint64_t> keys(count, 0);
    std::atomic<int> found{0};
    Mekvora::ForEachChunk(
        count,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                const ParkPiece& piece = *parkPieces_[k];
                std::vector<std::pair<int, int>>& pattern = patterns[k];
                const int own = static_cast<int>(k);
                std::uint64_t key = 1469598103934665603ull;
                const auto mix = [&key](std::uint64_t v) { key = (key ^ v) * 1099511628211ull; };
                for (const int a : piece.atoms) {
                    mix(static_cast<std::uint64_t>(atoms_[static_cast<std::size_t>(a)]->VelocitySize()));
                    J_.ForEachBlockInRow(a, [&](int b, int) {
                        if (pieceOf[static_cast<std::size_t>(b)] != own)
                            return;
                        pattern.emplace_back(local[static_cast<std::size_t>(a)], local[static_cast<std::size_t>(b)]);
                        mix(static_cast<std::uint64_t>(pattern.back().first) << 32 |
                            static_cast<std::uint32_t>(pattern.back().second));
                    });
                }
                keys[k] = key;
                found.fetch_add(static_cast<int>(pattern.size()), std::memory_order_relaxed);
            }
        },
        4);
    // Every block of the whole matrix lies in a piece, or the pieces are not independent.
    if (found.load(std::memory_order_relaxed) != J_.BlockCount()) {
        parkPieces_.clear();
        return false;
    }
    // Pieces of the same block sizes and pattern (a pile's many like stacks) share one structure, fill-in and
    // order: made for the first of them and copied to the others.
    const auto same = [&](std::size_t i, std::size_t j) {
        const ParkPiece& p = *parkPieces_[i];
        const ParkPiece& q = *parkPieces_[j];
        if (p.atoms.size() != q.atoms.size() || patterns[i] != patterns[j])
            return false;
        for (std::size_t a = 0; a < p.atoms.size(); ++a)
            if (atoms_[static_cast<std::size_t>(p.atoms[a])]->VelocitySize() !=
                atoms_[static_cast<std::size_t>(q.atoms[a])]->VelocitySize())
                return false;
        return true;
    };
    std::vector<std::size_t> prototype(count);
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> firsts;
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::size_t>& candidates = firsts[keys[k]];
        prototype[k] = k;
        for (const std::size_t c : candidates)
            if (same(c, k)) {
                prototype[k] = c;
                break;
            }
        if (prototype[k] == k)
            candidates.push_back(k);
    }
    const auto make = [&](std::size_t k, bool copies) {
        ParkPiece& piece = *parkPieces_[k];
        BlockSparseMatrix& m = piece.matrix;
        if (prototype[k] != k) {
            if (!copies)
                return;
            m.CopyFrom(parkPieces_[prototype[k]]->matrix);
        } else {
            if (copies)
                return;
            for (const int a : piece.atoms) {
                m.AddBlockRow(atoms_[static_cast<std::size_t>(a)]->VelocitySize());
                m.AddBlockColumn(atoms_[static_cast<std::size_t>(a)]->VelocitySize());
            }
            m.AddBlocks(patterns[k]);
            m.FinishStructure();
            m.SymbolicFactorise(reorder);
            m.FinishStructure();
        }
        // Every block of the piece's matrix has its entry, the fill-in blocks none of M_, P_ and V_ (set to zero):
        // each factorisation writes every value once instead of zeroing them all first.
        piece.sources.reserve(static_cast<std::size_t>(m.BlockCount()));
        std::vector<char> sourced(static_cast<std::size_t>(m.BlockCount()) + 1, 0);
        for (const auto& [i, j] : patterns[k]) {
            const int a = piece.atoms[static_cast<std::size_t>(i)];
            const int b = piece.atoms[static_cast<std::size_t>(j)];
            const int block = m.FindBlock(i, j);
            sourced[static_cast<std::size_t>(block)] = 1;
            piece.sources.push_back({block, M_.FindBlock(a, b), P_.FindBlock(a, b), V_.FindBlock(a, b),
                                     atoms_[static_cast<std::size_t>(a)]->VelocitySize() *
                                         atoms_[static_cast<std::size_t>(b)]->VelocitySize()});
        }
        for (int block = 1; block <= m.BlockCount(); ++block)
            if (!sourced[static_cast<std::size_t>(block)])
                piece.sources.push_back({block, 0, 0, 0, m.BlockSize(block)});
    };
    for (const bool copies : {false, true})
        Mekvora::ForEachChunk(
            count,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k)
                    make(k, copies);
            },
            2);
    parkPieceOf_ = std::move(pieceOf);
    return true;
}

bool CKernel::FactoriseParkPieces(double h, double wp, double wv)
{
    // Each entry as the whole matrix forms it: 0, plus the scaled mass, minus the position derivative, plus
    // the scaled velocity derivative, where each of their blocks is; the fill-in blocks 0.
    const double massScale = 1 / ((h * wv) * (h * wv));
    const double positionScale = -1;
    const double velocityScale = -1 / (h * wp);
    std::atomic<bool> factorised{true};
    Mekvora::ForEachChunk(
        parkPieces_.size(),
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                ParkPiece& piece = *parkPieces_[k];
                for (const ParkPiece::Source& source : piece.sources)
                    SetScaledSources(piece.matrix.BlockValues(source.block), source.count,
                                     source.mass ? M_.BlockValues(source.mass) : nullptr, massScale,
                                     source.position ? P_.BlockValues(source.position) : nullptr, positionScale,
                                     source.velocity ? V_.BlockValues(source.velocity) : nullptr, velocityScale);
                if (!piece.matrix.Factorise(1e-18))
                    factorised.store(false, std::memory_order_relaxed);
            }
        },
        2);
    return factorised.load(std::memory_order_relaxed);
}

void CKernel::SolveParkPieces(const DoubleArray& rhs, DoubleArray& out, CorrectionMeasures* measures)
{
    out.resizeUninit(J_.TotalRows());
    std::array<std::atomic<double>, 3> total;
    for (std::atomic<double>& t : total)
        t.store(0, std::memory_order_relaxed);
    Mekvora::ForEachChunk(
        parkPieces_.size(),
        [&](std::size_t begin, std::size_t end) {
            // Each chunk folds its atoms from zero and raises the totals, as AtomLoops::Largest does.
            std::array<double, 3> chunk{};
            for (std::size_t k = begin; k < end; ++k) {
                ParkPiece& piece = *parkPieces_[k];
                const int total = piece.matrix.TotalRows();
                piece.rhs.resizeUninit(total);
                // Each atom's rows at its offset in the piece (the piece's rows in its atoms' order) and in J_.
                const int count = static_cast<int>(piece.atoms.size());
                const auto forEachAtom = [&](auto copy) {
                    for (int i = 0; i < count; ++i) {
                        const int local = piece.matrix.RowOffset(i);
                        const int size = (i + 1 < count ? piece.matrix.RowOffset(i + 1) : total) - local;
                        copy(J_.RowOffset(piece.atoms[static_cast<std::size_t>(i)]), local, size);
                    }
                };
                forEachAtom([&](int global, int local, int size) {
                    std::copy_n(rhs.data() + global, size, piece.rhs.data() + local);
                });
                piece.matrix.Solve(piece.rhs, piece.solution);
                forEachAtom([&](int global, int local, int size) {
                    std::copy_n(piece.solution.data() + local, size, out.data() + global);
                });
                if (measures != nullptr)
                    for (const int a : piece.atoms)
                        FoldCorrectionMeasure(static_cast<std::size_t>(a), chunk);
            }
            if (measures != nullptr)
                for (std::size_t i = 0; i < chunk.size(); ++i)
                    AtomLoops::RaiseTo(total[i], chunk[i]);
        },
        2);
    if (measures != nullptr) {
        for (std::size_t i = 0; i < total.size(); ++i)
            measures->largest[i] = total[i].load(std::memory_order_relaxed);
        measures->taken = true;
    }
}

void CKernel::CorrectionMeasure(double& measure, double& rotationMax, double& largestShift) const
{
    // Each the largest over the atoms: the correction against the position precision (each coordinate's against its
    // own tolerance, the turn against the absolute one), the largest turn and the largest shift of a coordinate.
    const std::array<double, 3> largest = AtomLoops::Largest<3>(
        atoms_, allRigid_, [this](std::size_t a, std::array<double, 3>& m) { FoldCorrectionMeasure(a, m); });
    measure = largest[0];
    rotationMax = largest[1];
    largestShift = largest[2];
}

void CKernel::FoldCorrectionMeasure(std::size_t a, std::array<double, 3>& m) const
{
    const Atom* atom = atoms_[a];
    const double* d = correction_.data() + atom->velocityIndex;
    for (std::uint8_t k = 0; k < 3; ++k)
        m[0] = std::max(m[0],
                        std::fabs(d[k]) / (std::fabs(atom->position.element(k)) * relErrDeltaPark + absErrDeltaPark));
    double rotation = 0;
    for (int k = 3; k < 6; ++k)
        rotation = std::max(rotation, std::fabs(d[k]));
    m[0] = std::max(m[0], rotation / absErrDeltaPark);
    // The modal coordinates' corrections against the same precision.
    if (const int modes = allRigid_ ? 0 : atom->ModeCount(); modes > 0)
        if (const auto* flex = dynamic_cast<const AtomFlex*>(atom))
            for (int i = 0; i < modes; ++i)
                m[0] =
                    std::max(m[0], std::fabs(d[6 + i]) / (std::fabs(flex->q[i]) * relErrDeltaPark + absErrDeltaPark));
    m[1] = std::max(m[1], rotation);
    for (int k = 0; k < 3; ++k)
        m[2] = std::max(m[2], std::fabs(d[k]));
}

bool CKernel::ApplyParkCorrection(double h, double wp, double wv, DoubleArray& estimate)
{
    // One loop places each atom, moves its acceleration estimate and takes its new iterate, while its lines are in
    // the cache of the thread that placed it: the estimate and the iterate read only the atom's own correction and
    // state, and a loop of their own took another hand-off and another pass over every atom.
    const double scale = 1 / ((h * wv) * (h * wv));
    const bool takeIterate = iterate_.count() == atomStateSize;
    AtomLoops::ForEach(atoms_, allRigid_, [this, h, wp, scale, takeIterate, &estimate](std::size_t k) {
        Atom* atom = atoms_[k];
        PlaceCorrectedAtom(atom, h, wp);
        const double* d = correction_.data() + atom->velocityIndex;
        double* l = estimate.data() + atom->stateIndex + atom->OrientationParameterCount() + 3;
        for (int i = 0; i < 6; ++i)
            l[i] += d[i] * scale;
        // The modal accelerations follow the modal rates in the state block.
        const int modes = allRigid_ ? 0 : atom->ModeCount();
        for (int i = 0; i < modes; ++i)
            l[6 + modes + i] += d[6 + i] * scale;
        if (takeIterate)
            atom->GetState(iterate_.data());
    });
    return takeIterate;
}

void CKernel::PlaceCorrectedAtom(Atom* atom, double h, double wp) const
{
    const double* d = correction_.data() + atom->velocityIndex;
    const Vector3 linear{d[0], d[1], d[2]};
    const Vector3 angular{d[3], d[4], d[5]};
    Matrix3 turn;
    rotationVectorToMatrix(atom->orientation.transposed() * angular, turn);
    Matrix3 axes;
    Matrix3::Multiply(atom->orientation, turn, axes);
    const Vector3 velocity = atom->velocity + linear * (1 / (h * wp));
    const Vector3 angularVelocity = atom->angularVelocity + angular * (1 / (h * wp));
    if (typeid(*atom) == typeid(AtomRigid)) {
        // The frame and the velocities placed in one pass over the parts, as the two calls below leave them.
        atom->velocity = velocity;
        atom->angularVelocity = angularVelocity;
        atom->SetFrameKeepingVelocities({atom->position + linear, axes});
        return;
    }
    const int modes = atom->ModeCount();
    auto* flex = modes > 0 ? dynamic_cast<AtomFlex*>(atom) : nullptr;
    if (!flex) {
        atom->SetFrame({atom->position + linear, axes});
        atom->SetVelocities(velocity, angularVelocity);
        return;
    }
    // The modal coordinates take their corrections as the frame does, their rates by the method's formula
    // as the other velocities.
    for (int i = 0; i < modes; ++i) {
        flex->q[i] += d[6 + i];
        flex->qDot[i] += d[6 + i] * (1 / (h * wp));
    }
    flex->SetFrameAndModes({atom->position + linear, axes}, nullptr);
    flex->SetVelocitiesAndModes(velocity, angularVelocity, nullptr);
}

bool CKernel::ConstrainParkCorrection(double hv, CorrectionMeasures* measures)
{
    // The Newton matrix holds the free atoms. Where joints hold them, the correction must stay on the
    // joints and meet the forces they leave, not the free bodies' ones: a spring-damper that pulls across a
    // slide is carried by the joint, and the free step along the slide overshoots by the stiffness the
    // joint takes (the corrector then diverges at once). The forces are evaluated at the projection of the
    // iterate, so they see only the part Δt of the step along the joints:
    //     J·Δt + Gᵀ·μ = M·r,  G·Δt = 0.
    // The part across the joints only brings the acceleration estimate onto the acceleration constraints,
    // G·Δn = (h·wv)²·G·r; it is taken M-orthogonal to them, Δn = M⁻¹·Gᵀ·ν, as the projections take it out
    // again:
    //     M·Δn + Gᵀ·ν' = 0,  G·Δn = (h·wv)²·G·r.
    // (Taking it through J instead would let the damping of a stiff damper act on a velocity the projection
    // removes, and the corrector would overshoot.) Both are solved as sparse saddle-point systems, the
    // first scaled by (h·wv)² so that both have the mass matrix's size, and both regularised slightly so
    // that redundant rows take a least-norm share. The rows and the factorisations are those of the poses
    // where the Newton matrix was last formed: the step stays a Newton step as long as that matrix does.
    if (!parkRowsValid_) {
        if (!FormParkComplement())
            return false;
        parkRowsValid_ = true;
    }
    if (parkRowCount_ == 0) {
        if (parkPieces_.empty())
            J_.Solve(massResidual_, correction_);
        else
            SolveParkPieces(massResidual_, correction_, measures);
        return true;
    }
    const auto n = static_cast<std::int64_t>(correction_.count());
    const double scale = hv * hv;
    // A mechanism of few rigid atoms on independent joints: the step through the basis of the joints' motions,
    // a few hundred products where the two systems' solves take thousands.
    if (parkTangentCount_ > 0) {
        SolveParkTangent(scale);
        return true;
    }
    if (!parkDenseMaps_.empty()) {
        // Both solves at once: correction = [A B]·(M·r, r), each row's products two at a time (2n is even). Both
        // solves take their right-hand sides times the scale: the maps of another scale serve with its ratio.
        const double ratio = scale / parkDenseScale_;
        parkDenseInput_.resize(static_cast<std::size_t>(2 * n));
        std::copy_n(massResidual_.data(), n, parkDenseInput_.data());
        std::copy_n(residual_.data(), n, parkDenseInput_.data() + n);
        const double* x = parkDenseInput_.data();
        for (std::int64_t i = 0; i < n; ++i) {
            const double* row = &parkDenseMaps_[static_cast<std::size_t>(2 * n * i)];
            Mekvora::DoublePair sum = Mekvora::SplatPair(0);
#pragma GCC unroll 6
            for (std::int64_t j = 0; j + 1 < 2 * n; j += 2)
                sum += Mekvora::LoadPair(row + j) * Mekvora::LoadPair(x + j);
            correction_[i] = ratio * (sum[0] + sum[1]);
        }
        return true;
    }
    SolveParkAlong(scale, massResidual_.data(), correction_.data());
    AddParkAcross(scale, residual_.data(), correction_.data());
    // The systems hold as long as the Newton matrix. On a mechanism of few atoms the maps, formed by 2n solves (the
    // work of n corrections), take over once the systems have served 2n corrections: forming them costs at most
    // half of what the corrections before took.
    if (n <= kDenseParkLimit && ++parkSolvesServed_ >= 2 * n)
        FormParkDenseMaps(scale);
    return true;
}

void CKernel::SolveParkAlong(double scale, const double* massResidual, double* out)
{
    const auto n = static_cast<std::int64_t>(correction_.count());
    parkRhs_.resizeUninit(n + parkRowCount_);
    for (std::int64_t i = 0; i < n; ++i)
        parkRhs_[i] = scale * massResidual[i];
    for (std::int64_t i = n; i < n + parkRowCount_; ++i)
        parkRhs_[i] = 0;
    parkAlong_.Solve(parkRhs_, parkSolved_);
    std::copy_n(parkSolved_.data(), n, out);
}

void CKernel::AddParkAcross(double scale, const double* residual, double* out)
{
    const auto n = static_cast<std::int64_t>(correction_.count());
    parkRhs_.resizeUninit(n + parkRowCount_);
    for (std::int64_t i = 0; i < n + parkRowCount_; ++i)
        parkRhs_[i] = 0;
    for (const ParkRowBlock& rb : parkRowBlocks_) {
        const double* g = &parkRowValues_[rb.values];
        const double* r = residual + rb.velocityIndex;
        for (int e = 0; e < rb.count; ++e) {
            double sum = 0;
            if (rb.width == 6) {
#pragma GCC unroll 6
                for (int k = 0; k < 6; ++k)
                    sum += g[6 * e + k] * r[k];
            } else {
                for (int k = 0; k < rb.width; ++k)
                    sum += g[rb.width * e + k] * r[k];
            }
            parkRhs_[n + rb.firstRow + e] += scale * sum;
        }
    }
    parkAcross_.Solve(parkRhs_, parkSolved_);
    for (std::int64_t i = 0; i < n; ++i)
        out[i] += parkSolved_[i];
}

void CKernel::DropParkDenseMaps()
{
    parkTangentCount_ = 0;
    parkDenseMaps_.clear();
    parkSolvesServed_ = 0;
}

void CKernel::FormParkDenseMaps(double scale)
{
    // Column j of A and column n + j of B: the solves of the j-th unit vector (the input's first half), each taken
    // into the second half. The storage was made with the structure: a running step allocates nothing.
    const auto n = static_cast<std::size_t>(correction_.count());
    parkDenseMaps_.assign(2 * n * n, 0.0);
    parkDenseInput_.assign(2 * n, 0.0);
    double* unit = parkDenseInput_.data();
    double* column = unit + n;
    for (std::size_t j = 0; j < n; ++j) {
        unit[j] = 1;
        SolveParkAlong(scale, unit, column);
        for (std::size_t i = 0; i < n; ++i)
            parkDenseMaps_[2 * n * i + j] = column[i];
        std::fill_n(column, n, 0.0);
        AddParkAcross(scale, unit, column);
        for (std::size_t i = 0; i < n; ++i)
            parkDenseMaps_[2 * n * i + n + j] = column[i];
        unit[j] = 0;
    }
    parkDenseScale_ = scale;
}

bool CKernel::FormParkTangentMaps()
{
    parkTangentCount_ = 0;
    const auto n = static_cast<int>(correction_.count());
    const int m = parkStructureRows_;
    if (!allRigid_ || n > kDenseParkLimit || m <= 0 || m >= n)
        return false;
    const auto un = static_cast<std::size_t>(n);
    const auto um = static_cast<std::size_t>(m);
    const auto ud = static_cast<std::size_t>(n - m);
    // The rows G (m x n, by rows), brought to echelon form by Gaussian elimination, each row's pivot the largest
    // of its entries in the columns not yet taken.
    std::vector<double>& g = parkTangentWork_;
    g.assign(um * un + 2 * un * ud + 3 * ud * ud, 0.0);
    for (const ParkRowBlock& rb : parkRowBlocks_) {
        if (rb.width != 6)
            return false;
        const double* values = &parkRowValues_[rb.values];
        for (int e = 0; e < rb.count; ++e)
            for (int k = 0; k < 6; ++k)
                g[static_cast<std::size_t>(rb.firstRow + e) * un + static_cast<std::size_t>(rb.velocityIndex + k)] +=
                    values[6 * e + k];
    }
    std::array<int, kDenseParkLimit> pivotOf{};
    std::array<bool, kDenseParkLimit> taken{};
    for (std::size_t k = 0; k < um; ++k) {
        double* row = &g[k * un];
        double size = 0;
        for (std::size_t j = 0; j < un; ++j)
            size = std::max(size, std::fabs(row[j]));
        // Eliminated by the rows before it (their pivots already 1).
        for (std::size_t i = 0; i < k; ++i) {
            const auto p = static_cast<std::size_t>(pivotOf[i]);
            const double f = row[p];
            if (f == 0)
                continue;
            SubtractScaledRow(row, &g[i * un], f, un);
            row[p] = 0;
        }
        std::size_t pivot = un;
        double largest = 0;
        for (std::size_t j = 0; j < un; ++j)
            if (!taken[j] && std::fabs(row[j]) > largest) {
                largest = std::fabs(row[j]);
                pivot = j;
            }
        // A row all but dependent on those before it is left to the regularised systems.
        if (pivot == un || !(largest > 1e-2 * size))
            return false;
        taken[pivot] = true;
        pivotOf[k] = static_cast<int>(pivot);
        const double f = 1 / row[pivot];
        for (std::size_t j = 0; j < un; ++j)
            row[j] *= f;
        row[pivot] = 1;
    }
    // T (n x d, by columns): per free column c the motion with c at 1, the other free columns at 0 and the pivots
    // from the rows by back substitution, the last row first (row k holds no pivot of the rows before it).
    parkTangent_.assign(un * ud, 0.0);
    std::size_t column = 0;
    for (std::size_t c = 0; c < un; ++c) {
        if (taken[c])
            continue;
        double* t = &parkTangent_[column * un];
        t[c] = 1;
        for (std::size_t k = um; k-- > 0;) {
            const double* row = &g[k * un];
            double sum = row[c];
            for (std::size_t j = k + 1; j < um; ++j) {
                const auto p = static_cast<std::size_t>(pivotOf[j]);
                sum += row[p] * t[p];
            }
            t[static_cast<std::size_t>(pivotOf[k])] = -sum;
        }
        ++column;
    }
    // M·T, and J·T with J = M − (h·wv)²·P − (h·wv)²/(h·wp)·V (the matrix of the step along the joints), by rows.
    double* mt = &g[um * un];
    double* jt = mt + un * ud;
    const auto add = [&](const BlockSparseMatrix& matrix, int row, int column, const double* v, double x,
                         double* into) {
        const auto rowOffset = static_cast<std::size_t>(matrix.RowOffset(row));
        const auto columnOffset = static_cast<std::size_t>(matrix.ColumnOffset(column));
        for (std::size_t c = 0; c < ud; ++c) {
            const double* t = &parkTangent_[c * un + columnOffset];
            for (std::size_t r = 0; r < 6; ++r) {
                double sum = 0;
                for (std::size_t k = 0; k < 6; ++k)
                    sum += v[6 * r + k] * t[k];
                into[(rowOffset + r) * ud + c] += x * sum;
            }
        }
    };
    for (int row = 0; row < M_.BlockRowCount(); ++row)
        if (const int block = M_.FindBlock(row, row))
            add(M_, row, row, M_.BlockValues(block), 1, mt);
    std::copy_n(mt, un * ud, jt);
    // P and V share their pattern (both take the Newton matrix's): each block pair summed first, then applied.
    std::array<double, 36> sum{};
    for (int row = 0; row < P_.BlockRowCount(); ++row) {
        P_.ForEachBlockInRow(row, [&](int c, int b) {
            const double* p = P_.BlockValues(b);
            const int velocity = V_.FindBlock(row, c);
            const double* v = velocity ? V_.BlockValues(velocity) : nullptr;
            for (std::size_t i = 0; i < 36; ++i)
                sum[i] = -parkPositionScale_ * p[i] - (v ? parkVelocityScale_ * v[i] : 0.0);
            add(P_, row, c, sum.data(), 1, jt);
        });
        V_.ForEachBlockInRow(row, [&](int c, int b) {
            if (!P_.FindBlock(row, c))
                add(V_, row, c, V_.BlockValues(b), -parkVelocityScale_, jt);
        });
    }
    // Tᵀ·J·T and Tᵀ·M·T, each inverted in place (Gauss–Jordan with row pivots).
    double* reduced = jt + un * ud;
    double* reducedMass = reduced + ud * ud;
    for (std::size_t i = 0; i < ud; ++i) {
        const double* t = &parkTangent_[i * un];
        for (std::size_t j = 0; j < ud; ++j) {
            double sj = 0, sm = 0;
            for (std::size_t k = 0; k < un; ++k) {
                sj += t[k] * jt[k * ud + j];
                sm += t[k] * mt[k * ud + j];
            }
            reduced[i * ud + j] = sj;
            reducedMass[i * ud + j] = sm;
        }
    }
    double* inverse = reducedMass + ud * ud;
    const auto invert = [ud, inverse](double* x) {
        std::fill_n(inverse, ud * ud, 0.0);
        for (std::size_t i = 0; i < ud; ++i)
            inverse[i * ud + i] = 1;
        double largest = 0;
        for (std::size_t i = 0; i < ud * ud; ++i)
            largest = std::max(largest, std::fabs(x[i]));
        for (std::size_t c = 0; c < ud; ++c) {
            std::size_t pivot = c;
            for (std::size_t r = c + 1; r < ud; ++r)
                if (std::fabs(x[r * ud + c]) > std::fabs(x[pivot * ud + c]))
                    pivot = r;
            if (!(std::fabs(x[pivot * ud + c]) > 1e-14 * largest))
                return false;
            if (pivot != c)
                for (std::size_t k = 0; k < ud; ++k) {
                    std::swap(x[pivot * ud + k], x[c * ud + k]);
                    std::swap(inverse[pivot * ud + k], inverse[c * ud + k]);
                }
            const double f = 1 / x[c * ud + c];
            for (std::size_t k = 0; k < ud; ++k) {
                x[c * ud + k] *= f;
                inverse[c * ud + k] *= f;
            }
            for (std::size_t r = 0; r < ud; ++r) {
                const double h = r == c ? 0 : x[r * ud + c];
                if (h == 0)
                    continue;
                for (std::size_t k = 0; k < ud; ++k) {
                    x[r * ud + k] -= h * x[c * ud + k];
                    inverse[r * ud + k] -= h * inverse[c * ud + k];
                }
            }
        }
        std::copy_n(inverse, ud * ud, x);
        return true;
    };
    if (!invert(reduced) || !invert(reducedMass))
        return false;
    parkTangentMap_.resize(ud * ud);
    for (std::size_t i = 0; i < ud * ud; ++i) {
        parkTangentMap_[i] = reduced[i] - reducedMass[i];
        if (!std::isfinite(parkTangentMap_[i]))
            return false;
    }
    parkTangentCount_ = static_cast<int>(ud);
    return true;
}

void CKernel::SolveParkTangent(double scale)
{
    // Δ = s·r + s·T·C·Tᵀ·M·r with C = (Tᵀ·J·T)⁻¹ − (Tᵀ·M·T)⁻¹: the step along the joints, s·T·(Tᵀ·J·T)⁻¹·Tᵀ·M·r,
    // plus the part across them, s·(r − T·(Tᵀ·M·T)⁻¹·Tᵀ·M·r), which is s·M⁻¹·Gᵀ·(G·M⁻¹·Gᵀ)⁻¹·G·r.
    const auto un = static_cast<std::size_t>(correction_.count());
    const auto ud = static_cast<std::size_t>(parkTangentCount_);
    double y[kDenseParkLimit];
    double z[kDenseParkLimit];
    // Rigid atoms: n is even, and every pass runs two values at a time.
    const double* mr = massResidual_.data();
    for (std::size_t c = 0; c < ud; ++c) {
        const double* t = &parkTangent_[c * un];
        Mekvora::DoublePair sum = Mekvora::SplatPair(0);
        for (std::size_t k = 0; k + 1 < un; k += 2)
            sum += Mekvora::LoadPair(t + k) * Mekvora::LoadPair(mr + k);
        y[c] = sum[0] + sum[1];
    }
    for (std::size_t i = 0; i < ud; ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < ud; ++j)
            sum += parkTangentMap_[i * ud + j] * y[j];
        z[i] = scale * sum;
    }
    double* out = correction_.data();
    const double* r = residual_.data();
    const Mekvora::DoublePair s = Mekvora::SplatPair(scale);
    for (std::size_t k = 0; k + 1 < un; k += 2)
        Mekvora::StorePair(out + k, s * Mekvora::LoadPair(r + k));
    for (std::size_t c = 0; c < ud; ++c) {
        const double* t = &parkTangent_[c * un];
        const Mekvora::DoublePair zc = Mekvora::SplatPair(z[c]);
        for (std::size_t k = 0; k + 1 < un; k += 2)
            Mekvora::StorePair(out + k, Mekvora::LoadPair(out + k) + zc * Mekvora::LoadPair(t + k));
    }
}

bool CKernel::BuildParkStructure()
{
    // Block rows: the atoms in their order, then each constraint object with rows; the rows on a flexible atom
    // take its modal coordinates as well.
    parkStructureValid_ = true;
    parkRowBlocks_.clear();
    parkStructureRows_ = 0;
    std::size_t values = 0;
    int rows = 0;
    const int atomRows = static_cast<int>(atoms_.size());
    int objectRow = atomRows;
    std::vector<int> objectSizes;
    for (const VDCBase* o : constraints_) {
        const int count = o->EquationCount();
        if (count == 0)
            continue;
        bool any = false;
        for (std::int32_t b : o->AtomBlocks()) {
            const VDCBodyBlock& block = o->Block(b);
            const Atom* atom = block.part ? block.part->atom : nullptr;
            if (!atom || atom->ground)
                continue;
            const int width = atom->VelocitySize();
            parkRowBlocks_.push_back({o, b, objectRow, rows, count, static_cast<int>(atom->velocityIndex),
                                      static_cast<int>(atom->atomIndex), width, values});
            values += static_cast<std::size_t>(width * count);
            any = true;
        }
        if (!any)
            continue;
        objectSizes.push_back(count);
        ++objectRow;
        rows += count;
    }
    parkRowValues_.assign(values, 0.0);
    parkAlong_.Clear();
    parkAcross_.Clear();
    if (rows == 0)
        return true;
    BlockSparseMatrix& k = parkAlong_;
    for (const Atom* atom : atoms_) {
        k.AddBlockRow(atom->VelocitySize());
        k.AddBlockColumn(atom->VelocitySize());
    }
    for (const int size : objectSizes) {
        k.AddBlockRow(size);
        k.AddBlockColumn(size);
    }
    k.AddStructure(M_);
    k.AddStructure(P_);
    k.AddStructure(V_);
    for (const ParkRowBlock& rb : parkRowBlocks_) {
        k.AddBlock(rb.objectRow, rb.objectRow);
        k.AddBlock(rb.objectRow, rb.atomIndex);
        k.AddBlock(rb.atomIndex, rb.objectRow);
    }
    k.FinishStructure();
    k.SymbolicFactorise(true, atomRows);
    k.FinishStructure();
    parkAcross_.CopyFrom(k);
    // Each factorisation serves the solves of every iteration until the next: those leave out the blocks the
    // values leave zero (across the joints, all those of the force derivatives).
    parkAlong_.SetSolveSkipsZeroBlocks(true);
    parkAcross_.SetSolveSkipsZeroBlocks(true);
    parkStructureRows_ = rows;
    std::size_t velocities = 0;
    for (const Atom* atom : atoms_)
        velocities += static_cast<std::size_t>(atom->VelocitySize());
    if (velocities <= static_cast<std::size_t>(kDenseParkLimit)) {
        parkDenseMaps_.reserve(2 * velocities * velocities);
        parkDenseInput_.reserve(2 * velocities);
    }
    return true;
}

bool CKernel::FormParkComplement()
{
    parkRowCount_ = 0;
    DropParkDenseMaps();
    if (!parkStructureValid_ && !BuildParkStructure())
        return false;
    if (parkStructureRows_ == 0)
        return true;
    // The rows in global axes, and the diagonal of G·M⁻¹·Gᵀ (the size of both complements) from the rows
    // weighted by the atoms' inverse masses.
    std::vector<double>& diagonal = parkDiagonal_;
    diagonal.assign(static_cast<std::size_t>(parkStructureRows_), 0.0);
    for (const ParkRowBlock& rb : parkRowBlocks_) {
        const VDCBodyBlock& block = rb.object->Block(rb.block);
        const Atom& atom = *block.part->atom;
        double* g = &parkRowValues_[rb.values];
        const int width = rb.width;
        const VDCBlockSolverRows& solverRows = block.Rows();
        for (int e = 0; e < rb.count; ++e) {
            const auto ue = static_cast<std::size_t>(e);
            const double* r = &solverRows.atomRows[6 * ue];
            const double* w = &solverRows.inverseMassRows[6 * ue];
            const Vector3 linear = atom.orientation * Vector3{r[0], r[1], r[2]};
            const Vector3 angular = atom.orientation * Vector3{r[3], r[4], r[5]};
            double* row = g + static_cast<std::ptrdiff_t>(width) * e;
            for (std::uint8_t k = 0; k < 3; ++k) {
                row[k] = linear.element(k);
                row[3 + k] = angular.element(k);
            }
            double dot = 0;
            for (int k = 0; k < 6; ++k)
                dot += r[k] * w[k];
            // A flexible atom's rows go on over its modal coordinates.
            for (int k = 6; k < width; ++k) {
                const auto i = static_cast<std::int64_t>(k - 6);
                const bool has = ue < solverRows.atomModalRows.size() && i < solverRows.atomModalRows[ue].count();
                row[k] = has ? solverRows.atomModalRows[ue][i] : 0.0;
                if (has && ue < solverRows.inverseMassModalRows.size() &&
                    i < solverRows.inverseMassModalRows[ue].count())
                    dot += row[k] * solverRows.inverseMassModalRows[ue][i];
            }
            diagonal[static_cast<std::size_t>(rb.firstRow + e)] += dot;
        }
    }
    double largest = 0;
    for (const double d : diagonal)
        largest = std::max(largest, std::fabs(d));
    if (largest == 0)  // no row moves an atom: the free step
        return parkFreeFactorised_ || FactoriseParkFree();
    // On independent rows of a small rigid mechanism the basis of the joints' motions gives both steps at a
    // fraction of the two factorisations' cost (the maps are the systems' solution, up to the regularisation).
    if (FormParkTangentMaps()) {
        parkRowCount_ = parkStructureRows_;
        return true;
    }
    const double regularisation = 1e-12 * largest;
    // [M  Gᵀ; G  −ε] across the joints; the system along them is the same plus the force derivatives (both
    // have one structure: the copy has the values formed here again).
    BlockSparseMatrix& m = parkAcross_;
    m.ZeroValues();
    m.AddScaled(M_, 1);
    for (const ParkRowBlock& rb : parkRowBlocks_) {
        const double* g = &parkRowValues_[rb.values];
        double* rowBlock = m.BlockValues(m.FindBlock(rb.objectRow, rb.atomIndex));
        double* columnBlock = m.BlockValues(m.FindBlock(rb.atomIndex, rb.objectRow));
        for (int e = 0; e < rb.count; ++e)
            for (int k = 0; k < rb.width; ++k) {
                rowBlock[rb.width * e + k] += g[rb.width * e + k];
                columnBlock[k * rb.count + e] += g[rb.width * e + k];
            }
    }
    // Once per object: its atom blocks follow each other.
    int last = -1;
    for (const ParkRowBlock& rb : parkRowBlocks_) {
        if (rb.objectRow == last)
            continue;
        last = rb.objectRow;
        double* d = m.BlockValues(m.FindBlock(rb.objectRow, rb.objectRow));
        for (int e = 0; e < rb.count; ++e)
            d[e * rb.count + e] = -regularisation;
    }
    parkAlong_.CopyValues(parkAcross_);
    parkAlong_.AddScaled(P_, -parkPositionScale_);
    parkAlong_.AddScaled(V_, -parkVelocityScale_);
    if (!parkAlong_.Factorise(1e-18) || !parkAcross_.Factorise(1e-18))
        return false;
    parkRowCount_ = parkStructureRows_;
    return true;
}

bool CKernel::EvaluateProjected(bool iterateTaken)
{
    // The iterate of the corrector stays as the Newton steps leave it; the forces and accelerations are
    // taken at its projection onto the joints, as every explicit evaluation takes them. The implicit
    // relation is then that of the projected motion, which keeps the joints exactly: the iterate itself
    // is not projected, or the relations between its poses, velocities and accelerations would break
    // by every projection and the iteration would lose its fixed point near a singular position.
    if (!iterateTaken) {
        if (iterate_.count() != atomStateSize)
            iterate_.assign(atomStateSize, 0);
        AtomLoops::ForEach(atoms_, allRigid_, [this](std::size_t k) { atoms_[k]->GetState(iterate_.data()); });
    }
    // As every explicit evaluation: the acceleration solve does not check the poses the velocity solve has just
    // checked, and the errors the solves leave are kept for the check of the reached state.
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    return SolveState(positions, velocities);
}

bool CKernel::RestoreIterate()
{
    if (!AtomLoops::All(atoms_, allRigid_, [this](std::size_t k) { return atoms_[k]->SetState(iterate_.data()); }))
        return false;
    MarkIteratePositions();
    MarkIterateVelocities();
    return true;
}

bool CKernel::CorrectImplicit(double h, DoubleArray& estimate, double wp, double wv, std::int32_t& n,
                              double& correctionMeasure, double& residualMeasure, double& allowanceMeasure)
{
    // The pattern of the derivatives kept by couple is made again, between steps, once a couple fell outside it.
    if (parkInitialised && ForceCouplingPatternMissed())
        parkInitialised = false;
    if (!parkInitialised && !InitPark()) {
        logError(6, 23);
        return false;
    }
    if (!parkValid && !RefreshForceJacobians(h, wp, wv)) {
        logError(6, 24);
        return false;
    }
    // Near a singular position some rows of the joints are all but dependent: their pivots in the
    // constraint solves pass through the share below which a row counts as dependent. Just above it a row
    // is kept at full weight, and the roundoff of the state it cannot meet, divided by its tiny pivot,
    // makes accelerations thousands of times the true ones (coherent over the whole mechanism, and
    // different at poses a correction apart): the error of the step jumps as it passes, or the corrector
    // does not converge at all. The pivots of G = J·M⁻¹·Jᵀ cannot tell such rows: the bodies' inertia
    // makes rows at right angles as small (a light bob far from its joint). The constraint solves of an
    // implicit run judge them by the rows' own products as well, and drop those at a small angle to the
    // others as the dependent rows they nearly are.
    const auto judgeGeometrically = [this](double share) {
        for (auto& solver : solvers_)
            if (auto* eigen = dynamic_cast<GMGSolver_Eigen*>(solver.get()))
                eigen->JudgeGeometricDependence(&constraints_, share);
    };
    for (auto& solver : solvers_)
        if (auto* eigen = dynamic_cast<GMGSolver_Eigen*>(solver.get()); eigen && !eigen->JudgesGeometricDependence())
            eigen->JudgeGeometricDependence(&constraints_, kGeometricDependence);
    // The rows judged dependent at the first factorisation of an attempt (at the prediction) stay so for the rest
    // of it: the corrector solves one set of equations in each step, and its iterates, a correction away from the
    // prediction, do not make a row near the bound drop out and come back between its iterations.
    const auto holdJudgement = [this](bool hold) {
        for (auto& solver : solvers_)
            if (auto* eigen = dynamic_cast<GMGSolver_Eigen*>(solver.get())) {
                eigen->HoldGeometricJudgement(hold);
                eigen->RenewHeldJudgement();
            }
    };
    struct JudgementReleased {
        decltype(holdJudgement)& hold;
        ~JudgementReleased() { hold(false); }
    } const released{holdJudgement};
    // How the last step converged, read before this step's iterations overwrite it.
    const bool previousSlow = slowConvergence_;
    const bool previousStalledAbove = stalledAboveAllowance_;
    // Within a step the iterates turn the atoms by no more than the step's corrections: the constraint
    // matrices and their factorisations of the first evaluation serve the projections of the later ones
    // (the projections still meet the joints to their goals, by one more correction where needed).
    const KeptValue kept{relinearisationThreshold};
    relinearisationThreshold = std::max(relinearisationThreshold, kStepRelinearisation);
    // A step whose corrector fails is corrected once more from its prediction, with rows at a larger angle
    // to the others taken as dependent.
    // The estimate is kept with it, each atom's rows by the thread that takes the atom, the rows after the atoms'
    // (the integral variables') on the calling thread.
    if (parkPrediction_.count() != atomStateSize)
        parkPrediction_.assign(atomStateSize, 0);
    if (parkPredictedEstimate_.count() != estimate.count())
        parkPredictedEstimate_.assign(estimate.count(), 0);
    const bool estimateByAtom = estimate.count() >= atomStateSize;
    // The prediction is also the first iterate, taken in the same loop where the iterate is sized for the atoms
    // (the first evaluation of the first attempt then reads nothing more from them).
    const bool iterateWithPrediction = iterate_.count() == atomStateSize;
    AtomLoops::ForEach(atoms_, allRigid_, [&](std::size_t k) {
        const Atom* atom = atoms_[k];
        atom->GetState(parkPrediction_.data());
        if (iterateWithPrediction)
            atom->GetState(iterate_.data());
        if (estimateByAtom)
            std::copy_n(estimate.data() + atom->stateIndex, atom->StateSize(),
                        parkPredictedEstimate_.data() + atom->stateIndex);
    });
    if (estimateByAtom)
        std::copy_n(estimate.data() + atomStateSize, estimate.count() - atomStateSize,
                    parkPredictedEstimate_.data() + atomStateSize);
    else
        std::copy_n(estimate.data(), estimate.count(), parkPredictedEstimate_.data());
    const std::uint64_t messages = messageCount();
    bool firstIterateTaken = iterateWithPrediction;
    const auto attempt = [&]() -> bool {
        n = 0;
        correctionMeasure = residualMeasure = allowanceMeasure = 0;
        const double allowance = absErrAVPark + absErrDeltaPark / ((h * wv) * (h * wv));
        double previous = 0;
        double predictionResidual = 0;
        std::int32_t stalled = 0;
        double lowest = 0;
        double lastCorrection = std::numeric_limits<double>::infinity();
        // Only the first attempt starts from the iterate taken with the prediction.
        bool iterateTaken = std::exchange(firstIterateTaken, false);
        holdJudgement(true);
        for (;;) {
            ComputationPump::Point();
            ResidualMeasures taken{absErrAVPark, allowance, relErrAVPark, estimate.data(), residual_.data()};
            bool evaluated = false;
            {
                // Cleared however the evaluation ends: a later solve must not write into this iteration's measures.
                const MeasuresTaken during(residualMeasures_, taken);
                evaluated = EvaluateProjected(iterateTaken);
            }
            if (!evaluated) {
                logError(6, 26);
                return false;
            }
            // The integral variables take their rates at the evaluated state; the next evaluation sees their new
            // values, and the corrector ends only when they too have settled.
            double remainderMeasure = 0;
            if (implicitRemainder && !implicitRemainder(remainderMeasure)) {
                logError(6, 26);
                return false;
            }
            const bool remainderSettled = remainderMeasure < 1;
            // The measures of this iteration: a measure kept from an earlier one would never let the
            // corrector end. Each atom's two on the team (from one pass over its residual), and their largest.
            // (Taken by the acceleration solve where it could.)
            const std::array<double, 2> measures =
                taken.taken
                    ? taken.largest
                    : AtomLoops::Largest<2>(atoms_, allRigid_, [&](std::size_t k, std::array<double, 2>& largest) {
                          taken.Add(*atoms_[k], largest);
                      });
            residualMeasure = measures[0];
            allowanceMeasure = measures[1];
            // The projected state is the result.
            slowConvergence_ = n > kQuickIterations;
            // The residual is also brought well below that of the prediction, whose size is that of the step's
            // truncation error: a residual left at the fixed allowance would be an error of the same size in every
            // step, which does not fall with the step (the allowance even grows as the step falls).
            if (n == 0)
                predictionResidual = allowanceMeasure;
            const bool belowPrediction =
                allowanceMeasure <= kContraction * predictionResidual || allowanceMeasure <= kNegligibleResidual;
            if (n > 0 && belowPrediction && remainderSettled &&
                ((endParkAV && residualMeasure < 1) || (endParkAVDelta && allowanceMeasure < 1))) {
                stalledAboveAllowance_ = false;
                return true;
            }
            // Near a singular position the accelerations of the projected state are known only to the
            // roundoff of the constraint solves, and the residual stops falling: an iterate whose corrections
            // have come below the position precision is as good as the evaluation can tell. That roundoff can
            // stand far above the allowance, but only in the step that passes the singular position: a stall
            // above the allowance is taken only after a step that converged. Stalls above the allowance step after
            // step are a corrector that does not converge (a force whose derivative has no bound, as the moment of
            // a contact point that runs over a flat face with the cube root of the tilt), and the iteration runs
            // on to its limit.
            // Stalled: the iterations since the residual last halved its lowest value.
            if (n == 0 || residualMeasure < 0.5 * lowest) {
                lowest = residualMeasure;
                stalled = 0;
            } else {
                ++stalled;
            }
            if (stalled >= kStalledIterations && lastCorrection < positionLimit && remainderSettled &&
                (allowanceMeasure < 1 || !previousStalledAbove)) {
                stalledAboveAllowance_ = allowanceMeasure >= 1;
                return true;
            }
            if (n > parkIterationLimit) {
                logError(6, 27, {std::to_string(parkIterationLimit)});
                return false;
            }
            // Refreshed at the start of a step after a step that needed many iterations (the prediction lies a
            // whole step from where the derivatives were taken), and within a step whenever an iteration above the
            // allowance falls short of a good contraction, in both cases only when the atoms have moved since the
            // derivatives were taken. Within a step and below the allowance the iterate moves by corrections far
            // below the step's: derivatives taken there are those the matrix holds, and the iterations left only
            // bring the residual down towards the evaluation's roundoff (a pile at rest: corrections of 1e-11 m,
            // which refreshed at every one of them).
            // A step taken again after its corrector failed refreshes them at every iterate where the atoms moved:
            // a stiff contact met within the step (the prediction lies in it, the derivatives were taken before it
            // touched) makes them wrong by its whole stiffness however the residual falls, and the Newton steps then
            // jump the iterate out of the contact and back in without end.
            const bool slow = refreshAtEveryIterate ||
                              (n == 0 ? previousSlow : (residualMeasure > 0.25 * previous && allowanceMeasure >= 1));
            previous = residualMeasure;
            // Where no refresh of the derivatives can follow, the parts of the rigid atoms stay where the
            // evaluation left them until the correction places them (or the last evaluation reads them).
            const bool partsBehind = !slow;
            // Where neither a refresh of the derivatives nor a new matrix can follow, nothing reads the atoms
            // between their restoring and the mass-weighted residual: one loop restores each atom and weighs its
            // residual.
            const bool weighWithRestore = partsBehind && h == parkStep;
            bool restored = false;
            if (weighWithRestore)
                restored = AtomLoops::All(atoms_, allRigid_, [this](std::size_t k) {
                    const bool placed = RestoreIterateToAtom(atoms_[k], iterate_);
                    atoms_[k]->MultiplyByMass(residual_.data(), massResidual_.data());
                    return placed;
                });
            else
                restored = partsBehind ? RestoreIterateToAtoms(atoms_, allRigid_, iterate_) : RestoreIterate();
            if (!restored) {
                logError(6, 26);
                return false;
            }
            if (partsBehind) {
                MarkIteratePositions();
                MarkIterateVelocities();
            }
            bool refresh = false;
            if (slow) {
                largestStepMotion =
                    AtomLoops::Largest<1>(atoms_, allRigid_, [this](std::size_t k, std::array<double, 1>& largest) {
                        largest[0] = std::max(largest[0], atoms_[k]->MotionSinceStepPose());
                    })[0];
                refresh = largestStepMotion > forceJacobianThreshold;
            }
            if (refresh) {
                if (!RefreshForceJacobians(h, wp, wv)) {
                    logError(6, 24);
                    return false;
                }
            } else if (h != parkStep && !ComputeParkMatrix(h, wp, wv)) {
                return false;
            }
            if (!weighWithRestore)
                AtomLoops::ForEach(atoms_, allRigid_, [this](std::size_t k) {
                    atoms_[k]->MultiplyByMass(residual_.data(), massResidual_.data());
                });
            CorrectionMeasures solved;
            if (!ConstrainParkCorrection(h * wv, &solved)) {
                logError(6, 32);
                return false;
            }
            double rotationMax = 0;
            if (solved.taken) {
                correctionMeasure = solved.largest[0];
                rotationMax = solved.largest[1];
                lastCorrection = solved.largest[2];
            } else {
                CorrectionMeasure(correctionMeasure, rotationMax, lastCorrection);
            }
            if (endParkDelta && correctionMeasure < 1 && n > 0 && remainderSettled) {
                // The corrections have ended: the result is the projection of the last iterate.
                stalledAboveAllowance_ = false;
                if (partsBehind && !RestoreIterate())
                    return false;
                return EvaluateProjected();
            }
            if (rotationMax > largestRotationCorrection)
                correction_ *= largestRotationCorrection / rotationMax;
            iterateTaken = ApplyParkCorrection(h, wp, wv, estimate);
            MarkIteratePositions();
            ++n;
        }
    };
    if (attempt())
        return true;
    truncateMessages(messages);
    if (!AtomLoops::All(atoms_, allRigid_,
                        [this](std::size_t k) { return atoms_[k]->SetState(parkPrediction_.data()); }))
        return false;
    MarkIteratePositions();
    MarkIterateVelocities();
    std::copy_n(parkPredictedEstimate_.data(), estimate.count(), estimate.data());
    judgeGeometrically(kRetryGeometricDependence);
    const bool corrected = attempt();
    judgeGeometrically(kGeometricDependence);
    return corrected;
}
