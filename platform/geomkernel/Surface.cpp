// Kernel surfaces on OpenCASCADE geometry.
#include "platform/geomkernel/OcctImpl.h"

#include <BndLib_AddSurface.hxx>
#include <Bnd_Box.hxx>
#include <GProp_PEquation.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <GeomConvert.hxx>
#include <Precision.hxx>
#include <gp_Ax3.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>

namespace RGK {
namespace Geometry {

using Common::Result;
using Math::Interval;
using Math::Vector3D;

namespace {
// Bound that finite() applies to curve parameter ranges before they reach a trimmed curve, which
// needs two finite ends.
constexpr double kFar = 1e6;

// Strips rectangular trims until the underlying surface is reached, looping because a trim may
// wrap another trim. Type and frame queries go through it, so a trimmed cylinder still answers as
// a cylinder. A null handle comes back null.
Handle(Geom_Surface) basis(const Handle(Geom_Surface) & s)
{
    Handle(Geom_Surface) b = s;
    while (!b.IsNull() && b->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        b = Handle(Geom_RectangularTrimmedSurface)::DownCast(b)->BasisSurface();
    return b;
}

// Builds a typed surface such as Plane from a raw handle by assigning just the Surface part of a
// default-constructed Derived. Nothing checks that the handle's kind matches Derived, so the
// caller must pass matching geometry.
template <class Derived>
Derived wrap(const Handle(Geom_Surface) & s)
{
    Derived d;
    static_cast<Surface&>(d) = occ::makeSurface(s);
    return d;
}

// Turns an interval into two finite ends. An infinite one becomes -1e6 to 1e6; a finite one is
// clipped to that range, so 5 to 2e6 becomes 5 to 1e6.
void finite(const Interval& i, double& a, double& b)
{
    if (i.IsInfinite()) {
        a = -kFar;
        b = kFar;
        return;
    }
    a = std::max(i.GetStart(), -kFar);
    b = std::min(i.GetEnd(), kFar);
}
}  // namespace

// Copies the surface and curve into shared objects, so the data does not refer back to the
// caller's s and c. The surface is stored as a plain Surface even when a derived one is passed.
Surface::IntersectCurveData::IntersectCurveData(const Surface& s, const Curve& c, const Interval& interval,
                                                double tolerance)
    : interval(interval), tolerance(tolerance), m_s(std::make_shared<Surface>(s)), m_c(std::make_shared<Curve>(c))
{
}

// Appends one hit to three parallel arrays. They must grow together, since the same index in each
// describes the same intersection.
void Surface::IntersectCurveReport::Add(const Vector3D& p, double t, const Math::Vector2D& uv)
{
    m_points.push_back(p);
    m_t.push_back(t);
    m_uv.push_back(uv);
}

Surface::Surface() = default;

// A surface is empty when it holds no OpenCASCADE handle. The evaluators test this first, because
// they dereference the handle straight afterwards.
bool Surface::IsEmpty() const { return occ::surfaceOf(*this).IsNull(); }

// Classifies the untrimmed geometry by its dynamic type. An empty surface gives TypeUnknown, while
// a real surface outside the listed kinds, such as an offset surface, gives TypeOtherSurface.
int Surface::GetType() const
{
    const Handle(Geom_Surface) b = basis(occ::surfaceOf(*this));
    if (b.IsNull())
        return TypeUnknown;
    if (b->IsKind(STANDARD_TYPE(Geom_Plane)))
        return TypePlane;
    if (b->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)))
        return TypeCylinder;
    if (b->IsKind(STANDARD_TYPE(Geom_SphericalSurface)))
        return TypeSphere;
    if (b->IsKind(STANDARD_TYPE(Geom_ConicalSurface)))
        return TypeCone;
    if (b->IsKind(STANDARD_TYPE(Geom_ToroidalSurface)))
        return TypeTorus;
    if (b->IsKind(STANDARD_TYPE(Geom_BSplineSurface)))
        return TypeNURBSSurface;
    return TypeOtherSurface;
}

Result Surface::EvaluatePoint(const Common::Context&, double u, double v, Vector3D& p) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        p = occ::v3(occ::surfaceOf(*this)->Value(u, v));
        return Common::Success;
    });
}

