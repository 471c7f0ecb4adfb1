// The journal's figures, offscreen: showing a stored frame of a 1,000-body model from the trackbar (the model
// restored, the windows told, the pending repaints done), and thinning a journal of 100,000 frames by 2 on the
// background runner while a 20 ms timer of the interface measures how late it fires.
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_journal_bench
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/FrameProjects.h"
#include "shell/ShellRunServices.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/JournalWindow.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include <QTextEdit>
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

namespace fs = std::filesystem;

// Writes a ground body and n free bodies 0.1 m apart along x, with no joints between them. For n =
// 1000 the last centre is at 99.9 m.
std::string BodiesModel(int n)
{
    std::string text =
        "set modelName = \"bodies\";\nset units = SI;\n"
        "tensor rod = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
        "body base = body();\npoint o = point(0 [m], 0 [m], -1 [m]);\nbody base < (o);\nset ground = base;\n";
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        const std::string x = std::to_string(0.1 * i);
        text += "body b" + k + " = body();\n";
        text += "point c" + k + " = point(" + x + " [m], 0 [m], 0 [m]);\n";
        text += "node n" + k + " = node(c" + k + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        text += "MIP m" + k + " = massNode(n" + k + ", 1 [kg], rod);\n";
        text += "body b" + k + " < (c" + k + ", n" + k + ", m" + k + ");\n";
    }
    return text;
}

// A stand-alone object whose whole state is one double, so that recording it 100,000 times adds
// just 8 bytes of its own state a frame.
class NumberObject : public dmsPassport {
public:
    NumberObject() : dmsPassport(1012, 0) {}
    void SaveState(std::vector<std::uint8_t>& buffer) const override
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        // Appends without clearing, because the buffer may already hold the state of other
        // objects.
        buffer.insert(buffer.end(), p, p + 8);
    }
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override
    {
        // Checked before the copy, so a short buffer leaves value and offset untouched: at offset
        // 8 in a 12-byte buffer, 16 > 12 throws.
        if (offset + 8 > buffer.size())
            throw std::runtime_error("short state");
        std::memcpy(&value, buffer.data() + offset, 8);
        // Moves past exactly the bytes SaveState wrote, so that the next object restored from this
        // buffer starts at its own state.
        offset += 8;
    }
    double value = 0;
};

