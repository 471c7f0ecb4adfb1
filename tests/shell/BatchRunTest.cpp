// One command of a project run in the batch form, as the command line starts it: the command is found
// by its dotted name, the model is prepared, the run records its frames through the model manager, and
// the results stay beside the project in its cache, which the log names.
#include "shell/BatchRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "shell/ShellRunServices.h"
#include "tests/shell/FileSizeLimit.h"
#include "shell/vdManager_5s.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::TempDir;

namespace {

// A command whose run records frames 0.01 s apart as the dynamics command does: one entry, a frame
// at every output instant, all through the run services; its result is given.
class RecordingCommand : public dmsCommand {
public:
    RecordingCommand() : dmsCommand(0, 302) {}
    bool IsTimeIntegration() const override { return true; }
    bool Execute() override
    {
        startedAsRunning = RunningCommand() == this;
        RunServices& run = CurrentRunServices();
        if (!run.ConfirmRunMethod(*this) || !run.BeginCommandRecord(RunningCommand()))
            return false;
        for (int i = 0; i < frames; ++i) {
            currentModelTime = 0.01 * i;
            if (!run.RecordFrame())
                return false;
        }
        return run.EndCommandRecord() && result;
    }
    int frames = 101;
    bool result = true;
    bool startedAsRunning = false;
};

// A command that records frames as the dynamics run does: a frame the run services refuse stops it, and it
// answers as a run that reached its end, since the integration itself went well. At frame `capAt` the files of
// the process are capped at the size the results cache has then, as a disk that fills up.
class CappedRecordingCommand : public dmsCommand {
public:
    CappedRecordingCommand() : dmsCommand(0, 302) {}
    bool IsTimeIntegration() const override { return true; }
    bool Execute() override
    {
        RunServices& run = CurrentRunServices();
        if (!run.ConfirmRunMethod(*this) || !run.BeginCommandRecord(RunningCommand()))
            return false;
        vdManager_5s* manager = vdManager_5s::Current();
        for (recorded = 0; recorded < frames; ++recorded) {
            currentModelTime = 0.01 * recorded;
            if (recorded == capAt)
                cap.emplace(fs::file_size(manager->CachePath()));
            if (!run.RecordFrame())
                break;
        }
        run.EndCommandRecord();
        return true;
    }
    int frames = 0;
    int capAt = 0;
    int recorded = 0;
    std::optional<FileSizeLimit> cap;
};

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        VisualSettings::instance().write_cache = true;
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
        store.objectList.Append(root);
        manager.SetStore(&store);
        manager.SetProjectFileName((dir / "pendulum.mlr").string());
        manager.MakeCurrent();
        manager.batchMode = true;
        command = new RecordingCommand();
        Add("comDynamics", command);
        Add("other", new dmsPassport(typecode::COMMAND, 0, 0, std::nullopt, nullptr));
        Add("b", new dmsPassport(typecode::SCALAR, 0, 0, std::nullopt, nullptr));
        SetRunServices(&services);
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { logged.push_back(toUtf8(entry.text)); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        SetRunServices(nullptr);
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    void Add(const std::string& name, dmsPassport* o)
    {
        root->AddChild(o, false, false);
        ASSERT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, o, true), 0);
        store.objectList.Append(o);
    }

    std::vector<fs::path> Caches() const
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("vdCache_"))
                out.push_back(e.path());
        return out;
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : logged)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempDir dir;
    std::string savedTmp;
    dmsObjectStore store;
    assembly* root = nullptr;
    vdManager_5s manager;
    RecordingCommand* command = nullptr;
    // The method index of every dynamics run here: explicit Runge-Kutta.
    ShellRunServices services{[](const dmsCommand&) { return 0; }};
    std::vector<std::string> logged;
};

