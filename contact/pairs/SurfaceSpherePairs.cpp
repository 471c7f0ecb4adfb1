#include "contact/pairs/SurfaceSpherePairs.h"

#include <stdexcept>

#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SphereSurface.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

template <class T>
std::shared_ptr<T> Typed(const GeometryPtr& g, std::int32_t kind)
{
    if (!g || g->Kind() != kind)
        throw std::invalid_argument("contact pair: unexpected geometry kind");
    return std::static_pointer_cast<T>(g);
}

void SetTwo(const std::vector<double>& p, double& a, double& b)
{
    if (p.size() >= 2) {
        a = p[0];
        b = p[1];
    }
}

}  // namespace

RGKPlaneSphere::RGKPlaneSphere(const GeometryPtr& a, const GeometryPtr& b) : GeneralizedSurfaceGeneralizedSurface(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::Sphere)
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    sphere = Typed<Geometry::Sphere>(second, Geometry::GeometryKind::Sphere);
}

double RGKPlaneSphere::Separation() const { return dot(secondPoint - firstPoint, normal) < -1e-8 ? 0.0 : distance; }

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

void RGKPlaneSphere::SetFirstParameters(const std::vector<double>& p) { SetTwo(p, u, v); }
void RGKPlaneSphere::SetSecondParameters(const std::vector<double>& p) { SetTwo(p, sphereU, sphereV); }

// A kernel plane and a sphere-line

RGKPlaneSphereLine::RGKPlaneSphereLine(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedSurface(a, b)
{
    if (a && a->Kind() == Geometry::GeometryKind::SphereLine)
        SwapGeometries();
    plane = Typed<Geometry::RGKPlane>(first, Geometry::GeometryKind::RGKPlane);
    sphereLine = Typed<Geometry::SphereLine>(second, Geometry::GeometryKind::SphereLine);
}

double RGKPlaneSphereLine::Separation() const { return dot(secondPoint - firstPoint, normal) < -1e-8 ? 0.0 : distance; }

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

void RGKPlaneSphereLine::SetFirstParameters(const std::vector<double>& p) { SetTwo(p, u, v); }
void RGKPlaneSphereLine::SetSecondParameters(const std::vector<double>& p)
{
    if (!p.empty())
        s = p[0];
}

}  // namespace Mekvora::Contact::GeometryPair
