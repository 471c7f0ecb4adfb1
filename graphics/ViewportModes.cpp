/*
 * Routes mouse and key input of a 3-D view to one current mode and holds the modes' reactions:
 * selecting, panning, rotating, zooming, adding and moving points. Mouse events come through a
 * filter on the viewport, keys through a filter on the application, and both end in the manager,
 * which sets the button and key flags before calling the mode. A drag sets busy in press() and
 * clears it in release(); meanwhile mode keys, the wheel and the context menu are held off. A
 * temporary mode ends by calling finished(), which brings back the last persistent mode, unless
 * its key is still held.
 */
#include "graphics/ViewportModes.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <new>
#include <variant>

#include "graphics/CoordinateStatusBar.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/KeyboardLayout.h"
#include "graphics/OSGViewport.h"
#include "graphics/WorkbenchCallbacks.h"

namespace Mekvora::Graphics {

namespace {

// Hands the viewport's mouse events to the manager's current mode.
class ViewportFilter : public QObject {
public:
    ViewportFilter(OSGViewportModeManager* manager) : QObject(manager), manager_(manager) {}
    // True keeps the event from the viewport's own handlers, false lets it go on to them.
    bool eventFilter(QObject*, QEvent* event) override { return manager_->viewport_event(event); }

private:
    OSGViewportModeManager* manager_;
};

// Null while there is no current workbench, which callers have to check. It is asked anew at each
// use rather than stored.
WorkbenchCallbacks* hostCallbacks()
{
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    return workbench ? &workbench->callbacks() : nullptr;
}

// The status bar's base node and its frame (row-vector matrix); false without a node.
bool baseFrame(const CS_StatusBar* bar, dmsPassport*& node, osg::Matrixd& frame)
{
    // On failure the node is set back to null, so that a null node goes together with global
    // coordinates: callers hand both to the host and the two have to agree.
    node = bar ? bar->node() : nullptr;
    WorkbenchCallbacks* callbacks = hostCallbacks();
    if (!node || !callbacks || !callbacks->point_matrix(node, frame)) {
        node = nullptr;
        return false;
    }
    return true;
}

// A global point in the base node's frame: the coordinates the host takes with that node, so that the
// point lands where the cursor is.
osg::Vec3d inBase(const osg::Vec3d& global, bool has_base, const osg::Matrixd& frame)
{
    // With row vectors global = local * frame, so the inverse is applied from the right. For a
    // base shifted by (10, 0, 0) the global point (12, 0, 0) becomes (2, 0, 0).
    return has_base ? global * osg::Matrixd::inverse(frame) : global;
}

}  // namespace

// ---- base handlers ----

void OSGViewportModeBase::finish()
{
    if (!key_held)
        finished();
}

// The kind is the position in the table below: 0 select, 1 add point, 2 move point, 3 pan, 4
// rotate, 5 rotate around point, 6 zoom, 7 zoom box. The modes pass these numbers, so new entries
// belong at the end. A kind outside the table leaves the cursor unchanged.
void OSGViewportModeBase::set_cursor(int kind)
{
    // Made once per process from the drawn images, with their hot spots.
    static const struct {
        const char* image;
        int x, y;
    } kinds[] = {{"select", 13, 12}, {"add_point", 10, 22},           {"move_point", 15, 15}, {"pan", 15, 15},
                 {"rotate", 15, 15}, {"rotate_around_point", 15, 15}, {"zoom", 15, 15},       {"zoom_box", 15, 15}};
    // Filled at the first call and not at program start, because a QPixmap needs the GUI
    // application to exist. A missing image gives the arrow, which keeps the positions of the
    // others right.
    static const std::vector<QCursor> cursors = [] {
        std::vector<QCursor> made;
        for (const auto& k : kinds) {
            const QPixmap image(QStringLiteral(":/Workbench/cursors/") + QString::fromLatin1(k.image) +
                                QStringLiteral(".png"));
            made.push_back(image.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(image, k.x, k.y));
        }
        return made;
    }();
    if (kind >= 0 && kind < static_cast<int>(cursors.size()))
        viewport->setCursor(cursors[static_cast<std::size_t>(kind)]);
}

void OSGViewportModeBase::right_press(QMouseEvent* event)
{
    // A right click in the middle of a drag opens no menu and does not end the mode.
    if (busy)
        return;
    viewport->request_context_menu(event->position());
    if (!key_held) {
        viewport->update();
        finished();
    }
}

// Qt sends the second press of a quick pair as a double click instead of a press. Treating it as a
// press, with the flag that viewport_event() sets for an ordinary one, lets a drag start from it.
void OSGViewportModeBase::double_click(QMouseEvent* event)
{
    left_down = true;
    press(event);
}

void OSGViewportModeBase::right_double_click(QMouseEvent* event)
{
    right_down = true;
    right_press(event);
}

void OSGViewportModeBase::middle_double_click(QMouseEvent*) { viewport->align_to_closest_coordinate_plane(); }

// One event zooms by the factor once, however large its delta; the sign alone chooses the
// direction. During a drag the event is accepted but has no effect.
void OSGViewportModeBase::wheel(QWheelEvent* event)
{
    event->accept();
    if (busy)
        return;
    viewport->zoom_at(event->angleDelta().y() > 0, event->position(), viewport->wheel_zoom_factor());
}

// ---- modes ----

void OSGViewportSelectSingleMode::activate() { set_cursor(0); }

void OSGViewportSelectSingleMode::press(QMouseEvent* event) { viewport->select_at(event->position()); }

void OSGViewportSelectCallbackMode::activate()
{
    if (WorkbenchCallbacks* callbacks = hostCallbacks())
        callbacks->set_selection_mode(awaited_type);
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        workbench->set_pick_callback(callback);
}

// Undoes activate(). set_current_mode() calls it before the next mode's activate(), so a selection
// mode that the next mode sets is not overwritten by the 1 set here.
void OSGViewportSelectCallbackMode::deactivate()
{
    if (WorkbenchCallbacks* callbacks = hostCallbacks())
        callbacks->set_selection_mode(1);
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        workbench->clear_pick_callback();
}

void OSGViewportPanMode::activate() { set_cursor(3); }

// The drag is measured from here. busy holds off the wheel, the context menu and the mode keys
// until release().
void OSGViewportPanMode::press(QMouseEvent* event)
{
    last_pos = event->position();
    delta = QPointF(0, 0);
    busy = true;
}

// Each move applies the distance since the previous one, not since the press, so last_pos has to
// advance every time. Moves also arrive with no button held, and left_down filters those out.
void OSGViewportPanMode::move(QMouseEvent* event)
{
    if (!left_down)
        return;
    delta = event->position() - last_pos;
    last_pos = event->position();
    apply(delta);
    viewport->update();
}

void OSGViewportPanMode::apply(const QPointF& d) { viewport->pan_by_pixels(d); }

void OSGViewportPanMode::release(QMouseEvent*)
{
    // Cleared before finish(), which may already give the view to another mode.
    busy = false;
    finish();
}

void OSGViewportRotateMode::activate() { set_cursor(4); }

void OSGViewportRotateMode::apply(const QPointF& d) { viewport->rotate_by_pixels(d); }

void OSGViewportRotateAroundCursorMode::activate() { set_cursor(5); }

// The pivot is the point under the cursor for this drag; release() puts it back with
// center_on_cs_origin(). marker stays at the pressed spot while last_pos follows the mouse.
void OSGViewportRotateAroundCursorMode::press(QMouseEvent* event)
{
    last_pos = marker = event->position();
    delta = QPointF(0, 0);
    viewport->set_center(viewport->point_under_cursor(event->position()));
    busy = true;
}

void OSGViewportRotateAroundCursorMode::release(QMouseEvent*)
{
    viewport->center_on_cs_origin();
    busy = false;
    finish();
}

// Draws a circle of radius 3 at the pressed spot while the left flag is set; a drag by a bound
// middle button sets the same flag.
void OSGViewportRotateAroundCursorMode::paint(QPaintDevice* device)
{
    if (!left_down)
        return;
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.drawEllipse(marker, 3, 3);
}

void OSGViewportZoomMode::activate() { set_cursor(6); }

// anchor keeps the pressed position for the whole drag, so the zoom stays about that spot while
// last_pos moves on.
void OSGViewportZoomMode::press(QMouseEvent* event)
{
    anchor = last_pos = event->position();
    delta = QPointF(0, 0);
    busy = true;
}

void OSGViewportZoomMode::move(QMouseEvent* event)
{
    if (!left_down)
        return;
    delta = event->position() - last_pos;
    last_pos = event->position();
    const double dy = delta.y();
    if (dy == 0)
        return;
    // One percent per pixel, compounded: 10 pixels give 1.01^10, about 1.105, whether they come as
    // one move or as ten moves of one pixel.
    viewport->zoom_at(dy < 0, anchor, std::pow(1.01, std::abs(dy)));
    viewport->update();
}

void OSGViewportZoomMode::release(QMouseEvent*)
{
    busy = false;
    finish();
}

void OSGViewportZoomBoxMode::activate() { set_cursor(7); }

void OSGViewportZoomBoxMode::press(QMouseEvent* event)
{
    start = current = event->position();
    busy = true;
}

void OSGViewportZoomBoxMode::move(QMouseEvent* event)
{
    if (!left_down)
        return;
    current = event->position();
    viewport->update();
}

void OSGViewportZoomBoxMode::release(QMouseEvent*)
{
    // A click or a nearly straight line encloses no usable area and is not zoomed to; paint()
    // applies the same limit, so a box that is not drawn does not zoom. normalized() allows a drag
    // in any direction: from (100, 80) to (40, 20) gives a 60 by 60 box at (40, 20).
    if (std::abs(start.x() - current.x()) > 0.5 && std::abs(start.y() - current.y()) > 0.5)
        viewport->zoom_to_rect(false, QRectF(start, current).normalized());
    // left_down is already false here, so this repaint removes the box from the view.
    viewport->update();
    busy = false;
    finish();
}

void OSGViewportZoomBoxMode::paint(QPaintDevice* device)
{
    if (!left_down || std::abs(start.x() - current.x()) <= 0.5 || std::abs(start.y() - current.y()) <= 0.5)
        return;
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(start, current).normalized());
}

