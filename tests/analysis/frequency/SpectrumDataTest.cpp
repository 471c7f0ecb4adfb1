// Resampling, re-binning, band conversions and the Fourier computations of result-diagram signals.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/frequency/DiagramSettings.h"
#include "analysis/frequency/FourierBands.h"
#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/Resampling.h"
#include "analysis/frequency/SpectrumData.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "tests/analysis/frequency/LoggedCodes.h"

namespace {

using frequencytest::Reports;
using frequencytest::ResetReports;

const double kPi = std::acos(-1.0);

bool Reported(int group, int code)
{
    const auto reports = Reports();
    return std::find(reports.begin(), reports.end(), std::make_pair(group, code)) != reports.end();
}

SpectrumTable Signal(const std::vector<double>& t, const std::vector<double>& v)
{
    SpectrumTable table(2);
    table.SetColumnName(0, "time");
    table.SetColumnName(1, "x");
    for (std::size_t i = 0; i < t.size(); ++i)
        table.AddRow({t[i], v[i]});
    return table;
}

TEST(Resampling, LinearInterpolationHoldsTheEndValuesOutside)
{
    const double t[] = {0.0, 1.0, 3.0};
    const double v[] = {0.0, 2.0, -2.0};
    double out[6] = {9, 9, 9, 9, 9, 9};
    const double step = ResampleLinear(3, t, v, -1.0, 4.0, 6, out);
    EXPECT_DOUBLE_EQ(step, 1.0);
    const double expected[] = {0.0, 0.0, 2.0, 0.0, -2.0, -2.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-15) << i;

    double untouched[2] = {7, 7};
    EXPECT_EQ(ResampleLinear(3, t, v, 0.0, 1.0, 1, untouched), 0.0);
    EXPECT_EQ(ResampleLinear(3, t, v, 2.0, 2.0, 2, untouched), 0.0);
    EXPECT_EQ(untouched[0], 7.0);
    EXPECT_EQ(untouched[1], 7.0);
}

TEST(Resampling, PaddingTakesTheTrapezoidalMeanOfTheInterval)
{
    // v = t on [0, 2]: mean over [0, 2] is 1; samples past b = 2 take it.
    const double t[] = {0.0, 2.0};
    const double v[] = {0.0, 2.0};
    double out[5];
    const double step = ResampleWithPadding(2, t, v, 2.0, 0.0, 2.0, 5, out);
    EXPECT_DOUBLE_EQ(step, 1.0);
    const double expected[] = {0.0, 1.0, 2.0, 1.0, 1.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-15) << i;
    // Only the part of [a, b] that the curve covers counts, divided by the whole length.
    EXPECT_NEAR(CurveMean(2, t, v, 1.0, 4.0), (0.5 * (1.0 + 2.0) * 1.0) / 3.0, 1e-15);
}

TEST(Rebinning, AverageOfALinearDensityIsItsValueAtTheBandCentre)
{
    // Bins of width 1 from 0.5: the curve through the centres is d(f) = f for the inner points.
    const std::size_t m = 8;
    std::vector<double> edges(m + 1), density(m);
    for (std::size_t j = 0; j <= m; ++j)
        edges[j] = j + 0.5;
    for (std::size_t j = 0; j < m; ++j)
        density[j] = j + 1.0;
    const double bands[] = {1.0, 2.5, 4.0, 7.0, 9.0, 10.0};
    double out[5] = {9, 9, 9, 9, 9};
    RebinAverage(m, edges.data(), density.data(), 5, bands, out);
    EXPECT_NEAR(out[0], 1.75, 1e-12);
    EXPECT_NEAR(out[1], 3.25, 1e-12);
    EXPECT_NEAR(out[2], 5.5, 1e-12);
    // The band [7, 9] reaches the last curve point 8.5: it and every later band stay 0.
    EXPECT_EQ(out[3], 0.0);
    EXPECT_EQ(out[4], 0.0);
}

TEST(Rebinning, SumTakesTheCoveredFractionOfCutBins)
{
    const double edges[] = {0.0, 1.0, 2.0, 4.0};
    const double values[] = {10.0, 20.0, 40.0};
    const double bands[] = {-1.0, 0.5, 2.5, 3.0, 3.5, 9.0};
    double out[5];
    RebinSum(3, edges, values, 5, bands, out);
    EXPECT_NEAR(out[0], 5.0, 1e-12);
    EXPECT_NEAR(out[1], 5.0 + 20.0 + 10.0, 1e-12);
    EXPECT_NEAR(out[2], 10.0, 1e-12);  // both edges inside one bin: value · (hi − lo)/width
    EXPECT_NEAR(out[3], 10.0, 1e-12);
    EXPECT_NEAR(out[4], 10.0, 1e-12);
}

TEST(DiagramSettingsBands, KindsConvertThroughMeanSquareAndBack)
{
    DiagramSettings bands(2);
    bands.bandEdges = {1.0, 2.0, 4.0};
    bands.bandValues = {2.0, 4.0};
    bands.storedKind = kSpectrumAmplitude;
    bands.ConvertKind(kSpectrumDensity);
    EXPECT_NEAR(bands.bandValues[0], 2.0, 1e-12);  // 2²/2 over a width of 1
    EXPECT_NEAR(bands.bandValues[1], 4.0, 1e-12);  // 4²/2 over a width of 2
    bands.ConvertKind(kSpectrumRms);
    EXPECT_NEAR(bands.bandValues[0], std::sqrt(2.0), 1e-12);
    bands.ConvertKind(kSpectrumAmplitude);
    EXPECT_NEAR(bands.bandValues[0], 2.0, 1e-12);
    EXPECT_NEAR(bands.bandValues[1], 4.0, 1e-12);
    EXPECT_EQ(bands.storedKind, kSpectrumAmplitude);

    bands.ConvertKind(kSpectrumDensity);
    bands.ConvertFrequencyUnit(kRadiansPerTime);
    EXPECT_NEAR(bands.bandEdges[2], 8.0 * kPi, 1e-12);
    EXPECT_NEAR(bands.bandValues[0], 2.0 / (2.0 * kPi), 1e-12);
    bands.ConvertFrequencyUnit(kCyclesPerTime);
    EXPECT_NEAR(bands.bandEdges[2], 4.0, 1e-12);
    EXPECT_NEAR(bands.bandValues[0], 2.0, 1e-12);
}

TEST(DiagramSettingsBands, WriteBandsAppendsRowsPerStyle)
{
    const struct {
        std::int16_t style;
        std::int64_t rows;
        double firstX, firstY;
    } cases[] = {{kBandSteps, 8, 1.0, 0.0}, {kBandBars, 6, 1.5, 0.0}, {kBandCentrePoints, 2, 1.5, 5.0}};
    for (const auto& c : cases) {
        DiagramSettings bands(2);
        bands.bandEdges = {1.0, 2.0, 4.0};
        bands.bandValues = {5.0, 6.0};
        SpectrumTable table(2);
        WriteBands(bands, table, c.style);
        EXPECT_EQ(table.RowCount(), c.rows) << c.style;
        EXPECT_EQ(table.Cell(0, 0), c.firstX) << c.style;
        EXPECT_EQ(table.Cell(1, 0), c.firstY) << c.style;
        EXPECT_EQ(bands.bandStyle, c.style);
    }
}

TEST(DiagramSettingsBands, FewerThanTwoEdgesGiveNoBands)
{
    EXPECT_EQ(BandsFromEdges({}).bandCount, 0);
    EXPECT_EQ(BandsFromEdges({5.0}).bandCount, 0);
    EXPECT_TRUE(BandsFromEdges({5.0}).bandValues.empty());
    DiagramSettings bands;
    bands.AllocateBands(-1);
    EXPECT_EQ(bands.bandCount, 0);
    EXPECT_EQ(BandsFromEdges({1.0, 2.0, 3.0}).bandCount, 2);
}

class SpectrumDataTest : public ::testing::Test {
protected:
    void SetUp() override { ResetReports(); }
    void TearDown() override { ResetReports(); }
};

TEST_F(SpectrumDataTest, FourierOfAPeriodicSignalReturnsItsResampledValues)
{
    // A cosine sampled finely: the forward and inverse transforms give back the linear resampling.
    std::vector<double> t, v;
    for (int i = 0; i <= 400; ++i) {
        t.push_back(i * 0.005);
        v.push_back(std::cos(2 * kPi * 3 * t.back()));
    }
    SpectrumData data;
    data.SetSourceTable(Signal(t, v));
    data.SetSampleExponent(5);
    data.SetTimeInterval(0.0, 2.0);
    SpectrumTable out;
    ASSERT_TRUE(data.ComputeFourier(out));
    ASSERT_EQ(out.RowCount(), 32);
    EXPECT_EQ(out.ColumnName(0), "time");
    EXPECT_EQ(out.ColumnName(1), "Fourier_x");
    std::vector<double> expected(33);
    ResampleLinear(t.size(), t.data(), v.data(), 0.0, 2.0, 33, expected.data());
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(out.Cell(0, i), i * 2.0 / 32, 1e-12);
        EXPECT_NEAR(out.Cell(1, i), expected[i], 1e-12);
    }
    EXPECT_TRUE(data.ResultValid());
    data.SetKind(kSpectrumRms);
    EXPECT_FALSE(data.ResultValid());
}

