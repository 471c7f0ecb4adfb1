// Value sources: which providers they take, how they check them against the owner's units, and what they
// answer for functions, scalars and sensors.
#include <gtest/gtest.h>

#include <string>

#include "base/MessageLog.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "model/variables/ValueSource.h"
#include "model/variables/dmsSensor.h"
#include "tests/model/language/ReaderFixture.h"

namespace {

Unit U(const char* text)
{
    Unit unit;
    EXPECT_TRUE(parseUnit(unit, text)) << text;
    return unit;
}

// A sensor whose value is never computed: its cache holds no value.
class SilentSensor : public dmsSensor {
public:
    SilentSensor() : dmsSensor(5) { SetVariableUnit(U("N")); }
};

class ValueSourceTest : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        ASSERT_EQ(Read("function spring(d[m]) = 1000 [N/m] * #d * #d / 1 [m];\n"
                       "function three(a[m], b[m/s], c[s]) = 1 [N];\n"
                       "function badSecond(a[m], b[s]) = 1 [N];\n"
                       "function length(a[m]) = #a;\n"
                       "scalar preload = 50 [N];\n"
                       "scalar distance = 2 [m];\n"),
                  0)
            << error.code;
        owner = new dmsPassport(typecode::SCALAR, methodcode::DEFINE, 0, std::nullopt, nullptr);
        owner->SetName(std::string_view("owner"));
        root->AddChild(owner, true, true);
        store->objectList.Append(owner);  // the store frees it with the model
    }

    // A source of a force over a deformation and a velocity, as a damper states it.
    ValueSource ForceSource() { return ValueSource(owner, U("N"), U("N"), {U("m"), U("m/s")}); }

    static const LogMessage& Last() { return MessageLog::instance().entries().back(); }

    dmsPassport* owner = nullptr;
};

TEST_F(ValueSourceTest, FunctionsAreCheckedAgainstTheSignature)
{
    const struct {
        const char* provider;
        bool ok;
        int code;                          // message code of group 26 when refused
        std::vector<std::string> numbers;  // the numeric arguments the message carries
    } cases[] = {
        {"spring", true, 0, {}},            // one argument where two are supplied
        {"three", false, 122, {"3", "2"}},  // more arguments than supplied
        {"badSecond", false, 121, {"2"}},   // the second argument has another dimension
        {"length", false, 120, {}},         // the value is a length, not a force
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        ValueSource source = ForceSource();
        source.Assign(Find(c.provider));
        EXPECT_EQ(source.Kind(), typecode::FUNCTION);
        const std::uint64_t before = messageCount();
        EXPECT_EQ(source.Verify(), c.ok);
        if (c.ok) {
            EXPECT_EQ(messageCount(), before);
            continue;
        }
        ASSERT_GT(messageCount(), before);
        EXPECT_EQ(Last().group, 26);
        EXPECT_EQ(Last().code, c.code);
        for (const std::string& number : c.numbers)
            EXPECT_NE(std::find(Last().args.begin(), Last().args.end(), number), Last().args.end()) << number;
    }
}

// A source given nothing it can take stays empty; its check names the owner.
TEST_F(ValueSourceTest, AnEmptySourceIsReported)
{
    ValueSource source = ForceSource();
    source.Assign(nullptr);
    EXPECT_EQ(source.Object(), nullptr);
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(source.Verify());
    ASSERT_EQ(messageCount(), before + 1);
    EXPECT_EQ(Last().group, 5);
    EXPECT_EQ(Last().code, 1);
    EXPECT_NE(std::find(Last().args.begin(), Last().args.end(), "owner"), Last().args.end());
}

TEST_F(ValueSourceTest, AFunctionIsEvaluatedWithItsDerivatives)
{
    ValueSource source = ForceSource();
    source.Assign(Find("spring"));
    ASSERT_TRUE(source.Verify());
    double f = 0, d1 = 0, d2 = 0;
    ASSERT_TRUE(source.Value(f, 0.1, 7.0));
    ASSERT_TRUE(source.Derivative(d1, 0, 0.1, 7.0));
    ASSERT_TRUE(source.SecondDerivative(d2, 0, 0.1, 7.0));
    EXPECT_NEAR(f, 1000 * 0.01, 1e-12);
    EXPECT_NEAR(d1, 2 * 1000 * 0.1, 1e-9);
    EXPECT_NEAR(d2, 2 * 1000, 1e-9);
    EXPECT_EQ(source.ArgumentCount(), 1);
    const double args[] = {0.2, 1.0};
    ASSERT_TRUE(source.ValueWithArgs(f, 2, args));
    EXPECT_NEAR(f, 1000 * 0.04, 1e-12);
    EXPECT_FALSE(source.ValueWithArgs(f, 6, args));
    ASSERT_TRUE(source.ValueAt(f, {0.3, 1.0}));
    EXPECT_NEAR(f, 1000 * 0.09, 1e-12);
    EXPECT_NE(source.AsFunctionExpression(), nullptr);
}

