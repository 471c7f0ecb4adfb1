/*
 * Turns model points, nodes, vectors, planes, lines and mass records into scene graph nodes and
 * keeps them in step with the model. The makers installed at the end pick a drawing for a model
 * object; its constructor builds the nodes and registers the top ones with add_top(), and attach()
 * later hangs those into the scene's groups. Model changes run through update() or refresh(),
 * which bring the model up to date first and then call the drawing's own update_placement().
 * Colour and highlight follow the same pattern: the common class decides when, the hooks
 * apply_color(), give_highlight() and take_highlight_back() decide how. NodeSystemCSDrawObject
 * stands outside that common class and hands its highlight on to the drawings of its axis vectors.
 */
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/StoreCast.h"

#include <osg/LineStipple>
#include <osg/Quat>

#include <cmath>

#include "geometry/cad/CADStructureDrawObject.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "geometry/lines/Line.h"
#include "geometry/mass/BaseMIP.h"
#include "geometry/lines/LineFunctions.h"
#include "geometry/lines/LineTable.h"
#include "graphics/DrawingCommon.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneResources.h"
#include "graphics/ScreenGlyphs.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

// Shared state sets of the scene resources.
constexpr std::size_t kPointState = 0;
constexpr std::size_t kPictogramState = 1;
constexpr std::size_t kHighlightedPointState = 2;
constexpr std::size_t kHighlightedPictogramState = 3;
constexpr std::size_t kHighlightedLineState = 9;
constexpr std::size_t kTranslucentPlaneState = 17;
// Only the top bit is set, and OSG enters a node only when its mask and the visitor's traversal
// mask share a bit, so a visitor without that bit passes such a node by.
constexpr osg::Node::NodeMask kPickOnly = 0x80000000u;

// Gives null when there is no current workbench, and setStateSet(null) then simply leaves the node
// without a state. The set belongs to the resources and is shared between drawings, so a change
// made to it through one node shows on all the others that use it. The slot is not range-checked
// here.
osg::StateSet* SharedState(std::size_t slot)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    return workbench ? workbench->resources().state_slots[slot].get() : nullptr;
}

osg::ref_ptr<osg::Image> Pictogram(const std::string& path)
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    return workbench ? LoadPictogram(workbench->resources(), path) : nullptr;
}

// Narrows to float, which holds about seven significant digits; model coordinates stay in double
// until this point.
osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// One vertex at the origin with a normal bound overall, drawn as a point.
osg::ref_ptr<osg::Geometry> MakeDot(const osg::Vec3& normal)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({0, 0, 0});
    g->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    n->push_back(normal);
    g->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 1));
    return g;
}

// One normal bound overall serves any number of vertices, so this can be called before the vertex
// array exists, as the plane constructor does.
void SetFillNormal(osg::Geometry* g)
{
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    n->push_back({0, 0, -1});
    g->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
}

// A point that is not a BaseFixablePoint has no marker style and counts as style 0, which ends up
// as a plain dot.
int MarkerStyleOf(BasePoint& point)
{
    auto* fixable = dynamic_cast<BaseFixablePoint*>(&point);
    return fixable ? fixable->markerStyle : 0;
}

}  // namespace

// Styles 1 to 4 select a stipple pattern, for example style 2 takes patterns[1], 0xF0F0, four
// pixels on and four off. Any other style drops the node's whole state set, not just the stipple.
// The pattern is written into the state set the node already has, so do not call this on a node
// that holds one of the shared sets.
void ApplyLineStyle(int style, osg::Node* node)
{
    if (!node)
        return;
    static const unsigned short patterns[] = {0xFFF0, 0xF0F0, 0xFF18, 0xFCCC};
    if (style < 1 || style > 4) {
        node->setStateSet(nullptr);
        return;
    }
    node->getOrCreateStateSet()->setAttributeAndModes(new osg::LineStipple(1, patterns[style - 1]),
                                                      osg::StateAttribute::ON);
}

// ---- common rules ----

ConstructionDrawObject::ConstructionDrawObject(dmsImage* m) : DrawObjectCommon(m), wrapper(new PtrWrapper(m)) {}

// The list order is the order in which attach() adds the nodes. With masked false,
// update_node_mask() does not write the mask to this entry directly; the callers here pass it for
// labels, which are handed to ApplyFixationMask() instead.
void ConstructionDrawObject::add_top(osg::Node* node, MekvoraScene::Layer layer, unsigned group, bool masked)
{
    tops_.push_back({node, layer, group, masked});
}

void ConstructionDrawObject::update()
{
    if (BringForUpdate(false))
        update_placement();
}

// Unlike update(), places the nodes whatever BringForUpdate() reports.
void ConstructionDrawObject::refresh()
{
    (void)BringForUpdate(true);
    update_placement();
}

// Placement reads positions from the model, so the model has to be brought up to date before
// update_placement(), and the nodes are placed before they enter the scene so that they do not
// appear at an old position.
void ConstructionDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        if (StoreFixed() && model->UpdateLevel() != 0)
            (void)BringForUpdate(true);
        update_placement();
        for (const Placed& p : tops_)
            AddTo(top_group(scene, p), p.node.get());
    });
}