TEST_F(SpectrumDataTest, TimeTurningBackInsideTheIntervalIsRefused)
{
    SpectrumData data;
    data.SetSourceTable(Signal({0.0, 1.0, 0.5, 2.0}, {0.0, 1.0, 2.0, 3.0}));
    data.SetSampleExponent(3);
    data.SetTimeInterval(0.0, 2.0);
    SpectrumTable out(2);
    out.AddRow({42.0, 42.0});
    EXPECT_FALSE(data.ComputeFourier(out));
    EXPECT_TRUE(Reported(4, 99));
    EXPECT_EQ(out.RowCount(), 1);  // the output is left untouched
    ResetReports();
    EXPECT_FALSE(data.ComputeBandSpectrum(out, kBandSteps));
    EXPECT_TRUE(Reported(4, 99));
}

TEST_F(SpectrumDataTest, BandSpectrumOfACosineWithoutBandsShowsItsAmplitude)
{
    // 2·cos(2π·5t) over one second, 64 samples: bins of 1 Hz, bin 4 centred on 5 Hz.
    std::vector<double> t, v;
    for (int i = 0; i <= 640; ++i) {
        t.push_back(i / 640.0);
        v.push_back(2.0 * std::cos(2 * kPi * 5 * t.back()));
    }
    SpectrumData data;
    data.SetSourceTable(Signal(t, v));
    data.SetSampleExponent(6);
    data.SetTimeInterval(0.0, 1.0);
    data.SetKind(kSpectrumAmplitude);
    SpectrumTable out;
    ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandCentrePoints));
    ASSERT_EQ(out.RowCount(), 32);
    EXPECT_EQ(out.ColumnName(1), "spectrum_x");
    EXPECT_NEAR(out.Cell(0, 4), 5.0, 1e-12);
    EXPECT_NEAR(out.Cell(1, 4), 2.0, 1e-3);
    EXPECT_NEAR(out.Cell(1, 10), 0.0, 1e-3);
    ASSERT_NE(out.Diagram(), nullptr);
    EXPECT_EQ(out.Diagram()->storedKind, kSpectrumAmplitude);

    // Radians per time unit: the same bins at 2π times the frequency.
    data.SetFrequencyUnit(kRadiansPerTime);
    ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandCentrePoints));
    EXPECT_NEAR(out.Cell(0, 4), 10.0 * kPi, 1e-9);
}

