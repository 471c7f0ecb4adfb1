#include "mechanics/joints/GearedJointEquations.h"

#include <cmath>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

void TrackedGearAngles::Reset()
{
    for (int i = 0; i < 3; ++i) {
        previous[i] = 0;
        current[i] = 0;
    }
    engaged = 0;
}

void TrackedGearAngles::Commit()
{
    for (int i = 0; i < 3; ++i)
        previous[i] = current[i];
}

namespace {

// Axis k of block b's attachment frame in global axes.
Vector3 AxisOf(const VDCBase& o, int b, int k) { return o.Block(b).globalFrame().axes.column(k); }

void PutRow(double* row, const Vector3& t, const Vector3& r)
{
    row[0] = t.x;
    row[1] = t.y;
    row[2] = t.z;
    row[3] = r.x;
    row[4] = r.y;
    row[5] = r.z;
}

// Rows of equations first .. last of a block that takes no part in them.
void ClearRows(VDCBase& o, int first, int last, int block)
{
    for (int i = first; i <= last; ++i) {
        PutRow(o.Block(block).GlobalRow(i), {}, {});
        PutRow(o.Block(block).AtomRow(i), {}, {});
    }
}

bool Usable(const JointEquationParameters& p) { return p.ratio != 0 && std::isfinite(p.ratio) && p.angles; }

// ---- following the shaft angles ----

void ReportJump(const VDCBase& o)
{
    std::string name;
    o.ObjectName(name);
    logErrorArg(18, 47, name);
}

// Moves each tracked angle i on from its committed value by the turn it made since, measured by
// raw[i] in (-π, π]. A turn beyond kLargestGearTurn cannot be told from its neighbour a full turn
// away: (18,47), false, and the current angles stay as they were.
bool Follow(const VDCBase& o, TrackedGearAngles& s, const double* raw, int count)
{
    double next[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const double d = angleDifference(s.previous[i], raw[i]);
        if (std::fabs(d) - 1e-8 > kLargestGearTurn) {
            ReportJump(o);
            return false;
        }
        next[i] = s.previous[i] + d;
    }
    for (int i = 0; i < count; ++i)
        s.current[i] = next[i];
    return true;
}

// The turn of block `shaft`'s frame against block `housing`'s about the housing's x axis: the x
// component, in the housing frame's axes, of the rotation vector of M_hᵀ M_s.
double TurnAboutX(const VDCBase& o, int housing, int shaft)
{
    Matrix3 rel;
    Matrix3::Multiply(o.Block(housing).globalFrame().axes.transposed(), o.Block(shaft).globalFrame().axes, rel);
    Vector3 phi;
    matrixToRotationVector(rel, phi);
    return phi.x;
}

// ---- a shaft's revolute bearing in the housing: P_s = P_h, no turn about y_h nor z_h (rows i .. i+4) ----

void BearingJacobian(VDCBase& o, int i, int housing, int shaft)
{
    o.JacobianPointCoincidence(i, housing, shaft);
    o.JacobianAxisRotation(i + 3, housing, AxisOf(o, housing, 1), shaft);
    o.JacobianAxisRotation(i + 4, housing, AxisOf(o, housing, 2), shaft);
}

void BearingPosition(VDCBase& o, int i, int housing, int shaft)
{
    o.PositionErrorPointCoincidence(i, housing, shaft);
    o.PositionErrorBearingAngles(i + 3, housing, shaft);
}

void BearingVelocity(VDCBase& o, int i, int housing, int shaft)
{
    o.VelocityErrorPointCoincidence(i, housing, shaft);
    o.VelocityErrorAxisRotation(i + 3, housing, AxisOf(o, housing, 1), shaft);
    o.VelocityErrorAxisRotation(i + 4, housing, AxisOf(o, housing, 2), shaft);
}

void BearingAcceleration(VDCBase& o, int i, int housing, int shaft)
{
    o.AccelerationTermPointCoincidence(i);
    o.AccelerationTermAxisRotation(i + 3, housing, AxisOf(o, housing, 1), shaft);
    o.AccelerationTermAxisRotation(i + 4, housing, AxisOf(o, housing, 2), shaft);
}

// The spin of block `shaft` against block `housing` about the housing's x axis, and its rate with
// constant angular velocities: the axis turns with the housing.
double SpinRate(const VDCBase& o, int housing, int shaft)
{
    return dot(AxisOf(o, housing, 0), o.Block(shaft).angularVelocity() - o.Block(housing).angularVelocity());
}

double SpinAcceleration(const VDCBase& o, int housing, int shaft)
{
    const Vector3& wh = o.Block(housing).angularVelocity();
    return dot(cross(wh, AxisOf(o, housing, 0)), o.Block(shaft).angularVelocity() - wh);
}

// Whether the coupling's angular rows, alongInput[k] x_in + alongOutput[k] x_out on block k (x_in block 0's axis,
// x_out block `housingOut`'s, both of the housing), sum to zero over the blocks of every atom; blocks on a flexible
// atom are taken one by one, as their rows are not merged.
bool CouplingVanishes(const VDCBase& o, const double* alongInput, const double* alongOutput, int housingOut,
                      double scale)
{
    const int n = o.BodyCount();
    // Both frames are in the housing's own axes.
    const double c = dot(o.Block(0).frameInPart.axes.column(0), o.Block(housingOut).frameInPart.axes.column(0));
    const double tolerance = 1e-12 * scale;
    for (int k = 0; k < n; ++k) {
        const Atom* atom = o.BlockAtom(k);
        const bool alone = atom && atom->kind == Atom::Flexible;
        bool listed = false;
        for (int j = 0; j < k && !alone; ++j)
            listed = listed || o.BlockAtom(j) == atom;
        if (listed)
            continue;
        double in = 0, out = 0;
        for (int j = k; j < n; ++j)
            if (j == k || (!alone && o.BlockAtom(j) == atom)) {
                in += alongInput[j];
                out += alongOutput[j];
            }
        if (in * in + out * out + 2 * in * out * c > tolerance * tolerance)
            return false;
    }
    return true;
}

}  // namespace

