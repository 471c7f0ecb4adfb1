#include <cfloat>
#include <cmath>

#include "ExpressionFixture.h"

namespace {

class NumericValues : public ExpressionTest {
protected:
    // A value as the reader makes it: unit, number and text, then its check.
    dmsValue* Entered(double number, const char* unit, const std::string& text)
    {
        auto* value = new dmsValue();
        root->AddChild(value, true, true);
        value->SetUnit(UnitOf(unit));
        value->SetValue(number);
        value->SetText(text);
        EXPECT_TRUE(value->Update()) << text;
        return value;
    }
};

TEST_F(NumericValues, ConversionToSIHappensOnceAndKeepsTinyValues)
{
    const struct {
        double number;
        const char* unit;
        double si;
    } cases[] = {
        {5, "mm", 0.005}, {3e-25, "m", 3e-25}, {-1e-24, "m", -1e-24}, {2e-24, "m", 2e-24}, {1.5, "km", 1500.0},
    };
    for (const auto& c : cases) {
        dmsValue* value = Entered(c.number, c.unit, "x");
        EXPECT_EQ(value->Value(), c.si) << c.number << " " << c.unit;
        ASSERT_TRUE(value->Update());
        EXPECT_EQ(value->Value(), c.si) << "checked twice";
    }
    // An infinite result is refused with the largest finite value in the message.
    auto* huge = new dmsValue();
    root->AddChild(huge, true, true);
    huge->SetUnit(UnitOf("km"));
    huge->SetValue(DBL_MAX);
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(huge->Update());
    EXPECT_NE(MessagesSince(mark).find("E: Абсолютное значение скаляра превышает максимально допустимое значение 1797"),
              std::string::npos)
        << MessagesSince(mark);
}

TEST_F(NumericValues, ReferenceTextKeepsTheEnteredTextWithoutBlanksBeforeTheUnit)
{
    EXPECT_EQ(Entered(5, "mm", "  5   [mm]  ")->GetRefText(), "5[mm]  ");
    EXPECT_EQ(Entered(7, "", " 7 ")->GetRefText(), "7");
    auto* generated = new dmsValue(0.5);
    root->AddChild(generated, true, true);
    EXPECT_EQ(generated->GetRefText(), "0.5");
}

TEST_F(NumericValues, ABareNumberTakesTheUnitOfItsOneUser)
{
    const Unit newton = UnitOf("N");
    const Unit metre = UnitOf("m");
    dmsValue* bare = Entered(7, "", "7");
    ASSERT_TRUE(bare->MatchUnit(newton));
    EXPECT_EQ(bare->GetUnitOfValue().exponents, newton.exponents);
    EXPECT_EQ(bare->Text(), "7 [N]");
    EXPECT_DOUBLE_EQ(bare->Value(), 7.0);
    // Later calls only test the unit.
    EXPECT_FALSE(bare->MatchUnit(metre));

    dmsValue* shared = Entered(7, "", "7");
    auto* a = new dmsList(5);
    auto* b = new dmsList(5);
    root->AddChild(a, true, true);
    root->AddChild(b, true, true);
    a->SetElement(0, shared);
    b->SetElement(0, shared);
    EXPECT_FALSE(shared->MatchUnit(newton));
    EXPECT_TRUE(shared->GetUnitOfValue().isDimensionless());

    dmsValue* empty = Entered(7, "", "7 []");
    EXPECT_FALSE(empty->MatchUnit(newton));
    EXPECT_TRUE(empty->MatchUnit(Unit{}));
    EXPECT_EQ(empty->Text(), "7 ");

    dmsValue* unbounded = Entered(1, "", "INF");
    ASSERT_TRUE(unbounded->MatchUnit(metre));
    EXPECT_EQ(unbounded->Text(), "INF");
    EXPECT_EQ(unbounded->GetUnitOfValue().exponents, metre.exponents);

    auto* generated = new dmsValue(0.5);
    root->AddChild(generated, true, true);
    ASSERT_TRUE(generated->MatchUnit(metre));
    EXPECT_EQ(generated->Text(), "0.5 [m]");
    EXPECT_EQ(generated->Value(), 0.5);
}

TEST_F(NumericValues, ValuesMadeByProgramCodeWriteTheirText)
{
    auto* value = new dmsValue();
    root->AddChild(value, true, true);
    value->SetWithUnit(2.5, UnitOf("m"), false, false);
    EXPECT_EQ(value->Text(), "2 [m]");
    EXPECT_TRUE(value->IsInternal());
    value->SetWithUnit(2.5, UnitOf("m"), true, false);
    EXPECT_EQ(value->Text(), "2.5 [m]");
    value->SetWithUnit(1.0, Unit{}, true, true);
    EXPECT_EQ(value->Text(), "INF");
    value->InitZero(root, UnitOf("kg"));
    EXPECT_EQ(value->Text(), "0 [kg]");
    EXPECT_EQ(value->Value(), 0.0);
}

// A value that program code sets writes a text that reads back as the same double in every unit
// system: in the system's unit where that product of the reader gives the value, in SI where no number
// of the system's unit can (the factor of a centimetre is no power of two).
TEST_F(NumericValues, GeneratedTextsReadBackToTheSameDoubleInEverySystem)
{
    struct BackToSI {
        ~BackToSI() { selectUnitSystem("SI"); }
    } restore;
    for (const char* system : {"SI", "CGS", "US", "MKGFS"}) {
        ASSERT_EQ(Read(std::string("set units = ") + system + ";"), 0) << system;
        for (const char* unit : {"m", "N", "kg", "J", "m/s^2", "1/s", "rad", ""}) {
            // Values over six decades with every last bit pattern: x = 1.37^k (1 + k 2^-52).
            for (int k = -40; k <= 40; ++k) {
                const double x = std::pow(1.37, k) * (1 + k * DBL_EPSILON) * (k % 2 ? -1 : 1);
                for (const bool program : {true, false}) {
                    auto* value = new dmsValue();
                    root->AddChild(value, true, true);
                    if (program) {
                        value->SetUnit(UnitOf(unit));
                        value->SetValue(x);
                    } else {
                        value->SetWithUnit(x, UnitOf(unit), true, false);
                    }
                    const std::string text = program ? value->GetRefText() : value->Text();
                    double back = NAN;
                    ASSERT_TRUE(ValueOf(Typed(text), back)) << system << " " << text;
                    EXPECT_EQ(back, x) << system << " [" << unit << "] " << text;
                    Unit read;
                    ASSERT_TRUE(Typed(text)->GetUnit(read));
                    EXPECT_EQ(read.exponents, UnitOf(unit).exponents) << text;
                }
            }
        }
    }
    // Where the system's unit gives the value back, it is the one written.
    ASSERT_EQ(Read("set units = CGS;"), 0);
    auto* half = new dmsValue();
    root->AddChild(half, true, true);
    half->SetWithUnit(0.5, UnitOf("m"), true, false);
    EXPECT_EQ(half->Text(), "50 [cm]");
}

}  // namespace

