// Scalars computed at their check: the definite integral "_S", the sum of a run of list elements
// ("sumList", both forms) and the fixed copy of a value ("fixValue"), read from model text where the
// language makes them. Expected values are closed-form integrals and sums.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/MessageLog.h"
#include "model/values/dmsSensorConst.h"
#include "model/variables/ComputedScalars.h"
#include "model/variables/dmsVarSumList.h"
#include "tests/model/language/ReaderFixture.h"

namespace {

// Parses a unit such as "m" or "kg" for the expected side of a comparison. Text that does not
// parse marks the test failed but does not stop it, and the caller still receives the unit as the
// parser left it.
Unit U(const char* text)
{
    Unit unit;
    EXPECT_TRUE(parseUnit(unit, text)) << text;
    return unit;
}

// A sensor that computes the value it is given.
class Given : public dmsSensor {
public:
    Given() : dmsSensor(5) {}
    // Publishes whatever the member holds at that moment, so a test that changes the member sees
    // the new number only after the sensor computes again.
    void Compute() override { SetComputed(value, true); }
    double value = 0.0;
};

// Adds to the reader fixture the cleanup of objects built by hand and two lookups: the value of a
// named variable and the presence of a message in the log.
class ComputedScalarsTest : public ReaderTest {
protected:
    // Objects a test made by hand and placed among the root's children are listed before the store
    // goes, so that it frees them with the model.
    void TearDown() override
    {
        // Must run before the base TearDown, while the store still exists. The IsListed() test
        // keeps an object that the store already holds from being entered twice. Only direct
        // children of the root are visited, so an object made by hand has to be added to the root
        // to be covered.
        if (store && root)
            for (auto* child : root->GetChildren())
                if (!child->IsListed())
                    store->objectList.Append(child);
        ReaderTest::TearDown();
    }

