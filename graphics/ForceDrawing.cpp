/*
 * Draws the force elements of a model, each as a pictogram and a label with the lines its kind
 * needs. MakeForceDrawObject chooses the class from the element's dynamic type, and the shared
 * base puts the nodes into the scene, takes them out again and handles highlight, colour and
 * label. The kinds supply the varying steps: update_placement reads the element's current points,
 * and apply_color paints whatever the kind draws. The plain colour is kept in color and the
 * highlight colour is only passed through, so taking a highlight back means painting with color
 * again. Bodies lit together with an element are remembered in lit_ until they are given back.
 */
#include "graphics/ForceDrawing.h"

#include <osg/StateSet>

#include "graphics/DrawingCommon.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/MekvoraScene.h"
#include "graphics/SceneResources.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Conversions.h"
#include "graphics/GeometryBuilders.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/Bushing.h"
#include "mechanics/forces/Dampers.h"
#include "mechanics/forces/ForceBeam.h"
#include "mechanics/forces/Friction.h"
#include "mechanics/forces/GeneralElement.h"
#include "mechanics/forces/OuterAndBending.h"
#include "mechanics/forces/PointLineForces.h"
#include "mechanics/forces/RealSprings.h"
#include "mechanics/forces/RotarySprings.h"
#include "mechanics/forces/Stabilizer.h"
#include "mechanics/forces/TranslationalSprings.h"
#include "mechanics/forces/VectorForces.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

// Colours are laid out as 0x00BBGGRR, so 255 fills just the red byte and 0x00FF00 just the green
// one.
constexpr std::uint32_t kGreen = 0x00FF00u;
constexpr std::uint32_t kPureRed = 255u;
const char* const kForces = ":/Workbench/pictograms/forces/";

// Narrows to float for the scene graph. Midpoints of two blocks are computed in double first and
// narrowed here last.
osg::Vec3 toVec(const Vector3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Gives null for a null object and for one that is not a body, so HighlightBody and
// UnhighlightBody can be handed null.
dmsBody* bodyOf(dmsPassport* object) { return dynamic_cast<dmsBody*>(object); }

}  // namespace

// ---- shared rules ----

ForceDrawObject::ForceDrawObject(dmsForceElement* element, const std::string& path)
    : DrawObjectCommon(element), wrapper(new PtrWrapper(element))
{
    MakePictogram(pictogram, path, 2);
    MakeTextLabel(label, element->GetName(), -20, 20);
}

ForceDrawObject::~ForceDrawObject()
{
    // The kind's own drawing is destroyed already: only the bodies lit with this element are given back (recolouring
    // would call into the kind that is gone).
    if (highlighted) {
        for (dmsPassport* body : lit_)
            UnhighlightBody(bodyOf(body));
        lit_.clear();
        highlighted = false;
    }
    RemoveAll();
    attached = false;
    // Pairs with MakePictogram in the constructor. detach() does not release the pictogram, which
    // lets a hidden drawing be attached again.
    ReleasePictogram(pictogram);
}

// The cast is unchecked: it relies on the constructor having handed a dmsForceElement to the base.
dmsForceElement* ForceDrawObject::element() const { return static_cast<dmsForceElement*>(model); }

osg::Vec3 ForceDrawObject::point(int i) const
{
    dmsForceElement* e = element();
    // An index outside the blocks yields the origin, so constructors can ask for point(1) before
    // knowing how many blocks there are: with one block, point(0) is its position and point(1) is
    // (0, 0, 0).
    if (i < 0 || i >= static_cast<int>(e->Blocks().size()))
        return {};
    return toVec(e->Block(i).globalPoint());
}

int ForceDrawObject::point_count() const { return static_cast<int>(element()->Blocks().size()); }

// Brings the scene in line with cachedVisible, so it serves for hiding as well as showing. A
// drawing that is already attached is left as it is, without a new placement; an element that has
// moved needs update_placement itself. With no scene, attached stays false and a later call tries
// again.
void ForceDrawObject::attach()
{
    if (model->cachedVisible) {
        if (attached)
            return;
        MekvoraScene* scene = Scene();
        if (!scene)
            return;
        // Placed before the nodes enter the scene, because the constructors leave some parts, such
        // as the pictogram and label, without a position.
        update_placement();
        for (osg::Node* node : model_nodes())
            AddTo(scene->group(MekvoraScene::Model, 17), node);
        AddTo(scene->group(MekvoraScene::Pictograms, 1), pictogram.transform.get());
        AddTo(scene->group(MekvoraScene::Labels, 11), label.get());
        attached = true;
    } else if (attached) {
        detach();
    }
}

