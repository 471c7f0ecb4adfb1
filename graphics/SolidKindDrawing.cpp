/*
 * Draws solids, surfaces, their transformed copies and MCT structures as OSG faces with a
 * wireframe beside them. Faces are filled from a kernel body in the model's local frame and kept
 * until FacetedBody finds another body; lines come from sampled profiles repeated along an
 * extrusion, a rotation or a sweep path, from the face triangles, or from a copy's source drawing.
 * Moving an object only sets its transforms and label position. While a facet batch is open,
 * solids and transformed copies defer their faces, so a waiting request is cancelled before its
 * drawing goes. The makers registered near the end pair each drawing class with the model type its
 * casts rely on.
 */
#include "graphics/SolidKindDrawing.h"
#include "graphics/StoreCast.h"

#include <osg/CopyOp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/MessageLog.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "geometry/solids/SolidExtrude.h"
#include "geometry/solids/SolidLink.h"
#include "geometry/solids/SolidOperations.h"
#include "geometry/solids/SolidPrimitives.h"
#include "geometry/solids/SolidSpin.h"
#include "geometry/solids/SolidSweep.h"
#include "geometry/surfaces/SurfaceConstructions.h"
#include "geometry/surfaces/SurfaceFromLines.h"
#include "graphics/DrawingCommon.h"
#include "graphics/FacetBatch.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/GraphicsWorkbench.h"
#include "model/core/dmsObjectStore.h"
#include "platform/geomkernel/Generators.h"