// The densities of a spectrum integrate to its mean square over the frequency axis it is shown on:
// in radians per time unit the bins are 2π times as wide, so the density per rad/s is 1/2π of the one
// per Hz. 2·cos(2π·5t) has the mean square 2; with and without a scale of bands.
TEST_F(SpectrumDataTest, DensitiesIntegrateToTheMeanSquareInCyclesAndInRadians)
{
    std::vector<double> t, v;
    for (int i = 0; i <= 640; ++i) {
        t.push_back(i / 640.0);
        v.push_back(2.0 * std::cos(2 * kPi * 5 * t.back()));
    }
    auto area = [](const DiagramSettings& d) {
        double sum = 0.0;
        for (int i = 0; i < d.bandCount; ++i)
            sum += d.bandValues[i] * (d.bandEdges[i + 1] - d.bandEdges[i]);
        return sum;
    };
    for (const std::int16_t unit : {kCyclesPerTime, kRadiansPerTime}) {
        SpectrumData data;
        data.SetSourceTable(Signal(t, v));
        data.SetSampleExponent(6);
        data.SetTimeInterval(0.0, 1.0);
        data.SetKind(kSpectrumDensity);
        data.SetFrequencyUnit(unit);
        SpectrumTable out;
        ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandSteps));
        ASSERT_NE(out.Diagram(), nullptr);
        EXPECT_NEAR(area(*out.Diagram()), 2.0, 1e-3) << unit;
        // Shown in the other unit the record keeps its area.
        DiagramSettings other = *out.Diagram();
        other.ConvertFrequencyUnit(unit == kRadiansPerTime ? kCyclesPerTime : kRadiansPerTime);
        EXPECT_NEAR(area(other), 2.0, 1e-3) << unit;

        DiagramSettings bands = BandsFromEdges({0.0, 8.0, 16.0});
        ASSERT_TRUE(ComputeBandRecord(64, Signal(t, v), 0.0, 1.0, unit, kSpectrumDensity, bands));
        EXPECT_NEAR(area(bands), 2.0, 1e-3) << unit;
        EXPECT_NEAR(bands.bandEdges[2], unit == kRadiansPerTime ? 32.0 * kPi : 16.0, 1e-9) << unit;
    }
}

