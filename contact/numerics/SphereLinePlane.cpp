#include "contact/numerics/SphereLinePlane.h"

namespace Mekvora::Contact::Numerics {

namespace {

double ClampPlain(double x, double lo, double hi)
{
    if (x > hi)
        return hi;
    if (x < lo)
        return lo;
    return x;
}

struct EndProjection {
    double u = 0.0;
    double v = 0.0;
    double signedDistance = 0.0;
};

EndProjection ProjectEnd(const PlaneFaceFrame& plane, const Vector3& end)
{
    EndProjection e;
    PlaneClosestParameters(plane, end, e.u, e.v);
    const Vector3 offset = end - plane.PointAt(e.u, e.v);
    const double unsignedDistance = length(offset);
    e.signedDistance = dot(offset, plane.normal) < 0.0 ? -unsignedDistance : unsignedDistance;
    return e;
}

}  // namespace

bool PlaneClosestParameters(const PlaneFaceFrame& plane, const Vector3& point, double& u, double& v)
{
    const Vector3 offset = point - plane.centre;
    u = ClampPlain(dot(offset, plane.tangentU), plane.uLo, plane.uHi);
    v = ClampPlain(dot(offset, plane.tangentV), plane.vLo, plane.vHi);
    return true;
}

bool PlaneClosestSphereLineParameters(const PlaneFaceFrame& plane, const Segment& axis, double& u, double& v, double& t)
{
    const double along = dot(axis.direction, plane.normal);
    if (-1e-8 <= along && along <= 1e-8) {
        t = 0.0;
        return PlaneClosestParameters(plane, axis.PointAt(0.0), u, v);
    }
    const EndProjection lo = ProjectEnd(plane, axis.PointAt(axis.lo));
    const EndProjection hi = ProjectEnd(plane, axis.PointAt(axis.hi));
    if (hi.signedDistance > lo.signedDistance) {
        u = lo.u;
        v = lo.v;
        t = axis.lo;
    } else {
        u = hi.u;
        v = hi.v;
        t = axis.hi;
    }
    return true;
}

PlaneFaceFrame MakePlaneFaceFrame(const Geometry::RGKPlane& plane)
{
    Vector3 tu, tv;
    plane.UnitTangentsAt(0.0, 0.0, tu, tv);
    return {plane.GlobalCenter(),
            tu,
            tv,
            plane.GlobalNormal(),
            plane.planeURange.lo,
            plane.planeURange.hi,
            plane.planeVRange.lo,
            plane.planeVRange.hi};
}

bool PlaneClosestSphereLineParameters(const Geometry::RGKPlane& plane, const Geometry::SphereLine& sphereLine,
                                      double& u, double& v, double& t)
{
    const Segment axis{sphereLine.Placement().origin, sphereLine.GlobalHalfAxis(), sphereLine.axisRange.lo,
                       sphereLine.axisRange.hi};
    return PlaneClosestSphereLineParameters(MakePlaneFaceFrame(plane), axis, u, v, t);
}

}  // namespace Mekvora::Contact::Numerics