void OSGViewportAddPointMode::activate() { set_cursor(1); }

void OSGViewportAddPointMode::press(QMouseEvent* event)
{
    WorkbenchCallbacks* callbacks = hostCallbacks();
    // 0 is Cartesian, 1 cylindrical, 2 spherical; without a status bar Cartesian is used. For any
    // other value no point is added, yet finish() below still ends the mode.
    const int kind = cs_bar ? cs_bar->mode() : 0;
    if (callbacks && kind >= 0 && kind <= 2) {
        dmsPassport* node = nullptr;
        osg::Matrixd frame;
        const bool has_base = baseFrame(cs_bar, node, frame);
        const osg::Vec3d p = inBase(viewport->point_on_view_plane(event->position()), has_base, frame);
        // Converted after the change to the base frame, because angles and radii are counted from
        // the base's own origin and axes.
        const osg::Vec3d c = kind == 0 ? p : kind == 1 ? CylindricalOf(p) : SphericalOf(p);
        PointCoordinateRecord record;
        record.c[0] = c.x();
        record.c[1] = c.y();
        record.c[2] = c.z();
        record.kind = static_cast<std::uint8_t>(kind);
        try {
            callbacks->add_point(record, node);
        } catch (const std::bad_variant_access&) {
            // A record without coordinates adds nothing; it must not leave the event handler.
        }
    }
    finish();
}

