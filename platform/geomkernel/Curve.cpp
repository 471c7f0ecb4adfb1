// Kernel curves on OpenCASCADE geometry.
#include "platform/geomkernel/OcctImpl.h"

#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <ElSLib.hxx>
#include <Geom_Conic.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAPI.hxx>
#include <Extrema_ExtCC.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomConvert.hxx>
#include <GeomProjLib.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

namespace RGK {
namespace Geometry {

using Common::Result;
using Math::Interval;
using Math::Vector3D;

namespace {
// Builds, evaluates, measures, converts and intersects curves by passing the work to OpenCASCADE.
// A curve is a shared geometry handle plus a reversed flag, so there are two parameter scales: the
// curve's own, used in the public interface, and OCCT's, whose sign is opposite for a reversed
// curve. Intervals go through occRange and single parameters through the impl's occ before they
// reach the geometry. Creation, evaluation and projection check their input first and report a
// Result, and projections keep the source's parameters so that an interval of the source also
// serves the projected curve.
constexpr double kFar = 1e6;        // bound of infinite intervals where a finite range is needed
constexpr double kMaxPoints = 1e7;  // samples of one curve; more means a step far too small

// Removes trims, nested ones included, so that type tests and downcasts see the underlying line,
// conic or spline. A null handle comes back null.
Handle(Geom_Curve) basis(const Handle(Geom_Curve) & c)
{
    Handle(Geom_Curve) b = c;
    while (!b.IsNull() && b->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        b = Handle(Geom_TrimmedCurve)::DownCast(b)->BasisCurve();
    return b;
}

// The curve's range in OCCT parameters for one of our intervals.
void occRange(const Curve& c, const Interval& i, double& a, double& b)
{
    double s = i.GetStart(), e = i.GetEnd();
    if (i.IsInfinite()) {
        s = std::max(s, -kFar);
        e = std::min(e, kFar);
        // Clamping inverts a range that lies wholly beyond the bound: 2e6 to 3e6 becomes 2e6 to
        // 1e6. The full range from -1e6 to 1e6 is used then.
        if (!(e > s)) {
            s = -kFar;
            e = kFar;
        }
    }
    // Negating the parameter also swaps the ends: the range 2 to 5 of a reversed curve is -5 to -2
    // in OCCT parameters, so a stays the lower end.
    if (occ::isReversed(c)) {
        a = -e;
        b = -s;
    } else {
        a = s;
        b = e;
    }
}

// makeCurve returns a plain Curve, so the derived object is created empty and its Curve part
// assigned. The reversed flag is left at its default, meaning that new curves run the way OCCT
// runs them.
template <class Derived>
Derived wrap(const Handle(Geom_Curve) & c)
{
    Derived d;
    static_cast<Curve&>(d) = occ::makeCurve(c);
    return d;
}

// A cubic spline through projected samples at the source parameters (so the source interval stays
// valid on the result), refined until it follows the projection within the tolerance.
template <class Project>
Result fitProjection(const Handle(Geom_Curve) & c, double a, double b, Project&& project, double tol,
                     Handle(Geom_Curve) & out)
{
    // The segment count doubles from 16 up to a cap of 4096, and the fit at the cap is returned
    // with whatever error it has. A sample that cannot be projected ends the fit at once.
    for (int segments = 16; segments <= 4096; segments *= 2) {
        std::vector<gp_Pnt> pts;
        std::vector<double> us;
        for (int k = 0; k <= segments; ++k) {
            const double u = a + (b - a) * k / segments;
            gp_Pnt q;
            if (!project(c->Value(u), q))
                return Common::ProjectionFailed;
            us.push_back(u);
            pts.push_back(q);
        }
        Handle(Geom_BSplineCurve) bs = occ::interpolateCurve(pts, us, 3);
        if (bs.IsNull())
            return Common::ProjectionFailed;
        double worst = 0.0;
        for (int k = 0; k < segments; ++k) {
            // The error is measured halfway between the samples, because the spline interpolates
            // the samples themselves and would show no error there. With 16 segments over 0 to 16,
            // the samples are at 0, 1, 2 and the checks at 0.5, 1.5, 2.5.
            const double u = a + (b - a) * (k + 0.5) / segments;
            gp_Pnt q;
            if (!project(c->Value(u), q))
                return Common::ProjectionFailed;
            worst = std::max(worst, bs->Value(u).Distance(q));
        }
        if (worst <= tol || segments == 4096) {
            out = bs;
            return Common::Success;
        }
    }
    return Common::ProjectionFailed;
}

// Projection along the plane's normal that keeps the curve's own parameters, so that the source
// interval serves the projection: exact for curves in a parallel plane (moved) and for lines (a
// linear spline over the interval); otherwise a cubic spline through projected samples at the
// source parameters, refined until it follows the projection within the precision.
Result projectOnPlane(const Common::Context& ctx, const Curve& curve, const Interval& interval, const gp_Pln& pln,
                      Handle(Geom_Curve) & out)
{
    const Handle(Geom_Curve)& c = occ::curveOf(curve);
    const gp_Dir n = pln.Axis().Direction();
    // Takes away the part of the offset from the plane's origin that runs along the normal. For
    // the plane z = 0, the point (1, 2, 5) has offset 5 and lands on (1, 2, 0).
    auto onPlane = [&](const gp_Pnt& p) {
        const gp_Vec d(pln.Location(), p);
        return p.Translated(-gp_Vec(n) * d.Dot(gp_Vec(n)));
    };
    auto project = [&](const gp_Pnt& p, gp_Pnt& q) {
        q = onPlane(p);
        return true;
    };
    Curve::PlanarityReport planarity;
    // Type 1 is a curve that lies in a plane with a definite normal. When that normal is parallel
    // to n, in either sense, every point is the same distance from the target plane, so one
    // translation projects the whole curve. A straight line reports type 2 and is handled further
    // down, and a failed planarity test falls through as well.
    if (curve.IsPlanar(ctx, Curve::PlanarityData(), planarity) == Common::Success && planarity.type == 1 &&
        occ::vec(planarity.normal).Crossed(gp_Vec(n)).Magnitude() < 1e-12) {
        // Any point of the curve would give the same offset; this picks one at a finite parameter.
        // Zero clamped into the range avoids the infinite ends of an unbounded curve and gives 3
        // for a curve that runs from 3 to 8.
        const gp_Pnt p0 =
            c->Value(c->IsPeriodic() ? c->FirstParameter() : std::clamp(0.0, c->FirstParameter(), c->LastParameter()));
        gp_Trsf move;
        move.SetTranslation(gp_Vec(p0, onPlane(p0)));
        // Transformed works on a copy, so the source geometry, which other curves may share, does
        // not move.
        out = Handle(Geom_Curve)::DownCast(c->Transformed(move));
        return Common::Success;
    }
    double a, b;
    occRange(curve, interval, a, b);
    if (curve.GetType() == TypeLine) {
        const gp_Pnt pa = onPlane(c->Value(a)), pb = onPlane(c->Value(b));
        // A line along the normal projects to a single point, which is no curve.
        if (pa.Distance(pb) <= ctx.GetLinearPrecision())
            return Common::ProjectionFailed;
        // Projection preserves proportions along a line, so a degree 1 spline with the knots a and
        // b matches the source at each parameter. For a range of 0 to 10, parameter 5 is the
        // middle of both, though the projected segment may be shorter.
        out = occ::interpolateCurve({pa, pb}, {a, b}, 1);
        return out.IsNull() ? Common::ProjectionFailed : Common::Success;
    }
    return fitProjection(c, a, b, project, ctx.GetLinearPrecision(), out);
}
}  // namespace

// Stores its own Curve objects, so the curves passed in need not outlive the data.
Curve::IntersectData::IntersectData(const Curve& c1, const Interval& i1, const Curve& c2, const Interval& i2,
                                    double precision)
    : i1(i1), i2(i2), precision(precision), m_c1(std::make_shared<Curve>(c1)), m_c2(std::make_shared<Curve>(c2))
{
}

// The surface chooses the method in IntersectCurve: a plane leads to an intersection in plane
// coordinates, while no surface or another kind leads to a search for closest points in space.
void Curve::IntersectData::SetSurface(const Surface& s) { surface = std::make_shared<Surface>(s); }

// The three arrays grow together: index k names one intersection in all of them.
void Curve::IntersectReport::Add(const Vector3D& p, double t1, double t2)
{
    m_points.push_back(p);
    m_t1.push_back(t1);
    m_t2.push_back(t2);
}

Curve::Curve() = default;

bool Curve::IsEmpty() const { return occ::curveOf(*this).IsNull(); }

// Decides by the curve under any trims, so an arc cut from a circle reports TypeCircle. An empty
// curve gives TypeUnknown, and a kind outside the four tested gives TypeOtherCurve.
int Curve::GetType() const
{
    const Handle(Geom_Curve) b = basis(occ::curveOf(*this));
    if (b.IsNull())
        return TypeUnknown;
    if (b->IsKind(STANDARD_TYPE(Geom_Circle)))
        return TypeCircle;
    if (b->IsKind(STANDARD_TYPE(Geom_Ellipse)))
        return TypeEllipse;
    if (b->IsKind(STANDARD_TYPE(Geom_Line)))
        return TypeLine;
    if (b->IsKind(STANDARD_TYPE(Geom_BSplineCurve)))
        return TypeNURBSCurve;
    return TypeOtherCurve;
}

Result Curve::EvaluateDerivatives(const Common::Context&, double t, Vector3D& point, Vector3D& d1, Vector3D& d2) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        gp_Pnt p;
        gp_Vec v1, v2;
        occ::curveOf(*this)->D2(m_impl->occ(t), p, v1, v2);
        point = occ::v3(p);
        // Reversing replaces t by -t. By the chain rule the first derivative changes sign, while
        // in the second the two sign changes cancel, so d2 is passed on as it is.
        d1 = m_impl->reversed ? -occ::v3(v1) : occ::v3(v1);
        d2 = occ::v3(v2);
        return Common::Success;
    });
}

