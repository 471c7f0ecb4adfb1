/*
 * Builds and maintains the scene nodes for solids, bodies and joints, and installs the factories
 * that make drawings for the stored objects. A drawing enters the scene through AttachWhenVisible
 * and AddTo, which record each placement, and leaves through LeaveScene and RemoveAll, which undo
 * them, at once or gathered in a shared batch. Solids rebuild their geometry and then place it by
 * transforms, joints are redrawn from a description of the joint, and bodies have no geometry here
 * but pass highlighting on to other drawings. A static set of living body drawings guards that
 * last step.
 */
#include "graphics/DrawObjects.h"
#include "graphics/StoreCast.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/solids/SolidPrimitives.h"
#include "contact/elements/ContactForce.h"
#include "flexbody/FlexBodyNodes.h"
#include "graphics/ContactDrawing.h"
#include "graphics/DistanceDrawing.h"
#include "graphics/DrawingCommon.h"
#include "graphics/ForceDrawing.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/JointKindDrawing.h"
#include "graphics/SolidKindDrawing.h"
#include "graphics/GraphicsWorkbench.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/JointDrawing.h"
#include "graphics/flexbody/FlexBodyDrawing.h"
#include "graphics/media/MediaDrawing.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/sensors/DistanceSensor.h"
#include "model/core/IFixable.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

constexpr std::uint32_t kGreen = 0x00FF00u;

osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The scene-leave batch: the nodes that left each group while it was open, in the order they left.
struct LeaveBatch {
    // Openings may nest; only the close that brings this back to zero removes nodes.
    int depth = 0;
    std::vector<osg::ref_ptr<osg::Group>> groups;                                   // in the order they were first left
    std::unordered_map<osg::Group*, std::vector<osg::ref_ptr<osg::Node>>> leaving;  // kept alive till then
};

LeaveBatch& leaveBatch()
{
    static LeaveBatch batch;
    return batch;
}

void openLeaveBatch() { ++leaveBatch().depth; }

// Each group drops its leaving nodes in runs, from its end, so that what stays moves once at most: the same
// children stay, in the same order, as when every node had been removed by itself (its first occurrence each).
void closeLeaveBatch()
{
    // A close without an opening returns before the decrement, so depth cannot go negative; an
    // inner close only lowers it.
    LeaveBatch& batch = leaveBatch();
    if (batch.depth == 0 || --batch.depth > 0)
        return;
    // The lists are moved out before any removal, so the shared batch is already empty while the
    // groups change, and the local references keep groups and nodes alive until the end.
    std::vector<osg::ref_ptr<osg::Group>> groups;
    groups.swap(batch.groups);
    auto leaving = std::move(batch.leaving);
    batch.leaving.clear();
    for (const osg::ref_ptr<osg::Group>& group : groups) {
        // Counts rather than a plain set, because a node may be in a group more than once: present
        // twice and left once, it loses its first occurrence and keeps the second.
        std::unordered_map<osg::Node*, int> count;
        for (const osg::ref_ptr<osg::Node>& node : leaving[group.get()])
            ++count[node.get()];
        const unsigned n = group->getNumChildren();
        std::vector<char> goes(n, 0);
        for (unsigned i = 0; i < n; ++i)
            if (auto it = count.find(group->getChild(i)); it != count.end() && it->second > 0) {
                --it->second;
                goes[i] = 1;
            }
        // For children A B C D E with B, C and E leaving, goes is 0 1 1 0 1: the first run removes
        // index 4, the second removes two children from index 1, and A D stay. Going from the end
        // keeps the lower indices matched to goes after each removal.
        for (unsigned end = n; end > 0;) {
            if (!goes[end - 1]) {
                --end;
                continue;
            }
            unsigned begin = end - 1;
            while (begin > 0 && goes[begin - 1])
                --begin;
            group->removeChildren(begin, end - begin);
            end = begin;
        }
    }
}

// The body drawings alive now: a joint may hold one across the body's deletion.
std::set<const DrawObjectBase*>& livingBodyDrawings()
{
    static std::set<const DrawObjectBase*> living;
    return living;
}

}  // namespace

// OSG multiplies row vectors, so the axes are written transposed and the origin fills the last
// row: element(1, 0) lands in row 0, column 1.
osg::Matrixd FrameMatrix(const CoordinateFrame& frame)
{
    const Matrix3& r = frame.axes;
    return osg::Matrixd(r.element(0, 0), r.element(1, 0), r.element(2, 0), 0,  //
                        r.element(0, 1), r.element(1, 1), r.element(2, 1), 0,  //
                        r.element(0, 2), r.element(1, 2), r.element(2, 2), 0,  //
                        frame.origin.x, frame.origin.y, frame.origin.z, 1);
}

