#include "graphics/SceneView.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "graphics/CoordinateStatusBar.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/KeyboardLayout.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/dmsObjectStore.h"

namespace Mekvora::Graphics {

bool OpenGLAvailable()
{
    static const bool available = [] {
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

SceneView::SceneView(IScene* scene, const std::string& title, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString::fromStdString(title));
    setObjectName(QStringLiteral("SceneView"));
    flexbody_settings_ = new FlexBodySettingsDialog(&color_legend_, this);
    connect(flexbody_settings_, &FlexBodySettingsDialog::settings_changed, this, [this] {
        if (Workbench* workbench = CurrentWorkbench())
            workbench->update_draw_objects();
        redraw();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (OpenGLAvailable() && scene) {
        osg::ref_ptr<osg::Node> root = scene->root();
        viewport_ = new OSGViewport(settings_, root, this);
        viewport_->set_scene_interactor(scene->create_interactor(settings_));
        layout->addWidget(viewport_, 1);
        status_bar_ = new CS_StatusBar(viewport_, this);
        status_bar_->find_node = [](const std::string& name) -> dmsPassport* {
            GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
            return workbench ? workbench->callbacks().find_node(name) : nullptr;
        };
        status_bar_->node_matrix = [](dmsPassport* node, osg::Matrixd& matrix) {
            GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
            return workbench && workbench->callbacks().point_matrix(node, matrix);
        };
        layout->addWidget(status_bar_);
        // Shown on request, so that the drawing area keeps the window's size.
        status_bar_->setVisible(false);
        create_actions();
        // Installed after the mode manager's filter, so this one sees the viewport's events first.
        viewport_->installEventFilter(this);
    } else {
        no_gl_text_ = new QLabel(tr("3-D view unavailable: no OpenGL context could be created."), this);
        no_gl_text_->setObjectName(QStringLiteral("NoOpenGLText"));
        no_gl_text_->setAlignment(Qt::AlignCenter);
        no_gl_text_->setWordWrap(true);
        layout->addWidget(no_gl_text_);
    }
}

SceneView::~SceneView()
{
    destroying_ = true;
    if (container_)
        container_->remove_scene_view(this);
}

void SceneView::redraw()
{
    update_model_state();
    if (viewport_)
        viewport_->update();
}

void SceneView::update_model_state()
{
    // Points are added only to a model that is neither fixed for a calculation nor being edited as text.
    if (QAction* add = action("action_AddPoint")) {
        const dmsObjectStore* store = dmsObjectStore::Current();
        add->setEnabled(store && !store->IsFixed() && !WorkbenchCallbacks::model_text_modified());
    }
}

QAction* SceneView::make_action(const char* object_name, const QString& text, bool checkable, const QString& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(object_name));
    action->setCheckable(checkable);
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
    QAction* select = make_action("action_SelectSingle", tr("Single Select"), true, {});
    QAction* add_point = make_action("action_AddPoint", tr("AddPoint"), true, QStringLiteral("F2"));
    QAction* fit = make_action("action_FitIn", tr("FitIn"), false, QStringLiteral("F"));
    QAction* projection = make_action("action_Projection", tr("Projection"), false, {});
    QAction* pan = make_action("action_Pan", tr("Pan"), true, QStringLiteral("T"));
    QAction* rotate = make_action("action_Rotate", tr("Rotate"), true, QStringLiteral("R"));
    QAction* zoom_box = make_action("action_ZoomBox", tr("Box Zoom"), true, QStringLiteral("S"));
    QAction* zoom = make_action("action_Zoom", tr("Zoom"), true, QStringLiteral("Z"));
    QAction* move_point = make_action("action_MovePoint", tr("Move Point"), true, {});
    QAction* around = make_action("action_RotateAroundCursor", tr("Rotate around cursor"), true, {});
    QAction* closest = make_action("action_ColsestCoordinatePlane", tr("Closest coordinate plane"), false, {});
    QAction* copy = make_action("action_CopyImage", tr("Copy image"), false, {});
    connect(copy, &QAction::triggered, viewport_, &OSGViewport::copy_image);
    QAction* filter = make_action("action_Filter", tr("Filter"), true, {});
    connect(filter, &QAction::triggered, this, [this](bool on) {
        view_settings_.filter_enabled = on;
        apply_filter();
    });
    QAction* display = make_action("action_DisplayMode", tr("DisplayMode"), true, {});
    connect(display, &QAction::triggered, this, &SceneView::toggle_display_mode);
    QAction* triad = make_action("action_CoordinateSystem", tr("CoordinateSystem"), true, {});
    connect(triad, &QAction::triggered, viewport_, &OSGViewport::show_coordinate_system);
    QAction* status = make_action("action_Statusbar", tr("Statusbar"), true, {});
    connect(status, &QAction::toggled, status_bar_, &QWidget::setVisible);

    auto* menu = new QMenu(this);
    static const struct {
        const char* name;
        const char* text;
        const char* shortcut;
        int view;
    } views[] = {{"action_Projection_Front", "Front", "Shift+F", Front},
                 {"action_Projection_Back", "Back", "Shift+B", Back},
                 {"action_Projection_Left", "Left", "Shift+L", Left},
                 {"action_Projection_Right", "Right", "Shift+R", Right},
                 {"action_Projection_Top", "Top", "Shift+T", Top},
                 {"action_Projection_Bottom", "Bottom", "Shift+U", Bottom},
                 {"action_Projection_Isometric", "Isometric", "Shift+I", Isometric}};
    for (const auto& v : views) {
        QAction* a = make_action(v.name, tr(v.text), false, QString::fromLatin1(v.shortcut));
        menu->addAction(a);
        const int which = v.view;
        connect(a, &QAction::triggered, this, [this, which] { viewport_->set_projection(which); });
    }
    projection->setMenu(menu);
    connect(fit, &QAction::triggered, viewport_, &OSGViewport::fit_in);
    connect(closest, &QAction::triggered, viewport_, &OSGViewport::align_to_closest_coordinate_plane);

    mode_manager_ = new OSGViewportModeManager(this, viewport_, this);
    mode_manager_->add_mode(SelectSingle, std::make_unique<OSGViewportSelectSingleMode>(viewport_), select, false);
    mode_manager_->add_mode(Pan, std::make_unique<OSGViewportPanMode>(viewport_), pan, true,
                            {Qt::MiddleButton, Qt::ControlModifier});
    mode_manager_->add_mode(Rotate, std::make_unique<OSGViewportRotateMode>(viewport_), rotate, true);
    mode_manager_->add_mode(ZoomBox, std::make_unique<OSGViewportZoomBoxMode>(viewport_), zoom_box, true);
    mode_manager_->add_mode(Zoom, std::make_unique<OSGViewportZoomMode>(viewport_), zoom, true);
    mode_manager_->add_mode(RotateAroundCursor, std::make_unique<OSGViewportRotateAroundCursorMode>(viewport_), around,
                            true, {Qt::MiddleButton, Qt::NoModifier});
    mode_manager_->add_mode(AddPoint, std::make_unique<OSGViewportAddPointMode>(viewport_, status_bar_), add_point,
                            true);
    mode_manager_->add_mode(MovePoint, std::make_unique<OSGViewportMovePointMode>(viewport_, status_bar_), move_point,
                            true);
    mode_manager_->set_current_mode(SelectSingle);
    update_model_state();
    connect(viewport_, &OSGViewport::paint, this, [this](OSGViewport* v) {
        color_legend_.paint(v);
        mode_manager_->paint(v);
    });
    apply_settings();
    // Scoped to this view, the filter may stay installed; activation only decides the current view.
    mode_manager_->install_key_filter();
}

void SceneView::apply_settings()
{
    if (QAction* filter = action("action_Filter"))
        filter->setChecked(view_settings_.filter_enabled);
    settings_.size_factors[1] = ArrowSizeFactor(view_settings_.arrow_size);
    display_mode_ = view_settings_.solid_style ? 1 : 0;
    if (QAction* display = action("action_DisplayMode"))
        display->setChecked(display_mode_ == 1);
    settings_.trace_alpha = TraceAlpha(view_settings_.trace_fade);
    apply_filter();
    if (QAction* triad = action("action_CoordinateSystem"))
        triad->setChecked(view_settings_.coordinate_system);
    if (viewport_)
        viewport_->show_coordinate_system(view_settings_.coordinate_system);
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

void SceneView::toggle_display_mode(bool solid)
{
    display_mode_ = solid ? 1 : 0;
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
    return QWidget::eventFilter(watched, event);
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (mode_manager_ && mode_manager_->current_index() != SelectSingle)
            mode_manager_->set_current_mode(SelectSingle);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SceneView::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The container may hold the last reference: it lets the view go only after this event.
    emit closed(this);
}

void SceneView::focusInEvent(QFocusEvent* event)
{
    if (mode_manager_)
        mode_manager_->install_key_filter();
    active_ = true;
    emit activated(this);
    QWidget::focusInEvent(event);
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
    flexbody_settings_->show();
    flexbody_settings_->raise();
    flexbody_settings_->activateWindow();
}

void SceneView::update_flexbody_display()
{
    if (flexbody_settings_->isVisible())
        flexbody_settings_->refresh_range();
    color_legend_.refresh_auto_range();
}

}  // namespace Mekvora::Graphics
