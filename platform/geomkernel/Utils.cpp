// Kernel utilities: distances, body checks, surface interpolation and spline fitting.
#include "platform/geomkernel/Utils.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BOPAlgo_CheckResult.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopLoc_Location.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace RGK {
namespace Utils {

using Common::Result;
using Math::Vector3D;

namespace {
// A bare point wins over any topology, and the map is applied only to topology. The map is tried
// from the cheapest form to the most general: rigid motion, uniform scaling, then any affine map,
// so a shape is copied only when a location can not carry the map.
Result entityShape(const Common::Context& c, const DistanceCalculator::Entity& e, TopoDS_Shape& shape)
{
    if (e.GetPoint()) {
        shape = BRepBuilderAPI_MakeVertex(occ::pnt(*e.GetPoint())).Vertex();
        return Common::Success;
    }
    if (e.GetTopol().IsEmpty())
        return Common::EmptyObject;
    shape = occ::shapeOf(e.GetTopol());
    if (e.GetMap()) {
        gp_Trsf t;
        if (occ::toTrsf(*e.GetMap(), t, c.GetLinearPrecision())) {
            // A located view: the geometry is shared, nothing is copied.
            shape = shape.Moved(TopLoc_Location(t));
        } else if (occ::toSimilarity(*e.GetMap(), t, c.GetLinearPrecision())) {
            // Locations can not scale: the scaled copy is made.
            BRepBuilderAPI_Transform tr(shape, t, Standard_True);
            if (!tr.IsDone())
                return Common::Failure;
            shape = tr.Shape();
        } else {
            // The limit is absolute, on the volume factor of the map: scales of 1, 1e-8 and 1e-8
            // give 1e-16 and are refused, because such a map flattens the shape. Mirroring gives a
            // negative determinant, hence the fabs.
            if (std::fabs(e.GetMap()->Determinant()) < 1e-15)
                return Common::DegenerateGeometry;
            BRepBuilderAPI_GTransform tr(shape, occ::toGTrsf(*e.GetMap()), Standard_True);
            if (!tr.IsDone())
                return Common::Failure;
            shape = tr.Shape();
        }
    }
    return Common::Success;
}

// A vertex, edge or face of one entity taken in the local polish of a distance, with its parameters
// (none, t, or u and v) and their box.
struct Piece {
    // Also the number of free parameters, and the switch that tells which members are in use:
    // point for 0, curve for 1, surface and face for 2.
    int dim = 0;
    gp_Pnt point;
    BRepAdaptor_Curve curve;
    BRepAdaptor_Surface surface;
    TopoDS_Face face;
    // Only the first dim slots carry meaning; the others stay 0. The make functions keep start
    // inside [lo, hi], so polish begins within the box.
    std::array<double, 2> start{0, 0}, lo{0, 0}, hi{0, 0};

