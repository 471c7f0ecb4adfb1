// Two scope guards of the text editors: one gives back the keyboard layout that was active when it started,
// the other lets the windows be used while modal work has them disabled and disables them again at its end.
#pragma once

#include <cstdint>
#include <functional>

class vdShell_0E;

namespace vdtree {

// The keyboard layout as the window system gives it: the active one and a switch back to a saved one. Qt
// offers neither on this platform, so the program installs none and the guard then keeps nothing.
struct KeyboardLayoutHooks {
    std::function<std::intptr_t()> active;
    std::function<void(std::intptr_t layout)> activate;
};
void SetKeyboardLayoutHooks(KeyboardLayoutHooks hooks);

class KeyboardLayoutGuard {
public:
    // Notes the active layout; an inactive guard (or one without hooks) gives nothing back.
    explicit KeyboardLayoutGuard(bool active = true);
    ~KeyboardLayoutGuard();
    KeyboardLayoutGuard(const KeyboardLayoutGuard&) = delete;
    KeyboardLayoutGuard& operator=(const KeyboardLayoutGuard&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    std::intptr_t saved_ = 0;
};

class WindowsDisableGuard {
public:
    // Sets the frame's window-disable count aside (the windows become usable); at the end the count is put
    // back and, with waitCursor, the wait cursor shown again. Without a frame it does nothing.
    WindowsDisableGuard(vdShell_0E* shell, bool waitCursor);
    ~WindowsDisableGuard();
    WindowsDisableGuard(const WindowsDisableGuard&) = delete;
    WindowsDisableGuard& operator=(const WindowsDisableGuard&) = delete;
    unsigned saved() const { return saved_; }

private:
    vdShell_0E* shell_;
    bool waitCursor_;
    unsigned saved_ = 0;
};

}  // namespace vdtree
