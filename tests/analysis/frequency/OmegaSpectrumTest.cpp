// Frequency scales: band edges of the four kinds and the checks of their parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "analysis/frequency/FrequencyScales.h"
#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/SpectrumData.h"
#include "base/AppPaths.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "tests/analysis/frequency/LoggedCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "tests/support/TempDir.h"

namespace {

using frequencytest::Reports;
using frequencytest::ResetReports;

// These are the parameter slots of the linear and logarithmic scales, counted from 0, so kStep is
// 5 and the seven names match the slot count of 7 that the factory test expects. In a linear scale
// kStep holds the band width, in a logarithmic one the number of bands per octave. Table and array
// scales use slot 0 for their file name or list instead.
enum Slot { kFlag = 0, kLower, kUpper, kUpperRel, kBands, kStep, kUnit };

class FrequencyScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.MakeCurrent();
        ResetReports();
    }
    // The scale goes first because it was given raw pointers to the objects, and so it never
    // outlives its parameters. The objects then go in reverse order of creation, which deletes the
    // outer list of SetList before the plain list it refers to.
    void TearDown() override
    {
        scale.reset();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            delete *it;
        ResetReports();
    }

    // Replaces the current scale by a new one with no parameters set. It has to run before any of
    // the Set helpers, since they write through the scale pointer. Parameters made for the
    // previous scale stay in the objects list until TearDown.
    OmegaSpectrum& Make(int method)
    {
        scale.reset(CreateFrequencyScale(method));
        return *scale;
    }
    // The fixture keeps ownership of the value and the scale only refers to it. Setting a slot a
    // second time therefore leaves the earlier value alive until TearDown. Without a unit argument
    // the value has no dimension.
    void SetValue(int slot, double value, Unit unit = {})
    {
        auto* v = new dmsValue(value);
        v->SetUnit(unit);
        objects.push_back(v);
        scale->SetParam(slot, v);
    }
    void SetFlag(int flag)
    {
        auto* f = new dmsFLAG(flag);
        objects.push_back(f);
        scale->SetParam(kFlag, f);
    }
    void SetText(int slot, const char* text)
    {
        auto* s = new dmsStringDef(text);
        objects.push_back(s);
        scale->SetParam(slot, s);
    }
    // An array scale takes its values through two levels: slot 0 holds an object list whose
    // parameter 0 is the plain list of values. The values keep the order given here, so a test can
    // pass them unsorted.
    void SetList(const std::vector<double>& values)
    {
        auto* plain = new dmsList();
        objects.push_back(plain);
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto* v = new dmsValue(values[i]);
            objects.push_back(v);
            plain->SetElement(static_cast<int>(i), v);
        }
        auto* list = new dmsObjList(5, 2);
        objects.push_back(list);
        list->SetParam(0, plain);
        scale->SetParam(0, list);
    }
    // The check is an EXPECT because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. On failure the caller goes on with whatever the vector holds,
    // so it has to check the size before indexing.
    std::vector<double> Edges()
    {
        std::vector<double> edges;
        EXPECT_TRUE(scale->GetBandEdges(edges));
        return edges;
    }
    // The size is asserted first so that the loop cannot index past the shorter list. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void ExpectEdges(const std::vector<double>& expected, double tolerance = 1e-12)
    {
        const std::vector<double> edges = Edges();
        ASSERT_EQ(edges.size(), expected.size());
        for (std::size_t i = 0; i < edges.size(); ++i)
            EXPECT_NEAR(edges[i], expected[i], tolerance) << i;
    }

    // Declared before the scale and so destroyed after it: members go in reverse order of
    // declaration.
    dmsObjectStore store;
    std::unique_ptr<OmegaSpectrum> scale;
    std::vector<dmsPassport*> objects;
};

