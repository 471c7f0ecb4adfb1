// The vibration-response command "vibrationResponse": for a list of excitation frequencies the run
// driver puts the mechanism, linearised about its current state, into its steady harmonic response
// to the current forces and measures the amplitude of every output sensor; the amplitudes are kept as
// a frequency-response table and written to a result table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/commands/dmsCommand.h"

class dmsSensor;
class dmsBaseVariable;
class dmsScalar;

// Curves over an abscissa: one amplitude list (and phase list) per curve, one value per abscissa point.
struct FrequencyResponseTable {
    // Empties the curve names, both tables, the amplitude units and the abscissa values; the phase
    // units, the abscissa name and the abscissa unit stay.
    void Clear();

    std::vector<std::string> curveNames;
    std::vector<std::vector<double>> amplitudes;
    std::vector<std::vector<double>> phases;
    std::vector<Unit> amplitudeUnits;
    std::vector<Unit> phaseUnits;
    std::string abscissaName;
    std::vector<double> abscissa;
    Unit abscissaUnit;
};

class dmsComVibration : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 321;

    dmsComVibration();
    ~dmsComVibration() override;

    bool Verify() override;
    bool Update() override { return Verify(); }
    bool Execute() override;
    bool CanBeNested() const override { return false; }

    bool HasResults() const;
    // The viewer of the amplitude-frequency characteristic (object command 1076).
    virtual bool ShowAmplitudeResponse();
    bool WriteResultFile() const;
    std::string ResultTableBytes() const;

    std::vector<dmsSensor*> outputs;
    std::vector<dmsBaseVariable*> frequencyScalars;
    // Hz, ascending.
    std::vector<double> frequencies;
    bool damping = false;
    bool resultsValid = false;
    std::vector<std::string> outputNames, outputUnitTexts;
    // One list per frequency, one amplitude per output.
    std::vector<std::vector<double>> response;
    std::vector<double> runFrequencies;
    FrequencyResponseTable table;
};
