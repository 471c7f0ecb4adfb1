/*
 * Measures a curve against a point and supplies the edge rule that gives curve pairs their normal.
 * A search stores the point's position in secondPoint and the nearest parameter in t; UpdatePoints
 * turns t into firstPoint, and UpdateNormal then works from both points. Whether the edge has
 * faces is read once, at construction, and decides between the signed and the plain distance
 * during tracking.
 */
#include "contact/pairs/CurvePointPairs.h"

#include <cmath>
#include <stdexcept>

#include "contact/pairs/PairSupport.h"

#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

// Null when the curve's topology is null or is not an edge. The curve itself is dereferenced, so
// callers test it for null first.
std::shared_ptr<Topology::ContactEdge> OwningEdge(const GeometryPtr& curve)
{
    return std::dynamic_pointer_cast<Topology::ContactEdge>(curve->Topology());
}

}  // namespace

GeneralizedCurvePoint::GeneralizedCurvePoint(const GeometryPtr& a, const GeometryPtr& b)
{
    // The point may come on either side, but the curve is stored as the first geometry. A null a
    // is taken for the curve, so its kind is not asked.
    const bool pointFirst = a && a->Kind() == Geometry::GeometryKind::Point;
    curve = pointFirst ? b : a;
    point = Typed<Geometry::Point>(pointFirst ? a : b, Geometry::GeometryKind::Point);
    if (!curve)
        throw std::invalid_argument("contact pair: no curve");
    hasAdjacentFaces = EdgeHasAdjacentFaces(curve);
}

Vector3 MeanAdjacentFaceNormal(const GeometryPtr& curve, const Vector3& at)
{
    const auto edge = curve ? OwningEdge(curve) : nullptr;
    if (!edge)
        return {};
    // The sum is not divided by the number of faces, since EdgeRuleNormal uses only the sign of a
    // dot product with it. Normals (1,0,0) and (0,1,0) give (1,1,0).
    Vector3 sum;
    for (const auto& weakFace : edge->adjacentFaces) {
        // The edge holds its faces weakly: one that has expired is skipped, as is one whose
        // geometry is not a parameterised surface.
        const auto face = weakFace.lock();
        const auto* surface =
            face ? dynamic_cast<const Geometry::ParameterizedSurface*>(face->geometry.get()) : nullptr;
        if (!surface)
            continue;
        const Vector3 local = Geometry::ToLocalPoint(surface->Placement(), at);
        double u = 0.0, v = 0.0;
        surface->LocalNearestParameters(local, local, u, v);
        const Vector3 n = surface->NormalAt(u, v);
        // One NaN would spoil the whole sum, and because comparisons with NaN are false, the edge
        // rule would then not turn the normal.
        if (std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z))
            sum += n;
    }
    return sum;
}

bool EdgeHasAdjacentFaces(const GeometryPtr& curve)
{
    // An edge that is gone counts as free.
    const auto edge = curve ? OwningEdge(curve) : nullptr;
    return edge && !edge->adjacentFaces.empty();
}

Vector3 EdgeRuleNormal(bool hasAdjacentFaces, const Vector3& edgeNormal, const Vector3& firstPoint,
                       const Vector3& secondPoint, const Vector3& faceSide)
{
    if (!hasAdjacentFaces)
        return {};
    if (edgeNormal.x != 0.0 || edgeNormal.y != 0.0 || edgeNormal.z != 0.0)
        return edgeNormal;
    // Keeps the division by length(d) below away from zero.
    if (Numerics::PointsCoincide(firstPoint, secondPoint))
        return {};
    const Vector3 d = secondPoint - firstPoint;
    const Vector3 n = d * (1.0 / length(d));
    // With p1 = (0,0,0), p2 = (0,0,-2) and faceSide (0,0,1), n is (0,0,-1) and the dot product -1,
    // so (0,0,1) is returned and the signed distance becomes -2. A zero faceSide leaves n as it
    // is.
    return dot(n, faceSide) < 0.0 ? -n : n;
}

