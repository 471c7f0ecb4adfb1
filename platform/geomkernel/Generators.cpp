// Body generators: primitives, sheets and wires from curves, copies, transforms, Booleans,
// extrusion, rotation, loft and sewing.
#include "platform/geomkernel/Generators.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_GTrsf.hxx>

#include <cmath>

#include "platform/geomkernel/GeneratorsImpl.h"

namespace RGK {
namespace Generators {

using Common::Result;
using Math::Vector3D;

// An index past the end gives a reference to one shared empty body, so the caller always gets a
// valid reference and can test it with IsEmpty.
const Topols::Body& BodyReport::GetBody(unsigned i) const
{
    static const Topols::Body none;
    return i < m_bodies.size() ? m_bodies[i] : none;
}

// The three lists are parallel: entry i of each describes curve i. Adding through this method
// keeps them equally long.
void SheetBodyCreator::SurfaceData::AddCurveData(const Geometry::Curve& curve, const Math::Interval& interval, bool fwd)
{
    curves.push_back(curve);
    intervals.push_back(interval);
    forward.push_back(fwd);
}

// Fills parallel lists in the same way as the surface data above, and chainEdges reads them
// likewise.
void WireBodyCreator::CurveData::AddCurve(const Geometry::Curve& curve, const Math::Interval& interval, bool fwd)
{
    curves.push_back(curve);
    intervals.push_back(interval);
    forward.push_back(fwd);
}

namespace detail {

// Unwraps a compound with a single child, again and again: a compound holding a compound holding a
// solid gives the solid. An empty compound and one with several children are returned unchanged.
// Callers that ask for the shape type need this, since OCCT operations often wrap their result.
TopoDS_Shape simplify(const TopoDS_Shape& s)
{
    if (s.IsNull() || s.ShapeType() != TopAbs_COMPOUND)
        return s;
    TopoDS_Iterator it(s);
    if (!it.More())
        return s;
    TopoDS_Shape first = it.Value();
    it.Next();
    return it.More() ? s : simplify(first);
}

// An operation may return a compound that is not null and yet holds nothing, so the test looks for
// a vertex.
bool isEmptyShape(const TopoDS_Shape& s) { return s.IsNull() || !TopExp_Explorer(s, TopAbs_VERTEX).More(); }

// Joins the curves into one wire. It first finds the end points of each piece, then turns the
// pieces so that they meet, then makes one shared vertex for each joint, and builds the edges
// last. The output wire is written only on success.
Result chainEdges(const std::vector<Geometry::Curve>& curves, const std::vector<Math::Interval>& intervals,
                  const std::vector<bool>& forward, double precision, bool mustClose, TopoDS_Wire& wire)
{
    // Entries without a partner in the other list are ignored.
    const std::size_t n = std::min(curves.size(), intervals.size());
    if (n == 0)
        return Common::InvalidArgument;
    // a is less than b on the OCCT curve, whichever way the piece runs, while start and end follow
    // the direction of the chain. Turning a piece therefore changes reversed, start and end, but
    // never a and b.
    struct Piece {
        Handle(Geom_Curve) c;
        double a, b;
        bool reversed;  // the chain runs from b to a
        gp_Pnt start, end;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < n; ++i) {
        const Geometry::Curve& curve = curves[i];
        if (curve.IsEmpty())
            return Common::EmptyObject;
        const Math::Interval& iv = intervals[i];
        // The negated comparison refuses an interval of zero length, a backward one and bounds
        // that are not numbers.
        if (iv.IsInfinite() || !(iv.GetEnd() > iv.GetStart()))
            return Common::InvalidArgument;
        Piece p;
        p.c = occ::curveOf(curve);
        const bool rev = occ::isReversed(curve);
        // On a reversed curve the parameter t corresponds to -t on the OCCT curve. The interval 2
        // to 5 becomes -5 to -2, and the piece starts at b = -2, which is t = 2.
        p.a = rev ? -iv.GetEnd() : iv.GetStart();
        p.b = rev ? -iv.GetStart() : iv.GetEnd();
        p.reversed = rev;  // running against the OCCT curve
        const gp_Pnt pa = p.c->Value(p.a), pb = p.c->Value(p.b);
        p.start = p.reversed ? pb : pa;
        p.end = p.reversed ? pa : pb;
        pieces.push_back(p);
    }
    // The pieces are joined end to start in the given order, each turned as the joint needs; the
    // first piece's flag then decides which way round the whole chain runs.
    const double tol = std::max(precision, 1e-7) * 10.0;
    BRep_Builder bb;
    std::vector<TopoDS_Vertex> joints(n + 1);
    // Two curve ends that meet only within the tolerance share this vertex, so its own tolerance
    // must cover the gap between them; otherwise the edge could not be built on it. A gap of 4e-7
    // gives a tolerance of 6e-7.
    auto vertexAt = [&](const gp_Pnt& p, double gap) {
        TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(p).Vertex();
        bb.UpdateVertex(v, std::max(1e-7, gap * 1.5));
        return v;
    };
    auto flip = [](Piece& p) {
        p.reversed = !p.reversed;
        std::swap(p.start, p.end);
    };
    // The first piece has no predecessor, so the second decides: if the first one's end touches
    // neither end of the second, its start must be the joint and it is turned.
    if (n > 1) {
        const Piece& second = pieces[1];
        const bool endTouches =
            pieces[0].end.Distance(second.start) <= tol || pieces[0].end.Distance(second.end) <= tol;
        if (!endTouches)
            flip(pieces[0]);
    }
    // From here on each piece is compared with the one before it, whose direction is already
    // fixed. If turning it does not close the gap either, the curves do not form a chain in the
    // given order.
    for (std::size_t i = 1; i < n; ++i) {
        if (pieces[i - 1].end.Distance(pieces[i].start) > tol)
            flip(pieces[i]);
        if (pieces[i - 1].end.Distance(pieces[i].start) > tol)
            return Common::NotConnected;
        joints[i] = vertexAt(pieces[i].start, pieces[i - 1].end.Distance(pieces[i].start));
    }
    // For a single piece this compares its own two ends, so a full circle counts as closed.
    const bool closed = pieces.back().end.Distance(pieces.front().start) <= tol;
    if (mustClose && !closed)
        return Common::ContourNotClosed;
    // Only the first flag is read. An empty list means forward.
    const bool runBackwards = !forward.empty() && !forward[0];
    const double closeGap = pieces.back().end.Distance(pieces.front().start);
    // A closed chain uses the same vertex at both ends, not two vertices in the same place; this
    // is what makes the wire closed in its topology.
    joints[0] = vertexAt(pieces.front().start, closed ? closeGap : 0.0);
    joints[n] = closed ? joints[0] : vertexAt(pieces.back().end, 0.0);
    TopoDS_Wire w;
    bb.MakeWire(w);
    for (std::size_t i = 0; i < n; ++i) {
        const Piece& p = pieces[i];
        TopoDS_Vertex vs = joints[i], ve = joints[i + 1];
        // MakeEdge wants the vertices in the curve's own direction.
        TopoDS_Vertex v1 = p.reversed ? ve : vs, v2 = p.reversed ? vs : ve;
        v1.Orientation(TopAbs_FORWARD);
        v2.Orientation(TopAbs_FORWARD);
        BRepBuilderAPI_MakeEdge mk(p.c, v1, v2, p.a, p.b);
        if (!mk.IsDone())
            return Common::DegenerateGeometry;
        TopoDS_Edge e = mk.Edge();
        // The edge is built along its curve and then added reversed where the chain runs against
        // it, so that the wire runs through all pieces in one direction.
        bb.Add(w, p.reversed ? e.Reversed() : e);
    }
    // The wire is put together with BRep_Builder, so the closed flag has to be set here by hand.
    w.Closed(closed);
    wire = runBackwards ? TopoDS::Wire(w.Reversed()) : w;
    return Common::Success;
}

// Makes a face bounded by the wire and checks that the wire turns the way sameSense asks for. A
// wire that turns the other way is reported as OrientationMismatch and not silently turned, so the
// caller learns that flag and contour disagree.
Result faceOnSurface(const Handle(Geom_Surface) & surface, const TopoDS_Wire& wire, bool sameSense, double precision,
                     TopoDS_Face& face)
{
    // The last argument stops OCCT from reversing a wire that bounds the outside, since that would
    // hide the turning tested below.
    BRepBuilderAPI_MakeFace mk(surface, wire, Standard_False);
    if (!mk.IsDone())
        return Common::Failure;
    TopoDS_Face f = mk.Face();
    ShapeFix_Face fix(f);
    fix.SetPrecision(precision);
    // For the same reason the fixer may neither add the surface's natural bounds nor reorient the
    // wires.
    fix.FixAddNaturalBoundMode() = Standard_False;
    fix.FixOrientationMode() = Standard_False;
    fix.Perform();
    f = fix.Face();
    // A loop turning clockwise about the surface normal bounds the outside: its face is the
    // opposite sense.
    BRepTopAdaptor_FClass2d cls(f, precision);
    // If the point at infinity is classified as inside, the wire runs clockwise about the surface
    // normal.
    const bool counterClockwise = cls.PerformInfinitePoint() != TopAbs_IN;
    if (counterClockwise != sameSense)
        return Common::OrientationMismatch;
    if (!sameSense) {
        // The wire is clockwise here and would bound the outside. The face is built on the
        // reversed wire, which bounds the finite region, and is then reversed as a whole. This
        // turns its normal against the surface and gives the wire its given direction again.
        BRepBuilderAPI_MakeFace mk2(surface, TopoDS::Wire(wire.Reversed()), Standard_False);
        if (!mk2.IsDone())
            return Common::Failure;
        ShapeFix_Face fix2(mk2.Face());
        fix2.SetPrecision(precision);
        fix2.FixAddNaturalBoundMode() = Standard_False;
        fix2.FixOrientationMode() = Standard_False;
        fix2.Perform();
        f = TopoDS::Face(fix2.Face().Reversed());
    }
    face = f;
    return Common::Success;
}

// Faces are looked at first, because a face with holes has several wires and just the outer one is
// wanted. Then comes a free wire, and last the loose edges, joined in the order they are found.
// The result is null when they do not form a wire, so callers must test for that.
TopoDS_Wire outerWireOf(const TopoDS_Shape& s)
{
    TopExp_Explorer fx(s, TopAbs_FACE);
    if (fx.More())
        return BRepTools::OuterWire(TopoDS::Face(fx.Current()));
    TopExp_Explorer wx(s, TopAbs_WIRE);
    if (wx.More())
        return TopoDS::Wire(wx.Current());
    BRepBuilderAPI_MakeWire mk;
    for (TopExp_Explorer ex(s, TopAbs_EDGE); ex.More(); ex.Next())
        mk.Add(TopoDS::Edge(ex.Current()));
    return mk.IsDone() ? mk.Wire() : TopoDS_Wire();
}

// Common last step of the generators: unwraps the shape, refuses an empty one and stores the body.
// On EmptyObject the report is left as it was.
Result bodyResult(const TopoDS_Shape& s, BodyReport& report, std::vector<Attributes::Attribute> attributes)
{
    const TopoDS_Shape simple = simplify(s);
    if (isEmptyShape(simple))
        return Common::EmptyObject;
    report.SetBody(occ::makeBody(simple, std::move(attributes)));
    return Common::Success;
}

}  // namespace detail

using detail::bodyResult;

Result PrimitiveGenerator::CreateBox(const Common::Context& c, const BoxData& data, Report& report)
{
    // Written as a negated test so that sizes that are not numbers are refused along with those
    // within the precision.
    const double p = c.GetLinearPrecision();
    if (!(data.sizes.x() > p && data.sizes.y() > p && data.sizes.z() > p))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        BRepPrimAPI_MakeBox mk(occ::ax2(data.frame), data.sizes.x(), data.sizes.y(), data.sizes.z());
        return bodyResult(mk.Solid(), report, {});
    });
}

