#include "graphics/SceneView.h"

#include <QAction>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QMouseEvent>
#include <QLabel>
#include <QOffscreenSurface>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "graphics/CoordinateStatusBar.h"
#include "graphics/ForceViewManager.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/KeyboardLayout.h"
#include "graphics/SceneViewSettingsDialog.h"
#include "graphics/TopologySelection.h"
#include "graphics/ViewController.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

namespace {

// The view's icons and texts are compiled in; they are there before the first workbench is made.
const bool resources_registered = [] {
    RegisterWorkbenchResources();
    return true;
}();

// The view's texts are translated in the context "SceneView".
QString Tr(const char* text) { return QCoreApplication::translate("SceneView", text); }

}  // namespace

bool OpenGLAvailable()
{
    static const bool available = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return false;
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        return surface.isValid() && context.makeCurrent(&surface);
    }();
    return available;
}

SceneView::SceneView(IScene* scene, const std::string& title, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SceneView"));
    resize(1280, 1024);
    setWindowTitle(QString::fromStdString(title));
    setFocusPolicy(Qt::StrongFocus);
    context_menu_ = new QMenu(this);
    context_menu_->setObjectName(QStringLiteral("SceneViewContextMenu"));
    // The two settings dialogs are made on first use; the legend shows the first flexible body until then, as
    // the flexible-body dialog would have it.
    if (const std::vector<FlexBodyRecord> bodies = CurrentFlexBodyRecords(); !bodies.empty()) {
        legend_body_ = bodies.front().body;
        color_legend_.attach(bodies.front().settings);
    }
    auto* menu_bar = new QMenuBar(this);
    menu_bar->setObjectName(QStringLiteral("menubar"));
    menu_bar->setGeometry(0, 0, 1280, 33);
    setMenuBar(menu_bar);
    statusBar()->setObjectName(QStringLiteral("statusbar"));
    statusBar()->setSizeGripEnabled(false);
    if (OpenGLAvailable() && scene) {
        scene_ = scene;
        root_->addChild(scene->root());
        osg::ref_ptr<osg::Node> root = root_.get();
        viewport_ = new OSGViewport(settings_, root, this);
        viewport_->set_scene_interactor(scene->create_interactor(settings_));
        viewport_->setAttribute(Qt::WA_NoSystemBackground);
        setCentralWidget(viewport_);
        status_bar_ = new CS_StatusBar(viewport_, this);
        status_bar_->find_node = [](const std::string& name) -> dmsPassport* {
            GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
            return workbench ? workbench->callbacks().find_node(name) : nullptr;
        };
        status_bar_->node_matrix = [](dmsPassport* node, osg::Matrixd& matrix) {
            GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
            return workbench && workbench->callbacks().point_matrix(node, matrix);
        };
        statusBar()->addPermanentWidget(status_bar_, 1);
        force_view_ = new ForceView::Manager(viewport_, this);
        create_actions();
        // Installed after the mode manager's filter, so this one sees the viewport's events first.
        viewport_->installEventFilter(this);
    } else {
        no_gl_text_ = new QLabel(tr("3-D view unavailable: no OpenGL context could be created."), this);
        no_gl_text_->setObjectName(QStringLiteral("NoOpenGLText"));
        no_gl_text_->setAlignment(Qt::AlignCenter);
        no_gl_text_->setWordWrap(true);
        setCentralWidget(no_gl_text_);
        statusBar()->hide();
    }
}

SceneView::~SceneView()
{
    destroying_ = true;
    if (container_) {
        container_->remember_settings(view_settings_);
        container_->remove_scene_view(this);
    }
}

void SceneView::redraw()
{
    update_enabling();
    if (force_view_)
        force_view_->refresh();
    if (viewport_)
        viewport_->update();
}

void SceneView::update_enabling()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    const bool fixed = store && store->IsFixed();
    if (QAction* trace = action("action_Trace")) {
        trace->setEnabled(fixed);
        // The record's trace flag stays: applying the settings again switches the trace on again.
        if (!fixed && (trace->isChecked() || (viewport_ && viewport_->trace_enabled())))
            set_trace(false);
    }
    // The force view shows a calculation's loads: off, and its data gone, once the model is released.
    if (QAction* forces = action("action_Forces")) {
        forces->setEnabled(fixed);
        if (!fixed && force_view_ && (forces->isChecked() || force_view_->enabled() || force_view_->data())) {
            forces->setChecked(false);
            toggle_force_view(false);
            force_view_->reset();
        }
    }
    // Points are added only to a model that is neither fixed for a calculation nor being edited as text.
    if (QAction* add = action("action_AddPoint"))
        add->setEnabled(!fixed && !WorkbenchCallbacks::model_text_modified());
}

