// The project manager records a run into a results cache beside the project file: the cache's name and
// place, frames with their sections, "results.info", saving, a model edited after the recording, the
// discarded cache, a cache that cannot be made, and the question about kinematic links in batch runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/VisualSettings.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "shell/StoreHistoryModel.h"
#include "shell/vdManager_5s.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::TempDir;

namespace {

// An object whose run-time state is one number.
class StateObject : public dmsPassport {
public:
    explicit StateObject(int typeCode) : dmsPassport(typeCode, 0) {}
    void SaveState(std::vector<std::uint8_t>& buffer) const override
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        buffer.insert(buffer.end(), p, p + 8);
    }
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override
    {
        if (offset + 8 > buffer.size())
            throw std::runtime_error("short state");
        std::memcpy(&value, buffer.data() + offset, 8);
        offset += 8;
    }
    double value = 0;
};

std::uint64_t U64(const ByteVector& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

std::int32_t I32(const ByteVector& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(v);
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        store.MakeCurrent();
        store.SetRoot(new assembly2());
        manager.SetStore(&store);
        manager.SetProjectFileName((dir / "car.mlr").string());
        manager.MakeCurrent();
        VisualSettings::instance().write_cache = true;
        MessageLog::instance().setEntryObserver([this](const LogMessage& entry) { logged.push_back(entry); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    // Two bodies and a sensor, listed as the store's per-type lists hold them during a run.
    void ListObjects()
    {
        store.modelLists.bodies = {&body1, &body2};
        store.modelLists.sensors = {&sensor};
    }

    // A run of n frames h apart; the objects' states are 10 t, -t and t².
    void Run(int n, double h)
    {
        ASSERT_TRUE(manager.BeginCommandRecord(nullptr));
        for (int i = 0; i < n; ++i) {
            const double t = i * h;
            currentModelTime = t;
            body1.value = 10 * t;
            body2.value = -t;
            sensor.value = t * t;
            ASSERT_TRUE(manager.RecordFrame()) << i;
        }
        ASSERT_TRUE(manager.EndCommandRecord());
    }

    TempDir dir;
    std::string savedTmp;
    // Messages as they leave the log.
    std::vector<LogMessage> logged;
    dmsObjectStore store;
    vdManager_5s manager;
    StateObject body1{1012}, body2{1012}, sensor{1015};
};

TEST_F(RecordingTest, ARunIsSavedIntoATimeStampedCacheBesideTheProject)
{
    ASSERT_TRUE(manager.StartResultRecording());
    ASSERT_NE(manager.History(), nullptr);
    const fs::path cache = manager.CachePath();
    EXPECT_EQ(cache.parent_path(), dir.path());
    EXPECT_TRUE(
        std::regex_match(cache.filename().string(), std::regex(R"(vdCache_\d{4}\.\d\d\.\d\d-\d\d\.\d\d\.\d\d\.bin)")))
        << cache;
    ListObjects();
    ASSERT_NO_FATAL_FAILURE(Run(101, 0.01));
    EXPECT_EQ(manager.History()->FrameCount(), 101u);
    EXPECT_DOUBLE_EQ(manager.History()->FrameTime(50), 0.5);
    ASSERT_TRUE(manager.SaveResults(""));
    manager.CloseResults();
    ASSERT_TRUE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(cache.string() + ".lock"));

    // The saved cache is a results archive of its own: 101 frames and the command list.
    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache.string(), 1));
    ProjectFolder* folder = saved.GetFolder("car");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->results.EntryCount(), 101u);
    // One record: size 36, first frame 0, 101 frames, an empty name, type 0.
    ByteVector info(36, 0);
    info[0] = 36;
    info[16] = 101;
    EXPECT_EQ(folder->ReadResultsInfo(), std::optional<ByteVector>(info));

    ASSERT_TRUE(folder->results.SelectEntry(50));
    ByteVector frame;
    ASSERT_TRUE(folder->results.ReadSelectedEntry(frame));
    double time = 0;
    std::memcpy(&time, frame.data(), 8);
    EXPECT_EQ(time, 50 * 0.01);
    const std::vector<std::pair<std::int32_t, std::uint64_t>> sections = {
        {1012, 16}, {1039, 0}, {1013, 0}, {1014, 0}, {1018, 0}, {1017, 0}, {1025, 0}, {1032, 0}, {1015, 8}, {1036, 0}};
    std::size_t at = 75;
    for (const auto& [kind, length] : sections) {
        EXPECT_EQ(I32(frame, at), kind);
        EXPECT_EQ(U64(frame, at + 4), length);
        at += 12 + length;
    }
    EXPECT_EQ(I32(frame, at), 1);
    EXPECT_EQ(frame.size(), at + 4);
}

