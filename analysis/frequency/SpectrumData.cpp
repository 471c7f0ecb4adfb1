// Fourier analysis of result-diagram signals.
#include "analysis/frequency/SpectrumData.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

#include "analysis/frequency/FourierBands.h"
#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/RealFft.h"
#include "analysis/frequency/Resampling.h"
#include "base/CalcSettings.h"
#include "base/TextCodec.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// 2^30 samples are 8 GB of doubles; a larger exponent would also shift past the width of the count.
constexpr std::uint32_t kMaxSampleExponent = 30;

// The signal of a two-column table over the limits, ordered so that time ascends. Reading the rows in
// reverse only when the limits run backwards would hand a rising column to the resampler backwards;
// the order follows the time column itself, and the interval is the ascending one.
void ReadAscending(const SpectrumTable& table, double from, double to, std::vector<double>& t, std::vector<double>& v,
                   double& a, double& b)
{
    const auto rows = static_cast<std::size_t>(table.RowCount());
    t.resize(rows);
    v.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        t[r] = table.Cell(0, static_cast<std::int64_t>(r));
        v[r] = table.Cell(1, static_cast<std::int64_t>(r));
    }
    if (rows > 1 && t.front() > t.back()) {
        std::reverse(t.begin(), t.end());
        std::reverse(v.begin(), v.end());
    }
    a = std::min(from, to);
    b = std::max(from, to);
}

bool MonotonicOver(const SpectrumTable& table, double a, double b)
{
    const std::pair<double, double> bounds{a, b};
    if (table.IsColumnMonotonic(0, &bounds))
        return true;
    logError(4, 99);
    return false;
}

double SiOfOneUnit(const std::string& text, bool& ok)
{
    const std::string_view inner = stripUnitBrackets(text);
    if (inner.find_first_not_of(" \t") == std::string_view::npos) {
        ok = true;
        return 1.0;
    }
    const ParsedUnit parsed = parseUnitExpression(inner);
    ok = parsed.ok;
    return parsed.ok ? parsed.unit.factor : 1.0;
}

}  // namespace

std::string SpectrumUnitLabel(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    // The unit writer brackets its text already, a composed unit after a leading blank: the label is
    // that text without the blank, never bracketed a second time (which no unit reader takes back).
    const std::size_t start = text.find_first_not_of(' ');
    if (start != std::string::npos && text[start] == '[')
        return text.substr(start);
    return "[ " + text + " ]";
}

std::string SpectrumResourceText(int id)
{
    std::string text = Frame().LoadMessage(id);
    if (!text.empty())
        return text;
    // The program's own wording where no resource library answers (tests, batch runs).
    switch (id) {
    case 393: return fromUtf8("Частота");
    case 394: return fromUtf8("Круговая частота");
    case 396: return fromUtf8("Граница снижения производительности");
    case 397: return fromUtf8("Граница снижения комфорта");
    case 398: return fromUtf8("Предел воздействия");
    case 408: return fromUtf8("1 мин;16 мин;25 мин;1 ч;2,5 ч;4 ч;8 ч;16 ч;24 ч");
    default: return {};
    }
}

bool ScaleByUnitText(const std::string& unitText, double x, double* values, std::size_t n)
{
    bool ok = false;
    const double f = SiOfOneUnit(unitText, ok);
    if (!ok || f == 0.0)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        values[i] = x * values[i] / f;
    return true;
}

bool ComputeBandRecord(std::size_t n, const SpectrumTable& table, double t1, double t2, std::int16_t radians,
                       std::int16_t kind, DiagramSettings& target)
{
    std::vector<double> t, v;
    double a = 0.0, b = 0.0;
    ReadAscending(table, t1, t2, t, v, a, b);
    if (t.empty() || n < 2 || !IsPowerOfTwo(n))
        return false;
    std::vector<double> samples(n + 1);
    const double h = ResampleLinear(t.size(), t.data(), v.data(), a, b, n + 1, samples.data());
    if (h == 0.0)
        return false;
    ForwardRealFft(n, samples.data(), samples.data());
    FourierBands bins;
    MakeFourierBands(n / 2, h, samples.data(), bins);
    bins.ComputePowers();
    if (target.bandCount > 0)
        RebinAverage(bins.binCount, bins.binEdges.data(), bins.density.data(),
                     static_cast<std::size_t>(target.bandCount), target.bandEdges.data(), target.bandValues.data());
    target.storedKind = kSpectrumDensity;
    target.ConvertKind(kind);
    // The bins are in cycles per time unit; in radians the edges grow by 2π and a density, being per
    // unit of frequency, shrinks by as much.
    target.storedRadians = kCyclesPerTime;
    target.ConvertFrequencyUnit(radians);
    return true;
}