// The hook that chooses the parent of a top node. NodeDrawObject replaces it to put its nodes
// under groups inside the layer group.
osg::Group* ConstructionDrawObject::top_group(MekvoraScene& scene, const Placed& placed) const
{
    return scene.group(placed.layer, placed.group);
}

void ConstructionDrawObject::detach()
{
    // Colours, states and fonts go back to normal on leaving, so a drawing attached again later
    // starts unlit. Both calls therefore have to be harmless on a drawing that was not
    // highlighted.
    LeaveScene([this] {
        take_highlight_back();
        label_highlight(false, color);
    });
}

// Font 1 marks the highlighted label and font 0 the normal one. Only the name label is handled
// here; drawings with further labels, such as the axis letters of a node, switch those in their
// own highlight hooks.
void ConstructionDrawObject::label_highlight(bool on, std::uint32_t c)
{
    if (!label)
        return;
    SetLabelColor(label.get(), ColorRefToVec4(c, 1));
    SetLabelFont(label.get(), on ? 1 : 0);
}

// The label comes second because give_highlight() may already have recoloured it through
// apply_color(); this step adds the font, and the colour for drawings whose hook leaves the label
// alone.
void ConstructionDrawObject::highlight(std::uint32_t c)
{
    LightUp(highlighted, attached, [&] {
        give_highlight(c);
        label_highlight(true, c);
    });
}

void ConstructionDrawObject::unhighlight()
{
    PutOut(highlighted, attached, [this] {
        take_highlight_back();
        label_highlight(false, color);
    });
}

void ConstructionDrawObject::update_color()
{
    // The first call colours the drawing whatever the colour (its geometry starts without one).
    if (!TakeModelColour(&coloured_))
        return;
    // The highlight is taken off before the new colour goes on, so that take_highlight_back()
    // undoes exactly what give_highlight() did. The drawing is then lit again with the value 255,
    // whatever colour highlight() was called with.
    if (highlighted && attached) {
        take_highlight_back();
        apply_color(color);
        give_highlight(255);
        label_highlight(true, 255);
    } else {
        apply_color(color);
    }
}

// Nodes below the top ones keep their own masks; the anchor of a marker, for instance, stays
// pick-only under its masked transform.
void ConstructionDrawObject::update_node_mask()
{
    if (!ApplyFixationMask({label.get()}))
        return;
    for (const Placed& p : tops_)
        if (p.masked)
            p.node->setNodeMask(static_cast<osg::Node::NodeMask>(node_mask));
}

void ConstructionDrawObject::update_label()
{
    if (label)
        SetLabelText(label.get(), model->GetName());
}

void ConstructionDrawObject::show_label(bool shown) { ShowLabelNode(label.get(), shown); }

// ---- points ----

PointDrawObject::PointDrawObject(BasePoint* p) : ConstructionDrawObject(p), dot(MakeDot({0, 0, -1}))
{
    MakeTextLabel(label, p->GetName(), 5, 5);
    // The geometry carries the wrapper made from the model pointer as user data, which ties the
    // drawn node to its model object.
    dot->setUserData(wrapper.get());
    draw_style = 0;
    add_top(dot.get(), MekvoraScene::Model, 0);
    add_top(label.get(), MekvoraScene::Labels, 0, false);
}

BasePoint* PointDrawObject::point() const { return static_cast<BasePoint*>(model); }

// The dot has no transform: its single vertex is moved to the global position, and the label,
// which hangs in another layer, is placed at the same point separately.
void PointDrawObject::update_placement()
{
    const osg::Vec3 p = toVec(point()->PositionRef());
    PlaceVertex(*dot, 0, p);
    SetLabelPosition(label.get(), p);
}

void PointDrawObject::apply_color(std::uint32_t c)
{
    SetOverallColor(dot.get(), ColorRefToVec4(c, 1));
    SetLabelColor(label.get(), ColorRefToVec4(c, 1));
}

// The highlight is a colour plus a shared state on the dot itself; taking it back clears the
// state, and the dot inherits from its parent group again.
void PointDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    dot->setStateSet(SharedState(kHighlightedPointState));
}

void PointDrawObject::take_highlight_back()
{
    apply_color(color);
    dot->setStateSet(nullptr);
}

MarkerDrawObject::MarkerDrawObject(BasePoint* p, const std::string& pictogram) : MarkerDrawObject(p, pictogram, 0, 0) {}

MarkerDrawObject::MarkerDrawObject(dmsImage* m, const std::string& pictogram, unsigned model_group,
                                   unsigned label_group)
    : ConstructionDrawObject(m), anchor(MakeDot({0, -1, 0})), transform(new osg::MatrixTransform)
{
    MakePictogramQuad(quad, Pictogram(pictogram), 0);
    MakeTextLabel(label, m->GetName(), 5, 7);
    anchor->setUserData(wrapper.get());
    // The quad is what normal traversals draw; the anchor is a real point at the marker's position
    // that only visitors with the top mask bit reach.
    anchor->setNodeMask(kPickOnly);
    // Set on the transform so that it covers both children, and so that the highlight can swap one
    // state for both.
    transform->setStateSet(SharedState(kPictogramState));
    transform->addChild(anchor.get());
    transform->addChild(quad.get());
    add_top(transform.get(), MekvoraScene::Model, model_group);
    add_top(label.get(), MekvoraScene::Labels, label_group, false);
}

