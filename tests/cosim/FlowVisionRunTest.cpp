// A dynamics run coupled with the loopback flow-solver peer: the peer answers three exchanges and then breaks
// its connection inside a payload. The run stops with the driver's message, and what it recorded up to the last
// accepted exchange stays: the frames before the fault were recorded and the run's record was closed, not
// thrown away.
#include <poll.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "analysis/commands/dmsComCondChange.h"
#include "base/CalcSettings.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsFlowVision.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/RealTimePacing.h"
#include "model/writer/ModelTextWriter.h"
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

    // The pendulum whose arm takes its force from the flow solver through the object C, run for 1 s at 0.01 s.
    void ReadCoupledPendulum()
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
        c = dynamic_cast<dmsFlowVision*>(store->FindByName("C"));
        run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
        ASSERT_TRUE(c && run);
    }
    // Connects the peer once the object listens and reads the program's region and start lines.
    static bool Greet(LoopbackPeer& peer, dmsFlowVision& object)
    {
        if (!cosimtest::ConnectWhenListening(peer, object.driver))
            return false;
        peer.Read(std::string("MBC_REGIONNAME 0 1\nAMBC_INITDONE 0\n").size());
        return true;
    }

    CountingServices services;
    dmsFlowVision* c = nullptr;
    dmsCommand* run = nullptr;
};

