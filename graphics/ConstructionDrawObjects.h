// Draw objects of the construction geometry: points (a dot or a screen-facing marker), nodes (an axes glyph
// of constant screen size with "X", "Y", "Z" and the name), the coordinate-system node of an assembly (a bare
// glyph whose highlight goes to its axis vectors), vectors (an arrow of constant screen length), planes
// (a rectangle with a grid of lines, tiles, points or markers; the assembly's coordinate planes as faint fills)
// and lines (one polyline in the line's frame).
#pragma once

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawObjects.h"
#include "graphics/DrawingKit.h"
#include "graphics/MekvoraScene.h"

class BasePoint;
class dmsFunctionLine;
class dmsLine;
class dmsNode;
class dmsNodeSystemCS;
class dmsPlane;
class dmsVector;

namespace Mekvora::Graphics {

// Pictograms of the point markers.
inline constexpr const char* kCrossPictogram = ":/Workbench/pictograms/markers/cross.png";
inline constexpr const char* kThickDotPictogram = ":/Workbench/pictograms/markers/thick_dot.png";

// The stipple of a line style on a node: 1 dash 0xFFF0, 2 dot-dot 0xF0F0, 3 dash-dot 0xFF18,
// 4 dash-dot-dot 0xFCCC (factor 1); any other style takes the node's state set away altogether.
void ApplyLineStyle(int style, osg::Node* node);

// The common rules of the construction kinds: top nodes in fixed scene groups, a name label, the colour,
// the highlight (colour and bold label unless a kind does otherwise) and the fixation mask.
class ConstructionDrawObject : public DrawObjectCommon {
public:
    explicit ConstructionDrawObject(dmsImage* model);
    // Each kind leaves the scene (and gives a highlight back) in its own destructor.

    void update() override;
    void refresh() override;
    void attach() override;
    void detach() override;
    void highlight(std::uint32_t colour) override;
    void unhighlight() override;
    void update_color() override;
    void update_node_mask() override;
    void update_label() override;
    void show_label(bool shown) override;