Result Curve::EvaluatePoint(const Common::Context&, double t, Vector3D& point) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        point = occ::v3(occ::curveOf(*this)->Value(m_impl->occ(t)));
        return Common::Success;
    });
}

Result Curve::EvaluateTangent(const Common::Context&, double t, Vector3D& tangent) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        gp_Pnt p;
        gp_Vec v;
        occ::curveOf(*this)->D1(m_impl->occ(t), p, v);
        // This is the first derivative with its own length, not a unit vector. It points in the
        // direction of growing t, hence the sign change for a reversed curve.
        tangent = m_impl->reversed ? -occ::v3(v) : occ::v3(v);
        return Common::Success;
    });
}

Result Curve::EvaluateCurvature(const Common::Context& c, double t, Vector3D& curvature) const
{
    Vector3D p, d1, d2;
    if (Result r = EvaluateDerivatives(c, t, p, d1, d2); r != Common::Success)
        return r;
    const double s2 = d1.Dot(d1);
    // Where the first derivative vanishes there is no tangent direction, and the divisions below
    // would produce infinities.
    if (!(s2 > 1e-300))
        return Common::DegenerateGeometry;
    const Vector3D tn = d1 / std::sqrt(s2);
    // Removes the part of d2 along the tangent, which only reflects changing speed, and divides by
    // the squared speed. On a circle of radius 2 with the angle as parameter, d1 and d2 both have
    // length 2 and are perpendicular, so the result has length 2 / 4 = 0.5, that is 1 / radius,
    // and points to the centre.
    curvature = (d2 - tn * d2.Dot(tn)) / s2;
    return Common::Success;
}