void SceneView::update_model_state()
{
    update_enabling();
    if (mode_manager_)
        mode_manager_->set_current_mode(SelectSingle);
}

QAction* SceneView::make_action(const char* object_name, const QString& text, bool checkable, const QString& shortcut,
                                const char* icon)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(object_name));
    action->setCheckable(checkable);
    if (icon)
        action->setIcon(QIcon(QStringLiteral(":/Workbench/toolbar/") + QString::fromLatin1(icon)));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    // Shortcut keys are handled by this view's key filter, never while another window has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
    return action;
}

QAction* SceneView::action(const char* object_name) const
{
    return findChild<QAction*>(QString::fromLatin1(object_name));
}

void SceneView::create_actions()
{
    QAction* select = make_action("action_SelectSingle", Tr("Single Select"), true, {}, "select_single.png");
    select->setToolTip(Tr("Single Select"));
    QAction* add_point = make_action("action_AddPoint", Tr("AddPoint"), true, QStringLiteral("F2"), "add_point.png");
    QAction* fit = make_action("action_FitIn", Tr("FitIn"), false, QStringLiteral("F"), "fit_in.png");
    QAction* projection = make_action("action_Projection", Tr("Projection"), false, {}, "projection.png");
    QAction* pan = make_action("action_Pan", Tr("Pan"), true, QStringLiteral("T"), "pan.png");
    QAction* rotate = make_action("action_Rotate", Tr("Rotate"), true, QStringLiteral("R"), "rotate.png");
    QAction* zoom_box = make_action("action_ZoomBox", Tr("Box Zoom"), true, QStringLiteral("S"), "zoom_box.png");
    zoom_box->setToolTip(Tr("Box Zoom"));
    QAction* zoom = make_action("action_Zoom", Tr("Zoom"), true, QStringLiteral("Z"), "zoom.png");
    zoom->setToolTip(Tr("Zoom"));
    QAction* settings = make_action("action_Settings", Tr("Settings"), false, {}, "settings.png");
    QAction* flexbody =
        make_action("action_FlexBodySettings", Tr("FlexBodySettings"), false, {}, "flex_body_settings.png");
    QAction* grid = make_action("action_Grid", Tr("Grid"), true, {}, "grid.png");
    QAction* filter = make_action("action_Filter", Tr("Filter"), true, {}, "filter.png");
    QAction* display = make_action("action_DisplayMode", Tr("DisplayMode"), true, {}, "display_mode.png");
    QAction* shadows = make_action("action_Shadows", Tr("Shadows"), true, {}, "shadows.png");
    QAction* trace = make_action("action_Trace", Tr("Trace"), true, {}, "trace.png");
    QAction* move_body = make_action("action_MoveBody", Tr("MoveBody"), true, {}, "move_body.png");
    QAction* forces = make_action("action_Forces", Tr("Forces"), true, {}, "forces.png");
    QAction* all_forces = make_action("action_AllForces", Tr("AllForces"), false, {}, "all_forces.png");
    QAction* body_forces = make_action("action_BodyForces", Tr("BodyForces"), true, {}, "body_forces.png");
    QAction* toolbar = make_action("action_Toolbar", Tr("Toolbar"), true, {});
    toolbar->setToolTip(Tr("Toolbar"));
    QAction* controller = make_action("action_Controller", Tr("Controller"), true, {});
    QAction* status = make_action("action_Statusbar", Tr("Statusbar"), true, {});
    QAction* triad = make_action("action_CoordinateSystem", Tr("CoordinateSystem"), true, {});
    QAction* closest = make_action("action_ColsestCoordinatePlane", Tr("Closest coordinate plane"), false, {});
    QAction* copy = make_action("action_CopyImage", Tr("Copy image"), false, {});
    QAction* depth = make_action("action_BoxSelectDepth", Tr("Box Select Depth"), true, {}, "select_depth_top.png");
    depth->setToolTip(Tr("Box Select Depth"));
    connect(depth, &QAction::toggled, depth, [depth](bool on) {
        depth->setIcon(QIcon(on ? QStringLiteral(":/Workbench/toolbar/select_depth_all.png")
                                : QStringLiteral(":/Workbench/toolbar/select_depth_top.png")));
    });
    QAction* move_point = make_action("action_MovePoint", Tr("Move Point"), true, {}, "move_point.png");
    move_point->setToolTip(Tr("Move Point"));
    QAction* around =
        make_action("action_RotateAroundCursor", Tr("Rotate around cursor"), true, {}, "rotate_around_cursor.png");
    QAction* select_box = make_action("action_SelectBox", Tr("Box Select"), true, {}, "select_box.png");
    select_box->setToolTip(Tr("Box Select"));

    connect(viewport_, &OSGViewport::paint, this, [this](OSGViewport* v) {
        color_legend_.paint(v);
        mode_manager_->paint(v);
    });
    connect(filter, &QAction::triggered, this, [this](bool on) { view_settings_.filter_enabled = on; });
    connect(filter, &QAction::triggered, this, &SceneView::apply_filter);
    connect(fit, &QAction::triggered, viewport_, &OSGViewport::fit_in);
    connect(display, &QAction::triggered, this, &SceneView::toggle_display_mode);
    connect(trace, &QAction::triggered, this, [this](bool on) { set_trace(on); });

    projection_menu_ = new QMenu(this);
    projection_menu_->setObjectName(QStringLiteral("ProjectionMenu"));
    static const struct {
        const char* name;
        const char* text;
        const char* shortcut;
        int view;
    } views[] = {{"action_Projection_Front", QT_TR_NOOP("Front"), "Shift+F", Front},
                 {"action_Projection_Back", QT_TR_NOOP("Back"), "Shift+B", Back},
                 {"action_Projection_Left", QT_TR_NOOP("Left"), "Shift+L", Left},
                 {"action_Projection_Right", QT_TR_NOOP("Right"), "Shift+R", Right},
                 {"action_Projection_Top", QT_TR_NOOP("Top"), "Shift+T", Top},
                 {"action_Projection_Bottom", QT_TR_NOOP("Bottom"), "Shift+U", Bottom},
                 {"action_Projection_Isometric", QT_TR_NOOP("Isometric"), "Shift+I", Isometric}};
    for (const auto& v : views) {
        QAction* a = make_action(v.name, Tr(v.text), false, QString::fromLatin1(v.shortcut));
        projection_menu_->addAction(a);
        const int which = v.view;
        connect(a, &QAction::triggered, this, [this, which] { viewport_->set_projection(which); });
    }
    projection->setMenu(projection_menu_);

    connect(settings, &QAction::triggered, this, &SceneView::open_settings_dialog);
    connect(flexbody, &QAction::triggered, this, &SceneView::open_flexbody_settings_dialog);
    connect(forces, &QAction::triggered, this, &SceneView::toggle_force_view);
    connect(all_forces, &QAction::triggered, this, [this] {
        if (force_view_)
            force_view_->show_all_forces();
    });
    // Enabled while the force view is on.
    all_forces->setEnabled(false);
    body_forces->setEnabled(false);
    for (QAction* hidden : {select_box, depth, grid, shadows, move_body}) {
        hidden->setVisible(false);
        if (hidden != select_box)
            hidden->setEnabled(false);
    }

    context_menu_->addAction(settings);
    context_menu_->addAction(flexbody);
    context_menu_->addSeparator();
    context_menu_->addAction(toolbar);
    context_menu_->addAction(controller);
    context_menu_->addAction(status);
    context_menu_->addAction(triad);
    context_menu_->addSeparator();
    context_menu_->addAction(closest);
    context_menu_->addAction(projection);
    context_menu_->addSeparator();
    context_menu_->addAction(copy);

    build_tool_bar();
    connect(toolbar, &QAction::triggered, tool_bar_, &QWidget::setVisible);
    connect(controller, &QAction::triggered, this, [this](bool on) {
        if (on)
            show_controller();
        else if (controller_ && controller_->isVisible())
            controller_->hide();
    });
    connect(viewport_, &OSGViewport::controller_requested, this, &SceneView::show_controller);
    connect(status, &QAction::triggered, statusBar(), &QWidget::setVisible);
    connect(triad, &QAction::triggered, viewport_, &OSGViewport::show_coordinate_system);
    connect(closest, &QAction::triggered, viewport_, &OSGViewport::align_to_closest_coordinate_plane);
    connect(copy, &QAction::triggered, viewport_, &OSGViewport::copy_image);
    connect(viewport_, &OSGViewport::context_menu_requested, this, &SceneView::open_context_menu);
    connect(context_menu_, &QMenu::aboutToHide, this, [this] { setFocus(); });

    apply_settings();

    mode_manager_ = new OSGViewportModeManager(this, viewport_, this);
    mode_manager_->add_mode(SelectSingle, std::make_unique<OSGViewportSelectSingleMode>(viewport_), select, false);
    mode_manager_->add_mode(Pan, std::make_unique<OSGViewportPanMode>(viewport_), pan, true,
                            {Qt::MiddleButton, Qt::ControlModifier});
    mode_manager_->add_mode(Rotate, std::make_unique<OSGViewportRotateMode>(viewport_), rotate, true);
    mode_manager_->add_mode(RotateAroundCursor, std::make_unique<OSGViewportRotateAroundCursorMode>(viewport_), around,
                            true, {Qt::MiddleButton, Qt::NoModifier});
    mode_manager_->add_mode(AddPoint, std::make_unique<OSGViewportAddPointMode>(viewport_, status_bar_), add_point,
                            true);
    mode_manager_->add_mode(ZoomBox, std::make_unique<OSGViewportZoomBoxMode>(viewport_), zoom_box, true);
    mode_manager_->add_mode(Zoom, std::make_unique<OSGViewportZoomMode>(viewport_), zoom, true);
    mode_manager_->add_mode(MovePoint, std::make_unique<OSGViewportMovePointMode>(viewport_, status_bar_), move_point,
                            true);
    // Modes that wait for one object picked in the view or elsewhere: the status bar's base node, the body whose
    // loads the force view shows, the reduction point of a load.
    auto back_to_selection = [this] { mode_manager_->set_current_mode(SelectSingle); };
    mode_manager_->add_mode(SelectNode,
                            std::make_unique<OSGViewportSelectCallbackMode>(
                                viewport_, 1009,
                                [this, back_to_selection](void* object, int type, int) {
                                    if (type != 1009)
                                        return;
                                    status_bar_->select_node(ForceView::ObjectName(static_cast<dmsPassport*>(object)));
                                    back_to_selection();
                                }),
                            status_bar_->select_node_action(), false);
    mode_manager_->add_mode(SelectForceBody,
                            std::make_unique<OSGViewportSelectCallbackMode>(
                                viewport_, 1012,
                                [this, back_to_selection](void* object, int type, int) {
                                    if (type != 1012)
                                        return;
                                    force_view_->open_body_forces(static_cast<dmsPassport*>(object));
                                    back_to_selection();
                                }),
                            body_forces, false);
    mode_manager_->add_mode(SelectReductionPoint,
                            std::make_unique<OSGViewportSelectCallbackMode>(
                                viewport_, 1011,
                                [this, back_to_selection](void* object, int type, int) {
                                    if (type != 1011)
                                        return;
                                    force_view_->set_reduction_point(static_cast<dmsPassport*>(object));
                                    back_to_selection();
                                }),
                            force_view_->select_point_action(), false);
    update_model_state();
    // Scoped to this view, the filter may stay installed; activation only decides the current view.
    mode_manager_->install_key_filter();
}

