// Figures of the construction drawing, run by hand under a display (or xvfb-run): opening a model of 5,000 points
// and 5,000 nodes (time and growth of the resident set), bringing their drawings up to date (update_draw_objects
// with the model fixed, median of 20), closing the model and opening and closing it three times more (what stays of
// each cycle once the allocator gave its free memory back, which should not grow from one cycle to the next), and
// the paint of a view showing 1,000 node glyphs, whose screen size is set at cull time (median of 20).
//   build/bin/mekvora_construction_bench (LP_NUM_THREADS=0 for the processor time of the whole frame)
#include <QtWidgets>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <malloc.h>

#include "analysis/AnalysisFamilies.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "graphics/ScreenGlyphs.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/FrameProjects.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdShell_0E.h"
#include "bench/gui/GuiBenchModels.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// count points on a 100-wide grid, each with a node at it.
void writeNodes(const std::filesystem::path& file, int count)
{
    std::ofstream out(file);
    out << "set modelName = \"nodes\";\nset units = SI;\n";
    for (int i = 0; i < count; ++i)
        out << "point P" << i << " = point(" << (i % 100) * 0.1 << " [m], " << (i / 100) * 0.1 << " [m], 0 [m]);\n"
            << "node N" << i << " = node(P" << i << ", 0 [rad], 0 [rad], 0 [rad]);\n";
}

Mekvora::Graphics::SceneView* open(const std::filesystem::path& path)
{
    if (!OpenProjectFile(fromUtf8(path.string())))
        return nullptr;
    vdFrameWindow::instance()->OpenNewProjectWindows();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    return workbench ? workbench->scene_views().current_view() : nullptr;
}

// The processor time of the calling thread: with LP_NUM_THREADS=0 the software renderer rasterises on it too, and
// the figure is the whole work of a frame, whatever else the machine runs.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The resident set of the process, in kilobytes (Linux), or -1.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main()
{
    mekvora::guibench::UseScratchSettings("mekvora_construction_bench");
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    startQt();
    vdShell_0E shell;
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    if (!CreateMainFrame(1)) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    vdFrameWindow* frame = vdFrameWindow::instance();
    frame->resize(1366, 768);
    frame->show();
    const auto temp = std::filesystem::temp_directory_path() / "mekvora_construction_bench";
    std::filesystem::create_directories(temp);

    writeNodes(temp / "nodes5000.mlr", 5000);
    const long before = residentKb();
    const Clock::time_point opening = Clock::now();
    if (open(temp / "nodes5000.mlr")) {
        std::printf("opening 5,000 points and 5,000 nodes with their drawings and first paints: %.0f ms, resident "
                    "set +%ld KB\n",
                    ms(Clock::now() - opening), residentKb() - before);
        auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
        std::size_t attached = 0;
        for (auto* d : workbench->registered())
            if (auto* c = dynamic_cast<Mekvora::Graphics::DrawObjectCommon*>(d); c && c->attached)
                ++attached;
        std::printf("%zu drawings attached\n", attached);
        frame->action(1201)->trigger();  // fixed, as in a run
        std::vector<double> updates;
        for (int i = 0; i < 20; ++i) {
            const Clock::time_point t0 = Clock::now();
            workbench->update_draw_objects();
            updates.push_back(ms(Clock::now() - t0));
        }
        std::printf("update_draw_objects, 5,000 points and 5,000 nodes, model fixed: median %.1f ms (%zu drawings)\n",
                    median(updates), workbench->registered().size());
        frame->action(1201)->trigger();
        // In design state every drawing is placed again.
        updates.clear();
        for (int i = 0; i < 20; ++i) {
            const Clock::time_point t0 = Clock::now();
            workbench->update_draw_objects();
            updates.push_back(ms(Clock::now() - t0));
        }
        std::printf("update_draw_objects, the same in design state (every drawing placed): median %.1f ms\n",
                    median(updates));
    }
    const Clock::time_point closing = Clock::now();
    CloseAllProjects();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("closing it: %.0f ms, resident set +%ld KB over the start (freed memory may stay with the allocator)\n",
                ms(Clock::now() - closing), residentKb() - before);

    // Opened and closed again: what stays of each cycle once the allocator gave back its free memory.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const Clock::time_point t0 = Clock::now();
        open(temp / "nodes5000.mlr");
        const long opened = residentKb();
        CloseAllProjects();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        malloc_trim(0);
        std::printf("opened and closed again (%d): %.0f ms, resident set +%ld KB open, +%ld KB closed and trimmed\n",
                    cycle + 1, ms(Clock::now() - t0), opened - before, residentKb() - before);
    }
    writeNodes(temp / "nodes1000.mlr", 1000);
    if (auto* view = open(temp / "nodes1000.mlr"); view && view->viewport()) {
        view->viewport()->fit_in();
        // The paint alone hands the triangles to the renderer, which may rasterise them later; the grab's own
        // time holds the paint, the rasterising and the read-back of the picture.
        std::vector<double> paints, frames, cpu;
        auto grab = [&] {
            paints.clear();
            frames.clear();
            cpu.clear();
            for (int i = 0; i < 21; ++i) {
                // A grab paints at once; repaint() may leave the paint to the event loop and the figure stale.
                const Clock::time_point t0 = Clock::now();
                const double c0 = threadCpuMs();
                (void)view->viewport()->grabFramebuffer();
                if (i > 0) {
                    frames.push_back(ms(Clock::now() - t0));
                    cpu.push_back(threadCpuMs() - c0);
                    paints.push_back(view->viewport()->last_paint_ms());
                }
            }
        };
        const Mekvora::Graphics::LabelDrawCounts c0 = Mekvora::Graphics::CurrentLabelDrawCounts();
        grab();
        std::printf("paint of a view with 1,000 node glyphs (and their points): median %.1f ms; whole grab %.1f ms "
                    "(%.1f ms of the painting thread's processor time)\n",
                    median(paints), median(frames), median(cpu));
        const Mekvora::Graphics::LabelDrawCounts c1 = Mekvora::Graphics::CurrentLabelDrawCounts();
        std::printf(
            "  labels in the 21 paints: %zu from kept arrays, %zu from arrays filled afresh, %zu leaves of their "
            "own (%zu kept draws)\n",
            c1.kept - c0.kept, c1.rebuilt - c0.rebuilt, c1.leaves - c0.leaves, c1.draws - c0.draws);
        // The same without the labels (names and axis letters).
        view->settings().traversal_masks[0] = 0;
        grab();
        std::printf("  the same paint without labels: median %.1f ms; whole grab %.1f ms (%.1f ms of the thread)\n",
                    median(paints), median(frames), median(cpu));
        // The glyphs alone (model group 2: no labels, points or vectors), and how they were drawn.
        const Mekvora::Graphics::ScreenGlyphCounts g0 = Mekvora::Graphics::CurrentScreenGlyphCounts();
        view->settings().traversal_masks[1] = 4u;
        grab();
        const Mekvora::Graphics::ScreenGlyphCounts g1 = Mekvora::Graphics::CurrentScreenGlyphCounts();
        std::printf("  the glyphs alone: median %.1f ms; whole grab %.1f ms (%.1f ms of the thread); %zu glyphs drawn "
                    "from kept arrays, filled %zu times, %zu culled on their own\n",
                    median(paints), median(frames), median(cpu), g1.joined - g0.joined, g1.filled - g0.filled,
                    g1.alone - g0.alone);
    }
    CloseAllProjects();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShutdownMainFrame();
    return 0;
}