Result Curve::GetInterval(Interval& interval) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const Handle(Geom_Curve)& c = occ::curveOf(*this);
        const double a = c->FirstParameter(), b = c->LastParameter();
        int type = Interval::Finite;
        // One unbounded end is enough for Infinite. Periodic is tested on the curve as stored, so
        // an arc trimmed from a circle is Finite even though its basis is periodic.
        if (Precision::IsInfinite(a) || Precision::IsInfinite(b))
            type = Interval::Infinite;
        else if (c->IsPeriodic() && c->IsClosed())
            type = Interval::Periodic;
        // For a reversed full circle, 0 to 2 pi becomes -2 pi to 0, keeping the start below the
        // end.
        interval = m_impl->reversed ? Interval(-b, -a, type) : Interval(a, b, type);
        return Common::Success;
    });
}

Result Curve::Parameterise(const Common::Context& ctx, const Vector3D& point, double& t, double precision,
                           bool useStart) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    const double tol = precision > 0.0 ? precision : ctx.GetLinearPrecision();
    return occ::guarded([&] {
        const Handle(Geom_Curve)& c = occ::curveOf(*this);
        // Finds the feet of perpendiculars from the point, of which there can be several, for
        // example where a curve crosses itself.
        GeomAPI_ProjectPointOnCurve proj(occ::pnt(point), c);
        if (proj.NbPoints() == 0)
            return Common::PointNotOnCurve;
        int best = 0;
        double bestD = 1e300, bestGuess = 1e300;
        for (int i = 1; i <= proj.NbPoints(); ++i) {
            const double d = proj.Distance(i);
            // With useStart, t is also an input: the caller's guess, in the curve's own
            // parameters. Without it the distance to the guess is 0 for each candidate, so the
            // first of several equally near ones is kept.
            const double g = useStart ? std::fabs(m_impl->occ(proj.Parameter(i)) - t) : 0.0;
            // A clearly nearer point wins; among those equally near within the tolerance, the one
            // closest to the guess wins. If the curve passes the point at 1 and at 5 and the guess
            // is 4.5, the differences are 3.5 and 0.5, and 5 is taken.
            if (d < bestD - tol || (d <= bestD + tol && g < bestGuess)) {
                best = i;
                // Keeps the smallest distance seen, even when a slightly farther candidate was
                // chosen for its parameter. Otherwise a series of such choices could move the
                // limit outwards by a tolerance at a time.
                bestD = std::min(d, bestD);
                bestGuess = g;
            }
        }
        if (best == 0 || bestD > tol)
            return Common::PointNotOnCurve;
        t = m_impl->occ(proj.Parameter(best));
        return Common::Success;
    });
}

Result Curve::FindInterval(const Common::Context& ctx, const Vector3D& from, const Vector3D& to, double precision,
                           Interval& interval) const
{
    double a = 0, b = 0;
    if (Result r = Parameterise(ctx, from, a, precision); r != Common::Success)
        return r;
    if (Result r = Parameterise(ctx, to, b, precision); r != Common::Success)
        return r;
    Interval natural;
    if (Result r = GetInterval(natural); r != Common::Success)
        return r;
    if (natural.IsPeriodic()) {
        // On a periodic curve the target is moved on until it follows the start. On a circle,
        // 4.712 to 0.5 becomes 4.712 to 6.783. If both points coincide, b ends one period later
        // and the interval is a full turn.
        const double period = natural.GetLength();
        while (b <= a + 1e-12)
            b += period;
        while (b - a > period + 1e-12)
            b -= period;
    } else if (b < a) {
        // An open curve can be followed in the direction of growing parameter only, so a target
        // before the start is refused rather than swapped.
        return Common::InvalidArgument;
    }
    // Left for open curves whose two points have the same parameter; the periodic branch has
    // already moved b past a.
    if (b == a)
        return Common::DegenerateGeometry;
    interval = Interval(a, b, Interval::Finite);
    return Common::Success;
}

Result Curve::FindLength(const Common::Context&, const Interval& interval, double& length) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    if (interval.IsInfinite())
        return Common::InvalidArgument;
    return occ::guarded([&] {
        double a, b;
        // The length does not depend on direction, so the reversed flag matters here only for
        // finding the right stretch of the geometry.
        occRange(*this, interval, a, b);
        GeomAdaptor_Curve ad(occ::curveOf(*this));
        length = GCPnts_AbscissaPoint::Length(ad, a, b);
        return Common::Success;
    });
}

Result Curve::FindBoundingBox(const Common::Context& ctx, const Interval& interval, Math::BoundingBox& box,
                              const Math::AffineMap3D* map, bool) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    if (interval.IsInfinite())
        return Common::InvalidArgument;
    return occ::guarded([&] {
        double a, b;
        occRange(*this, interval, a, b);
        Handle(Geom_Curve) c = occ::curveOf(*this);
        gp_Trsf trsf;
        // An orthogonal map keeps the kind of curve, so the moved curve can be boxed directly.
        // toTrsf refuses scaling, even uniform scaling, and such maps take the sampling branch.
        const bool rigid = map && occ::toTrsf(*map, trsf, ctx.GetLinearPrecision());
        if (map && !rigid) {
            // Scaling maps: box of the mapped samples of the curve, widened by the chord error.
            Math::BoundingBox r;
            GeomAdaptor_Curve ad(c, a, b);
            GCPnts_TangentialDeflection pts(ad, a, b, 0.05, 1e-4 * std::max(1.0, ad.Value(a).Distance(ad.Value(b))));
            for (int i = 1; i <= pts.NbPoints(); ++i)
                r.Add(map->Apply(occ::v3(pts.Value(i))));
            box = r;
            return Common::Success;
        }
        if (rigid)
            c = Handle(Geom_Curve)::DownCast(c->Transformed(trsf));
        Bnd_Box bb;
        // AddOptimal looks for the extent of the curve itself. The added tolerance is 0, so the
        // box is not enlarged on purpose.
        BndLib_Add3dCurve::AddOptimal(GeomAdaptor_Curve(c, a, b), 0.0, bb);
        return occ::exactBox(bb, box) ? Common::Success : Common::Failure;
    });
}

