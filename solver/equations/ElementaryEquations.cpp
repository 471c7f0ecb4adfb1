// The elementary equations of VDCBase: point coincidence, along an axis, rotation about an axis, locked
// rotation, Cardan cross and bisector rotation. Each writes one or three consecutive equations from the
// blocks' current state; every equation measures body B relative to body A.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/DoublePair.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

constexpr Vector3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

void Put(double* row, const Vector3& t, const Vector3& r)
{
    row[0] = t.x;
    row[1] = t.y;
    row[2] = t.z;
    row[3] = r.x;
    row[4] = r.y;
    row[5] = r.z;
}

// The three values of a vector equation, written without a pass through memory.
inline void PutThree(double* out, const Vector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// aᵀ·v term for term as a.transposed() * v, without making the transpose: the rows of every equation
// pass through here at each relinearisation.
inline Vector3 TransposedTimes(const Matrix3& a, const Vector3& v)
{
    return {a.m[0] * v.x + a.m[3] * v.y + a.m[6] * v.z, a.m[1] * v.x + a.m[4] * v.y + a.m[7] * v.z,
            a.m[2] * v.x + a.m[5] * v.y + a.m[8] * v.z};
}

// The orientation of the atom under a block, the identity without one (AtomOrientation, not copied).
const Matrix3 kIdentity = Matrix3::identity();

inline const Matrix3& BlockAtomOrientation(const VDCBodyBlock& block)
{
    return block.part && block.part->atom ? block.part->atom->orientation : kIdentity;
}

}  // namespace

Matrix3 VDCBase::AtomOrientation(int k) const
{
    const Part* part = Block(k).part;
    return part && part->atom ? part->atom->orientation : Matrix3::identity();
}

Matrix3 VDCBase::AttachmentAxes(int k) const
{
    Matrix3 e;
    Matrix3::Multiply(BlockAtomOrientation(Block(k)), Block(k).Rows().atomFrame.axes, e);
    return e;
}

Vector3 VDCBase::RelativeRotation(int a, int b) const
{
    const Matrix3 ea = AttachmentAxes(a);
    Matrix3 rel;
    Matrix3::Multiply(ea.transposed(), AttachmentAxes(b), rel);
    Vector3 phi;
    matrixToRotationVector(rel, phi);
    return ea * phi;
}

void VDCBase::LocalizeRow(int i, int k)
{
    VDCBodyBlock& block = Block(k);
    const double* g = block.GlobalRow(i);
    const Matrix3& m = BlockAtomOrientation(block);
    const Vector3 t = TransposedTimes(m, Vector3{g[0], g[1], g[2]});
    const Vector3 r = TransposedTimes(m, Vector3{g[3], g[4], g[5]}) + cross(block.Rows().atomFrame.origin, t);
    Put(block.AtomRow(i), t, r);
}

void VDCBase::WriteRows(int i, int k, const Vector3& t, const Vector3& r)
{
    Put(Block(k).GlobalRow(i), t, r);
    LocalizeRow(i, k);
}

// Inline: the rotation equations write two of these at each relinearisation.
inline void VDCBase::WriteRotationRows(int i, int k, const Vector3& r)
{
    VDCBodyBlock& block = Block(k);
    Put(block.GlobalRow(i), {}, r);
    Put(block.AtomRow(i), {}, TransposedTimes(BlockAtomOrientation(block), r));
}

void VDCBase::LocalizeJacobianColumn(int i, int a, int b)
{
    LocalizeRow(i, a);
    LocalizeRow(i, b);
}

// ---- 1. point coincidence ----

