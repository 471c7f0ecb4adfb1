#include "shell/tree/ScopeGuards.h"

#include <utility>

#include "shell/vdShell_0E.h"

namespace vdtree {
namespace {

KeyboardLayoutHooks& layoutHooks()
{
    static KeyboardLayoutHooks hooks;
    return hooks;
}

}  // namespace

void SetKeyboardLayoutHooks(KeyboardLayoutHooks hooks) { layoutHooks() = std::move(hooks); }

KeyboardLayoutGuard::KeyboardLayoutGuard(bool active)
    : active_(active && layoutHooks().active && layoutHooks().activate)
{
    if (active_)
        saved_ = layoutHooks().active();
}

KeyboardLayoutGuard::~KeyboardLayoutGuard()
{
    if (active_ && layoutHooks().activate)
        layoutHooks().activate(saved_);
}

WindowsDisableGuard::WindowsDisableGuard(vdShell_0E* shell, bool waitCursor) : shell_(shell), waitCursor_(waitCursor)
{
    if (shell_)
        shell_->SuspendWindowsDisable(saved_);
}

WindowsDisableGuard::~WindowsDisableGuard()
{
    if (!shell_)
        return;
    shell_->ResumeWindowsDisable(saved_);
    if (waitCursor_)
        shell_->BeginWaitCursor();
}

}  // namespace vdtree