namespace Mekvora::Graphics {

namespace {

using RGK::Math::Vector3D;

osg::Vec3 toVec(const Vector3D& v)
{
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Serves two ends: making room for new lines, and blanking the wireframe when a step fails. Only
// set 0 is taken out, so the builders here rely on a geometry holding at most one primitive set;
// with none it does nothing. The vertex array stays.
void removeFirstPrimitive(osg::Geometry& g)
{
    if (g.getNumPrimitiveSets() > 0)
        g.removePrimitiveSet(0);
}

// The old primitive set goes before the new one is added, so a rebuild never piles up line sets
// whose indices belong to an earlier vertex array. The bound is marked dirty because the new
// vertices may reach further than the old ones.
void install(osg::Geometry& g, osg::Vec3Array* vertices, osg::DrawElementsUInt* lines)
{
    g.setVertexArray(vertices);
    removeFirstPrimitive(g);
    g.addPrimitiveSet(lines);
    g.setUseDisplayList(false);
    g.dirtyBound();
}

// Built on the first call and shared by every profile sampled after that, so the pieces of one
// section are sampled with the same settings.
const RGK::Geometry::Curve::OutputPointsOptions& profileOptions()
{
    static const RGK::Geometry::Curve::OutputPointsOptions options(0.1, 0.1, 1000.0, true);
    return options;
}

// The sampled profile of a wire body: vertices, lines (index pairs) and the corner indices, walked edge by
// edge; straight edges by their end points, curved edges whole when shorter than norm, else in
// ceil(length / norm) equal parts. An open profile's end is a corner too when openEnd is set.
struct Profile {
    // Neighbouring edges do not share vertices: the end of one and the start of the next are
    // stored as two equal points. The last vertex is therefore the end of the last edge sampled,
    // which the open-end corner relies on.
    std::vector<osg::Vec3> vertices;
    std::vector<std::uint32_t> lines;
    // Indices into vertices at which a lengthwise line (extrusion) or an arc (rotation) starts.
    std::vector<std::uint32_t> corners;
};

// Adds one polyline behind what the profile already holds. With 4 vertices present and 3 points
// given, first is 4, the pairs are (4,5) and (5,6), and corner 4 is noted. No points is a failure;
// a single point adds a vertex and no line.
bool appendPoints(const std::vector<Vector3D>& points, Profile& out, bool corner)
{
    if (points.empty())
        return false;
    const auto first = static_cast<std::uint32_t>(out.vertices.size());
    for (const Vector3D& p : points)
        out.vertices.push_back(toVec(p));
    for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
        out.lines.push_back(first + i);
        out.lines.push_back(first + i + 1);
    }
    if (corner)
        out.corners.push_back(first);
    return true;
}

// On success norm holds the size of the section, which the caller also uses to space its layers.
// On failure out may be partly filled and norm unset, so the callers drop both and blank the
// wireframe.
bool sampleProfile(const RGK::Topols::Body& body, bool openEnd, Profile& out, double& norm)
{
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return false;
    RGK::Math::BoundingBox box;
    if (body.FindBoundingBox(*context, box) != RGK::Common::Success)
        return false;
    // Written as !(norm > 0) below so that a NaN is refused along with zero and negative values;
    // norm is a divisor further on.
    norm = box.GetNorm(context->GetLinearPrecision(), 2);
    // A section of no size would split its curves into endless pieces.
    if (!(norm > 0))
        return false;
    const std::vector<RGK::Topols::Edge> edges = body.GetEdges();
    std::vector<Vector3D> points;
    for (const RGK::Topols::Edge& edge : edges) {
        const RGK::Geometry::Curve curve = edge.GetCurve();
        const RGK::Math::Interval interval = edge.GetInterval();
        RGK::Geometry::Curve analytic;
        // A curve of another type can still be a straight line in shape; asking for its analytic
        // form catches that, and two points then do instead of a sampled row.
        const bool straight =
            curve.GetType() == RGK::Geometry::TypeLine ||
            (curve.GetAnalyticCurve(analytic) == RGK::Common::Success && analytic.GetType() == RGK::Geometry::TypeLine);
        if (straight) {
            Vector3D a, b;
            if (curve.EvaluatePoint(*context, interval.GetStart(), a) != RGK::Common::Success ||
                curve.EvaluatePoint(*context, interval.GetEnd(), b) != RGK::Common::Success)
                return false;
            appendPoints({a, b}, out, true);
            continue;
        }
        double len = 0;
        if (curve.FindLength(*context, interval, len) != RGK::Common::Success)
            return false;
        // A curve shorter than the section's size gets one corner, at its start. Longer ones are
        // split below and gain a corner, hence a lengthwise line or arc, at the start of every
        // part.
        if (norm > len) {
            if (ru::get_curve_points(*context, curve, interval, profileOptions(), points) != RGK::Common::Success ||
                !appendPoints(points, out, true))
                return false;
            continue;
        }
        // With len 25 and norm 10 this gives 3 parts; len equal to norm gives 1. The parts are
        // equal in the curve's parameter: an interval 0 to 6 is cut into 0-2, 2-4 and 4-6. Both
        // ends of a part are computed from s and t, so rounding does not build up from part to
        // part.
        const auto k = static_cast<unsigned>(std::max(1.0, std::ceil(len / norm)));
        const double s = interval.GetStart(), t = interval.GetEnd();
        for (unsigned i = 0; i < k; ++i) {
            const RGK::Math::Interval part(s + (t - s) * i / k, s + (t - s) * (i + 1) / k);
            if (ru::get_curve_points(*context, curve, part, profileOptions(), points) != RGK::Common::Success ||
                !appendPoints(points, out, true))
                return false;
        }
    }
    // Each edge notes only its start as a corner, so the far end of an open wire would get no line
    // of its own. In a closed wire the first edge starts at the vertex where the last one ends,
    // and that place already has its corner. The test relies on the edges coming in order along
    // the wire.
    if (openEnd && !edges.empty() && edges.front().GetVertex1() != edges.back().GetVertex2() && !out.vertices.empty())
        out.corners.push_back(static_cast<std::uint32_t>(out.vertices.size() - 1));
    return true;
}

// Repeats the sampled section in layers along the direction and joins the corners from the first
// layer to the last. The direction need not be a unit vector, as it is normalised here and length
// alone sets the distance.
void extrudeLines(const RGK::Topols::Body& section, Vector3D direction, double length, bool openEnd,
                  osg::Geometry& geometry)
{
    Profile profile;
    double n = 0;
    if (!sampleProfile(section, openEnd, profile, n)) {
        removeFirstPrimitive(geometry);
        return;
    }
    // Layers stand about two section sizes apart, with one more to close the far end. For length
    // 100 and n 10 that is 5 + 1 = 6 layers, 20 apart. A zero length leaves a single layer.
    const auto layers = static_cast<std::uint32_t>(std::fabs(std::ceil(length / (2 * n)))) + 1;
    NormalizeInPlace(direction);
    const auto m = static_cast<std::uint32_t>(profile.vertices.size());
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(GL_LINES);
    v->reserve(static_cast<std::size_t>(layers) * m);
    for (std::uint32_t j = 0; j < layers; ++j) {
        // The last layer lands on the full length: with 6 layers over 100, layer 2 is shifted by
        // 40 and layer 5 by 100. The test for more than one layer keeps the division away from
        // zero.
        const osg::Vec3 shift = layers > 1 ? toVec(direction * (j * length / (layers - 1))) : osg::Vec3();
        for (const osg::Vec3& p : profile.vertices)
            v->push_back(p + shift);
        // Layer j starts at vertex j * m, so the profile's own pairs serve every layer with that
        // offset.
        for (std::uint32_t i : profile.lines)
            e->push_back(i + j * m);
    }
    // One straight segment from the first to the last layer is enough here, since the layers
    // between lie on the same line.
    for (std::uint32_t h : profile.corners) {
        e->push_back(h);
        e->push_back((layers - 1) * m + h);
    }
    install(geometry, v.get(), e.get());
}

// p turned about the line through `point` along the unit `axis` by `angle` (right-handed).
osg::Vec3 turned(const osg::Vec3& p, const osg::Vec3& point, const osg::Vec3& axis, double angle)
{
    const osg::Vec3 r = p - point;
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    // Rodrigues' rotation formula; between OSG vectors ^ is the cross product and * the dot
    // product. It holds only for a unit axis. Check: r = (1,0,0) about axis (0,0,1) by 90 degrees
    // has c = 0 and s = 1, which leaves axis ^ r = (0,1,0).
    return point + r * c + (axis ^ r) * s + axis * ((axis * r) * (1 - c));
}

// Lays copies of the profile, here called rings, around the axis and joins their corners by arcs.
// Vertices are stored ring after ring, m to each, with the arcs' inner points behind them all, so
// ring i always starts at i * m.
void revolveLines(const ru::RotationWireframeData& data, bool openEnd, osg::Geometry& geometry)
{
    Profile profile;
    double n = 0;
    if (!sampleProfile(data.profile_body, openEnd, profile, n)) {
        removeFirstPrimitive(geometry);
        return;
    }
    // One ring for each started quarter turn plus the first. A full turn gives 4 + 1 = 5 rings,
    // the last lying on the first; 100 degrees gives 3 rings, 50 degrees apart.
    const auto rings = static_cast<std::uint32_t>(std::ceil(std::fabs(data.angle / (M_PI / 2)))) + 1;
    Vector3D axisVector = data.axis;
    NormalizeInPlace(axisVector);
    const osg::Vec3 axis = toVec(axisVector), point = toVec(data.fixation_point);
    // The start angle is worked into the profile itself before any ring is made, so the later
    // turns count from there.
    if (data.start_angle != 0)
        for (osg::Vec3& p : profile.vertices)
            p = turned(p, point, axis, data.start_angle);
    const auto m = static_cast<std::uint32_t>(profile.vertices.size());
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(profile.vertices.begin(), profile.vertices.end());
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(GL_LINES);
    for (std::uint32_t i : profile.lines)
        e->push_back(i);
    // Signed like the angle, so a negative rotation runs the other way. With an angle of zero
    // there is one ring and neither loop that uses step runs.
    const double step = data.angle / (rings - 1);
    for (std::uint32_t i = 1; i < rings; ++i) {
        for (const osg::Vec3& p : profile.vertices)
            v->push_back(turned(p, point, axis, i * step));
        for (std::uint32_t k : profile.lines)
            e->push_back(k + i * m);
    }
    // Arcs run from each ring to the next, corner by corner.
    for (std::uint32_t g = 0; g + 1 < rings; ++g) {
        for (std::uint32_t h : profile.corners) {
            std::uint32_t previous = g * m + h;
            // Taken as a value, not a reference: the push_back below may move the array's storage.
            osg::Vec3 p = (*v)[previous];
            // Seven inner points make eight segments between two rings, 11.25 degrees each for a
            // quarter turn. The eighth ends on the next ring's own vertex, so the rounding of the
            // repeated small turns leaves no gap there.
            for (int k = 0; k < 7; ++k) {
                p = turned(p, point, axis, step / 8);
                v->push_back(p);
                const auto index = static_cast<std::uint32_t>(v->size() - 1);
                e->push_back(previous);
                e->push_back(index);
                previous = index;
            }
            e->push_back(previous);
            e->push_back((g + 1) * m + h);
        }
    }
    install(geometry, v.get(), e.get());
}

// Appends the sampled lines of edges; false (and the geometry's lines removed) when an edge cannot be sampled.
bool appendEdgeLines(const std::vector<RGK::Topols::Edge>& edges, osg::Vec3Array& v, osg::DrawElementsUInt& e,
                     osg::Geometry& geometry)
{
    // Differs from the profile's options in the last argument, so the two sets are not
    // interchangeable.
    static const RGK::Geometry::Curve::OutputPointsOptions options(0.1, 0.1, 1000.0, false);
    const RGK::Common::Context* context = SolidKernelContext();
    std::vector<Vector3D> points;
    for (const RGK::Topols::Edge& edge : edges) {
        // The context is tested inside the loop, so an empty list of edges succeeds even without
        // one. After a failure v and e still hold the edges sampled before it.
        if (!context || ru::get_curve_points(*context, edge.GetCurve(), edge.GetInterval(), options, points) !=
                            RGK::Common::Success) {
            removeFirstPrimitive(geometry);
            return false;
        }
        const auto first = static_cast<std::uint32_t>(v.size());
        for (const Vector3D& p : points)
            v.push_back(toVec(p));
        // Pairs are made only within one edge, so two edges that do not touch are never joined by
        // a line.
        for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
            e.push_back(first + i);
            e.push_back(first + i + 1);
        }
    }
    return true;
}

// A law over 0..1 that runs the first `fraction` of law: the truncated path's parameter maps to 0..fraction.
bool truncatedLaw(const RGK::Common::Context& context, const RGK::Math::ScalarFunctionByCurve& law, double fraction,
                  RGK::Math::ScalarFunctionByCurve& out)
{
    std::vector<RGK::Math::Vector2D> points;
    // Eleven samples carry the law over. With fraction 0.5, step 4 reads the old law at 0.2 and
    // stores the value at 0.4. Between the samples the new law follows the curve made from the
    // points, not the old law itself.
    for (int i = 0; i <= 10; ++i) {
        double value = 0;
        if (law.Evaluate(context, i / 10.0 * fraction, value) != RGK::Common::Success)
            return false;
        points.emplace_back(i / 10.0, value);
    }
    return RGK::Math::ScalarFunctionByCurve::Create(context, RGK::Math::Vector2DArrayView(points), out) ==
           RGK::Common::Success;
}

// The edges of a truncated sweep's end section: those lying in the plane through the path's end normal to it.
std::vector<RGK::Topols::Edge> endSectionEdges(const RGK::Common::Context& context, const RGK::Topols::Body& swept,
                                               const RGK::Geometry::Curve& curve, double t)
{
    // An empty result means that the end point or tangent could not be evaluated, or that no edge
    // lies in the plane. The caller then simply draws no section there.
    std::vector<RGK::Topols::Edge> out;
    Vector3D point, tangent;
    if (curve.EvaluatePoint(context, t, point) != RGK::Common::Success ||
        curve.EvaluateTangent(context, t, tangent) != RGK::Common::Success)
        return out;
    NormalizeInPlace(tangent);
    RGK::Math::BoundingBox box;
    (void)swept.FindBoundingBox(context, box);
    // Grows with the body, since coordinates of a large body carry larger rounding errors; for
    // bodies of size 1 or less it stays at 1e-6.
    const double tolerance = 1e-6 * std::max(1.0, box.GetNorm(context.GetLinearPrecision(), 0));
    static const RGK::Geometry::Curve::OutputPointsOptions options(0.1, 0.1, 1000.0, false);
    std::vector<Vector3D> points;
    for (const RGK::Topols::Edge& edge : swept.GetEdges()) {
        // An edge that cannot be sampled is passed over rather than ending the search. The check
        // for no points matters too, because all_of over an empty list would be true and let the
        // edge in.
        if (ru::get_curve_points(context, edge.GetCurve(), edge.GetInterval(), options, points) !=
                RGK::Common::Success ||
            points.empty())
            continue;
        const bool inPlane = std::all_of(points.begin(), points.end(), [&](const Vector3D& p) {
            // The dot product with the unit tangent is the signed distance of p from the end
            // plane.
            return std::fabs((p - point).Dot(tangent)) <= tolerance;
        });
        if (inPlane)
            out.push_back(edge);
    }
    return out;
}

}  // namespace

