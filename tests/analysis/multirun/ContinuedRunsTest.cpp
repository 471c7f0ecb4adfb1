// The same answer however a run is made. A ball A of 1 kg falls freely from 2 m; a body B of 3 kg at (1, 0, 2 m) hangs
// on the spherical joint "hold" at its centre until the event "e" deletes the joint when A passes 1.5 m, at
// t_e = sqrt(2 · 0.5 m / g); from then on B falls freely too. With g = 9.80665 m/s² at 1 s: z_A = 2 − g / 2,
// z_B = 2 − g (1 − t_e)² / 2, v_B = −g (1 − t_e), and the integral of v_B is −g (1 − t_e)² / 2 (the classical
// Runge-Kutta method integrates a quadratic motion exactly). The sensors that keep a history of v_B (its integral,
// its difference quotient, its mean over 0.1 s, its value at the step before and 0.1 s ago) show what a run leaves
// behind for the next.
// A run stopped by the user halfway and taken on for the other half, a second run from the start after the model
// was fixed again, a sweep run twice and each of its points: all end at the state of the one uninterrupted run, bit
// for bit. A dynamic run after a static equilibrium or a condition change goes on from the model's time. A frame put
// back and run on from (the time machine's, or the first frame) gives the closed forms of the uninterrupted run.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComParametricSweep.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "solver/core/RunDriver.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/analysis/commands/ConditionCommandsFixture.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double kG = 9.80665;

const std::string kDrop = "scalar hB = 2 [m];\n"
                          "body base = body();\n"
                          "body A = body();\n"
                          "body B = body();\n"
                          "point O = point(0 [m], 0 [m], 0 [m]);\n"
                          "vector ez = vector(0, 0, 1);\n"
                          "vector ex = vector(1, 0, 0);\n"
                          "body base < (O, ez, ex);\n"
                          "point PA = point(0 [m], 0 [m], 2 [m]);\n"
                          "node cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "tensor iA = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                          "MIP mA = massNode(cA, 1 [kg], iA);\n"
                          "body A < (PA, cA, mA);\n"
                          "point PB = point(1 [m], 0 [m], hB);\n"
                          "node cB = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
                          "MIP mB = massNode(cB, 3 [kg], iA);\n"
                          "body B < (PB, cB, mB);\n"
                          "joint hold = spherical(base, B, PB);\n"
                          "sensor zA = displacement(O, PA, ez);\n"
                          "sensor zB = displacement(O, PB, ez);\n"
                          "sensor vz = transVelocity(base, ez, B, PB);\n"
                          "sensor iz = integral(vz);\n"
                          "sensor nd = numDerivative(vz);\n"
                          "sensor mean = sensorMean(vz, 0.1 [s]);\n"
                          "sensor prev = prevValue(vz);\n"
                          "sensor late = sensorDelay(vz, 0.1 [s]);\n"
                          "vector down = vector(0, 0, -1);\n"
                          "gravity earth = parallel(down);\n"
                          "reform letB = jointsDelete(list(hold));\n"
                          "event e = reformsBySensor(list(letB), zA, 1.5 [m]);\n"
                          "set ground = base;\n"
                          "command run = constRK4(1 [s], 0.001 [s]);\n"
                          "command half = constRK4(0.5 [s], 0.001 [s]);\n"
                          "command rest = constRK4(0.75 [s], 0.001 [s]);\n"
                          "command Sw = parametricSweep(list(hB), list(2 [m]), list(1 [m]), list(3), "
                          "list(zA, zB, vz, iz, nd, mean, prev, late), run);\n";

const std::vector<std::string> kSensors = {"zA", "zB", "vz", "iz", "nd", "mean", "prev", "late"};

// The user's stop, asked for at the first output point at or after a time.
struct StopAt : CountingServices {
    double at = INFINITY;
    bool StopRequested(bool clear) override
    {
        if (!(currentModelTime >= at - 1e-9))
            return false;
        if (clear)
            at = INFINITY;
        return true;
    }
};

