// The drawing of a flexible body (its deformed surface mesh coloured node by node, black face outlines,
// thick beams for two-node faces, its name) and the mode-shape animation that drives that drawing while a
// mode is shown.
#pragma once

#include <QObject>
#include <QTimer>

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgText/Text>

#include <cstdint>
#include <memory>
#include <vector>

#include "flexbody/ui/ModeShapeView.h"
#include "graphics/DrawObjects.h"

class dmsFlexBody;
class dmsPassport;

namespace Mekvora::Graphics {

// A COLORREF 0x00BBGGRR as RGBA floats, alpha 1.
osg::Vec4 NodeColour(std::uint32_t c);

// Whether a mode-shape display drives the body's drawn positions and colours (the drawing then only shows
// them). Each display sets it when made and clears it when it goes; the body stays in mode view while any
// display of it is left.
bool ModeViewActive(const dmsFlexBody* body);
void SetModeViewActive(const dmsFlexBody* body, bool active);

// The body's node colours from its display settings: the chosen field computed, then mapped over the manual
// range (values outside it take the end colours) or over the field's own extremes, which the settings then
// hold. Palette 0 gives every node the body's colour. False when the body offers no such field.
bool UpdateFlexBodyColours(dmsFlexBody& body);

// The index lists of a face table (faces taken while both offsets and sizes last; faces of 0 or 1 node and
// faces naming a node outside 0..node_count-1 are skipped).
struct FlexMeshIndices {
    std::vector<std::uint32_t> triangles;  // fans (v0, v(i+1), v(i+2))
    std::vector<std::uint32_t> outlines;   // segments around each face of three or more nodes
    std::vector<std::uint32_t> beams;      // two-node faces
    std::size_t dropped = 0;
};
FlexMeshIndices BuildFlexMeshIndices(const std::vector<std::int32_t>& face_nodes,
                                     const std::vector<std::int32_t>& face_offsets,
                                     const std::vector<std::int32_t>& face_sizes, std::size_t node_count);

class FlexBodyDrawObject : public LitDrawObject {
public:
    explicit FlexBodyDrawObject(dmsFlexBody* body);
    ~FlexBodyDrawObject() override;

    void update() override;
    void attach() override;
    void update_color() override;
    void update_node_mask() override {}

    dmsFlexBody* body() const;

    osg::ref_ptr<osg::Geometry> surface;
    osg::ref_ptr<osg::Geometry> outlines;
    osg::ref_ptr<osg::Geometry> beams;
    osg::ref_ptr<osg::MatrixTransform> shaded_transform;
    osg::ref_ptr<osg::MatrixTransform> line_transform;
    osg::ref_ptr<osg::Vec3Array> vertices;
    osg::ref_ptr<osg::Vec4Array> colours;
    osg::ref_ptr<osg::Vec4Array> line_colour;
    osg::ref_ptr<PtrWrapper> wrapper;

private:
    // Copies positions and colours into the arrays (as far as both last).
    void copy_arrays();
    void give_highlight(std::uint32_t c) override;
    void take_highlight_back() override;
    // The drawings of the objects under the body (nodes, frames, sensors).
    std::vector<DrawObjectBase*> child_drawings() const;
};

// Shows one natural mode of a flexible body (the body is in mode view while the display exists): the drawn mesh
// deformed by the scaled mode shape times the cosine of a phase, the interface nodes and the CS0 frame moved with it,
// the mesh coloured by the length of the displacement; a timer of 125 ms steps the phase through 241 pictures (ten
// periods).
class ShapeVisualization : public QObject, public FlexBody::IModeShapeView {
    Q_OBJECT
public:
    explicit ShapeVisualization(dmsFlexBody* body);
    ~ShapeVisualization() override;

    void start(std::uint64_t mode) override;
    void stop() override;
    void showStill(std::uint64_t mode) override;
    bool isRunning() const override { return timer->isActive(); }
    // The undeformed shape in the body's own colour.
    void showRest();
    void showUndeformed() override { showRest(); }
    void showMode(std::uint64_t mode, double phase, std::int32_t palette);
    void tick();

    dmsFlexBody* body;
    std::vector<double> modeScales;
    std::vector<double> modeMaxDisplacements;
    std::vector<double> phases;  // 241
    QTimer* timer;
    std::uint64_t frameIndex = 0;
    std::uint64_t mode = 0;
    std::uint64_t pictures = 0;  // pictures shown, for the tests

private:
    void prepareScales();
};

// Gives a flexible body of the store its drawing maker and makes the drawing when it has none; false for
// any other object.
bool DrawFlexBodyObject(dmsPassport* object);

}  // namespace Mekvora::Graphics