// Asks and records in one step: on false the new body is already noted, so the caller has to
// refill its faces right away, as the next call with the same body returns true. An empty body is
// never current, and a change of face direction alone also counts as a change.
bool FacetedBody::current(const RGK::Topols::Body& next, bool reversedFaces)
{
    if (made && reversed == reversedFaces && !next.IsEmpty() && body == next)
        return true;
    body = next;
    reversed = reversedFaces;
    made = !next.IsEmpty();
    return false;
}

// Transformed copies pass true when they are mirrored, since a mirror turns the winding of the
// triangles around.
void FillFaces(osg::Geometry& geometry, const RGK::Topols::Body& body, bool reversed)
{
    if (reversed)
        FillFacetGeometryReversed(geometry, body);
    else
        FillFacetGeometry(geometry, body);
}

// Returns the length from before the division. A zero vector stays as it is and returns 0, so no
// NaN comes out of it.
double NormalizeInPlace(Vector3D& v)
{
    const double length = v.Length();
    if (length > 0)
        v = v / length;
    return length;
}

// Builds a wire tube along X, centred on the origin, with rounded ends: first m rings of n points,
// then four half circles. The index arithmetic below depends on this order. n should be a multiple
// of 4, so that the four lengthwise lines meet the half circles.
void BuildTubeWire(double r, double length, int n, osg::Geometry& geometry)
{
    const auto P = ArcPoints(r, 0, 2 * M_PI, static_cast<std::size_t>(n));
    const int half = n / 2 + 1;
    const auto H = ArcPoints(r, M_PI / 2, 3 * M_PI / 2, static_cast<std::size_t>(half));
    // About one ring per ten radii of length: radius 1 and length 55 give 5 rings, 13.75 apart.
    // The lower bound of 2 puts a ring at either end and keeps m - 1 from being zero; the 1e-5
    // does the same for the divisor when the radius is zero.
    const int m = static_cast<int>(std::clamp(std::floor(length / std::max(1e-5, 10 * r)), 2.0, 100.0));
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    const float L2 = static_cast<float>(length / 2);
    for (int i = 0; i < m; ++i) {
        const float x = static_cast<float>(-length / 2 + i * length / (m - 1));
        for (const auto& q : P)
            v->push_back({x, static_cast<float>(q.real()), static_cast<float>(q.imag())});
    }
    // On the arc H the real part u is zero or negative, so u - L2 bulges out past the left end and
    // L2 - u past the right one. Cases 0 and 2 lie in the XZ plane, 1 and 3 in the XY plane.
    for (int c = 0; c < 4; ++c)
        for (const auto& q : H) {
            const float u = static_cast<float>(q.real()), w = static_cast<float>(q.imag());
            switch (c) {
            case 0: v->push_back({u - L2, 0, w}); break;
            case 1: v->push_back({u - L2, w, 0}); break;
            case 2: v->push_back({L2 - u, 0, -w}); break;
            default: v->push_back({L2 - u, -w, 0}); break;
            }
        }
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(GL_LINES);
    for (int i = 0; i < m; ++i)
        for (int k = 1; k <= n; ++k) {
            e->push_back(static_cast<unsigned>(i * n + k - 1));
            // k % n brings the last segment back to the ring's first point: for n = 16 the pairs
            // end with (15, 0).
            e->push_back(static_cast<unsigned>(i * n + k % n));
        }
    // Four straight lines from the first ring to the last, a quarter turn apart: points 0, 4, 8
    // and 12 for n = 16.
    for (int q : {0, n / 4, 2 * (n / 4), 3 * (n / 4)}) {
        e->push_back(static_cast<unsigned>(q));
        e->push_back(static_cast<unsigned>(n * (m - 1) + q));
    }
    for (int c = 0; c < 4; ++c) {
        // The half circles start behind the n * m ring vertices, half to each. With n = 16 and m =
        // 5, half is 9 and they start at 80, 89, 98 and 107.
        const int s = n * m + c * half;
        for (int j = 0; j < n / 2; ++j) {
            e->push_back(static_cast<unsigned>(s + j));
            e->push_back(static_cast<unsigned>(s + j + 1));
        }
    }
    removeFirstPrimitive(geometry);
    geometry.setVertexArray(v.get());
    geometry.addPrimitiveSet(e.get());
    geometry.dirtyBound();
}

