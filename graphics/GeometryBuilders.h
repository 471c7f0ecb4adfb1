// Scene geometry from the kernel's bodies and curves and from point and index lists: faces as triangles,
// edges and curves as lines, and the wireframe of a triangle geometry. Everything is in the object's local
// frame; a kernel failure leaves the geometry without its primitive (drawing nothing) and is not reported.
#pragma once

#include <osg/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Topols.h"

class dmsPassport;

namespace Mekvora::Graphics {

using PointList = std::vector<std::array<double, 3>>;

// The triangles of a faceted body, three vertices and normals each (made false when the kernel failed).
struct FacetArrays {
    osg::ref_ptr<osg::Vec3Array> vertices;
    osg::ref_ptr<osg::Vec3Array> normals;
    bool made = false;
};
// Faceting a body that no other thread touches is safe on any thread (the context is only read).
FacetArrays MakeFacetArrays(const RGK::Common::Context* context, const RGK::Topols::Body& body, bool reversed);
void InstallFacetArrays(osg::Geometry& geometry, const FacetArrays& arrays);
// A copy of a body for another thread (empty when there is no kernel session or the copy failed).
RGK::Topols::Body CopyForFaceting(const RGK::Topols::Body& body);

void FillFacetGeometry(osg::Geometry& geometry, const RGK::Topols::Body& body);
void FillFacetGeometryReversed(osg::Geometry& geometry, const RGK::Topols::Body& body);
void FillBodyEdgeGeometry(osg::Geometry& geometry, const RGK::Topols::Body& body);
void FillPolylineGeometry(osg::Geometry& geometry, const PointList& points);
void FillCurveChainGeometry(osg::Geometry& geometry, const std::vector<RGK::Geometry::Curve>& curves,
                            const std::vector<RGK::Math::Interval>& intervals);
// Triangles of 1-based point numbers. A triangle naming a point outside 1..count is dropped (logged once per
// call); the others are drawn.
void FillIndexedMeshGeometry(osg::Geometry& geometry, const PointList& points,
                             const std::vector<std::array<std::int64_t, 3>>& triangles);
void FillTriangleEdgeGeometry(osg::Geometry& target, const osg::Geometry& source);
void FillQuadMeshEdgeGeometry(osg::Geometry& geometry, const PointList& points,
                              const std::vector<std::uint64_t>& indices);
void FillTriangleMeshEdgeGeometry(osg::Geometry& geometry, const PointList& points,
                                  const std::vector<std::uint64_t>& indices);

// The kernel body of a point object: one vertex at the origin of its own frame. When the kernel cannot make it
// (or there is no kernel session), error (9,11) names the point and no body is given.
std::optional<RGK::Topols::Body> MakePointRgkBody(const dmsPassport& point);

}  // namespace Mekvora::Graphics