bool ReductionCouplingVanishes(const VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p) || o.BodyCount() != 4)
        return false;
    const double k = 1 / p.ratio;
    const double alongInput[4] = {-k, k, 0, 0}, alongOutput[4] = {0, 0, -1, 1};
    return CouplingVanishes(o, alongInput, alongOutput, 3, 1 + std::fabs(k));
}

bool DifferentialCouplingVanishes(const VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p) || o.BodyCount() != 5)
        return false;
    const double k = 1 / p.ratio, a = p.angles->weightFirst, b = p.angles->weightSecond;
    const double alongInput[5] = {-k, k, 0, 0, 0}, alongOutput[5] = {0, 0, -a, -b, a + b};
    return CouplingVanishes(o, alongInput, alongOutput, 4, 1 + std::fabs(k));
}

void FollowFreely(TrackedGearAngles& s, const double* raw, int count)
{
    for (int i = 0; i < count; ++i)
        s.current[i] = s.previous[i] + angleDifference(s.previous[i], raw[i]);
}

double ReductionCoupling(const TrackedGearAngles& s, double ratio) { return s.current[0] / ratio - s.current[1]; }

double DifferentialCoupling(const TrackedGearAngles& s, double ratio)
{
    return s.current[0] / ratio - s.weightFirst * s.current[1] - s.weightSecond * s.current[2];
}

int ReductionTurns(const VDCBase& o, double* raw)
{
    raw[0] = TurnAboutX(o, 0, 1);
    raw[1] = TurnAboutX(o, 3, 2);
    return 2;
}

int DifferentialTurns(const VDCBase& o, double* raw)
{
    raw[0] = TurnAboutX(o, 0, 1);
    raw[1] = TurnAboutX(o, 4, 2);
    raw[2] = TurnAboutX(o, 4, 3);
    return 3;
}

// ---- reduction ----

bool ReductionJacobian(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    const Vector3 x0 = AxisOf(o, 0, 0), x3 = AxisOf(o, 3, 0);
    PutRow(o.Block(0).GlobalRow(0), {}, x0 * (-1 / p.ratio));
    PutRow(o.Block(1).GlobalRow(0), {}, x0 * (1 / p.ratio));
    PutRow(o.Block(2).GlobalRow(0), {}, -x3);
    PutRow(o.Block(3).GlobalRow(0), {}, x3);
    o.LocalizeJacobianColumn(0, 0, 1);
    o.LocalizeJacobianColumn(0, 2, 3);
    BearingJacobian(o, 1, 0, 1);
    BearingJacobian(o, 6, 3, 2);
    ClearRows(o, 1, 5, 2);
    ClearRows(o, 1, 5, 3);
    ClearRows(o, 6, 10, 0);
    ClearRows(o, 6, 10, 1);
    return true;
}