class ContinuedRuns : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        SetRunServices(&services);
        currentModelTime = 0;
    }
    void TearDown() override
    {
        if (store && store->runDriver)
            store->ReleaseModel();
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        CommandTest::TearDown();
    }
    // The model read into a fresh store and fixed.
    void Open(const std::string& text)
    {
        TearDown();
        SetUp();
        ASSERT_EQ(Read(text), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
    }
    dmsCommand* Command(const char* name) const { return dynamic_cast<dmsCommand*>(store->FindByName(name)); }
    void Execute(const char* name)
    {
        dmsCommand* command = Command(name);
        ASSERT_NE(command, nullptr) << name;
        SetRunningCommand(command);
        ASSERT_TRUE(command->Execute()) << name << ": " << Last();
    }
    // The values of the sensors and the model time.
    std::vector<double> State(const std::vector<std::string>& names = kSensors) const
    {
        std::vector<double> out;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsBaseVariable*>(store->FindByName(name));
            double value = NAN;
            if (!sensor || !sensor->Value(value))
                value = NAN;
            out.push_back(value);
        }
        out.push_back(currentModelTime);
        return out;
    }
    // The uninterrupted run of "run" in a store of its own.
    std::vector<double> Uninterrupted()
    {
        Open(kDrop);
        Execute("run");
        return State();
    }

    // A results frame as the results history keeps it: time, levels available, and one section per kind of object
    // holding the records of its objects in list order.
    struct Frame {
        double time = 0;
        std::uint32_t available = 0;
        std::vector<std::vector<std::uint8_t>> sections;
    };
    std::vector<std::vector<dmsPassport*>*> Lists() const
    {
        dmsModelLists& l = store->modelLists;
        return {&l.bodies,  &l.flexBodies, &l.joints,      &l.forces, &l.events,
                &l.motions, &l.mics,       &l.mipControls, &l.sensors};
    }
    // The frames of every output point of the runs from now on.
    void RecordFrames()
    {
        services.onFrame = [this] {
            Frame f;
            f.time = currentModelTime;
            if (const CalcStamps* stamps = CurrentCalcStamps())
                f.available = stamps->available;
            for (const std::vector<dmsPassport*>* list : Lists()) {
                f.sections.emplace_back();
                for (const dmsPassport* object : *list)
                    object->SaveState(f.sections.back());
            }
            frames.push_back(std::move(f));
        };
    }
    // The first frame at time t (the time machine's first frame is the first of the run's start).
    const Frame* FrameAt(double t) const
    {
        for (const Frame& f : frames)
            if (std::fabs(f.time - t) < 1e-9)
                return &f;
        return nullptr;
    }
    // Puts a frame back as the time machine shows it (time and stamps, then every section, each read to its end)
    // and hands its time to the run driver for the next run.
    void Show(const Frame& f)
    {
        currentModelTime = f.time;
        // As the results history does it: every counter moves on (the values cached before are stale) and the
        // levels available are the frame's.
        if (CalcStamps* stamps = CurrentCalcStamps()) {
            for (std::uint64_t& counter : stamps->counters)
                ++counter;
            stamps->available = f.available;
        }
        const auto lists = Lists();
        ASSERT_EQ(lists.size(), f.sections.size());
        for (std::size_t k = 0; k < lists.size(); ++k) {
            std::size_t offset = 0;
            for (dmsPassport* object : *lists[k])
                object->RestoreState(f.sections[k], offset);
            ASSERT_EQ(offset, f.sections[k].size()) << "section " << k;
        }
        ASSERT_NE(store->runDriver, nullptr);
        store->runDriver->ContinueFromFrame(currentModelTime);
    }

    StopAt services;
    std::vector<Frame> frames;
};

void ExpectSameBits(const std::vector<double>& expected, const std::vector<double>& got, const std::string& what)
{
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&expected[i], &got[i], sizeof(double)), 0)
            << what << ": " << (i < kSensors.size() ? kSensors[i] : "time") << " " << expected[i] << " / " << got[i];
}