void GeneralizedCurvePoint::UpdateNormal()
{
    // Only a face normal at the curve point needs computing, and only before any hand-over.
    const bool needsSide = hasAdjacentFaces && edgeNormal == Vector3{};
    normal = EdgeRuleNormal(hasAdjacentFaces, edgeNormal, firstPoint, secondPoint,
                            needsSide ? MeanAdjacentFaceNormal(curve, firstPoint) : Vector3{});
}

ParameterizedCurvePoint::ParameterizedCurvePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedCurvePoint(a, b)
{
    parameterized = std::dynamic_pointer_cast<Geometry::ParameterizedCurve>(curve);
    if (!parameterized)
        throw std::invalid_argument("contact pair: not a parameterised curve");
    Numerics::SetUpCurve(searchMinimizers, *parameterized);
}

bool ParameterizedCurvePoint::FindStartPoint()
{
    // Stored here because UpdatePoints sets only firstPoint.
    secondPoint = point->Position();
    return Numerics::StartParameter(searchMinimizers, *parameterized, secondPoint, t);
}

bool ParameterizedCurvePoint::LocalSearch()
{
    // Read again in each search, so that a point that has moved is followed from the previous t.
    secondPoint = point->Position();
    return Numerics::ClosestParameter(searchMinimizers, *parameterized, secondPoint, t);
}

void ParameterizedCurvePoint::UpdatePoints() { firstPoint = parameterized->PointAt(t); }

bool ParameterizedCurvePoint::EvaluateTracked()
{
    if (!Locate())
        return false;
    if (hasAdjacentFaces)
        EvaluateSignedDistance();
    else
        EvaluateDistance();
    return true;
}

RGKLinePoint::RGKLinePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedCurvePoint(a, b), line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

bool RGKLinePoint::LocalSearch()
{
    secondPoint = point->Position();
    // The closed form needs no start value, which is why FindStartPoint simply calls this method.
    return Numerics::LineClosestParameter(*line, secondPoint, t);
}

void RGKLinePoint::UpdatePoints() { firstPoint = line->PointAt(t); }

bool RGKLinePoint::Evaluate()
{
    // Has to come first: it sets secondPoint and t, from which the evaluation forms firstPoint,
    // the normal and the distance.
    LocalSearch();
    EvaluateDistance();
    return true;
}

bool RGKLinePoint::EvaluateTracked()
{
    LocalSearch();
    if (hasAdjacentFaces)
        EvaluateSignedDistance();
    else
        EvaluateDistance();
    return true;
}

// Parameter access

std::vector<double> GeneralizedCurvePoint::Parameters() const
{
    ParameterValues values;
    return ReadParameters(0, values) ? values.ToVector() : std::vector<double>{};
}

void GeneralizedCurvePoint::SetParameters(const std::vector<double>& p)
{
    WriteParameters(0, ParameterValues::From(p));
}

bool ParameterizedCurvePoint::ReadParameters(int side, ParameterValues& out) const
{
    // Only the curve side has a parameter; for side 1 the assignment clears whatever out held
    // before.
    out = side == 0 ? ParameterValues(t) : ParameterValues{};
    return true;
}

bool ParameterizedCurvePoint::WriteParameters(int side, const ParameterValues& in)
{
    // Side 1 is accepted and ignored. A new t becomes the start of the next local search.
    if (side == 0)
        AssignParameters(in, t);
    return true;
}

bool RGKLinePoint::ReadParameters(int side, ParameterValues& out) const
{
    out = side == 0 ? ParameterValues(t) : ParameterValues{};
    return true;
}

bool RGKLinePoint::WriteParameters(int side, const ParameterValues& in)
{
    // The value serves UpdatePoints until the next LocalSearch computes t afresh from the point.
    if (side == 0)
        AssignParameters(in, t);
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