void VDCBase::JacobianPointCoincidence(int i, int a, int b)
{
    // The global rows are ∓ the global axes without a turn: in atom axes the translation is ∓ row j of
    // the atom's orientation (Aᵀ·e_j) and the turn its lever from the atom origin, which is what
    // LocalizeRow makes of them.
    // The three rows of a block are consecutive: their storage is looked up once, and everything they are
    // made of is read before they are written (the compiler may not assume them apart from the orientation).
    auto write = [&](int k, double sign) __attribute__((always_inline))
    {
        VDCBodyBlock& block = Block(k);
        const Matrix3& m = BlockAtomOrientation(block);
        const Vector3 lever = block.Rows().atomFrame.origin;
        const Vector3 t0{sign * m.m[0], sign * m.m[1], sign * m.m[2]};
        const Vector3 t1{sign * m.m[3], sign * m.m[4], sign * m.m[5]};
        const Vector3 t2{sign * m.m[6], sign * m.m[7], sign * m.m[8]};
        const Vector3 r0 = cross(lever, t0), r1 = cross(lever, t1), r2 = cross(lever, t2);
        // ±e_j, its zeros signed as the negated axis's are.
        const double zero = sign * 0.0;
        double* g = block.GlobalRow(i);
        g[0] = sign;
        g[1] = g[2] = zero;
        g[3] = g[4] = g[5] = 0.0;
        g[6] = g[8] = zero;
        g[7] = sign;
        g[9] = g[10] = g[11] = 0.0;
        g[12] = g[13] = zero;
        g[14] = sign;
        g[15] = g[16] = g[17] = 0.0;
        double* atom = block.AtomRow(i);
        Put(atom, t0, r0);
        Put(atom + 6, t1, r1);
        Put(atom + 12, t2, r2);
    };
    write(a, -1.0);
    write(b, 1.0);
}

void VDCBase::PositionErrorPointCoincidence(int i, int a, int b)
{
    PutThree(&positionError[static_cast<std::size_t>(i)], Block(b).globalPoint() - Block(a).globalPoint());
}

void VDCBase::VelocityErrorPointCoincidence(int i, int a, int b)
{
    PutThree(&velocityError[static_cast<std::size_t>(i)], Block(b).globalVelocity() - Block(a).globalVelocity());
}

void VDCBase::AccelerationTermPointCoincidence(int i)
{
    PutThree(&accelerationTerm[static_cast<std::size_t>(i)], {});
    PutThree(&accelerationOffset[static_cast<std::size_t>(i)], {});
}

// ---- 1a. a turning joint's bearing: point coincidence and rotation about A's axes 1 and 2 ----

