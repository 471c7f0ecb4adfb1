// Stored results opened onto a project: a real run's cache shown in the results view, the results of a packed
// project, and caches that are damaged or missing.
#include "FrameFixture.h"

#include <QFileDialog>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "base/PathSettings.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsSensor.h"
#include "project/PathText.h"
#include "project/ProjectArchiveFile.h"
#include "project/ResultsHistory.h"
#include "shell/ProjectLife.h"
#include "shell/files/FilesCommands.h"
#include "shell/files/StoredResults.h"
#include "shell/vdManager_5s.h"

namespace fs = std::filesystem;

namespace {

// A box's text with the no-break spaces of bracketed names back as blanks.
std::string WithBlanks(std::string text)
{
    for (std::size_t at = text.find("\u00A0"); at != std::string::npos; at = text.find("\u00A0", at))
        text.replace(at, 2, " ");
    return text;
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StoredResultsTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        InstallFilesCommands();
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(answer);
            }
            return int(QMessageBox::Ok);
        });
        VisualSettings::instance().auto_save = false;
        VisualSettings::instance().write_cache = true;
        PathSettings::instance().recent_files.clear();
        model = ExampleCopy("fourbar.mlr");
    }

    // A run of the four-bar whose cache is kept (saved in place) and closed with its project; the cache's path.
    std::string RunAndKeepCache()
    {
        OpenThroughMenu(model);
        vdManager_5s* manager = vdManager_5s::Current();
        frame->OnFrameCommand(1201);
        frame->OnFrameCommand(1204);
        const ResultsHistory* history = manager->History();
        if (!history || history->FrameCount() == 0)
            return {};
        frames = history->FrameCount();
        firstTime = manager->History()->FrameTime(0);
        commandName = history->entries.empty() ? std::string() : history->entries.front().name;
        const std::string cache = manager->CachePath();
        if (!manager->SaveResults(""))
            return {};
        CloseUnsaved();
        return cache;
    }

    // Closes the project, answering no to saving it.
    void CloseUnsaved()
    {
        answer = QMessageBox::No;
        frame->OnFrameCommand(1111);
        answer = QMessageBox::Ok;
    }

    vdManager_5s* OpenModelAgain()
    {
        OpenThroughMenu(model);
        boxes.clear();
        return vdManager_5s::Current();
    }

    std::string model;
    std::uint64_t frames = 0;
    double firstTime = -1;
    std::string commandName;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST_F(StoredResultsTest, ARunsCacheOpensInTheResultsViewAndStaysAsItWas)
{
    const std::string cache = RunAndKeepCache();
    ASSERT_FALSE(cache.empty()) << OutputText();
    const fs::path cacheFile = projectstorage::AnsiToPath(cache);
    ASSERT_TRUE(fs::exists(cacheFile));
    EXPECT_EQ(cacheFile.parent_path(), dir.path());
    EXPECT_EQ(cacheFile.filename().string().rfind("vdCache_", 0), 0u) << cacheFile;
    const std::string bytes = readBytes(cacheFile);

    vdManager_5s* manager = OpenModelAgain();
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->Store()->IsFixed());
    // The research command opens the results file to open instead of preparing a calculation.
    manager->resultsFileToOpen = cache;
    frame->OnFrameCommand(1201);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ResultsHistory* history = manager->History();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(manager->HasOpenedStoredResults());
    EXPECT_EQ(history->FrameCount(), frames);
    ASSERT_EQ(history->entries.size(), 1u);
    EXPECT_EQ(history->entries[0].name, commandName);
    EXPECT_EQ(history->entries[0].frameCount, frames);
    // Frame 0 is shown and is the current one; the model is fixed and the view is that of stored results.
    EXPECT_EQ(history->currentFrame, 0u);
    EXPECT_DOUBLE_EQ(currentModelTime, firstTime);
    EXPECT_TRUE(manager->Store()->IsFixed());
    EXPECT_TRUE(manager->resultsView);
    EXPECT_EQ(ProjectStateCode(manager), 4);
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_TRUE(shell->IsCommandChecked(1213));
    EXPECT_FALSE(shell->IsCommandChecked(1201));
    EXPECT_EQ(manager->resultsSourcePath, cache);
    EXPECT_EQ(manager->resultsSourceName, projectstorage::PathToAnsi(cacheFile.filename()));
    // Nothing is saved into the stored file.
    EXPECT_FALSE(manager->SaveResults(""));

    // Leaving the view and running again records into a cache of its own; the stored file keeps its bytes.
    manager->resultsFileToOpen.clear();
    frame->OnFrameCommand(1201);
    EXPECT_FALSE(manager->resultsView);
    frame->OnFrameCommand(1204);
    ASSERT_NE(manager->History(), nullptr);
    EXPECT_FALSE(manager->HasOpenedStoredResults());
    EXPECT_NE(manager->CachePath(), cache);
    EXPECT_GT(manager->History()->FrameCount(), 0u);
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);
    ASSERT_EQ(shell->DocumentCount(), 0u);
    ASSERT_TRUE(fs::exists(cacheFile));
    EXPECT_EQ(readBytes(cacheFile), bytes);
}