TEST_F(FlowVisionRun, APeerBreakingInsideAPayloadStopsTheRunAndKeepsWhatWasRecorded)
{
    ASSERT_NO_FATAL_FAILURE(ReadCoupledPendulum());
    std::vector<double> frameTimes;
    services.onFrame = [&] { frameTimes.push_back(currentModelTime); };

    int answered = 0;
    std::thread peerThread([&] {
        LoopbackPeer peer;
        if (!Greet(peer, *c))
            return;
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

// A peer that falls silent in the middle of a run, its connection still open: the answer limit of the settings
// ends the wait for the third answer, the run stops with the driver's time-out named in the log, the peer is told
// of the error, and the frames up to the last answered exchange stay.
TEST_F(FlowVisionRun, APeerFallingSilentStopsTheRunAtTheAnswerLimitOfTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(ReadCoupledPendulum());
    calcSettings().FlowVisionCosim_answerLimit = 0.4;
    std::vector<double> frameTimes;
    services.onFrame = [&] { frameTimes.push_back(currentModelTime); };

    int answered = 0;
    std::string ended;
    std::thread peerThread([&] {
        LoopbackPeer peer;
        if (!Greet(peer, *c))
            return;
        for (; answered < 3; ++answered) {
            if (peer.ReadLine().empty())
                return;
            peer.Read(136);
            peer.ReadLine();
            if (answered < 2)
                peer.Send("MBC_CONTINUE 0.01 0 0\n");
        }
        // Silent from the third step on, until the program ends the connection; should the limit not act, the
        // peer gives up after ten seconds, so that the run fails with an end of file rather than hanging.
        pollfd wait{peer.Fd(), POLLIN, 0};
        if (poll(&wait, 1, 10000) == 1)
            ended = peer.ReadToEnd();
    });
    ASSERT_TRUE(store->FixModel()) << Last();
    const bool connected = SolveInitialConditions(*store->runDriver);
    frameTimes.clear();
    SetRunningCommand(run);
    const bool ok = connected && run->Execute();
    store->ReleaseModel();
    peerThread.join();

    EXPECT_TRUE(connected);
    EXPECT_FALSE(ok);
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(ended, "MBC_ERROR 0 0\n");
    bool named = false;
    for (const std::string& line : Logged())
        named = named || (line.rfind("E: Ошибка обмена при косимуляции с FlowVision: read_until: ", 0) == 0 &&
                          line.find("timed out") != std::string::npos);
    EXPECT_TRUE(named) << Last();
    // Exchanges at 0 and 0.01 were answered; the one after the step to 0.02 was not.
    ASSERT_GE(frameTimes.size(), 2u);
    EXPECT_NEAR(frameTimes[0], 0.0, 1e-9);
    EXPECT_NEAR(frameTimes[1], 0.01, 1e-9);
    EXPECT_LE(frameTimes.back(), 0.02 + 1e-9);
}

// A mass on a slider whose only force comes from the peer: the peer reads the region's position x at each
// exchange and answers the spring force -k x, which the model holds until the next exchange. Between two
// exchanges the mass then moves under a constant force, so the exchanged positions follow the discrete formula
//   x(n+1) = x(n) + h v(n) - (k/m) h^2 x(n) / 2,   v(n+1) = v(n) - (k/m) h x(n),
// which the integrator (exact for a constant force) must meet to rounding; and they approach the closed form
// of the spring alone, x0 cos(w t) with w^2 = k/m, with an error that halves with the exchange interval.
struct PeerRecord {
    // The step length and the model time of each exchange's closing line.
    std::vector<double> steps;
    std::vector<double> times;
    // The positions of region 0, and those of every region in region order.
    std::vector<double> positions;
    std::vector<std::vector<double>> regionPositions;
    std::vector<std::vector<double>> regionAngles;
    std::string regionName;
    std::vector<std::string> regionNames;
    bool terminated = false;
};

constexpr double kStiffness = 100.0;  // N/m; the masses are 1 kg: w = 10 rad/s

// The loads (force, then moment) a peer answers for a region's position and orientation (row by row).
using LoadLaw = std::function<std::array<double, 6>(const double* position, const double* orientation)>;

std::array<double, 6> SpringLaw(const double* position, const double*)
{
    return {-kStiffness * position[0], 0, 0, 0, 0, 0};
}

// Serves one object as a peer answering by the law (the spring's by default), for each of its regions, until
// the program ends the connection. It keeps, per region, the angle of each orientation it got (from the trace of
// the matrix, whatever the matrix's convention).
void ServeSpring(dmsFlowVision* c, PeerRecord& out, const LoadLaw& law = SpringLaw)
{
    LoopbackPeer peer;
    if (!cosimtest::ConnectWhenListening(peer, c->driver))
        return;
    for (std::string line = peer.ReadLine(); line != "MBC_INITDONE 0\n"; line = peer.ReadLine()) {
        if (line != "MBC_REGIONNAME " + std::to_string(out.regionNames.size()) + " " + line.substr(line.rfind(' ') + 1))
            return;
        out.regionNames.push_back(peer.Read(std::stoul(line.substr(line.rfind(' ') + 1))));
    }
    const std::size_t n = out.regionNames.size();
    out.regionName = n > 0 ? out.regionNames[0] : std::string();
    out.regionPositions.resize(n);
    out.regionAngles.resize(n);
    for (;;) {
        std::string answer;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string line = peer.ReadLine();
            if (line == "MBC_TERMINATE 0\n")
                out.terminated = true;
            if (line != "MBC_VALUES 7 " + std::to_string(i) + " 136\n")
                return;
            const std::string array = peer.Read(136);
            double position[3], orientation[9];
            std::memcpy(position, array.data() + 32, sizeof position);
            std::memcpy(orientation, array.data() + 64, sizeof orientation);
            out.regionPositions[i].push_back(position[0]);
            const double cosine = (orientation[0] + orientation[4] + orientation[8] - 1) / 2;
            out.regionAngles[i].push_back(std::acos(std::clamp(cosine, -1.0, 1.0)));
            if (i == 0)
                out.positions.push_back(position[0]);
            const std::array<double, 6> loads = law(position, orientation);
            answer +=
                cosimtest::ValuesLine(i) + cosimtest::Loads(loads[0], loads[1], loads[2], loads[3], loads[4], loads[5]);
        }
        const std::string closing = peer.ReadLine();
        if (closing.rfind("MBC_CONTINUE ", 0) != 0)
            return;
        const std::string fields = closing.substr(std::string("MBC_CONTINUE ").size());
        std::istringstream numbers(fields);
        double stepSent = 0, time = 0;
        numbers >> stepSent >> time;
        out.steps.push_back(stepSent);
        out.times.push_back(time);
        peer.Send(answer + "MBC_CONTINUE " + fields);
    }
}

std::string Number(double v)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// One slider per start position, each pushed by its own co-simulation object Ci; one run command.
// Shared: one object C1 couples all sliders, through a list force on sliders 2 .. N followed by a force on
// slider 1, so its regions are sliders 2 .. N, then 1.
std::string SpringModel(const std::vector<double>& starts, double exchange, double duration, double step,
                        bool shared = false)
{
    std::string text = "body base = body();\n"
                       "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                       "body base < (anchor, ex);\n"
                       "node E = nodeXY(anchor, ex, ey);\n"
                       "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                       "scalar dt = " +
                       Number(exchange) + " [s];\n";
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        text += "body slider" + n + " = body();\n" + "point centre" + n + " = point(" + Number(starts[i]) + " [m], " +
                Number(static_cast<double>(i)) + " [m], 0 [m]);\n" + "node cm" + n + " = node(centre" + n +
                ", 0 [rad], 0 [rad], 0 [rad]);\n" + "MIP m" + n + " = massNode(cm" + n + ", 1 [kg], inertia);\n" +
                "body slider" + n + " < (centre" + n + ", cm" + n + ", m" + n + ");\n" + "joint slide" + n +
                " = translational(base, slider" + n + ", centre" + n + ", ex);\n" + "node M" + n + " = nodeXY(centre" +
                n + ", ex, ey);\n";
        if (!shared)
            text += "force F" + n + " = forceOutRigid(slider" + n + ", M" + n + ");\n" + "cosimulation C" + n +
                    " = flowVision(\"\", E, list(F" + n + "), dt);\n";
    }
    if (shared) {
        std::string bodies, nodes;
        for (std::size_t i = 2; i <= starts.size(); ++i) {
            bodies += (i > 2 ? ", slider" : "slider") + std::to_string(i);
            nodes += (i > 2 ? ", M" : "M") + std::to_string(i);
        }
        text += "force FS = forcesOutRigid(list(" + bodies + "), list(" + nodes + "));\n" +
                "force F1 = forceOutRigid(slider1, M1);\n" +
                "cosimulation C1 = flowVision(\"\", E, list(FS, F1), dt);\n";
    }
    return text + "set ground = base;\ncommand run = constRK4(" + Number(duration) + " [s], " + Number(step) +
           " [s], outBeforeEvent = no:, outAfterEvent = no:);\n";
}

// The positions a peer received against the held-force formula (to rounding) and the closed form; the
// largest distance from the closed form.
double CheckSpring(const PeerRecord& r, double start, double h, std::size_t exchanges, std::size_t region = 0)
{
    EXPECT_TRUE(r.terminated);
    if (region >= r.regionPositions.size()) {
        ADD_FAILURE() << "no region " << region;
        return 0;
    }
    const std::vector<double>& positions = r.regionPositions[region];
    EXPECT_EQ(positions.size(), exchanges);
    EXPECT_EQ(r.times.size(), positions.size());
    double x = start, v = 0, worst = 0;
    for (std::size_t n = 0; n < positions.size() && n < r.times.size(); ++n) {
        EXPECT_NEAR(r.times[n], static_cast<double>(n) * h, 1e-9);
        EXPECT_EQ(r.steps[n], h);
        EXPECT_NEAR(positions[n], x, 1e-9) << "exchange " << n << " at h = " << h;
        worst = std::max(worst, std::abs(positions[n] - start * std::cos(10.0 * static_cast<double>(n) * h)));
        const double f = -kStiffness * x;
        x += h * v + 0.5 * f * h * h;
        v += f * h;
    }
    return worst;
}

class FlowVisionSpring : public FlowVisionRun {
protected:
    // Reads the model into a store of its own.
    void ReadModel(const std::string& text)
    {
        if (used_) {
            SetRunningCommand(nullptr);
            store.reset();
            CommandTest::SetUp();
        }
        used_ = true;
        ASSERT_EQ(Read(text), 0) << Last();
    }
    // Fixes the model, lets a peer serve every object, runs and releases; false when anything failed.
    bool Couple(std::vector<PeerRecord>& records)
    {
        std::vector<dmsFlowVision*> objects;
        for (std::size_t i = 0; i < records.size(); ++i)
            objects.push_back(dynamic_cast<dmsFlowVision*>(store->FindByName("C" + std::to_string(i + 1))));
        auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
        if (!run || std::count(objects.begin(), objects.end(), nullptr) > 0) {
            ADD_FAILURE() << "no objects or no command";
            return false;
        }
        std::vector<std::thread> peers;
        for (std::size_t i = 0; i < records.size(); ++i)
            peers.emplace_back([&, i] { ServeSpring(objects[i], records[i]); });
        const bool fixed = store->FixModel();
        const bool connected = fixed && SolveInitialConditions(*store->runDriver);
        SetRunningCommand(run);
        const bool ok = connected && run->Execute();
        const std::string said = Last();
        store->ReleaseModel();
        for (std::thread& peer : peers)
            peer.join();
        EXPECT_TRUE(ok) << said;
        return ok;
    }

    bool used_ = false;
};

TEST_F(FlowVisionSpring, ExchangedPositionsFollowTheHeldForceFormulaAndTheSpringClosedForm)
{
    double previousError = 0;
    for (const double h : {0.01, 0.005}) {
        ReadModel(SpringModel({0.1}, h, 0.5, h / 4));
        std::vector<PeerRecord> records(1);
        ASSERT_TRUE(Couple(records));
        EXPECT_EQ(records[0].regionName, "slider1");
        // One exchange at 0, h, 2h, ... up to the end.
        const double worst = CheckSpring(records[0], 0.1, h, static_cast<std::size_t>(std::lround(0.5 / h)) + 1);
        EXPECT_LT(worst, 0.025);
        // The exchange error is of the first order in the interval.
        if (previousError > 0) {
            EXPECT_NEAR(previousError / worst, 2.0, 0.3);
        }
        previousError = worst;
    }
}

// A second run of the same model, on the same port right after the first, connects again and repeats the first
// exchange for exchange.
TEST_F(FlowVisionSpring, ARunRepeatedAfterTheModelWasReleasedCouplesAgain)
{
    // A port of the system's choice, then taken as the setting.
    const std::uint16_t port = cosimtest::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    calcSettings().FlowVisionCosim_port = port;
    ReadModel(SpringModel({0.1}, 0.01, 0.2, 0.0025));
    std::vector<PeerRecord> first(1), second(1);
    ASSERT_TRUE(Couple(first));
    ASSERT_TRUE(Couple(second));
    CheckSpring(first[0], 0.1, 0.01, 21);
    CheckSpring(second[0], 0.1, 0.01, 21);
}

// Two objects in one model, each with a peer of its own, couple their own sliders.
TEST_F(FlowVisionSpring, TwoObjectsInOneModelEachCoupleTheirOwnSlider)
{
    ReadModel(SpringModel({0.1, -0.05}, 0.01, 0.2, 0.0025));
    std::vector<PeerRecord> records(2);
    ASSERT_TRUE(Couple(records));
    EXPECT_EQ(records[0].regionName, "slider1");
    EXPECT_EQ(records[1].regionName, "slider2");
    CheckSpring(records[0], 0.1, 0.01, 21);
    CheckSpring(records[1], -0.05, 0.01, 21);
}

// Saved and read again, the object keeps its command, frame, elements and step and writes none of its own
// programmes; the reopened model couples as the first did.
TEST_F(FlowVisionSpring, SavedAndReopenedTheObjectCouplesAsBefore)
{
    ReadModel(SpringModel({0.1}, 0.01, 0.2, 0.0025));
    auto* c = dynamic_cast<dmsFlowVision*>(store->FindByName("C1"));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Verify()) << Last();
    std::string first;
    ASSERT_TRUE(modeltext::WriteModelText(first, *root, false));
    EXPECT_NE(first.find("flowVision(\"\", E, list(F1), dt)"), std::string::npos) << first;
    ReadModel(first);
    std::string second;
    ASSERT_TRUE(modeltext::WriteModelText(second, *root, false));
    EXPECT_EQ(second, first);
    std::vector<PeerRecord> records(1);
    ASSERT_TRUE(Couple(records));
    CheckSpring(records[0], 0.1, 0.01, 21);
}