namespace {

// Where a block's solver rows are written with its atom rows, as WriteAtomRowsOfDistinctRigidBlocks writes them:
// its rows of the solve copied from the atom rows, and the atom rows times the atom's diagonal inverse inertia (scale,
// per pair of columns) into its inverse-mass rows, which are zero on the ground or without an atom (still).
struct SolverRowsTarget {
    double* rows;
    double* inverseMass;
    Mekvora::DoublePair scale[3];
    bool still;
    // The solver rows are the atom rows themselves (placed in one by the solver's kernel): written once.
    bool shared;
};

// The target of the block's solver rows from equation i on; false for a block merged with another or on an atom of
// another kind or inertia, whose rows are then left to ComputeAtomJacobian.
[[gnu::always_inline]] inline bool SolverRowsTargetOf(VDCBodyBlock& block, VDCBlockSolverRows& rows, int i,
                                                      SolverRowsTarget& target)
{
    using Pair = Mekvora::DoublePair;
    const Atom* atom = block.part ? block.part->atom : nullptr;
    target.still = !atom || atom->ground;
    if (block.atomSharing != VDCBodyBlock::OnlyBlock ||
        (!target.still && (atom->kind != Atom::Rigid || atom->inertia.kind() != SpatialInertia::Diagonal)))
        return false;
    const std::size_t at = 6 * static_cast<std::size_t>(i);
    target.rows = rows.atomRows.data() + at;
    target.inverseMass = rows.inverseMassRows.data() + at;
    target.shared = target.rows == block.AtomRow(i);
    if (!target.still) {
        const double m = atom->inertia.inverseMass();
        const Vector3& j = atom->inertia.inverseMoments();
        target.scale[0] = Pair{m, m};
        target.scale[1] = Pair{m, j.x};
        target.scale[2] = Pair{j.y, j.z};
    }
    return true;
}

// How WriteBearingRows writes a block's solver rows: not at all, or with a moving or a still atom.
enum class SolverRows { None, Moving, Still };

// One block's five bearing rows, global (g) and atom (atom), two values at a time: sign −1 for block A and +1
// for B, m the atom's orientation, lever the attachment point in the atom, the rotation axes u1 and u2 A's
// attachment axes 1 and 2 (axesA) signed for the block, read where they are used. Each value is the product, sum or
// difference that JacobianPointCoincidence and JacobianAxisRotation form for it. With Solver, each pair of atom
// values goes to the block's solver rows as well (target), while it is at hand, or with Shared, where the solver rows
// are the atom rows, to its inverse-mass rows alone. The rows are apart from everything they are made of and from
// each other (restrict).
template <SolverRows Solver, bool Shared>
[[gnu::always_inline]] inline void WriteBearingRows(double* __restrict g, double* __restrict atom, const Matrix3& m,
                                                    Vector3 lever, double sign, const Matrix3& axesA,
                                                    const SolverRowsTarget& target)
{
    using Pair = Mekvora::DoublePair;
    using Mekvora::LoadPair;
    using Mekvora::SplatPair;
    using Mekvora::StorePair;
    double* __restrict rows = target.rows;
    double* __restrict inverseMass = target.inverseMass;
    // The atom values at `at` (a pair of columns c, c + 1 of a row of six), and where the solver rows are written, the
    // same values and their inverse-mass products, zero for a still atom.
    const auto put = [&](int at, Pair p) __attribute__((always_inline))
    {
        StorePair(atom + at, p);
        if constexpr (Solver != SolverRows::None) {
            if constexpr (!Shared)
                StorePair(rows + at, p);
            StorePair(inverseMass + at, Solver == SolverRows::Still ? Pair{0.0, 0.0} : p * target.scale[(at % 6) / 2]);
        }
    };
    const double* e = m.m;
    const Pair s = SplatPair(sign);
    const double zero = sign * 0.0;
    const Pair z0 = {zero, 0.0}, none = {0.0, 0.0};
    // Point coincidence: ±e_j globally; in the atom ±(row j of the orientation), t, and the moment lever × t,
    // its y and z side by side.
    StorePair(g, Pair{sign, zero});
    StorePair(g + 2, z0);
    StorePair(g + 4, none);
    StorePair(g + 6, Pair{zero, sign});
    StorePair(g + 8, z0);
    StorePair(g + 10, none);
    StorePair(g + 12, Pair{zero, zero});
    StorePair(g + 14, Pair{sign, 0.0});
    StorePair(g + 16, none);
    const Pair zx = {lever.z, lever.x}, xy = {lever.x, lever.y};
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r) {
        const Pair t = s * LoadPair(e + 3 * r);
        const double tz = sign * e[3 * r + 2];
        put(6 * r, t);
        put(6 * r + 2, Pair{tz, lever.y * tz - lever.z * t[1]});
        put(6 * r + 4, zx * t - xy * Pair{tz, t[0]});
    }
    // Rotation about u: (0, u) globally, (0, mᵀu) in the atom, its y and z side by side.
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
        const Vector3 u = axesA.column(k + 1) * sign;
        double* gr = g + 18 + 6 * k;
        const int ar = 18 + 6 * k;
        StorePair(gr, none);
        StorePair(gr + 2, Pair{0.0, u.x});
        StorePair(gr + 4, Pair{u.y, u.z});
        put(ar, none);
        put(ar + 2, Pair{0.0, e[0] * u.x + e[3] * u.y + e[6] * u.z});
        put(ar + 4, LoadPair(e + 1) * u.x + LoadPair(e + 4) * u.y + LoadPair(e + 7) * u.z);
    }
}

// The bearing rows of a block (rows: its solver rows), with its solver rows where target is given.
[[gnu::always_inline]] inline void WriteBlockBearingRows(VDCBodyBlock& block, const VDCBlockSolverRows& rows, int i,
                                                         double sign, const Matrix3& axesA,
                                                         const SolverRowsTarget* target)
{
    const auto write = [&](auto solver, auto shared) __attribute__((always_inline))
    {
        WriteBearingRows<decltype(solver)::value, decltype(shared)::value>(
            block.GlobalRow(i), block.AtomRow(i), BlockAtomOrientation(block), rows.atomFrame.origin, sign, axesA,
            target ? *target : SolverRowsTarget{});
    };
    using Apart = std::false_type;
    using Shared = std::true_type;
    if (!target)
        write(std::integral_constant<SolverRows, SolverRows::None>{}, Apart{});
    else if (target->still)
        target->shared ? write(std::integral_constant<SolverRows, SolverRows::Still>{}, Shared{})
                       : write(std::integral_constant<SolverRows, SolverRows::Still>{}, Apart{});
    else if (target->shared)
        write(std::integral_constant<SolverRows, SolverRows::Moving>{}, Shared{});
    else
        write(std::integral_constant<SolverRows, SolverRows::Moving>{}, Apart{});
}

}  // namespace

