// Figures of the 3-D view, run by hand under a display (or xvfb-run): start to the first painted view of the
// four-bar with solids and of a generated chain of 1,000 bodies (a box each, 999 rotational joints), the redraw
// of those bodies (update of every drawing and one paint, median of 50), and how late a 20 ms probe timer fires
// while the chain runs, with the run on the interface thread and on a worker.
//   build/bin/mekvora_gui_bench [examples folder] [--rotate-only STEPS] [--grab FOLDER]
// --rotate-only STEPS: the chain opened, fitted and turned by STEPS drag steps, nothing else (for a profiler).
// --grab FOLDER: pictures of the chain written to FOLDER as PPM files (fitted, turned, with a body selected, after a
// run, turned again), nothing measured: two builds that draw alike write the same files byte for byte.
#include <QtWidgets>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTimer>

#include <osg/Stats>
#include <osgViewer/Viewer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/BatchBin.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/assembly.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/BackgroundTask.h"
#include "shell/FrameProjects.h"
#include "shell/ShellRunServices.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of the whole process (all its threads, the renderer's included) in milliseconds.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Mekvora::Graphics::SceneView* openedView()
{
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    Mekvora::Graphics::SceneView* view = workbench ? workbench->scene_views().current_view() : nullptr;
    return view;
}

// Opens a model in the frame and waits for the first paint of its view; the milliseconds from the start.
double openToFirstPaint(const std::string& path, Clock::time_point start)
{
    if (!OpenProjectFile(fromUtf8(path))) {
        if (OutputWindow* output = OutputWindow::instance(); output && output->textControl())
            std::fprintf(stderr, "%s\n", output->textControl()->toPlainText().toStdString().c_str());
        return -1;
    }
    vdFrameWindow::instance()->OpenNewProjectWindows();
    auto* view = openedView();
    if (!view || !view->viewport())
        return -1;
    bool painted = false;
    Clock::time_point at{};
    const QMetaObject::Connection watch =
        QObject::connect(view->viewport(), &Mekvora::Graphics::OSGViewport::paint, [&] {
            if (!painted)
                at = Clock::now();
            painted = true;
        });
    // Up to a minute: under a profiler the first paint may take that long.
    const Clock::time_point waiting = Clock::now();
    while (!painted && Clock::now() - waiting < std::chrono::seconds(60))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(watch);
    return painted ? ms(at - start) : -1;
}

void closeAll()
{
    CloseAllProjects();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

dmsComDynamics* dynamics()
{
    vdManager_5s* manager = vdManager_5s::Current();
    assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
    return root ? dynamic_cast<dmsComDynamics*>(root->FindChild("comDynamics")) : nullptr;
}

// When the frame last broadcast a selection (6047).
struct SelectionWatch : BroadcastListener {
    Clock::time_point at{};
    int heard = 0;
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message == 6047) {
            at = Clock::now();
            ++heard;
        }
    }
};

void percentile(std::vector<double> v, double& max, double& p99)
{
    if (v.empty()) {
        max = p99 = 0;
        return;
    }
    std::sort(v.begin(), v.end());
    max = v.back();
    p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(v.size())))];
}

// Opens the chain, fits it in and repaints; the opened view, or null.
Mekvora::Graphics::SceneView* openFittedChain(const std::filesystem::path& temp)
{
    mekvora::guibench::WriteBoxChain(temp / "chain.mlr", 1000);
    if (openToFirstPaint((temp / "chain.mlr").string(), Clock::now()) < 0)
        return nullptr;
    auto* view = openedView();
    if (!view || !view->viewport())
        return nullptr;
    vdFrameWindow::instance()->action(1201)->trigger();
    view->viewport()->fit_in();
    view->viewport()->repaint();
    QApplication::processEvents();
    return view;
}

// The pictures of --grab (see the header).
int grabPictures(const std::filesystem::path& temp, const std::filesystem::path& folder)
{
    auto* view = openFittedChain(temp);
    if (!view)
        return 1;
    auto* viewport = view->viewport();
    std::filesystem::create_directories(folder);
    int failed = 0;
    auto grab = [&](const char* name) {
        const QImage image = viewport->grabFramebuffer();
        if (!image.save(QString::fromStdString((folder / name).string()), "PPM"))
            ++failed;
    };
    auto turn = [viewport] {
        for (int i = 0; i < 10; ++i) {
            viewport->rotate_by_pixels(QPointF(4, 3));
            QApplication::processEvents();
        }
    };
    grab("fitted.ppm");
    turn();
    grab("turned.ppm");
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    QApplication::processEvents();
    grab("selected.ppm");
    SetBackgroundThreadsEnabledForTesting(false);
    if (dmsComDynamics* d = dynamics()) {
        d->params.interval = 0.2;
        vdFrameWindow::instance()->action(1204)->trigger();
    } else {
        ++failed;
    }
    QApplication::processEvents();
    grab("run.ppm");
    turn();
    grab("run-turned.ppm");
    return failed == 0 ? 0 : 1;
}

