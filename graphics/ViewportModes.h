// Mouse, wheel and key input of a 3-D view. One interaction mode of a viewport is current and receives the
// viewport's mouse events; the mode manager switches modes on their actions, their shortcut keys (while the
// key goes to its scene view) and on middle-button drags, and brings a temporary mode (zoom, pan, rotate...)
// back to the last lasting one when its operation ends.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QObject>
#include <QPointF>
#include <QString>

#include <osg/Vec3d>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QPaintDevice;
class QWheelEvent;
class QWidget;
class dmsPassport;

namespace Mekvora::Graphics {

class OSGViewport;

class IOSGViewportMode {
public:
    virtual ~IOSGViewportMode() = default;
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void paint(QPaintDevice*) {}
    virtual bool key_press(QKeyEvent*) { return false; }
    virtual bool key_release(QKeyEvent*) { return false; }
    virtual void press(QMouseEvent*) {}
    virtual void middle_press(QMouseEvent*) {}
    virtual void right_press(QMouseEvent*) {}
    virtual void release(QMouseEvent*) {}
    virtual void middle_release(QMouseEvent*) {}
    virtual void right_release(QMouseEvent*) {}
    virtual void double_click(QMouseEvent*) {}
    virtual void middle_double_click(QMouseEvent*) {}
    virtual void right_double_click(QMouseEvent*) {}
    virtual void move(QMouseEvent*) {}
    virtual void wheel(QWheelEvent*) {}
    virtual void prepare() {}

    // Called when an operation of a temporary mode ends (the manager's return to the lasting mode).
    std::function<void()> finished = [] {};
    bool key_held = false;  // the mode's shortcut key is held: finishing an operation keeps the mode
    bool busy = false;      // an operation is in progress (press to release)
    bool left_down = false;
    bool middle_down = false;
    bool right_down = false;
};

class OSGViewportNullMode : public IOSGViewportMode {};

class OSGViewportModeBase : public IOSGViewportMode {
public:
    explicit OSGViewportModeBase(OSGViewport* viewport) : viewport(viewport) {}
    void right_press(QMouseEvent* event) override;
    void double_click(QMouseEvent* event) override;
    void right_double_click(QMouseEvent* event) override;
    void middle_double_click(QMouseEvent* event) override;
    void wheel(QWheelEvent* event) override;

protected:
    // Ends an operation: back to the lasting mode unless the mode's key is held.
    void finish();
    void set_cursor(int kind);
    OSGViewport* viewport;
};

class OSGViewportSelectSingleMode : public OSGViewportModeBase {
public:
    using OSGViewportModeBase::OSGViewportModeBase;
    void activate() override;
    void press(QMouseEvent* event) override;
};

// Single selection that waits for an object of one type: while current only objects of that type are picked,
// and the callback gets every object the host reports as picked (pointer, type code, method code).
class OSGViewportSelectCallbackMode : public OSGViewportSelectSingleMode {
public:
    using Callback = std::function<void(void*, int, int)>;
    OSGViewportSelectCallbackMode(OSGViewport* viewport, int awaited_type, Callback callback)
        : OSGViewportSelectSingleMode(viewport), callback(std::make_shared<Callback>(std::move(callback))),
          awaited_type(awaited_type)
    {
    }
    void activate() override;
    void deactivate() override;