Result PrimitiveGenerator::CreateCylinder(const Common::Context& c, const CylinderData& data, Report& report)
{
    if (data.cylinder.IsEmpty())
        return Common::EmptyObject;
    const double r = data.cylinder.GetRadius();
    if (!(r > c.GetLinearPrecision()) || !(data.height > c.GetLinearPrecision()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        const Math::LCS3D f = data.cylinder.GetLCS();
        // The base is moved along the axis by start: with start 2 and height 3 the cylinder
        // reaches from 2 to 5, measured from the origin of its frame.
        const Math::LCS3D base(f.GetOrigin() + f.GetZAxis() * data.start, f.GetXAxis(), f.GetYAxis(), f.GetZAxis());
        BRepPrimAPI_MakeCylinder mk(occ::ax2(base), r, data.height);
        return bodyResult(mk.Solid(), report, {});
    });
}

Result PrimitiveGenerator::CreateSphere(const Common::Context& c, const SphereData& data, Report& report)
{
    if (data.sphere.IsEmpty())
        return Common::EmptyObject;
    const double r = data.sphere.GetRadius();
    if (!(r > c.GetLinearPrecision()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        BRepPrimAPI_MakeSphere mk(occ::ax2(data.sphere.GetLCS()), r);
        return bodyResult(mk.Solid(), report, {});
    });
}