// 100 bands over a range of 999 are 9.99 wide, so the second edge is 1 + 9.99 = 10.99. Each band
// has a lower edge and the last one adds its upper edge, hence 101.
TEST_F(FrequencyScaleTest, LinearBoundsGiveCountPlusOneEdges)
{
    Make(kLinearScaleMethod);
    SetFlag(kFlagBounds);
    SetValue(kLower, 1.0);
    SetValue(kUpper, 1000.0);
    SetValue(kBands, 100.0);
    ASSERT_TRUE(scale->Verify());
    const std::vector<double> edges = Edges();
    ASSERT_EQ(edges.size(), 101u);
    EXPECT_NEAR(edges[0], 1.0, 1e-12);
    EXPECT_NEAR(edges[1], 10.99, 1e-12);
    EXPECT_NEAR(edges[100], 1000.0, 1e-9);
    EXPECT_TRUE(Reports().empty());
}

// With this flag the bounds are the centres of the first and last band. Three centres have two
// gaps, so the step is (20 - 10) / 2 = 5, and the edges lie 2.5 to each side of the centres 10, 15
// and 20.
TEST_F(FrequencyScaleTest, LinearCentresShiftByHalfAStep)
{
    Make(kLinearScaleMethod);
    SetFlag(kFlagSimpleMean);
    SetValue(kLower, 10.0);
    SetValue(kUpper, 20.0);
    SetValue(kBands, 3.0);
    ASSERT_TRUE(scale->Verify());
    ExpectEdges({7.5, 12.5, 17.5, 22.5});
}

// No flag is set here, and the bounds are then taken as band edges. 10 / 3 = 3.33 rounds up to 4
// bands, which moves the last edge from 10 to 12.
TEST_F(FrequencyScaleTest, LinearStepThatDoesNotDivideTheRangeRoundsUp)
{
    Make(kLinearScaleMethod);
    SetValue(kLower, 0.0);
    SetValue(kUpper, 10.0);
    SetValue(kStep, 3.0);
    ASSERT_TRUE(scale->Verify());
    ExpectEdges({0.0, 3.0, 6.0, 9.0, 12.0});
    // A step that divides the range exactly is not rounded up.
    SetValue(kStep, 2.5);
    // Verify is not called again after the step has changed: GetBandEdges has to work from the
    // current parameters, not from those of the last check.
    ExpectEdges({0.0, 2.5, 5.0, 7.5, 10.0});
}

// The unit applies to the lower bound only, as the relative upper bound is a plain factor: 2 kHz
// is 2000, times 3 is 6000, and two bands over the remaining 4000 are 2000 wide each.
TEST_F(FrequencyScaleTest, LinearUpperBoundRelativeToTheLowerAndAUnit)
{
    Make(kLinearScaleMethod);
    SetValue(kLower, 2.0);
    SetValue(kUpperRel, 3.0);
    SetValue(kBands, 2.0);
    SetText(kUnit, "[ kHz ]");
    ASSERT_TRUE(scale->Verify());
    EXPECT_DOUBLE_EQ(scale->FrequencyUnit()->factor, 1000.0);
    // The lower bound in SI is 2000; the relative upper bound multiplies it.
    ExpectEdges({2000.0, 4000.0, 6000.0}, 1e-9);
}

// From 1 to 8 are log2(8) = 3 octaves, so three bands are one octave each and every edge is twice
// the one before.
TEST_F(FrequencyScaleTest, LogarithmicBoundsWithACountDeriveTheOctave)
{
    Make(kLogarithmicScaleMethod);
    SetFlag(kFlagBounds);
    SetValue(kLower, 1.0);
    SetValue(kUpper, 8.0);
    SetValue(kBands, 3.0);
    ASSERT_TRUE(scale->Verify());
    ExpectEdges({1.0, 2.0, 4.0, 8.0});
}

