// Whole-body vibration exposure evaluation.
#include "analysis/frequency/VibrationExposure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"

namespace {

// 2^(-1/3): the centres of the view's bands are 2^((i - 1)/3).
constexpr double kViewBandStart = 0.7937005259840998;
// The comfort boundary lies this factor below the proficiency boundary.
constexpr double kComfortDivisor = 3.15;
// Horizontal weighted values count 1.4 times in the total value.
constexpr double kHorizontalTotalFactor = 1.96;
// Past this many samples the transform would not fit in memory.
constexpr double kMaxFftSamples = 1 << 30;

// FirstTime and LastTime need at least one row, so callers check Usable or the row count first.
// The difference of the two is a span only when the rows are in time order.
double FirstTime(const SpectrumTable& t) { return t.Cell(0, 0); }
double LastTime(const SpectrumTable& t) { return t.Cell(0, t.RowCount() - 1); }

bool Usable(const SpectrumTable* t) { return t && t->ColumnCount() >= 2 && t->RowCount() > 0; }

// The frequency and acceleration units of the view tables, built from their dimensions and read back
// from their texts so that they carry the factors of the current unit texts.
Unit ViewUnit(int lengthExp, int timeExp)
{
    Unit unit;
    unit.exponents[kLength] = lengthExp;
    unit.exponents[kTime] = timeExp;
    std::string text;
    formatUnit(unit, text);
    Unit parsed;
    // If the text cannot be read back, the unit built from the exponents is used as it is.
    return parseUnit(parsed, text) ? parsed : unit;
}

void ShapeViewTable(SpectrumTable& output, const std::string& valueName)
{
    // SetShape comes first because it clears names, labels and units as well as the rows; setting
    // them earlier would lose them.
    output.SetShape(2);
    output.SetColumnName(0, SpectrumResourceText(393));
    output.SetColumnName(1, valueName);
    const Unit frequency = ViewUnit(0, -1);
    const Unit acceleration = ViewUnit(1, -2);
    output.SetColumnUnit(0, frequency);
    output.SetColumnUnit(1, acceleration);
    output.SetColumnLabel(0, SpectrumUnitLabel(frequency));
    output.SetColumnLabel(1, SpectrumUnitLabel(acceleration));
}

// The item of a ';'-separated list, counting from 0; empty past the end.
std::string ListItem(const std::string& list, int index)
{
    // For "a;b;c" and index 1 the loop moves begin to 2, the next separator is at 3, and the item
    // is the one character "b".
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        begin = list.find(';', begin);
        if (begin == std::string::npos)
            return {};
        ++begin;
    }
    const std::size_t end = list.find(';', begin);
    return list.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

int ChooseFftLength(int p, double fmax, const SpectrumTable* x, const SpectrumTable* y, const SpectrumTable* z)
{
    // -1 marks that no history has been seen, so that a real count of 0 rows is kept as the
    // minimum.
    std::int64_t n = -1;
    double span = 0.0;
    for (const SpectrumTable* h : {x, y, z}) {
        if (!h)
            continue;
        const std::int64_t rows = h->ColumnCount() >= 1 ? h->RowCount() : 0;
        n = n < 0 ? rows : std::min(n, rows);
        span = rows > 0 ? LastTime(*h) - FirstTime(*h) : 0.0;
    }
    // The span must cover at least one period of fmax. The comparison is negated so that a NaN
    // span fails as well, and with no histories n is still -1 and ends here.
    if (n < 2 || !(span >= 1.0 / fmax)) {
        logError(20, 31);
        return 0;
    }
    if (span < 4.0)
        logError(20, 30);
    // This only warns and the choice goes on: a span of 5 s with 4000 rows is reported, since 5000
    // are expected.
    if (std::ceil(1000.0 * span) > static_cast<double>(n))
        logError(20, 29);
    // With p = 8, a span of 10 s and fmax = 90 this gives 7200, and the doubling below ends at
    // 8192.
    const double d = std::ceil(p * span * fmax);
    // A span so long that no transform of it fits in memory cannot be analysed either.
    if (!(d >= 1.0) || d >= kMaxFftSamples) {
        logError(20, 31);
        return 0;
    }
    // The comparison is <=, so d = 4096 gives 8192. As d is below 2^30 here, the doubling stops at
    // 2^30 at the latest and cannot overflow an int.
    int length = 4;
    while (length <= d)
        length <<= 1;
    return length;
}

void EvaluateWholeBodyVibration(VibrationExposureData& record, int n, const SpectrumTable* x, const SpectrumTable* y,
                                const SpectrumTable* z, WholeBodyVibrationResult& result)
{
    const double total = result.total;
    result = WholeBodyVibrationResult();
    result.total = total;
    DiagramSettings* axes[3] = {&record.bandsX, &record.bandsY, &record.bandsZ};
    const SpectrumTable* histories[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        DiagramSettings& bands = *axes[a];
        // All three axes are allocated, with or without a history, because the summing loop below
        // reads the band values of each.
        bands.AllocateBands(kExposureBands);
        // There is one edge more than there are bands. Edge i lies half a band below centre 0.8 *
        // ratio^i, so with the ratio 2^(1/3) band 0 runs from about 0.713 to 0.898 and the last
        // one ends near 91.2.
        for (int i = 0; i <= kExposureBands; ++i)
            bands.bandEdges[i] = 0.8 * std::pow(record.bandRatio, i - 0.5);
        if (Usable(histories[a])) {
            const SpectrumTable& h = *histories[a];
            ComputeBandRecord(static_cast<std::size_t>(n), h, FirstTime(h), LastTime(h), kCyclesPerTime, kSpectrumRms,
                              bands);
        }
    }
    double weighted[3] = {0, 0, 0};
    double plain[3] = {0, 0, 0};
    double* fatigue[3] = {&result.fatigueRatioX, &result.fatigueRatioY, &result.fatigueRatioZ};
    double* exposure[3] = {&result.exposureRatioX, &result.exposureRatioY, &result.exposureRatioZ};
    double* comfort[3] = {&result.comfortRatioX, &result.comfortRatioY, &result.comfortRatioZ};
    for (int i = 0; i < kExposureBands; ++i) {
        for (int a = 0; a < 3; ++a) {
            // Axis 2 is the vertical one and has its own weights and limits; x and y share theirs.
            const auto& weight = a == 2 ? record.weightZ : record.weightXY;
            const auto& limit = a == 2 ? record.limitZ : record.limitXY;
            const double v = axes[a]->bandValues[i];
            // Band values are RMS values, so their squares add up across the bands and the root is
            // taken once after the loop.
            plain[a] += v * v;
            weighted[a] += (v * weight[i]) * (v * weight[i]);
            // The ratios keep the worst band, not a sum. With v = 0.63 and a limit of 0.315, r is
            // 2: the fatigue ratio is 2, the exposure ratio 1, as that limit is twice the
            // boundary, and the comfort ratio 6.3. The limits must be filled beforehand, as a
            // default record holds zeros and r divides by them.
            const double r = v / limit[i];
            *fatigue[a] = std::max(*fatigue[a], r);
            *exposure[a] = std::max(*exposure[a], r * 0.5);
            *comfort[a] = std::max(*comfort[a], r * kComfortDivisor);
        }
    }
    result.weightedX = std::sqrt(weighted[0]);
    result.weightedY = std::sqrt(weighted[1]);
    result.weightedZ = std::sqrt(weighted[2]);
    result.rmsX = std::sqrt(plain[0]);
    result.rmsY = std::sqrt(plain[1]);
    result.rmsZ = std::sqrt(plain[2]);
    // The factor 1.96 is 1.4 squared, as it multiplies squared values. Weighted values of 0.3, 0
    // and 0.4 give sqrt(0.1764 + 0.16) = 0.58.
    result.total =
        std::sqrt(kHorizontalTotalFactor * result.weightedX * result.weightedX +
                  kHorizontalTotalFactor * result.weightedY * result.weightedY + result.weightedZ * result.weightedZ);
}

SpectrumTable& MakeRmsSpectrumTable(VibrationExposureData& record, SpectrumTable& output, int n, int bands,
                                    std::int16_t style, const SpectrumTable* x, const SpectrumTable* y,
                                    const SpectrumTable* z)
{
    // The output is emptied before a history is looked for, so a call without histories returns a
    // table with no names and no rows.
    output.SetShape(2);
    // currentHistory refers to the caller's table and currentBands to a member of this record;
    // neither is owned, so they hold only as long as those objects do.
    record.currentHistory = nullptr;
    record.currentBands = nullptr;
    const char* name = nullptr;
    if (z) {
        record.currentBands = &record.bandsZ;
        record.currentHistory = z;
        name = "Az_rms";
    } else if (y) {
        record.currentBands = &record.bandsY;
        record.currentHistory = y;
        name = "Ay_rms";
    } else if (x) {
        record.currentBands = &record.bandsX;
        record.currentHistory = x;
        record.bandsX.shownKind = kSpectrumRms;
        record.bandsX.shownRadians = kCyclesPerTime;
        name = "Ax_rms";
    } else {
        return output;
    }
    DiagramSettings& record_bands = *record.currentBands;
    record_bands.AllocateBands(bands);
    // The bands start at 2^(-1/3) here and not at 0.8 as in the evaluation, so edge 0 is about
    // 0.707. They go into the same axis record the evaluation uses, which replaces that axis's
    // evaluated bands.
    for (int i = 0; i <= record_bands.bandCount; ++i)
        record_bands.bandEdges[i] = std::pow(record.bandRatio, i - 0.5) * kViewBandStart;
    ShapeViewTable(output, name);
    const SpectrumTable& h = *record.currentHistory;
    // The table already has its names and units at this point, so a history without data still
    // gives a proper but empty view.
    if (!Usable(&h) || record_bands.bandCount == 0)
        return output;
    ComputeBandRecord(static_cast<std::size_t>(n), h, FirstTime(h), LastTime(h), kCyclesPerTime, kSpectrumRms,
                      record_bands);
    // The bands go through a scratch table because each row still has to be divided by the factors
    // of the output's column units.
    SpectrumTable scratch(2);
    WriteBands(record_bands, scratch, style);
    record.columnFactor0 = 1.0 / output.ColumnUnit(0).factor;
    record.columnFactor1 = 1.0 / output.ColumnUnit(1).factor;
    for (std::int64_t r = 0; r < scratch.RowCount(); ++r) {
        record.row = {scratch.Cell(0, r) * record.columnFactor0, scratch.Cell(1, r) * record.columnFactor1};
        output.AddRow({record.row[0], record.row[1]});
    }
    return output;
}

SpectrumTable& MakeLimitCurve(VibrationExposureData& record, SpectrumTable& output, int kind, const SpectrumTable* x,
                              const SpectrumTable* y, const SpectrumTable* z, int durationIndex)
{
    // Only the presence of a history counts here; its rows are not read, so the curve does not
    // depend on the recorded data.
    if (x || y)
        return MakeLimitCurveTable(record, output, kind, record.limitXY, durationIndex);
    if (z)
        return MakeLimitCurveTable(record, output, kind, record.limitZ, durationIndex);
    return output;
}

SpectrumTable& MakeLimitCurveTable(VibrationExposureData& record, SpectrumTable& output, int kind,
                                   const std::array<double, kExposureBands>& limit, int durationIndex)
{
    // An index outside the list takes the nearest end, which keeps both the text lookup and the
    // factor lookup in range.
    const int index = std::clamp(durationIndex, 0, kExposureDurations - 1);
    // The same index picks the text and the factor, so the resource list and durationFactors must
    // keep the same order.
    const std::string duration = ListItem(SpectrumResourceText(408), index);
    // Any kind other than the first two is named, and further down computed, as the comfort
    // boundary.
    const int nameId = kind == kExposureLimit ? 398 : kind == kProficiencyBoundary ? 396 : 397;
    ShapeViewTable(output, SpectrumResourceText(nameId) + " (" + duration + ")");
    // The limits are stored for entry 6, so the factor is taken relative to it: with the values of
    // VibrationNorms index 6 gives 1 and index 0 gives 1 / 0.112, about 8.93. Entry 6 must not be
    // zero.
    const double f = record.durationFactors[index] / record.durationFactors[6];
    const double o = output.ColumnUnit(0).factor;
    const double p = output.ColumnUnit(1).factor;
    for (int i = 0; i < kExposureBands; ++i) {
        const double q = kind == kExposureLimit         ? 2.0 * limit[i]
                         : kind == kProficiencyBoundary ? limit[i]
                                                        : limit[i] / kComfortDivisor;
        output.AddRow({record.bandCentres[i] / o, q * f / p});
    }
    return output;
}
