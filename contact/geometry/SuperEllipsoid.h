// The convex analytic contact primitives: super-ellipsoids and their three shapes box, cylinder and sphere.
// Everything is closed form: point, normal, tangents, inside test and the inverse of the normal map.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Geometry {

// x = a C(u, eu) C(v, ev), y = b S(u, eu) C(v, ev), z = c S(v, ev) with C(w, e) = sgn(cos w)|cos w|^e and
// S(w, e) = sgn(sin w)|sin w|^e. Also used to sample sections of kernel solids.
Vector3 SuperEllipsoidPoint(const Vector3& semiAxes, double exponentU, double exponentV, double u, double v);

class SuperEllipsoid : public ConvexSurface {
public:
    // u periodic over [-pi, pi], v periodic over [-pi/2, pi/2]; semi-axes and exponents zero.
    SuperEllipsoid(std::int32_t kind, const TopologyPtr& owner);
    SuperEllipsoid(const TopologyPtr& owner, const Vector3& semiAxes, double exponentU, double exponentV);
    // No owner; the exponents are left to the caller.
    SuperEllipsoid(std::int32_t kind, std::shared_ptr<const CoordinateFrame> placement);

    Vector3 Extents() const override { return semiAxes * 2.0; }
    // Points on the surface count as inside.
    bool ContainsPoint(const Vector3& local) const override;
    Vector3 LocalPointAt(double u, double v) const override;
    Vector3 LocalNormalAt(double u, double v) const override;
    // Each parameter is first moved off the angles where the exponents make the derivative singular.
    void LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const override;
    void LocalParametersForNormal(const Vector3& d, double& u, double& v) const override;
    // A face within a hundred-billionth of a radian of facing the plane touches it at its centre.
    void LocalParametersFacingPlane(const Vector3& d, double& u, double& v) const override;

    Vector3 semiAxes;
    double exponentU = 0;
    double exponentV = 0;
};

class Box : public SuperEllipsoid {
public:
    using SuperEllipsoid::SuperEllipsoid;
};

class Cylinder : public SuperEllipsoid {
public:
    using SuperEllipsoid::SuperEllipsoid;
};

class Sphere : public SuperEllipsoid {
public:
    using SuperEllipsoid::SuperEllipsoid;
};

// The factories return no geometry for a semi-axis that is not positive or an exponent outside (0, 2): such a
// shape has no finite unit normal. Each builds the root finder before it hands the geometry out.

// Semi-axes half the sizes; both exponents CalcSettings `superellipsoid_parameter`.
std::unique_ptr<Box> MakeBox(const TopologyPtr& owner, const Vector3& sizes);
// Semi-axes (r, r, L/2) with the axis along local z; exponents 1 and `superellipsoid_parameter`.
std::unique_ptr<Cylinder> MakeCylinder(const TopologyPtr& owner, double radius, double length);
std::unique_ptr<Sphere> MakeSphere(const TopologyPtr& owner, double radius);
// Exactly the given semi-axes (not halved) and exponents.
std::unique_ptr<SuperEllipsoid> MakeSuperEllipsoid(const TopologyPtr& owner, const Vector3& semiAxes, double exponentU,
                                                   double exponentV);
// A sphere without owner about the placement's origin, for bounding shapes.
std::shared_ptr<Sphere> MakeBoundingSphere(std::shared_ptr<const CoordinateFrame> placement, double radius);

// The ranges every super-ellipsoid has.
inline constexpr double SuperEllipsoidPi = 3.141592653589793;
inline const ParameterRange SuperEllipsoidURange{ParameterRange::Periodic, -SuperEllipsoidPi, SuperEllipsoidPi};
inline const ParameterRange SuperEllipsoidVRange{ParameterRange::Periodic, -SuperEllipsoidPi / 2, SuperEllipsoidPi / 2};

}  // namespace Mekvora::Contact::Geometry
