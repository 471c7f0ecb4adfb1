#include "contact/pairs/SweptFacePairs.h"

#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SweptFaces.h"
#include "contact/pairs/PairObjectives.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

template <template <int> class Face>
constexpr Numerics::SweptKind KindOf()
{
    if constexpr (std::is_same_v<Face<0>, Geometry::RGKExtrusion<0>>)
        return Numerics::SweptKind::Extrusion;
    else
        return Numerics::SweptKind::Revolution;
}

// The record over the profile parameter, the face parameter 1 - N.
template <int N, class Face>
void SetUpProfile(Numerics::ContactMinimizers<1>& set, const Face& face)
{
    if constexpr (N == 1)
        Numerics::SetUpFaceU(set, face);
    else
        Numerics::SetUpFaceV(set, face);
}

}  // namespace

// A swept face and a point

template <template <int> class Face, int N>
SweptFacePoint<Face, N>::SweptFacePoint(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfacePoint(a, b), face(TypedAs<Face<N>>(surface, "sweep face"))
{
    SetUpProfile<N>(profileSearch, *face);
}

template <template <int> class Face, int N>
bool SweptFacePoint<Face, N>::FindStartPoint()
{
    secondPoint = point->Position();
    return Numerics::SweptStartParameters<KindOf<Face>(), N>(profileSearch, *face, secondPoint, u, v);
}

template <template <int> class Face, int N>
bool SweptFacePoint<Face, N>::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::SweptClosestParameters<KindOf<Face>(), N>(profileSearch, *face, secondPoint, u, v);
}

// A cylinder face and a point

template <int N>
RGKCylinderPoint<N>::RGKCylinderPoint(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfacePoint(a, b), face(TypedAs<Geometry::RGKCylinder<N>>(surface, "cylinder face"))
{
}

template <int N>
bool RGKCylinderPoint<N>::LocalSearch()
{
    secondPoint = point->Position();
    return Numerics::CylinderClosestParameters<N>(*face, secondPoint, u, v);
}

template <int N>
bool RGKCylinderPoint<N>::Evaluate()
{
    LocalSearch();
    EvaluateDistance();
    return true;
}

template <int N>
bool RGKCylinderPoint<N>::EvaluateTracked()
{
    LocalSearch();
    EvaluateSignedDistance();
    return true;
}

// An extruded face and a curve

template <int N>
RGKExtrusionParameterizedCurve<N>::RGKExtrusionParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedCurve(a, b, OwnSearch{}),
      face(TypedAs<Geometry::RGKExtrusion<N>>(surface, "extrusion face"))
{
    sweepSearch.SetUp(Numerics::SweptSearchRanges<Numerics::SweptKind::Extrusion, N>(
        *face, std::span<const Numerics::ParameterRange>(&typedCurve->range, 1)));
    SetUpProfile<N>(profileSearch, *face);
}

template <int N>
bool RGKExtrusionParameterizedCurve<N>::FindStartPoint()
{
    const auto* c = typedCurve.get();
    const auto objective = Numerics::MakeSweptFaceDistance<Numerics::SweptKind::Extrusion, N, 1>(
        *face, [c](const double* x) { return c->PointAt(x[0]); });
    return Numerics::SweptFaceStart(sweepSearch, objective, u, v, {t});
}

template <int N>
bool RGKExtrusionParameterizedCurve<N>::LocalSearch()
{
    const auto* c = typedCurve.get();
    const auto objective = Numerics::MakeSweptFaceDistance<Numerics::SweptKind::Extrusion, N, 1>(
        *face, [c](const double* x) { return c->PointAt(x[0]); });
    return Numerics::SweptFaceClosest(sweepSearch, objective, u, v, {t});
}

template <int N>
bool RGKExtrusionParameterizedCurve<N>::RefineCurveParameter()
{
    auto objective = MakeCurveNormalDistance(
        *typedSurface, *typedCurve,
        [this](const Vector3& q, double& fu, double& fv) {
            Numerics::SweptClosestParameters<Numerics::SweptKind::Extrusion, N>(profileSearch, *face, q, fu, fv);
        },
        u, v);
    Parameters<1> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<1>(t), x);
    t = x[0];
    CheckNormalAngle(*face, typedCurve->PointAt(t), u, v);
    return ok;
}

template class SweptFacePoint<Geometry::RGKExtrusion, 0>;
template class SweptFacePoint<Geometry::RGKExtrusion, 1>;
template class SweptFacePoint<Geometry::RGKRevolution, 0>;
template class SweptFacePoint<Geometry::RGKRevolution, 1>;
template class RGKCylinderPoint<0>;
template class RGKCylinderPoint<1>;
template class RGKExtrusionParameterizedCurve<0>;
template class RGKExtrusionParameterizedCurve<1>;

}  // namespace Mekvora::Contact::GeometryPair