TEST_F(FrequencyScaleTest, LogarithmicOctaveParameterCoversTheUpperBound)
{
    // The edit dialog's defaults: lower 1, upper 100 times the lower, three bands per octave.
    Make(kLogarithmicScaleMethod);
    SetValue(kLower, 1.0);
    SetValue(kUpperRel, 100.0);
    SetValue(kStep, 3.0);
    ASSERT_TRUE(scale->Verify());
    const std::vector<double> edges = Edges();
    // 2^(19/3) = 80.6 is still below 100, 2^(20/3) = 101.6 passes it: 20 bands.
    ASSERT_EQ(edges.size(), 21u);
    for (std::size_t i = 0; i < edges.size(); ++i)
        EXPECT_NEAR(edges[i], std::pow(2.0, i / 3.0), 1e-9) << i;
}

// An octave parameter whose bands end exactly on the upper bound (1 to 8 Hz by octaves: 2³ = 8; 1 to 2 Hz
// by thirds of an octave: (2^(1/3))³ = 2) makes those bands and no further one beyond the bound.
TEST_F(FrequencyScaleTest, LogarithmicOctavesEndingOnTheUpperBoundAddNoBandBeyondIt)
{
    // The frequency ratio of one third of an octave. Its third power may miss 2 by a rounding
    // error, and a band count that is simply rounded up could then gain a band.
    const double r = std::pow(2.0, 1.0 / 3.0);
    // Half an octave below 1, about 0.707: the lower edge of a one-octave band centred on 1.
    const double s = std::sqrt(0.5);
    const struct {
        bool centres;
        // The octave value counts bands per octave, so a larger one gives narrower bands: 3 gives
        // a ratio of 2^(1/3), while 0.5 makes one band span two octaves, and 1 to 4 is a single
        // band.
        double lower, upper, octave;
        std::vector<double> edges;
    } cases[] = {
        {false, 1, 8, 1, {1, 2, 4, 8}},
        {false, 1, 2, 3, {1, r, r * r, 2}},
        {false, 1, 4, 0.5, {1, 4}},
        {false, 10, 80, 1, {10, 20, 40, 80}},
        // Centres 1, 2, 4, 8: the last centre is the upper value, its band ends half an octave above it.
        {true, 1, 8, 1, {s, 2 * s, 4 * s, 8 * s, 16 * s}},
    };
    for (const auto& c : cases) {
        Make(kLogarithmicScaleMethod);
        SetFlag(c.centres ? kFlagSimpleMean : kFlagBounds);
        SetValue(kLower, c.lower);
        SetValue(kUpper, c.upper);
        SetValue(kStep, c.octave);
        ASSERT_TRUE(scale->Verify()) << c.lower << " " << c.upper << " " << c.octave;
        // A failure inside ExpectEdges names only the helper's line and the edge index. The trace
        // adds the case it belongs to.
        SCOPED_TRACE(testing::Message() << c.lower << " to " << c.upper << " by " << c.octave);
        ExpectEdges(c.edges, 1e-9);
    }
}

// Centres are spaced by the number of bands less one. With a single band that is 0, and no ratio
// can be derived from the bounds 1 and 8.
TEST_F(FrequencyScaleTest, LogarithmicCentresWithOneBandAreRefused)
{
    Make(kLogarithmicScaleMethod);
    SetFlag(kFlagSimpleMean);
    SetValue(kLower, 1.0);
    SetValue(kUpper, 8.0);
    SetValue(kBands, 1.0);
    EXPECT_FALSE(scale->Verify());
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Reports().front(), std::make_pair(39, 8));
}

