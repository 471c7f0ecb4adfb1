// What windows that follow a run cost it, under a display (or xvfb-run): a 1,000-step run of the four-bar with
// solids (10 s in steps of 0.01 s, every step an output) with nothing open, with its 3-D view open, and with the
// view and two monitors open (a crank angle and a coupler angle), the best of three each; the goal is that the
// view and the monitors cost the run at most half of its time again. The monitors' points are counted too: a
// monitor follows the run at the screen's pace but keeps every point.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bin/mekvora_monitor_run_bench
#include <QtWidgets>
#include <QMdiSubWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneView.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ResultsHistory.h"
#include "shell/FrameProjects.h"
#include "shell/ShellRunServices.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "bench/gui/GuiBenchModels.h"

// The 3-D view's pictures and the milliseconds their paints took: all of them, and those of the last run.
int g_paints = 0;
double g_paintMs = 0;
int g_runPaints = 0;
double g_runPaintMs = 0;

namespace {

using Clock = std::chrono::steady_clock;

dmsComDynamics* dynamics()
{
    vdManager_5s* manager = vdManager_5s::Current();
    assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
    return root ? dynamic_cast<dmsComDynamics*>(root->FindChild("comDynamics")) : nullptr;
}

// The four-bar with solids and two sensors for the monitors.
std::filesystem::path writeModel(const std::filesystem::path& examples, const std::filesystem::path& folder)
{
    std::ifstream in(examples / "fourbar-solids.mlr", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    text << "\nsensor crankTurn = crankPin.gamma;\nsensor couplerTurn = couplerPin.gamma;\n";
    const std::filesystem::path path = folder / "fourbar-monitored.mlr";
    std::ofstream(path, std::ios::binary) << text.str();
    return path;
}

// One run of the default dynamics from the start (the frame's own run command); the seconds it took.
double runOnce(vdFrameWindow& frame)
{
    frame.action(1210)->trigger();
    currentModelTime = 0;
    frame.action(1201)->trigger();
    dmsComDynamics* d = dynamics();
    if (!d)
        return -1;
    d->params.interval = 10;
    d->params.step = 0.01;
    d->params.outputStep = 1;
    // The run takes its length and step from the research bar's fields where the frame has them.
    CurrentRunServices().PublishRunFields(10, 1, 0);
    CurrentRunServices().PublishInitialStep(0.01);
    QApplication::processEvents();
    const int paintsBefore = g_paints;
    const double paintMsBefore = g_paintMs;
    const Clock::time_point t0 = Clock::now();
    frame.action(1204)->trigger();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    g_runPaints = g_paints - paintsBefore;
    g_runPaintMs = g_paintMs - paintMsBefore;
    QApplication::processEvents();
    return seconds;
}

double bestOfThree(vdFrameWindow& frame, std::size_t& frames)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        best = std::min(best, runOnce(frame));
        const vdManager_5s* manager = vdManager_5s::Current();
        frames = manager && manager->History() ? manager->History()->FrameCount() : 0;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    mekvora::guibench::UseScratchSettings("mekvora_monitor_run_bench");
    const std::filesystem::path examples = argc > 1 ? argv[1] : MEKVORA_EXAMPLES;
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    startQt();
    if (!Mekvora::Graphics::OpenGLAvailable()) {
        std::fprintf(stderr,
                     "mekvora_monitor_run_bench: no 3-D view can be drawn here (Qt platform \"%s\"); run it under a "
                     "display, e.g. xvfb-run -a -s \"-screen 0 1920x1080x24\" build/bin/mekvora_monitor_run_bench\n",
                     QGuiApplication::platformName().toStdString().c_str());
        shutdownQt();
        return 2;
    }
    vdShell_0E shell;
    ShellRunServices services{DynamicsMethodIndex};
    SetRunServices(&services);
    // Every question of the runs (results to be replaced) is answered yes.
    vdwin::setModalHook([](QDialog&) { return int(QMessageBox::Yes); });
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    if (!CreateMainFrame(1)) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    vdFrameWindow* frame = vdFrameWindow::instance();
    frame->resize(1366, 768);
    frame->show();
    vdmon::InstallMonitorCommands();

    const auto temp = std::filesystem::temp_directory_path() / "mekvora_monitor_run_bench";
    std::filesystem::create_directories(temp);
    const std::filesystem::path model = writeModel(examples, temp);
    if (!OpenProjectFile(fromUtf8(model.string()))) {
        if (OutputWindow* output = OutputWindow::instance(); output && output->textControl())
            std::fprintf(stderr, "%s\n", output->textControl()->toPlainText().toStdString().c_str());
        return 1;
    }
    std::size_t frames = 0;
    const double bare = bestOfThree(*frame, frames);
    std::printf("1,000-step run of the four-bar, nothing open: %.3f s (%zu frames recorded)\n", bare, frames);

    frame->OpenNewProjectWindows();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    Mekvora::Graphics::SceneView* view = workbench ? workbench->scene_views().current_view() : nullptr;
    if (!view || !view->viewport()) {
        std::fprintf(stderr, "no 3-D view\n");
        return 1;
    }
    QObject::connect(view->viewport(), &Mekvora::Graphics::OSGViewport::paint,
                     [](Mekvora::Graphics::OSGViewport* viewport) {
                         ++g_paints;
                         g_paintMs += viewport->last_paint_ms();
                     });
    const double viewed = bestOfThree(*frame, frames);
    std::printf("  with the 3-D view open: %.3f s (%.2fx); the view painted %d pictures in the last run (their paints "
                "%.0f ms)\n",
                viewed, viewed / bare, g_runPaints, g_runPaintMs);

    frame->action(1201)->trigger();
    std::vector<vdmon::MonitorWindow*> monitors;
    for (const char* name : {"crankTurn", "couplerTurn"})
        if (vdmon::MonitorWindow* window = vdmon::OpenObjectsMonitor({name}, name))
            monitors.push_back(window);
    if (monitors.size() != 2) {
        std::fprintf(stderr, "the two monitors did not open\n");
        return 1;
    }
    frame->mdiClient()->tileSubWindows();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double followed = bestOfThree(*frame, frames);
    std::int64_t rows = 0;
    for (vdmon::MonitorWindow* window : monitors)
        if (window->Monitor() && window->Monitor()->diagram)
            rows = std::max(rows, window->Monitor()->diagram->RowCount());
    std::printf(
        "  with the 3-D view and two monitors open: %.3f s (%.2fx the run with nothing open, %.2fx the run with "
        "the view alone; goal at most 1.5x); the view painted %d pictures in the last run (their paints %.0f ms); the "
        "monitors hold %lld points of the last run's %zu frames\n",
        followed, followed / bare, followed / viewed, g_runPaints, g_runPaintMs, static_cast<long long>(rows), frames);
    const QImage picture = frame->grab().toImage();
    picture.save(QString::fromStdString((temp / "monitor-run.png").string()));
    std::printf("  the frame after the run: %s\n", (temp / "monitor-run.png").string().c_str());
    CloseAllProjects();
    QApplication::processEvents();
    ShutdownMainFrame();
    SetRunServices(nullptr);
    return 0;
}
