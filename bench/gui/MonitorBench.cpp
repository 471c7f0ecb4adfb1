// A monitor of three sensors following a run that records N frames, offscreen: the cost of each appended
// point (the run with the monitor open against the same run without it), the full redraw at the end, the
// monitor's table in bytes, and the rebuild of a new monitor from the recorded history.
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_monitor_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>

#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsSensorConst.h"
#include "project/ResultsHistory.h"
#include "shell/BatchRun.h"
#include "shell/ShellRunServices.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/vdManager_5s.h"

namespace fs = std::filesystem;

namespace {

QApplication& app()
{
    // QApplication keeps references to argc and argv for its whole life, so they are static, not
    // locals that end with the call.
    static int argc = 1;
    static char name[] = "mekvora_monitor_bench";
    static char* argv[] = {name, nullptr};
    // The platform is picked inside the QApplication constructor, so the variable has to be set
    // before it; this also overrides a value given on the command line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built on the first call and reused by later ones, since a process may hold only one
    // QApplication. It is never deleted.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Records `frames` frames 1 ms apart, setting three sensors before each.
class ThreeSensorRun : public dmsCommand {
public:
    ThreeSensorRun() : dmsCommand(0, 302) {}
    bool Execute() override
    {
        RunServices& run = CurrentRunServices();
        if (!run.BeginCommandRecord(RunningCommand()))
            return false;
        for (std::int64_t i = 0; i < frames; ++i) {
            // The time is computed from the index, not summed, so rounding does not build up:
            // frame 250 is at 0.25 s, and 100,000 frames end at 99.999 s.
            currentModelTime = 1e-3 * double(i);
            sensors[0]->SetValue(std::sin(currentModelTime));
            sensors[1]->SetValue(std::cos(3 * currentModelTime));
            sensors[2]->SetValue(0.01 * currentModelTime);
            // The sensors are set before this call, so the frame is recorded with the values of
            // its own time.
            if (!run.RecordFrame())
                return false;
        }
        return run.EndCommandRecord();
    }
    // Filled by Project's constructor; Execute uses all three without a null check.
    dmsSensorConst* sensors[3] = {};
    std::int64_t frames = 0;
};

// A small project around one ThreeSensorRun. It installs its store, manager and run services as
// the current ones, so only one may live at a time: the destructor clears the services and deletes
// a folder that every Project of this process shares.
struct Project {
    explicit Project(std::int64_t frames)
    {
        // The process id keeps benches running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("mekvora-monitor-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
        store.objectList.Append(root);
        manager.SetStore(&store);
        manager.SetProjectFileName((dir / "bench.mlr").string());
        manager.MakeCurrent();
        command = new ThreeSensorRun();
        command->frames = frames;
        // RunSeconds starts the command by this same name, so the two strings must stay equal.
        Add("comDynamics", command);
        // The monitor windows below are given these names to follow.
        const char* names[3] = {"a", "b", "c"};
        for (int k = 0; k < 3; ++k) {
            command->sensors[k] = new dmsSensorConst();
            Add(names[k], command->sensors[k]);
        }
        SetRunServices(&services);
    }
    ~Project()
    {
        // The services are a member of this object, so the global pointer is cleared before they
        // are destroyed.
        SetRunServices(nullptr);
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Add(const std::string& name, dmsPassport* o)
    {
        root->AddChild(o, false, false);
        dmsNameTable::Register(root->EnsureNameTable(), name, o, true);
        store.objectList.Append(o);
    }
    double RunSeconds()
    {
        const auto start = std::chrono::steady_clock::now();
        RunProjectCommand(manager, "comDynamics");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    fs::path dir;
    vdShell_0E frame;
    dmsObjectStore store;
    assembly* root = nullptr;
    vdManager_5s manager;
    ThreeSensorRun* command = nullptr;
    ShellRunServices services{[](const dmsCommand&) { return 0; }};
};

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MonitorFollowsARun(benchmark::State& state)
{
    app();
    const std::int64_t frames = state.range(0);
    for (auto _ : state) {
        double bare = 0;
        {
            // The same run without a monitor: what recording alone costs.
            Project alone(frames);
            // The block ends this project before the next is built; otherwise its destructor would
            // take the run services away from the second one.
            bare = alone.RunSeconds();
        }
        Project project(frames);
        auto window = std::make_unique<vdmon::MonitorWindow>(std::string{}, std::string{},
                                                             std::vector<std::string>{"a", "b", "c"});
        window->resize(1920, 1080);
        // The window is built before the run starts, so it receives the points as they are
        // recorded.
        window->Monitor()->RebuildGraphs(true);
        const double followed = project.RunSeconds();
        vdmon::monitor& m = *window->Monitor();
        // Set by hand so that the timed Redraw starts with a rescale pending.
        m.diagram->rescalePending = true;
        const double redraw = Seconds([&] { m.Redraw(); });
        // Opened after the run, so its rows can come only from the recorded history; construction
        // and resizing stay outside the timed call.
        auto again = std::make_unique<vdmon::MonitorWindow>(std::string{}, std::string{},
                                                            std::vector<std::string>{"a", "b", "c"});
        again->resize(1920, 1080);
        const double rebuild = Seconds([&] { again->Monitor()->RebuildGraphs(false); });
        state.counters["rows"] = double(m.diagram->RowCount());
        state.counters["rebuilt rows"] = double(again->Monitor()->diagram->RowCount());
        // The extra time shared over the frames: 1.0 s bare and 1.5 s followed over 100,000 frames
        // give 5 us a point. Both are single runs, so noise goes straight into the difference.
        state.counters["append us/point"] = (followed - bare) / double(frames) * 1e6;
        state.counters["redraw ms"] = redraw * 1e3;
        state.counters["rebuild s"] = rebuild;
        // Counts 8 bytes a cell, in millions of bytes: 1,000,000 rows of 4 columns would be 32 MB.
        state.counters["table MB"] = double(m.diagram->RowCount()) * m.diagram->GetDiagramColumnCount() * 8 / 1e6;
    }
}
// One iteration, as each records the whole run twice. The benchmark's own time covers setup and
// both runs, so the counters are the figures to read.
BENCHMARK(MonitorFollowsARun)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

// The rebuild alone: the run recorded once without a monitor, then new monitors built from its history, the
// fastest of three.
void MonitorRebuildsFromTheHistory(benchmark::State& state)
{
    app();
    const std::int64_t frames = state.range(0);
    for (auto _ : state) {
        Project project(frames);
        project.RunSeconds();
        double best = 1e30;
        std::int64_t rows = 0;
        for (int k = 0; k < 3; ++k) {
            // A new window each pass, so no pass finds rows left by the one before.
            auto window = std::make_unique<vdmon::MonitorWindow>(std::string{}, std::string{},
                                                                 std::vector<std::string>{"a", "b", "c"});
            window->resize(1920, 1080);
            best = std::min(best, Seconds([&] { window->Monitor()->RebuildGraphs(false); }));
            rows = window->Monitor()->diagram->RowCount();
        }
        state.counters["rebuilt rows"] = double(rows);
        state.counters["rebuild s"] = best;
        state.counters["per frame us"] = best / double(frames) * 1e6;
    }
}
BENCHMARK(MonitorRebuildsFromTheHistory)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// The generated main makes no QApplication, which is why each benchmark calls app() first.
BENCHMARK_MAIN();
