// From the welcome dialog to the first painted view of a generated chain of 1,000 bodies (a box each, 999
// rotational joints), and its reload from disk to the next painted view; run by hand under a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/mekvora_welcome_bench
// Goals: open 3 s, reload 2 s.
#include <QtWidgets>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "bench/gui/GuiBenchModels.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/FacetBatch.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/DrawServices.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/FrameProjects.h"
#include "shell/ShellRunServices.h"
#include "shell/files/FilesCommands.h"
#include "shell/files/ModelReload.h"
#include "shell/files/WelcomeDialog.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The model's reading (text, objects, kernel bodies and drawings) runs inside one outermost drawing batch: its
// close marks the end of the reading, before the windows are made and painted.
int g_batchDepth = 0;
Clock::time_point g_readEnd{};
void openBatch()
{
    ++g_batchDepth;
    Mekvora::Graphics::OpenFacetBatch();
}
void closeBatch()
{
    Mekvora::Graphics::CloseFacetBatch();
    if (--g_batchDepth == 0)
        g_readEnd = Clock::now();
}

// Waits for the next paint of the current project's view; the time it came, or nothing.
bool waitForPaint(Clock::time_point& at)
{
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    auto* view = workbench ? workbench->scene_views().current_view() : nullptr;
    if (!view || !view->viewport())
        return false;
    bool painted = false;
    const QMetaObject::Connection watch =
        QObject::connect(view->viewport(), &Mekvora::Graphics::OSGViewport::paint, [&] {
            if (!painted)
                at = Clock::now();
            painted = true;
        });
    view->viewport()->update();
    for (int i = 0; i < 4000 && !painted; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(watch);
    return painted;
}

}  // namespace

int main()
{
    mekvora::guibench::UseScratchSettings("mekvora_welcome_bench");
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    startQt();
    vdShell_0E shell;
    ShellRunServices services{DynamicsMethodIndex};
    SetRunServices(&services);
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    if (!CreateMainFrame(1)) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    InstallFilesCommands();
    Mekvora::Graphics::SetDrawingBatchHooks({&openBatch, &closeBatch});
    vdFrameWindow* frame = vdFrameWindow::instance();
    frame->resize(1366, 768);
    frame->show();
    const auto temp = std::filesystem::temp_directory_path() / "mekvora_welcome_bench";
    std::filesystem::create_directories(temp);
    const auto chain = temp / "chain.mlr";
    mekvora::guibench::WriteBoxChain(chain, 1000);
    PathSettings::instance().recent_files = {fromUtf8(chain.string())};
    VisualSettings::instance().welcome_show = true;

    // The dialog opens; Enter on its list opens the newest recent project.
    Clock::time_point start{};
    Clock::time_point painted{};
    Clock::time_point readEnd{};
    bool paintedOk = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* welcome = qobject_cast<vd::window::WelcomeDialog*>(&dialog);
        if (!welcome)
            return 1;
        dialog.show();
        start = Clock::now();
        welcome->openCurrent();
        readEnd = Clock::now();
        paintedOk = waitForPaint(painted);
        return welcome->result();
    });
    ShowWelcomeDialog();
    if (!paintedOk) {
        std::fprintf(stderr, "the view was not painted\n");
        return 1;
    }
    const double open = ms(painted - start);
    // The first picture, for comparing two builds (after the figure is taken).
    if (const char* dir = std::getenv("MEKVORA_REVIEW_DIR"))
        if (auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench())
            if (auto* view = workbench->scene_views().current_view(); view && view->viewport())
                view->viewport()->grabFramebuffer().save(QString::fromUtf8(dir) + "/welcome_bench_first.png");
    std::printf("of the open: the model read (text, objects, kernel bodies, drawings) %.0f ms, then its windows "
                "made and painted %.0f ms (the open returned after %.0f ms)\n",
                ms(g_readEnd - start), ms(painted - g_readEnd), ms(readEnd - start));

    bool done = false;
    const Clock::time_point reloadStart = Clock::now();
    const bool reloaded = ReloadProject(*vdManager_5s::Current(), done, false);
    const double readMs = ms(Clock::now() - reloadStart);
    Clock::time_point repainted{};
    const double reloadRead = ms(g_readEnd - reloadStart);
    const bool again = reloaded && done && waitForPaint(repainted);
    std::printf("welcome dialog to the first painted view of 1,000 bodies: %.0f ms (goal 3000)\n", open);
    std::printf("reload of 1,000 bodies to the next painted view: %.0f ms (goal 2000)%s; of which the model read "
                "into a fresh store and drawn %.0f ms\n",
                again ? ms(repainted - reloadStart) : -1.0, again ? "" : " - not repainted", readMs);
    std::printf("of the reload: the model read %.0f ms\n", reloadRead);
    // The same open once more, with the program's one-time start costs (kernel, fonts, the first view) behind it.
    CloseAllProjects();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    paintedOk = false;
    ShowWelcomeDialog();
    if (paintedOk)
        std::printf("the same from the welcome dialog a second time: %.0f ms, of which the model read %.0f ms and "
                    "its windows made and painted %.0f ms\n",
                    ms(painted - start), ms(g_readEnd - start), ms(painted - g_readEnd));
    CloseAllProjects();
    ShutdownMainFrame();
    SetRunServices(nullptr);
    return 0;
}
