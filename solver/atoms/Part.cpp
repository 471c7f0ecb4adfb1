#include "solver/atoms/Part.h"

#include "base/SymMatrix3.h"
#include "solver/atoms/Atom.h"
#include "solver/equations/VDCBase.h"

void Part::UpdateGlobalFrame(const CoordinateFrame& atomFrame)
{
    globalFrame = CoordinateFrame::Compose(atomFrame, frameInAtom);
    const Matrix3& axes = globalFrame.axes;
    for (VDCBodyBlock* block : blocks) {
        block->globalFrame.origin = axes * block->frameInPart.origin + globalFrame.origin;
        Matrix3::Multiply(axes, block->frameInPart.axes, block->globalFrame.axes);
    }
}

void Part::UpdateVelocities(const Vector3& atomVelocity, const Vector3& atomAngularVelocity)
{
    const Vector3 r = atom ? atom->orientation * frameInAtom.origin : frameInAtom.origin;
    velocity = atomVelocity + cross(atomAngularVelocity, r);
    angularVelocity = atomAngularVelocity;
    for (VDCBodyBlock* block : blocks)
        block->SetVelocities(velocity, angularVelocity);
}

double Part::KineticEnergy() const
{
    ::MassInertia mi;
    MassInertia(mi);
    const Matrix3& a = globalFrame.axes;
    const Vector3 c = globalFrame.toGlobal({mi.cx, mi.cy, mi.cz});
    SymMatrix3 j;
    RotateSymmetricTensor(SymMatrix3{mi.Ixx, mi.Iyy, mi.Izz, mi.Ixy, mi.Ixz, mi.Iyz}, a, j);
    const Vector3 vc = velocity + cross(angularVelocity, c - globalFrame.origin);
    const Vector3 jw = j.toMatrix() * angularVelocity;
    return 0.5 * dot(angularVelocity, jw) + 0.5 * mi.mass * dot(vc, vc);
}

void Part::SetDeformedFrame(const CoordinateFrame& atomFrame, const CoordinateFrame& deformed)
{
    currentFrameInAtom = deformed;
    globalFrame = CoordinateFrame::Compose(atomFrame, deformed);
    const Matrix3& axes = globalFrame.axes;
    for (VDCBodyBlock* block : blocks) {
        block->globalFrame.origin = axes * block->frameInPart.origin + globalFrame.origin;
        Matrix3::Multiply(axes, block->frameInPart.axes, block->globalFrame.axes);
        block->Rows().atomFrame = CoordinateFrame::Compose(deformed, block->frameInPart);
    }
}

void Part::SetDeformedVelocities(const Vector3& v, const Vector3& omega, const double rates[6])
{
    const Matrix3& R = atom->orientation;
    const Vector3 r = R * currentFrameInAtom.origin;
    velocity = v + cross(omega, r) + R * Vector3{rates[0], rates[1], rates[2]};
    angularVelocity = omega + R * Vector3{rates[3], rates[4], rates[5]};
    for (VDCBodyBlock* block : blocks)
        block->SetVelocities(velocity, angularVelocity);
}

void Part::SetDeformedAccelerations(const Vector3& a, const Vector3& alpha, const double rates[6],
                                    const double accelerations[6])
{
    const Matrix3& R = atom->orientation;
    const Vector3& w = atom->angularVelocity;
    const Vector3 r = R * currentFrameInAtom.origin;
    const Vector3 uDot = R * Vector3{rates[0], rates[1], rates[2]};
    const Vector3 thetaDot = R * Vector3{rates[3], rates[4], rates[5]};
    acceleration = a + cross(alpha, r) + cross(w, cross(w, r)) + 2.0 * cross(w, uDot) +
                   R * Vector3{accelerations[0], accelerations[1], accelerations[2]};
    angularAcceleration =
        alpha + cross(w, thetaDot) + R * Vector3{accelerations[3], accelerations[4], accelerations[5]};
}
