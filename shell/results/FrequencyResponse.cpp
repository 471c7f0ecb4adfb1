/*
 * Turns recorded vibration data into tables ready for plotting, with values converted from SI to
 * the units the current system shows. The amplitude and phase builders pair each recorded series
 * with a transform and pass them to BuildTable, which picks the frequency axis from the last two
 * format ids and keeps the series chosen in the mask. The amplitude-phase and sensor builders fill
 * their tables directly. The series hold pointers into the caller's data, so that data must
 * outlive them. A builder returns null when its input gives nothing to plot.
 */
#include "shell/results/FrequencyResponse.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TextCodec.h"
#include "model/tables/Table.h"

namespace vdresp {
namespace {

constexpr double kTwoPi = 6.283185307179586;

double Identity(double f) { return f; }

// The commands keep SI values beside the units of the system that was current at their run; a column shows
// them in the unit the current system names for that quantity, so the values are divided by that unit's factor:
// centimetres in a CGS project, not the SI metres under "[cm]" (unitInCurrentSystem).
double InUnit(double si, const Unit& unit) { return unit.factor != 0 ? si / unit.factor : si; }

Unit Dimensionless() { return Unit{}; }

// Index 2 of the exponents is the power of time, as the seconds in BuildSensorGraphTable show with
// +1.
Unit Hertz()
{
    Unit unit;
    unit.exponents[2] = -1;
    unit.quantityCode = 9;
    return unit;
}

// Differs from Hertz in the angle exponent at index 3, which lets the current system show this
// axis in degrees per second.
Unit RadiansPerSecond()
{
    Unit unit;
    unit.exponents[2] = -1;
    unit.exponents[3] = 1;
    unit.quantityCode = 0;
    return unit;
}

std::unique_ptr<TableD>
BuildTable(const VibrationVisData& data, const ResponseFormat& format,
           const std::vector<std::pair<const std::vector<double>*, std::function<double(double)>>>& series,
           const std::vector<Unit>& units, const std::vector<std::string>& labels)
{
    // The axis choice reads the last two ids, so fewer than two cannot be used. Ids before them
    // are left to the caller.
    if (format.ids.size() < 2 || data.frequencies.empty())
        return nullptr;
    const std::size_t n = format.ids.size();
    const FrequencyAxis axis = MakeFrequencyAxis(AxisKindOf(format.ids[n - 2], format.ids[n - 1]), data);
    std::vector<std::size_t> chosen;
    // A mask shorter than the series leaves the rest unchosen. The mask {false, true, true} over
    // three series gives chosen {1, 2} and a table of three columns.
    for (std::size_t j = 0; j < series.size(); ++j)
        if (j < format.mask.size() && format.mask[j])
            chosen.push_back(j);
    if (chosen.empty())
        return nullptr;
    const auto columns = static_cast<std::int32_t>(chosen.size() + 1);
    const auto rows = static_cast<std::int64_t>(data.frequencies.size());
    auto table = std::make_unique<TableD>(columns, rows, false);
    // The argument is shown in the unit its column names in the current system, like the values: a circular
    // frequency in degrees per second where angles are degrees, not the radians per second under "[deg/s]".
    const Unit shownArgument = unitInCurrentSystem(axis.unit);
    // The transform yields SI values, so conversion is needed only where the current unit's factor
    // differs from that of the axis.
    const bool convertArgument = shownArgument.factor != axis.unit.factor;
    std::vector<std::string> names{axis.label};
    std::vector<Unit> columnUnits{convertArgument ? shownArgument : axis.unit};
    for (std::size_t j : chosen) {
        // Missing labels become empty and missing units a default Unit, so names and units keep
        // one entry per column.
        names.push_back(j < labels.size() ? labels[j] : std::string());
        columnUnits.push_back(unitInCurrentSystem(j < units.size() ? units[j] : Unit{}));
    }
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&columnUnits);
    std::vector<double> row(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < data.frequencies.size(); ++i) {
        row[0] = axis.transform(data.frequencies[i]);
        // With angles in degrees, 10 Hz becomes 62.83 rad/s, and dividing by 0.0174533 gives 3600.
        if (convertArgument)
            row[0] = InUnit(row[0], columnUnits[0]);
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const auto& [values, transform] = series[chosen[k]];
            // The rows follow the frequencies. A series that is absent or shorter gets NaN for the
            // rest, which keeps the other columns aligned. Column k + 1 belongs to series
            // chosen[k], as column 0 is the argument.
            row[k + 1] = values && i < values->size() ? InUnit(transform((*values)[i]), columnUnits[k + 1])
                                                      : std::numeric_limits<double>::quiet_NaN();
        }
        table->AddRow(row);
    }
    return table;
}

}  // namespace

