/*
 * Solves contacts between spheres and sphere-lines with direct formulas from Numerics. In each
 * pair Evaluate and EvaluateTracked run the same closed form, which writes the normal and both
 * points, and differ only in the distance step that follows. The closed form has to come first, so
 * that this step meets points of the current placements.
 */
#include "contact/pairs/SpherePairs.h"

#include <stdexcept>

#include "contact/pairs/PairSupport.h"

#include "contact/numerics/DiscreteElementContact.h"

namespace Mekvora::Contact::GeometryPair {

// Two spheres

SphereSphere::SphereSphere(const GeometryPtr& first, const GeometryPtr& second)
    : GeneralizedSurfaceGeneralizedSurface(first, second),
      firstSphere(Typed<Geometry::Sphere>(first, Geometry::GeometryKind::Sphere)),
      secondSphere(Typed<Geometry::Sphere>(second, Geometry::GeometryKind::Sphere))
{
}

double SphereSphere::Separation() const { return SphereSeparation(*this); }

bool SphereSphere::LocalSearch()
{
    return Numerics::SphereSphereContactPoints(*firstSphere, *secondSphere, firstPoint, secondPoint, normal);
}

bool SphereSphere::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool SphereSphere::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

bool SphereSphere::Overlaps()
{
    // Centres 5 apart with radii 2 and 2 give 1, no overlap; 3 apart they give -1. Spheres that
    // just touch give 0 and do not count as overlapping. Coincident centres need no special case,
    // as nothing is divided by the length.
    distance = length(secondSphere->Placement().origin - firstSphere->Placement().origin) - firstSphere->semiAxes.x -
               secondSphere->semiAxes.x;
    return distance < 0.0;
}

// A sphere-line and a sphere

SphereLineSphere::SphereLineSphere(const GeometryPtr& first, const GeometryPtr& second)
    : GeneralizedSurfaceGeneralizedSurface(first, second)
{
    if (first && first->Kind() == Geometry::GeometryKind::Sphere)
        SwapGeometries();
    // The constructor's arguments hide the members of the same name and keep the dispatch order,
    // so the ordered geometries are read through this.
    sphereLine = Typed<Geometry::SphereLine>(this->first, Geometry::GeometryKind::SphereLine);
    sphere = Typed<Geometry::Sphere>(this->second, Geometry::GeometryKind::Sphere);
}

double SphereLineSphere::ClosedForm()
{
    double d = 0.0;
    Numerics::SphereLineSphereContactPoints(*sphereLine, *sphere, normal, firstPoint, secondPoint, d);
    return d;
}

bool SphereLineSphere::LocalSearch()
{
    ClosedForm();
    return true;
}

// The closed form has already written the points; what remains is u and v, taken from the current
// normal. With normal (0, 0, 1) the contact lies at the sphere's lowest point, whose outward
// normal is (0, 0, -1).
void SphereLineSphere::UpdatePoints() { sphere->ParametersForNormal(-normal, u, v); }

bool SphereLineSphere::Evaluate()
{
    ClosedForm();
    EvaluateDistance();
    return true;
}

bool SphereLineSphere::EvaluateTracked()
{
    ClosedForm();
    EvaluateSignedDistance();
    return true;
}

bool SphereLineSphere::Overlaps()
{
    // The formula works on copies, so an overlap query leaves the pair's normal, points and
    // distance as they were.
    Vector3 n = normal, p1, p2;
    double d = 0.0;
    Numerics::SphereLineSphereContactPoints(*sphereLine, *sphere, n, p1, p2, d);
    return d < 0.0;
}

// Two sphere-lines

SphereLineSphereLine::SphereLineSphereLine(const GeometryPtr& first, const GeometryPtr& second)
    : GeneralizedSurfaceGeneralizedSurface(first, second),
      firstLine(Typed<Geometry::SphereLine>(first, Geometry::GeometryKind::SphereLine)),
      secondLine(Typed<Geometry::SphereLine>(second, Geometry::GeometryKind::SphereLine))
{
}

double SphereLineSphereLine::Separation() const { return SphereSeparation(*this); }

double SphereLineSphereLine::ClosedForm()
{
    double d = 0.0;
    Numerics::SphereLineSphereLineContactPoints(*firstLine, *secondLine, normal, firstPoint, secondPoint, d);
    return d;
}

bool SphereLineSphereLine::LocalSearch()
{
    ClosedForm();
    return true;
}

bool SphereLineSphereLine::Evaluate()
{
    ClosedForm();
    EvaluateDistance();
    return true;
}

bool SphereLineSphereLine::EvaluateTracked()
{
    ClosedForm();
    EvaluateSignedDistance();
    return true;
}

bool SphereLineSphereLine::Overlaps()
{
    // As for the sphere: copies keep the query from changing the pair's last result.
    Vector3 n = normal, p1, p2;
    double d = 0.0;
    Numerics::SphereLineSphereLineContactPoints(*firstLine, *secondLine, n, p1, p2, d);
    return d < 0.0;
}

// Parameter access

bool SphereLineSphere::ReadParameters(int side, ParameterValues& out) const
{
    // The sphere-line side has no parameters stored here and yields an empty value; u and v are
    // those of the last UpdatePoints or write.
    out = side == 0 ? ParameterValues{} : ParameterValues{u, v};
    return true;
}

bool SphereLineSphere::WriteParameters(int side, const ParameterValues& in)
{
    if (side == 1)
        AssignParameters(in, u, v);
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
