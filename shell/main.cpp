// Entry point of MekvoraSuite.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "analysis/commands/dmsComDynamics.h"
#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/SettingsFile.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/sources/ModelSource.h"
#include "project/PathText.h"
#include "project/ProjectArchiveFile.h"
#include "project/ProjectFilePath.h"
#include "project/ProjectFolder.h"
#include "shell/BatchRun.h"
#include "shell/CommandLine.h"
#include "shell/ProgramSetup.h"
#include "shell/ShellRunServices.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// The store of the batch job, kept (and reachable) until the program ends.
dmsObjectStore* g_keptStore = nullptr;

// The forms of the command line the program takes.
constexpr std::string_view kUsageLine =
    "Использование: MekvoraSuite [<файл проекта> | ^<файл проекта>[hide]@<команда>@1 | --help | --version]";
constexpr std::string_view kUsageDetails =
    "  <файл проекта>         открыть модель (.mlr) или архив проекта (.mpp)\n"
    "  ^<файл проекта>[hide]  открыть, не показывая окон проекта\n"
    "  ^<файл проекта>[hide]@<команда>@1\n"
    "                         выполнить команду расчёта модели и завершить работу;\n"
    "                         результаты остаются в файле vdCache_*.bin рядом с моделью\n"
    "  -h, --help             показать эту справку\n"
    "  --version              показать название и версию программы\n"
    "Без аргументов программа запускается без проекта.\n"
    "Код завершения 1: названный проект не удалось открыть или прочитать;\n"
    "2: команда не найдена или не может быть выполнена; 3: расчёт не удался;\n"
    "4: окно программы не открыто (дисплей недоступен или окно не создано);\n"
    "130 и 143: расчёт остановлен сигналом SIGINT или SIGTERM (записанные кадры сохранены).";

// The exit code of a windowed start whose frame could not be made.
constexpr int kNoFrameExitCode = 4;

QtMessageHandler g_handlerBeforeFrame = nullptr;

// Until the frame stands, a fatal message of Qt means the windowing system would not take the program: no display
// to reach, or no platform plugin that starts. Qt would abort (and leave a core); the program says what happened
// on the error stream and in its log and ends with the code of a frame that could not be made.
void handleStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_handlerBeforeFrame)
            g_handlerBeforeFrame(type, context, message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string where = wayland && *wayland ? std::string("WAYLAND_DISPLAY=") + wayland
                              : display           ? std::string("DISPLAY=") + display
                                                  : std::string();
    const std::string reason = message.toStdString();
    std::fprintf(stderr, "MekvoraSuite: окно программы не открыто: дисплей недоступен (%s): %s\n", where.c_str(),
                 reason.c_str());
    std::fflush(stderr);
    logUtf8Message("E: Окно программы не открыто: дисплей недоступен (@1): @2");
    addMessageArg(fromUtf8(where));
    addMessageArg(fromUtf8(reason));
    flushMessages();
    // Nothing of the frame exists yet and Qt's own state is half made: the process ends here, at once.
    std::_Exit(kNoFrameExitCode);
}

enum class Request { Run, Help, Version };

// Options are answered before anything starts; every other first argument names a project.
Request requestOf(int argc, char** argv)
{
    if (argc < 2)
        return Request::Run;
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h")
        return Request::Help;
    if (first == "--version")
        return Request::Version;
    return Request::Run;
}

void printTitle()
{
    std::printf("%.*s (версия от %.*s)\n", int(ProductTitle().size()), ProductTitle().data(),
                int(kProductVersionDate.size()), kProductVersionDate.data());
}

// An output window line (stamp, then text) that reports an error.
bool isErrorLine(std::string_view line)
{
    const std::size_t stampEnd = line.find("] ");
    return line.substr(stampEnd == std::string_view::npos ? 0 : stampEnd + 2).starts_with("E: ");
}

bool hasErrorLine(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (isErrorLine(line))
            return true;
    }
    return false;
}

// Lines of the output window on the console: errors on the error stream, the rest on the output. The output
// is flushed before each error, so that both streams sent into one file keep the lines in the window's order.
void printOutputLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const bool error = isErrorLine(line);
        if (error)
            std::fflush(stdout);
        std::fprintf(error ? stderr : stdout, "%s\n", toUtf8(line).c_str());
    }
    std::fflush(stdout);
}