// ---- framework ----

DrawObjectCommon::~DrawObjectCommon()
{
    // The derived parts are gone by now, so only the nodes are removed here; taking back a
    // highlight is the business of the derived destructors. The workbench may have ended before
    // this drawing, so the pointer is used only after alive accepts it.
    RemoveAll();
    if (registered_with && GraphicsWorkbench::alive(registered_with))
        registered_with->unregister_draw_object(this);
}

// Having no current store counts as not fixed.
bool DrawObjectCommon::StoreFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

// Tells whether an update should go on. While the store is not fixed it does, and nothing is
// brought up to date here. In a fixed store an object at update level 0 is skipped unless always
// is set; otherwise its geometry is brought up to date first, and the result of that call does not
// change the answer.
bool DrawObjectCommon::BringForUpdate(bool always)
{
    if (!StoreFixed())
        return true;
    if (!always && model->UpdateLevel() == 0)
        return false;
    if (auto* geom = dynamic_cast<BaseGeom*>(model))
        (void)geom->BringUpToDate();
    return true;
}

bool DrawObjectCommon::FixedToBody() const
{
    IFixable* fixable = model->GetFixable();
    return fixable && fixable->body;
}

// The mask is 4 for an object fixed to a body and 2 for a fixable one without a body. When there
// is no fixable the function returns false and leaves mask unwritten, so a caller must check the
// result before reading it.
bool DrawObjectCommon::FixationMask(std::int32_t& mask) const
{
    IFixable* fixable = model->GetFixable();
    if (!fixable)
        return false;
    mask = fixable->body ? 4 : 2;
    return true;
}

MekvoraScene* DrawObjectCommon::Scene() const
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    return workbench ? &workbench->scene() : nullptr;
}

// Nodes have to enter the scene through here to be taken out again by RemoveAll; one added to a
// group directly would stay behind after detach. A null group or node is ignored.
void DrawObjectCommon::AddTo(osg::Group* group, osg::Node* node)
{
    if (!group || !node)
        return;
    group->addChild(node);
    placed_.emplace_back(group, node);
}

// Without an open batch the nodes leave their groups at once. With one they are only queued and
// remain children until the outermost close; the queue holds its own references, so the drawing
// itself may be destroyed in between.
void DrawObjectCommon::RemoveAll()
{
    LeaveBatch& batch = leaveBatch();
    for (auto& [group, node] : placed_) {
        if (batch.depth == 0) {
            group->removeChild(node.get());
            continue;
        }
        // A group seen for the first time also goes into the ordered list, since the map alone
        // would not keep the order.
        auto [it, first] = batch.leaving.try_emplace(group.get());
        if (first)
            batch.groups.push_back(group);
        it->second.push_back(node);
    }
    placed_.clear();
}

// Brings the scene in line with the model's visibility: a hidden object is detached, a visible one
// is placed once, and repeated calls change nothing. Without a workbench there is no scene, and
// attached stays false so that a later call can still place the drawing. It is also still false
// while place runs.
void DrawObjectCommon::AttachWhenVisible(const std::function<void(MekvoraScene&)>& place)
{
    if (!model->cachedVisible) {
        if (attached)
            detach();
        return;
    }
    if (attached)
        return;
    MekvoraScene* scene = Scene();
    if (!scene)
        return;
    place(*scene);
    attached = true;
}

// The highlight goes first, while the nodes are still placed and highlighted is still set. A
// second call finds no highlight and no placements, so both the destructor and an earlier detach
// may come here.
void DrawObjectCommon::LeaveScene(const std::function<void()>& take_back)
{
    if (highlighted) {
        take_back();
        highlighted = false;
    }
    RemoveAll();
    attached = false;
}

// The mask is stored as well as applied, because ShowLabelNode later gives it back to a hidden
// label. Writing it to a label among the nodes makes that label visible again, hence label_shown
// becomes true. An object without a fixable keeps its masks and flag.
bool DrawObjectCommon::ApplyFixationMask(std::initializer_list<osg::Node*> nodes)
{
    std::int32_t mask;
    if (!FixationMask(mask))
        return false;
    node_mask = mask;
    for (osg::Node* node : nodes)
        if (node)
            node->setNodeMask(static_cast<osg::Node::NodeMask>(mask));
    label_shown = true;
    return true;
}