// One object over a list force on two sliders and a force on a third: three regions in the order of the
// elements and of the list's bodies, and each answer's loads reach the body of its region.
TEST_F(FlowVisionSpring, ListAndSingleForcesOfOneObjectEachTakeTheLoadsOfTheirRegions)
{
    ReadModel(SpringModel({0.1, -0.05, 0.02}, 0.01, 0.2, 0.0025, true));
    std::vector<PeerRecord> records(1);
    ASSERT_TRUE(Couple(records));
    EXPECT_EQ(records[0].regionNames, (std::vector<std::string>{"slider2", "slider3", "slider1"}));
    CheckSpring(records[0], -0.05, 0.01, 21, 0);
    CheckSpring(records[0], 0.02, 0.01, 21, 1);
    CheckSpring(records[0], 0.1, 0.01, 21, 2);
}

// The exchanges come at the multiples of the exchange interval whatever the integration step: one that does not
// divide the interval, and one larger than it.
TEST_F(FlowVisionSpring, ExchangeTimesDoNotDependOnTheIntegrationStep)
{
    for (const double step : {0.0035, 0.02}) {
        SCOPED_TRACE(step);
        ReadModel(SpringModel({0.1}, 0.01, 0.2, step));
        std::vector<PeerRecord> records(1);
        ASSERT_TRUE(Couple(records));
        CheckSpring(records[0], 0.1, 0.01, 21);
    }
}