// The results file named for a modified project opens only after the question whether to save it: Cancel keeps
// the project in edit mode with nothing opened; No opens the stored results.
TEST_F(StoredResultsTest, AModifiedProjectIsAskedToBeSavedBeforeItsStoredResultsOpen)
{
    const std::string cache = RunAndKeepCache();
    ASSERT_FALSE(cache.empty()) << OutputText();
    vdManager_5s* manager = OpenModelAgain();
    ASSERT_NE(manager, nullptr);
    manager->SetModified(true);
    manager->resultsFileToOpen = cache;
    answer = QMessageBox::Cancel;
    frame->OnFrameCommand(1201);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(manager->HasOpenedStoredResults());
    EXPECT_FALSE(manager->Store()->IsFixed());
    EXPECT_TRUE(shell->IsCommandChecked(1210));
    answer = QMessageBox::No;
    frame->OnFrameCommand(1201);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(manager->HasOpenedStoredResults());
    EXPECT_TRUE(manager->resultsView);
    manager->resultsFileToOpen.clear();
    manager->SetModified(false);
}

// While stored results are opened the research commands follow them: their journal may be replayed, nothing
// is run, edited or checked (1204, 1202, 1203, 1211, 1401, 1421, 1422 grey, 1213 marked). Leaving them for
// research mode offers the calculation again (1204, 1421, 1422 enabled, 1206 grey, 1201 marked).
TEST_F(StoredResultsTest, OpeningStoredResultsOffersTheirJournalAndNoCalculation)
{
    const std::string cache = RunAndKeepCache();
    ASSERT_FALSE(cache.empty()) << OutputText();
    vdManager_5s* manager = OpenModelAgain();
    ASSERT_NE(manager, nullptr);
    manager->resultsFileToOpen = cache;
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(manager->resultsView) << OutputText();
    EXPECT_FALSE(manager->inTransition);
    for (int id : {1204, 1202, 1203, 1211, 1401, 1421, 1422})
        EXPECT_FALSE(shell->IsCommandEnabled(id)) << id;
    for (int id : {1201, 1206})
        EXPECT_TRUE(shell->IsCommandEnabled(id)) << id;
    EXPECT_TRUE(shell->IsCommandChecked(1213));

    manager->resultsFileToOpen.clear();
    frame->OnFrameCommand(1201);
    ASSERT_FALSE(manager->resultsView);
    for (int id : {1204, 1421, 1422, 1210})
        EXPECT_TRUE(shell->IsCommandEnabled(id)) << id;
    EXPECT_FALSE(shell->IsCommandEnabled(1206));
    EXPECT_TRUE(shell->IsCommandChecked(1201));
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);
}