// What the project manager's packed project says about an archive it could not open, for the log.
std::string archiveProblem(const ProjectArchiveFile& archive)
{
    switch (archive.errorCode) {
    case ProjectArchiveFile::Locked: return "архив занят другим пользователем";
    case ProjectArchiveFile::Refused: return "доступ к архиву запрещён";
    case ProjectArchiveFile::Damaged: return "архив повреждён";
    case ProjectArchiveFile::Unavailable: return "архив недоступен";
    case ProjectArchiveFile::NotAnArchive: return "файл не является архивом проекта";
    default: return {};
    }
}

void logArchiveRefused(const std::string& path, std::string_view why)
{
    logUtf8Message("E: Архив проекта @1 не открыт: @2");
    addMessageArg(path);
    addMessageArg(fromUtf8(why));
    flushMessages();
}

// Opens a packed project whole in the manager's directory (the archive, its private working copy and the
// index of its projects) and checks that the model its information names can be read, before the root
// model reads it; false, with the reason logged, when the archive is not usable.
bool openPackedProject(vdManager_5s& manager, const std::string& path)
{
    ProjectDirectory& directory = manager.Directory();
    if (!directory.Open(path, 2)) {
        const std::string why = archiveProblem(directory.archive);
        logArchiveRefused(path, why.empty() ? "архив не удалось открыть" : why);
        return false;
    }
    const ProjectFolder* folder =
        directory.folderNames.empty() ? nullptr : directory.GetFolder(*directory.folderNames.begin());
    const std::optional<std::string> model = folder ? folder->ReadProjectInfo() : std::nullopt;
    if (!model || model->empty()) {
        logArchiveRefused(path, "в архиве нет описания проекта");
        return false;
    }
    // A model of the model library named by the information is no file of the archive: the library must know it.
    if (model->front() == ':') {
        std::unique_ptr<std::istream> source;
        OpenModelSource(false, source, *model, std::ios::in | std::ios::binary);
        if (!source) {
            logArchiveRefused(path, "модель " + toUtf8(*model) + " не читается");
            return false;
        }
        return true;
    }
    // An entry whose bytes fail their control sum reads as nothing: it must not pass for an empty model.
    if (!folder->Contains(*model) || folder->Read(*model).empty()) {
        const std::string why = archiveProblem(directory.archive);
        logArchiveRefused(path, (why.empty() ? std::string("архив повреждён") : why) + ", модель " + toUtf8(*model) +
                                    " не читается");
        return false;
    }
    return true;
}

// Loads the project's model into a fresh store (the root model reads its file) and logs what the
// loading reports; false when the model could not be opened or read. The path is in the core's code page.
// The project is opened through a project manager, as the frame's documents do.
bool openModel(vdManager_5s& manager, dmsObjectStore& store, const std::string& path)
{
    const ProjectFilePath file(path);
    if (file.kind == 4 && file.IsRegularFile() && !openPackedProject(manager, path))
        return false;
    bool loaded = false;
    // An allocation failure while reading names the file (the objects that build tables name themselves).
    try {
        loaded = LoadRootModel(store, path, 0, nullptr);
    } catch (const std::bad_alloc&) {
        logUtf8Message("E: Для чтения модели @1 не хватило памяти");
        addMessageArg(path);
    }
    if (loaded) {
        logUtf8Message("I: Модель прочитана: @1 (объектов: @2)");
        addMessageArg(path);
        // Counted with the children left to their need, which are not made for the count.
        addMessageIntArg(static_cast<std::int32_t>(store.objectList.SizeWithDeferred()));
    }
    flushMessages();
    return loaded;
}