// Falls back to the origin for a model that is not a BasePoint. Subclasses with another kind of
// model supply their own position, as MipDrawObject does.
Vector3 MarkerDrawObject::anchor_point() const
{
    auto* point = dynamic_cast<BasePoint*>(model);
    return point ? point->PositionRef() : Vector3{};
}

// A pure translation: markers have no orientation. The label is not a child of the transform and
// needs its own position.
void MarkerDrawObject::update_placement()
{
    const osg::Vec3 p = toVec(anchor_point());
    PlaceTransform(transform.get(), osg::Matrix::translate(p));
    SetLabelPosition(label.get(), p);
}

void MarkerDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    SetOverallColor(anchor.get(), v);
    SetOverallColor(quad.get(), v);
    SetLabelColor(label.get(), v);
}

void MarkerDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    transform->setStateSet(SharedState(kHighlightedPictogramState));
}

void MarkerDrawObject::take_highlight_back()
{
    apply_color(color);
    transform->setStateSet(SharedState(kPictogramState));
}

// The base constructor does not ask for a position, so the anchor_point() override below is
// already in force when the first placement calls it.
MipDrawObject::MipDrawObject(dmsImage* mip) : MarkerDrawObject(mip, kMipPictogram, 13, 7) {}

// A model that is not a BaseMIP is placed at the origin.
Vector3 MipDrawObject::anchor_point() const
{
    auto* mip = dynamic_cast<BaseMIP*>(model);
    if (!mip)
        return {};
    // The record in the global frame: only its centre of mass is drawn.
    const MassInertia global = mip->MassInertiaIn(CoordinateFrame{});
    return {global.cx, global.cy, global.cz};
}

// Style 1 gives the cross, style 2 the thick dot, anything else a plain dot. The drawing records
// what was drawn, not what was asked for: a marker style of 7 yields a PointDrawObject whose
// draw_style is 0.
DrawObjectPtr CreatePointDrawObject(BasePoint& point)
{
    const int style = MarkerStyleOf(point);
    DrawObjectPtr made;
    if (style == 1 || style == 2) {
        auto* marker = new MarkerDrawObject(&point, style == 1 ? kCrossPictogram : kThickDotPictogram);
        marker->draw_style = style;
        made.reset(marker);
    } else {
        made.reset(new PointDrawObject(&point));
    }
    return made;
}

// ---- nodes ----

NodeDrawObject::NodeDrawObject(dmsNode* n, double pixel_size)
    : ConstructionDrawObject(n), axes(0.05), axes_transform(new Nodes::ScreenScaleTransform(pixel_size, 1)),
      labels_transform(new Nodes::ScreenScaleTransform(pixel_size, 1))
{
    MakeTextLabel(label, n->GetName(), 5, 17);
    MakeTextLabel(x_label, "X", 0, 0);
    MakeTextLabel(y_label, "Y", 0, 0);
    MakeTextLabel(z_label, "Z", 0, 0);
    axes.set_user_data(wrapper.get());
    axes_transform->addChild(axes.root.get());
    // The letters sit one unit out along each axis in the frame of labels_transform, so they turn
    // with the node. The name label gets no position here.
    SetLabelPosition(x_label.get(), {1, 0, 0});
    SetLabelPosition(y_label.get(), {0, 1, 0});
    SetLabelPosition(z_label.get(), {0, 0, 1});
    for (osgText::Text* t : {label.get(), x_label.get(), y_label.get(), z_label.get()})
        labels_transform->addChild(t);
    add_top(axes_transform.get(), MekvoraScene::Model, 2);
    add_top(labels_transform.get(), MekvoraScene::Labels, 2);
}

dmsNode* NodeDrawObject::node() const { return static_cast<dmsNode*>(model); }

// Axes and letters live in different layers under separate transforms, so both must get the same
// matrix or the letters would leave the ends of their axes.
void NodeDrawObject::update_placement()
{
    const osg::Matrixd m = FrameMatrix(node()->get_LSK_in_SKP());
    PlaceTransform(axes_transform.get(), m);
    PlaceTransform(labels_transform.get(), m);
}

// The axes and the labels go into the groups that ScreenGlyphsIn() and ScreenLabelsIn() supply for
// the layer group, not into the layer group itself. Any other top node would fall back to the
// plain group.
osg::Group* NodeDrawObject::top_group(MekvoraScene& scene, const Placed& placed) const
{
    osg::Group* content = scene.group(placed.layer, placed.group);
    if (placed.node == axes_transform)
        return ScreenGlyphsIn(content);
    return placed.node == labels_transform ? ScreenLabelsIn(content) : content;
}

void NodeDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    axes.set_color(v);
    for (osgText::Text* t : {label.get(), x_label.get(), y_label.get(), z_label.get()})
        SetLabelColor(t, v);
}

// Only the axis letters change font here; the common class does the same for the name label right
// after this hook.
void NodeDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    for (osgText::Text* t : {x_label.get(), y_label.get(), z_label.get()})
        SetLabelFont(t, 1);
}

void NodeDrawObject::take_highlight_back()
{
    apply_color(color);
    for (osgText::Text* t : {x_label.get(), y_label.get(), z_label.get()})
        SetLabelFont(t, 0);
}

