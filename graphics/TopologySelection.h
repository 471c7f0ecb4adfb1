// Picking the vertices, edges or faces of one model object: a scene that shows only that object with the items
// of one kind, each carrying its number as the user value "ID"; clicks select items (red), a right click turns
// the selection into new objects of a kernel storage file model, or names the chosen numbers elsewhere.
#pragma once

#include <QString>
#include <QWidget>

#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/StateSet>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/SceneNodes.h"
#include "platform/geomkernel/Topols.h"

class dmsPassport;

namespace Mekvora::Graphics {

// The distinct "ID" values of the items within 5 pixels of the window position (origin bottom left), nearest
// first.
std::vector<std::uint32_t> PickItemIds(osg::Camera* camera, double x, double y);

namespace TopologySelection {

enum Mode { Vertices = 0, Edges = 1, Faces = 2 };

class Scene : public IScene {
public:
    Scene(QWidget* widget, dmsPassport* object, int mode);
    ~Scene() override;

    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings& settings) override;

    // Selects one item of the current mode (once).
    void select(std::uint32_t id);
    void clear_selection();
    // One new object of the kernel storage file model per selected item; false outside such a model or at the
    // first failure (what was made stays).
    bool create_objects();

    int mode() const { return mode_; }
    const std::vector<osg::MatrixTransform*>& items(int mode) const { return items_[static_cast<std::size_t>(mode)]; }
    const std::vector<std::uint32_t>& selection() const { return selection_; }
    osg::StateSet* highlight(int mode) const { return highlights_[static_cast<std::size_t>(mode)].get(); }
    osg::Geometry* object_geometry() const { return object_geometry_.get(); }
    osg::Group* face_edges() const { return face_edges_.get(); }
    QWidget* widget() const { return widget_; }

    // Tells the user the outcome of a right click (a modal information box; tests answer through it).
    static std::function<void(QWidget* parent, const QString& title, const QString& text)>& message_box();

private:
    void build_vertices(osg::MatrixTransform* placement);
    void build_edges(osg::MatrixTransform* placement);
    void build_faces(osg::MatrixTransform* placement);

    QWidget* widget_;
    dmsPassport* object_;
    RGK::Topols::Body body_;
    std::uint32_t color_ = 0;
    int mode_;
    osg::ref_ptr<osg::Group> root_ = new osg::Group;
    osg::ref_ptr<osg::Geometry> object_geometry_ = new osg::Geometry;
    osg::ref_ptr<osg::Group> face_edges_;
    std::array<std::vector<osg::MatrixTransform*>, 3> items_;
    std::array<osg::ref_ptr<osg::StateSet>, 3> highlights_;
    std::vector<std::uint32_t> selection_;
};

// A left click selects the nearest item under the cursor (or clears the selection over nothing); a right click
// with a selection makes the objects or names the selected numbers.
class SceneInteractor : public ISceneInteractor {
public:
    explicit SceneInteractor(Scene* scene) : scene_(scene) {}
    void reset_pick_position() override {}
    void select_next_at(osg::Camera*, double, double) override {}
    void select_at(osg::Camera* camera, double x, double y) override;
    bool context_menu_at(osg::Camera* camera, double x, double y) override;
    const std::vector<dmsPassport*>& candidates_at(osg::Camera*, double, double) override { return none_; }
    std::optional<osg::Vec3d> point_at(osg::Camera*, double, double) override { return std::nullopt; }

private:
    Scene* scene_;
    std::vector<std::uint32_t> ids_;
    std::vector<dmsPassport*> none_;
};

}  // namespace TopologySelection
}  // namespace Mekvora::Graphics