// Passes false for openEnd, so only the starts of the profile's pieces get lengthwise lines; the
// surface variant passes true to draw the free end of an open wire as well.
void BuildExtrudeWireframe(const ru::ExtrudeWireframeData& data, osg::Geometry& geometry)
{
    extrudeLines(data.profile_body, data.direction, data.length, false, geometry);
}

void BuildExtrudeSurfaceWireframe(const RGK::Topols::Body& wire, const Vector3D& direction, double distance,
                                  osg::Geometry& geometry)
{
    extrudeLines(wire, direction, distance, true, geometry);
}

void BuildRevolveWireframe(const ru::RotationWireframeData& data, osg::Geometry& geometry)
{
    revolveLines(data, false, geometry);
}

void BuildRotationSurfaceWireframe(const ru::RotationWireframeData& data, osg::Geometry& geometry)
{
    revolveLines(data, true, geometry);
}

// Expects S as a first row whose first point is one pole, 20 rows of 20 points, and a last row
// whose first point is the other pole. Points absent from S are put at the origin, so the fixed
// indices below always refer to existing vertices.
void BuildSuperEllipsoidWireframe(const std::vector<std::vector<Vector3D>>& S, osg::Geometry& geometry)
{
    // 20 rings of 20 points take 0 to 399, then come the two poles at 400 and 401.
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(402);
    for (unsigned r = 0; r < 20; ++r)
        for (unsigned j = 0; j < 20; ++j)
            (*v)[20 * r + j] = r + 1 < S.size() && j < S[r + 1].size() ? toVec(S[r + 1][j]) : osg::Vec3();
    (*v)[400] = !S.empty() && !S.front().empty() ? toVec(S.front().front()) : osg::Vec3();
    (*v)[401] = !S.empty() && !S.back().empty() ? toVec(S.back().front()) : osg::Vec3();
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(GL_LINES);
    // Rings take 20 * 20 * 2 = 800 indices, the four meridians 4 * 19 * 2 = 152 and their links to
    // the poles 2 * 4 * 2 = 16, together 968.
    e->reserve(968);
    for (unsigned r = 0; r < 20; ++r)
        for (unsigned j = 0; j < 20; ++j) {
            e->push_back(20 * r + j);
            e->push_back(20 * r + (j + 1) % 20);
        }
    for (unsigned j : {0u, 5u, 10u, 15u})
        for (unsigned r = 0; r < 19; ++r) {
            e->push_back(20 * r + j);
            e->push_back(20 * (r + 1) + j);
        }
    for (unsigned j : {0u, 5u, 10u, 15u}) {
        e->push_back(400);
        e->push_back(j);
    }
    for (unsigned j : {0u, 5u, 10u, 15u}) {
        e->push_back(401);
        // 380 is the start of the last ring, 19 * 20.
        e->push_back(380 + j);
    }
    install(geometry, v.get(), e.get());
}

// Draws the edges of the swept body and, where possible, its cross-sections at a quarter, half and
// three quarters of the path. Each section is found by sweeping the contour again along a
// shortened path and keeping the edges at its end. If a step of this fails, the function returns
// before install, so the body's edges are not shown either.
void BuildSweepWireframe(const SweepRecord& R, const RGK::Topols::Body& body, osg::Geometry& geometry)
{
    const RGK::Common::Context* context = SolidKernelContext();
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(GL_LINES);
    (void)appendEdgeLines(body.GetEdges(), *v, *e, geometry);
    if (!context) {
        removeFirstPrimitive(geometry);
        return;
    }
    // Start as true, so a sweep without a twist or scale law counts as periodic in it.
    bool twistPeriodic = true, scalePeriodic = true;
    if ((R.twist_law &&
         ru::check_is_twist_law_periodic(*context, *R.twist_law, twistPeriodic) != RGK::Common::Success) ||
        (R.scale_law &&
         ru::check_is_scale_law_periodic(*context, *R.scale_law, scalePeriodic) != RGK::Common::Success)) {
        removeFirstPrimitive(geometry);
        return;
    }
    const std::vector<RGK::Topols::Edge> path = R.path_body.GetEdges();
    // A closed wire has as many vertices as edges, an open one has one more: three edges in a row
    // have four vertices.
    const bool open = path.size() != R.path_body.GetVertexCount();
    // On a closed path with a law that is not periodic the inner sections are left out and only
    // the body's edges are drawn.
    if ((twistPeriodic && scalePeriodic) || open) {
        std::vector<double> lengths;
        double L = 0;
        for (const RGK::Topols::Edge& edge : path) {
            double l = 0;
            if (edge.FindLength(*context, l) != RGK::Common::Success) {
                removeFirstPrimitive(geometry);
                return;
            }
            lengths.push_back(l);
            L += l;
        }
        std::vector<RGK::Topols::Edge> sections;
        for (double fraction : {0.25, 0.5, 0.75}) {
            RgkCurves curves;
            RgkIntervals intervals;
            double g = 0;
            RGK::Geometry::Curve endCurve;
            double endT = 0;
            for (std::size_t k = 0; k < path.size(); ++k) {
                const RGK::Math::Interval in = path[k].GetInterval();
                // The first edge that reaches the wanted length is cut. With edges of length 4 and
                // 6 and fraction 0.5 the goal is 5: the first edge is taken whole, the second is
                // cut at (5 - 4) / 6 of its interval. This shares out the parameter in proportion
                // to length, which is exact where the parameter runs evenly along the curve.
                if (g + lengths[k] >= L * fraction) {
                    const double cut = in.GetStart() + (L * fraction - g) / lengths[k] * (in.GetEnd() - in.GetStart());
                    curves.push_back(path[k].GetCurve());
                    intervals.emplace_back(in.GetStart(), cut);
                    endCurve = path[k].GetCurve();
                    endT = cut;
                    break;
                }
                g += lengths[k];
                curves.push_back(path[k].GetCurve());
                intervals.push_back(in);
                endCurve = path[k].GetCurve();
                endT = in.GetEnd();
            }
            RGK::Topols::Body truncated;
            if (ru::make_wire_body_from_curves(*context, curves, intervals, truncated) != RGK::Common::Success) {
                removeFirstPrimitive(geometry);
                return;
            }
            RGK::Generators::Sweep::Data data(0, R.contour_body, truncated);
            data.SetAlignment(R.alignment);
            RGK::Math::ScalarFunctionByCurve law;
            if (R.twist_law) {
                // The law has to be cut to the same fraction as the path. Given whole, it would
                // run through to its end value on the shortened path, and the section would be
                // turned too far.
                if (!truncatedLaw(*context, *R.twist_law, fraction, law)) {
                    removeFirstPrimitive(geometry);
                    return;
                }
                data.SetTwistLaw(law);
            }
            if (R.scale_type) {
                data.SetScaleType(*R.scale_type);
                if (*R.scale_type != 2 && R.scale_point)
                    data.SetScalePoint(*R.scale_point);
                if (R.scale_law) {
                    RGK::Math::ScalarFunctionByCurve scale;
                    if (!truncatedLaw(*context, *R.scale_law, fraction, scale)) {
                        removeFirstPrimitive(geometry);
                        return;
                    }
                    data.SetScaleLaw(scale);
                }
            }
            RGK::Generators::Sweep::Report report;
            if (RGK::Generators::Sweep::Run(*context, data, report) != RGK::Common::Success ||
                report.GetBodyCount() == 0) {
                removeFirstPrimitive(geometry);
                return;
            }
            // Only the end section is wanted from the shortened sweep; its other edges would
            // mostly repeat lines of the full body.
            for (const RGK::Topols::Edge& edge : endSectionEdges(*context, report.GetBody(), endCurve, endT))
                sections.push_back(edge);
        }
        (void)appendEdgeLines(sections, *v, *e, geometry);
    }
    install(geometry, v.get(), e.get());
}