// The body is a single vertex. Loft recognises such bodies by their type Acorn and treats them as
// poles.
Result AcornBodyCreator::Create(const Common::Context&, const PointData& data, Report& report)
{
    return occ::guarded(
        [&] { return bodyResult(BRepBuilderAPI_MakeVertex(occ::pnt(data.point)).Vertex(), report, {}); });
}

Result SheetBodyCreator::Create(const Common::Context& c, const SurfaceData& data, Report& report)
{
    if (data.surface.IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        // A precision finer than that of the context is raised to it; the other generators that
        // take a precision do the same.
        const double prec = std::max(data.precision, c.GetLinearPrecision());
        TopoDS_Wire wire;
        // The contour must close, as it is to bound a face; an open one ends with
        // ContourNotClosed.
        if (Result r = detail::chainEdges(data.curves, data.intervals, data.forward, prec, true, wire);
            r != Common::Success)
            return r;
        TopoDS_Face face;
        if (Result r = detail::faceOnSurface(occ::surfaceOf(data.surface), wire, data.sameSense, prec, face);
            r != Common::Success)
            return r;
        return bodyResult(face, report, {});
    });
}

Result SheetBodyCreator::Create(const Common::Context& c, const SurfaceUVBoxData& data, Report& report)
{
    if (data.surface.IsEmpty())
        return Common::EmptyObject;
    const Math::Interval& u = data.box.GetU();
    const Math::Interval& v = data.box.GetV();
    // An infinite or empty range is refused before OCCT is called, since the face is bounded by
    // exactly these four parameter lines.
    if (u.IsInfinite() || v.IsInfinite() || !(u.GetLength() > 0.0) || !(v.GetLength() > 0.0))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        // The last argument is the tolerance for recognising a side of the box that shrinks to a
        // point, such as the pole of a sphere.
        BRepBuilderAPI_MakeFace mk(occ::surfaceOf(data.surface), u.GetStart(), u.GetEnd(), v.GetStart(), v.GetEnd(),
                                   std::max(data.precision, c.GetLinearPrecision()));
        if (!mk.IsDone())
            return Common::Failure;
        return bodyResult(mk.Face(), report, {});
    });
}