TEST_F(StoredResultsTest, APackedProjectShowsItsOwnStoredResults)
{
    OpenThroughMenu(model);
    vdManager_5s* manager = vdManager_5s::Current();
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    ASSERT_NE(manager->History(), nullptr);
    const std::uint64_t recorded = manager->History()->FrameCount();
    ASSERT_GT(recorded, 1u);
    const double last = manager->History()->FrameTime(recorded - 1);
    const fs::path packed = dir.path() / "пакет с результатами.mpp";
    ASSERT_TRUE(SavePackedProject(*manager, fromUtf8(packed.string())));
    CloseUnsaved();
    const std::string bytes = readBytes(packed);

    OpenThroughMenu(fromUtf8(packed.string()));
    vdManager_5s* reopened = vdManager_5s::Current();
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->archiveMode);
    boxes.clear();
    ASSERT_TRUE(OpenResults(*reopened)) << OutputText() << (boxes.empty() ? "" : boxes[0]);
    ASSERT_NE(reopened->History(), nullptr);
    EXPECT_EQ(reopened->History()->FrameCount(), recorded);
    EXPECT_EQ(reopened->resultsSourcePath, fromUtf8(packed.string()));
    EXPECT_TRUE(reopened->resultsView);
    EXPECT_EQ(ProjectStateCode(reopened), 4);
    // The last stored frame is reached as after the run.
    reopened->History()->SeekFrame(recorded - 1);
    std::int32_t kind = 0;
    ASSERT_TRUE(reopened->History()->ShowFrame(kind));
    EXPECT_DOUBLE_EQ(currentModelTime, last);
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);
    EXPECT_EQ(readBytes(packed), bytes);
}

TEST_F(StoredResultsTest, AMissingOrTruncatedCacheIsRefusedAndTheProjectStaysInEditMode)
{
    const std::string cache = RunAndKeepCache();
    ASSERT_FALSE(cache.empty()) << OutputText();
    const fs::path truncated = dir.path() / "обрезанный кэш.bin";
    {
        const std::string bytes = readBytes(projectstorage::AnsiToPath(cache));
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() - 7);
    }
    const struct {
        const char* what;
        fs::path file;
    } cases[] = {{"truncated", truncated}, {"missing", dir.path() / "vdCache_нет.bin"}};
    vdManager_5s* manager = OpenModelAgain();
    ASSERT_NE(manager, nullptr);
    for (const auto& c : cases) {
        boxes.clear();
        const std::string name = fromUtf8(c.file.string());
        EXPECT_FALSE(OpenResultsFile(*manager, name)) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_NE(boxes[0].find("не удалось открыть"), std::string::npos) << c.what << ": " << boxes[0];
        EXPECT_NE(WithBlanks(boxes[0]).find(c.file.filename().string()), std::string::npos)
            << c.what << ": " << boxes[0];
        EXPECT_EQ(manager->History(), nullptr) << c.what;
        EXPECT_FALSE(manager->Store()->IsFixed()) << c.what;
        EXPECT_FALSE(manager->resultsView) << c.what;
        EXPECT_EQ(ProjectStateCode(manager), 1) << c.what;
    }
    // The truncated file is left as the user had it.
    EXPECT_TRUE(fs::exists(truncated));
}

