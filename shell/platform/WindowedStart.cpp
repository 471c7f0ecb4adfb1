#include "shell/platform/WindowedStart.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "base/MessageLog.h"
#include "shell/FrameProjects.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStopSignals.h"

namespace {

bool hasEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool WindowedStartWanted(const CommandLine& line)
{
    if (!line.objectPart.empty())
        return false;
    return hasEnvironment("DISPLAY") || hasEnvironment("WAYLAND_DISPLAY");
}

namespace {
std::vector<std::function<void()>>& FrameExtensions()
{
    static std::vector<std::function<void()>> extensions;
    return extensions;
}
}  // namespace

void AddFrameExtension(std::function<void()> extension) { FrameExtensions().push_back(std::move(extension)); }

namespace {
std::function<void()>& startWithoutFile()
{
    static std::function<void()> start;
    return start;
}
}  // namespace

void SetStartWithoutFile(std::function<void()> start) { startWithoutFile() = std::move(start); }

int RunWindowedApplication(const CommandLine& line)
{
    if (!CreateMainFrame(1)) {
        // The boxes of the failed step were shown; nothing else may run without the frame.
        ShutdownMainFrame();
        shutdownQt();
        return 4;
    }
    // SIGTERM and SIGINT stop a run as the stop command does and then close the frame.
    std::optional<WindowedStopSignals> stopSignals(std::in_place);
    for (const auto& extension : FrameExtensions())
        extension();
    if (!line.filePart.empty()) {
        const bool hide = LowerCp1251(line.optionPart) == "hide";
        if (OpenProjectFile(ProjectFileOfCommandLine(line.filePart)) && !hide)
            if (vdFrameWindow* frame = vdFrameWindow::instance())
                frame->OpenNewProjectWindows();
    } else if (startWithoutFile()) {
        startWithoutFile()();
    }
    flushMessages();
    const int code = MessageLoop();
    ShutdownMainFrame();
    const int signal = stopSignals->Signal();
    stopSignals.reset();
    shutdownQt();
    // Ended by a signal: 128 + its number, as a shell reports it.
    return signal ? 128 + signal : code;
}