namespace {

using Strings = ExpressionTest;

TEST_F(Strings, ReferencesReachTheLiteralAndACycleIsReported)
{
    ASSERT_EQ(Read("string s0 = \"text\"; string s1 = s0; string s2 = s1;"), 0);
    EXPECT_EQ(StringTextOf(Find("s2")), "text");
    auto* s1 = dynamic_cast<dmsStringRef*>(Find("s1"));
    auto* s2 = dynamic_cast<dmsStringRef*>(Find("s2"));
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->GetTarget(), Find("s0"));
    EXPECT_TRUE(s2->Verify());
    // Edited into a loop: s1 refers to s2, which refers to s1.
    ASSERT_TRUE(s1->SetParam(0, s2));
    EXPECT_EQ(s2->Text(), "");
    EXPECT_EQ(s2->GetTarget(), s2);
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(s2->Verify());
    EXPECT_NE(MessagesSince(mark).find("E: В объекте < s2 > обнаружена циклическая зависимость: s2 -> s1 -> s2"),
              std::string::npos)
        << MessagesSince(mark);
}

}  // namespace

namespace {

using ScalarDefinitions = ExpressionTest;

// A varied scalar puts the new SI number into its definition; expressions that use it follow.
TEST_F(ScalarDefinitions, AVariedNumberIsReadByItsUsers)
{
    ASSERT_EQ(Read("scalar L = 0.75 [m]; scalar two = 2 * L; scalar e = two + L;"), 0) << error.code;
    auto* scalar = dynamic_cast<VariedScalar*>(Find("L"));
    ASSERT_NE(scalar, nullptr);
    ASSERT_TRUE(scalar->CanBeVaried());
    EXPECT_DOUBLE_EQ(scalar->CurrentScalarValue(), 0.75);
    scalar->SetValue(1.5);
    auto* number = dynamic_cast<dmsValue*>(Find("L")->GetParamRaw(0));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->Text(), "");
    EXPECT_EQ(number->GetRefText(), "1.5 [m]");
    ASSERT_TRUE(Find("two")->Update());
    ASSERT_TRUE(Find("e")->Update());
    double value = 0.0;
    ASSERT_TRUE(ValueOf(Find("e"), value));
    EXPECT_DOUBLE_EQ(value, 4.5);
    EXPECT_FALSE(dynamic_cast<VariedScalar*>(Find("two")) && dynamic_cast<VariedScalar*>(Find("two"))->CanBeVaried());
}

// A number's text is kept whole at every length, short texts in place and long ones apart: as entered,
// written back, and when a bare number takes its user's unit (the text then grows by the unit).
TEST_F(NumericValues, TextsOfEveryLengthAreKeptAndGrowWhole)
{
    const Unit newton = UnitOf("N");
    for (const std::string text : {"", "7", "12345678901234", "123456789012345", "1234567890123456",
                                   "1.00000000000000000000000000000000000002"}) {
        SCOPED_TRACE(text.size());
        dmsValue* value = Entered(7, "", text);
        EXPECT_EQ(value->Text(), text);
        EXPECT_EQ(value->GetValueText(), text);
        ASSERT_TRUE(value->MatchUnit(newton));
        EXPECT_EQ(value->Text(), text.empty() ? std::string("7 [N]") : text + " [N]");
        EXPECT_EQ(value->GetUnitOfValue().exponents, newton.exponents);
        value->SetValue(1);
        EXPECT_EQ(value->Text(), "");
    }
}

}  // namespace
