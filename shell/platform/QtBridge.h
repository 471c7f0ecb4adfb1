// The bridge between the Qt widgets and the frame: the frame's widget (default parent of every Qt dialog),
// the process-wide event handler whose signals carry native events to Qt dialogs, a focus listener, the Qt
// message box of the last logged message, the shell hooks record, and the one hook through which every modal
// loop runs (tests answer it without blocking).
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <string>

class QDialog;
class dmsPassport;
class vdWindow;

namespace vd::window {

// The widget that stands for the native frame window; null before the frame exists.
QWidget* frameWidget();
// Stores the widget (a previously held one is deleted).
void setFrameWidget(QWidget* widget);

class EventHandler : public QObject {
    Q_OBJECT
public:
    EventHandler() = default;
signals:
    void pickedObject(dmsPassport* pObject);
    void modificationChanged(bool modified);
};

EventHandler* eventHandler();
// Stores the handler (a previously held one is deleted).
void setEventHandler(EventHandler* handler);
// Emits pickedObject when a handler is held.
void emitPickedObject(dmsPassport* object);

// Turns focus changes of a watched widget into signals; never consumes the event.
class FocusListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
signals:
    void focusIn();
    void focusOut();
};

}  // namespace vd::window

// Two callables the frame shell installs: the enable-interface hook and the kept-window hook.
struct ShellHooks {
    std::function<int(bool enable)> enableInterface;
    std::function<void*(void* window)> keptWindow;
};
ShellHooks& shellHooks();
void installShellHooks(std::function<int(bool)> enableInterface, std::function<void*(void*)> keptWindow);

namespace vdwin {

// The window data of a frame's child window: the native window object the window stands for (null when none).
void setWindowData(QWidget* window, vdWindow* data);
vdWindow* windowData(const QWidget* window);
// A window object that goes before its window takes itself off it (nothing when the window carries another).
void dropWindowData(QWidget* window, const vdWindow* data);

// Enables or disables the frame and every other top-level window of the frame's thread except the kept window
// (dialogs keep their state: the one being shown must stay usable).
void setThreadWindowsEnabled(bool enable);
// Nested requests: the first disable disables the windows, the enable that matches it enables them again; an
// enable without a disable before it does nothing. Every call clears the kept window. The depth left.
int enableWindows(bool enable);
// The window the windows' disabling leaves enabled (a top-level QWidget or null); the previous one.
void* exchangeKeptWindow(void* window);

}  // namespace vdwin

namespace vdwin {

// Every modal loop (dialogs, message boxes) runs through this hook; without one the dialog's own exec().
using ModalHook = std::function<int(QDialog& dialog)>;
void setModalHook(ModalHook hook);
int runModal(QDialog& dialog);

// The parts of the last-message box: the icon by the text's prefix ("E:" warning, "I:" information, else none),
// the shown text (blanks inside "<" ... ">" become no-break spaces 0xA0 of the code page), the buttons of the
// mask (bit 0 Yes, bit 1 No, bit 2 Cancel) and the result of a pressed button (1 Yes, 2 No, 4 Cancel, else 0).
enum class BoxIcon { None, Warning, Information };
BoxIcon boxIconFor(const std::string& text);
std::string boxDisplayText(const std::string& text);
int boxButtonsFor(unsigned mask);
int boxResultOf(int pressedButton);

}  // namespace vdwin

// The last logged message in a modal Qt message box titled "Mekvora"; the button pressed (1, 2, 4 or 0).
int showQtMessageBox(unsigned buttons, QWidget* parent = nullptr);