Result SheetBodyCreator::Create(const Common::Context&, const FaceData& data, Report& report)
{
    if (data.face.IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        // The copy shares no geometry with the source face. The new body starts without
        // attributes, unlike the one from BodyManager::Copy.
        BRepBuilderAPI_Copy copy(occ::shapeOf(data.face));
        return bodyResult(copy.Shape(), report, {});
    });
}

Result WireBodyCreator::Create(const Common::Context& c, const CurveData& data, Report& report)
{
    return occ::guarded([&] {
        TopoDS_Wire wire;
        // An open chain is accepted here, unlike for a sheet.
        if (Result r = detail::chainEdges(data.curves, data.intervals, data.forward,
                                          std::max(data.precision, c.GetLinearPrecision()), false, wire);
            r != Common::Success)
            return r;
        return bodyResult(wire, report, {});
    });
}

Result WireBodyCreator::Create(const Common::Context&, const EdgeData& data, Report& report)
{
    if (data.edges.empty())
        return Common::InvalidArgument;
    return occ::guarded([&] {
        BRepBuilderAPI_MakeWire mk;
        for (const auto& e : data.edges) {
            if (e.IsEmpty())
                return Common::EmptyObject;
            // Each edge is copied, so the wire does not share geometry with the source bodies.
            // MakeWire joins an edge only to those already added, so the order counts, and testing
            // after each step finds the first edge that does not connect.
            mk.Add(TopoDS::Edge(BRepBuilderAPI_Copy(occ::shapeOf(e)).Shape()));
            if (!mk.IsDone())
                return Common::NotConnected;
        }
        return bodyResult(mk.Wire(), report, {});
    });
}