TEST_F(StoredResultsTest, AFirstFrameThatCannotBeReadIsReportedAndTheViewStays)
{
    const std::string cache = RunAndKeepCache();
    ASSERT_FALSE(cache.empty()) << OutputText();
    // One byte inside the first stored block of frames changes: the table still reads, the frame does not.
    const fs::path damaged = dir.path() / "повреждённый кэш.bin";
    fs::copy_file(projectstorage::AnsiToPath(cache), damaged);
    std::uint64_t at = 0;
    {
        ProjectArchiveFile archive;
        ASSERT_TRUE(archive.OpenFile(fromUtf8(damaged.string()), 1));
        ASSERT_TRUE(archive.ReadContentsTable());
        for (const ArchiveEntry& entry : archive.entries)
            if (entry.name.find("/RESULTS/") != std::string::npos && entry.size > 0 && at == 0)
                at = entry.offset + entry.size / 2;
        archive.Close();
    }
    ASSERT_GT(at, 0u);
    {
        std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
        file.seekg(static_cast<std::streamoff>(at));
        const char c = static_cast<char>(file.get());
        file.seekp(static_cast<std::streamoff>(at));
        file.put(static_cast<char>(c ^ 0x5A));
    }
    vdManager_5s* manager = OpenModelAgain();
    ASSERT_NE(manager, nullptr);
    logUtf8Message("I: an older message");
    flushMessages();
    EXPECT_FALSE(OpenResultsFile(*manager, fromUtf8(damaged.string())));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Кадр 0"), std::string::npos) << boxes[0];
    EXPECT_NE(WithBlanks(boxes[0]).find(damaged.filename().string()), std::string::npos) << boxes[0];
    ASSERT_NE(manager->History(), nullptr);
    EXPECT_EQ(manager->History()->FrameCount(), frames);
    EXPECT_TRUE(manager->resultsView);
    EXPECT_TRUE(manager->Store()->IsFixed());
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_TRUE(fs::exists(damaged));
}

TEST_F(StoredResultsTest, ResultsWithoutRecordedCommandsGreyTheJournalAndNoHistoryHasNoView)
{
    OpenThroughMenu(model);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    // Getting the results ready without recording makes no history; with recording, an empty one with its cache.
    VisualSettings::instance().write_cache = false;
    EXPECT_TRUE(PrepareResults(*manager));
    EXPECT_EQ(manager->History(), nullptr);
    VisualSettings::instance().write_cache = true;
    EXPECT_TRUE(PrepareResults(*manager));
    ASSERT_NE(manager->History(), nullptr);
    EXPECT_TRUE(fs::exists(projectstorage::AnsiToPath(manager->CachePath())));
    // A history with nothing recorded: the journal commands grey.
    ASSERT_TRUE(manager->History()->entries.empty());
    OnResultsOpened(*manager, manager->History());
    EXPECT_NE(OutputText().find("Журнал невозможно просматривать, т.к. в нем нет записей"), std::string::npos)
        << OutputText();
    EXPECT_FALSE(shell->IsCommandEnabled(1206));
    EXPECT_FALSE(shell->IsCommandEnabled(1115));
    // No history at all: (6,12) in a box and the research button pressed back.
    manager->CloseResults();
    boxes.clear();
    EXPECT_FALSE(EnterResultsView(*manager));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("отключена запись результатов расчета в буфер"), std::string::npos) << boxes[0];
    EXPECT_TRUE(shell->IsCommandChecked(1201));
    EXPECT_FALSE(manager->resultsView);
}