// Takes a copy, so sorting leaves the caller's list in the order of measurement. An even count
// gives the upper middle value: of 60 times, element 30.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    startQt();
    RegisterValueClasses();
    InstallConstructionFamilies();
    InstallMechanicsFamilies();
    InstallAnalysisFamilies();
    BuildDictionary(true);
    InstallModelReader();
    // The process id keeps runs apart. The path is worked out before TMPDIR is changed below; from
    // then on temp_directory_path() answers with this folder, and the removal at the end of main
    // takes what was written there.
    const fs::path folder = fs::temp_directory_path() / ("mekvora_journal_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("APPDATA", folder.c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    // Has to outlive its registration: SetRunServices keeps being told of this local object until
    // the call with nullptr near the end of main.
    ShellRunServices services{DynamicsMethodIndex};
    auto shell = std::make_unique<vdShell_0E>();
    SetRunServices(&services);
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    VisualSettings::instance().write_cache = true;
    // Answers the dialogs in place of a user, since nobody can press a button offscreen. The
    // thinning step is given as 2, and other dialogs count as accepted without being run.
    vdwin::setModalHook([](QDialog& dialog) {
        if (auto* ask = qobject_cast<vdjournal::ThinStepDialog*>(&dialog)) {
            ask->edit()->setText(QStringLiteral("2"));
            return int(QDialog::Accepted);
        }
        // This one really runs: exec() spins an event loop, which lets timers of the interface
        // fire while the dialog is up.
        if (qobject_cast<vdjournal::RemovalProgressDialog*>(&dialog))
            return dialog.exec();
        return int(QDialog::Accepted);
    });
    if (!CreateMainFrame(1)) {
        std::puts("the frame did not start");
        return 1;
    }
    vdjournal::InstallJournalCommands();
    vdFrameWindow* frame = vdFrameWindow::instance();

    // ---- a stored frame of 1,000 bodies from the trackbar ----
    const fs::path model = folder / "bodies.mlr";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // OpenProjectFile reads it.
    std::ofstream(model) << BodiesModel(1000);
    if (OpenProjectFile(fromUtf8(model.string()))) {
        frame->OpenNewProjectWindows();
        frame->action(1201)->trigger();
        assembly* root = vdManager_5s::Current()->Store()->Root();
        // A missing root or child gives a null pointer here, and the run then keeps the parameters
        // it has.
        if (auto* dynamics = dynamic_cast<dmsComDynamics*>(root ? root->FindChild("comDynamics") : nullptr)) {
            dynamics->params.interval = 0.2;
            dynamics->params.step = dynamics->params.constantStep = 0.01;
        }
        frame->action(1204)->trigger();
        // Setting JOURNAL_BENCH_LOG to any value prints the output window's text, which helps when
        // the run leaves too few frames.
        if (std::getenv("JOURNAL_BENCH_LOG") && OutputWindow::instance() && OutputWindow::instance()->textControl())
            std::printf("%s\n", OutputWindow::instance()->textControl()->toPlainText().toStdString().c_str());
        ResultsHistory* history = vdManager_5s::Current()->History();
        const std::uint64_t frames = history ? history->FrameCount() : 0;
        frame->action(1115)->trigger();
        vdjournal::JournalWindow* window = vdjournal::JournalWindowInstance();
        // With no history the count is 0, so this test also keeps the remainders below from
        // dividing by zero.
        if (window && frames > 2) {
            std::vector<double> times;
            QElapsedTimer clock;
            for (int i = 0; i < 60; ++i) {
                // Steps of 7 jump about the journal instead of walking it: with 10 frames the
                // targets are 0, 7, 4, 1, 8 and so on.
                const int target = static_cast<int>((i * 7) % frames);
                clock.restart();
                // A Qt slider set to the value it already has signals nothing, and the time would
                // be that of an idle call. Such a target moves on by one, wrapping at the end:
                // with 10 frames, 9 becomes 0.
                window->trackbar()->setValue(target == window->trackbar()->value() ? (target + 1) % int(frames)
                                                                                   : target);
                // Inside the timed stretch, so that the repaints queued by the change are counted
                // too.
                QApplication::processEvents();
                times.push_back(clock.nsecsElapsed() / 1e6);
            }
            // The parts: the restore, the announcement to the windows, and the repaint that follows.
            std::vector<double> restore, announce, paint;
            // Calls the two steps directly, without the trackbar, so each can be timed alone. The
            // kind that goes into ShowJournalFrame is then passed to AnnounceJournalFrame, which
            // fixes their order.
            for (int i = 0; i < 20; ++i) {
                const int target = static_cast<int>((i * 7 + 3) % frames);
                int kind = 0;
                clock.restart();
                vdjournal::ShowJournalFrame(target, kind);
                restore.push_back(clock.nsecsElapsed() / 1e6);
                // Restarted for each part, so that storing the previous figure is not counted in
                // the next one.
                clock.restart();
                vdjournal::AnnounceJournalFrame(kind, target);
                announce.push_back(clock.nsecsElapsed() / 1e6);
                clock.restart();
                QApplication::processEvents();
                paint.push_back(clock.nsecsElapsed() / 1e6);
            }
            std::printf("  of which restore %.2f ms, announcement %.2f ms, repaint %.2f ms (medians)\n",
                        Median(restore), Median(announce), Median(paint));
            std::printf("frame from the trackbar, 1,000 bodies (%llu frames): median %.2f ms, max %.2f ms\n",
                        static_cast<unsigned long long>(frames), Median(times),
                        *std::max_element(times.begin(), times.end()));
        } else {
            std::printf("the 1,000-body run left %llu frames; no journal figure\n",
                        static_cast<unsigned long long>(frames));
        }
        // Deleting null does nothing, so this also holds when no window was opened. The thinning
        // part triggers the action again and looks the window up afresh.
        delete vdjournal::JournalWindowInstance();
    }

    // ---- thinning 100,000 frames ----
    {
        SetBackgroundThreadsEnabledForTesting(true);
        dmsObjectStore store;
        vdManager_5s manager;
        NumberObject body;
        store.MakeCurrent();
        store.SetRoot(new assembly2());
        manager.SetStore(&store);
        manager.SetProjectFileName((folder / "thin.mlr").string());
        manager.MakeCurrent();
        manager.StartResultRecording();
        // The list holds the address of a local object, so body must stay alive while frames are
        // recorded.
        store.modelLists.bodies = {&body};
        manager.BeginCommandRecord(nullptr);
        // Model time runs from 0 to 99.999, and the body's value follows it, so each recorded
        // frame has a different state.
        for (int i = 0; i < 100000; ++i) {
            currentModelTime = 0.001 * i;
            body.value = currentModelTime;
            manager.RecordFrame();
        }
        manager.EndCommandRecord();
        frame->action(1115)->trigger();
        vdjournal::JournalWindow* window = vdjournal::JournalWindowInstance();
        if (window) {
            QElapsedTimer clock;
            QElapsedTimer since;
            double late = 0;
            QTimer probe;
            probe.setInterval(20);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                // The gap since the last firing less the 20 ms asked for: a gap of 65 ms counts as
                // 45 ms late. Starting from 0, the maximum ignores early firings.
                late = std::max(late, since.nsecsElapsed() / 1e6 - 20);
                since.restart();
            });
            // Started before the probe, since the first timeout already reads it.
            since.start();
            probe.start();
            clock.start();
            // The step dialog is answered by the modal hook, so the total contains no waiting for
            // input.
            window->ThinJournal();
            const double total = clock.nsecsElapsed() / 1e6;
            probe.stop();
            std::printf("thinning 100,000 frames by 2 (window refreshed after): %.0f ms, %llu frames left, "
                        "largest timer lateness %.0f ms\n",
                        total, static_cast<unsigned long long>(manager.History()->FrameCount()), late);
        }
        delete vdjournal::JournalWindowInstance();
        // Closes the results while the manager and its store still exist; both go at the end of
        // this block.
        manager.CloseResults();
    }

    // The frame goes first, then the services are unregistered, and the shell is destroyed before
    // the folder is removed.
    ShutdownMainFrame();
    SetRunServices(nullptr);
    shell.reset();
    std::error_code ignored;
    // With an error code given, a file that cannot be removed does not throw, and the figures
    // already printed still end in success.
    fs::remove_all(folder, ignored);
    return 0;
}