TEST_F(ContinuedRuns, TheUninterruptedRunFollowsTheClosedForms)
{
    const std::vector<double> end = Uninterrupted();
    const double te = std::sqrt(1.0 / kG);
    EXPECT_NEAR(end[0], 2 - kG / 2, 1e-12);
    EXPECT_NEAR(end[1], 2 - kG * (1 - te) * (1 - te) / 2, 1e-4);
    EXPECT_NEAR(end[2], -kG * (1 - te), 1e-4);
    EXPECT_NEAR(end[3], -kG * (1 - te) * (1 - te) / 2, 1e-4);
    EXPECT_NEAR(end[4], -kG, 1e-9);
    // The mean of a linear velocity over the last 0.1 s is its value 0.05 s ago; 0.1 s ago it was g · 0.1 higher.
    EXPECT_NEAR(end[5], -kG * (0.95 - te), 1e-4);
    EXPECT_NEAR(end[6], -kG * (0.999 - te), 1e-4);
    EXPECT_NEAR(end[7], -kG * (0.9 - te), 1e-4);
    EXPECT_NEAR(end[8], 1, 1e-12);
}

// Stopped by the user at the output point of 0.5 s (after the event) or 0.25 s (before it), the run is taken on by a
// run of what is left: its sensors, the histories included, end as the uninterrupted run's. After 500 steps of 1 ms
// the run stands a unit in the last place past 0.5 s, which the sum with the next run's 0.5 s rounds away: both end at
// 1 s and at the same state, to the bit. After 250 steps the run of 0.75 s ends a unit past 1 s: its last step is
// that much longer, and its state differs in the last places.
TEST_F(ContinuedRuns, ARunStoppedByTheUserAndTakenOnEndsAsTheUninterruptedRun)
{
    const std::vector<double> expected = Uninterrupted();
    Open(kDrop);
    services.at = 0.5;
    Execute("run");
    ASSERT_NEAR(currentModelTime, 0.5, 1e-15);
    Execute("half");
    ExpectSameBits(expected, State(), "stopped at 0.5 s and taken on");

    Open(kDrop);
    services.at = 0.25;
    Execute("run");
    ASSERT_NEAR(currentModelTime, 0.25, 1e-15);
    Execute("rest");
    const std::vector<double> end = State();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(end[i], expected[i], 1e-12 * (1 + std::fabs(expected[i])))
            << "stopped at 0.25 s and taken on: " << (i < kSensors.size() ? kSensors[i] : "time");
}

// The model fixed again starts afresh: the event fires again, the deleted joint holds again until then, and the
// histories start anew.
TEST_F(ContinuedRuns, ARunFromTheStartAfterTheModelWasFixedAgainRepeatsTheFirst)
{
    const std::vector<double> expected = Uninterrupted();
    store->ReleaseModel();
    currentModelTime = 0;
    ASSERT_TRUE(store->FixModel()) << Last();
    Execute("run");
    ExpectSameBits(expected, State(), "run again");
}

// Every point of a sweep starts from the model's own initial state: run twice, the sweep gives the same outputs,
// and its point hB = 2 m those of the run by itself.
TEST_F(ContinuedRuns, ASweepRunTwiceGivesTheSameOutputsAsItsPointsRunAlone)
{
    std::vector<double> expected = Uninterrupted();
    expected.pop_back();
    Open(kDrop);
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Command("Sw"));
    ASSERT_NE(sweep, nullptr);
    Execute("Sw");
    const std::vector<std::vector<double>> first = sweep->finalOutputs;
    Execute("Sw");
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(sweep->finalOutputs.size(), 3u);
    for (std::size_t k = 0; k < first.size(); ++k)
        ExpectSameBits(first[k], sweep->finalOutputs[k], "point " + std::to_string(k));
    ExpectSameBits(expected, first[0], "point hB = 2 m");
    // B higher by 0.5 m and 1 m: the same fall, shifted.
    EXPECT_NEAR(first[1][1] - first[0][1], 0.5, 1e-9);
    EXPECT_NEAR(first[2][1] - first[0][1], 1.0, 1e-9);
}