    // The point at the parameters, its first derivatives d1[i] and second derivatives d2[i][j].
    gp_Pnt Evaluate(const double* x, gp_Vec d1[2], gp_Vec d2[2][2]) const
    {
        gp_Pnt p = point;
        // For a vertex nothing is written to d1 and d2, so a caller may read only the first dim
        // entries of each.
        if (dim == 1) {
            curve.D2(x[0], p, d1[0], d2[0][0]);
        } else if (dim == 2) {
            // OCCT hands back the second derivatives in the order uu, vv, uv. The mixed one is
            // then copied to its mirrored place, because polish reads the full 2 x 2 block.
            surface.D2(x[0], x[1], p, d1[0], d1[1], d2[0][0], d2[1][1], d2[0][1]);
            d2[1][0] = d2[0][1];
        }
        return p;
    }
    gp_Pnt Value(const double* x) const
    {
        if (dim == 1)
            return curve.Value(x[0]);
        if (dim == 2)
            return surface.Value(x[0], x[1]);
        return point;
    }
    // Whether the parameters lie on the face (a trimmed face may cut its parameter box).
    bool Holds(const double* x) const
    {
        // Points and edges need no test, since an edge's range is exactly its box and polish
        // clamps to it. A face may have holes or a curved border inside its u, v box, so it is
        // classified; a point on the border counts as held.
        if (dim != 2)
            return true;
        BRepClass_FaceClassifier classifier(face, gp_Pnt2d(x[0], x[1]), BRep_Tool::Tolerance(face));
        return classifier.State() == TopAbs_IN || classifier.State() == TopAbs_ON;
    }
};

// Can not fail; it returns bool only to be called like the edge and face versions.
bool makeVertexPiece(const TopoDS_Vertex& v, Piece& piece)
{
    piece.dim = 0;
    piece.point = BRep_Tool::Pnt(v);
    return true;
}

// An edge piece starting at parameter t of its curve.
bool makeEdgePiece(const TopoDS_Edge& e, double t, Piece& piece)
{
    // A degenerated edge, such as the one at a sphere's pole, has no 3D curve to move along, and
    // an edge without geometry has nothing to evaluate.
    if (BRep_Tool::Degenerated(e) || !BRep_Tool::IsGeometric(e))
        return false;
    piece.dim = 1;
    piece.curve.Initialize(e);
    piece.lo[0] = piece.curve.FirstParameter();
    piece.hi[0] = piece.curve.LastParameter();
    // Written as a negated comparison so that a NaN bound is refused along with an empty range. On
    // false the piece is left half filled and must be dropped, as piecesAround does.
    if (!(piece.hi[0] > piece.lo[0]) || !std::isfinite(t))
        return false;
    piece.start[0] = std::clamp(t, piece.lo[0], piece.hi[0]);
    return true;
}

bool makeFacePiece(const TopoDS_Face& f, double u, double v, Piece& piece)
{
    piece.dim = 2;
    piece.face = f;
    // Standard_True restricts the adaptor to the face's own u, v bounds. Without it a plane would
    // report an infinite box, and clamping to lo and hi would confine nothing.
    piece.surface.Initialize(f, Standard_True);
    piece.lo = {piece.surface.FirstUParameter(), piece.surface.FirstVParameter()};
    piece.hi = {piece.surface.LastUParameter(), piece.surface.LastVParameter()};
    if (!(piece.hi[0] > piece.lo[0]) || !(piece.hi[1] > piece.lo[1]) || !std::isfinite(u) || !std::isfinite(v))
        return false;
    piece.start = {std::clamp(u, piece.lo[0], piece.hi[0]), std::clamp(v, piece.lo[1], piece.hi[1])};
    return true;
}

// The pieces of one side around the measured point of a solution: its support, the edges through a
// vertex support and the faces through a vertex or edge support, each starting at the support's point.
struct Adjacency {
    // Both maps are built once per shape and shared by all its solutions in refine, as walking the
    // whole shape for each solution would repeat the same work.
    explicit Adjacency(const TopoDS_Shape& shape)
    {
        TopExp::MapShapesAndAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, edgesOfVertex);
        TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    }
    TopTools_IndexedDataMapOfShapeListOfShape edgesOfVertex, facesOfEdge;
};

// The parameters that count depend on type: t for an edge, u and v for a face, none for a vertex,
// whose parameters are looked up on each neighbour. At a corner of a box the result is 7 pieces:
// the vertex, 3 edges and 3 faces.
std::vector<Piece> piecesAround(const Adjacency& adjacency, BRepExtrema_SupportType type, const TopoDS_Shape& support,
                                double t, double u, double v)
{
    std::vector<Piece> out;
    const TopTools_IndexedDataMapOfShapeListOfShape& edgesOfVertex = adjacency.edgesOfVertex;
    const TopTools_IndexedDataMapOfShapeListOfShape& facesOfEdge = adjacency.facesOfEdge;
    // Neighbours are reached by several paths: at a box corner each face is met through two edges,
    // so 6 visits must yield 3 faces. IsSame ignores orientation, which differs between the two
    // visits.
    auto seen = [&](const TopoDS_Shape& s) {
        return std::any_of(out.begin(), out.end(), [&](const Piece& p) {
            return (p.dim == 1 && p.curve.Edge().IsSame(s)) || (p.dim == 2 && p.face.IsSame(s));
        });
    };
    auto addFacesOf = [&](const TopoDS_Edge& e, const TopoDS_Vertex* vertex, double te) {
        // The map counts from 1 and gives 0 for an absent key, which must not be passed on to
        // FindFromIndex.
        const int index = facesOfEdge.FindIndex(e);
        if (index == 0)
            return;
        for (const TopoDS_Shape& fs : facesOfEdge.FindFromIndex(index)) {
            const TopoDS_Face f = TopoDS::Face(fs);
            if (seen(f))
                continue;
            gp_Pnt2d uv;
            // With a vertex the face parameters are stored with it and te is ignored, which is why
            // that caller passes 0.0. Without one, the point comes from the edge's 2D curve on the
            // face at te, relying on the edge using one parameter for its 3D and 2D curves.
            if (vertex) {
                uv = BRep_Tool::Parameters(*vertex, f);
            } else {
                double first, last;
                Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(e, f, first, last);
                if (pcurve.IsNull())
                    continue;
                uv = pcurve->Value(te);
            }
            Piece piece;
            if (makeFacePiece(f, uv.X(), uv.Y(), piece))
                out.push_back(std::move(piece));
        }
    };
    Piece piece;
    if (type == BRepExtrema_IsVertex) {
        const TopoDS_Vertex vertex = TopoDS::Vertex(support);
        if (makeVertexPiece(vertex, piece))
            out.push_back(piece);
        const int index = edgesOfVertex.FindIndex(vertex);
        if (index != 0) {
            for (const TopoDS_Shape& es : edgesOfVertex.FindFromIndex(index)) {
                const TopoDS_Edge e = TopoDS::Edge(es);
                if (seen(e) || BRep_Tool::Degenerated(e))
                    continue;
                Piece edgePiece;
                if (makeEdgePiece(e, BRep_Tool::Parameter(vertex, e), edgePiece))
                    out.push_back(std::move(edgePiece));
                // Done even when the edge piece could not be made, since the faces take their
                // start from the vertex and do not depend on the edge's curve.
                addFacesOf(e, &vertex, 0.0);
            }
        }
    } else if (type == BRepExtrema_IsOnEdge) {
        const TopoDS_Edge e = TopoDS::Edge(support);
        if (makeEdgePiece(e, t, piece))
            out.push_back(std::move(piece));
        addFacesOf(e, nullptr, t);
    } else if (type == BRepExtrema_IsInFace) {
        if (makeFacePiece(TopoDS::Face(support), u, v, piece))
            out.push_back(std::move(piece));
    }
    return out;
}

// Cholesky solution of the n x n system a x = b (a positive definite); false otherwise.
bool solvePositive(int n, double a[4][4], double b[4], double x[4])
{
    // Factors a into l times its transpose, reading only the lower triangle of a, then solves two
    // triangular systems. For a = (4 2; 2 5) and b = (8, 8), l is (2 0; 1 2), y is (4, 2) and x is
    // (1.5, 1).
    double l[4][4] = {};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            if (i == j) {
                // A pivot that is zero, negative or NaN means a is not positive definite. x is
                // untouched then, and polish answers by trying again with a larger shift.
                if (!(sum > 0.0))
                    return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    double y[4];
    for (int i = 0; i < n; ++i) {
        double sum = b[i];
        for (int k = 0; k < i; ++k)
            sum -= l[i][k] * y[k];
        y[i] = sum / l[i][i];
    }
    // Back substitution with the transpose of l, hence l[k][i] instead of l[i][k]; it runs
    // downwards because x[i] needs the later unknowns.
    for (int i = n - 1; i >= 0; --i) {
        double sum = y[i];
        for (int k = i + 1; k < n; ++k)
            sum -= l[k][i] * x[k];
        x[i] = sum / l[i][i];
    }
    return true;
}

// Newton's method on half the squared distance between two pieces over their parameter boxes, from their
// start parameters: a parameter on a bound whose slope leads out of the box stays there, and a step is kept
// only if it lowers the distance. Returns the distance reached and its points.
double polish(const Piece& a, const Piece& b, gp_Pnt& pa, gp_Pnt& pb)
{
    // n is at most 4, for two faces, which sets the size of all the arrays below.
    const int na = a.dim, n = a.dim + b.dim;
    double x[4] = {a.start[0], a.start[1], b.start[0], b.start[1]};
    // Parameters of b follow those of a.
    double lo[4], hi[4];
    for (int i = 0; i < na; ++i) {
        lo[i] = a.lo[i];
        hi[i] = a.hi[i];
    }
    // The initial list puts b's start at slots 2 and 3, which fits only when a is a face. Here it
    // is packed right behind a's parameters: for an edge against a face, x becomes (t, u, v).
    for (int i = 0; i < b.dim; ++i) {
        lo[na + i] = b.lo[i];
        hi[na + i] = b.hi[i];
        x[na + i] = b.start[i];
    }
    auto value = [&](const double* p) { return a.Value(p).SquareDistance(b.Value(p + na)); };
    double f = value(x);
    for (int iteration = 0; iteration < 60 && n > 0; ++iteration) {
        gp_Vec da[2], db[2], dda[2][2], ddb[2][2];
        const gp_Pnt p = a.Evaluate(x, da, dda), q = b.Evaluate(x + na, db, ddb);
        // gp_Vec(q, p) runs from q to p, so r = p - q. This sign is why b's first and second
        // derivatives enter with a minus below.
        const gp_Vec r(q, p);
        // Columns of the residual's Jacobian and the residual's second derivatives, by parameter.
        gp_Vec column[4];
        for (int i = 0; i < na; ++i)
            column[i] = da[i];
        for (int i = 0; i < b.dim; ++i)
            column[na + i] = -db[i];
        double g[4], h[4][4];
        for (int i = 0; i < n; ++i) {
            // The gradient is the Jacobian's transpose times r. The Hessian adds to the product of
            // the columns the term of r with the second derivatives, which exists only when both
            // parameters belong to the same piece, as p does not depend on b's parameters nor q on
            // a's.
            g[i] = column[i].Dot(r);
            for (int j = 0; j < n; ++j) {
                h[i][j] = column[i].Dot(column[j]);
                if (i < na && j < na)
                    h[i][j] += r.Dot(dda[i][j]);
                else if (i >= na && j >= na)
                    h[i][j] -= r.Dot(ddb[i - na][j - na]);
            }
        }
        // The free parameters: those off their bounds, or on a bound with the descent leading inside.
        int free[4], nf = 0;
        for (int i = 0; i < n; ++i) {
            // With t at its lower bound 0 and slope +2, going down would need t below 0, so t is
            // held; with slope -2 it is free to grow. The choice is made anew in each iteration,
            // so a held parameter can be released later.
            const bool heldLow = x[i] <= lo[i] && g[i] > 0.0;
            const bool heldHigh = x[i] >= hi[i] && g[i] < 0.0;
            if (!heldLow && !heldHigh)
                free[nf++] = i;
        }
        // Every parameter is pressed against its bound: the minimum over the box is at this
        // corner.
        if (nf == 0)
            break;
        double hf[4][4], gf[4], step[4];
        double scale = 0.0;
        for (int i = 0; i < nf; ++i)
            scale = std::max(scale, std::fabs(h[free[i]][free[i]]));
        // A Hessian that is not positive definite is shifted towards the gradient's direction.
        double shift = 0.0;
        bool solved = false;
        // The first attempt uses the plain Hessian. The following ones add 1e-8 of the largest
        // diagonal entry, then ten times more each time, up to 100 times that entry at the
        // twelfth. If all fail, the loop ends with the best x so far.
        for (int attempt = 0; attempt < 12 && !solved; ++attempt) {
            for (int i = 0; i < nf; ++i) {
                gf[i] = -g[free[i]];
                for (int j = 0; j < nf; ++j)
                    hf[i][j] = h[free[i]][free[j]] + (i == j ? shift : 0.0);
            }
            solved = solvePositive(nf, hf, gf, step);
            // The floor of 1e-12 keeps the shift above zero even for an all-zero Hessian;
            // otherwise the multiplication by 10 would never change it.
            shift = shift == 0.0 ? 1e-8 * std::max(scale, 1e-12) : shift * 10.0;
        }
        if (!solved)
            break;
        bool lowered = false;
        double factor = 1.0;
        // Tries the full step, then half, a quarter and so on, clamping each trial to the box. A
        // full Newton step may overshoot far from the minimum, and the clamp may bend it, so a
        // decrease has to be checked and not assumed.
        for (int halving = 0; halving < 40; ++halving, factor *= 0.5) {
            double y[4];
            std::copy(x, x + n, y);
            for (int i = 0; i < nf; ++i)
                y[free[i]] = std::clamp(x[free[i]] + factor * step[i], lo[free[i]], hi[free[i]]);
            const double fy = value(y);
            if (fy < f) {
                // Compared before x is overwritten, since afterwards both would be equal.
                const bool moved = !std::equal(x, x + n, y);
                std::copy(y, y + n, x);
                f = fy;
                lowered = moved;
                break;
            }
        }
        if (!lowered)
            break;
    }
    // The iteration looks only at the parameter box and may pass over holes of a face, so trimming
    // is tested at the end point. Infinity makes refine's comparison reject the result, and pa and
    // pb stay unset in that case.
    if (!a.Holds(x) || !b.Holds(x + na))
        return std::numeric_limits<double>::infinity();
    pa = a.Value(x);
    pb = b.Value(x + na);
    // f is a squared distance, while the caller compares plain distances.
    return pa.Distance(pb);
}

// The kernel's search may stop beside a minimum (a foot near a face's border is dropped, or only the ends of
// an edge are kept); the minimum then lies in the basin of the measured points. Each piece around the points
// of the first few solutions is polished against each piece around the other side's point; a lower distance
// replaces the measured one.
void refine(const BRepExtrema_DistShapeShape& dist, const TopoDS_Shape& shapeA, const TopoDS_Shape& shapeB,
            double& distance, gp_Pnt& pointA, gp_Pnt& pointB)
{
    // Solutions are numbered from 1. The cap bounds the work: two box corners alone give 7 x 7
    // pairs of pieces, of which 48 are polished.
    const int solutions = std::min(dist.NbSolution(), 4);
    const Adjacency adjacencyA(shapeA), adjacencyB(shapeB);
    for (int s = 1; s <= solutions; ++s) {
        double ta = 0, ua = 0, va = 0, tb = 0, ub = 0, vb = 0;
        const BRepExtrema_SupportType typeA = dist.SupportTypeShape1(s), typeB = dist.SupportTypeShape2(s);
        // The parameter getters are valid only for their own support type, so the type is asked
        // first. For a vertex the zeros stay and are not used.
        if (typeA == BRepExtrema_IsOnEdge)
            dist.ParOnEdgeS1(s, ta);
        else if (typeA == BRepExtrema_IsInFace)
            dist.ParOnFaceS1(s, ua, va);
        if (typeB == BRepExtrema_IsOnEdge)
            dist.ParOnEdgeS2(s, tb);
        else if (typeB == BRepExtrema_IsInFace)
            dist.ParOnFaceS2(s, ub, vb);
        const std::vector<Piece> piecesA = piecesAround(adjacencyA, typeA, dist.SupportOnShape1(s), ta, ua, va);
        const std::vector<Piece> piecesB = piecesAround(adjacencyB, typeB, dist.SupportOnShape2(s), tb, ub, vb);
        for (const Piece& a : piecesA)
            for (const Piece& b : piecesB) {
                // Two vertices have no parameter to vary, and their distance can not be lowered.
                if (a.dim + b.dim == 0)
                    continue;
                gp_Pnt pa, pb;
                const double d = polish(a, b, pa, pb);
                if (d < distance) {
                    // The three values change together and only after polish has returned, so an
                    // exception in a later pair leaves a distance that still matches its points.
                    distance = d;
                    pointA = pa;
                    pointB = pb;
                }
            }
    }
}
}  // namespace

Result DistanceCalculator::FindGlobal(const Common::Context& c, const Data& data, Report& report)
{
    return occ::guarded([&] {
        TopoDS_Shape a, b;
        if (Result r = entityShape(c, data.first, a); r != Common::Success)
            return r;
        if (Result r = entityShape(c, data.second, b); r != Common::Success)
            return r;
        BRepExtrema_DistShapeShape dist;
        // Keeps the deflection from falling below OCCT's confusion distance of 1e-7: an accuracy
        // of 0 becomes 1e-7, while 0.01 is used as given.
        dist.SetDeflection(std::max(data.accuracy, Precision::Confusion()));
        dist.LoadS1(a);
        dist.LoadS2(b);
        if (!dist.Perform() || !dist.IsDone() || dist.NbSolution() < 1)
            return Common::Failure;
        double distance = dist.Value();
        gp_Pnt p1 = dist.PointOnShape1(1), p2 = dist.PointOnShape2(1);
        // The polish only ever lowers the measured distance; a kernel failure inside it keeps the lowest
        // distance reached before it.
        try {
            // Has to stand first in the try block, where it lets OCCT turn signals raised in its
            // code into the exceptions caught below. Failing here is no error for the caller, as a
            // measured distance already exists.
            OCC_CATCH_SIGNALS
            refine(dist, a, b, distance, p1, p2);
        } catch (const Standard_Failure&) {
        }
        // Written only at the end, so a failure above leaves the caller's report as it was.
        report.distance = distance;
        report.point1 = occ::v3(p1);
        report.point2 = occ::v3(p2);
        return Common::Success;
    });
}

// Success means the check was carried out, not that the body is sound; the findings are in the
// report's errors.
Result Check::DoCheck(const Common::Context&, const Data& data, Report& report)
{
    if (data.GetTopol().IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const TopoDS_Shape& s = occ::shapeOf(data.GetTopol());
        Report out;
        // Adds a single error of type 1 however many sub-shapes are invalid, and does not stop the
        // intersection checks from running.
        BRepCheck_Analyzer analyzer(s);
        if (!analyzer.IsValid())
            out.Add(1);
        // One analysis serves both flags, so asking for either costs the same; the flags then
        // decide which findings are reported.
        if (data.CheckIntersections() || data.CheckSelfIntersections()) {
            BOPAlgo_ArgumentAnalyzer aa;
            aa.SetShape1(s);
            aa.SelfInterMode() = Standard_True;
            aa.Perform();
            if (aa.HasFaulty()) {
                for (const BOPAlgo_CheckResult& r : aa.GetCheckResult()) {
                    if (r.GetCheckStatus() != BOPAlgo_SelfIntersect)
                        continue;
                    const TopTools_ListOfShape& faulty = r.GetFaultyShapes1();
                    // IsSame separates a crossing of two distinct faces from one face named twice.
                    // Only the first and last entries of the list are looked at.
                    const bool twoFaces = faulty.Extent() >= 2 && faulty.First().ShapeType() == TopAbs_FACE &&
                                          faulty.Last().ShapeType() == TopAbs_FACE &&
                                          !faulty.First().IsSame(faulty.Last());
                    if (twoFaces && data.CheckIntersections())
                        out.Add(21);
                    else if (data.CheckSelfIntersections())
                        out.Add(120);
                }
            }
        }
        // Replaces the whole report, so errors of an earlier check do not pile up in a reused one.
        report = out;
        return Common::Success;
    });
}

