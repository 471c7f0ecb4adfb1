// The flow-solver object read from model text: its checks and messages, its regions, its auxiliary
// objects, and a coupling with the loopback peer through a turned exchange frame (a peer force (1, 2, 3)
// acts as (-2, 1, 3) in global axes when the frame is turned 90° about z).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsFlowVision.h"
#include "mechanics/events/dmsEventProgramm.h"
#include "mechanics/forces/OuterRigidForces.h"
#include "tests/cosim/peers/LoopbackPeer.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/support/TempDir.h"

namespace {

using cosimtest::LoopbackPeer;

class FlowVisionObject : public JointTest {
protected:
    static void SetUpTestSuite()
    {
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        JointTest::SetUpTestSuite();
    }
    void TearDown() override
    {
        SetSimInstanceFactory(nullptr);
        JointTest::TearDown();
    }

    // The scene, an exchange frame E turned 90° about z, F1 on body A at M1 = (1, 2, 3), F3 on A, B, H, and
    // the object C with the given elements and step.
    int ReadObject(const std::string& elements, const std::string& step, const std::string& command = "")
    {
        return Read(Scene() +
                    "vector mx = vector(-1, 0, 0);\nnode E = nodeXY(O, ey, mx);\nnode M1 = nodeXY(P, ex, ey);\n"
                    "force F1 = forceOutRigid(A, M1);\n"
                    "force F3 = forcesOutRigid(list(A, B, H), list(M1, M1, M1));\n"
                    "scalar ten = 10 [N];\nforce V = force(A, P, ex, ten, list());\n"
                    "gravity earth = parallel(mz);\nset ground = G;\n"
                    "scalar dt = " +
                    step + ";\ncosimulation C = flowVision(\"" + command + "\", E, list(" + elements + "), dt);\n");
    }
    dmsFlowVision* Object() { return dynamic_cast<dmsFlowVision*>(Find("C")); }
};

}  // namespace

TEST_F(FlowVisionObject, ChecksAndTheirMessages)
{
    struct Case {
        const char* elements;
        const char* step;
        const char* command;
        bool ok;
        std::pair<int, int> message;
    };
    const Case cases[] = {
        {"F1", "0.01 [s]", "", true, {48, 3}},  // no command: a warning only
        {"F1", "0.01 [s]", "solver --batch", true, {0, 0}},
        {"", "0.01 [s]", "solver", false, {48, 1}},
        {"F1, V", "0.01 [s]", "solver", false, {48, 2}},
        {"F1", "1e-8 [s]", "solver", false, {26, 133}},
        {"F1", "0.01 [m]", "solver", false, {26, 132}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.elements) + " " + c.step);
        SetUp();
        const auto mark = Mark();
        const int code = ReadObject(c.elements, c.step, c.command);
        EXPECT_EQ(code == 0, c.ok) << code;
        if (c.message.first) {
            EXPECT_TRUE(Logged(mark, c.message.first, c.message.second));
        }
        if (c.ok) {
            ASSERT_NE(Object(), nullptr);
            EXPECT_TRUE(Object()->isActive);
            EXPECT_TRUE(Object()->workFlag);
        }
        TearDown();
    }
}

TEST_F(FlowVisionObject, TheWorkKeySwitchesTheExchangesOnly)
{
    ASSERT_EQ(Read(Scene() + "node M1 = nodeXY(P, ex, ey);\nforce F1 = forceOutRigid(A, M1);\nscalar dt = 0.5 [s];\n"
                             "cosimulation C = flowVision(\"solver\", M1, list(F1), dt, work = off:);\n"
                             "cosimulation C2 = flowVision(\"solver\", M1, list(F1), dt, work = on:);\n"),
              0)
        << MessageLog::instance().lastMessageText(true) << " @" << error.line << ":" << error.column;
    auto* off = dynamic_cast<dmsFlowVision*>(Find("C"));
    auto* on = dynamic_cast<dmsFlowVision*>(Find("C2"));
    ASSERT_TRUE(off && on);
    EXPECT_FALSE(off->workFlag);
    EXPECT_FALSE(off->isActive);
    EXPECT_FALSE(off->exchangeEvent->IsActive());
    EXPECT_TRUE(on->isActive);
    EXPECT_TRUE(on->exchangeEvent->IsActive());
    // Switched during a run: the exchange event follows.
    off->SetActive(true);
    EXPECT_TRUE(off->exchangeEvent->IsActive());
}