// The frames of --rotate-only (see the header).
int rotateOnly(const std::filesystem::path& temp, int steps)
{
    auto* view = openFittedChain(temp);
    if (!view)
        return 1;
    std::vector<double> times, culls, draws, paints, cpu;
    auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    osg::Stats* stats = view->viewport()->main_camera()->getStats();
    if (stats)
        stats->collectStats("rendering", true);
    for (int i = 0; i < steps; ++i) {
        const Clock::time_point t0 = Clock::now();
        const double cpu0 = threadCpuMs();
        view->viewport()->rotate_by_pixels(QPointF(4, 3));
        QApplication::processEvents();
        times.push_back(ms(Clock::now() - t0));
        cpu.push_back(threadCpuMs() - cpu0);
        paints.push_back(view->viewport()->last_paint_ms());
        const unsigned frame = view->viewport()->viewer()->getFrameStamp()->getFrameNumber();
        double cull = 0, draw = 0;
        if (stats && stats->getAttribute(frame, "Cull traversal time taken", cull) &&
            stats->getAttribute(frame, "Draw traversal time taken", draw)) {
            culls.push_back(cull * 1e3);
            draws.push_back(draw * 1e3);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("frame while rotating by drag (rotate step + repaint): median %.1f ms of %d steps (the paint %.1f ms; "
                "the main camera's cull %.1f ms, draw %.1f ms; the interface thread's processor time %.1f ms)\n",
                median(times), steps, median(paints), median(culls), median(draws), median(cpu));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    mekvora::guibench::UseScratchSettings("mekvora_gui_bench");
    const Clock::time_point processStart = Clock::now();
    std::filesystem::path examples = MEKVORA_EXAMPLES;
    std::filesystem::path grabFolder;
    int rotateSteps = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--grab" && i + 1 < argc)
            grabFolder = argv[++i];
        else if (arg == "--rotate-only" && i + 1 < argc)
            rotateSteps = std::max(1, std::atoi(argv[++i]));
        else
            examples = arg;
    }
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    BuildDictionary(true);
    InstallModelReader();
    ru::install_kernel_session_factory();
    startQt();
    // Every figure below is of the 3-D view: without a view that can draw there is nothing to measure.
    if (!Mekvora::Graphics::OpenGLAvailable()) {
        std::fprintf(stderr,
                     "mekvora_gui_bench: no 3-D view can be drawn here (Qt platform \"%s\" gives OpenGL widgets no "
                     "surface, or no OpenGL context can be made); run it under a display, e.g. xvfb-run -a -s "
                     "\"-screen 0 1920x1080x24\" build/bin/mekvora_gui_bench\n",
                     QGuiApplication::platformName().toStdString().c_str());
        shutdownQt();
        return 2;
    }
    vdShell_0E shell;
    ShellRunServices services{DynamicsMethodIndex};
    SetRunServices(&services);
    vdwin::setModalHook([](QDialog&) { return 1; });
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    if (!CreateMainFrame(1)) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    vdFrameWindow* frame = vdFrameWindow::instance();
    frame->resize(1366, 768);
    frame->show();

    const auto temp = std::filesystem::temp_directory_path() / "mekvora_gui_bench";
    std::filesystem::create_directories(temp);
    if (!grabFolder.empty() || rotateSteps > 0) {
        const int result = !grabFolder.empty() ? grabPictures(temp, grabFolder) : rotateOnly(temp, rotateSteps);
        SetBackgroundThreadsEnabledForTesting(false);
        closeAll();
        ShutdownMainFrame();
        SetRunServices(nullptr);
        return result;
    }
    std::filesystem::copy_file(examples / "fourbar-solids.mlr", temp / "fourbar-solids.mlr",
                               std::filesystem::copy_options::overwrite_existing);
    const double fourbar = openToFirstPaint((temp / "fourbar-solids.mlr").string(), processStart);
    closeAll();
    mekvora::guibench::WriteBoxChain(temp / "chain.mlr", 1000);
    const Clock::time_point chainStart = Clock::now();
    const double chain = openToFirstPaint((temp / "chain.mlr").string(), chainStart);
    std::printf("start to first painted view: fourbar-solids %.0f ms (from process start); 1,000-body chain %.0f ms "
                "(from the open)\n",
                fourbar, chain);

    // Redraw: every drawing brought up to date and one paint, median of 50.
    auto* view = openedView();
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    if (view && view->viewport() && workbench) {
        frame->action(1201)->trigger();  // the model fixed, as in a run: drawings on bodies re-placed
        std::vector<double> times, updates, alone;
        // The view's frames, counted while the figures below are taken. A repaint may be left to the event loop:
        // a frame that counts lasts until the view has painted.
        auto* viewport = view->viewport();
        int paints = 0;
        const QMetaObject::Connection counting =
            QObject::connect(viewport, &Mekvora::Graphics::OSGViewport::paint, [&paints] { ++paints; });
        auto repaintNow = [&paints, viewport] {
            const int before = paints;
            const Clock::time_point start = Clock::now();
            viewport->repaint();
            while (paints == before && Clock::now() - start < std::chrono::seconds(5))
                QApplication::processEvents(QEventLoop::AllEvents, 1);
        };
        Mekvora::Graphics::ResetBatchCounts();
        for (int i = 0; i < 50; ++i) {
            const Clock::time_point t0 = Clock::now();
            workbench->update_draw_objects();
            const Clock::time_point t1 = Clock::now();
            repaintNow();
            times.push_back(ms(Clock::now() - t0));
            updates.push_back(ms(t1 - t0));
            alone.push_back(view->viewport()->last_paint_ms());
        }
        const Mekvora::Graphics::BatchCounts redrawn = Mekvora::Graphics::LastBatchCounts();
        std::sort(times.begin(), times.end());
        std::sort(updates.begin(), updates.end());
        std::sort(alone.begin(), alone.end());
        std::printf("redraw of 1,000 bodies (update_draw_objects + one paint): median %.1f ms, of which the update "
                    "%.1f ms (the paint alone %.1f ms)\n",
                    times[25], updates[25], alone[25]);
        std::printf("  in the 50 redraws: %zu merged drawables made anew, %zu drawings rewritten in place; %zu culls "
                    "of merging groups walked in full, %zu culled along their last walk\n",
                    redrawn.rebuilt, redrawn.rewritten, redrawn.walked, redrawn.culls - redrawn.walked);
        Mekvora::Graphics::ResetBatchCounts();
        const Mekvora::Graphics::LabelDrawCounts labels0 = Mekvora::Graphics::CurrentLabelDrawCounts();
        (void)view->viewport()->grabFramebuffer();  // paints at once (a repaint may be left to the event loop)
        const Mekvora::Graphics::BatchCounts batched = Mekvora::Graphics::LastBatchCounts();
        const Mekvora::Graphics::LabelDrawCounts labels1 = Mekvora::Graphics::CurrentLabelDrawCounts();
        std::printf("  one paint's model and sprite layers: %zu leaves in %zu joined draws, %zu leaves drawn alone; "
                    "%zu model drawings culled in %zu merged drawables (%zu made anew, %zu drawings rewritten)\n",
                    batched.leaves, batched.draws, batched.alone, batched.merged, batched.merged_draws, batched.rebuilt,
                    batched.rewritten);
        std::printf("  its labels: %zu from kept arrays, %zu from arrays filled afresh, %zu leaves of their own (%zu "
                    "kept draws)\n",
                    labels1.kept - labels0.kept, labels1.rebuilt - labels0.rebuilt, labels1.leaves - labels0.leaves,
                    labels1.draws - labels0.draws);
        std::printf("  screen sprites culled as members of merged drawables: %zu in %zu\n", batched.sprites,
                    batched.sprite_draws);
        // Where the redraw goes: the same redraw without labels, then without labels and pictograms (timed as
        // above; the paint alone hands the triangles to the renderer, which may rasterise them later).
        auto& masks = view->settings().traversal_masks;
        for (int layers : {1, 2}) {
            masks[0] = 0;
            if (layers == 2)
                masks[2] = 0;
            std::vector<double> redraws, paints;
            for (int i = 0; i < 20; ++i) {
                const Clock::time_point t0 = Clock::now();
                workbench->update_draw_objects();
                repaintNow();
                redraws.push_back(ms(Clock::now() - t0));
                paints.push_back(view->viewport()->last_paint_ms());
            }
            std::sort(redraws.begin(), redraws.end());
            std::sort(paints.begin(), paints.end());
            std::printf("  the same without labels%s: median %.1f ms (the paint alone %.1f ms)\n",
                        layers == 2 ? " and pictograms" : "", redraws[10], paints[10]);
        }
        masks = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

        // Picking: a click in the middle of the view, alternating 20 px apart so that each one picks afresh.
        // The press handling holds the pick, the selection broadcast and the repaint of the highlight.
        viewport->fit_in();
        // The fitted view is painted before the clicks, so that their counts below are their own.
        repaintNow();
        paints = 0;  // the frames of the clicks and steps below
        std::vector<double> picks, clicks, selects;
        SelectionWatch selection;
        shell.AddBroadcastListener(&selection);
        // What the clicks and the turns below rewrite: merged drawables made anew or rewritten, labels refilled.
        auto rewrites = [](const Mekvora::Graphics::LabelDrawCounts& labels0) {
            const Mekvora::Graphics::BatchCounts b = Mekvora::Graphics::LastBatchCounts();
            const Mekvora::Graphics::LabelDrawCounts l = Mekvora::Graphics::CurrentLabelDrawCounts();
            char text[160];
            std::snprintf(text, sizeof text,
                          "%zu merged drawables made anew, %zu drawings rewritten in place, %zu labels "
                          "from arrays filled afresh",
                          b.rebuilt, b.rewritten, l.rebuilt - labels0.rebuilt);
            return std::string(text);
        };
        const int paints_before_clicks = paints;
        Mekvora::Graphics::ResetBatchCounts();
        const Mekvora::Graphics::LabelDrawCounts labels_before_clicks = Mekvora::Graphics::CurrentLabelDrawCounts();
        for (int i = 0; i < 20; ++i) {
            const QPointF at(viewport->width() / 2.0 + (i % 2) * 20, viewport->height() / 2.0);
            const Clock::time_point t0 = Clock::now();
            viewport->candidates_at(at + QPointF(0, 100));
            picks.push_back(ms(Clock::now() - t0));
            QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            const int heard = selection.heard;
            const Clock::time_point t1 = Clock::now();
            QApplication::sendEvent(viewport, &press);
            QApplication::processEvents();
            clicks.push_back(ms(Clock::now() - t1));
            if (selection.heard > heard)
                selects.push_back(ms(selection.at - t1));
            QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(viewport, &release);
        }
        shell.RemoveBroadcastListener(&selection);
        std::sort(picks.begin(), picks.end());
        std::sort(clicks.begin(), clicks.end());
        std::sort(selects.begin(), selects.end());
        std::printf("pick of the objects under the cursor: median %.1f ms; click to selection shown (pick, 6047, "
                    "repaint): median %.1f ms\n",
                    picks[10], clicks[10]);
        if (selects.empty())
            std::printf("  click to 6047: not heard\n");
        else
            std::printf("  click to 6047 (the selection broadcast): median %.1f ms, worst %.1f ms (%zu of 20 clicks)\n",
                        selects[selects.size() / 2], selects.back(), selects.size());
        std::printf("  the 20 clicks: %d frames painted, %s\n", paints - paints_before_clicks,
                    rewrites(labels_before_clicks).c_str());
        const int paints_before_steps = paints;
        Mekvora::Graphics::ResetBatchCounts();
        const Mekvora::Graphics::LabelDrawCounts labels_before_steps = Mekvora::Graphics::CurrentLabelDrawCounts();
        // Rotating by drag: one drag step and its repaint.
        std::vector<double> steps;
        for (int i = 0; i < 20; ++i) {
            const Clock::time_point t0 = Clock::now();
            viewport->rotate_by_pixels(QPointF(4, 3));
            QApplication::processEvents();
            steps.push_back(ms(Clock::now() - t0));
        }
        std::sort(steps.begin(), steps.end());
        std::printf("frame while rotating by drag (rotate step + repaint): median %.1f ms (%d frames painted in "
                    "the 20 clicks and 20 steps)\n",
                    steps[10], paints);
        std::printf("  the 20 steps: %d frames painted, %s\n", paints - paints_before_steps,
                    rewrites(labels_before_steps).c_str());
        // The trace: the same still frame drawn directly and through the trace overlay (fade 50), each frame
        // painted for certain (the paint counter must grow by one per frame), in four rounds of ten frames each
        // way so that both meet the same load. The paint alone may leave the rasterising to the renderer's
        // threads; the whole frame lasts from an idle renderer until its picture is finished.
        std::vector<double> alone_ms[2], whole_ms[2], cpu_ms[2];
        int frames[2] = {0, 0};
        bool on = true;
        Mekvora::Graphics::BatchCounts traced_counts;
        auto still_paints = [viewport, &paints, &repaintNow, &alone_ms, &whole_ms, &cpu_ms, &frames](int traced) {
            const int before = paints;
            for (int i = 0; i < 10; ++i) {
                viewport->mark_view_changed();
                viewport->repaint();
                QApplication::processEvents();
                viewport->makeCurrent();
                viewport->context()->functions()->glFinish();
                const Clock::time_point t0 = Clock::now();
                const double cpu0 = processCpuMs();
                repaintNow();
                viewport->makeCurrent();
                viewport->context()->functions()->glFinish();
                whole_ms[traced].push_back(ms(Clock::now() - t0));
                cpu_ms[traced].push_back(processCpuMs() - cpu0);
                alone_ms[traced].push_back(viewport->last_paint_ms());
            }
            frames[traced] += paints - before;
        };
        for (int round = 0; round < 4; ++round) {
            still_paints(0);
            viewport->set_trace(true);
            viewport->repaint();  // the first frame clears the trace image
            on = on && viewport->trace_overlay() != nullptr;
            Mekvora::Graphics::ResetBatchCounts();
            still_paints(1);
            traced_counts = Mekvora::Graphics::LastBatchCounts();
            viewport->set_trace(false);
            viewport->repaint();
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double direct = median(alone_ms[0]), traced = median(alone_ms[1]);
        const double direct_whole = median(whole_ms[0]), traced_whole = median(whole_ms[1]);
        std::printf("trace overlay (%s): one frame median %.1f ms direct, %.1f ms with the trace (extra %.1f ms; "
                    "%d and %d frames painted)\n",
                    on ? "on" : "not made", direct, traced, traced - direct, frames[0], frames[1]);
        std::printf("  the whole frame to its finished picture: median %.1f ms direct, %.1f ms with the trace (extra "
                    "%.1f ms); the processor time of all threads %.1f and %.1f ms (extra %.1f ms)\n",
                    direct_whole, traced_whole, traced_whole - direct_whole, median(cpu_ms[0]), median(cpu_ms[1]),
                    median(cpu_ms[1]) - median(cpu_ms[0]));
        std::printf("  its last frame: %zu model drawings in %zu merged drawables (%zu made anew), %zu joined "
                    "draws, %zu leaves alone\n",
                    traced_counts.merged, traced_counts.merged_draws, traced_counts.rebuilt, traced_counts.draws,
                    traced_counts.alone);
        QObject::disconnect(counting);
    }

    // Probe-timer lateness while the chain runs, threads off and on.
    for (bool threads : {false, true}) {
        SetBackgroundThreadsEnabledForTesting(threads);
        frame->action(1201)->trigger();
        dmsComDynamics* d = dynamics();
        if (!d) {
            std::printf("no dynamics command\n");
            break;
        }
        d->params.interval = 0.2;
        if (!frame->action(1204)->isEnabled()) {
            std::printf("the run command is not enabled\n");
            if (OutputWindow* output = OutputWindow::instance(); output && output->textControl())
                std::fprintf(stderr, "%s\n", output->textControl()->toPlainText().right(600).toStdString().c_str());
        }
        std::vector<double> late;
        QElapsedTimer clock;
        QTimer probe;
        probe.setInterval(20);
        // The probe's start counts as a tick, and the run's end as one when the probe is overdue by then: a run
        // that gives the timer no chance at all shows as late as it is.
        qint64 last = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            late.push_back(static_cast<double>(now - last - 20));
            last = now;
        });
        clock.start();
        probe.start();
        const Clock::time_point t0 = Clock::now();
        frame->action(1204)->trigger();
        const double runMs = ms(Clock::now() - t0);
        probe.stop();
        if (const qint64 overdue = clock.elapsed() - last - 20; overdue > 0)
            late.push_back(static_cast<double>(overdue));
        double max = 0, p99 = 0;
        percentile(late, max, p99);
        std::sort(late.begin(), late.end());
        const double median = late.empty() ? 0 : late[late.size() / 2];
        std::printf("probe lateness during the 1,000-body run, threads %s: max %.0f ms, 99th percentile %.0f ms, "
                    "median %.0f ms (%zu gaps, run %.0f ms)\n",
                    threads ? "on" : "off", max, p99, median, late.size(), runMs);
    }
    SetBackgroundThreadsEnabledForTesting(false);
    closeAll();
    ShutdownMainFrame();
    SetRunServices(nullptr);
    return 0;
}