// ---- solids ----

FacetedSolidDrawObject::FacetedSolidDrawObject(dmsSolid* s) : SolidDrawObject(s)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    // The wrapper around the model travels with the geometry as user data, by which picking gets
    // from a hit back to the model.
    geometry->setUserData(wrapper.get());
    faces = geometry;
    face_transform->addChild(faces.get());
}

// A waiting facet request holds a function that captured this, so it has to be withdrawn before
// the object goes.
FacetedSolidDrawObject::~FacetedSolidDrawObject() { CancelFacets(this); }

// Faces and wireframe are remade only for another body, while the colour is set on every call. In
// an open batch the new geometry comes later, through the deferred function.
void FacetedSolidDrawObject::rebuild_geometry()
{
    const RGK::Topols::Body& body = solid()->get_rgk_body_in_LSK();
    if (!faceted_.current(body, false)) {
        if (FacetBatchOpen() && !body.IsEmpty()) {
            // Faces and wireframe (some wireframes are the faces' edges) come when the batch closes.
            DeferFacets(this, body, false, [this](const FacetArrays& triangles) {
                // Order matters: FacetsDrawObject takes its lines from the face triangles, so the
                // faces go in first. The colour is set again at the end because the call at the
                // bottom of rebuild_geometry ran before these arrays existed.
                InstallFacetArrays(*face_geometry(), triangles);
                build_wire();
                apply_color(color == 0xFFFFFFFFu ? model->cachedColor : color);
            });
        } else {
            // An earlier request may still be waiting with an older body; left alone, it would
            // later overwrite the faces filled here.
            CancelFacets(this);
            FillFaces(*face_geometry(), body, false);
            build_wire();
        }
    }
    // 0xFFFFFFFF marks a drawing that has no colour of its own yet; the model's cached colour
    // stands in for it.
    apply_color(color == 0xFFFFFFFFu ? model->cachedColor : color);
}

void TubeDrawObject::build_wire()
{
    const auto* tube = static_cast<const dmsSphereLine*>(solid());
    // 16 points per ring divide by 4, as the tube's lengthwise lines need.
    BuildTubeWire(tube->radius, tube->length, 16, *wire);
}

// Has no line data of its own, so face_geometry must be filled for the current body before this
// runs.
void FacetsDrawObject::build_wire() { FillTriangleEdgeGeometry(*wire, *face_geometry()); }

void ExtrudeDrawObject::build_wire()
{
    // Two makers create this class, one for dmsExtrude and one for dmsSolidLink, hence the two
    // checked casts. Both models carry wireframe data of the same form; for a model of another
    // type the wire stays as it is.
    if (const auto* extrude = dynamic_cast<const dmsExtrude*>(solid()))
        BuildExtrudeWireframe(extrude->m_wireframe_data, *wire);
    else if (const auto* link = dynamic_cast<const dmsSolidLink*>(solid()))
        BuildExtrudeWireframe(link->m_wireframe_data, *wire);
}

void RevolveDrawObject::build_wire()
{
    BuildRevolveWireframe(static_cast<const dmsSolidSpin*>(solid())->m_wireframe_data, *wire);
}

void SuperEllipsoidDrawObject::build_wire()
{
    BuildSuperEllipsoidWireframe(static_cast<const dmsSuperEllipsoid*>(solid())->m_section_points, *wire);
}

void SolidSweepDrawObject::build_wire()
{
    const auto* sweep = static_cast<const dmsSolidSweep*>(solid());
    BuildSweepWireframe(sweep->m_last_sweep, sweep->get_rgk_body_in_LSK(), *wire);
}

// ---- sheets: surfaces and transformed copies ----

SheetDrawObject::SheetDrawObject(BaseGeom* m, bool s)
    : LitDrawObject(m), surface(s), face_geometry(new osg::Geometry), wire(new osg::Geometry),
      face_transform(new osg::MatrixTransform), wire_transform(new osg::MatrixTransform), wrapper(new PtrWrapper(m))
{
    MakeTextLabel(label, m->GetName(), 5, -5);
    // Faces and lines carry the same wrapper, so a pick on either leads to the same model.
    face_geometry->setUserData(wrapper.get());
    wire->setUserData(wrapper.get());
    face_transform->addChild(face_geometry.get());
    wire_transform->addChild(wire.get());
}

SheetDrawObject::~SheetDrawObject() { detach(); }

BaseGeom* SheetDrawObject::geom() const { return static_cast<BaseGeom*>(model); }