TEST_F(FlowVisionObject, RegionsAndAuxiliaryObjects)
{
    ASSERT_EQ(ReadObject("F3, F1", "0.01 [s]", "solver"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->RegionNames(), (std::vector<std::string>{"A", "B", "H", "A"}));
    ASSERT_TRUE(c->waitReform && c->beforeCondition && c->exchangeReform && c->exchangeEvent);
    const auto children = c->GetChildren().size();
    auto* event = c->exchangeEvent;
    ASSERT_TRUE(c->Verify());
    EXPECT_EQ(c->exchangeEvent, event);
    EXPECT_EQ(c->GetChildren().size(), children);
    EXPECT_EQ(c->stepLength, 0.01);
    EXPECT_EQ(CreateCosimulationObject(5574), nullptr);
}

TEST_F(FlowVisionObject, CouplesThroughATurnedExchangeFrame)
{
    ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(store->FixModel()) << [] {
        std::string all;
        for (std::uint64_t i = 0; i < MessageLog::instance().messageCount(); ++i)
            all += MessageLog::instance().messageText(i, true) + "\n";
        return all;
    }();
    calcSettings().FlowVisionCosim_port = 0;
    calcSettings().FlowVisionCosim_answerLimit = 20;

    std::vector<double> position(3), orientation(9);
    std::string ended;
    std::thread peerThread([&] {
        LoopbackPeer peer;
        if (!cosimtest::ConnectWhenListening(peer, c->driver))
            return;
        peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
        // Step 1: the kinematics, then loads.
        peer.ReadLine();
        const std::string array = peer.Read(136);
        std::memcpy(position.data(), array.data() + 32, 24);
        std::memcpy(orientation.data(), array.data() + 64, 72);
        peer.ReadLine();
        peer.Send(cosimtest::ValuesLine(0) + cosimtest::Loads(1, 2, 3, 0, 0, 1) + "MBC_CONTINUE 0.01 0 0\n");
        // Step 2: nothing new.
        peer.ReadLine();
        peer.Read(136);
        peer.ReadLine();
        peer.Send("MBC_CONTINUE 0.01 0.01 0\n");
        // Step 3: the solver ends.
        peer.ReadLine();
        peer.Read(136);
        peer.ReadLine();
        peer.Send("MBC_TERMINATE 0\n");
        ended = peer.ReadToEnd();
    });
    if (!c->WaitForConnection()) {
        c->driver.Terminate();
        peerThread.join();
        FAIL() << MessageLog::instance().lastMessageText(true);
    }
    ASSERT_TRUE(c->ExchangeStep());
    auto* f1 = dynamic_cast<dmsForceOutRigid*>(Find("F1"));
    ASSERT_NE(f1, nullptr);
    // Rᵀ·(p - o) with p = (1, 2, 3) and the frame's axes (ey, -ex, ez).
    EXPECT_NEAR(position[0], 2, 1e-12);
    EXPECT_NEAR(position[1], -1, 1e-12);
    EXPECT_NEAR(position[2], 3, 1e-12);
    // A·Rᵀ with A the identity: Rᵀ, row by row.
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(orientation[i], turned[i], 1e-12) << i;
    const auto expectLoads = [&] {
        EXPECT_NEAR(f1->OuterWrench().force.x, -2, 1e-12);
        EXPECT_NEAR(f1->OuterWrench().force.y, 1, 1e-12);
        EXPECT_NEAR(f1->OuterWrench().force.z, 3, 1e-12);
        EXPECT_NEAR(f1->OuterWrench().moment.z, 1, 1e-12);
    };
    expectLoads();
    ASSERT_TRUE(c->ExchangeStep());
    expectLoads();
    const auto mark = Mark();
    EXPECT_FALSE(c->ExchangeStep());
    peerThread.join();
    EXPECT_EQ(ended, "MBC_TERMINATE 0\n");
    bool said = false;
    for (std::uint64_t i = mark; i < MessageLog::instance().messageCount(); ++i)
        said = said || MessageLog::instance().messageText(i, true).find("FlowVision!") != std::string::npos;
    EXPECT_TRUE(said);
    store->ReleaseModel();
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_answerLimit = CalcSettings{}.FlowVisionCosim_answerLimit;
}

// A body whose attachment axes are (ey, ez, ex), seen from the exchange frame with axes (ey, -ex, ez): the two
// turns do not commute, so the orientation sent is told apart from its transpose and from the product taken the
// other way round. By hand, with A (columns ey, ez, ex) and R (columns ey, -ex, ez): A·Rᵀ row by row is
// (0, 0, 1), (0, 1, 0), (-1, 0, 0); Rᵀ·A would be (1, 0, 0), (0, 0, -1), (0, 1, 0).
TEST_F(FlowVisionObject, AnOrientationTurnedInSpaceGoesOutAsTheBodyAxesTimesTheFrameAxesTransposed)
{
    ASSERT_EQ(Read(Scene() + "vector mx = vector(-1, 0, 0);\nnode E = nodeXY(O, ey, mx);\n"
                             "node M2 = nodeXY(P, ey, ez);\nforce F2 = forceOutRigid(A, M2);\nscalar dt = 0.01 [s];\n"
                             "gravity earth = parallel(mz);\nset ground = G;\n"
                             "cosimulation C = flowVision(\"\", E, list(F2), dt);\n"),
              0)
        << MessageLog::instance().lastMessageText(true);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    calcSettings().FlowVisionCosim_port = 0;
    calcSettings().FlowVisionCosim_answerLimit = 20;
    std::vector<double> position(3), orientation(9);
    std::thread peerThread([&] {
        LoopbackPeer peer;
        if (!cosimtest::ConnectWhenListening(peer, c->driver))
            return;
        peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
        peer.ReadLine();
        const std::string array = peer.Read(136);
        if (array.size() == 136) {
            std::memcpy(position.data(), array.data() + 32, 24);
            std::memcpy(orientation.data(), array.data() + 64, 72);
        }
        peer.ReadLine();
        peer.Send("MBC_CONTINUE 0.01 0 0\n");
        peer.ReadToEnd();
    });
    const bool connected = c->WaitForConnection();
    const bool stepped = connected && c->ExchangeStep();
    store->ReleaseModel();
    if (!connected)
        c->driver.Terminate();
    peerThread.join();
    ASSERT_TRUE(stepped) << MessageLog::instance().lastMessageText(true);
    // The attachment point P = (1, 2, 3) in the frame's axes, as with an unturned body.
    EXPECT_NEAR(position[0], 2, 1e-12);
    EXPECT_NEAR(position[1], -1, 1e-12);
    EXPECT_NEAR(position[2], 3, 1e-12);
    const double expected[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(orientation[i], expected[i], 1e-12) << i;
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_answerLimit = CalcSettings{}.FlowVisionCosim_answerLimit;
}

// A solver command that ends without connecting ("false" ends at once with code 1) ends the wait at once, with
// the code; before that the log says what the run waits for and where.
TEST_F(FlowVisionObject, ASolverThatEndsBeforeConnectingEndsTheWaitWithItsCode)
{
    ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    calcSettings().FlowVisionCosim_port = 0;
    // Were the end not seen, the wait would fail at this limit with a time-out instead of the code.
    calcSettings().FlowVisionCosim_acceptLimit = 120;
    c->solverCommand = "false";
    // The wait's line is flushed at once, for the log file to show it during the wait.
    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });
    EXPECT_FALSE(c->WaitForConnection());
    flushMessages();
    MessageLog::instance().setEntryObserver(nullptr);
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_acceptLimit = CalcSettings{}.FlowVisionCosim_acceptLimit;
    const auto said = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said("I: Ожидание подключения решателя FlowVision к 127.0.0.1:")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(said("решатель запущен командой \"false\"; не дольше 120 с")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(said("E: Ошибка обмена при инициализации косимуляции с FlowVision: Программа решателя"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(said("завершилась с кодом 1, не подключившись")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(said("timed out")) << ::testing::PrintToString(lines);
    EXPECT_EQ(c->driver.ListeningPort(), 0);
}

// The solver command is a text of the model (8-bit, Windows-1251): a program in a folder with a Cyrillic name
// is found and started with its argument as the system's text, and the messages name it as the model does.
TEST_F(FlowVisionObject, ASolverInAFolderWithACyrillicNameIsStartedWithItsArgument)
{
    ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    mekvora::test::TempDir dir;
    const std::filesystem::path solver = dir / "Решатель" / "решатель";
    const std::filesystem::path argument = dir / "Расчёты" / "задача.fvp";
    mekvora::test::writeFile(solver, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/arg.txt\"\nexit 7\n");
    std::filesystem::permissions(solver, std::filesystem::perms::owner_all);
    calcSettings().FlowVisionCosim_port = 0;
    calcSettings().FlowVisionCosim_acceptLimit = 120;
    c->solverCommand = fromUtf8(solver.string() + " " + argument.string());
    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });
    EXPECT_FALSE(c->WaitForConnection());
    flushMessages();
    MessageLog::instance().setEntryObserver(nullptr);
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_acceptLimit = CalcSettings{}.FlowVisionCosim_acceptLimit;
    const auto said = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said("Программа решателя \"" + solver.string() + "\"")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(said("завершилась с кодом 7, не подключившись")) << ::testing::PrintToString(lines);
    EXPECT_EQ(mekvora::test::readFile(solver.parent_path() / "arg.txt"), argument.string());
}

TEST_F(FlowVisionObject, CancellingTheWaitEndsItWithAMessage)
{
    ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    calcSettings().FlowVisionCosim_port = 0;
    // A box that the user cancels after a few rounds of events; its texts are what the user reads.
    struct Box : CosimWaitBox {
        int rounds = 0;
        void ProcessEvents() override { ++rounds; }
        bool Cancelled() const override { return rounds > 3; }
    };
    std::string title, text;
    SetCosimWaitBoxFactory([&](const std::string& t, const std::string& x) -> std::unique_ptr<CosimWaitBox> {
        title = t;
        text = x;
        return std::make_unique<Box>();
    });
    const auto mark = Mark();
    EXPECT_FALSE(c->WaitForConnection());
    SetCosimWaitBoxFactory(nullptr);
    calcSettings().FlowVisionCosim_port = 3739;
    EXPECT_EQ(title, "Ожидание соединения от FlowVision");
    // No command: the user is told to start the solver by hand.
    EXPECT_NE(text.find("вручную"), std::string::npos);
    bool said = false;
    for (std::uint64_t i = mark; i < MessageLog::instance().messageCount(); ++i)
        said = said || MessageLog::instance().messageText(i, true).find(fromUtf8("отменил")) != std::string::npos;
    EXPECT_TRUE(said);
    // The listener is closed again.
    EXPECT_EQ(c->driver.ListeningPort(), 0);
}

// A malformed answer fails the step with the reader's text in the log, and the solver is told with the error
// line before the connection closes.
TEST_F(FlowVisionObject, AMalformedAnswerIsNamedAndTheSolverToldOfTheError)
{
    struct Case {
        std::string answer;
        const char* named;
    };
    const Case cases[] = {
        {"HELLO\n", "Не удалось разобрать сообщение! Ожидается MBC_VALUES или MBC_CONTINUE!"},
        {"MBC_CONTINUE 1 2 1\n", "boost::spirit::x3::expectation_failure"},
        {cosimtest::ValuesLine(1) + cosimtest::Loads(1, 2, 3, 4, 5, 6) + "MBC_CONTINUE 0 0 0\n",
         "В сообщении MBC_VALUES порядок регионов не совпадает с ожидаемым!"},
        {cosimtest::ValuesLine(0) + cosimtest::LoadsArray({{1, {}}, {4, {1, 2, 3}}, {5, {4, 5, 6}}}, 2) +
             "MBC_CONTINUE 0 0 0\n",
         "Неизвестная версия массива в бинарной части сообщения MBC_VALUES!"},
        {cosimtest::ValuesLine(0) + cosimtest::LoadsArray({{1, {}}, {4, {1, 2, 3}}, {4, {4, 5, 6}}}) +
             "MBC_CONTINUE 0 0 0\n",
         "В бинарной части сообщения MBC_VALUES отсутствует блок Moment!"},
    };
    calcSettings().FlowVisionCosim_port = 0;
    calcSettings().FlowVisionCosim_answerLimit = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.named);
        SetUp();
        ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
        dmsFlowVision* c = Object();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
        std::string ended;
        std::thread peerThread([&] {
            LoopbackPeer peer;
            if (!cosimtest::ConnectWhenListening(peer, c->driver))
                return;
            peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
            peer.ReadLine();
            peer.Read(136);
            peer.ReadLine();
            peer.Send(k.answer);
            ended = peer.ReadToEnd();
        });
        const bool connected = c->WaitForConnection();
        const auto mark = Mark();
        const bool stepped = connected && c->ExchangeStep();
        if (!connected)
            c->driver.Terminate();
        peerThread.join();
        EXPECT_TRUE(connected);
        EXPECT_FALSE(stepped);
        EXPECT_EQ(ended, "MBC_ERROR 0 0\n");
        bool said = false;
        for (std::uint64_t i = mark; i < MessageLog::instance().messageCount(); ++i) {
            const std::string text = toUtf8(MessageLog::instance().messageText(i, true));
            said = said || (text.find("Ошибка обмена при косимуляции с FlowVision") != std::string::npos &&
                            text.find(k.named) != std::string::npos);
        }
        EXPECT_TRUE(said) << toUtf8(MessageLog::instance().lastMessageText(true));
        store->ReleaseModel();
        TearDown();
    }
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_answerLimit = CalcSettings{}.FlowVisionCosim_answerLimit;
}