// Gets the point and unit normal from one first-order evaluation. Both outputs are written after
// the normal check, so a DegenerateGeometry result leaves p and n as they were.
Result Surface::EvaluatePointNormal(const Common::Context& ctx, double u, double v, Vector3D& p, Vector3D& n) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        GeomLProp_SLProps props(occ::surfaceOf(*this), u, v, 1, ctx.GetLinearPrecision());
        // The normal is undefined where the two tangents vanish or are parallel, as at the pole of
        // a sphere, where the U tangent has no length.
        if (!props.IsNormalDefined())
            return Common::DegenerateGeometry;
        p = occ::v3(props.Value());
        n = occ::v3(props.Normal());
        return Common::Success;
    });
}

// Delegates to EvaluatePointNormal and drops the point, so it fails in the same cases.
Result Surface::EvaluateNormal(const Common::Context& ctx, double u, double v, Vector3D& n) const
{
    Vector3D p;
    return EvaluatePointNormal(ctx, u, v, p, n);
}

// Returns the raw first derivative along U, not a unit vector. On a cylinder of radius 5, where U
// is an angle, its length is 5.
Result Surface::EvaluateTangentU(const Common::Context&, double u, double v, Vector3D& du) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        gp_Pnt p;
        gp_Vec a, b;
        occ::surfaceOf(*this)->D1(u, v, p, a, b);
        du = occ::v3(a);
        return Common::Success;
    });
}

// Counterpart of EvaluateTangentU: D1 delivers both derivatives and the second one is kept, again
// without normalising. On a cylinder V is a length along the axis, so the result has length 1.
Result Surface::EvaluateTangentV(const Common::Context&, double u, double v, Vector3D& dv) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        gp_Pnt p;
        gp_Vec a, b;
        occ::surfaceOf(*this)->D1(u, v, p, a, b);
        dv = occ::v3(b);
        return Common::Success;
    });
}

// Computes the normal, the two principal curvatures and their directions. k1 belongs to dir1 and
// k2 to dir2.
Result Surface::EvaluateCurvature(const Common::Context& ctx, double u, double v, Vector3D& normal, Vector3D& dir1,
                                  Vector3D& dir2, double& k1, double& k2) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        // Curvature needs second derivatives, hence order 2 here against order 1 in
        // EvaluatePointNormal.
        GeomLProp_SLProps props(occ::surfaceOf(*this), u, v, 2, ctx.GetLinearPrecision());
        if (!props.IsNormalDefined() || !props.IsCurvatureDefined())
            return Common::DegenerateGeometry;
        normal = occ::v3(props.Normal());
        k1 = props.MaxCurvature();
        k2 = props.MinCurvature();
        // At an umbilic point, such as any point of a plane or sphere, the curvature is equal in
        // all directions and no principal pair stands out. The unit U tangent is chosen as dir1,
        // and its cross product with the normal completes the perpendicular pair.
        if (props.IsUmbilic()) {
            gp_Vec a, b;
            gp_Pnt p;
            occ::surfaceOf(*this)->D1(u, v, p, a, b);
            dir1 = occ::v3(a).GetNorm(0.0);
            dir2 = normal.VectorMultiply(dir1);
        } else {
            gp_Dir d1, d2;
            props.CurvatureDirections(d1, d2);
            dir1 = occ::v3(d1);
            dir2 = occ::v3(d2);
        }
        return Common::Success;
    });
}

// Reports the natural parameter range with a kind for each direction. An untrimmed cylinder gives
// a periodic U from 0 to 2*pi and an infinite V.
Result Surface::GetUVBox(Math::UVBox& box) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const Handle(Geom_Surface)& s = occ::surfaceOf(*this);
        double u1, u2, v1, v2;
        s->Bounds(u1, u2, v1, v2);
        auto type = [](double a, double b, bool periodic) {
            // One unbounded end is enough to mark the whole direction infinite, and this test
            // comes before periodicity.
            if (Precision::IsInfinite(a) || Precision::IsInfinite(b))
                return int(Interval::Infinite);
            return periodic ? int(Interval::Periodic) : int(Interval::Finite);
        };
        box = Math::UVBox(Interval(u1, u2, type(u1, u2, s->IsUPeriodic())),
                          Interval(v1, v2, type(v1, v2, s->IsVPeriodic())));
        return Common::Success;
    });
}