NodeSystemCSDrawObject::NodeSystemCSDrawObject(dmsNodeSystemCS* n)
    : DrawObjectCommon(n), axes(0.05), transform(new Nodes::ScreenScaleTransform(70, 1)), wrapper(new PtrWrapper(n))
{
    axes.set_user_data(wrapper.get());
    transform->addChild(axes.root.get());
    // The glyph is kept out of normal traversals; what the user sees highlighted are the axis
    // vectors, which have drawings of their own.
    transform->setNodeMask(kPickOnly);
}

// The call names the class because virtual dispatch in a destructor reaches no further than the
// class being destroyed. It can run while the model is being deleted, which unhighlight() allows
// for.
NodeSystemCSDrawObject::~NodeSystemCSDrawObject() { NodeSystemCSDrawObject::detach(); }

void NodeSystemCSDrawObject::place()
{
    PlaceTransform(transform.get(), FrameMatrix(static_cast<dmsNode*>(model)->get_LSK_in_SKP()));
}

void NodeSystemCSDrawObject::update()
{
    if (BringForUpdate(false))
        place();
}

void NodeSystemCSDrawObject::refresh()
{
    (void)BringForUpdate(true);
    place();
}

void NodeSystemCSDrawObject::attach()
{
    AttachWhenVisible([this](MekvoraScene& scene) {
        place();
        AddTo(scene.group(MekvoraScene::Model, 2), transform.get());
    });
}

// Axes without a vector, and vectors without a drawing, are skipped. The others get an ordinary
// highlight call and so follow their own rules for when it takes effect.
void NodeSystemCSDrawObject::pass_highlight(bool on, std::uint32_t c)
{
    auto* node = static_cast<dmsNodeSystemCS*>(model);
    for (int axis = 0; axis < 3; ++axis)
        if (dmsVectorSystemCS* v = node->AxisVector(axis))
            if (DrawObjectBase* drawing = v->DrawObject()) {
                if (on)
                    drawing->highlight(c);
                else
                    drawing->unhighlight();
            }
}

void NodeSystemCSDrawObject::detach()
{
    // unhighlight() returns at once when attached is false, so it takes effect only if it runs
    // while the flag is still set.
    LeaveScene([this] { unhighlight(); });
}

// A second call while lit is ignored, even with another colour; unhighlight() has to come in
// between.
void NodeSystemCSDrawObject::highlight(std::uint32_t c)
{
    if (highlighted || !attached)
        return;
    pass_highlight(true, c);
    highlighted = true;
}

void NodeSystemCSDrawObject::unhighlight()
{
    if (!highlighted || !attached)
        return;
    // While the store deletes the model the axis vectors may be gone already.
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!dmsObjectStore::IsDeletingAssembly() && !(store && store->clearing))
        pass_highlight(false, 0);
    // Cleared even when the axis vectors were left alone, so this drawing does not count as lit
    // after the deletion.
    highlighted = false;
}

void NodeSystemCSDrawObject::update_color()
{
    // pass_highlight() is called directly, off and then on, so the vectors are relit while this
    // drawing's own highlighted flag stays set throughout.
    if (TakeModelColour() && highlighted && attached) {
        pass_highlight(false, 0);
        pass_highlight(true, 255);
    }
}

// The mask is only remembered, not given to the transform, which would otherwise lose its
// pick-only mask.
void NodeSystemCSDrawObject::update_node_mask()
{
    std::int32_t mask;
    if (FixationMask(mask))
        node_mask = mask;
}

// ---- vectors ----

VectorDrawObject::VectorDrawObject(dmsVector* v, bool emphasised)
    : ConstructionDrawObject(v), arrow(emphasised ? 0.065 : 0.05),
      arrow_transform(new Nodes::ScreenScaleTransform(70, 1)), label_transform(new Nodes::ScreenScaleTransform(70, 1))
{
    MakeTextLabel(label, v->GetName(), 0, 0);
    arrow.set_user_data(wrapper.get());
    if (emphasised)
        arrow.set_shaft_width(3);
    arrow_transform->addChild(arrow.root.get());
    // The arrow is modelled along the x axis, so its label sits one unit along x and follows the
    // arrow through the same rotation.
    SetLabelPosition(label.get(), {1, 0, 0});
    label_transform->addChild(label.get());
    add_top(arrow_transform.get(), MekvoraScene::Model, 1);
    add_top(label_transform.get(), MekvoraScene::Labels, 1);
}

dmsVector* VectorDrawObject::vector() const { return static_cast<dmsVector*>(model); }

// Only the direction counts, not the length: (0, 0, 5) and (0, 0, 1) both turn the x axis onto z
// by the same rotation.
void VectorDrawObject::update_placement()
{
    const Vector3& d = vector()->direction;
    osg::Quat q;
    // A zero vector keeps the x direction.
    if (d.x != 0 || d.y != 0 || d.z != 0)
        q.makeRotate(osg::Vec3d(1, 0, 0), osg::Vec3d(d.x, d.y, d.z));
    const Vector3& s = vector()->startPoint;
    // OSG multiplies row vectors from the left, so the rotation applies first and the translation
    // second; the other order would swing the start point around the origin.
    const osg::Matrixd m = osg::Matrixd::rotate(q) * osg::Matrixd::translate(s.x, s.y, s.z);
    PlaceTransform(arrow_transform.get(), m);
    PlaceTransform(label_transform.get(), m);
}

void VectorDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    arrow.set_color(v);
    SetLabelColor(label.get(), v);
}

// ---- planes ----

PlaneDrawObject::PlaneDrawObject(dmsPlane* p, Kind k, bool t, const std::string& pictogram)
    : ConstructionDrawObject(p), kind(k), tiles(t), fill(new osg::Geometry), first_transform(new osg::MatrixTransform),
      second_transform(new osg::MatrixTransform)
{
    // At least two grid lines each way, so that the divisions by nx - 1 and ny - 1 below cannot be
    // by zero.
    const int nx = std::max(2, p->gridCountX), ny = std::max(2, p->gridCountY);
    const double sx = p->sizeX, sy = p->sizeY;
    // Spreads the lines evenly about the centre, both edges included: with sx = 10 and nx = 5 the
    // values are -5, -2.5, 0, 2.5 and 5.
    auto gx = [&](int i) { return static_cast<float>(-sx / 2 + i * sx / (nx - 1)); };
    auto gy = [&](int j) { return static_cast<float>(-sy / 2 + j * sy / (ny - 1)); };
    const float hx = static_cast<float>(sx / 2), hy = static_cast<float>(sy / 2);
    SetFillNormal(fill.get());
    fill->setUserData(wrapper.get());
    first_transform->addChild(fill.get());
    switch (kind) {
    case LinesAndTiles: {
        // Only border points are stored, in four runs: bottom edge, top edge, then the inner
        // points of the left and right edges. With nx = 4 and ny = 3 these are 0 to 3, 4 to 7, 8
        // and 9. The index sums below depend on this order.
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (int i = 0; i < nx; ++i)
            v->push_back({gx(i), -hy, 0});
        for (int i = 0; i < nx; ++i)
            v->push_back({gx(i), hy, 0});
        for (int j = 1; j <= ny - 2; ++j)
            v->push_back({-hx, gy(j), 0});
        for (int j = 1; j <= ny - 2; ++j)
            v->push_back({hx, gy(j), 0});
        fill->setVertexArray(v.get());
        const auto un = static_cast<unsigned>(nx);
        osg::ref_ptr<osg::DrawElementsUInt> quad = new osg::DrawElementsUInt(GL_QUADS);
        // The four corners in order around the border, 0, 4, 7, 3 for nx = 4; another order would
        // cross the quad over itself.
        for (unsigned i : {0u, un, 2 * un - 1, un - 1})
            quad->push_back(i);
        fill->addPrimitiveSet(quad.get());
        if (!tiles) {
            osg::ref_ptr<osg::DrawElementsUInt> loop = new osg::DrawElementsUInt(GL_LINE_LOOP);
            for (unsigned i : {0u, un, 2 * un - 1, un - 1})
                loop->push_back(i);
            fill->addPrimitiveSet(loop.get());
        }
        second = new osg::Geometry;
        second->setVertexArray(v.get());
        osg::ref_ptr<osg::DrawElementsUInt> lines = new osg::DrawElementsUInt(GL_LINES);
        for (unsigned i = 0; i < un; ++i) {
            lines->push_back(i);
            lines->push_back(un + i);
        }
        // The bottom and top edges, 0 to 3 and 4 to 7 for nx = 4. The left and right edges are
        // already there as the first and last of the lines above.
        for (unsigned i : {0u, un - 1, un, 2 * un - 1})
            lines->push_back(i);
        // Zero when ny is 2, and then no inner line is added. With nx = 4 and ny = 4 it is 2, and
        // the lines join 8 to 10 and 9 to 11.
        const auto inner = static_cast<unsigned>(ny - 2);
        for (unsigned k = 0; k < inner; ++k) {
            lines->push_back(2 * un + k);
            lines->push_back(2 * un + k + inner);
        }
        second->addPrimitiveSet(lines.get());
        ApplyLineStyle(p->lineStyle, second.get());
        if (tiles) {
            // The shallow copy shares the vertices, the line indices and the line style, which is
            // why the style is applied first. It is taken before second has a colour, so its own
            // colour array stays apart and apply_color() does not recolour it.
            frame_copy = new osg::Geometry(*second, osg::CopyOp::SHALLOW_COPY);
            SetOverallColor(frame_copy.get(), ColorRefToVec4(0, 1));
            first_transform->addChild(frame_copy.get());
        }
        break;
    }
    case Points: {
        // The grid is stored column by column, so point (i, j) has index i * ny + j. With nx = 3
        // and ny = 4 the corners used below are 0, 3, 11 and 8.
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                v->push_back({gx(i), gy(j), 0});
        fill->setVertexArray(v.get());
        const auto un = static_cast<unsigned>(nx), vn = static_cast<unsigned>(ny);
        for (GLenum mode : {GLenum(GL_QUADS), GLenum(GL_LINE_LOOP)}) {
            osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(mode);
            for (unsigned i : {0u, vn - 1, un * vn - 1, un * vn - vn})
                e->push_back(i);
            fill->addPrimitiveSet(e.get());
        }
        second = new osg::Geometry;
        second->setVertexArray(v.get());
        second->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(v->size())));
        second->setStateSet(SharedState(kPointState));
        break;
    }
    case Markers:
    case System: {
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (const osg::Vec3& c :
             {osg::Vec3(-hx, -hy, 0), osg::Vec3(-hx, hy, 0), osg::Vec3(hx, hy, 0), osg::Vec3(hx, -hy, 0)})
            v->push_back(c);
        fill->setVertexArray(v.get());
        fill->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
        if (kind == Markers) {
            fill->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
            // One quad serves the whole grid: it is the child of nx * ny small transforms, so
            // colouring second once recolours all the markers.
            MakePictogramQuad(second, Pictogram(pictogram), 0);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j) {
                    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform;
                    at->setMatrix(osg::Matrix::translate(gx(i), gy(j), 0));
                    at->addChild(second.get());
                    second_transform->addChild(at.get());
                }
            second_transform->setStateSet(SharedState(kPictogramState));
        } else {
            second = new osg::Geometry;
            second->setVertexArray(v.get());
            second->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
            // The border of a system plane ends up with two parents, here under the translucent
            // state and, further down, under second_transform, the node that a highlight works
            // with.
            first_transform->addChild(second.get());
            first_transform->setStateSet(SharedState(kTranslucentPlaneState));
        }
        break;
    }
    }
    second->setUserData(wrapper.get());
    // The markers already hang below second_transform through their own grid transforms; adding
    // second again would draw an extra one at the centre.
    if (kind != Markers)
        second_transform->addChild(second.get());
    MakeTextLabel(label, p->GetName(), 0, -12);
    add_top(first_transform.get(), MekvoraScene::Model, 4);
    add_top(second_transform.get(), MekvoraScene::Model, 5);
    add_top(label.get(), MekvoraScene::Labels, 4, false);
}

