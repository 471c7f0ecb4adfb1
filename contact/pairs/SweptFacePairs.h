// Kernel sweep faces (extrusions, revolutions, cylinders) against points and curves. N is the index of the
// face's sweep parameter among (u, v): the sweep parameter of a point follows in closed form, so a point
// searches only the profile parameter (a cylinder nothing at all), and a curve searches the profile
// parameter with its own. The face is always the first geometry.
#pragma once

#include <array>
#include <optional>
#include <type_traits>

#include "contact/geometry/SweptFaces.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/PointPairs.h"
#include "contact/pairs/SurfaceCurvePairs.h"
#include "contact/pairs/SurfaceSpherePairs.h"
#include "contact/pairs/SurfaceSurfacePairs.h"

namespace Mekvora::Contact::GeometryPair {

// An extruded or revolved face and a point: the profile parameter by the start search once, then local
// searches from the previous one.
template <template <int> class Face, int N>
class SweptFacePoint : public ParameterizedSurfacePoint {
public:
    SweptFacePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool LocalSearch() override;

protected:
    std::shared_ptr<Face<N>> face;
    Numerics::ContactMinimizers<1> profileSearch;
};

template <int N>
using RGKExtrusionPoint = SweptFacePoint<Geometry::RGKExtrusion, N>;
template <int N>
using RGKRevolutionPoint = SweptFacePoint<Geometry::RGKRevolution, N>;

// A cylindrical face and a point: angle and axial position in closed form.
template <int N>
class RGKCylinderPoint : public ParameterizedSurfacePoint {
public:
    RGKCylinderPoint(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::RGKCylinder<N>> face;
};

// A sweep face and a curve. An extruded or revolved face searches (profile, t) together, and each side of
// that box on its own, a cylinder t alone; the face parameters of the curve point follow in closed form. Tracking runs
// over t on the signed distance from the face; only the extrusion tracks over the normal's direction first.
template <template <int> class Face, int N>
class SweptFaceCurve : public ParameterizedSurfaceParameterizedCurve {
public:
    SweptFaceCurve(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool TrackNormal() override;

protected:
    bool RefineCurveParameter() override;

private:
    static constexpr bool isCylinder = std::is_same_v<Face<N>, Geometry::RGKCylinder<N>>;

    // The face parameters of a global point by the face's own closest-parameter rule.
    void FaceParameters(const Vector3& q, double& fu, double& fv);

    std::shared_ptr<Face<N>> face;
    Numerics::ContactMinimizers<isCylinder ? 1 : 2> sweepSearch;
    Numerics::ContactMinimizers<1> profileSearch;
    // The curve parameter alone, for the sides of the (profile, t) search where the profile is held at an end.
    Numerics::ContactMinimizers<1> curveSearch;
};

template <int N>
using RGKExtrusionParameterizedCurve = SweptFaceCurve<Geometry::RGKExtrusion, N>;
template <int N>
using RGKRevolutionParameterizedCurve = SweptFaceCurve<Geometry::RGKRevolution, N>;
template <int N>
using RGKCylinderParameterizedCurve = SweptFaceCurve<Geometry::RGKCylinder, N>;

// An extruded or revolved face and a sphere: the face's closest parameters of the centre by the profile
// search, the sweep parameter in closed form; the sphere point facing the face (the deepest one behind it
// in the signed form).
template <template <int> class Face, int N>
class SweptFaceSphere : public ParameterizedSurfaceSphere {
public:
    SweptFaceSphere(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool FindSignedStartPoint() override;
    bool LocalSearch() override;
    bool SignedLocalSearch() override;

private:
    std::shared_ptr<Face<N>> kernelSurface;
    Numerics::ContactMinimizers<1> profileSearch;
};

template <int N>
using RGKExtrusionSphere = SweptFaceSphere<Geometry::RGKExtrusion, N>;
template <int N>
using RGKRevolutionSphere = SweptFaceSphere<Geometry::RGKRevolution, N>;

// A cylindrical face and a sphere in closed form, without search.
template <int N>
class RGKCylinderSphere : public ParameterizedSurfaceSphere {
public:
    RGKCylinderSphere(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    bool LocalSearch() override;
    bool SignedLocalSearch() override;

private:
    std::shared_ptr<Geometry::RGKCylinder<N>> kernelSurface;
};

// A revolved face and a sphere-line: the profile and axis parameters searched together, the angle of the
// axis point in closed form.
template <int N>
class RGKRevolutionSphereLine : public ParameterizedSurfaceSphereLine {
public:
    RGKRevolutionSphereLine(const GeometryPtr& a, const GeometryPtr& b);

    // An axis found through the face takes its point farthest behind it, as the general pair does.
    bool FindStartPoint() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::RGKRevolution<N>> kernelSurface;
    Numerics::ContactMinimizers<2> sweepSearch;
};

// A cylindrical face and a sphere-line: the axis parameter searched, the face parameters of the axis point
// in closed form.
template <int N>
class RGKCylinderSphereLine : public ParameterizedSurfaceSphereLine {
public:
    RGKCylinderSphereLine(const GeometryPtr& a, const GeometryPtr& b);

    // Where the axis found reaches through the face, the distance searched is zero along the curve where it
    // pierces it: the axis point farthest behind the face is then taken instead.
    bool FindStartPoint() override;
    bool LocalSearch() override;

private:
    template <class Objective>
    void TakeDeepestAxisPoint(const Objective& objective);