Result Curve::OutputPoints(const Common::Context&, const Interval& interval, const OutputPointsOptions& options,
                           Common::ArrayList<Vector3D>& points, Common::ArrayList<double>& parameters) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    if (interval.IsInfinite())
        return Common::InvalidArgument;
    // Written as negated comparisons so that NaN is refused together with zero and negative
    // values.
    if (!(options.chord > 0.0) || !(options.angle > 0.0) || !(options.step > 0.0))
        return Common::InvalidArgument;
    return occ::guarded([&] {
        double a, b;
        occRange(*this, interval, a, b);
        const Handle(Geom_Curve)& c = occ::curveOf(*this);
        GeomAdaptor_Curve ad(c, a, b);
        // OCCT refuses deflections below its confusion distance and angular precision (it throws): a finer
        // request, such as a tolerance scaled to a profile a few centimetres across, gets the finest it takes.
        const double chord = std::max(options.chord, Precision::Confusion());
        const double angle = std::max(options.angle, Precision::Angular());
        GCPnts_TangentialDeflection td(ad, a, b, angle, chord, 2);
        std::vector<double> us;
        for (int i = 1; i <= td.NbPoints(); ++i)
            us.push_back(td.Parameter(i));
        // The points must begin and end exactly at the requested range, so an end that the sampler
        // missed or rounded differently is put in.
        if (us.empty() || us.front() != a)
            us.insert(us.begin(), a);
        if (us.back() != b)
            us.push_back(b);
        // Points at most one step apart: split longer chords evenly in the parameter.
        std::vector<double> dense;
        for (std::size_t i = 0; i + 1 < us.size(); ++i) {
            dense.push_back(us[i]);
            const double len = c->Value(us[i]).Distance(c->Value(us[i + 1]));
            // A chord of length 10 with step 3 gives ceil(3.33) = 4 parts, so three points are
            // inserted. A chord no longer than the step gives 1 and a zero chord 0, and neither
            // inserts anything.
            const double wanted = std::ceil(len / options.step);
            // Compared while still a double: a tiny step can give a count that does not fit an
            // int, and the cast below would then be undefined. The points gathered so far count
            // towards the limit.
            if (wanted + dense.size() > kMaxPoints)
                return Common::InvalidArgument;
            const int parts = static_cast<int>(wanted);
            for (int k = 1; k < parts; ++k)
                dense.push_back(us[i] + (us[i + 1] - us[i]) * k / parts);
        }
        dense.push_back(us.back());
        // Samples are gathered with rising OCCT parameters, which is backwards for a reversed
        // curve. 0, 1, 2 is turned into 2, 1, 0 and reported as -2, -1, 0, so the caller sees
        // rising parameters in the curve's own direction.
        if (m_impl->reversed)
            std::reverse(dense.begin(), dense.end());
        Common::ArrayList<Vector3D> pts;
        Common::ArrayList<double> ts;
        for (double u : dense) {
            pts.push_back(occ::v3(c->Value(u)));
            ts.push_back(m_impl->occ(u));
        }
        // Both outputs are filled at the very end, so a refused request leaves the caller's arrays
        // as they were.
        points = std::move(pts);
        parameters = std::move(ts);
        return Common::Success;
    });
}

Result Curve::GetAnalyticCurve(Curve& analytic) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    const int type = GetType();
    if (type != TypeLine && type != TypeCircle && type != TypeEllipse)
        return Common::NotAnalytic;
    // Drops the trim: an arc yields its full circle and a segment its unbounded line. Direction is
    // kept, and parameters of the trimmed curve still name the same points.
    analytic = occ::makeCurve(basis(occ::curveOf(*this)), m_impl->reversed);
    return Common::Success;
}

Result Curve::MakeReversed(Curve& reversed) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    // Flips the flag and shares the geometry, so it costs no copy, and reversing twice restores
    // the original direction. A parameter t of one curve is -t on the other.
    reversed = occ::makeCurve(m_impl->curve, !m_impl->reversed);
    return Common::Success;
}

Result Curve::IsPlanar(const Common::Context& ctx, const PlanarityData& data, PlanarityReport& report) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    const int type = GetType();
    if (type == TypeLine) {
        // The report's type is 0 for a curve in no plane, 1 for one in a plane with a definite
        // normal, and 2 for a straight one. A line lies in infinitely many planes, so its normal
        // is left zero.
        report.type = 2;
        report.normal = {};
        return Common::Success;
    }
    if (type == TypeCircle || type == TypeEllipse) {
        // Conics are answered from their axis, without sampling, so the normal carries no sampling
        // error and does not depend on how short an arc is.
        const Handle(Geom_Conic) conic = Handle(Geom_Conic)::DownCast(basis(occ::curveOf(*this)));
        report.type = 1;
        report.normal = occ::v3(conic->Axis().Direction());
        return Common::Success;
    }
    Interval i;
    if (Result r = GetInterval(i); r != Common::Success)
        return r;
    (void)data;
    if (i.IsInfinite())
        return Common::InvalidArgument;
    std::vector<Vector3D> pts;
    // Other curves are judged by 65 evenly spaced parameters, ends included. A departure from the
    // plane that falls between two samples is not noticed.
    for (int k = 0; k <= 64; ++k) {
        Vector3D p;
        if (Result r = EvaluatePoint(ctx, i.GetStart() + i.GetLength() * k / 64.0, p); r != Common::Success)
            return r;
        pts.push_back(p);
    }
    Plane plane;
    const Result r = Plane::CreateIfPointsOnPlane(ctx, pts, plane);
    if (r == Common::Success) {
        report.type = 1;
        report.normal = plane.GetLCS().GetZAxis();
    } else {
        // Collinear samples give no plane: a straight curve.
        const Vector3D d = (pts.back() - pts.front());
        // The cross product with the unit chord direction is a sample's distance from the chord. A
        // closed curve has no chord, so it fails this first condition and cannot count as
        // straight.
        bool straight = d.Length() > ctx.GetLinearPrecision();
        for (const auto& p : pts)
            straight =
                straight && (p - pts.front()).VectorMultiply(d.GetNorm(0.0)).Length() <= ctx.GetLinearPrecision();
        report.type = straight ? 2 : 0;
    }
    return Common::Success;
}

