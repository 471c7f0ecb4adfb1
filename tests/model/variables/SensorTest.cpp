// The sensor cache: one computation per stamp of the sensor's level, the validity of the levels, the
// saved run-time state, fixation and release, frame restores that never reuse a stamp, and the
// variable's helpers (value text, averaging steps, measured frames).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/Vector3.h"
#include "model/core/CalcStamps.h"
#include "model/core/dmsModelLists.h"
#include "model/values/dmsSensorConst.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// A sensor that counts its computations and answers the value it is told.
class CountingSensor : public dmsSensor {
public:
    explicit CountingSensor(int level, int parameters = 0) : dmsSensor(5, parameters) { SetChannel(level); }
    void Compute() override
    {
        ++computed;
        SetComputed(next, nextValid);
    }
    int computed = 0;
    double next = 1.5;
    bool nextValid = true;
};

// Two classes of the misc family with the averaging keys at parameter 0.
constexpr int kAveragingType = typecode::BASE_TEMPLATE;
constexpr int kWithAveraging = 9901;
constexpr int kWithAveragingSys = 9902;
constexpr int kWithoutKeys = 9903;

void AddAveragingClasses(dmsClassInfoList& list)
{
    for (auto [method, key] : {std::pair{kWithAveraging, dmsKey::keyAverage},
                               std::pair{kWithAveragingSys, dmsKey::keyAverageSys}, std::pair{kWithoutKeys, 0}}) {
        auto c = std::make_unique<dmsClassInfo>();
        c->keyword = "averagingTestClass" + std::to_string(method);
        c->typeCode = kAveragingType;
        c->methodCode = method;
        c->declaredParamCount = 0;
        if (key != 0) {
            c->paramKeys = {{0, key}};
            c->paramDescriptions = {{0, ""}};
        }
        list.push_back(std::move(c));
    }
}

class SensorTest : public ModelStoreTest {
protected:
    static void SetUpTestSuite()
    {
        RegisterClassFamily(dmsClassFamily::Misc, &AddAveragingClasses);
        ModelStoreTest::SetUpTestSuite();
    }

    // Objects a test made by hand and placed among the root's children are listed before the store
    // goes, so that it frees them with the model.
    void TearDown() override
    {
        if (store && root)
            for (auto* child : root->GetChildren())
                if (!child->IsListed())
                    store->objectList.Append(child);
        ModelStoreTest::TearDown();
    }

    template <class T, class... Args>
    T* Make(Args... args)
    {
        auto* object = new T(args...);
        root->AddChild(object, true, true);
        return object;
    }

    static CalcStamps& Stamps() { return *CurrentCalcStamps(); }
    static std::size_t LogSize() { return MessageLog::instance().entries().size(); }
};

TEST_F(SensorTest, ALevelThreeSensorComputesOncePerStampAndGivesNothingWhileItsLevelIsInvalid)
{
    auto* sensor = Make<CountingSensor>(3);
    Stamps().MarkLevelChanged(3);
    double v = -1;
    EXPECT_TRUE(sensor->CurrentValue(v));
    EXPECT_EQ(v, 1.5);
    sensor->next = 2.5;
    EXPECT_TRUE(sensor->CurrentValue(v));
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(sensor->computed, 1);

    // New positions: velocities are not known, the read gives 0 and no value without computing.
    Stamps().MarkLevelChanged(2);
    v = -1;
    EXPECT_FALSE(sensor->Value(v));
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(sensor->computed, 1);

    Stamps().MarkLevelChanged(3);
    EXPECT_TRUE(sensor->Value(v));
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(sensor->computed, 2);
}

