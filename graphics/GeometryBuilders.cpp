/*
 * Turns kernel bodies, kernel curves and plain point or index lists into the vertex arrays and
 * primitive sets of an osg::Geometry. Facets are made in two steps: the kernel's mesh is first
 * gathered into plain arrays, and these are then put on the geometry, so the kernel work needs no
 * scene object. Curves are sampled into points and joined by lines, while mesh wireframes pass
 * through a list of index pairs from which shared edges are removed. A builder that replaces a
 * drawing takes away primitive set 0 before it adds its own, so that a failure leaves nothing old
 * on screen.
 */
#include "graphics/GeometryBuilders.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "base/MessageLog.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Queries.h"
#include "geometry/solids/Solid.h"
#include "model/core/CoreServices.h"
#include "platform/geomkernel/Generators.h"

#include <osgUtil/SmoothingVisitor>

namespace Mekvora::Graphics {

namespace {

using Edge = std::pair<std::uint32_t, std::uint32_t>;

// The count is tested so that a geometry that was never filled is left alone. Old vertex and
// normal arrays stay on the geometry, but without a primitive set they draw nothing.
void removeFirstPrimitive(osg::Geometry& g)
{
    if (g.getNumPrimitiveSets() > 0)
        g.removePrimitiveSet(0);
}

// The last step of each successful fill: the geometry draws from buffer objects through a vertex
// array object and not from a display list.
void finish(osg::Geometry& g)
{
    g.setUseDisplayList(false);
    g.setUseVertexBufferObjects(true);
    g.setUseVertexArrayObject(true);
}

osg::Vec3 toVec(const RGK::Math::Vector3D& v)
{
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

// Built on the first call and then shared, so body edges and curve chains are sampled with the
// same tolerances.
const RGK::Geometry::Curve::OutputPointsOptions& curveOptions()
{
    static const RGK::Geometry::Curve::OutputPointsOptions options(0.1, 0.1, 1000.0, true);
    return options;
}

// The report is usable only when made comes back true. A null context or an empty body returns
// early with made false, without calling the faceter, so callers must test made before they read
// the mesh.
RGK::Generators::Faceter::Report facetReport(const RGK::Common::Context* context, const RGK::Topols::Body& body,
                                             bool& made)
{
    RGK::Generators::Faceter::Report report;
    made = false;
    if (!context || body.IsEmpty())
        return report;
    RGK::Generators::Faceter::Data data;
    data.AddBody(body);
    data.SetMeshMode(0);
    data.SetSideLengthTolerance(1000.0);
    data.SetNormalAngleTolerance(0.2);
    made = RGK::Generators::Faceter::Create(*context, data, report) == RGK::Common::Success;
    return report;
}

// The list is cleared before the context is tested: a caller that reuses one vector for several
// curves never finds the previous curve's points in it. False means either no kernel session or a
// failed sampling, and the caller then clears its drawing.
bool samplePoints(const RGK::Geometry::Curve& curve, const RGK::Math::Interval& interval,
                  std::vector<RGK::Math::Vector3D>& out)
{
    const RGK::Common::Context* context = SolidKernelContext();
    out.clear();
    return context && ru::get_curve_points(*context, curve, interval, curveOptions(), out) == RGK::Common::Success;
}

// Puts the smaller index first, so that an edge met from two neighbouring faces in opposite
// directions gives equal pairs: (7, 3) and (3, 7) are both stored as (3, 7). linesOf depends on
// this to find duplicates. Indices must fit in 32 bits, since the cast drops higher ones.
void addEdge(std::vector<Edge>& edges, std::uint64_t a, std::uint64_t b)
{
    const auto x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
    edges.emplace_back(std::min(x, y), std::max(x, y));
}

// Sorting brings equal pairs together, which std::unique needs to remove them. Triangles 0 1 2 and
// 2 1 3 give six pairs with (1, 2) twice, so five edges and ten indices remain. The caller's
// vector is sorted and shortened in place.
osg::ref_ptr<osg::DrawElementsUInt> linesOf(std::vector<Edge>& edges)
{
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(GL_LINES);
    list->reserve(edges.size() * 2);
    for (const auto& [a, b] : edges) {
        list->push_back(a);
        list->push_back(b);
    }
    return list;
}

// Keeps the order of the points, so a 0-based point number can be used directly as a vertex index.
// Coordinates are narrowed from double to float.
osg::ref_ptr<osg::Vec3Array> vertexArrayOf(const PointList& points)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->reserve(points.size());
    for (const auto& p : points)
        v->push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    return v;
}

// Closes each face into a ring of edges: the modulo leads the last corner back to the first, so
// the quad 4 5 6 7 gives 4-5, 5-6, 6-7 and 7-4. The numbers count from 0, unlike those of
// FillIndexedMeshGeometry, and the caller must keep them below points.size().
void meshEdges(osg::Geometry& geometry, const PointList& points, const std::vector<std::uint64_t>& indices,
               std::size_t group)
{
    std::vector<Edge> edges;
    // An incomplete face at the end is not read: ten indices in groups of four give two faces, and
    // the last two indices are ignored.
    for (std::size_t i = 0; i + group <= indices.size(); i += group)
        for (std::size_t k = 0; k < group; ++k)
            addEdge(edges, indices[i + k], indices[i + (k + 1) % group]);
    osg::ref_ptr<osg::DrawElementsUInt> list = linesOf(edges);
    removeFirstPrimitive(geometry);
    geometry.setVertexArray(vertexArrayOf(points).get());
    geometry.addPrimitiveSet(list.get());
    finish(geometry);
}

}  // namespace

RGK::Topols::Body CopyForFaceting(const RGK::Topols::Body& body)
{
    RGK::Topols::Body copy;
    // A copy that did not succeed is noticed later: facetReport answers an empty body with made
    // false, and InstallFacetArrays then leaves the geometry without a primitive.
    if (const RGK::Common::Context* context = SolidKernelContext())
        (void)ru::make_copy(*context, body, copy);
    return copy;
}

// Writes three vertices of its own for each valid face, so that two faces meeting at a point can
// have different normals there. When the faceting fails both arrays stay null, so made has to be
// tested before they are used.
FacetArrays MakeFacetArrays(const RGK::Common::Context* context, const RGK::Topols::Body& body, bool reversed)
{
    FacetArrays arrays;
    bool made = false;
    const RGK::Generators::Faceter::Report report = facetReport(context, body, made);
    if (!made)
        return arrays;
    const RGK::Mesh::SurfaceMesh& mesh = report.GetMesh();
    arrays.vertices = new osg::Vec3Array;
    arrays.normals = new osg::Vec3Array;
    for (auto it = mesh.GetValidFacesBegin(); it != mesh.GetValidFacesEnd(); ++it) {
        // A triangle is reached through its edges: one edge, the next and the previous stand for
        // the three corners, and position and normal are both looked up by the edge id.
        const RGK::Mesh::EdgeId e = mesh.GetFaceEdge(*it);
        const RGK::Mesh::EdgeId n = mesh.GetEdgeNext(e);
        const RGK::Mesh::EdgeId p = mesh.GetEdgePrev(e);
        // Swapping the last two corners turns the winding round: e, n, p becomes e, p, n. The
        // normals are written as the mesh gives them in either case.
        for (RGK::Mesh::EdgeId corner : reversed ? std::array{e, p, n} : std::array{e, n, p}) {
            arrays.vertices->push_back(toVec(mesh.GetXYZ(corner)));
            arrays.normals->push_back(toVec(mesh.GetNormal(corner)));
        }
    }
    // Set only after both arrays are filled. A mesh without valid faces still counts as made and
    // gives two arrays of length zero.
    arrays.made = true;
    return arrays;
}

void InstallFacetArrays(osg::Geometry& geometry, const FacetArrays& arrays)
{
    // Removed before made is tested, so that a failed faceting clears the drawing and does not
    // leave the triangles of an earlier body.
    removeFirstPrimitive(geometry);
    if (!arrays.made)
        return;
    geometry.setVertexArray(arrays.vertices.get());
    geometry.setNormalArray(arrays.normals.get(), osg::Array::BIND_PER_VERTEX);
    // The count is in vertices, not triangles: 12 triangles are drawn with 36.
    geometry.addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(arrays.vertices->size())));
    finish(geometry);
}