// The save commands in research mode save the results of the run as a packed project chosen in the file dialog
// ("Сохранить результаты расчёта"). The run is a position trace of a pendulum in five equal steps from its
// starting angle 0.05 rad to the goal 0.45 rad: six frames, the angle 0.05 + 0.09 k at frame k.
class SavedResultsTest : public StoredResultsTest {
protected:
    void SetUp() override
    {
        StoredResultsTest::SetUp();
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(answer);
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                fileDialogs.push_back(files->windowTitle().toStdString());
                if (chosen.empty())
                    return int(QDialog::Rejected);
                files->selectFile(QString::fromStdString(chosen.string()));
                return int(QDialog::Accepted);
            }
            return int(QMessageBox::Ok);
        });
        const fs::path file = dir.path() / "маятник.mlr";
        std::ofstream(file) << "set units = SI;\n"
                               "body base = body();\nbody arm = body();\n"
                               "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                               "body base < (pivot, axis);\nscalar phi0 = 0.05 [rad];\n"
                               "point centre = point(-1 [m] * sin(phi0), 0 [m], -1 [m] * cos(phi0));\n"
                               "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                               "MIP bob = massNode(cm, 1 [kg], inertia);\nbody arm < (centre, cm, bob);\n"
                               "joint hinge = rotational(base, arm, pivot, axis);\n"
                               "sensor angle = phi0 + hinge.gamma;\nsensor gam = hinge.gamma;\n"
                               "condition hold = sensorValue(gam, 1 [rad], work = off:);\n"
                               "scalar goal = 0.45 [rad];\ncom_condition item = condValue(hold, goal);\n"
                               "list items = list(item);\ncommand trace = posTrace(5, items);\n"
                               "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                               "set ground = base;\n";
        model = fromUtf8(file.string());
    }

    // Runs the trace in research mode; the manager.
    vdManager_5s* RunTrace()
    {
        OpenThroughMenu(model);
        vdManager_5s* manager = vdManager_5s::Current();
        if (!manager)
            return nullptr;
        // Opening through the menu took the program's file dialog away; the save commands need it back.
        InstallFilesCommands();
        frame->OnFrameCommand(1201);
        frame->OnFrameCommand(1211);
        return manager;
    }

    // The trace's angle sensor at the frames given of the stored results shown: 0.05 rad and 0.09 rad more at every
    // frame; where names the results in a failure.
    static void ExpectTraceAngles(vdManager_5s& reopened, ResultsHistory& history,
                                  std::initializer_list<std::uint64_t> frames, const std::string& where = "")
    {
        auto* angle = dynamic_cast<dmsSensor*>(reopened.Store()->FindByName("angle"));
        ASSERT_NE(angle, nullptr);
        for (std::uint64_t k : frames) {
            history.SeekFrame(k);
            std::int32_t view = 0;
            ASSERT_TRUE(history.ShowFrame(view)) << k;
            angle->Invalidate();
            double value = -1;
            ASSERT_TRUE(angle->CurrentValue(value)) << k;
            EXPECT_NEAR(value, 0.05 + 0.09 * double(k), 1e-9) << where << "frame " << k;
        }
    }

    // Opens the packed project and checks its stored results against the trace's closed form.
    void ExpectTraceIn(const fs::path& packed)
    {
        OpenThroughMenu(fromUtf8(packed.string()));
        vdManager_5s* reopened = vdManager_5s::Current();
        ASSERT_NE(reopened, nullptr) << OutputText();
        ASSERT_TRUE(reopened->archiveMode) << packed;
        ASSERT_TRUE(OpenResults(*reopened)) << OutputText();
        ResultsHistory* history = reopened->History();
        ASSERT_NE(history, nullptr);
        ASSERT_EQ(history->FrameCount(), 6u) << packed;
        ASSERT_NO_FATAL_FAILURE(ExpectTraceAngles(*reopened, *history, {0u, 2u, 5u}, packed.string() + " "));
        CloseUnsaved();
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path chosen;
    std::vector<std::string> fileDialogs;
};

