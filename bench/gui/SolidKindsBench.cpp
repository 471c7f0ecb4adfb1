// Figures of the solid drawing, run by hand under a display (or xvfb-run): opening a model of 100 mixed solids
// (boxes, spheres, cylinders, capsules, extrusions, solids of revolution, super-ellipsoids, unions and mirrored
// copies), which builds every kernel body, facets it and draws it (goal 2 s), then the frame time of its view:
// update of every drawing plus one paint (median of 20; goal 30 ms), in design state (every drawing rebuilt, as
// the update rule asks outside a run) and with the model fixed as during a run.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/mekvora_solid_bench
#include <QtWidgets>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>

#include "analysis/AnalysisFamilies.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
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

// The CPU time of this thread (the interface thread), in ms: what the opening costs it whatever the load.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Ten kinds, ten of each, on a 10 x 10 grid 3 m apart.
void writeSolids(const std::filesystem::path& file)
{
    std::ofstream out(file);
    out << "set modelName = \"solids\";\nset units = SI;\n"
        << "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\n";
    for (int i = 0; i < 10; ++i) {
        const double y = 3.0 * i;
        const std::string s = std::to_string(i);
        auto point = [&](const std::string& name, double x, double py, double z) {
            out << "point " << name << " = point(" << x << " [m], " << py << " [m], " << z << " [m]);\n";
        };
        point("O" + s, 0, y, 0);
        out << "node C" + s + " = node(O" + s + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        point("Z" + s, 3, y, 1);
        point("A" + s, 3, y, 0);
        out << "solid Box" << s << " = box(C" << s << ", 1 [m], 1.5 [m], 0.5 [m], density = 1000 [kg/m3]);\n"
            << "solid Cyl" << s << " = cylinder(A" << s << ", Z" << s << ", 0.4 [m], density = 1000 [kg/m3]);\n";
        point("S" + s, 6, y, 0);
        out << "solid Sph" << s << " = sphere(S" << s << ", 0.6 [m], density = 1000 [kg/m3]);\n";
        point("T0" + s, 8.5, y, 0);
        point("T1" + s, 9.5, y, 0.5);
        out << "solid Cap" << s << " = sphereLine(T0" << s << ", T1" << s << ", 0.3 [m], density = 1);\n";
        point("K" + s, 12, y, 0);
        point("KT" + s, 12, y, 1.5);
        out << "line Ci" << s << " = circle(K" << s << ", ez, 0.5 [m]);\n"
            << "solid Ext" << s << " = extrude(Ci" << s << ", K" << s << ", KT" << s << ", density = 1);\n";
        point("R0" + s, 15, y, 0);
        point("R1" + s, 15.8, y, 0);
        point("R2" + s, 15.8, y, 1);
        point("R3" + s, 15, y, 1);
        out << "list Pr" << s << " = list(R0" << s << ", R1" << s << ", R2" << s << ", R3" << s << ", R0" << s
            << ");\nline Pl" << s << " = polyLine(Pr" << s << ");\n"
            << "vector ax" << s << " = vector(0, 0, 1);\n"
            << "solid Rev" << s << " = spin(Pl" << s << ", ez, spinFi = 270 [deg], density = 1);\n";
        point("E" + s, 18, y, 0);
        out << "node EC" << s << " = node(E" << s << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "solid Sel" << s << " = superellipsoid(EC" << s
            << ", 0.8 [m], 0.6 [m], 0.5 [m], 0.5, 1.5, density = 1);\n";
        point("U" + s, 21, y, 0);
        point("V" + s, 21.5, y, 0.3);
        out << "node UC" << s << " = node(U" << s << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "node VC" << s << " = node(V" << s << ", 0 [rad], 0 [rad], 0 [rad]);\n"
            << "solid Ua" << s << " = box(UC" << s << ", 1 [m], 1 [m], 1 [m], visible = hide:);\n"
            << "solid Ub" << s << " = sphere(V" << s << ", 0.5 [m], visible = hide:);\n"
            << "list UL" << s << " = list(Ua" << s << ", Ub" << s << ");\n"
            << "solid Un" << s << " = union(UL" << s << ", density = 1);\n"
            << "plane Pm" << s << " = plane(ex, 25);\n"
            << "solid Mir" << s << " = mirror(Ext" << s << ", Pm" << s << ");\n";
    }
}

}  // namespace