namespace {

// The bits in which N doubles differ from those kept, two at a time, gathered so that they are tested once.
using Bits = long long __attribute__((vector_size(16)));

template <int N>
[[gnu::always_inline]] inline Bits BitDifferences(const double* values, const double* kept)
{
    Bits differences = {0, 0};
    const auto load = [](const double* at, bool two) {
        Bits b = {0, 0};
        std::memcpy(&b, at, two ? 16 : 8);
        return b;
    };
#pragma GCC unroll 5
    for (int k = 0; k < N; k += 2)
        differences |= load(values + k, k + 1 < N) ^ load(kept + k, k + 1 < N);
    return differences;
}

}  // namespace

// Inline: every bearing on the ground asks at each relinearisation, and its rows' places are at hand in registers.
[[gnu::always_inline]] inline bool VDCBase::StillBearingHeld(int i, const double* const (&places)[4], const Matrix3& m,
                                                             const Vector3& lever, const Matrix3& axes) const
{
    const StillBearingRows& kept = stillBearing_;
    if (!kept.held || kept.equation != i || !std::equal(places, places + 4, kept.places))
        return false;
    const double l[3] = {lever.x, lever.y, lever.z};
    const Bits d = BitDifferences<9>(m.m, kept.inputs) | BitDifferences<3>(l, kept.inputs + 9) |
                   BitDifferences<9>(axes.m, kept.inputs + 12);
    return (d[0] | d[1]) == 0;
}

void VDCBase::JacobianBearing(int i, int a, int b)
{
    // JacobianPointCoincidence and two of JacobianAxisRotation in one pass over each block: the five rows of a
    // block are consecutive, and its orientation and lever are read once for all of them.
    const Matrix3& axesA = Block(a).globalFrame().axes;
    VDCBodyBlock& blockA = Block(a);
    VDCBodyBlock& blockB = Block(b);
    VDCBlockSolverRows& rowsA = blockA.Rows();
    VDCBlockSolverRows& rowsB = blockB.Rows();
    // Within ComputeAtomJacobian the solver's rows are written with the atom rows, while they are at hand; a block
    // they cannot be written for leaves them all to ComputeAtomJacobian.
    SolverRowsTarget targetA, targetB;
    if (fuseSolverRows_) [[likely]] {
        if (SolverRowsTargetOf(blockA, rowsA, i, targetA) && SolverRowsTargetOf(blockB, rowsB, i, targetB)) {
            // A block A that stands still (a joint on the ground) writes what it wrote last time while its inputs
            // and places are the same: its rows are made of its own frame and its atom's orientation alone.
            if (!targetA.still) {
                WriteBlockBearingRows(blockA, rowsA, i, -1.0, axesA, &targetA);
            } else {
                const Matrix3& m = BlockAtomOrientation(blockA);
                const Vector3& lever = rowsA.atomFrame.origin;
                const double* const places[4] = {blockA.GlobalRow(i), blockA.AtomRow(i), targetA.rows,
                                                 targetA.inverseMass};
                if (!StillBearingHeld(i, places, m, lever, axesA)) {
                    WriteBlockBearingRows(blockA, rowsA, i, -1.0, axesA, &targetA);
                    StillBearingRows& kept = stillBearing_;
                    kept.held = true;
                    kept.equation = i;
                    std::copy_n(places, 4, kept.places);
                    std::copy_n(m.m, 9, kept.inputs);
                    kept.inputs[9] = lever.x;
                    kept.inputs[10] = lever.y;
                    kept.inputs[11] = lever.z;
                    std::copy_n(axesA.m, 9, kept.inputs + 12);
                }
            }
            WriteBlockBearingRows(blockB, rowsB, i, 1.0, axesA, &targetB);
            fusedEquations_ += 5;
            // The two rotation rows' translations are the zeros written above, on both blocks.
            if (i + 4 < 32)
                translationFreeRows_ |= 3u << (i + 3);
            return;
        }
        fuseSolverRows_ = false;
    }
    stillBearing_.held = false;
    WriteBlockBearingRows(blockA, rowsA, i, -1.0, axesA, nullptr);
    WriteBlockBearingRows(blockB, rowsB, i, 1.0, axesA, nullptr);
}

