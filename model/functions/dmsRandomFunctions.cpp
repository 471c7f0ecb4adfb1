/*
 * Turns a sum of sines with random phases into a table of points and answers as a function of one
 * argument from that table. Each Verify checks its slots and units, reduces its bands to angular
 * frequencies and amplitudes, and hands them to Generate, which has SynthesizeRandomSignal fill
 * the points and then stores the table. Calc, Integrate1 and the argument bounds read nothing but
 * this table, so they answer 0 until a first Verify has succeeded. Update runs Verify again, so
 * with random type 0 the signal changes at each successful check, while types 1 to 4 repeat
 * theirs.
 */
#include "model/functions/dmsRandomFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/tables/Table.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

using namespace functionsupport;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Belongs with the remainder by 32768 in SynthesizeRandomSignal: the largest remainder, 32767,
// divided by this gives exactly 1, a full turn. Changing one without the other shifts the phases
// of the fixed seeds too.
constexpr double kRandomMax = 32767.0;

}  // namespace

void SynthesizeRandomSignal(int seed, int bands, const double* angular, const double* amplitudes, double x0,
                            double length, int count, double* values, double* arguments)
{
    // Seed 0 asks for a realisation of its own: two noises checked within the same second must not be
    // one signal (a seed from the clock in seconds would make them so), so it comes from the system's
    // non-deterministic source.
    if (seed == 0) {
        std::random_device source;
        // The mask keeps 31 bits, so the number fits an int and is never negative.
        seed = static_cast<int>(source() & 0x7fffffffu);
    }
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(static_cast<unsigned>(seed)));
    // The points include both ends, so count points span count - 1 steps: length 10 with 161
    // points gives 0.0625. A single point gets step 0 instead of a division by zero.
    const double step = count > 1 ? length / (count - 1) : 0.0;
    for (int j = 0; j < count; ++j) {
        arguments[j] = j * step + x0;
        values[j] = 0.0;
    }
    for (int k = 0; k < bands; ++k) {
        // One draw per band, outside the loop over the points: the phase must hold for the whole
        // signal, and the draws do not depend on count. A finer sampling with the same seed and
        // bands therefore samples the same curve. A remainder of 8192 gives a phase of about a
        // quarter turn.
        const double r = static_cast<double>(generator() % 32768u);
        const double phase = r / kRandomMax * kTwoPi;
        for (int j = 0; j < count; ++j)
            values[j] += amplitudes[k] * std::sin(arguments[j] * angular[k] + phase);
    }
}

int RandomSeedOfType(int type)
{
    // The index is the random type. Changing a number changes the signal of each model that uses
    // that type; type 0 and types outside the list give 0, which SynthesizeRandomSignal takes as a
    // request for a fresh seed.
    static const int seeds[] = {0, 34972501, 78198002, 22539415, 10929132};
    return type >= 0 && type <= 4 ? seeds[type] : 0;
}

// ---- shared ----

dmsRandomFunctionBase::~dmsRandomFunctionBase() = default;

// Row 0 holds the least argument and the last row the greatest, because Generate accepts only a
// positive length.
double dmsRandomFunctionBase::ArgumentMin(unsigned)
{
    return table_ && table_->RowCount() > 0 ? table_->Value(0, 0) : 0.0;
}

double dmsRandomFunctionBase::ArgumentMax(unsigned)
{
    return table_ && table_->RowCount() > 0 ? table_->Value(0, table_->RowCount() - 1) : 0.0;
}

bool dmsRandomFunctionBase::Calc(double* out, double x, double, double, double, double)
{
    *out = 0.0;
    // Outside the interval the function is 0 and still succeeds; a missing realisation is answered
    // the same way, without a message.
    if (!table_ || table_->RowCount() < 2 || x < ArgumentMin(0) || x > ArgumentMax(0))
        return true;
    const std::int64_t rows = table_->RowCount();
    std::int64_t i = 1;
    // Stops at the first row beyond x, or at the last row, so that x equal to the greatest
    // argument still falls in the last segment and i - 1 is a valid row.
    while (i < rows - 1 && !(table_->Value(0, i) > x))
        ++i;
    // The straight line through both rows over one denominator: for (0, 1) and (2, 5) at x = 1
    // this is (1 * 4 + 2) / 2 = 3.
    const double x0 = table_->Value(0, i - 1), y0 = table_->Value(1, i - 1);
    const double x1 = table_->Value(0, i), y1 = table_->Value(1, i);
    *out = (x * (y1 - y0) + (y0 * x1 - y1 * x0)) / (x1 - x0);
    return true;
}