const RGK::Topols::Body& SheetDrawObject::body() const
{
    // The model is either a surface or a solid; the second cast is unchecked and relies on the
    // makers, which let in nothing else.
    if (const auto* s = dynamic_cast<const dmsSurface*>(model))
        return s->get_rgk_body_in_LSK();
    return static_cast<const dmsSolid*>(model)->get_rgk_body_in_LSK();
}

// The geometry stays in the local frame, so a move only needs new matrices. Faces and lines take
// the same one and stay aligned; the label sits at the frame's origin.
void SheetDrawObject::update_placement()
{
    const CoordinateFrame& frame = geom()->get_LSK_in_SKP();
    const osg::Matrixd m = FrameMatrix(frame);
    PlaceTransform(face_transform.get(), m);
    PlaceTransform(wire_transform.get(), m);
    SetLabelPosition(label.get(), toVec(frame.origin));
}

void SheetDrawObject::skeleton(bool always)
{
    if (!BringForUpdate(always))
        return;
    // For an object fixed in this way only the placement can have changed, so geometry and colour
    // are kept as they are.
    if (StoreFixed() && FixedToBody()) {
        update_placement();
        return;
    }
    // The colour comes after the rebuild, because a rebuild may put a new wire geometry in place,
    // as TransformDrawObject does.
    rebuild_geometry();
    apply_color(color == 0xFFFFFFFFu ? model->cachedColor : color);
    update_placement();
}

void SheetDrawObject::update() { skeleton(false); }
void SheetDrawObject::refresh() { skeleton(true); }

void SheetDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        // Must come before rebuild_geometry, which reads the body from the model.
        if (StoreFixed() && model->UpdateLevel() != 0)
            (void)geom()->BringUpToDate();
        rebuild_geometry();
        apply_color(color == 0xFFFFFFFFu ? model->cachedColor : color);
        update_placement();
        // Surfaces use model groups 7 for faces, 8 for lines and 9 for highlights, with labels in
        // group 5; solids use 10, 11 and 12, with labels in group 6. The lines go in through
        // line_node(), since a copy without lines of its own enters its face transform there.
        AddTo(scene.group(MekvoraScene::Model, surface ? 7 : 10), face_transform.get());
        AddTo(scene.group(MekvoraScene::Model, surface ? 8 : 11), line_node());
        AddTo(scene.group(MekvoraScene::Labels, surface ? 5 : 6), label.get());
    });
}

void SheetDrawObject::take_highlight_back()
{
    TakeWireHighlightBack(line_node(), highlight_group_, label.get(), ColorRefToVec4(color, 1));
}

void SheetDrawObject::give_highlight(std::uint32_t c)
{
    GiveWireHighlight(Scene(), surface ? 9 : 12, line_node(), c, label.get(), highlight_group_);
}

void SheetDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    SetOverallColor(face_geometry.get(), v);
    // A faces-only drawing lets wire point to the face geometry, which is already coloured by
    // then.
    if (wire != face_geometry)
        SetOverallColor(wire.get(), v);
    SetLabelColor(label.get(), v);
}

void SheetDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { apply_color(color); });
}

void SheetDrawObject::update_node_mask()
{
    // Surfaces leave the wireframe's mask as it is; solids carry it on their lines too.
    ApplyFixationMask({face_transform.get(), surface ? nullptr : wire_transform.get(), label.get()});
}

// Nothing is done for an unchanged body; the callers set the colour after this returns.
void RotationSurfaceDrawObject::rebuild_geometry()
{
    if (faceted_.current(body(), false))
        return;
    FillFaces(*face_geometry, body(), false);
    BuildRotationSurfaceWireframe(static_cast<const dmsRotationSurface*>(geom())->m_wireframe_data, *wire);
}

StaticSurfaceDrawObject::StaticSurfaceDrawObject(BaseGeom* s) : SheetDrawObject(s, true)
{
    // This surface shows faces only: the line transform is emptied and wire made to point to the
    // faces, so code that works on wire still finds a geometry.
    wire_transform->removeChildren(0, wire_transform->getNumChildren());
    wire = face_geometry;
    FillFaces(*face_geometry, body(), false);
}

StaticSurfaceDrawObject::~StaticSurfaceDrawObject() { detach(); }

void ExtrudeSurfaceDrawObject::rebuild_geometry()
{
    if (faceted_.current(body(), false))
        return;
    FillFaces(*face_geometry, body(), false);
    const auto* s = static_cast<const dmsExtrudeSurface*>(geom());
    BuildExtrudeSurfaceWireframe(s->m_profile_body, ru::to_rgk(s->m_direction_in_LSK), s->m_distance, *wire);
}

void SurfaceSweepDrawObject::rebuild_geometry()
{
    if (faceted_.current(body(), false))
        return;
    FillFaces(*face_geometry, body(), false);
    const auto* s = static_cast<const dmsSurfaceSweep*>(geom());
    BuildSweepWireframe(s->m_last_sweep, s->get_rgk_body_in_LSK(), *wire);
}

// Returns the address of the drawing's ref_ptr, not the geometry, because a drawing may replace
// its wire on a rebuild and the caller has to see the new one. The address is good only as long as
// the drawing lives. mirrored is set even when there are no lines and null comes back.
osg::ref_ptr<osg::Geometry>* FindSourceWireGeometry(DrawObjectBase* drawing, bool& mirrored)
{
    mirrored = false;
    // The special kinds are asked for first: a TransformDrawObject is also a SheetDrawObject, and
    // the later general test would return its wire even when that is only its faces.
    if (auto* transform = dynamic_cast<TransformDrawObject*>(drawing)) {
        mirrored = transform->mirrored;
        return transform->has_source_lines ? &transform->wire : nullptr;
    }
    if (dynamic_cast<FacetsDrawObject*>(drawing))
        return nullptr;  // faces only
    if (auto* solid = dynamic_cast<SolidDrawObject*>(drawing))
        return &solid->wire;
    if (auto* sheet = dynamic_cast<SheetDrawObject*>(drawing))
        return &sheet->wire;
    return nullptr;
}

TransformDrawObject::TransformDrawObject(BaseGeom* m, bool s) : SheetDrawObject(m, s)
{
    BaseGeom* source = nullptr;
    if (auto* solid = dynamic_cast<dmsSolidTransformed*>(m)) {
        source = solid->Source();
        kind = dynamic_cast<dmsMirror*>(m) ? Mirror : dynamic_cast<dmsSolidRotate*>(m) ? Rotate : Move;
    } else if (auto* sheet = dynamic_cast<dmsSurfaceTransformed*>(m)) {
        source = sheet->Source();
        kind = dynamic_cast<dmsSurfaceMirror*>(m) ? Mirror : dynamic_cast<dmsSurfaceRotate*>(m) ? Rotate : Move;
    }
    bool sourceMirrored = false;
    if (source) {
        // The copy holds a source drawing of its own to take lines from; source_lines points into
        // it.
        source->CreateDrawing(source_drawing);
        source_lines = FindSourceWireGeometry(source_drawing.get(), sourceMirrored);
    }
    // Mirrorings cancel in pairs: a mirror of a mirrored copy is unmirrored again, while a moved
    // or rotated copy keeps what its source has.
    mirrored = kind == Mirror ? !sourceMirrored : sourceMirrored;
    has_source_lines = source_lines != nullptr;
    if (!has_source_lines) {
        // Faces only: the face transform stands in both groups.
        wire_transform->removeChildren(0, wire_transform->getNumChildren());
        wire = face_geometry;
    }
}

