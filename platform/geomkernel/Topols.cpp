// Kernel topology over OpenCASCADE shapes, attributes and mass properties.
#include "platform/geomkernel/OcctImpl.h"
#include "platform/geomkernel/Mesh.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <ShapeAnalysis.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <Standard_Integer.hxx>

#include <cmath>
#include <functional>

namespace RGK {

namespace Attributes {

// Shared storage behind an attribute handle. Both number fields exist in each record, but the
// definition's type decides which one the accessors will read or write.
struct Attribute::Record {
    Definition definition;
    int intValue = 0;
    double doubleValue = 0.0;
};

Attribute::Attribute(const Definition& definition) : m_record(std::make_shared<Record>())
{
    m_record->definition = definition;
}

// An empty handle yields a reference to a static empty definition, so the returned reference is
// valid in either case.
const Definition& Attribute::GetDefinition() const
{
    static const Definition none;
    return m_record ? m_record->definition : none;
}

// The type must match exactly; a Double is not converted. On an error the caller's value is left
// as it was.
Common::Result Attribute::GetInt(int& value) const
{
    if (!m_record)
        return Common::EmptyObject;
    if (m_record->definition.GetType() != Type::Int)
        return Common::AttributeTypeMismatch;
    value = m_record->intValue;
    return Common::Success;
}

Common::Result Attribute::GetDouble(double& value) const
{
    if (!m_record)
        return Common::EmptyObject;
    if (m_record->definition.GetType() != Type::Double)
        return Common::AttributeTypeMismatch;
    value = m_record->doubleValue;
    return Common::Success;
}

Common::Result Attribute::SetInt(int value)
{
    if (!m_record)
        return Common::EmptyObject;
    if (m_record->definition.GetType() != Type::Int)
        return Common::AttributeTypeMismatch;
    // The write goes through the shared record, so a copy held in a topol's attribute list sees it
    // too.
    m_record->intValue = value;
    return Common::Success;
}

Common::Result Attribute::SetDouble(double value)
{
    if (!m_record)
        return Common::EmptyObject;
    if (m_record->definition.GetType() != Type::Double)
        return Common::AttributeTypeMismatch;
    // NaN and infinities are refused before the store, so the previous value survives.
    if (!std::isfinite(value))
        return Common::InvalidArgument;
    m_record->doubleValue = value;
    return Common::Success;
}

Attribute Attribute::Clone() const
{
    Attribute a;
    // Copying the record itself, not the pointer, is what separates the clone from its source.
    // Cloning an empty handle gives another empty handle.
    if (m_record)
        a.m_record = std::make_shared<Record>(*m_record);
    return a;
}

}  // namespace Attributes

namespace Topols {

using Common::Result;
using Math::Vector3D;

namespace {
// Sub-shapes of a kind in a stable order; edges and faces of a body are taken forward so that an
// edge's curve runs from its first vertex to its second.
std::vector<TopoDS_Shape> subShapes(const TopoDS_Shape& s, TopAbs_ShapeEnum kind)
{
    std::vector<TopoDS_Shape> out;
    if (s.IsNull())
        return out;
    // The map compares shapes without their orientation, so a sub-shape reached by several routes
    // is kept once: a box yields 12 edges, although each one borders two faces.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(s, kind, map);
    out.reserve(map.Extent());
    for (int i = 1; i <= map.Extent(); ++i) {
        TopoDS_Shape sub = map(i);
        // Only edges are turned forward. Faces keep the orientation under which the map first met
        // them, and Face::GetOrientation depends on that.
        if (kind == TopAbs_EDGE)
            sub.Orientation(TopAbs_FORWARD);
        out.push_back(sub);
    }
    return out;
}

// Each wrapper carries the owner as well as its own shape, because an edge has no link upwards and
// must search the owner to find its faces.
template <class T>
std::vector<T> wrapAll(const std::vector<TopoDS_Shape>& shapes, const TopoDS_Shape& owner)
{
    std::vector<T> out;
    out.reserve(shapes.size());
    for (const auto& s : shapes)
        out.push_back(T(occ::makeSub(s, owner)));
    return out;
}

// The body's sub-shapes of a kind, listed once and kept with the body.
const std::vector<TopoDS_Shape>& cachedSubShapes(TopolImpl& impl, TopAbs_ShapeEnum kind)
{
    // The lock spans both the lookup and the filling, so simultaneous first requests list a kind
    // only once. The list is not refreshed afterwards: replacing impl.shape later would leave
    // counts and indices describing the old shape.
    std::lock_guard<std::mutex> lock(impl.cacheMutex);
    auto it = impl.subShapes.find(kind);
    if (it == impl.subShapes.end())
        it = impl.subShapes.emplace(kind, subShapes(impl.shape, kind)).first;
    return it->second;
}

// Gives GetAttributes something to return by reference when the handle has no implementation.
const std::vector<Attributes::Attribute> kNoAttributes;
}  // namespace

Topol::Topol() = default;

bool Topol::IsEmpty() const { return !m_impl || m_impl->shape.IsNull(); }

std::size_t Topol::GetHash() const
{
    if (IsEmpty())
        return 0;
    // The hash ignores orientation, as operator== does, so equal topols hash alike. Empty topols
    // all hash to 0.
    return static_cast<std::size_t>(m_impl->shape.HashCode(IntegerLast()));
}

bool Topol::operator==(const Topol& other) const
{
    // Two empty handles are equal and an empty one never equals a filled one. This also keeps the
    // comparison below from dereferencing a null implementation.
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() && other.IsEmpty();
    // This is identity, not geometric likeness: the same face met forward and reversed is equal,
    // while a separate copy with the same geometry is not.
    return m_impl->shape.IsSame(other.m_impl->shape);
}

Result Topol::FindBoundingBox(const Common::Context&, Math::BoundingBox& box) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        Bnd_Box bb;
        // The two false flags leave out any stored triangulation and the shape tolerances, so the
        // box follows the exact geometry however the body was meshed.
        BRepBndLib::AddOptimal(m_impl->shape, bb, Standard_False, Standard_False);
        return occ::exactBox(bb, box) ? Common::Success : Common::Failure;
    });
}

