#include "contact/pairs/SurfaceSpherePairs.h"

#include <stdexcept>

#include "contact/pairs/PairSupport.h"

#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SphereSurface.h"

namespace Mekvora::Contact::GeometryPair {

RGKPlaneSphere::RGKPlaneSphere(const GeometryPtr& a, const GeometryPtr& b) : GeneralizedSurfaceGeneralizedSurface(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::Sphere)
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    sphere = Typed<Geometry::Sphere>(second, Geometry::GeometryKind::Sphere);
}

double RGKPlaneSphere::Separation() const { return SphereSeparation(*this); }

bool RGKPlaneSphere::LocalSearch()
{
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    return Numerics::SurfaceSphereParameters(*plane, *sphere, u, v, sphereU, sphereV,
                                             [&frame](const Vector3& c, double& pu, double& pv) {
                                                 return Numerics::PlaneClosestParameters(frame, c, pu, pv);
                                             });
}

bool RGKPlaneSphere::SignedLocalSearch()
{
    const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
    return Numerics::SurfaceSphereSignedParameters(*plane, *sphere, u, v, sphereU, sphereV,
                                                   [&frame](const Vector3& c, double& pu, double& pv) {
                                                       return Numerics::PlaneClosestParameters(frame, c, pu, pv);
                                                   });
}

void RGKPlaneSphere::UpdatePoints()
{
    firstPoint = plane->PointAt(u, v);
    secondPoint = sphere->PointAt(sphereU, sphereV);
}

void RGKPlaneSphere::UpdateNormal() { normal = plane->NormalAt(u, v); }

bool RGKPlaneSphere::EvaluateTracked()
{
    if (!LocateSigned())
        return false;
    EvaluateSignedDistance();
    return true;
}

void RGKPlaneSphere::SetFirstParameters(const std::vector<double>& p) { AssignParameters(p, u, v); }
void RGKPlaneSphere::SetSecondParameters(const std::vector<double>& p) { AssignParameters(p, sphereU, sphereV); }

// A kernel plane and a sphere-line

RGKPlaneSphereLine::RGKPlaneSphereLine(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedSurface(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::SphereLine)
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    sphereLine = Typed<Geometry::SphereLine>(second, Geometry::GeometryKind::SphereLine);
}

double RGKPlaneSphereLine::Separation() const { return SphereSeparation(*this); }

bool RGKPlaneSphereLine::LocalSearch()
{
    return Numerics::PlaneClosestSphereLineParameters(*plane, *sphereLine, u, v, s);
}

void RGKPlaneSphereLine::UpdatePoints()
{
    firstPoint = plane->PointAt(u, v);
    const Vector3 axisPoint = sphereLine->AxisPointAt(s);
    const Vector3 planeNormal = plane->NormalAt(u, v);
    const Vector3 fallback = length(normal) > 0.0 ? normal : planeNormal;
    Vector3 n = Numerics::UnitOrFallback(firstPoint, axisPoint, fallback);
    if (dot(axisPoint - firstPoint, planeNormal) < 0.0)
        n = -n;
    normal = n;
    secondPoint = axisPoint - sphereLine->radius * normal;
}

bool RGKPlaneSphereLine::EvaluateTracked()
{
    if (!Locate())
        return false;
    EvaluateSignedDistance();
    return true;
}

void RGKPlaneSphereLine::SetFirstParameters(const std::vector<double>& p) { AssignParameters(p, u, v); }
void RGKPlaneSphereLine::SetSecondParameters(const std::vector<double>& p) { AssignParameters(p, s); }

}  // namespace Mekvora::Contact::GeometryPair