// Each case breaks one rule and must give exactly one report, so Verify may not add a second one
// for the same fault. The same pair of slots can give different codes: count with step is 5 in a
// linear scale, but 9 in a logarithmic one. A lower bound of 0 is refused only by the logarithmic
// scale, since no ratio leads from 0 to the upper bound.
TEST_F(FrequencyScaleTest, ChecksReportTheirCodes)
{
    Unit metre;
    metre.exponents[kLength] = 1;
    const struct {
        const char* what;
        int method;
        std::vector<std::pair<int, double>> values;
        bool dimensionalLower;
        int code;
    } cases[] = {
        {"count and step", kLinearScaleMethod, {{kLower, 1}, {kUpper, 10}, {kBands, 3}, {kStep, 1}}, false, 5},
        {"count and octave", kLogarithmicScaleMethod, {{kLower, 1}, {kUpper, 10}, {kBands, 3}, {kStep, 1}}, false, 9},
        {"neither count nor step", kLinearScaleMethod, {{kLower, 1}, {kUpper, 10}}, false, 12},
        {"no upper bound", kLinearScaleMethod, {{kLower, 1}, {kBands, 3}}, false, 12},
        {"both upper bounds", kLinearScaleMethod, {{kLower, 1}, {kUpper, 10}, {kUpperRel, 2}, {kBands, 3}}, false, 2},
        {"upper below lower", kLinearScaleMethod, {{kLower, 5}, {kUpper, 2}, {kBands, 3}}, false, 18},
        {"negative lower", kLinearScaleMethod, {{kLower, -1}, {kUpper, 2}, {kBands, 3}}, false, 11},
        {"lower with a unit", kLinearScaleMethod, {{kLower, 1}, {kUpper, 2}, {kBands, 3}}, true, 1},
        // A width or octave of zero would make an endless list of edges; fewer than one band divides by 0.
        {"zero step", kLinearScaleMethod, {{kLower, 0}, {kUpper, 10}, {kStep, 0}}, false, 11},
        {"zero octave", kLogarithmicScaleMethod, {{kLower, 1}, {kUpper, 10}, {kStep, 0}}, false, 11},
        {"zero bands", kLinearScaleMethod, {{kLower, 1}, {kUpper, 10}, {kBands, 0}}, false, 11},
        {"logarithmic from zero", kLogarithmicScaleMethod, {{kLower, 0}, {kUpper, 10}, {kStep, 3}}, false, 11},
    };
    for (const auto& c : cases) {
        ResetReports();
        Make(c.method);
        // A slot set to 0 counts as given. That is why the zero step is reported as 11 and not as
        // 12, the code for a scale with neither count nor step.
        for (const auto& [slot, value] : c.values)
            SetValue(slot, value, slot == kLower && c.dimensionalLower ? metre : Unit{});
        EXPECT_FALSE(scale->Verify()) << c.what;
        const auto reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports.front(), std::make_pair(39, c.code)) << c.what;
    }
}

// A bad unit text is the one failure in these tests of linear scales that leaves no report, so a
// caller has to look at the result of Verify and not only at the reports.
TEST_F(FrequencyScaleTest, UnitTextWithoutBracketsFailsSilently)
{
    Make(kLinearScaleMethod);
    SetValue(kLower, 1.0);
    SetValue(kUpper, 10.0);
    SetValue(kBands, 3.0);
    SetText(kUnit, "Hz");
    EXPECT_FALSE(scale->Verify());
    EXPECT_TRUE(Reports().empty());
    EXPECT_FALSE(scale->ReadFrequencyUnit(kUnit));
    SetText(kUnit, "[ nosuchunit ]");
    EXPECT_FALSE(scale->ReadFrequencyUnit(kUnit));
    // After a failed read the unit has the factor 1, so the values are not scaled by a unit that
    // was not understood.
    EXPECT_DOUBLE_EQ(scale->FrequencyUnit()->factor, 1.0);
}

// A repeated value would make a band of zero width, and a single value encloses no band at all.
// They have separate codes, 16 and 15.
TEST_F(FrequencyScaleTest, ArraySortsItsValuesAndRefusesRepeatsAndSingleValues)
{
    Make(kArrayScaleMethod);
    SetList({20.0, 5.0, 10.0});
    ASSERT_TRUE(scale->Verify());
    ExpectEdges({5.0, 10.0, 20.0});

    ResetReports();
    Make(kArrayScaleMethod);
    SetList({10.0, 5.0, 5.0});
    EXPECT_FALSE(scale->Verify());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports().front(), std::make_pair(39, 16));

    ResetReports();
    Make(kArrayScaleMethod);
    SetList({5.0});
    EXPECT_FALSE(scale->Verify());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports().front(), std::make_pair(39, 15));
}