Result Surface::FindBoundingBox(const Common::Context&, const Math::UVBox& uv, Math::BoundingBox& result,
                                const Math::AffineMap3D* map, bool) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    // The box is computed over exactly this parameter patch, so both ranges have to be bounded; an
    // infinite plane needs an explicit finite uv.
    if (uv.GetU().IsInfinite() || uv.GetV().IsInfinite())
        return Common::InvalidArgument;
    return occ::guarded([&] {
        Bnd_Box bb;
        // AddOptimal works harder than the plain Add to get a tight box, and the zero tolerance
        // adds no margin around it.
        BndLib_AddSurface::AddOptimal(GeomAdaptor_Surface(occ::surfaceOf(*this), uv.GetU().GetStart(),
                                                          uv.GetU().GetEnd(), uv.GetV().GetStart(), uv.GetV().GetEnd()),
                                      0.0, bb);
        Math::BoundingBox box;
        if (!occ::exactBox(bb, box))
            return Common::Failure;
        // The map is applied to the finished box, not to the surface, so with a rotation the
        // result may be looser than a box computed from the rotated surface.
        if (map)
            box.SelfMapping(*map);
        result = box;
        return Common::Success;
    });
}

// Projects the point onto the surface and picks the nearest foot, using data.guess to settle near
// ties. If there is no foot, it falls back to sampling the parameter range. uv is written on
// success alone.
Result Surface::FindNearestPoint(const Common::Context& ctx, const FindNearestPointData& data, Math::Vector2D& uv) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const Handle(Geom_Surface)& s = occ::surfaceOf(*this);
        const double tol = std::max(data.precision, ctx.GetLinearPrecision());
        double bu = 0, bv = 0, bd = 1e300, bg = 1e300;
        bool found = false;
        // Finds perpendicular feet, which may be several: a point outside a sphere has a near one
        // and a far one. Solutions are numbered from 1.
        GeomAPI_ProjectPointOnSurf proj(occ::pnt(data.point), s, tol);
        for (int i = 1; i <= proj.NbPoints(); ++i) {
            double u, v;
            proj.Parameters(i, u, v);
            const double d = proj.Distance(i);
            const double g = occ::v3(s->Value(u, v)).DistanceTo(data.guess);
            // A foot wins if it is nearer by more than tol, or if it is within tol of the best and
            // closer to the guess. With tol 0.01 and a best distance of 5.000 whose guess distance
            // is 8, a foot at 5.005 with guess distance 2 replaces it.
            if (d < bd - tol || (d <= bd + tol && g < bg)) {
                bu = u;
                bv = v;
                // Keeps the smallest distance seen even when a slightly farther foot wins the tie.
                // Otherwise a chain of near ties could drift away from the true minimum by more
                // than tol.
                bd = std::min(d, bd);
                bg = g;
                found = true;
            }
        }
        if (!found) {
            // No perpendicular foot (the point lies beyond a border): nearest of a sample grid.
            double u1, u2, v1, v2;
            s->Bounds(u1, u2, v1, v2);
            if (Precision::IsInfinite(u1) || Precision::IsInfinite(u2) || Precision::IsInfinite(v1) ||
                Precision::IsInfinite(v2))
                return Common::Failure;
            // 41 by 41 samples, borders and corners included. For a U range of 0 to 10 the step is
            // 0.25, and the answer is one of these samples, with no refinement. The guess plays no
            // part here.
            for (int i = 0; i <= 40; ++i)
                for (int j = 0; j <= 40; ++j) {
                    const double u = u1 + (u2 - u1) * i / 40.0, v = v1 + (v2 - v1) * j / 40.0;
                    const double d = occ::v3(s->Value(u, v)).DistanceTo(data.point);
                    if (d < bd) {
                        bd = d;
                        bu = u;
                        bv = v;
                        found = true;
                    }
                }
        }
        if (!found)
            return Common::Failure;
        uv = Math::Vector2D(bu, bv);
        return Common::Success;
    });
}