// The port of the calculation settings is where the program listens, its low 16 bits: a setting of 65536 + p
// listens on p, and the solver connecting there gets the set-up with the regions' names.
TEST_F(FlowVisionObject, ThePortOfTheSettingsIsWhereTheSolverConnects)
{
    ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    const std::uint16_t port = cosimtest::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    calcSettings().FlowVisionCosim_port = 0x10000 + port;
    calcSettings().FlowVisionCosim_acceptLimit = 120;
    std::string setup;
    std::thread peerThread([&] {
        LoopbackPeer peer;
        if (!peer.Connect(port))
            return;
        setup = peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
    });
    const bool connected = c->WaitForConnection();
    peerThread.join();
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_acceptLimit = CalcSettings{}.FlowVisionCosim_acceptLimit;
    EXPECT_TRUE(connected) << MessageLog::instance().lastMessageText(true);
    EXPECT_EQ(setup, "MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n");
    store->ReleaseModel();
}

// Without a box to cancel the wait, a solver that never connects (one started on another port, or none) ends the
// wait at the limit of the settings with a failure, not a hang.
TEST_F(FlowVisionObject, ASolverThatNeverConnectsFailsTheWaitAtTheLimit)
{
    calcSettings().FlowVisionCosim_port = 0;
    calcSettings().FlowVisionCosim_acceptLimit = 0.3;
    ASSERT_EQ(ReadObject("F1", "0.01 [s]"), 0);
    dmsFlowVision* c = Object();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    EXPECT_FALSE(c->WaitForConnection());
    // The time-out of the wait, not the end of a solver program that was never started.
    const std::string said = toUtf8(MessageLog::instance().lastMessageText(true));
    EXPECT_EQ(said.rfind("E: Ошибка обмена при инициализации косимуляции с FlowVision: accept: ", 0), 0u) << said;
    EXPECT_NE(said.find("timed out"), std::string::npos) << said;
    // Nothing stays listening after the failed wait.
    EXPECT_EQ(c->driver.ListeningPort(), 0);
    store->ReleaseModel();
    calcSettings().FlowVisionCosim_port = 3739;
    calcSettings().FlowVisionCosim_acceptLimit = CalcSettings{}.FlowVisionCosim_acceptLimit;
}
