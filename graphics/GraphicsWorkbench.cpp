/*
 * Builds and takes down the graphics state of a workbench, and passes notices on to its draw
 * objects and scene views. The registry of draw objects is kept by the base class; the overrides
 * here add a back pointer to each drawing and keep the highlighted object and the shared looks in
 * step. Notices to the views loop over the view container and pass by a view that lacks the status
 * bar or viewport concerned. A static set of live workbenches lets the holder of a plain pointer
 * ask whether it still points to one.
 */
#include "graphics/GraphicsWorkbench.h"

#include "graphics/CoordinateStatusBar.h"

#include <QCoreApplication>
#include <QResource>
#include <QTranslator>

#include <osg/DisplaySettings>

#include <algorithm>
#include <cmath>
#include <set>

#include "graphics/DrawObjects.h"
#include "graphics/SceneView.h"
#include "model/values/dmsImage.h"

// The compiled-in blocks of a static library are registered by hand: the translation first, then the tool bar,
// cursors, models, pictograms, settings-dialog, controller, status-bar and force-view blocks. A block registered
// again is left as it is; each goes at exit.
void RegisterWorkbenchResources()
{
    // The macro declares an external function, so it must be used outside any namespace; that is
    // why this function stands before Mekvora::Graphics is opened.
    Q_INIT_RESOURCE(workbench_translations);
    Q_INIT_RESOURCE(workbench_toolbar);
    Q_INIT_RESOURCE(workbench_cursors);
    Q_INIT_RESOURCE(workbench_models);
    Q_INIT_RESOURCE(workbench_pictograms);
    Q_INIT_RESOURCE(workbench_settings_dialog);
    Q_INIT_RESOURCE(workbench_controller);
    Q_INIT_RESOURCE(workbench_cs_statusbar);
    Q_INIT_RESOURCE(workbench_force_view);
}

namespace Mekvora::Graphics {

namespace {
// Being local to a function, the set is created at its first use and so exists before the first
// workbench enters itself.
std::set<const GraphicsWorkbench*>& living()
{
    static std::set<const GraphicsWorkbench*> set;
    return set;
}
}  // namespace

// The pointer is only looked up, never followed, so one that belongs to a destroyed workbench may
// be passed.
bool GraphicsWorkbench::alive(const GraphicsWorkbench* workbench) { return living().count(workbench) > 0; }

GraphicsWorkbench::GraphicsWorkbench()
{
    living().insert(this);
    // The scene is built on these resources and refers to them, so they must be made first.
    resources_ = std::make_unique<SceneResources>();
    scene_ = std::make_unique<MekvoraScene>(*resources_);
    scene_views_ = std::make_unique<SceneViewContainer>(nullptr);
    callbacks_ = std::make_unique<WorkbenchCallbacks>(this);
    // The initialiser of a static local runs once per process, so later workbenches skip the
    // registration and the buffer hint.
    static const bool once = [] {
        RegisterWorkbenchResources();
        osg::DisplaySettings::instance()->setVertexBufferHint(osg::DisplaySettings::VERTEX_BUFFER_OBJECT);
        return true;
    }();
    (void)once;
    // The view's texts are translated once per application, which owns the translator: it goes (and is
    // uninstalled) with the application, and an application made later gets its own.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        const QString name = QStringLiteral("mekvora-workbench-translator");
        // The object name marks the translator among the application's direct children, which
        // keeps a second workbench from installing another one.
        if (!application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) {
            auto* translator = new QTranslator(application);
            translator->setObjectName(name);
            (void)translator->load(QStringLiteral(":/Workbench/translations/Workbench_ru_RU.qm"));
            QCoreApplication::installTranslator(translator);
        }
    }
}

