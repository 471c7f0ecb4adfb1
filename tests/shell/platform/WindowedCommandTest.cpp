// The special command line with an analysis command and no "1" behind it, in the frame: the project opens, the
// command runs in research mode, and the frame stays open with the project; only "1" makes a batch run that
// ends the program. A name that finds no analysis command leaves the opened project as it is.
#include "FrameFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/CommandLine.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"

namespace {

class WindowedCommand : public FrameFixture {
protected:
    // Qt, the shell and the frame's resources as the program has them before it reads its command line.
    void StartShell()
    {
        startQt();
        shell = std::make_unique<vdShell_0E>();
        SetRunServices(&runServices);
        vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
        VisualSettings::instance().main_window_maximized = false;
    }

    // Runs the frame on `line` and closes it once its loop (the only one, level 1) is idle; `documents` is the
    // count of open documents then. Returns what the frame's run returned.
    int RunCountingDocuments(const CommandLine& line, std::optional<std::size_t>& documents)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (documents || !vdFrameWindow::instance() || QThread::currentThread()->loopLevel() != 1)
                return;
            documents = shell->DocumentCount();
            vdFrameWindow::instance()->close();
        });
        poll.start(20);
        return RunWindowedApplication(line);
    }
};

// What the frame held once its loop ran.
struct Seen {
    std::size_t documents = 0;
    bool fixed = false;
    std::uint64_t frames = 0;
    int views = 0;
};

}  // namespace

TEST_F(WindowedCommand, ACommandWithoutTheEndingArgumentRunsAndTheFrameStaysWithTheProject)
{
    StartShell();
    vdwin::setModalHook([this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::No);
    });
    struct Case {
        const char* form;  // the line, with P for the model's path
        bool runs;
        int views;
    };
    const Case cases[] = {
        {"^P@comDynamics", true, 1},
        {"^ P[hide]@comDynamics@0", true, 0},
        {"^P@comMissing", false, 1},
        {"^P@hinge", false, 1},
    };
    for (const Case& c : cases) {
        const std::string path = ExampleCopy("pendulum.mlr");
        std::string text = c.form;
        text.replace(text.find('P'), 1, path);
        std::optional<Seen> seen;
        // Polled: the opening and the run may let events through before the frame's loop runs; the frame is
        // looked at once that loop (the only one, level 1) is idle.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            vdFrameWindow* window = vdFrameWindow::instance();
            if (seen || !window || shell->IsCalculating() || QThread::currentThread()->loopLevel() != 1)
                return;
            seen.emplace();
            seen->documents = shell->DocumentCount();
            if (vdManager_5s* manager = vdManager_5s::Current()) {
                seen->fixed = manager->Store() && manager->Store()->IsFixed();
                seen->frames = manager->History() ? manager->History()->FrameCount() : 0;
            }
            for (QMdiSubWindow* sub : window->mdiClient()->subWindowList())
                seen->views += sub->objectName() == QStringLiteral("ProjectView") ? 1 : 0;
            window->close();
        });
        poll.start(20);
        EXPECT_EQ(RunWindowedApplication(SplitCommandLine(text)), 0) << c.form;
        poll.stop();
        ASSERT_TRUE(seen.has_value()) << c.form;
        EXPECT_EQ(seen->documents, 1u) << c.form;
        EXPECT_EQ(seen->fixed, c.runs) << c.form;
        EXPECT_EQ(seen->frames > 0, c.runs) << c.form << " frames " << seen->frames;
        EXPECT_EQ(seen->views, c.views) << c.form;
        EXPECT_EQ(vdFrameWindow::instance(), nullptr);
        startQt();
        vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    }
}

TEST(WindowedStart, OnlyTheEndingArgumentOneMakesABatchRunWhereADisplayIsThere)
{
    const char* display = std::getenv("DISPLAY");
    const std::string kept = display ? display : "";
    ::setenv("DISPLAY", ":99", 1);
    const struct {
        const char* line;
        bool windowed;
    } cases[] = {
        {"^m.mlr[hide]@comDynamics@1", false},
        {"^m.mlr@a@b@1", true},
        {"^m.mlr@comDynamics", true},
        {"^m.mlr@comDynamics@0", true},
        {"^m.mlr@comDynamics@1 ", true},
        {"^m.mlr[hide]", true},
        {"m.mlr", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowedStartWanted(SplitCommandLine(c.line)), c.windowed) << c.line;
    if (display)
        ::setenv("DISPLAY", kept.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

TEST_F(WindowedCommand, ALineOutsideTheCodePageStartsTheFrameEmpty)
{
    // "café.mlr" shortened to the code page is "caf.mlr", another model that lies beside it: it is not opened,
    // and the welcome dialog (a start without a file) does not show either.
    StartShell();
    bool welcomed = false;
    SetStartWithoutFile([&] { welcomed = true; });
    std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "pendulum.mlr", dir / "caf.mlr");
    std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "pendulum.mlr", dir / "café.mlr");
    const CommandLine line = SplitUtf8CommandLine((dir / "café.mlr").string());
    ASSERT_TRUE(line.unrepresentable);
    std::optional<std::size_t> documents;
    EXPECT_EQ(RunCountingDocuments(line, documents), 0);
    ASSERT_TRUE(documents.has_value());
    EXPECT_EQ(*documents, 0u);
    EXPECT_FALSE(welcomed);
    SetStartWithoutFile(nullptr);
    startQt();
}

TEST_F(WindowedCommand, TheCommandLineOpensProjectFilesOnly)
{
    // A model text under another extension (a template, a text file) is not opened from the command line: the
    // frame starts empty; the same text as a project file opens.
    StartShell();
    for (const auto& [name, opens] :
         {std::pair{"pendulum.mlt", false}, {"pendulum.txt", false}, {"pendulum.mlr", true}}) {
        const std::filesystem::path file = dir / name;
        std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "pendulum.mlr", file,
                                   std::filesystem::copy_options::overwrite_existing);
        std::optional<std::size_t> documents;
        EXPECT_EQ(RunCountingDocuments(SplitCommandLine(file.string()), documents), 0) << name;
        ASSERT_TRUE(documents.has_value()) << name;
        EXPECT_EQ(*documents, opens ? 1u : 0u) << name;
        startQt();
        vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    }
}