dmsPlane* PlaneDrawObject::plane() const { return static_cast<dmsPlane*>(model); }

void PlaneDrawObject::update_placement()
{
    const CoordinateFrame& f = plane()->frame;
    const osg::Matrixd m = FrameMatrix(f);
    PlaceTransform(first_transform.get(), m);
    PlaceTransform(second_transform.get(), m);
    // The label is not under the transforms, so the corner is taken to the global frame by hand: a
    // plane of 10 by 6 has its label at local (-5, -3, 0).
    SetLabelPosition(label.get(), toVec(f.toGlobal(Vector3{-plane()->sizeX / 2, -plane()->sizeY / 2, 0})));
}

void PlaneDrawObject::apply_color(std::uint32_t c)
{
    // A system plane stays see-through, with a faint fill and a stronger border; the other kinds
    // are opaque.
    if (kind == System) {
        SetOverallColor(fill.get(), ColorRefToVec4(c, 0.05f));
        SetOverallColor(second.get(), ColorRefToVec4(c, 0.3f));
    } else {
        SetOverallColor(fill.get(), ColorRefToVec4(c, 1));
        SetOverallColor(second.get(), ColorRefToVec4(c, 1));
    }
    SetLabelColor(label.get(), ColorRefToVec4(c, 1));
}

void PlaneDrawObject::give_highlight(std::uint32_t c)
{
    if (MekvoraScene* scene = Scene()) {
        scene->highlight_plane(second_transform.get(), ColorRefToVec4(c, 1));
        // Remembered so that take_highlight_back() can remove second_transform from this group
        // without asking for the scene again.
        highlight_group_ = scene->group(MekvoraScene::Model, 6);
    }
    if (kind == Markers)
        SetOverallColor(second.get(), ColorRefToVec4(c, 1));
}

void PlaneDrawObject::take_highlight_back()
{
    // Null when no highlight was given, so the call from detach() is harmless on an unlit plane.
    // The node leaves only the highlight group; its place in its normal group stays.
    if (highlight_group_)
        highlight_group_->removeChild(second_transform.get());
    highlight_group_ = nullptr;
    if (osg::StateSet* s = second_transform->getStateSet())
        s->removeUniform("wireframe_color");
    if (kind == Markers)
        SetOverallColor(second.get(), ColorRefToVec4(color, 1));
}

// The order of the tests decides: a system plane ignores its styles, and a surface style wins over
// a point style. With surfaceStyle 2 and pointStyle 1 the plane is drawn with tiles, not with
// crosses. Points are what remains.
DrawObjectPtr CreatePlaneDrawObject(dmsPlane& plane)
{
    if (dynamic_cast<dmsPlaneSystem*>(&plane))
        return DrawObjectPtr(new PlaneDrawObject(&plane, PlaneDrawObject::System));
    if (plane.surfaceStyle == 1 || plane.surfaceStyle == 2)
        return DrawObjectPtr(new PlaneDrawObject(&plane, PlaneDrawObject::LinesAndTiles, plane.surfaceStyle == 2));
    if (plane.pointStyle == 1 || plane.pointStyle == 2)
        return DrawObjectPtr(new PlaneDrawObject(&plane, PlaneDrawObject::Markers, false,
                                                 plane.pointStyle == 1 ? kCrossPictogram : kThickDotPictogram));
    return DrawObjectPtr(new PlaneDrawObject(&plane, PlaneDrawObject::Points));
}

// ---- lines ----

