// Faceting into the half-edge surface mesh: OpenCASCADE meshes a deep copy of each body; border
// spans are cut to the side-length limit, planar faces are filled with near-equilateral facets, and
// mesh edges still longer than the limit are split with the new points placed on the surface (on
// the boundary curve for points of a face border, so that neighbouring faces agree).
#include "platform/geomkernel/Generators.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <GeomLProp_SLProps.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace RGK {

namespace Mesh {

// Records flagged as removed stay in the array, because an id is a plain index and must keep its
// meaning; the valid count therefore walks the whole array. It counts half-edges: two triangles
// sharing a side give 6, not 5.
std::uint32_t SurfaceMesh::GetValidEdgeCount() const
{
    std::uint32_t n = 0;
    for (const auto& e : m_edges)
        n += e.removed ? 0 : 1;
    return n;
}

// Linear for the same reason as the edge count, so keep the value instead of asking for it inside
// a loop over the faces.
std::uint32_t SurfaceMesh::GetValidFaceCount() const
{
    std::uint32_t n = 0;
    for (const auto& f : m_faces)
        n += f.removed ? 0 : 1;
    return n;
}

void SurfaceMesh::Clear()
{
    m_points.clear();
    m_edges.clear();
    m_faces.clear();
}

// The id is the index of the new point. Equal positions are not searched for here; merging them is
// up to the caller, as Faceter::Create does with its welded map.
PointId SurfaceMesh::AddPoint(const Math::Vector3D& p)
{
    m_points.push_back(p);
    return PointId{static_cast<std::uint32_t>(m_points.size() - 1)};
}

// Appends three half-edges in a row and closes them into a ring through next and prev. With 9
// half-edges present e0 is 9, and corner 2 gets next 9 and prev 10. The normal is stored on the
// half-edge, not on the point, so facets meeting at a sharp edge can share a point and still have
// different normals. No twin is set here; that waits for LinkTwins.
FaceId SurfaceMesh::AddTriangle(PointId a, PointId b, PointId c, const Math::Vector3D& na, const Math::Vector3D& nb,
                                const Math::Vector3D& nc, std::uint32_t sourceFace)
{
    const FaceId f{static_cast<std::uint32_t>(m_faces.size())};
    const std::uint32_t e0 = static_cast<std::uint32_t>(m_edges.size());
    const PointId pts[3] = {a, b, c};
    const Math::Vector3D ns[3] = {na, nb, nc};
    for (std::uint32_t k = 0; k < 3; ++k) {
        EdgeRecord r;
        r.point = pts[k];
        r.face = f;
        r.next = EdgeId{e0 + (k + 1) % 3};
        r.prev = EdgeId{e0 + (k + 2) % 3};
        r.normal = ns[k];
        m_edges.push_back(r);
    }
    Face face;
    face.edge = EdgeId{e0};
    face.sourceFace = sourceFace;
    m_faces.push_back(face);
    return f;
}

// Rebuilds the twins of the whole mesh in two passes. The first pass must be complete before the
// second starts, since the partner of a half-edge may come later in the array. A half-edge without
// a partner keeps the default id, which marks the border of the mesh. Where several half-edges run
// the same way between the same two points, the map holds the last one.
void SurfaceMesh::LinkTwins()
{
    // A half-edge runs from its point to the point of its next; its twin runs the other way.
    std::unordered_map<std::uint64_t, std::uint32_t> open;
    open.reserve(m_edges.size());
    // The start point goes in the upper 32 bits, so the direction is part of the key: 2 to 5 and 5
    // to 2 differ. The widening must come before the shift, as a 32-bit value cannot be shifted by
    // 32.
    auto key = [](std::uint32_t from, std::uint32_t to) { return (std::uint64_t(from) << 32) | to; };
    for (std::uint32_t i = 0; i < m_edges.size(); ++i) {
        m_edges[i].twin = EdgeId{};
        if (m_edges[i].removed)
            continue;
        open[key(m_edges[i].point.value, m_edges[m_edges[i].next.value].point.value)] = i;
    }
    for (std::uint32_t i = 0; i < m_edges.size(); ++i) {
        if (m_edges[i].removed)
            continue;
        // Looks for the opposite direction by building the key from the end point to the start
        // point. Matching goes by point id, so facets whose corners were added as separate points
        // are not linked even when they touch.
        auto it = open.find(key(m_edges[m_edges[i].next.value].point.value, m_edges[i].point.value));
        if (it != open.end())
            m_edges[i].twin = EdgeId{it->second};
    }
}

}  // namespace Mesh