void ForceDrawObject::detach()
{
    // The highlight goes first, so that the lit bodies get their own look back and a later attach
    // starts from the plain colour.
    if (highlighted) {
        take_highlight_back();
        highlighted = false;
    }
    RemoveAll();
    attached = false;
}

void ForceDrawObject::give_highlight(std::uint32_t c)
{
    apply_color(c);
    set_marker_highlight(true);
    SetLabelFont(label.get(), 1);
    // lit_ holds just what this call lights. take_highlight_back works from it and not from the
    // element's binding, so the right bodies are given back even if the binding changes in
    // between.
    lit_.clear();
    if (!lights_bodies)
        return;
    const auto& bodies = element()->BodyBinding().Bodies();
    // Only the first two bodies are lit, and none when fewer are bound. The first takes the
    // element's highlight colour and the second green, which tells the two ends apart: with c =
    // 255 the pair is red and green.
    if (bodies.size() >= 2) {
        HighlightBody(bodyOf(bodies[0]), c);
        HighlightBody(bodyOf(bodies[1]), kGreen);
        lit_ = {bodies[0], bodies[1]};
    }
}

void ForceDrawObject::take_highlight_back()
{
    // color still holds the plain colour here, since give_highlight never writes its argument into
    // it.
    apply_color(color);
    set_marker_highlight(false);
    SetLabelFont(label.get(), 0);
    // A body whose drawing is gone (the model being deleted) is left alone by UnhighlightBody.
    for (dmsPassport* body : lit_)
        UnhighlightBody(bodyOf(body));
    lit_.clear();
}

void ForceDrawObject::highlight(std::uint32_t c)
{
    LightUp(highlighted, attached, [&] { give_highlight(c); });
}

void ForceDrawObject::unhighlight()
{
    PutOut(highlighted, attached, [this] { take_highlight_back(); });
}

void ForceDrawObject::update_color()
{
    const std::uint32_t c = model->cachedColor;
    if (c == color)
        return;
    // Stored before Recolour runs, because the steps handed over read color when they are called.
    // The colour of the present highlight is not kept anywhere, so the step that gives it anew
    // uses kPureRed.
    color = c;
    Recolour(
        highlighted, attached, [this] { apply_color(color); }, [this] { give_highlight(kPureRed); },
        [this] { take_highlight_back(); });
}

void ForceDrawObject::update_label() { SetLabelText(label.get(), model->GetName()); }

void ForceDrawObject::show_label(bool shown)
{
    label_shown = shown;
    // A zero mask makes traversals skip the label while it stays in its scene group, so showing it
    // again needs no attach.
    label->setNodeMask(shown ? static_cast<osg::Node::NodeMask>(node_mask) : 0u);
}

// ---- two-body link ----

TwoBodyForceDrawObject::TwoBodyForceDrawObject(dmsForceElement* e, const std::string& path)
    : ForceDrawObject(e, path), link(point(0), point(1))
{
    // Makes give_highlight light the two joined bodies along with the link.
    lights_bodies = true;
    link.set_user_data(wrapper.get());
    // The pattern alternates four set bits with four clear ones, which at factor 1 gives dashes
    // and gaps of four pixels.
    SetStipple(link, 1, 0xF0F0);
}

void TwoBodyForceDrawObject::update_placement()
{
    // This pictogram state follows whether the element is active; it is separate from the
    // selection highlight that give_highlight applies.
    SetPictogramHighlight(pictogram, element()->IsActive());
    const osg::Vec3 p0 = point(0), p1 = point(1);
    link.set_first_point(p0);
    link.set_second_point(p1);
    const Vector3 mid = (element()->Block(0).globalPoint() + element()->Block(1).globalPoint()) * 0.5;
    SetPictogramPosition(pictogram, toVec(mid));
    SetLabelPosition(label.get(), p0);
}

// Called for the highlight colour as well as the plain one, so it must paint with c and leave
// color alone.
void TwoBodyForceDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    link.set_color(v);
    SetLabelColor(label.get(), v);
}

// ---- one-body vectors and the stabilizer ----

StarForceDrawObject::StarForceDrawObject(dmsForceElement* e, const std::string& path, unsigned spokes)
    : ForceDrawObject(e, path), polyline(spokes)
{
    SetNodeUserData(polyline.lines.get(), wrapper.get());
    polyline.set_stipple(1, 0xF0F0);
}

