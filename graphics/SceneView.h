// A scene view window (first form: the viewport alone, no tool bar or modes) and the workbench's container
// of scene views with the current one.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "graphics/OSGViewport.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneViewSettings.h"
#include "graphics/ViewportModes.h"
#include "graphics/flexbody/FlexBodySettingsDialog.h"

class QAction;
class QLabel;

namespace Mekvora::Graphics {

class SceneViewContainer;
class CS_StatusBar;

class SceneView : public QWidget {
    Q_OBJECT
public:
    SceneView(IScene* scene, const std::string& title, QWidget* parent = nullptr);
    ~SceneView() override;

    // The viewport, or null when no OpenGL context can be made here (the view then says so in a text).
    OSGViewport* viewport() const { return viewport_; }
    ViewportSettings& settings() { return settings_; }
    // Repaints the viewport (force view and modes come later).
    void redraw();
    // Enables adding points while the model may be edited from the view.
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
    void apply_settings();
    void apply_filter();
    void toggle_display_mode(bool solid);
    int display_mode() const { return display_mode_; }

    // The flexible-body display settings of this view and the colour legend painted over its viewport.
    ColorLegend& color_legend() { return color_legend_; }
    FlexBodySettingsDialog* flexbody_settings() const { return flexbody_settings_; }
    // Shows, raises and activates the settings dialog (not modal).
    void show_flexbody_settings();
    // After a calculation or a move through the results: the dialog's and the legend's automatic range.
    void update_flexbody_display();

    // Interaction mode places.
    enum ModePlace {
        SelectSingle = 1,
        AddPoint = 4,
        Pan = 5,
        Rotate = 6,
        ZoomBox = 7,
        Zoom = 8,
        MovePoint = 9,
        RotateAroundCursor = 10
    };

signals:
    void activated(SceneView* view);
    void closed(SceneView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_actions();
    QAction* make_action(const char* object_name, const QString& text, bool checkable, const QString& shortcut);
    // Fit and the standard views by key, by the key's place on the keyboard (any layout); only while the
    // key goes to this view.
    bool command_key(QKeyEvent* event);

    OSGViewportModeManager* mode_manager_ = nullptr;
    CS_StatusBar* status_bar_ = nullptr;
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
};

// Whether this process can make an OpenGL context (checked once).
bool OpenGLAvailable();

class SceneViewContainer : public QObject {
    Q_OBJECT
public:
    explicit SceneViewContainer(QObject* parent);
    ~SceneViewContainer() override;

    std::weak_ptr<SceneView> create_scene_view(IScene* scene, const std::string& title, QWidget* parent = nullptr);
    const std::vector<std::shared_ptr<SceneView>>& views() const { return views_; }
    SceneView* current_view() const { return current_view_; }

public slots:
    void set_current_scene_view(SceneView* scene_view) { current_view_ = scene_view; }
    void remove_scene_view(SceneView* scene_view);

private:
    std::vector<std::shared_ptr<SceneView>> views_;
    SceneView* current_view_ = nullptr;
};

}  // namespace Mekvora::Graphics