void OSGViewportMovePointMode::activate()
{
    set_cursor(0);
    if (WorkbenchCallbacks* callbacks = hostCallbacks())
        callbacks->set_selection_mode(1011);
}

// Can come in the middle of a drag: a mode's action calls set_current_mode() without asking busy.
// The point is dropped so that no later move or paint uses it.
void OSGViewportMovePointMode::deactivate()
{
    dragging = false;
    point = nullptr;
    if (WorkbenchCallbacks* callbacks = hostCallbacks())
        callbacks->set_selection_mode(1);
}

// Selects first and then drags what is selected, if the host calls it movable. On any early return
// busy stays false and the press was a plain selection.
void OSGViewportMovePointMode::press(QMouseEvent* event)
{
    WorkbenchCallbacks* callbacks = hostCallbacks();
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    if (!callbacks || !workbench)
        return;
    viewport->select_at(event->position());
    dmsPassport* selected = workbench->selected_object;
    if (!selected || !callbacks->is_movable_point(selected))
        return;
    const std::vector<dmsPassport*>& under = viewport->candidates_at(event->position());
    // The selected object must itself lie under the cursor; otherwise a press elsewhere could pull
    // along a point the user did not touch.
    if (std::find(under.begin(), under.end(), selected) == under.end())
        return;
    dragging = true;
    point = selected;
    cursor_pos = event->position();
    coords = callbacks->object_position(point);
    set_cursor(2);
    busy = true;
    viewport->update();
}