bool ReductionPosition(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    double raw[3];
    if (!Follow(o, *p.angles, raw, ReductionTurns(o, raw)))
        return false;
    o.positionError[0] = ReductionCoupling(*p.angles, p.ratio) - p.angles->engaged;
    BearingPosition(o, 1, 0, 1);
    BearingPosition(o, 6, 3, 2);
    return true;
}

bool ReductionVelocity(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    o.velocityError[0] = SpinRate(o, 0, 1) / p.ratio - SpinRate(o, 3, 2);
    BearingVelocity(o, 1, 0, 1);
    BearingVelocity(o, 6, 3, 2);
    return true;
}

bool ReductionAcceleration(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    o.accelerationTerm[0] = SpinAcceleration(o, 0, 1) / p.ratio - SpinAcceleration(o, 3, 2);
    o.accelerationOffset[0] = 0;
    BearingAcceleration(o, 1, 0, 1);
    BearingAcceleration(o, 6, 3, 2);
    return true;
}

// ---- differential ----

bool DifferentialJacobian(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    const double a = p.angles->weightFirst, b = p.angles->weightSecond;
    const Vector3 x0 = AxisOf(o, 0, 0), x4 = AxisOf(o, 4, 0);
    PutRow(o.Block(0).GlobalRow(0), {}, x0 * (-1 / p.ratio));
    PutRow(o.Block(1).GlobalRow(0), {}, x0 * (1 / p.ratio));
    PutRow(o.Block(2).GlobalRow(0), {}, x4 * -a);
    PutRow(o.Block(3).GlobalRow(0), {}, x4 * -b);
    PutRow(o.Block(4).GlobalRow(0), {}, x4 * (a + b));
    o.LocalizeJacobianColumn(0, 0, 1);
    o.LocalizeJacobianColumn(0, 2, 3);
    o.LocalizeJacobianColumn(0, 4, 4);
    BearingJacobian(o, 1, 0, 1);
    BearingJacobian(o, 6, 4, 2);
    BearingJacobian(o, 11, 4, 3);
    for (int block : {2, 3, 4})
        ClearRows(o, 1, 5, block);
    for (int block : {0, 1, 3})
        ClearRows(o, 6, 10, block);
    for (int block : {0, 1, 2})
        ClearRows(o, 11, 15, block);
    return true;
}

bool DifferentialPosition(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    TrackedGearAngles& s = *p.angles;
    double raw[3];
    if (!Follow(o, s, raw, DifferentialTurns(o, raw)))
        return false;
    o.positionError[0] = DifferentialCoupling(s, p.ratio) - s.engaged;
    BearingPosition(o, 1, 0, 1);
    BearingPosition(o, 6, 4, 2);
    BearingPosition(o, 11, 4, 3);
    return true;
}

bool DifferentialVelocity(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    const TrackedGearAngles& s = *p.angles;
    o.velocityError[0] =
        SpinRate(o, 0, 1) / p.ratio - s.weightFirst * SpinRate(o, 4, 2) - s.weightSecond * SpinRate(o, 4, 3);
    BearingVelocity(o, 1, 0, 1);
    BearingVelocity(o, 6, 4, 2);
    BearingVelocity(o, 11, 4, 3);
    return true;
}

bool DifferentialAcceleration(VDCBase& o, const JointEquationParameters& p)
{
    if (!Usable(p))
        return false;
    const TrackedGearAngles& s = *p.angles;
    o.accelerationTerm[0] = SpinAcceleration(o, 0, 1) / p.ratio - s.weightFirst * SpinAcceleration(o, 4, 2) -
                            s.weightSecond * SpinAcceleration(o, 4, 3);
    o.accelerationOffset[0] = 0;
    BearingAcceleration(o, 1, 0, 1);
    BearingAcceleration(o, 6, 4, 2);
    BearingAcceleration(o, 11, 4, 3);
    return true;
}

// ---- wheel gear ----
//
// The carrier frame C has y along the line of centres d̂ = (P_B - P_A) / l, x along the selected
// shaft's axis q made perpendicular to d̂ (q = s x + c y with c = q · d̂) and z = x × y. A shaft's angle
// is its turn against its fixation frame carried along by C; at a pose where each shaft is only turned
// about its own axis against the carrier, the angle's differential is x_k · (δθ_k - δθ_C), so the rate
// of the residual θ1 / r - θ2 is ω_A · x_A / r - ω_B · x_B - Ω_C · v with v = x_A / r - x_B and the
// carrier's angular velocity
//   Ω_C = d̂ × Δv / l + (ω_q · (d̂ - (c / s) x) + (c / (s l)) z · Δv) d̂,
// Δv = v_B - v_A the points' relative velocity and ω_q the selected shaft's angular velocity. Hence
// Ω_C · v = Δv · w + ω_q · Z with w = v × d̂ / l + (v · d̂) c / (s l) z and Z = (v · d̂)(d̂ - (c / s) x).
// The acceleration term is the rate of -(Δv · w + ω_q · Z) at constant Δv and ω (the ω_A · x_A terms
// have none): every quantity below carries its time derivative along (d, q, x_A, x_B turning with
// their bodies) so the rates are exact.

