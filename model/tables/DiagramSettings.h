// The diagram-settings record that a result table may carry: the axis units and titles that follow the
// table's columns, and the band part of spectra (value kind, frequency unit, band edges and values) with the
// conversions between value kinds and between cycles and radians per time unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Unit.h"

// What a band value holds.
enum SpectrumKind : std::int16_t {
    kSpectrumAmplitude = 0,
    kSpectrumRms = 1,
    kSpectrumMeanSquare = 2,
    kSpectrumDensity = 3,  // mean square per unit of frequency
};

// How bands are drawn.
enum BandStyle : std::int16_t {
    kBandSteps = 0,
    kBandCentrePoints = 1,
    kBandBars = 2,
};

// Frequency-unit flags.
inline constexpr std::int16_t kCyclesPerTime = 0;
inline constexpr std::int16_t kRadiansPerTime = 1;

struct DiagramSettings {
    std::int16_t storedKind = kSpectrumMeanSquare;
    std::uint16_t shownKind = kSpectrumMeanSquare;
    std::int16_t storedRadians = kCyclesPerTime;
    std::int16_t shownRadians = kCyclesPerTime;
    // Axis units and texts that follow a table's columns: units[0] and xTitle the x axis (column 0),
    // units[1] and yTitle the y axis; units[2] and units[3] are copied with the record.
    Unit units[4];
    std::string xTitle;
    std::string yTitle;
    std::int32_t bandCount = 0;
    std::int16_t bandStyle = kBandSteps;
    std::vector<double> bandEdges;   // bandCount + 1, ascending
    std::vector<double> bandValues;  // bandCount

    DiagramSettings() = default;
    // A record with n bands (edges and values zero); n <= 0 gives no bands.
    explicit DiagramSettings(int n) { AllocateBands(n); }

    // n bands with zeroed arrays; a count below 1 leaves no bands (and no arrays).
    void AllocateBands(int n);
    // To cycles (0) or radians (1) per time unit: edges times or over 2π, densities the other way.
    void ConvertFrequencyUnit(std::int16_t radians);
    // Every value to the kind k through mean square.
    void ConvertKind(std::int16_t kind);
};
