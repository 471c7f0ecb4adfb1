/*
 * Keeps one process-wide table from operation name to viewer; registering a name again replaces
 * its viewer, and running looks the name up and passes the command on.
 */
#include "analysis/commands/ResultViewers.h"

#include <map>
#include <string>

#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"

namespace command_viewers {
namespace {

std::map<std::string, Viewer, std::less<>>& registry()
{
    // Built on first use, so registration works even during static initialisation. The transparent
    // std::less<> lets find take a string_view without building a string.
    static std::map<std::string, Viewer, std::less<>> viewers;
    return viewers;
}

}  // namespace

void RegisterResultViewer(std::string_view operation, Viewer viewer)
{
    if (viewer)
        registry()[std::string(operation)] = std::move(viewer);
    else if (auto it = registry().find(operation); it != registry().end())
        registry().erase(it);
}

bool RunResultViewer(std::string_view operation, dmsCommand& command)
{
    auto it = registry().find(operation);
    if (it == registry().end()) {
        std::string name;
        command.GetFullName(name, '.', nullptr);
        logErrorArg(4, 10, name);
        return false;
    }
    // A copy: the viewer may change the registry while it runs.
    const Viewer viewer = it->second;
    return viewer(command);
}

}  // namespace command_viewers