TEST_F(SavedResultsTest, TheSaveCommandsOfResearchModeSaveTheRunAsAPackedProject)
{
    vdManager_5s* manager = RunTrace();
    ASSERT_NE(manager, nullptr) << OutputText();
    ASSERT_NE(manager->History(), nullptr) << OutputText();
    ASSERT_EQ(manager->History()->FrameCount(), 6u) << OutputText();
    const std::string ownFile = manager->projectFileText;

    // Cancelling the dialog writes nothing and changes nothing.
    const std::vector<std::string> before = Files();
    chosen.clear();
    frame->OnFrameCommand(1105);
    ASSERT_EQ(fileDialogs, std::vector<std::string>{"Сохранить результаты расчёта"}) << OutputText();
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(manager->projectFileText, ownFile);
    EXPECT_TRUE(manager->Store()->IsFixed());

    // Saved under a new name, and over a file of the name chosen (the old file gives way); the project keeps
    // its own file and stays in research mode.
    const fs::path fresh = dir.path() / "результаты прогона.mpp";
    const fs::path taken = dir.path() / "старые результаты.mpp";
    std::ofstream(taken, std::ios::binary) << "old results";
    for (const fs::path& target : {fresh, taken}) {
        fileDialogs.clear();
        chosen = target;
        frame->OnFrameCommand(1105);
        ASSERT_EQ(fileDialogs.size(), 1u) << target;
        EXPECT_TRUE(fs::exists(target)) << target << "\n" << OutputText();
        EXPECT_EQ(manager->projectFileText, ownFile);
        EXPECT_TRUE(manager->Store()->IsFixed());
    }
    EXPECT_NE(readBytes(taken), "old results");
    // The manager's own save of the results under a name replaces a file of that name too (the document of a
    // project without a file saves through it).
    const fs::path direct = dir.path() / "копия.mpp";
    std::ofstream(direct, std::ios::binary) << "old results";
    EXPECT_TRUE(manager->SaveResults(fromUtf8(direct.string())));
    EXPECT_NE(readBytes(direct), "old results");
    for (const std::string& name : Files())
        EXPECT_EQ(name.find("saving~"), std::string::npos) << name;

    // An unpacked project leaves research mode without a question; what was saved stays.
    boxes.clear();
    frame->OnFrameCommand(1210);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(manager->Store()->IsFixed());
    CloseUnsaved();
    ASSERT_EQ(shell->DocumentCount(), 0u);

    ExpectTraceIn(fresh);
    ExpectTraceIn(taken);
    ExpectTraceIn(direct);
}

TEST_F(SavedResultsTest, APackedProjectSavesANewRunOverItsOwnFile)
{
    vdManager_5s* manager = RunTrace();
    ASSERT_NE(manager, nullptr) << OutputText();
    const fs::path packed = dir.path() / "пакет.mpp";
    chosen = packed;
    frame->OnFrameCommand(1105);
    ASSERT_TRUE(fs::exists(packed)) << OutputText();
    frame->OnFrameCommand(1210);
    CloseUnsaved();

    // The packed project runs the trace again and saves it where it came from.
    model = fromUtf8(packed.string());
    vdManager_5s* reopened = RunTrace();
    ASSERT_NE(reopened, nullptr) << OutputText();
    ASSERT_TRUE(reopened->archiveMode);
    ASSERT_NE(reopened->History(), nullptr) << OutputText();
    ASSERT_EQ(reopened->History()->FrameCount(), 6u) << OutputText();
    // Its own lock does not stop the save as over its own file, nor the save in place.
    ASSERT_TRUE(fs::exists(dir.path() / "пакет.mpp.lock"));
    for (int pass = 0; pass < 2; ++pass) {
        std::ofstream(packed, std::ios::binary | std::ios::app) << "tail";
        const std::string spoiled = readBytes(packed);
        boxes.clear();
        fileDialogs.clear();
        std::string name;
        if (pass == 0) {
            frame->OnFrameCommand(1105);
            ASSERT_EQ(fileDialogs.size(), 1u);
        } else {
            EXPECT_TRUE(shell->FindDocument(reopened)->SaveResults(name)) << OutputText();
            EXPECT_EQ(name, fromUtf8(packed.string()));
            EXPECT_TRUE(fileDialogs.empty());
        }
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_TRUE(readBytes(packed) != spoiled) << pass;
    }
    answer = QMessageBox::Yes;
    frame->OnFrameCommand(1210);
    CloseUnsaved();
    ASSERT_EQ(shell->DocumentCount(), 0u);
    ExpectTraceIn(packed);
}