// A model just read has every stamp at 0: a new sensor must still compute on its first read.
TEST_F(SensorTest, ANewSensorComputesOnItsFirstReadBeforeAnyLevelMoved)
{
    auto* sensor = Make<CountingSensor>(2);
    ASSERT_EQ(Stamps().counters[2], 0u);
    double v = 0;
    EXPECT_TRUE(sensor->CurrentValue(v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(sensor->CurrentValue(v));
    EXPECT_EQ(sensor->computed, 1);
}

TEST_F(SensorTest, AFailedComputationIsNotRetriedWithinItsStampAndEveryFailedCurrentReadLogs)
{
    auto* sensor = Make<CountingSensor>(2);
    sensor->SetName(std::string_view("probe"));
    sensor->nextValid = false;
    Stamps().MarkLevelChanged(2);
    const std::size_t before = LogSize();
    double v = -1;
    EXPECT_FALSE(sensor->Value(v));
    EXPECT_EQ(LogSize(), before);  // the plain read never logs
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(sensor->CurrentValue(v));
        const LogMessage& last = MessageLog::instance().entries().back();
        EXPECT_EQ(last.group, 20);
        EXPECT_EQ(last.code, 91);
        ASSERT_EQ(last.args.size(), 1u);
        EXPECT_NE(last.args[0].find("probe"), std::string::npos);
    }
    EXPECT_EQ(LogSize(), before + 2);
    sensor->Refresh();
    EXPECT_EQ(LogSize(), before + 2);
    EXPECT_EQ(sensor->computed, 1);
}

// A sensor whose value reads another sensor, or itself, when it computes.
class ReadingSensor : public dmsSensor {
public:
    explicit ReadingSensor(int level) : dmsSensor(5) { SetChannel(level); }
    void Compute() override
    {
        ++computed;
        double x = 0;
        const bool ok = source && source->CurrentValue(x);
        SetComputed(ok ? x + 1 : 0.0, ok);
    }
    dmsSensor* source = nullptr;
    int computed = 0;
};

// Sensors that read each other while they compute, through links no dependency set shows, have no value:
// each computes once and the read that comes back to a sensor being computed gives nothing. The reads
// recursed until the stack ran out.
TEST_F(SensorTest, SensorsThatReadThemselvesWhileComputingHaveNoValue)
{
    auto* a = Make<ReadingSensor>(2);
    auto* b = Make<ReadingSensor>(2);
    auto* c = Make<ReadingSensor>(2);
    a->source = b;
    b->source = a;
    c->source = c;
    Stamps().MarkLevelChanged(2);
    double v = -1;
    EXPECT_FALSE(a->CurrentValue(v));
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(a->computed, 1);
    EXPECT_EQ(b->computed, 1);
    EXPECT_FALSE(b->Value(v));
    EXPECT_FALSE(c->CurrentValue(v));
    EXPECT_EQ(c->computed, 1);
    // At the next state the loop again gives nothing, computing each sensor once more.
    Stamps().MarkLevelChanged(2);
    a->Invalidate();
    b->Invalidate();
    EXPECT_FALSE(b->CurrentValue(v));
    EXPECT_EQ(b->computed, 2);
    // Once the loop is open the values follow.
    b->source = nullptr;
    c->source = b;
    Stamps().MarkLevelChanged(2);
    EXPECT_FALSE(b->CurrentValue(v));
    auto* d = Make<CountingSensor>(2);
    b->source = d;
    Stamps().MarkLevelChanged(2);
    EXPECT_TRUE(c->CurrentValue(v));
    EXPECT_EQ(v, 1.5 + 2);
    EXPECT_TRUE(a->CurrentValue(v));
    EXPECT_EQ(v, 1.5 + 2);
}

TEST_F(SensorTest, ASensorRefreshedEachStepAnswersItsCacheToPlainReads)
{
    auto* sensor = Make<CountingSensor>(1);
    sensor->SetRefreshEachStep(true);
    Stamps().MarkLevelChanged(1);
    double v = 0;
    sensor->Refresh();
    EXPECT_EQ(sensor->computed, 1);
    Stamps().MarkLevelChanged(1);
    sensor->next = 7.0;
    EXPECT_TRUE(sensor->Value(v));
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(sensor->computed, 1);
    EXPECT_TRUE(sensor->CurrentValue(v));
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(sensor->computed, 2);
}

TEST_F(SensorTest, TheRunsRefreshComputesOnlyTheMarkedSensors)
{
    auto* marked = Make<CountingSensor>(1);
    marked->SetRefreshEachStep(true);
    auto* plain = Make<CountingSensor>(1);
    Stamps().MarkLevelChanged(1);
    RefreshMarkedSensors({marked, plain, root, nullptr});
    EXPECT_EQ(marked->computed, 1);
    EXPECT_EQ(plain->computed, 0);
}

TEST_F(SensorTest, InvalidateForcesAComputationAndMarkCurrentSparesOne)
{
    auto* sensor = Make<CountingSensor>(2);
    Stamps().MarkLevelChanged(2);
    double v = 0;
    sensor->Value(v);
    sensor->Invalidate();
    sensor->Value(v);
    EXPECT_EQ(sensor->computed, 2);
    Stamps().MarkLevelChanged(2);
    sensor->MarkCurrent();
    sensor->Value(v);
    EXPECT_EQ(sensor->computed, 2);
}

TEST_F(SensorTest, SavedStateIsSeventeenLittleEndianBytesAndReadsBack)
{
    auto* sensor = Make<CountingSensor>(2);
    for (int i = 0; i < 7; ++i)
        Stamps().MarkLevelChanged(2);
    double v = 0;
    ASSERT_TRUE(sensor->Value(v));
    std::vector<std::uint8_t> buffer{0xAA};
    sensor->SaveState(buffer);
    const std::vector<std::uint8_t> expected{0xAA, 0x01, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(buffer, expected);

    auto* other = Make<CountingSensor>(2);
    std::size_t offset = 1;
    other->RestoreState(buffer, offset);
    EXPECT_EQ(offset, 18u);
    EXPECT_TRUE(other->Value(v));
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(other->computed, 0);  // restored as current for stamp 7

    // A buffer too short for the state is not read.
    std::size_t shortOffset = 2;
    other->RestoreState(buffer, shortOffset);
    EXPECT_EQ(shortOffset, 2u);
}

TEST_F(SensorTest, ReleaseShowsTheDesignValueAgain)
{
    auto* sensor = Make<CountingSensor>(2);
    double v = 0;
    sensor->Value(v);  // design state: computed at stamp 0
    ASSERT_TRUE(sensor->Fixation());
    Stamps().MarkLevelChanged(1);
    Stamps().MarkLevelChanged(2);
    sensor->next = 9.0;
    sensor->nextValid = false;
    EXPECT_FALSE(sensor->Value(v));
    sensor->ReleaseFixation();
    EXPECT_TRUE(sensor->IsValid());
    EXPECT_EQ(sensor->CacheStamp(), 0u);
}

// A frame kept at one state, a later state computed, then the frame restored and the model moved on:
// the state after the restore is new, so a sensor cached in the later state must compute again.
TEST_F(SensorTest, RestoringAFrameNeverLetsANewStateReuseAStampOfAnotherState)
{
    auto* restored = Make<CountingSensor>(2);
    auto* bystander = Make<CountingSensor>(2);
    Stamps().MarkLevelChanged(2);
    double v = 0;
    restored->Value(v);
    std::vector<std::uint8_t> frame;
    restored->SaveState(frame);
    const auto frameCounters = Stamps().counters;
    const auto frameAvailable = Stamps().available;

    Stamps().MarkLevelChanged(2);  // a later state B
    bystander->next = 2.0;
    bystander->Value(v);
    EXPECT_EQ(v, 2.0);

    Stamps().Restore(frameCounters, frameAvailable);
    std::size_t offset = 0;
    restored->RestoreState(frame, offset);
    EXPECT_EQ(Stamps().counters, frameCounters);
    restored->Value(v);
    EXPECT_EQ(restored->computed, 1);  // the frame's cache is current again

    Stamps().MarkLevelChanged(2);  // a new state C
    bystander->next = 3.0;
    bystander->Value(v);
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(bystander->computed, 2);
    EXPECT_GT(Stamps().counters[2], frameCounters[2] + 1);
    EXPECT_GT(Stamps().counters[6], frameCounters[6] + 1);
}

TEST_F(SensorTest, TheUpdateLevelIsTheLargestOfTheParameters)
{
    auto* positions = Make<CountingSensor>(2);
    auto* accelerations = Make<CountingSensor>(4);
    auto* sum = Make<CountingSensor>(0, 3);
    EXPECT_EQ(sum->ComputeUpdateLevel(), 0u);
    sum->SetParam(0, positions);
    sum->SetParam(2, accelerations);
    EXPECT_EQ(sum->ComputeUpdateLevel(), 4u);
    EXPECT_EQ(sum->UpdateLevel(), 4);
}

TEST_F(SensorTest, ValueTextWritesTheNumberBeforeItsUnit)
{
    auto* sensor = Make<dmsSensorConst>();
    Unit metre;
    ASSERT_TRUE(parseUnit(metre, "m"));
    sensor->SetVariableUnit(metre);
    sensor->SetValue(0.1);
    std::string text;
    ASSERT_TRUE(sensor->ValueText(text));
    std::string unitText;
    formatUnit(metre, unitText);
    EXPECT_EQ(text, "0.1" + unitText);

    auto* silent = Make<CountingSensor>(2);
    silent->nextValid = false;
    std::string kept = "kept";
    EXPECT_FALSE(silent->ValueText(kept));
    EXPECT_EQ(kept, "kept");
}

TEST_F(SensorTest, AveragingStepsFollowTheKeyTheClassHas)
{
    auto object = [&](int method) {
        auto* o = new dmsPassport(kAveragingType, method, 1, std::nullopt, nullptr);
        root->AddChild(o, true, true);
        return o;
    };
    auto value = [&](double x, const char* unit) {
        auto* s = Make<dmsSensorConst>();
        Unit u;
        EXPECT_TRUE(parseUnit(u, unit));
        s->SetVariableUnit(u);
        s->SetValue(x);
        return s;
    };
    int count = -1;
    EXPECT_TRUE(AveragingSteps(object(kWithAveragingSys), count));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(AveragingSteps(object(kWithAveraging), count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(AveragingSteps(object(kWithoutKeys), count));
    EXPECT_EQ(count, 3);

    const struct {
        double value;
        const char* unit;
        bool ok;
        int count;
    } cases[] = {{2.7, "", true, 2}, {0.0, "", true, 0}, {-1.0, "", false, -1}, {2.0, "m", false, -1}};
    for (const auto& c : cases) {
        dmsPassport* o = object(kWithAveraging);
        o->SetParam(0, value(c.value, c.unit));
        count = -1;
        EXPECT_EQ(AveragingSteps(o, count), c.ok) << c.value << c.unit;
        EXPECT_EQ(count, c.count) << c.value << c.unit;
    }
}

TEST_F(SensorTest, TheMeasuredFrameIsTheBodysGlobalFrame)
{
    class OnBody : public dmsSensor {
    public:
        explicit OnBody(dmsPassport* body) : dmsSensor(5), body_(body) {}
        int BodyCount() const override { return 1; }
        dmsPassport* MeasuredBody(int index) const override { return index == 0 ? body_ : nullptr; }

    private:
        dmsPassport* body_;
    };
    auto* body = new dmsPassport(typecode::BASE_TEMPLATE, kWithoutKeys, 0, std::nullopt, nullptr);
    root->AddChild(body, true, true);
    auto* sensor = Make<OnBody>(body);

    BodyServices& services = Bodies();
    const auto saved = services.BodyFrame;
    static dmsPassport* s_body = nullptr;
    s_body = body;
    services.BodyFrame = [](const dmsPassport* b, CoordinateFrame& f) {
        if (b != s_body)
            return false;
        f.origin = {1, 2, 3};
        f.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
        return true;
    };
    SensorFrame frame;
    EXPECT_TRUE(sensor->MeasuredFrame(0, frame));
    EXPECT_EQ(frame.position, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(frame.axes, (std::array<double, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(sensor->MeasuredFrame(1, frame));
    services.BodyFrame = saved;
}

}  // namespace
