// The figures of the result windows, offscreen: the pacing path per frame with a time machine open and a
// zero scale wait, thinning 1,000,000 stored frames by 3 under the progress dialog, and the board's refresh
// of 100 sensors per frame, the amplitude table of 10,000 frequencies x 50 sensors alone and in a new monitor,
// and one frame of the mode animation of 1,000 bodies.
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_results_bench
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/tables/Table.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/FrameProjects.h"
#include "shell/ShellRunServices.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/TimeMachine.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/results/Board.h"
#include "shell/results/FrequencyResponse.h"
#include "shell/results/ModeAnimation.h"
#include "shell/results/ResultThinning.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "solver/atoms/Part.h"

namespace {

namespace fs = std::filesystem;

// Its whole state is the eight raw bytes of one double. SaveState appends them to a buffer that
// may already hold other objects' bytes, and RestoreState reads them back at the caller's offset,
// so the two must keep the same width and order. The thinning section of main uses one such object
// as its only body.
class NumberObject : public dmsPassport {
public:
    NumberObject() : dmsPassport(1012, 0) {}
    void SaveState(std::vector<std::uint8_t>& buffer) const override
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        buffer.insert(buffer.end(), p, p + 8);
    }
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override
    {
        // The length is checked before the copy and the offset moves last, so a short buffer
        // throws with both value and offset untouched. With 8 bytes in the buffer, offset 0 passes
        // (8 > 8 is false) and offset 1 throws.
        if (offset + 8 > buffer.size())
            throw std::runtime_error("short state");
        std::memcpy(&value, buffer.data() + offset, 8);
        offset += 8;
    }
    double value = 0;
};

// n sliders along z on springs of their own (k = 100 + i N/m): n modes.
std::string SlidersModel(int n)
{
    // These are the shared declarations; the text of each slider below refers to base, ez and
    // inertia by name.
    std::string text = "set modelName = \"sliders\";\nset units = SI;\nbody base = body();\n"
                       "point anchor = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                       "body base < (anchor, ez);\n"
                       "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n";
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        // Slider i has its centre at (i, 0, 0.5) and its spring's foot at (i, 0, 0), so the
        // distance between them equals s01 and the spring length matches at the start. For i = 3
        // this gives c3, a3 and a spring k3 of 103 N/m. With 1 kg on each spring, the differing
        // stiffness keeps the natural frequencies apart, from 10 rad/s upwards.
        text += "body b" + k + " = body();\npoint c" + k + " = point(" + k + " [m], 0 [m], 0.5 [m]);\nnode n" + k +
                " = node(c" + k + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + k + " = massNode(n" + k +
                ", 1 [kg], inertia);\nbody b" + k + " < (c" + k + ", n" + k + ", m" + k + ");\njoint j" + k +
                " = translational(base, b" + k + ", c" + k + ", ez);\npoint a" + k + " = point(" + k +
                " [m], 0 [m], 0 [m]);\nbody base < (a" + k + ");\nforce k" + k + " = springTrans(base, a" + k +
                ", ez, b" + k + ", c" + k + ", " + std::to_string(100 + i) + " [N/m], s01 = 0.5 [m]);\n";
    }
    // The name modes must stay as it is, since main looks the command up by it, just as it looks
    // up b0.
    return text + "set ground = base;\ncommand modes = normalModes();\n";
}

// Sensor i holds the constant i + 0.5 N, so s0 is 0.5 and s7 is 7.5. The names s0 to s(n-1) have
// to match the list that main builds for the board.
std::string SensorsModel(int n)
{
    std::string text = "set modelName = \"sensors\";\nset units = SI;\nbody base = body();\nset ground = base;\n";
    for (int i = 0; i < n; ++i)
        text += "sensor s" + std::to_string(i) + " = " + std::to_string(i) + ".5 [N];\n";
    return text;
}

}  // namespace

