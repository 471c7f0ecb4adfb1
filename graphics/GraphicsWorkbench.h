// The graphics side of one open project: its scene resources, its scene, its scene views and the registry of
// draw objects with the one highlighted object. The model reaches it as the current workbench.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "graphics/MekvoraScene.h"
#include "graphics/SceneResources.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/DrawServices.h"

class QWidget;
class dmsPassport;

// Registers the graphics layer's nine compiled-in resource blocks (icons, cursors, the arrow model, pictograms and
// the Russian texts); done at start-up, before any workbench.
void RegisterWorkbenchResources();

namespace Mekvora::Graphics {

class SceneView;
class SceneViewContainer;

class GraphicsWorkbench : public Workbench {
public:
    GraphicsWorkbench();
    ~GraphicsWorkbench() override;

    SceneResources& resources() { return *resources_; }
    MekvoraScene& scene() { return *scene_; }
    SceneViewContainer& scene_views() { return *scene_views_; }

    void register_draw_object(DrawObjectBase* draw) override;
    void unregister_draw_object(DrawObjectBase* draw) override;
    void set_highlighted(DrawObjectBase* draw) override;
    void update_draw_objects() override;
    void redraw() override;
    // The registered drawings of the object take its name again for their labels (a label is laid out anew only
    // when the name changed): after a rename, which the windows announce as a change of the object. The object is
    // only compared with the drawings' models, never reached: a posted notice may come after it went.
    void update_labels_of(const dmsPassport* object);

    std::weak_ptr<SceneView> create_scene_view(QWidget* parent = nullptr);
    std::size_t scene_view_count() const;
    void invalidate_views();
    // A topology selection of the object (kind 0 vertices, 1 edges, 2 faces) in the current view.
    void start_topology_selection(dmsPassport* object, int kind);
    // After a calculation or a move through the results: every view's flexible-body settings and colour legend
    // follow the new field values.
    void update_flexbody_views();
    // The longest time the views took to draw their last frame, in milliseconds.
    double last_paint_ms() const;
    static void process_events();

    // Whether a workbench is still alive (draw objects outlive a closed project's workbench).
    static bool alive(const GraphicsWorkbench* workbench);
    // Whether the shared solid and surface looks are in their highlight-active form.
    bool highlight_looks() const { return highlight_looks_; }

    // Paints every view now (no event loop is run).
    void repaint_views();
    // Every view's coordinate bar reads the units of the current unit system again and shows its point in them.
    void update_status_bar_units();
    // Every view's coordinate bar places its reference node's frame again, so that a view shown in the frame of a
    // node on a moving body follows the node through a run or a replay.
    void update_status_bar_frames();
    // Every view's coordinate bar looks its reference node up again by name: a node that is gone (deleted or
    // renamed) gives the view back the project frame.
    void check_status_bar_bases();
    // Every view takes the host's model state into its actions and goes back to plain selection (the model was
    // fixed for a calculation or released).
    void update_scene_views_state();
    // An object is about to be deleted: the selection, the pick candidates and the reference nodes of the
    // views' status bars let it go.
    void object_deleted(const dmsPassport* object);
    // The host's answers to picks, selection modes and menus.
    WorkbenchCallbacks& callbacks() { return *callbacks_; }

    dmsPassport* selected_object = nullptr;

    // The callback of the view mode waiting for an object of one type: called with each object the host
    // reports as picked (its pointer, type code and method code) while the mode lives and is current.
    using PickCallback = std::function<void(void*, int, int)>;
    void set_pick_callback(std::weak_ptr<PickCallback> callback) { pick_callback_ = std::move(callback); }
    void clear_pick_callback() { pick_callback_.reset(); }
    void deliver_pick(void* object, int type_code, int method_code);

private:
    void switch_looks(bool highlight);

    std::unique_ptr<SceneResources> resources_;
    std::unique_ptr<MekvoraScene> scene_;
    std::unique_ptr<SceneViewContainer> scene_views_;
    std::unique_ptr<WorkbenchCallbacks> callbacks_;
    bool highlight_looks_ = false;
    std::weak_ptr<PickCallback> pick_callback_;
};

// The current workbench as the graphics layer knows it; null without one or when it is not a graphics one.
GraphicsWorkbench* CurrentGraphicsWorkbench();

// (x, y, z) -> (phi, rho, z) and (phi, theta, r).
void to_cylindrical(const double in[3], double out[3]);
void to_spherical(const double in[3], double out[3]);

}  // namespace Mekvora::Graphics
