/*
 * Checks and runs the vibration-response command and turns its measurements into curves and a
 * result text. Verify fills the sensors, the sorted frequencies and the damping flag; Execute
 * works from these, so a successful Verify must come first. Execute gives the run driver a probe
 * that reads the sensors and gets back one row of amplitudes per frequency. The rows feed both the
 * curve table and the text, which uses the names and units stored when the run began. A stamp of
 * the position counter tells whether the results still fit the current position.
 */
#include "analysis/commands/dmsComVibration.h"

#include <algorithm>
#include <chrono>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "solver/core/RunDriver.h"

namespace {

// The items of a list parameter, each taken to its target.
std::vector<dmsPassport*> ListItems(dmsPassport* parameter)
{
    std::vector<dmsPassport*> items;
    // A null parameter gives an empty list, which Verify reports as a missing list.
    if (!parameter)
        return items;
    dmsPassport* target = parameter->GetTarget();
    if (auto* list = dynamic_cast<dmsObjList*>(target)) {
        // Elements of this list count from 1, and missing ones are skipped.
        for (int n = 1; n <= list->ElementCount(); ++n)
            if (dmsPassport* element = list->TargetElement(n))
                items.push_back(element->GetTarget());
        return items;
    }
    if (auto* list = dynamic_cast<dmsList*>(target)) {
        // Parameters of this list count from 0. A missing one stays as a null entry, so Verify
        // refuses the list instead of shortening it silently.
        for (int i = 0; i < list->Size(); ++i)
            items.push_back(list->GetParam(i) ? list->GetParam(i)->GetTarget() : nullptr);
        return items;
    }
    // Anything that is not a list counts as a list of one item, so a single sensor or frequency
    // needs no brackets around it.
    items.push_back(target);
    return items;
}

Unit HertzUnit()
{
    Unit hz;
    parseUnit(hz, "Hz");
    return hz;
}

}  // namespace

void FrequencyResponseTable::Clear()
{
    curveNames.clear();
    amplitudes.clear();
    phases.clear();
    amplitudeUnits.clear();
    abscissa.clear();
}

dmsComVibration::dmsComVibration() : dmsCommand(methodcode::VIBRATION, kKindCode) {}

dmsComVibration::~dmsComVibration() = default;

// Results count only while the position counter still has the value stamped at the end of the run;
// a later position change makes them stale without clearing them.
bool dmsComVibration::HasResults() const { return resultsValid && resultsStamp == PositionChangeCounter(); }

bool dmsComVibration::ShowAmplitudeResponse()
{
    return command_viewers::RunResultViewer("dmsComVibration::ShowAmplitudeResponse", *this);
}

bool dmsComVibration::Verify()
{
    const std::string name = FullDottedName(this);
    dmsPassport* sensorList = GetParam(0);
    dmsPassport* frequencyList = GetParam(1);
    dmsPassport* key = GetParam(2);

    const std::vector<dmsPassport*> sensors = ListItems(sensorList);
    if (sensors.empty()) {
        logErrorArg(37, 47, name);
        return false;
    }
    // The members are refilled from here on, so a refused check can leave them partly filled.
    outputs.clear();
    for (dmsPassport* item : sensors) {
        auto* sensor = dynamic_cast<dmsSensor*>(item);
        if (!sensor) {
            logErrorArg(37, 78, name);
            return false;
        }
        if (sensor->UpdateLevel() >= 4) {
            logErrorArg(37, 156, name);
            return false;
        }
        outputs.push_back(sensor);
    }
    const std::vector<dmsPassport*> values = ListItems(frequencyList);
    if (values.empty()) {
        logError(37, 102);
        return false;
    }
    frequencyScalars.clear();
    frequencies.clear();
    const Unit hz = HertzUnit();
    for (dmsPassport* item : values) {
        // A named scalar, or a number or expression written in place (as the dialog writes typed frequencies); not a
        // sensor.
        auto* scalar = dynamic_cast<dmsBaseVariable*>(item);
        if (!scalar || dynamic_cast<dmsSensor*>(item)) {
            logError(37, 100);
            return false;
        }
        if (!scalar->VariableUnit().sameDimension(hz)) {
            logError(26, 132);
            addMessageArg(multirun::ShownName(scalar));
            addMessageArg(name);
            addMessageArg(unitToString(hz));
            return false;
        }
        double v = 0;
        if (!scalar->Value(v))
            return false;
        // Written as a negated comparison so that NaN is refused together with zero, negative
        // values and values up to 1e-8.
        if (!(v - 1e-8 > 0)) {
            logErrorArgs2(26, 133, multirun::ShownName(scalar), name);
            return false;
        }
        frequencyScalars.push_back(scalar);
        frequencies.push_back(v);
    }
    // Only the numbers are sorted. frequencyScalars keeps the order of the list, so the same index
    // in the two need not mean the same frequency: 50, 10 gives frequencies 10, 50.
    std::stable_sort(frequencies.begin(), frequencies.end());
    damping = IsYesDamping(key);
    return true;
}