TEST_F(RecordingTest, AModelFileNamedWithAColonIsRecordedWithItsModel)
{
    // A name this system gives its files freely, as a time of day in a name.
    const fs::path project = dir / "run 12:30.mlr";
    manager.SetProjectFileName(project.string());
    store.Root()->sourcePath = project.string();
    logged.clear();
    ASSERT_TRUE(manager.StartResultRecording());
    ListObjects();
    ASSERT_NO_FATAL_FAILURE(Run(3, 0.5));
    const fs::path cache = manager.CachePath();
    ASSERT_TRUE(manager.SaveResults(""));
    manager.CloseResults();
    flushMessages();
    for (const auto& m : logged)
        EXPECT_NE(m.text.rfind("W: ", 0), 0u) << m.text;

    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache.string(), 1));
    ASSERT_EQ(saved.folderNames.size(), 1u);
    ProjectFolder* folder = saved.GetFolder(*saved.folderNames.begin());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->results.EntryCount(), 3u);
    EXPECT_EQ(folder->ReadProjectInfo(), std::optional<std::string>("run 12:30.mlr"));
    EXPECT_TRUE(folder->Contains("run 12:30.mlr"));
}

TEST_F(RecordingTest, PlaybackRestoresTheObjectsAndAnEditedModelIsRefusedWithoutACrash)
{
    ASSERT_TRUE(manager.StartResultRecording());
    ListObjects();
    ASSERT_NO_FATAL_FAILURE(Run(11, 0.1));
    ResultsHistory& history = *manager.History();
    std::int32_t view = 0;
    history.SeekFrame(5);
    store.PublishCalcStamps();
    const CalcStamps before = *CurrentCalcStamps();
    ASSERT_TRUE(history.ShowFrame(view));
    EXPECT_DOUBLE_EQ(currentModelTime, 0.5);
    // Restoring an older frame never takes the stamps back: a value cached since must not pass for it.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_GT(CurrentCalcStamps()->counters[i], before.counters[i]) << i;
    EXPECT_DOUBLE_EQ(body1.value, 5.0);
    EXPECT_DOUBLE_EQ(body2.value, -0.5);
    EXPECT_DOUBLE_EQ(sensor.value, 0.25);

    // A body more, or one fewer, than at recording: the section's bytes no longer match its objects.
    StateObject extra{1012};
    store.modelLists.bodies = {&body1, &body2, &extra};
    history.SeekFrame(3);
    EXPECT_FALSE(history.ShowFrame(view));
    store.modelLists.bodies = {&body1};
    EXPECT_FALSE(history.ShowFrame(view));
    EXPECT_EQ(history.currentFrame, 3u);
}

// A saved cache read again: a flipped byte spoils only its frame; a cut file is not opened at all.
TEST_F(RecordingTest, ADamagedSavedCacheIsRefusedFrameByFrameOrWhole)
{
    ASSERT_TRUE(manager.StartResultRecording());
    ListObjects();
    ASSERT_NO_FATAL_FAILURE(Run(11, 0.1));
    ASSERT_TRUE(manager.SaveResults(""));
    const std::string cache = manager.CachePath();
    manager.CloseResults();
    std::string bytes = mekvora::test::readFile(cache);

    std::uint64_t frame7 = 0;
    {
        ProjectDirectory saved;
        ASSERT_TRUE(saved.Open(cache, 1));
        for (const auto& e : saved.archive.entries)
            if (e.name == "car/RESULTS/7")
                frame7 = e.offset;
    }
    ASSERT_GT(frame7, 0u);
    std::string flipped = bytes;
    flipped[frame7 + 90] ^= 0x01;
    mekvora::test::writeFile(cache, flipped);
    {
        ProjectDirectory saved;
        ASSERT_TRUE(saved.Open(cache, 1));
        StoreHistoryModel model(store);
        ResultsHistory history(model, *saved.GetFolder("car"));
        ASSERT_TRUE(history.LoadFromStore(1));
        EXPECT_EQ(history.FrameCount(), 11u);
        std::int32_t view = 0;
        history.SeekFrame(7);
        EXPECT_FALSE(history.ShowFrame(view));
        history.SeekFrame(8);
        ASSERT_TRUE(history.ShowFrame(view));
        EXPECT_DOUBLE_EQ(body1.value, 8.0);
    }
    mekvora::test::writeFile(cache, bytes.substr(0, bytes.size() - 10));
    ProjectDirectory cut;
    EXPECT_FALSE(cut.Open(cache, 1));
}

