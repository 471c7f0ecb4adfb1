#include "contact/pairs/CurvePointPairs.h"

#include <cmath>
#include <stdexcept>

#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

template <class T>
std::shared_ptr<T> Typed(const GeometryPtr& g, std::int32_t kind)
{
    if (!g || g->Kind() != kind)
        throw std::invalid_argument("contact pair: unexpected geometry kind");
    return std::static_pointer_cast<T>(g);
}

std::shared_ptr<Topology::ContactEdge> OwningEdge(const GeometryPtr& curve)
{
    return std::dynamic_pointer_cast<Topology::ContactEdge>(curve->Topology());
}

}  // namespace

GeneralizedCurvePoint::GeneralizedCurvePoint(const GeometryPtr& a, const GeometryPtr& b)
{
    const bool pointFirst = a && a->Kind() == Geometry::GeometryKind::Point;
    curve = pointFirst ? b : a;
    point = Typed<Geometry::Point>(pointFirst ? a : b, Geometry::GeometryKind::Point);
    if (!curve)
        throw std::invalid_argument("contact pair: no curve");
    // An edge that is gone counts as free.
    const auto edge = OwningEdge(curve);
    hasAdjacentFaces = edge && !edge->adjacentFaces.empty();
}

Vector3 GeneralizedCurvePoint::MeanFaceNormal() const
{
    const auto edge = OwningEdge(curve);
    if (!edge)
        return {};
    Vector3 sum;
    for (const auto& weakFace : edge->adjacentFaces) {
        const auto face = weakFace.lock();
        const auto* surface =
            face ? dynamic_cast<const Geometry::ParameterizedSurface*>(face->geometry.get()) : nullptr;
        if (!surface)
            continue;
        const Vector3 local = Geometry::ToLocalPoint(surface->Placement(), firstPoint);
        double u = 0.0, v = 0.0;
        surface->LocalNearestParameters(local, local, u, v);
        const Vector3 n = surface->NormalAt(u, v);
        if (std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z))
            sum += n;
    }
    return sum;
}

void GeneralizedCurvePoint::UpdateNormal()
{
    normal = {};
    if (!hasAdjacentFaces)
        return;
    if (edgeNormal.x != 0.0 || edgeNormal.y != 0.0 || edgeNormal.z != 0.0) {
        normal = edgeNormal;
        return;
    }
    if (Numerics::PointsCoincide(firstPoint, secondPoint))
        return;
    const Vector3 d = secondPoint - firstPoint;
    normal = d * (1.0 / length(d));
    if (dot(normal, MeanFaceNormal()) < 0.0)
        normal = -normal;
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
    secondPoint = point->Position();
    return Numerics::StartParameter(searchMinimizers, *parameterized, secondPoint, t);
}

bool ParameterizedCurvePoint::LocalSearch()
{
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

void ParameterizedCurvePoint::SetParameters(const std::vector<double>& p)
{
    if (!p.empty())
        t = p[0];
}

RGKLinePoint::RGKLinePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedCurvePoint(a, b), line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
}

bool RGKLinePoint::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::LineClosestParameter(*line, secondPoint, t);
}

void RGKLinePoint::UpdatePoints() { firstPoint = line->PointAt(t); }

bool RGKLinePoint::Evaluate()
{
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

void RGKLinePoint::SetParameters(const std::vector<double>& p)
{
    if (!p.empty())
        t = p[0];
}

}  // namespace Mekvora::Contact::GeometryPair