TEST_F(BatchRunTest, TheRunsFramesStayBesideTheProjectAndTheLogNamesTheCache)
{
    // A model whose joints were switched to force links gets them back for the explicit method, unasked.
    store.kinematicJoints = false;
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    EXPECT_TRUE(command->startedAsRunning);
    EXPECT_EQ(RunningCommand(), nullptr);
    EXPECT_TRUE(store.kinematicJoints);
    const std::string cache = manager.CachePath();
    ASSERT_TRUE(KeepResultsAndClose(manager));
    EXPECT_EQ(manager.History(), nullptr);
    EXPECT_FALSE(store.IsFixed());
    ASSERT_EQ(Caches(), std::vector<fs::path>{fs::path(cache)});
    EXPECT_TRUE(Logged("I: Результаты расчёта сохранены: " + cache)) << ::testing::PrintToString(logged);

    ProjectDirectory saved;
    ASSERT_TRUE(saved.Open(cache, 1));
    ProjectFolder* folder = saved.GetFolder("pendulum");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->results.EntryCount(), 101u);
    // The entry carries the command's name and the 101 frames from frame 0.
    const auto info = folder->ReadResultsInfo();
    ASSERT_TRUE(info);
    ResultEntry entry;
    ASSERT_EQ(ParseEntryRecord(info->data(), info->size(), entry), 11u + 36u);
    EXPECT_EQ(entry.name, "comDynamics");
    EXPECT_EQ(entry.firstFrame, 0u);
    EXPECT_EQ(entry.frameCount, 101u);
}

// A failed run keeps what it recorded and says so by its result; a name that is no command, or that
// names nothing, runs nothing and records nothing.
TEST_F(BatchRunTest, FailuresHaveTheirOwnResults)
{
    command->frames = 3;
    command->result = false;
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::RunFailed);
    EXPECT_TRUE(KeepResultsAndClose(manager));
    EXPECT_EQ(Caches().size(), 1u);
    EXPECT_TRUE(Logged("E: Расчёт по команде comDynamics завершился неудачно"));

    for (const char* name : {"b", "nothing", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunProjectCommand(manager, name), BatchResult::NotRun);
        EXPECT_TRUE(KeepResultsAndClose(manager));
    }
    EXPECT_EQ(Caches().size(), 1u);
    EXPECT_TRUE(Logged("E: Объект b не является командой расчёта"));
    EXPECT_TRUE(Logged("E: Команда nothing не найдена в модели"));
}

// A run whose frames the results cache stops taking at 1 s is cut short there: the command answers as a run that
// ended well, but the run failed, and says so. Its frames written before stay in the cache. The buffered frames
// are written at the latest once they fill the buffer, so the refused write comes well before the run's end.
TEST_F(BatchRunTest, ARunCutShortByAFailedWriteOfItsFramesFails)
{
    auto* capped = new CappedRecordingCommand();
    Add("comCapped", capped);
    capped->frames = 200000;
    capped->capAt = 100;
    const BatchResult result = RunProjectCommand(manager, "comCapped");
    const bool cutShort = capped->recorded < capped->frames;
    capped->cap.reset();
    EXPECT_TRUE(cutShort) << capped->recorded;
    EXPECT_GT(capped->recorded, capped->capAt);
    EXPECT_EQ(result, BatchResult::RunFailed);
    EXPECT_TRUE(Logged("E: Кадры расчёта не удалось записать в буфер результатов "))
        << ::testing::PrintToString(logged);
    EXPECT_TRUE(Logged("E: Расчёт по команде comCapped завершился неудачно")) << ::testing::PrintToString(logged);
    // The next run into the same results, the disk free again, starts without the failure of the last one; what
    // both recorded is kept.
    ASSERT_NE(manager.History(), nullptr);
    logged.clear();
    command->frames = 3;
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    EXPECT_FALSE(Logged("завершился неудачно")) << ::testing::PrintToString(logged);
    ASSERT_NE(manager.History(), nullptr);
    EXPECT_EQ(manager.History()->FrameCount(), static_cast<std::uint64_t>(capped->recorded + 1 + 3));
    EXPECT_TRUE(KeepResultsAndClose(manager));
}

// An object of the command type that is no command class of the program is refused, and says why.
TEST_F(BatchRunTest, AnObjectOfTheCommandTypeThatCannotRunIsRefusedHonestly)
{
    EXPECT_EQ(RunProjectCommand(manager, "other"), BatchResult::RunFailed);
    EXPECT_TRUE(KeepResultsAndClose(manager));
    EXPECT_TRUE(Caches().empty());
    EXPECT_TRUE(Logged("E: Команда other не выполнена"));
}

}  // namespace