namespace Generators {

using Common::Result;

namespace {

// Limit for the triangles of one face in refine, which tests it before the memory for a pass is
// taken.
constexpr std::size_t kMaxFacets = 20'000'000;

// The piece of a boundary edge between two neighbouring mesh nodes. Both curves are evaluated at
// the same parameter, so one number gives a new node its place in space and its place in the
// parameter plane. The 3D curve does not include loc: its points must be transformed by it.
struct BorderSpan {
    Handle(Geom_Curve) curve;  // in the face's located frame
    Handle(Geom2d_Curve) pcurve;
    TopLoc_Location loc;
    double t0, t1;  // parameters at the lower and higher node index
};

// Working mesh of one face. pts and uv are parallel arrays and must grow together, since a node
// index is used for both. Triangle corners are indexes from 0. A side found in border lies on a
// boundary curve; a side missing there is treated as lying inside the face.
struct FaceMesh {
    std::vector<gp_Pnt> pts;
    std::vector<gp_Pnt2d> uv;
    std::vector<std::array<int, 3>> tris;
    std::map<std::pair<int, int>, BorderSpan> border;  // key: (lower, higher) node index
};

// Both directions of a side give the same key, so two neighbouring triangles find the same entry
// although they walk the side in opposite ways.
std::pair<int, int> edgeKey(int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

// Copies the triangulation that OCCT stored in the face into fm. Returns false when the face has
// none, and the caller then skips the face.
bool readFace(const TopoDS_Face& face, FaceMesh& fm)
{
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull())
        return false;
    const gp_Trsf t = loc.Transformation();
    // OCCT numbers nodes and triangles from 1; the indexes are shifted to start at 0 when they are
    // stored.
    for (int i = 1; i <= tri->NbNodes(); ++i) {
        fm.pts.push_back(tri->Node(i).Transformed(t));
        // A default point stands in when the triangulation has no parameters, so that uv stays as
        // long as pts.
        fm.uv.push_back(tri->HasUVNodes() ? tri->UVNode(i) : gp_Pnt2d());
    }
    // The stored triangles turn with the surface's own normal. On a reversed face two corners are
    // exchanged so that the facets turn with the normal of the face.
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= tri->NbTriangles(); ++i) {
        int a, b, c;
        tri->Triangle(i).Get(a, b, c);
        if (reversed)
            std::swap(b, c);
        fm.tris.push_back({a - 1, b - 1, c - 1});
    }
    // Border spans with their curve parameters, for splitting on the shared boundary.
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        // A degenerated edge has no extent in space, and a seam lies twice on the same face, so
        // one curve in the parameter plane could not serve both sides. Sides along them get no
        // span and are later split like inner sides.
        if (BRep_Tool::Degenerated(e) || BRep_Tool::IsClosed(e, face))
            continue;
        // The polygon is looked up by triangulation and location together, so loc must still be
        // the one that BRep_Tool::Triangulation filled in above.
        Handle(Poly_PolygonOnTriangulation) poly = BRep_Tool::PolygonOnTriangulation(e, tri, loc);
        if (poly.IsNull() || !poly->HasParameters())
            continue;
        TopLoc_Location cloc;
        double f, l;
        Handle(Geom_Curve) c3 = BRep_Tool::Curve(e, cloc, f, l);
        double pf, pl;
        Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(e, face, pf, pl);
        if (c3.IsNull() || c2.IsNull())
            continue;
        // Each pair of neighbouring polygon nodes becomes one span, its parameters ordered by node
        // index and not by curve direction. Nodes 6 and 2 with parameters 0.2 and 0.4 are stored
        // under (2, 6) with t0 = 0.4 and t1 = 0.2, so t0 may be the larger value.
        for (int k = 1; k < poly->NbNodes(); ++k) {
            const int a = poly->Node(k) - 1, b = poly->Node(k + 1) - 1;
            const double ta = poly->Parameter(k), tb = poly->Parameter(k + 1);
            BorderSpan s{c3, c2, cloc, a < b ? ta : tb, a < b ? tb : ta};
            fm.border[edgeKey(a, b)] = s;
        }
    }
    return true;
}