void FillFacetGeometry(osg::Geometry& geometry, const RGK::Topols::Body& body)
{
    InstallFacetArrays(geometry, MakeFacetArrays(SolidKernelContext(), CopyForFaceting(body), false));
}

void FillFacetGeometryReversed(osg::Geometry& geometry, const RGK::Topols::Body& body)
{
    InstallFacetArrays(geometry, MakeFacetArrays(SolidKernelContext(), CopyForFaceting(body), true));
}

// Each edge of the body is sampled by itself and drawn as separate segments, so no line joins the
// end of one edge to the start of the next. One edge that cannot be sampled drops the whole
// drawing, not just that edge.
void FillBodyEdgeGeometry(osg::Geometry& geometry, const RGK::Topols::Body& body)
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(GL_LINES);
    std::vector<RGK::Math::Vector3D> points;
    for (const RGK::Topols::Edge& edge : body.GetEdges()) {
        if (!samplePoints(edge.GetCurve(), edge.GetInterval(), points)) {
            removeFirstPrimitive(geometry);
            return;
        }
        // Must be taken before this edge's points are appended, as it is the index the first of
        // them will get. With 5 vertices in place and 3 new points the segments are 5-6 and 6-7.
        const auto d = static_cast<std::uint32_t>(vertices->size());
        // Written as a sum because size() - 1 would wrap round for an empty list. Fewer than two
        // points give no segment.
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            list->push_back(d + static_cast<std::uint32_t>(i));
            list->push_back(d + static_cast<std::uint32_t>(i) + 1);
        }
        for (const auto& p : points)
            vertices->push_back(toVec(p));
    }
    geometry.setVertexArray(vertices.get());
    removeFirstPrimitive(geometry);
    geometry.addPrimitiveSet(list.get());
    finish(geometry);
}

