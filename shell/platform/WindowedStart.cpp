#include "shell/platform/WindowedStart.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/PathText.h"
#include "project/ProjectFilePath.h"
#include "shell/FrameProjects.h"
#include "shell/ProjectLife.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "shell/platform/ProgressWindow.h"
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
    // A command whose argument is "1" is a batch run: the program ends when it is done. Any other command
    // runs in the frame, which stays open with the project.
    if (!line.objectPart.empty()) {
        std::string name;
        std::string argument;
        SplitObjectPart(line.objectPart, name, argument);
        if (argument == "1")
            return false;
    }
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

namespace {

// The analysis command the command line names, run in the opened project's research mode; a name that finds
// no command, an object that is none, or a model that cannot be prepared leaves the project as it opened.
void runNamedCommand(const std::string& objectPart)
{
    std::string name;
    std::string argument;
    SplitObjectPart(objectPart, name, argument);
    vdManager_5s* manager = vdManager_5s::Current();
    vdShell_0E* shell = vdShell_0E::Instance();
    assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
    dmsPassport* object = root && !name.empty() ? root->FindChild(name) : nullptr;
    auto* command = dynamic_cast<dmsCommand*>(object);
    if (!shell || !command || object->TypeCode() != typecode::COMMAND || !ManagerEnterResearchMode(*manager))
        return;
    ResetProgressWindow();
    shell->RunCommand(*command, command->MethodCode());
}

}  // namespace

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
    if (line.unrepresentable) {
        // The line named a file that cannot be opened: the frame starts empty, as after a failed open.
    } else if (!line.filePart.empty()) {
        const bool hide = LowerCp1251(line.optionPart) == "hide";
        // The command line opens project files only: another extension opens nothing (the frame starts empty).
        const std::string file = ProjectFileOfCommandLine(line.filePart);
        const bool project =
            ProjectFilePath(file).isLibraryName ||
            IsProjectExtension(projectstorage::PathToAnsi(projectstorage::AnsiToPath(file).extension()));
        if (project && OpenProjectFile(file)) {
            if (!hide)
                if (vdFrameWindow* frame = vdFrameWindow::instance())
                    frame->OpenNewProjectWindows();
            if (!line.objectPart.empty())
                runNamedCommand(line.objectPart);
        }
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
