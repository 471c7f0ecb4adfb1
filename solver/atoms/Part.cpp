#include "solver/atoms/Part.h"

#include "base/SymMatrix3.h"
#include "solver/atoms/Atom.h"
#include "solver/equations/VDCBase.h"

const PartMotion& Part::Rest()
{
    static const PartMotion rest;
    return rest;
}

void Part::UpdateGlobalFrame(const CoordinateFrame& atomFrame)
{
    PartMotion& m = Motion();
    CoordinateFrame::ComposeInto(atomFrame, m.frameInAtom, m.globalFrame);
    for (VDCBodyBlock* block : blocks)
        CoordinateFrame::ComposeInto(m.globalFrame, block->frameInPart, block->Motion().globalFrame);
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