LineDrawObject::LineDrawObject(dmsLine* l, bool always)
    : ConstructionDrawObject(l), geometry(new osg::Geometry), transform(new osg::MatrixTransform),
      line_style(l->m_line_style), rebuild_always(always)
{
    MakeTextLabel(label, l->GetName(), 5, -5);
    geometry->setUserData(wrapper.get());
    transform->addChild(geometry.get());
    ApplyLineStyle(line_style, geometry.get());
    add_top(transform.get(), MekvoraScene::Model, 3);
    add_top(label.get(), MekvoraScene::Labels, 3, false);
}

dmsLine* LineDrawObject::line() const { return static_cast<dmsLine*>(model); }

// The vertices are in the line's own frame. Without curves the primitive sets go together with the
// old vertices, since their indices would otherwise point past the end of the empty array.
void LineDrawObject::rebuild_geometry()
{
    const dmsLine* l = line();
    if (l->m_curves_in_LSK.empty()) {
        geometry->setVertexArray(new osg::Vec3Array);
        geometry->removePrimitiveSet(0, geometry->getNumPrimitiveSets());
        return;
    }
    FillCurveChainGeometry(*geometry, l->m_curves_in_LSK, l->m_intervals);
}

// The geometry comes before the placement because the label is put at the first vertex. The
// rebuild is skipped for drawings made once, and for a line fixed to its body in a fixed store,
// where only the frame is placed anew.
void LineDrawObject::update()
{
    if (!BringForUpdate(false))
        return;
    SyncLineStyle(*line(), this);
    if (rebuild_always && !(StoreFixed() && FixedToBody()))
        rebuild_geometry();
    update_placement();
}

void LineDrawObject::refresh()
{
    (void)BringForUpdate(true);
    SyncLineStyle(*line(), this);
    if (rebuild_always && !(StoreFixed() && FixedToBody()))
        rebuild_geometry();
    update_placement();
}

void LineDrawObject::attach()
{
    // Brings the curves up to date and builds them before the common attach() places the label by
    // the first vertex. Here the geometry is made even in a fixed store, where update() may skip
    // it.
    if (model->cachedVisible && !attached && rebuild_always) {
        if (StoreFixed() && model->UpdateLevel() != 0)
            (void)BringForUpdate(true);
        rebuild_geometry();
    }
    ConstructionDrawObject::attach();
}

void LineDrawObject::update_placement()
{
    const osg::Matrixd m = FrameMatrix(line()->m_LSK_in_SKP);
    PlaceTransform(transform.get(), m);
    // The label at the start of the first curve; at the frame origin without curves.
    osg::Vec3 start(0, 0, 0);
    if (auto* v = dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()); v && !v->empty())
        start = (*v)[0];
    SetLabelPosition(label.get(), start * m);
}

void LineDrawObject::apply_color(std::uint32_t c)
{
    SetOverallColor(geometry.get(), ColorRefToVec4(c, 1));
    SetLabelColor(label.get(), ColorRefToVec4(c, 1));
}

// The highlight state sits on the transform while the line style sits on the geometry's own state
// set, so lighting up and going back leave the style in place.
void LineDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    transform->setStateSet(SharedState(kHighlightedLineState));
}

void LineDrawObject::take_highlight_back()
{
    apply_color(color);
    transform->setStateSet(nullptr);
}

// Passing false keeps update() from calling rebuild_geometry(), which would replace the sampled
// points with the curves of the model.
FunctionLineDrawObject::FunctionLineDrawObject(dmsFunctionLine* l) : LineDrawObject(l, false) { sample(); }

void FunctionLineDrawObject::sample()
{
    auto* l = static_cast<dmsFunctionLine*>(model);
    const bool polar = dynamic_cast<dmsLineFunctionPolar*>(l) != nullptr;
    const bool param = dynamic_cast<dmsLineFunctionParam*>(l) != nullptr;
    const std::uint64_t n = l->pointCount;
    const double a = l->rangeStart, b = l->rangeEnd;
    // The points include both ends of the range: from 0 to 10 with 5 points the step is 2.5. A
    // single point gets step 0 and lies at the start.
    const double step = n > 1 ? (b - a) / static_cast<double>(n - 1) : 0.0;
    PointList points;
    double t = a;
    // The parameter is summed up step by step, so the last sample can miss the end of the range by
    // rounding.
    for (std::uint64_t i = 0; i < n; ++i, t += step) {
        double x = 0, y = 0, z = 0;
        bool ok;
        if (param) {
            ok = l->FunctionValue(0, t, x) && l->FunctionValue(1, t, y) && l->FunctionValue(2, t, z);
        } else if (polar) {
            // The parameter is the angle in radians and the function gives the radius: radius 2 at
            // angle 0 is the point (2, 0, 0).
            double r = 0;
            ok = l->FunctionValue(0, t, r);
            x = r * std::cos(t);
            y = r * std::sin(t);
        } else {
            x = t;
            ok = l->FunctionValue(0, t, y);
        }
        if (!ok) {
            // A failed evaluation leaves the line undrawn until the next check samples again.
            points.clear();
            break;
        }
        points.push_back({x, y, z});
    }
    // Reached after a failed evaluation and also when the point count is zero.
    if (points.empty()) {
        geometry->setVertexArray(new osg::Vec3Array);
        geometry->removePrimitiveSet(0, geometry->getNumPrimitiveSets());
        return;
    }
    FillPolylineGeometry(*geometry, points);
}