void SceneView::build_tool_bar()
{
    tool_bar_ = new QToolBar(this);
    tool_bar_->setObjectName(QStringLiteral("toolbar"));
    tool_bar_->setIconSize(QSize(32, 32));
    tool_bar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tool_bar_);
    static const char* const order[] = {"action_SelectSingle",
                                        "action_SelectBox",
                                        "action_BoxSelectDepth",
                                        nullptr,
                                        "action_FitIn",
                                        "action_Projection",
                                        nullptr,
                                        "action_Pan",
                                        "action_RotateAroundCursor",
                                        "action_Rotate",
                                        "action_ZoomBox",
                                        "action_Zoom",
                                        nullptr,
                                        "action_AddPoint",
                                        nullptr,
                                        "action_Settings",
                                        "action_FlexBodySettings",
                                        "action_Grid",
                                        "action_Filter",
                                        "action_DisplayMode",
                                        "action_Shadows",
                                        "action_Trace",
                                        nullptr,
                                        "action_MovePoint",
                                        "action_MoveBody",
                                        nullptr,
                                        "action_Forces",
                                        "action_AllForces",
                                        "action_BodyForces"};
    for (const char* name : order) {
        if (!name)
            tool_bar_->addSeparator();
        else
            tool_bar_->addAction(action(name));
    }
    if (auto* button = qobject_cast<QToolButton*>(tool_bar_->widgetForAction(action("action_Projection"))))
        button->setPopupMode(QToolButton::InstantPopup);
}