Result BodyManager::Copy(const Common::Context&, const CopyData& data, Report& report)
{
    if (data.body.IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        BRepBuilderAPI_Copy copy(occ::shapeOf(data.body), Standard_True);
        return bodyResult(copy.Shape(), report, occ::cloneAttributes(data.body.GetAttributes()));
    });
}

Result BodyTransformer::Transform(const Common::Context& c, const Data& data, Report& report)
{
    if (data.body.IsEmpty())
        return Common::EmptyObject;
    // A map that flattens space has no solid result. The limit is absolute, so strong shrinking
    // falls under it too: a uniform scale of 1e-6 has the determinant 1e-18 and is refused, while
    // 1e-4 gives 1e-12 and passes.
    if (std::fabs(data.map.Determinant()) < 1e-15)
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        gp_Trsf trsf;
        TopoDS_Shape out;
        // A gp_Trsf holds motions, mirroring and uniform scaling, and keeps planes and cylinders
        // what they are. Other maps need the general transformation, which turns the geometry into
        // B-splines, so it is used only when the first form does not fit.
        if (occ::toTrsf(data.map, trsf, std::max(data.precision, c.GetLinearPrecision()))) {
            BRepBuilderAPI_Transform tr(occ::shapeOf(data.body), trsf, Standard_True);
            if (!tr.IsDone())
                return Common::Failure;
            out = tr.Shape();
        } else {
            gp_GTrsf g;
            // gp_GTrsf counts rows and columns from 1, the map from 0.
            for (int r = 1; r <= 3; ++r)
                for (int col = 1; col <= 3; ++col)
                    g.SetValue(r, col, data.map.Linear(r - 1, col - 1));
            g.SetTranslationPart(occ::vec(data.map.Translation()).XYZ());
            BRepBuilderAPI_GTransform tr(occ::shapeOf(data.body), g, Standard_True);
            if (!tr.IsDone())
                return Common::Failure;
            out = tr.Shape();
        }
        return bodyResult(out, report, occ::cloneAttributes(data.body.GetAttributes()));
    });
}

Result Boolean::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (data.target.IsEmpty() || data.tool.IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        TopoDS_Shape a = occ::shapeOf(data.target);
        TopoDS_Shape b = occ::shapeOf(data.tool);
        // OCCT's Boolean works to absolute distances made for parts of metres: two small solids, such as a
        // spring's wire of a tenth of a millimetre and the ball closing its end, came out as an empty union.
        // Below a decimetre the operation is run on copies scaled to a unit size and its result scaled back.
        double scaleBack = 1.0;
        {
            // One box around both bodies gives one common factor, so their relative position is
            // kept.
            Bnd_Box box;
            BRepBndLib::Add(a, box);
            BRepBndLib::Add(b, box);
            const double size = box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
            if (size > 0.0 && size < 0.1) {
                gp_Trsf up;
                // Both shapes are scaled about the origin. A size of 0.05 gives the factor 20, and
                // the way back uses 0.05 about the same point, which restores the position as well
                // as the size.
                up.SetScale(gp_Pnt(), 1.0 / size);
                a = BRepBuilderAPI_Transform(a, up, Standard_True).Shape();
                b = BRepBuilderAPI_Transform(b, up, Standard_True).Shape();
                scaleBack = size;
            }
        }
        TopoDS_Shape result;
        // Takes the common base class, so the three operations share their setup. It returns false
        // on failure and writes result only on success.
        auto run = [&](BRepAlgoAPI_BooleanOperation& op) {
            TopTools_ListOfShape args, tools;
            args.Append(a);
            tools.Append(b);
            op.SetArguments(args);
            op.SetTools(tools);
            // A fuzzy value within the shapes' own tolerance changes no result, yet it makes the operation copy
            // and re-check every argument (several times slower): it is given only when it exceeds that tolerance.
            if (const double fuzzy = std::max(data.precision, c.GetLinearPrecision()) * 0.1;
                fuzzy > Precision::Confusion())
                op.SetFuzzyValue(fuzzy);
            op.SetRunParallel(Standard_False);
            op.Build();
            if (!op.IsDone() || op.HasErrors())
                return false;
            result = op.Shape();
            // Scaling back happens here, so the steps after the switch work on a result of true
            // size.
            if (scaleBack != 1.0) {
                gp_Trsf down;
                down.SetScale(gp_Pnt(), scaleBack);
                result = BRepBuilderAPI_Transform(result, down, Standard_True).Shape();
            }
            return true;
        };
        bool ok = false;
        switch (data.function) {
        case Function::Unite: {
            BRepAlgoAPI_Fuse op;
            ok = run(op);
            break;
        }
        case Function::Subtract: {
            BRepAlgoAPI_Cut op;
            ok = run(op);
            break;
        }
        case Function::Intersect: {
            BRepAlgoAPI_Common op;
            ok = run(op);
            break;
        }
        default: return Common::InvalidArgument;
        }
        if (!ok)
            return Common::BooleanFailed;
        // An operation may succeed and leave nothing, such as the intersection of bodies that do
        // not meet. This is reported as EmptyObject, apart from BooleanFailed.
        if (detail::isEmptyShape(result))
            return Common::EmptyObject;
        // Faces split only by the operation are merged back.
        ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_True);
        // If the merging yields nothing, the unmerged result is kept.
        unify.Build();
        if (!unify.Shape().IsNull())
            result = unify.Shape();
        // The result inherits the attributes of the target; those of the tool are not carried
        // over.
        return bodyResult(result, report, occ::cloneAttributes(data.target.GetAttributes()));
    });
}

