// Draw objects of the solids (faceted kernel bodies and the analytic sphere, cylinder and box), of the
// constrained joints (a dashed link between the attachment points, a pictogram and a label) and of bodies
// (which pass a highlight on to the geometry fixed to them). The framework rules every kind follows live in
// DrawObjectCommon.
#pragma once

#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "base/Vector3.h"
#include "graphics/DrawingKit.h"
#include "graphics/Labels.h"
#include "model/core/DrawServices.h"

class dmsBody;
class dmsBodyNode;
class dmsImage;
class dmsJoint;
class dmsSolid;

namespace Mekvora::Graphics {

class MekvoraScene;

// The matrix of a local frame in the scene graph's row-vector form: rows 0 to 2 are the frame's axes, row 3
// its origin.
osg::Matrixd FrameMatrix(const CoordinateFrame& frame);

// Shared fields and rules of the draw objects of one model object.
class DrawObjectCommon : public DrawObjectBase {
public:
    explicit DrawObjectCommon(dmsImage* model) : model(model) {}
    // Leaves the scene and the registry of the workbench it was registered with, whichever is current.
    ~DrawObjectCommon() override;

    // After a forced recompute of the model object; most kinds simply update.
    virtual void refresh() { update(); }
    // Takes the nodes out of the scene (and a highlight back).
    virtual void detach() {}
    virtual void update_label() {}

    dmsImage* model;
    bool attached = false;
    class GraphicsWorkbench* registered_with = nullptr;
    std::int32_t node_mask = -1;
    bool highlighted = false;
    bool label_shown = true;
    std::uint32_t color = 0xFFFFFFFFu;

protected:
    // Whether the model is fixed for a calculation, and the update-level test of `update`.
    static bool StoreFixed();
    // While fixed: false for update level 0 (nothing to do); else brought up to date. True outside a run.
    bool BringForUpdate(bool always);
    bool FixedToBody() const;
    // The node mask the object's fixation gives (4 on a body, 2 free); false without a fixable part.
    bool FixationMask(std::int32_t& mask) const;
    // The scene group the node went into is kept so the node leaves the same group whatever workbench is
    // current then.
    void AddTo(osg::Group* group, osg::Node* node);
    void RemoveAll();
    MekvoraScene* Scene() const;
    // The attach rule of every kind: a shown model's drawing not in the scene yet is placed by `place` (which
    // brings it up to date and adds its nodes to the current scene) and counts as attached; a hidden model's
    // drawing is detached. Nothing happens without a scene.
    void AttachWhenVisible(const std::function<void(MekvoraScene&)>& place);
    // The detach rule: a highlight is taken back by `take_back`, then the nodes leave their groups.
    void LeaveScene(const std::function<void()>& take_back);
    // Gives the nodes (null ones are passed over) the mask of the object's fixation and shows the label
    // again; false, changing nothing, without a fixable part.
    bool ApplyFixationMask(std::initializer_list<osg::Node*> nodes);
    // Shows or hides the label node (when there is one) under the object's node mask.
    void ShowLabelNode(osg::Node* label, bool shown);
    // Takes the model's colour as the drawing's own; false when it is the one the drawing has already. With
    // `coloured`, the first call always takes it (the geometry starts without a colour) and sets the flag.
    bool TakeModelColour(bool* coloured = nullptr);

private:
    std::vector<std::pair<osg::ref_ptr<osg::Group>, osg::ref_ptr<osg::Node>>> placed_;
};

// Kinds with a name label whose highlight is given and taken back by steps of their own: only a drawing in the
// scene is lit, and one that leaves the scene is put out first.
class LitDrawObject : public DrawObjectCommon {
public:
    using DrawObjectCommon::DrawObjectCommon;

    void highlight(std::uint32_t colour) override;
    void unhighlight() override;
    void detach() override;
    // The name label: it shows the model's name and hides under show_label(false).
    void update_label() override;
    void show_label(bool shown) override;

    osg::ref_ptr<osgText::Text> label;

protected:
    virtual void give_highlight(std::uint32_t colour) = 0;
    virtual void take_highlight_back() = 0;
    // A new own colour: `apply` shows it at once on a drawing that is not lit; a lit drawing in the scene is
    // put out, recoloured and lit again in the highlight colour.
    void recolour(const std::function<void()>& apply);
};

// Solid kinds: a face part and a wireframe, each under a transform of the solid's frame, and a name label.
// The wireframe carries the highlight.
class SolidDrawObject : public LitDrawObject {
public:
    explicit SolidDrawObject(dmsSolid* solid);
    ~SolidDrawObject() override;