void SceneView::set_trace(bool on)
{
    if (QAction* trace = action("action_Trace"))
        trace->setChecked(on);
    if (viewport_)
        viewport_->set_trace(on);
}

void SceneView::capture_live_settings()
{
    if (QAction* display = action("action_DisplayMode"))
        view_settings_.solid_style = display->isChecked();
    if (QAction* trace = action("action_Trace"))
        view_settings_.trace = trace->isChecked();
    if (tool_bar_)
        view_settings_.toolbar = !tool_bar_->isHidden();
    view_settings_.statusbar = !statusBar()->isHidden();
    if (viewport_)
        view_settings_.coordinate_system = viewport_->is_coordinate_system_visible();
}

void SceneView::show_controller()
{
    if (!viewport_)
        return;
    if (!controller_)
        controller_ = new Controller(viewport_);
    // Placed by its size once shown: its layout fixes the size only then.
    controller_->show();
    const QPoint corner =
        viewport_->mapToGlobal(QPoint(0, 0)) + QPoint(std::max(0, viewport_->width() - controller_->width()),
                                                      std::max(0, viewport_->height() - controller_->height()));
    controller_->move(corner);
}

SettingsDialog* SceneView::settings_dialog()
{
    if (settings_dialog_)
        return settings_dialog_;
    settings_dialog_ = new SettingsDialog(&view_settings_, this);
    settings_dialog_->setModal(true);
    if (viewport_)
        connect(settings_dialog_, &QDialog::accepted, this, [this] {
            settings_dialog_->store_settings();
            if (container_)
                container_->remember_settings(view_settings_);
            apply_settings();
        });
    return settings_dialog_;
}

