/*
 * Measures two curves against each other: a search leaves one parameter on each curve, the
 * parameters give the points, and the points give the normal and the distance. The general pair
 * runs this whole chain, while the line pair writes both points inside its local search and leaves
 * t1 and t2 alone. Both take the normal from the edge rule, which reads the stored points, so the
 * points must be current first.
 */
#include "contact/pairs/CurveCurvePairs.h"

#include <stdexcept>

#include "contact/numerics/CurveCurve.h"
#include "contact/numerics/DiscreteElementContact.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/pairs/CurvePointPairs.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

GeneralizedCurveGeneralizedCurve::GeneralizedCurveGeneralizedCurve(const GeometryPtr& a, const GeometryPtr& b)
{
    if (!a || !b)
        throw std::invalid_argument("contact pair: no curve");
    // With faces on both edges a stays first; with none on either the order becomes b, a. The
    // parameters t1 and t2 follow this order, not the caller's.
    const bool aFaces = EdgeHasAdjacentFaces(a);
    const bool bFaces = EdgeHasAdjacentFaces(b);
    hasAdjacentFaces = aFaces || bFaces;
    firstCurve = aFaces ? a : b;
    secondCurve = aFaces ? b : a;
}

Vector3 GeneralizedCurveGeneralizedCurve::EdgeNormal(const GeometryPtr& first, const GeometryPtr& second) const
{
    // The faces of the first edge face the second point; those of the second face away from the first.
    Vector3 side;
    // A zero edgeNormal means that no normal was handed over. Face normals (0,0,1) on the first
    // edge and (0,0,-1) on the second give (0,0,2), so the two support each other instead of
    // cancelling.
    if (hasAdjacentFaces && edgeNormal == Vector3{})
        side = MeanAdjacentFaceNormal(first, firstPoint) - MeanAdjacentFaceNormal(second, secondPoint);
    return EdgeRuleNormal(hasAdjacentFaces, edgeNormal, firstPoint, secondPoint, side);
}

// Two general curves

ParameterizedCurveParameterizedCurve::ParameterizedCurveParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedCurveGeneralizedCurve(a, b),
      first(TypedAs<Geometry::ParameterizedCurve>(firstCurve, "parameterised curve")),
      second(TypedAs<Geometry::ParameterizedCurve>(secondCurve, "parameterised curve"))
{
    Numerics::SetUpCurveAndCurve(searchMinimizers, *first, *second);
}

bool ParameterizedCurveParameterizedCurve::FindStartPoint()
{
    return Numerics::StartParametersWithCurve(searchMinimizers, *first, *second, t1, t2);
}

bool ParameterizedCurveParameterizedCurve::LocalSearch()
{
    return Numerics::ClosestParametersWithCurve(searchMinimizers, *first, *second, t1, t2);
}

void ParameterizedCurveParameterizedCurve::UpdatePoints()
{
    firstPoint = first->PointAt(t1);
    secondPoint = second->PointAt(t2);
}

void ParameterizedCurveParameterizedCurve::UpdateNormal() { normal = EdgeNormal(firstCurve, secondCurve); }

bool ParameterizedCurveParameterizedCurve::EvaluateTracked()
{
    if (!Locate())
        return false;
    // A free edge has a zero normal, and projecting on it would give 0 at any gap, so the signed
    // form is kept for edges with faces.
    if (hasAdjacentFaces)
        EvaluateSignedDistance();
    else
        EvaluateDistance();
    return true;
}

void ParameterizedCurveParameterizedCurve::SetFirstParameters(const std::vector<double>& p) { AssignParameters(p, t1); }

void ParameterizedCurveParameterizedCurve::SetSecondParameters(const std::vector<double>& p)
{
    AssignParameters(p, t2);
}

// Two straight segments

RGKLineRGKLine::RGKLineRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedCurveParameterizedCurve(a, b), lineA(Typed<Geometry::RGKLine>(a, Geometry::GeometryKind::RGKLine)),
      lineB(Typed<Geometry::RGKLine>(b, Geometry::GeometryKind::RGKLine))
{
}

bool RGKLineRGKLine::LocalSearch()
{
    return Numerics::SegmentClosestPoints(Numerics::MakeLineSegment(*lineA), Numerics::MakeLineSegment(*lineB),
                                          firstPoint, secondPoint);
}

// Passes lineA and lineB, not the base's order, because firstPoint lies on lineA and each face
// normal must be taken at a point of its own edge.
void RGKLineRGKLine::UpdateNormal() { normal = EdgeNormal(lineA, lineB); }

bool RGKLineRGKLine::Evaluate()
{
    // UpdatePoints is empty here, so this call alone refreshes the points that the evaluation
    // reads.
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool RGKLineRGKLine::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