void StarForceDrawObject::update_placement()
{
    SetPictogramHighlight(pictogram, element()->IsActive());
    // With a single spoke the hub falls on the point itself, so the spoke has no length and
    // everything sits at the block.
    if (polyline.count == 1) {
        const osg::Vec3 a = point(0);
        polyline.set_point(0, a);
        polyline.set_last_point(a);
        SetPictogramPosition(pictogram, a);
        SetLabelPosition(label.get(), a);
        return;
    }
    // Blocks beyond the spoke count are ignored, and spokes beyond the block count are not moved:
    // four spokes and three blocks give n = 3.
    const int n = std::min<int>(static_cast<int>(polyline.count), point_count());
    osg::Vec3 sum;
    for (int i = 0; i < n; ++i) {
        const osg::Vec3 p = point(i);
        polyline.set_point(static_cast<unsigned>(i), p);
        sum += p;
    }
    // The hub is the mean of the placed points: (0,0,0), (4,0,0), (4,2,0) and (0,2,0) sum to
    // (8,4,0) and give (2,1,0). The test on n avoids dividing by zero.
    const osg::Vec3 centre = n > 0 ? sum / static_cast<float>(n) : osg::Vec3();
    polyline.set_last_point(centre);
    SetPictogramPosition(pictogram, centre);
    SetLabelPosition(label.get(), point(0));
}

void StarForceDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    polyline.set_color(v);
    SetLabelColor(label.get(), v);
}

// ---- beam ----

namespace {
// The beam's parameters its shape is made from: the two end points and the section line.
constexpr int kBeamFirstEnd = 1, kBeamSecondEnd = 3, kBeamSection = 4;
}  // namespace

BeamDrawObject::BeamDrawObject(dmsForceElement* e)
    : ForceDrawObject(e, std::string(kForces) + "beam_resistant.png"), beam_geometry(new osg::Geometry),
      link(point(0), point(1))
{
    // The shape's edges are made once here: the section line projected onto the plane through the first end
    // point normal to the beam and extruded to the second. Without a kernel shape the geometry stays empty
    // and the link, pictogram and label are drawn as usual.
    if (dmsLine* section = AsLine(e->GetParam(kBeamSection))) {
        const RGK::Common::Context* context = LineKernelContext();
        ru::RgkCurves curves;
        RGK::Topols::Body body;
        // The order of the chain matters: the section is brought up to date before its curves are
        // taken, and curves must be filled before make_extrude reads them. The first step that
        // fails ends the chain and body is not used.
        if (context && section->BringUpToDate() && section->get_rgk_curves_in_SKP(curves) &&
            ru::make_extrude(*context, curves, section->get_rgk_intervals(),
                             ru::to_rgk(forceparams::PositionOfSlot(*e, kBeamFirstEnd)),
                             ru::to_rgk(forceparams::PositionOfSlot(*e, kBeamSecondEnd)), body) == RGK::Common::Success)
            FillBodyEdgeGeometry(*beam_geometry, body);
    }
    // The edges and the link share one wrapper, so both lead back to the same element when picked.
    SetNodeUserData(beam_geometry.get(), wrapper.get());
    link.set_user_data(wrapper.get());
    SetStipple(link, 1, 0xF0F0);
}

void BeamDrawObject::update_placement()
{
    SetPictogramHighlight(pictogram, element()->IsActive());
    // Only the link, pictogram and label follow the blocks here; beam_geometry is not touched.
    link.set_first_point(point(0));
    link.set_second_point(point(1));
    const Vector3 mid = (element()->Block(0).globalPoint() + element()->Block(1).globalPoint()) * 0.5;
    SetPictogramPosition(pictogram, toVec(mid));
    SetLabelPosition(label.get(), point(0));
}

void BeamDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    SetOverallColor(beam_geometry.get(), v);
    link.set_color(v);
    SetLabelColor(label.get(), v);
}

// ---- silent block ----

SilentBlockDrawObject::SilentBlockDrawObject(dmsForceElement* e)
    : ForceDrawObject(e, std::string(kForces) + "silentblock.png")
{
}

void SilentBlockDrawObject::update_placement()
{
    SetPictogramHighlight(pictogram, element()->IsActive());
    const int n = point_count();
    Vector3 sum;
    for (int i = 0; i < n; ++i)
        sum = sum + element()->Block(i).globalPoint();
    // Averages all blocks in double, and falls back to the origin when there are none.
    SetPictogramPosition(pictogram, n > 0 ? toVec(sum * (1.0 / n)) : osg::Vec3());
    SetLabelPosition(label.get(), point(0));
}

