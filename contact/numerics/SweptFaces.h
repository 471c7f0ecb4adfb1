// Kernel cylinder, extrusion and revolution faces: the face parameters that a point fixes in closed form
// (the sweep parameter, and on a cylinder the axial position too), the point projections that search only
// the profile parameter, and the objectives of curves, surfaces and sphere-lines against such faces, which
// search the profile parameter (none on a cylinder) together with the other geometry's parameters.
//
// K is the face's orientation: the index of the sweep parameter among (u, v). A face offers its placement,
// its face frame (origin and axes in the geometry's local coordinates), its own ranges, PointAt(u, v) and
// FramePoint(u, v) (its point in face-frame coordinates).
#pragma once

#include <array>

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

#include <cmath>

namespace Mekvora::Contact::Numerics {

enum class SweptKind { Cylinder, Extrusion, Revolution };

template <class Face>
Vector3 FaceFramePoint(const Face& face, const Vector3& global)
{
    return face.frame.axes.transposed() * (ToLocal(face, global) - face.frame.origin);
}

inline double ClampPlain(double x, const ParameterRange& range)
{
    if (x < range.lo)
        return range.lo;
    if (x > range.hi)
        return range.hi;
    return x;
}

template <int K, class Face>
const ParameterRange& SweepRange(const Face& face)
{
    return K == 1 ? FaceVRange(face) : FaceURange(face);
}

template <int K, class Face>
const ParameterRange& ProfileRange(const Face& face)
{
    return K == 1 ? FaceURange(face) : FaceVRange(face);
}

// The sweep parameter of a face-frame point: along the extrusion direction (y for K = 1, x for K = 0),
// clamped plainly; or the angle about z brought into the angle range.
template <SweptKind Kind, int K, class Face>
double SweepOfFramePoint(const Face& face, const Vector3& q)
{
    if constexpr (Kind == SweptKind::Extrusion)
        return ClampPlain(K == 1 ? q.y : q.x, SweepRange<K>(face));
    else
        return WrapAngleIntoRange(std::atan2(q.y, q.x), SweepRange<K>(face));
}

// (u, v) from the profile and sweep parameters.
template <int K>
void OrderFaceParameters(double profile, double sweep, double& u, double& v)
{
    if constexpr (K == 1) {
        u = profile;
        v = sweep;
    } else {
        u = sweep;
        v = profile;
    }
}

// A cylinder face: angle about the frame's z axis and axial position, both in closed form. Always true.
template <int K, class Face>
bool CylinderClosestParameters(const Face& face, const Vector3& point, double& u, double& v)
{
    const Vector3 q = FaceFramePoint(face, point);
    const double angle = WrapAngleIntoRange(std::atan2(q.y, q.x), SweepRange<K>(face));
    const double axial = ClampPlain(q.z, ProfileRange<K>(face));
    OrderFaceParameters<K>(axial, angle, u, v);
    return true;
}

// ExtrusionPointDistance<K> and RevolutionPointDistance<K>: over the profile parameter, the sweep fixed by
// the target, measured in face-frame coordinates.
template <SweptKind Kind, int K, class Face>
struct SweptPointDistance {
    const Face& face;
    const Vector3& target;  // face-frame coordinates
    double sweep;
    double operator()(const Parameters<1>& t) const
    {
        double u, v;
        OrderFaceParameters<K>(t[0], sweep, u, v);
        return length(target - face.FramePoint(u, v));
    }
};

template <int K, class Face>
using ExtrusionPointDistance = SweptPointDistance<SweptKind::Extrusion, K, Face>;
template <int K, class Face>
using RevolutionPointDistance = SweptPointDistance<SweptKind::Revolution, K, Face>;

// The profile parameter by the start search, the sweep parameter in closed form. Always true.
// The search samples the middles of its cells, never the ends of a bounded profile, where the nearest point
// lies when it is a corner or an end of the face: the ends are compared with its result, and the nearest of
// the three is taken (the search's on a tie), so that the local search does not stop in an inner minimum.
template <SweptKind Kind, int K, class Face>
bool SweptStartParameters(ContactMinimizers<1>& set, const Face& face, const Vector3& point, double& u, double& v)
{
    const Vector3 q = FaceFramePoint(face, point);
    SweptPointDistance<Kind, K, Face> objective{face, q, SweepOfFramePoint<Kind, K>(face, q)};
    Parameters<1> best = set.tree->Search(objective);
    const ParameterRange& range = set.tree->record.ranges.front();
    if (range.kind == ParameterRange::Bounded) {
        ClampToRange(range, best[0]);
        double bestValue = objective(best);
        for (const double end : {range.lo, range.hi}) {
            const Parameters<1> x(end);
            const double value = objective(x);
            if (value < bestValue) {
                bestValue = value;
                best = x;
            }
        }
    }
    OrderFaceParameters<K>(best[0], objective.sweep, u, v);
    return true;
}

// The sweep parameter in closed form, then the local search of the profile parameter from the pair's
// current one; both written, the flag the search's.
template <SweptKind Kind, int K, class Face>
bool SweptClosestParameters(ContactMinimizers<1>& set, const Face& face, const Vector3& point, double& u, double& v)
{
    const Vector3 q = FaceFramePoint(face, point);
    SweptPointDistance<Kind, K, Face> objective{face, q, SweepOfFramePoint<Kind, K>(face, q)};
    Parameters<1> profile;
    const bool converged = set.Minimize(objective, Parameters<1>(K == 1 ? u : v), profile);
    OrderFaceParameters<K>(profile[0], objective.sweep, u, v);
    return converged;
}

// The face point that a global point X fixes with the profile parameter p (ignored on a cylinder).
template <SweptKind Kind, int K, class Face>
void FaceParametersForPoint(const Face& face, const Vector3& x, double profile, double& u, double& v)
{
    if constexpr (Kind == SweptKind::Cylinder)
        CylinderClosestParameters<K>(face, x, u, v);
    else
        OrderFaceParameters<K>(profile, SweepOfFramePoint<Kind, K>(face, FaceFramePoint(face, x)), u, v);
}

// The distance from the other geometry's point (its M parameters mapped by pointOf) to the face point it
// fixes: CylinderCurveDistance<K>, ExtrusionCurveDistance<K>, RevolutionCurveDistance<K> and their
// surface and sphere-line twins. The search vector is (profile, the other's parameters), or the other's
// parameters alone on a cylinder.
template <SweptKind Kind, int K, int M, class Face, class PointOf>
struct SweptFaceDistance {
    static constexpr int profileCount = Kind == SweptKind::Cylinder ? 0 : 1;
    static constexpr int size = M + profileCount;