TEST_F(RecordingTest, AnUnsavedCacheIsDeletedWithTheProject)
{
    ASSERT_TRUE(manager.StartResultRecording());
    const std::string cache = manager.CachePath();
    ListObjects();
    ASSERT_NO_FATAL_FAILURE(Run(3, 0.1));
    manager.CloseResults();
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(cache + ".lock"));
    EXPECT_EQ(manager.History(), nullptr);
    // With recording off a run records nothing and still succeeds; with it on, a run that begins
    // without the research mode makes its cache.
    VisualSettings::instance().write_cache = false;
    EXPECT_TRUE(manager.BeginCommandRecord(nullptr));
    EXPECT_TRUE(manager.RecordFrame());
    EXPECT_TRUE(manager.EndCommandRecord());
    EXPECT_EQ(manager.History(), nullptr);
    VisualSettings::instance().write_cache = true;
    EXPECT_TRUE(manager.BeginCommandRecord(nullptr));
    EXPECT_TRUE(manager.RecordFrame());
    ASSERT_NE(manager.History(), nullptr);
    EXPECT_EQ(manager.History()->FrameCount(), 1u);
}

TEST_F(RecordingTest, ACacheThatCannotBeMadeIsReportedAndNothingIsRecorded)
{
    // The project's folder is a file and there is no temporary folder for the fallback or the working copy.
    mekvora::test::writeFile(dir / "folder", "a file");
    manager.SetProjectFileName((dir / "folder" / "car.mlr").string());
    ::setenv("TMPDIR", (dir / "none").c_str(), 1);
    logged.clear();
    EXPECT_FALSE(manager.StartResultRecording());
    EXPECT_EQ(manager.History(), nullptr);
    flushMessages();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, "W: \xcd\xe5 \xf3\xe4\xe0\xeb\xee\xf1\xfc \xf1\xee\xe7\xe4\xe0\xf2\xfc "
                              "\xe1\xf3\xf4\xe5\xf0 \xe4\xeb\xff \xe7\xe0\xef\xe8\xf1\xe8 "
                              "\xf0\xe5\xe7\xf3\xeb\xfc\xf2\xe0\xf2\xee\xe2");
    EXPECT_TRUE(manager.RecordFrame());
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("vdCache_"), std::string::npos) << entry.path();
}

// A calculation whose cache cannot be made warns once: the commands of the run record nothing and do not try
// again. A run begun without a prepared calculation has its own try.
TEST_F(RecordingTest, ACalculationWhoseCacheCannotBeMadeWarnsOnce)
{
    mekvora::test::writeFile(dir / "folder", "a file");
    manager.SetProjectFileName((dir / "folder" / "car.mlr").string());
    ::setenv("TMPDIR", (dir / "none").c_str(), 1);
    manager.batchMode = true;
    const std::string warning = "W: \xcd\xe5 \xf3\xe4\xe0\xeb\xee\xf1\xfc \xf1\xee\xe7\xe4\xe0\xf2\xfc "
                                "\xe1\xf3\xf4\xe5\xf0 \xe4\xeb\xff \xe7\xe0\xef\xe8\xf1\xe8 "
                                "\xf0\xe5\xe7\xf3\xeb\xfc\xf2\xe0\xf2\xee\xe2";
    const auto warnings = [&] {
        flushMessages();
        return std::count_if(logged.begin(), logged.end(), [&](const LogMessage& m) { return m.text == warning; });
    };
    logged.clear();
    ASSERT_TRUE(manager.PrepareCalculation());
    ASSERT_TRUE(store.IsFixed());
    EXPECT_EQ(warnings(), 1);
    // Two runs in the prepared model, and a save of the results that are not there.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(manager.BeginCommandRecord(nullptr));
        EXPECT_TRUE(manager.RecordFrame());
        EXPECT_TRUE(manager.EndCommandRecord());
    }
    EXPECT_TRUE(manager.SaveResults(""));
    EXPECT_EQ(manager.History(), nullptr);
    EXPECT_EQ(warnings(), 1);
    manager.EndCalculation();
    EXPECT_TRUE(manager.BeginCommandRecord(nullptr));
    EXPECT_EQ(warnings(), 2);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("vdCache_"), std::string::npos) << entry.path();
}