    // Looks the variable up by name and evaluates it in the current state. A missing variable or a
    // failed evaluation gives NAN, which compares unequal to everything, so the caller's own
    // expectation fails as well. The unit is written before the evaluation and stays untouched
    // when the name is not found.
    double ValueOf(const char* name, Unit* unit = nullptr)
    {
        auto* variable = AsVariable(Find(name));
        EXPECT_NE(variable, nullptr) << name;
        if (!variable)
            return NAN;
        if (unit)
            *unit = variable->VariableUnit();
        double v = NAN;
        EXPECT_TRUE(variable->CurrentValue(v)) << name;
        return v;
    }
    // Searches the whole log, not just the newest entry, so a test with several cases has to
    // truncate the log before each one or an earlier message would satisfy a later case.
    static bool Logged(int group, int code)
    {
        for (const LogMessage& m : MessageLog::instance().entries())
            if (m.group == group && m.code == code)
                return true;
        return false;
    }
};

TEST_F(ComputedScalarsTest, IntegralsMatchTheirClosedFormsAndCarryTheProductUnit)
{
    ASSERT_EQ(Read("function ramp(t[s]) = 3 [m/s^2] * #t;\n"
                   "function bell(x[]) = 1 / (1 + #x * #x);\n"
                   "function length(t[s]) = 1 [m];\n"
                   "scalar s1 = _S(ramp, 0 [s], 2 [s]);\n"
                   "scalar s2 = _S(bell, -5, 5, relErr_S = 1e-10);\n"
                   "scalar s3 = _S(length, 0 [s], 2 [s]);\n"
                   "scalar s4 = _S(bell, 0, 1, relErr_S = 0);\n"
                   "scalar s5 = _S(bell, 0, 1, relErr_S = -1e-9);\n"),
              0)
        << error.code << " line " << error.line << " column " << error.column;
    Unit unit;
    // The integral of 3t from 0 to 2 is 3 * 4 / 2 = 6. Its unit is that of the integrand times
    // that of the argument: m/s^2 * s, times s again, gives m.
    EXPECT_NEAR(ValueOf("s1", &unit), 6.0, 1e-9);
    EXPECT_EQ(unit.exponents, U("m").exponents);
    EXPECT_NEAR(ValueOf("s2"), 2 * std::atan(5.0), 1e-9);
    EXPECT_NEAR(ValueOf("s3", &unit), 2.0, 1e-12);
    // A constant 1 m integrated over 2 s gives 2 m*s, so the expected unit is a metre with the
    // time exponent raised to 1.
    Unit metreSecond = U("m");
    metreSecond.exponents[kTime] = 1;
    EXPECT_EQ(unit.exponents, metreSecond.exponents);
    // A relative error of 0, or one as slightly negative as -1e-9, is accepted and still gives
    // atan(1) = pi/4. The refusal test shows that -1e-6 is not.
    EXPECT_NEAR(ValueOf("s4"), std::numbers::pi / 4, 1e-9);
    EXPECT_NEAR(ValueOf("s5"), std::numbers::pi / 4, 1e-9);
}

// Integrands that the panel quadrature alone gets wrong: sin(x)^2 over [0, 100] (8.88 in place of 50.218) and
// sqrt(x) from its singular end (off by 6e-5); the scalar holds its relative tolerance 1e-6.
TEST_F(ComputedScalarsTest, IntegralsHoldTheirToleranceWhereThePanelsAlias)
{
    ASSERT_EQ(Read("function wave(x[]) = sin(#x) * sin(#x);\n"
                   "function root(x[]) = sqrt(#x);\n"
                   "scalar s1 = _S(wave, 0, 100);\n"
                   "scalar s2 = _S(root, 0, 1);\n"
                   "scalar s3 = _S(wave, 100, 0);\n"),
              0)
        << error.code << " line " << error.line << " column " << error.column;
    // The antiderivative of sin(x)^2 is x/2 - sin(2x)/4, which at 100 gives 50 - sin(200)/4, about
    // 50.218, and at 0 gives 0.
    const double wave = 50.0 - std::sin(200.0) / 4;
    EXPECT_NEAR(ValueOf("s1"), wave, 1e-6 * wave);
    EXPECT_NEAR(ValueOf("s2"), 2.0 / 3.0, 1e-6);
    // Swapped bounds are accepted and only turn the sign of the result.
    EXPECT_NEAR(ValueOf("s3"), -wave, 1e-6 * wave);
}

TEST_F(ComputedScalarsTest, IntegralsRefuseWhatTheyCannotCompute)
{
    // Each statement breaks one rule: an integrand with two arguments, a lower and then an upper
    // bound whose unit is not that of the argument, a clearly negative relative error, and a
    // relative error with a dimension.
    const struct {
        const char* statement;
        int code;
    } cases[] = {
        {"scalar s = _S(two, 0, 1);", 38},
        {"scalar s = _S(ramp, 0 [m], 2 [s]);", 39},
        {"scalar s = _S(ramp, 0 [s], 2 [m]);", 40},
        {"scalar s = _S(ramp, 0 [s], 2 [s], relErr_S = -1e-6);", 42},
        {"scalar s = _S(ramp, 0 [s], 2 [s], relErr_S = 1e-6 [m]);", 43},
    };
    for (const auto& c : cases) {
        // Each case gets its own store, root and empty log. The names ramp, two and s can then be
        // defined again, and a message from the previous case cannot pass for this one.
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        MessageLog::instance().truncateMessages(0);
        const int code = Read(
            std::string("function ramp(t[s]) = 3 [m/s^2] * #t;\nfunction two(a[], b[]) = #a + #b;\n") + c.statement);
        // The verdict rests on the logged message alone; the code returned by the read appears
        // only in the failure text.
        EXPECT_TRUE(Logged(26, c.code)) << c.statement << " read " << code << " line " << error.line;
    }
}

TEST_F(ComputedScalarsTest, TheScalarSumAddsTheRunBetweenItsIndices)
{
    ASSERT_EQ(Read("list L = list( 1 [m], 2 [m], 3 [m], 4 [m], 5 [m] );\n"
                   "scalar a = sumList( L, 2, 4 );\n"
                   "scalar b = SumList( L, 3, 3 );\n"
                   "scalar c = sumList( L, 5 + 5e-9, 5 );\n"
                   "scalar d = sumList( L, 2.9999999999, 3 );\n"),
              0)
        << error.code;
    Unit unit;
    // Indices count from 1 and both ends belong to the run: elements 2 to 4 give 2 + 3 + 4 = 9.
    EXPECT_EQ(ValueOf("a", &unit), 9.0);
    EXPECT_EQ(unit.exponents, U("m").exponents);
    EXPECT_EQ(ValueOf("b"), 3.0);
    // The start exceeds the end by 5e-9, yet the run is accepted as the single element 5.
    EXPECT_EQ(ValueOf("c"), 5.0);
    EXPECT_EQ(ValueOf("d"), 5.0);  // floor(3 - 1e-10) = 2: elements 2 and 3
}

TEST_F(ComputedScalarsTest, TheSumRefusesBadIndicesAndMixedDimensions)
{
    // The bounds fail when reversed, below 1 (0.5 as well as 0) or past the fifth element, and an
    // index must be a plain number. In the last case the run 2 to 3 is all metres, but the newton
    // in element 1 still causes the refusal, so dimensions are compared over the whole list.
    const struct {
        const char* text;
        int group, code;
    } cases[] = {
        {"list L = list( 1, 2, 3, 4, 5 );\nscalar s = sumList( L, 4, 2 );", 26, 89},
        {"list L = list( 1, 2, 3, 4, 5 );\nscalar s = sumList( L, 0, 2 );", 26, 89},
        {"list L = list( 1, 2, 3, 4, 5 );\nscalar s = sumList( L, 0.5, 2 );", 26, 89},
        {"list L = list( 1, 2, 3, 4, 5 );\nscalar s = sumList( L, 1, 6 );", 26, 89},
        {"list L = list( 1, 2, 3, 4, 5 );\nscalar s = sumList( L, 1 [m], 2 );", 26, 87},
        {"list L = list( 1 [N], 2 [m], 3 [m] );\nscalar s = sumList( L, 2, 3 );", 26, 86},
    };
    for (const auto& c : cases) {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        MessageLog::instance().truncateMessages(0);
        Read(c.text);
        EXPECT_TRUE(Logged(c.group, c.code)) << c.text;
    }
}

// The sensor form follows its elements at every state; an element without a value leaves it without one.
TEST_F(ComputedScalarsTest, TheSensorSumFollowsItsElementsAndTakesTheirLargestLevel)
{
    std::vector<Given*> sensors;
    auto* list = new dmsList();
    for (int i = 0; i < 5; ++i) {
        auto* s = new Given();
        s->SetVariableUnit(U("N"));
        s->SetChannel(2);
        s->value = i + 1.0;
        root->AddChild(s, true, true);
        list->SetElement(i, s);
        sensors.push_back(s);
    }
    // Element 4 lies inside the run 2 to 4 and is the only one raised to level 4, so the sum has
    // to take its level from there and not from the first element.
    sensors[3]->SetChannel(4);
    root->AddChild(list, true, true);
    auto* objects = new dmsObjList(methodcode::DEFINE, 1);
    objects->SetElementType(typecode::SENSOR);
    objects->SetParam(0, list);
    root->AddChild(objects, true, true);
    // Builds an index scalar and checks it at once, so it has been verified before the sum that
    // uses it is.
    auto index = [&](double v) {
        auto* s = new dmsScalar();
        auto* value = new dmsValue(v);
        root->AddChild(value, true, true);
        s->SetParam(0, value);
        root->AddChild(s, true, true);
        EXPECT_TRUE(s->Verify());
        return s;
    };
    auto* sum = new dmsVarSumList<typecode::SENSOR>();
    root->AddChild(sum, true, true);
    sum->SetParam(0, objects);
    sum->SetParam(1, index(2));
    sum->SetParam(2, index(4));
    ASSERT_TRUE(sum->Verify());
    EXPECT_EQ(sum->UpdateLevel(), 4);
    EXPECT_EQ(sum->VariableUnit().exponents, U("N").exponents);
    CalcStamps& stamps = *CurrentCalcStamps();
    stamps.MarkLevelChanged(4);
    double v = 0;
    EXPECT_TRUE(sum->CurrentValue(v));
    EXPECT_EQ(v, 2.0 + 3.0 + 4.0);
    // Changes element 3 within the run. Marking level 2 alone leaves the level 4 element out of
    // date, so Value() reports failure; once level 4 is marked too, CurrentValue() gives 2 + 10 +
    // 4 = 16.
    sensors[2]->value = 10.0;
    stamps.MarkLevelChanged(2);
    EXPECT_FALSE(sum->Value(v));  // accelerations not known in the new state
    stamps.MarkLevelChanged(4);
    EXPECT_TRUE(sum->CurrentValue(v));
    EXPECT_EQ(v, 2.0 + 10.0 + 4.0);

    // A length sensor in the list fails even though the run does not reach it.
    sensors[0]->SetVariableUnit(U("m"));
    EXPECT_FALSE(sum->Verify());
}

TEST_F(ComputedScalarsTest, AFixedValueCopiesTheUnitAndValueAtItsCheck)
{
    auto* source = new dmsSensorConst();
    root->AddChild(source, true, true);
    source->SetVariableUnit(U("kg"));
    source->SetValue(3.25);
    auto* fixed = new dmsScalarFixValue();
    root->AddChild(fixed, true, true);
    fixed->SetParam(0, source);
    ASSERT_TRUE(fixed->Verify());
    // Changing the source after the check must not reach the copy, which keeps 3.25 until it is
    // verified again.
    source->SetValue(7.0);
    double v = 0;
    EXPECT_TRUE(fixed->CurrentValue(v));
    EXPECT_EQ(v, 3.25);
    EXPECT_EQ(fixed->VariableUnit().exponents, U("kg").exponents);
    // The copy reports itself as a scalar although its source is a sensor.
    EXPECT_EQ(fixed->TypeCode(), typecode::SCALAR);
    // A repeated check takes the value anew, so the copy now holds 7.
    ASSERT_TRUE(fixed->Verify());
    EXPECT_TRUE(fixed->CurrentValue(v));
    EXPECT_EQ(v, 7.0);
}

}  // namespace
