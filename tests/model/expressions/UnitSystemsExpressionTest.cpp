// Quantities written with their own unit inside a model of any unit system mean the same SI value, sums of
// different dimensions are refused with the units named in the system's texts, and a unit that is not in
// the table is refused where it stands.
#include <cmath>
#include <string>

#include "model/writer/ModelTextWriter.h"

#include "tests/model/expressions/ExpressionFixture.h"

namespace {

using UnitSystemExpressions = ExpressionTest;

struct BackToSI {
    ~BackToSI() { selectUnitSystem("SI"); }
};

constexpr double kDeg = 0.01745329251994;  // the degree's factor in the unit table

const char* const kSystems[] = {"SI", "CGS", "US", "MKGFS", "SI; set length = mm; set angle = deg"};

TEST_F(UnitSystemExpressions, QuantitiesWithTheirOwnUnitHaveTheirSIValueInEverySystem)
{
    const struct {
        const char* text;
        double si;
        const char* unit;  // its dimension, as an SI unit text
    } cases[] = {
        {"1 [kN] + 500 [N]", 1500, "N"},
        {"30 [deg]", 30 * kDeg, "rad"},
        {"2 [N s / m] * 3 [m / s]", 6, "N"},
        {"2 [kN] / 4 [N]", 500, ""},
        {"2 [kg m2]", 2, "kg m2"},
        {"3 [N / m2]", 3, "Pa"},
        {"1 [kgf] + 1 [lbf]", 9.80665 + 4.44822, "N"},
        {"1 [in] * 1 [din]", 0.0254 * 1e-5, "J"},
        {"50 [%]", 0.5, ""},
        {"1 [kN] * 2 [mm]", 2, "J"},
        {"30 [deg/s] * 2 [s]", 60 * kDeg, "rad"},
        {"3 [cm] + 2 [in]", 0.03 + 0.0508, "m"},
    };
    BackToSI restore;
    for (const char* system : kSystems) {
        TearDown();
        SetUp();
        SCOPED_TRACE(system);
        std::string text = std::string("set units = ") + system + ";\n";
        for (std::size_t k = 0; k < std::size(cases); ++k)
            text += "scalar q" + std::to_string(k) + " = " + cases[k].text + ";\n";
        ASSERT_EQ(Read(text), 0) << error.code << " line " << error.line;
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].text);
            double value = NAN;
            dmsPassport* object = Find("q" + std::to_string(k));
            ASSERT_TRUE(ValueOf(object, value));
            EXPECT_NEAR(value, cases[k].si, 1e-15 * std::fabs(cases[k].si));
            EXPECT_EQ(AsVariable(object)->VariableUnit().exponents, UnitOf(cases[k].unit).exponents);
        }
    }
}

TEST_F(UnitSystemExpressions, ALengthAddedToAForceIsRefusedInTheSystemsUnits)
{
    const struct {
        const char* system;
        const char* message;
    } cases[] = {
        {"SI", "E: Несовместимые единицы измерения: < [m] > и < [N] >"},
        {"CGS", "E: Несовместимые единицы измерения: < [cm] > и < [din] >"},
        {"US", "E: Несовместимые единицы измерения: < [in] > и < [lbf] >"},
        {"MKGFS", "E: Несовместимые единицы измерения: < [m] > и < [kgf] >"},
        {"SI; set length = mm", "E: Несовместимые единицы измерения: < [mm] > и < [N] >"},
    };
    BackToSI restore;
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        SCOPED_TRACE(c.system);
        const std::uint64_t mark = messageCount();
        EXPECT_NE(Read(std::string("set units = ") + c.system + ";\nscalar bad = 1 [m] + 1 [kN];\n"), 0);
        EXPECT_NE(MessagesSince(mark).find(c.message), std::string::npos) << MessagesSince(mark);
        // A unit the table does not know is no unit: the reader stops at it.
        TearDown();
        SetUp();
        EXPECT_EQ(Read(std::string("set units = ") + c.system + ";\nscalar n = 1 [rpm];\n"), 35);
    }
}

}  // namespace

