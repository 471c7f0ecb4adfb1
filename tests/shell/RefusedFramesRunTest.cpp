// A dynamics run whose frames the results cache refuses (a disk that is full) is stopped by the refusal short of
// its end: the dynamics command answers it as a failed run, whether it runs by itself or inside a study, and a
// study takes no sample from it. The model is an undamped 1 kg slider on a spring k along x, released 0.01 m
// from rest and integrated by the classical Runge-Kutta method with a fixed step h: after n steps
// x_n = A Re(R(i w h)^n) with R(z) = 1 + z + z^2/2 + z^3/6 + z^4/24 and w = sqrt(k/m).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "base/VisualSettings.h"
#include "model/core/RealTimePacing.h"
#include "project/ActiveProjectFile.h"
#include "project/ResultsHistory.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/shell/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const char* const kOscillator = "scalar mass = 1 [kg];\n"
                                "scalar k = 1000 [N/m];\n"
                                "body base = body();\n"
                                "body slider = body();\n"
                                "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                                "point rest = point(0.5 [m], 0 [m], 0 [m]);\n"
                                "vector ex = vector(1, 0, 0);\n"
                                "body base < (anchor, rest, ex);\n"
                                "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                "point centre = point(0.51 [m], 0 [m], 0 [m]);\n"
                                "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                "MIP m = massNode(cm, mass, inertia);\n"
                                "body slider < (centre, cm, m);\n"
                                "joint slide = translational(base, slider, centre, ex);\n"
                                "force K = springTrans(base, anchor, ex, slider, centre, k, s01 = 0.5 [m]);\n"
                                "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                                "set ground = base;\n"
                                "command dyn = constRK4(0.3 [s], 0.0001 [s]);\n"
                                "scalar kLo = 500 [N/m];\nscalar kHi = 2000 [N/m];\n"
                                "com_mcarlo rk = uniform(k, kLo, kHi);\n"
                                "command MC = MonteCarlo(3, list(rk), list(x), \"series.mcr\", dyn);\n"
                                "command Sw = parametricSweep(list(k), list(1000 [N/m]), list(500 [N/m]), list(2), "
                                "list(x), dyn);\n";

// Where x ends after `end` seconds in steps of 1e-4 s with the stiffness k, by the method's own recurrence.
double RungeKuttaEnd(double k, double end)
{
    const double step = 1e-4;
    const std::complex<double> z(0, std::sqrt(k) * step);
    const std::complex<double> growth = 1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0;
    return 0.01 * std::pow(growth, static_cast<int>(std::lround(end / step))).real();
}

std::string& ProjectFile()
{
    static std::string file;
    return file;
}

// The oscillator read into a store that the program's run services and a project manager with a results cache
// beside the project record; the files of the process can be capped at the size the cache has once it is made.
class RefusedFramesRun : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ProjectFile() = (dir / "model.mlr").string();
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        VisualSettings::instance().write_cache = true;
        ASSERT_EQ(Read(kOscillator), 0) << Last();
        manager.SetStore(store.get());
        manager.SetProjectFileName(ProjectFile());
        manager.MakeCurrent();
        manager.batchMode = true;
        SetRunServices(&services);
        MessageLog::instance().setEntryObserver(
            [this](const LogMessage& entry) { logged.push_back(toUtf8(entry.text)); });
        dyn = dynamic_cast<dmsComDynamics*>(store->FindByName("dyn"));
        mc = dynamic_cast<dmsComMonteCarlo*>(store->FindByName("MC"));
        ASSERT_NE(dyn, nullptr);
        ASSERT_NE(mc, nullptr);
        currentModelTime = 0;
    }
    void TearDown() override
    {
        cap.reset();
        MessageLog::instance().setEntryObserver(nullptr);
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        manager.CloseResults();
        manager.SetStore(nullptr);
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
    }

    // Makes the results cache and caps the files at its size: its first write of frames is refused.
    void CapAtTheCache()
    {
        ASSERT_TRUE(manager.StartResultRecording()) << Last();
        cap.emplace(fs::file_size(manager.CachePath()));
    }
    // Whether the refused write was logged as it happened.
    bool LoggedRefusal() const
    {
        for (const std::string& text : logged)
            if (text.find("E: Кадры расчёта не удалось записать в буфер результатов ") != std::string::npos)
                return true;
        return false;
    }

    mekvora::test::TempDir dir;
    vdManager_5s manager;
    ShellRunServices services;
    dmsComDynamics* dyn = nullptr;
    dmsComMonteCarlo* mc = nullptr;
    std::optional<FileSizeLimit> cap;
    std::vector<std::string> logged;
};

