// A scene view window (the viewport with the view's tool bar, projection and context menus, status bar and
// settings dialog) and the workbench's container of scene views with the current one.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/OSGViewport.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneViewSettings.h"
#include "graphics/ViewportModes.h"
#include "graphics/flexbody/FlexBodySettingsDialog.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class dmsPassport;

namespace Mekvora::Graphics {

class SceneViewContainer;
class CS_StatusBar;
namespace ForceView {
class Manager;
}
class SettingsDialog;
class Controller;

class SceneView : public QMainWindow {
    Q_OBJECT
public:
    SceneView(IScene* scene, const std::string& title, QWidget* parent = nullptr);
    ~SceneView() override;

    // The viewport, or null when no OpenGL context can be made here (the view then says so in a text).
    OSGViewport* viewport() const { return viewport_; }
    ViewportSettings& settings() { return settings_; }
    // Repaints the viewport.
    void redraw();
    // Enables adding points while the model may be edited from the view; the trace only while the model is
    // fixed (a calculation's results are shown). Returns to single selection.
    void update_model_state();
    bool being_destroyed() const { return destroying_; }
    void set_container(SceneViewContainer* container) { container_ = container; }

    // The interaction modes of the viewport (null without one).
    OSGViewportModeManager* mode_manager() const { return mode_manager_; }
    // The view's action by object name ("action_FitIn", "action_Pan", ...), or null.
    QAction* action(const char* object_name) const;
    // Called when the hosting window becomes active or inactive: only the active view takes shortcut keys.
    void activate();
    void deactivate();
    bool is_active() const { return active_; }
    QPointF last_mouse_position() const { return last_mouse_position_; }
    CS_StatusBar* status_bar() const { return status_bar_; }

    // The view's display settings and their application: filter masks, arrow factor, drawing style.
    SceneViewSettings& view_settings() { return view_settings_; }
    int display_mode() const { return display_mode_; }
    // The settings dialog, made on first use.
    SettingsDialog* settings_dialog();
    QToolBar* tool_bar() const { return tool_bar_; }
    QMenu* context_menu() const { return context_menu_; }
    QMenu* projection_menu() const { return projection_menu_; }
    // The settings record with the live state of the window (drawing style, trace, visible bars and triad).
    void capture_live_settings();
    // The view controller in the viewport's lower-right corner (made on first use); null before.
    Controller* controller() const { return controller_; }
    // The trace of moving objects (while the model is fixed).
    void set_trace(bool on);
    // The force view: arrows of the loads on chosen bodies and their tables (while the model is fixed).
    ForceView::Manager* force_view() const { return force_view_; }
    // Shows only the object with its vertices (kind 0), edges (1) or faces (2) to pick, in place of the model
    // scene, until Escape or the next selection; end_topology_selection puts the model scene back.
    void start_topology_selection(dmsPassport* object, int kind);
    void end_topology_selection();
    IScene* topology_scene() const { return topology_scene_.get(); }
    // The group the viewport shows: the scene's root and, while the force view is on, its arrows.
    osg::Group* root() const { return root_.get(); }

    // The flexible-body display settings of this view and the colour legend painted over its viewport.
    ColorLegend& color_legend() { return color_legend_; }
    // The flexible-body settings dialog: null until its first show (the legend follows the view's first flexible
    // body meanwhile).
    FlexBodySettingsDialog* flexbody_settings() const { return flexbody_settings_; }
    // Shows, raises and activates the settings dialog (not modal), made on first use.
    void show_flexbody_settings();
    // A deleted object leaves the flexible-body dialog and the legend.
    void forget_flexbody(const dmsPassport* object);
    // After a calculation or a move through the results: the dialog's and the legend's automatic range.
    void update_flexbody_display();

    // Interaction mode places.
    enum ModePlace {
        SelectSingle = 1,
        AddPoint = 4,
        MovePoint = 5,
        Pan = 6,
        Rotate = 7,
        RotateAroundCursor = 8,
        Zoom = 9,
        ZoomBox = 10,
        SelectNode = 11,
        SelectForceBody = 12,
        SelectReductionPoint = 13
    };

signals:
    void activated(SceneView* view);
    void closed(SceneView* view);

public slots:
    void toggle_display_mode(bool on);
    void toggle_force_view(bool on);
    void open_settings_dialog();
    void open_flexbody_settings_dialog() { show_flexbody_settings(); }
    void open_context_menu(QPoint position);
    void show_controller();
    void apply_filter();
    // Parts of apply_settings: arrow size, style and trace; the visible bars and triad; the type colours.
    void apply_image_settings();
    void apply_content_settings();
    void apply_color_settings();
    void apply_settings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_actions();
    QAction* make_action(const char* object_name, const QString& text, bool checkable, const QString& shortcut,
                         const char* icon = nullptr);
    void build_tool_bar();
    // The actions that follow the model's state (adding points, the trace), without a change of mode.
    void update_enabling();
    // Fit and the standard views by key, by the key's place on the keyboard (any layout); only while the
    // key goes to this view.
    bool command_key(QKeyEvent* event);

    OSGViewportModeManager* mode_manager_ = nullptr;
    CS_StatusBar* status_bar_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    QMenu* context_menu_ = nullptr;
    QMenu* projection_menu_ = nullptr;
    SettingsDialog* settings_dialog_ = nullptr;
    Controller* controller_ = nullptr;
    SceneViewSettings view_settings_;
    int display_mode_ = 0;
    QPointF last_mouse_position_;
    bool active_ = false;
    ViewportSettings settings_;
    OSGViewport* viewport_ = nullptr;
    QLabel* no_gl_text_ = nullptr;
    SceneViewContainer* container_ = nullptr;
    bool destroying_ = false;
    ColorLegend color_legend_;
    FlexBodySettingsDialog* flexbody_settings_ = nullptr;
    const dmsPassport* legend_body_ = nullptr;  // the body whose record the legend shows while no dialog is made
    osg::ref_ptr<osg::Group> root_ = new osg::Group;
    IScene* scene_ = nullptr;
    std::unique_ptr<IScene> topology_scene_;
    osg::Vec3d model_center_;  // the centre of rotation the model scene had before a topology selection
    ForceView::Manager* force_view_ = nullptr;
    QMetaObject::Connection force_view_resize_;
};

// Whether this process can draw a 3-D view (checked once): it can make an OpenGL context, and its window system
// gives an OpenGL widget the surface it draws into ("offscreen" and "minimal" may make contexts but do not; a
// view made there would crash on its first paint).
bool OpenGLAvailable();

class SceneViewContainer : public QObject {
    Q_OBJECT
public:
    explicit SceneViewContainer(QObject* parent);
    ~SceneViewContainer() override;

    // A new view; it starts with the settings of the last view closed or set up in this container, so that a
    // reopened view looks as the closed one did.
    std::weak_ptr<SceneView> create_scene_view(IScene* scene, const std::string& title, QWidget* parent = nullptr);
    // Kept when a view's settings are stored by its dialog and when a view closes.
    void remember_settings(const SceneViewSettings& settings) { remembered_ = settings; }
    const std::optional<SceneViewSettings>& remembered_settings() const { return remembered_; }
    const std::vector<std::shared_ptr<SceneView>>& views() const { return views_; }
    SceneView* current_view() const { return current_view_; }

public slots:
    void set_current_scene_view(SceneView* scene_view) { current_view_ = scene_view; }
    void remove_scene_view(SceneView* scene_view);

private:
    std::vector<std::shared_ptr<SceneView>> views_;
    SceneView* current_view_ = nullptr;
    std::optional<SceneViewSettings> remembered_;
};

}  // namespace Mekvora::Graphics