// A shown label gets the stored node_mask and not all bits, so it follows the same fixed or free
// filter as the geometry.
void DrawObjectCommon::ShowLabelNode(osg::Node* label, bool shown)
{
    label_shown = shown;
    if (label)
        label->setNodeMask(shown ? static_cast<osg::Node::NodeMask>(node_mask) : 0u);
}

// Copies the model's colour into color and reports whether the caller has to repaint. Without the
// flag an unchanged colour gives false. With it, the call still gives true while *coloured is
// false, so a drawing whose color happens to equal the model's gets its first paint; the next call
// with the same colour gives false.
bool DrawObjectCommon::TakeModelColour(bool* coloured)
{
    const std::uint32_t c = model->cachedColor;
    if (c == color && (!coloured || *coloured))
        return false;
    if (coloured)
        *coloured = true;
    color = c;
    return true;
}

void LitDrawObject::highlight(std::uint32_t colour)
{
    LightUp(highlighted, attached, [&] { give_highlight(colour); });
}

void LitDrawObject::unhighlight()
{
    PutOut(highlighted, attached, [this] { take_highlight_back(); });
}

// Calls the virtual take_highlight_back, so a class that overrides it must call detach in its own
// destructor, while the override and the members it uses still exist.
void LitDrawObject::detach()
{
    LeaveScene([this] { take_highlight_back(); });
}

void LitDrawObject::update_label() { SetLabelText(label.get(), model->GetName()); }

void LitDrawObject::show_label(bool shown) { ShowLabelNode(label.get(), shown); }

// The step that lights the drawing passes the fixed colour 255, not the colour highlight was last
// called with.
void LitDrawObject::recolour(const std::function<void()>& apply)
{
    Recolour(
        highlighted, attached, apply, [this] { give_highlight(255); }, [this] { take_highlight_back(); });
}

// ---- solids ----

SolidDrawObject::SolidDrawObject(dmsSolid* s)
    : LitDrawObject(s), wire(new osg::Geometry), face_transform(new osg::MatrixTransform),
      wire_transform(new osg::MatrixTransform), wrapper(new PtrWrapper(s))
{
    MakeTextLabel(label, s->GetName(), 5, -5);
    wire->setUserData(wrapper.get());
    // Only the wire is hung in place here. SolidEdgesDrawObject and PrimitiveDrawObject create
    // faces of their own type and add them under face_transform themselves.
    wire_transform->addChild(wire.get());
}

SolidDrawObject::~SolidDrawObject() { detach(); }

dmsSolid* SolidDrawObject::solid() const { return static_cast<dmsSolid*>(model); }

// Moves the solid without touching its vertices. The label is placed in a group of its own,
// outside both transforms, so its point has to be carried through the same frame here or it would
// stay behind when the solid moves.
void SolidDrawObject::update_placement()
{
    const osg::Matrixd m = FrameMatrix(solid()->get_LSK_in_SKP());
    PlaceTransform(face_transform.get(), m);
    PlaceTransform(wire_transform.get(), m);
    // Every solid kind puts its label at a point of its own frame (the frame origin unless it says otherwise).
    SetLabelPosition(label.get(), toVec(solid()->get_LSK_in_SKP().toGlobal(label_point())));
}

// In a fixed store a solid fixed to a body only moves with it, so the frame is renewed and the
// costlier rebuild is skipped; otherwise the geometry is rebuilt and then placed. update passes
// false and leaves objects at level 0 alone, refresh passes true and includes them.
void SolidDrawObject::updateSkeleton(bool always)
{
    if (!BringForUpdate(always))
        return;
    if (StoreFixed() && FixedToBody()) {
        update_placement();
        return;
    }
    rebuild_geometry();
    update_placement();
}

void SolidDrawObject::update() { updateSkeleton(false); }
void SolidDrawObject::refresh() { updateSkeleton(true); }

void SolidDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        // BringForUpdate is not used here because it would refuse an object at level 0; such an
        // object skips only the bringing up to date and is still built and placed.
        if (StoreFixed() && model->UpdateLevel() != 0)
            if (auto* geom = dynamic_cast<BaseGeom*>(model))
                (void)geom->BringUpToDate();
        rebuild_geometry();
        update_placement();
        AddTo(scene.group(MekvoraScene::Model, 10), face_transform.get());
        AddTo(scene.group(MekvoraScene::Model, 11), wire_transform.get());
        AddTo(scene.group(MekvoraScene::Labels, 6), label.get());
    });
}

