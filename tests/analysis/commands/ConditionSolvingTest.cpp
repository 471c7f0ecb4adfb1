// State conditions solved on the four-bar: a crank angle held by a sensor condition puts coupler and
// rocker where the closed-form position analysis does, a crank rate gives the rocker rate of the
// closed-form velocity ratio; and the checks of the condition classes.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/ReformConditions.h"
#include "mechanics/reforms/dmsReformProgramm.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "solver/core/RunDriver.h"
#include "tests/analysis/commands/FourBarFixture.h"

namespace {

using fourbar::Closed;
using fourbar::FourBarTest;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

class HeldCrank : public FourBarTest, public ::testing::WithParamInterface<double> {};

// The sensor condition on the crank angle is solved as an initial condition of the calculation.
TEST_P(HeldCrank, PutsCouplerAndRockerAtTheClosedFormAngles)
{
    const double phi = GetParam();
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, " + Number(phi) + " [rad]);\n")) << Last();
    auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName("crankAngle"));
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    EXPECT_NEAR(CrankAngle(), phi, 1e-9);
    const fourbar::Angles expected = Closed(phi);
    EXPECT_NEAR(CouplerAngle(), expected.coupler, 1e-9);
    EXPECT_NEAR(RockerAngle(), expected.rocker, 1e-9);
    // Solved conditions are switched off.
    auto* hold = dynamic_cast<dmsCondition*>(store->FindByName("hold"));
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(hold->IsActive());
    store->ReleaseModel();
}

INSTANTIATE_TEST_SUITE_P(Angles, HeldCrank, ::testing::Values(0.6, 1.2, 1.9));

TEST_F(FourBarTest, DesignPositionMatchesTheClosedForm)
{
    ASSERT_TRUE(ReadAndFix("")) << Last();
    const double theta = std::atan2(0.4, 0.3);
    const fourbar::Angles expected = Closed(theta);
    EXPECT_NEAR(CrankAngle(), theta, 1e-12);
    EXPECT_NEAR(CouplerAngle(), expected.coupler, 1e-12);
    EXPECT_NEAR(RockerAngle(), expected.rocker, 1e-12);
    auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName("crankAngle"));
    ASSERT_NE(sensor, nullptr);
    double value = 0;
    ASSERT_TRUE(sensor->CurrentValue(value));
    EXPECT_NEAR(value, theta, 1e-12);
    store->ReleaseModel();
}

struct RateCase {
    double angle, rate;
};

class CrankRate : public FourBarTest, public ::testing::WithParamInterface<RateCase> {};

// Positions first, then the crank's angular velocity relative to the ground about -y.
TEST_P(CrankRate, GivesTheRockerRateOfTheVelocityRatio)
{
    const RateCase c = GetParam();
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, " + Number(c.angle) +
                           " [rad]);\n"
                           "condition spin = rotVelocity(base, my, crank, " +
                           Number(c.rate) + " [rad/s], velComponents = oneComponent:);\n"))
        << Last();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    // Rates about -y: the angles grow from +x towards +z.
    EXPECT_NEAR(-Body("crank")->angularVelocity().y, c.rate, 1e-8);
    EXPECT_NEAR(-Body("rocker")->angularVelocity().y, fourbar::RockerRate(c.angle, c.rate), 1e-8);
    store->ReleaseModel();
}

INSTANTIATE_TEST_SUITE_P(Rates, CrankRate, ::testing::Values(RateCase{1.2, 2.0}, RateCase{0.6, -0.5}));

// A condition switched off by its "work" key is not an initial condition: nothing moves.
TEST_F(FourBarTest, ConditionOffIsNotSolved)
{
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, 1.2 [rad], work = off:);\n")) << Last();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    EXPECT_NEAR(CrankAngle(), std::atan2(0.4, 0.3), 1e-12);
    // It keeps the sensor's value at fixation as its target.
    auto* hold = dynamic_cast<dmsSensorCondition*>(store->FindByName("hold"));
    ASSERT_NE(hold, nullptr);
    EXPECT_NEAR(hold->TargetValue(), std::atan2(0.4, 0.3), 1e-12);
    store->ReleaseModel();
}