void SynthesizeRandomPhaseSignal(unsigned seed, std::size_t k, const double* omega, const double* amplitude, double a,
                                 double b, std::size_t n, double* y, double* t)
{
    if (seed == 0)
        seed = static_cast<unsigned>(std::time(nullptr));
    std::minstd_rand generator(seed);
    std::uniform_int_distribution<int> draw(0, 32767);
    for (std::size_t j = 0; j < n; ++j) {
        t[j] = n > 1 ? a + static_cast<double>(j) * b / static_cast<double>(n - 1) : a;
        y[j] = 0.0;
    }
    for (std::size_t i = 0; i < k; ++i) {
        const double phase = draw(generator) / 32767.0 * kTwoPi;
        for (std::size_t j = 0; j < n; ++j)
            y[j] += amplitude[i] * std::sin(omega[i] * t[j] + phase);
    }
}

void SpectrumData::SetSourceDiagram(const SpectrumTable* diagram)
{
    sourceDiagram_ = diagram;
    Invalidate();
}

void SpectrumData::SetSampleExponent(int exponent)
{
    sampleExponent_ = static_cast<std::uint32_t>(std::max(exponent, 0));
    Invalidate();
}

void SpectrumData::SetPadding(double padding)
{
    padding_ = padding;
    Invalidate();
}

void SpectrumData::SetTimeInterval(double from, double to)
{
    timeFrom_ = from;
    timeTo_ = to;
    Invalidate();
}

void SpectrumData::SetFrequencyUnit(std::int16_t radians)
{
    radians_ = radians;
    Invalidate();
}

void SpectrumData::SetKind(std::int16_t kind)
{
    kind_ = kind;
    Invalidate();
}

void SpectrumData::SetSourceTable(const SpectrumTable& table)
{
    source_ = table;
    Invalidate();
}

void SpectrumData::SetSourceTable(SpectrumTable&& table)
{
    source_ = std::move(table);
    Invalidate();
}

void SpectrumData::SetScale(OmegaSpectrum* scale)
{
    std::vector<double> edges;
    if (scale && scale->GetBandEdges(edges))
        bands_ = BandsFromEdges(edges);
    else
        bands_ = DiagramSettings();
    Invalidate();
}

void SpectrumData::Invalidate()
{
    result_.SetShape(0);
    resultValid_ = false;
}

bool SpectrumData::ReadSignal(std::vector<double>& t, std::vector<double>& v, double& a, double& b) const
{
    ReadAscending(source_, timeFrom_, timeTo_, t, v, a, b);
    return !t.empty() && b > a;
}

bool SpectrumData::ComputeFourier(SpectrumTable& output)
{
    if (sampleExponent_ > kMaxSampleExponent)
        return false;
    if (!resultValid_) {
        const std::size_t n = std::size_t{1} << sampleExponent_;
        std::vector<double> t, v;
        double a = 0.0, b = 0.0;
        const bool haveSignal = ReadSignal(t, v, a, b);
        if (source_.ColumnCount() < 2 || !MonotonicOver(source_, a, b))
            return false;
        SpectrumTable table(2);
        table.SetColumnName(0, source_.ColumnName(0));
        table.SetColumnName(1, "Fourier_" + source_.ColumnName(1));
        for (int c = 0; c < 2; ++c) {
            table.SetColumnUnit(c, source_.ColumnUnit(c));
            table.SetColumnLabel(c, source_.ColumnLabel(c));
        }
        // An interval of zero length (or an empty signal) has no samples: the result has no rows.
        if (haveSignal && n >= 2) {
            std::vector<double> samples(n + 1);
            const double step = ResampleLinear(t.size(), t.data(), v.data(), a, b, n + 1, samples.data());
            if (step != 0.0) {
                ForwardRealFft(n, samples.data(), samples.data());
                InverseRealFft(n, samples.data(), samples.data());
                for (std::size_t i = 0; i < n; ++i)
                    table.AddRow({a + static_cast<double>(i) * step, samples[i]});
            }
        }
        result_ = table;
        resultValid_ = true;
    }
    output = result_;
    return true;
}