TransformDrawObject::~TransformDrawObject()
{
    // The deferred function captured this, so it goes first. detach() is called here although the
    // base destructor calls it too, because in the base a virtual call no longer reaches this
    // class's versions, such as line_node(). source_lines is cleared before the drawing it points
    // into is released.
    CancelFacets(this);
    detach();
    source_lines = nullptr;
    source_drawing.reset();
}

// Without source lines the line transform is empty, so the faces stand in for them in the line
// group and for highlights.
osg::Node* TransformDrawObject::line_node() const
{
    return has_source_lines ? wire_transform.get() : face_transform.get();
}

void TransformDrawObject::update_placement() { SheetDrawObject::update_placement(); }

void TransformDrawObject::rebuild_geometry()
{
    if (!faceted_.current(body(), mirrored)) {
        if (FacetBatchOpen() && !body().IsEmpty()) {
            // The faces come when the batch closes; the lines below are the source's own.
            DeferFacets(this, body(), mirrored,
                        [this](const FacetArrays& triangles) { InstallFacetArrays(*face_geometry, triangles); });
        } else {
            CancelFacets(this);
            FillFaces(*face_geometry, body(), mirrored);
        }
    }
    if (!has_source_lines)
        return;
    // Brings the source's wire up to date before it is copied; the lines are copied anew on every
    // call, even when the faces were kept.
    if (source_drawing)
        source_drawing->update();
    // The old copy goes before the new one is added, so the transform never holds two sets of
    // lines. If the source has no geometry at the moment, it is left empty.
    if (wire_transform->getNumChildren() > 0)
        wire_transform->removeChild(0, 1);
    if (!source_lines->valid())
        return;
    // Everything deep but the picking wrapper, which is the copy's own.
    const osg::CopyOp deep(osg::CopyOp::DEEP_COPY_ALL & ~osg::CopyOp::DEEP_COPY_USERDATA);
    wire = static_cast<osg::Geometry*>((*source_lines)->clone(deep));
    // The clone arrives with the source's colour and without a wrapper of its own, so both are set
    // here.
    SetOverallColor(wire.get(), ColorRefToVec4(color == 0xFFFFFFFFu ? model->cachedColor : color, 1));
    wire->setUserData(wrapper.get());
    wire_transform->addChild(wire.get());
}

// ---- MCT structures ----

osg::Vec3 VertexMean(const osg::Geometry& geometry)
{
    const auto* v = dynamic_cast<const osg::Vec3Array*>(geometry.getVertexArray());
    // No vertices, or an array of another type, gives the origin and avoids a division by zero.
    if (!v || v->empty())
        return {};
    osg::Vec3 sum;
    for (const osg::Vec3& p : *v)
        sum += p;
    return sum / static_cast<float>(v->size());
}

namespace {

PointList pointsOf(const std::vector<MCT::Coord3D>& vertices)
{
    PointList points;
    points.reserve(vertices.size());
    for (const MCT::Coord3D& c : vertices)
        points.push_back({c.x, c.y, c.z});
    return points;
}

// The anchor is a local point; OSG multiplies row vectors from the left, so anchor * m is its
// place in the world. Lines have one transform and pass null for b.
void placeMCT(const BaseGeom& object, osg::MatrixTransform* a, osg::MatrixTransform* b, osgText::Text* label,
              const osg::Vec3& anchor)
{
    const osg::Matrixd m = FrameMatrix(object.get_LSK_in_SKP());
    PlaceTransform(a, m);
    PlaceTransform(b, m);
    SetLabelPosition(label, anchor * m);
}

}  // namespace

MCTSolidDrawObject::MCTSolidDrawObject(dmsMCT_Solid* s)
    : LitDrawObject(s), face_geometry(new osg::Geometry), edge_geometry(new osg::Geometry),
      face_transform(new osg::MatrixTransform), edge_transform(new osg::MatrixTransform), wrapper(new PtrWrapper(s))
{
    MakeTextLabel(label, s->GetName(), 5, -5);
    face_geometry->setUserData(wrapper.get());
    edge_geometry->setUserData(wrapper.get());
    face_transform->addChild(face_geometry.get());
    edge_transform->addChild(edge_geometry.get());
    const MCT::Solid& record = s->Definition();  // std::out_of_range when the record is missing
    // The mesh is built once, here; later updates only place it. A missing record throws before
    // this point, and makeMCT turns that into no drawing.
    std::vector<std::array<std::int64_t, 3>> triangles;
    triangles.reserve(record.faces.size());
    for (const MCT::Face& f : record.faces)
        triangles.push_back(
            {static_cast<std::int64_t>(f.a), static_cast<std::int64_t>(f.b), static_cast<std::int64_t>(f.c)});
    FillIndexedMeshGeometry(*face_geometry, pointsOf(record.vertices), triangles);
    // The edges are derived from the face triangles, so the faces have to be filled first.
    FillTriangleEdgeGeometry(*edge_geometry, *face_geometry);
    anchor = VertexMean(*face_geometry);
    // The faces share the last of the scene's state sets.
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        if (osg::StateSet* shared = workbench->resources().state_slots.back().get())
            face_transform->setStateSet(shared);
}

MCTSolidDrawObject::~MCTSolidDrawObject() { detach(); }

void MCTSolidDrawObject::update_placement()
{
    placeMCT(*static_cast<BaseGeom*>(model), face_transform.get(), edge_transform.get(), label.get(), anchor);
}

void MCTSolidDrawObject::update()
{
    if (BringForUpdate(false))
        update_placement();
}

// Places the drawing whatever BringForUpdate answers, while update() does so only when it returns
// true.
void MCTSolidDrawObject::refresh()
{
    (void)BringForUpdate(true);
    update_placement();
}

void MCTSolidDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        // Brings and places the object before its nodes enter the scene groups.
        update();
        AddTo(scene.group(MekvoraScene::Model, 10), face_transform.get());
        AddTo(scene.group(MekvoraScene::Model, 11), edge_transform.get());
        AddTo(scene.group(MekvoraScene::Labels, 6), label.get());
    });
}

void MCTSolidDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    SetOverallColor(face_geometry.get(), v);
    SetOverallColor(edge_geometry.get(), v);
    SetLabelColor(label.get(), v);
}