TEST_F(SpectrumDataTest, LimitsGivenBackwardsAnalyseTheSameInterval)
{
    // A rising time column with the limits swapped must not hand the resampler a falling one.
    std::vector<double> t, v;
    for (int i = 0; i <= 200; ++i) {
        t.push_back(i * 0.01);
        v.push_back(std::sin(2 * kPi * 2 * t.back()) + 0.5 * t.back());
    }
    SpectrumData forward;
    forward.SetSourceTable(Signal(t, v));
    forward.SetSampleExponent(5);
    forward.SetTimeInterval(0.0, 2.0);
    forward.SetKind(kSpectrumRms);
    SpectrumData backward;
    backward.SetSourceTable(Signal(t, v));
    backward.SetSampleExponent(5);
    backward.SetTimeInterval(2.0, 0.0);
    backward.SetKind(kSpectrumRms);
    SpectrumTable a, b;
    ASSERT_TRUE(forward.ComputeBandSpectrum(a, kBandSteps));
    ASSERT_TRUE(backward.ComputeBandSpectrum(b, kBandSteps));
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (std::int64_t r = 0; r < a.RowCount(); ++r)
        EXPECT_NEAR(a.Cell(1, r), b.Cell(1, r), 1e-12) << r;
}

TEST_F(SpectrumDataTest, AZeroLengthIntervalGivesAnEmptyResult)
{
    SpectrumData data;
    data.SetSourceTable(Signal({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}));
    data.SetSampleExponent(4);
    data.SetTimeInterval(1.0, 1.0);
    SpectrumTable out;
    ASSERT_TRUE(data.ComputeFourier(out));
    EXPECT_EQ(out.RowCount(), 0);
    EXPECT_EQ(out.ColumnCount(), 2);
    ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandSteps));
    EXPECT_EQ(out.RowCount(), 0);
}

TEST_F(SpectrumDataTest, AnExponentBeyondThirtyIsRefused)
{
    SpectrumData data;
    data.SetSourceTable(Signal({0.0, 1.0}, {1.0, 2.0}));
    data.SetTimeInterval(0.0, 1.0);
    data.SetSampleExponent(64);
    SpectrumTable out;
    EXPECT_FALSE(data.ComputeFourier(out));
    EXPECT_FALSE(data.ComputeBandSpectrum(out, kBandSteps));
}