bool dmsRandomFunctionBase::Integrate1(double lower, double upper, double, double* out)
{
    *out = 0.0;
    if (!table_ || table_->RowCount() < 2)
        return true;
    // The realisation is the broken line through the rows and 0 outside them, so the integral is the
    // sum of the trapezoids of the parts of the segments between the limits: a stretch beyond the rows
    // adds nothing, and limits in falling order give the negated integral.
    if (std::isnan(lower) || std::isnan(upper)) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    double sign = 1.0;
    if (lower > upper) {
        std::swap(lower, upper);
        sign = -1.0;
    }
    const std::int64_t segments = table_->RowCount() - 1;
    double sum = 0.0;
    for (std::int64_t s = 0; s < segments; ++s) {
        const double xa = table_->Value(0, s), ya = table_->Value(1, s);
        const double xb = table_->Value(0, s + 1), yb = table_->Value(1, s + 1);
        // The arguments rise from row to row, so no later segment can reach back below the upper
        // limit.
        if (xa > upper)
            break;
        // The part of this segment between the limits. With rows (0, 0), (1, 2), (2, 0) and limits
        // 0.5 to 1.5, the parts are 0.5 to 1 and 1 to 1.5, each with area 0.75, and the sum is
        // 1.5.
        const double a = std::max(lower, xa), b = std::min(upper, xb);
        // Skips segments that lie before the lower limit or only touch a limit, and keeps a
        // segment of zero width away from the division below.
        if (!(a < b))
            continue;
        const double slope = (yb - ya) / (xb - xa);
        const double fa = a == xa ? ya : ya + slope * (a - xa);
        const double fb = b == xb ? yb : ya + slope * (b - xa);
        sum += (b - a) * (fa + fb) * 0.5;
    }
    *out = sign * sum;
    return true;
}

// Slots not given leave the defaults, detail 8 and type 0. The detail is the number of points per
// 1 / topFrequency that Generate lays out.
bool dmsRandomFunctionBase::ReadDetailAndType(int detailSlot, int typeSlot, int& detail, int& type)
{
    detail = 8;
    type = 0;
    if (IsGiven(this, detailSlot)) {
        if (!SlotUnit(this, detailSlot).isDimensionless()) {
            logError(20, 32);
            return false;
        }
        double value = 0.0;
        if (!ReadSlot(this, detailSlot, value) || !std::isfinite(value))
            return false;
        // The bound applies after rounding, so 3.5 passes as 4 and 3.4 is refused.
        const double rounded = std::round(value);
        if (rounded < 4.0) {
            logError(20, 33);
            return false;
        }
        // Capped before the cast, since a larger double might not fit an int; Generate still
        // limits the resulting point count.
        detail = rounded > 1e6 ? 1000000 : static_cast<int>(rounded);
    }
    if (IsGiven(this, typeSlot)) {
        if (!SlotUnit(this, typeSlot).isDimensionless()) {
            ReportNamed(26, 118, this);
            return false;
        }
        double value = 0.0;
        if (!ReadSlot(this, typeSlot, value) || !std::isfinite(value))
            return false;
        // The type is rounded down, unlike the detail: 4.9 selects type 4, and -0.5 becomes -1 and
        // is refused.
        const double floored = std::floor(value);
        if (floored < 0.0 || floored > 4.0) {
            ReportNamed(26, 119, this);
            return false;
        }
        type = static_cast<int>(floored);
    }
    return true;
}

