// Private helpers shared by the generator sources of the kernel layer.
#pragma once

#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

#include "platform/geomkernel/Generators.h"

namespace RGK {
namespace Generators {
namespace detail {
// A compound of one shape is that shape.
TopoDS_Shape simplify(const TopoDS_Shape& s);
bool isEmptyShape(const TopoDS_Shape& s);
// One wire of the curves joined in order, each turned as the joint needs, with shared joint vertices;
// the first flag false runs the whole wire the other way.
Common::Result chainEdges(const std::vector<Geometry::Curve>& curves, const std::vector<Math::Interval>& intervals,
                          const std::vector<bool>& forward, double precision, bool mustClose, TopoDS_Wire& wire);
// The face of the surface bounded by the wire, with the asked sense; 52 when the wire turns the other way.
Common::Result faceOnSurface(const Handle(Geom_Surface) & surface, const TopoDS_Wire& wire, bool sameSense,
                             double precision, TopoDS_Face& face);
TopoDS_Wire outerWireOf(const TopoDS_Shape& s);
Common::Result bodyResult(const TopoDS_Shape& s, BodyReport& report, std::vector<Attributes::Attribute> attributes);
}  // namespace detail
}  // namespace Generators
}  // namespace RGK