void OSGViewportMovePointMode::move(QMouseEvent* event)
{
    if (!left_down || !dragging)
        return;
    WorkbenchCallbacks* callbacks = hostCallbacks();
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    // The point may have gone while it was dragged (deleted from another window).
    if (!callbacks || !workbench || workbench->selected_object != point) {
        dragging = false;
        point = nullptr;
        return;
    }
    cursor_pos = event->position();
    // coords is both input and result: the last position fixes the plane in which the next one is
    // found. It stays global; inBase() below converts a copy for the host.
    coords = viewport->point_on_plane_through(cursor_pos, coords);
    dmsPassport* node = nullptr;
    osg::Matrixd frame;
    const bool has_base = baseFrame(cs_bar, node, frame);
    callbacks->move_point(point, inBase(coords, has_base, frame), node);
    viewport->update();
}

void OSGViewportMovePointMode::release(QMouseEvent*)
{
    dragging = false;
    busy = false;
    // Set before finished(), since the mode that takes over may set a cursor of its own in
    // activate().
    set_cursor(0);
    if (!key_held) {
        viewport->update();
        finished();
    }
}

// Follows the status bar's coordinate kind, with Cartesian as the fallback. An unknown kind gives
// an empty text, which paint() takes as nothing to draw.
QString OSGViewportMovePointMode::coordinates_text() const
{
    const int kind = cs_bar ? cs_bar->mode() : 0;
    if (kind == 0)
        return QStringLiteral("X: %1\nY: %2\nZ: %3").arg(coords.x()).arg(coords.y()).arg(coords.z());
    if (kind == 1) {
        const osg::Vec3d c = CylindricalOf(coords);
        return QString::fromUtf8("φ: %1\nρ: %2\nZ: %3").arg(c.x()).arg(c.y()).arg(c.z());
    }
    if (kind == 2) {
        const osg::Vec3d c = SphericalOf(coords);
        return QString::fromUtf8("φ: %1\nθ: %2\nρ: %3").arg(c.x()).arg(c.y()).arg(c.z());
    }
    return {};
}

void OSGViewportMovePointMode::paint(QPaintDevice* device)
{
    if (!dragging)
        return;
    const QString text = coordinates_text();
    if (text.isEmpty())
        return;
    QPainter painter(device);
    painter.setFont(QFont(QStringLiteral("Verdana"), 10));
    // The text starts 10 pixels right of and 5 below the cursor, so the pointer does not cover it.
    painter.drawText(QRectF(cursor_pos + QPointF(10, 5), QSizeF(125, 80)), text, QTextOption());
}

// ---- manager ----

OSGViewportModeManager::OSGViewportModeManager(QObject* parent, OSGViewport* viewport, QWidget* key_scope)
    : QObject(parent), viewport_(viewport), key_scope_(key_scope), own_action_(std::make_unique<QAction>()),
      action_group_(new QActionGroup(this))
{
    action_group_->setExclusive(true);
    // Reads persistent_index_ when called, so a temporary mode returns to the persistent mode
    // chosen last, not to the one known at registration.
    return_to_persistent_ = [this] { set_current_mode(persistent_index_); };
    add_mode(0, std::make_unique<OSGViewportNullMode>(), own_action_.get(), false);
    // Places without a mode of their own lead to the null mode, index included: choosing an empty
    // place 5 makes 0 the current index. This way current_ has a mode to point to from the start.
    for (int i = 1; i < kPlaces; ++i)
        entries_[i] = entries_[0];
    current_ = entries_[0].mode;
    current_index_ = 0;
    // The filter is the manager's child and is deleted with it, and Qt drops a deleted event
    // filter by itself.
    viewport_->installEventFilter(new ViewportFilter(this));
}