Result Extrusion::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (data.profile.IsEmpty())
        return Common::EmptyObject;
    const Vector3D d = data.direction.GetNorm(1e-300);
    // The distance may be negative and then sweeps against the direction, hence the absolute value
    // in the test.
    if (d.Length() == 0.0 || !(std::fabs(data.distance) > c.GetLinearPrecision()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        BRepPrimAPI_MakePrism mk(occ::shapeOf(data.profile), occ::vec(d * data.distance), Standard_True);
        if (!mk.IsDone())
            return Common::Failure;
        return bodyResult(mk.Shape(), report, {});
    });
}

Result Rotation::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (data.profile.IsEmpty())
        return Common::EmptyObject;
    const Vector3D d = data.axis.GetDirection().GetNorm(1e-300);
    // The sweep runs from angle2 to angle1, so angle1 must be the larger. With angle1 = 1.5 and
    // angle2 = 0.5 the profile is first turned by 0.5 and then swept by 1.0.
    const double sweep = data.angle1 - data.angle2;
    if (d.Length() == 0.0 || !(sweep > c.GetAngularPrecision()))
        return Common::DegenerateGeometry;
    return occ::guarded([&] {
        const gp_Ax1 ax(occ::pnt(data.axis.GetOrigin()), gp_Dir(d.x(), d.y(), d.z()));
        TopoDS_Shape profile = occ::shapeOf(data.profile);
        if (data.angle2 != 0.0) {
            gp_Trsf t;
            t.SetRotation(ax, data.angle2);
            profile = BRepBuilderAPI_Transform(profile, t, Standard_True).Shape();
        }
        // A full turn, or more, uses the form without an angle, which closes the body on itself; a
        // sweep by an angle just short of it would leave two end faces almost touching.
        const bool full = sweep >= 2.0 * M_PI - c.GetAngularPrecision();
        BRepPrimAPI_MakeRevol mk = full ? BRepPrimAPI_MakeRevol(profile, ax, Standard_True)
                                        : BRepPrimAPI_MakeRevol(profile, ax, sweep, Standard_True);
        if (!mk.IsDone())
            return Common::Failure;
        return bodyResult(mk.Shape(), report, {});
    });
}

