#include "contact/geometry/ContactGeometry.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/SuperEllipsoidFoot.h"
#include "contact/topology/ContactTopology.h"

namespace Mekvora::Contact::Geometry {

namespace {
// The largest sine between a surface's normal and the direction asked for that still counts as parallel.
constexpr double kNormalRootSine = 1e-6;

std::shared_ptr<const CoordinateFrame> PlacementOf(const TopologyPtr& owner)
{
    if (!owner) {
        return std::make_shared<const CoordinateFrame>();
    }
    return owner->SharedBodyPlacement();
}
}  // namespace

ContactGeometry::ContactGeometry(std::int32_t kind, const TopologyPtr& owner)
    : kind(kind), placement(PlacementOf(owner)), owner(owner)
{
}

ContactGeometry::ContactGeometry(std::int32_t kind, std::shared_ptr<const CoordinateFrame> placement)
    : kind(kind), placement(placement ? std::move(placement) : std::make_shared<const CoordinateFrame>())
{
}

ContactGeometry::~ContactGeometry() = default;

TopologyPtr ContactGeometry::Topology() const { return owner.lock(); }

bool GeneralizedSurface::ContainsPoint(const Vector3&) const { return false; }

bool ParameterizedSurface::SolveParametersForNormal(const Vector3& d, double& u, double& v) const
{
    if (!solver) {
        return false;
    }
    const auto result = solver->Solve<2>(
        [this, &d](const double* x, double* f) {
            Vector3 tu, tv;
            LocalTangentsAt(x[0], x[1], tu, tv);
            f[0] = dot(tu, d);
            f[1] = dot(tv, d);
        },
        {u, v});
    u = result.parameters[0];
    v = result.parameters[1];
    if (!result.converged)
        return false;
    // Where a tangent vanishes (a sphere's pole, the apex of a cone) the two products vanish along a whole line of
    // points whose normal is not d: such a root is no answer. The test is on the unit vectors, so it holds at any
    // size of the surface, where the products scale with it.
    const double dd = dot(d, d);
    const Vector3 n = LocalNormalAt(u, v);
    const Vector3 c = cross(n, d);
    return dot(c, c) <= kNormalRootSine * kNormalRootSine * dd * dot(n, n);
}

bool ParameterizedSurface::ParametersInRange(double u, double v) const
{
    return SurfaceParameterInRange(uRange, u) && SurfaceParameterInRange(vRange, v);
}

void ParameterizedSurface::RebuildSolver()
{
    const ParameterRange ranges[] = {uRange, vRange};
    BroydenRootFinder::Create(solver, ranges);
}

bool ParameterizedSurface::SolveFootParameters(const Vector3& target, double& u, double& v) const
{
    if (!solver) {
        return false;
    }
    const auto result = solver->Solve<2>(
        [this, &target](const double* x, double* f) {
            Vector3 tu, tv;
            LocalTangentsAt(x[0], x[1], tu, tv);
            const Vector3 r = target - LocalPointAt(x[0], x[1]);
            f[0] = dot(tu, r);
            f[1] = dot(tv, r);
        },
        {u, v});
    if (result.converged) {
        u = result.parameters[0];
        v = result.parameters[1];
    }
    return result.converged;
}

void ParameterizedSurface::UnitTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const
{
    Vector3 lu, lv;
    LocalTangentsAt(u, v, lu, lv);
    tu = ToGlobalDirection(*placement, lu * (1.0 / length(lu)));
    tv = ToGlobalDirection(*placement, lv * (1.0 / length(lv)));
}

// The foot equations hold at the farthest point of a convex surface as at its nearest: from a start near the pole
// of the surface's angles the solve may end on its far side. A foot farther than the start is no answer: a
// super-ellipsoid's foot on its implicit form is taken when it is nearer, else the start stays.
void ConvexSurface::LocalNearestParameters(const Vector3& target, const Vector3&, double& u, double& v) const
{
    const double startU = u, startV = v;
    const double startGap = length(LocalPointAt(u, v) - target);
    SolveFootParameters(target, u, v);
    if (!std::isfinite(startGap) || length(LocalPointAt(u, v) - target) <= startGap)
        return;
    double footU = startU, footV = startV;
    const auto* shape = dynamic_cast<const SuperEllipsoid*>(this);
    if (shape &&
        Numerics::SuperEllipsoidFootParameters(*shape, ToGlobalPoint(Placement(), target), true, footU, footV) &&
        length(LocalPointAt(footU, footV) - target) < startGap) {
        u = footU;
        v = footV;
    } else {
        u = startU;
        v = startV;
    }
}

bool ParameterizedCurve::ParameterInRange(double t) const { return CurveParameterInRange(range, t, UnitPrecision()); }

double ParameterizedCurve::UnitPrecision() const { return KernelContext().GetUnitPrecision(); }

bool ParameterizedCurve::SolveParameterForNormal(const Vector3& d, double& t) const
{
    if (!solver) {
        return false;
    }
    const auto result =
        solver->Solve<1>([this, &d](const double* x, double* f) { f[0] = dot(LocalTangentAt(x[0]), d); }, {t});
    t = result.parameters[0];
    return result.converged;
}

void ParameterizedCurve::RebuildSolver() { BroydenRootFinder::Create(solver, std::span(&range, 1)); }

Vector3 ParameterizedCurve::UnitTangentAt(double t) const
{
    const Vector3 d = LocalTangentAt(t);
    return ToGlobalDirection(*placement, d * (1.0 / length(d)));
}

}  // namespace Mekvora::Contact::Geometry
