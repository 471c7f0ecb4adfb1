/*
 * Works as pure computation: the functions take directions, frames and tolerances and give back
 * axes or a result code, touching no model object and logging nothing. Axis flags become indices,
 * a pair of indices becomes an order code, and rotationFromTwoVectors turns that code and two
 * directions into a matrix. Where both directions are supplied, a cross-product test comes first,
 * because parallel directions fix no plane. Placing a frame in an assembly or on a body is a
 * matter of composing frames or multiplying by their axes.
 */
#include "geometry/construction/NodeGeometry.h"

#include "base/Rotation.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Cross products within this length count as zero (the frame builders' dead zone).
constexpr double kCrossDeadZone = 1e-8;

}  // namespace

std::optional<int> AxisIndexOfFlag(int flagCode)
{
    switch (flagCode) {
    case dmsFlag::flagAxisX: return 0;
    case dmsFlag::flagAxisY: return 1;
    case dmsFlag::flagAxisZ: return 2;
    default: return std::nullopt;
    }
}

// Equal indices are not rejected. AxisNodeAxes passes second index 0 when no additional direction
// is given, so main X arrives as (0, 0) and still gets order 0 (XY).
int FrameOrderFromAxes(int mainAxis, int secondAxis)
{
    switch (mainAxis) {
    case 0: return secondAxis == 2 ? 1 : 0;
    case 1: return secondAxis == 2 ? 2 : 3;
    case 2: return secondAxis == 1 ? 5 : 4;
    default: return -1;
    }
}

int TwoVectorNodeOrder(int methodCode)
{
    using namespace dmsMethod;
    // Moves the projected codes onto the plain ones so that one subtraction serves both: 915
    // becomes 915 - 13 = 902, which gives 1.
    if (methodCode >= NODE_PXY && methodCode <= NODE_PZY)
        methodCode -= NODE_PXY - NODE_XY;
    return methodCode >= NODE_XY && methodCode <= NODE_ZY ? methodCode - NODE_XY : -1;
}

NodeFrameResult TwoVectorNodeAxes(int order, const Vector3& u, const Vector3& w, double geomZero, Matrix3& out)
{
    // Written as a negated "greater than" so that a NaN length is refused too; a "less or equal"
    // test would let it through.
    if (!(length(cross(u, w)) > geomZero))
        return NodeFrameResult::ParallelVectors;
    rotationFromTwoVectors(order, u, w, out);
    return NodeFrameResult::Ok;
}

CoordinateFrame FrameInAssembly(const CoordinateFrame* assembly, const CoordinateFrame& f)
{
    return assembly ? CoordinateFrame::Compose(*assembly, f) : f;
}

CoordinateFrame FrameOnBody(const CoordinateFrame& body, const CoordinateFrame& relative)
{
    return CoordinateFrame::Compose(body, relative);
}

CoordinateFrame FrameRelativeToBody(const CoordinateFrame& body, const CoordinateFrame& global)
{
    // Axes are orthonormal, so the transpose is the inverse and this undoes FrameOnBody. With an
    // unturned body at (1, 0, 0), a global origin (3, 0, 0) becomes (2, 0, 0).
    const Matrix3 t = body.axes.transposed();
    CoordinateFrame out;
    out.origin = t * (global.origin - body.origin);
    out.axes = t * global.axes;
    return out;
}

CoordinateFrame EulerNodeFrame(const CoordinateFrame* assembly, const Vector3& centre, const Vector3& r)
{
    CoordinateFrame local;
    rotationVectorToMatrix(r, local.axes);
    CoordinateFrame out = FrameInAssembly(assembly, local);
    // Only the axes of the composition are wanted; centre is already global and replaces the
    // composed origin.
    out.origin = centre;
    return out;
}

CoordinateFrame EulerInNodeFrame(const Matrix3& baseAxes, const Vector3& centre, const Vector3& r)
{
    Matrix3 q;
    rotationVectorToMatrix(r, q);
    CoordinateFrame out;
    out.origin = centre;
    out.axes = baseAxes * q;
    return out;
}

AxisNodeOutcome AxisNodeAxes(const AxisNodeInput& in)
{
    AxisNodeOutcome out;
    const auto mainAxis = AxisIndexOfFlag(in.mainFlag);
    if (!mainAxis) {
        out.result = NodeFrameResult::BadAxisFlag;
        return out;
    }
    int secondAxis = 0;
    // The flag counts only together with a vector. A vector without a flag leaves the index at 0,
    // so with main axis X it ends in SameAxes below.
    if (in.addFlag && in.w) {
        const auto add = AxisIndexOfFlag(*in.addFlag);
        if (!add) {
            out.result = NodeFrameResult::BadAxisFlag;
            return out;
        }
        secondAxis = *add;
    } else if (in.addFlag) {
        out.additionalAxisIgnored = true;
    }
    Vector3 v = in.v;
    Vector3 w{1, 0, 0};
    if (in.w) {
        if (secondAxis == *mainAxis) {
            out.result = NodeFrameResult::SameAxes;
            return out;
        }
        w = *in.w;
        // The dead zone outweighs the default tolerance of 1e-10: a cross product of length 5e-9
        // already counts as zero and is refused.
        if (!(VectorLength(cross(v, w), kCrossDeadZone) > in.zero)) {
            out.result = NodeFrameResult::ParallelVectors;
            return out;
        }
    }
    const int order = FrameOrderFromAxes(*mainAxis, secondAxis);
    if (!in.assembly) {
        rotationFromTwoVectors(order, v, w, out.axes);
        return out;
    }
    // The directions are taken into the assembly's axes; the default second direction means the
    // assembly's X axis and stays as it is.
    const Matrix3 toLocal = in.assembly->axes.transposed();
    v = toLocal * v;
    if (in.w)
        w = toLocal * w;
    Matrix3 local;
    rotationFromTwoVectors(order, v, w, local);
    out.axes = in.assembly->axes * local;
    return out;
}
