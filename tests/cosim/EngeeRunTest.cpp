// A dynamics run coupled with a model library over the library-coupled object: the library answers three
// exchanges and then times out. The run stops with (48,16), the whole calculation is asked to stop, the output
// sensor reads nothing valid, and the frames up to the last accepted exchange stay recorded. A library that answers
// with an output that is no number stops the run the same way, with (48,17).
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsEngee.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/support/PendulumText.h"
#include "tests/support/TempDir.h"

namespace {

// Counts the stop-all requests and passes them on, so that the run and any series read them.
struct StopAllServices : CountingServices {
    void RequestStopAll() override
    {
        ++stopAllRequests;
        stopRequested = true;
        RunServices::RequestStopAll();
    }
    int stopAllRequests = 0;
};

class EngeeRun : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        CommandTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        CommandTest::SetUp();
        SetRunServices(&services);
        currentModelTime = 0;
        project = folder.path() / "project";
        std::filesystem::create_directories(project);
        std::filesystem::copy_file(std::string(COSIM_TEST_LIBRARIES) + "/sml_late_timeout.so",
                                   project / "sml_late_timeout.so");
        std::filesystem::copy_file(std::string(COSIM_TEST_LIBRARIES) + "/sml_late_nan.so", project / "sml_late_nan.so");
        mekvora::test::writeFile(project / "engee.cfg", "config");
        root->sourcePath = (project / "model.mlr").string();
        root->isLoaded = true;
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        currentModelTime = 0;
        CommandTest::TearDown();
    }

    // Reads the pendulum handing a speed of 10 m/s in km/h to the given library and taking "y" back in km/h,
    // with a one-second run of 0.01 s steps, fixes it and solves its initial conditions; the frames the run
    // records from then on are kept in frameTimes.
    void FixCoupledTo(const std::string& library)
    {
        const std::string text =
            testmodels::Pendulum()
                .Extra("scalar vs = 10 [m/s];\nsensor speed = outside(vs);\n"
                       "cosimulation E = engee(\"" +
                       library +
                       "\", \"engee.cfg\", list((speed, \"[km/h]\")), "
                       "list((\"y\", \"[km/h]\")));\n")
                .Tail("command run = constRK4(1 [s], 0.01 [s], outBeforeEvent = no:, outAfterEvent = no:);\n")
                .Text();
        ASSERT_EQ(Read(text), 0) << Last();
        e = dynamic_cast<dmsEngee*>(store->FindByName("E"));
        run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
        ASSERT_TRUE(e && run);
        services.onFrame = [this] { frameTimes.push_back(currentModelTime); };
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
        frameTimes.clear();
    }
    static bool WasLogged(const std::string& message)
    {
        for (const std::string& line : Logged())
            if (line.find(message) != std::string::npos)
                return true;
        return false;
    }

    StopAllServices services;
    dmsEngee* e = nullptr;
    dmsCommand* run = nullptr;
    std::vector<double> frameTimes;
    mekvora::test::TempDir folder;
    std::filesystem::path project;
};

}  // namespace

TEST(RunServicesStopAll, TheHeadlessServicesKeepTheRequestUntilItIsTaken)
{
    RunServices services;
    EXPECT_FALSE(services.SeriesStopRequested(true));
    services.RequestStopAll();
    // Read without clearing, by the run and by the series; cleared by the one that takes it.
    EXPECT_TRUE(services.StopRequested(false));
    EXPECT_TRUE(services.SeriesStopRequested(false));
    EXPECT_TRUE(services.SeriesStopRequested(true));
    EXPECT_FALSE(services.SeriesStopRequested(true));
    EXPECT_FALSE(services.StopRequested(true));
    // A request left over from an earlier calculation does not stop the next one as it begins; one raised
    // while it runs stays for it.
    services.RequestStopAll();
    services.SetCalculating(true);
    EXPECT_FALSE(services.StopRequested(false));
    services.RequestStopAll();
    services.SetCalculating(true);
    EXPECT_TRUE(services.StopRequested(true));
    services.SetCalculating(false);
}

TEST_F(EngeeRun, ALibraryTimingOutStopsTheCalculationAndKeepsWhatWasRecorded)
{
    ASSERT_NO_FATAL_FAILURE(FixCoupledTo("sml_late_timeout.so"));
    const int entriesBefore = services.entries;
    SetRunningCommand(run);
    const bool ok = run->Execute();
    const bool validAfter = e->outputsValid;
    store->ReleaseModel();

    EXPECT_FALSE(ok);
    // The time-out is named, and the whole calculation was asked to stop, once.
    EXPECT_TRUE(WasLogged("Превышен таймаут при обмене с Engee")) << Last();
    EXPECT_EQ(services.stopAllRequests, 1);
    EXPECT_FALSE(validAfter);
    // Exchanges at 0, 0.01 and 0.02 were answered, the one at 0.03 timed out: the frames up to the last
    // accepted step were recorded, none beyond, and the run's record was closed.
    ASSERT_GE(frameTimes.size(), 3u);
    EXPECT_NEAR(frameTimes[0], 0.0, 1e-9);
    EXPECT_NEAR(frameTimes[1], 0.01, 1e-9);
    EXPECT_NEAR(frameTimes[2], 0.02, 1e-9);
    EXPECT_LE(frameTimes.back(), 0.03 + 1e-9);
    EXPECT_EQ(services.entries, entriesBefore + 1);
    EXPECT_EQ(services.closed, services.entries);
}

// The library answers its fourth exchange with status 0 but an output that is no number. Taken as a value it would
// reach the output sensor and, through it, the rest of the model, and the run would end as a success with nothing but
// NaN from there on; it is the unknown critical fault of the exchange instead: (48,17), the whole calculation is asked
// to stop, the output reads nothing valid, and the frames up to the last accepted exchange stay recorded.
TEST_F(EngeeRun, AnOutputThatIsNoNumberStopsTheCalculationAsACriticalFault)
{
    ASSERT_NO_FATAL_FAILURE(FixCoupledTo("sml_late_nan.so"));
    SetRunningCommand(run);
    const bool ok = run->Execute();
    const bool validAfter = e->outputsValid;
    const std::vector<double> valuesAfter = e->outputValues;
    store->ReleaseModel();

    EXPECT_FALSE(ok);
    EXPECT_TRUE(WasLogged("Неизвестная критическая ошибка при обмене с Engee")) << Last();
    EXPECT_EQ(services.stopAllRequests, 1);
    EXPECT_FALSE(validAfter);
    // What the last accepted exchange gave stays: 10 m/s in km/h handed over, ten times that back, in SI.
    ASSERT_EQ(valuesAfter.size(), 1u);
    EXPECT_NEAR(valuesAfter[0], 100.0, 1e-9);
    ASSERT_GE(frameTimes.size(), 3u);
    EXPECT_NEAR(frameTimes[2], 0.02, 1e-9);
    EXPECT_LE(frameTimes.back(), 0.03 + 1e-9);
}