// False when the facets would pass kMaxFacets (a side length far too small for the body).
bool refine(const TopoDS_Face& face, FaceMesh& fm, double limit)
{
    TopLoc_Location sloc;
    Handle(Geom_Surface) surf = BRep_Tool::Surface(face, sloc);
    const gp_Trsf st = sloc.Transformation();
    // Refused up front when even equilateral facets of the limit would be too many.
    double area = 0.0;
    for (const auto& t : fm.tris)
        area += 0.5 * gp_Vec(fm.pts[t[0]], fm.pts[t[1]]).Crossed(gp_Vec(fm.pts[t[0]], fm.pts[t[2]])).Magnitude();
    // An equilateral triangle of side s has the area 0.433 s². An area of 1 with a limit of 0.1
    // needs about 231 facets. The face is refused above a quarter of kMaxFacets, as bisection
    // gives less regular and therefore more facets than this estimate.
    if (area / (0.433 * limit * limit) > kMaxFacets / 4)
        return false;
    // The loop normally ends when no side is over the limit. The bound of 64 passes makes it end
    // in any case, and the facets are then taken as they are.
    for (int pass = 0; pass < 64; ++pass) {
        // Longest-edge bisection: only each too-long triangle's longest edge is split in a pass
        // (its neighbour across that edge follows), which keeps slivers from multiplying.
        std::map<std::pair<int, int>, int> mid;
        // best starts at the limit, so a side exactly as long as the limit is left alone and only
        // a longer one can be chosen. When two neighbours choose the same side, emplace keeps one
        // entry; the value -1 is replaced by the node index in the next loop.
        for (const auto& t : fm.tris) {
            int longest = -1;
            double best = limit;
            for (int k = 0; k < 3; ++k) {
                const double d = fm.pts[t[k]].Distance(fm.pts[t[(k + 1) % 3]]);
                if (d > best) {
                    best = d;
                    longest = k;
                }
            }
            if (longest >= 0)
                mid.emplace(edgeKey(t[longest], t[(longest + 1) % 3]), -1);
        }
        if (mid.empty())
            return true;
        // A triangle with s split sides becomes s + 1 triangles, so a side between two triangles
        // adds two. Counting three for each split side stays above the real number.
        if (fm.tris.size() + 3 * mid.size() > kMaxFacets)
            return false;
        // The map is walked in key order, so the numbering of the new nodes depends only on the
        // mesh and comes out the same in each run.
        for (auto& [key, m] : mid) {
            const auto [a, b] = key;
            auto bs = fm.border.find(key);
            m = static_cast<int>(fm.pts.size());
            if (bs != fm.border.end()) {
                // The span is copied because its entry is erased below, while both halves still
                // need its curves and parameters.
                const BorderSpan s = bs->second;
                // The middle is taken in the parameter, not in the length. Span (2, 6) from 0.4 to
                // 0.2, split by node 10, gives tm = 0.3 and the spans (2, 10) from 0.4 to 0.3 and
                // (6, 10) from 0.2 to 0.3.
                const double tm = 0.5 * (s.t0 + s.t1);
                fm.pts.push_back(s.curve->Value(tm).Transformed(s.loc.Transformation()));
                fm.uv.push_back(s.pcurve->Value(tm));
                fm.border.erase(bs);
                // Spans keep the parameter of their lower node index first; m is the newest node.
                fm.border[edgeKey(a, m)] = BorderSpan{s.curve, s.pcurve, s.loc, s.t0, tm};
                fm.border[edgeKey(b, m)] = BorderSpan{s.curve, s.pcurve, s.loc, s.t1, tm};
            } else {
                // An inner side is halved in the parameter plane and the point is then evaluated
                // on the surface, so it follows the curvature instead of staying on the chord. The
                // surface is in its own frame, hence the transformation by st.
                const gp_Pnt2d uv((fm.uv[a].X() + fm.uv[b].X()) / 2, (fm.uv[a].Y() + fm.uv[b].Y()) / 2);
                fm.uv.push_back(uv);
                fm.pts.push_back(surf->Value(uv.X(), uv.Y()).Transformed(st));
            }
        }
        std::vector<std::array<int, 3>> next;
        next.reserve(fm.tris.size() * 3);
        for (const auto& t : fm.tris) {
            // m[k] is the new node on the side from corner k to corner k + 1, or -1. A triangle
            // chose at most one side itself, but its neighbours may have split the others, so all
            // counts from 0 to 3 occur. Each split must be honoured here, or a crack would open
            // along that side.
            int m[3];
            int splits = 0;
            for (int k = 0; k < 3; ++k) {
                auto it = mid.find(edgeKey(t[k], t[(k + 1) % 3]));
                m[k] = it == mid.end() ? -1 : it->second;
                splits += m[k] >= 0;
            }
            // Turns the numbering by r so that each split pattern needs handling in one position
            // only. The cyclic order is kept, and with it the turning sense of the facets.
            auto rot = [&](int r, int w[3], int mm[3]) {
                for (int k = 0; k < 3; ++k) {
                    w[k] = t[(k + r) % 3];
                    mm[k] = m[(k + r) % 3];
                }
            };
            int w[3], mm[3];
            if (splits == 0)
                next.push_back(t);
            else if (splits == 3) {
                // Three corner triangles and the middle one, all turning like the original.
                next.push_back({t[0], m[0], m[2]});
                next.push_back({m[0], t[1], m[1]});
                next.push_back({m[2], m[1], t[2]});
                next.push_back({m[0], m[1], m[2]});
            } else if (splits == 1) {
                // The split side is brought to position 0, between w[0] and w[1]; the new node is
                // joined to the opposite corner w[2].
                const int e = m[0] >= 0 ? 0 : (m[1] >= 0 ? 1 : 2);
                rot(e, w, mm);
                next.push_back({w[0], mm[0], w[2]});
                next.push_back({mm[0], w[1], w[2]});
            } else {
                // u is the side left whole. Turning by u + 1 puts it last: with m = {7, -1, 9}, u
                // is 1, the turn is 2 and mm becomes {9, 7, -1}. Corner w[1] then lies between the
                // two new nodes and is cut off first.
                const int u = m[0] < 0 ? 0 : (m[1] < 0 ? 1 : 2);
                rot((u + 1) % 3, w, mm);
                next.push_back({mm[0], w[1], mm[1]});
                // The remaining quad w0, m0, m1, w2 is cut along its shorter diagonal.
                if (fm.pts[w[0]].Distance(fm.pts[mm[1]]) <= fm.pts[mm[0]].Distance(fm.pts[w[2]])) {
                    next.push_back({w[0], mm[0], mm[1]});
                    next.push_back({w[0], mm[1], w[2]});
                } else {
                    next.push_back({w[0], mm[0], w[2]});
                    next.push_back({mm[0], mm[1], w[2]});
                }
            }
        }
        fm.tris.swap(next);
    }
    return true;
}

