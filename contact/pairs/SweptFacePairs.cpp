#include "contact/pairs/SweptFacePairs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <numbers>

#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SphereSurface.h"
#include "contact/numerics/SweptFaces.h"
#include "contact/pairs/PairObjectives.h"
#include "base/CalcSettings.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

template <template <int> class Face>
constexpr Numerics::SweptKind KindOf()
{
    if constexpr (std::is_same_v<Face<0>, Geometry::RGKExtrusion<0>>)
        return Numerics::SweptKind::Extrusion;
    else if constexpr (std::is_same_v<Face<0>, Geometry::RGKCylinder<0>>)
        return Numerics::SweptKind::Cylinder;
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

// A sweep face and a curve

template <template <int> class Face, int N>
SweptFaceCurve<Face, N>::SweptFaceCurve(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedCurve(a, b, OwnSearch{}), face(TypedAs<Face<N>>(surface, "sweep face"))
{
    sweepSearch.SetUp(Numerics::SweptSearchRanges<KindOf<Face>(), N>(
        *face, std::span<const Numerics::ParameterRange>(&typedCurve->range, 1)));
    if constexpr (!isCylinder) {
        SetUpProfile<N>(profileSearch, *face);
        Numerics::SetUpCurve(curveSearch, *typedCurve);
    }
}

template <template <int> class Face, int N>
bool SweptFaceCurve<Face, N>::FindStartPoint()
{
    const auto* c = typedCurve.get();
    const auto objective =
        Numerics::MakeSweptFaceDistance<KindOf<Face>(), N, 1>(*face, [c](const double* x) { return c->PointAt(x[0]); });
    if constexpr (isCylinder)
        return Numerics::SweptFaceStart(sweepSearch, objective, u, v, {t});
    else
        return Numerics::SweptFaceCurveStart(sweepSearch, profileSearch, curveSearch, objective, u, v, t);
}

template <template <int> class Face, int N>
bool SweptFaceCurve<Face, N>::LocalSearch()
{
    const auto* c = typedCurve.get();
    const auto objective =
        Numerics::MakeSweptFaceDistance<KindOf<Face>(), N, 1>(*face, [c](const double* x) { return c->PointAt(x[0]); });
    if constexpr (isCylinder)
        return Numerics::SweptFaceClosest(sweepSearch, objective, u, v, {t});
    else
        return Numerics::SweptFaceCurveClosest(sweepSearch, profileSearch, curveSearch, objective, u, v, t);
}

template <template <int> class Face, int N>
bool SweptFaceCurve<Face, N>::TrackNormal()
{
    if constexpr (KindOf<Face>() == Numerics::SweptKind::Extrusion)
        return ParameterizedSurfaceParameterizedCurve::TrackNormal();
    else
        return false;
}

template <template <int> class Face, int N>
void SweptFaceCurve<Face, N>::FaceParameters(const Vector3& q, double& fu, double& fv)
{
    if constexpr (isCylinder)
        Numerics::CylinderClosestParameters<N>(*face, q, fu, fv);
    else
        Numerics::SweptClosestParameters<KindOf<Face>(), N>(profileSearch, *face, q, fu, fv);
}

template <template <int> class Face, int N>
bool SweptFaceCurve<Face, N>::RefineCurveParameter()
{
    auto objective = MakeCurveNormalDistance(
        *typedSurface, *typedCurve, [this](const Vector3& q, double& fu, double& fv) { FaceParameters(q, fu, fv); }, u,
        v);
    Parameters<1> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<1>(t), x);
    t = x[0];
    const Vector3 q = typedCurve->PointAt(t);
    if constexpr (isCylinder) {
        // The cylinder's closed form is its nearest point: the check would give the same parameters.
        const double cu = u, cv = v;
        double checkU = cu, checkV = cv;
        CheckNormalAngle(*face, q, checkU, checkV);
        if (checkU != cu || checkV != cv)
            FaceParameters(q, u, v);
    } else {
        CheckNormalAngle(*face, q, u, v);
    }
    return ok;
}

// A swept face and a sphere

template <template <int> class Face, int N>
SweptFaceSphere<Face, N>::SweptFaceSphere(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceSphere(a, b), kernelSurface(TypedAs<Face<N>>(surface, "sweep face"))
{
    SetUpProfile<N>(profileSearch, *kernelSurface);
}

template <template <int> class Face, int N>
bool SweptFaceSphere<Face, N>::FindStartPoint()
{
    return Numerics::SurfaceSphereParameters(
        *kernelSurface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return Numerics::SweptStartParameters<KindOf<Face>(), N>(profileSearch, *kernelSurface, c, u, v);
        });
}

template <template <int> class Face, int N>
bool SweptFaceSphere<Face, N>::FindSignedStartPoint()
{
    return Numerics::SurfaceSphereSignedParameters(
        *kernelSurface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return Numerics::SweptStartParameters<KindOf<Face>(), N>(profileSearch, *kernelSurface, c, u, v);
        });
}