namespace {

// A function's arguments declared in units of their own take any argument of their dimension by its SI value.
TEST_F(UnitSystemExpressions, FunctionArgumentsInTheirOwnUnitsTakeSIValuesInEverySystem)
{
    const struct {
        const char* name;
        double si;
    } cases[] = {
        {"a", 2 * 4.44822 / 0.0254},  // 2 lbf/in over 1 m
        {"b", 2 * 4.44822 * 3},       // 2 lbf/in over 3 in
        {"c", 0.02 + 2 * 0.0254},     // 2 N/m over 1 cm and 1 N s/m at 2 in/s
        {"e", 60 * kDeg},             // 30 deg/s for 2 s
        {"e2", 1800 * kDeg},          // and for a minute
    };
    BackToSI restore;
    for (const char* system : kSystems) {
        TearDown();
        SetUp();
        SCOPED_TRACE(system);
        ASSERT_EQ(Read(std::string("set units = ") + system +
                       ";\nfunction f(x[in]) = 2 [lbf/in] * #x;\nscalar a = f(1 [m]);\nscalar b = f(3 [in]);\n"
                       "function h(x[m], v[m/s]) = #x * 2 [N/m] + #v * 1 [N s/m];\nscalar c = h(1 [cm], 2 [in/s]);\n"
                       "function d(t[s]) = 30 [deg/s] * #t;\nscalar e = d(2 [s]);\nscalar e2 = d(1 [min]);\n"),
                  0)
            << error.code << " line " << error.line;
        for (const auto& c : cases) {
            double value = NAN;
            ASSERT_TRUE(ValueOf(Find(c.name), value)) << c.name;
            EXPECT_NEAR(value, c.si, 1e-14 * c.si) << c.name;
        }
    }
}

}  // namespace
namespace {

// A scalar entered in per cent holds a pure number: varied by a study it is written as that number, which
// reads back as the same value in every system (a "[1]" after it is no unit text the reader takes, so the
// model written after a sweep could not be opened again).
TEST_F(UnitSystemExpressions, AVariedPercentageIsWrittenAsANumberThatReadsBack)
{
    BackToSI restore;
    for (const char* system : kSystems) {
        TearDown();
        SetUp();
        SCOPED_TRACE(system);
        ASSERT_EQ(Read(std::string("set units = ") + system + ";\nscalar p = 30 [%];\nscalar q = 2 * p;\n"), 0);
        auto* scalar = dynamic_cast<VariedScalar*>(Find("p"));
        ASSERT_NE(scalar, nullptr);
        ASSERT_TRUE(scalar->CanBeVaried());
        scalar->SetValue(0.4);
        std::string text;
        ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
        EXPECT_NE(text.find("scalar p = 0.4;"), std::string::npos) << text;
        TearDown();
        SetUp();
        ASSERT_EQ(Read(text), 0) << error.code << "\n" << text;
        double p = NAN, q = NAN;
        ASSERT_TRUE(ValueOf(Find("p"), p));
        ASSERT_TRUE(ValueOf(Find("q"), q));
        EXPECT_EQ(p, 0.4);
        EXPECT_EQ(q, 0.8);
    }
}

// A number program code makes, or a bare number that takes the unit of a pure number, writes no unit.
TEST_F(UnitSystemExpressions, APureNumberIsWrittenWithoutAUnit)
{
    Unit pure = UnitOf("%");
    pure.factor = 1;
    ASSERT_EQ(pure.quantityCode, kQuantityDimensionless);
    auto* made = new dmsValue();
    root->AddChild(made, true, true);
    made->SetWithUnit(0.5, pure, true, false);
    EXPECT_EQ(made->Text(), "0.5");
    made->SetWithUnit(3.0, pure, false, false);
    EXPECT_EQ(made->Text(), "3");
    made->InitZero(root, pure);
    EXPECT_EQ(made->Text(), "0");
    auto* bare = dynamic_cast<dmsValue*>(Typed("7"));
    ASSERT_NE(bare, nullptr);
    ASSERT_TRUE(bare->MatchUnit(pure));
    EXPECT_EQ(bare->Text(), "7");
    EXPECT_EQ(bare->Value(), 7.0);
}

}  // namespace
namespace {

// A pure number typed in a unit of its own ("30 [%]") and taken where a pure number is expected keeps its
// unit in its text: the text without it would read back a hundred times larger than the value it holds.
TEST_F(UnitSystemExpressions, APercentageTakenAsAPureNumberReadsBackAsItsValue)
{
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"30 [%]", 0.3}, {"7 []", 7}, {"0.25", 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* value = dynamic_cast<dmsValue*>(Typed(c.typed));
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->MatchUnit(Unit{}));
        EXPECT_EQ(value->Value(), c.value);
        double back = NAN;
        ASSERT_TRUE(ValueOf(Typed(value->GetRefText()), back)) << value->GetRefText();
        EXPECT_EQ(back, c.value) << value->GetRefText();
    }
}

}  // namespace