// Border spans longer than the limit are cut into equal parameter steps. The cut depends only on
// the span, so both faces sharing it cut it alike; the triangles along it are fanned again.
void splitBorders(const TopoDS_Face& face, FaceMesh& fm, double limit)
{
    TopLoc_Location sloc;
    Handle(Geom_Surface) surf = BRep_Tool::Surface(face, sloc);
    const gp_Trsf st = sloc.Transformation();
    std::map<std::pair<int, int>, std::vector<int>> chains;  // from the lower node to the higher
    // The loop erases and inserts in fm.border, so it runs over a copy of the spans.
    std::vector<std::pair<std::pair<int, int>, BorderSpan>> spans(fm.border.begin(), fm.border.end());
    for (const auto& [key, span] : spans) {
        const gp_Trsf ct = span.loc.Transformation();
        double length = 0.0;
        gp_Pnt prev = span.curve->Value(span.t0).Transformed(ct);
        // The length is summed over 16 chords of the curve, because the straight distance between
        // the ends would miss the bend of a coarse span.
        for (int k = 1; k <= 16; ++k) {
            const gp_Pnt q = span.curve->Value(span.t0 + (span.t1 - span.t0) * k / 16.0).Transformed(ct);
            length += prev.Distance(q);
            prev = q;
        }
        // A length of 2.5 with a limit of 1 gives 3 pieces. The small amount subtracted keeps a
        // length that is a whole multiple of the limit, but for rounding, from getting one piece
        // more.
        const int n = static_cast<int>(std::ceil(length / limit - 1e-9));
        if (n <= 1)
            continue;
        // chain and ts run in step from the lower node to the higher, ends included, so n pieces
        // have n + 1 entries.
        std::vector<int> chain{key.first};
        std::vector<double> ts{span.t0};
        for (int k = 1; k < n; ++k) {
            const double t = span.t0 + (span.t1 - span.t0) * k / n;
            chain.push_back(static_cast<int>(fm.pts.size()));
            ts.push_back(t);
            fm.pts.push_back(span.curve->Value(t).Transformed(ct));
            fm.uv.push_back(span.pcurve->Value(t));
        }
        chain.push_back(key.second);
        ts.push_back(span.t1);
        fm.border.erase(key);
        for (int k = 0; k < n; ++k) {
            const int a = chain[k], b = chain[k + 1];
            // Keeps the rule that t0 belongs to the lower index. Cutting (2, 6) with new nodes 10
            // and 11 gives the pieces 2-10, 10-11 and 11-6; in the last one the order of the
            // indexes turns round, so its parameters are exchanged.
            fm.border[edgeKey(a, b)] = a < b ? BorderSpan{span.curve, span.pcurve, span.loc, ts[k], ts[k + 1]}
                                             : BorderSpan{span.curve, span.pcurve, span.loc, ts[k + 1], ts[k]};
        }
        chains[key] = std::move(chain);
    }
    if (chains.empty())
        return;
    std::vector<std::array<int, 3>> next;
    next.reserve(fm.tris.size() + 4 * chains.size());
    for (const auto& t : fm.tris) {
        std::vector<int> ring;  // the triangle's outline with the cut points, in its own order
        int cut = 0, cutEdge = -1;
        for (int k = 0; k < 3; ++k) {
            const int a = t[k], b = t[(k + 1) % 3];
            ring.push_back(a);
            auto it = chains.find(edgeKey(a, b));
            if (it == chains.end())
                continue;
            ++cut;
            cutEdge = k;
            const std::vector<int>& c = it->second;
            // Chains are stored from the lower node to the higher, but the triangle may walk the
            // side the other way. The chain's ends are left out since the corners are pushed by
            // the loop itself: side 6 to 2 adds 11 and then 10.
            if (c.front() == a)
                ring.insert(ring.end(), c.begin() + 1, c.end() - 1);
            else
                ring.insert(ring.end(), c.rbegin() + 1, c.rend() - 1);
        }
        if (cut == 0) {
            next.push_back(t);
            continue;
        }
        if (cut == 1) {
            // Fan from the corner facing the cut edge.
            const int apex = t[(cutEdge + 2) % 3];
            // The ring is read from the apex onwards, so a ring of 5 nodes gives 3 triangles and
            // each contains the apex. A fan from an end of the cut side would produce triangles
            // without area along that side.
            const std::size_t at = std::find(ring.begin(), ring.end(), apex) - ring.begin();
            for (std::size_t k = 1; k + 1 < ring.size(); ++k)
                next.push_back({apex, ring[(at + k) % ring.size()], ring[(at + k + 1) % ring.size()]});
            continue;
        }
        // Cuts on several sides: fan from a new point at the middle.
        gp_XY uv(0, 0);
        // The middle is the mean of the three corners in the parameter plane, lifted onto the
        // surface. It lies inside the triangle, so no neighbour needs to know of it.
        for (int k = 0; k < 3; ++k)
            uv += fm.uv[t[k]].XY();
        uv /= 3.0;
        const int centre = static_cast<int>(fm.pts.size());
        fm.uv.emplace_back(uv);
        fm.pts.push_back(surf->Value(uv.X(), uv.Y()).Transformed(st));
        // One triangle for each segment of the outline, the last one closing back to the first
        // node.
        for (std::size_t k = 0; k < ring.size(); ++k)
            next.push_back({centre, ring[k], ring[(k + 1) % ring.size()]});
    }
    fm.tris.swap(next);
}