// Lengths and the step given in other units: the solver gets SI, the step in seconds and positions in metres.
TEST_F(FlowVisionSpring, PositionsAndTheStepGoOutInSI)
{
    std::string text = SpringModel({0.1}, 0.01, 0.2, 0.0025);
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("point(0.1 [m], 0 [m], 0 [m])", "point(100 [mm], 0 [mm], 0 [mm])");
    replace("scalar dt = 0.01 [s];", "scalar dt = 10 [ms];");
    ReadModel(text);
    std::vector<PeerRecord> records(1);
    ASSERT_TRUE(Couple(records));
    CheckSpring(records[0], 0.1, 0.01, 21);
}

// An exchange frame turned half a turn about z, its origin at x = 0.3 m: the solver gets the slider's position in
// that frame, x_E = −(x − 0.3), and its force along the frame's x reaches the slider turned back, −F along the
// global x. The spring law −k·x_E then holds the slider about x = 0.3 m, and in the frame's coordinates the
// exchanged positions follow the held-force formula from x_E(0) = 0.2 m.
TEST_F(FlowVisionSpring, PositionsAndLoadsAreTakenInTheExchangeFrame)
{
    std::string text = SpringModel({0.1}, 0.01, 0.2, 0.0025);
    const std::string plain = "node E = nodeXY(anchor, ex, ey);\n";
    const std::size_t at = text.find(plain);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, plain.size(),
                 "point origin = point(0.3 [m], 0 [m], 0 [m]);\nvector back = vector(-1, 0, 0);\n"
                 "vector side = vector(0, -1, 0);\nnode E = nodeXY(origin, back, side);\n");
    ReadModel(text);
    std::vector<PeerRecord> records(1);
    ASSERT_TRUE(Couple(records));
    CheckSpring(records[0], 0.2, 0.01, 21);
}

