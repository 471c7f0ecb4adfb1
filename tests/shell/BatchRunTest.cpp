// One command of a project run in the batch form, as the command line starts it: the command is found
// by its dotted name, the model is prepared, the run records its frames through the model manager, and
// the results stay beside the project in its cache, which the log names.
#include "shell/BatchRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "shell/vdManager_5s.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::TempDir;

namespace {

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
        Add("comDynamics", typecode::COMMAND);
        Add("b", typecode::SCALAR);
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { logged.push_back(toUtf8(entry.text)); });
    }
    void TearDown() override
    {
        MessageLog::instance().setEntryObserver(nullptr);
        SetCommandExecutor(nullptr);
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    void Add(const std::string& name, int typeCode)
    {
        auto* o = new dmsPassport(typeCode, 0, 0, std::nullopt, nullptr);
        root->AddChild(o, false, false);
        ASSERT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, o, true), 0);
        store.objectList.Append(o);
    }

    // A run as the dynamics command makes it: one entry, frames at every output instant, all through
    // the model manager.
    static bool RecordRun(dmsPassport& command, int frames, bool result)
    {
        ModelManager* m = CurrentManager();
        if (!m || !m->BeginCommandRecord(&command))
            return false;
        for (int i = 0; i < frames; ++i) {
            currentModelTime = 0.01 * i;
            if (!m->RecordFrame())
                return false;
        }
        return m->EndCommandRecord() && result;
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
    std::vector<std::string> logged;
};

TEST_F(BatchRunTest, TheRunsFramesStayBesideTheProjectAndTheLogNamesTheCache)
{
    SetCommandExecutor([](dmsPassport& command) { return RecordRun(command, 101, true); });
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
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
    SetCommandExecutor([](dmsPassport& command) { return RecordRun(command, 3, false); });
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::RunFailed);
    EXPECT_TRUE(KeepResultsAndClose(manager));
    EXPECT_EQ(Caches().size(), 1u);
    EXPECT_TRUE(Logged("E: Расчёт по команде comDynamics завершился неудачно"));

    int runs = 0;
    SetCommandExecutor([&runs](dmsPassport&) { return ++runs > 0; });
    for (const char* name : {"b", "nothing", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunProjectCommand(manager, name), BatchResult::NotRun);
        EXPECT_TRUE(KeepResultsAndClose(manager));
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Caches().size(), 1u);
    EXPECT_TRUE(Logged("E: Объект b не является командой расчёта"));
    EXPECT_TRUE(Logged("E: Команда nothing не найдена в модели"));
}

// Until the command classes are built the program refuses to run a command and says why.
TEST_F(BatchRunTest, WithoutCommandClassesACommandIsRefusedHonestly)
{
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::RunFailed);
    EXPECT_TRUE(KeepResultsAndClose(manager));
    EXPECT_TRUE(Caches().empty());
    EXPECT_TRUE(Logged("E: Команда comDynamics не выполнена"));
}

}  // namespace