Result Topol::FindEnclosingBox(const Common::Context&, Math::BoundingBox& box) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        Bnd_Box bb;
        // Triangulation is ignored here as well, so meshing a body does not change its enclosing
        // box.
        BRepBndLib::Add(m_impl->shape, bb, Standard_False);
        return occ::exactBox(bb, box) ? Common::Success : Common::Failure;
    });
}

const std::vector<Attributes::Attribute>& Topol::GetAttributes() const
{
    // The reference points into the live list; a later AddAttribute may reallocate it, so don't
    // hold references to elements across that call.
    return m_impl ? m_impl->attributes : kNoAttributes;
}

Result Topol::AddAttribute(const Common::Context&, const Attributes::Definition& definition,
                           Attributes::Attribute& attribute)
{
    if (IsEmpty())
        return Common::EmptyObject;
    if (definition.IsEmpty())
        return Common::InvalidArgument;
    Attributes::Attribute a(definition);
    // The stored handle and the one returned share a record, so the caller sets the value through
    // its own handle after this call. Definitions are not checked for duplicates: adding one twice
    // gives two attributes.
    m_impl->attributes.push_back(a);
    attribute = a;
    return Common::Success;
}

Geometry::Point Vertex::GetPoint() const
{
    // The shape kind is tested because a Vertex can be constructed from any topol, and the cast
    // below requires a real vertex.
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_VERTEX)
        return {};
    return Geometry::Point(occ::v3(BRep_Tool::Pnt(TopoDS::Vertex(m_impl->shape))));
}

Geometry::Curve Edge::GetCurve() const
{
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_EDGE)
        return {};
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(m_impl->shape), a, b);
    // An edge may have no 3D curve, as a degenerated edge at a sphere's pole does; the result is
    // then an empty curve.
    if (c.IsNull())
        return {};
    return occ::makeCurve(c, m_impl->shape.Orientation() == TopAbs_REVERSED);
}