Result Curve::Transform(const Common::Context& ctx, const Math::AffineMap3D& map, double precision, Curve& result,
                        bool) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        gp_Trsf trsf;
        const Handle(Geom_Curve)& c = occ::curveOf(*this);
        // An orthogonal map keeps a circle a circle. Scaling goes to the spline branch below, so a
        // circle enlarged by a factor of 2 comes back as a NURBS curve and GetRadius gives 0 for
        // it.
        if (occ::toTrsf(map, trsf, std::max(precision, ctx.GetLinearPrecision()))) {
            result = occ::makeCurve(Handle(Geom_Curve)::DownCast(c->Transformed(trsf)), m_impl->reversed);
            return Common::Success;
        }
        // General affine maps act exactly on the poles of the B-spline form.
        if (Precision::IsInfinite(c->FirstParameter()) || Precision::IsInfinite(c->LastParameter()))
            return Common::NotSupported;
        Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(c);
        // An affine map of a spline is the spline of the mapped poles; the weights of a rational
        // one stay as they are.
        for (int i = 1; i <= bs->NbPoles(); ++i)
            bs->SetPole(i, occ::pnt(map.Apply(occ::v3(bs->Pole(i)))));
        result = occ::makeCurve(bs, m_impl->reversed);
        return Common::Success;
    });
}

// Intersects in the plane's coordinates when the data carries a planar surface, otherwise through
// the closest points of the two curves in space. Both ways feed the same add step, which removes
// duplicates and finds the parameters. The report is replaced only on success.
Result Curve::IntersectCurve(const Common::Context& ctx, const IntersectData& data, IntersectReport& report)
{
    const Curve& c1 = data.First();
    const Curve& c2 = data.Second();
    if (c1.IsEmpty() || c2.IsEmpty())
        return Common::EmptyObject;
    const double tol = std::max(data.precision, ctx.GetLinearPrecision());
    return occ::guarded([&] {
        IntersectReport out;
        double a1, b1, a2, b2;
        occRange(c1, data.i1, a1, b1);
        occRange(c2, data.i2, a2, b2);
        auto add = [&](const Vector3D& p) {
            for (unsigned k = 0; k < out.GetIntersectionCount(); ++k)
                if (out.GetIntersectionPoint(k).IsEqual(p, tol))
                    return;
            double t1 = 0, t2 = 0;
            // A found point may lie off either curve by about the tolerance, so the search for its
            // parameters allows ten times as much. A point without a parameter on both curves is
            // dropped, which keeps points and parameters paired.
            if (c1.Parameterise(ctx, p, t1, 10 * tol) != Common::Success)
                return;
            if (c2.Parameterise(ctx, p, t2, 10 * tol) != Common::Success)
                return;
            out.Add(p, t1, t2);
        };
        Handle(Geom_Plane) plane;
        if (data.surface)
            plane = Handle(Geom_Plane)::DownCast(occ::surfaceOf(*data.surface));
        if (!plane.IsNull()) {
            const gp_Pln pln = plane->Pln();
            // Trimming first limits the intersection to the requested ranges.
            Handle(Geom2d_Curve) p1 = GeomAPI::To2d(new Geom_TrimmedCurve(occ::curveOf(c1), a1, b1), pln);
            Handle(Geom2d_Curve) p2 = GeomAPI::To2d(new Geom_TrimmedCurve(occ::curveOf(c2), a2, b2), pln);
            if (p1.IsNull() || p2.IsNull())
                return Common::NotPlanar;
            Geom2dAPI_InterCurveCurve inter(p1, p2, tol);
            // A common stretch is recorded as a count; its position is not reported.
            out.AddOverlaps(static_cast<unsigned>(inter.NbSegments()));
            for (int i = 1; i <= inter.NbPoints(); ++i) {
                const gp_Pnt2d q = inter.Point(i);
                // The intersection is found in the plane's two coordinates and mapped back to
                // space before duplicates are compared.
                add(occ::v3(ElSLib::Value(q.X(), q.Y(), pln)));
            }
        } else {
            GeomAPI_ExtremaCurveCurve ext(occ::curveOf(c1), occ::curveOf(c2), a1, b1, a2, b2);
            const Extrema_ExtCC& extrema = ext.Extrema();
            if (extrema.IsParallel()) {
                // Parallel curves at no distance share the ends of either that lie on the other: two distinct
                // ones bound a common stretch, one alone is where they touch.
                if (extrema.IsDone() && extrema.NbExt() > 0 && std::sqrt(extrema.SquareDistance(1)) <= tol) {
                    std::vector<Vector3D> shared;
                    auto share = [&](const Curve& from, double t, const Curve& onto, double a, double b) {
                        Vector3D p;
                        double u = 0;
                        if (from.EvaluatePoint(ctx, t, p) != Common::Success ||
                            onto.Parameterise(ctx, p, u, 10 * tol) != Common::Success || u < a - tol || u > b + tol)
                            return;
                        for (const Vector3D& q : shared)
                            if (q.IsEqual(p, tol))
                                return;
                        shared.push_back(p);
                    };
                    share(c2, a2, c1, a1, b1);
                    share(c2, b2, c1, a1, b1);
                    share(c1, a1, c2, a2, b2);
                    share(c1, b1, c2, a2, b2);
                    // Segments covering 0 to 10 and 5 to 15 of one line share the points 5 and 10:
                    // one overlap is counted and no point is added.
                    if (shared.size() >= 2)
                        out.AddOverlaps(1);
                    else if (shared.size() == 1)
                        add(shared.front());
                }
            } else {
                for (int i = 1; i <= ext.NbExtrema(); ++i) {
                    // Extrema include places where the curves merely pass near each other, and
                    // farthest points too. Only those with a gap within the tolerance are
                    // meetings.
                    if (ext.Distance(i) > tol)
                        continue;
                    gp_Pnt p, q;
                    ext.Points(i, p, q);
                    add(occ::v3(p));
                }
            }
        }
        report = out;
        return Common::Success;
    });
}

