// What the scene views ask of the host program about the model: the choice among the objects under the cursor
// and the selection it broadcasts (6047 select, 6050 clear, 6040 activate), the pick filter (selection mode)
// and the object menu. One instance per graphics workbench.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/Matrixd>
#include <osg/Vec3d>

class QTimer;
class QWidget;
class dmsPassport;

namespace Mekvora::Graphics {

class GraphicsWorkbench;
class IScene;
namespace ForceView {
class Data;
}

// Three coordinates of a new point, tagged with their form: 0 Cartesian (x, y, z), 1 cylindrical (φ, ρ, z),
// 2 spherical (φ, θ, ρ); angles in radians, lengths in metres. 255 marks a record that holds nothing.
struct PointCoordinateRecord {
    double c[3] = {0, 0, 0};
    std::uint8_t kind = 255;
};

// The cylindrical (φ, ρ, z) and spherical (φ, θ, r) coordinates of a point. At the origin the spherical
// angles are 0 (acos(0/0) would give θ = NaN).
osg::Vec3d CylindricalOf(const osg::Vec3d& p);
osg::Vec3d SphericalOf(const osg::Vec3d& p);

class WorkbenchCallbacks {
public:
    explicit WorkbenchCallbacks(GraphicsWorkbench* workbench);
    ~WorkbenchCallbacks();

    // Takes the objects under the cursor (nearest first) through the selection mode, then selects the first,
    // or the second when the first is already selected; no candidate clears the selection.
    void set_pick_candidates(const std::vector<dmsPassport*>& objects);
    // The next candidate, wrapping round; with none the selection is cleared.
    bool select_next_candidate();
    void activate_object(dmsPassport* object);
    void show_object_menu(dmsPassport* object);
    // 1 any object, 1012 bodies through the objects fixed to them, another type code: only that type.
    bool set_selection_mode(int mode);

    // An object is about to be deleted: it leaves the candidates (Tab must never select a dead object), and a
    // pending move notice for it is dropped.
    void forget_object(const dmsPassport* object);

    // The node (coordinate system) of that full name in the current model, or null.
    dmsPassport* find_node(const std::string& name) const;
    // The frame of a construction object as a row-vector matrix (p M = R p + o); false when it cannot be
    // brought up to date.
    bool point_matrix(dmsPassport* object, osg::Matrixd& matrix) const;

    // A new point at the coordinates, given in the node's frame (global without one): three coordinate
    // values and the point enter the root assembly under a free name, 6038 is broadcast and the project
    // marked modified. Nothing while a calculation runs or the model is fixed. An empty record throws
    // std::bad_variant_access.
    void add_point(const PointCoordinateRecord& record, dmsPassport* node);
    // The point's coordinate values take the position p (given in the reference node's frame, global without
    // one); the point is rebuilt and redrawn at once, and 6043 is posted once, 100 ms after the last move.
    void move_point(dmsPassport* point, const osg::Vec3d& p, dmsPassport* reference);
    // A coordinate point whose three coordinates are unnamed literal values: one that a drag may rewrite.
    bool is_movable_point(const dmsPassport* object) const;
    // The global position of a construction object; (0, 0, 0) for null or a non-geometric object.
    osg::Vec3d object_position(dmsPassport* object) const;
    // The point whose move notice is pending (null when none).
    dmsPassport* moved_point() const { return moved_point_; }
    QTimer* move_timer() const { return move_timer_.get(); }
    // Whether model edits from the view are refused now (a calculation runs or the model is fixed); the
    // host may replace the test by its own run state.
    std::function<bool()> edits_refused;

    // Set while the model's text is edited and not yet saved; the views add no points meanwhile.
    static bool& model_text_modified();

    int selection_mode() const { return selection_mode_; }
    const std::vector<dmsPassport*>& candidates() const { return candidates_; }
    std::size_t candidate_index() const { return candidate_index_; }

    // The object menu of the host; the tests and a host without menus leave it empty.
    std::function<void(dmsPassport*)> object_menu;
    // The program's object menu for every workbench without one of its own.
    static std::function<void(dmsPassport*)>& default_object_menu();
    // The scene that offers the object's vertices (kind 0), edges (1) or faces (2) for picking in the view.
    std::unique_ptr<IScene> make_topology_selection_scene(QWidget* view, dmsPassport* object, int kind) const;
    // The force view's data of the current model (its bodies), its arrows under the group.
    std::unique_ptr<ForceView::Data> make_force_view_data(osg::ref_ptr<osg::Group> group) const;

    // The host's colour of an object-type code as 0xRRGGBB (opaque grey 0x7F7F7F without a host), and its
    // store (a host without a palette ignores it).
    static std::function<std::uint32_t(int)>& palette_color();
    static std::function<void(int, std::uint32_t)>& set_palette_color();

private:
    bool refused() const;

    GraphicsWorkbench* workbench_;
    std::unique_ptr<QTimer> move_timer_;
    dmsPassport* moved_point_ = nullptr;
    std::vector<dmsPassport*> candidates_;
    std::size_t candidate_index_ = 0;
    int selection_mode_ = 1;
};

}  // namespace Mekvora::Graphics
