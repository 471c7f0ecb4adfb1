/*
 * Keeps a mass, centre and inertia in one of two forms and applies them as a 6x6 matrix or through
 * its inverse. The general form stores inertia about the record's origin, while inverting,
 * rotating and checking go through the inertia about the centre, with ShiftInertia converting both
 * ways. The inverse is cached: the setters, Copy and Add clear it, and ComputeInverse must run
 * before Solve is used again. CopyMass leaves the cache untouched.
 */
#include "solver/atoms/SpatialInertia.h"

#include <cmath>

#include "solver/linalg/BlockSparseMatrix.h"

namespace {

// I = J + m(|c|² E − c cᵀ) and its reverse (sign −1).
SymMatrix3 ShiftInertia(const SymMatrix3& j, double m, const Vector3& c, double sign)
{
    // For m = 2 and c = (0, 0, 3) with sign 1, xx and yy each gain 18 and zz is unchanged; sign −1
    // takes the same amounts off again.
    SymMatrix3 out = j;
    const double k = sign * m;
    out.xx += k * (c.y * c.y + c.z * c.z);
    out.yy += k * (c.x * c.x + c.z * c.z);
    out.zz += k * (c.x * c.x + c.y * c.y);
    out.xy -= k * c.x * c.y;
    out.xz -= k * c.x * c.z;
    out.yz -= k * c.y * c.z;
    return out;
}

Vector3 Apply(const SymMatrix3& s, const Vector3& v)
{
    return {s.xx * v.x + s.xy * v.y + s.xz * v.z, s.xy * v.x + s.yy * v.y + s.yz * v.z,
            s.xz * v.x + s.yz * v.y + s.zz * v.z};
}

// aᵀ·v term for term as a.transposed() * v, without making the transpose (on every evaluation's path).
inline Vector3 ApplyTransposed(const Matrix3& a, const Vector3& v)
{
    return {a.m[0] * v.x + a.m[3] * v.y + a.m[6] * v.z, a.m[1] * v.x + a.m[4] * v.y + a.m[7] * v.z,
            a.m[2] * v.x + a.m[5] * v.y + a.m[8] * v.z};
}

}  // namespace

void SpatialInertia::Clear()
{
    mass_ = 0;
    moments_ = {};
    centre_ = {};
    inertia_ = {};
    ClearInverse();
}

// Solve does not look at inverseValid_, so between a clear and the next ComputeInverse it returns
// zero accelerations.
void SpatialInertia::ClearInverse()
{
    inverseValid_ = 0;
    inverseMass_ = 0;
    inverseMoments_ = {};
    translationalInverse_ = {};
    inverseCentralInertia_ = {};
    couplingInverse_ = {};
}

void SpatialInertia::SetDiagonal(double mass, double jx, double jy, double jz)
{
    mass_ = mass;
    moments_ = {jx, jy, jz};
    ClearInverse();
}

// kind_ is not touched here: the caller sets General as well, otherwise the record is still read
// through moments_.
void SpatialInertia::SetGeneral(double mass, const Vector3& centre, const SymMatrix3& inertiaAboutOrigin)
{
    mass_ = mass;
    centre_ = centre;
    inertia_ = inertiaAboutOrigin;
    ClearInverse();
}

void SpatialInertia::FromMassInertia(const MassInertia& mi)
{
    kind_ = General;
    const Vector3 c{mi.cx, mi.cy, mi.cz};
    SetGeneral(mi.mass, c, ShiftInertia(SymMatrix3{mi.Ixx, mi.Iyy, mi.Izz, mi.Ixy, mi.Ixz, mi.Iyz}, mi.mass, c, 1));
}

void SpatialInertia::Copy(const SpatialInertia& other)
{
    CopyMass(other);
    ClearInverse();
}

// Copies just the fields the source's kind uses; those of the other form keep their old values in
// this record.
void SpatialInertia::CopyMass(const SpatialInertia& other)
{
    kind_ = other.kind_;
    mass_ = other.mass_;
    if (kind_ == General) {
        centre_ = other.centre_;
        inertia_ = other.inertia_;
    } else {
        moments_ = other.moments_;
    }
}