    std::shared_ptr<Callback> callback;
    int awaited_type;
};

class OSGViewportPanMode : public OSGViewportModeBase {
public:
    using OSGViewportModeBase::OSGViewportModeBase;
    void activate() override;
    void press(QMouseEvent* event) override;
    void move(QMouseEvent* event) override;
    void release(QMouseEvent* event) override;

protected:
    virtual void apply(const QPointF& delta);
    QPointF last_pos, delta;
};

class OSGViewportRotateMode : public OSGViewportPanMode {
public:
    using OSGViewportPanMode::OSGViewportPanMode;
    void activate() override;

protected:
    void apply(const QPointF& delta) override;
};

class OSGViewportRotateAroundCursorMode : public OSGViewportRotateMode {
public:
    using OSGViewportRotateMode::OSGViewportRotateMode;
    void activate() override;
    void press(QMouseEvent* event) override;
    void release(QMouseEvent* event) override;
    void paint(QPaintDevice* device) override;

private:
    QPointF marker;
};

class OSGViewportZoomMode : public OSGViewportModeBase {
public:
    using OSGViewportModeBase::OSGViewportModeBase;
    void activate() override;
    void press(QMouseEvent* event) override;
    void move(QMouseEvent* event) override;
    void release(QMouseEvent* event) override;

private:
    QPointF anchor, last_pos, delta;
};

class OSGViewportZoomBoxMode : public OSGViewportModeBase {
public:
    using OSGViewportModeBase::OSGViewportModeBase;
    void activate() override;
    void press(QMouseEvent* event) override;
    void move(QMouseEvent* event) override;
    void release(QMouseEvent* event) override;
    void paint(QPaintDevice* device) override;

private:
    QPointF start, current;
};

class CS_StatusBar;

// F2: a click puts a new point at the picked place of the screen-parallel plane through the rotation centre,
// in the status bar's coordinate form and relative to its base node; then the mode ends.
class OSGViewportAddPointMode : public OSGViewportModeBase {
public:
    OSGViewportAddPointMode(OSGViewport* viewport, CS_StatusBar* cs_bar) : OSGViewportModeBase(viewport), cs_bar(cs_bar)
    {
    }
    void activate() override;
    void press(QMouseEvent* event) override;

    CS_StatusBar* cs_bar;
};

// Dragging a movable point: only points are picked while the mode is on; the point follows the cursor in the
// screen-parallel plane through its position, its coordinates shown beside the cursor.
class OSGViewportMovePointMode : public OSGViewportModeBase {
public:
    OSGViewportMovePointMode(OSGViewport* viewport, CS_StatusBar* cs_bar)
        : OSGViewportModeBase(viewport), cs_bar(cs_bar)
    {
    }
    void activate() override;
    void deactivate() override;
    void press(QMouseEvent* event) override;
    void move(QMouseEvent* event) override;
    void release(QMouseEvent* event) override;
    void paint(QPaintDevice* device) override;
    // The text beside the cursor for the current coordinates.
    QString coordinates_text() const;

    CS_StatusBar* cs_bar;
    QPointF cursor_pos;
    bool dragging = false;
    dmsPassport* point = nullptr;
    osg::Vec3d coords;
};

class OSGViewportModeManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kPlaces = 14;

    // key_scope: the widget (the scene view) whose key events the shortcut filter handles.
    OSGViewportModeManager(QObject* parent, OSGViewport* viewport, QWidget* key_scope = nullptr);
    ~OSGViewportModeManager() override;

    // Registers a mode at a place 0..13 with its action; temporary modes return to the lasting mode when
    // their operation ends. binding: a (mouse button, keyboard modifiers) pair whose middle drag runs the mode.
    void add_mode(int place, std::unique_ptr<IOSGViewportMode> mode, QAction* action, bool temporary,
                  std::pair<int, int> binding = {0, 0});
    void set_current_mode(int place);
    void install_key_filter();
    void remove_key_filter();
    void paint(QPaintDevice* device);

    int current_index() const { return current_index_; }
    int persistent_index() const { return persistent_index_; }
    IOSGViewportMode* current() const { return current_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The viewport's mouse events (called by the viewport filter).
    bool viewport_event(QEvent* event);

private:
    struct Entry {
        int index = 0;
        IOSGViewportMode* mode = nullptr;
        QAction* action = nullptr;
        bool temporary = false;
        int key = 0x01FFFFFF;
        std::pair<int, int> binding{0, 0};
    };
    bool key_matches(int combination, const QKeyEvent* event) const;

    OSGViewport* viewport_;
    QWidget* key_scope_;
    int current_index_ = kPlaces;
    int persistent_index_ = kPlaces;
    IOSGViewportMode* current_ = nullptr;
    std::array<std::unique_ptr<IOSGViewportMode>, kPlaces> modes_;
    std::array<Entry, kPlaces> entries_;
    std::unique_ptr<QAction> own_action_;
    QActionGroup* action_group_;
    std::function<void()> return_to_persistent_;
    std::vector<std::pair<int, int>> key_table_;
    struct Binding {
        int place, button, modifiers;
    };
    std::vector<Binding> binding_table_;
    bool key_filter_installed_ = false;
};

}  // namespace Mekvora::Graphics