// Holds u fixed, so the resulting curve runs along V; on a cylinder this is a straight line
// parallel to the axis.
Result Surface::MakeCurveUIsoparam(const Common::Context&, double u, Curve& curve) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        Handle(Geom_Curve) c = occ::surfaceOf(*this)->UIso(u);
        if (c.IsNull())
            return Common::Failure;
        curve = occ::makeCurve(c);
        return Common::Success;
    });
}

// Holds v fixed, so the resulting curve runs along U; on a cylinder this is a circle.
Result Surface::MakeCurveVIsoparam(const Common::Context&, double v, Curve& curve) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        Handle(Geom_Curve) c = occ::surfaceOf(*this)->VIso(v);
        if (c.IsNull())
            return Common::Failure;
        curve = occ::makeCurve(c);
        return Common::Success;
    });
}

// Tries the cheapest exact form first: a rigid or uniformly scaled copy, then a plane rebuilt from
// its mapped frame, then mapped B-spline poles. The order matters because the last route loses the
// analytic kind and needs finite bounds.
Result Surface::Transform(const Common::Context& ctx, const Math::AffineMap3D& map, double precision, Surface& result,
                          bool) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const double tol = std::max(precision, ctx.GetLinearPrecision());
        const Handle(Geom_Surface)& s = occ::surfaceOf(*this);
        gp_Trsf trsf;
        // Rigid maps and uniform scales keep the surface's kind (a sphere stays a sphere).
        if (occ::toTrsf(map, trsf, tol) || occ::toSimilarity(map, trsf, tol)) {
            result = occ::makeSurface(Handle(Geom_Surface)::DownCast(s->Transformed(trsf)));
            return Common::Success;
        }
        // Stretches and shears: a plane stays a plane (its parameters follow the mapped axes); any
        // other surface is mapped exactly through the poles of its B-spline form, which needs bounds.
        const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(s);
        if (!plane.IsNull()) {
            const gp_Ax3 pos = plane->Position();
            const gp_GTrsf g = occ::toGTrsf(map);
            gp_XYZ o = pos.Location().XYZ(), u = pos.XDirection().XYZ(), v = pos.YDirection().XYZ();
            // The origin takes the full map including translation, while the axes below take just
            // the linear part, since they are directions.
            g.Transforms(o);
            gp_XYZ u2 = u, v2 = v;
            u2.Multiply(g.VectorialPart());
            v2.Multiply(g.VectorialPart());
            // The normal is rebuilt from the mapped axes because a shear or uneven stretch does
            // not carry a normal to a normal. Stretching X by 2 turns axes (1,0,0) and (0,1,0)
            // into (2,0,0) and (0,1,0), giving n = (0,0,2).
            const gp_Vec n = gp_Vec(u2).Crossed(gp_Vec(v2));
            // A map that flattens the plane to a line or point makes the axes parallel or null,
            // and gp_Dir cannot be built from a zero vector.
            if (n.Magnitude() < 1e-14)
                return Common::DegenerateGeometry;
            result = occ::makeSurface(new Geom_Plane(gp_Ax3(gp_Pnt(o), gp_Dir(n), gp_Dir(u2))));
            return Common::Success;
        }
        double u1, uu2, v1, vv2;
        // A B-spline has a finite parameter range, so an untrimmed cylinder or cone ends as
        // NotSupported, while a sphere or torus passes.
        s->Bounds(u1, uu2, v1, vv2);
        if (Precision::IsInfinite(u1) || Precision::IsInfinite(uu2) || Precision::IsInfinite(v1) ||
            Precision::IsInfinite(vv2))
            return Common::NotSupported;
        Handle(Geom_BSplineSurface) bs = GeomConvert::SurfaceToBSplineSurface(s);
        if (bs.IsNull())
            return Common::Failure;
        // An affine map of a B-spline surface equals the same surface with its poles mapped; knots
        // and weights stay as they are. Pole indices start at 1.
        for (int i = 1; i <= bs->NbUPoles(); ++i)
            for (int j = 1; j <= bs->NbVPoles(); ++j)
                bs->SetPole(i, j, occ::pnt(map.Apply(occ::v3(bs->Pole(i, j)))));
        result = occ::makeSurface(bs);
        return Common::Success;
    });
}

