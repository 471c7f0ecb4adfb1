#include "CoreFixture.h"

#include <chrono>
#include <ctime>

#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/PosTraceCheck.h"
#include "model/core/RealTimePacing.h"

namespace {

using Services = CoreTest;

TEST(Palette, ColoursLabelsAndUnpacking)
{
    char label[4] = "x";
    char empty[4] = "y";
    MakeEmptyText(empty);
    const struct {
        const char* label;
        int index;
        std::uint32_t colour;
    } cases[] = {{label, 0, 0u}, {empty, 0, 0xffffffu},  {nullptr, 0, 0xffffffu},
                 {label, 9, 0u}, {empty, 73, 0xff0000u}, {empty, 99, 0x660033u}};
    for (const auto& c : cases)
        EXPECT_EQ(PaletteColor(c.label, c.index), c.colour) << c.index;
    EXPECT_EQ(TextColorOrDefault(label, 0x123456), 0x123456u);
    EXPECT_EQ(UnpackRGB(0x0080ff), (std::array<double, 3>{255, 128, 0}));
}

TEST(NumberFormatting, FixedAndExponentFormsWithClampedSizes)
{
    const struct {
        int form, width, precision;
        double value;
        std::string text;
    } cases[] = {
        {0, 8, 3, 1.5, "   1.500"},
        {0, 10, 4, -2.0, "   -2.0000"},
        {1, 12, 3, 1234.5, "   1.234e+03"},
        {0, -5, -2, 2.25, "2"},  // negative sizes count as zero
    };
    for (const auto& c : cases)
        EXPECT_EQ((NumberFormat{c.form, c.width, c.precision}.Format(c.value)), c.text) << c.text;
    // Huge sizes are clamped instead of overrunning anything.
    const std::string& wide = NumberFormat{0, 30000, 30000}.Format(1.0);
    EXPECT_LE(wide.size(), 200u);
    const std::string& first = NumberFormat{}.Format(1.0);
    NumberFormat{}.Format(2.0);
    EXPECT_EQ(first, "    2.0000");  // one shared text
}

TEST_F(Services, ModalStateAndCommandGreying)
{
    struct Commands : RecordingFrame {
        std::vector<int> disabled, enabled;
        void DisableCommand(int id) override { disabled.push_back(id); }
        void EnableCommand(int id) override { enabled.push_back(id); }
    } commands;
    SetFrame(&commands);
    EXPECT_FALSE(IsModalActive());
    commands.desktopOpen = true;
    EXPECT_TRUE(IsModalActive());
    commands.desktopOpen = false;
    SetModalFlag(true);
    EXPECT_TRUE(IsModalActive());
    SetModalFlag(false);
    DisableEditCommands(true);
    DisableEditCommands(false);
    ASSERT_EQ(commands.disabled.size(), 15u);
    EXPECT_EQ(commands.disabled.front(), 1101);
    EXPECT_EQ(commands.disabled.back(), 1406);
    EXPECT_EQ(commands.enabled, commands.disabled);
    SetFrame(&frame);
}

TEST_F(Services, ReferencesAndParameterValues)
{
    auto* named = Make("named");
    auto* unnamed = Make("");
    EXPECT_TRUE(MayBeReferenced(named, true, false));
    EXPECT_TRUE(MayBeReferenced(unnamed, true, true));
    EXPECT_FALSE(MayBeReferenced(unnamed, true, false));
    EXPECT_EQ(Codes().back(), std::make_pair(6, 17));

    auto* object = Make("object");
    auto* later = Make("later");
    bool fits = false;
    EXPECT_FALSE(CheckParameterValue(object, later, nullptr, &fits));
    EXPECT_TRUE(fits);
    EXPECT_EQ(Codes().back(), std::make_pair(35, 8));
    EXPECT_TRUE(CheckParameterValue(later, named, nullptr, nullptr));
    auto* other = Make("other", nullptr, typecode::JOINT, 0);
    EXPECT_FALSE(CheckParameterValue(later, other, nullptr, &fits));
    EXPECT_FALSE(fits);
    EXPECT_FALSE(CheckParameterValue(later, other, nullptr, nullptr));
    EXPECT_EQ(Codes().back(), std::make_pair(35, 7));
    EXPECT_FALSE(CheckParameterValue(later, nullptr, nullptr, nullptr));

    // A member of an object stands in the text where its owner's statement does: one of an object defined
    // after the parameter's object comes later too, one of an object defined before it comes earlier.
    auto* lateMember = Make("part", later);
    auto* earlyMember = Make("part", named);
    store->objectList.Remove(lateMember);
    store->objectList.Remove(earlyMember);
    ASSERT_FALSE(lateMember->IsListed());
    fits = false;
    EXPECT_FALSE(CheckParameterValue(object, lateMember, nullptr, &fits));
    EXPECT_TRUE(fits);
    EXPECT_EQ(Codes().back(), std::make_pair(35, 8));
    EXPECT_TRUE(CheckParameterValue(later, earlyMember, nullptr, nullptr));
    // The same for a bound given by a member: a value defined before its owner fits, one after does not.
    EXPECT_TRUE(CheckParameterValue(object, named, lateMember, nullptr));
    EXPECT_FALSE(CheckParameterValue(object, later, earlyMember, &fits));
    EXPECT_TRUE(fits);
    EXPECT_EQ(Codes().back(), std::make_pair(35, 8));

    EXPECT_TRUE(IsNamedUserObject(named));
    EXPECT_FALSE(IsNamedUserObject(unnamed));
    named->MarkInternal();
    EXPECT_FALSE(IsNamedUserObject(named));
}

// A scalar defined by a value, a variable and a command for the variation steps.
struct Scalar : CountingObject, VariedScalar {
    explicit Scalar(double v, bool plain = true) : CountingObject(typecode::SCALAR, 1), value(v), plain(plain) {}
    bool CanBeVaried() const override { return plain; }
    double CurrentScalarValue() const override { return value; }
    void SetValue(double v) override { value = v; }
    double value;
    bool plain;
};
struct Output : CountingObject, VariableValue {
    explicit Output(double v, bool ok = true) : CountingObject(typecode::SENSOR, 0), v(v), ok(ok) {}
    bool CurrentValue(double& out) override
    {
        out = v;
        return ok;
    }
    double v;
    bool ok;
};
struct Command : CountingObject, ExecutableCommand {
    Command() : CountingObject(typecode::COMMAND, 1) {}
    bool Execute() override { return ++runs, true; }
    int runs = 0;
};

TEST_F(Services, VariationStepsSetValuesAndPrepareTheModel)
{
    auto* p1 = Make<Scalar>("p1", nullptr, 1.0);
    auto* p2 = Make<Scalar>("p2", nullptr, 2.0);
    auto* command = Make<Command>("cmd");
    command->SetParam(0, p2);
    auto* out = Make<Output>("out", nullptr, 7.5);
    std::vector<double> results{99};
    EXPECT_TRUE(EvaluateVariedPoint({p1, p2}, {10, 20}, {out}, command, results));
    EXPECT_EQ(p1->value, 10);
    EXPECT_EQ(p2->value, 20);
    EXPECT_EQ(command->runs, 1);
    EXPECT_EQ(results, (std::vector<double>{7.5}));
    EXPECT_TRUE(store->IsFixed());
    // With the model fixed the next step releases it and fixes it again.
    EXPECT_TRUE(ApplyVariedValues({p1, p2}, {11, 21}, false));
    EXPECT_TRUE(store->IsFixed());
    store->ReleaseModel();
}

TEST_F(Services, VariationStepRefusalsLeaveTheModelAsItWas)
{
    auto* p1 = Make<Scalar>("p1", nullptr, 1.0);
    auto* p2 = Make<Scalar>("p2", nullptr, 2.0);
    auto* expr = Make<Scalar>("expr", nullptr, 3.0, false);
    const struct {
        const char* what;
        std::vector<dmsPassport*> varied;
        std::vector<double> values;
    } cases[] = {
        {"not a plain value", {p1, expr}, {5, 6}},
        {"fewer values", {p1, p2}, {5}},
    };
    for (const auto& c : cases) {
        ResetMessages();
        EXPECT_FALSE(ApplyVariedValues(c.varied, c.values, false)) << c.what;
        EXPECT_EQ(p1->value, 1.0) << c.what;
        EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{2, 103}})) << c.what;
    }
    // A dependent command that refuses the new value: both parameters go back.
    auto* command = Make<Command>("cmd");
    command->SetParam(0, p2);
    command->failVerify = true;
    EXPECT_FALSE(ApplyVariedValues({p1, p2}, {5, 6}, false));
    EXPECT_EQ(p1->value, 1.0);
    EXPECT_EQ(p2->value, 2.0);
    EXPECT_FALSE(store->IsFixed());
}