void VDCBase::VelocityErrorBearing(int i, int a, int b)
{
    const VDCBodyBlock &A = Block(a), &B = Block(b);
    const Matrix3& axesA = A.globalFrame().axes;
    const Vector3 dw = B.angularVelocity() - A.angularVelocity();
    double* out = &velocityError[static_cast<std::size_t>(i)];
    PutThree(out, B.globalVelocity() - A.globalVelocity());
    out[3] = dot(axesA.column(1), dw);
    out[4] = dot(axesA.column(2), dw);
}

void VDCBase::AccelerationTermBearing(int i, int a, int b)
{
    const VDCBodyBlock &A = Block(a), &B = Block(b);
    const Matrix3& axesA = A.globalFrame().axes;
    const Vector3 &wa = A.angularVelocity(), &wb = B.angularVelocity();
    double* term = &accelerationTerm[static_cast<std::size_t>(i)];
    double* offset = &accelerationOffset[static_cast<std::size_t>(i)];
    const double t3 = dot(cross(wa, axesA.column(1)), wb);
    const double t4 = dot(cross(wa, axesA.column(2)), wb);
    PutThree(term, {});
    PutThree(offset, {});
    term[3] = t3;
    term[4] = t4;
    offset[3] = offset[4] = 0;
}

// ---- 2. along an axis fixed in A ----

void VDCBase::JacobianAlongAxis(int i, int a, const Vector3& u, int b)
{
    const Vector3 d = Block(b).globalPoint() - Block(a).globalPoint();
    WriteRows(i, a, -u, cross(u, d));
    WriteRows(i, b, u, {});
}

void VDCBase::PositionErrorAlongAxis(int i, int a, const Vector3& u, int b)
{
    positionError[static_cast<std::size_t>(i)] = dot(u, Block(b).globalPoint() - Block(a).globalPoint());
}

void VDCBase::VelocityErrorAlongAxis(int i, int a, const Vector3& u, int b)
{
    const VDCBodyBlock &A = Block(a), &B = Block(b);
    const Vector3 d = B.globalPoint() - A.globalPoint();
    velocityError[static_cast<std::size_t>(i)] =
        dot(u, B.globalVelocity() - A.globalVelocity() - cross(A.angularVelocity(), d));
}

void VDCBase::AccelerationTermAlongAxis(int i, int a, const Vector3& u, int b)
{
    const VDCBodyBlock &A = Block(a), &B = Block(b);
    const Vector3 d = B.globalPoint() - A.globalPoint();
    const Vector3& w = A.angularVelocity();
    accelerationTerm[static_cast<std::size_t>(i)] =
        dot(cross(w, u), (B.globalVelocity() - A.globalVelocity()) * 2.0 - cross(w, d));
    accelerationOffset[static_cast<std::size_t>(i)] = 0;
}

// ---- 3. rotation about an axis fixed in A ----

void VDCBase::JacobianAxisRotation(int i, int a, const Vector3& n, int b)
{
    WriteRotationRows(i, a, -n);
    WriteRotationRows(i, b, n);
}