TEST_F(SpectrumDataTest, BandsOfAScaleTakeTheMeanSquareOfTheirBins)
{
    // Two cosines at 4 and 12 Hz over 1 s: a linear scale with 0-8-16 Hz edges puts one into each band.
    std::vector<double> t, v;
    for (int i = 0; i <= 1280; ++i) {
        t.push_back(i / 1280.0);
        v.push_back(3.0 * std::cos(2 * kPi * 4 * t.back()) + 1.0 * std::cos(2 * kPi * 12 * t.back()));
    }
    SpectrumData data;
    data.SetSourceTable(Signal(t, v));
    data.SetSampleExponent(7);
    data.SetTimeInterval(0.0, 1.0);
    data.SetKind(kSpectrumMeanSquare);
    data.SetScale(nullptr);
    EXPECT_EQ(data.Bands().bandCount, 0);
    // Direct bands through ComputeBandRecord: mean square 4.5 and 0.5.
    DiagramSettings bands = BandsFromEdges({0.0, 8.0, 16.0});
    ASSERT_TRUE(ComputeBandRecord(128, Signal(t, v), 0.0, 1.0, kCyclesPerTime, kSpectrumMeanSquare, bands));
    EXPECT_NEAR(bands.bandValues[0], 4.5, 1e-3);
    EXPECT_NEAR(bands.bandValues[1], 0.5, 1e-3);
}

TEST(ScaleByUnit, ValuesAreDividedByTheSiValueOfTheUnit)
{
    double values[] = {1.0, 2.0};
    EXPECT_TRUE(ScaleByUnitText("[ kHz ]", 3.0, values, 2));
    EXPECT_NEAR(values[0], 3e-3, 1e-15);
    EXPECT_NEAR(values[1], 6e-3, 1e-15);
    EXPECT_FALSE(ScaleByUnitText("[ nosuchunit ]", 3.0, values, 2));
    EXPECT_NEAR(values[1], 6e-3, 1e-15);
}

TEST(RandomPhaseSignal, ComponentsKeepTheirAmplitudesAndTheSeedRepeats)
{
    const double omega[] = {2 * kPi * 1.0, 2 * kPi * 3.0};
    const double amplitude[] = {1.0, 0.5};
    std::vector<double> y1(101), t1(101), y2(101), t2(101);
    SynthesizeRandomPhaseSignal(5, 2, omega, amplitude, 0.0, 1.0, 101, y1.data(), t1.data());
    SynthesizeRandomPhaseSignal(5, 2, omega, amplitude, 0.0, 1.0, 101, y2.data(), t2.data());
    EXPECT_EQ(y1, y2);
    EXPECT_DOUBLE_EQ(t1[100], 1.0);
    // Over one whole period of both components the mean square is the sum of A²/2.
    double ms = 0.0;
    for (int j = 0; j < 100; ++j)
        ms += y1[j] * y1[j] / 100.0;
    EXPECT_NEAR(ms, 0.5 + 0.125, 1e-12);
}

// A recorded signal written in milliseconds and millimetres, 3 sin(2π·5t) + 1.5 sin(2π·12t) mm over 2 s: its
// spectrum is written in the current system's units, labelled once in brackets: the peaks stand at 5 and 12 Hz (or
// 2π times that in rad/s) with 3 and 1.5 mm, and the densities integrate to the mean square 3²/2 + 1.5²/2 mm².
TEST_F(SpectrumDataTest, ASumOfSinesInMillisecondsAndMillimetresPeaksAtItsFrequenciesAndAmplitudes)
{
    Unit ms, mm;
    ASSERT_TRUE(parseUnit(ms, "ms"));
    ASSERT_TRUE(parseUnit(mm, "mm"));
    SpectrumTable signal(2);
    signal.SetColumnName(0, "time");
    signal.SetColumnName(1, "x");
    signal.SetColumnUnit(0, ms);
    signal.SetColumnUnit(1, mm);
    signal.SetColumnLabel(0, "[ms]");
    signal.SetColumnLabel(1, "[mm]");
    for (int i = 0; i <= 4000; ++i) {
        const double t = i * 0.5;  // ms
        signal.AddRow({t, 3.0 * std::sin(2 * kPi * 5 * t / 1000) + 1.5 * std::sin(2 * kPi * 12 * t / 1000)});
    }
    buildUnitSystems();
    for (const char* system : {"SI", "CGS"})
        for (const std::int16_t unit : {kCyclesPerTime, kRadiansPerTime}) {
            selectUnitSystem(system);
            const double turn = unit == kRadiansPerTime ? 2 * kPi : 1.0;
            SpectrumData data;
            data.SetSourceTable(signal);
            data.SetSampleExponent(8);
            data.SetTimeInterval(0.0, 2000.0);
            data.SetFrequencyUnit(unit);
            data.SetKind(kSpectrumAmplitude);
            SpectrumTable out;
            ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandCentrePoints));
            ASSERT_EQ(out.RowCount(), 128);
            EXPECT_EQ(out.ColumnLabel(0), unit == kRadiansPerTime ? "[rad/s]" : "[1/s]");
            // Bins of 0.5 Hz, bin j on harmonic j + 1: 5 Hz in bin 9, 12 Hz in bin 23.
            EXPECT_NEAR(convertToSI(out.ColumnLabel(0), out.Cell(0, 9)), 5.0 * turn, 1e-9) << out.ColumnLabel(0);
            EXPECT_NEAR(convertToSI(out.ColumnLabel(0), out.Cell(0, 23)), 12.0 * turn, 1e-9) << out.ColumnLabel(0);
            EXPECT_NEAR(convertToSI(out.ColumnLabel(1), out.Cell(1, 9)), 3e-3, 1e-6) << out.ColumnLabel(1);
            EXPECT_NEAR(convertToSI(out.ColumnLabel(1), out.Cell(1, 23)), 1.5e-3, 1e-6) << out.ColumnLabel(1);

            // Densities per unit of the frequency column integrate over it to the mean square.
            data.SetKind(kSpectrumDensity);
            SpectrumTable dense;
            ASSERT_TRUE(data.ComputeBandSpectrum(dense, kBandCentrePoints));
            const DiagramSettings* d = dense.Diagram();
            ASSERT_NE(d, nullptr);
            double area = 0.0;
            for (int i = 0; i < d->bandCount; ++i)
                area += d->bandValues[i] * (d->bandEdges[i + 1] - d->bandEdges[i]);
            EXPECT_NEAR(convertToSI(dense.ColumnLabel(1), convertToSI(dense.ColumnLabel(0), 1.0) * area), 5.625e-6,
                        1e-8)
                << dense.ColumnLabel(0) << " " << dense.ColumnLabel(1);
        }
    clearUnitSystems();
}

