// Whole-body vibration exposure: FFT length, evaluation of histories, and the tables of the views.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/frequency/VibrationExposure.h"
#include "analysis/frequency/VibrationExposureSensors.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "tests/analysis/frequency/LoggedCodes.h"

namespace {

using frequencytest::Reports;
using frequencytest::ResetReports;

const double kPi = std::acos(-1.0);

// The norms the exposure sensors fill in: boundaries and weightings of the third-octave bands 0.8 … 80 Hz.
VibrationExposureData SensorRecord()
{
    VibrationExposureData r;
    r.limitZ = {0.71, 0.63, 0.56, 0.5, 0.45, 0.4,  0.355, 0.315, 0.315, 0.315, 0.315,
                0.4,  0.5,  0.63, 0.8, 1.0,  1.25, 1.6,   2.0,   2.5,   3.15};
    r.limitXY = {0.224, 0.224, 0.224, 0.224, 0.224, 0.28, 0.365, 0.45, 0.56, 0.71, 0.9,
                 1.12,  1.4,   1.8,   2.24,  2.8,   3.55, 4.5,   5.6,  7.1,  9.0};
    r.weightXY = {1.0, 1.0,  1.0,   1.0, 1.0,  0.8,   0.63, 0.5,  0.4,    0.315, 0.25,
                  0.2, 0.16, 0.125, 0.1, 0.08, 0.063, 0.05, 0.04, 0.0315, 0.025};
    r.weightZ = {0.45, 0.5,  0.56, 0.63, 0.71,  0.8,  0.9, 1.0,  1.0,   1.0, 1.0,
                 0.8,  0.63, 0.5,  0.4,  0.315, 0.25, 0.2, 0.16, 0.125, 0.1};
    r.durationFactors = {1.0, 0.75, 0.625, 0.425, 0.25, 0.184, 0.112, 0.068, 0.05};
    r.bandCentres = {0.8, 1, 1.25, 1.6, 2, 2.5, 3.15, 4, 5, 6.3, 8, 10, 12.5, 16, 20, 25, 31.5, 40, 50, 63, 80};
    return r;
}

// rows samples of a·sin(2π·f·t) over [0, span].
SpectrumTable Sine(double amplitude, double frequency, double span, int rows)
{
    SpectrumTable table(2);
    for (int i = 0; i < rows; ++i) {
        const double t = span * i / (rows - 1);
        table.AddRow({t, amplitude * std::sin(2 * kPi * frequency * t)});
    }
    return table;
}

class ExposureTest : public ::testing::Test {
protected:
    void SetUp() override { ResetReports(); }
    void TearDown() override { ResetReports(); }
};

TEST_F(ExposureTest, FftLengthIsThePowerOfTwoAboveThePointsPerWave)
{
    using Codes = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        int p;
        double fmax, span;
        int rows;
        int length;
        Codes codes;
    } cases[] = {
        {"10 s of 10,001 rows: d = 7200", 8, 90.0, 10.0, 10001, 8192, {}},
        {"3 s of 1,000 rows: d = 2160", 8, 90.0, 3.0, 1000, 4096, {{20, 30}, {20, 29}}},
        {"one row", 8, 90.0, 0.0, 1, 0, {{20, 31}}},
        {"shorter than one wave of fmax",
         8,
         90.0,
         0.005,
         10,
         0,
         {
             {20, 31},
         }},
        {"d = 4 gives 8", 4, 1.0, 1.0, 2000, 8, {{20, 30}}},
        {"d = 1 gives 4", 1, 1.0, 1.0, 2000, 4, {{20, 30}}},
    };
    for (const auto& c : cases) {
        ResetReports();
        const SpectrumTable history = c.rows > 1 ? Sine(1.0, 1.0, c.span, c.rows) : [] {
            SpectrumTable one(2);
            one.AddRow({0.0, 1.0});
            return one;
        }();
        EXPECT_EQ(ChooseFftLength(c.p, c.fmax, nullptr, nullptr, &history), c.length) << c.what;
        EXPECT_EQ(Reports(), c.codes) << c.what;
    }
    // The smallest row count of the given histories counts.
    const SpectrumTable shortOne = Sine(1.0, 1.0, 10.0, 5000);
    const SpectrumTable longOne = Sine(1.0, 1.0, 10.0, 10001);
    ResetReports();
    EXPECT_EQ(ChooseFftLength(8, 90.0, &shortOne, nullptr, &longOne), 8192);
    EXPECT_EQ(Reports(), (Codes{{20, 29}}));
    ResetReports();
    EXPECT_EQ(ChooseFftLength(8, 90.0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Reports(), (Codes{{20, 31}}));
}

TEST_F(ExposureTest, VerticalSineOfFourHertz)
{
    VibrationExposureData record = SensorRecord();
    const SpectrumTable z = Sine(1.0, 4.0, 10.0, 10001);
    const int n = ChooseFftLength(8, 90.0, nullptr, nullptr, &z);
    ASSERT_EQ(n, 8192);
    WholeBodyVibrationResult result;
    EvaluateWholeBodyVibration(record, n, nullptr, nullptr, &z, result);
    // 4 Hz lies in band 7 (centre 0.8·2^(7/3) = 4.03 Hz), where the vertical weight is 1 and the
    // proficiency boundary 0.315 m/s²; the RMS of a unit sine is 1/√2.
    const double rms = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(record.bandsZ.bandValues[7], rms, 1e-3);
    EXPECT_NEAR(result.rmsZ, rms, 1e-3);
    EXPECT_NEAR(result.weightedZ, rms * 1.0, 1e-3);
    EXPECT_NEAR(result.total, result.weightedZ, 1e-12);
    EXPECT_NEAR(result.fatigueRatioZ, rms / 0.315, 1e-2);
    EXPECT_NEAR(result.exposureRatioZ, rms / 0.315 * 0.5, 1e-2);
    EXPECT_NEAR(result.comfortRatioZ, rms / 0.315 * 3.15, 1e-2);
    for (double v : {result.weightedX, result.weightedY, result.rmsX, result.rmsY, result.fatigueRatioX,
                     result.fatigueRatioY, result.exposureRatioX, result.comfortRatioY})
        EXPECT_EQ(v, 0.0);
}

TEST_F(ExposureTest, HorizontalValuesCountMoreInTheTotal)
{
    VibrationExposureData record = SensorRecord();
    // 2 Hz horizontally (weight 1.0) and 8 Hz vertically (weight 1.0), both of unit amplitude.
    const SpectrumTable x = Sine(1.0, 2.0, 10.0, 10001);
    const SpectrumTable z = Sine(1.0, 8.0, 10.0, 10001);
    WholeBodyVibrationResult result;
    EvaluateWholeBodyVibration(record, 8192, &x, nullptr, &z, result);
    const double rms = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(result.weightedX, rms, 1e-3);
    EXPECT_NEAR(result.weightedZ, rms, 1e-3);
    EXPECT_NEAR(result.total, std::sqrt(1.96 * 0.5 + 0.5), 2e-3);
    EXPECT_NEAR(result.fatigueRatioX, rms / 0.224, 1e-2);
}

TEST_F(ExposureTest, RmsSpectrumTableAnalysesTheLastGivenAxis)
{
    VibrationExposureData record = SensorRecord();
    const SpectrumTable x = Sine(3.0, 2.0, 10.0, 10001);
    const SpectrumTable z = Sine(1.0, 4.0, 10.0, 10001);
    SpectrumTable out;
    MakeRmsSpectrumTable(record, out, 8192, 21, kBandCentrePoints, &x, nullptr, &z);
    EXPECT_EQ(out.ColumnName(1), "Az_rms");
    EXPECT_EQ(record.currentHistory, &z);
    EXPECT_EQ(record.currentBands, &record.bandsZ);
    ASSERT_EQ(out.RowCount(), 21);
    // The view's band i is centred near 2^((i - 1)/3) Hz: 4 Hz is band 7.
    EXPECT_NEAR(out.Cell(1, 7), 1.0 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(out.Cell(1, 3), 0.0, 1e-3);

    SpectrumTable none;
    none.AddRow({1.0, 2.0});
    MakeRmsSpectrumTable(record, none, 8192, 21, kBandSteps, nullptr, nullptr, nullptr);
    EXPECT_EQ(none.RowCount(), 0);
    EXPECT_EQ(record.currentHistory, nullptr);
}

TEST_F(ExposureTest, LimitCurvesScaleTheBoundary)
{
    VibrationExposureData record = SensorRecord();
    const struct {
        int kind;
        double factor;
    } cases[] = {{kExposureLimit, 2.0}, {kProficiencyBoundary, 1.0}, {kComfortBoundary, 1.0 / 3.15}};
    for (const auto& c : cases) {
        SpectrumTable out;
        MakeLimitCurveTable(record, out, c.kind, record.limitZ, 6);
        ASSERT_EQ(out.RowCount(), 21);
        for (int i = 0; i < 21; ++i) {
            EXPECT_DOUBLE_EQ(out.Cell(0, i), record.bandCentres[i]);
            EXPECT_NEAR(out.Cell(1, i), record.limitZ[i] * c.factor, 1e-12) << c.kind << " " << i;
        }
    }
    // A shorter exposure raises the boundary by its duration factor over the 8-hour one.
    const SpectrumTable y = Sine(1.0, 2.0, 10.0, 100);
    SpectrumTable out;
    MakeLimitCurve(record, out, kProficiencyBoundary, nullptr, &y, nullptr, 0);
    EXPECT_NEAR(out.Cell(1, 0), record.limitXY[0] * 1.0 / 0.112, 1e-12);
    SpectrumTable untouched;
    untouched.AddRow({1.0, 1.0});
    MakeLimitCurve(record, untouched, kProficiencyBoundary, nullptr, nullptr, nullptr, 6);
    EXPECT_EQ(untouched.RowCount(), 1);
}

// The norms the sensors evaluate with, band by band: a unit sine at the centre 0.8·2^(i/3) Hz of band i, over a whole
// number of its periods, has the RMS 1/√2 there alone; its weighted RMS is that times the band's weight and its
// proficiency ratio that over the band's boundary, vertically and horizontally (the weights and boundaries of the
// sensors' table of third-octave norms).
TEST_F(ExposureTest, TheSensorsNormsWeighAndBoundEachBand)
{
    const struct {
        int band;
        double weightXY, weightZ, limitXY, limitZ;
    } cases[] = {{1, 1.0, 0.5, 0.224, 0.63},   {5, 0.8, 0.8, 0.28, 0.4},  {6, 0.63, 0.9, 0.365, 0.355},
                 {9, 0.315, 1.0, 0.71, 0.315}, {11, 0.2, 0.8, 1.12, 0.4}, {16, 0.063, 0.25, 3.55, 1.25},
                 {20, 0.025, 0.1, 9.0, 3.15}};
    const double rms = 1.0 / std::sqrt(2.0);
    for (const auto& c : cases) {
        const double f = 0.8 * std::pow(2.0, c.band / 3.0);
        const SpectrumTable sine = Sine(1.0, f, std::round(10 * f) / f, 100001);
        for (const bool vertical : {true, false}) {
            VibrationExposureData record = VibrationNorms();
            const SpectrumTable* z = vertical ? &sine : nullptr;
            const SpectrumTable* x = vertical ? nullptr : &sine;
            const int n = ChooseFftLength(8, 90.0, x, nullptr, z);
            ASSERT_GT(n, 0);
            WholeBodyVibrationResult result;
            EvaluateWholeBodyVibration(record, n, x, nullptr, z, result);
            const double weighted = vertical ? result.weightedZ : result.weightedX;
            const double plain = vertical ? result.rmsZ : result.rmsX;
            const double fatigue = vertical ? result.fatigueRatioZ : result.fatigueRatioX;
            const double weight = vertical ? c.weightZ : c.weightXY, limit = vertical ? c.limitZ : c.limitXY;
            EXPECT_NEAR(plain, rms, 1e-3 * rms) << c.band << (vertical ? " z" : " x");
            EXPECT_NEAR(weighted, weight * rms, 1e-3 * weight * rms) << c.band << (vertical ? " z" : " x");
            EXPECT_NEAR(fatigue, rms / limit, 1e-3 * rms / limit) << c.band << (vertical ? " z" : " x");
            EXPECT_NEAR(result.total, (vertical ? 1.0 : 1.4) * weight * rms, 1e-3 * weight * rms) << c.band;
        }
    }
}

// The view tables label their columns in the current system's units, each in one pair of brackets (a label
// bracketed twice reads back as no unit): the frequency in 1/s, the acceleration in m/s² or cm/s², the
// values in those units.
TEST_F(ExposureTest, ViewTablesAreLabelledInTheSystemsUnits)
{
    buildUnitSystems();
    const struct {
        const char* system;
        const char* acceleration;
        double factor;
    } cases[] = {{"SI", "[m/s2]", 1.0}, {"CGS", "[cm/s2]", 100.0}};
    VibrationExposureData record = SensorRecord();
    for (const auto& c : cases) {
        selectUnitSystem(c.system);
        SpectrumTable out;
        MakeLimitCurveTable(record, out, kProficiencyBoundary, record.limitZ, 6);
        EXPECT_EQ(out.ColumnLabel(0), "[1/s]") << c.system;
        EXPECT_EQ(out.ColumnLabel(1), c.acceleration) << c.system;
        ASSERT_EQ(out.RowCount(), 21);
        EXPECT_NEAR(out.Cell(1, 0), record.limitZ[0] * c.factor, 1e-12) << c.system;
        EXPECT_NEAR(convertToSI(out.ColumnLabel(1), out.Cell(1, 0)), record.limitZ[0], 1e-12) << c.system;
        const SpectrumTable z = Sine(1.0, 4.0, 10.0, 10001);
        SpectrumTable rms;
        MakeRmsSpectrumTable(record, rms, 8192, 21, kBandCentrePoints, nullptr, nullptr, &z);
        EXPECT_EQ(rms.ColumnLabel(0), "[1/s]") << c.system;
        EXPECT_EQ(rms.ColumnLabel(1), c.acceleration) << c.system;
    }
    clearUnitSystems();
}

}  // namespace
