// The result viewers of the analysis commands as the commands reach them: each viewer operation of a command
// class runs the viewer the interface registered under its name ("dmsComVibration::ShowAmplitudeResponse").
// Without one the operation shows nothing: (4,10) names the command and the answer is false.
#pragma once

#include <functional>
#include <string_view>

class dmsCommand;

namespace command_viewers {

using Viewer = std::function<bool(dmsCommand& command)>;
// An empty viewer takes the entry out again.
void RegisterResultViewer(std::string_view operation, Viewer viewer);
bool RunResultViewer(std::string_view operation, dmsCommand& command);

}  // namespace command_viewers