// A continuation run of a typed length 0.2 s (the command's own is 0.3 s) runs to its end, where the recurrence
// puts it, and gives the command its own length back. The same run once the disk refuses the frames is stopped
// by the first write of its frames, well before its end: the command fails, and keeps the typed length, as
// after any failed run.
TEST_F(RefusedFramesRun, ADynamicsRunStoppedByARefusedWriteOfItsFramesFails)
{
    // The fields typed after the model is fixed (which shows the system command's own).
    const auto typeFields = [this] {
        vdManager_5s::RunFields typed = manager.GetRunFields();
        typed.endTime = 0.2;
        typed.initialStep = 1e-4;
        manager.SetRunFields(typed);
        services.takeRunFields = true;
        services.continuationRun = true;
    };
    auto* x = dynamic_cast<dmsBaseVariable*>(store->FindByName("x"));
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    typeFields();
    ASSERT_TRUE(dyn->Execute()) << Last();
    EXPECT_NEAR(currentModelTime, 0.2, 1e-9);
    double end = 0;
    ASSERT_TRUE(x->Value(end));
    EXPECT_NEAR(end, RungeKuttaEnd(1000, 0.2), 1e-12);
    EXPECT_EQ(dyn->params.interval, 0.3);
    EXPECT_FALSE(LoggedRefusal());

    store->ReleaseModel();
    currentModelTime = 0;
    ASSERT_TRUE(store->FixModel()) << Last();
    CapAtTheCache();
    typeFields();
    const bool done = dyn->Execute();
    const double stoppedAt = currentModelTime;
    cap.reset();
    EXPECT_FALSE(done);
    EXPECT_TRUE(LoggedRefusal()) << ::testing::PrintToString(logged);
    EXPECT_LT(stoppedAt, 0.1);
    EXPECT_EQ(dyn->params.interval, 0.2);
}

// Every run of the series is stopped by the refused write (the frames the first one left in the buffer come
// first in the next one's write, which is refused as well): each is a failed run with no outputs, written
// "error". With the disk taking the frames again the next series has every run whole, ending where the
// recurrence puts its drawn stiffness.
TEST_F(RefusedFramesRun, AMonteCarloSeriesTakesNoSampleFromARunStoppedByARefusedWrite)
{
    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    CapAtTheCache();
    const bool executed = mc->Execute();
    cap.reset();
    // The series file is written again with the disk free: the cap refuses any file longer than the cache.
    mc->WriteResults();
    ASSERT_TRUE(executed) << Last();
    EXPECT_TRUE(LoggedRefusal()) << ::testing::PrintToString(logged);
    ASSERT_EQ(mc->success.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_FALSE(mc->success[n]) << n;
        EXPECT_TRUE(mc->outputRows[n].empty()) << n;
    }
    const std::string written = toUtf8(mekvora::test::readFile(dir / "series.mcr"));
    int errors = 0;
    for (auto at = written.find(";error;"); at != std::string::npos; at = written.find(";error;", at + 1))
        ++errors;
    EXPECT_EQ(errors, 3) << written;

    ASSERT_TRUE(mc->Verify()) << Last();
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->success.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(mc->success[n]) << n;
        ASSERT_EQ(mc->outputRows[n].size(), 1u);
        EXPECT_NEAR(mc->outputRows[n][0], RungeKuttaEnd(mc->inputRows[n][0], 0.3), 1e-12) << n;
    }
}

// Closing the entry of a command whose run a refused write stopped answers false even when the disk takes the
// frames again by then (they are written now, behind the frames stored before); the next command's entry, its
// frames all written, closes as a success.
TEST_F(RefusedFramesRun, ClosingTheEntryOfARunStoppedByARefusedWriteAnswersFalse)
{
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(manager.BeginCommandRecord(dyn)) << Last();
    CapAtTheCache();
    int recorded = 0;
    while (recorded < 100000 && manager.RecordFrame()) {
        ++recorded;
        currentModelTime += 0.01;
    }
    cap.reset();
    ASSERT_LT(recorded, 100000);
    ASSERT_NE(manager.History(), nullptr);
    EXPECT_TRUE(manager.History()->writeFailed);
    EXPECT_FALSE(manager.EndCommandRecord());
    EXPECT_TRUE(manager.History()->index.empty());
    EXPECT_EQ(manager.History()->FrameCount(), static_cast<std::uint64_t>(recorded + 1));

    ASSERT_TRUE(manager.BeginCommandRecord(dyn)) << Last();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(manager.RecordFrame()) << i;
    EXPECT_TRUE(manager.EndCommandRecord());
    EXPECT_EQ(manager.History()->FrameCount(), static_cast<std::uint64_t>(recorded + 1 + 3));
}