    const Face& face;
    PointOf pointOf;  // (const double* parameters) -> global point

    double operator()(const Parameters<size>& x) const
    {
        const Vector3 other = pointOf(x.data() + profileCount);
        double u, v;
        FaceParametersForPoint<Kind, K>(face, other, profileCount ? x[0] : 0.0, u, v);
        return length(other - face.PointAt(u, v));
    }

    // The face parameters at a search vector.
    void FaceParameters(const Parameters<size>& x, double& u, double& v) const
    {
        FaceParametersForPoint<Kind, K>(face, pointOf(x.data() + profileCount), profileCount ? x[0] : 0.0, u, v);
    }
};

template <SweptKind Kind, int K, int M, class Face, class PointOf>
SweptFaceDistance<Kind, K, M, Face, PointOf> MakeSweptFaceDistance(const Face& face, PointOf pointOf)
{
    return {face, pointOf};
}

// The ranges of that search: the face's profile range (not on a cylinder), then the other's.
template <SweptKind Kind, int K, class Face>
RangeList SweptSearchRanges(const Face& face, RangeSpan others)
{
    RangeList ranges;
    if constexpr (Kind != SweptKind::Cylinder)
        ranges.push_back(SearchableRange(ProfileRange<K>(face), unboundedFallback));
    for (const ParameterRange& r : others)
        ranges.push_back(SearchableRange(r, unboundedFallback));
    return ranges;
}

// Start and local search of a face against another geometry: writes the other's parameters and the face
// parameters (formed from the result, whatever the outcome of a local search).
template <SweptKind Kind, int K, int M, class Face, class PointOf>
bool SweptFaceStart(ContactMinimizers<SweptFaceDistance<Kind, K, M, Face, PointOf>::size>& set,
                    const SweptFaceDistance<Kind, K, M, Face, PointOf>& objective, double& u, double& v,
                    const ParameterRefs<M>& others)
{
    constexpr int size = SweptFaceDistance<Kind, K, M, Face, PointOf>::size;
    auto f = objective;
    const Parameters<size> x = set.tree->Search(f);
    for (int i = 0; i < M; ++i)
        others[static_cast<std::size_t>(i)].get() = x[size - M + i];
    objective.FaceParameters(x, u, v);
    return true;
}

template <SweptKind Kind, int K, int M, class Face, class PointOf>
bool SweptFaceClosest(ContactMinimizers<SweptFaceDistance<Kind, K, M, Face, PointOf>::size>& set,
                      const SweptFaceDistance<Kind, K, M, Face, PointOf>& objective, double& u, double& v,
                      const ParameterRefs<M>& others)
{
    constexpr int size = SweptFaceDistance<Kind, K, M, Face, PointOf>::size;
    Parameters<size> start;
    if constexpr (Kind != SweptKind::Cylinder)
        start[0] = K == 1 ? u : v;
    for (int i = 0; i < M; ++i)
        start[size - M + i] = others[static_cast<std::size_t>(i)].get();
    auto f = objective;
    Parameters<size> x;
    const bool converged = set.Minimize(f, start, x);
    for (int i = 0; i < M; ++i)
        others[static_cast<std::size_t>(i)].get() = x[size - M + i];
    objective.FaceParameters(x, u, v);
    return converged;
}

// A face and a curve over (profile, t) where the least distance lies on a side of that parameter box: where
// the nearest face point is on the profile's end line or the nearest curve point is an end of the curve. The
// start search samples the middles of its cells and never reaches the sides, and the simplex, whose vertices
// beyond a side all evaluate on it, stops short of the side's own minimum. So each side is also searched on its
// own, one parameter held at its end and the other free, with the sets of the profile and of the curve alone.

// The two-parameter objective with parameter `1 - free` held at `fixed`.
template <class Objective>
struct SideObjective {
    const Objective& objective;
    int free;
    double fixed;
    double operator()(const Parameters<1>& y) const
    {
        Parameters<2> x;
        x[free] = y[0];
        x[1 - free] = fixed;
        return objective(x);
    }
};

// The least of x and the start searches along the four sides (each free parameter's own bounded ends compared
// too); x and its value are replaced only by a strictly lower one. sides[i] searches parameter i alone.
template <class Objective>
void SearchSides(const std::array<ContactMinimizers<1>*, 2>& sides, const Objective& objective, Parameters<2>& x)
{
    double best = objective(x);
    for (int held = 0; held < 2; ++held) {
        const int free = 1 - held;
        const ParameterRange& heldRange = sides[static_cast<std::size_t>(held)]->tree->record.ranges.front();
        if (heldRange.kind != ParameterRange::Bounded)
            continue;
        ContactMinimizers<1>& set = *sides[static_cast<std::size_t>(free)];
        const ParameterRange& freeRange = set.tree->record.ranges.front();
        for (const double end : {heldRange.lo, heldRange.hi}) {
            SideObjective<Objective> side{objective, free, end};
            Parameters<1> y = set.tree->Search(side);
            ClampToRange(freeRange, y[0]);
            double value = side(y);
            if (freeRange.kind == ParameterRange::Bounded) {
                for (const double freeEnd : {freeRange.lo, freeRange.hi}) {
                    const double v = side(Parameters<1>(freeEnd));
                    if (v < value) {
                        value = v;
                        y[0] = freeEnd;
                    }
                }
            }
            if (value < best) {
                best = value;
                x[free] = y[0];
                x[held] = end;
            }
        }
    }
}

// After a local search that ended on a side (a bounded parameter at one of its ends): the free parameter
// searched locally along that side from where it stands; x moves only to a strictly lower value.
template <class Objective>
void PolishOnSides(const std::array<ContactMinimizers<1>*, 2>& sides, const Objective& objective, Parameters<2>& x)
{
    double best = objective(x);
    for (int held = 0; held < 2; ++held) {
        const int free = 1 - held;
        const ParameterRange& heldRange = sides[static_cast<std::size_t>(held)]->tree->record.ranges.front();
        if (heldRange.kind != ParameterRange::Bounded || (x[held] != heldRange.lo && x[held] != heldRange.hi))
            continue;
        ContactMinimizers<1>& set = *sides[static_cast<std::size_t>(free)];
        SideObjective<Objective> side{objective, free, x[held]};
        Parameters<1> y;
        set.Minimize(side, Parameters<1>(x[free]), y);
        ClampToRange(set.tree->record.ranges.front(), y[0]);
        const double value = side(y);
        if (value < best) {
            best = value;
            x[free] = y[0];
        }
    }
}

// Start and local search of a face with a profile against a curve, the sides included: `profile` searches the
// profile parameter alone, `curve` the curve's. Writes t and the face parameters as SweptFaceStart and
// SweptFaceClosest do.
template <SweptKind Kind, int K, class Face, class PointOf>
bool SweptFaceCurveStart(ContactMinimizers<2>& set, ContactMinimizers<1>& profile, ContactMinimizers<1>& curve,
                         const SweptFaceDistance<Kind, K, 1, Face, PointOf>& objective, double& u, double& v, double& t)
{
    static_assert(Kind != SweptKind::Cylinder, "a cylinder has no profile parameter");
    auto f = objective;
    Parameters<2> x = set.tree->Search(f);
    set.primary->ClampParameters(x);
    SearchSides({&profile, &curve}, objective, x);
    t = x[1];
    objective.FaceParameters(x, u, v);
    return true;
}

template <SweptKind Kind, int K, class Face, class PointOf>
bool SweptFaceCurveClosest(ContactMinimizers<2>& set, ContactMinimizers<1>& profile, ContactMinimizers<1>& curve,
                           const SweptFaceDistance<Kind, K, 1, Face, PointOf>& objective, double& u, double& v,
                           double& t)
{
    static_assert(Kind != SweptKind::Cylinder, "a cylinder has no profile parameter");
    Parameters<2> start;
    start[0] = K == 1 ? u : v;
    start[1] = t;
    auto f = objective;
    Parameters<2> x;
    const bool converged = set.Minimize(f, start, x);
    if (converged) {
        set.primary->ClampParameters(x);
        PolishOnSides({&profile, &curve}, objective, x);
    }
    t = x[1];
    objective.FaceParameters(x, u, v);
    return converged;
}

// The primary alone (the extrusion pairs with a fine primary): no secondary, no tolerance switch.
template <SweptKind Kind, int K, int M, class Face, class PointOf>
bool SweptFaceClosestPrimaryOnly(ContactMinimizers<SweptFaceDistance<Kind, K, M, Face, PointOf>::size>& set,
                                 const SweptFaceDistance<Kind, K, M, Face, PointOf>& objective, double& u, double& v,
                                 const ParameterRefs<M>& others)
{
    constexpr int size = SweptFaceDistance<Kind, K, M, Face, PointOf>::size;
    Parameters<size> start;
    if constexpr (Kind != SweptKind::Cylinder)
        start[0] = K == 1 ? u : v;
    for (int i = 0; i < M; ++i)
        start[size - M + i] = others[static_cast<std::size_t>(i)].get();
    auto f = objective;
    const MinimizationResult<size> r = set.primary->Minimize(f, start);
    for (int i = 0; i < M; ++i)
        others[static_cast<std::size_t>(i)].get() = r.parameters[size - M + i];
    objective.FaceParameters(r.parameters, u, v);
    return r.converged;
}

}  // namespace Mekvora::Contact::Numerics