void SolidDrawObject::take_highlight_back()
{
    TakeWireHighlightBack(wire_transform.get(), highlight_group_, label.get(), ColorRefToVec4(color, 1));
}

void SolidDrawObject::give_highlight(std::uint32_t c)
{
    GiveWireHighlight(Scene(), 12, wire_transform.get(), c, label.get(), highlight_group_);
}

void SolidDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    if (auto* geometry = dynamic_cast<osg::Geometry*>(faces.get()))
        SetOverallColor(geometry, v);
    else if (auto* shape = dynamic_cast<osg::ShapeDrawable*>(faces.get()))
        shape->setColor(v);
    SetOverallColor(wire.get(), v);
    SetLabelColor(label.get(), v);
}

void SolidDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { apply_color(color); });
}

void SolidDrawObject::update_node_mask()
{
    ApplyFixationMask({face_transform.get(), wire_transform.get(), label.get()});
}

SolidEdgesDrawObject::SolidEdgesDrawObject(dmsSolid* s) : SolidDrawObject(s)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setUserData(wrapper.get());
    // rebuild_geometry casts faces back to osg::Geometry without a check, so the type made here
    // and that cast must change together.
    faces = geometry;
    face_transform->addChild(faces.get());
}

void SolidEdgesDrawObject::rebuild_geometry()
{
    FillFacetGeometry(*static_cast<osg::Geometry*>(faces.get()), solid()->get_rgk_body_in_LSK());
    FillBodyEdgeGeometry(*wire, solid()->get_rgk_body_in_LSK());
    // With all bits set, color counts as not taken yet and the model's cachedColor is painted
    // instead. color itself is not changed, so the next TakeModelColour still compares against the
    // old value.
    apply_color(color == 0xFFFFFFFFu ? model->cachedColor : color);
}

PrimitiveDrawObject::PrimitiveDrawObject(dmsSolid* s, Kind k) : SolidDrawObject(s), kind(k)
{
    // The sizes are only starting values; attach runs rebuild_geometry, which puts in the solid's
    // own, before the nodes enter the scene. The static casts there and in label_point rely on
    // kind matching the real type of the solid.
    switch (kind) {
    case Sphere: shape = new osg::Sphere(osg::Vec3(0, 0, 0), 1.0f); break;
    case Cylinder: shape = new osg::Cylinder(osg::Vec3(0, 0, 0), 1.0f, 1.0f); break;
    case Box: shape = new osg::Box(osg::Vec3(0, 0, 0), 0.5f, 0.5f, 0.5f); break;
    }
    osg::ref_ptr<osg::ShapeDrawable> drawable = new osg::ShapeDrawable(shape.get());
    drawable->setUserData(wrapper.get());
    faces = drawable;
    face_transform->addChild(faces.get());
}

void PrimitiveDrawObject::rebuild_geometry()
{
    auto* drawable = static_cast<osg::ShapeDrawable*>(faces.get());
    // Each kind fills the slots it has and leaves the others at 0, so one comparison with
    // built_sizes_ serves all three.
    std::array<double, 3> sizes{};
    switch (kind) {
    case Sphere: sizes = {static_cast<dmsSphere*>(solid())->geom_props.radius, 0, 0}; break;
    case Cylinder: {
        const auto* c = static_cast<dmsCylinder*>(solid());
        sizes = {c->radius, c->height, 0};
        break;
    }
    case Box: {
        const auto* b = static_cast<dmsBox*>(solid());
        sizes = {b->geom_props.x, b->geom_props.y, b->geom_props.z};
        break;
    }
    }
    // The shape and its wire depend on the sizes alone: an update that leaves them as they were (most updates
    // move the frame only) keeps both.
    if (!built_ || sizes != built_sizes_) {
        switch (kind) {
        case Sphere:
            static_cast<osg::Sphere*>(shape.get())->setRadius(static_cast<float>(sizes[0]));
            BuildSphereWire(sizes[0], 16, *wire);
            break;
        case Cylinder: {
            auto* cyl = static_cast<osg::Cylinder*>(shape.get());
            // osg::Cylinder extends equally to both sides of its centre, while the wire runs from
            // z = 0 to the height. Half the height makes them coincide: a height of 2 puts the
            // centre at z = 1 and the ends at 0 and 2.
            cyl->setCenter(osg::Vec3(0, 0, static_cast<float>(sizes[1] / 2)));
            cyl->setRadius(static_cast<float>(sizes[0]));
            cyl->setHeight(static_cast<float>(sizes[1]));
            BuildCylinderWire(sizes[0], sizes[1], 16, *wire);
            break;
        }
        case Box:
            // Both the shape and the wire take half lengths: a box of 4 by 2 by 1 passes 2, 1 and
            // 0.5.
            static_cast<osg::Box*>(shape.get())
                ->setHalfLengths(osg::Vec3(static_cast<float>(sizes[0] / 2), static_cast<float>(sizes[1] / 2),
                                           static_cast<float>(sizes[2] / 2)));
            BuildBoxWire(sizes[0] / 2, sizes[1] / 2, sizes[2] / 2, *wire);
            break;
        }
        // The drawable keeps its own tessellation of the shape, so new sizes show only after
        // build, and the cached bound must be renewed for culling and picking to fit them.
        drawable->build();
        drawable->dirtyBound();
        built_ = true;
        built_sizes_ = sizes;
    }
    drawable->setColor(ColorRefToVec4(color == 0xFFFFFFFFu ? model->cachedColor : color, 1));
    SetOverallColor(wire.get(), ColorRefToVec4(color == 0xFFFFFFFFu ? model->cachedColor : color, 1));
}