bool dmsRandomFunctionBase::Generate(const std::vector<double>& angular, const std::vector<double>& amplitudes,
                                     double x0, double length, double topFrequency, int detail, int type,
                                     const Unit& argumentUnit, const Unit& valueUnit)
{
    // A realisation needs two points at least and a bounded number of them; the interval runs forward.
    const double points = std::trunc(length / (1.0 / (detail * topFrequency)) + 1.0);
    // Length 10, detail 8 and top frequency 2 give 10 / (1 / 16) + 1 = 161 points. The comparisons
    // are negated so that a NaN is refused as well, and the upper bound makes the cast to int
    // below valid. On refusal the former realisation stays in use.
    if (!(length > 0.0) || !(points >= 2.0) || points > static_cast<double>(kMaxRandomPoints)) {
        ReportNamed(26, 81, this);
        return false;
    }
    const int count = static_cast<int>(points);
    std::vector<double> xs(static_cast<std::size_t>(count)), ys(static_cast<std::size_t>(count));
    SynthesizeRandomSignal(RandomSeedOfType(type), static_cast<int>(angular.size()), angular.data(), amplitudes.data(),
                           x0, length, count, ys.data(), xs.data());
    auto table = std::make_unique<Table>(2, count, false);
    table->SetColumnUnit(0, argumentUnit);
    table->SetColumnUnit(1, valueUnit);
    for (int j = 0; j < count; ++j) {
        const double row[2] = {xs[static_cast<std::size_t>(j)], ys[static_cast<std::size_t>(j)]};
        table->AddRow(row);
    }
    // Replaced only once it is filled, so Calc never meets a partly built table.
    table_ = std::move(table);
    valueUnit_ = valueUnit;
    argumentUnits_ = {argumentUnit};
    return true;
}

// ---- random1 ----

dmsRandomFunction1::dmsRandomFunction1() : dmsRandomFunctionBase(methodcode::RANDOM, 8) { argumentUnits_ = {Unit{}}; }

