// The arithmetic behind the spectrum dialogs of the result diagrams: the analysis interval chosen among
// the curves' common range, the frequency range and bin snapping of the band filter, the filter itself,
// and the in-place change of a shown spectrum to other bands, another value kind or angular frequency.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/tables/DiagramSettings.h"

// The interval options of the dialogs.
enum AnalysisIntervalOption : int {
    kWholeCommonRange = 150,
    kBetweenBounds = 151,  // from the first bound to the second
    kUpToBound = 152,      // from the start up to the bound
    kFromBound = 153,      // from the bound to the end
};

// The range [start, end] shared by every (first argument, last argument) pair; false when the curves
// differ in either end ((3,51) logged) or when there is none.
bool CommonCurveRange(const std::vector<std::pair<double, double>>& ranges, double& start, double& end);

// The interval of the option within [start, end]: bounds beyond the range are pulled back to it, a bound
// that leaves the range on the other side or a reversed interval logs (3,51) and gives false. `first` is
// the lower bound of 151 and the bound of 153, `second` the upper bound of 151 and the bound of 152.
bool ResolveAnalysisInterval(int option, double start, double end, double first, double second, double& from,
                             double& to);

// The transform exponent kept within 3 (8 points) and 17 (131,072 points).
int ClampTransformExponent(int k);

// The frequency range of a transform of 2^k points over the period (|to - from| + extension): the bin
// width df = 1/period, lowest df/2 and highest 2^(k-1)·df + df/2. False for a period within the zero
// tolerance.
bool ComputeFilterResolution(double from, double to, double extension, int k, double& df, double& highest,
                             double& lowest);

// Snaps a pass-band bound f to the transform's bins: index i stands for the frequency i·df + df/2 (the lower
// edge of bin i + 1). Below the lowest frequency a lower bound gives index 0; above the highest an upper
// bound gives 2^(k-1) - 1. Between bins a lower bound rounds down and an upper bound up; a bound within 1e-8
// of a bin (on either side) takes that bin. False for a period within the zero tolerance.
bool SnapFilterBound(bool upper, double f, double from, double to, double extension, int k, double& frequency,
                     long& index);

// The curve (t ascending) over [from, to] sampled at 2^k + 1 points across (to - from) + extension (points
// past `to` take the curve's mean over the interval), transformed, with bins 1 .. 2^(k-1) - 1 outside
// lo + 1 .. hi + 1 cleared (the constant and the highest term always pass), and transformed back. The
// points (from + j·step, value j) whose argument does not pass `to` are written to out. False for fewer
// than two points or an empty interval.
bool FilterCurve(const std::vector<double>& t, const std::vector<double>& v, double from, double to, double extension,
                 int k, long lo, long hi, std::vector<std::pair<double, double>>& out);

// A shown band spectrum brought to new bands, to cycles or radians per time unit and to another value
// kind. newEdges (in the units of the stored edges) null keeps the record's bands; otherwise the powers of
// the old bands are summed into the new ones (a band cut by an edge adds its covered fraction), so that
// every kind is carried over as the power it stands for.
DiagramSettings ChangeSpectrumRecord(const DiagramSettings& record, const std::vector<double>* newEdges,
                                     std::int16_t radians, std::int16_t kind, std::int16_t style);

// The title with its part from the first "#" to the second "#" (both included) replaced by part; a title
// without two "#" is returned as it is.
std::string ReplaceTitlePart(const std::string& title, const std::string& part);

// The values the linear scale dialog lists: count values lower + i·step, one more with the bounds as band
// edges.
std::vector<double> LinearScaleListing(double lower, double step, int count, bool edges);