TEST_F(FourBarTest, VelocityOfABodyRelativeToItselfIsRefused)
{
    EXPECT_NE(Read(fourbar::Model("condition same = transVelocity(crank, axis, crank, B, 1 [m/s]);\n")), 0);
    EXPECT_NE(Last().find("нельзя задавать скорость звена относительно самого себя"), std::string::npos) << Last();
}

struct CheckCase {
    const char* text;
    const char* message;
};

class ConditionChecks : public FourBarTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ConditionChecks, RefuseWithTheirMessage)
{
    EXPECT_NE(Read(fourbar::Model(GetParam().text)), 0);
    EXPECT_NE(Last().find(GetParam().message), std::string::npos) << Last();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionChecks,
    ::testing::Values(
        CheckCase{"condition c = transVelocity(base, axis, crank, B, 1 [rad/s]);\n", "размерность линейной скорости"},
        CheckCase{"condition c = rotVelocity(base, axis, crank, 1 [m/s]);\n", "размерность угловой скорости"},
        CheckCase{"condition c = sensorValue(crankAngle, 1 [m]);\n", "не согласуются размерности"},
        CheckCase{"list one = list(crank);\ncondition c = bodiesFixation(one);\n", "больше одного звена"}));

// The frame of a velocity condition: the direction is the first axis; the second is chosen by the
// components of the direction.
struct AxesCase {
    const char* direction;
    Vector3 second, third;
};

class VelocityAxes : public FourBarTest, public ::testing::WithParamInterface<AxesCase> {};

