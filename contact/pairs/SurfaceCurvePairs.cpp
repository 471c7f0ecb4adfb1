#include "contact/pairs/SurfaceCurvePairs.h"

#include <stdexcept>

#include "contact/pairs/PairSupport.h"

#include "contact/numerics/DiscreteElementContact.h"
#include "contact/numerics/PointProjections.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

bool IsCurve(const GeometryPtr& g)
{
    return g && (g->Kind() == Geometry::GeometryKind::RGKLine || g->Kind() == Geometry::GeometryKind::RGKCurve);
}

}  // namespace

GeneralizedSurfaceGeneralizedCurve::GeneralizedSurfaceGeneralizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : surface(IsCurve(a) ? b : a), curve(IsCurve(a) ? a : b)
{
}

// A sphere and a kernel line

SphereRGKLine::SphereRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedCurve(a, b),
      sphere(Typed<Geometry::Sphere>(surface, Geometry::GeometryKind::Sphere)),
      line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

bool SphereRGKLine::LocalSearch()
{
    const Vector3 centre = sphere->Placement().origin;
    Numerics::LineClosestParameter(*line, centre, t);
    const Vector3 fallback = length(normal) > 0.0 ? normal : sphere->NormalAt(u, v);
    direction = Numerics::UnitOrFallback(centre, line->PointAt(t), fallback);
    sphere->ParametersForNormal(direction, u, v);
    return true;
}

void SphereRGKLine::UpdatePoints()
{
    firstPoint = sphere->PointAt(u, v);
    secondPoint = line->PointAt(t);
}

void SphereRGKLine::UpdateNormal() { normal = direction; }

bool SphereRGKLine::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool SphereRGKLine::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

// A sphere-line and a kernel line

SphereLineRGKLine::SphereLineRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedCurve(a, b),
      sphereLine(Typed<Geometry::SphereLine>(surface, Geometry::GeometryKind::SphereLine)),
      line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

double SphereLineRGKLine::Separation() const { return SphereSeparation(*this); }

bool SphereLineRGKLine::LocalSearch()
{
    // Crossing axes keep the previous normal (or one across both), so the points stay on their geometries.
    return Numerics::SphereLineClosestLinePoints(*sphereLine, *line, normal, firstPoint, secondPoint, distance);
}

bool SphereLineRGKLine::Evaluate()
{
    LocalSearch();
    UpdateDistance();
    return true;
}

bool SphereLineRGKLine::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