// The angle from A's axis k to B's axis k about n, both projected onto the plane normal to n, from its
// sine and cosine: an arc cosine loses every angle below about 1e-8 rad, which the position solve would
// then never see. Axes along n have no angle about it: 0.
//
// With the projections p = e·(n·n) − n·(n·e) the sine and cosine reduce to closed forms of the axes
// themselves (p_a × p_b lies along n): |n|·(p_a × p_b)·n / (n·n)² = |n|·(e_a × e_b)·n and
// p_a·p_b / (n·n) = (n·n)·(e_a·e_b) − (n·e_a)·(n·e_b); the projections' lengths are tested squared,
// |p|² = (n·n)·((n·n)·|e|² − (n·e)²). The signed sine gives the angle's sign.
namespace {

// atan2(sine, cosine) of the angle between two axes, without the call where a joint holds: with a positive cosine and
// a tangent t = sine/cosine of at most 1e-5 in magnitude the angle is t − t³/3 + t⁵/5 − ..., taken on the quotient q
// and its remainder t − q (exact by a fused multiply-add). The terms left out are below 1e-35 of the angle, so the
// sum is the arc tangent rounded once: atan2's own value but where the angle lies within that distance of a midpoint
// between two doubles (sixteen million random tangents below 1e-4 all gave atan2's value to the bit).
inline double HeldAngle(double sine, double cosine)
{
    // Axes that stay in one plane with the axis (a planar joint that holds) give a sine of exactly zero: its angle is
    // that zero, signed as atan2 signs it, without the division.
    if (sine == 0 && cosine > 0)
        return sine;
    if (cosine > 0 && std::fabs(sine) <= 1e-5 * cosine) {
        const double q = sine / cosine;
        const double rest = std::fma(-q, cosine, sine) / cosine;
        const double q2 = q * q;
        return q + (rest - q * q2 * (1.0 / 3.0 - q2 * 0.2));
    }
    return std::atan2(sine, cosine);
}

// The products of the two measured axes that every angle between them takes.
struct AxisPair {
    Vector3 ea, eb, cross;
    double aa, bb, ab;

    AxisPair(const Vector3& a, const Vector3& b)
        : ea(a), eb(b), cross(::cross(a, b)), aa(dot(a, a)), bb(dot(b, b)), ab(dot(a, b))
    {
    }

    // The angle about n (see PositionErrorAxisRotationAngle).
    double AngleAbout(const Vector3& n) const
    {
        const double nn = dot(n, n);
        const double na = dot(n, ea), nb = dot(n, eb);
        const double pa2 = nn * (nn * aa - na * na);
        const double pb2 = nn * (nn * bb - nb * nb);
        if (!(pa2 > 1e-16 && pb2 > 1e-16))
            return 0;
        const double sine = std::sqrt(nn) * dot(cross, n);
        const double cosine = nn * ab - na * nb;
        return HeldAngle(sine, cosine);
    }
};

}  // namespace

void VDCBase::PositionErrorAxisRotationAngle(int i, int a, const Vector3& n, int b, int k)
{
    double angle = 0;
    // The axes as placed with their blocks (as n is), not turned from the atoms' axes again.
    if (k >= 0 && k <= 2)
        angle = AxisPair(Block(a).globalFrame().axes.column(k), Block(b).globalFrame().axes.column(k)).AngleAbout(n);
    positionError[static_cast<std::size_t>(i)] = angle;
}

namespace {

// The bearing's two angles of B's attachment x axis against A's, about A's axes 1 and 2, into out[0] and out[1].
[[gnu::always_inline]] inline void WriteBearingAngles(const VDCBodyBlock& a, const VDCBodyBlock& b, double* out)
{
    const Matrix3& axesA = a.globalFrame().axes;
    const AxisPair pair(axesA.column(0), b.globalFrame().axes.column(0));
    // AxisPair::AngleAbout for A's axes 1 and 2 side by side, one in each half of a register: their x, y and
    // z are neighbours in the row-major axes. Each half takes the scalar form's operations in its order.
    using Pair = Mekvora::DoublePair;
    using Mekvora::LoadPair;
    using Mekvora::SplatPair;
    const Pair x = LoadPair(axesA.m + 1), y = LoadPair(axesA.m + 4), z = LoadPair(axesA.m + 7);
    const Pair nn = x * x + y * y + z * z;
    const Pair na = x * pair.ea.x + y * pair.ea.y + z * pair.ea.z;
    const Pair nb = x * pair.eb.x + y * pair.eb.y + z * pair.eb.z;
    const Pair pa2 = nn * (nn * pair.aa - na * na);
    const Pair pb2 = nn * (nn * pair.bb - nb * nb);
    const Pair crossN = x * pair.cross.x + y * pair.cross.y + z * pair.cross.z;
    const Pair cosine = nn * SplatPair(pair.ab) - na * nb;
    // Unrolled, so that each half is read from its register rather than through memory.
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        double angle = 0;
        if (pa2[h] > 1e-16 && pb2[h] > 1e-16)
            angle = HeldAngle(std::sqrt(nn[h]) * crossN[h], cosine[h]);
        out[h] = angle;
    }
}

}  // namespace