// Intersects a stretch of the curve with the surface and reports each point with its curve
// parameter and surface uv. Finding no points is still Success, with an empty report. The report
// is replaced at the very end, so a failure leaves the old content.
Result Surface::IntersectCurve(const Common::Context& ctx, const IntersectCurveData& data, IntersectCurveReport& report)
{
    const Surface& s = data.GetSurface();
    const Curve& c = data.GetCurve();
    if (s.IsEmpty() || c.IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        double a, b;
        finite(data.interval, a, b);
        const bool rev = occ::isReversed(c);
        // A reversed curve runs against its stored geometry with the parameter negated, so the
        // range is negated and its ends swapped to stay ascending. The interval 2 to 5 becomes -5
        // to -2, and a hit at w = -3 is reported as 3.
        const double oa = rev ? -b : a, ob = rev ? -a : b;
        Handle(Geom_Curve) trimmed = new Geom_TrimmedCurve(occ::curveOf(c), oa, ob);
        GeomAPI_IntCS inter(trimmed, occ::surfaceOf(s));
        if (!inter.IsDone())
            return Common::Failure;
        IntersectCurveReport out;
        for (int i = 1; i <= inter.NbPoints(); ++i) {
            double u, v, w;
            inter.Parameters(i, u, v, w);
            out.Add(occ::v3(inter.Point(i)), rev ? -w : w, Math::Vector2D(u, v));
        }
        (void)ctx;
        report = out;
        return Common::Success;
    });
}

Result Plane::CreateByNormalAndPoint(const Common::Context& ctx, const Vector3D& normal, const Vector3D& point,
                                     Plane& plane)
{
    // The normal need not be unit length, just clearly nonzero. The isfinite test is needed
    // because a NaN length compares false with any limit and would pass the first test.
    if (normal.Length() <= ctx.GetLinearPrecision() * 1e-3 || !std::isfinite(normal.Length()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        plane = wrap<Plane>(new Geom_Plane(occ::ax2(Math::LCS3D::FromOriginAndZ(point, normal))));
        return Common::Success;
    });
}

// Builds a plane with its origin at a, X axis towards b and normal along (b - a) x (c - a), so
// swapping b and c flips the normal.
Result Plane::CreateByThreePoints(const Common::Context& ctx, const Vector3D& a, const Vector3D& b, const Vector3D& c,
                                  Plane& plane)
{
    const Vector3D x = b - a;
    const Vector3D n = x.VectorMultiply(c - a);
    // Dividing the cross product length by the longer side leaves a distance, so the test scales
    // with the triangle. With precision 0.001, points (0,0,0), (10,0,0) and (5,0.0005,0) give
    // 0.005 against a limit of 0.01 and are rejected as collinear. Coincident points give 0
    // against 0 and are rejected too.
    if (n.Length() <= ctx.GetLinearPrecision() * std::max(x.Length(), (c - a).Length()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        const Vector3D z = n.GetNorm(0.0);
        const Vector3D xa = x.GetNorm(0.0);
        plane = wrap<Plane>(new Geom_Plane(occ::ax2(Math::LCS3D(a, xa, z.VectorMultiply(xa), z))));
        return Common::Success;
    });
}

// The plane takes the line's origin and uses its direction as X; the point decides which way the
// normal faces.
Result Plane::CreateByLineAndPoint(const Common::Context& ctx, const Line& line, const Vector3D& point, Plane& plane)
{
    if (line.IsEmpty())
        return Common::EmptyObject;
    const Math::Axis3D axis = line.GetAxis();
    const Vector3D n = axis.GetDirection().VectorMultiply(point - axis.GetOrigin());
    // For a unit direction this length is the point's distance from the line, so a point on the
    // line, which fixes no plane, is rejected.
    if (n.Length() <= ctx.GetLinearPrecision())
        return Common::DegenerateGeometry;
    const Vector3D x = axis.GetDirection().GetNorm(0.0);
    const Vector3D z = n.GetNorm(0.0);
    return occ::guarded([&] {
        plane = wrap<Plane>(new Geom_Plane(occ::ax2(Math::LCS3D(axis.GetOrigin(), x, z.VectorMultiply(x), z))));
        return Common::Success;
    });
}

