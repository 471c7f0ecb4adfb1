// Helpers every pair family shares: the typed view of a geometry handed to a constructor, the parameter
// setters and the gap rule of the sphere-type pairs.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "contact/numerics/PointProjections.h"
#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact::GeometryPair {

// The geometry as its class; std::invalid_argument when it is missing or of another kind.
template <class T>
std::shared_ptr<T> Typed(const GeometryPtr& g, std::int32_t kind)
{
    if (!g || g->Kind() != kind)
        throw std::invalid_argument("contact pair: unexpected geometry kind");
    return std::static_pointer_cast<T>(g);
}

// The geometry as a base class; std::invalid_argument when it is missing or not one.
template <class T>
std::shared_ptr<T> TypedAs(const GeometryPtr& g, const char* what)
{
    auto typed = std::dynamic_pointer_cast<T>(g);
    if (!typed)
        throw std::invalid_argument(std::string("contact pair: not a ") + what);
    return typed;
}

// Copies the leading values of a parameter vector (or `ParameterValues`) into the pair's parameters, in order;
// one with fewer values than the pair keeps changes nothing.
template <class Values, class... Out>
void AssignParameters(const Values& values, Out&... out)
{
    if (values.size() < sizeof...(Out))
        return;
    std::size_t i = 0;
    ((out = values[i++]), ...);
}

// The gap of the sphere-type pairs: 0 when the second point lies behind the first along the normal by more
// than 1e-8, else the stored distance.
inline double SphereSeparation(const ContactPair& p)
{
    return dot(p.secondPoint - p.firstPoint, p.normal) < -1e-8 ? 0.0 : p.distance;
}

// How a sphere-type pair finds its points again while it tracks a contact: by the located search, by the
// signed located search, or by its own closed form (LocalSearch).
enum class SphereTracking { Located, LocatedSigned, ClosedForm };

// A pair of a sphere or a sphere-line with another geometry: the gap by SphereSeparation, and tracking that finds
// the points again as `tracking` says, then takes the signed distance.
template <class Base, SphereTracking tracking>
class SphereTypePair : public Base {
public:
    using Base::Base;

    double Separation() const override { return SphereSeparation(*this); }
    bool EvaluateTracked() override
    {
        if constexpr (tracking == SphereTracking::ClosedForm)
            this->LocalSearch();
        else if (!(tracking == SphereTracking::LocatedSigned ? this->LocateSigned() : this->Locate()))
            return false;
        this->EvaluateSignedDistance();
        return true;
    }
};

// The surface's parameters of the point nearest a global point by the surface's own search from (u, v),
// brought into the surface's ranges (that search is not held to a face's parameter box).
inline void NearestParametersInRanges(const Geometry::ParameterizedSurface& surface, const Vector3& point, double& u,
                                      double& v)
{
    surface.LocalNearestParameters(Geometry::ToLocalPoint(surface.Placement(), point), surface.LocalPointAt(u, v), u,
                                   v);
    const Geometry::ParameterRange ranges[] = {surface.uRange, surface.vRange};
    Geometry::ClampSurfaceParameters(ranges, 2, u, v);
}

// The parameters of the point of the surface nearest to a global point: the foot on a box-like super-ellipsoid's
// implicit form, whose angles bunch up at its face centres, else NearestParametersInRanges.
inline void NearestParametersOrFoot(const Geometry::ParameterizedSurface& surface, const Vector3& point, double& u,
                                    double& v)
{
    if (!Numerics::SuperEllipsoidFootFromCurrent(surface, point, u, v))
        NearestParametersInRanges(surface, point, u, v);
}

// Whether the line between two points runs along both directions given (surface normals, not necessarily of unit
// length) to 1e-3 rad: two surface points so placed are each other's feet to that angle, and projections between
// them would bring them nearer by less than a millionth of the gap. False for coincident points.
inline bool AlongBothNormals(const Vector3& a, const Vector3& na, const Vector3& b, const Vector3& nb)
{
    const Vector3 d = b - a;
    const double l = length(d);
    return l > 0.0 && length(cross(d, na)) <= 1e-3 * l * length(na) && length(cross(d, nb)) <= 1e-3 * l * length(nb);
}

// Repeats a round of alternate nearest-point projections while it brings the two points nearer: `round` projects
// from the kept parameters into trial ones and gives their distance, `keep` takes the trial on. Stops when a round
// gains nothing, or less than a relative 1e-15, and gives the distance kept.
template <class Round, class Keep>
double AlternateProjections(double best, Round&& round, Keep&& keep)
{
    for (int k = 0; k < 50; ++k) {
        const double d = round();
        if (!(d < best))
            break;
        const bool settled = best - d <= 1e-15 * (1.0 + best);
        keep();
        best = d;
        if (settled)
            break;
    }
    return best;
}

// AlternateProjections between two surfaces from the points at (uA, vA) and (uB, vB), each point projected in turn
// by NearestParametersOrFoot onto the other surface; the parameters of the nearest pair reached are kept.
inline void ProjectBetweenSurfaces(const Geometry::ParameterizedSurface& a, const Geometry::ParameterizedSurface& b,
                                   double& uA, double& vA, double& uB, double& vB)
{
    auto gap = [&](double pa, double qa, double pb, double qb) {
        return length(b.PointAt(pb, qb) - a.PointAt(pa, qa));
    };
    double pA = uA, qA = vA, pB = uB, qB = vB;
    AlternateProjections(
        gap(uA, vA, uB, vB),
        [&] {
            pA = uA, qA = vA, pB = uB, qB = vB;
            NearestParametersOrFoot(a, b.PointAt(pB, qB), pA, qA);
            NearestParametersOrFoot(b, a.PointAt(pA, qA), pB, qB);
            return gap(pA, qA, pB, qB);
        },
        [&] { uA = pA, vA = qA, uB = pB, vB = qB; });
}

// Golden-section search of a function convex over [lo, hi] down to a part 1e-10 of the interval: `value` (t,
// out) gives the function at t and false to give up, which ends the search with false. a and b are the ends of the
// last bracket.
template <class Value>
bool GoldenSection(double lo, double hi, Value&& value, double& a, double& b)
{
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    a = lo;
    b = hi;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = 0.0, fd = 0.0;
    if (!value(c, fc) || !value(d, fd))
        return false;
    const double width = (hi - lo) * 1e-10;
    while (b - a > width) {
        if (fc <= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            if (!value(c, fc))
                return false;
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            if (!value(d, fd))
                return false;
        }
    }
    return true;
}

}  // namespace Mekvora::Contact::GeometryPair