TEST_F(FrequencyScaleTest, SpectrumBandsFollowTheScale)
{
    Make(kArrayScaleMethod);
    SpectrumData data;
    // An array scale that has not been checked yet has no edges: no bands rather than a negative count.
    data.SetScale(scale.get());
    EXPECT_EQ(data.Bands().bandCount, 0);
    SetList({1.0, 2.0, 4.0});
    ASSERT_TRUE(scale->Verify());
    data.SetScale(scale.get());
    ASSERT_EQ(data.Bands().bandCount, 2);
    EXPECT_EQ(data.Bands().bandEdges, (std::vector<double>{1.0, 2.0, 4.0}));
}

// The tone completes five whole periods in the second, so nothing leaks into the neighbouring
// bands and they can be expected to be 0. The mean square of a cosine is half its squared
// amplitude: 4 / 2 = 2.
TEST_F(FrequencyScaleTest, BandSpectrumOnTheBandsOfAScale)
{
    // 2·cos(2π·5t) over one second: mean square 2, all of it inside the band [4, 6].
    SpectrumTable signal(2);
    signal.SetColumnName(1, "x");
    for (int i = 0; i <= 640; ++i)
        signal.AddRow({i / 640.0, 2.0 * std::cos(2 * std::acos(-1.0) * 5 * i / 640.0)});
    Make(kArrayScaleMethod);
    SetList({0.0, 4.0, 6.0, 20.0});
    ASSERT_TRUE(scale->Verify());
    SpectrumData data;
    data.SetSourceTable(signal);
    data.SetSampleExponent(6);
    data.SetTimeInterval(0.0, 1.0);
    data.SetScale(scale.get());
    const struct {
        std::int16_t kind;
        // The band from 4 to 6 is 2 Hz wide, so the mean square of 2 becomes a density of 2 / 2 =
        // 1, and the root mean square is the root of 2.
        double inBand;
    } cases[] = {{kSpectrumMeanSquare, 2.0}, {kSpectrumDensity, 1.0}, {kSpectrumRms, std::sqrt(2.0)}};
    for (const auto& c : cases) {
        data.SetKind(c.kind);
        SpectrumTable out;
        ASSERT_TRUE(data.ComputeBandSpectrum(out, kBandCentrePoints));
        ASSERT_EQ(out.RowCount(), 3);
        // Cell takes the column first and then the row. Column 0 holds the band centres, here (4 +
        // 6) / 2 = 5 for the second band, and column 1 the values.
        EXPECT_NEAR(out.Cell(0, 1), 5.0, 1e-12);
        EXPECT_NEAR(out.Cell(1, 0), 0.0, 1e-9) << c.kind;
        EXPECT_NEAR(out.Cell(1, 1), c.inBand, 1e-9) << c.kind;
        EXPECT_NEAR(out.Cell(1, 2), 0.0, 1e-9) << c.kind;
        ASSERT_NE(out.Diagram(), nullptr);
        EXPECT_EQ(out.Diagram()->storedKind, c.kind);
    }
}

// Upper bound, step and count are passed in and changed in place. A given count leaves the upper
// bound at 10: 4 bands or 5 centres both make 4 gaps of 2.5. A given step of 3 rounds 10 / 3 up to
// 4 gaps and moves the upper bound to 12, which is 4 bands between bounds but 5 with centres.
TEST(CompleteScales, LinearFillsTheStepOrTheCount)
{
    const struct {
        bool centres, stepGiven;
        double step;
        int count;
        double upperAfter, stepAfter;
        int countAfter;
    } cases[] = {
        {false, false, 0.0, 4, 10.0, 2.5, 4}, {true, false, 0.0, 5, 10.0, 2.5, 5}, {false, true, 3.0, 0, 12.0, 3.0, 4},
        {true, true, 3.0, 0, 12.0, 3.0, 5},   {false, true, 2.5, 0, 10.0, 2.5, 4},
    };
    for (const auto& c : cases) {
        double upper = 10.0, step = c.step;
        int count = c.count;
        CompleteLinearScale(c.centres, c.stepGiven, 0.0, upper, step, count);
        EXPECT_DOUBLE_EQ(upper, c.upperAfter);
        EXPECT_DOUBLE_EQ(step, c.stepAfter);
        EXPECT_EQ(count, c.countAfter);
    }
}

