// The frequency-response results of the vibration commands as their viewers read them, and what the viewers
// share: the window titles, the argument axis of a response table in one of four kinds (linear or
// logarithmic, Hz or rad/s), the magnitude series in decibel or linear form, and the amplitude table with
// one row per frequency. No Qt here.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Unit.h"

class TableD;

namespace vdresp {

// The response record of one vibration command: per sensor its name, magnitudes and phases (one value per
// frequency), the units of both, and the frequencies in Hz shared by all sensors.
struct VibrationVisData {
    std::vector<std::string> names;
    std::vector<std::vector<double>> magnitudes;
    std::vector<std::vector<double>> phases;
    std::vector<Unit> magnitudeUnits;
    std::vector<Unit> phaseUnits;
    std::vector<double> frequencies;
};

// The titles of the three characteristics (0 amplitude, 1 phase, 2 amplitude-phase), Windows-1251.
const std::map<int, std::string>& ResponseTitleTable();

// The user's choice in a format dialog: the checked id of each radio group in dialog order, and one flag per
// sensor (true: shown).
struct ResponseFormat {
    std::vector<int> ids;
    std::vector<bool> mask;
};
// How many of the first count flags of a choice are set: a viewer shows no table for a choice of none.
std::size_t ChosenCount(const std::vector<bool>& mask, std::size_t count);

// The argument axis of a response table.
struct FrequencyAxis {
    const std::vector<double>* frequencies = nullptr;
    double (*transform)(double) = nullptr;
    Unit unit;
    std::string label;
};

double FreqToLg(double f);
double FreqToLgOmega(double f);
double FreqToOmega(double f);

// Kinds 0 "lg(f [Hz])", 1 "f" [Hz], 2 "lg(omega [rad/s])", 3 "omega" [rad/s].
FrequencyAxis MakeFrequencyAxis(int kind, const VibrationVisData& data);
// The kind the argument scale id (1 logarithmic, 2 linear) and unit id (1 Hz, 2 rad/s) choose.
int AxisKindOf(int scaleId, int unitId);

// The magnitudes of the amplitude characteristic: per sensor its values and their transform, units and
// column labels.
struct MagnitudeSeries {
    std::vector<std::pair<const std::vector<double>*, std::function<double(double)>>> series;
    std::vector<Unit> units;
    std::vector<std::string> labels;
};
// Decibel (linear false): 20 lg(x / x0) with x0 the magnitude at the first frequency (a NaN ratio gives the
// lowest finite double), dimensionless, labels "<name> [dB]"; linear: the values, their units, their names.
MagnitudeSeries MakeMagnitudeSeries(const VibrationVisData& data, bool linear);

// The amplitude table: column 0 the axis, then one column per sensor of the mask, one row per frequency
// (a sensor whose values run short gives NaN, shown as a gap). Null when no sensor is chosen or there are no
// frequencies.
std::unique_ptr<TableD> BuildAmplitudeTable(const VibrationVisData& data, const ResponseFormat& format);
// The phase table: the axis and the chosen sensors' phases.
std::unique_ptr<TableD> BuildPhaseTable(const VibrationVisData& data, const ResponseFormat& format);
// The amplitude-phase table of sensor s: "<name> Re" and "<name> Im" in its magnitude unit, one row per
// frequency (A cos φ, A sin φ) as far as both lists go. Null for a sensor that is not there.
std::unique_ptr<TableD> BuildAmplitudePhaseTable(const VibrationVisData& data, std::size_t s);

// The recorded runs of the nonlinear-vibration command, one per excitation frequency: the frame times, the
// excitation's values and every output sensor's values at them (SI), with the names and unit texts.
struct SensorRunRecord {
    std::string functionName, functionUnitText;
    std::vector<std::string> sensorNames, sensorUnitTexts;
    std::vector<double> frequencies;
    std::vector<std::vector<double>> times, functionValues;
    std::vector<std::vector<std::vector<double>>> sensorValues;  // [run][sensor][frame]
};
// The time histories of run r: "Время" [s], then the excitation (mask entry 0) and the chosen sensors (entry
// k for sensor k - 1), each in the unit its text parses to (dimensionless otherwise). A value a list does not
// hold is NaN. Null when nothing is chosen or there is no run r.
std::unique_ptr<TableD> BuildSensorGraphTable(const SensorRunRecord& record, std::size_t r,
                                              const std::vector<bool>& mask);

}  // namespace vdresp