// The same record on the bands of a linear scale of 0 … 32 Hz in four bands: the mean squares 3²/2 and 1.5²/2 mm²
// fall into the bands of 0 … 8 and 8 … 16 Hz, whatever the record's time unit.
TEST_F(SpectrumDataTest, TheBandsOfAScaleInHertzTakeAMillisecondRecord)
{
    Unit ms, mm;
    ASSERT_TRUE(parseUnit(ms, "ms"));
    ASSERT_TRUE(parseUnit(mm, "mm"));
    SpectrumTable signal(2);
    signal.SetColumnUnit(0, ms);
    signal.SetColumnUnit(1, mm);
    signal.SetColumnLabel(0, "[ms]");
    signal.SetColumnLabel(1, "[mm]");
    for (int i = 0; i <= 4000; ++i) {
        const double t = i * 0.5;
        signal.AddRow({t, 3.0 * std::sin(2 * kPi * 5 * t / 1000) + 1.5 * std::sin(2 * kPi * 12 * t / 1000)});
    }
    buildUnitSystems();
    selectUnitSystem("SI");
    std::unique_ptr<OmegaSpectrumT1> scale(static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod)));
    ASSERT_TRUE(scale);
    scale->SetDefaults(0, 32, 4, true);
    SpectrumData data;
    data.SetSourceTable(signal);
    data.SetSampleExponent(8);
    data.SetTimeInterval(0.0, 2000.0);
    data.SetKind(kSpectrumMeanSquare);
    data.SetScale(scale.get());
    SpectrumTable out;
    ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandCentrePoints));
    ASSERT_EQ(out.RowCount(), 4);
    EXPECT_NEAR(convertToSI(out.ColumnLabel(0), out.Cell(0, 0)), 4.0, 1e-9) << out.ColumnLabel(0);
    EXPECT_NEAR(convertToSI(out.ColumnLabel(0), out.Cell(0, 1)), 12.0, 1e-9);
    EXPECT_NEAR(convertToSI(out.ColumnLabel(1), out.Cell(1, 0)), 4.5e-6, 2e-8) << out.ColumnLabel(1);
    EXPECT_NEAR(convertToSI(out.ColumnLabel(1), out.Cell(1, 1)), 1.125e-6, 2e-8);
    EXPECT_NEAR(out.Cell(1, 2), 0.0, 1e-9);
    clearUnitSystems();
}

}  // namespace