// A packed project saved with the results of its run opens with them: the model is fixed for the stored frames,
// the run is in the history, and the command for the results of the last run shows them, the trace's angles
// 0.05 + 0.09 k at frame k included.
TEST_F(SavedResultsTest, APackedProjectReopensWithItsStoredResults)
{
    vdManager_5s* manager = RunTrace();
    ASSERT_NE(manager, nullptr) << OutputText();
    ASSERT_NE(manager->History(), nullptr) << OutputText();
    ASSERT_EQ(manager->History()->FrameCount(), 6u) << OutputText();
    using Row = std::tuple<std::string, std::uint64_t, std::uint64_t>;
    const auto rowsOf = [](const ResultsHistory& history) {
        std::vector<Row> rows;
        for (const ResultEntry& entry : history.entries)
            rows.emplace_back(entry.name, entry.firstFrame, entry.frameCount);
        return rows;
    };
    const std::vector<Row> recorded = rowsOf(*manager->History());
    ASSERT_FALSE(recorded.empty());
    const fs::path packed = dir.path() / "прогон с результатами.mpp";
    chosen = packed;
    frame->OnFrameCommand(1105);
    ASSERT_TRUE(fs::exists(packed)) << OutputText();
    frame->OnFrameCommand(1210);
    CloseUnsaved();
    ASSERT_EQ(shell->DocumentCount(), 0u);

    OpenThroughMenu(fromUtf8(packed.string()));
    vdManager_5s* reopened = vdManager_5s::Current();
    ASSERT_NE(reopened, nullptr) << OutputText();
    ASSERT_TRUE(reopened->archiveMode);
    ASSERT_TRUE(reopened->Store()->IsFixed()) << OutputText();
    ResultsHistory* history = reopened->History();
    ASSERT_NE(history, nullptr) << OutputText();
    EXPECT_EQ(history->FrameCount(), 6u);
    EXPECT_EQ(rowsOf(*history), recorded);

    EXPECT_TRUE(shell->IsCommandEnabled(1213));
    boxes.clear();
    frame->OnFrameCommand(1213);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(reopened->resultsView);
    EXPECT_EQ(ProjectStateCode(reopened), 4);
    ASSERT_EQ(reopened->History(), history);
    ASSERT_NO_FATAL_FAILURE(ExpectTraceAngles(*reopened, *history, {0u, 3u, 5u}));
    CloseUnsaved();
}

// A project that has no file of its own yet saves the results of its run into the packed project chosen in the
// file dialog; a packed project that another instance holds (its ".lock" beside it) is left as it is.
TEST_F(SavedResultsTest, AProjectWithoutAFileSavesItsResultsOnlyIntoAPackedProjectNobodyHolds)
{
    vdManager_5s* manager = RunTrace();
    ASSERT_NE(manager, nullptr) << OutputText();
    ASSERT_NE(manager->History(), nullptr) << OutputText();
    ASSERT_EQ(manager->History()->FrameCount(), 6u) << OutputText();
    manager->projectFileText.clear();
    ASSERT_TRUE(manager->ProjectPath().empty());
    MekvoraDoc* document = shell->FindDocument(manager);
    ASSERT_NE(document, nullptr);

    const fs::path held = dir.path() / "чужой.mpp";
    std::ofstream(held, std::ios::binary) << "another instance's results";
    std::ofstream(dir.path() / "чужой.mpp.lock", std::ios::binary) << "held";
    const fs::path free = dir.path() / "свободный.mpp";
    const struct {
        fs::path target;
        bool saved;
    } cases[] = {{held, false}, {free, true}};
    for (const auto& c : cases) {
        chosen = c.target;
        fileDialogs.clear();
        std::string name = "before";
        document->SaveResultsAs(name);
        ASSERT_EQ(fileDialogs, std::vector<std::string>{"Сохранить результаты расчёта"}) << c.target;
        EXPECT_EQ(name, c.saved ? fromUtf8(c.target.string()) : std::string()) << c.target << "\n" << OutputText();
    }
    EXPECT_TRUE(readBytes(held) == "another instance's results");
    for (const std::string& name : Files())
        EXPECT_EQ(name.find("saving~"), std::string::npos) << name;

    frame->OnFrameCommand(1210);
    CloseUnsaved();
    ASSERT_EQ(shell->DocumentCount(), 0u);
    ExpectTraceIn(free);
}