// Twice the signed area of the triangle o, a, b: positive when it turns counterclockwise. On gp_XY
// the operator ^ is the cross product and * the dot product.
double cross2(const gp_XY& o, const gp_XY& a, const gp_XY& b) { return (a - o) ^ (b - o); }

// The foot point is clamped to the segment. For p = (5, 4) and the segment (0, 0) to (2, 0), s is
// 2.5, becomes 1, and the distance is 5, measured to the end. A segment of no length is treated as
// its first point.
double segmentDistance(const gp_XY& p, const gp_XY& a, const gp_XY& b)
{
    const gp_XY ab = b - a;
    const double l2 = ab.SquareModulus();
    double s = l2 > 0.0 ? ((p - a) * ab) / l2 : 0.0;
    s = std::clamp(s, 0.0, 1.0);
    return (p - (a + ab * s)).Modulus();
}

// Planar faces are filled anew: equilateral facets of the limit on a lattice inside, joined to the
// border by a Delaunay triangulation. The result is kept only when it covers exactly the face and
// keeps every border segment; otherwise the face is left to bisection.
bool meshPlanar(const TopoDS_Face& face, FaceMesh& fm, double limit)
{
    TopLoc_Location sloc;
    // The cast gives null for other kinds of surface. Parameters on a plane are lengths along two
    // perpendicular unit axes, which is why side lengths and distances can be measured directly in
    // uv below.
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, sloc));
    if (plane.IsNull() || fm.tris.empty())
        return false;
    const gp_Trsf st = sloc.Transformation();
    // Border segments: triangle sides used once.
    std::map<std::pair<int, int>, int> uses;
    double signedArea = 0.0;
    for (const auto& t : fm.tris) {
        // The area covered now is what the new filling must reproduce, and its sign tells which
        // way the facets turn in the parameter plane.
        signedArea += 0.5 * cross2(fm.uv[t[0]].XY(), fm.uv[t[1]].XY(), fm.uv[t[2]].XY());
        for (int k = 0; k < 3; ++k)
            ++uses[edgeKey(t[k], t[(k + 1) % 3])];
    }
    std::vector<std::pair<int, int>> segs;
    std::vector<int> nodes;
    for (const auto& [key, n] : uses) {
        // A side used once is border and a side used twice is inside; other counts are not a plain
        // sheet and are refused. Border segments must already be within the limit, so splitBorders
        // has to run before this function.
        if (n == 1) {
            segs.push_back(key);
            if (fm.pts[key.first].Distance(fm.pts[key.second]) > limit * (1 + 1e-9))
                return false;
        } else if (n != 2) {
            return false;
        }
    }
    // The negated comparison refuses an area that is not a number as well as an area of zero.
    if (segs.size() < 3 || !(std::fabs(signedArea) > 0.0))
        return false;
    for (const auto& s : segs) {
        nodes.push_back(s.first);
        nodes.push_back(s.second);
    }
    // Each border node once, in ascending order. Its position in this list is its index in the
    // local triangulation.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    // Counts the border segments crossed by a ray towards larger x; an odd count is inside. Holes
    // need no special care, nor does the direction of the segments. Comparing both ends strictly
    // with p.Y() counts a corner on the ray once and keeps the division away from horizontal
    // segments.
    auto inside = [&](const gp_XY& p) {
        bool in = false;
        for (const auto& [a, b] : segs) {
            const gp_XY& u = fm.uv[a].XY();
            const gp_XY& v = fm.uv[b].XY();
            if ((u.Y() > p.Y()) != (v.Y() > p.Y()) &&
                p.X() < u.X() + (p.Y() - u.Y()) * (v.X() - u.X()) / (v.Y() - u.Y()))
                in = !in;
        }
        return in;
    };
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int n : nodes) {
        x0 = std::min(x0, fm.uv[n].X());
        x1 = std::max(x1, fm.uv[n].X());
        y0 = std::min(y0, fm.uv[n].Y());
        y1 = std::max(y1, fm.uv[n].Y());
    }
    // A little under the limit, so lattice sides stay within it despite the jitter.
    const double h = 0.95 * limit, dy = h * std::sqrt(3.0) / 2.0;
    // Rough count of lattice points: a square of side 10 with a limit of 1 gives about 177. Every
    // point is tested against all segments, so the product bounds that work, while the plain count
    // bounds the triangulation, whose cost grows faster than linearly.
    const double candidates = ((x1 - x0) / h + 2) * ((y1 - y0) / dy + 2);
    if (candidates * static_cast<double>(segs.size()) > 5e7 || candidates > 4000)
        return false;
    std::vector<gp_XY> uv;
    // Border nodes come first, so an index below borderCount means an existing node and a higher
    // one a lattice point.
    for (int n : nodes)
        uv.push_back(fm.uv[n].XY());
    const std::size_t borderCount = uv.size();
    for (int j = 0; y0 + dy * j < y1; ++j)
        for (int i = 0; x0 + h * i < x1 + h; ++i) {
            // A small fixed jitter keeps the lattice off exactly co-circular quadruples.
            const double jx = 1e-3 * h * std::sin(12.9898 * i + 78.233 * j);
            // The shift depends on the row and column alone, so the same face is filled the same
            // way each time. It is at most a thousandth of h in either direction.
            const double jy = 1e-3 * h * std::cos(39.3468 * i + 11.135 * j);
            const gp_XY p(x0 + h * i + (j % 2 ? h / 2 : 0.0) + jx, y0 + dy * j + jy);
            if (!inside(p))
                continue;
            // Points closer to the border than half a step are dropped, as they would form thin
            // triangles with the border segments.
            double d = 1e300;
            for (const auto& [a, b] : segs)
                d = std::min(d, segmentDistance(p, fm.uv[a].XY(), fm.uv[b].XY()));
            if (d >= 0.5 * h)
                uv.push_back(p);
        }
    // Bowyer-Watson inside a large enclosing triangle. Sides still over the limit are left to the
    // bisection that follows.
    const double span = std::max(x1 - x0, y1 - y0) + h;
    const gp_XY mid((x0 + x1) / 2, (y0 + y1) / 2);
    // The centre and squared radius of the circumcircle are kept with the triangle, because each
    // inserted point is tested against every triangle present.
    struct Tri {
        int v[3];
        gp_XY c;
        double r2;
    };
    std::vector<Tri> tris;
    const std::size_t n = uv.size();
    if (n > 6000)
        return false;
    {
        std::vector<gp_XY> all = uv;
        // The helper corners get the indexes n, n + 1 and n + 2, which is how triangles touching
        // them are recognised and left out afterwards.
        all.push_back(mid + gp_XY(-20 * span, -20 * span));
        all.push_back(mid + gp_XY(20 * span, -20 * span));
        all.push_back(mid + gp_XY(0, 20 * span));
        // Corners are put in counterclockwise order, so that the areas added up later are
        // positive; the face's own sense is restored when the facets are written out.
        auto make = [&](int a, int b, int c) {
            if (cross2(all[a], all[b], all[c]) < 0)
                std::swap(b, c);
            const gp_XY &A = all[a], &B = all[b], &C = all[c];
            const double d = 2 * (A.X() * (B.Y() - C.Y()) + B.X() * (C.Y() - A.Y()) + C.X() * (A.Y() - B.Y()));
            const double a2 = A.SquareModulus(), b2 = B.SquareModulus(), c2 = C.SquareModulus();
            const gp_XY cc((a2 * (B.Y() - C.Y()) + b2 * (C.Y() - A.Y()) + c2 * (A.Y() - B.Y())) / d,
                           (a2 * (C.X() - B.X()) + b2 * (A.X() - C.X()) + c2 * (B.X() - A.X())) / d);
            return Tri{{a, b, c}, cc, (A - cc).SquareModulus()};
        };
        tris.assign(1, make(int(n), int(n + 1), int(n + 2)));
        for (std::size_t k = 0; k < n; ++k) {
            const gp_XY& p = all[k];
            // Triangles whose circumcircle contains p are removed. A side counted twice lies
            // inside the hole they leave, a side counted once is on its outline and is joined to
            // p. Two neighbouring triangles removed leave 4 outline sides and so 4 new triangles.
            std::map<std::pair<int, int>, int> rim;
            std::vector<Tri> keep;
            keep.reserve(tris.size() + 2);
            for (const Tri& t : tris) {
                if ((p - t.c).SquareModulus() < t.r2 * (1 - 1e-12)) {
                    for (int e = 0; e < 3; ++e)
                        ++rim[edgeKey(t.v[e], t.v[(e + 1) % 3])];
                } else {
                    keep.push_back(t);
                }
            }
            for (const auto& [e, count] : rim)
                if (count == 1)
                    keep.push_back(make(e.first, e.second, static_cast<int>(k)));
            tris.swap(keep);
        }
    }
    // Indices of the face mesh: border nodes keep theirs, lattice points are appended.
    std::vector<int> index(n);
    for (std::size_t k = 0; k < borderCount; ++k)
        index[k] = nodes[k];
    // Lattice points get their future index here but are appended to fm only after all checks have
    // passed, so a refusal leaves the face mesh untouched.
    const std::size_t base = fm.pts.size();
    for (std::size_t k = borderCount; k < n; ++k)
        index[k] = static_cast<int>(base + (k - borderCount));
    std::vector<std::array<int, 3>> out;
    std::map<std::pair<int, int>, int> sides;
    double area = 0.0;
    for (const Tri& t : tris) {
        if (t.v[0] >= int(n) || t.v[1] >= int(n) || t.v[2] >= int(n))
            continue;
        // The triangulation fills the convex outline of the points; facets in holes and in
        // recesses of the border are recognised by their centre and dropped.
        const gp_XY g = (uv[t.v[0]] + uv[t.v[1]] + uv[t.v[2]]) / 3.0;
        if (!inside(g))
            continue;
        const double a = 0.5 * cross2(uv[t.v[0]], uv[t.v[1]], uv[t.v[2]]);
        area += a;
        std::array<int, 3> f{index[t.v[0]], index[t.v[1]], index[t.v[2]]};
        if (signedArea < 0)
            std::swap(f[1], f[2]);  // the face's own turning sense
        for (int e = 0; e < 3; ++e)
            ++sides[edgeKey(f[e], f[(e + 1) % 3])];
        out.push_back(f);
    }
    // A gap or an overlap shows as a difference in area. The comparison is relative, so it works
    // for small and large faces alike.
    if (std::fabs(area - std::fabs(signedArea)) > 1e-9 * std::fabs(signedArea))
        return false;
    // The triangulation is not forced to contain the border segments. One that is missing, or has
    // facets on both sides, would leave this face not matching its neighbour.
    for (const auto& s : segs) {
        auto it = sides.find(s);
        if (it == sides.end() || it->second != 1)
            return false;
    }
    for (const auto& [key, count] : sides)
        if (count != 1 && count != 2)
            return false;
    // The order must be that of index, because the facets already refer to these positions.
    for (std::size_t k = borderCount; k < n; ++k) {
        fm.uv.emplace_back(uv[k]);
        fm.pts.push_back(plane->Value(uv[k].X(), uv[k].Y()).Transformed(st));
    }
    fm.tris.swap(out);
    return true;
}