// In the solid's own frame, which update_placement then converts: a sphere's label sits on its
// surface at +x, a cylinder's at the centre of its base, a box's at the corner with the smallest
// coordinates.
Vector3 PrimitiveDrawObject::label_point() const
{
    switch (kind) {
    case Sphere: return {static_cast<dmsSphere*>(solid())->geom_props.radius, 0, 0};
    case Cylinder: return {};
    case Box: {
        const auto* b = static_cast<dmsBox*>(solid());
        return {-b->geom_props.x / 2, -b->geom_props.y / 2, -b->geom_props.z / 2};
    }
    }
    return {};
}

// Three circles of n points each, in the xy, yz and xz planes, stored one after the other. The
// loops count on ArcPoints giving n points per circle: for n = 16 they start at vertices 0, 16 and
// 32.
void BuildSphereWire(double r, int n, osg::Geometry& geometry)
{
    const auto p = ArcPoints(r, 0, 2 * M_PI, static_cast<std::size_t>(n));
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const auto& q : p)
        v->push_back({static_cast<float>(q.real()), static_cast<float>(q.imag()), 0});
    for (const auto& q : p)
        v->push_back({0, static_cast<float>(q.real()), static_cast<float>(q.imag())});
    for (const auto& q : p)
        v->push_back({static_cast<float>(q.real()), 0, static_cast<float>(q.imag())});
    // Takes out the sets of an earlier build from the highest index down, so that a removal does
    // not shift those still to go. On a new geometry the check skips all three.
    for (unsigned i : {2u, 1u, 0u})
        if (i < geometry.getNumPrimitiveSets())
            geometry.removePrimitiveSet(i);
    geometry.setVertexArray(v.get());
    for (int k = 0; k < 3; ++k)
        geometry.addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, k * n, n));
}

void BuildCylinderWire(double r, double h, int n, osg::Geometry& geometry)
{
    const auto p = ArcPoints(r, 0, 2 * M_PI, static_cast<std::size_t>(n));
    // One ring for every ten radii of height, between 2 and 100: r = 1 and h = 55 give 5 rings, h
    // = 3 gives 0, raised to 2. The lower limit also keeps m - 1 from being zero below, and 1e-5
    // does the same for the divisor when the radius is zero. Clamping before the cast keeps a huge
    // ratio within int.
    const double rings = std::floor(h / std::max(1e-5, 10 * r));
    const int m = static_cast<int>(std::clamp(rings, 2.0, 100.0));
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (int i = 0; i < m; ++i)
        for (const auto& q : p)
            v->push_back(
                {static_cast<float>(q.real()), static_cast<float>(q.imag()), static_cast<float>(h * i / (m - 1))});
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(GL_LINES);
    // Two indices for each of the n segments of m rings, plus eight for the four lengthwise lines:
    // 72 for n = 16 and m = 2.
    list->reserve(static_cast<std::size_t>(2 * n * m + 8));
    for (int i = 0; i < m; ++i) {
        const unsigned base = static_cast<unsigned>(i * n);
        for (int k = 1; k <= n; ++k) {
            list->push_back(base + static_cast<unsigned>(k - 1));
            // The remainder closes the ring: at k = n the last vertex is joined to the ring's
            // first one.
            list->push_back(base + static_cast<unsigned>(k % n));
        }
    }
    // Four lines from the bottom ring to the same places on the top ring. For n = 16 and m = 2
    // they join 0, 4, 8 and 12 to 16, 20, 24 and 28.
    for (int e : {0, n / 4, 2 * (n / 4), 3 * (n / 4)}) {
        list->push_back(static_cast<unsigned>(e));
        list->push_back(static_cast<unsigned>(n * (m - 1) + e));
    }
    if (geometry.getNumPrimitiveSets() > 0)
        geometry.removePrimitiveSet(0);
    geometry.setVertexArray(v.get());
    geometry.addPrimitiveSet(list.get());
}