bool dmsRandomFunction1::Verify()
{
    double length = 0.0, x0 = 0.0;
    if (!ReadSlot(this, 5, length))
        return false;
    if (std::fabs(length) <= zeroTolerance()) {
        ReportNamed(26, 76, this);
        return false;
    }
    if (!ReadSlot(this, 4, x0))
        return false;
    dmsPassport* scaleObject = GetParam(1);
    auto* scale = dynamic_cast<FrequencyBandSource*>(scaleObject);
    dmsFunction* distribution = SlotFunction(this, 3);
    if (!scale || !distribution)
        return false;
    const bool angularArgument = SlotFlag(this, 0) == dmsFlag::flagAngFreq;
    const Unit scaleUnit = scale->ScaleUnit();
    Unit expected;
    if (angularArgument)
        expected.exponents[kAngle] = 1;
    // The argument times the scale must give a plain number, or an angle with the angular flag: 1
    // / (1/s) and rad / (rad/s) both ask for seconds.
    expected /= scaleUnit;
    if (distribution->ArgumentCount() >= 2) {
        ReportNamed(26, 73, this);
        return false;
    }
    // A distribution without arguments is a constant and needs no unit check.
    if (distribution->ArgumentCount() == 1 && distribution->ArgumentUnit(0).exponents != scaleUnit.exponents) {
        ReportNamed(26, 66, this);
        return false;
    }
    dmsBaseVariable* start = SlotVariable(this, 4);
    dmsBaseVariable* interval = SlotVariable(this, 5);
    if (!start->MatchUnit(expected)) {
        ReportNamed(26, 68, this);
        return false;
    }
    if (!interval->MatchUnit(start->VariableUnit())) {
        ReportNamed(26, 67, this);
        return false;
    }
    const Unit argumentUnit = start->VariableUnit();
    argumentUnits_ = {argumentUnit};
    const int kind = SlotFlag(this, 2);
    Unit valueUnit = distribution->ValueUnit();
    bool rooted = true;
    // The signal has the unit of an amplitude. A density times the band width, and a dispersion,
    // are squares of it, so their unit must have a root: m²·s times 1/s gives m², hence m.
    switch (kind) {
    case dmsFlag::flagAmpl:
    case dmsFlag::flagRMS: break;
    case dmsFlag::flagDensity:
        valueUnit *= scaleUnit;
        rooted = valueUnit.sqrt();
        break;
    case dmsFlag::flagDispersion: rooted = valueUnit.sqrt(); break;
    default: return false;
    }
    if (!rooted) {
        ReportNamed(26, 70, this);
        return false;
    }
    std::vector<double> limits;
    if (!scale->BandLimits(limits))
        return false;
    // Without two limits there is no band to draw from.
    if (limits.size() < 2) {
        ReportNamed(20, 121, this);
        return false;
    }
    std::vector<double> centres, amplitudes;
    // Neighbouring limits bound a band, so limits 1, 2, 4 give two bands with centres 1.5 and 3.
    for (std::size_t k = 0; k + 1 < limits.size(); ++k) {
        const double centre = (limits[k] + limits[k + 1]) * 0.5;
        double v = 0.0;
        if (!distribution->Calc(&v, centre, 0, 0, 0, 0))
            return false;
        if (v < 0.0) {
            ReportNamed(26, 69, this);
            return false;
        }
        double amplitude = 0.0;
        // A sine of amplitude A has mean square A² / 2, so a band of power P needs A = sqrt(2P). A
        // constant density of 2 over a band from 1 to 2 has power 2 and amplitude 2; a
        // root-mean-square value of 3 gives about 4.24.
        switch (kind) {
        case dmsFlag::flagAmpl: amplitude = v; break;
        case dmsFlag::flagDensity: {
            double power = 0.0;
            if (!distribution->Integrate1(limits[k], limits[k + 1], 1e-6, &power))
                return false;
            amplitude = std::sqrt(2.0 * power);
            break;
        }
        case dmsFlag::flagDispersion: amplitude = std::sqrt(2.0 * v); break;
        default: amplitude = std::sqrt(2.0 * v * v); break;
        }
        // The sines take angular frequencies, so a plain frequency is multiplied by a full turn.
        centres.push_back(angularArgument ? centre : centre * kTwoPi);
        amplitudes.push_back(amplitude);
    }
    int detail = 8, type = 0;
    if (!ReadDetailAndType(6, 7, detail, type))
        return false;
    return Generate(centres, amplitudes, x0, length, limits.back(), detail, type, argumentUnit, valueUnit);
}

// ---- whiteNoise ----

dmsWhiteNoiseFunction::dmsWhiteNoiseFunction() : dmsRandomFunctionBase(methodcode::FUNCTION_WHITE_NOISE, 9)
{
    argumentUnits_ = {Unit{}};
}