OSGViewportModeManager::~OSGViewportModeManager() { remove_key_filter(); }

// Takes ownership of the mode but not of the action, which has to outlive its use here. A place
// out of range, a null mode or a null action is ignored. The action's shortcut must be set
// beforehand, as it is read once, in this call.
void OSGViewportModeManager::add_mode(int place, std::unique_ptr<IOSGViewportMode> mode, QAction* action,
                                      bool temporary, std::pair<int, int> binding)
{
    if (place < 0 || place >= kPlaces || !mode || !action)
        return;
    IOSGViewportMode* raw = mode.get();
    // If the mode being replaced is the current one, current_ moves to the new object before the
    // assignment below destroys the old one. The new mode is not activated by this.
    if (current_ == modes_[place].get() && modes_[place])
        current_ = raw;
    modes_[place] = std::move(mode);
    Entry& entry = entries_[place];
    entry.index = place;
    entry.mode = raw;
    entry.action = action;
    entry.temporary = temporary;
    action_group_->addAction(action);
    // Limits Qt's own shortcut handling to a focused widget that holds the action; otherwise the
    // key reaches the mode through key_table_ and eventFilter().
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, [this, place] { set_current_mode(place); });
    if (temporary)
        raw->finished = return_to_persistent_;
    if (!action->shortcut().isEmpty()) {
        if (key_table_.size() >= kPlaces)
            throw std::bad_alloc();
        // Just the first key of a shortcut sequence is used.
        entry.key = action->shortcut()[0].toCombined();
        key_table_.emplace_back(place, entry.key);
    }
    // A pair of zeros means that no mouse binding is wanted.
    if (binding != std::pair<int, int>{0, 0}) {
        if (binding_table_.size() >= kPlaces)
            throw std::bad_alloc();
        entry.binding = binding;
        binding_table_.push_back({place, binding.first, binding.second});
    }
}

// Choosing the current place again does nothing, so a running mode is not restarted. Otherwise the
// old mode is deactivated before the new one is prepared and activated, because both may set the
// same host state. busy is not checked here; callers that must respect a drag check it first.
void OSGViewportModeManager::set_current_mode(int place)
{
    if (place < 0 || place >= kPlaces || place == current_index_)
        return;
    if (current_)
        current_->deactivate();
    if (QAction* action = entries_[current_index_ < kPlaces ? current_index_ : 0].action)
        action->setChecked(false);
    const Entry& entry = entries_[place];
    current_ = entry.mode;
    current_index_ = entry.index;
    // Temporary modes leave this index alone, and that is what lets them return to the mode before
    // them.
    if (!entry.temporary)
        persistent_index_ = entry.index;
    // Buttons pressed under the previous mode do not count for the new one; its drag starts with a
    // press of its own.
    current_->left_down = current_->middle_down = current_->right_down = false;
    current_->prepare();
    current_->activate();
    if (entry.action) {
        // Qt ignores setChecked() on an action that is not checkable.
        entry.action->setCheckable(true);
        entry.action->setChecked(true);
    }
}

// Watches the whole application, so eventFilter() has to narrow the keys down to this view. A
// second call does nothing, and without an application the call can be repeated later.
void OSGViewportModeManager::install_key_filter()
{
    if (!key_filter_installed_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        key_filter_installed_ = true;
    }
}