Result Loft::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (data.sections.size() < 2)
        return Common::InvalidArgument;
    return occ::guarded([&] {
        // Sections that are all poles span no surface: the loft through them is the chain of
        // straight edges from pole to pole (a single point when they all coincide).
        bool polesOnly = true;
        // The whole list is checked for empty bodies before the type of all sections is used to
        // choose the way of building.
        for (const auto& s : data.sections) {
            if (s.body.IsEmpty())
                return Common::EmptyObject;
            polesOnly = polesOnly && s.body.GetBodyType() == Topols::Body::Acorn;
        }
        if (polesOnly) {
            const double prec = std::max(data.precision, c.GetLinearPrecision());
            std::vector<gp_Pnt> poles;
            for (const auto& s : data.sections) {
                TopExp_Explorer vx(occ::shapeOf(s.body), TopAbs_VERTEX);
                const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vx.Current()));
                // Neighbouring poles in the same place are kept once, because no edge can be built
                // between equal points.
                if (poles.empty() || poles.back().Distance(p) > prec)
                    poles.push_back(p);
            }
            // Closing needs at least three poles; with two, the closing edge would run back over
            // the first one.
            if (data.closed && poles.size() > 2 && poles.front().Distance(poles.back()) > prec)
                poles.push_back(poles.front());
            if (poles.size() == 1)
                return bodyResult(BRepBuilderAPI_MakeVertex(poles.front()).Vertex(), report, {});
            BRepBuilderAPI_MakeWire chain;
            for (std::size_t k = 0; k + 1 < poles.size(); ++k)
                chain.Add(BRepBuilderAPI_MakeEdge(poles[k], poles[k + 1]).Edge());
            if (!chain.IsDone())
                return Common::Failure;
            return bodyResult(chain.Wire(), report, {});
        }
        // The second argument asks for ruled surfaces, straight from section to section, and is
        // therefore the opposite of smooth.
        BRepOffsetAPI_ThruSections loft(data.solid, !data.smooth, std::max(data.precision, c.GetLinearPrecision()));
        // With the check off, OCCT takes the wires as they are and does not adapt their number of
        // edges or their starting points. The sections must therefore already correspond to each
        // other.
        loft.CheckCompatibility(Standard_False);
        for (const auto& s : data.sections) {
            if (s.body.IsEmpty())
                return Common::EmptyObject;
            if (s.body.GetBodyType() == Topols::Body::Acorn) {
                TopExp_Explorer vx(occ::shapeOf(s.body), TopAbs_VERTEX);
                loft.AddVertex(TopoDS::Vertex(vx.Current()));
            } else {
                // Only the outer boundary of a section takes part; holes in a sheet are ignored.
                const TopoDS_Wire w = detail::outerWireOf(occ::shapeOf(s.body));
                if (w.IsNull())
                    return Common::InvalidArgument;
                loft.AddWire(w);
            }
        }
        loft.Build();
        if (!loft.IsDone())
            return Common::Failure;
        return bodyResult(loft.Shape(), report, {});
    });
}

Result Sewing::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (data.faces.empty())
        return Common::InvalidArgument;
    return occ::guarded([&] {
        // The tolerance is the largest gap between face borders that is still closed.
        BRepBuilderAPI_Sewing sew(std::max(data.tolerance, c.GetLinearPrecision()));
        for (const auto& f : data.faces) {
            if (f.IsEmpty())
                return Common::EmptyObject;
            sew.Add(occ::shapeOf(f));
        }
        sew.Perform();
        TopoDS_Shape s = sew.SewedShape();
        if (s.IsNull())
            return Common::Failure;
        // The shell may be wrapped in a compound, and the test for TopAbs_SHELL below would then
        // miss it.
        s = detail::simplify(s);
        // A solid is made only from one closed shell. Otherwise the sewn sheet itself is the
        // result, still with Success, so a caller that asked for a solid must look at the body
        // type.
        if (data.makeSolid && s.ShapeType() == TopAbs_SHELL && BRep_Tool::IsClosed(s)) {
            BRepBuilderAPI_MakeSolid mk(TopoDS::Shell(s));
            if (mk.IsDone()) {
                TopoDS_Solid solid = mk.Solid();
                // The faces of the shell may all point inwards, which would describe the space
                // outside; this turns the solid so that it encloses the finite region.
                BRepLib::OrientClosedSolid(solid);
                s = solid;
            }
        }
        return bodyResult(s, report, {});
    });
}

}  // namespace Generators
}  // namespace RGK
