/*
 * Holds the objects that the shell and the Qt dialogs share across the process, and shows the last
 * logged message in a box. Each shared object is a static inside a function, made at its first
 * use, so it exists whenever it is asked for. The frame widget and the event handler are owned
 * here; the kept window and the data attached to a window are only referred to. Message boxes go
 * through runModal, where an installed hook can answer in place of the user.
 */
#include "shell/platform/QtBridge.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include <memory>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "shell/vdShell_0E.h"

namespace {

std::unique_ptr<QWidget>& frameHolder()
{
    static std::unique_ptr<QWidget> holder;
    return holder;
}

std::unique_ptr<vd::window::EventHandler>& handlerHolder()
{
    static std::unique_ptr<vd::window::EventHandler> holder;
    return holder;
}

vdwin::ModalHook& modalHook()
{
    static vdwin::ModalHook hook;
    return hook;
}

}  // namespace

namespace vd::window {

QWidget* frameWidget() { return frameHolder().get(); }

void setFrameWidget(QWidget* widget)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the widget and keep its
    // address, so the same widget is left alone. Passing null deletes the held one.
    if (frameHolder().get() != widget)
        frameHolder().reset(widget);
}

EventHandler* eventHandler() { return handlerHolder().get(); }

void setEventHandler(EventHandler* handler)
{
    if (handlerHolder().get() != handler)
        handlerHolder().reset(handler);
}

void emitPickedObject(dmsPassport* object)
{
    if (EventHandler* handler = eventHandler())
        emit handler->pickedObject(object);
}

bool FocusListener::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        emit focusIn();
    else if (event->type() == QEvent::FocusOut)
        emit focusOut();
    return QObject::eventFilter(watched, event);
}

}  // namespace vd::window

ShellHooks& shellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

void installShellHooks(std::function<int(bool)> enableInterface, std::function<void*(void*)> keptWindow)
{
    ShellHooks& hooks = shellHooks();
    hooks.enableInterface = std::move(enableInterface);
    hooks.keptWindow = std::move(keptWindow);
}

namespace vdwin {

namespace {

struct WindowsDisable {
    unsigned depth = 0;
    // Becomes null when the widget is destroyed, so a stale address is never compared or returned.
    QPointer<QWidget> kept;
};

WindowsDisable& windowsDisable()
{
    static WindowsDisable state;
    return state;
}

}  // namespace

void setThreadWindowsEnabled(bool enable)
{
    QWidget* kept = windowsDisable().kept;
    QWidget* frame = vd::window::frameWidget();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != kept && top != frame && top->isWindow() && !top->inherits("QDialog"))
            top->setEnabled(enable);
    // The frame is left out of the loop and switched here, so it is handled even when it is not
    // among the top-level widgets.
    if (frame && frame != kept)
        frame->setEnabled(enable);
}

int enableWindows(bool enable)
{
    WindowsDisable& state = windowsDisable();
    state.kept = nullptr;
    // With a frame the requests count in the frame's own nesting, together with its boxes and waits.
    if (vdShell_0E* shell = vdShell_0E::Instance(); shell && shell->WindowHooks().setWindowsEnabled)
        return shell->EnableWindows(enable);
    // Only the outermost pair switches the windows: disable, disable, enable, enable takes the
    // depth through 1, 2, 1, 0, disabling at the first call and enabling at the last.
    if (!enable) {
        if (state.depth++ == 0)
            setThreadWindowsEnabled(false);
    } else if (state.depth > 0 && --state.depth == 0) {
        setThreadWindowsEnabled(true);
    }
    return static_cast<int>(state.depth);
}

void* exchangeKeptWindow(void* window)
{
    WindowsDisable& state = windowsDisable();
    QWidget* previous = state.kept;
    // The cast from void* adjusts nothing, so callers must pass an address that was converted from
    // a QWidget*.
    state.kept = static_cast<QWidget*>(window);
    return previous;
}

void setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

int runModal(QDialog& dialog)
{
    // The hook's answer is used as the dialog's result; for a message box it must be a QMessageBox
    // button value, since boxResultOf translates it.
    if (const ModalHook& hook = modalHook())
        return hook(dialog);
    return dialog.exec();
}

BoxIcon boxIconFor(const std::string& text)
{
    if (text.size() >= 2 && text.compare(0, 2, "E:") == 0)
        return BoxIcon::Warning;
    if (text.size() >= 2 && text.compare(0, 2, "I:") == 0)
        return BoxIcon::Information;
    return BoxIcon::None;
}

// Keeps a bracketed name from being broken across lines: in "a <b c> d" only the blank between b
// and c changes. Brackets do not nest, and an unclosed "<" counts to the end.
std::string boxDisplayText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    bool inside = false;
    for (char c : text) {
        if (c == '<')
            inside = true;
        else if (c == '>')
            inside = false;
        shown += (inside && c == ' ') ? '\xA0' : c;
    }
    return shown;
}

int boxButtonsFor(unsigned mask)
{
    int buttons = 0;
    if (mask & 1u)
        buttons |= QMessageBox::Yes;
    if (mask & 2u)
        buttons |= QMessageBox::No;
    if (mask & 4u)
        buttons |= QMessageBox::Cancel;
    return buttons;
}

int boxResultOf(int pressedButton)
{
    switch (pressedButton) {
    case QMessageBox::Yes: return 1;
    case QMessageBox::No: return 2;
    case QMessageBox::Cancel: return 4;
    default: return 0;
    }
}

}  // namespace vdwin

int showQtMessageBox(unsigned buttons, QWidget* parent)
{
    const std::string text = lastMessageText(true);
    QMessageBox box(parent ? parent : vd::window::frameWidget());
    box.setWindowTitle(QStringLiteral("Mekvora"));
    // Messages contain names in "<" and ">", which automatic format detection could take for rich
    // text.
    box.setTextFormat(Qt::PlainText);
    // The blanks are replaced before the conversion, because 0xA0 is a code-page byte and not
    // valid UTF-8 on its own.
    box.setText(QString::fromStdString(toUtf8(vdwin::boxDisplayText(text))));
    switch (vdwin::boxIconFor(text)) {
    case vdwin::BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case vdwin::BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case vdwin::BoxIcon::None: break;
    }
    const int standard = vdwin::boxButtonsFor(buttons);
    // With no known bit in the mask QMessageBox adds its own OK button, which boxResultOf turns
    // into 0.
    if (standard != 0)
        box.setStandardButtons(QMessageBox::StandardButtons(standard));
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const int pressed = vdwin::runModal(box);
    return vdwin::boxResultOf(pressed);
}

namespace vdwin {

namespace {
constexpr const char* kWindowDataProperty = "vdWindowData";
}  // namespace

void setWindowData(QWidget* window, vdWindow* data)
{
    // The address is kept as a number in a dynamic property, which gives the window no ownership
    // of the object.
    if (window)
        window->setProperty(kWindowDataProperty, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

vdWindow* windowData(const QWidget* window)
{
    // A window without the property yields 0, and so null.
    return window ? reinterpret_cast<vdWindow*>(window->property(kWindowDataProperty).value<quintptr>()) : nullptr;
}

void dropWindowData(QWidget* window, const vdWindow* data)
{
    // If the window was given to a newer object meanwhile, the older one must not clear that
    // entry.
    if (window && data && windowData(window) == data)
        setWindowData(window, nullptr);
}

}  // namespace vdwin
