// Conversions between the public handles and the OpenCASCADE objects behind them.
#include "platform/geomkernel/OcctImpl.h"

#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Mat.hxx>

#include <cmath>

namespace RGK {
namespace occ {

// Translates between the public geometry types and the OpenCASCADE objects they wrap, in both
// directions. Frames and affine maps are converted by value, and the map converters either
// classify the linear part or copy it unchanged. Curves, surfaces and shapes are wrapped by
// placing the kernel object in a shared impl, so wrapping copies no geometry. The accessors go the
// other way and return references into that impl, or to a static null object when the handle is
// empty, so callers can test for null rather than check the impl first.
gp_Ax2 ax2(const Math::LCS3D& frame)
{
    const Math::Vector3D z = frame.GetZAxis().GetNorm(0.0);
    Math::Vector3D x = frame.GetXAxis() - z * frame.GetXAxis().Dot(z);
    if (x.Length() < 1e-12)
        x = Math::LCS3D::FromOriginAndZ(frame.GetOrigin(), z).GetXAxis();
    return gp_Ax2(pnt(frame.GetOrigin()), gp_Dir(z.x(), z.y(), z.z()), gp_Dir(x.x(), x.y(), x.z()));
}

// Passes on the Y direction that OCCT holds. ax2 never reads the Y axis of its frame, since a
// gp_Ax2 is right-handed and derives Y itself, so a left-handed frame does not survive ax2
// followed by lcs.
Math::LCS3D lcs(const gp_Ax2& ax)
{
    return Math::LCS3D(v3(ax.Location()), v3(ax.XDirection()), v3(ax.YDirection()), v3(ax.Direction()));
}

bool toTrsf(const Math::AffineMap3D& map, gp_Trsf& trsf, double precision)
{
    // Orthogonal linear part (rotation or mirror) only.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += map.Linear(k, i) * map.Linear(k, j);
            // s is the dot product of columns i and j, so it must be 1 on the diagonal and 0
            // elsewhere. A scale by 2 gives 4 on the diagonal and is refused. The floor of 1e-9
            // keeps rounding noise from failing a true rotation when the caller passes precision
            // 0.
            if (std::fabs(s - (i == j ? 1.0 : 0.0)) > std::max(precision, 1e-9))
                return false;
        }
    const Math::Vector3D& t = map.Translation();
    trsf.SetValues(map.Linear(0, 0), map.Linear(0, 1), map.Linear(0, 2), t.x(), map.Linear(1, 0), map.Linear(1, 1),
                   map.Linear(1, 2), t.y(), map.Linear(2, 0), map.Linear(2, 1), map.Linear(2, 2), t.z());
    return true;
}

bool toSimilarity(const Math::AffineMap3D& map, gp_Trsf& trsf, double precision)
{
    // A uniform scale times a rotation or mirror: the columns are orthogonal and of one length.
    double s2 = 0.0;
    for (int k = 0; k < 3; ++k)
        s2 += map.Linear(k, 0) * map.Linear(k, 0);
    // Rejects a first column of length 1e-12 or less before s2 is used as a divisor; the negated
    // comparison catches NaN as well.
    if (!(s2 > 1e-24))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += map.Linear(k, i) * map.Linear(k, j);
            // Dividing by s2 makes the test independent of the scale: with a uniform factor 2 the
            // diagonal sums are 4 and s2 is 4, giving 1.
            if (std::fabs(s / s2 - (i == j ? 1.0 : 0.0)) > std::max(precision, 1e-9))
                return false;
        }
    const double f = std::sqrt(s2);
    gp_Trsf unit;
    const Math::Vector3D& t = map.Translation();
    unit.SetValues(map.Linear(0, 0) / f, map.Linear(0, 1) / f, map.Linear(0, 2) / f, t.x(), map.Linear(1, 0) / f,
                   map.Linear(1, 1) / f, map.Linear(1, 2) / f, t.y(), map.Linear(2, 0) / f, map.Linear(2, 1) / f,
                   map.Linear(2, 2) / f, t.z());
    gp_Trsf scale;
    scale.SetScale(gp_Pnt(0, 0, 0), f);
    // The translation sits in unit, so it is not scaled. With factor 2 and translation (5, 0, 0),
    // the point (1, 0, 0) goes to (2, 0, 0) and then to (7, 0, 0).
    trsf = unit * scale;  // scale about the origin first, then turn and move
    return true;
}

gp_GTrsf toGTrsf(const Math::AffineMap3D& map)
{
    gp_GTrsf g;
    // OCCT counts rows and columns from 1, the map from 0. Nothing is checked here, so shears and
    // unequal scales pass through.
    for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 3; ++col)
            g.SetValue(r, col, map.Linear(r - 1, col - 1));
    g.SetTranslationPart(gp_XYZ(map.Translation().x(), map.Translation().y(), map.Translation().z()));
    return g;
}

Geometry::Curve makeCurve(const Handle(Geom_Curve) & c, bool reversed)
{
    auto impl = std::make_shared<Geometry::CurveImpl>();
    impl->curve = c;
    // The direction is a flag beside the handle: a reversed curve shares its geometry with the
    // forward one.
    impl->reversed = reversed;
    return Geometry::Curve(std::move(impl));
}

Geometry::Surface makeSurface(const Handle(Geom_Surface) & s)
{
    auto impl = std::make_shared<Geometry::SurfaceImpl>();
    impl->surface = s;
    return Geometry::Surface(std::move(impl));
}

const Handle(Geom_Curve) & curveOf(const Geometry::Curve& c)
{
    static const Handle(Geom_Curve) none;
    return c.impl() ? c.impl()->curve : none;
}

bool isReversed(const Geometry::Curve& c) { return c.impl() && c.impl()->reversed; }

const Handle(Geom_Surface) & surfaceOf(const Geometry::Surface& s)
{
    static const Handle(Geom_Surface) none;
    return s.impl() ? s.impl()->surface : none;
}

Topols::Body makeBody(const TopoDS_Shape& shape, std::vector<Attributes::Attribute> attributes)
{
    auto impl = std::make_shared<Topols::TopolImpl>();
    impl->shape = shape;
    // A body is its own owner, while makeSub records the shape that a face or edge was taken from.
    impl->owner = shape;
    impl->attributes = std::move(attributes);
    return Topols::Body(Topols::Topol(std::move(impl)));
}

Topols::Topol makeSub(const TopoDS_Shape& shape, const TopoDS_Shape& owner)
{
    auto impl = std::make_shared<Topols::TopolImpl>();
    impl->shape = shape;
    impl->owner = owner;
    return Topols::Topol(std::move(impl));
}

const TopoDS_Shape& shapeOf(const Topols::Topol& t)
{
    static const TopoDS_Shape none;
    return t.impl() ? t.impl()->shape : none;
}

const TopoDS_Shape& ownerOf(const Topols::Topol& t)
{
    static const TopoDS_Shape none;
    return t.impl() ? t.impl()->owner : none;
}

std::vector<Attributes::Attribute> cloneAttributes(const std::vector<Attributes::Attribute>& a)
{
    std::vector<Attributes::Attribute> out;
    out.reserve(a.size());
    for (const auto& x : a)
        out.push_back(x.Clone());
    return out;
}

}  // namespace occ
}  // namespace RGK