    std::shared_ptr<Geometry::RGKCylinder<N>> kernelSurface;
    Numerics::ContactMinimizers<1> axisSearch;
};

// A sweep face and a second parameterised surface, the face first whatever the order given. The face's
// nearest point to a point of the other surface follows from its closed form (and a profile search for
// revolutions and extrusions), so the free search runs over the other surface's parameters (with the
// face's profile parameter) and tracking over the other surface's parameters alone, on the signed distance
// from the face. Only the convex-surface pair tracks over the normal's direction, and only it exchanges its
// surfaces, when that tracking fails with its normal turned away; exchanged, it tracks as two general surfaces
// do, and its next free search puts the face first again.
template <template <int> class Face, int N>
class SweptFaceSurface : public ParameterizedSurfaceParameterizedSurface {
public:
    SweptFaceSurface(const GeometryPtr& a, const GeometryPtr& b);

    // The face, wherever an exchange has put it.
    GeometryPtr FirstGeometry() const override { return kernelSurface; }
    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool TrackNormal() override { return false; }
    bool TrackParameters() override;
    // The class's records with the face first; those of two general surfaces while exchanged.
    void SetupMinimizers() override;

protected:
    static constexpr bool isCylinder = std::is_same_v<Face<N>, Geometry::RGKCylinder<N>>;
    static constexpr int searchSize = isCylinder ? 2 : 3;

    // The face parameters of a global point by the face's own closest-parameter rule.
    void FaceParameters(const Vector3& q, double& fu, double& fv);
    // AlternateProjections from the current parameters, `best` their distance: the face point onto the other
    // surface (NearestParametersOrFoot), that point back onto the face (FaceParameters).
    void ProjectBetweenFaceAndOther(double best);
    // The other surface's ranges the searches and the tracker run over.
    virtual std::array<Numerics::ParameterRange, 2> OtherRanges() const;
    // Puts the face first again after an exchange, with the class's own records.
    void RestoreFaceFirst();
    // A cylinder side whose axis lies parallel to a plane face (the half-axis across the plane within 1e-8) and
    // whose middle lies over the face touches it at the middle of its axis, as a sphere-line does: along a line
    // contact the point found lay anywhere, an end mostly, and the solid rocked on it.
    void CentreOverParallelPlane();
    // A flat disc of revolution (a whole turn of a straight profile out from the axis, square to it) facing a plane
    // face touches it at its deepest point, the plane's point straight under it, where that lies over the face: at
    // its centre when it lies parallel (across the plane by 1e-8 at its rim at most), else at the point of its rim
    // reaching farthest towards the plane. Over a flat contact the height is the same all over a parallel disc, and
    // the tracked point lay anywhere on it (a spun solid standing on its base rocked on that lever); over a tilted
    // one it falls linearly to the rim, and the tracking stopped short of it. A disc turned away from the plane, not
    // parallel to it, takes that rim point just past the rim, so that its rim's edge takes the contact. Whether it
    // took such a point.
    bool DeepestPointOfDiscOverPlane();
    // The disc's shape, found once: whether the face is such a disc, the profile parameter at the axis, the
    // profile parameter at the rim and the rim's radius.
    struct DiscShape {
        bool disc = false;
        double axisEnd = 0.0;
        double rimEnd = 0.0;
        double radius = 0.0;
    };
    const DiscShape& Disc();
    std::optional<DiscShape> discShape;
    // Whether the free search runs the fine primary alone.
    bool finePrimaryOnly = false;

    std::shared_ptr<Face<N>> kernelSurface;
    Numerics::ContactMinimizers<searchSize> sweepSearch;
    Numerics::ContactMinimizers<1> profileSearch;
};

template <int N>
using RGKCylinderParameterizedSurface = SweptFaceSurface<Geometry::RGKCylinder, N>;
template <int N>
using RGKRevolutionParameterizedSurface = SweptFaceSurface<Geometry::RGKRevolution, N>;
template <int N>
using ParameterizedSurfaceRGKExtrusion = SweptFaceSurface<Geometry::RGKExtrusion, N>;

// Two kernel extrusions: the fine primary alone in the free search, the second face's own clamping ranges.
template <int N, int M>
class RGKExtrusionRGKExtrusion : public SweptFaceSurface<Geometry::RGKExtrusion, N> {
public:
    RGKExtrusionRGKExtrusion(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr SecondGeometry() const override { return otherSurface; }

protected:
    std::array<Numerics::ParameterRange, 2> OtherRanges() const override;

private:
    std::shared_ptr<Geometry::RGKExtrusion<M>> otherSurface;
};

// A kernel extrusion and a convex analytic surface: the fine primary alone in the free search; tracked over
// the normal's direction with the convex surface's closed form. When that tracking fails with the normal turned
// more against the line between the points than the convex surface's normal is, the surfaces are exchanged.
template <int N>
class ConvexSurfaceRGKExtrusion : public SweptFaceSurface<Geometry::RGKExtrusion, N> {
public:
    ConvexSurfaceRGKExtrusion(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr SecondGeometry() const override { return otherSurface; }
    bool TrackNormal() override;

private:
    std::shared_ptr<Geometry::ConvexSurface> otherSurface;
};

}  // namespace Mekvora::Contact::GeometryPair