void SilentBlockDrawObject::apply_color(std::uint32_t c) { SetLabelColor(label.get(), ColorRefToVec4(c, 1)); }

// ---- point-line force ----

unsigned PointLineDrawObject::PathVertexCount(std::size_t knots)
{
    // Each span between knots gets 20 steps, plus one closing vertex: 3 knots make 20 * 2 + 1 =
    // 41. Two knots or fewer need just the two ends of a straight segment.
    return knots <= 2 ? 2u : static_cast<unsigned>(20 * (knots - 1) + 1);
}

PointLineDrawObject::PointLineDrawObject(dmsForcePointLine* e, const std::string& path)
    : ForceDrawObject(e, path), path_geometry(new osg::Geometry), point_marker_transform(new osg::MatrixTransform)
{
    // The knots exist once the path is built; the path point count is known from the check on.
    const std::size_t n = e->Knots().empty() ? e->LinePointCount() : e->Knots().size();
    // Keeps the count the vertex array is sized for; the array is not resized afterwards.
    draw_style = static_cast<int>(n);
    const unsigned count = PathVertexCount(n);
    path_geometry->setVertexArray(new osg::Vec3Array(count));
    path_geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(count)));
    osg::ref_ptr<osg::Image> image;
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        image = LoadPictogram(workbench->resources(), ":/Workbench/pictograms/markers/cross_over_hollow_dot.png");
    MakePictogramQuad(point_marker, image, 0);
    SetNodeUserData(path_geometry.get(), wrapper.get());
    SetNodeUserData(point_marker.get(), wrapper.get());
    // The same slot that set_marker_highlight(false) puts back, so a new marker starts
    // unhighlighted.
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        point_marker_transform->setStateSet(workbench->resources().state_slots[1].get());
    point_marker_transform->addChild(point_marker.get());
}

dmsForcePointLine* PointLineDrawObject::point_line() const { return static_cast<dmsForcePointLine*>(model); }

void PointLineDrawObject::update_placement()
{
    dmsForcePointLine* e = point_line();
    SetPictogramHighlight(pictogram, e->IsActive());
    (void)e->BuildLineSpline(false);
    auto* v = static_cast<osg::Vec3Array*>(path_geometry->getVertexArray());
    const std::vector<double>& s = e->Knots();
    const unsigned count = static_cast<unsigned>(v->size());
    // A path whose knot count no longer matches the fixed vertex count collapses to the origin until the
    // element makes a new drawing.
    if (s.size() >= 2 && PathVertexCount(s.size()) == count) {
        // With two knots only the start is written here; the line after the branches writes the
        // end for both cases.
        if (s.size() < 3) {
            (*v)[0] = toVec(e->LinePointAt(s[0]));
        } else {
            // j stops at 19, so a knot is written once, as the start of its following span. For
            // knots 0, 1 and 3, vertex 30 has i = 1 and j = 10 and lies at 1 + 2 / 20 * 10 = 2;
            // the loops fill vertices 0 to 39 and the last knot goes to 40.
            for (std::size_t i = 0; i + 1 < s.size(); ++i)
                for (unsigned j = 0; j < 20; ++j)
                    (*v)[20 * i + j] = toVec(e->LinePointAt(s[i] + (s[i + 1] - s[i]) / 20 * j));
        }
        (*v)[count - 1] = toVec(e->LinePointAt(s.back()));
    } else {
        for (auto& p : *v)
            p = osg::Vec3();
    }
    // Writing through the array tells OSG nothing: dirty() marks the vertices as changed, and
    // dirtyBound() has the bound recomputed, without which culling would use the old extent.
    v->dirty();
    path_geometry->dirtyBound();
    const Vector3& p0 = e->Block(0).globalPoint();
    point_marker_transform->setMatrix(osg::Matrixd::translate(p0.x, p0.y, p0.z));
    SetPictogramPosition(pictogram, toVec(p0));
    SetLabelPosition(label.get(), toVec(p0));
}

void PointLineDrawObject::apply_color(std::uint32_t c)
{
    const osg::Vec4 v = ColorRefToVec4(c, 1);
    SetOverallColor(path_geometry.get(), v);
    SetOverallColor(point_marker.get(), v);
    SetLabelColor(label.get(), v);
}

void PointLineDrawObject::set_marker_highlight(bool on)
{
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        point_marker_transform->setStateSet(workbench->resources().state_slots[on ? 3 : 1].get());
}

