#include "geometry/ru/CylinderBetweenPoints.h"

#include <cmath>

#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"

namespace ru {

using RGK::Math::Vector3D;

Vector3D PointAlongDirection(const Vector3D& p, const Vector3D& d, double s) { return p + d * s; }

int MakeCylinderBetweenPoints(const Vector3D& A, const Vector3D& B, double r, CylinderBetweenPoints& out)
{
    const Vector3D axis = B - A;
    const double L = std::sqrt(axis.Dot(axis));
    // Coincident points have no axis direction: refuse before dividing by the length.
    if (!(L > 0.0) || !std::isfinite(L))
        return RGK::Common::DegenerateGeometry;
    if (currentKernelSession == nullptr)
        return RGK::Common::NoSession;
    const Vector3D z = axis / L;

    constexpr double kSmall = 1e-8;
    Vector3D e;
    if (std::fabs(z.z()) > kSmall)
        e = Vector3D(1.0, 1.0, -(z.x() + z.y()) / z.z());
    else if (std::fabs(z.y()) > kSmall)
        e = Vector3D(1.0, -(z.x() + z.z()) / z.y(), 1.0);
    else
        e = Vector3D(-(z.y() + z.z()) / z.x(), 1.0, 1.0);
    e = e / std::sqrt(e.Dot(e));

    const RGK::Math::LCS3D frame(A, e.VectorMultiply(z), e, z);
    RGK::Topols::Body body;
    const int result = make_cylinder(currentKernelSession->mainContext, frame, r, L, body);
    if (result != 0)
        return result;
    out.frame = frame;
    out.body = body;
    return 0;
}

}  // namespace ru
