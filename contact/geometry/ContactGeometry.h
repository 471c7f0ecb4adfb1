// The contact geometry family's bases: every exact geometry of a contact topology, the surfaces that bound
// solids, parameterised surfaces S(u, v) and curves C(t) in the local axes of their body, and the convex
// surfaces whose normal map has a closed-form inverse. Local results reach global axes through the placement of
// the owning body, which the geometry shares with that body's topology.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/Vector3.h"
#include "contact/geometry/BroydenRootFinder.h"
#include "geometry/StartPointSearch.h"

namespace Mekvora::Contact::Topology {
class ContactTopology;
}

namespace Mekvora::Contact::Geometry {

using TopologyPtr = std::shared_ptr<Topology::ContactTopology>;

// Geometry kind codes; they key the geometry-pair dispatch.
namespace GeometryKind {
inline constexpr std::int32_t Point = 1;
inline constexpr std::int32_t RGKLine = 2;
inline constexpr std::int32_t RGKCurve = 3;
inline constexpr std::int32_t RGKPlane = 4;
inline constexpr std::int32_t RGKSurface = 5;
inline constexpr std::int32_t RGKExtrusion0 = 6;
inline constexpr std::int32_t RGKExtrusion1 = 7;
inline constexpr std::int32_t RGKRevolution0 = 8;
inline constexpr std::int32_t RGKRevolution1 = 9;
inline constexpr std::int32_t RGKCylinder0 = 10;
inline constexpr std::int32_t RGKCylinder1 = 11;
inline constexpr std::int32_t SuperEllipsoid = 12;
inline constexpr std::int32_t Cylinder = 13;
inline constexpr std::int32_t Box = 14;
inline constexpr std::int32_t Sphere = 15;
inline constexpr std::int32_t SphereLine = 16;
inline constexpr std::int32_t FlatGroove = 17;
inline constexpr std::int32_t RoundGroove = 18;
inline constexpr std::int32_t AABB = 19;
}  // namespace GeometryKind

// Global <-> local for a placement whose axes are the columns of its row-major matrix.
inline Vector3 ToGlobalPoint(const CoordinateFrame& f, const Vector3& local) { return f.axes * local + f.origin; }
inline Vector3 ToGlobalDirection(const CoordinateFrame& f, const Vector3& local) { return f.axes * local; }
inline Vector3 ToLocalDirection(const CoordinateFrame& f, const Vector3& d)
{
    const double* m = f.axes.m;
    return {d.x * m[0] + d.y * m[3] + d.z * m[6], d.x * m[1] + d.y * m[4] + d.z * m[7],
            d.x * m[2] + d.y * m[5] + d.z * m[8]};
}
inline Vector3 ToLocalPoint(const CoordinateFrame& f, const Vector3& global)
{
    return ToLocalDirection(f, global - f.origin);
}

class ParameterizedSurface;

class ContactGeometry {
public:
    virtual ~ContactGeometry();
    ContactGeometry(const ContactGeometry&) = delete;
    ContactGeometry& operator=(const ContactGeometry&) = delete;

    // The topology that carries the geometry; empty when it has none or it is gone. Never throws.
    virtual TopologyPtr Topology() const;
    // The geometry as a surface S(u, v), or null: what a dynamic_cast to ParameterizedSurface answers, without
    // its walk over the class names (the boundary tests of the pairs ask at every evaluation).
    virtual const ParameterizedSurface* AsParameterizedSurface() const { return nullptr; }

    std::int32_t Kind() const { return kind; }
    // The placement of the owning body. The geometry shares it, so it stays valid even after the body's
    // topology is gone, and follows the body's motion without the geometry being touched.
    const CoordinateFrame& Placement() const { return *placement; }
    const std::shared_ptr<const CoordinateFrame>& SharedPlacement() const { return placement; }

protected:
    // With an owning topology: its body's placement and a weak link to it (no link for an empty pointer, which
    // gets a placement of its own at the origin).
    ContactGeometry(std::int32_t kind, const TopologyPtr& owner);
    // With a placement alone: no owner (bounding geometries, shapes made outside any topology).
    ContactGeometry(std::int32_t kind, std::shared_ptr<const CoordinateFrame> placement);

    std::int32_t kind;
    std::shared_ptr<const CoordinateFrame> placement;
    std::weak_ptr<Topology::ContactTopology> owner;
};

// A surface bounding a solid; the broad phase and the inside tests use it.
class GeneralizedSurface : public ContactGeometry {
public:
    // Sizes along local x, y, z of a box enclosing the geometry.
    virtual Vector3 Extents() const = 0;
    // Whether a local point lies inside the bounded solid; false unless a surface knows better.
    virtual bool ContainsPoint(const Vector3& local) const;

protected:
    using ContactGeometry::ContactGeometry;
};

// A surface S(u, v) given in local coordinates.
class ParameterizedSurface : public GeneralizedSurface {
public:
    const ParameterizedSurface* AsParameterizedSurface() const final { return this; }
    virtual Vector3 LocalPointAt(double u, double v) const = 0;
    // The unit normal, outward for a surface that bounds a solid.
    virtual Vector3 LocalNormalAt(double u, double v) const = 0;
    // dS/du and dS/dv, not normalised.
    virtual void LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const = 0;
    // From (u, v), parameters where the normal is parallel to the local direction d (either sense). The end
    // parameters are written back; true only when the root finder ended within tolerance.
    virtual bool SolveParametersForNormal(const Vector3& d, double& u, double& v) const;
    // Open range test of the bounded ranges; other kinds never fail.
    virtual bool ParametersInRange(double u, double v) const;
    virtual bool IsConvexAt(double u, double v) const = 0;
    // Replaces the root finder by one over copies of uRange and vRange; called after the ranges change.
    virtual void RebuildSolver();
    // Parameters of the surface point nearest to the local target, starting from (u, v).
    virtual void LocalNearestParameters(const Vector3& target, const Vector3& current, double& u, double& v) const = 0;
    // From (u, v), parameters where both tangents are perpendicular to target - S(u, v); written back only when
    // the root finder converged.
    virtual bool SolveFootParameters(const Vector3& target, double& u, double& v) const;