// ---- kinds ----

std::string ForcePictogram(const dmsForceElement& e)
{
    // The first match wins, and dynamic_cast also accepts derived classes, so a type that derives
    // from another one in this chain must be tested before it.
    const char* name = nullptr;
    if (dynamic_cast<const dmsDamperComplex*>(&e))
        name = "damper_complex.png";
    else if (dynamic_cast<const dmsDamperRot*>(&e))
        name = "damper_rotate.png";
    else if (dynamic_cast<const dmsDamperSimple*>(&e))
        name = "damper_simple.png";
    else if (dynamic_cast<const dmsDamperTrans*>(&e))
        name = "damper_trans.png";
    else if (dynamic_cast<const dmsForceGeneral*>(&e))
        name = "generalize.png";
    else if (dynamic_cast<const dmsForceSensor*>(&e))
        name = "force_sensor.png";
    else if (dynamic_cast<const dmsMomentSensor*>(&e) || dynamic_cast<const dmsMoment2V*>(&e))
        name = "moment_sensor.png";
    else if (dynamic_cast<const dmsRotFrict*>(&e))
        name = "friction_rotate.png";
    else if (dynamic_cast<const dmsTransFrict*>(&e))
        name = "friction_trans.png";
    else if (dynamic_cast<const dmsSpringCoiled*>(&e))
        name = "trans_real.png";
    else if (dynamic_cast<const dmsTorsion*>(&e))
        name = "rotate_real.png";
    else if (dynamic_cast<const dmsSpringForce*>(&e))
        name = "spring_simple_force.png";
    else if (dynamic_cast<const dmsSpringRotMoment*>(&e))
        name = "spring_rotate_moment.png";
    else if (dynamic_cast<const dmsSpringRot*>(&e))
        name = "spring_rotate.png";
    else if (dynamic_cast<const dmsSpringSimple*>(&e))
        name = "spring_simple.png";
    else if (dynamic_cast<const dmsSpringTransForce*>(&e))
        name = "spring_trans_force.png";
    else if (dynamic_cast<const dmsSpringTrans*>(&e))
        name = "spring_trans.png";
    else if (dynamic_cast<const dmsForceVector*>(&e))
        name = "force_vector.png";
    else if (dynamic_cast<const dmsMomentVector*>(&e))
        name = "moment_vector.png";
    else if (dynamic_cast<const dmsStabilizer*>(&e))
        name = "stabilizer.png";
    else if (dynamic_cast<const dmsForceBeam*>(&e))
        name = "beam_resistant.png";
    else if (dynamic_cast<const dmsSilentBlock*>(&e))
        name = "silentblock.png";
    else if (dynamic_cast<const dmsForcePointLine2*>(&e))
        name = "point_line_2.png";
    else if (dynamic_cast<const dmsForcePointLine1*>(&e))
        name = "point_line_1.png";
    // An empty string means the type has no pictogram, which MakeForceDrawObject turns into no
    // drawing at all.
    return name ? std::string(kForces) + name : std::string();
}

DrawObjectPtr MakeForceDrawObject(dmsForceElement& e)
{
    // A new kind therefore has to be added to ForcePictogram first; a branch below is not reached
    // without a path.
    const std::string path = ForcePictogram(e);
    if (path.empty())
        return nullptr;
    if (dynamic_cast<dmsForceVector*>(&e) || dynamic_cast<dmsMomentVector*>(&e))
        return DrawObjectPtr(new StarForceDrawObject(&e, path, 1));
    if (dynamic_cast<dmsStabilizer*>(&e))
        return DrawObjectPtr(new StarForceDrawObject(&e, path, 4));
    // The beam and the silent block name their own image in their constructors, so for them path
    // serves only the check above.
    if (dynamic_cast<dmsForceBeam*>(&e))
        return DrawObjectPtr(new BeamDrawObject(&e));
    if (dynamic_cast<dmsSilentBlock*>(&e))
        return DrawObjectPtr(new SilentBlockDrawObject(&e));
    if (auto* line = dynamic_cast<dmsForcePointLine*>(&e))
        return DrawObjectPtr(new PointLineDrawObject(line, path));
    // Every remaining kind that has a pictogram, such as the springs and dampers, is drawn as a
    // link between its first two blocks. The drawing is returned unattached; attach() puts it into
    // the scene.
    return DrawObjectPtr(new TwoBodyForceDrawObject(&e, path));
}

}  // namespace Mekvora::Graphics