// An object switched off by its work key still waits for its solver and ends the connection, but exchanges
// nothing during the run.
TEST_F(FlowVisionSpring, AnObjectSwitchedOffConnectsButExchangesNothing)
{
    std::string text = SpringModel({0.1}, 0.01, 0.2, 0.0025);
    const std::size_t at = text.find("list(F1), dt);");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("list(F1), dt);").size(), "list(F1), dt, work = off:);");
    ReadModel(text);
    std::vector<PeerRecord> records(1);
    ASSERT_TRUE(Couple(records));
    EXPECT_EQ(records[0].regionNames, std::vector<std::string>{"slider1"});
    EXPECT_TRUE(records[0].terminated);
    EXPECT_TRUE(records[0].times.empty());
}

// A link on a hinge without gravity, turned by a constant moment about the hinge axis that the peer answers:
// the angle grows as M t^2 / (2 J), J the inertia about the hinge (1e-3 kg m2 + 1 kg at 1 m), exactly for the
// integrator; the peer reads the angle from the orientations it gets.
TEST_F(FlowVisionRun, AMomentFromThePeerTurnsALinkByTheClosedForm)
{
    const std::string text =
        testmodels::Pendulum()
            .Field("")
            .Extra("vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                   "node E = nodeXY(pivot, ex, ey);\nnode M = nodeXY(centre, ex, ey);\n"
                   "force F1 = forceOutRigid(arm, M);\nscalar dt = 0.01 [s];\n"
                   "cosimulation C1 = flowVision(\"\", E, list(F1), dt);\n")
            .Tail("command run = constRK4(0.2 [s], 0.0025 [s], outBeforeEvent = no:, outAfterEvent = no:);\n")
            .Text();
    ASSERT_EQ(Read(text), 0) << Last();
    auto* c = dynamic_cast<dmsFlowVision*>(store->FindByName("C1"));
    auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
    ASSERT_TRUE(c && run);
    constexpr double kMoment = 0.5;  // N m about y
    PeerRecord record;
    std::thread peer([&] {
        ServeSpring(c, record,
                    [](const double*, const double*) { return std::array<double, 6>{0, 0, 0, 0, kMoment, 0}; });
    });
    ASSERT_TRUE(store->FixModel()) << Last();
    const bool connected = SolveInitialConditions(*store->runDriver);
    SetRunningCommand(run);
    const bool ok = connected && run->Execute();
    const std::string said = Last();
    store->ReleaseModel();
    peer.join();
    EXPECT_TRUE(ok) << said;
    EXPECT_EQ(record.regionNames, std::vector<std::string>{"arm"});
    ASSERT_EQ(record.regionAngles.size(), 1u);
    ASSERT_EQ(record.regionAngles[0].size(), 21u);
    const double inertia = 1e-3 + 1.0;
    for (std::size_t n = 0; n < 21; ++n) {
        const double t = 0.01 * static_cast<double>(n);
        EXPECT_NEAR(record.regionAngles[0][n], kMoment * t * t / (2 * inertia), 1e-9) << t;
    }
}

}  // namespace