TEST_P(VelocityAxes, FollowTheDirection)
{
    const double r = 1 / std::sqrt(2.0);
    ASSERT_EQ(Read(fourbar::Model(std::string("vector dir = vector(") + GetParam().direction +
                                  ");\ncondition c = transVelocity(base, dir, crank, B, 1 [m/s]);\n")),
              0)
        << Last();
    auto* c = dynamic_cast<dmsConditionTransV*>(store->FindByName("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->EquationCount(), 3);
    const Matrix3 axes = c->Axes();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(axes.column(1).element(k), GetParam().second.element(k) * r, 1e-12);
        EXPECT_NEAR(axes.column(2).element(k), GetParam().third.element(k) * r, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, VelocityAxes,
                         ::testing::Values(AxesCase{"0, 0, 2", {1, 1, 0}, {-1, 1, 0}},
                                           AxesCase{"3, 0, 0", {0, 1, 1}, {0, -1, 1}}));

}  // namespace

namespace {

struct ReformCase {
    const char* name;
    double before, after;
    bool result;
    double time;
};

class ReformConditions : public fourbar::FourBarTest, public ::testing::WithParamInterface<ReformCase> {};

// Reforms before and after need no solve: the model time is set in their order, and every condition is
// off afterwards; a failing reform after the solve fails it.
TEST_P(ReformConditions, PerformTheirReformsInOrder)
{
    const ReformCase c = GetParam();
    currentModelTime = 0;
    ASSERT_TRUE(ReadAndFix("reform early = changeTime(" + Number(c.before) +
                           " [s]);\n"
                           "reform late = changeTime(" +
                           Number(c.after) +
                           " [s]);\n"
                           "condition first = reformBeforeConditions(early);\n"
                           "condition last = reformAfterConditions(late);\n"))
        << Last();
    truncateMessages(0);
    EXPECT_EQ(SolveInitialConditions(*store->runDriver), c.result) << Last();
    EXPECT_NEAR(currentModelTime, c.time, 1e-12);
    for (const std::string& line : Logged()) {
        EXPECT_EQ(line.find("Решение задачи согласования"), std::string::npos) << line;
    }
    if (c.result) {
        for (const char* name : {"first", "last"}) {
            EXPECT_FALSE(dynamic_cast<dmsCondition*>(store->FindByName(name))->IsActive()) << name;
        }
    }
    store->ReleaseModel();
    currentModelTime = 0;
}

// A before-condition made in code, as a co-simulation object makes it: internal, a child of its owner,
// on from the start; its reform runs before the user's after-condition, a failing one fails the solve,
// one switched off is skipped, and a release switches it on again.
TEST_F(FourBarTest, AProgrammedBeforeConditionPerformsItsReformFirst)
{
    struct Case {
        const char* name;
        bool on, succeeds, result;
        int performed;
    };
    for (const Case c :
         {Case{"on", true, true, true, 1}, Case{"fails", true, false, false, 1}, Case{"off", false, true, true, 0}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(fourbar::Model("reform late = changeTime(3 [s]);\n"
                                      "condition last = reformAfterConditions(late);\n")),
                  0)
            << Last();
        dmsPassport* owner = store->FindByName("crank");
        ASSERT_NE(owner, nullptr);
        int performed = 0;
        double timeSeen = -1;
        auto* reform = new dmsReformProgramm(owner);
        reform->SetAction([&] {
            ++performed;
            timeSeen = currentModelTime;
            return c.succeeds;
        });
        auto* condition = new dmsConditionBeforeProgramm(owner);
        condition->SetReform(reform);
        EXPECT_TRUE(condition->IsInternal());
        EXPECT_EQ(condition->GetOwner(), owner);
        EXPECT_TRUE(condition->IsActive());
        ASSERT_TRUE(store->FixModel()) << Last();
        condition->SetActive(c.on);
        EXPECT_EQ(SolveInitialConditions(*store->runDriver), c.result) << Last();
        EXPECT_EQ(performed, c.performed);
        if (c.performed > 0) {
            EXPECT_EQ(timeSeen, 0.0);  // before the after-condition moved the time
        }
        EXPECT_NEAR(currentModelTime, c.result ? 3.0 : 0.0, 1e-12);
        store->ReleaseModel();
        EXPECT_TRUE(condition->IsActive());
        currentModelTime = 0;
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReformConditions,
                         ::testing::Values(ReformCase{"InOrder", 2, 3, true, 3},
                                           ReformCase{"AfterGoesBack", 2, 1, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Crank and rocker held at angles the linkage cannot take together: the position solve is tried in 1,
// 4, 16 and 64 stages, each time from the saved state, and the model is left where it was.
using fourbar::FourBarTest;

TEST_F(FourBarTest, ImpossiblePositionIsTriedInStagesAndUndone)
{
    ASSERT_TRUE(ReadAndFix("condition crankHeld = sensorValue(crankAngle, 1.2 [rad]);\n"
                           "condition rockerHeld = sensorValue(rockerAngle, 0.3 [rad]);\n"))
        << Last();
    truncateMessages(0);
    EXPECT_FALSE(SolveInitialConditions(*store->runDriver));
    std::vector<std::string> stages;
    bool failed = false;
    for (const std::string& line : Logged()) {
        if (line.find("итерация дробления шага") != std::string::npos)
            stages.push_back(line);
        failed = failed || line == "E: Не решена задача согласования положения звеньев механизма";
    }
    ASSERT_EQ(stages.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(
            stages[k].find("< " + std::to_string(k + 1) + " > итерация дробления шага согласования положения из < 3 >"),
            std::string::npos)
            << stages[k];
    EXPECT_TRUE(failed);
    const double theta = std::atan2(0.4, 0.3);
    EXPECT_NEAR(CrankAngle(), theta, 1e-12);
    EXPECT_NEAR(RockerAngle(), fourbar::Closed(theta).rocker, 1e-12);
    store->ReleaseModel();
}

}  // namespace

namespace {

// Crank and ground held together: the crank-angle condition lies within one atom, is reported and
// left out, and no position solve is made.
TEST_F(FourBarTest, ConditionWithinOneAtomIsLeftOut)
{
    ASSERT_TRUE(ReadAndFix("list weld = list(base, crank);\n"
                           "condition together = bodiesFixation(weld);\n"
                           "condition hold = sensorValue(crankAngle, 1.2 [rad]);\n"))
        << Last();
    truncateMessages(0);
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    bool warned = false;
    for (const std::string& line : Logged()) {
        warned = warned || line.find("образуют общий атом") != std::string::npos;
        EXPECT_EQ(line.find("Решение задачи согласования положения"), std::string::npos) << line;
    }
    EXPECT_TRUE(warned);
    EXPECT_NEAR(CrankAngle(), std::atan2(0.4, 0.3), 1e-12);
    store->ReleaseModel();
}

// The velocity conditions measure with sensors of their own, one per equation: after the solve the
// crank's rate about -y and the velocity of the rocker's point C along the axes of the x direction,
// v_C = ψ̇ (−sin ψ, 0, cos ψ), against the closed-form velocity ratio.
TEST_F(FourBarTest, VelocityConditionsMeasureWithSensorsOfTheirOwn)
{
    const double angle = 1.2, rate = 2.0;
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, " + Number(angle) +
                           " [rad]);\n"
                           "condition spin = rotVelocity(base, my, crank, " +
                           Number(rate) +
                           " [rad/s], velComponents = oneComponent:);\n"
                           "condition probe = transVelocity(base, ex, rocker, C, 1 [m/s], work = off:);\n"))
        << Last();
    auto* spin = dynamic_cast<dmsConditionRotV*>(store->FindByName("spin"));
    auto* probe = dynamic_cast<dmsConditionTransV*>(store->FindByName("probe"));
    ASSERT_TRUE(spin && probe);
    ASSERT_NE(spin->ComponentSensor(0), nullptr);
    EXPECT_EQ(spin->ComponentSensor(1), nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(probe->ComponentSensor(i), nullptr) << i;
        EXPECT_EQ(probe->ComponentSensor(i)->GetOwner(), probe);
    }
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();

    double measured = 0;
    ASSERT_TRUE(spin->ComponentSensor(0)->FirstDerivative(measured));
    EXPECT_NEAR(measured, rate, 1e-8);
    const double psi = fourbar::Closed(angle).rocker;
    const double psiRate = fourbar::RockerRate(angle, rate);
    const double r = 1 / std::sqrt(2.0);
    // The axes of x: (1, 0, 0), (0, 1, 1)/√2 and (0, −1, 1)/√2.
    const double expected[] = {-psiRate * std::sin(psi), psiRate * std::cos(psi) * r, psiRate * std::cos(psi) * r};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(probe->ComponentSensor(i)->FirstDerivative(measured)) << i;
        EXPECT_NEAR(measured, expected[i], 1e-8) << i;
    }
    store->ReleaseModel();

    // A new check replaces the sensors: the condition keeps one per equation.
    ASSERT_TRUE(probe->Verify()) << Last();
    std::vector<dmsPassport*> sensors;
    for (dmsPassport* child : probe->GetChildren())
        if (child->TypeCode() == 1015)
            sensors.push_back(child);
    EXPECT_EQ(sensors.size(), 3u);
}

// A condition's record holds its on/off state: 1 when off, 0 when on, as a little-endian int32.
TEST_F(FourBarTest, TheStateRecordOfAConditionKeepsOnOff)
{
    ASSERT_TRUE(ReadAndFix("condition hold = sensorValue(crankAngle, 1.2 [rad]);\n")) << Last();
    auto* hold = dynamic_cast<dmsCondition*>(store->FindByName("hold"));
    ASSERT_NE(hold, nullptr);
    std::vector<std::uint8_t> onRecord;
    hold->SaveState(onRecord);
    EXPECT_EQ(onRecord, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    ASSERT_FALSE(hold->IsActive());
    std::vector<std::uint8_t> offRecord;
    hold->SaveState(offRecord);
    EXPECT_EQ(offRecord, (std::vector<std::uint8_t>{1, 0, 0, 0}));

    std::size_t at = 0;
    hold->RestoreState(onRecord, at);
    EXPECT_EQ(at, 4u);
    EXPECT_TRUE(hold->IsActive());
    // A record cut short is not read.
    const std::vector<std::uint8_t> cut{1, 0, 0};
    at = 0;
    hold->RestoreState(cut, at);
    EXPECT_EQ(at, 0u);
    EXPECT_TRUE(hold->IsActive());
    at = 0;
    hold->RestoreState(offRecord, at);
    EXPECT_FALSE(hold->IsActive());
    store->ReleaseModel();
}

}  // namespace