// A file or folder nobody may write: without write permission, and for a user with every right (tests may run so)
// made unchangeable. False when neither can be done here.
bool makeReadOnly(const fs::path& path, bool readOnly)
{
    if (::geteuid() != 0) {
        std::error_code ec;
        const bool folder = fs::is_directory(path);
        fs::permissions(path, readOnly ? (folder ? fs::perms(0555) : fs::perms(0444)) : fs::perms(0755), ec);
        return !ec;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The results saved as a packed project where the file cannot be written: into a folder nobody may write, over a
// file nobody may change, and onto a disk that fills (a limit on the size of written files stands for it). Each
// failed silently: the name came back empty and nothing said why. Now the save says that the file could not be
// written, the file that was there stays as it was, nothing of the attempt is left, and the run's own results are
// whole: saved afterwards where there is room, they hold the run.
TEST_F(SavedResultsTest, AResultsFileThatCannotBeWrittenIsReported)
{
    vdManager_5s* manager = RunTrace();
    ASSERT_NE(manager, nullptr) << OutputText();
    ASSERT_NE(manager->History(), nullptr) << OutputText();
    ASSERT_EQ(manager->History()->FrameCount(), 6u) << OutputText();
    const std::string written = "E: При записи в файл произошла ошибка. Просьба проверить содержимое файла";

    const fs::path closed = dir.path() / "закрытая папка";
    fs::create_directories(closed);
    const fs::path locked = dir.path() / "закрытый.mpp";
    std::ofstream(locked, std::ios::binary) << "results kept before";
    const fs::path full = dir.path() / "полный диск.mpp";
    enum Kind { Folder, File, Full };
    const struct {
        Kind kind;
        fs::path target;
    } cases[] = {{Folder, closed / "результаты.mpp"}, {File, locked}, {Full, full}};
    for (const auto& c : cases) {
        const fs::path blocked = c.kind == Folder ? closed : locked;
        if (c.kind != Full && !makeReadOnly(blocked, true)) {
            ADD_FAILURE() << "cannot make " << blocked << " read-only here";
            continue;
        }
        rlimit saved{};
        if (c.kind == Full) {
            ::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 2048;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        const std::size_t outputBefore = OutputText().size();
        std::string name = "before";
        chosen = c.target;
        shell->FindDocument(manager)->SaveResultsAs(name);
        if (c.kind == Full)
            ::setrlimit(RLIMIT_FSIZE, &saved);
        else
            makeReadOnly(blocked, false);
        EXPECT_TRUE(name.empty()) << c.target;
        EXPECT_NE(OutputText().find(written, outputBefore), std::string::npos) << c.target << "\n" << OutputText();
        EXPECT_EQ(c.kind == File, fs::exists(c.target)) << c.target;
    }
    EXPECT_EQ(readBytes(locked), "results kept before");
    EXPECT_TRUE(fs::is_empty(closed));
    for (const std::string& file : Files())
        EXPECT_EQ(file.find("saving~"), std::string::npos) << file;

    // The run's results are whole after the failures.
    chosen = full;
    std::string name;
    shell->FindDocument(manager)->SaveResultsAs(name);
    EXPECT_EQ(name, fromUtf8(full.string())) << OutputText();
    frame->OnFrameCommand(1210);
    CloseUnsaved();
    ASSERT_EQ(shell->DocumentCount(), 0u);
    ExpectTraceIn(full);
}

}  // namespace