void BuildBoxWire(double hx, double hy, double hz, osg::Geometry& geometry)
{
    const float x = static_cast<float>(hx), y = static_cast<float>(hy), z = static_cast<float>(hz);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const osg::Vec3& c : {osg::Vec3(x, y, z), osg::Vec3(x, y, -z), osg::Vec3(x, -y, -z), osg::Vec3(x, -y, z),
                               osg::Vec3(-x, y, z), osg::Vec3(-x, y, -z), osg::Vec3(-x, -y, -z), osg::Vec3(-x, -y, z)})
        v->push_back(c);
    osg::ref_ptr<osg::DrawElementsUInt> list = new osg::DrawElementsUInt(GL_LINES);
    // The first four pairs go round the +x face, the next four round the -x face, and the last
    // four join the two. Vertex i + 4 is vertex i mirrored in x, so the order of the corners above
    // must stay as it is.
    for (unsigned i : {0u, 1u, 1u, 2u, 2u, 3u, 3u, 0u, 4u, 5u, 5u, 6u, 6u, 7u, 7u, 4u, 0u, 4u, 1u, 5u, 2u, 6u, 3u, 7u})
        list->push_back(i);
    if (geometry.getNumPrimitiveSets() > 0)
        geometry.removePrimitiveSet(0);
    geometry.setVertexArray(v.get());
    geometry.addPrimitiveSet(list.get());
}

// ---- bodies ----

BodyDrawObject::BodyDrawObject(dmsBody* b) : body(b) { livingBodyDrawings().insert(this); }

// Once out of the living set, UnhighlightBody no longer follows a pointer to this drawing.
BodyDrawObject::~BodyDrawObject() { livingBodyDrawings().erase(this); }

namespace {
// Calls f on the drawing of each image fixed to a classic body. Any other kind of body yields no
// calls, and fixables that are not images or have no drawing are passed over.
template <class F>
void forFixedGeometry(dmsBody* body, F&& f)
{
    auto* classic = dynamic_cast<dmsBodyClassic*>(body);
    if (!classic)
        return;
    for (IFixable* fixable : classic->Fixables())
        if (auto* image = dynamic_cast<dmsImage*>(fixable))
            if (DrawObjectBase* drawing = image->DrawObject())
                f(drawing);
}
}  // namespace

// The first colour wins: while the body is lit, a call with another colour is ignored until
// unhighlight.
void BodyDrawObject::highlight(std::uint32_t colour)
{
    if (highlighted)
        return;
    forFixedGeometry(body, [colour](DrawObjectBase* d) { d->highlight(colour); });
    highlighted = true;
}

void BodyDrawObject::unhighlight()
{
    if (!highlighted)
        return;
    forFixedGeometry(body, [](DrawObjectBase* d) { d->unhighlight(); });
    highlighted = false;
}

BodyNodeDrawObject::BodyNodeDrawObject(dmsBodyNode* node) : BodyDrawObject(node) {}

namespace {
DrawObjectBase* nodeFrameDrawing(dmsBody* body)
{
    // The cast is unchecked; it holds because the callers are BodyNodeDrawObject's methods, whose
    // constructor takes a dmsBodyNode.
    auto* node = static_cast<dmsBodyNode*>(body);
    return node->NodeCS() ? node->NodeCS()->DrawObject() : nullptr;
}
}  // namespace

void BodyNodeDrawObject::highlight(std::uint32_t colour)
{
    if (highlighted)
        return;
    if (DrawObjectBase* drawing = nodeFrameDrawing(body))
        drawing->highlight(colour);
    highlighted = true;
}

void BodyNodeDrawObject::unhighlight()
{
    if (!highlighted)
        return;
    // Cleared before the early return below, so the flag is right even when the frame's drawing is
    // not touched.
    highlighted = false;
    // While an assembly is deleted the node's frame may be gone already.
    if (dmsObjectStore::IsDeletingAssembly())
        return;
    if (DrawObjectBase* drawing = nodeFrameDrawing(body))
        drawing->unhighlight();
}