int main()
{
    mekvora::guibench::UseScratchSettings("mekvora_solid_bench");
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
    const auto temp = std::filesystem::temp_directory_path() / "mekvora_solid_bench";
    std::filesystem::create_directories(temp);
    const auto file = temp / "solids100.mlr";
    writeSolids(file);

    const Clock::time_point t0 = Clock::now();
    const double cpu0 = threadCpuMs();
    if (!OpenProjectFile(fromUtf8(file.string()))) {
        std::fprintf(stderr, "the model did not open\n");
        return 1;
    }
    const double read = ms(Clock::now() - t0);
    const double readCpu = threadCpuMs() - cpu0;
    vdFrameWindow::instance()->OpenNewProjectWindows();
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    auto* view = workbench ? workbench->scene_views().current_view() : nullptr;
    if (!view || !view->viewport()) {
        std::fprintf(stderr, "no view\n");
        return 1;
    }
    view->viewport()->fit_in();
    // A grab paints at once; repaint() may leave the paint to the event loop and the figures stale.
    const QImage first = view->viewport()->grabFramebuffer();
    const double build = ms(Clock::now() - t0);
    // The first picture, for comparing two builds (after the figure is taken).
    if (const char* dir = std::getenv("MEKVORA_REVIEW_DIR"))
        first.save(QString::fromUtf8(dir) + "/solid_bench_first.png");
    std::size_t solids = 0;
    for (auto* d : workbench->registered())
        if (auto* s = dynamic_cast<Mekvora::Graphics::SolidDrawObject*>(d); s && s->attached)
            ++solids;
    for (auto* d : workbench->registered())
        if (auto* s = dynamic_cast<Mekvora::Graphics::DrawObjectCommon*>(d);
            s && s->attached && !dynamic_cast<Mekvora::Graphics::SolidDrawObject*>(d))
            ++solids;
    std::printf("open, build, facet and first paint of 100 solids: %.0f ms (goal 2000 ms; %zu drawings shown); "
                "reading and building the bodies %.0f ms, drawing %.0f ms\n",
                build, solids, read, build - read);
    std::printf("interface thread CPU: reading and building the bodies %.0f ms\n", readCpu);

    std::vector<double> frames, paints, updates;
    for (int i = 0; i < 21; ++i) {
        const Clock::time_point f0 = Clock::now();
        workbench->update_draw_objects();
        const double update = ms(Clock::now() - f0);
        (void)view->viewport()->grabFramebuffer();
        if (i > 0) {
            // The frame is the update and the paint itself (the grab's read-back left out).
            frames.push_back(update + view->viewport()->last_paint_ms());
            paints.push_back(view->viewport()->last_paint_ms());
            updates.push_back(update);
        }
    }
    std::printf("frame (update of every drawing + paint): median %.1f ms (goal 30 ms); update %.1f ms, paint %.1f ms\n",
                median(frames), median(updates), median(paints));
    // As during a run: the model fixed, the free solids keep their drawings (update level 0).
    frame->action(1201)->trigger();
    frames.clear();
    paints.clear();
    updates.clear();
    for (int i = 0; i < 21; ++i) {
        const Clock::time_point f0 = Clock::now();
        workbench->update_draw_objects();
        const double update = ms(Clock::now() - f0);
        (void)view->viewport()->grabFramebuffer();
        if (i > 0) {
            // The frame is the update and the paint itself (the grab's read-back left out).
            frames.push_back(update + view->viewport()->last_paint_ms());
            paints.push_back(view->viewport()->last_paint_ms());
            updates.push_back(update);
        }
    }
    std::printf("frame with the model fixed: median %.1f ms; update %.1f ms, paint %.1f ms\n", median(frames),
                median(updates), median(paints));
    frame->action(1201)->trigger();
    CloseAllProjects();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShutdownMainFrame();
    return 0;
}