bool SpectrumData::ComputeBandSpectrum(SpectrumTable& output, std::int16_t style)
{
    if (source_.ColumnCount() < 2 || sampleExponent_ > kMaxSampleExponent)
        return false;
    const bool radians = radians_ == kRadiansPerTime;
    SpectrumTable table(2);
    table.SetColumnName(1, "spectrum_" + source_.ColumnName(1));
    table.SetColumnName(0, SpectrumResourceText(radians ? 394 : 393));
    Unit unit0;
    if (radians) {
        unit0.exponents[kAngle] = 1;
        unit0.quantityCode = kQuantityAngle;
    }
    unit0 /= source_.ColumnUnit(0);
    table.SetColumnUnit(0, unit0);
    table.SetColumnLabel(0, SpectrumUnitLabel(unit0));

    bool ok = false;
    const double d = SiOfOneUnit(source_.ColumnLabel(0), ok);
    const double g = std::abs(d - 1.0) <= zeroTolerance() ? 1.0 : 1.0 / d;
    const double s = SiOfOneUnit(source_.ColumnLabel(1), ok);
    Unit unit1 = source_.ColumnUnit(1);
    double factor = s;
    if (kind_ == kSpectrumDensity) {
        unit1 *= source_.ColumnUnit(1);
        unit1 /= unit0;
        // The bins are per cycle of the source's time unit: one of them is 1/d hertz (g of them when d is
        // taken as 1), whatever unit of the current system the frequency column is labelled in.
        factor = s * s / g;
    } else if (kind_ == kSpectrumMeanSquare) {
        unit1 *= source_.ColumnUnit(1);
        factor = s * s;
    }
    table.SetColumnUnit(1, unit1);
    table.SetColumnLabel(1, SpectrumUnitLabel(unit1));

    std::vector<double> t, v;
    double a = 0.0, b = 0.0;
    const bool haveSignal = ReadSignal(t, v, a, b);
    if (!MonotonicOver(source_, a, b))
        return false;

    DiagramSettings record;
    const std::size_t n = std::size_t{1} << sampleExponent_;
    std::vector<double> samples(n + 1);
    const double step = haveSignal && n >= 2
                            ? ResampleWithPadding(t.size(), t.data(), v.data(), padding_, a, b, n + 1, samples.data())
                            : 0.0;
    // An interval of zero length has no samples and so no spectrum: the table keeps its columns only.
    if (step != 0.0) {
        ForwardRealFft(n, samples.data(), samples.data());
        FourierBands bins;
        MakeFourierBands(n / 2, step, samples.data(), bins);
        bins.ComputePowers();
        if (bands_.bandCount > 0) {
            record = bands_;
            for (double& e : record.bandEdges)
                e = e / g / (radians ? kTwoPi : 1.0);
            RebinAverage(bins.binCount, bins.binEdges.data(), bins.density.data(),
                         static_cast<std::size_t>(record.bandCount), record.bandEdges.data(), record.bandValues.data());
            record.storedRadians = record.shownRadians = radians_;
            record.storedKind = kSpectrumDensity;
            record.ConvertKind(kind_);
        } else {
            record.AllocateBands(static_cast<int>(bins.binCount));
            record.bandEdges = bins.binEdges;
            const std::vector<double>* values = &bins.amplitude;
            switch (kind_) {
            case kSpectrumRms: values = &bins.rms; break;
            case kSpectrumMeanSquare: values = &bins.meanSquare; break;
            case kSpectrumDensity: values = &bins.density; break;
            default: break;
            }
            record.bandValues = *values;
            record.storedRadians = record.shownRadians = radians_;
        }
        record.storedKind = kind_;
        record.shownKind = static_cast<std::uint16_t>(kind_);
        ScaleByUnitText(table.ColumnLabel(0), g, record.bandEdges.data(), record.bandEdges.size());
        ScaleByUnitText(table.ColumnLabel(1), factor, record.bandValues.data(), record.bandValues.size());
        // Up to here edges and densities are per cycle; the record says radians once they are.
        record.storedRadians = kCyclesPerTime;
        record.ConvertFrequencyUnit(radians_);
    }
    WriteBands(record, table, style);
    table.SetDiagramSettings(record);
    output = table;
    return true;
}
