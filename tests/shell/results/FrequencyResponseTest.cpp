// The axis transforms, the magnitude series and the tables of the frequency-response viewers, and the unit
// conversions of the result viewers; expected values from the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/results/FrequencyResponse.h"
#include "shell/results/ResultUnits.h"

namespace {

using namespace vdresp;

// Two sensors over three frequencies a decade apart, so lg f comes out as 0, 1, 2. The magnitudes
// of x are 1, 10 and 0.1 times its first one; those of y pass through zero to a negative value,
// and y has one phase fewer than there are frequencies. The expected numbers in the tests below
// depend on these values.
VibrationVisData Sample()
{
    VibrationVisData data;
    data.names = {"x", "y"};
    data.frequencies = {1, 10, 100};
    data.magnitudes = {{2, 20, 0.2}, {1, 0, -1}};
    data.phases = {{0.1, 0.2, 0.3}, {-0.1, -0.2}};
    Unit metre;
    parseUnit(metre, "m");
    data.magnitudeUnits = {metre, metre};
    data.phaseUnits = {Unit{}, Unit{}};
    return data;
}

TEST(FrequencyResponse, TheFourAxisKinds)
{
    const VibrationVisData data = Sample();
    // Scale 1 is logarithmic and 2 linear; unit 1 is hertz and 2 rad/s. The last two rows go
    // outside these ranges: scale 3 or unit 7 falls back to kind 0, even where the other choice
    // asked for a linear scale.
    const struct {
        int scale, unit, kind;
        const char* label;
        std::vector<double> values;
        int timeExponent, angleExponent;
    } cases[] = {
        {1, 1, 0, "lg(f [Hz])", {0, 1, 2}, 0, 0},
        {2, 1, 1, "f", {1, 10, 100}, -1, 0},
        {1,
         2,
         2,
         "lg(omega [rad/s])",
         {std::log10(6.283185307179586), std::log10(62.83185307179586), std::log10(628.3185307179586)},
         0,
         0},
        {2, 2, 3, "omega", {6.283185307179586, 62.83185307179586, 628.3185307179586}, -1, 1},
        {3, 1, 0, "lg(f [Hz])", {0, 1, 2}, 0, 0},
        {2, 7, 0, "lg(f [Hz])", {0, 1, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AxisKindOf(c.scale, c.unit), c.kind) << c.scale << c.unit;
        const FrequencyAxis axis = MakeFrequencyAxis(c.kind, data);
        EXPECT_EQ(axis.label, c.label);
        // The axis points at the frequency vector of the data instead of holding a copy, so the
        // data must outlive it.
        EXPECT_EQ(axis.frequencies, &data.frequencies);
        // Exponent 2 is time and 3 is angle: f carries 1/s, omega rad/s, and a logarithm has no
        // dimension.
        EXPECT_EQ(axis.unit.exponents[2], c.timeExponent) << c.label;
        EXPECT_EQ(axis.unit.exponents[3], c.angleExponent) << c.label;
        EXPECT_EQ(axis.unit.index, -1);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(axis.transform(data.frequencies[i]), c.values[i]) << c.label << i;
    }
    EXPECT_EQ(MakeFrequencyAxis(1, data).unit.quantityCode, 9);
}

TEST(FrequencyResponse, DecibelsStartAtZero)
{
    const VibrationVisData data = Sample();
    const MagnitudeSeries db = MakeMagnitudeSeries(data, false);
    ASSERT_EQ(db.series.size(), 2u);
    // A series pairs a pointer to the stored magnitudes with the function that converts one value,
    // so nothing is converted until that function is called.
    const auto& [x, toDb] = db.series[0];
    // The reference is the sensor's own first magnitude, 2: 20 lg(2/2) = 0, 20 lg(20/2) = 20, 20
    // lg(0.2/2) = -20.
    EXPECT_DOUBLE_EQ(toDb((*x)[0]), 0.0);
    EXPECT_DOUBLE_EQ(toDb((*x)[1]), 20.0);
    EXPECT_DOUBLE_EQ(toDb((*x)[2]), -20.0);
    const auto& [y, yDb] = db.series[1];
    // A magnitude of 0 gives minus infinity; a negative ratio the lowest finite double.
    EXPECT_EQ(yDb((*y)[1]), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(yDb((*y)[2]), -1.7976931348623157e308);
    EXPECT_EQ(db.labels, (std::vector<std::string>{"x [dB]", "y [dB]"}));
    EXPECT_TRUE(db.units[0].isDimensionless());
    const MagnitudeSeries linear = MakeMagnitudeSeries(data, true);
    EXPECT_EQ(linear.labels, data.names);
    EXPECT_EQ(linear.series[0].second(20), 20);
    EXPECT_EQ(linear.units[0].exponents, data.magnitudeUnits[0].exponents);
}

TEST(FrequencyResponse, TheTablesHoldTheChosenSensors)
{
    const VibrationVisData data = Sample();
    // Logarithmic characteristic (dB), logarithmic argument in Hz, only x.
    auto table = BuildAmplitudeTable(data, {{1, 1, 1}, {true, false}});
    ASSERT_NE(table, nullptr);
    // The argument takes column 0, and only ticked sensors add a column after it.
    ASSERT_EQ(table->ColumnCount(), 2);
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->ColumnName(0), "lg(f [Hz])");
    EXPECT_EQ(table->ColumnName(1), "x [dB]");
    const double lg[] = {0, 1, 2}, dB[] = {0, 20, -20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(table->Cell(0, i), lg[i]);
        EXPECT_DOUBLE_EQ(table->Cell(1, i), dB[i]);
    }
    // Linear characteristic in rad/s, both sensors.
    table = BuildAmplitudeTable(data, {{2, 2, 2}, {true, true}});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColumnName(0), "omega");
    // Cell takes the column first, then the row: the last frequency, 100 Hz, is 2π · 100 rad/s.
    EXPECT_DOUBLE_EQ(table->Cell(0, 2), 628.3185307179586);
    EXPECT_DOUBLE_EQ(table->Cell(2, 2), -1.0);
    // Every sensor unchecked: no table.
    EXPECT_EQ(BuildAmplitudeTable(data, {{1, 1, 1}, {false, false}}), nullptr);
    // A phase vector that runs short leaves a gap (NaN).
    table = BuildPhaseTable(data, {{2, 1}, {true, true}});
    ASSERT_NE(table, nullptr);
    EXPECT_DOUBLE_EQ(table->Cell(1, 2), 0.3);
    // Column 2 is y, whose two phases end before the third frequency; the row count follows the
    // frequencies.
    EXPECT_TRUE(std::isnan(table->Cell(2, 2)));
    // No frequencies: nothing to show.
    EXPECT_EQ(BuildPhaseTable(VibrationVisData{}, {{2, 1}, {}}), nullptr);
}

TEST(ResultUnits, StoredValuesInTheirUnits)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    // The stored value is in metres: 0.05 m / 0.01 = 5 cm.
    EXPECT_DOUBLE_EQ(convertFromSI("cm", 0.05), 5.0);
    EXPECT_DOUBLE_EQ(convertFromSI("", 0.05), 0.05);
    EXPECT_DOUBLE_EQ(convertFromSI("no unit", 0.05), 0.05);
    const UnitSystem* si = nullptr;
    const UnitSystem* cgs = nullptr;
    // An entry of the list may be null, so it is tested before its name is read.
    for (const auto& system : unitSystemList()) {
        if (system && system->name() == "SI")
            si = system.get();
        if (system && system->name() == "CGS")
            cgs = system.get();
    }
    ASSERT_TRUE(si && cgs);
    setCurrentUnitSystem(*si);
    EXPECT_DOUBLE_EQ(valueInCurrentUnitSystem("m", 0.05), 0.05);
    setCurrentUnitSystem(*cgs);
    EXPECT_DOUBLE_EQ(valueInCurrentUnitSystem("m", 0.05), 5.0);
    // The current system is shared state; SI is put back so that later tests do not start in CGS.
    setCurrentUnitSystem(*si);
}

}  // namespace