    // Global forms through the placement.
    Vector3 PointAt(double u, double v) const { return ToGlobalPoint(*placement, LocalPointAt(u, v)); }
    Vector3 NormalAt(double u, double v) const { return ToGlobalDirection(*placement, LocalNormalAt(u, v)); }
    void UnitTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const;
    bool ParametersForNormal(const Vector3& d, double& u, double& v) const
    {
        return SolveParametersForNormal(ToLocalDirection(*placement, d), u, v);
    }

    ParameterRange uRange;
    ParameterRange vRange;
    const BroydenRootFinder* Solver() const { return solver.get(); }

protected:
    using GeneralizedSurface::GeneralizedSurface;

    std::unique_ptr<BroydenRootFinder> solver;
};

// A parameterised surface that is convex everywhere and knows the parameters of a given outward normal.
class ConvexSurface : public ParameterizedSurface {
public:
    bool IsConvexAt(double, double) const override { return true; }
    // The root finder's foot point; the current surface point is not needed.
    void LocalNearestParameters(const Vector3& target, const Vector3& current, double& u, double& v) const override;
    // Closed-form parameters of the point whose outward normal points along the local direction.
    virtual void LocalParametersForNormal(const Vector3& d, double& u, double& v) const = 0;

    // Through a convex surface the pairs use the closed form instead of the root finder.
    void ParametersForNormal(const Vector3& d, double& u, double& v) const
    {
        LocalParametersForNormal(ToLocalDirection(*placement, d), u, v);
    }
    // The parameters of the point a plane touches whose normal is -d (the surface's deepest or nearest point):
    // those of the normal d, unless the surface makes an exception for faces lying flat within rounding.
    virtual void LocalParametersFacingPlane(const Vector3& d, double& u, double& v) const
    {
        LocalParametersForNormal(d, u, v);
    }
    void ParametersFacingPlane(const Vector3& d, double& u, double& v) const
    {
        LocalParametersFacingPlane(ToLocalDirection(*placement, d), u, v);
    }

protected:
    using ParameterizedSurface::ParameterizedSurface;
};

// A curve bounding nothing: edges, lines.
class GeneralizedCurve : public ContactGeometry {
public:
    // The parameter of a local point lying on the curve within `distance_tolerance`; false when it is off it.
    virtual bool ParameterOfPoint(const Vector3& local, double& t) const = 0;
    virtual double DistanceTo(const Vector3& local) const = 0;
    virtual bool ParameterInRange(double t) const = 0;

protected:
    using ContactGeometry::ContactGeometry;
};

// A curve C(t) in local coordinates.
class ParameterizedCurve : public GeneralizedCurve {
public:
    // Periodic and unbounded ranges never fail; other kinds test the open range shrunk by the kernel's unit
    // precision at both ends.
    bool ParameterInRange(double t) const override;
    virtual Vector3 LocalPointAt(double t) const = 0;
    // C'(t), not normalised.
    virtual Vector3 LocalTangentAt(double t) const = 0;
    // The parameter of the curve point nearest to the local point, from t; t changes only on success.
    virtual void LocalNearestParameter(const Vector3& local, double& t) const = 0;
    // From t, the parameter where C'(t) . d = 0; the end value is written back, true only on convergence.
    virtual bool SolveParameterForNormal(const Vector3& d, double& t) const;
    virtual void RebuildSolver();

    Vector3 PointAt(double t) const { return ToGlobalPoint(*placement, LocalPointAt(t)); }
    Vector3 UnitTangentAt(double t) const;
    void NearestParameter(const Vector3& global, double& t) const
    {
        LocalNearestParameter(ToLocalPoint(*placement, global), t);
    }
    bool ParameterForNormal(const Vector3& d, double& t) const
    {
        return SolveParameterForNormal(ToLocalDirection(*placement, d), t);
    }

    ParameterRange range;
    const BroydenRootFinder* Solver() const { return solver.get(); }

protected:
    using GeneralizedCurve::GeneralizedCurve;
    // The unit precision of the kernel context the curve range test shrinks by.
    virtual double UnitPrecision() const;

    std::unique_ptr<BroydenRootFinder> solver;
};

}  // namespace Mekvora::Contact::Geometry