GraphicsWorkbench::~GraphicsWorkbench()
{
    // Done first, so that alive() already answers false while the rest is taken down.
    living().erase(this);
    pick_callback_.reset();
    // Draw objects can outlive the workbench, so their back pointers are cleared. One that has
    // since been registered with another workbench keeps its pointer.
    for (DrawObjectBase* draw : registered())
        if (auto* common = dynamic_cast<DrawObjectCommon*>(draw); common && common->registered_with == this)
            common->registered_with = nullptr;
    if (CurrentWorkbench() == this)
        SetCurrentWorkbench(nullptr);
    // Views go before the scene they show, and the scene before the resources it was built on.
    // Because these are reset by hand, callbacks_ outlives the views; plain member destruction
    // would take callbacks_ first.
    scene_views_.reset();
    scene_.reset();
    resources_.reset();
}

// Without a waiting mode the pick is dropped: the weak pointer is then empty or expired and lock()
// gives null.
void GraphicsWorkbench::deliver_pick(void* object, int type_code, int method_code)
{
    // Held for the call: the mode may end (and drop its callback) inside it.
    if (std::shared_ptr<PickCallback> callback = pick_callback_.lock())
        (*callback)(object, type_code, method_code);
}

// Rewrites the two shared sets in slots 20 and 21 from a pair of sources: slots 10 and 12 for the
// normal look, 11 and 13 while an object is highlighted. The sources are not changed, so switching
// can be repeated.
void GraphicsWorkbench::switch_looks(bool highlight)
{
    auto& state_slots = resources_->state_slots;
    // The shared sets keep their identity: every node that uses them changes at once. The bin goes along
    // with the modes and attributes, so that the normal look draws exactly as before.
    auto copy = [](osg::StateSet& target, const osg::StateSet& source) {
        // merge alone only adds and overrides; without the clear, settings found only in the
        // previous look would remain.
        target.clear();
        target.merge(source);
        target.setRenderBinDetails(source.getBinNumber(), source.getBinName(), source.getRenderBinMode());
        target.setNestRenderBins(source.getNestRenderBins());
    };
    copy(*state_slots[20], *state_slots[highlight ? 11 : 10]);
    copy(*state_slots[21], *state_slots[highlight ? 13 : 12]);
    highlight_looks_ = highlight;
}

void GraphicsWorkbench::register_draw_object(DrawObjectBase* draw)
{
    // Every draw object enters the registry, but only a DrawObjectCommon has a back pointer to
    // set.
    Workbench::register_draw_object(draw);
    if (auto* common = dynamic_cast<DrawObjectCommon*>(draw))
        common->registered_with = this;
}

void GraphicsWorkbench::unregister_draw_object(DrawObjectBase* draw)
{
    // The highlight must be given up before the object leaves, or the base would keep pointing to
    // a drawing that is no longer registered. The first half of the test keeps a null argument
    // from matching when nothing is highlighted.
    if (highlighted() && highlighted() == draw) {
        draw->unhighlight();
        switch_looks(false);
        Workbench::set_highlighted(nullptr);
    }
    Workbench::unregister_draw_object(draw);
    if (auto* common = dynamic_cast<DrawObjectCommon*>(draw); common && common->registered_with == this)
        common->registered_with = nullptr;
}

// The shared looks change only when highlighting begins or ends. From nothing to A they are
// switched on, from A to B only the two objects change, and from B to nothing they are switched
// off. The base is told last, so highlighted() still gives the previous object until then.
void GraphicsWorkbench::set_highlighted(DrawObjectBase* draw)
{
    DrawObjectBase* previous = highlighted();
    if (draw == previous)
        return;
    if (previous)
        previous->unhighlight();
    else
        switch_looks(true);
    if (draw)
        draw->highlight(255);
    else
        switch_looks(false);
    Workbench::set_highlighted(draw);
}

void GraphicsWorkbench::update_draw_objects()
{
    // The bounds are taken once: an update does not register or unregister.
    const std::vector<DrawObjectBase*> list = registered();
    // Drawings that are not attached are passed over and keep their old state.
    for (DrawObjectBase* draw : list)
        if (auto* common = dynamic_cast<DrawObjectCommon*>(draw); common && common->attached)
            draw->update();
}

void GraphicsWorkbench::update_labels_of(const dmsPassport* object)
{
    if (!object)
        return;
    for (DrawObjectBase* draw : registered())
        if (auto* common = dynamic_cast<DrawObjectCommon*>(draw);
            common && static_cast<const dmsPassport*>(common->model) == object)
            common->update_label();
}