// A position counted in steps of the welding quantum. Points with the same rounded coordinates are
// one mesh point.
struct PointKey {
    long long x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
// Different cells may share a hash value; the equality of PointKey decides.
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const
    {
        return std::hash<long long>()(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
};

}  // namespace

// Works on a local mesh that is moved into the report at the end, so on failure the report's mesh
// is not replaced. Each body is copied, meshed by OCCT and then processed face by face: borders
// cut, planar faces filled, long sides split, and points and facets added.
Result Faceter::Create(const Common::Context& c, const Data& data, Report& report)
{
    if (data.GetBodies().empty())
        return Common::InvalidArgument;
    for (const auto& b : data.GetBodies())
        if (b.IsEmpty())
            return Common::EmptyObject;
    return occ::guarded([&]() -> Result {
        Mesh::SurfaceMesh mesh;
        std::uint32_t faceBase = 0;
        for (const auto& body : data.GetBodies()) {
            // Meshing writes triangulations into the shape: work on a deep copy.
            TopoDS_Shape shape = BRepBuilderAPI_Copy(occ::shapeOf(body), Standard_True, Standard_False).Shape();
            Bnd_Box bb;
            BRepBndLib::Add(shape, bb);
            if (bb.IsVoid())
                return Common::MeshFailed;
            // Defaults and limits are taken relative to the diagonal of the body's box, so that
            // they suit bodies of any size.
            const double diag = std::sqrt(bb.SquareExtent());
            IMeshTools_Parameters params;
            const double chord = data.GetFacetData().GetChordTolerance();
            // With a diagonal of 2, a chord tolerance of 0.5 is reduced to 0.1, and a missing one
            // becomes 0.002.
            params.Deflection = chord > 0.0 ? std::min(chord, 0.05 * diag) : 1e-3 * diag;
            // A given normal tolerance is used as it stands; otherwise the facet angle applies,
            // but not below 0.05 radians, which bounds the number of facets on round faces.
            params.Angle = data.GetNormalAngleTolerance() > 0.0
                               ? data.GetNormalAngleTolerance()
                               : std::max(0.05, data.GetFacetData().GetAngleTolerance());
            params.Relative = Standard_False;
            // Faces are meshed independently, each the same whichever thread meshes it.
            params.InParallel = Standard_True;
            BRepMesh_IncrementalMesh mesher(shape, params);
            if (!mesher.IsDone())
                return Common::MeshFailed;

            // The side length is asked first and the maximum facet size second. When neither is
            // positive, the triangles stay as OCCT made them.
            double limit = data.GetSideLengthTolerance();
            if (limit <= 0.0)
                limit = data.GetFacetData().GetMaxSize();
            const double quantum = std::max(1e-12, 1e-9 * diag);
            // The map belongs to one body, so points of different bodies are not merged even where
            // the bodies touch.
            std::unordered_map<PointKey, Mesh::PointId, PointKeyHash> welded;

            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(shape, TopAbs_FACE, faces);
            for (int fi = 1; fi <= faces.Extent(); ++fi) {
                const TopoDS_Face face = TopoDS::Face(faces(fi));
                FaceMesh fm;
                // A face without triangles adds nothing but still uses up its number, so the
                // source numbers of the other faces do not shift.
                if (!readFace(face, fm))
                    continue;
                if (limit > 0.0) {
                    // The order matters: meshPlanar refuses borders over the limit, and refine
                    // handles what is still too long afterwards, on curved and planar faces.
                    splitBorders(face, fm, limit);
                    meshPlanar(face, fm, limit);  // planar faces only; others keep their triangles
                    if (!refine(face, fm, limit))
                        return Common::MeshFailed;
                }
                TopLoc_Location sloc;
                Handle(Geom_Surface) surf = BRep_Tool::Surface(face, sloc);
                const bool reversed = face.Orientation() == TopAbs_REVERSED;
                std::vector<Mesh::PointId> ids(fm.pts.size());
                std::vector<Math::Vector3D> normals(fm.pts.size());
                for (std::size_t i = 0; i < fm.pts.size(); ++i) {
                    const Math::Vector3D p = occ::v3(fm.pts[i]);
                    // In mode 1 points of neighbouring faces that fall in the same cell are
                    // merged, which lets LinkTwins connect the facets across the faces. In the
                    // other modes each face keeps its own points, and twins are found within a
                    // face only.
                    if (data.GetMeshMode() == 1) {
                        const PointKey k{std::llround(p.x() / quantum), std::llround(p.y() / quantum),
                                         std::llround(p.z() / quantum)};
                        auto [it, inserted] = welded.emplace(k, Mesh::PointId{});
                        if (inserted)
                            it->second = mesh.AddPoint(p);
                        ids[i] = it->second;
                    } else {
                        ids[i] = mesh.AddPoint(p);
                    }
                    // The normal comes from the surface, not from the facets, so that shading is
                    // smooth. Where it is undefined the entry keeps its default, which the facet
                    // loop replaces when its length is zero.
                    GeomLProp_SLProps props(surf, fm.uv[i].X(), fm.uv[i].Y(), 1, c.GetLinearPrecision());
                    if (props.IsNormalDefined()) {
                        gp_Dir n = props.Normal().Transformed(sloc.Transformation());
                        normals[i] = reversed ? -occ::v3(n) : occ::v3(n);
                    }
                }
                for (const auto& t : fm.tris) {
                    Math::Vector3D n[3] = {normals[t[0]], normals[t[1]], normals[t[2]]};
                    // The corners were already exchanged on reversed faces, so this product points
                    // to the same side as the normals above.
                    const Math::Vector3D flat = (occ::v3(fm.pts[t[1]]) - occ::v3(fm.pts[t[0]]))
                                                    .VectorMultiply(occ::v3(fm.pts[t[2]]) - occ::v3(fm.pts[t[0]]))
                                                    .GetNorm(0.0);
                    for (auto& x : n)
                        if (x.Length() == 0.0)
                            x = flat;  // apexes and poles: the facet's own normal
                    // After welding, two corners of a very small facet may be the same point. Such
                    // a facet would have a half-edge from a point to itself, so it is dropped.
                    if (ids[t[0]] == ids[t[1]] || ids[t[1]] == ids[t[2]] || ids[t[2]] == ids[t[0]])
                        continue;
                    // Source faces are numbered through all bodies: if the first body has 6 faces,
                    // the first face of the second gets 6 + 1 - 1 = 6.
                    mesh.AddTriangle(ids[t[0]], ids[t[1]], ids[t[2]], n[0], n[1], n[2], faceBase + fi - 1);
                }
            }
            faceBase += static_cast<std::uint32_t>(faces.Extent());
        }
        if (mesh.GetFaceCount() == 0)
            return Common::MeshFailed;
        // Run once, after the last triangle, because the twin of a half-edge may belong to any
        // later face.
        mesh.LinkTwins();
        report.MeshForWriting() = std::move(mesh);
        return Common::Success;
    });
}

}  // namespace Generators
}  // namespace RGK