TEST_F(Services, FailedOutputReadsAreReportedNotZeroed)
{
    auto* good = Make<Output>("good", nullptr, 1.0);
    auto* bad = Make<Output>("bad", nullptr, 2.0, false);
    std::vector<double> results;
    EXPECT_TRUE(ReadOutputs({good, good}, results));
    EXPECT_EQ(results, (std::vector<double>{1.0, 1.0}));
    EXPECT_FALSE(ReadOutputs({good, bad, good}, results));
    EXPECT_EQ(results, (std::vector<double>{1.0}));
}

TEST_F(Services, PositionTracePointsMustBeAPureNumber)
{
    buildUnitSystems();
    selectUnitSystem("SI");
    ModelUnit metre;
    metre.exponents = {0, 1, 0, 0, 0, 0};
    metre.quantityCode = 1;
    ModelUnit percent;
    percent.factor = 0.01;
    ModelUnit perSecond;
    perSecond.exponents = {0, 0, -1, 0, 0, 0};
    const struct {
        const char* what;
        ModelUnit unit;
        bool ok;
        std::string text;
    } cases[] = {{"no unit", ModelUnit{}, true, ""},
                 {"percent", percent, true, ""},
                 {"metre", metre, false, "[m]"},
                 {"per second", perSecond, false, " [1/s]"}};
    for (const auto& c : cases) {
        ResetMessages();
        auto* command = Make("", nullptr, typecode::COMMAND, 2);
        auto* points = Make<UnitObject>("", command, typecode::VALUE, c.unit);
        auto* conditions = Make("", command);
        command->SetParam(0, points);
        command->SetParam(1, conditions);
        PosTraceParameters record;
        EXPECT_EQ(CheckPosTraceParameters(*command, record), c.ok) << c.what;
        EXPECT_EQ(record.points, points);
        EXPECT_EQ(record.stateConditions, conditions);
        if (c.ok) {
            EXPECT_TRUE(Codes().empty()) << c.what;
        } else {
            ASSERT_EQ(Codes(), (std::vector<std::pair<int, int>>{{5, 103}})) << c.what;
            EXPECT_EQ(Last()->args.size(), 4u);
            EXPECT_EQ(Last()->args[2], "");
            EXPECT_EQ(Last()->args[3], c.text);
        }
    }
}