// A static equilibrium and a condition change solve the model in place at its time and make the next dynamic run
// build a new integrator: that run goes on from the model's time (0.5 s to 1 s), not from 0 s again.
TEST_F(ContinuedRuns, ARunAfterAnEquilibriumOrAConditionChangeGoesOnFromTheModelsTime)
{
    const std::string pendulum = testmodels::Pendulum()
                                     .Swung(0.5)
                                     .Extra("sensor t = time;\n")
                                     .Tail("command half = constRK4(0.5 [s], 0.01 [s]);\n")
                                     .Text();
    for (const char* between : {"comStaticEquilibrium", "comConditionChange"}) {
        SCOPED_TRACE(between);
        Open(pendulum);
        Execute("half");
        ASSERT_NEAR(currentModelTime, 0.5, 1e-12);
        Execute(between);
        EXPECT_NEAR(currentModelTime, 0.5, 1e-12);
        std::vector<double> frameTimes;
        services.onFrame = [&frameTimes] { frameTimes.push_back(currentModelTime); };
        Execute("half");
        services.onFrame = nullptr;
        EXPECT_NEAR(currentModelTime, 1.0, 1e-12);
        EXPECT_NEAR(State({"t"})[0], 1.0, 1e-12);
        ASSERT_FALSE(frameTimes.empty());
        EXPECT_NEAR(frameTimes.front(), 0.5, 1e-12);
        EXPECT_NEAR(frameTimes.back(), 1.0, 1e-12);
    }
}

// The time machine's replay of a frame puts the model at the frame's time (0.25 s here) without a word to the run
// driver: the next run goes on from there, also when an equilibrium in between has taken the integrator away.
TEST_F(ContinuedRuns, ARunAfterAnEquilibriumAndAFrameShownGoesOnFromTheFramesTime)
{
    Open(testmodels::Pendulum().Swung(0.5).Tail("command half = constRK4(0.5 [s], 0.01 [s]);\n").Text());
    Execute("half");
    Execute("comStaticEquilibrium");
    currentModelTime = 0.25;
    Execute("half");
    EXPECT_NEAR(currentModelTime, 0.75, 1e-12);
}