bool dmsWhiteNoiseFunction::Verify()
{
    bool logarithmic = true;
    int bands = 100;
    dmsBaseVariable* start = SlotVariable(this, 1);
    dmsBaseVariable* end = SlotVariable(this, 2);
    dmsBaseVariable* low = SlotVariable(this, 3);
    dmsBaseVariable* high = SlotVariable(this, 4);
    if (!SlotVariable(this, 0) || !start || !end || !low || !high)
        return false;
    const Unit valueUnit = SlotUnit(this, 0);
    const Unit argumentUnit = start->VariableUnit();
    if (!end->MatchUnit(argumentUnit)) {
        ReportNamed(26, 100, this);
        return false;
    }
    Unit frequency;
    frequency /= argumentUnit;
    if (!low->MatchUnit(frequency) || !high->MatchUnit(frequency)) {
        ReportNamed(26, 68, this);
        return false;
    }
    double sigma = 0.0, x0 = 0.0, x1 = 0.0, fLow = 0.0, fHigh = 0.0;
    if (!ReadSlot(this, 0, sigma))
        return false;
    // The margin of 1e-8 refuses values that are positive but practically zero; the checks of the
    // interval and of the frequencies below use the same one.
    if (sigma - 1e-8 <= 0.0) {
        logError(26, 101);
        return false;
    }
    if (!start->CurrentValue(x0) || !end->CurrentValue(x1))
        return false;
    if (x1 - 1e-8 <= x0) {
        ReportNamed(26, 81, this);
        return false;
    }
    if (!low->CurrentValue(fLow) || !high->CurrentValue(fHigh))
        return false;
    if (fLow - 1e-8 <= 0.0) {
        logError(26, 94);
        addMessageArg(FullDottedName(this));
        addMessageArg(fromUtf8("частоты"));
        return false;
    }
    if (fHigh - 1e-8 <= fLow) {
        ReportNamed(26, 81, this);
        return false;
    }
    // Any other flag leaves the logarithmic spacing chosen above.
    if (IsGiven(this, 5) && dynamic_cast<dmsFLAG*>(GetParamRaw(5))) {
        const int flag = SlotFlag(this, 5);
        if (flag == dmsFlag::flagLINEAR)
            logarithmic = false;
        else if (flag == dmsFlag::flagLOGARITHMIC)
            logarithmic = true;
    }
    if (IsGiven(this, 6)) {
        double value = 0.0;
        if (!SlotUnit(this, 6).isDimensionless()) {
            logError(26, 102);
            return false;
        }
        if (!ReadSlot(this, 6, value) || !std::isfinite(value))
            return false;
        // At least two bands are needed, because both spacings below divide by bands - 1.
        const double rounded = std::round(value);
        // Bands beyond the point cap could never be sampled.
        if (rounded <= 1.0 || rounded > static_cast<double>(kMaxRandomPoints)) {
            logError(26, 102);
            return false;
        }
        bands = static_cast<int>(rounded);
    }
    int detail = 8, type = 0;
    if (!ReadDetailAndType(7, 8, detail, type))
        return false;
    std::vector<double> centres(static_cast<std::size_t>(bands)), edges(static_cast<std::size_t>(bands) + 1);
    double delta = 0.0, ratio = 1.0;
    if (logarithmic) {
        // The given frequencies are the centres of the first and last band, and the edges lie half
        // a ratio outside them. From 1 to 100 with 3 bands the ratio is 10, the centres are 1, 10,
        // 100 and the edges about 0.316, 3.16, 31.6, 316.
        ratio = std::pow(fHigh / fLow, 1.0 / (bands - 1));
        centres[0] = fLow;
        edges[0] = fLow / std::sqrt(ratio);
        for (int k = 1; k < bands; ++k) {
            centres[k] = ratio * centres[k - 1];
            edges[k] = ratio * edges[k - 1];
        }
        edges[bands] = ratio * edges[bands - 1];
    } else {
        // From 10 to 30 with 3 bands the step is 10, the centres are 10, 20, 30 and the edges 5,
        // 15, 25, 35.
        delta = (fHigh - fLow) / (bands - 1);
        centres[0] = fLow;
        edges[0] = fLow - delta * 0.5;
        for (int k = 1; k < bands; ++k) {
            centres[k] = centres[k - 1] + delta;
            edges[k] = edges[k - 1] + delta;
        }
        edges[bands] = edges[bands - 1] + delta;
    }
    // Linear bands can reach below zero when the lower frequency is less than half a step: 1 to 30
    // with 2 bands starts at 1 - 14.5 = -13.5.
    if (edges[0] < 0.0 || edges[bands] < 0.0) {
        ReportNamed(39, 13, this);
        return false;
    }
    // Spreads the power evenly over the width so that the halves of the squared amplitudes add up
    // to sigma². With sigma 3 and edges 5 to 35, g is 18 / 30 = 0.6; three bands of width 10 have
    // squared amplitude 6 each, and half their sum is 9.
    const double g = 2.0 * sigma * sigma / (edges[bands] - edges[0]);
    std::vector<double> amplitudes(static_cast<std::size_t>(bands));
    for (int k = 0; k < bands; ++k) {
        amplitudes[k] = logarithmic ? std::sqrt((edges[k + 1] - edges[k]) * g) : std::sqrt(g * delta);
        centres[k] *= kTwoPi;
    }
    // The sampling follows the upper edge of the last band, which lies above the given upper
    // frequency.
    return Generate(centres, amplitudes, x0, x1 - x0, edges[bands], detail, type, argumentUnit, valueUnit);
}