Result Line::Create(const Math::Axis3D& axis, Line& line)
{
    // The threshold is tiny so that a short direction still counts; only its heading matters. A
    // vanishing one must be stopped here, because gp_Dir cannot be built from a zero vector.
    const Vector3D d = axis.GetDirection().GetNorm(1e-300);
    if (d.Length() == 0.0)
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        line = wrap<Line>(new Geom_Line(occ::pnt(axis.GetOrigin()), gp_Dir(d.x(), d.y(), d.z())));
        return Common::Success;
    });
}

Result Line::Create(const Common::Context&, const Math::Axis3D& axis, Line& line) { return Create(axis, line); }

Result Line::CreateByTwoPoints(const Common::Context& ctx, const Vector3D& a, const Vector3D& b, Line& line)
{
    if (a.DistanceTo(b) <= ctx.GetLinearPrecision())
        return Common::DegenerateGeometry;
    // The line's parameter is the distance from a. For (0, 0, 0) and (3, 4, 0), b is found at
    // parameter 5.
    return Create(Math::Axis3D(a, b - a), line);
}

Math::Axis3D Line::GetAxis() const
{
    const Handle(Geom_Line) l = Handle(Geom_Line)::DownCast(basis(occ::curveOf(*this)));
    if (l.IsNull())
        return {};
    const Vector3D d = occ::v3(l->Position().Direction());
    // Flipping the direction keeps origin + t * direction true in the curve's own parameters for a
    // reversed line.
    return {occ::v3(l->Position().Location()), occ::isReversed(*this) ? -d : d};
}

Result Circle::Create(const Common::Context& ctx, const Math::LCS3D& frame, double radius, Circle& circle)
{
    if (!(radius > ctx.GetLinearPrecision()))
        return Common::DegenerateGeometry;
    if (frame.GetZAxis().Length() == 0.0)
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        circle = wrap<Circle>(new Geom_Circle(occ::ax2(frame), radius));
        return Common::Success;
    });
}

Result Circle::CreateByCenterAndRadius(const Common::Context& ctx, const Vector3D& centre, const Vector3D& normal,
                                       double radius, Circle& circle)
{
    if (normal.Length() <= ctx.GetLinearPrecision())
        return Common::DegenerateGeometry;
    return Create(ctx, Math::LCS3D::FromOriginAndZ(centre, normal), radius, circle);
}

Result Circle::CreateByCenterAndPoint(const Common::Context& ctx, const Vector3D& centre, const Vector3D& point,
                                      const Vector3D& normal, Circle& circle)
{
    // A normal shorter than the linear precision comes back as zero here and is refused.
    const Vector3D n = normal.GetNorm(ctx.GetLinearPrecision());
    if (n.Length() == 0.0)
        return Common::DegenerateGeometry;
    // Only the part of the offset that lies in the circle's plane counts. With centre at the
    // origin, normal z and point (3, 4, 7), r is (3, 4, 0) and the radius 5, so the circle passes
    // below the given point rather than through it.
    const Vector3D r = (point - centre) - n * (point - centre).Dot(n);
    if (r.Length() <= ctx.GetLinearPrecision())
        return Common::DegenerateGeometry;
    const Vector3D x = r.GetNorm(0.0);
    // The X axis points at the given point, which puts parameter 0 there; Y is n cross x, which
    // makes the frame right-handed.
    return Create(ctx, Math::LCS3D(centre, x, n.VectorMultiply(x), n), r.Length(), circle);
}

Result Circle::CreateByThreePoints(const Common::Context& ctx, const Vector3D& a, const Vector3D& b, const Vector3D& c,
                                   Circle& circle)
{
    const Vector3D ab = b - a, ac = c - a;
    const Vector3D n = ab.VectorMultiply(ac);
    // The length of n divided by the longer side is the distance of the remaining point from the
    // line along that side. Scaling by the side thus compares a true distance with the precision;
    // nearly collinear or coinciding points fail.
    if (n.Length() <= ctx.GetLinearPrecision() * std::max(ab.Length(), ac.Length()))
        return Common::DegenerateGeometry;
    // Circumcentre: a + ((|ac|^2 (n x ab)... ) standard formula.
    const Vector3D centre =
        a + (n.VectorMultiply(ab) * ac.Dot(ac) + ac.VectorMultiply(n) * ab.Dot(ab)) / (2.0 * n.Dot(n));
    // For (0, 0, 0), (2, 0, 0) and (0, 2, 0), n is (0, 0, 4) and the formula gives (32, 32, 0) /
    // 32, so the centre is (1, 1, 0). The circle starts at a and, since n is ab cross ac, passes b
    // before c.
    return CreateByCenterAndPoint(ctx, centre, a, n, circle);
}

Math::LCS3D Circle::GetLCS() const
{
    const Handle(Geom_Circle) c = Handle(Geom_Circle)::DownCast(basis(occ::curveOf(*this)));
    // An arc gives the frame of its full circle. The frame is that of the stored geometry, with no
    // account of the reversed flag.
    return c.IsNull() ? Math::LCS3D() : occ::lcs(c->Position());
}