// The run of 1 s recorded, a frame put back and run on to 1 s. The integral goes on from the value the frame shows, not
// from the run's end: from 0.5 s it ended at -4.3835 and from 0 s at -4.5435, twice the closed form -2.2718. The
// mean over 0.1 s went on from the last run's samples (-27.30 and -28.90 against -6.1848); it starts again from the
// frame's mean, which the continued run's first frame shows, and has the samples of the new run from 0.1 s after it.
TEST_F(ContinuedRuns, ARunFromAFrameShownGoesOnWithTheFramesIntegralAndMean)
{
    const double te = std::sqrt(1.0 / kG);
    const struct {
        double frame;
        const char* command;
    } cases[] = {{0.5, "half"}, {0.0, "run"}, {0.25, "rest"}};
    // The variable w whose rate is v_B: its integral, kept by the integral its rate sensor makes for it.
    std::string text = kDrop;
    text.insert(text.find("vector down"), "sensor w = var(0 [m]);\nsensor dw = diff(w, vz);\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Open(text);
        RecordFrames();
        Execute("run");
        const Frame* f = FrameAt(c.frame);
        ASSERT_NE(f, nullptr);
        ASSERT_NO_FATAL_FAILURE(Show(*f));
        // Computed anew at the frame put back (as a sensor reading them computes them), the mean, the delay and
        // the quotient show the frame's values.
        auto v = [te](double t) { return t > te ? -kG * (t - te) : 0.0; };
        const double expectedAtFrame[3] = {v(c.frame - 0.05), v(c.frame - 0.1), c.frame > te ? -kG : 0.0};
        for (int k = 0; k < 3; ++k) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(std::array{"mean", "late", "nd"}[k]));
            ASSERT_NE(sensor, nullptr);
            double value = NAN;
            if (c.frame == 0 && k == 2)
                continue;
            ASSERT_TRUE(sensor->CurrentValue(value)) << k;
            EXPECT_NEAR(value, expectedAtFrame[k], 1e-4) << k;
        }
        // The continued run's first frame (at the frame's time) and its frame 0.05 s later.
        std::vector<double> first, later;
        services.onFrame = [this, &first, &later, &c] {
            if (first.empty())
                first = State();
            if (std::fabs(currentModelTime - c.frame - 0.05) < 1e-9)
                later = State();
        };
        Execute(c.command);
        const std::vector<double> end = State();
        EXPECT_NEAR(end[8], 1, 1e-9);
        EXPECT_NEAR(end[1], 2 - kG * (1 - te) * (1 - te) / 2, 1e-4);
        EXPECT_NEAR(end[3], -kG * (1 - te) * (1 - te) / 2, 1e-4);
        EXPECT_NEAR(State({"w"})[0], -kG * (1 - te) * (1 - te) / 2, 1e-4);
        EXPECT_NEAR(end[5], -kG * (0.95 - te), 1e-4);
        EXPECT_NEAR(end[4], -kG, 1e-9);
        EXPECT_NEAR(end[6], -kG * (0.999 - te), 1e-4);
        EXPECT_NEAR(end[7], -kG * (0.9 - te), 1e-4);
        // B hangs until t_e: the mean over the 0.1 s before 0.5 s is v_B 0.05 s earlier; at 0 s and 0.25 s it is 0.
        // The frame's delayed value and difference quotient stand at its time, and 0.05 s later the delay reads
        // v_B 0.1 s before (the history of the last run gave -5.6846, its value at 0.9 s) and the quotient -g
        // after t_e, 0 before (the history of the last run gave -8.8989 at 0.25 s). At 0 s the quotient has no
        // value yet.
        ASSERT_EQ(first.size(), kSensors.size() + 1);
        EXPECT_NEAR(first[8], c.frame, 1e-9);
        EXPECT_NEAR(first[5], v(c.frame - 0.05), 1e-4);
        EXPECT_NEAR(first[7], v(c.frame - 0.1), 1e-4);
        if (c.frame == 0)
            EXPECT_TRUE(std::isnan(first[4])) << first[4];
        else
            EXPECT_NEAR(first[4], c.frame > te ? -kG : 0.0, 1e-9);
        ASSERT_EQ(later.size(), kSensors.size() + 1);
        EXPECT_NEAR(later[7], v(c.frame + 0.05 - 0.1), 1e-4);
        EXPECT_NEAR(later[4], c.frame + 0.05 > te ? -kG : 0.0, 1e-9);
    }
}

// B welded to the base by the rigid list "hold" instead of the spherical joint; the event deletes the weld at t_e.
// A frame before t_e put back holds B again until the event deletes the weld once more: with nothing of the weld in
// the frame it stayed deleted and B fell from the frame's time (z_B(1) = -0.7581 from 0.25 s against -0.2718). A
// body C on a spherical joint after the weld shows that the record of the joint behind the weld still reads.
const std::string kWeldedDrop = [] {
    std::string text = kDrop;
    const std::string hold = "joint hold = spherical(base, B, PB);\n";
    const std::size_t at = text.find(hold);
    text.replace(at, hold.size(),
                 "joint hold = rigid(list(base, B));\n"
                 "point PC = point(-1 [m], 0 [m], 2 [m]);\n"
                 "node cC = node(PC, 0 [rad], 0 [rad], 0 [rad]);\n"
                 "MIP mC = massNode(cC, 2 [kg], iA);\n"
                 "body C = body();\n"
                 "body C < (PC, cC, mC);\n"
                 "joint pin = spherical(base, C, PC);\n"
                 "sensor zC = displacement(O, PC, ez);\n");
    return text;
}();

