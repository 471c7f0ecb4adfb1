// Frequency scales: model objects (type 1034) that define frequency bands by their edges. Four kinds:
// "linear" (equal widths), "logarithmic" (equal ratios), "table" (edges from a table file) and "array"
// (edges listed as scalars). A scale's product is its ascending list of band edges.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/frequency/SpectrumTable.h"
#include "base/Unit.h"
#include "model/core/dmsPassport.h"
#include "model/functions/dmsRandomFunctions.h"
#include "project/ProjectFilePath.h"
#include "model/vocabulary/dmsDictionary.h"

// Method codes of the four kinds.
inline constexpr int kLinearScaleMethod = 9;
inline constexpr int kLogarithmicScaleMethod = 10;
inline constexpr int kArrayScaleMethod = 117;
inline constexpr int kTableScaleMethod = 119;
// Flag codes of parameter 0 of the linear and logarithmic scales.
inline constexpr int kFlagSimpleMean = 1507;  // the given values are band centres
inline constexpr int kFlagBounds = 1509;      // the given values are outer band edges (also when absent)

// A scale is also the band source of the random functions: its edges are their band limits.
class OmegaSpectrum : public dmsPassport, public FrequencyBandSource {
public:
    OmegaSpectrum(int methodCode, int parameterCount);
    ~OmegaSpectrum() override;

    bool Update() override { return Verify(); }
    // The band edges in ascending order; false when a parameter cannot be evaluated.
    virtual bool GetBandEdges(std::vector<double>& edges) = 0;

    bool BandLimits(std::vector<double>& limits) override { return GetBandEdges(limits); }
    // The scale's frequency unit; hertz before one was read.
    Unit ScaleUnit() const override;

    // Sets the frequency unit from the bracketed part of the text parameter at the index; hertz when the
    // parameter is not given. False (unit unchanged) for a text without brackets or an unknown unit.
    bool ReadFrequencyUnit(int index);
    const Unit* FrequencyUnit() const { return frequencyUnit.get(); }

    // A new frequency unit text "[ Hz ]" (internal, unnamed) in parameter 6 and the own unit reset to hertz;
    // returns the own unit.
    const Unit* SetDefaultFrequencyUnit();
    // Stores the frequency unit of the analysis that uses the scale and sets the unit-applied mark.
    void ApplyAnalysisUnit(const Unit& unit);

    // Set once a spectrum dialog stored the frequency unit of its analysis into the scale.
    std::int32_t unitApplied = 0;
    // The unit of the frequency axis of the analysis that uses the scale (1/s or rad/s of the argument).
    Unit analysisUnit;

protected:
    // Puts a new parameter object just before the scale in the model's object list (at the insertion
    // place when the scale is not listed yet) and makes it a child of the root model.
    void PlaceParameter(dmsPassport* object) const;
    // Present in the parameter array and not an internal unnamed placeholder.
    bool IsGiven(int index) const;
    // The current value and unit of the scalar parameter at the index; false when it cannot be evaluated.
    bool ReadScalar(int index, double& value, Unit& unit) const;

    std::unique_ptr<Unit> frequencyUnit;
};

// Hertz: 1/s, quantity code 9, factor 1.
Unit HertzUnit();

// The values of a linear or logarithmic scale read from its parameters, in SI (the lower and upper
// bounds already multiplied by the unit's factor).
struct BoundedScaleValues {
    bool centres = false;
    double lower = 1.0;
    double upper = 1000.0;
    int count = 100;
    bool stepGiven = false;  // "frequencyStep" or "octaveParameter"
    double step = 0.0;
};

// "linear": lower and upper bound with a band count or a band width.
class OmegaSpectrumT1 : public OmegaSpectrum {
public:
    OmegaSpectrumT1();
    // New parameter objects: bounds flag, lower a, upper b, band count c (slots 3 and 5 emptied); with
    // withUnit also the unit text. Returns true.
    bool SetDefaults(double a, double b, int c, bool withUnit);
    bool Verify() override;
    bool GetBandEdges(std::vector<double>& edges) override;
};

// "logarithmic": lower and upper bound with a band count or a number of bands per octave.
class OmegaSpectrumT2 : public OmegaSpectrum {
public:
    OmegaSpectrumT2();
    // New parameter objects: bounds flag, lower a, relative upper b, octave parameter c (slots 2 and 4
    // emptied); with withUnit also the unit text. Returns true.
    bool SetDefaults(double a, double b, double c, bool withUnit);
    bool Verify() override;
    bool GetBandEdges(std::vector<double>& edges) override;

    // Whether the edges are multiplied by the unit's SI factor (the edit dialog clears it while open).
    bool applyUnit = true;
};

// "array": the listed scalars are the edges.
class OmegaSpectrumList : public OmegaSpectrum {
public:
    OmegaSpectrumList();
    bool Verify() override;
    bool GetBandEdges(std::vector<double>& edges) override;

    // One column of the checked and sorted edges; null until the first successful check.
    std::unique_ptr<SpectrumTable> edgeTable;
};

// Reads a file in the result-table text into a table of its value columns with their units (the
// argument column left out); false after the reader has reported. The layer that owns the result-table
// reader installs one; without it a "table" scale cannot be checked and says so.
using FrequencyScaleTableReader = bool (*)(const std::string& path, SpectrumTable& out);
void SetFrequencyScaleTableReader(FrequencyScaleTableReader reader);

// "table": the single column of a table file lists the edges. The file is read again only when its
// resolved path or last-write time changes.
class OmegaSpectrumT : public OmegaSpectrum {
public:
    OmegaSpectrumT();
    bool Verify() override;
    bool GetBandEdges(std::vector<double>& edges) override;

    std::unique_ptr<SpectrumTable> edgeTable;
    ProjectFilePath file;  // the file the edges were read from
};

// Fills in what a logarithmic scale leaves open; returns the first band centre through c. Reports (39,8)
// for a single band of centres.
bool CompleteLogarithmicScale(bool bounds, bool octaveGiven, double lower, double& upper, double& octave, int& count,
                              double& c, const dmsPassport* scale);

// Fills in what a linear scale leaves open (the step, or the count and upper bound).
void CompleteLinearScale(bool centres, bool stepGiven, double lower, double& upper, double& step, int& count);

// A new unnamed scale of the method code (9, 10, 117, 119); null for any other code.
OmegaSpectrum* CreateFrequencyScale(int methodCode);

// Appends the descriptors of "linear", "logarithmic", "table" and "array" to the dictionary's build list.
void RegisterFrequencyScaleClasses(dmsClassInfoList& list);
// Registers the frequency-scale family with the dictionary builder.
void InstallFrequencyScaleClasses();