void SceneView::open_settings_dialog()
{
    capture_live_settings();
    settings_dialog();
    settings_dialog_->load_settings();
    settings_dialog_->show();
    settings_dialog_->raise();
    settings_dialog_->activateWindow();
}

void SceneView::open_context_menu(QPoint position)
{
    if (QAction* toolbar = action("action_Toolbar"))
        toolbar->setChecked(tool_bar_ && !tool_bar_->isHidden());
    if (QAction* controller = action("action_Controller"))
        controller->setChecked(controller_ && controller_->isVisible());
    if (QAction* status = action("action_Statusbar"))
        status->setChecked(!statusBar()->isHidden());
    if (QAction* triad = action("action_CoordinateSystem"))
        triad->setChecked(viewport_ && viewport_->is_coordinate_system_visible());
    context_menu_->popup(position);
}

void SceneView::apply_image_settings()
{
    settings_.size_factors[1] = ArrowSizeFactor(view_settings_.arrow_size);
    display_mode_ = view_settings_.solid_style ? 1 : 0;
    if (QAction* display = action("action_DisplayMode"))
        display->setChecked(display_mode_ == 1);
    settings_.trace_alpha = TraceAlpha(view_settings_.trace_fade);
    set_trace(view_settings_.trace);
}

void SceneView::apply_content_settings()
{
    if (tool_bar_)
        tool_bar_->setVisible(view_settings_.toolbar);
    statusBar()->setVisible(view_settings_.statusbar);
    if (QAction* triad = action("action_CoordinateSystem"))
        triad->setChecked(view_settings_.coordinate_system);
    if (viewport_)
        viewport_->show_coordinate_system(view_settings_.coordinate_system);
}