void HighlightBody(dmsBody* body, std::uint32_t colour)
{
    if (body)
        if (DrawObjectBase* drawing = body->DrawObject())
            drawing->highlight(colour);
}

void UnhighlightBody(dmsBody* body)
{
    if (!body)
        return;
    // The address is looked up among the living drawings before it is followed, and the lookup
    // compares pointers only. A new kind of body drawing has to enter that set too, or it would
    // stay lit.
    DrawObjectBase* drawing = body->DrawObject();
    if (drawing && livingBodyDrawings().count(drawing))
        drawing->unhighlight();
}

// ---- joints ----

JointDrawObject::JointDrawObject(dmsJoint* joint)
    : LitDrawObject(joint), link(osg::Vec3(), osg::Vec3()), wrapper(new PtrWrapper(joint))
{
    JointDrawing drawing;
    // Kept when the joint cannot be described or its description names no pictogram; in the first
    // case both link ends also stay at the origin.
    std::string path = ":/Workbench/pictograms/joints/unknown_1.png";
    if (DescribeJointDrawing(*joint, drawing)) {
        link.set_first_point(toVec(drawing.linkFrom));
        link.set_second_point(toVec(drawing.linkTo));
        if (!drawing.pictogram.empty())
            path = drawing.pictogram;
    }
    MakePictogram(pictogram, path, 1);
    MakeTextLabel(label, joint->GetName(), 20, 10);
    link.set_user_data(wrapper.get());
    SetStipple(link, 1, 0xF0F0);
    // During construction colour_extras resolves to this class's version, so the extras of a
    // derived joint drawing get no colour from this call.
    joint_colour(color);
}

JointDrawObject::~JointDrawObject()
{
    // Taking back the highlight repaints the link and the label and puts out the lit bodies, and
    // the pictogram's transform leaves its group; only then is the pictogram released.
    detach();
    ReleasePictogram(pictogram);
}

dmsJoint* JointDrawObject::joint() const { return static_cast<dmsJoint*>(model); }

void JointDrawObject::update()
{
    JointDrawing drawing;
    // A joint that cannot be described now keeps its last drawn position and pictogram state.
    if (!DescribeJointDrawing(*joint(), drawing))
        return;
    SetPictogramHighlight(pictogram, drawing.on);
    link.set_first_point(toVec(drawing.linkFrom));
    link.set_second_point(toVec(drawing.linkTo));
    // The mean of the linked attachments (both blocks of the two-body joints).
    SetPictogramPosition(pictogram, toVec((drawing.linkFrom + drawing.linkTo) * 0.5));
    SetLabelPosition(label.get(), toVec(drawing.labelAt));
    place_extras();
}

void JointDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        update();
        for (osg::Node* node : extra_nodes())
            AddTo(scene.group(MekvoraScene::Model, 16), node);
        AddTo(scene.group(MekvoraScene::Model, 16), link.root.get());
        AddTo(scene.group(MekvoraScene::Pictograms, 0), pictogram.transform.get());
        AddTo(scene.group(MekvoraScene::Labels, 10), label.get());
    });
}

osg::Vec4 JointDrawObject::JointColour(std::uint32_t c)
{
    // A joint the model gives no colour (all bits set) is drawn black, not white on the white background.
    return c == 0xFFFFFFFFu ? osg::Vec4(0, 0, 0, 1) : ColorRefToVec4(c, 1);
}

void JointDrawObject::joint_colour(std::uint32_t c)
{
    const osg::Vec4 v = JointColour(c);
    colour_extras(v);
    link.set_color(v);
    SetLabelColor(label.get(), v);
}

void JointDrawObject::give_highlight(std::uint32_t c)
{
    joint_colour(c);
    size_extras(true);
    link.set_highlight(true);
    SetLabelFont(label.get(), 1);
    // The lit bodies are remembered so that take_highlight_back puts out these very ones, even if
    // the joint's attachments have changed since.
    lit_.clear();
    const auto [first, second] = lit_bodies();
    if (first || second) {
        HighlightBody(first, c);
        // The second body is lit in green to tell the two ends apart. With a single attached body
        // both pointers are the same, and its drawing, already lit, ignores this call and keeps
        // the first colour.
        HighlightBody(second, kGreen);
        lit_ = {first, second};
    }
}

// The first and the last attached body: of A, B and C only A and C are lit, and of a single A both
// entries are A.
std::pair<dmsBody*, dmsBody*> JointDrawObject::lit_bodies() const
{
    std::vector<dmsBody*> bodies;
    joint()->AttachedBodies(bodies);
    if (bodies.empty())
        return {nullptr, nullptr};
    return {bodies.front(), bodies.back()};
}

