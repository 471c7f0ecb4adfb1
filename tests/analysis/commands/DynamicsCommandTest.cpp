// The dynamics commands: made by the creator from model text, their parameter checks, and a run
// through the store's run driver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "analysis/commands/CommandVocabulary.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/commands/RunServices.h"
#include "solver/core/RunDriver.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

// Holds one dynamics command at a time: VerifyCommand reads it from model text and leaves it in
// `command`, WasLogged looks for what the checks reported. The fixture only borrows the pointer
// and nothing here deletes it.
class DynamicsCommand : public CommandTest {
protected:
    // Reads one command (the reader checks it as it reads it) and checks it again; false when
    // either check failed.
    bool VerifyCommand(const std::string& declaration, const std::string& name = "c")
    {
        // A non-zero result means that the reader itself refused the text. `command` is then left
        // as it was, so a test that expects a refusal must look at the log and not at the command.
        if (Read("command " + name + " = " + declaration + ";") != 0)
            return false;
        command = dynamic_cast<dmsComDynamics*>(store->FindByName(name));
        // A fatal assertion needs a function returning void, so this one only records the failure
        // and the null test below keeps Verify from being called on nothing.
        EXPECT_NE(command, nullptr) << declaration;
        return command && command->Verify();
    }

    // Compares whole lines, the severity prefix "E: " included; a line that merely contains the
    // text does not count.
    static bool WasLogged(const std::string& text)
    {
        const auto all = Logged();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // Set by a successful read in VerifyCommand, or by the SetUp of DynamicsRun. A later
    // successful read under another name moves it to the new command.
    dmsComDynamics* command = nullptr;
};

// One row of the parameter checks. `name` becomes part of the test's name, and `message` is looked
// at only when `passes` is false, so passing rows leave it empty.
struct CheckCase {
    const char* name;
    const char* declaration;
    bool passes;
    const char* message;  // the last message when the check fails
};

// The base fixture already is a googletest test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DynamicsChecks : public DynamicsCommand, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(DynamicsChecks, FollowTheFamiliesRules)
{
    const CheckCase& k = GetParam();
    EXPECT_EQ(VerifyCommand(k.declaration), k.passes) << Last();
    if (!k.passes) {
        // Searches the whole log because one refusal can write several lines: explicitEULER(1 [s],
        // 0 [s]) gives the general message expected here and also the line naming the command and
        // value that ARefusedValueIsNamedWithItsCommand expects.
        EXPECT_TRUE(WasLogged(k.message)) << Last();
    }
}

// Limits are probed from both sides where equality matters: a maximum step of 0.005 s under a
// minimum of 0.01 s is refused while 0.01 s against 0.01 s passes. Tolerances of exactly 0 pass
// for autoRKF5; -1e-7 is refused.
const CheckCase kChecks[] = {
    {"ZeroInterval", "constRK4(0 [s], 0.01 [s])", false,
     "E: В команде < c > скаляр, задающий длину отрезка интегрирования, должен быть больше нуля"},
    {"ZeroStep", "explicitEULER(1 [s], 0 [s])", false, "E: Величина шага интегрирования должна быть положительной"},
    {"StepOverInterval", "constRK4(1 [s], 2 [s])", false,
     "E: В команде расчета динамики < c > длина отрезка интегрирования меньше шага интегрирования"},
    // Only the standard step exceeds the interval: the adaptive family lets it pass.
    {"AdaptiveStepOverInterval", "autoRKF5(1 [s], 2 [s], 0.5 [s], 1 [s], 0, 0)", true, ""},
    {"MaxBelowMin", "autoRKF5(1 [s], 0.01 [s], 0.01 [s], 0.005 [s], 0, 0)", false,
     "E: Максимальный шаг интегрирования должен быть больше минимального"},
    {"MaxEqualsMin", "autoRKF5(1 [s], 0.01 [s], 0.01 [s], 0.01 [s], 0, 0)", true, ""},
    {"ZeroMinStep", "autoPARK(1 [s], 0.01 [s], 4, 0 [s], 0.1 [s], 0.001, 0.001)", false,
     "E: Минимальный шаг интегрирования должен быть больше нуля"},
    // The least step must exceed 1e-8 s: the bound itself is refused, anything above it passes.
    {"MinStepAtBound", "autoPARK(1 [s], 0.01 [s], 4, 1e-8 [s], 0.1 [s], 0.001, 0.001)", false,
     "E: В команде < c > значение минимальный шаг интегрирования = 1e-08 с должно быть больше 1e-08 с"},
    {"MinStepJustAboveBound", "autoPARK(1 [s], 0.01 [s], 4, 1.01e-8 [s], 0.1 [s], 0.001, 0.001)", true, ""},
    {"ZeroSplitting", "constGear(1 [s], 0.01 [s], 0)", false,
     "E: Степень дробления стартовых шагов должна быть положительной величиной"},
    {"NegativeAbsError", "autoRKF5(1 [s], 0.01 [s], 0.001 [s], 0.1 [s], -1e-7, 0)", false,
     "E: Абсолютная погрешность должна быть больше нуля"},
    {"NegativeRelError", "autoRKF5(1 [s], 0.01 [s], 0.001 [s], 0.1 [s], 0, -1e-7)", false,
     "E: Относительная погрешность должна быть больше нуля"},
    {"NegativeStepOut", "constRK4(1 [s], 0.01 [s], stepOut = -1)", false,
     "E: Задан неположительный шаг вывода, равный -1.000000"},
    {"NegativeMinTimeOut", "constRK4(1 [s], 0.01 [s], minTimeOut = -0.5 [s])", false,
     "E: Задан неположительный минимальный временной интервал вывода, равный -0.500000"},
    {"IntervalInMinutes", "constRK4(1 [min], 0.01 [s])", true, ""},
};

// Googletest accepts only unique names of letters, digits and underscores as suffixes, which a new
// row's `name` has to respect.
INSTANTIATE_TEST_SUITE_P(Cases, DynamicsChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// Every refusal names the command and the value it refused; a step that is above zero but below the
// smallest accepted one is not told that it must be positive.
TEST_F(DynamicsCommand, ARefusedValueIsNamedWithItsCommand)
{
    // The wording depends on where the value lies. For a step, 0 is an inadmissible value, 1e-9 is
    // less than the smallest admissible 1e-8, and 1e-8 itself must be greater than 1e-8. Values
    // refused for their relation to another one, such as a step of 2 s in an interval of 1 s, get
    // the first wording too.
    const struct {
        const char* declaration;
        const char* line;  // a line that must be logged
    } cases[] = {
        {"explicitEULER(1 [s], 1e-300 [s])",
         "E: В команде < c > значение шаг интегрирования = 1e-300 с меньше наименьшего допустимого значения 1e-08 с"},
        {"explicitEULER(1 [s], 1e-9 [s])",
         "E: В команде < c > значение шаг интегрирования = 1e-09 с меньше наименьшего допустимого значения 1e-08 с"},
        {"explicitEULER(1 [s], 0 [s])", "E: В команде < c > недопустимое значение: шаг интегрирования = 0 с"},
        {"constRK4(1e-300 [s], 1e-300 [s])",
         "E: В команде < c > значение отрезок интегрирования = 1e-300 с меньше наименьшего допустимого значения "
         "1e-08 с"},
        {"constRK4(-2 [s], 0.01 [s])", "E: В команде < c > недопустимое значение: отрезок интегрирования = -2 с"},
        {"constRK4(1 [s], 2 [s])", "E: В команде < c > недопустимое значение: шаг интегрирования = 2 с"},
        {"autoPARK(1 [s], 0.01 [s], 4, 0 [s], 0.1 [s], 0.001, 0.001)",
         "E: В команде < c > недопустимое значение: минимальный шаг интегрирования = 0 с"},
        // The bound is refused as well: a value equal to it is not said to be below it.
        {"autoPARK(1 [s], 0.01 [s], 4, 1e-8 [s], 0.1 [s], 0.001, 0.001)",
         "E: В команде < c > значение минимальный шаг интегрирования = 1e-08 с должно быть больше 1e-08 с"},
        {"autoPARK(1 [s], 0.01 [s], 4, 1e-9 [s], 0.1 [s], 0.001, 0.001)",
         "E: В команде < c > значение минимальный шаг интегрирования = 1e-09 с меньше наименьшего допустимого "
         "значения 1e-08 с"},
        {"explicitEULER(1 [s], 1e-8 [s])",
         "E: В команде < c > значение шаг интегрирования = 1e-08 с должно быть больше 1e-08 с"},
        {"autoRKF5(1 [s], 0.01 [s], 0.01 [s], 0.005 [s], 0, 0)",
         "E: В команде < c > недопустимое значение: максимальный шаг интегрирования = 0.005 с"},
        {"autoRKF5(1 [s], 0.01 [s], 0.001 [s], 0.1 [s], -1e-7, 0)",
         "E: В команде < c > недопустимое значение: абсолютная погрешность = -1e-07"},
        {"constRK4(1 [s], 0.01 [s], stepOut = -1)", "E: В команде < c > недопустимое значение: шаг вывода = -1"},
    };
    for (const auto& c : cases) {
        // Called by hand on top of the framework's own call, because every row declares its
        // command under the same name, c.
        SetUp();
        EXPECT_FALSE(VerifyCommand(c.declaration)) << c.declaration;
        EXPECT_TRUE(WasLogged(c.line)) << c.declaration << "\n" << ::testing::PrintToString(Logged());
    }
    SetUp();
    // Marks the end of the log before the read, so that the loop below examines only the messages
    // of this one refusal.
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(VerifyCommand("explicitEULER(1 [s], 1e-300 [s])"));
    // The phrase searched for belongs to the refusal of a zero step. 1e-300 is positive, so none
    // of its messages may contain it.
    for (std::uint64_t i = mark; i < messageCount(); ++i)
        EXPECT_EQ(toUtf8(messageText(i, true)).find("должна быть положительной"), std::string::npos);
}

TEST_F(DynamicsCommand, AnIntervalInMillimetresIsNotATime)
{
    EXPECT_FALSE(VerifyCommand("constRK4(1 [mm], 0.01 [s])"));
    const auto all = Logged();
    // Only the start of the line and the part naming the command are matched, which leaves the
    // parameter's own name between them open. rfind with position 0 is a starts-with test.
    const auto found = std::find_if(all.begin(), all.end(), [](const std::string& m) {
        return m.rfind("E: Параметр < ", 0) == 0 && m.find("используемый при задании < c >") != std::string::npos;
    });
    EXPECT_NE(found, all.end()) << ::testing::PrintToString(all);
}

TEST_F(DynamicsCommand, StoresTheCheckedSettings)
{
    // The values are chosen to tell the fields apart: both steps, both limits and both tolerances
    // differ, and the two event keys are opposite, so settings stored in each other's place would
    // show.
    ASSERT_TRUE(VerifyCommand("autoPARK(2 [s], 0.02 [s], 3.7, 0.001 [s], 0.2 [s], 1e-4, 1e-5, stepOut = 2.9, "
                              "minTimeOut = 0.05 [s], outBeforeEvent = no:, outAfterEvent = yes:)"));
    const DynamicsRunParameters& p = command->params;
    // The same index that the creator gives to method 5405 in
    // MakesTheUserVariantsAndNoSystemCommand.
    EXPECT_EQ(p.methodIndex, 6);
    EXPECT_DOUBLE_EQ(p.interval, 2);
    EXPECT_DOUBLE_EQ(p.step, 0.02);
    // Counts are cut to whole numbers, not rounded: 3.7 becomes 3 here, and the output step of 2.9
    // becomes 2 below.
    EXPECT_EQ(p.splitDegree, 3);
    EXPECT_DOUBLE_EQ(p.minStep, 0.001);
    EXPECT_DOUBLE_EQ(p.maxStep, 0.2);
    EXPECT_DOUBLE_EQ(p.absTolerance, 1e-4);
    EXPECT_DOUBLE_EQ(p.relTolerance, 1e-5);
    EXPECT_EQ(p.outputStep, 2);
    EXPECT_DOUBLE_EQ(p.minOutputInterval, 0.05);
    EXPECT_FALSE(p.outputBeforeEvent);
    EXPECT_TRUE(p.outputAfterEvent);
    // The constant step belongs to the constant-step families only.
    EXPECT_DOUBLE_EQ(p.constantStep, 0.01);
}

TEST_F(DynamicsCommand, WithoutKeysOutputsEveryStepAndTheEventFrames)
{
    ASSERT_TRUE(VerifyCommand("implicitEULER(1 [s], 0.005 [s])"));
    const DynamicsRunParameters& p = command->params;
    EXPECT_EQ(p.methodIndex, 3);
    // For this constant-step family the second argument arrives in constantStep; autoPARK in the
    // test above leaves that field at 0.01 although its step is 0.02.
    EXPECT_DOUBLE_EQ(p.constantStep, 0.005);
    EXPECT_EQ(p.outputStep, 1);
    EXPECT_EQ(p.minOutputInterval, 0.0);
    // An absent event-output key means its declared default, "yes".
    EXPECT_TRUE(p.outputBeforeEvent);
    EXPECT_TRUE(p.outputAfterEvent);
    // A fraction of one step gives no output step at all.
    ASSERT_TRUE(VerifyCommand("constRK4(1 [s], 0.01 [s], stepOut = 0.5)", "d"));
    // 0.5 is cut to 0 just as 2.9 is cut to 2. `command` now points at d, since VerifyCommand has
    // reassigned it; c was already read in this test, hence the second name.
    EXPECT_EQ(command->params.outputStep, 0);
}

TEST(CommandCreator, MakesTheUserVariantsAndNoSystemCommand)
{
    struct Row {
        int method;
        int methodIndex;
    };
    // The indices do not follow the order of the method numbers (5402 has 1, 5403 has 0), so the
    // pairs are spelled out one by one.
    for (const Row& row :
         {Row{5403, 0}, Row{5402, 1}, Row{5404, 2}, Row{5408, 3}, Row{5406, 4}, Row{5407, 5}, Row{5405, 6}}) {
        // The creator returns a raw pointer that the caller has to delete; `made` owns it for one
        // pass of the loop and `dynamics` is only a typed view of it.
        std::unique_ptr<dmsPassport> made(CreateCommand(row.method));
        auto* dynamics = dynamic_cast<dmsComDynamics*>(made.get());
        ASSERT_NE(dynamics, nullptr) << row.method;
        EXPECT_EQ(dynamics->MethodCode(), row.method);
        EXPECT_EQ(dynamics->TypeCode(), 1801);
        EXPECT_EQ(dynamics->kindCode, 302);
        // The index is already in place on creation, before any declaration has been read.
        EXPECT_EQ(dynamics->params.methodIndex, row.methodIndex);
        EXPECT_TRUE(dynamics->IsTimeIntegration());
    }
    // A number the creator does not serve gives null instead of an error, even 5401, which lies
    // right beside the accepted ones.
    EXPECT_EQ(CreateCommand(5401), nullptr);
    EXPECT_EQ(CreateCommand(5555), nullptr);
    std::unique_ptr<dmsPassport> programmed(CreateCommand(5409));
    ASSERT_NE(programmed, nullptr);
    // Unlike the seven variants above, this command reports a method code different from the
    // number it was created with.
    EXPECT_EQ(programmed->MethodCode(), 11);
}

// A frame that refuses every run, or counts what a run asks of it.
struct ScriptedServices : RunServices {
    // Set by a test after SetUp to make ConfirmRunMethod turn the run down.
    bool refuse = false;
    int records = 0, opened = 0, closed = 0;
    bool ConfirmRunMethod(dmsCommand&) override { return !refuse; }
    // The comma expression counts the call and then yields true, so recording does not stop a run;
    // EndCommandRecord and RecordFrame do the same.
    bool BeginCommandRecord(dmsCommand*) override { return ++opened, true; }
    bool EndCommandRecord() override { return ++closed, true; }
    bool RecordFrame() override { return ++records, true; }
};

// Provides a user command c and the model's system command side by side, so that tests can follow
// the settings from one to the other and into the run driver. The model is left unfixed: each test
// decides whether to call FixModel.
class DynamicsRun : public DynamicsCommand {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already read into the store.
        DynamicsCommand::SetUp();
        SetRunServices(&services);
        // "comDynamics" is the model's own system command.
        ASSERT_EQ(Read("command c = explicitEULER(0.5 [s], 0.01 [s], stepOut = 5);"), 0) << Last();
        system = dynamic_cast<dmsComDynamics*>(store->FindByName("comDynamics"));
        command = dynamic_cast<dmsComDynamics*>(store->FindByName("c"));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use both
        // pointers without checking them again.
        ASSERT_TRUE(system && command);
        ASSERT_TRUE(system->Verify());
        ASSERT_TRUE(command->Verify());
    }
    void TearDown() override
    {
        // Both registrations outlive the fixture unless cleared, and `services` is a member of it:
        // left registered, it would be a dangling pointer for the next test.
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        DynamicsCommand::TearDown();
    }

    ScriptedServices services;
    dmsComDynamics* system = nullptr;
};

TEST_F(DynamicsRun, HandsItsSettingsOnAndLogsTheTime)
{
    // FixModel comes before the run and is matched by ReleaseModel at the end, as in the other
    // tests here that fix the model.
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_NE(store->runDriver, nullptr);
    SetRunningCommand(command);
    EXPECT_TRUE(command->Execute()) << Last();
    // explicitEULER has index 2. Execute passes its settings to the system command, and the
    // driver's runSettings end up with the same values.
    EXPECT_EQ(system->params.methodIndex, 2);
    EXPECT_DOUBLE_EQ(system->params.interval, 0.5);
    EXPECT_EQ(system->params.outputStep, 5);
    EXPECT_EQ(store->runDriver->runSettings.methodIndex, 2);
    EXPECT_DOUBLE_EQ(store->runDriver->runSettings.interval, 0.5);
    EXPECT_EQ(services.opened, 1);
    EXPECT_EQ(services.closed, 1);
    // Frames at 0, every fifth of the fifty steps: 11.
    EXPECT_EQ(services.records, 11);
    // Only the beginning is compared, as the measured time differs from run to run.
    EXPECT_EQ(Last().rfind("I: Время расчета: ", 0), 0u) << Last();
    EXPECT_FALSE(services.IsCalculating());
    store->ReleaseModel();
}

TEST_F(DynamicsRun, ARefusedRunTouchesNothing)
{
    ASSERT_TRUE(store->FixModel()) << Last();
    services.refuse = true;
    SetRunningCommand(command);
    // A copy, not a reference: it has to keep the values from before Execute for the comparison
    // below.
    const DynamicsRunParameters before = system->params;
    // Were the two commands' settings equal, the checks for unchanged values below would pass even
    // if the refused run had copied them.
    ASSERT_NE(before.methodIndex, command->params.methodIndex);
    ASSERT_NE(before.interval, command->params.interval);
    const std::uint64_t logged = messageCount();
    EXPECT_FALSE(command->Execute());
    // The running command was set before the call, so Execute itself must have withdrawn it on
    // refusal.
    EXPECT_EQ(RunningCommand(), nullptr);
    EXPECT_EQ(system->params.methodIndex, before.methodIndex);
    EXPECT_DOUBLE_EQ(system->params.interval, before.interval);
    EXPECT_EQ(store->runDriver->runSettings.methodIndex, 0);
    EXPECT_EQ(services.opened, 0);
    // A refusal by the services is silent, in contrast to the run of an unfixed model, which logs
    // an error.
    EXPECT_EQ(messageCount(), logged);
    store->ReleaseModel();
}

TEST_F(DynamicsRun, OneStepKeepsTheInterval)
{
    ASSERT_TRUE(store->FixModel()) << Last();
    // Works without SetRunningCommand beforehand, unlike the Execute tests above.
    EXPECT_TRUE(command->ExecuteOneStep()) << Last();
    // The shortened interval must not stay in the user's command, or its next full run would cover
    // 0.01 s instead of 0.5 s.
    EXPECT_DOUBLE_EQ(command->params.interval, 0.5);
    // The run itself went over one step: the system command saw it so.
    EXPECT_DOUBLE_EQ(system->params.interval, 0.01);
    store->ReleaseModel();
}

// A splitting degree and an output step beyond any count (1e12, a typo for 12) stand for the largest count: the
// start steps are split as far as the smallest start step allows and only the first and the last frames are
// output; the run ends normally.
TEST_F(DynamicsRun, ASplittingAndAnOutputStepBeyondAnyCountRunAsTheLargestCount)
{
    ASSERT_EQ(Read("command g = constGear(0.5 [s], 0.01 [s], 1e12, stepOut = 1e12);"), 0) << Last();
    auto* gear = dynamic_cast<dmsComDynamics*>(store->FindByName("g"));
    ASSERT_NE(gear, nullptr);
    ASSERT_TRUE(gear->Verify()) << Last();
    // 1e12 does not fit a 32-bit integer, whose largest value is 2147483647, and converting such a
    // double directly is undefined in C++; the setting has to be limited to that value first.
    EXPECT_EQ(gear->params.splitDegree, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(gear->params.outputStep, std::numeric_limits<std::int32_t>::max());
    ASSERT_TRUE(store->FixModel()) << Last();
    SetRunningCommand(gear);
    bool done = false;
    // The assignment inside the macro keeps Execute's result; if it throws, that is reported and
    // `done` stays false.
    EXPECT_NO_THROW(done = gear->Execute());
    EXPECT_TRUE(done) << Last();
    EXPECT_EQ(services.records, 2);
    store->ReleaseModel();
}

TEST_F(DynamicsRun, AnUnfixedModelIsNotRun)
{
    // Fails before a command record is opened, and leaves the reason as the last line of the log.
    EXPECT_FALSE(command->Execute());
    EXPECT_EQ(services.opened, 0);
    EXPECT_EQ(Last(), "E: Не решена задача динамики");
}

}  // namespace