Math::Interval Edge::GetInterval() const
{
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_EDGE)
        return {};
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(m_impl->shape), a, b);
    if (c.IsNull())
        return {};
    // A closed edge covering a whole period is periodic.
    int type = Math::Interval::Finite;
    // Both conditions matter: a circle edge over 0 to 2 pi is periodic, while a half circle over 0
    // to pi lies on a periodic curve but is finite.
    if (c->IsPeriodic() && std::fabs((b - a) - c->Period()) < 1e-9)
        type = Math::Interval::Periodic;
    // Reversal negates the parameters and swaps the ends, so the lower bound stays first: [1, 3]
    // becomes [-3, -1]. This must stay in step with the reversed curve from GetCurve.
    if (m_impl->shape.Orientation() == TopAbs_REVERSED)
        return Math::Interval(-b, -a, type);
    return Math::Interval(a, b, type);
}

Vertex Edge::GetVertex1() const
{
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_EDGE)
        return {};
    // The true flag takes the edge's orientation into account, so a reversed edge swaps its two
    // vertices just as GetCurve and GetInterval swap direction.
    return Vertex(occ::makeSub(TopExp::FirstVertex(TopoDS::Edge(m_impl->shape), Standard_True), m_impl->owner));
}

Vertex Edge::GetVertex2() const
{
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_EDGE)
        return {};
    return Vertex(occ::makeSub(TopExp::LastVertex(TopoDS::Edge(m_impl->shape), Standard_True), m_impl->owner));
}

bool Edge::IsEdgeOpen() const
{
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_EDGE)
        return true;
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(TopoDS::Edge(m_impl->shape), v1, v2);
    // Closure is topological: both ends must be the same vertex. Two distinct vertices at one
    // position still make an open edge.
    return !(v1.IsSame(v2));
}

Result Edge::FindLength(const Common::Context&, double& length) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        // The adaptor is limited to the edge's own parameter range, so a quarter of a circle of
        // radius 2 measures pi, not the full circumference.
        BRepAdaptor_Curve ad(TopoDS::Edge(m_impl->shape));
        length = GCPnts_AbscissaPoint::Length(ad);
        return Common::Success;
    });
}

Result Edge::FindFaces(std::vector<Face>& faces) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        TopTools_IndexedDataMapOfShapeListOfShape map;
        // Adjacency is searched through the whole owner and the map is rebuilt on each call, so
        // querying many edges of a large body is costly.
        TopExp::MapShapesAndAncestors(m_impl->owner, TopAbs_EDGE, TopAbs_FACE, map);
        std::vector<Face> out;
        // The lookup ignores orientation, so forward edges from the body's list are found. Index 0
        // means the edge borders no face, which gives an empty list and Success.
        const int idx = map.FindIndex(m_impl->shape);
        if (idx > 0) {
            for (const TopoDS_Shape& f : map(idx))
                out.push_back(Face(occ::makeSub(f, m_impl->owner)));
            // A seam lists its face twice, once per orientation.
            if (out.size() == 1 && BRep_Tool::IsClosed(TopoDS::Edge(m_impl->shape), TopoDS::Face(occ::shapeOf(out[0]))))
                out.push_back(out[0]);
        }
        // The caller's list is replaced only once the search has finished.
        faces = std::move(out);
        return Common::Success;
    });
}

Result Edge::CheckType(const Common::Context&, double, int& type) const
{
    std::vector<Face> faces;
    if (Result r = FindFaces(faces); r != Common::Success)
        return r;
    // The seam test relies on FindFaces listing a seam's face twice: the seam of a cylinder's side
    // gives two equal entries and type 3, the border of a sheet one entry and type 2. With more
    // than two faces, only the first two are compared.
    if (faces.empty())
        type = 0;
    else if (faces.size() == 1)
        type = 2;
    else if (faces[0] == faces[1])
        type = 3;
    else
        type = 1;
    return Common::Success;
}

Result Edge::CheckPoint(const Common::Context&, const Vector3D& point, double tolerance, int& result) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        // The point becomes a vertex so that the general shape distance can be used. The tolerance
        // is taken as passed, whereas the face and body checks raise it to at least the context's
        // linear precision.
        BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(occ::pnt(point)).Vertex(), m_impl->shape);
        if (!d.IsDone())
            return Common::Failure;
        result = d.Value() <= tolerance ? 1 : 0;
        return Common::Success;
    });
}

