#include "geometry/mass/BaseMIP.h"

#include "base/SymMatrix3.h"

namespace {

MassInertia Turned(const MassInertia& in, const Matrix3& r, const Vector3& centre)
{
    MassInertia out = in;
    out.cx = centre.x;
    out.cy = centre.y;
    out.cz = centre.z;
    const SymMatrix3 s{in.Ixx, in.Iyy, in.Izz, in.Ixy, in.Ixz, in.Iyz};
    SymMatrix3 t;
    RotateSymmetricTensor(s, r, t);
    out.Ixx = t.xx;
    out.Iyy = t.yy;
    out.Izz = t.zz;
    out.Ixy = t.xy;
    out.Ixz = t.xz;
    out.Iyz = t.yz;
    return out;
}

}  // namespace

MassInertia MassInertiaToGlobal(const MassInertia& local, const CoordinateFrame& frame)
{
    return Turned(local, frame.axes, frame.toGlobal(Vector3{local.cx, local.cy, local.cz}));
}

MassInertia MassInertiaToFrame(const MassInertia& global, const CoordinateFrame& frame)
{
    const Matrix3 rt = frame.axes.transposed();
    return Turned(global, rt, rt * (Vector3{global.cx, global.cy, global.cz} - frame.origin));
}

MassInertia MassInertiaInFrame(const MassInertia& m, const CoordinateFrame& local, const CoordinateFrame& frame)
{
    const Matrix3 ft = frame.axes.transposed();
    Matrix3 r;
    Matrix3::Multiply(ft, local.axes, r);
    const Vector3 t = ft * (local.origin - frame.origin);
    return Turned(m, r, r * Vector3{m.cx, m.cy, m.cz} + t);
}
