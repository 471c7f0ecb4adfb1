// Kernel sweep faces (extrusions, revolutions, cylinders) against points and curves. N is the index of the
// face's sweep parameter among (u, v): the sweep parameter of a point follows in closed form, so a point
// searches only the profile parameter (a cylinder nothing at all), and a curve searches the profile
// parameter with its own. The face is always the first geometry.
#pragma once

#include <type_traits>

#include "contact/geometry/SweptFaces.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/PointPairs.h"
#include "contact/pairs/SurfaceCurvePairs.h"
#include "contact/pairs/SurfaceSpherePairs.h"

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

// A sweep face and a curve. An extruded or revolved face searches (profile, t) together, a cylinder t
// alone; the face parameters of the curve point follow in closed form. Tracking runs over t on the signed
// distance from the face; only the extrusion tracks over the normal's direction first.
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

    bool FindStartPoint() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::RGKCylinder<N>> kernelSurface;
    Numerics::ContactMinimizers<1> axisSearch;
};

}  // namespace Mekvora::Contact::GeometryPair