void FillPolylineGeometry(osg::Geometry& geometry, const PointList& points)
{
    geometry.setVertexArray(vertexArrayOf(points).get());
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array;
    normal->push_back({0, -1, 0});
    // The overall binding lets one normal serve every vertex, so the array has a single entry
    // whatever the number of points.
    geometry.setNormalArray(normal.get(), osg::Array::BIND_OVERALL);
    geometry.addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(points.size())));
    finish(geometry);
}

void FillCurveChainGeometry(osg::Geometry& geometry, const std::vector<RGK::Geometry::Curve>& curves,
                            const std::vector<RGK::Math::Interval>& intervals)
{
    // Curves and intervals are paired by position; the surplus of the longer list is ignored.
    const std::size_t m = std::min(curves.size(), intervals.size());
    std::vector<RGK::Math::Vector3D> points;
    if (m == 0 || !samplePoints(curves[0], intervals[0], points)) {
        removeFirstPrimitive(geometry);
        return;
    }
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (const auto& p : points)
        vertices->push_back(toVec(p));
    for (std::size_t i = 1; i < m; ++i) {
        if (!samplePoints(curves[i], intervals[i], points)) {
            removeFirstPrimitive(geometry);
            return;
        }
        // The first sample is left out because the curve before has already given the joint point,
        // so the chain has to be continuous. Two curves with 4 and 3 samples give 4 + 2 = 6
        // vertices.
        for (std::size_t k = 1; k < points.size(); ++k)
            vertices->push_back(toVec(points[k]));
    }
    geometry.setVertexArray(vertices.get());
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array;
    normal->push_back({0, -1, 0});
    geometry.setNormalArray(normal.get(), osg::Array::BIND_OVERALL);
    removeFirstPrimitive(geometry);
    geometry.addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertices->size())));
    finish(geometry);
}

void FillIndexedMeshGeometry(osg::Geometry& geometry, const PointList& points,
                             const std::vector<std::array<std::int64_t, 3>>& triangles)
{
    osg::ref_ptr<osg::Vec3Array> vertices = vertexArrayOf(points);
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(GL_TRIANGLES);
    list->reserve(triangles.size() * 3);
    // Signed like the point numbers, so a negative number compares as less than 1 and is not
    // converted to a huge unsigned value.
    const auto count = static_cast<std::int64_t>(points.size());
    std::size_t dropped = 0;
    for (const auto& t : triangles) {
        // Point numbers count from 1: 0 or a number past the last point names no vertex.
        if (std::any_of(t.begin(), t.end(), [count](std::int64_t i) { return i < 1 || i > count; })) {
            ++dropped;
            continue;
        }
        // Shifts the numbers to array indices: with 4 points the triangle (1, 2, 4) becomes 0, 1,
        // 3, while (2, 4, 5) has been dropped above.
        for (std::int64_t i : t)
            list->push_back(static_cast<std::uint32_t>(i - 1));
    }
    if (dropped > 0) {
        logUtf8Message(
            "W: Сетка поверхности содержит треугольники с номерами несуществующих точек (@1); они не показаны");
        addMessageArg(std::to_string(dropped));
    }
    removeFirstPrimitive(geometry);
    geometry.setVertexArray(vertices.get());
    geometry.addPrimitiveSet(list.get());
    // Needs the vertices and triangles in place, so it follows both. The angle is pi/4, or 45
    // degrees: facets meeting at a sharper crease keep separate normals, for which vertices may be
    // duplicated. FillTriangleEdgeGeometry allows for such duplicates.
    osgUtil::SmoothingVisitor::smooth(geometry, 0.7853981633974483);
    finish(geometry);
}