TEST_F(ValueSourceTest, ScalarsAndSensorsGiveTheirValueAndNoSlope)
{
    ValueSource source = ForceSource();
    source.Assign(Find("preload"));
    EXPECT_EQ(source.Kind(), typecode::SCALAR);
    ASSERT_TRUE(source.Verify());
    double v = 0, d = 1;
    ASSERT_TRUE(source.Value(v, 1.0, 2.0));
    EXPECT_DOUBLE_EQ(v, 50.0);
    ASSERT_TRUE(source.Derivative(d, 0));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(source.SmoothnessOrder(), 3);
    EXPECT_EQ(source.ArgumentCount(), 0);
    EXPECT_EQ(source.AsFunctionExpression(), nullptr);

    // An object that is neither a function, a scalar nor a sensor changes nothing.
    source.Assign(owner);
    EXPECT_EQ(source.Kind(), typecode::SCALAR);
    EXPECT_EQ(source.Object(), Find("preload"));

    ValueSource wrong = ForceSource();
    wrong.Assign(Find("distance"));
    EXPECT_FALSE(wrong.Verify());
    EXPECT_EQ(Last().group, 26);
    EXPECT_EQ(Last().code, 120);

    auto* sensor = new SilentSensor();
    root->AddChild(sensor, true, true);
    store->objectList.Append(sensor);
    ValueSource measured = ForceSource();
    measured.Assign(sensor);
    EXPECT_EQ(measured.Kind(), typecode::SENSOR);
    EXPECT_TRUE(measured.Verify());
    v = 5.0;
    EXPECT_FALSE(measured.Value(v));
    EXPECT_EQ(v, 0.0);
}

// A number written straight into the slot is a constant: its value, no slope, and its unit checked
// like a scalar's.
TEST_F(ValueSourceTest, ANumberInTheSlotIsAConstant)
{
    auto* number = new dmsValue(4.0);
    root->AddChild(number, false, true);
    store->objectList.Append(number);
    ValueSource ratio(owner, Unit{}, Unit{}, {U("m")});
    ratio.Assign(number);
    EXPECT_EQ(ratio.Kind(), typecode::SCALAR);
    EXPECT_EQ(ratio.Object(), number);
    ASSERT_TRUE(ratio.Verify());
    double v = 0, d = 1;
    ASSERT_TRUE(ratio.Value(v, 0.5));
    EXPECT_EQ(v, 4.0);
    ASSERT_TRUE(ratio.Derivative(d, 0, 0.5));
    EXPECT_EQ(d, 0.0);

    ValueSource force = ForceSource();
    force.Assign(number);
    EXPECT_FALSE(force.Verify());
    EXPECT_EQ(Last().group, 26);
    EXPECT_EQ(Last().code, 120);
}

TEST_F(ValueSourceTest, ParameterDimensionCheckNamesBothUnits)
{
    auto* distance = AsVariable(Find("distance"));
    EXPECT_TRUE(checkParamDimension(owner, distance, "m"));
    EXPECT_TRUE(checkParamDimension(owner, distance, ""));  // no unit asked: anything goes
    EXPECT_FALSE(checkParamDimension(owner, distance, "N"));
    EXPECT_EQ(Last().group, 5);
    EXPECT_EQ(Last().code, 103);
    ASSERT_EQ(Last().args.size(), 4u);
    EXPECT_EQ(Last().args[0], "distance");
    EXPECT_EQ(Last().args[1], "owner");
    EXPECT_EQ(Last().args[2], "[N]");
    EXPECT_EQ(Last().args[3], "[m]");
    // A unit the system names by its symbols is named alike, without the blank that sets it after a number.
    EXPECT_FALSE(checkParamDimension(owner, distance, "m2"));
    ASSERT_EQ(Last().args.size(), 4u);
    EXPECT_EQ(Last().args[2], "[m2]");
}

}  // namespace
