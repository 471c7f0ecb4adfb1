// Extremum sensors: the running extremes over accepted steps (strict, NaN-proof, kept over a run and put
// back at release), the extreme over a list with its 1e-8 rule, the dimension check, and an empty source
// that is reported instead of called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/DerivedSensorKinds.h"
#include "mechanics/sensors/ExtremumSensors.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CalcStamps.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsVarSumList.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

Unit U(const char* text)
{
    Unit unit;
    EXPECT_TRUE(parseUnit(unit, text)) << text;
    return unit;
}

class Given : public dmsSensor {
public:
    Given() : dmsSensor(5) { SetChannel(2); }
    void Compute() override { SetComputed(value, valid); }
    double value = 0.0;
    bool valid = true;
};

class ExtremumSensorsTest : public ModelStoreTest {
protected:
    Given* MakeGiven(double value, const char* unit = "m")
    {
        auto* g = new Given();
        g->value = value;
        g->SetVariableUnit(U(unit));
        root->AddChild(g, true, true);
        return g;
    }
    template <class T>
    T* Over(dmsPassport* source)
    {
        auto* sensor = new T();
        root->AddChild(sensor, true, true);
        sensor->SetParam(0, source);
        return sensor;
    }
    template <class T>
    T* OverList(const std::vector<dmsPassport*>& items)
    {
        auto* list = new dmsList();
        for (std::size_t i = 0; i < items.size(); ++i)
            list->SetElement(static_cast<int>(i), items[i]);
        root->AddChild(list, true, true);
        auto* objects = new dmsObjList(methodcode::DEFINE, 1);
        objects->SetElementType(typecode::SENSOR);
        objects->SetParam(0, list);
        root->AddChild(objects, true, true);
        return Over<T>(objects);
    }
    // One accepted step: a new state, then the run's notifications around its output.
    void AcceptedStep()
    {
        CurrentCalcStamps()->MarkLevelChanged(1);
        CurrentCalcStamps()->MarkLevelChanged(2);
        std::vector<dmsPassport*> objects(root->GetChildren().begin(), root->GetChildren().end());
        NotifyInternalVariables(objects, true);
        RefreshMarkedSensors(objects);
        NotifyInternalVariables(objects, false);
    }
    static bool Logged(int group, int code, std::size_t from)
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return true;
        return false;
    }
};

TEST_F(ExtremumSensorsTest, RunningExtremesOverAcceptedSteps)
{
    const struct {
        std::vector<double> values;  // NaN: no value at that step
        double max, maxAbs, min;
    } cases[] = {
        {{1, 3, 2}, 3, 3, 1},
        {{-5, 4}, 4, 5, -5},
        {{NAN, NAN, -7, -9}, -7, 9, -9},
    };
    for (const auto& c : cases) {
        Given* source = MakeGiven(0.0);
        auto* max = Over<dmsSensorMax>(source);
        auto* maxAbs = Over<dmsSensorMaxAbs>(source);
        auto* min = Over<dmsSensorMin>(source);
        for (dmsSensor* s :
             {static_cast<dmsSensor*>(max), static_cast<dmsSensor*>(maxAbs), static_cast<dmsSensor*>(min)})
            ASSERT_TRUE(s->Verify());
        double v = 0.0;
        source->valid = false;
        EXPECT_FALSE(max->Value(v));
        for (double x : c.values) {
            source->valid = !std::isnan(x);
            source->value = x;
            AcceptedStep();
        }
        ASSERT_TRUE(max->Value(v));
        EXPECT_EQ(v, c.max);
        ASSERT_TRUE(maxAbs->Value(v));
        EXPECT_EQ(v, c.maxAbs);
        ASSERT_TRUE(min->Value(v));
        EXPECT_EQ(v, c.min);
        EXPECT_EQ(max->VariableUnit().exponents, U("m").exponents);
    }
}

TEST_F(ExtremumSensorsTest, ARunStartsFromTheDesignExtremeAndReleaseGoesBack)
{
    Given* source = MakeGiven(2.0);
    auto* max = Over<dmsSensorMax>(source);
    ASSERT_TRUE(max->Verify());
    AcceptedStep();
    ASSERT_TRUE(max->Fixation());
    for (double x : {5.0, 8.0, 1.0}) {
        source->value = x;
        AcceptedStep();
    }
    double v = 0.0;
    ASSERT_TRUE(max->Value(v));
    EXPECT_EQ(v, 8.0);
    max->ReleaseFixation();
    ASSERT_TRUE(max->Value(v));
    EXPECT_EQ(v, 2.0);
}