Result NURBSInterpolationBuilder::CreateSurfaceGlobalInt(const Common::Context& c, unsigned rows, unsigned perRow,
                                                         const Math::Vector3DArrayView& points,
                                                         std::vector<double>& knotsU, std::vector<double>& knotsV,
                                                         double, Geometry::NURBSSurface& surface, int degreeU,
                                                         int degreeV)
{
    // The product is formed in size_t because 70000 rows of 70000 points would overflow 32 bits
    // and let a short array pass.
    if (rows < 2 || perRow < 2 || points.size() < std::size_t(rows) * perRow)
        return Common::InvalidArgument;
    if (degreeU < 1 || degreeV < 1)
        return Common::InvalidArgument;
    (void)c;
    return occ::guarded([&] {
        // Row after row: with perRow = 4, row 2 and column 1 are at index 9.
        auto at = [&](unsigned i, unsigned j) { return occ::pnt(points[std::size_t(i) * perRow + j]); };
        // Common parameters per direction: chord lengths averaged over the rows (columns).
        auto averaged = [&](unsigned lines, unsigned count, bool alongRow, std::vector<double>& params) {
            params.assign(count, 0.0);
            unsigned used = 0;
            for (unsigned l = 0; l < lines; ++l) {
                std::vector<gp_Pnt> line;
                for (unsigned k = 0; k < count; ++k)
                    line.push_back(alongRow ? at(l, k) : at(k, l));
                std::vector<double> p;
                // A line that yields no parameters is left out of the mean, so the sum is divided
                // by the lines used and not by all of them. Lines with 0, 0.4, 1 and 0, 0.6, 1
                // average to 0, 0.5, 1.
                if (!occ::parametersFor(line, 1, p))
                    continue;
                for (unsigned k = 0; k < count; ++k)
                    params[k] += p[k];
                ++used;
            }
            // Without a single usable line there is no parametrization, and the division below
            // would be by zero.
            if (used == 0)
                return false;
            for (auto& x : params)
                x /= used;
            return true;
        };
        std::vector<double> pu, pv;
        // pu comes from the columns, each with one point per row, and pv from the rows. Swapping
        // the arguments would give parameter lists of the wrong length for the fits below.
        if (!averaged(perRow, rows, false, pu) || !averaged(rows, perRow, true, pv))
            return Common::DegenerateGeometry;
        // Rows first (along v), then the columns of their poles (along u).
        std::vector<std::vector<gp_Pnt>> rowPoles(rows);
        Handle(Geom_BSplineCurve) rowCurve;
        for (unsigned i = 0; i < rows; ++i) {
            std::vector<gp_Pnt> line;
            for (unsigned j = 0; j < perRow; ++j)
                line.push_back(at(i, j));
            // Every row gets the same pv and degree, because the poles of different rows can form
            // one net only if their curves share knots and pole count. The last row's curve later
            // supplies these for the whole surface.
            rowCurve = occ::interpolateCurve(line, pv, degreeV, &knotsV);
            if (rowCurve.IsNull())
                return Common::InterpolationFailed;
            for (int k = 1; k <= rowCurve->NbPoles(); ++k)
                rowPoles[i].push_back(rowCurve->Pole(k));
        }
        const int nv = rowCurve->NbPoles();
        // OCCT arrays count from 1 here, while rowPoles counts from 0. The first dimension assumes
        // that a column curve has exactly one pole per row.
        TColgp_Array2OfPnt poles(1, static_cast<int>(rows), 1, nv);
        Handle(Geom_BSplineCurve) colCurve;
        // With 3 rows and nv = 5, five curves are fitted through 3 poles each. The points
        // interpolated are the rows' poles, not the given points, and this is what makes the
        // surface pass through the grid.
        for (int j = 0; j < nv; ++j) {
            std::vector<gp_Pnt> col;
            for (unsigned i = 0; i < rows; ++i)
                col.push_back(rowPoles[i][j]);
            colCurve = occ::interpolateCurve(col, pu, degreeU, &knotsU);
            if (colCurve.IsNull())
                return Common::InterpolationFailed;
            for (int k = 1; k <= colCurve->NbPoles(); ++k)
                poles.SetValue(k, j + 1, colCurve->Pole(k));
        }
        Handle(Geom_BSplineSurface) bs =
            new Geom_BSplineSurface(poles, colCurve->Knots(), rowCurve->Knots(), colCurve->Multiplicities(),
                                    rowCurve->Multiplicities(), colCurve->Degree(), rowCurve->Degree());
        surface = Geometry::NURBSSurface(occ::makeSurface(bs));
        return Common::Success;
    });
}