// Fits a plane to the whole set and succeeds if the points are planar within the linear precision.
Result Plane::CreateIfPointsOnPlane(const Common::Context& ctx, const Math::Vector3DArrayView& points, Plane& plane)
{
    if (points.size() < 3)
        return Common::NotPlanar;
    return occ::guarded([&] {
        TColgp_Array1OfPnt pts(1, static_cast<int>(points.size()));
        // The OpenCASCADE array is indexed from 1, hence the shift by one.
        for (std::size_t i = 0; i < points.size(); ++i)
            pts.SetValue(static_cast<int>(i) + 1, occ::pnt(points[i]));
        GProp_PEquation eq(pts, ctx.GetLinearPrecision());
        // Collinear or coincident points also fail here, since they are classed as linear or as a
        // point and determine no single plane.
        if (!eq.IsPlanar())
            return Common::NotPlanar;
        const gp_Pln pln = eq.Plane();
        plane = wrap<Plane>(new Geom_Plane(pln));
        return Common::Success;
    });
}

// Reads the frame through any trims. If the object holds no plane, a default LCS3D is returned
// rather than an error, so check IsEmpty or GetType when the difference matters.
Math::LCS3D Plane::GetLCS() const
{
    const Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(basis(occ::surfaceOf(*this)));
    return p.IsNull() ? Math::LCS3D() : occ::lcs(p->Position().Ax2());
}

Result Cylinder::Create(const Common::Context& ctx, const Math::LCS3D& frame, double radius, Cylinder& cylinder)
{
    // Written as a negated comparison so that NaN is refused along with zero, negative and too
    // small radii.
    if (!(radius > ctx.GetLinearPrecision()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        cylinder = wrap<Cylinder>(new Geom_CylindricalSurface(gp_Ax3(occ::ax2(frame)), radius));
        return Common::Success;
    });
}

Math::LCS3D Cylinder::GetLCS() const
{
    const Handle(Geom_CylindricalSurface) c = Handle(Geom_CylindricalSurface)::DownCast(basis(occ::surfaceOf(*this)));
    return c.IsNull() ? Math::LCS3D() : occ::lcs(c->Position().Ax2());
}
// Returns 0.0 when no cylinder is held, including for an empty object.
double Cylinder::GetRadius() const
{
    const Handle(Geom_CylindricalSurface) c = Handle(Geom_CylindricalSurface)::DownCast(basis(occ::surfaceOf(*this)));
    return c.IsNull() ? 0.0 : c->Radius();
}

Result Sphere::Create(const Common::Context& ctx, const Math::LCS3D& frame, double radius, Sphere& sphere)
{
    // As for the cylinder, the negated form also turns away a NaN radius.
    if (!(radius > ctx.GetLinearPrecision()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        sphere = wrap<Sphere>(new Geom_SphericalSurface(gp_Ax3(occ::ax2(frame)), radius));
        return Common::Success;
    });
}

// Falls back to a default frame when the geometry under any trims is not a sphere.
Math::LCS3D Sphere::GetLCS() const
{
    const Handle(Geom_SphericalSurface) s = Handle(Geom_SphericalSurface)::DownCast(basis(occ::surfaceOf(*this)));
    return s.IsNull() ? Math::LCS3D() : occ::lcs(s->Position().Ax2());
}
// A result of 0.0 means that no sphere is held.
double Sphere::GetRadius() const
{
    const Handle(Geom_SphericalSurface) s = Handle(Geom_SphericalSurface)::DownCast(basis(occ::surfaceOf(*this)));
    return s.IsNull() ? 0.0 : s->Radius();
}

}  // namespace Geometry
}  // namespace RGK