TEST_F(ExtremumSensorsTest, AnEmptySourceIsReportedNotCalled)
{
    const std::size_t from = MessageLog::instance().entries().size();
    auto* max = Over<dmsSensorMax>(nullptr);
    EXPECT_FALSE(max->Verify());
    EXPECT_TRUE(Logged(20, 19, from));
    AcceptedStep();  // the notification must not reach an empty source
    double v = 0.0;
    EXPECT_FALSE(max->Value(v));
}

TEST_F(ExtremumSensorsTest, ExtremeOverAListWithItsTolerance)
{
    const struct {
        std::vector<double> values;  // NaN: no value
        bool min;
        bool valid;
        double expected;
    } cases[] = {
        {{2.0, 2.0 - 5e-9, 1.5}, true, true, 1.5},
        {{2.0, 2.0 - 5e-9}, true, true, 2.0},
        {{1.0, 1.0 + 5e-9, -3.0}, false, true, 1.0},
        {{NAN, NAN}, false, false, 0.0},
        {{}, false, false, 0.0},
    };
    for (const auto& c : cases) {
        std::vector<dmsPassport*> items;
        for (double x : c.values) {
            Given* g = MakeGiven(x);
            g->valid = !std::isnan(x);
            items.push_back(g);
        }
        dmsSensor* sensor = c.min ? static_cast<dmsSensor*>(OverList<dmsCurrentMin>(items))
                                  : static_cast<dmsSensor*>(OverList<dmsCurrentMax>(items));
        ASSERT_TRUE(sensor->Verify());
        CurrentCalcStamps()->MarkLevelChanged(2);
        double v = 0.0;
        EXPECT_EQ(sensor->Value(v), c.valid);
        if (c.valid) {
            EXPECT_EQ(v, c.expected);
        }
        if (!c.values.empty()) {
            EXPECT_EQ(sensor->UpdateLevel(), 2);
        }
    }
}

TEST_F(ExtremumSensorsTest, ListSensorsOfDifferentDimensionsAreRefused)
{
    const std::size_t from = MessageLog::instance().entries().size();
    auto* sensor = OverList<dmsCurrentMin>({MakeGiven(1.0, "m"), MakeGiven(1.0, "s")});
    EXPECT_FALSE(sensor->Verify());
    EXPECT_TRUE(Logged(20, 47, from));
}

// An item of the sensor type that is no sensor the list can read is refused naming the list's owner and the
// type required: the message ended in "<@2>".
TEST_F(ExtremumSensorsTest, AListItemThatIsNoSensorIsNamedWithTheRequiredType)
{
    class SensorTyped : public dmsPassport {
    public:
        SensorTyped() : dmsPassport(typecode::SENSOR, 5) {}
    };
    auto* odd = new SensorTyped();
    root->AddChild(odd, true, true);
    const std::size_t from = MessageLog::instance().entries().size();
    auto* sensor = OverList<dmsCurrentMax>({MakeGiven(1.0), odd});
    EXPECT_FALSE(sensor->Verify());
    ASSERT_TRUE(Logged(16, 13, from));
    const auto& entries = MessageLog::instance().entries();
    const auto found = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end(),
                                    [](const auto& e) { return e.group == 16 && e.code == 13; });
    EXPECT_EQ(found->args.size(), 2u);
    EXPECT_EQ(found->text.find('@'), std::string::npos) << found->text;
}

TEST_F(ExtremumSensorsTest, DerivedClassesAndTheSensorSumAreInTheTable)
{
    InstallDerivedSensorKinds();
    for (int code : {methodcode::MAX_VALUE, methodcode::MAX_ABS_VALUE, methodcode::MIN_VALUE, methodcode::CURRENT_MIN,
                     methodcode::CURRENT_MAX, methodcode::SUM_LIST_ELEM, methodcode::INTEGRAL}) {
        SensorKindMaker maker = FindSensorKind(code);
        ASSERT_NE(maker, nullptr) << code;
        dmsPassport* object = maker(code);
        root->AddChild(object, true, true);
        EXPECT_EQ(object->MethodCode(), code);
        EXPECT_EQ(object->TypeCode(), typecode::SENSOR);
    }
    dmsPassport* sum = FindSensorKind(methodcode::SUM_LIST_ELEM)(methodcode::SUM_LIST_ELEM);
    root->AddChild(sum, true, true);
    EXPECT_NE(dynamic_cast<dmsVarSumList<typecode::SENSOR>*>(sum), nullptr);
}

}  // namespace