// The sections run one after another in one process and share the frame, the scratch folder and
// globals such as currentModelTime, so each has to put back what would disturb the next. Only a
// frame that fails to start ends the run with 1; a section that can't open its window or model
// goes without its figure.
int main()
{
    startQt();
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    BuildDictionary(true);
    InstallModelReader();
    // The path is worked out before TMPDIR is changed below, so the folder lies in the system's
    // own temporary directory. The process id keeps two runs at the same time apart.
    const fs::path folder = fs::temp_directory_path() / ("mekvora_results_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("APPDATA", folder.c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    // Declared before the shell and registered by address, so it must outlive that registration;
    // the end of main clears the pointer while this object still exists.
    ShellRunServices services{DynamicsMethodIndex};
    auto shell = std::make_unique<vdShell_0E>();
    SetRunServices(&services);
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    VisualSettings::instance().write_cache = true;
    // Nobody is there to press a button, so each dialog handed to this hook is answered as
    // accepted.
    vdwin::setModalHook([](QDialog&) { return int(QDialog::Accepted); });
    if (!CreateMainFrame(1)) {
        std::puts("the frame did not start");
        return 1;
    }
    vdFrameWindow* frame = vdFrameWindow::instance();

    // ---- the pacing path: the time machine's window open, a zero scale (no wait) ----
    {
        vdtime::ToggleTimeMachine(false);
        playbackSpeedFactor = 0.0;
        TimeMachineRunStarted();
        const int frames = 200000;
        QElapsedTimer clock;
        clock.start();
        // The model time grows by 1 ms per call, from 0 to 199.999 s, so no two calls see the same
        // time.
        for (int i = 0; i < frames; ++i) {
            currentModelTime = 0.001 * i;
            SyncAnimationTime();
        }
        // Nanoseconds are turned into microseconds and shared over the frames: 400 ms in total
        // would be 2 us per frame. The clock is read before the run is ended, which keeps the
        // closing work out of the figure.
        const double perFrame = clock.nsecsElapsed() / 1e3 / frames;
        TimeMachineRunEnded();
        QApplication::processEvents();
        // This second toggle undoes the one at the start of the section, after the pending events
        // have been handled.
        vdtime::ToggleTimeMachine(false);
        QApplication::processEvents();
        // The factor is global; left at zero, it would carry over into the later sections.
        playbackSpeedFactor = 1.0;
        std::printf("pacing path with the time machine open, zero scale: %.3f us per frame\n", perFrame);
    }

    // ---- the amplitude table of 10,000 frequencies x 50 sensors (decibels, logarithmic axis) ----
    {
        // The frequencies run from 0.01 to 100 in steps of 0.01. They start at i + 1 because a
        // logarithmic axis has no place for zero.
        vdresp::VibrationVisData data;
        for (int i = 0; i < 10000; ++i)
            data.frequencies.push_back(0.01 * (i + 1));
        for (int s = 0; s < 50; ++s) {
            data.names.push_back("s" + std::to_string(s));
            // The values fall from 1 to about 0.09 for the first sensor and about 0.002 for the
            // last. None reaches zero, so the logarithm behind the decibels stays finite.
            std::vector<double> magnitudes(10000);
            for (int i = 0; i < 10000; ++i)
                magnitudes[static_cast<std::size_t>(i)] = 1.0 / (1.0 + 0.001 * i * (s + 1));
            data.magnitudes.push_back(std::move(magnitudes));
            data.magnitudeUnits.push_back(Unit{});
        }
        // The flag vector has one entry per sensor, so its length must follow the number of names
        // in data.
        const vdresp::ResponseFormat format{{1, 1, 1}, std::vector<bool>(50, true)};
        QElapsedTimer clock;
        clock.start();
        const int rounds = 10;
        // Summing the rows makes use of each built table, and the printed average shows its size.
        // Each table is a temporary that is freed within its round, so freeing it is part of the
        // timed span.
        std::int64_t rows = 0;
        for (int i = 0; i < rounds; ++i)
            rows += vdresp::BuildAmplitudeTable(data, format)->RowCount();
        std::printf("amplitude table of 10,000 frequencies x 50 sensors: %.1f ms (%lld rows each)\n",
                    clock.nsecsElapsed() / 1e6 / rounds, static_cast<long long>(rows / rounds));
        // The same table opened in a new monitor, drawn once in the maximised window (1366 x 768 frame).
        frame->showNormal();
        frame->resize(1366, 768);
        QApplication::processEvents();
        const int shows = 5;
        // building and monitoring are separate stretches of time, while opening is an earlier
        // reading within monitoring. It is therefore left out of the sum: 10 ms building, 50 ms
        // monitoring and 30 ms opening add up to 60 ms, not 90.
        double building = 0;
        double monitoring = 0;
        double opening = 0;
        for (int i = 0; i < shows; ++i) {
            clock.restart();
            std::vector<std::unique_ptr<TableD>> tables;
            tables.push_back(vdresp::BuildAmplitudeTable(data, format));
            building += clock.nsecsElapsed() / 1e6;
            clock.restart();
            // The monitor takes the tables over by move, which is why each round has to build its
            // own.
            vdmon::MonitorWindow* window = vdmon::OpenTablesMonitor(std::move(tables), "amplitudes");
            if (!window) {
                std::puts("the amplitude monitor did not open; no monitor figure");
                break;
            }
            // Handling the events here brings the first drawing into the opening time. The clock
            // is not restarted afterwards, so the next reading covers opening and maximising
            // together.
            QApplication::processEvents();
            opening += clock.nsecsElapsed() / 1e6;
            window->parentWidget()->showMaximized();
            QApplication::processEvents();
            monitoring += clock.nsecsElapsed() / 1e6;
            // The window is closed after the last reading, so its closing costs no figure, and its
            // events are handled before the next round starts the clock.
            window->CloseMonitor();
            QApplication::processEvents();
        }
        std::printf("amplitude table in a new monitor: table %.1f ms + monitor %.1f ms (opened and drawn %.1f ms, "
                    "then maximised) = %.1f ms\n",
                    building / shows, monitoring / shows, opening / shows, (building + monitoring) / shows);
    }

    // ---- the board: 100 sensors refreshed per frame ----
    {
        const fs::path model = folder / "sensors.mlr";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before it is opened as a project.
        std::ofstream(model) << SensorsModel(100);
        if (OpenProjectFile(fromUtf8(model.string()))) {
            frame->OpenNewProjectWindows();
            std::vector<std::string> names;
            for (int i = 0; i < 100; ++i)
                names.push_back("s" + std::to_string(i));
            vdboard::BoardWindow* board = vdboard::OpenObjectsBoard(names, "");
            // The row count is checked too, because refreshing a board with fewer rows would give
            // a figure that looks too good.
            if (board && board->List()->rowCount() == 100) {
                const int rounds = 2000;
                QElapsedTimer clock;
                clock.start();
                // The loop handles no events, so painting that waits for the event loop is not
                // counted.
                for (int i = 0; i < rounds; ++i)
                    vdboard::RefreshBoardValues(board->Board());
                std::printf("board refresh of 100 sensors: %.3f ms per frame\n", clock.nsecsElapsed() / 1e6 / rounds);
            } else {
                std::puts("the board of 100 sensors did not open; no board figure");
            }
        }
    }

    // ---- one frame of the mode animation of 1,000 bodies ----
    {
        const fs::path model = folder / "sliders.mlr";
        std::ofstream(model) << SlidersModel(1000);
        if (OpenProjectFile(fromUtf8(model.string()))) {
            frame->OpenNewProjectWindows();
            frame->action(1201)->trigger();
            // The casts turn both a null result and an object of another type into null, so a
            // single test below covers either case.
            auto* modes = dynamic_cast<dmsComNormalModesUser*>(dmsObjectStore::Current()->FindByName("modes"));
            auto* first = dynamic_cast<const Part*>(dmsObjectStore::Current()->FindByName("b0"));
            if (modes && first) {
                // One mode that lifts every slider by 1 cm (the frame's cost does not depend on the mode count;
                // a modal solve of 1,000 bodies takes minutes).
                ModeShapeRecord lift, still;
                // Only the real part moves, by 0.01 m along z, and the imaginary part takes the
                // untouched record. Each shape list holds one record per slider for the single
                // mode, so 1000 must follow the count given to SlidersModel.
                lift.translation[2] = 0.01;
                modes->dampedFrequencies = modes->undampedFrequencies = {1.0};
                modes->relativeDamping = {0.0};
                modes->realShapes.assign(1000, lift);
                modes->imaginaryShapes.assign(1000, still);
                modes->resultsValid = true;
                // The stamp is the position counter as it stands now. A step that moves the
                // counter between here and the dialog would leave the two different.
                modes->resultsStamp = PositionChangeCounter();
                // The height is read before the dialog can move anything, as the baseline for the
                // check after the last frame.
                const double rest = first->globalFrame().origin.z;
                vdresp::dlgViewFreqResults dialog(modes, nullptr);
                // Three runs of 72 frames (24 per cycle, 3 cycles), stepped here without the timer.
                int frames = 0;
                QElapsedTimer clock;
                clock.start();
                for (int run = 0; run < 3; ++run) {
                    dialog.startAnimation();
                    dialog.timer()->stop();
                    for (std::size_t k = 0; k < dialog.phases().size(); ++k, ++frames)
                        dialog.nextFrame();
                }
                const double perFrame = clock.nsecsElapsed() / 1e6 / frames;
                // The last frame has to leave b0 0.01 m above its rest height, within 1e-9 m.
                // Otherwise the line is marked, since frames that move nothing would be timed as
                // well. The check stands before close(), while the shape is still applied.
                std::printf("mode animation of 1,000 bodies: %.3f ms per frame (restore, shape, 6034)%s\n", perFrame,
                            dialog.prepared() && std::abs(first->globalFrame().origin.z - rest - 0.01) < 1e-9
                                ? ""
                                : " - THE SHAPE WAS NOT SHOWN");
                dialog.close();
            } else {
                std::puts("the sliders' model did not open; no mode-animation figure");
            }
        }
    }

    // ---- thinning 1,000,000 stored frames by 3 ----
    {
        SetBackgroundThreadsEnabledForTesting(true);
        // The manager is given the store's address, so the store is declared first and is
        // destroyed after it.
        dmsObjectStore store;
        vdManager_5s manager;
        NumberObject body;
        store.MakeCurrent();
        store.SetRoot(new assembly2());
        manager.SetStore(&store);
        manager.SetProjectFileName((folder / "thin.mlr").string());
        manager.MakeCurrent();
        manager.StartResultRecording();
        // A single body with an eight-byte state keeps each frame small, so the figure depends on
        // the number of frames rather than on their size.
        store.modelLists.bodies = {&body};
        manager.BeginCommandRecord(nullptr);
        // Recording happens outside the clock. The body's value equals the time of its frame, so
        // each stored frame differs from the one before it.
        for (int i = 0; i < 1000000; ++i) {
            currentModelTime = 0.001 * i;
            body.value = currentModelTime;
            manager.RecordFrame();
        }
        manager.EndCommandRecord();
        ResultsHistory* history = manager.History();
        if (history) {
            // The frame times are loaded before the clock starts, which keeps this reading out of
            // the thinning figure.
            history->LoadFrameTimes();
            QElapsedTimer clock;
            clock.start();
            const bool done = vdresults::ThinResultFrames(*history, 3, true);
            std::printf("thinning 1,000,000 frames by 3: %.0f ms, %s, %llu frames left\n", clock.nsecsElapsed() / 1e6,
                        done ? "done" : "not done", static_cast<unsigned long long>(history->FrameCount()));
        }
        // The results are closed while the store and manager still exist, and before the folder
        // that holds the project's path is removed.
        manager.CloseResults();
    }

    // The order matters: the frame goes down while the shell and the run services still exist,
    // then the services pointer is cleared, then the shell goes, and the folder is removed last.
    ShutdownMainFrame();
    SetRunServices(nullptr);
    shell.reset();
    // With an error code, remove_all reports a file it cannot delete instead of throwing, so a
    // leftover does not spoil a finished run.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
