// Kernel body builders: one free function per kind of body the program needs. Each takes the main
// context first and returns the kernel result; the output body is written only on success.
// Degenerate sizes are refused with DegenerateGeometry before the kernel is asked.
#pragma once

#include <optional>
#include <vector>

#include "base/Vector3.h"
#include "geometry/ru/Sections.h"
#include "platform/geomkernel/Generators.h"

namespace ru {

struct ExtrudeWireframeData {
    RGK::Topols::Body profile_body;
    RGK::Math::Vector3D direction;
    double length = 0.0;
};

struct RotationWireframeData {
    RGK::Topols::Body profile_body;
    RGK::Math::Vector3D fixation_point;
    RGK::Math::Vector3D axis;
    double angle = 0.0;
    double start_angle = 0.0;
};

using RGK::Common::Context;
using RGK::Common::Result;
using RGK::Math::Vector3D;
using RGK::Topols::Body;

Result make_box(const Context& context, const RGK::Math::LCS3D& frame, const Vector3D& sizes, Body& body);
Result make_cylinder(const Context& context, const RGK::Math::LCS3D& frame, double radius, double height, Body& body);
Result make_sphere(const Context& context, const Vector3D& centre, double radius, Body& body);
Result make_point_body(const Context& context, const Vector3D& point, Body& body);
Result make_plane_sheet_body(const Context& context, double sizeU, double sizeV, Body& body);
Result make_copy(const Context& context, const Body& source, Body& body);
// The inputs are copied first, so the output may be the target (accumulating a union).
Result make_boolean_copy_inputs(const Context& context, const Body& target, const Body& tool,
                                RGK::Generators::Boolean::Function function, Body& body);
Result make_wire_body_from_curves(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                  Body& body);
Result make_wire_body_from_edge(const Context& context, const RGK::Topols::Edge& edge, Body& body);
Result make_sheet_body_from_face(const Context& context, const RGK::Topols::Face& face, Body& body);
// Grid given row after row: pointsPerColumn rows of pointsPerRow points; orders are the degrees.
Result make_sheet_body_from_nurbs_surface_from_points(const Context& context, unsigned pointsPerColumn,
                                                      unsigned pointsPerRow, const std::vector<Vector3D>& points,
                                                      int orderU, int orderV, Body& body);
Result make_extrude_surface_from_wire(const Context& context, Body wire, const Vector3D& direction, double distance,
                                      Body& body);
Result make_section_from_curves(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                const Vector3D& firstPoint, const Vector3D& secondPoint, Body& body);
Result make_sheet_body_from_non_planar_curves(const Context& context, RgkCurves curves, RgkIntervals intervals,
                                              Body& body);
Result make_extrude_with_wireframe_data(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                        const Vector3D& firstPoint, const Vector3D& secondPoint, Body& body,
                                        ExtrudeWireframeData& wireframe);
Result make_extrude(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                    const Vector3D& firstPoint, const Vector3D& secondPoint, Body& body);
Result make_extrude_with_projection_plane_and_wireframe_data(const Context& context, const RgkCurves& curves,
                                                             const RgkIntervals& intervals,
                                                             RGK::Geometry::Plane projectionPlane,
                                                             const Vector3D& normal, double thickness, Body& body,
                                                             ExtrudeWireframeData& wireframe);
Result make_rotate_with_wireframe_data(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                       const Vector3D& fixationPoint, const Vector3D& axis,
                                       const std::optional<Vector3D>& spinBaseVector, double Fi, Body& body,
                                       RotationWireframeData& wireframe);
Result make_rotation_surface_with_wireframe_data(const Context& context, const RgkCurves& curves,
                                                 const RgkIntervals& intervals, const Vector3D& fixationPoint,
                                                 const Vector3D& axis, const std::optional<Vector3D>& spinBaseVector,
                                                 double Fi, Body& body, RotationWireframeData& wireframe);
Result make_sphere_directional(const Context& context, const RGK::Geometry::Curve& curve,
                               const RGK::Math::Interval& interval, double radius, Body& body);
// A capsule along X: sphere centres at x = +-length/2.
Result make_sphere_line(const Context& context, double radius, double length, Body& body);
// Rows of section points from pole to pole; only the first point of the first and last rows is used.
Result make_superellipsoid(const Context& context, const std::vector<std::vector<Vector3D>>& sections, Body& body);

// Body given in SK1 -> the same body in SK2 coordinates.
Result transform_body(const Context& context, const Body& source, const CoordinateFrame& SK1,
                      const CoordinateFrame& SK2, Body& body);
Result transform_body_from_SK1_to_SK2_copy_inputs(const Context& context, const Body& source,
                                                  const CoordinateFrame& SK1, const CoordinateFrame& SK2, Body& body);
Result transform_body_from_LSK_to_SKP_copy_inputs(const Context& context, const Body& source,
                                                  const CoordinateFrame& LSK, Body& body);

}  // namespace ru