void JointDrawObject::take_highlight_back()
{
    joint_colour(color);
    size_extras(false);
    link.set_highlight(false);
    SetLabelFont(label.get(), 0);
    for (dmsBody* body : lit_)
        UnhighlightBody(body);
    lit_.clear();
}

void JointDrawObject::update_color()
{
    if (TakeModelColour())
        recolour([this] { joint_colour(color); });
}

// ---- makers ----

namespace {

// Makes a factory that checks the object's type when it is called and gives null for one that is
// not a Model. The extra arguments are copied into the factory and passed on after the model.
template <class Made, class Model, class... Args>
DrawObjectMaker makerOf(Args... args)
{
    return [args...](dmsImage& object) -> DrawObjectPtr {
        auto* model = dynamic_cast<Model*>(&object);
        if (!model)
            return nullptr;
        return DrawObjectPtr(new Made(model, args...));
    };
}

}  // namespace

void InstallDrawObjectMakers()
{
    // Hands out the opening and closing of the leave batch; between the two calls RemoveAll queues
    // nodes instead of removing them.
    SetSceneLeaveHooks({&openLeaveBatch, &closeLeaveBatch});
    SetDrawObjectMaker(DrawObjectKind::Box, makerOf<PrimitiveDrawObject, dmsBox>(PrimitiveDrawObject::Box));
    SetDrawObjectMaker(DrawObjectKind::Cylinder,
                       makerOf<PrimitiveDrawObject, dmsCylinder>(PrimitiveDrawObject::Cylinder));
    SetDrawObjectMaker(DrawObjectKind::Sphere, makerOf<PrimitiveDrawObject, dmsSphere>(PrimitiveDrawObject::Sphere));
    SetDrawObjectMaker(DrawObjectKind::SolidEdges, makerOf<SolidEdgesDrawObject, dmsSolid>());
    InstallConstructionDrawObjectMakers();
    InstallSolidKindDrawObjectMakers();
}

// May be run again on the same store: the factories are set anew, but an object that already has a
// drawing keeps it. Without a current store it does nothing.
void DrawStoreObjects()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    for (dmsPassport* object : store->objectList.ToVector()) {
        // An object that the media or flexible body drawing accepts is finished here and gets none
        // of the factories below.
        if (DrawMediaObject(object) || DrawFlexBodyObject(object))
            continue;
        if (auto* joint = StoreCast<dmsJointConstraint>(object)) {
            joint->SetDrawFactory([joint](dmsPassport&) { return MakeJointDrawObject(*joint); });
            if (!joint->DrawObject())
                joint->RebuildDrawing(*joint);
        } else if (auto* contact = StoreCast<dmsContactForce>(object)) {
            contact->SetDrawFactory([contact](dmsPassport&) { return DrawObjectPtr(new ContactDrawObject(contact)); });
            if (!contact->DrawObject())
                contact->RebuildDrawing(*contact);
        } else if (auto* force = StoreCast<dmsForceElement>(object)) {
            // A force without a pictogram gets neither a factory nor a drawing.
            if (ForcePictogram(*force).empty())
                continue;
            force->SetDrawFactory([force](dmsPassport&) { return MakeForceDrawObject(*force); });
            if (!force->DrawObject())
                force->RebuildDrawing(*force);
        } else if (auto* distance = StoreCast<dmsDistance>(object)) {
            distance->SetDrawFactory(
                [distance](dmsPassport&) { return DrawObjectPtr(new DistanceDrawObject(distance)); });
            if (!distance->DrawObject())
                distance->RebuildDrawing(*distance);
        } else if (auto* node = StoreCast<dmsBodyNode>(object)) {
            // Has to be tested before dmsBody, since a node is a body too and could otherwise get
            // the plain BodyDrawObject, which lights fixed geometry instead of the node's frame.
            node->SetDrawFactory([node](dmsPassport&) { return DrawObjectPtr(new BodyNodeDrawObject(node)); });
            if (!node->DrawObject())
                node->RebuildDrawing(*node);
        } else if (auto* body = StoreCast<dmsBody>(object)) {
            body->SetDrawFactory([body](dmsPassport&) { return DrawObjectPtr(new BodyDrawObject(body)); });
            if (!body->DrawObject())
                body->RebuildDrawing(*body);
        }
    }
    DrawStoreAssemblies();
    DrawStoreMCTObjects();
}

}  // namespace Mekvora::Graphics