    osg::ref_ptr<osgText::Text> label;
    osg::ref_ptr<PtrWrapper> wrapper;

protected:
    struct Placed {
        osg::ref_ptr<osg::Node> node;
        MekvoraScene::Layer layer;
        unsigned group;
        bool masked;  // takes the fixation mask
    };
    void add_top(osg::Node* node, MekvoraScene::Layer layer, unsigned group, bool masked = true);
    // The scene group a top node goes to: its layer's content group.
    virtual osg::Group* top_group(MekvoraScene& scene, const Placed& placed) const;
    virtual void update_placement() = 0;
    virtual void apply_color(std::uint32_t c) = 0;
    // The highlight's own part (the label's colour and font are done here).
    virtual void give_highlight(std::uint32_t c) { apply_color(c); }
    virtual void take_highlight_back() { apply_color(color); }
    std::vector<Placed> tops_;

private:
    void label_highlight(bool on, std::uint32_t c);
    bool coloured_ = false;
};

// A plain dot.
class PointDrawObject : public ConstructionDrawObject {
public:
    explicit PointDrawObject(BasePoint* point);
    ~PointDrawObject() override { detach(); }
    BasePoint* point() const;
    osg::ref_ptr<osg::Geometry> dot;

protected:
    void update_placement() override;
    void apply_color(std::uint32_t c) override;
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
};

// A screen-facing pictogram (cross or thick dot) with an invisible anchor for picking.
class MarkerDrawObject : public ConstructionDrawObject {
public:
    MarkerDrawObject(BasePoint* point, const std::string& pictogram);
    ~MarkerDrawObject() override { detach(); }
    osg::ref_ptr<osg::Geometry> anchor;
    osg::ref_ptr<osg::Geometry> quad;
    osg::ref_ptr<osg::MatrixTransform> transform;

protected:
    // A marker of another model object, in its own scene groups.
    MarkerDrawObject(dmsImage* model, const std::string& pictogram, unsigned model_group, unsigned label_group);
    // Where the marker stands (global).
    virtual Vector3 anchor_point() const;
    void update_placement() override;
    void apply_color(std::uint32_t c) override;
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
};

// A mass-inertia object: the mip pictogram at its global centre of mass.
class MipDrawObject : public MarkerDrawObject {
public:
    explicit MipDrawObject(dmsImage* mip);
    ~MipDrawObject() override { detach(); }

protected:
    Vector3 anchor_point() const override;
};

inline constexpr const char* kMipPictogram = ":/Workbench/pictograms/markers/mip.png";

// The dot or the marker by the point's marker style (draw_style holds 0, 1 or 2).
DrawObjectPtr CreatePointDrawObject(BasePoint& point);

// The axes glyph of a node, its axis letters and name, at pixel_size pixels per unit.
class NodeDrawObject : public ConstructionDrawObject {
public:
    NodeDrawObject(dmsNode* node, double pixel_size);
    ~NodeDrawObject() override { detach(); }
    dmsNode* node() const;
    AxesGraphic axes;
    osg::ref_ptr<osgText::Text> x_label, y_label, z_label;
    osg::ref_ptr<Nodes::ScreenScaleTransform> axes_transform;
    osg::ref_ptr<Nodes::ScreenScaleTransform> labels_transform;

protected:
    void update_placement() override;
    void apply_color(std::uint32_t c) override;
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    // The glyph and its labels go to the glyph groups of their content groups, drawn with the other nodes'.
    osg::Group* top_group(MekvoraScene& scene, const Placed& placed) const override;
};

// The assembly's coordinate system: a bare glyph; a highlight goes to its three axis vectors.
class NodeSystemCSDrawObject : public DrawObjectCommon {
public:
    explicit NodeSystemCSDrawObject(dmsNodeSystemCS* node);
    ~NodeSystemCSDrawObject() override;
    void update() override;
    void refresh() override;
    void attach() override;
    void detach() override;
    void highlight(std::uint32_t colour) override;
    void unhighlight() override;
    void update_color() override;
    void update_node_mask() override;
    AxesGraphic axes;
    osg::ref_ptr<Nodes::ScreenScaleTransform> transform;
    osg::ref_ptr<PtrWrapper> wrapper;

private:
    void pass_highlight(bool on, std::uint32_t c);
    void place();
};

// An arrow of constant screen length from the start point along the vector, the name at its tip.
class VectorDrawObject : public ConstructionDrawObject {
public:
    VectorDrawObject(dmsVector* vector, bool emphasised);
    ~VectorDrawObject() override { detach(); }
    dmsVector* vector() const;
    ArrowGraphic arrow;
    osg::ref_ptr<Nodes::ScreenScaleTransform> arrow_transform;
    osg::ref_ptr<Nodes::ScreenScaleTransform> label_transform;

protected:
    void update_placement() override;
    void apply_color(std::uint32_t c) override;
};

// The rectangle of a plane with its grid. The fill sits under the first transform, the grid (lines,
// points or markers, or the outline of a coordinate plane) under the second, which carries the highlight.
class PlaneDrawObject : public ConstructionDrawObject {
public:
    enum Kind { LinesAndTiles, Points, Markers, System };
    PlaneDrawObject(dmsPlane* plane, Kind kind, bool tiles = false, const std::string& pictogram = {});
    ~PlaneDrawObject() override { detach(); }
    dmsPlane* plane() const;
    Kind kind;
    bool tiles;
    osg::ref_ptr<osg::Geometry> fill;
    osg::ref_ptr<osg::Geometry> second;      // grid lines, grid points, the pictogram quad or the outline
    osg::ref_ptr<osg::Geometry> frame_copy;  // tiles: the grid lines again, in black
    osg::ref_ptr<osg::MatrixTransform> first_transform;
    osg::ref_ptr<osg::MatrixTransform> second_transform;

protected:
    void update_placement() override;
    void apply_color(std::uint32_t c) override;
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;

private:
    osg::ref_ptr<osg::Group> highlight_group_;
};

// The drawing a plane's styles ask for.
DrawObjectPtr CreatePlaneDrawObject(dmsPlane& plane);

// A line as one polyline in its frame. Curve lines are rebuilt at every update, refresh and attach; table
// polylines and function lines keep the geometry they were made with.
class LineDrawObject : public ConstructionDrawObject {
public:
    LineDrawObject(dmsLine* line, bool rebuild_always);
    ~LineDrawObject() override { detach(); }
    dmsLine* line() const;
    osg::ref_ptr<osg::Geometry> geometry;
    osg::ref_ptr<osg::MatrixTransform> transform;
    int line_style;
    bool rebuild_always;
    void rebuild_geometry();
    void update() override;
    void refresh() override;
    void attach() override;

protected:
    void update_placement() override;
    void apply_color(std::uint32_t c) override;
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
};

// A function line: the functions sampled once, when the drawing is made, at the line's point count over its
// range (y = f(x), r = f(phi) in the node's XY plane, or x(t), y(t), z(t)).
class FunctionLineDrawObject : public LineDrawObject {
public:
    explicit FunctionLineDrawObject(dmsFunctionLine* line);
    ~FunctionLineDrawObject() override { detach(); }

private:
    void sample();
};

// The line's current style on the drawing in the slot when it differs from the style it was made with.
void SyncLineStyle(dmsLine& line, DrawObjectBase* drawing);

// Gives the assemblies of the current store a drawing that passes a highlight to their members.
void DrawStoreAssemblies();

// Installs the makers of the construction kinds.
void InstallConstructionDrawObjectMakers();

}  // namespace Mekvora::Graphics