// Without recorded results nothing is saved: the file named becomes the results source (the project's own file
// for an empty name) and the save succeeds; a model fixed for a calculation without a history starts recording.
TEST_F(RecordingTest, SavingWithoutResultsMakesTheFileTheResultsSource)
{
    const fs::path project = dir / "car.mlr";
    const fs::path named = dir / "прогон.mpp";
    const struct {
        const char* label;
        fs::path name;
        bool fixed;
        fs::path source;
        bool recording;
    } cases[] = {
        {"editing, named", named, false, named, false},
        {"editing, own file", {}, false, project, false},
        {"fixed, named", named, true, named, true},
    };
    for (const auto& c : cases) {
        manager.resultsSourcePath = "old";
        manager.resultsSourceName = "old";
        if (c.fixed) {
            ASSERT_TRUE(store.FixModel()) << c.label;
        }
        EXPECT_TRUE(manager.SaveResults(c.name.string())) << c.label;
        EXPECT_EQ(manager.resultsSourcePath, c.source.string()) << c.label;
        EXPECT_EQ(manager.resultsSourceName, c.source.filename().string()) << c.label;
        ASSERT_EQ(manager.History() != nullptr, c.recording) << c.label;
        if (c.recording) {
            EXPECT_EQ(manager.History()->FrameCount(), 0u) << c.label;
            EXPECT_EQ(fs::path(manager.CachePath()).parent_path(), dir.path()) << c.label;
        }
        EXPECT_FALSE(fs::exists(named)) << c.label;
        manager.EndCalculation();
        manager.CloseResults();
    }
}

TEST_F(RecordingTest, ACacheMadeInTheTemporaryFolderIsAWarningNamingBothFolders)
{
    // A regular file where the project's folder should be refuses the cache even to root.
    mekvora::test::writeFile(dir / "folder", "a file");
    manager.SetProjectFileName((dir / "folder" / "car.mlr").string());
    logged.clear();
    ASSERT_TRUE(manager.StartResultRecording());
    const fs::path cache = manager.CachePath();
    EXPECT_EQ(cache.parent_path(), dir / "tmp");
    flushMessages();
    const auto warning =
        std::find_if(logged.begin(), logged.end(), [](const LogMessage& m) { return m.text.rfind("W: ", 0) == 0; });
    ASSERT_NE(warning, logged.end());
    EXPECT_NE(warning->text.find((dir / "folder").string()), std::string::npos) << warning->text;
    EXPECT_NE(warning->text.find(cache.string()), std::string::npos) << warning->text;
    manager.CloseResults();
}

TEST_F(RecordingTest, RecordingOffMakesNoCache)
{
    VisualSettings::instance().write_cache = false;
    EXPECT_FALSE(manager.StartResultRecording());
    EXPECT_EQ(manager.History(), nullptr);
    VisualSettings::instance().write_cache = true;
}

// In a batch run nobody answers: explicit methods keep joints kinematic, implicit ones take force links,
// and the question is logged.
TEST_F(RecordingTest, BatchRunsDecideTheKindOfLinksWithoutAsking)
{
    manager.batchMode = true;
    const struct {
        bool kinematicBefore;
        int methodIndex;
        bool kinematicAfter;
        int code;  // the logged question; 0: none
    } cases[] = {
        {false, 0, true, 34}, {true, 2, true, 0}, {true, 3, false, 33}, {false, 4, false, 0}, {false, -1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.methodIndex);
        store.kinematicJoints = c.kinematicBefore;
        logged.clear();
        EXPECT_TRUE(manager.ConfirmRunMethod(nullptr, c.methodIndex));
        EXPECT_EQ(store.kinematicJoints, c.kinematicAfter);
        flushMessages();
        if (c.code == 0 || (c.code == 33 && !AskBeforeForceConnections())) {
            EXPECT_TRUE(logged.empty());
        } else {
            ASSERT_EQ(logged.size(), 2u);
            EXPECT_EQ(logged[0].group, 6);
            EXPECT_EQ(logged[0].code, c.code);
        }
    }
}

// Outside a batch run the user answers the question; without a batch nothing changes unasked, except
// the silent switch of implicit methods when the settings ask for it.
TEST_F(RecordingTest, InteractiveRunsAskTheUserAboutTheKindOfLinks)
{
    struct AnsweringFrame : ModelFrame {
        bool answer = false;
        int asked = 0;
        bool AskYesNo(std::string_view) override
        {
            ++asked;
            return answer;
        }
    } frame;
    SetFrame(&frame);
    const struct {
        bool answer;
        bool kinematicAfter;
    } answers[] = {{true, true}, {false, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        store.kinematicJoints = false;
        frame.answer = a.answer;
        frame.asked = 0;
        EXPECT_TRUE(manager.ConfirmRunMethod(nullptr, 1));
        EXPECT_EQ(frame.asked, 1);
        EXPECT_EQ(store.kinematicJoints, a.kinematicAfter);
    }
    store.kinematicJoints = true;
    frame.answer = false;
    frame.asked = 0;
    EXPECT_TRUE(manager.ConfirmRunMethod(nullptr, 5));
    EXPECT_EQ(frame.asked, AskBeforeForceConnections() ? 1 : 0);
    EXPECT_EQ(store.kinematicJoints, AskBeforeForceConnections());
    SetFrame(nullptr);
}

}  // namespace