void MCTSolidDrawObject::give_highlight(std::uint32_t c)
{
    GiveWireHighlight(Scene(), 12, edge_transform.get(), c, label.get(), highlight_group_);
}

void MCTSolidDrawObject::take_highlight_back()
{
    TakeWireHighlightBack(edge_transform.get(), highlight_group_, label.get(), ColorRefToVec4(color, 1));
}

void MCTSolidDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { apply_color(color); });
}

void MCTSolidDrawObject::update_node_mask()
{
    ApplyFixationMask({face_transform.get(), edge_transform.get(), label.get()});
}

MCTLineDrawObject::MCTLineDrawObject(dmsMCT_Line* l)
    : LitDrawObject(l), geometry(new osg::Geometry), transform(new osg::MatrixTransform), wrapper(new PtrWrapper(l))
{
    const MCT::Line& record = l->Definition();  // std::out_of_range when the record is missing
    MakeTextLabel(label, l->GetName(), 5, -5);
    geometry->setUserData(wrapper.get());
    transform->addChild(geometry.get());
    FillPolylineGeometry(*geometry, pointsOf(record.vertices));
    anchor = VertexMean(*geometry);
}

MCTLineDrawObject::~MCTLineDrawObject() { detach(); }

void MCTLineDrawObject::update_placement()
{
    placeMCT(*static_cast<BaseGeom*>(model), transform.get(), nullptr, label.get(), anchor);
}

void MCTLineDrawObject::update()
{
    if (BringForUpdate(false))
        update_placement();
}

void MCTLineDrawObject::refresh()
{
    (void)BringForUpdate(true);
    update_placement();
}

void MCTLineDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        update();
        AddTo(scene.group(MekvoraScene::Model, 3), transform.get());
        AddTo(scene.group(MekvoraScene::Labels, 3), label.get());
    });
}

void MCTLineDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    SetOverallColor(geometry.get(), v);
    SetLabelColor(label.get(), v);
}

// A line has no highlight group: it is recoloured itself and its label switches to font 1.
// apply_color leaves the color member alone, so take_highlight_back can restore it from there.
void MCTLineDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    SetLabelFont(label.get(), 1);
}

void MCTLineDrawObject::take_highlight_back()
{
    apply_color(color);
    SetLabelFont(label.get(), 0);
}

void MCTLineDrawObject::update_color()
{
    if (TakeModelColour())
        apply_color(highlighted && attached ? 255u : color);
}

void MCTLineDrawObject::update_node_mask() { ApplyFixationMask({transform.get(), label.get()}); }

// ---- makers ----

namespace {

template <class Made, class Model, class... Args>
DrawObjectMaker makerOf(Args... args)
{
    // The extra arguments are captured by value and handed to the constructor at each call:
    // makerOf<TransformDrawObject, dmsSolid>(false) makes TransformDrawObject(model, false). An
    // object of another type gives null, and this check is what the unchecked casts in the drawing
    // classes rest on.
    return [args...](dmsImage& object) -> DrawObjectPtr {
        auto* model = dynamic_cast<Model*>(&object);
        if (!model)
            return nullptr;
        return DrawObjectPtr(new Made(model, args...));
    };
}

// Makes an MCT drawing; a record missing from the document is reported and leaves no drawing.
template <class Made, class Model>
DrawObjectPtr makeMCT(Model* object)
{
    // Only a missing record is handled here; other exceptions go on to the caller.
    try {
        return DrawObjectPtr(new Made(object));
    } catch (const std::out_of_range&) {
        logErrorArg(8, 0, MessageName(object));
        return nullptr;
    }
}

}  // namespace

// The model type in each line must match what the drawing class casts to. SolidFacets,
// StaticSurface and the two transform kinds accept the general solid or surface type; a
// transformed copy then looks for its source and kind in its constructor.
void InstallSolidKindDrawObjectMakers()
{
    InstallFacetBatchHooks();
    SetDrawObjectMaker(DrawObjectKind::Tube, makerOf<TubeDrawObject, dmsSphereLine>());
    SetDrawObjectMaker(DrawObjectKind::SolidFacets, makerOf<FacetsDrawObject, dmsSolid>());
    SetDrawObjectMaker(DrawObjectKind::Extrude, makerOf<ExtrudeDrawObject, dmsExtrude>());
    SetDrawObjectMaker(DrawObjectKind::SolidLink, makerOf<ExtrudeDrawObject, dmsSolidLink>());
    SetDrawObjectMaker(DrawObjectKind::Revolve, makerOf<RevolveDrawObject, dmsSolidSpin>());
    SetDrawObjectMaker(DrawObjectKind::SuperEllipsoid, makerOf<SuperEllipsoidDrawObject, dmsSuperEllipsoid>());
    SetDrawObjectMaker(DrawObjectKind::SolidSweep, makerOf<SolidSweepDrawObject, dmsSolidSweep>());
    SetDrawObjectMaker(DrawObjectKind::SolidTransform, makerOf<TransformDrawObject, dmsSolid>(false));
    SetDrawObjectMaker(DrawObjectKind::SurfaceTransform, makerOf<TransformDrawObject, dmsSurface>(true));
    SetDrawObjectMaker(DrawObjectKind::RotationSurface, makerOf<RotationSurfaceDrawObject, dmsRotationSurface>());
    SetDrawObjectMaker(DrawObjectKind::ExtrudeSurface, makerOf<ExtrudeSurfaceDrawObject, dmsExtrudeSurface>());
    SetDrawObjectMaker(DrawObjectKind::SurfaceSweep, makerOf<SurfaceSweepDrawObject, dmsSurfaceSweep>());
    SetDrawObjectMaker(DrawObjectKind::StaticSurface, makerOf<StaticSurfaceDrawObject, dmsSurface>());
}

// Gives every MCT solid and line in the current store a draw factory, and a drawing where it has
// none. Existing drawings are kept, so a repeated call builds only what is new. Without a current
// store nothing happens.
void DrawStoreMCTObjects()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    for (dmsPassport* object : store->objectList.ToVector()) {
        if (auto* solid = StoreCast<dmsMCT_Solid>(object)) {
            // The factory captures the object it is set on and ignores its argument, which spares
            // it a cast from dmsPassport.
            solid->SetDrawFactory([solid](dmsPassport&) { return makeMCT<MCTSolidDrawObject>(solid); });
            if (!solid->DrawObject())
                solid->RebuildDrawing(*solid);
        } else if (auto* line = StoreCast<dmsMCT_Line>(object)) {
            line->SetDrawFactory([line](dmsPassport&) { return makeMCT<MCTLineDrawObject>(line); });
            if (!line->DrawObject())
                line->RebuildDrawing(*line);
        }
    }
}

}  // namespace Mekvora::Graphics