namespace {

// A value with its time derivative.
struct Rated {
    double v = 0, d = 0;
};
struct Rated3 {
    Vector3 v, d;
};

Rated operator*(Rated a, Rated b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
Rated Inverse(Rated a) { return {1 / a.v, -a.d / (a.v * a.v)}; }
Rated Dot(const Rated3& a, const Rated3& b) { return {dot(a.v, b.v), dot(a.d, b.v) + dot(a.v, b.d)}; }
Rated3 Cross(const Rated3& a, const Rated3& b) { return {cross(a.v, b.v), cross(a.d, b.v) + cross(a.v, b.d)}; }
Rated3 operator*(const Rated3& a, Rated s) { return {a.v * s.v, a.d * s.v + a.v * s.d}; }
Rated3 operator*(const Rated3& a, double s) { return {a.v * s, a.d * s}; }
Rated3 operator+(const Rated3& a, const Rated3& b) { return {a.v + b.v, a.d + b.d}; }
Rated3 operator-(const Rated3& a, const Rated3& b) { return {a.v - b.v, a.d - b.d}; }
Rated Length(const Rated3& a)
{
    const double l = length(a.v);
    return {l, l > 0 ? dot(a.v, a.d) / l : 0};
}

struct WheelGeometry {
    Rated3 dh, xC, zC, w, Z;
    Vector3 relativeVelocity, selectedOmega;
};

// The carrier and the coupling's directions from the blocks' current state; false when the points
// coincide or the selected axis lies along the line of centres.
bool Geometry(const VDCBase& o, double ratio, int selected, WheelGeometry& g)
{
    const VDCBodyBlock &A = o.Block(0), &B = o.Block(1);
    const Rated3 d{B.globalPoint() - A.globalPoint(), B.globalVelocity() - A.globalVelocity()};
    const Vector3 xa = AxisOf(o, 0, 0), xb = AxisOf(o, 1, 0);
    const Rated3 xA{xa, cross(A.angularVelocity(), xa)}, xB{xb, cross(B.angularVelocity(), xb)};
    const Rated3& q = selected == 0 ? xA : xB;
    const Rated l = Length(d);
    if (!(l.v > 1e-12))
        return false;
    const Rated il = Inverse(l);
    const Rated3 dh = d * il;
    const Rated c = Dot(q, dh);
    const Rated3 perpendicular = q - dh * c;
    const Rated s = Length(perpendicular);
    if (!(s.v > 1e-8))
        return false;
    const Rated is = Inverse(s);
    g.dh = dh;
    g.xC = perpendicular * is;
    g.zC = Cross(g.xC, dh);
    const Rated3 v = xA * (1 / ratio) - xB;
    const Rated vd = Dot(v, dh);
    g.w = Cross(v, dh) * il + g.zC * (vd * c * is * il);
    g.Z = (dh - g.xC * (c * is)) * vd;
    g.relativeVelocity = d.d;
    g.selectedOmega = selected == 0 ? A.angularVelocity() : B.angularVelocity();
    return true;
}

Matrix3 Carrier(const Vector3& xC, const Vector3& dh, const Vector3& zC)
{
    Matrix3 c;
    c.setColumn(0, xC);
    c.setColumn(1, dh);
    c.setColumn(2, zC);
    return c;
}

// Shaft k's turn about its axis against its fixation frame carried by C.
double CarriedTurn(const VDCBase& o, const Matrix3& carrier, const Matrix3& reference, int k)
{
    Matrix3 carried, rel;
    Matrix3::Multiply(carrier, reference, carried);
    Matrix3::Multiply(carried.transposed(), o.Block(k).globalFrame().axes, rel);
    Vector3 phi;
    matrixToRotationVector(rel, phi);
    return dot(AxisOf(o, k, 0), carried * phi);
}

}  // namespace

WheelGearAxes CheckWheelGearAxes(const Vector3& pointA, const Vector3& axisA, const Vector3& pointB,
                                 const Vector3& axisB)
{
    const Vector3 d = pointB - pointA;
    const double l = length(d);
    if (!(l > geomZeroTolerance()))
        return WheelGearAxes::CoincidentPoints;
    const double la = length(axisA), lb = length(axisB);
    if (!(la > 0) || !(lb > 0))
        return WheelGearAxes::AlongLineOfCentres;
    constexpr double kCos45 = 0.7071067811865476;
    const double ca = std::fabs(dot(axisA, d)) / (la * l), cb = std::fabs(dot(axisB, d)) / (lb * l);
    if (kCos45 < ca - 1e-8 && kCos45 < cb - 1e-8)
        return WheelGearAxes::AlongLineOfCentres;
    return WheelGearAxes::Usable;
}

bool FixWheelGearCarrier(const VDCBase& o, TrackedGearAngles& s)
{
    const Vector3 d = o.Block(1).globalPoint() - o.Block(0).globalPoint();
    const Vector3 xa = AxisOf(o, 0, 0), xb = AxisOf(o, 1, 0);
    const int selected = std::fabs(dot(d, xb)) < std::fabs(dot(d, xa)) ? 1 : 0;
    WheelGeometry g;
    // The directions do not depend on the ratio; 1 stands in for it.
    if (!Geometry(o, 1, selected, g))
        return false;
    const Matrix3 carrierT = Carrier(g.xC.v, g.dh.v, g.zC.v).transposed();
    s.Reset();
    s.selectedShaft = selected;
    Matrix3::Multiply(carrierT, o.Block(0).globalFrame().axes, s.reference[0]);
    Matrix3::Multiply(carrierT, o.Block(1).globalFrame().axes, s.reference[1]);
    return true;
}

bool WheelGearJacobian(VDCBase& o, const JointEquationParameters& p)
{
    WheelGeometry g;
    if (!Usable(p) || !Geometry(o, p.ratio, p.angles->selectedShaft, g))
        return false;
    const bool first = p.angles->selectedShaft == 0;
    const Vector3 ra = AxisOf(o, 0, 0) * (1 / p.ratio) - (first ? g.Z.v : Vector3{});
    const Vector3 rb = -AxisOf(o, 1, 0) - (first ? Vector3{} : g.Z.v);
    PutRow(o.Block(0).GlobalRow(0), g.w.v, ra);
    PutRow(o.Block(1).GlobalRow(0), -g.w.v, rb);
    o.LocalizeJacobianColumn(0, 0, 1);
    return true;
}

int WheelGearTurns(const VDCBase& o, const JointEquationParameters& p, double* raw)
{
    WheelGeometry g;
    if (!Usable(p) || !Geometry(o, p.ratio, p.angles->selectedShaft, g))
        return 0;
    const Matrix3 carrier = Carrier(g.xC.v, g.dh.v, g.zC.v);
    raw[0] = CarriedTurn(o, carrier, p.angles->reference[0], 0);
    raw[1] = CarriedTurn(o, carrier, p.angles->reference[1], 1);
    return 2;
}

bool WheelGearPosition(VDCBase& o, const JointEquationParameters& p)
{
    double raw[3];
    const int count = WheelGearTurns(o, p, raw);
    if (count == 0)
        return false;
    TrackedGearAngles& s = *p.angles;
    if (!Follow(o, s, raw, count))
        return false;
    o.positionError[0] = ReductionCoupling(s, p.ratio) - s.engaged;
    return true;
}

bool WheelGearVelocity(VDCBase& o, const JointEquationParameters& p)
{
    WheelGeometry g;
    if (!Usable(p) || !Geometry(o, p.ratio, p.angles->selectedShaft, g))
        return false;
    o.velocityError[0] = dot(o.Block(0).angularVelocity(), AxisOf(o, 0, 0)) / p.ratio -
                         dot(o.Block(1).angularVelocity(), AxisOf(o, 1, 0)) - dot(g.relativeVelocity, g.w.v) -
                         dot(g.selectedOmega, g.Z.v);
    return true;
}

bool WheelGearAcceleration(VDCBase& o, const JointEquationParameters& p)
{
    WheelGeometry g;
    if (!Usable(p) || !Geometry(o, p.ratio, p.angles->selectedShaft, g))
        return false;
    o.accelerationTerm[0] = -(dot(g.relativeVelocity, g.w.d) + dot(g.selectedOmega, g.Z.d));
    o.accelerationOffset[0] = 0;
    return true;
}