TEST_F(Services, AnEmptyPointsParameterIsReported)
{
    auto* command = Make("trace", nullptr, typecode::COMMAND, 2);
    PosTraceParameters record;
    EXPECT_FALSE(CheckPosTraceParameters(*command, record));
    EXPECT_EQ(record.points, nullptr);
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{5, 103}}));
}

struct Machine : vdTimeMach_5s {
    std::vector<std::pair<double, double>> paces;
    void ShowLoad(double wall, double model) override { paces.push_back({wall, model}); }
};

struct StopFrame : RecordingFrame {
    bool stop = false;
    bool StopRequested() const override { return stop; }
};

TEST_F(Services, PacingWithoutATimeMachineDoesNothing)
{
    const double before = SteadySeconds();
    WaitRealTime(5.0);
    SyncAnimationTime();
    EXPECT_LT(SteadySeconds() - before, 1.0);
    EXPECT_TRUE(frame.broadcasts.empty());
}

TEST_F(Services, PacingWaitsOutTheModelLeadAndMovesTheReferences)
{
    StopFrame stopFrame;
    SetFrame(&stopFrame);
    Machine machine;
    SetCurrentTimeMachine(&machine);
    const struct {
        const char* what;
        double modelStep, speed;
        bool stop;
        double minWait, maxWait;
    } cases[] = {
        {"model ahead", 0.05, 1.0, false, 0.04, 1.0},
        {"speed factor zero", 10.0, 0.0, false, 0.0, 0.5},
        {"stop requested", 10.0, 1.0, true, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        currentModelTime = 0;
        machine.RunStarted();
        playbackSpeedFactor = c.speed;
        stopFrame.stop = c.stop;
        currentModelTime = c.modelStep;
        const double before = SteadySeconds();
        SyncAnimationTime();
        const double waited = SteadySeconds() - before;
        EXPECT_GE(waited, c.minWait) << c.what;
        EXPECT_LE(waited, c.maxWait) << c.what;
        EXPECT_EQ(machine.lastModelTime, c.modelStep) << c.what;
        EXPECT_GE(machine.lastWallTime, before) << c.what;
    }
    // A wait that is already over ends after one pass with one broadcast.
    stopFrame.broadcasts.clear();
    stopFrame.stop = false;
    WaitRealTime(-1.0);
    EXPECT_EQ(stopFrame.broadcasts.size(), 1u);
    EXPECT_EQ(stopFrame.broadcasts.front().first, 6059);
    SetCurrentTimeMachine(nullptr);
    playbackSpeedFactor = 1.0;
    SetFrame(&frame);
}

// A clock that moves only when the pacing naps: waiting takes no wall time and is measured exactly.
struct InjectedClock : PacingClock {
    double now = 100.0;
    double napped = 0.0;
    double Now() override { return now; }
    void Nap(double seconds) override
    {
        const double step = seconds > 0 ? seconds : 1e-6;
        now += step;
        napped += step;
    }
};

TEST_F(Services, PacingWaitsTheScaledModelTimeOnAnInjectedClock)
{
    InjectedClock clock;
    SetPacingClock(&clock);
    pacingTolerance = 1e-9;
    // b = model step x scale; the step waits b less the wall time already spent.
    const struct {
        double scale, spent, wait;
    } cases[] = {{1.0, 0.0, 0.01}, {2.0, 0.0, 0.02}, {1.0, 0.004, 0.006}, {1.0, 0.03, 0.0}, {0.0, 0.0, 0.0}};
    for (const auto& c : cases) {
        Machine machine;
        currentModelTime = 1.0;
        machine.RunStarted();
        playbackSpeedFactor = c.scale;
        clock.now += c.spent;
        currentModelTime = 1.01;
        clock.napped = 0;
        SyncAnimationTime();
        EXPECT_NEAR(clock.napped, c.wait, 1e-6) << c.scale << " " << c.spent;
        ASSERT_EQ(machine.paces.size(), 1u);
        EXPECT_NEAR(machine.paces[0].first, c.spent, 1e-12);
        EXPECT_NEAR(machine.paces[0].second, 0.01 * c.scale, 1e-12);
        // The marks move to the end of the step.
        EXPECT_EQ(machine.lastModelTime, 1.01);
        EXPECT_EQ(machine.lastWallTime, clock.now);
    }
    // The machine's end leaves the pacing without a machine: nothing waits.
    EXPECT_EQ(CurrentTimeMachine(), nullptr);
    clock.napped = 0;
    currentModelTime = 5.0;
    SyncAnimationTime();
    EXPECT_EQ(clock.napped, 0.0);
    pacingTolerance = -1.0;
    playbackSpeedFactor = 1.0;
    SetPacingClock(nullptr);
}

TEST_F(Services, TheRunCallsReachOnlyTheCurrentMachine)
{
    struct Counting : vdTimeMach_5s {
        int started = 0, ended = 0;
        void RunStarted() override { ++started; }
        void RunEnded() override { ++ended; }
    };
    TimeMachineRunStarted();
    Counting first;
    EXPECT_EQ(CurrentTimeMachine(), &first);
    TimeMachineRunStarted();
    {
        Counting second;
        TimeMachineRunStarted();
        TimeMachineRunEnded();
        EXPECT_EQ(second.started, 1);
        EXPECT_EQ(second.ended, 1);
    }
    // The second one's end cleared the pointer; the first is no longer current either.
    EXPECT_EQ(CurrentTimeMachine(), nullptr);
    TimeMachineRunEnded();
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(first.ended, 0);
}

TEST_F(Services, TheRealTimeWaitSleepsInsteadOfSpinning)
{
    Machine machine;
    SetCurrentTimeMachine(&machine);
    const auto cpuBefore = std::clock();
    const double before = SteadySeconds();
    WaitRealTime(0.2);
    const double wall = SteadySeconds() - before;
    const double cpu = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_GE(wall, 0.19);
    EXPECT_LT(cpu, wall * 0.5);
    SetCurrentTimeMachine(nullptr);
}

}  // namespace

