// SIGTERM and SIGINT while the windowed program runs a model: the run stops as with the stop command, the log
// says so, the frame's loop ends with 128 + the signal's number, and the results cache beside the model holds
// the frames of the run with its lock gone.
#include "FrameFixture.h"

#include <signal.h>
#include <unistd.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ProjectDirectory.h"
#include "shell/BackgroundTask.h"
#include "shell/CommandLine.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"

namespace {

namespace fs = std::filesystem;

fs::path CacheIn(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with("vdCache_") && e.path().extension() == ".bin")
            return e.path();
    return {};
}

// The frames of the project's folder in the cache, read as stored results are read; -1 when it does not open.
long long FramesIn(const fs::path& cache, const std::string& folderName)
{
    ProjectDirectory directory;
    if (!directory.Open(cache.string(), 1))
        return -1;
    ProjectFolder* folder = directory.GetFolder(folderName);
    const long long frames = folder ? static_cast<long long>(folder->results.EntryCount()) : -1;
    directory.Close(false);
    return frames;
}

struct Case {
    int signal;
    const char* name;
    bool threads;
};

class WindowedStop : public FrameFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        FrameFixture::TearDown();
        SetBackgroundThreadsEnabledForTesting(false);
    }
};

}  // namespace

TEST_P(WindowedStop, ASignalStopsTheRunKeepsItsFramesAndEndsTheProgram)
{
    const Case c = GetParam();
    SetBackgroundThreadsEnabledForTesting(c.threads);
    PrepareFrameStart();
    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });

    const std::string path = ExampleCopy("fourbar.mlr");
    bool ran = false;
    bool signalled = false;
    QTimer::singleShot(0, [&] {
        vdFrameWindow* window = vdFrameWindow::instance();
        window->action(1201)->trigger();
        vdManager_5s* manager = vdManager_5s::Current();
        assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
        auto* dynamics = root ? dynamic_cast<dmsComDynamics*>(root->FindChild("comDynamics")) : nullptr;
        if (!dynamics)
            return;
        // A run that would go on for a long time.
        dynamics->params.interval = 1000.0;
        dynamics->params.step = dynamics->params.constantStep = 0.0005;
        // The signal comes once the run has gone on for a while and past its first frames: on a loaded machine
        // the run may begin well after the button.
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, [&, poll, started = std::chrono::steady_clock::now()] {
            if (signalled || std::chrono::steady_clock::now() - started < std::chrono::milliseconds(400) ||
                currentModelTime < 0.01)
                return;
            poll->stop();
            signalled = true;
            ::kill(::getpid(), c.signal);
        });
        poll->start(20);
        ran = true;
        window->action(1204)->trigger();
    });
    const int code = RunWindowedApplication(SplitCommandLine("^" + path + "[hide]"));
    MessageLog::instance().setEntryObserver(nullptr);
    const std::string said = ::testing::PrintToString(lines);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(signalled);
    EXPECT_EQ(code, 128 + c.signal) << said;
    EXPECT_EQ(vdFrameWindow::instance(), nullptr);
    EXPECT_EQ(shell->DocumentCount(), 0u);
    const auto logged = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(logged(std::string("I: Расчёт по команде comDynamics остановлен сигналом ") + c.name +
                       ": записанные кадры сохраняются"))
        << said;
    EXPECT_TRUE(logged("I: Результаты расчёта сохранены: ")) << said;
    EXPECT_TRUE(logged(std::string("I: Программа завершает работу по сигналу ") + c.name)) << said;
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

    const fs::path cache = CacheIn(dir.path());
    ASSERT_FALSE(cache.empty());
    EXPECT_FALSE(fs::exists(cache.string() + ".lock"));
    EXPECT_GT(FramesIn(cache, "fourbar"), 1);
    startQt();
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowedStop,
                         ::testing::Values(Case{SIGTERM, "SIGTERM", true}, Case{SIGINT, "SIGINT", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(FrameFixture, ASignalThatEndsTheProgramKeepsTheFramesPlaceForTheNextStart)
{
    // The user has moved and sized the frame; the session's end (a signal) closes it. The next start must find
    // the frame where the user left it, as after closing it with its own button.
    startQt();
    shell = std::make_unique<vdShell_0E>();
    SetRunServices(&runServices);
    vdwin::setModalHook([](QDialog&) { return int(QMessageBox::Ok); });
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings& settings = VisualSettings::instance();
    settings.main_window_maximized = false;
    settings.main_window_x = 0;
    settings.main_window_y = 0;
    settings.main_window_width = 1000;
    settings.main_window_height = 700;
    const QRect moved(120, 90, 900, 640);
    bool signalled = false;
    QTimer::singleShot(0, [&] {
        vdFrameWindow* window = vdFrameWindow::instance();
        if (!window)
            return;
        window->setGeometry(moved);
        QApplication::processEvents();
        signalled = true;
        ::kill(::getpid(), SIGTERM);
    });
    const int code = RunWindowedApplication(SplitCommandLine(std::string()));
    ASSERT_TRUE(signalled);
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(
        QRect(settings.main_window_x, settings.main_window_y, settings.main_window_width, settings.main_window_height),
        moved)
        << settings.main_window_x << "," << settings.main_window_y << " " << settings.main_window_width << "x"
        << settings.main_window_height;
    EXPECT_FALSE(settings.main_window_maximized);
    startQt();
}
