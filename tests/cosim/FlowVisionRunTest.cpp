// A dynamics run coupled with the loopback flow-solver peer: the peer answers three exchanges and then breaks
// its connection inside a payload. The run stops with the driver's message, and what it recorded up to the last
// accepted exchange stays: the frames before the fault were recorded and the run's record was closed, not
// thrown away.
#include <chrono>
#include <thread>

#include "analysis/commands/dmsComCondChange.h"
#include "base/CalcSettings.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsFlowVision.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/cosim/peers/LoopbackPeer.h"
#include "tests/support/PendulumText.h"

namespace {

using cosimtest::LoopbackPeer;

class FlowVisionRun : public CommandTest {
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
        calcSettings().FlowVisionCosim_port = 0;
        calcSettings().FlowVisionCosim_answerLimit = 20;
    }
    void TearDown() override
    {
        calcSettings().FlowVisionCosim_port = 3739;
        calcSettings().FlowVisionCosim_answerLimit = CalcSettings{}.FlowVisionCosim_answerLimit;
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        CommandTest::TearDown();
    }

    CountingServices services;
};

TEST_F(FlowVisionRun, APeerBreakingInsideAPayloadStopsTheRunAndKeepsWhatWasRecorded)
{
    const std::string text =
        testmodels::Pendulum()
            .Extra("vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                   "node E = nodeXY(pivot, ex, ey);\nnode M = nodeXY(centre, ex, ey);\n"
                   "force F1 = forceOutRigid(arm, M);\nscalar dt = 0.01 [s];\n"
                   "cosimulation C = flowVision(\"\", E, list(F1), dt);\n")
            .Tail("command run = constRK4(1 [s], 0.01 [s], outBeforeEvent = no:, outAfterEvent = no:);\n")
            .Text();
    ASSERT_EQ(Read(text), 0) << Last();
    auto* c = dynamic_cast<dmsFlowVision*>(store->FindByName("C"));
    auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
    ASSERT_TRUE(c && run);
    std::vector<double> frameTimes;
    services.onFrame = [&] { frameTimes.push_back(currentModelTime); };

    int answered = 0;
    std::thread peerThread([&] {
        LoopbackPeer peer;
        std::uint16_t port = 0;
        for (int i = 0; i < 5000 && !(port = c->driver.ListeningPort()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!peer.Connect(port))
            return;
        peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
        for (;;) {
            if (peer.ReadLine().empty())
                return;
            peer.Read(136);
            peer.ReadLine();
            if (answered == 3) {
                // The fourth answer breaks off inside its loads.
                peer.Send(cosimtest::ValuesLine(0) + cosimtest::Loads(1, 2, 3, 0, 0, 0).substr(0, 30));
                return;
            }
            ++answered;
            peer.Send("MBC_CONTINUE 0.01 " + std::to_string(0.01 * answered) + " 0\n");
        }
    });
    ASSERT_TRUE(store->FixModel()) << Last();
    // The initial conditions wait for the peer's connection, as a run from the program does at its start.
    const bool connected = SolveInitialConditions(*store->runDriver);
    const int entriesBefore = services.entries;
    frameTimes.clear();
    SetRunningCommand(run);
    const bool ok = connected && run->Execute();
    peerThread.join();
    store->ReleaseModel();

    EXPECT_TRUE(connected);
    EXPECT_FALSE(ok);
    EXPECT_EQ(answered, 3);
    // The driver's fault is named in the log.
    bool named = false;
    for (const std::string& line : Logged())
        named = named || line.find("read") != std::string::npos;
    EXPECT_TRUE(named) << [&] {
        std::string all;
        for (const std::string& l : Logged())
            all += l + "\n";
        return all;
    }();
    // Exchanges at 0, 0.01 and 0.02 were answered, the one after the step to 0.03 failed: the run's frames up
    // to that last accepted step were recorded, none beyond, and its record was closed.
    ASSERT_GE(frameTimes.size(), 3u);
    EXPECT_NEAR(frameTimes[0], 0.0, 1e-9);
    EXPECT_NEAR(frameTimes[1], 0.01, 1e-9);
    EXPECT_NEAR(frameTimes[2], 0.02, 1e-9);
    EXPECT_LE(frameTimes.back(), 0.03 + 1e-9);
    EXPECT_EQ(services.entries, entriesBefore + 1);
    EXPECT_EQ(services.closed, services.entries);
}

}  // namespace