void GraphicsWorkbench::object_deleted(const dmsPassport* object)
{
    if (!object)
        return;
    if (selected_object == object)
        selected_object = nullptr;
    callbacks_->forget_object(object);
    for (const auto& view : scene_views_->views()) {
        // The bar and the view are tested separately, so a view without a status bar still forgets
        // the flexible body.
        if (CS_StatusBar* bar = view ? view->status_bar() : nullptr)
            bar->forget_node(object);
        if (view)
            view->forget_flexbody(object);
    }
}

void GraphicsWorkbench::repaint_views()
{
    for (const auto& view : scene_views_->views())
        if (OSGViewport* viewport = view ? view->viewport() : nullptr)
            viewport->repaint();
}

void GraphicsWorkbench::update_status_bar_units()
{
    for (const auto& view : scene_views_->views())
        if (CS_StatusBar* bar = view ? view->status_bar() : nullptr)
            bar->units_changed();
}

void GraphicsWorkbench::update_status_bar_frames()
{
    for (const auto& view : scene_views_->views())
        if (CS_StatusBar* bar = view ? view->status_bar() : nullptr)
            bar->update_node_frame();
}

void GraphicsWorkbench::check_status_bar_bases()
{
    for (const auto& view : scene_views_->views())
        if (CS_StatusBar* bar = view ? view->status_bar() : nullptr)
            bar->revalidate_node();
}

void GraphicsWorkbench::update_scene_views_state()
{
    for (const auto& view : scene_views_->views())
        if (view)
            view->update_model_state();
}

void GraphicsWorkbench::start_topology_selection(dmsPassport* object, int kind)
{
    // The request is dropped when there is no current view.
    if (SceneView* view = scene_views_->current_view())
        view->start_topology_selection(object, kind);
}

void GraphicsWorkbench::redraw()
{
    for (const auto& view : scene_views_->views())
        view->redraw();
}

// The weak pointer does not keep the view alive, so the caller has to lock it and test the result
// before each use.
std::weak_ptr<SceneView> GraphicsWorkbench::create_scene_view(QWidget* parent)
{
    return scene_views_->create_scene_view(scene_.get(), "Project View", parent);
}

std::size_t GraphicsWorkbench::scene_view_count() const { return scene_views_->views().size(); }

void GraphicsWorkbench::invalidate_views()
{
    for (const auto& view : scene_views_->views())
        if (OSGViewport* viewport = view->viewport())  // none without an OpenGL context
            viewport->mark_view_changed();
}

void GraphicsWorkbench::update_flexbody_views()
{
    for (const auto& view : scene_views_->views())
        view->update_flexbody_display();
}

// Gives 0 when there are no views or none of them has a viewport.
double GraphicsWorkbench::last_paint_ms() const
{
    double longest = 0;
    for (const auto& view : scene_views_->views())
        if (OSGViewport* viewport = view->viewport())
            longest = std::max(longest, viewport->last_paint_ms());
    return longest;
}

void GraphicsWorkbench::process_events() { QCoreApplication::processEvents(); }

GraphicsWorkbench* CurrentGraphicsWorkbench() { return dynamic_cast<GraphicsWorkbench*>(CurrentWorkbench()); }

// The angle is in radians from -pi to pi, and atan2 also handles x = 0: (0, 2, 5) becomes (pi/2,
// 2, 5). The arrays must be different ones, because out[0] is written before in[0] is read for the
// radius.
void to_cylindrical(const double in[3], double out[3])
{
    out[0] = std::atan2(in[1], in[0]);
    out[1] = std::sqrt(in[0] * in[0] + in[1] * in[1]);
    out[2] = in[2];
}

// Theta is measured from the z axis, in radians: (3, 0, 4) has r = 5 and becomes (0, acos(0.8),
// 5), with theta about 0.64.
void to_spherical(const double in[3], double out[3])
{
    const double r = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    out[0] = std::atan2(in[1], in[0]);
    out[1] = std::acos(in[2] / r);
    out[2] = r;
}

}  // namespace Mekvora::Graphics
