// Puts the filter, mass-inertia and density dialogs, and the calculation, program and unit settings dialogs,
// behind the frame's and the object menu's commands.
#pragma once

namespace vd::window {

void InstallProjectDialogs();

}  // namespace vd::window