// Does nothing for a null drawing or one that is not a LineDrawObject. The style last applied is
// kept in the drawing, so an unchanged style does not touch the state set.
void SyncLineStyle(dmsLine& line, DrawObjectBase* drawing)
{
    auto* d = dynamic_cast<LineDrawObject*>(drawing);
    if (!d || d->line_style == line.m_line_style)
        return;
    d->line_style = line.m_line_style;
    ApplyLineStyle(d->line_style, d->geometry.get());
}

// ---- assemblies ----

void DrawStoreAssemblies()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    for (dmsPassport* object : store->objectList.ToVector()) {
        auto* a = StoreCast<assembly>(object);
        // Assemblies that already have a drawing are passed over, so a repeated call handles only
        // those still without one.
        if (!a || a->DrawObject())
            continue;
        // An assembly draws nothing itself: a highlight goes to its members, nested assemblies down to
        // their leaves.
        a->SetDrawFactory([a](dmsPassport&) { return CreateCADStructureDrawObject(*a); });
        a->RebuildDrawing(*a);
    }
}

// ---- makers ----

void InstallConstructionDrawObjectMakers()
{
    // This maker, like the ones below, answers null when the object is not of the class its kind
    // calls for.
    SetDrawObjectMaker(DrawObjectKind::Point, [](dmsImage& object) -> DrawObjectPtr {
        auto* point = dynamic_cast<BasePoint*>(&object);
        return point ? CreatePointDrawObject(*point) : nullptr;
    });
    SetDrawObjectMaker(DrawObjectKind::Node, [](dmsImage& object) -> DrawObjectPtr {
        // Tested before dmsNode, because the system node is handled as a dmsNode too and the
        // general branch would otherwise take it.
        if (auto* cs = dynamic_cast<dmsNodeSystemCS*>(&object))
            return DrawObjectPtr(new NodeSystemCSDrawObject(cs));
        auto* node = dynamic_cast<dmsNode*>(&object);
        if (!node)
            return nullptr;
        // Nodes of flexible bodies are drawn larger.
        const bool flexible = node->MethodCode() == methodcode::NODE_FLEX;
        return DrawObjectPtr(new NodeDrawObject(node, flexible ? 100 : 70));
    });
    SetDrawObjectMaker(DrawObjectKind::Vector, [](dmsImage& object) -> DrawObjectPtr {
        auto* vector = dynamic_cast<dmsVector*>(&object);
        if (!vector)
            return nullptr;
        auto* axis = dynamic_cast<dmsVectorSystemCS*>(vector);
        // Only axis vectors with a non-zero globalAxis are emphasised, with a larger arrow and a
        // wider shaft.
        return DrawObjectPtr(new VectorDrawObject(vector, axis && axis->globalAxis != 0));
    });
    SetDrawObjectMaker(DrawObjectKind::MIP, [](dmsImage& object) -> DrawObjectPtr {
        return dynamic_cast<BaseMIP*>(&object) ? DrawObjectPtr(new MipDrawObject(&object)) : nullptr;
    });
    // One maker serves both plane kinds, since CreatePlaneDrawObject() recognises a system plane
    // by its class.
    const DrawObjectMaker plane = [](dmsImage& object) -> DrawObjectPtr {
        auto* p = dynamic_cast<dmsPlane*>(&object);
        return p ? CreatePlaneDrawObject(*p) : nullptr;
    };
    SetDrawObjectMaker(DrawObjectKind::Plane, plane);
    SetDrawObjectMaker(DrawObjectKind::SystemPlane, plane);
    SetDrawObjectMaker(DrawObjectKind::Line, [](dmsImage& object) -> DrawObjectPtr {
        auto* line = dynamic_cast<dmsLine*>(&object);
        // True makes the drawing follow the curves: its geometry is built on attach() and again on
        // updates.
        return line ? DrawObjectPtr(new LineDrawObject(line, true)) : nullptr;
    });
    SetDrawObjectMaker(DrawObjectKind::TablePolyline, [](dmsImage& object) -> DrawObjectPtr {
        auto* line = dynamic_cast<dmsTablePolyline*>(&object);
        if (!line)
            return nullptr;
        // Built once from the curves; the curve kind says when it must be made anew.
        auto* drawing = new LineDrawObject(line, false);
        // Has to be called here, because with false neither attach() nor update() would ever build
        // the geometry.
        drawing->rebuild_geometry();
        drawing->draw_style = line->m_interpolated ? 1 : 0;
        return DrawObjectPtr(drawing);
    });
    const DrawObjectMaker function = [](dmsImage& object) -> DrawObjectPtr {
        auto* line = dynamic_cast<dmsFunctionLine*>(&object);
        return line ? DrawObjectPtr(new FunctionLineDrawObject(line)) : nullptr;
    };
    // The three function kinds share a maker; sample() tells them apart by the class of the line.
    for (DrawObjectKind k :
         {DrawObjectKind::LineFunctionX, DrawObjectKind::LineFunctionPolar, DrawObjectKind::LineFunctionParam})
        SetDrawObjectMaker(k, function);
}

}  // namespace Mekvora::Graphics
