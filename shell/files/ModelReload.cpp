#include "shell/files/ModelReload.h"

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/writer/ModelTextWriter.h"
#include "project/PathText.h"
#include "project/ProjectFilePath.h"
#include "shell/FrameProjects.h"
#include "shell/platform/FrameWindow.h"
#include "graphics/DrawObjects.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

bool g_reloading = false;

std::function<void(const std::string&)>& twinObserver()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

void logWithArg(int group, int code, const std::string& arg)
{
    logError(group, code);
    addMessageArg(arg);
}

// Reads the model of the source into a fresh store that takes the project's place only when it reads; the project's
// windows then draw the new objects.
bool reloadModelFrom(vdManager_5s& manager, const std::string& source)
{
    if (!ReadModelIntoProject(manager, source))
        return false;
    // The windows were told of the new store (6024) when it took the old one's place; the menu stays.
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->SetRunState(0);
        shell->UpdateCommandStates();
    }
    // The project's views draw the new objects.
    if (vdFrameWindow::instance()) {
        Mekvora::Graphics::DrawStoreObjects();
        RefreshScene();
    }
    return true;
}

void reportRebuild(vdManager_5s& manager, int kind, bool log)
{
    if (!log)
        return;
    logWithArg(34, 24 + 2 * kind, manager.projectFileText);
    flushMessages();
}

}  // namespace

std::string TimestampedTwinName(const std::string& path)
{
    if (!path.empty())
        return TimestampedXCopyName(path);
    return projectstorage::PathToAnsi(projectstorage::AnsiToPath(defaultFileFolder()) /
                                      projectstorage::AnsiToPath(TimestampedXCopyName({})));
}

bool WriteModelTextFile(vdManager_5s& manager, const std::string& fileName)
{
    dmsObjectStore* store = manager.Store();
    if (!store || !store->Root())
        return false;
    std::string text;
    bool written = modeltext::WriteModelText(text, *store->Root(), true);
    const std::filesystem::path file = projectstorage::AnsiToPath(fileName);
    if (written) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        written = out.good();
        out.close();
        // A close that fails (a full disk) leaves a file that is not whole: it is not read.
        written = written && !out.fail();
    }
    if (!written) {
        // Only a file of ours goes: never a device or anything else that stood under the name.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(file, ignored))
            std::filesystem::remove(file, ignored);
        logUtf8Message("E: Не удалось записать файл <@1>");
        addMessageArg(fileName);
        flushMessages();
    }
    return written;
}

bool ReloadProject(vdManager_5s& manager, bool& done, bool interactive, const std::string& fileName)
{
    done = false;
    dmsObjectStore* store = manager.Store();
    const std::string source = fileName.empty() ? manager.projectFileText : fileName;
    if (source.empty() || !store || !store->Root() || store->IsFixed())
        return true;
    if (interactive && manager.IsModified() && !manager.AskAndSave(true)) {
        flushMessages();
        return true;
    }
    const bool firstLevel = !g_reloading;
    g_reloading = true;
    const bool wasModified = manager.IsModified();
    reportRebuild(manager, 1, interactive);
    const bool loaded = reloadModelFrom(manager, source);
    if (firstLevel)
        g_reloading = false;
    if (!loaded) {
        manager.ClearModified();
        if (wasModified)
            manager.SetModified(true);
        return false;
    }
    // The model now is its file's; from another file it differs from its own.
    manager.ClearModified();
    if (!fileName.empty() && fileName != manager.projectFileText)
        manager.SetModified(true);
    if (interactive) {
        logWithArg(34, 27, manager.projectFileText);
        flushMessages();
    }
    done = true;
    return true;
}

bool UpdateProjectModel(vdManager_5s& manager, bool& done, bool interactive)
{
    done = false;
    dmsObjectStore* store = manager.Store();
    if (!store || !store->Root())
        return true;
    const std::string base = manager.ProjectPath();
    const ProjectFilePath kind(base.empty() ? std::string("project.mlr") : base);
    if (kind.IsBinaryKind() || kind.IsCadKind())
        return true;
    // A library model or a template has no folder of the user's: its twin goes to the default file folder,
    // named after it as a template.
    std::string twinBase = base;
    if (kind.isLibraryName || kind.kind == filekind::MLT) {
        const std::size_t slash = base.find_last_of("/\\:");
        std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
        if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
            stem.erase(dot);
        if (stem.empty())
            stem = "project";
        twinBase = projectstorage::PathToAnsi(projectstorage::AnsiToPath(defaultFileFolder()) /
                                              projectstorage::AnsiToPath(stem + ".mlt"));
    }
    const std::string twin = TimestampedTwinName(twinBase);
    if (!WriteModelTextFile(manager, twin))
        return true;
    if (twinObserver())
        twinObserver()(twin);
    const bool firstLevel = !g_reloading;
    g_reloading = true;
    const bool wasModified = manager.IsModified();
    reportRebuild(manager, 0, interactive);
    const bool loaded = reloadModelFrom(manager, twin);
    if (firstLevel)
        g_reloading = false;
    if (!loaded) {
        // The twin holds the only copy of the edits: it stays, and the log says where.
        logUtf8Message("E: Модель не обновлена; её текст сохранён в файле <@1>");
        addMessageArg(twin);
        flushMessages();
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove(projectstorage::AnsiToPath(twin), ignored);
    manager.ClearModified();
    if (wasModified)
        manager.SetModified(true);
    if (interactive) {
        logWithArg(34, 25, manager.projectFileText);
        flushMessages();
    }
    done = true;
    return true;
}

void SetTwinObserver(std::function<void(const std::string&)> observer) { twinObserver() = std::move(observer); }

bool ReloadOrUpdateAfterChange(vdManager_5s& manager, bool& done, bool preferReload, bool interactive)
{
    done = false;
    const ProjectFilePath kind(manager.projectFileText);
    const bool reload = preferReload || !manager.IsModified() || kind.IsCadKind();
    if (reload && !manager.projectFileText.empty())
        return ReloadProject(manager, done, interactive);
    return UpdateProjectModel(manager, done, interactive);
}