void SceneView::apply_color_settings()
{
    // Row 0 (the selection colour) is not applied: highlighting stays pure red.
    for (std::size_t i = 0; i < ColorTypeCodes.size(); ++i)
        WorkbenchCallbacks::set_palette_color()(ColorTypeCodes[i], view_settings_.colors[i + 1] & 0xFFFFFFu);
}

void SceneView::apply_settings()
{
    if (QAction* filter = action("action_Filter"))
        filter->setChecked(view_settings_.filter_enabled);
    apply_image_settings();
    apply_filter();
    apply_content_settings();
    apply_color_settings();
    if (viewport_) {
        viewport_->update_trace_alpha();
        viewport_->update();
    }
}

void SceneView::apply_filter()
{
    const auto masks = FilterMasks(view_settings_, display_mode_);
    settings_.traversal_masks = masks;
    if (viewport_) {
        viewport_->interactor().reset_pick_position();  // what is hidden can no longer be picked
        viewport_->mark_view_changed();
        viewport_->update();
    }
}

void SceneView::start_topology_selection(dmsPassport* object, int kind)
{
    if (!viewport_)
        return;
    if (topology_scene_)
        end_topology_selection();
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    topology_scene_ = workbench ? workbench->callbacks().make_topology_selection_scene(this, object, kind)
                                : std::make_unique<TopologySelection::Scene>(this, object, kind);
    if (scene_)
        root_->removeChild(scene_->root());
    root_->addChild(topology_scene_->root());
    viewport_->set_scene_interactor(topology_scene_->create_interactor(settings_));
    // The view turns about the object: what lies far behind the centre of rotation is neither drawn nor picked.
    model_center_ = viewport_->center();
    viewport_->set_center(topology_scene_->root()->getBound().center());
    viewport_->mark_view_changed();
    viewport_->update();
}

void SceneView::end_topology_selection()
{
    if (!topology_scene_ || !viewport_)
        return;
    root_->removeChild(topology_scene_->root());
    if (scene_) {
        root_->insertChild(0, scene_->root());
        viewport_->set_scene_interactor(scene_->create_interactor(settings_));
    } else {
        viewport_->set_scene_interactor(std::make_unique<NullSceneInteractor>());
    }
    topology_scene_.reset();
    viewport_->set_center(model_center_);
    viewport_->mark_view_changed();
    viewport_->update();
}

void SceneView::toggle_force_view(bool on)
{
    if (!force_view_)
        return;
    if (QAction* all = action("action_AllForces"))
        all->setEnabled(on);
    if (QAction* body = action("action_BodyForces"))
        body->setEnabled(on);
    force_view_->set_enabled(on);
    if (on) {
        if (!root_->containsNode(force_view_->group()))
            root_->addChild(force_view_->group());
        if (!force_view_resize_)
            force_view_resize_ =
                connect(viewport_, &OSGViewport::view_size_changed, force_view_, &ForceView::Manager::on_view_resized);
    } else {
        root_->removeChild(force_view_->group());
        disconnect(force_view_resize_);
        force_view_resize_ = {};
        // The picking of a body or a reduction point ends with the force view.
        if (mode_manager_ && (mode_manager_->current_index() == SelectForceBody ||
                              mode_manager_->current_index() == SelectReductionPoint))
            mode_manager_->set_current_mode(SelectSingle);
    }
    if (viewport_) {
        viewport_->mark_view_changed();
        viewport_->update();
    }
}

void SceneView::toggle_display_mode(bool on)
{
    display_mode_ = on ? 1 : 0;
    apply_filter();
}

void SceneView::activate()
{
    if (active_)
        return;
    if (mode_manager_)
        mode_manager_->install_key_filter();
    emit activated(this);
    active_ = true;
}

void SceneView::deactivate()
{
    if (mode_manager_)
        mode_manager_->set_current_mode(SelectSingle);
    active_ = false;
}

bool SceneView::command_key(QKeyEvent* event)
{
    if (!viewport_ || event->isAutoRepeat())
        return false;
    const int key = LatinKeyOnSamePlace(event->key());
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && key == Qt::Key_F) {
        viewport_->fit_in();
        return true;
    }
    if (modifiers == Qt::ShiftModifier) {
        static const std::pair<int, int> views[] = {{Qt::Key_F, Front},    {Qt::Key_B, Back}, {Qt::Key_L, Left},
                                                    {Qt::Key_R, Right},    {Qt::Key_T, Top},  {Qt::Key_U, Bottom},
                                                    {Qt::Key_I, Isometric}};
        for (const auto& [k, view] : views)
            if (k == key) {
                viewport_->set_projection(view);
                return true;
            }
    }
    return false;
}