void SpatialInertia::Add(const SpatialInertia& other)
{
    const double m1 = mass_, m2 = other.mass_, m = m1 + m2;
    // With a total mass within 1e-8 of zero the division is skipped, and centre_ then holds the
    // mass-weighted sum instead of a centre.
    const bool divide = m > 1e-8 || m < -1e-8;
    if (kind_ == Diagonal && other.kind_ == Diagonal) {
        moments_ += other.moments_;
    } else if (kind_ == Diagonal) {
        // A diagonal record has its centre at the origin, so it adds mass but no offset: mass 1
        // here plus mass 3 centred at x = 4 gives 4 · 3/4 = 3. Its moments already refer to the
        // origin and add directly to the diagonal.
        kind_ = General;
        centre_ = divide ? other.centre_ * (m2 / m) : other.centre_ * m2;
        inertia_ = other.inertia_;
        inertia_.xx += moments_.x;
        inertia_.yy += moments_.y;
        inertia_.zz += moments_.z;
        moments_ = {};
    } else if (other.kind_ == Diagonal) {
        centre_ = divide ? centre_ * (m1 / m) : centre_ * m1;
        inertia_.xx += other.moments_.x;
        inertia_.yy += other.moments_.y;
        inertia_.zz += other.moments_.z;
    } else {
        const Vector3 weighted = centre_ * m1 + other.centre_ * m2;
        centre_ = divide ? weighted * (1.0 / m) : weighted;
        inertia_.xx += other.inertia_.xx;
        inertia_.yy += other.inertia_.yy;
        inertia_.zz += other.inertia_.zz;
        inertia_.xy += other.inertia_.xy;
        inertia_.xz += other.inertia_.xz;
        inertia_.yz += other.inertia_.yz;
    }
    mass_ = m;
    ClearInverse();
}

// Requires a nonzero mass and, in the diagonal form, nonzero moments, since it divides by each of
// them.
void SpatialInertia::ComputeInverse()
{
    inverseValid_ = 0;
    inverseMass_ = 1 / mass_;
    if (kind_ == Diagonal) {
        inverseMoments_ = {1 / moments_.x, 1 / moments_.y, 1 / moments_.z};
    } else {
        const SymMatrix3 j = InertiaAboutCentre();
        // A singular central inertia leaves the cached block as it was (zero after a clear).
        j.inverse(inverseCentralInertia_);
        // The coupling block is c̃ J⁻¹, built column by column as c × (column k of J⁻¹). Its
        // transpose serves as the other off-diagonal block in SolveGeneral, so it is stored once.
        const Matrix3 ji = inverseCentralInertia_.toMatrix();
        for (int k = 0; k < 3; ++k)
            couplingInverse_.setColumn(k, cross(centre_, ji.column(k)));
        // T = (1/m) E − c̃ J⁻¹ c̃, symmetric.
        Matrix3 t;
        // Column k is −c × (J⁻¹ (c × e_k)). With m = 2, c = (0, 0, 3) and J = E, the x column
        // gives 9, so T.xx becomes 9 + 0.5 = 9.5, while T.zz stays 0.5.
        for (int k = 0; k < 3; ++k) {
            Vector3 e;
            e.element(static_cast<std::uint8_t>(k)) = 1;
            const Vector3 col = -cross(centre_, ji * cross(centre_, e));
            t.setColumn(k, col);
        }
        // Averaging the mirrored off-diagonal terms removes the rounding difference between them.
        translationalInverse_ = {t.m[0] + inverseMass_,   t.m[4] + inverseMass_,   t.m[8] + inverseMass_,
                                 0.5 * (t.m[1] + t.m[3]), 0.5 * (t.m[2] + t.m[6]), 0.5 * (t.m[5] + t.m[7])};
    }
    inverseValid_ = 1;
}

SymMatrix3 SpatialInertia::InertiaAboutCentre() const
{
    if (kind_ == Diagonal)
        return {moments_.x, moments_.y, moments_.z, 0, 0, 0};
    return ShiftInertia(inertia_, mass_, centre_, -1);
}

Vector3 SpatialInertia::Centre() const { return kind_ == Diagonal ? Vector3{} : centre_; }

// Rotates about the centre first and shifts to the new origin last, because the shift formula
// holds only from the centre. The result is general even for a diagonal source, and its inverse is
// not computed.
SpatialInertia SpatialInertia::ExpressInFrame(const CoordinateFrame& frame) const
{
    SpatialInertia out;
    out.kind_ = General;
    const Vector3 c = frame.axes * Centre() + frame.origin;
    SymMatrix3 j;
    RotateSymmetricTensor(InertiaAboutCentre(), frame.axes, j);
    out.SetGeneral(mass_, c, ShiftInertia(j, mass_, c, 1));
    return out;
}