    void update() override;
    void refresh() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override;

    dmsSolid* solid() const;
    osg::ref_ptr<osg::Drawable> faces;
    osg::ref_ptr<osg::Geometry> wire;
    osg::ref_ptr<osg::MatrixTransform> face_transform;
    osg::ref_ptr<osg::MatrixTransform> wire_transform;
    osg::ref_ptr<PtrWrapper> wrapper;

protected:
    virtual void rebuild_geometry() = 0;
    virtual void update_placement();
    // The label's place in the local frame.
    virtual Vector3 label_point() const { return {}; }
    void apply_color(std::uint32_t c);
    void take_highlight_back() override;
    void give_highlight(std::uint32_t c) override;
    void updateSkeleton(bool always);
    osg::ref_ptr<osg::Group> highlight_group_;  // the scene group the wireframe is highlighted in
};

// Pyramids and imported solids: the faceted kernel body and its kernel edges.
class SolidEdgesDrawObject : public SolidDrawObject {
public:
    explicit SolidEdgesDrawObject(dmsSolid* solid);

protected:
    void rebuild_geometry() override;
};

// Sphere, cylinder, box: the scene graph's shape and a light wireframe of its own.
class PrimitiveDrawObject : public SolidDrawObject {
public:
    enum Kind { Sphere, Cylinder, Box };
    PrimitiveDrawObject(dmsSolid* solid, Kind kind);
    osg::ref_ptr<osg::Shape> shape;
    Kind kind;

protected:
    void rebuild_geometry() override;
    Vector3 label_point() const override;

private:
    bool built_ = false;
    std::array<double, 3> built_sizes_{};  // radius, height or edges the shape was last built with
};

void BuildSphereWire(double r, int n, osg::Geometry& geometry);
void BuildCylinderWire(double r, double h, int n, osg::Geometry& geometry);
void BuildBoxWire(double hx, double hy, double hz, osg::Geometry& geometry);

// A body: no nodes; a highlight goes to the draw objects of the geometry fixed to it.
class BodyDrawObject : public DrawObjectBase {
public:
    explicit BodyDrawObject(dmsBody* body);
    ~BodyDrawObject() override;
    void highlight(std::uint32_t colour) override;
    void unhighlight() override;
    dmsBody* body;
    bool highlighted = false;
};

// The body on an interface node of a flexible body: no nodes; a highlight goes to the drawing of the node's
// own coordinate system (none before the body node has made it).
class BodyNodeDrawObject : public BodyDrawObject {
public:
    explicit BodyNodeDrawObject(dmsBodyNode* node);
    void highlight(std::uint32_t colour) override;
    void unhighlight() override;
};

// Highlights (or takes back) the drawing of a body; nothing when it has none or the drawing is gone.
void HighlightBody(dmsBody* body, std::uint32_t colour);
void UnhighlightBody(dmsBody* body);

// The joint link drawing: dashed link between the first and the last attachment, the kind's pictogram at the
// mean attachment point (grey while the joint is off), the name label; highlighting lights up the bodies.
class JointDrawObject : public LitDrawObject {
public:
    explicit JointDrawObject(dmsJoint* joint);
    ~JointDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsJoint* joint() const;
    LinkGraphic link;
    PictogramPair pictogram;
    osg::ref_ptr<PtrWrapper> wrapper;

protected:
    // What a joint kind adds to the link drawing: its placement (after the link's), its colour, the size
    // steps of a highlight, and the nodes that go into the joint group before the link.
    virtual void place_extras() {}
    virtual void colour_extras(const osg::Vec4&) {}
    virtual void size_extras(bool /*highlighted*/) {}
    virtual std::vector<osg::Node*> extra_nodes() { return {}; }
    // The bodies a highlight lights: the first in the highlight colour, the second green.
    virtual std::pair<dmsBody*, dmsBody*> lit_bodies() const;
    // The colour a model colour is drawn in (black for none).
    static osg::Vec4 JointColour(std::uint32_t c);

private:
    void joint_colour(std::uint32_t c);
    void take_highlight_back() override;
    void give_highlight(std::uint32_t c) override;
    // The bodies lit by the last highlight (the first, then the second).
    std::vector<dmsBody*> lit_;
};

// Installs the makers of the kinds built here and the joint and body drawing into the model's creators.
void InstallDrawObjectMakers();
// Gives the joints and bodies of the current store their drawing makers and makes the missing drawings.
void DrawStoreObjects();

}  // namespace Mekvora::Graphics