// The static map is built once, so the returned reference stays valid for later callers.
const std::map<int, std::string>& ResponseTitleTable()
{
    static const std::map<int, std::string> titles{
        {0, fromUtf8("I: Амплитудно-частотная характеристика")},
        {1, fromUtf8("I: Фазо-частотная характеристика")},
        {2, fromUtf8("I: Амплитудно-фазовая частотная характеристика")},
    };
    return titles;
}

// A frequency of 0 gives minus infinity here and in FreqToLgOmega.
double FreqToLg(double f) { return std::log10(f); }
double FreqToLgOmega(double f) { return std::log10(kTwoPi * f); }
double FreqToOmega(double f) { return kTwoPi * f; }

// The axis keeps a pointer to data.frequencies, so it must not outlive the data. The logarithmic
// kinds carry a dimensionless unit and therefore name the unit of their argument in the label
// itself.
FrequencyAxis MakeFrequencyAxis(int kind, const VibrationVisData& data)
{
    FrequencyAxis axis;
    axis.frequencies = &data.frequencies;
    switch (kind) {
    case 1:
        axis.transform = &Identity;
        axis.unit = Hertz();
        axis.label = "f";
        break;
    case 2:
        axis.transform = &FreqToLgOmega;
        axis.unit = Dimensionless();
        axis.label = "lg(omega [rad/s])";
        break;
    case 3:
        axis.transform = &FreqToOmega;
        axis.unit = RadiansPerSecond();
        axis.label = "omega";
        break;
    default:
        axis.transform = &FreqToLg;
        axis.unit = Dimensionless();
        axis.label = "lg(f [Hz])";
        break;
    }
    return axis;
}

// Scale 1 is logarithmic and scale 2 linear; unit 1 means hertz and unit 2 circular frequency. For
// example (2, 2) gives kind 3, omega, and (1, 2) gives kind 2, its logarithm. Unknown ids fall
// back to lg(f).
int AxisKindOf(int scaleId, int unitId)
{
    if (scaleId == 1)
        return unitId == 2 ? 2 : 0;
    if (scaleId == 2)
        return unitId == 1 ? 1 : unitId == 2 ? 3 : 0;
    return 0;
}

MagnitudeSeries MakeMagnitudeSeries(const VibrationVisData& data, bool linear)
{
    MagnitudeSeries out;
    for (std::size_t j = 0; j < data.magnitudes.size(); ++j) {
        const std::vector<double>& values = data.magnitudes[j];
        if (linear) {
            out.series.emplace_back(&values, [](double x) { return x; });
        } else {
            // Decibels are relative to the series' own first value, so each curve starts at 0 dB
            // when that value is positive. With a first value of 2, a value of 20 gives 20 *
            // lg(10) = 20 dB. The reference is captured by value because the lambda outlives this
            // loop.
            const double first = values.empty() ? std::numeric_limits<double>::quiet_NaN() : values.front();
            out.series.emplace_back(&values, [first](double x) {
                const double db = 20 * std::log10(x / first);
                // A ratio of 0/0 or a negative one has no logarithm and becomes the lowest double,
                // since BuildTable uses NaN for a missing value. A zero over a positive first
                // value stays minus infinity.
                return std::isnan(db) ? std::numeric_limits<double>::lowest() : db;
            });
        }
    }
    // Decibels are a ratio, so the recorded unit is dropped and the label names the scale instead.
    for (std::size_t j = 0; j < data.magnitudeUnits.size(); ++j)
        out.units.push_back(linear ? data.magnitudeUnits[j] : Unit{});
    for (const std::string& name : data.names)
        out.labels.push_back(linear ? name : name + " [dB]");
    return out;
}

// Counts by the rule BuildTable uses: entries beyond the mask are not chosen. The mask {true,
// false, true} with a count of 2 gives 1.
std::size_t ChosenCount(const std::vector<bool>& mask, std::size_t count)
{
    std::size_t chosen = 0;
    for (std::size_t j = 0; j < std::min(count, mask.size()); ++j)
        chosen += mask[j] ? 1 : 0;
    return chosen;
}

std::unique_ptr<TableD> BuildAmplitudeTable(const VibrationVisData& data, const ResponseFormat& format)
{
    // Three ids are needed because the first selects the value scale and the last two the axis.
    // The ids {1, 2, 1} give decibels over f in hertz.
    if (format.ids.size() < 3)
        return nullptr;
    const MagnitudeSeries series = MakeMagnitudeSeries(data, format.ids[0] != 1);
    return BuildTable(data, format, series.series, series.units, series.labels);
}