SpatialInertia SpatialInertia::RotateAxes(const Matrix3& axes) const
{
    CoordinateFrame f;
    f.axes = axes;
    return ExpressInFrame(f);
}

void SpatialInertia::Multiply(const Vector3& a, const Vector3& alpha, Vector3& force, Vector3& moment) const
{
    if (kind_ == Diagonal) {
        force = a * mass_;
        moment = {moments_.x * alpha.x, moments_.y * alpha.y, moments_.z * alpha.z};
        return;
    }
    // force is written before a is read again, so in the general form the two must not be the same
    // vector.
    force = (a + cross(alpha, centre_)) * mass_;
    moment = cross(centre_, a) * mass_ + Apply(inertia_, alpha);
}

void SpatialInertia::SolveGeneral(const Vector3& force, const Vector3& moment, Vector3& a, Vector3& alpha) const
{
    // Both results are formed before either output is written, so a and alpha may be the same
    // vectors as force and moment.
    const Vector3 la = Apply(translationalInverse_, force) + couplingInverse_ * moment;
    const Vector3 lalpha = ApplyTransposed(couplingInverse_, force) + Apply(inverseCentralInertia_, moment);
    a = la;
    alpha = lalpha;
}

void SpatialInertia::GyroscopicWrench(const Vector3& omega, Vector3& force, Vector3& moment) const
{
    if (kind_ == Diagonal) {
        force = {};
        moment = cross(Vector3{moments_.x * omega.x, moments_.y * omega.y, moments_.z * omega.z}, omega);
        return;
    }
    // This is −m ω × (ω × c): m = 2, ω = (0, 0, 3) and c = (1, 0, 0) give (18, 0, 0), pointing
    // outward. The moment is likewise −ω × (I ω).
    force = (omega * dot(omega, centre_) - centre_ * dot(omega, omega)) * (-mass_);
    moment = cross(Apply(inertia_, omega), omega);
}

int SpatialInertia::CheckMinimum(double limit) const
{
    if (mass_ < limit)
        return 1;
    const SymMatrix3 j = InertiaAboutCentre();
    if (j.xx < limit || j.yy < limit || j.zz < limit)
        return 2;
    return 0;
}

// Compares masses and one trace-like sum and returns the larger change; masses 3 and 1 give 2 ·
// 2/4 = 1. Turning a general record's axes alone changes neither measure beyond rounding.
double SpatialInertia::RelativeChange(const SpatialInertia& a, const SpatialInertia& b)
{
    auto trace = [](const SpatialInertia& s) {
        if (s.kind_ == Diagonal)
            return s.moments_.x + s.moments_.y + s.moments_.z;
        return s.mass_ * dot(s.centre_, s.centre_) + s.inertia_.xx + s.inertia_.yy + s.inertia_.zz;
    };
    // Two equal records compare as unchanged even when both are empty.
    auto relative = [](double x, double y) { return x == y ? 0.0 : 2 * std::fabs(x - y) / (x + y); };
    const double dm = relative(a.mass_, b.mass_);
    const double dt = relative(trace(a), trace(b));
    return dm > dt ? dm : dt;
}

void SpatialInertia::WriteBlock(int block, BlockSparseMatrix& matrix) const { WriteBlock(matrix.BlockValues(block)); }

void SpatialInertia::WriteBlock(double* v) const
{
    for (int k = 0; k < 36; ++k)
        v[k] = 0;
    const double m = mass_;
    if (kind_ == Diagonal) {
        // Diagonal entry k of a row-major 6x6 block lies at 7k; the rest stay at the zeros written
        // above.
        v[0] = v[7] = v[14] = m;
        v[21] = moments_.x;
        v[28] = moments_.y;
        v[35] = moments_.z;
        return;
    }
    const Vector3& c = centre_;
    // The off-diagonal blocks are −m c̃ above and m c̃ below, matching the cross products in
    // Multiply; a sign changed in one must change in the other.
    const double rows[6][6] = {{m, 0, 0, 0, m * c.z, -m * c.y},
                               {0, m, 0, -m * c.z, 0, m * c.x},
                               {0, 0, m, m * c.y, -m * c.x, 0},
                               {0, -m * c.z, m * c.y, inertia_.xx, inertia_.xy, inertia_.xz},
                               {m * c.z, 0, -m * c.x, inertia_.xy, inertia_.yy, inertia_.yz},
                               {-m * c.y, m * c.x, 0, inertia_.xz, inertia_.yz, inertia_.zz}};
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col)
            v[6 * r + col] = rows[r][col];
}
