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