void FillTriangleEdgeGeometry(osg::Geometry& target, const osg::Geometry& source)
{
    // Only a source with exactly one set of plain triangles over a Vec3Array is read. For another
    // source the target stays as it was, and is not cleared.
    if (source.getNumPrimitiveSets() != 1)
        return;
    const osg::PrimitiveSet* primitive = source.getPrimitiveSet(0);
    auto* vertices = dynamic_cast<const osg::Vec3Array*>(source.getVertexArray());
    if (!primitive || primitive->getMode() != GL_TRIANGLES || !vertices)
        return;
    std::vector<Edge> edges;
    // Vertices are told apart by position: a mesh whose vertices were split at its creases (each face its own
    // normals) still shows each edge once.
    auto less = [](const osg::Vec3& a, const osg::Vec3& b) {
        return std::make_tuple(a.x(), a.y(), a.z()) < std::make_tuple(b.x(), b.y(), b.z());
    };
    std::map<osg::Vec3, std::uint32_t, decltype(less)> seen(less);
    // emplace keeps the first index stored for a position and hands it back later: if vertices 2
    // and 9 coincide and 2 came first, both give 2 and their edges become equal pairs. Positions
    // must match exactly to count as one.
    auto at = [&](unsigned index) { return seen.emplace((*vertices)[index], index).first->second; };
    if (auto* arrays = dynamic_cast<const osg::DrawArrays*>(primitive)) {
        const GLint f = arrays->getFirst();
        const GLsizei c = arrays->getCount();
        // Bounded by the set's own range and by the vertex array, so neither an incomplete last
        // triangle nor a range longer than the array is read past its end.
        for (GLint k = f; k + 2 < f + c && static_cast<std::size_t>(k + 2) < vertices->size(); k += 3) {
            std::uint32_t idx[3];
            for (int j = 0; j < 3; ++j)
                idx[j] = at(static_cast<std::uint32_t>(k + j));
            addEdge(edges, idx[0], idx[1]);
            addEdge(edges, idx[1], idx[2]);
            addEdge(edges, idx[2], idx[0]);
        }
    } else if (auto* elements = dynamic_cast<const osg::DrawElements*>(primitive)) {
        for (unsigned k = 0; k + 2 < elements->getNumIndices(); k += 3) {
            const unsigned i0 = elements->index(k), i1 = elements->index(k + 1), i2 = elements->index(k + 2);
            // Tested before the lookups below, because at() reads the vertex array without a check
            // of its own.
            if (std::max({i0, i1, i2}) >= vertices->size())
                continue;
            const unsigned a = at(i0), b = at(i1), c = at(i2);
            addEdge(edges, a, b);
            addEdge(edges, b, c);
            addEdge(edges, c, a);
        }
    } else {
        return;
    }
    osg::ref_ptr<osg::DrawElementsUInt> list = linesOf(edges);
    removeFirstPrimitive(target);
    // The line indices are numbers in the source's array, so the target has to use that same
    // array. It is shared, not copied, and changing its positions changes both geometries.
    target.setVertexArray(const_cast<osg::Vec3Array*>(vertices));
    target.addPrimitiveSet(list.get());
    finish(target);
}

void FillQuadMeshEdgeGeometry(osg::Geometry& geometry, const PointList& points,
                              const std::vector<std::uint64_t>& indices)
{
    meshEdges(geometry, points, indices, 4);
}

void FillTriangleMeshEdgeGeometry(osg::Geometry& geometry, const PointList& points,
                                  const std::vector<std::uint64_t>& indices)
{
    meshEdges(geometry, points, indices, 3);
}

std::optional<RGK::Topols::Body> MakePointRgkBody(const dmsPassport& point)
{
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body body;
    // The context is tested first, so the kernel is not called without a session; both failures
    // end in the same error.
    if (!context || ru::make_point_body(*context, RGK::Math::Vector3D(0, 0, 0), body) != RGK::Common::Success) {
        logErrorArg(9, 11, FullDottedName(&point));
        return std::nullopt;
    }
    return body;
}

}  // namespace Mekvora::Graphics