// The method codes are written as numbers so that a changed constant shows up here. An unknown
// code, such as 11 or 0, gives a null pointer and not a default scale.
TEST_F(FrequencyScaleTest, FactoryMakesTheFourKinds)
{
    const struct {
        int method;
        bool made;
        int slots;
    } cases[] = {{9, true, 7}, {10, true, 7}, {117, true, 2}, {119, true, 2}, {11, false, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        std::unique_ptr<OmegaSpectrum> made(CreateFrequencyScale(c.method));
        ASSERT_EQ(made != nullptr, c.made) << c.method;
        if (!made)
            continue;
        EXPECT_EQ(made->TypeCode(), 1034);
        EXPECT_EQ(made->MethodCode(), c.method);
        EXPECT_EQ(made->SlotCount(), c.slots);
        EXPECT_TRUE(made->IsUnnamed());
    }
    // Without a table reader a table scale cannot read its file and says so instead of passing.
    SetFrequencyScaleTableReader(nullptr);
    Make(kTableScaleMethod);
    EXPECT_FALSE(scale->Verify());
}

// A stand-in for the result-table reader: one row per line, values separated by blanks; counts its reads.
int g_reads = 0;
// An empty text counts as a failed read. The number of columns comes from the first row, so "1
// 2\n3 4\n" makes a table of two columns and two rows.
bool ReadPlainTable(const std::string& path, SpectrumTable& out)
{
    ++g_reads;
    const std::string text = mekvora::test::readFile(pathFromText(path));
    if (text.empty())
        return false;
    std::vector<std::vector<double>> rows;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::vector<double> row;
        std::size_t pos = begin;
        while (pos < end) {
            char* stop = nullptr;
            const double v = std::strtod(text.c_str() + pos, &stop);
            // strtod leaves the pointer at the start when it finds no number. Without this exit
            // the loop would stay at the same position for ever.
            if (stop == text.c_str() + pos)
                break;
            row.push_back(v);
            pos = static_cast<std::size_t>(stop - text.c_str());
        }
        if (!row.empty())
            rows.push_back(row);
        begin = end + 1;
    }
    out.SetShape(rows.empty() ? 1 : static_cast<int>(rows.front().size()));
    // The test of the table scale expects a frequency unit from the scale, so the column has to
    // carry one.
    out.SetColumnUnit(0, HertzUnit());
    for (const auto& row : rows)
        out.AddRow(row);
    return true;
}

