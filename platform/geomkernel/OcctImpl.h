// Private to the kernel layer: the OpenCASCADE objects behind the public handles, conversions and
// the guard that turns every OpenCASCADE failure into a Result. Included only by this folder's .cpp files.
#pragma once

#include <Bnd_Box.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <exception>
#include <map>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"
#include "platform/geomkernel/Topols.h"

namespace RGK {

namespace Geometry {
// A curve over the OCCT curve's parameters; reversed: t maps to the OCCT parameter -t.
struct CurveImpl {
    Handle(Geom_Curve) curve;
    bool reversed = false;
    double occ(double t) const { return reversed ? -t : t; }
};
struct SurfaceImpl {
    Handle(Geom_Surface) surface;
};
}  // namespace Geometry

namespace Topols {
struct TopolImpl {
    TopoDS_Shape shape;
    // The body the topol was taken from (itself for a body); answers adjacency questions.
    TopoDS_Shape owner;
    // The face of a loop.
    TopoDS_Shape container;
    std::vector<Attributes::Attribute> attributes;
    // Sub-shape lists of a body, filled on first use (bodies are read from several threads).
    std::mutex cacheMutex;
    std::map<int, std::vector<TopoDS_Shape>> subShapes;
};
}  // namespace Topols

namespace occ {

inline gp_Pnt pnt(const Math::Vector3D& v) { return gp_Pnt(v.x(), v.y(), v.z()); }
inline gp_Vec vec(const Math::Vector3D& v) { return gp_Vec(v.x(), v.y(), v.z()); }
inline Math::Vector3D v3(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }
inline Math::Vector3D v3(const gp_Vec& p) { return {p.X(), p.Y(), p.Z()}; }
inline Math::Vector3D v3(const gp_Dir& p) { return {p.X(), p.Y(), p.Z()}; }
// A frame whose axes are made orthonormal (x is projected off z).
gp_Ax2 ax2(const Math::LCS3D& frame);
Math::LCS3D lcs(const gp_Ax2& ax);
// The rigid (or mirror) part of a map; false when the map scales or shears.
bool toTrsf(const Math::AffineMap3D& map, gp_Trsf& trsf, double precision);
// A map that scales uniformly besides turning and moving; false when it stretches or shears.
bool toSimilarity(const Math::AffineMap3D& map, gp_Trsf& trsf, double precision);
// Any affine map.
gp_GTrsf toGTrsf(const Math::AffineMap3D& map);

Geometry::Curve makeCurve(const Handle(Geom_Curve) & c, bool reversed = false);
Geometry::Surface makeSurface(const Handle(Geom_Surface) & s);
const Handle(Geom_Curve) & curveOf(const Geometry::Curve& c);
bool isReversed(const Geometry::Curve& c);
const Handle(Geom_Surface) & surfaceOf(const Geometry::Surface& s);

Topols::Body makeBody(const TopoDS_Shape& shape, std::vector<Attributes::Attribute> attributes = {});
Topols::Topol makeSub(const TopoDS_Shape& shape, const TopoDS_Shape& owner);
const TopoDS_Shape& shapeOf(const Topols::Topol& t);
const TopoDS_Shape& ownerOf(const Topols::Topol& t);
// Deep copy of attributes (new records).
std::vector<Attributes::Attribute> cloneAttributes(const std::vector<Attributes::Attribute>& a);

// The exact extent of a filled box, without its safety margin; false when nothing was added to it.
inline bool exactBox(Bnd_Box& bb, Math::BoundingBox& box)
{
    if (bb.IsVoid())
        return false;
    bb.SetGap(0.0);
    double x0, y0, z0, x1, y1, z1;
    bb.Get(x0, y0, z0, x1, y1, z1);
    box = Math::BoundingBox({x0, y0, z0}, {x1, y1, z1});
    return true;
}

// Runs f (returning Result) with every OpenCASCADE or standard failure turned into a Result.
template <class F>
Common::Result guarded(F&& f)
{
    try {
        OCC_CATCH_SIGNALS
        return f();
    } catch (const Standard_Failure&) {
        return Common::KernelException;
    } catch (const std::bad_alloc&) {
        return Common::Failure;
    } catch (const std::exception&) {
        return Common::KernelException;
    } catch (...) {
        return Common::KernelException;
    }
}

}  // namespace occ
}  // namespace RGK

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>

namespace RGK {
namespace occ {
// Parameters of points by the knot method (0 uniform, 1 chord length, 2 centripetal), over [0, 1].
bool parametersFor(const std::vector<gp_Pnt>& points, int method, std::vector<double>& params);
// Global interpolation (clamped B-spline of the given degree through the points at the parameters,
// knots by averaging). Null on a singular system.
Handle(Geom_BSplineCurve) interpolateCurve(const std::vector<gp_Pnt>& points, const std::vector<double>& params,
                                           int degree, std::vector<double>* knots = nullptr);
// Periodic interpolation: params holds one more parameter than points, that of the start point
// come round again (the period). Even degrees are raised by one.
Handle(Geom_BSplineCurve)
    interpolatePeriodic(const std::vector<gp_Pnt>& points, const std::vector<double>& params, int degree);
}  // namespace occ
}  // namespace RGK