int Loop::GetLoopType() const
{
    if (IsEmpty())
        return 0;
    // The container is filled in by Face::GetLoops. A loop without a face there has no outer or
    // inner role and reports 0.
    const TopoDS_Shape& face = m_impl->container;
    if (face.IsNull() || face.ShapeType() != TopAbs_FACE)
        return 0;
    return BRepTools::OuterWire(TopoDS::Face(face)).IsSame(m_impl->shape) ? 3 : 4;
}

Result Loop::FindEdges(std::vector<Edge>& edges) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    std::vector<Edge> out;
    // Direct children are walked in stored order without removing duplicates, so a seam appears
    // twice in its loop. Since each edge is turned forward, its direction of travel within the
    // loop is not kept.
    for (TopoDS_Iterator it(m_impl->shape); it.More(); it.Next()) {
        TopoDS_Shape e = it.Value();
        e.Orientation(TopAbs_FORWARD);
        out.push_back(Edge(occ::makeSub(e, m_impl->owner)));
    }
    edges = std::move(out);
    return Common::Success;
}

Geometry::Surface Face::GetSurface() const
{
    if (IsEmpty() || m_impl->shape.ShapeType() != TopAbs_FACE)
        return {};
    // This is the underlying surface, neither trimmed to the face nor flipped for a reversed one;
    // combine it with GetOrientation to get the face's normal.
    return occ::makeSurface(BRep_Tool::Surface(TopoDS::Face(m_impl->shape)));
}

bool Face::GetOrientation() const { return !IsEmpty() && m_impl->shape.Orientation() != TopAbs_REVERSED; }

Result Face::GetLoops(std::vector<Loop>& loops) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    std::vector<Loop> out;
    // A face may hold vertices directly as well as wires, hence the filter.
    for (TopoDS_Iterator it(m_impl->shape); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_WIRE) {
            Loop loop(occ::makeSub(it.Value(), m_impl->owner));
            // Must be set for GetLoopType to tell the outer loop from a hole. The pushed copy
            // shares this implementation, so it carries the container too.
            loop.impl()->container = m_impl->shape;
            out.push_back(loop);
        }
    loops = std::move(out);
    return Common::Success;
}

Result Face::FindOuterEdges(std::vector<Edge>& edges) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const TopoDS_Wire w = BRepTools::OuterWire(TopoDS::Face(m_impl->shape));
        // A face without any wire has no outer boundary to list and ends in Failure.
        if (w.IsNull())
            return Common::Failure;
        std::vector<Edge> out;
        for (TopoDS_Iterator it(w); it.More(); it.Next()) {
            TopoDS_Shape e = it.Value();
            e.Orientation(TopAbs_FORWARD);
            out.push_back(Edge(occ::makeSub(e, m_impl->owner)));
        }
        edges = std::move(out);
        return Common::Success;
    });
}

Result Face::FindUVBox(Math::UVBox& box) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        double u1, u2, v1, v2;
        BRepTools::UVBounds(TopoDS::Face(m_impl->shape), u1, u2, v1, v2);
        Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(m_impl->shape));
        // A direction counts as periodic only if the surface is periodic and the face spans the
        // full period: a whole cylinder side is periodic in u, half of one is finite.
        const bool up = s->IsUPeriodic() && std::fabs((u2 - u1) - s->UPeriod()) < 1e-9;
        const bool vp = s->IsVPeriodic() && std::fabs((v2 - v1) - s->VPeriod()) < 1e-9;
        box = Math::UVBox(Math::Interval(u1, u2, up ? Math::Interval::Periodic : Math::Interval::Finite),
                          Math::Interval(v1, v2, vp ? Math::Interval::Periodic : Math::Interval::Finite));
        return Common::Success;
    });
}