// The sweep stops at its first point, whose run the refused write stopped, and keeps no output of it; with the
// disk taking the frames again both points are whole runs.
TEST_F(RefusedFramesRun, ASweepStopsAtARunStoppedByARefusedWrite)
{
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sw"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    CapAtTheCache();
    const bool done = sweep->Execute();
    cap.reset();
    EXPECT_FALSE(done);
    EXPECT_TRUE(LoggedRefusal()) << ::testing::PrintToString(logged);
    EXPECT_TRUE(sweep->finalOutputs.empty());
    EXPECT_FALSE(sweep->HasResults());

    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_EQ(sweep->finalOutputs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(sweep->finalOutputs[i].size(), 1u);
        EXPECT_NEAR(sweep->finalOutputs[i][0], RungeKuttaEnd(1000 + 500 * static_cast<double>(i), 0.3), 1e-12) << i;
    }
}

// Run services whose results history holds its timed writes back (a write is due only when its buffer is full),
// and whose files are capped at the cache's size just before the run's entry is closed: only the write of the
// frames left in the buffer at the end of the run is refused.
class FinalWriteRefused : public ShellRunServices {
public:
    explicit FinalWriteRefused(vdManager_5s& manager) : manager_(manager) {}
    bool RecordFrame() override
    {
        const bool recorded = ShellRunServices::RecordFrame();
        refusedDuringRun = refusedDuringRun || !recorded;
        if (ResultsHistory* history = manager_.History())
            history->lastFlush = std::chrono::steady_clock::now() + std::chrono::hours(24);
        return recorded;
    }
    bool EndCommandRecord() override
    {
        cap.emplace(fs::file_size(manager_.CachePath()));
        return ShellRunServices::EndCommandRecord();
    }

    std::optional<FileSizeLimit> cap;
    bool refusedDuringRun = false;

private:
    vdManager_5s& manager_;
};

// Every frame of the run is taken, and only the write of the frames left in the buffer at its end is refused:
// the run fails, and the log says why, once.
TEST_F(RefusedFramesRun, ADynamicsRunWhoseFinalWriteIsRefusedFailsAndSaysWhy)
{
    FinalWriteRefused finalRefused(manager);
    SetRunServices(&finalRefused);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(manager.StartResultRecording()) << Last();
    const bool done = dyn->Execute();
    finalRefused.cap.reset();
    flushMessages();
    SetRunServices(&services);
    EXPECT_FALSE(finalRefused.refusedDuringRun);
    EXPECT_NEAR(currentModelTime, 0.3, 1e-9);
    EXPECT_FALSE(done);
    int refusals = 0;
    for (const std::string& text : logged)
        if (text.find("E: Кадры расчёта не удалось записать в буфер результатов ") != std::string::npos)
            ++refusals;
    EXPECT_EQ(refusals, 1) << ::testing::PrintToString(logged);
    ASSERT_NE(manager.History(), nullptr);
    EXPECT_TRUE(manager.History()->writeFailed);
}

// A time machine whose scale is refused refuses the record of a paced run, and the run with it: it fails
// before integrating a step and opens no entry in the history.
TEST_F(RefusedFramesRun, ADynamicsRunWhoseRecordIsRefusedDoesNotStart)
{
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(manager.StartResultRecording()) << Last();
    ASSERT_NE(manager.History(), nullptr);
    const std::size_t entries = manager.History()->entries.size();
    manager.batchMode = false;
    SetTimeScaleReader([](double&) { return false; });
    const bool done = dyn->Execute();
    SetTimeScaleReader(nullptr);
    manager.batchMode = true;
    EXPECT_FALSE(done);
    EXPECT_EQ(currentModelTime, 0.0);
    EXPECT_EQ(manager.History()->entries.size(), entries);
    EXPECT_EQ(manager.History()->FrameCount(), 0u);
}

}  // namespace