void VDCBase::PositionErrorBearingAngles(int i, int a, int b)
{
    WriteBearingAngles(Block(a), Block(b), &positionError[static_cast<std::size_t>(i)]);
}

void VDCBase::PositionErrorBearing(int i, int a, int b)
{
    const VDCBodyBlock &A = Block(a), &B = Block(b);
    double* out = &positionError[static_cast<std::size_t>(i)];
    PutThree(out, B.globalPoint() - A.globalPoint());
    WriteBearingAngles(A, B, out + 3);
}

void VDCBase::PositionErrorAxisRotationVector(int i, int a, const Vector3& n, int b)
{
    positionError[static_cast<std::size_t>(i)] = dot(n, RelativeRotation(a, b));
}

void VDCBase::VelocityErrorAxisRotation(int i, int a, const Vector3& n, int b)
{
    velocityError[static_cast<std::size_t>(i)] = dot(n, Block(b).angularVelocity() - Block(a).angularVelocity());
}

void VDCBase::AccelerationTermAxisRotation(int i, int a, const Vector3& n, int b)
{
    accelerationTerm[static_cast<std::size_t>(i)] =
        dot(cross(Block(a).angularVelocity(), n), Block(b).angularVelocity());
    accelerationOffset[static_cast<std::size_t>(i)] = 0;
}

// ---- 4. locked rotation ----

void VDCBase::JacobianLockedRotation(int i, int a, int b)
{
    for (int j = 0; j < 3; ++j) {
        WriteRotationRows(i + j, a, -kAxes[j]);
        WriteRotationRows(i + j, b, kAxes[j]);
    }
}

void VDCBase::PositionErrorLockedRotation(int i, int a, int b)
{
    PutThree(&positionError[static_cast<std::size_t>(i)], RelativeRotation(a, b));
}

void VDCBase::VelocityErrorLockedRotation(int i, int a, int b)
{
    PutThree(&velocityError[static_cast<std::size_t>(i)], Block(b).angularVelocity() - Block(a).angularVelocity());
}

// ---- 5. Cardan cross ----

void VDCBase::JacobianCardan(int i, int a, int b, const Vector3& n)
{
    WriteRotationRows(i, a, -n);
    WriteRotationRows(i, b, n);
}

void VDCBase::PositionErrorCardan(int i, const Vector3& eA, const Vector3& eB)
{
    positionError[static_cast<std::size_t>(i)] = -dot(eA, eB);
}

void VDCBase::VelocityErrorCardan(int i, int a, int b, const Vector3& n)
{
    velocityError[static_cast<std::size_t>(i)] = dot(n, Block(b).angularVelocity() - Block(a).angularVelocity());
}

void VDCBase::AccelerationTermCardan(int i, int a, const Vector3& eA, int b, const Vector3& eB)
{
    const Vector3 &wa = Block(a).angularVelocity(), &wb = Block(b).angularVelocity();
    accelerationTerm[static_cast<std::size_t>(i)] =
        2 * dot(wa, eB) * dot(wb, eA) - dot(wa, eA) * dot(wa, eB) - dot(wb, eB) * dot(wb, eA);
    accelerationOffset[static_cast<std::size_t>(i)] = 0;
}

// ---- 6. bisector rotation ----

void VDCBase::JacobianBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB)
{
    const Vector3 c = zA + zB;
    WriteRotationRows(i, a, -c);
    WriteRotationRows(i, b, c);
}

void VDCBase::PositionErrorBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB)
{
    positionError[static_cast<std::size_t>(i)] = dot(zA + zB, RelativeRotation(a, b));
}

void VDCBase::VelocityErrorBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB)
{
    velocityError[static_cast<std::size_t>(i)] = dot(zA + zB, Block(b).angularVelocity() - Block(a).angularVelocity());
}

void VDCBase::AccelerationTermBisectorRotation(int i, int a, const Vector3& zA, int b, const Vector3& zB)
{
    accelerationTerm[static_cast<std::size_t>(i)] =
        dot(zA + zB, cross(Block(b).angularVelocity(), Block(a).angularVelocity()));
    accelerationOffset[static_cast<std::size_t>(i)] = 0;
}
