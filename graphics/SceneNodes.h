// Scene-graph nodes that let one scene be shown by several viewports: a transform that keeps its subgraph at
// a constant size on the screen, a group that filters its children by the current viewport's masks, the
// settings record through which traversals find the viewport, and the scene and interactor interfaces.
#pragma once

#include <osg/Drawable>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Vec3d>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class dmsPassport;

namespace Mekvora::Graphics {

// What one viewport shows: a traversal mask per switch index and a screen-size factor per size index.
struct ViewportSettings {
    std::array<std::uint32_t, 4> traversal_masks{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::array<double, 2> size_factors{1.0, 1.0};
    float trace_alpha = 1.0f;
};

// The user data by which a traversal finds its viewport's settings (not owned).
class ViewportSettingsWrapper : public osg::Referenced {
public:
    explicit ViewportSettingsWrapper(const ViewportSettings* settings) : settings(settings) {}
    const ViewportSettings* settings;
};

namespace Nodes {

// Scales its subgraph so that a sphere of radius 0.48 units measures `size` pixels; the scale of the last
// cull traversal is kept for picks and other traversals (a transform never drawn, one kept for picking only,
// takes its scale from each pick's camera). A cull that finds the size on the screen unchanged but
// for round-off (an orthographic view turned) leaves the scale as it was, to the last bit.
class ScreenScaleTransform : public osg::MatrixTransform {
public:
    ScreenScaleTransform(double size, std::uint64_t size_index);
    bool computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* visitor) const override;
    bool computeWorldToLocalMatrix(osg::Matrix& matrix, osg::NodeVisitor* visitor) const override;
    // The scale for a cull: with `to_cull_frame`, the transform's parent frame is taken to the frame of the
    // cull's current matrices by it (a cull that walks a subgraph without pushing its matrices).
    void compute_scale(osg::NodeVisitor* visitor, const osg::Matrix* to_cull_frame = nullptr) const;

    double size;
    std::uint64_t size_index;
    mutable double scale = 1.0;
    // Whether a cull has given the scale; until then a pick computes it from its own camera.
    mutable bool drawn = false;
};

}  // namespace Nodes

// A group whose children are visited with the current viewport's mask of its switch index.
class NodeMaskSwitchGroup : public osg::Group {
public:
    explicit NodeMaskSwitchGroup(std::uint32_t switch_index = 3) : switch_index(switch_index) {}
    void traverse(osg::NodeVisitor& visitor) override;
    // The traversal mask the children are visited with (the visitor's own without viewport settings).
    osg::Node::NodeMask children_mask(osg::NodeVisitor& visitor) const;
    std::uint32_t switch_index;
};

// Makes a drawable count as the single point at its origin in its parents' bounds (screen-sized pictograms).
osg::Drawable::ComputeBoundingBoxCallback* ZeroBoundingBoxCallback();

// The mouse handling of a scene in a viewport. Positions are window pixels, origin bottom left.
class ISceneInteractor {
public:
    virtual ~ISceneInteractor() = default;
    virtual void reset_pick_position() = 0;
    virtual void select_next_at(osg::Camera* camera, double x, double y) = 0;
    virtual void select_at(osg::Camera* camera, double x, double y) = 0;
    virtual bool context_menu_at(osg::Camera* camera, double x, double y) = 0;
    virtual const std::vector<dmsPassport*>& candidates_at(osg::Camera* camera, double x, double y) = 0;
    virtual std::optional<osg::Vec3d> point_at(osg::Camera* camera, double x, double y) = 0;
};

// Finds nothing and shows no menu; a viewport uses it when it has no interactor.
class NullSceneInteractor : public ISceneInteractor {
public:
    void reset_pick_position() override {}
    void select_next_at(osg::Camera*, double, double) override {}
    void select_at(osg::Camera*, double, double) override {}
    bool context_menu_at(osg::Camera*, double, double) override { return false; }
    const std::vector<dmsPassport*>& candidates_at(osg::Camera*, double, double) override;
    std::optional<osg::Vec3d> point_at(osg::Camera*, double, double) override { return std::nullopt; }
};

// A scene shown by scene views.
class IScene {
public:
    virtual ~IScene() = default;
    virtual osg::Node* root() = 0;
    virtual std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings& settings) = 0;
};

}  // namespace Mekvora::Graphics