double Circle::GetRadius() const
{
    const Handle(Geom_Circle) c = Handle(Geom_Circle)::DownCast(basis(occ::curveOf(*this)));
    // Zero stands for a curve that is no circle, and IsValid relies on it.
    return c.IsNull() ? 0.0 : c->Radius();
}

bool Circle::IsValid() const { return GetType() == TypeCircle && GetRadius() > 0.0; }

Result Ellipse::Create(const Common::Context& ctx, const Math::LCS3D& frame, double major, double minor,
                       Ellipse& ellipse)
{
    // OCCT requires the major radius to be at least the minor one. Equal radii pass, and the
    // result still reports TypeEllipse.
    if (!(minor > ctx.GetLinearPrecision()) || major < minor)
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        ellipse = wrap<Ellipse>(new Geom_Ellipse(occ::ax2(frame), major, minor));
        return Common::Success;
    });
}

Math::LCS3D Ellipse::GetLCS() const
{
    const Handle(Geom_Ellipse) e = Handle(Geom_Ellipse)::DownCast(basis(occ::curveOf(*this)));
    return e.IsNull() ? Math::LCS3D() : occ::lcs(e->Position());
}
double Ellipse::GetMajorRadius() const
{
    const Handle(Geom_Ellipse) e = Handle(Geom_Ellipse)::DownCast(basis(occ::curveOf(*this)));
    return e.IsNull() ? 0.0 : e->MajorRadius();
}
double Ellipse::GetMinorRadius() const
{
    const Handle(Geom_Ellipse) e = Handle(Geom_Ellipse)::DownCast(basis(occ::curveOf(*this)));
    return e.IsNull() ? 0.0 : e->MinorRadius();
}
bool Ellipse::IsValid() const { return GetType() == TypeEllipse && GetMinorRadius() > 0.0; }

// Fits a spline through a list that mixes positions and tangents: index 0 marks a position, 1 the
// tangent of the position before it. The indices 0, 1, 0, 0 mean three points, the first with a
// tangent. An empty index list means positions throughout. The input is first sorted into points
// and tangents, then closed if asked, fitted, and checked against the points.
Result NURBSCurve::CreateCurveGlobalInt(const Common::Context& ctx, const Math::Vector3DArrayView& points,
                                        const std::vector<int>& derivativeIndices, std::vector<double>& knots,
                                        NURBSCurve& curve, int degree, bool closed, double tolerance, bool periodic,
                                        KnotGenerateMethod method)
{
    if (degree < 1)
        return Common::InvalidArgument;
    if (!(tolerance >= 0.0))
        return Common::InvalidArgument;
    const double tol = std::max(tolerance, ctx.GetLinearPrecision());
    const std::vector<Vector3D> input(points.begin(), points.end());
    if (!derivativeIndices.empty() && derivativeIndices.size() != input.size())
        return Common::InvalidArgument;
    // Split the input into positions and the tangents attached to them. Positions closer than the
    // tolerance to the one before are the same point sampled twice: they are merged, keeping the tangent.
    std::vector<gp_Pnt> pts;
    std::vector<gp_Vec> tangents;
    std::vector<bool> hasTangent;
    for (std::size_t k = 0; k < input.size(); ++k) {
        const int order = derivativeIndices.empty() ? 0 : derivativeIndices[k];
        if (order == 1) {
            // A tangent needs a position before it, and a position takes one tangent at most.
            if (pts.empty() || hasTangent.back())
                return Common::InvalidArgument;
            const gp_Vec t = occ::vec(input[k]);
            if (t.Magnitude() <= ctx.GetLinearPrecision())
                return Common::DegenerateGeometry;
            tangents.back() = t;
            hasTangent.back() = true;
            continue;
        }
        if (order != 0)
            return Common::NotSupported;
        const gp_Pnt p = occ::pnt(input[k]);
        if (!pts.empty() && pts.back().Distance(p) <= tol)
            continue;
        // pts, tangents and hasTangent must stay equally long, since one index serves the three of
        // them; each later push or pop is done on all three.
        pts.push_back(p);
        tangents.emplace_back();
        hasTangent.push_back(false);
    }
    const bool anyTangent = std::find(hasTangent.begin(), hasTangent.end(), true) != hasTangent.end();
    const bool endsMeet = pts.size() >= 2 && pts.front().Distance(pts.back()) <= tol;
    if (periodic) {
        // A periodic curve closes by itself: a repeated start point is dropped.
        if (endsMeet) {
            // The tangent of the dropped end point is kept for the start, unless the start already
            // has its own.
            if (hasTangent.back() && !hasTangent.front()) {
                tangents.front() = tangents.back();
                hasTangent.front() = true;
            }
            pts.pop_back();
            tangents.pop_back();
            hasTangent.pop_back();
        }
        if (pts.size() < 2)
            return Common::InvalidArgument;
    } else {
        if (closed && endsMeet)
            pts.back() = pts.front();  // closes exactly, not just within the tolerance
        if (closed && pts.size() >= 2 && !endsMeet) {
            // An open list is closed by repeating the start point together with its tangent. This
            // closes the position; the direction at the seam matches only if a tangent was given.
            pts.push_back(pts.front());
            tangents.push_back(tangents.front());
            hasTangent.push_back(hasTangent.front());
        }
        if (pts.size() < 2)
            return Common::InvalidArgument;
    }
    return occ::guarded([&] {
        std::vector<gp_Pnt> run = pts;
        // A periodic fit needs one parameter more than it has points, for the return to the start:
        // 4 points give 5 parameters, and the last minus the first is the period.
        if (periodic)
            run.push_back(pts.front());
        std::vector<double> params;
        if (!occ::parametersFor(run, static_cast<int>(method), params))
            return Common::DegenerateGeometry;
        Handle(Geom_BSplineCurve) bs;
        // The requested degree is used in the two branches without tangents.
        if (!periodic && !anyTangent) {
            bs = occ::interpolateCurve(run, params, degree, nullptr);
        } else if (!anyTangent) {
            bs = occ::interpolatePeriodic(pts, params, degree);
        } else {
            // Tangent-constrained fits are cubic.
            const int n = static_cast<int>(pts.size());
            Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, n);
            for (int k = 0; k < n; ++k)
                hp->SetValue(k + 1, pts[k]);
            Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, static_cast<int>(params.size()));
            for (std::size_t k = 0; k < params.size(); ++k)
                hu->SetValue(static_cast<int>(k) + 1, params[k]);
            GeomAPI_Interpolate fit(hp, hu, periodic ? Standard_True : Standard_False, tol);
            if (anyTangent) {
                TColgp_Array1OfVec tv(1, n);
                Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, n);
                for (int k = 0; k < n; ++k) {
                    // The vector (1, 0, 0) only fills the array; the false flag makes the fit
                    // ignore it.
                    tv.SetValue(k + 1, hasTangent[k] ? tangents[k] : gp_Vec(1, 0, 0));
                    flags->SetValue(k + 1, hasTangent[k] ? Standard_True : Standard_False);
                }
                // The last argument lets OCCT rescale the tangents to suit the parameters, so the
                // direction given by the caller matters and not its length.
                fit.Load(tv, flags, Standard_True);
            }
            fit.Perform();
            if (!fit.IsDone())
                return Common::InterpolationFailed;
            bs = fit.Curve();
        }
        if (bs.IsNull())
            return Common::InterpolationFailed;
        // The fit must pass within the tolerance of every point it was given.
        GeomAPI_ProjectPointOnCurve proj;
        for (const gp_Pnt& p : pts) {
            // Measures to the nearest place on the curve, not at the parameter assigned to the
            // point. Tangents are not checked again.
            proj.Init(p, bs);
            if (proj.NbPoints() == 0 || proj.LowerDistance() > tol)
                return Common::InterpolationFailed;
        }
        std::vector<double> k;
        // Writes each knot as often as its multiplicity: knots 0 and 1 with multiplicity 4 become
        // 0, 0, 0, 0, 1, 1, 1, 1. The outputs are set after this, so a failed fit leaves them
        // alone.
        for (int i = 1; i <= bs->NbKnots(); ++i)
            for (int m = 0; m < bs->Multiplicity(i); ++m)
                k.push_back(bs->Knot(i));
        knots = k;
        curve = wrap<NURBSCurve>(bs);
        return Common::Success;
    });
}

