#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "base/Unit.h"

namespace {

using Exponents = std::array<std::int32_t, 6>;

// Builds the unit systems for a test and clears them afterwards.
class UnitSystems : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearUnitSystems();
        buildUnitSystems();
    }
    void TearDown() override { clearUnitSystems(); }
};

Unit composed(Exponents e)
{
    Unit u;
    u.exponents = e;
    return u;
}

Unit named(int code)
{
    Unit u;
    u.exponents = baseUnitTable[code].exponents;
    u.quantityCode = code;
    return u;
}

}  // namespace

TEST(UnitText, ParsesTheGrammar)
{
    struct Case {
        const char* text;
        double factor;
        Exponents exponents;
        int code;
    };
    const Case cases[] = {
        {"kg m / s2", 1, {1, 1, -2, 0, 0, 0}, 0},
        {"N", 1, {1, 1, -2, 0, 0, 0}, 5},
        {"km2", 1e6, {0, 2, 0, 0, 0, 0}, 0},
        {"km^2", 1e6, {0, 2, 0, 0, 0, 0}, 0},
        {"m ^ 2", 1, {0, 2, 0, 0, 0, 0}, 0},
        {"mm2", 1e-6, {0, 2, 0, 0, 0, 0}, 0},
        {"min2", 3600, {0, 0, 2, 0, 0, 0}, 0},
        {"kgf s2 / m", 9.80665, {1, 0, 0, 0, 0, 0}, 0},
        {"din / cm2", 1e-5 / (0.01 * 0.01), {1, -1, -2, 0, 0, 0}, 0},
        {"kgf m / s", 9.80665, {1, 2, -3, 0, 0, 0}, 0},
        {"%", 0.01, {0, 0, 0, 0, 0, 0}, 17},
        {"m %", 1, {0, 1, 0, 0, 0, 0}, 1},
        {"% m", 1, {0, 1, 0, 0, 0, 0}, 1},
        {"% / s", 0.01, {0, 0, -1, 0, 0, 0}, 0},
        {"deg", 0.01745329251994, {0, 0, 0, 1, 0, 0}, 4},
        {"1 / s", 1, {0, 0, -1, 0, 0, 0}, 0},
        {"/s2", 1, {0, 0, -2, 0, 0, 0}, 0},
        {"/ s", 1, {0, 0, -1, 0, 0, 0}, 0},
        {"m/s", 1, {0, 1, -1, 0, 0, 0}, 0},
        {"m2 s", 1, {0, 2, 1, 0, 0, 0}, 0},
        {"m1", 1, {0, 1, 0, 0, 0, 0}, 1},
        {"m10", 1, {0, 10, 0, 0, 0, 0}, 0},
        {"m / s kg", 1, {-1, 1, -1, 0, 0, 0}, 0},
        {"m\ts", 1, {0, 1, 1, 0, 0, 0}, 0},
        {"  m  ", 1, {0, 1, 0, 0, 0, 0}, 1},
        {"", 1, {0, 0, 0, 0, 0, 0}, 0},
        {" \r\n", 1, {0, 0, 0, 0, 0, 0}, 0},
        {"V A", 1, {1, 2, -3, 0, 0, 0}, 0},
        {"m99", 1, {0, 99, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const ParsedUnit p = parseUnitExpression(c.text);
        ASSERT_TRUE(p.ok) << c.text;
        EXPECT_DOUBLE_EQ(p.unit.factor, c.factor) << c.text;
        EXPECT_EQ(p.unit.exponents, c.exponents) << c.text;
        EXPECT_EQ(p.unit.quantityCode, c.code) << c.text;
        EXPECT_EQ(p.unit.index, -1) << c.text;
    }
}

TEST(UnitText, RefusesWhatTheGrammarLacks)
{
    const char* const cases[] = {
        "1",
        "1 s",
        "1 /",
        "m /",
        "1/m/s",
        "m 1",
        "m 2",
        "m0",
        "m^0",
        "m^^2",
        "m2^2",
        "m ^2 ^3",
        "MM",
        "ohm",
        "m,s",
        "2m",
        "m2s",
        "m / s / s",
        "s-1",
        "kg*m",
        "[m]",
        "m.s",
        "\xEC",
        "m^",
        "/",
        // powers are bounded, so that long numbers neither hang nor overflow
        "m100",
        "m99999999999",
        "m^99999999999999999999999",
        "m99 m99 m99 m99 m99 m99 m99 m99 m99 m99 m99",
    };
    for (const char* text : cases)
        EXPECT_FALSE(parseUnitExpression(text).ok) << text;
}

// The units an engineer writes first, each against its factor worked out by hand from the symbol table.
TEST(UnitText, EverydayEngineeringUnits)
{
    struct Case {
        const char* text;
        double factor;
        Exponents exponents;
        int code;
    };
    const Case cases[] = {
        {"[km / h]", 1000.0 / 3600.0, {0, 1, -1, 0, 0, 0}, 0},
        {"[kgf]", 9.80665, {1, 1, -2, 0, 0, 0}, 5},
        {"[kgf / cm2]", 9.80665 / (0.01 * 0.01), {1, -1, -2, 0, 0, 0}, 0},
        {"[MPa]", 1e6, {1, -1, -2, 0, 0, 0}, 7},
        {"[N / mm2]", 1 / (0.001 * 0.001), {1, -1, -2, 0, 0, 0}, 0},
        {"[deg]", 0.01745329251994, {0, 0, 0, 1, 0, 0}, 4},
        {"[deg / s]", 0.01745329251994, {0, 0, -1, 1, 0, 0}, 0},
        {"[rad / min]", 1.0 / 60.0, {0, 0, -1, 1, 0, 0}, 0},
        {"[g / cm3]", 0.001 / (0.01 * 0.01 * 0.01), {1, -3, 0, 0, 0, 0}, 0},
        {"[N m]", 1, {1, 2, -2, 0, 0, 0}, 0},
        {"[kgf m]", 9.80665, {1, 2, -2, 0, 0, 0}, 0},
        {"[W]", 1, {1, 2, -3, 0, 0, 0}, 8},
        {"[hp]", 745.7, {1, 2, -3, 0, 0, 0}, 8},
        {"[kW h]", 3.6e6, {1, 2, -2, 0, 0, 0}, 0},
        {"[N s / m]", 1, {1, 0, -1, 0, 0, 0}, 0},
        {"[kg m2]", 1, {1, 2, 0, 0, 0, 0}, 0},
        {"[m/s2]", 1, {0, 1, -2, 0, 0, 0}, 0},
        {"[1/s]", 1, {0, 0, -1, 0, 0, 0}, 0},
        {"[1/min]", 1.0 / 60.0, {0, 0, -1, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        Unit u;
        ASSERT_TRUE(parseUnit(u, c.text)) << c.text;
        EXPECT_NEAR(u.factor, c.factor, 1e-15 * c.factor) << c.text;
        EXPECT_EQ(u.exponents, c.exponents) << c.text;
        EXPECT_EQ(u.quantityCode, c.code) << c.text;
        EXPECT_NEAR(convertToSI(c.text, 2.5), 2.5 * c.factor, 1e-15 * c.factor) << c.text;
    }
    // One "/" at most, no signs and no operators: these have their own written forms above ("m/s2", "1/s",
    // "N m"), and "rpm" is no symbol of the table.
    for (const char* text : {"[m/s/s]", "[s^-1]", "[N*m]", "[rpm]", "[N.m]"}) {
        Unit u;
        EXPECT_FALSE(parseUnit(u, text)) << text;
        EXPECT_EQ(convertToSI(text, 2.5), 2.5) << text;
    }
}

TEST(UnitText, BracketsAndConversions)
{
    EXPECT_EQ(stripUnitBrackets("x [mm]"), "mm");
    EXPECT_EQ(stripUnitBrackets("[kg]"), "kg");
    EXPECT_EQ(stripUnitBrackets("]m["), "]m[");
    EXPECT_EQ(stripUnitBrackets("[m"), "[m");
    EXPECT_EQ(stripUnitBrackets("[a] [b]"), "a] [b");

    EXPECT_DOUBLE_EQ(convertToSI("[km]", 2), 2000);
    EXPECT_EQ(convertToSI("bad", 2), 2);

    Unit u = named(kQuantityMass);
    EXPECT_TRUE(parseUnit(u, "mass [g]"));
    EXPECT_DOUBLE_EQ(u.factor, 0.001);
    const Unit before = u;
    EXPECT_FALSE(parseUnit(u, "[gram]"));
    EXPECT_EQ(u.factor, before.factor);

    struct Case {
        const char* text;
        bool result;
        bool parsed;
        double factor;
    };
    const Case cases[] = {
        {"kN", true, true, 0.001},
        {"km", false, true, -1},
        {"k m", false, false, -1},
        {"[kgf]", true, true, 1 / 9.80665},
    };
    for (const auto& c : cases) {
        double factor = -1;
        bool parsed = !c.parsed;
        EXPECT_EQ(sameDimensionFactor(named(kQuantityForce), c.text, factor, parsed), c.result) << c.text;
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_DOUBLE_EQ(factor, c.factor) << c.text;
    }
}

TEST(UnitArithmetic, ProductsQuotientsAndRoots)
{
    Unit percent = parseUnitExpression("%").unit;
    Unit metre = parseUnitExpression("m").unit;
    Unit p = percent;
    p *= metre;  // a dimensionless left side becomes the other
    EXPECT_EQ(p.factor, 1);
    EXPECT_EQ(p.quantityCode, 1);

    Unit km = parseUnitExpression("km").unit;
    km *= km;
    EXPECT_DOUBLE_EQ(km.factor, 1e6);
    EXPECT_EQ(km.exponents[kLength], 2);
    EXPECT_EQ(km.quantityCode, 0);

    Unit self = parseUnitExpression("kN").unit;
    self /= self;
    EXPECT_TRUE(self.isDimensionless());
    EXPECT_EQ(self.factor, 1);

    struct Case {
        const char* text;
        bool ok;
        Exponents root;
        double factor;
    };
    const Case cases[] = {
        {"s2 / m4", true, {0, -2, 1, 0, 0, 0}, 1}, {"km2", true, {0, 1, 0, 0, 0, 0}, 1000},
        {"mm2", true, {0, 1, 0, 0, 0, 0}, 0.001},  {"m", false, {0, 1, 0, 0, 0, 0}, 1},
        {"kg m2", false, {1, 2, 0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        Unit u = parseUnitExpression(c.text).unit;
        EXPECT_EQ(u.sqrt(), c.ok) << c.text;
        EXPECT_EQ(u.exponents, c.root) << c.text;
        EXPECT_DOUBLE_EQ(u.factor, c.factor) << c.text;
    }
}

// MKGFS's mass is itself composed ("kgf s2 / m"): its symbols merge with the others' (a composed force is
// kgf s2 m-1 m s-2, that is kgf).
TEST_F(UnitSystems, PrintsInAllFourSystems)
{
    struct Case {
        Unit unit;
        const char* si;
        const char* cgs;
        const char* us;
        const char* mkgfs;
    };
    const Case cases[] = {
        {Unit{}, "", "", "", ""},
        {named(kQuantityDimensionless), "[1]", "[1]", "[1]", "[1]"},
        {named(kQuantityForce), "[N]", "[din]", "[lbf]", "[kgf]"},
        {named(kQuantityPressure), "[Pa]", "[din / cm2]", "[atm]", "[kgf / m2]"},
        {composed({1, 1, -2, 0, 0, 0}), " [kg m/s2]", " [g cm/s2]", " [lb in/s2]", " [kgf]"},
        {composed({0, 2, 0, 0, 0, 0}), " [m2]", " [cm2]", " [in2]", " [m2]"},
        {composed({0, 0, -1, 0, 0, 0}), " [1/s]", " [1/s]", " [1/s]", " [1/s]"},
        {composed({-2, -3, 0, 0, 0, 0}), " [1/kg2 m3]", " [1/g2 cm3]", " [1/lb2 in3]", " [1/kgf2 s4 m]"},
        {composed({-1, -2, 4, 0, 0, 2}), " [s4 A2/kg m2]", " [s4 A2/g cm2]", " [s4 A2/lb in2]", " [s2 A2/kgf m]"},
        {composed({0, 0, 0, 1, -1, 0}), " [rad/K]", " [rad/K]", " [rad/K]", " [rad/K]"},
    };
    const char* systems[] = {"SI", "CGS", "US", "MKGFS"};
    for (int s = 0; s < 4; ++s) {
        selectUnitSystem(systems[s]);
        for (const auto& c : cases) {
            const char* expected[] = {c.si, c.cgs, c.us, c.mkgfs};
            EXPECT_EQ(unitToString(c.unit), expected[s]) << systems[s];
        }
    }
}

TEST_F(UnitSystems, ValuesInTheCurrentSystem)
{
    struct Case {
        const char* system;
        Unit unit;
        double expected;
    };
    const Case cases[] = {
        {"CGS", named(kQuantityLength), 100},
        {"CGS", composed({1, 1, -2, 0, 0, 0}), 1 / (0.001 * 0.01)},
        {"CGS", named(kQuantityPower), 1e7},
        {"US", composed({1, 1, -2, 0, 0, 0}), 86.79616621451872},
        {"US", named(kQuantityForce), 0.2248090247334889},
        {"US", named(kQuantityLength), 39.37007874015748},
        {"MKGFS", named(kQuantityForce), 0.10197162129779283},
        {"MKGFS", named(kQuantityMass), 1 / 9.80665},
        {"SI", named(kQuantityDimensionless), 1},
        {"US", composed({0, 0, 0, 0, 0, 0}), 1},
    };
    for (const auto& c : cases) {
        selectUnitSystem(c.system);
        EXPECT_NEAR(c.unit.valueInCurrentSystem(1), c.expected, 1e-12 * std::fabs(c.expected)) << c.system;
    }

    // A unit text of the system that does not parse never gives a silent 0.
    currentUnitSystem()->text(kQuantityLength) = "furlong";
    EXPECT_TRUE(std::isnan(named(kQuantityLength).valueInCurrentSystem(1)));
    EXPECT_TRUE(std::isnan(composed({0, 1, -1, 0, 0, 0}).valueInCurrentSystem(1)));
    EXPECT_NEAR(composed({0, 0, -1, 0, 0, 0}).valueInCurrentSystem(2), 2, 1e-15);  // length not needed
}

TEST_F(UnitSystems, RegistryKeepsCopies)
{
    buildUnitSystems();
    ASSERT_EQ(unitSystemList().size(), 4u);
    EXPECT_EQ(unitSystemList()[3]->name(), "MKGFS");
    ASSERT_NE(currentUnitSystem(), nullptr);
    EXPECT_EQ(currentUnitSystem()->name(), "SI");
    EXPECT_NE(currentUnitSystem(), unitSystemList()[0].get());

    currentUnitSystem()->text(kQuantityLength) = "mm";
    selectUnitSystem("SI");  // same name: nothing changes
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "mm");
    selectUnitSystem("CGS");
    selectUnitSystem("SI");
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityLength), "m");

    selectUnitSystem("nonexistent");  // the current system stays usable
    EXPECT_EQ(currentUnitSystem()->name(), "SI");

    std::array<std::string, 20> texts = unitSystemList()[2]->texts();
    texts[0] = "user";
    UnitSystem user(texts);
    setCurrentUnitSystem(user);
    EXPECT_EQ(currentUnitSystem()->name(), "user");
    EXPECT_EQ(currentUnitSystem()->unitName(0), "user");
    EXPECT_EQ(currentUnitSystem()->unitName(20), "user");
    EXPECT_EQ(currentUnitSystem()->unitName(kQuantityEnergy), "kcal");

    clearUnitSystems();
    EXPECT_TRUE(unitSystemList().empty());
    EXPECT_EQ(currentUnitSystem(), nullptr);
}

TEST(UnitTables, SymbolsAgreeWithTheirQuantities)
{
    for (const auto& row : unitSymbolTable) {
        ASSERT_GE(row.quantityCode, 1);
        ASSERT_LE(row.quantityCode, kQuantityCount);
        if (row.symbol == std::string("1"))
            continue;
        const ParsedUnit p = parseUnitExpression(row.symbol);
        ASSERT_TRUE(p.ok) << row.symbol;
        EXPECT_EQ(p.unit.exponents, baseUnitTable[row.quantityCode].exponents) << row.symbol;
        // the first symbol of each name wins: later rows never shadow earlier ones
        EXPECT_EQ(p.unit.factor, row.factor) << row.symbol;
    }
    // every base unit name (except "1") is itself a symbol with factor 1
    for (int code = 1; code <= kQuantityCount; ++code) {
        if (code == kQuantityDimensionless)
            continue;
        const ParsedUnit p = parseUnitExpression(baseUnitTable[code].name);
        ASSERT_TRUE(p.ok) << code;
        EXPECT_EQ(p.unit.factor, 1) << code;
        EXPECT_EQ(p.unit.quantityCode, code);
    }
}

// A composed unit printed in any system reads back as the same unit: the same dimension, and the factor
// that takes the printed value back to SI. Systems whose unit texts are themselves composed (mass in
// MKGFS, or a user's texts) print their symbols merged, with one "/" at most.
TEST_F(UnitSystems, PrintedComposedUnitsReadBack)
{
    const Exponents units[] = {
        {1, 1, -2, 0, 0, 0},  {1, 2, 0, 0, 0, 0},   {1, 0, -2, 0, 0, 0}, {1, -3, 0, 0, 0, 0}, {1, 1, -1, 0, 0, 0},
        {-2, -3, 0, 0, 0, 0}, {-1, -2, 4, 0, 0, 2}, {2, 0, 0, 0, 0, 0},  {0, 1, -1, 0, 0, 0}, {0, 0, -1, 1, 0, 0},
        {1, 2, -3, 0, 0, 0},  {1, 2, -2, -1, 0, 0}, {0, 3, 0, 0, -1, 0},
    };
    std::array<std::string, 20> user = unitSystemList()[3]->texts();  // MKGFS with a few texts changed
    user[0] = "user";
    user[kQuantityLength] = "mm";
    user[kQuantityTime] = "min";
    user[kQuantityAngle] = "deg";
    user[kQuantityMass] = "t m2 / mm2";
    for (const char* system : {"SI", "CGS", "US", "MKGFS", "user"}) {
        if (system == std::string("user"))
            setCurrentUnitSystem(UnitSystem(user));
        else
            selectUnitSystem(system);
        for (const auto& exponents : units) {
            const Unit unit = composed(exponents);
            const std::string text = unitToString(unit);
            const ParsedUnit back = parseUnitExpression(stripUnitBrackets(text));
            ASSERT_TRUE(back.ok) << system << ":" << text;
            EXPECT_EQ(back.unit.exponents, exponents) << system << ":" << text;
            EXPECT_NEAR(unit.valueInCurrentSystem(1) * back.unit.factor, 1, 1e-14) << system << ":" << text;
        }
    }
}

namespace {

// Every symbol against the definition of its unit, worked from SI: the international inch, foot, mile and pound
// (0.0254 m, 0.3048 m, 1609.344 m, 0.45359237 kg), standard gravity for the kilogram- and ton-force (9.80665 m/s2),
// the technical atmosphere (kgf / cm2), the standard atmosphere (101325 Pa), the international-table calorie
// (4.1868 J), the dyne and the erg of CGS, the gauss (1e-4 T). Three symbols keep the rounded decimals their table
// has always held, on which model files and the tyre and bushing readers rely: the degree 0.01745329251994 (pi /
// 180 to 13 digits), the pound-force 4.44822 (0.45359237 x 9.80665 = 4.4482216152605 to 6 digits) and the
// horsepower 745.7 (550 ft lbf / s = 745.69987158227022 W to 4 digits); they are checked against the definition
// within that rounding.
TEST(UnitTables, EverySymbolAgreesWithTheDefinitionOfItsUnit)
{
    const double pi = std::acos(-1.0);
    const double inch = 0.0254, foot = 12 * inch, pound = 0.45359237, gravity = 9.80665;
    struct Definition {
        const char* symbol;
        double exact;
        double relative;  // the rounding the table keeps; 0: the table holds the definition itself
    };
    const Definition definitions[] = {
        {"m", 1, 0},
        {"cm", 1e-2, 0},
        {"mm", 1e-3, 0},
        {"mcm", 1e-6, 0},
        {"km", 1e3, 0},
        {"in", inch, 0},
        {"mile", 5280 * foot, 0},
        {"kg", 1, 0},
        {"g", 1e-3, 0},
        {"t", 1e3, 0},
        {"s", 1, 0},
        {"ms", 1e-3, 0},
        {"h", 3600, 0},
        {"min", 60, 0},
        {"deg", pi / 180, 5e-13},
        {"rad", 1, 0},
        {"N", 1, 0},
        {"kN", 1e3, 0},
        {"tf", 1000 * gravity, 0},
        {"kgf", gravity, 0},
        {"J", 1, 0},
        {"kJ", 1e3, 0},
        {"Pa", 1, 0},
        {"kPa", 1e3, 0},
        {"MPa", 1e6, 0},
        {"atm", 101325, 0},
        {"W", 1, 0},
        {"kW", 1e3, 0},
        {"MW", 1e6, 0},
        {"Hz", 1, 0},
        {"kHz", 1e3, 0},
        {"MHz", 1e6, 0},
        {"lb", pound, 0},
        {"din", 1e-3 * 1e-2, 0},
        {"K", 1, 0},
        {"erg", 1e-3 * 1e-2 * 1e-2, 0},
        {"ft", foot, 0},
        {"lbf", pound * gravity, 5e-6 / 4.44822},
        {"cal", 4.1868, 0},
        {"kcal", 4186.8, 0},
        {"hp", 550 * foot * pound * gravity, 0.05 / 745.7},
        {"at", gravity / (1e-2 * 1e-2), 0},
        {"A", 1, 0},
        {"kA", 1e3, 0},
        {"mA", 1e-3, 0},
        {"V", 1, 0},
        {"kV", 1e3, 0},
        {"MV", 1e6, 0},
        {"mV", 1e-3, 0},
        {"Ohm", 1, 0},
        {"kOhm", 1e3, 0},
        {"MOhm", 1e6, 0},
        {"mOhm", 1e-3, 0},
        {"F", 1, 0},
        {"mkF", 1e-6, 0},
        {"nF", 1e-9, 0},
        {"pF", 1e-12, 0},
        {"C", 1, 0},
        {"T", 1, 0},
        {"kT", 1e3, 0},
        {"MT", 1e6, 0},
        {"Gs", 1e-4, 0},
        {"1", 1, 0},
        {"%", 1e-2, 0},
        {"Wb", 1, 0},
        {"kWb", 1e3, 0},
        {"MWb", 1e6, 0},
        {"H", 1, 0},
        {"kH", 1e3, 0},
        {"mH", 1e-3, 0},
        {"mkH", 1e-6, 0},
        {"nH", 1e-9, 0},
        {"pH", 1e-12, 0},
    };
    ASSERT_EQ(std::size(definitions), unitSymbolTable.size());
    for (std::size_t i = 0; i < unitSymbolTable.size(); ++i) {
        const Definition& d = definitions[i];
        const UnitSymbolEntry& row = unitSymbolTable[i];
        ASSERT_EQ(std::string(row.symbol), d.symbol) << i;
        // The products above round once or twice: a relative 4 units in the last place.
        const double allowed = std::max(d.relative, 4 * std::numeric_limits<double>::epsilon());
        EXPECT_NEAR(row.factor, d.exact, allowed * d.exact) << d.symbol;
    }
}

// A value shown in a system whose unit of its quantity is any symbol of the table, typed back with that symbol,
// is the SI value again; so is a composed unit's value typed back in the composed text the system prints.
TEST_F(UnitSystems, ValuesShownInEveryUnitReadBackInIt)
{
    const double si = 1234.5678;
    for (const UnitSymbolEntry& row : unitSymbolTable) {
        if (row.quantityCode == kQuantityDimensionless)
            continue;
        std::array<std::string, 20> texts = unitSystemList()[0]->texts();
        texts[0] = "user";
        texts[static_cast<std::size_t>(row.quantityCode)] = row.symbol;
        setCurrentUnitSystem(UnitSystem(texts));
        const Unit unit = named(row.quantityCode);
        const double shown = unit.valueInCurrentSystem(si);
        EXPECT_NEAR(shown * row.factor, si, 4e-16 * si) << row.symbol;
        EXPECT_EQ(unitToString(unit), std::string("[") + row.symbol + "]");
        EXPECT_NEAR(convertToSI(unitToString(unit), shown), si, 4e-16 * si) << row.symbol;
    }
    // US: a speed shown in in/s and a pressure in atm, typed back.
    selectUnitSystem("US");
    const Unit speed = composed({0, 1, -1, 0, 0, 0});
    EXPECT_EQ(unitToString(speed), " [in/s]");
    EXPECT_NEAR(speed.valueInCurrentSystem(1.0), 1 / 0.0254, 1e-13);
    EXPECT_NEAR(convertToSI(unitToString(speed), speed.valueInCurrentSystem(2.5)), 2.5, 1e-15);
    EXPECT_NEAR(named(kQuantityPressure).valueInCurrentSystem(202650), 2, 1e-15);
    EXPECT_DOUBLE_EQ(convertToSI("[atm]", 2), 202650);
}

}  // namespace
