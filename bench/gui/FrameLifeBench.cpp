// The frame's costs on the interface thread with two open projects of 1,000 bodies each: switching the
// current project (6024: command states, menu, title, windows shown and hidden), one autosave of the model, and
// the output window catching up with 7,000 log lines of a worker (a run's events), beside the same lines
// appended one by one. Offscreen; the program's resources are read from the build's program folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <QTreeWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "shell/ShellRunServices.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

namespace fs = std::filesystem;

// A model of n free bodies of 1 kg, each with its own mass node.
std::string BodiesModel(int n)
{
    // The header takes three lines and each body five more, so n = 1000 gives 5,003 lines. The one
    // tensor is shared by all the mass nodes.
    std::string text = "set modelName = \"bodies\";\nset units = SI;\n"
                       "tensor rod = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n";
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        // The bodies stand 0.1 m apart along the first coordinate. std::to_string writes six
        // decimals, so i = 3 gives 0.300000 and i = 999 gives 99.900000.
        const std::string x = std::to_string(0.1 * i);
        text += "body b" + k + " = body();\n";
        text += "point c" + k + " = point(" + x + " [m], 0 [m], 0 [m]);\n";
        text += "node n" + k + " = node(c" + k + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        text += "MIP m" + k + " = massNode(n" + k + ", 1 [kg], rod);\n";
        text += "body b" + k + " < (c" + k + ", n" + k + ", m" + k + ");\n";
    }
    return text;
}

// Brought up once for all the benchmarks and taken down at exit. A frame or project that does not
// open leaves ok false, so each benchmark must test ok before it uses the projects.
struct Frame {
    Frame()
    {
        startQt();
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        BuildDictionary(true);
        InstallModelReader();
        // The process id keeps two simultaneous runs out of each other's folder, which the
        // destructor deletes whole. APPDATA is pointed here before the shell is made, so code that
        // reads it from then on gets this folder.
        folder = fs::temp_directory_path() / ("mekvora_gui_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::setenv("APPDATA", folder.c_str(), 1);
        shell = std::make_unique<vdShell_0E>();
        SetRunServices(&services);
        vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
        VisualSettings::instance().main_window_maximized = false;
        VisualSettings::instance().auto_save = true;
        ok = CreateMainFrame(1);
        const std::string text = BodiesModel(1000);
        for (const char* name : {"a.mlr", "b.mlr"}) {
            const fs::path file = folder / name;
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the project is opened from the same path.
            std::ofstream(file) << text;
            ok = ok && OpenProjectFile(fromUtf8(file.string()));
            if (ok && vdFrameWindow::instance())
                vdFrameWindow::instance()->OpenNewProjectWindows();
        }
        ok = ok && shell->DocumentCount() == 2;
    }
    ~Frame()
    {
        // The frame goes first, while the shell and the services still exist; then the pointer to
        // the services member is withdrawn before that member dies. The folder is removed last,
        // with an error code so that a failure cannot throw out of the destructor.
        ShutdownMainFrame();
        SetRunServices(nullptr);
        shell.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    ShellRunServices services;
    std::unique_ptr<vdShell_0E> shell;
    bool ok = false;
};

Frame& frame()
{
    // Built on the first call and kept, since the library may call a benchmark function several
    // times to settle its iteration count. The callers ask for it before their timed loops, so
    // opening the projects is not in the figures.
    static Frame instance;
    return instance;
}

void SwitchProjects(benchmark::State& state)
{
    Frame& f = frame();
    if (!f.ok) {
        state.SkipWithError("the two projects did not open");
        return;
    }
    const auto documents = f.shell->Documents();
    int which = 0;
    for (auto _ : state) {
        ActivateProject(documents[which]->Number());
        // Events are handled inside the timed loop so that work the switch has posted, repaints
        // included, counts towards it.
        QApplication::processEvents();
        which = 1 - which;
    }
    state.SetLabel("two projects of 1,000 bodies");
}
BENCHMARK(SwitchProjects)->Unit(benchmark::kMillisecond)->UseRealTime();

void AutosaveOnce(benchmark::State& state)
{
    Frame& f = frame();
    if (!f.ok) {
        state.SkipWithError("the two projects did not open");
        return;
    }
    vdManager_5s* manager = vdManager_5s::Current();
    for (auto _ : state) {
        manager->SetModified(true);  // each mark writes the whole model
    }
    std::error_code error;
    // Read after the loop, so the size lookup costs the figure nothing. An empty path, when no
    // autosave file is named, is reported as 0.
    state.counters["file_kB"] =
        manager->AutosavePath().empty() ? 0.0 : double(fs::file_size(manager->AutosavePath(), error)) / 1024.0;
    state.SetLabel("1,000 bodies as model text");
}
BENCHMARK(AutosaveOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kLogLines = 7000;

// For i = 1500 the line ends in "t = 1.500000 [s]". Both output benchmarks use this text, with its
// non-ASCII letters and angle brackets, so their figures compare.
std::string EventLine(int i) { return "I: Событие <turning> наступило при t = " + std::to_string(0.001 * i) + " [s]"; }

// The lines reach the window as a run's do: flushed by a worker, posted to the interface thread.
// The frame's output window, shown; null (the bench skipped) without one.
OutputWindow* ShownOutput(benchmark::State& state)
{
    OutputWindow* output = frame().ok ? OutputWindow::instance() : nullptr;
    if (!output || !output->IsVisible()) {
        state.SkipWithError("no output window");
        return nullptr;
    }
    return output;
}

void OutputCatchUpFromAWorker(benchmark::State& state)
{
    OutputWindow* output = ShownOutput(state);
    if (!output)
        return;
    for (auto _ : state) {
        // The wait below goes by the number of text blocks, so lines left from the previous
        // iteration would end it too early.
        output->Clear();
        std::thread worker([&] {
            for (int i = 0; i < kLogLines; ++i)
                frame().shell->OnLogMessage(EventLine(i), "[ 2027.01.01 12:00:00 ] ");
        });
        // No events are handled on this thread until the worker has ended, so the loop below meets
        // the whole backlog at once. OnLogMessage must therefore not wait for the interface
        // thread, or the join would never return.
        worker.join();
        // Ends only when the document holds kLogLines blocks, so the window must be able to keep
        // at least that many lines.
        while (output->textControl()->document()->blockCount() < kLogLines)
            QApplication::processEvents();
    }
    state.SetLabel("7,000 lines");
}
// Wall time matters here: the processor time of the main thread alone would leave out the worker's
// share.
BENCHMARK(OutputCatchUpFromAWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void OutputLinesOneByOne(benchmark::State& state)
{
    OutputWindow* output = ShownOutput(state);
    if (!output)
        return;
    for (auto _ : state) {
        output->Clear();
        QTextEdit* text = output->textControl();
        for (int i = 0; i < kLogLines; ++i)
            AppendOutputText(text, true, "[ 2027.01.01 12:00:00 ] " + EventLine(i));
        // Events run once after all the appends, so the lines share one round of event handling
        // instead of getting one each.
        QApplication::processEvents();
    }
    state.SetLabel("7,000 lines");
}
BENCHMARK(OutputLinesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