TEST_F(ContinuedRuns, AWeldDeletedByAReformHoldsAgainAfterAFrameBeforeIt)
{
    const double te = std::sqrt(1.0 / kG);
    const double zB = 2 - kG * (1 - te) * (1 - te) / 2;
    for (const auto& [frame, command] : {std::pair{0.25, "rest"}, std::pair{0.0, "run"}}) {
        SCOPED_TRACE(frame);
        Open(kWeldedDrop);
        RecordFrames();
        Execute("run");
        ASSERT_NEAR(State({"zB"})[0], zB, 1e-4);
        const Frame* f = FrameAt(frame);
        ASSERT_NE(f, nullptr);
        ASSERT_NO_FATAL_FAILURE(Show(*f));
        EXPECT_TRUE(dynamic_cast<dmsJoint*>(store->FindByName("hold"))->IsActive());
        Execute(command);
        const std::vector<double> end = State({"zA", "zB", "zC"});
        EXPECT_NEAR(end[0], 2 - kG / 2, 1e-9);
        EXPECT_NEAR(end[1], zB, 1e-4);
        EXPECT_NEAR(end[2], 2, 1e-9);
        EXPECT_NEAR(end[3], 1, 1e-9);
    }
}

// A frame written before the weld kept a record holds none: it reads to its end, the constraint joint behind the
// weld takes its own record, and the weld's switch stays as it is.
TEST_F(ContinuedRuns, AFrameWithoutTheWeldsRecordReadsAndLeavesTheWeldAsItIs)
{
    Open(kWeldedDrop);
    RecordFrames();
    Execute("run");
    auto* hold = dynamic_cast<dmsJoint*>(store->FindByName("hold"));
    ASSERT_NE(hold, nullptr);
    ASSERT_FALSE(hold->IsActive());
    const Frame* at = FrameAt(0.25);
    ASSERT_NE(at, nullptr);
    Frame old = *at;
    // The joints' section: the weld's record (tag word and switch byte) first, the spherical joint's after it.
    std::vector<std::uint8_t>& joints = old.sections[2];
    std::vector<std::uint8_t> weldRecord;
    hold->SaveState(weldRecord);
    ASSERT_EQ(weldRecord.size(), 5u);
    ASSERT_GT(joints.size(), 5u);
    joints.erase(joints.begin(), joints.begin() + 5);
    ASSERT_NO_FATAL_FAILURE(Show(old));
    EXPECT_FALSE(hold->IsActive());
    EXPECT_NEAR(State({"zC"})[0], 2, 1e-9);
}

// The weld the reform "fixingGround" makes holds B where it is when A passes 1.5 m at t_e; B falls freely before, so
// it stops at z_B = 2 - g t_e² / 2 = 1.5 m. A frame before t_e put back takes the weld away again until the event:
// with nothing of the weld in the frame it stayed on and B stood at z_B(0.25 s) = 1.6935 m from the frame on.
TEST_F(ContinuedRuns, AWeldMadeByAReformGoesAgainAfterAFrameBeforeIt)
{
    std::string text = kDrop;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"joint hold = spherical(base, B, PB);\n", ""},
          {"reform letB = jointsDelete(list(hold));\n", "reform letB = fixingGround(list(B));\n"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    Open(text);
    RecordFrames();
    Execute("run");
    ASSERT_NEAR(State({"zB"})[0], 1.5, 1e-4);
    const Frame* f = FrameAt(0.25);
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(*f));
    Execute("rest");
    const std::vector<double> end = State({"zA", "zB"});
    EXPECT_NEAR(end[0], 2 - kG / 2, 1e-9);
    EXPECT_NEAR(end[1], 1.5, 1e-4);
    EXPECT_NEAR(end[2], 1, 1e-9);
}

}  // namespace