bool dmsComVibration::Execute()
{
    // The data of the previous run goes first, so a failed run cannot show old curves.
    runFrequencies.clear();
    response.clear();
    table.Clear();
    outputNames.clear();
    outputUnitTexts.clear();
    for (dmsSensor* sensor : outputs) {
        outputNames.push_back(FullDottedName(sensor));
        // A composed unit's text starts with a blank; the column declaration has one blank of its own.
        std::string unit = unitToString(sensor->VariableUnit());
        // A text of blanks only has no first non-blank position, so its whole length is erased and
        // the unit becomes empty.
        unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
        outputUnitTexts.push_back(unit);
    }
    const auto start = std::chrono::steady_clock::now();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->runDriver) {
        logError(2, 97);
        resultsValid = false;
    } else {
        // Reads the sensors in the order of outputs, which fixes the column order of every row. It
        // returns false as soon as one sensor has no value, leaving a partial row behind.
        const RunDriver::SensorProbe probe = [this](std::vector<double>& out) {
            out.clear();
            for (dmsSensor* sensor : outputs) {
                double v = 0;
                if (!sensor->CurrentValue(v))
                    return false;
                out.push_back(v);
            }
            return true;
        };
        resultsValid = store->runDriver->RunFrequencyAnalysis(damping, frequencies, probe, response);
    }
    if (resultsValid) {
        runFrequencies = frequencies;
        table.abscissa = frequencies;
        table.amplitudes.assign(outputs.size(), {});
        // Turns rows per frequency into lists per sensor: 3 frequencies and 2 sensors give 2 lists
        // of 3 amplitudes. The second bound guards against a row shorter than the sensor list.
        for (const std::vector<double>& row : response)
            for (std::size_t k = 0; k < outputs.size() && k < row.size(); ++k)
                table.amplitudes[k].push_back(row[k]);
        table.curveNames = outputNames;
        for (const std::string& text : outputUnitTexts) {
            Unit unit;
            // A text that does not parse gives a default unit, so the units stay aligned with the
            // curve names.
            if (!parseUnit(unit, text))
                unit = Unit{};
            table.amplitudeUnits.push_back(unit);
        }
        WriteResultFile();
    }
    // Stamped after the run, so position changes made by the analysis itself do not make its own
    // results stale.
    resultsStamp = PositionChangeCounter();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    logErrorWithValue(2, 93, static_cast<double>(elapsed.count()) / 1e9);
    return resultsValid;
}

// Builds the text from the stored run data: heading, number of columns, one declaration per
// column, a comment line with the names, then tab-separated rows.
std::string dmsComVibration::ResultTableBytes() const
{
    ResultTableText text;
    text.Head(fromUtf8("Команда вибрационного анализа"), FullDottedName(this));
    std::vector<std::string> names = {fromUtf8("НомерМоды"), fromUtf8("Частота")};
    std::vector<std::string> units = {"", "[Hz]"};
    const std::size_t declared = std::min(outputNames.size(), outputUnitTexts.size());
    for (std::size_t k = 0; k < declared; ++k) {
        names.push_back(outputNames[k]);
        units.push_back(outputUnitTexts[k]);
    }
    // The two extra columns are the running number and the frequency, which stand before the
    // sensors.
    text.Line(std::to_string(outputs.size() + 2));
    for (std::size_t i = 0; i < names.size(); ++i)
        text.Line(names[i] + ' ' + (units[i].empty() ? std::string("[]") : units[i]));
    std::string line = "// " + fromUtf8("НомерМоды ") + fromUtf8("Частота ");
    for (const std::string& output : outputNames)
        line += ' ' + output;
    text.Line(line);
    // After a failed run runFrequencies is empty, so no rows are written even if response holds
    // some.
    const std::size_t rows = std::min(runFrequencies.size(), response.size());
    for (std::size_t i = 0; i < rows; ++i) {
        std::string row = std::to_string(i + 1) + '\t' + DefaultDoubleText(runFrequencies[i]);
        for (std::size_t k = 0; k < response[i].size() && k < outputUnitTexts.size(); ++k)
            row += '\t' + FormatValueInUnit(response[i][k], outputUnitTexts[k]);
        text.Line(row);
    }
    return text.Text();
}

bool dmsComVibration::WriteResultFile() const { return WriteCommandResultFile(*this, ResultTableBytes()); }