void OSGViewportModeManager::remove_key_filter()
{
    if (key_filter_installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    key_filter_installed_ = false;
}

void OSGViewportModeManager::paint(QPaintDevice* device)
{
    if (current_)
        current_->paint(device);
}

// Splits Qt's combined value: the low 25 bits are the key, the rest the modifiers. Ctrl+P is
// 0x04000050, so code is 0x50 and modifiers 0x04000000. Modifiers must match exactly, so
// Ctrl+Shift+P does not count, but the keypad flag is ignored.
bool OSGViewportModeManager::key_matches(int combination, const QKeyEvent* event) const
{
    const int code = combination & 0x01FFFFFF;
    const int modifiers = combination & static_cast<int>(0xFE000000u);
    if (modifiers != static_cast<int>(event->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (code == event->key() || code == LatinKeyOnSamePlace(event->key()))
        return true;
    // Letter shortcuts by the key's position, whatever the keyboard layout.
    return event->nativeVirtualKey() != 0 && static_cast<quint32>(code) == event->nativeVirtualKey();
}

bool OSGViewportModeManager::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Only keys that go to this view: typing in another window must not move the camera.
    auto* target = qobject_cast<QWidget*>(watched);
    // isAncestorOf() is false across windows, so a tool window whose parent is the viewport is out
    // of scope too and its boxes can be typed in. Window objects that are not widgets fail the
    // cast above.
    QWidget* scope = key_scope_ ? key_scope_ : viewport_;
    if (!target || (target != scope && !scope->isAncestorOf(target)))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key sends repeats, which must not disturb key_held or choose the mode again.
    if (key->isAutoRepeat())
        return false;
    if (type == QEvent::KeyPress) {
        for (const auto& [place, combination] : key_table_) {
            if (!key_matches(combination, key))
                continue;
            if (place == current_index_) {
                if (entries_[current_index_].temporary)
                    current_->key_held = true;
                return true;
            }
            // The key is consumed, but a drag in progress keeps its mode.
            if (current_->busy)
                return true;
            set_current_mode(place);
            // Set after the switch, because current_ is now the mode the key belongs to.
            current_->key_held = true;
            return true;
        }
        return current_->key_press(key);
    }
    const Entry& entry = entries_[current_index_];
    // Letting the key go does not switch modes by itself; it clears the flag, and the next
    // finish() of the mode then leads back to the persistent one.
    if (entry.temporary && key_matches(entry.key, key)) {
        current_->key_held = false;
        return true;
    }
    return current_->key_release(key);
}

// The flag for a button is set before the mode's press handler and cleared before its release
// handler, so a mode sees the new state while it reacts. Buttons other than left, right and middle
// go on to the viewport.
bool OSGViewportModeManager::viewport_event(QEvent* event)
{
    IOSGViewportMode* m = current_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m->left_down = true;
            m->press(e);
        } else if (e->button() == Qt::RightButton) {
            m->right_down = true;
            m->right_press(e);
        } else if (e->button() == Qt::MiddleButton) {
            const int modifiers = static_cast<int>(e->modifiers());
            const Binding* row = nullptr;
            // The first row with exactly these modifiers wins; with a row for Ctrl, Ctrl+Shift
            // finds nothing and the press goes to middle_press().
            for (const Binding& b : binding_table_)
                if (b.modifiers == modifiers) {
                    row = &b;
                    break;
                }
            if (!row) {
                m->middle_down = true;
                m->middle_press(e);
            } else if (!m->busy) {
                // From here current_ has to be used, as m is still the mode before the switch. The
                // new mode gets the press as if the left button had been used, so its drag code
                // needs no case for the middle one.
                set_current_mode(row->place);
                current_->left_down = true;
                current_->press(e);
            }
        } else {
            return false;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m->left_down = false;
            m->release(e);
        } else if (e->button() == Qt::RightButton) {
            m->right_down = false;
            m->right_release(e);
        } else if (e->button() == Qt::MiddleButton) {
            const Entry& entry = entries_[current_index_];
            // Any middle release ends a drag the middle button started, whether or not the modifier was let
            // go first; otherwise the mode would keep following the mouse with no button held.
            if (entry.binding.first == Qt::MiddleButton && m->busy && m->left_down) {
                m->left_down = false;
                m->release(e);
            } else {
                m->middle_down = false;
                m->middle_release(e);
            }
        } else {
            return false;
        }
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            m->double_click(e);
        else if (e->button() == Qt::MiddleButton)
            m->middle_double_click(e);
        else if (e->button() == Qt::RightButton)
            m->right_double_click(e);
        else
            return false;
        return true;
    }
    // Passed on to the viewport as well, unlike presses, releases and the wheel, which end here.
    case QEvent::MouseMove: m->move(static_cast<QMouseEvent*>(event)); return false;
    case QEvent::Wheel: m->wheel(static_cast<QWheelEvent*>(event)); return true;
    default: return false;
    }
}

}  // namespace Mekvora::Graphics