Result Face::CheckPoint(const Common::Context& ctx, const Vector3D& point, double tolerance, int& result) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const TopoDS_Face& f = TopoDS::Face(m_impl->shape);
        GeomAPI_ProjectPointOnSurf proj(occ::pnt(point), BRep_Tool::Surface(f));
        // Distance is tested before the boundary because projection discards height: a point 5
        // above the middle of a flat face projects inside it, yet with a tolerance of 0.01 the
        // answer is 0. Finding no projection also counts as not on the face, not as an error.
        if (proj.NbPoints() == 0 || proj.LowerDistance() > std::max(tolerance, ctx.GetLinearPrecision())) {
            result = 0;
            return Common::Success;
        }
        double u, v;
        proj.LowerDistanceParameters(u, v);
        // The second test works in the surface's parameters and decides whether the projected
        // point lies within the trimmed region; the boundary itself counts as on the face.
        BRepClass_FaceClassifier cls(f, gp_Pnt2d(u, v), std::max(tolerance, ctx.GetLinearPrecision()));
        result = (cls.State() == TopAbs_IN || cls.State() == TopAbs_ON) ? 1 : 0;
        return Common::Success;
    });
}

Result Face::FindArea(const Common::Context&, double& area) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(m_impl->shape, props);
        area = props.Mass();
        return Common::Success;
    });
}

int Body::GetBodyType() const
{
    if (IsEmpty())
        return Empty;
    const TopoDS_Shape& s = m_impl->shape;
    // The order from solid down to vertex is essential, since a solid also contains faces, edges
    // and vertices. The highest kind found decides, so a compound of a solid and a loose wire is a
    // solid.
    if (TopExp_Explorer(s, TopAbs_SOLID).More())
        return Solid;
    if (TopExp_Explorer(s, TopAbs_FACE).More())
        return Sheet;
    if (TopExp_Explorer(s, TopAbs_EDGE).More())
        return Wire;
    if (TopExp_Explorer(s, TopAbs_VERTEX).More())
        return Acorn;
    return Empty;
}

namespace {
const std::vector<TopoDS_Shape>& bodySubShapes(const Body& b, TopAbs_ShapeEnum kind)
{
    // The emptiness test must come first, as the cache function dereferences the implementation;
    // the static list gives empty bodies a valid reference.
    static const std::vector<TopoDS_Shape> none;
    return b.IsEmpty() ? none : cachedSubShapes(*b.impl(), kind);
}
}  // namespace

// Counts, full lists and access by index all read the same cached lists, so index i means the same
// sub-shape in each of them.
unsigned Body::GetFaceCount() const { return static_cast<unsigned>(bodySubShapes(*this, TopAbs_FACE).size()); }
unsigned Body::GetEdgeCount() const { return static_cast<unsigned>(bodySubShapes(*this, TopAbs_EDGE).size()); }
unsigned Body::GetVertexCount() const { return static_cast<unsigned>(bodySubShapes(*this, TopAbs_VERTEX).size()); }

std::vector<Face> Body::GetFaces() const
{
    return wrapAll<Face>(bodySubShapes(*this, TopAbs_FACE), occ::shapeOf(*this));
}
std::vector<Edge> Body::GetEdges() const
{
    return wrapAll<Edge>(bodySubShapes(*this, TopAbs_EDGE), occ::shapeOf(*this));
}
std::vector<Vertex> Body::GetVertices() const
{
    return wrapAll<Vertex>(bodySubShapes(*this, TopAbs_VERTEX), occ::shapeOf(*this));
}

Face Body::GetFace(unsigned i) const
{
    const auto& all = bodySubShapes(*this, TopAbs_FACE);
    // Indices start at 0, and one past the end gives an empty face instead of an error.
    return i < all.size() ? Face(occ::makeSub(all[i], occ::shapeOf(*this))) : Face();
}
Edge Body::GetEdge(unsigned i) const
{
    const auto& all = bodySubShapes(*this, TopAbs_EDGE);
    return i < all.size() ? Edge(occ::makeSub(all[i], occ::shapeOf(*this))) : Edge();
}
Vertex Body::GetVertex(unsigned i) const
{
    const auto& all = bodySubShapes(*this, TopAbs_VERTEX);
    return i < all.size() ? Vertex(occ::makeSub(all[i], occ::shapeOf(*this))) : Vertex();
}