// Opens the project of the command line and runs the command it names, if any; the exit code. A
// file whose extension is not a project's opens nothing.
int runProject(const CommandLine& line)
{
    const std::string extension = projectstorage::PathToAnsi(projectstorage::AnsiToPath(line.filePart).extension());
    if (!IsProjectExtension(extension))
        return static_cast<int>(BatchResult::OpenFailed);
    auto owned = std::make_unique<dmsObjectStore>();
    dmsObjectStore& store = *owned;
    store.MakeCurrent();
    vdManager_5s manager;
    manager.SetStore(&store);
    manager.MakeCurrent();
    if (!openModel(manager, store, ProjectFileOfCommandLine(line.filePart)))
        return static_cast<int>(BatchResult::OpenFailed);
    // The model read is not taken apart object by object when the job is done: the program ends right after
    // and the system takes its memory back at once, where taking apart a model of millions of objects costs a
    // quarter of reading it. The manager still closes the project first (its cache and lock), as before.
    const struct KeptToTheEnd {
        std::unique_ptr<dmsObjectStore>& store;
        ~KeptToTheEnd() { g_keptStore = store.release(); }
    } keptToTheEnd{owned};
    if (line.objectPart.empty())
        return 0;
    std::string name;
    std::string argument;
    SplitObjectPart(line.objectPart, name, argument);
    // Without a message loop nobody could answer a question: the run decides and logs it.
    manager.batchMode = true;
    const BatchResult result = RunProjectCommand(manager, name);
    // A run keeps what it computed, whether the project closes now ("1") or the program simply ends.
    const bool kept = KeepResultsAndClose(manager);
    if (const int signal = BatchStopSignal())
        return 128 + signal;
    if (result != BatchResult::Done)
        return static_cast<int>(result);
    return kept ? 0 : static_cast<int>(BatchResult::RunFailed);
}

}  // namespace

int main(int argc, char** argv)
{
    switch (requestOf(argc, argv)) {
    case Request::Help:
        printTitle();
        std::printf("%.*s\n%.*s\n", int(kUsageLine.size()), kUsageLine.data(), int(kUsageDetails.size()),
                    kUsageDetails.data());
        return 0;
    case Request::Version: printTitle(); return 0;
    case Request::Run: break;
    }
    int exitCode = 0;
    try {
        {
            vdShell_0E frame;
            // Runs reach the current project manager through these; a dynamics command names its method.
            ShellRunServices runServices(DynamicsMethodIndex);
            InstallProgramModel(frame, runServices);
            logError(50, 0);
            addMessageArg(ProductTitle());
            addMessageArg(kProductVersionDate);
            // Settings and the log go to the user data folder: a folder that takes no file is said once, here.
            checkUserDataFolderWritable(AppPaths::instance().userDataDir);
            // The arguments come in the locale's encoding (UTF-8); the core works in its own code page.
            const CommandLine line = SplitUtf8CommandLine(argc > 1 ? argv[1] : std::string());
            if (line.unrepresentable) {
                logUtf8Message("E: Путь <@1> содержит знаки, которых нет в кодировке программы; файл не открыт");
                addMessageArg(line.filePart);
                flushMessages();
            }
            // With a display the program opens its frame; the batch form (a command to run) never does.
            if (WindowedStartWanted(line)) {
                InstallProgramWindows();
                g_handlerBeforeFrame = qInstallMessageHandler(handleStartMessage);
                AddFrameExtension([] { qInstallMessageHandler(g_handlerBeforeFrame); });
                exitCode = RunWindowedApplication(line);
                qInstallMessageHandler(g_handlerBeforeFrame);
            } else {
                // A scheduler's stop or Ctrl+C ends a batch run as the user's stop does.
                if (!line.objectPart.empty())
                    InstallBatchStopSignals();
                if (line.unrepresentable) {
                    exitCode = static_cast<int>(BatchResult::OpenFailed);
                } else if (!line.filePart.empty()) {
                    logUtf8Message("I: Проект для открытия: @1");
                    addMessageArg(line.filePart);
                    flushMessages();
                    exitCode = runProject(line);
                }
                flushMessages();
                // A model that could not be read says so even where the loading itself stayed silent.
                if (exitCode == static_cast<int>(BatchResult::OpenFailed) && !hasErrorLine(frame.OutputLines())) {
                    logUtf8Message("E: Проект не удалось открыть: @1");
                    addMessageArg(line.filePart);
                    flushMessages();
                }
                // Headless runs show the output window's lines on the console.
                printOutputLines(frame.OutputLines());
                if (argc < 2)
                    std::printf("%.*s\n", int(kUsageLine.size()), kUsageLine.data());
            }
            SetRunServices(nullptr);
        }
        clearUnitSystems();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MekvoraSuite: %s\n", error.what());
        return 1;
    }
    return exitCode;
}