// No leading id is read, so two ids are enough; with three, the axis still comes from the last
// two.
std::unique_ptr<TableD> BuildPhaseTable(const VibrationVisData& data, const ResponseFormat& format)
{
    std::vector<std::pair<const std::vector<double>*, std::function<double(double)>>> series;
    for (const auto& values : data.phases)
        series.emplace_back(&values, [](double x) { return x; });
    return BuildTable(data, format, series, data.phaseUnits, data.names);
}

// Each row is one point of the curve in the complex plane, and the frequency itself gets no
// column. An amplitude of 2 at a phase of pi/2 gives Re 0 and Im 2. The phase must be in radians,
// as std::cos and std::sin take it.
std::unique_ptr<TableD> BuildAmplitudePhaseTable(const VibrationVisData& data, std::size_t s)
{
    if (s >= data.names.size() || s >= data.magnitudes.size() || s >= data.phases.size())
        return nullptr;
    const std::vector<double>& a = data.magnitudes[s];
    const std::vector<double>& phi = data.phases[s];
    // A point needs both values, so the longer series is cut to the shorter.
    const std::size_t rows = std::min(a.size(), phi.size());
    auto table = std::make_unique<TableD>(2, static_cast<std::int64_t>(rows), false);
    const std::vector<std::string> names{data.names[s] + " Re", data.names[s] + " Im"};
    // Re and Im are both parts of the amplitude and share its unit.
    const Unit unit = unitInCurrentSystem(s < data.magnitudeUnits.size() ? data.magnitudeUnits[s] : Unit{});
    const std::vector<Unit> units{unit, unit};
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    for (std::size_t k = 0; k < rows; ++k)
        table->AddRow(
            std::vector<double>{InUnit(a[k] * std::cos(phi[k]), unit), InUnit(a[k] * std::sin(phi[k]), unit)});
    return table;
}

// Plots one run r of the record against its times. Mask entry 0 stands for the function and entry
// k + 1 for sensor k, so {true, false, true} gives the time, the function and sensor 1.
std::unique_ptr<TableD> BuildSensorGraphTable(const SensorRunRecord& record, std::size_t r,
                                              const std::vector<bool>& mask)
{
    if (r >= record.times.size())
        return nullptr;
    auto unitOf = [](const std::string& text) {
        Unit unit;
        // A text that cannot be parsed yields a default Unit, whatever the failed parse left
        // behind.
        if (!parseUnit(unit, text))
            unit = Unit{};
        return unit;
    };
    // The columns: the time, then the values each chosen entry reads.
    std::vector<const std::vector<double>*> columns;
    std::vector<std::string> names{fromUtf8("Время")};
    Unit seconds;
    seconds.exponents[2] = 1;
    seconds.quantityCode = 3;
    std::vector<Unit> units{seconds};
    // Stands in for a chosen entry without values in this run. Its column is kept and filled with
    // NaN, and being static it stays valid behind the pointer.
    static const std::vector<double> none;
    if (!mask.empty() && mask[0]) {
        columns.push_back(r < record.functionValues.size() ? &record.functionValues[r] : &none);
        names.push_back(record.functionName);
        units.push_back(unitInCurrentSystem(unitOf(record.functionUnitText)));
    }
    for (std::size_t k = 0; k < record.sensorNames.size(); ++k) {
        if (k + 1 >= mask.size() || !mask[k + 1])
            continue;
        const bool recorded = r < record.sensorValues.size() && k < record.sensorValues[r].size();
        columns.push_back(recorded ? &record.sensorValues[r][k] : &none);
        names.push_back(record.sensorNames[k]);
        units.push_back(
            unitInCurrentSystem(unitOf(k < record.sensorUnitTexts.size() ? record.sensorUnitTexts[k] : std::string())));
    }
    // Time alone makes no graph.
    if (columns.empty())
        return nullptr;
    const std::vector<double>& times = record.times[r];
    auto table = std::make_unique<TableD>(static_cast<std::int32_t>(columns.size() + 1),
                                          static_cast<std::int64_t>(times.size()), false);
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    std::vector<double> row(columns.size() + 1);
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The times go in as recorded, under the plain seconds unit built above; the value columns
        // are the ones converted.
        row[0] = times[i];
        for (std::size_t k = 0; k < columns.size(); ++k)
            row[k + 1] = i < columns[k]->size() ? InUnit((*columns[k])[i], units[k + 1])
                                                : std::numeric_limits<double>::quiet_NaN();
        table->AddRow(row);
    }
    return table;
}

}  // namespace vdresp