Result Body::CheckPoint(const Common::Context& ctx, const Vector3D& point, double tolerance, int& result) const
{
    if (IsEmpty())
        return Common::EmptyObject;
    // Inside and outside are defined here only for solids; sheets, wires and points are turned
    // away instead of being reported as outside.
    if (GetBodyType() != Solid)
        return Common::NotSupported;
    return occ::guarded([&] {
        BRepClass3d_SolidClassifier cls(m_impl->shape, occ::pnt(point), std::max(tolerance, ctx.GetLinearPrecision()));
        const TopAbs_State st = cls.State();
        result = (st == TopAbs_IN || st == TopAbs_ON) ? 1 : 0;
        return Common::Success;
    });
}

Result Part::EvaluateMassInertialProperties(const Common::Context&, const Body& body, double density,
                                            const Mesh::FacetData&, Math::MassInertialProperties& properties)
{
    if (body.IsEmpty())
        return Common::EmptyObject;
    if (!std::isfinite(density))
        return Common::InvalidArgument;
    return occ::guarded([&] {
        const TopoDS_Shape& s = occ::shapeOf(body);
        GProp_GProps props;
        double volume = 0.0, area = 0.0;
        GProp_GProps areaProps;
        // Computed for each body type because the area is reported alongside the mass: for a solid
        // it is the boundary's area, for a wire it is zero.
        BRepGProp::SurfaceProperties(s, areaProps);
        area = areaProps.Mass();
        switch (body.GetBodyType()) {
        case Body::Acorn: {
            // Points carry no measure: a point-only body has no mass, volume or area, and its centre
            // is the mean of its points, so sums over bodies neither gain mass nor move their centre.
            gp_XYZ sum;
            int count = 0;
            // The points at (0, 0, 0) and (2, 0, 0) give the centre (1, 0, 0). This case returns
            // directly because the positive-measure test below would reject it.
            for (TopExp_Explorer vx(s, TopAbs_VERTEX); vx.More(); vx.Next(), ++count)
                sum += BRep_Tool::Pnt(TopoDS::Vertex(vx.Current())).XYZ();
            if (count == 0)
                return Common::EmptyObject;
            sum /= count;
            properties.Set(0.0, 0.0, 0.0, {sum.X(), sum.Y(), sum.Z()}, Vector3D(0, 0, 0), Vector3D(0, 0, 0));
            return Common::Success;
        }
        case Body::Solid:
            // The volume is signed by the orientation of the faces, so a solid turned inside out
            // comes out negative and is rejected below.
            BRepGProp::VolumeProperties(s, props);
            volume = props.Mass();
            break;
        case Body::Sheet: props = areaProps; break;
        case Body::Wire: BRepGProp::LinearProperties(s, props); break;
        default: return Common::NotSupported;
        }
        const double measure = props.Mass();
        // Stops NaN, zero and negative measures before the centre and inertia are used.
        if (!std::isfinite(measure) || measure <= 0.0)
            return Common::DegenerateGeometry;
        const double m = density * measure;
        const gp_Pnt g = props.CentreOfMass();
        const gp_Mat I = props.MatrixOfInertia();  // central, per unit density, products as -integral
        const double xc = g.X(), yc = g.Y(), zc = g.Z();
        // The parallel axis theorem moves the moments from the centre of mass to the origin. A
        // unit cube of density 2 centred at (1, 0, 0) has 2/6 about each central axis and mass 2,
        // giving 1/3 about x and 1/3 + 2 = 7/3 about y and z.
        const Vector3D axial(density * I(1, 1) + m * (yc * yc + zc * zc), density * I(2, 2) + m * (xc * xc + zc * zc),
                             density * I(3, 3) + m * (xc * xc + yc * yc));
        // The matrix holds the products negated, so the minus sign restores the plain integrals
        // before the shift is added, in the order xy, xz, yz. The same cube centred at (1, 1, 0)
        // has no central product and gives xy = 2.
        const Vector3D centrifugal(-density * I(1, 2) + m * xc * yc, -density * I(1, 3) + m * xc * zc,
                                   -density * I(2, 3) + m * yc * zc);
        // The volume stays 0 for sheets and wires, whose mass is the density times area or length.
        properties.Set(m, volume, area, {xc, yc, zc}, axial, centrifugal);
        return Common::Success;
    });
}

}  // namespace Topols
}  // namespace RGK