template <template <int> class Face, int N>
bool SweptFaceSphere<Face, N>::LocalSearch()
{
    return Numerics::SurfaceSphereParameters(
        *kernelSurface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return Numerics::SweptClosestParameters<KindOf<Face>(), N>(profileSearch, *kernelSurface, c, u, v);
        });
}

template <template <int> class Face, int N>
bool SweptFaceSphere<Face, N>::SignedLocalSearch()
{
    return Numerics::SurfaceSphereSignedParameters(
        *kernelSurface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return Numerics::SweptClosestParameters<KindOf<Face>(), N>(profileSearch, *kernelSurface, c, u, v);
        });
}

// A cylinder face and a sphere

template <int N>
RGKCylinderSphere<N>::RGKCylinderSphere(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceSphere(a, b), kernelSurface(TypedAs<Geometry::RGKCylinder<N>>(surface, "cylinder face"))
{
}

template <int N>
bool RGKCylinderSphere<N>::LocalSearch()
{
    return Numerics::SurfaceSphereParameters(*kernelSurface, *sphere, uA, vA, uB, vB,
                                             [this](const Vector3& c, double& u, double& v) {
                                                 return Numerics::CylinderClosestParameters<N>(*kernelSurface, c, u, v);
                                             });
}

template <int N>
bool RGKCylinderSphere<N>::SignedLocalSearch()
{
    return Numerics::SurfaceSphereSignedParameters(
        *kernelSurface, *sphere, uA, vA, uB, vB, [this](const Vector3& c, double& u, double& v) {
            return Numerics::CylinderClosestParameters<N>(*kernelSurface, c, u, v);
        });
}

template <int N>
bool RGKCylinderSphere<N>::Evaluate()
{
    if (!LocalSearch())
        return false;
    EvaluateDistance();
    return true;
}

template <int N>
bool RGKCylinderSphere<N>::EvaluateTracked()
{
    if (!SignedLocalSearch())
        return false;
    EvaluateSignedDistance();
    return true;
}

// A revolution face and a sphere-line

template <int N>
RGKRevolutionSphereLine<N>::RGKRevolutionSphereLine(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceSphereLine(a, b),
      kernelSurface(TypedAs<Geometry::RGKRevolution<N>>(surface, "revolution face"))
{
    sweepSearch.SetUp(Numerics::SweptSearchRanges<Numerics::SweptKind::Revolution, N>(
        *kernelSurface, std::span<const Numerics::ParameterRange>(&sphereLine->axisRange, 1)));
}

template <int N>
bool RGKRevolutionSphereLine<N>::FindStartPoint()
{
    const auto* line = sphereLine.get();
    const auto objective = Numerics::MakeSweptFaceDistance<Numerics::SweptKind::Revolution, N, 1>(
        *kernelSurface, [line](const double* x) { return line->AxisPointAt(x[0]); });
    const bool ok = Numerics::SweptFaceStart(sweepSearch, objective, uA, vA, {s});
    TakeDeepestAxisPoint();
    return ok;
}

template <int N>
bool RGKRevolutionSphereLine<N>::LocalSearch()
{
    const auto* line = sphereLine.get();
    const auto objective = Numerics::MakeSweptFaceDistance<Numerics::SweptKind::Revolution, N, 1>(
        *kernelSurface, [line](const double* x) { return line->AxisPointAt(x[0]); });
    const bool ok = Numerics::SweptFaceClosest(sweepSearch, objective, uA, vA, {s});
    TakeDeepestAxisPoint();
    return ok;
}

// A cylinder face and a sphere-line

template <int N>
RGKCylinderSphereLine<N>::RGKCylinderSphereLine(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceSphereLine(a, b), kernelSurface(TypedAs<Geometry::RGKCylinder<N>>(surface, "cylinder face"))
{
    axisSearch.SetUp(Numerics::SweptSearchRanges<Numerics::SweptKind::Cylinder, N>(
        *kernelSurface, std::span<const Numerics::ParameterRange>(&sphereLine->axisRange, 1)));
}

template <int N>
bool RGKCylinderSphereLine<N>::FindStartPoint()
{
    const auto* line = sphereLine.get();
    const auto objective = Numerics::MakeSweptFaceDistance<Numerics::SweptKind::Cylinder, N, 1>(
        *kernelSurface, [line](const double* x) { return line->AxisPointAt(x[0]); });
    const bool ok = Numerics::SweptFaceStart(axisSearch, objective, uA, vA, {s});
    TakeDeepestAxisPoint(objective);
    return ok;
}

template <int N>
bool RGKCylinderSphereLine<N>::LocalSearch()
{
    const auto* line = sphereLine.get();
    const auto objective = Numerics::MakeSweptFaceDistance<Numerics::SweptKind::Cylinder, N, 1>(
        *kernelSurface, [line](const double* x) { return line->AxisPointAt(x[0]); });
    const bool ok = Numerics::SweptFaceClosest(axisSearch, objective, uA, vA, {s});
    TakeDeepestAxisPoint(objective);
    return ok;
}

template <int N>
template <class Objective>
void RGKCylinderSphereLine<N>::TakeDeepestAxisPoint(const Objective& objective)
{
    const Geometry::RGKCylinder<N>& face = *kernelSurface;
    // The height of the axis point over the face point nearest it, along the face's outward normal.
    auto heightAt = [&](double t, double& fu, double& fv) {
        Parameters<1> x;
        x[0] = t;
        objective.FaceParameters(x, fu, fv);
        const Vector3 n = face.NormalAt(fu, fv);
        const double nn = length(n);
        return nn > 0.0 ? dot(sphereLine->AxisPointAt(t) - face.PointAt(fu, fv), n) / nn : 0.0;
    };
    double bestU = uA, bestV = vA;
    double best = heightAt(s, bestU, bestV);
    if (!(best <= calcSettings().distance_tolerance))
        return;
    // Behind the solid side of a cylinder the height is convex along the axis; behind a bore it is concave, and
    // least at an end: a golden-section search and both ends.
    const Geometry::ParameterRange& range = sphereLine->axisRange;
    double bestT = s;
    auto consider = [&](double t) {
        double fu = 0.0, fv = 0.0;
        const double h = heightAt(t, fu, fv);
        if (h < best) {
            best = h;
            bestT = t;
            bestU = fu;
            bestV = fv;
        }
        return h;
    };
    consider(range.lo);
    consider(range.hi);
    double a = 0.0, b = 0.0;
    GoldenSection(
        range.lo, range.hi,
        [&](double t, double& h) {
            h = consider(t);
            return true;
        },
        a, b);
    s = bestT;
    uA = bestU;
    vA = bestV;
}

template class SweptFaceSphere<Geometry::RGKExtrusion, 0>;
template class SweptFaceSphere<Geometry::RGKExtrusion, 1>;
template class SweptFaceSphere<Geometry::RGKRevolution, 0>;
template class SweptFaceSphere<Geometry::RGKRevolution, 1>;
template class RGKCylinderSphere<0>;
template class RGKCylinderSphere<1>;
template class RGKRevolutionSphereLine<0>;
template class RGKRevolutionSphereLine<1>;
template class RGKCylinderSphereLine<0>;
template class RGKCylinderSphereLine<1>;
// A sweep face and a surface

template <template <int> class Face, int N>
constexpr std::int32_t FaceKind()
{
    if constexpr (KindOf<Face>() == Numerics::SweptKind::Extrusion)
        return Geometry::GeometryKind::RGKExtrusion0 + N;
    else if constexpr (KindOf<Face>() == Numerics::SweptKind::Cylinder)
        return Geometry::GeometryKind::RGKCylinder0 + N;
    else
        return Geometry::GeometryKind::RGKRevolution0 + N;
}

template <template <int> class Face, int N>
SweptFaceSurface<Face, N>::SweptFaceSurface(const GeometryPtr& a, const GeometryPtr& b)
    : ParameterizedSurfaceParameterizedSurface(a, b, NoSetup{})
{
    // The face first; of two faces of the face's kind the one given second.
    if (b && b->Kind() == FaceKind<Face, N>())
        SwapGeometries();
    kernelSurface = TypedAs<Face<N>>(first, "sweep face");
    SetupMinimizers();
}

template <template <int> class Face, int N>
std::array<Numerics::ParameterRange, 2> SweptFaceSurface<Face, N>::OtherRanges() const
{
    return {surfaceB->uRange, surfaceB->vRange};
}

template <template <int> class Face, int N>
void SweptFaceSurface<Face, N>::SetupMinimizers()
{
    if (first != kernelSurface) {
        SetupGeneralMinimizers();
        return;
    }
    const auto others = OtherRanges();
    const auto ranges = Numerics::SweptSearchRanges<KindOf<Face>(), N>(*kernelSurface, others);
    sweepSearch.SetUp(ranges);
    if (finePrimaryOnly)
        sweepSearch.CreateFinePrimary(ranges);
    SetUpDirections(normalTracker);
    const Numerics::ParameterRange trackerRanges[] = {
        Numerics::SearchableRange(others[0], Numerics::unboundedFallback),
        Numerics::SearchableRange(others[1], Numerics::unboundedFallback)};
    parameterTracker.CreatePrimary(trackerRanges);
    parameterTracker.CreateSecondary(trackerRanges);
    if constexpr (!isCylinder)
        SetUpProfile<N>(profileSearch, *kernelSurface);
}

template <template <int> class Face, int N>
void SweptFaceSurface<Face, N>::RestoreFaceFirst()
{
    if (first == kernelSurface)
        return;
    SwapGeometries();
    geometriesSwapped = false;
    SetupMinimizers();
}

template <template <int> class Face, int N>
void SweptFaceSurface<Face, N>::FaceParameters(const Vector3& q, double& fu, double& fv)
{
    if constexpr (isCylinder)
        Numerics::CylinderClosestParameters<N>(*kernelSurface, q, fu, fv);
    else
        Numerics::SweptClosestParameters<KindOf<Face>(), N>(profileSearch, *kernelSurface, q, fu, fv);
}

template <template <int> class Face, int N>
bool SweptFaceSurface<Face, N>::FindStartPoint()
{
    RestoreFaceFirst();
    const auto* other = surfaceB.get();
    const auto objective = Numerics::MakeSweptFaceDistance<KindOf<Face>(), N, 2>(
        *kernelSurface, [other](const double* x) { return other->PointAt(x[0], x[1]); });
    Numerics::SweptFaceStart(sweepSearch, objective, uA, vA, {uB, vB});
    // Once per start search, the start is searched locally: from the samples' best, and on a profiled face
    // also from five points along the profile, since a curved profile has several basins the samples can
    // miss; the nearest end is kept. Then, where the other surface's nearest point lies near a pole of its
    // parameters (where the search creeps along the pole and stops short), it is polished by the two
    // surfaces' own nearest points in turn, while the distance falls.
    auto settle = [this, &objective] {
        if (finePrimaryOnly)
            Numerics::SweptFaceClosestPrimaryOnly(sweepSearch, objective, uA, vA, {uB, vB});
        else
            Numerics::SweptFaceClosest(sweepSearch, objective, uA, vA, {uB, vB});
        return length(surfaceB->PointAt(uB, vB) - kernelSurface->PointAt(uA, vA));
    };
    const std::array<double, 4> sampled{uA, vA, uB, vB};
    double best = settle();
    if constexpr (!isCylinder) {
        std::array<double, 4> kept{uA, vA, uB, vB};
        const Numerics::ParameterRange& profile = sweepSearch.tree->record.ranges[0];
        for (int i = 0; i <= 4; ++i) {
            uA = sampled[0];
            vA = sampled[1];
            uB = sampled[2];
            vB = sampled[3];
            (N == 1 ? uA : vA) = profile.lo + (profile.hi - profile.lo) * i / 4.0;
            if (finePrimaryOnly) {
                // The fine primary hardly leaves its start: the quasi-Newton stage carries it to the basin.
                Parameters<searchSize> x(N == 1 ? uA : vA, uB, vB);
                auto f = objective;
                Numerics::MinimizationResult<searchSize> r = sweepSearch.secondary->Minimize(f, x);
                sweepSearch.secondary->ClampParameters(r.parameters);
                uB = r.parameters[1];
                vB = r.parameters[2];
                objective.FaceParameters(r.parameters, uA, vA);
            }
            const double d = settle();
            if (d < best) {
                best = d;
                kept = {uA, vA, uB, vB};
            }
        }
        uA = kept[0];
        vA = kept[1];
        uB = kept[2];
        vB = kept[3];
    }
    ProjectBetweenFaceAndOther(best);
    return true;
}

template <template <int> class Face, int N>
void SweptFaceSurface<Face, N>::ProjectBetweenFaceAndOther(double best)
{
    double fu = uA, fv = vA, su = uB, sv = vB;
    AlternateProjections(
        best,
        [&] {
            fu = uA, fv = vA, su = uB, sv = vB;
            NearestParametersOrFoot(*surfaceB, kernelSurface->PointAt(fu, fv), su, sv);
            FaceParameters(surfaceB->PointAt(su, sv), fu, fv);
            return length(surfaceB->PointAt(su, sv) - kernelSurface->PointAt(fu, fv));
        },
        [&] { uA = fu, vA = fv, uB = su, vB = sv; });
}

template <template <int> class Face, int N>
bool SweptFaceSurface<Face, N>::LocalSearch()
{
    RestoreFaceFirst();
    const auto* other = surfaceB.get();
    const auto objective = Numerics::MakeSweptFaceDistance<KindOf<Face>(), N, 2>(
        *kernelSurface, [other](const double* x) { return other->PointAt(x[0], x[1]); });
    if (!finePrimaryOnly) {
        const bool ok = Numerics::SweptFaceClosest(sweepSearch, objective, uA, vA, {uB, vB});
        // Against a box-like super-ellipsoid the search stalls where its angles bunch up at a face centre (a
        // cylinder's side 0.2 below a face of one with exponents 0.1 was measured 0.2007 from it): the points are
        // projected onto each other's surface in turn while they come nearer.
        if (Numerics::BoxLikeSuperEllipsoid(*surfaceB) &&
            !AlongBothNormals(kernelSurface->PointAt(uA, vA), kernelSurface->NormalAt(uA, vA),
                              surfaceB->PointAt(uB, vB), surfaceB->NormalAt(uB, vB))) {
            ProjectBetweenFaceAndOther(length(surfaceB->PointAt(uB, vB) - kernelSurface->PointAt(uA, vA)));
        }
        return ok;
    }
    const bool converged = Numerics::SweptFaceClosestPrimaryOnly(sweepSearch, objective, uA, vA, {uB, vB});
    if constexpr (!isCylinder) {
        // The fine simplex hardly leaves its start: from a start some way off (after the tracking of an exchanged
        // pair) it stops short. The quasi-Newton run from its end is kept where it comes nearer.
        auto f = objective;
        const Parameters<searchSize> reached(N == 1 ? uA : vA, uB, vB);
        Numerics::MinimizationResult<searchSize> polished = sweepSearch.secondary->Minimize(f, reached);
        sweepSearch.secondary->ClampParameters(polished.parameters);
        if (polished.converged && f(polished.parameters) < f(reached)) {
            uB = polished.parameters[1];
            vB = polished.parameters[2];
            objective.FaceParameters(polished.parameters, uA, vA);
        }
    }
    return converged;
}

template <template <int> class Face, int N>
bool SweptFaceSurface<Face, N>::TrackParameters()
{
    // Exchanged, the face is the second surface: the tracking of two general surfaces.
    if (first != kernelSurface)
        return TrackSecondParameters();
    // The height of the other surface's point over the face along the face's normal at its nearest point, and
    // the part of the offset across that normal. That part is nothing over the face; past an edge of the face,
    // where the nearest point stays on the edge, it is how far past. The height alone there is that of the
    // surface the face would continue into: beside a cylinder lying on a plane it stays the gap all along the
    // axis, and the tracked point ran off the face's end along it.
    auto objective = [this](const Parameters<2>& x) {
        const Vector3 q = surfaceB->PointAt(x[0], x[1]);
        FaceParameters(q, uA, vA);
        const Vector3 offset = q - kernelSurface->PointAt(uA, vA);
        const Vector3 n = kernelSurface->NormalAt(uA, vA);
        const double height = dot(offset, n);
        return height + length(offset - n * height);
    };
    Parameters<2> x;
    const bool ok = parameterTracker.Minimize(objective, Parameters<2>(uB, vB), x);
    uB = x[0];
    vB = x[1];
    if constexpr (isCylinder) {
        if (ok && surfaceB->Kind() == Geometry::GeometryKind::RGKPlane)
            CentreOverParallelPlane();
    }
    if constexpr (std::is_same_v<Face<N>, Geometry::RGKRevolution<N>>) {
        if (ok && surfaceB->Kind() == Geometry::GeometryKind::RGKPlane && DeepestPointOfDiscOverPlane()) {
            // The plane's point lies straight under the disc's deepest point, along the plane's normal.
            EvaluateSignedDistance();
            return true;
        }
    }
    const Vector3 q = surfaceB->PointAt(uB, vB);
    if constexpr (isCylinder) {
        // The cylinder's closed form is its nearest point, which the check would fall back to.
        double checkU = uA, checkV = vA;
        CheckNormalAngle(*kernelSurface, q, checkU, checkV);
        if (checkU != uA || checkV != vA)
            FaceParameters(q, uA, vA);
    } else {
        CheckNormalAngle(*kernelSurface, q, uA, vA);
    }
    if (ok)
        EvaluateSignedDistance();
    return ok;
}

template <template <int> class Face, int N>
void SweptFaceSurface<Face, N>::CentreOverParallelPlane()
{
    if constexpr (isCylinder) {
        const auto* plane = static_cast<const Geometry::RGKPlane*>(surfaceB.get());
        const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
        const Geometry::ParameterRange& axial = kernelSurface->AxialRange();
        double& along = N == 1 ? uA : vA;
        const double middle = 0.5 * (axial.lo + axial.hi);
        const double a = N == 1 ? middle : uA, b = N == 1 ? vA : middle;
        Vector3 angular, axis;
        kernelSurface->UnitTangentsAt(a, b, N == 1 ? axis : angular, N == 1 ? angular : axis);
        const double halfAxis = 0.5 * (axial.hi - axial.lo);
        if (!(std::abs(dot(axis, frame.normal)) * halfAxis <= 1e-8))
            return;
        // Over the face only: a side reaching past the face's edge keeps its point.
        const Vector3 centre = kernelSurface->PointAt(a, b);
        const Vector3 offset = centre - frame.centre;
        const double fu = dot(offset, frame.tangentU), fv = dot(offset, frame.tangentV);
        if (!(fu >= frame.uLo && fu <= frame.uHi && fv >= frame.vLo && fv <= frame.vHi))
            return;
        // The outer side of a cylinder whose axis lies in front of the plane only.
        const Vector3 onAxis = Geometry::ToGlobalPoint(kernelSurface->Placement(),
                                                       kernelSurface->frame.ToLocal(Vector3{0.0, 0.0, middle}));
        if (!(dot(kernelSurface->NormalAt(a, b), centre - onAxis) > 0.0) ||
            !(dot(onAxis - frame.centre, frame.normal) > 0.0))
            return;
        // The point of the middle section facing the plane, in closed form: the tracker's tolerance on the height,
        // flat to second order across the contact line, left it a fraction of a micrometre aside, and the solid
        // rolled off on that lever.
        const double r = kernelSurface->Radius();
        along = middle;
        FaceParameters(onAxis - frame.normal * (2.0 * r), uA, vA);
        Numerics::PlaneClosestParameters(frame, kernelSurface->PointAt(uA, vA), uB, vB);
    }
}

template <template <int> class Face, int N>
const typename SweptFaceSurface<Face, N>::DiscShape& SweptFaceSurface<Face, N>::Disc()
{
    if (discShape)
        return *discShape;
    DiscShape shape;
    if constexpr (std::is_same_v<Face<N>, Geometry::RGKRevolution<N>>) {
        const Geometry::ParameterRange& profile = kernelSurface->ProfileRange();
        const double angle = kernelSurface->AngleRange().lo;
        // Points of the profile in the face's frame, whose z axis is the axis of revolution.
        auto at = [&](double p) {
            return N == 1 ? kernelSurface->FramePoint(p, angle) : kernelSurface->FramePoint(angle, p);
        };
        // A kernel failure leaves the face as no disc.
        try {
            const Vector3 lo = at(profile.lo), hi = at(profile.hi);
            const double rLo = std::hypot(lo.x, lo.y), rHi = std::hypot(hi.x, hi.y);
            const double radius = std::max(rLo, rHi);
            const double tolerance = 1e-9 * (1.0 + radius);
            const Geometry::ParameterRange& angles = kernelSurface->AngleRange();
            bool flat = radius > tolerance && std::min(rLo, rHi) <= tolerance &&
                        angles.hi - angles.lo >= 2.0 * std::numbers::pi - 1e-9;
            for (int i = 1; flat && i <= 4; ++i) {
                // The profile is a straight line square to the axis: its points keep the height of its ends and lie
                // on the line out from the axis through the rim.
                const Vector3 q = at(profile.lo + (profile.hi - profile.lo) * i / 4.0);
                const Vector3 rim = rLo > rHi ? lo : hi;
                flat = std::abs(q.z - lo.z) <= tolerance && std::abs(q.x * rim.y - q.y * rim.x) <= tolerance * radius;
            }
            if (flat) {
                shape.disc = true;
                shape.axisEnd = rLo < rHi ? profile.lo : profile.hi;
                shape.rimEnd = rLo < rHi ? profile.hi : profile.lo;
                shape.radius = radius;
            }
        } catch (const std::exception&) {
            shape = DiscShape{};
        }
    }
    discShape = shape;
    return *discShape;
}

template <template <int> class Face, int N>
bool SweptFaceSurface<Face, N>::DeepestPointOfDiscOverPlane()
{
    if constexpr (std::is_same_v<Face<N>, Geometry::RGKRevolution<N>>) {
        const DiscShape& disc = Disc();
        if (!disc.disc)
            return false;
        const auto* plane = static_cast<const Geometry::RGKPlane*>(surfaceB.get());
        const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(*plane);
        double& angle = N == 1 ? vA : uA;
        // The disc's normal, the same all over it, from the middle of its profile.
        const double middle = 0.5 * (disc.axisEnd + disc.rimEnd);
        const Vector3 n = N == 1 ? kernelSurface->NormalAt(middle, angle) : kernelSurface->NormalAt(angle, middle);
        const bool facing = dot(n, frame.normal) < 0.0;
        const Vector3 centre =
            N == 1 ? kernelSurface->PointAt(disc.axisEnd, angle) : kernelSurface->PointAt(angle, disc.axisEnd);
        // Across the disc towards the plane: the height over the plane falls along it, to the rim.
        const Vector3 down = frame.normal * -1.0 - n * dot(frame.normal * -1.0, n);
        const double across = length(down);
        Vector3 deepest = centre;
        double fu = uA, fv = vA;
        if (across * disc.radius > 1e-8) {
            deepest = centre + down * (disc.radius / across);
            FaceParameters(deepest, fu, fv);
            // A disc turned away from the plane touches it with its rim alone: the point is put a part in ten
            // thousand of the profile past the rim, off the face, so that the contact passes to the rim's edge
            // there (measured from the plane's points behind the disc, the height fell without bound, and the
            // point ran off to the far side of the plane face).
            (N == 1 ? fu : fv) = facing ? disc.rimEnd : disc.rimEnd + 1e-4 * (disc.rimEnd - disc.axisEnd);
        } else if (!facing) {
            return false;
        } else {
            (N == 1 ? fu : fv) = disc.axisEnd;
            (N == 1 ? fv : fu) = angle;
        }
        const Vector3 offset = deepest - frame.centre;
        const double pu = dot(offset, frame.tangentU), pv = dot(offset, frame.tangentV);
        if (!(pu >= frame.uLo && pu <= frame.uHi && pv >= frame.vLo && pv <= frame.vHi))
            return false;
        uA = fu;
        vA = fv;
        Numerics::PlaneClosestParameters(frame, kernelSurface->PointAt(uA, vA), uB, vB);
        return true;
    }
    return false;
}

// Two extrusions

template <int N, int M>
RGKExtrusionRGKExtrusion<N, M>::RGKExtrusionRGKExtrusion(const GeometryPtr& a, const GeometryPtr& b)
    : SweptFaceSurface<Geometry::RGKExtrusion, N>(a, b),
      otherSurface(TypedAs<Geometry::RGKExtrusion<M>>(this->second, "extrusion face"))
{
    this->finePrimaryOnly = true;
    this->SetupMinimizers();
}

template <int N, int M>
std::array<Numerics::ParameterRange, 2> RGKExtrusionRGKExtrusion<N, M>::OtherRanges() const
{
    if (!otherSurface)
        return SweptFaceSurface<Geometry::RGKExtrusion, N>::OtherRanges();
    return {otherSurface->ownU, otherSurface->ownV};
}

// An extrusion and a convex surface

template <int N>
ConvexSurfaceRGKExtrusion<N>::ConvexSurfaceRGKExtrusion(const GeometryPtr& a, const GeometryPtr& b)
    : SweptFaceSurface<Geometry::RGKExtrusion, N>(a, b),
      otherSurface(TypedAs<Geometry::ConvexSurface>(this->second, "convex surface"))
{
    this->finePrimaryOnly = true;
    this->SetupMinimizers();
}

template <int N>
bool ConvexSurfaceRGKExtrusion<N>::TrackNormal()
{
    if (this->first != this->kernelSurface) {
        // Exchanged: the direction tracking of two general surfaces. Should it turn the surfaces back, the
        // face is first again and takes the class's records.
        const bool ok = this->TrackDirection(nullptr);
        if (this->first == this->kernelSurface)
            this->SetupMinimizers();
        return ok;
    }
    // The direction tracking with the convex surface's closed form. On failure the parameters come back, and
    // where the normal has turned more against the line between the points than the convex surface's normal,
    // the surfaces are exchanged with the records of two general surfaces.
    return this->TrackDirection(otherSurface);
}

template class SweptFaceSurface<Geometry::RGKCylinder, 0>;
template class SweptFaceSurface<Geometry::RGKCylinder, 1>;
template class SweptFaceSurface<Geometry::RGKRevolution, 0>;
template class SweptFaceSurface<Geometry::RGKRevolution, 1>;
template class SweptFaceSurface<Geometry::RGKExtrusion, 0>;
template class SweptFaceSurface<Geometry::RGKExtrusion, 1>;
template class RGKExtrusionRGKExtrusion<0, 0>;
template class RGKExtrusionRGKExtrusion<0, 1>;
template class RGKExtrusionRGKExtrusion<1, 1>;
template class ConvexSurfaceRGKExtrusion<0>;
template class ConvexSurfaceRGKExtrusion<1>;
template class SweptFacePoint<Geometry::RGKExtrusion, 0>;
template class SweptFacePoint<Geometry::RGKExtrusion, 1>;
template class SweptFacePoint<Geometry::RGKRevolution, 0>;
template class SweptFacePoint<Geometry::RGKRevolution, 1>;
template class RGKCylinderPoint<0>;
template class RGKCylinderPoint<1>;
template class SweptFaceCurve<Geometry::RGKExtrusion, 0>;
template class SweptFaceCurve<Geometry::RGKExtrusion, 1>;
template class SweptFaceCurve<Geometry::RGKRevolution, 0>;
template class SweptFaceCurve<Geometry::RGKRevolution, 1>;
template class SweptFaceCurve<Geometry::RGKCylinder, 0>;
template class SweptFaceCurve<Geometry::RGKCylinder, 1>;

}  // namespace Mekvora::Contact::GeometryPair