#include "shell/vdShell_0E.h"
#include "model/core/TypeCodes.h"

namespace {

using ShellDefaults = CoreTest;

TEST_F(ShellDefaults, WithoutAnInstalledFrameTheShellRootHearsTheCore)
{
    struct Listener : BroadcastListener {
        std::vector<unsigned> messages;
        void OnBroadcast(unsigned m, std::intptr_t, std::intptr_t) override { messages.push_back(m); }
    } listener;
    SetFrame(nullptr);
    {
        vdShell_0E shell;
        shell.AddBroadcastListener(&listener);
        auto* sub = Make<assembly1>("sub");
        sub->EnsureModelNameTable();
        Make("inner", sub);
        ClearAssembly(sub, false, false);
        EXPECT_EQ(shell.PostedCount(), 1u);
        EXPECT_EQ(listener.messages, (std::vector<unsigned>{6033}));
        EXPECT_EQ(shell.Operation(), 0);
        Machine machine;
        SetCurrentTimeMachine(&machine);
        WaitRealTime(-1.0);
        SetCurrentTimeMachine(nullptr);
        EXPECT_EQ(listener.messages.back(), 6059u);
        shell.RemoveBroadcastListener(&listener);
    }
    SetFrame(&frame);
}

}  // namespace

namespace {

using TypedTexts = CoreTest;

TEST_F(TypedTexts, TypedTextsGiveObjectsOfTheWantedView)
{
    static dmsPassport* parsed;
    parsed = Make<Scalar>("k", nullptr, 4.0);
    EXPECT_EQ(ParseTypedValue(typecode::SCALAR, methodcode::DEFINE, "k"), nullptr);  // no parser installed
    SetTypedValueParser([](int type, int, const std::string& text) -> dmsPassport* {
        return type == typecode::SCALAR && text == "k" ? parsed : nullptr;
    });
    VariedScalar* scalar = nullptr;
    EXPECT_EQ(FindTypedObject(typecode::SCALAR, methodcode::DEFINE, "k", scalar), parsed);
    ASSERT_NE(scalar, nullptr);
    EXPECT_EQ(scalar->CurrentScalarValue(), 4.0);
    VariableValue* variable = reinterpret_cast<VariableValue*>(1);
    EXPECT_EQ(FindTypedObject(typecode::SCALAR, methodcode::DEFINE, "k", variable), nullptr);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(FindTypedObject(typecode::SCALAR, methodcode::DEFINE, "none", scalar), nullptr);
    EXPECT_EQ(scalar, nullptr);
    SetTypedValueParser(nullptr);
}

}  // namespace

namespace {

class TraceCommand : public dmsPassport, public PosTraceSemantic<TraceCommand> {
public:
    TraceCommand() : dmsPassport(typecode::COMMAND, methodcode::TRACE_POS, 2, std::nullopt, nullptr) {}
    bool Verify() override { return CheckParameters(parameters); }
    PosTraceParameters parameters;
};

using TraceMixIn = CoreTest;

TEST_F(TraceMixIn, TheCommandChecksThroughItsMixIn)
{
    auto* command = Make<TraceCommand>("trace");
    auto* points = Make<UnitObject>("points", command, typecode::VALUE, ModelUnit{});
    command->SetParam(0, points);
    EXPECT_TRUE(command->Verify());
    EXPECT_EQ(command->parameters.points, points);
}

}  // namespace