TEST_F(FrequencyScaleTest, TableScaleReadsItsFileOnceAndChecksItsColumn)
{
    mekvora::test::TempDir dir;
    auto* model = new assembly2();
    // The scale is given a bare file name and finds it in the folder of the model's source path.
    // The model file itself is not written; only its path matters.
    model->sourcePath = (dir / "model.mlr").string();
    store.SetRoot(model);
    SetFrequencyScaleTableReader(&ReadPlainTable);
    g_reads = 0;

    mekvora::test::writeFile(dir / "edges.tbl", "8\n2\n4\n");
    Make(kTableScaleMethod);
    SetText(0, "edges.tbl");
    ASSERT_TRUE(scale->Verify());
    ExpectEdges({2.0, 4.0, 8.0});
    EXPECT_EQ(scale->FrequencyUnit()->quantityCode, kQuantityFrequency);
    ASSERT_TRUE(scale->Verify());
    EXPECT_EQ(g_reads, 1);  // same path, same time: not read again

    // The codes for a single value and for a repeat are those of the array scale, and 14 is added
    // for a table with more than one column. In the last case the equal values are not neighbours
    // in the file and become so only by sorting.
    const struct {
        const char* text;
        int code;
    } cases[] = {{"1 2\n3 4\n", 14}, {"5\n", 15}, {"5\n1\n5\n", 16}};
    for (const auto& c : cases) {
        ResetReports();
        const std::string name = "case" + std::to_string(c.code) + ".tbl";
        mekvora::test::writeFile(dir / name, c.text);
        Make(kTableScaleMethod);
        SetText(0, name.c_str());
        EXPECT_FALSE(scale->Verify()) << c.text;
        ASSERT_EQ(Reports().size(), 1u) << c.text;
        EXPECT_EQ(Reports().front(), std::make_pair(39, c.code)) << c.text;
    }
    // A file that cannot be read fails the check and is tried again the next time.
    Make(kTableScaleMethod);
    SetText(0, "missing.tbl");
    g_reads = 0;
    EXPECT_FALSE(scale->Verify());
    EXPECT_FALSE(scale->Verify());
    // Two checks make two reads, so a failure is not remembered the way a successful read is.
    EXPECT_EQ(g_reads, 2);
    SetFrequencyScaleTableReader(nullptr);
}

// The model names the file in 8-bit text (Windows-1251): in a folder with a Cyrillic name the table reader
// finds it and the scale takes its edges.
TEST_F(FrequencyScaleTest, TableScaleReadsAFileInAFolderWithACyrillicName)
{
    mekvora::test::TempDir dir;
    const std::filesystem::path folder = dir / "Модели";
    auto* model = new assembly2();
    // The path is built in UTF-8 and converted to the model's 8-bit text, as is the file name
    // below. The file is written through the filesystem path, so it is found only if the reader
    // converts the name back.
    model->sourcePath = fromUtf8((folder / "model.mlr").string());
    store.SetRoot(model);
    SetFrequencyScaleTableReader(&ReadFrequencyScaleTable);
    // The first two lines are not values: were the leading 1 taken as one, there would be four
    // edges and not three.
    mekvora::test::writeFile(folder / "полосы.tbl", "1\nf [Hz]\n8\n2\n4\n");
    Make(kTableScaleMethod);
    SetText(0, fromUtf8("полосы.tbl").c_str());
    // An EXPECT, so that a failure still reaches the last line. The reader is shared by all scales
    // and would otherwise stay set for the tests that follow.
    EXPECT_TRUE(scale->Verify());
    ExpectEdges({2.0, 4.0, 8.0});
    SetFrequencyScaleTableReader(nullptr);
}

// The order is fixed by position and does not follow the method codes, as table (119) comes before
// array (117). The declared parameter count is smaller than the slot count of the same scale: 2
// against 7 for linear, 1 against 2 for table.
TEST(FrequencyScaleClasses, DescriptorsComeInTheirOrder)
{
    dmsClassInfoList list;
    RegisterFrequencyScaleClasses(list);
    ASSERT_EQ(list.size(), 4u);
    const struct {
        const char* keyword;
        int method;
        int positional;
        int caption;
    } expected[] = {
        {"linear", 9, 2, 11229}, {"logarithmic", 10, 2, 11230}, {"table", 119, 1, 11279}, {"array", 117, 1, 11249}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i]->keyword, expected[i].keyword);
        EXPECT_EQ(list[i]->typeCode, 1034);
        EXPECT_EQ(list[i]->methodCode, expected[i].method);
        EXPECT_EQ(list[i]->declaredParamCount, expected[i].positional);
        EXPECT_EQ(list[i]->captionId, expected[i].caption);
    }
    // Index 5 is the kStep slot. Its key differs between the two scales because one reads it as a
    // width and the other as bands per octave.
    EXPECT_EQ(list[0]->paramKeys.at(5), 1107);
    EXPECT_EQ(list[1]->paramKeys.at(5), 1108);
    EXPECT_EQ(list[0]->paramUnits, ";[];");
}

}  // namespace
