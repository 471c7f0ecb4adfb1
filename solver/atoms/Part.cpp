#include "solver/atoms/Part.h"

#include "base/SymMatrix3.h"
#include "solver/atoms/Atom.h"
#include "solver/equations/VDCBase.h"

namespace {

// h := CoordinateFrame::Compose(f, g) with the same sums in the same order (Matrix3::Multiply's), kept
// here so that the parts and blocks a pose places take no call each.
[[gnu::always_inline]] inline void ComposeInto(const CoordinateFrame& f, const CoordinateFrame& g, CoordinateFrame& h)
{
    const double* a = f.axes.m;
    const double* b = g.axes.m;
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7], a8 = a[8];
    const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4], b5 = b[5], b6 = b[6], b7 = b[7], b8 = b[8];
    const Vector3 o = g.origin;
    const Vector3 origin{a0 * o.x + a1 * o.y + a2 * o.z + f.origin.x, a3 * o.x + a4 * o.y + a5 * o.z + f.origin.y,
                         a6 * o.x + a7 * o.y + a8 * o.z + f.origin.z};
    double* r = h.axes.m;
    r[0] = a0 * b0 + a1 * b3 + a2 * b6;
    r[1] = a0 * b1 + a1 * b4 + a2 * b7;
    r[2] = a0 * b2 + a1 * b5 + a2 * b8;
    r[3] = a3 * b0 + a4 * b3 + a5 * b6;
    r[4] = a3 * b1 + a4 * b4 + a5 * b7;
    r[5] = a3 * b2 + a4 * b5 + a5 * b8;
    r[6] = a6 * b0 + a7 * b3 + a8 * b6;
    r[7] = a6 * b1 + a7 * b4 + a8 * b7;
    r[8] = a6 * b2 + a7 * b5 + a8 * b8;
    h.origin = origin;
}

}  // namespace

const PartMotion& Part::Rest()
{
    static const PartMotion rest;
    return rest;
}

void Part::UpdateGlobalFrame(const CoordinateFrame& atomFrame)
{
    PartMotion& m = Motion();
    ComposeInto(atomFrame, m.frameInAtom, m.globalFrame);
    for (VDCBodyBlock* block : blocks)
        ComposeInto(m.globalFrame, block->frameInPart, block->Motion().globalFrame);
}

void Part::UpdateVelocities(const Vector3& atomVelocity, const Vector3& atomAngularVelocity)
{
    PartMotion& m = Motion();
    const Vector3 r = atom ? atom->orientation * m.frameInAtom.origin : m.frameInAtom.origin;
    m.velocity = atomVelocity + cross(atomAngularVelocity, r);
    m.angularVelocity = atomAngularVelocity;
    for (VDCBodyBlock* block : blocks)
        block->SetVelocities(m.velocity, m.angularVelocity);
}

double Part::KineticEnergy() const
{
    ::MassInertia mi;
    MassInertia(mi);
    const CoordinateFrame& frame = globalFrame();
    const Vector3& velocity = this->velocity();
    const Vector3& angularVelocity = this->angularVelocity();
    const Matrix3& a = frame.axes;
    const Vector3 c = frame.toGlobal({mi.cx, mi.cy, mi.cz});
    SymMatrix3 j;
    RotateSymmetricTensor(SymMatrix3{mi.Ixx, mi.Iyy, mi.Izz, mi.Ixy, mi.Ixz, mi.Iyz}, a, j);
    const Vector3 vc = velocity + cross(angularVelocity, c - frame.origin);
    const Vector3 jw = j.toMatrix() * angularVelocity;
    return 0.5 * dot(angularVelocity, jw) + 0.5 * mi.mass * dot(vc, vc);
}

void Part::SetDeformedFrame(const CoordinateFrame& atomFrame, const CoordinateFrame& deformed)
{
    PartMotion& m = Motion();
    m.currentFrameInAtom = deformed;
    m.globalFrame = CoordinateFrame::Compose(atomFrame, deformed);
    for (VDCBodyBlock* block : blocks) {
        block->Motion().globalFrame = CoordinateFrame::Compose(m.globalFrame, block->frameInPart);
        block->Rows().atomFrame = CoordinateFrame::Compose(deformed, block->frameInPart);
    }
}

void Part::SetDeformedVelocities(const Vector3& v, const Vector3& omega, const double rates[6])
{
    PartMotion& m = Motion();
    const Matrix3& R = atom->orientation;
    const Vector3 r = R * m.currentFrameInAtom.origin;
    m.velocity = v + cross(omega, r) + R * Vector3{rates[0], rates[1], rates[2]};
    m.angularVelocity = omega + R * Vector3{rates[3], rates[4], rates[5]};
    for (VDCBodyBlock* block : blocks)
        block->SetVelocities(m.velocity, m.angularVelocity);
}

void Part::SetDeformedAccelerations(const Vector3& a, const Vector3& alpha, const double rates[6],
                                    const double accelerations[6])
{
    PartMotion& m = Motion();
    const Matrix3& R = atom->orientation;
    const Vector3& w = atom->angularVelocity;
    const Vector3 r = R * m.currentFrameInAtom.origin;
    const Vector3 uDot = R * Vector3{rates[0], rates[1], rates[2]};
    const Vector3 thetaDot = R * Vector3{rates[3], rates[4], rates[5]};
    m.acceleration = a + cross(alpha, r) + cross(w, cross(w, r)) + 2.0 * cross(w, uDot) +
                     R * Vector3{accelerations[0], accelerations[1], accelerations[2]};
    m.angularAcceleration =
        alpha + cross(w, thetaDot) + R * Vector3{accelerations[3], accelerations[4], accelerations[5]};
}