Result CubicSplineInterpolation::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (!data.function)
        return Common::InvalidArgument;
    Math::Interval range = data.interval;
    // An interval that is undefined and of zero length counts as not given, and the function's own
    // is taken. The checks below apply to either.
    if (range.GetType() == Math::Interval::Undefined && range.GetLength() == 0.0)
        range = data.function->GetInterval();
    // The negated comparison also turns away NaN ends and reversed or empty intervals.
    if (range.IsInfinite() || !(range.GetEnd() > range.GetStart()))
        return Common::InvalidArgument;
    const double tol = std::max(data.tolerance, c.GetLinearPrecision());
    return occ::guarded([&]() -> Result {
        // Doubling the sample count until the spline meets the function at the mid-points.
        for (int segments = 8; segments <= 8192; segments *= 2) {
            std::vector<gp_Pnt> pts;
            std::vector<double> ts;
            for (int k = 0; k <= segments; ++k) {
                // Computed from k and not by adding up steps, so rounding does not build up. On
                // [0, 2] with 8 segments, k = 3 gives 0.75.
                const double t = range.GetStart() + range.GetLength() * k / segments;
                Vector3D p;
                if (Result r = data.function->Evaluate(t, p, nullptr); r != Common::Success)
                    return r;
                pts.push_back(occ::pnt(p));
                ts.push_back(t);
            }
            // Passing ts makes the spline's parameter equal the function's, which the comparison
            // at equal t below depends on.
            Handle(Geom_BSplineCurve) bs = occ::interpolateCurve(pts, ts, 3);
            if (bs.IsNull())
                return Common::InterpolationFailed;
            double worst = 0.0;
            for (int k = 0; k < segments; ++k) {
                // The spline is fitted through the samples themselves, so its error shows between
                // them: on [0, 2] with 8 segments the first check is at 0.125.
                const double t = range.GetStart() + range.GetLength() * (k + 0.5) / segments;
                Vector3D p;
                if (Result r = data.function->Evaluate(t, p, nullptr); r != Common::Success)
                    return r;
                worst = std::max(worst, occ::v3(bs->Value(t)).DistanceTo(p));
            }
            // The last round accepts a looser fit, up to 1000 times the tolerance. With a
            // tolerance of 1e-7, an error of 5e-5 at 8192 segments is still returned as success,
            // while 2e-4 fails; callers needing the strict tolerance must measure it themselves.
            if (worst <= tol || segments == 8192) {
                if (worst > 1e3 * tol)
                    return Common::InterpolationFailed;
                Report out;
                out.Splines().push_back(occ::makeCurve(bs));
                report = out;
                return Common::Success;
            }
        }
        return Common::InterpolationFailed;
    });
}

}  // namespace Utils
}  // namespace RGK