bool SceneView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            last_mouse_position_ = static_cast<QMouseEvent*>(event)->position();
            if (event->type() == QEvent::MouseMove && status_bar_ && status_bar_->isVisible()) {
                const osg::Vec3d p = viewport_->point_on_view_plane(last_mouse_position_);
                status_bar_->set_point(p.x(), p.y(), p.z());
            }
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
                if (mode_manager_ && mode_manager_->current_index() != SelectSingle)
                    mode_manager_->set_current_mode(SelectSingle);
                viewport_->select_next_at(last_mouse_position_);
                return true;
            }
            if (command_key(key))
                return true;
            break;
        }
        default: break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (mode_manager_ && mode_manager_->current_index() != SelectSingle)
            mode_manager_->set_current_mode(SelectSingle);
        if (topology_scene_)
            end_topology_selection();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void SceneView::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (container_) {
        capture_live_settings();
        container_->remember_settings(view_settings_);
    }
    // The container may hold the last reference: it lets the view go only after this event.
    emit closed(this);
}

void SceneView::focusInEvent(QFocusEvent* event)
{
    if (mode_manager_)
        mode_manager_->install_key_filter();
    active_ = true;
    emit activated(this);
    QMainWindow::focusInEvent(event);
}

SceneViewContainer::SceneViewContainer(QObject* parent) : QObject(parent) {}

SceneViewContainer::~SceneViewContainer()
{
    auto views = std::move(views_);
    for (auto& view : views)
        if (view)
            view->set_container(nullptr);
    views.clear();
}

std::weak_ptr<SceneView> SceneViewContainer::create_scene_view(IScene* scene, const std::string& title, QWidget* parent)
{
    auto* raw = new SceneView(scene, title, parent);
    raw->set_container(this);
    if (remembered_) {
        raw->view_settings() = *remembered_;
        raw->apply_settings();
    }
    // Deleted later, never inside its own event handling; a view its parent widget destroyed goes on its own.
    std::shared_ptr<SceneView> view(raw, [guard = QPointer<SceneView>(raw)](SceneView*) {
        if (guard && !guard->being_destroyed())
            guard->deleteLater();
    });
    connect(raw, &SceneView::activated, this, &SceneViewContainer::set_current_scene_view);
    connect(raw, &SceneView::closed, this, &SceneViewContainer::remove_scene_view);
    views_.push_back(view);
    current_view_ = raw;
    return view;
}

void SceneViewContainer::remove_scene_view(SceneView* scene_view)
{
    const auto it =
        std::find_if(views_.begin(), views_.end(), [scene_view](const auto& v) { return v.get() == scene_view; });
    if (it != views_.end()) {
        std::shared_ptr<SceneView> dropped = std::move(*it);
        views_.erase(it);
        if (dropped && !dropped->being_destroyed())
            dropped->set_container(nullptr);
    }
    current_view_ = views_.empty() ? nullptr : views_.back().get();
}

void SceneView::show_flexbody_settings()
{
    if (!flexbody_settings_) {
        flexbody_settings_ = new FlexBodySettingsDialog(&color_legend_, this);
        legend_body_ = nullptr;
        connect(flexbody_settings_, &FlexBodySettingsDialog::settings_changed, this, [this] {
            if (Workbench* workbench = CurrentWorkbench())
                workbench->update_draw_objects();
            redraw();
        });
    }
    flexbody_settings_->show();
    flexbody_settings_->raise();
    flexbody_settings_->activateWindow();
}

void SceneView::update_flexbody_display()
{
    if (flexbody_settings_ && flexbody_settings_->isVisible())
        flexbody_settings_->refresh_range();
    color_legend_.refresh_auto_range();
}

void SceneView::forget_flexbody(const dmsPassport* object)
{
    if (flexbody_settings_) {
        flexbody_settings_->forget_body(object);
    } else if (object && object == legend_body_) {
        legend_body_ = nullptr;
        color_legend_.attach(nullptr);
    }
}

}  // namespace Mekvora::Graphics