int NURBSCurve::GetDegree() const
{
    const Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(basis(occ::curveOf(*this)));
    // Zero means the curve is not a spline, an empty curve included.
    return b.IsNull() ? 0 : b->Degree();
}

int NURBSCurve::GetPoleCount() const
{
    const Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(basis(occ::curveOf(*this)));
    return b.IsNull() ? 0 : b->NbPoles();
}

Result ParametricCurve::ProjectCurveOnSurface(const Common::Context& ctx, const Surface& surface, const Curve& curve,
                                              const Interval& interval, double precision,
                                              Common::ArrayList<ParametricCurve>& result, bool)
{
    if (surface.IsEmpty() || curve.IsEmpty())
        return Common::EmptyObject;
    const double tol = std::max(precision, ctx.GetLinearPrecision());
    return occ::guarded([&] {
        const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(occ::surfaceOf(surface));
        if (!plane.IsNull()) {
            Handle(Geom_Curve) projected;
            if (Result r = projectOnPlane(ctx, curve, interval, plane->Pln(), projected); r != Common::Success)
                return r;
            // The projection was fitted in the source's OCCT parameters, so carrying over the same
            // flag makes its own parameters agree too. The curve is appended; earlier entries of
            // result stay.
            result.push_back(ParametricCurve(occ::makeCurve(projected, occ::isReversed(curve))));
            return Common::Success;
        }
        // Other surfaces: a curve already lying on the surface is kept as it is; any other curve is
        // carried onto the surface point by point (nearest point) at its own parameters.
        Interval i = interval;
        // Unlike the plane branch, which limits unbounded ranges to a finite one, other surfaces
        // need a finite interval from the caller.
        if (i.IsInfinite())
            return Common::NotSupported;
        const Handle(Geom_Surface) target = occ::surfaceOf(surface);
        bool lies = true;
        // Looks at 17 evenly spaced points and stops at the first that is farther from the surface
        // than the tolerance.
        for (int k = 0; k <= 16 && lies; ++k) {
            Vector3D p;
            if (Result r = curve.EvaluatePoint(ctx, i.GetStart() + i.GetLength() * k / 16.0, p); r != Common::Success)
                return r;
            GeomAPI_ProjectPointOnSurf near(occ::pnt(p), target);
            lies = near.NbPoints() > 0 && near.LowerDistance() <= tol;
        }
        if (lies) {
            result.push_back(ParametricCurve(curve));
            return Common::Success;
        }
        GeomAPI_ProjectPointOnSurf near;
        auto project = [&](const gp_Pnt& p, gp_Pnt& q) {
            // One projector is reused, so the surface is not set up in a new object for the many
            // samples of the fit.
            near.Init(p, target);
            if (near.NbPoints() == 0)
                return false;
            q = near.NearestPoint();
            return true;
        };
        double a, b;
        occRange(curve, i, a, b);
        Handle(Geom_Curve) projected;
        if (Result r = fitProjection(occ::curveOf(curve), a, b, project, tol, projected); r != Common::Success)
            return r;
        result.push_back(ParametricCurve(occ::makeCurve(projected, occ::isReversed(curve))));
        return Common::Success;
    });
}

Result Point::Create(const Common::Context&, const Vector3D& p, Point& point)
{
    point = Point(p);
    return Common::Success;
}

}  // namespace Geometry
}  // namespace RGK
