// Frequency scales: band edges, checks, factory and class descriptors.
#include "analysis/frequency/OmegaSpectrum.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"

namespace {

// Slot numbers shared by the linear and logarithmic scales. BoundedClass describes its parameters
// by the same numbers, so both must change together. The array and table scales have two slots and
// do not use these names.
enum BoundedParam { kFlagParam = 0, kLowerParam, kUpperParam, kUpperRelParam, kBandsParam, kStepParam, kUnitParam };

// The number of steps of a given width that cover d: exact multiples (within 1e-8) are rounded, anything
// else is rounded up.
int StepCount(double d, double step)
{
    // For d = 10 and step 3 the rest is 1 and the ratio 3.33, so 4 steps are needed; d = 9 gives
    // exactly 3. When rounding leaves the rest just short of a whole step, the ratio lies just
    // below an integer and rounding up still gives that integer. The step must not be zero.
    const double rest = std::fmod(d, step);
    const double ratio = d / step;
    return static_cast<int>(std::abs(rest) <= 1e-8 ? std::round(ratio) : std::ceil(ratio));
}

void Report(int code, const dmsPassport* scale) { logErrorArg(39, code, FullDottedName(scale)); }

}  // namespace

// The time exponent of -1 gives the dimension; the quantity code marks it as a frequency.
Unit HertzUnit()
{
    Unit unit;
    unit.exponents[kTime] = -1;
    unit.quantityCode = kQuantityFrequency;
    return unit;
}

Unit OmegaSpectrum::ScaleUnit() const { return frequencyUnit ? *frequencyUnit : HertzUnit(); }

OmegaSpectrum::OmegaSpectrum(int methodCode, int parameterCount)
    : dmsPassport(typecode::OMEGA_SPECTRUM, methodCode, parameterCount, std::nullopt, nullptr)
{
}

OmegaSpectrum::~OmegaSpectrum() = default;

// A slot counts as given only if it exists and is filled, and an object that is both internal and
// unnamed counts as absent. The defaults and the "both given" checks depend on this.
bool OmegaSpectrum::IsGiven(int index) const
{
    if (index >= SlotCount())
        return false;
    const dmsPassport* p = GetParamRaw(index);
    return p && !(p->IsInternal() && p->IsUnnamed());
}

// Follows scalars and references until a value object is found. False means an empty slot, a chain
// that ends or is longer than 64 objects, or a number that is not finite; no message is logged
// here. In the last case value and unit have already been overwritten.
bool OmegaSpectrum::ReadScalar(int index, double& value, Unit& unit) const
{
    dmsPassport* p = GetParam(index);
    // A scalar stands for its definition; references for what they refer to.
    for (int depth = 0; p && depth < 64; ++depth) {
        if (auto* v = dynamic_cast<dmsValue*>(p)) {
            value = v->Value();
            unit = v->GetUnitOfValue();
            return std::isfinite(value);
        }
        dmsPassport* next = dynamic_cast<dmsScalar*>(p) ? p->GetParam(0) : p->GetTarget();
        // An object that is its own target ends the chain; longer cycles are stopped by the depth
        // limit.
        if (next == p)
            break;
        p = next;
    }
    return false;
}

// Takes the unit from between the first "[" and the next "]", so "[ Hz ]" is parsed as " Hz ".
// Without a given parameter the unit becomes hertz. On failure the previous unit stays in place.
bool OmegaSpectrum::ReadFrequencyUnit(int index)
{
    if (!IsGiven(index)) {
        frequencyUnit = std::make_unique<Unit>(HertzUnit());
        return true;
    }
    const std::string text = StringTextOf(GetParam(index));
    const auto open = text.find('[');
    const auto close = open == std::string::npos ? std::string::npos : text.find(']', open);
    if (close == std::string::npos)
        return false;
    Unit unit;
    if (!parseUnit(unit, std::string_view(text).substr(open + 1, close - open - 1)))
        return false;
    frequencyUnit = std::make_unique<Unit>(unit);
    return true;
}

// Enters a newly made parameter object into the current store and hangs it under the root. A
// listed scale gets the parameter inserted before itself. Without a store nothing is entered.
void OmegaSpectrum::PlaceParameter(dmsPassport* object) const
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    auto* self = const_cast<OmegaSpectrum*>(this);
    if (IsListed())
        store->objectList.InsertBefore(self, object);
    else
        store->objectList.Insert(object);
    if (dmsPassport* root = store->Root())
        root->AddChild(object, false, true);
}

const Unit* OmegaSpectrum::SetDefaultFrequencyUnit()
{
    auto* text = new dmsStringDef("[ Hz ]");
    PlaceParameter(text);
    text->ClearName(true);
    text->MarkInternal();
    // The array and table scales have only two slots, so slot 6 must be checked before it is set.
    if (SlotCount() > kUnitParam)
        SetParam(kUnitParam, text);
    frequencyUnit = std::make_unique<Unit>(HertzUnit());
    return frequencyUnit.get();
}

// Only stores the unit and marks it as applied; neither the scale's own unit nor its edges change
// here.
void OmegaSpectrum::ApplyAnalysisUnit(const Unit& unit)
{
    analysisUnit = unit;
    unitApplied = 1;
}

namespace {

// Four decimals and a width of at least 11 characters: 1000 becomes " 1.0000e+03", with a leading
// blank.
std::string ExponentText(double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%11.4e", x);
    return buffer;
}

}  // namespace

// ---- completing the scales ----

void CompleteLinearScale(bool centres, bool stepGiven, double lower, double& upper, double& step, int& count)
{
    // The step follows from the count. From 0 to 100, 10 bands are 10 wide, and 11 centres also
    // stand 10 apart because they have only 10 gaps. The count must be at least 1, or 2 with
    // centres.
    if (!stepGiven) {
        step = (upper - lower) / (centres ? count - 1 : count);
        return;
    }
    // The step wins over the upper value, which moves up to a whole number of steps: from 0 to 10
    // by 3 gives 4 steps and an upper value of 12. With centres this makes 5 bands.
    count = StepCount(upper - lower, step);
    upper = count * step + lower;
    if (centres)
        ++count;
}

// Fills in whichever of count and octave parameter is missing and replaces the upper value by the
// one really reached. In both readings c comes back as the centre of the first band, from which
// GetBandEdges builds the edges. False means that no bands can be made.
bool CompleteLogarithmicScale(bool bounds, bool octaveGiven, double lower, double& upper, double& octave, int& count,
                              double& c, const dmsPassport* scale)
{
    if (octaveGiven) {
        // The octave parameter is the number of bands per octave: 1 doubles the frequency from
        // band to band, 3 multiplies it by about 1.26.
        const double r = octave == 1.0 ? 2.0 : std::pow(2.0, 1.0 / octave);
        // A ratio that does not grow, or a start at 0, would never reach the upper bound.
        if (!(r > 1.0) || !(lower > 0.0) || !std::isfinite(r))
            return false;
        // One percent of the width of a band ending at the upper value. For 1000 and ratio 2 this
        // is 5, so an edge above 995 counts as having arrived and no further band is added.
        const double tol = 0.01 * (upper - upper / r);
        // Makes e the upper edge of band o in both readings. From 10 to 80 with ratio 2, bounds
        // give edges 20, 40, 80 and stop at 3 bands. Centres give edges 14.1, 28.3, 56.6, 113 and
        // stop at 4 bands, the last centred on 80.
        const double shift = bounds ? 0.0 : 0.5;
        c = bounds ? lower * std::sqrt(r) : lower;
        for (int o = 1; o < std::numeric_limits<int>::max(); ++o) {
            const double e = lower * std::pow(r, o - shift);
            // Past the upper value, or within the tolerance below it; a band that ends exactly on it is
            // the last one too.
            if (e > upper - tol) {
                count = o;
                upper = bounds ? e : lower * std::pow(r, o - 1);
                return true;
            }
        }
        return false;
    }
    if (bounds) {
        // A single band spans the whole range, so its centre is the geometric mean and the upper
        // value needs no change.
        if (count == 1) {
            c = std::sqrt(lower * upper);
            octave = 1.0 / std::log2(upper / lower);
            return true;
        }
        // Three bands from 10 to 80 cover three octaves, so the parameter is 1, the ratio 2 and
        // the first centre 14.1. Equal bounds make the logarithm 0 and the parameter infinite,
        // which GetBandEdges refuses.
        octave = count / std::log2(upper / lower);
        const double r = std::pow(2.0, 1.0 / octave);
        c = lower * std::sqrt(r);
        upper = lower * std::pow(r, count);
        return true;
    }
    // One centre leaves no gap from which a ratio could be found.
    if (count == 1) {
        Report(8, scale);
        return false;
    }
    c = lower;
    // Four centres from 10 to 80 have three gaps over three octaves, which again gives the ratio
    // 2.
    octave = (count - 1) / std::log2(upper / lower);
    const double r = std::pow(2.0, 1.0 / octave);
    upper = lower * std::pow(r, count - 1);
    return true;
}

// ---- reading the bounded scales ----

namespace {

// Reads the flag, bounds, count and step or octave of a linear or logarithmic scale with the defaults
// for what is not given; false when a given value cannot be evaluated.
class BoundedReader {
public:
    // The factor converts the bounds from the scale's frequency unit.
    explicit BoundedReader(double factor) : factor_(factor) {}

    // Values that are not given keep what the caller put into out. The lower bound must be read
    // before the relative upper one, which multiplies the already converted lower bound and so
    // takes no factor of its own. Units are ignored here, as VerifyBounded checks them.
    template <class Given, class Read>
    bool Run(BoundedScaleValues& out, Given given, Read read) const
    {
        double v = 0.0;
        Unit unit;
        if (given(kLowerParam)) {
            if (!read(kLowerParam, v, unit))
                return false;
            out.lower = v * factor_;
        }
        if (given(kUpperParam)) {
            if (!read(kUpperParam, v, unit))
                return false;
            out.upper = v * factor_;
        }
        if (given(kUpperRelParam)) {
            if (!read(kUpperRelParam, v, unit))
                return false;
            out.upper = v * out.lower;
        }
        if (given(kBandsParam)) {
            if (!read(kBandsParam, v, unit))
                return false;
            // Cuts off the fraction and clamps while still in double, since converting an
            // out-of-range double to int is undefined. 2.9 gives 2 bands, and anything negative
            // ends as 0 or -1.
            out.count = static_cast<int>(std::clamp(std::trunc(v), -1.0, 2147483647.0));
        }
        if (given(kStepParam)) {
            if (!read(kStepParam, v, unit))
                return false;
            out.stepGiven = true;
            // Kept without the factor: a linear width is converted by its caller, while an octave
            // parameter is a pure number.
            out.step = v;
        }
        return true;
    }

private:
    double factor_;
};

}  // namespace

// ---- linear ----

OmegaSpectrumT1::OmegaSpectrumT1() : OmegaSpectrum(kLinearScaleMethod, 7)
{
    frequencyUnit = std::make_unique<Unit>(HertzUnit());
}

// Fills the slots for bounds a to b with c bands. The relative upper value and the step stay empty
// because VerifyBounded refuses them next to an upper value and a band count.
bool OmegaSpectrumT1::SetDefaults(double a, double b, int c, bool withUnit)
{
    auto* flag = new dmsFLAG(kFlagBounds);
    PlaceParameter(flag);
    SetParam(kFlagParam, flag);
    auto value = [this](int slot, double x, std::string text) {
        auto* v = new dmsValue(x);
        v->SetText(std::move(text));
        v->Update();
        PlaceParameter(v);
        SetParam(slot, v);
    };
    value(kLowerParam, a, ExponentText(a));
    value(kUpperParam, b, ExponentText(b));
    SetParam(kUpperRelParam, nullptr);
    value(kBandsParam, c, std::to_string(c));
    SetParam(kStepParam, nullptr);
    if (withUnit)
        SetDefaultFrequencyUnit();
    return true;
}

// Makes equally spaced edges, converted by the factor of the frequency unit. With centres the
// first edge lies half a step below the lower value, so that the given values fall in the middle
// of the bands.
bool OmegaSpectrumT1::GetBandEdges(std::vector<double>& edges)
{
    if (!frequencyUnit)
        frequencyUnit = std::make_unique<Unit>(HertzUnit());
    const double f = frequencyUnit->factor;
    BoundedScaleValues s;
    s.centres = FlagEquals(kFlagParam, kFlagSimpleMean);
    const BoundedReader reader(f);
    if (!reader.Run(
            s, [this](int i) { return IsGiven(i); }, [this](int i, double& v, Unit& u) { return ReadScalar(i, v, u); }))
        return false;
    double lower = s.lower;
    double step = 0.0;
    std::size_t edgeCount = 0;
    if (!s.stepGiven) {
        // From 10 to 50, 4 bands with bounds give the edges 10, 20 to 50. 5 bands with centres
        // also have step 10, but the edges 5, 15 to 55. A zero divisor gives a step that is not
        // finite, which is refused below.
        step = (s.upper - lower) / (s.centres ? s.count - 1 : s.count);
        edgeCount = s.count + 1;
        if (s.centres)
            lower -= step / 2;
    } else {
        step = s.step * f;
        // From 10 to 20 by 5 there are 2 steps. Bounds give 3 edges; centres give bands around 10,
        // 15 and 20 and so 4 edges, from 7.5 to 22.5.
        const int k = StepCount(s.upper - lower, step);
        if (s.centres) {
            lower -= step / 2;
            edgeCount = k + 2;
        } else {
            edgeCount = k + 1;
        }
    }
    // A band count or width that makes no bands (zero, negative or not finite) yields no edges rather
    // than an endless or negative list; the check refuses such values before.
    if (!std::isfinite(step) || static_cast<long long>(edgeCount) < 1 || edgeCount > (1u << 26))
        return false;
    edges.resize(edgeCount);
    for (std::size_t i = 0; i < edgeCount; ++i)
        edges[i] = lower + static_cast<double>(i) * step;
    return true;
}

namespace {

// The checks shared by the linear and logarithmic scales; stepCodes are the codes of parameter 5 for
// "both given", "not dimensionless".
bool VerifyBounded(OmegaSpectrum& scale, bool logarithmic, const std::function<bool(int)>& given,
                   const std::function<bool(int, double&, Unit&)>& read)
{
    // Checks the parameters one by one and stops at the first problem. The edges are then built by
    // the scale's own GetBandEdges, so what passes here is what the analysis will get.
    const bool centres = scale.FlagEquals(kFlagParam, kFlagSimpleMean);
    double v = 0.0;
    Unit unit;
    // A parameter's value, which must be a plain number; `unitCode` is reported otherwise.
    auto readPlain = [&](int param, int unitCode, double& out) {
        // An unreadable value fails the check without a message from here.
        if (!read(param, out, unit))
            return false;
        if (!unit.isDimensionless()) {
            Report(unitCode, &scale);
            return false;
        }
        return true;
    };
    double lower = 1.0;
    // A logarithmic scale divides by its lower bound and multiplies from it: zero would never end.
    auto negative = [logarithmic](double x, bool ratioLike) { return ratioLike && logarithmic ? x <= 0.0 : x < 0.0; };
    if (given(kLowerParam)) {
        if (!readPlain(kLowerParam, 1, v))
            return false;
        if (negative(v, true)) {
            Report(11, &scale);
            return false;
        }
        lower = v;
    }
    double upper = 1000.0;
    const bool upperGiven = given(kUpperParam);
    if (upperGiven) {
        if (!readPlain(kUpperParam, 1, v))
            return false;
        // Zero passes this test even for a logarithmic scale, where the comparison with the
        // positive lower bound then refuses it.
        if (negative(v, false)) {
            Report(11, &scale);
            return false;
        }
        upper = v;
    }
    const bool relGiven = given(kUpperRelParam);
    if (!relGiven && !upperGiven) {
        Report(12, &scale);
        return false;
    }
    if (relGiven) {
        if (upperGiven) {
            Report(2, &scale);
            return false;
        }
        if (!readPlain(kUpperRelParam, 3, v))
            return false;
        if (negative(v, false)) {
            Report(11, &scale);
            return false;
        }
        // A lower bound of 10 and a ratio of 8 mean an upper value of 80. No factor is needed,
        // since both bounds are compared in the same unit.
        upper = v * lower;
    }
    // Equal bounds pass here and are caught below as bands without width.
    if (upper < lower) {
        Report(18, &scale);
        return false;
    }
    const bool bandsGiven = given(kBandsParam);
    if (bandsGiven) {
        if (!readPlain(kBandsParam, 4, v))
            return false;
        // Fewer than one band would divide by zero or count backwards.
        if (v < 1.0) {
            Report(11, &scale);
            return false;
        }
        // Truncated in the same way as the reader does it: 1.7 means one band, and a single centre
        // has no neighbour to set the step.
        if (centres && static_cast<long long>(std::trunc(v)) == 1) {
            Report(8, &scale);
            return false;
        }
    }
    const bool stepGiven = given(kStepParam);
    if (!stepGiven && !bandsGiven) {
        Report(12, &scale);
        return false;
    }
    if (stepGiven) {
        if (bandsGiven) {
            Report(logarithmic ? 9 : 5, &scale);
            return false;
        }
        if (!readPlain(kStepParam, logarithmic ? 10 : 6, v))
            return false;
        // A width or octave parameter of zero gives no bands at all (an endless list of edges).
        if (v <= 0.0) {
            Report(11, &scale);
            return false;
        }
    }
    // Must come before GetBandEdges, which multiplies by the factor of the unit read here.
    if (!scale.ReadFrequencyUnit(kUnitParam))
        return false;
    // Every value has been read: edges that cannot be made, or bands of no width, come of bounds that
    // coincide (an octave over no range, a count of bands between equal values).
    std::vector<double> edges;
    const double zero = zeroTolerance();
    // The negated comparison refuses equal and descending neighbours and also NaN.
    if (!scale.GetBandEdges(edges) || edges.size() < 2 ||
        std::adjacent_find(edges.begin(), edges.end(), [zero](double a, double b) { return !(b - a > zero); }) !=
            edges.end()) {
        Report(16, &scale);
        return false;
    }
    // This can happen with centres on a linear scale: a lower value of 0 with step 10 puts the
    // first edge at -5.
    if (std::any_of(edges.begin(), edges.end(), [](double e) { return e < 0.0; })) {
        Report(13, &scale);
        return false;
    }
    return true;
}

}  // namespace

// A linear scale may start at 0, hence the false.
bool OmegaSpectrumT1::Verify()
{
    return VerifyBounded(
        *this, false, [this](int i) { return IsGiven(i); },
        [this](int i, double& v, Unit& u) { return ReadScalar(i, v, u); });
}

// ---- logarithmic ----

OmegaSpectrumT2::OmegaSpectrumT2() : OmegaSpectrum(kLogarithmicScaleMethod, 7)
{
    frequencyUnit = std::make_unique<Unit>(HertzUnit());
}

// Here b is the ratio of the upper to the lower bound and c the octave parameter: 1, 1000, 3 means
// from 1 to 1000 with three bands per octave. The absolute upper value and the band count stay
// empty, as they would clash with these two.
bool OmegaSpectrumT2::SetDefaults(double a, double b, double c, bool withUnit)
{
    auto* flag = new dmsFLAG(kFlagBounds);
    PlaceParameter(flag);
    SetParam(kFlagParam, flag);
    auto value = [this](int slot, double x) {
        auto* v = new dmsValue(x);
        v->SetText(ExponentText(x));
        v->Update();
        PlaceParameter(v);
        SetParam(slot, v);
    };
    value(kLowerParam, a);
    SetParam(kUpperParam, nullptr);
    value(kUpperRelParam, b);
    SetParam(kBandsParam, nullptr);
    value(kStepParam, c);
    if (withUnit)
        SetDefaultFrequencyUnit();
    return true;
}

bool OmegaSpectrumT2::GetBandEdges(std::vector<double>& edges)
{
    if (!frequencyUnit)
        frequencyUnit = std::make_unique<Unit>(HertzUnit());
    // With applyUnit off the edges stay in the scale's own unit; the linear scale always converts.
    const double f = applyUnit ? frequencyUnit->factor : 1.0;
    BoundedScaleValues s;
    s.count = 100;
    s.step = 1.0;
    const bool bounds = !FlagEquals(kFlagParam, kFlagSimpleMean);
    const BoundedReader reader(f);
    if (!reader.Run(
            s, [this](int i) { return IsGiven(i); }, [this](int i, double& v, Unit& u) { return ReadScalar(i, v, u); }))
        return false;
    double octave = s.stepGiven ? s.step : 1.0;
    double upper = s.upper;
    int count = s.count;
    double c = 0.0;
    if (!CompleteLogarithmicScale(bounds, s.stepGiven, s.lower, upper, octave, count, c, this))
        return false;
    // A single band between bounds takes them directly, free of the rounding that powers would
    // add.
    if (count == 1 && bounds) {
        edges = {s.lower, upper};
        return true;
    }
    // Refuses counts that would make an empty or huge list and octave parameters that would make
    // the ratio meaningless.
    if (count < 1 || count > (1 << 26) || !std::isfinite(octave) || octave == 0.0)
        return false;
    const double r = std::pow(2.0, 1.0 / octave);
    edges.resize(static_cast<std::size_t>(count) + 1);
    // Edges lie half a band either side of the centres. With c = 14.14 and ratio 2 they are 10,
    // 20, 40 and 80; with c = 10 they start at 7.07.
    for (int i = 0; i <= count; ++i)
        edges[i] = c * std::pow(r, i - 0.5);
    return true;
}

bool OmegaSpectrumT2::Verify()
{
    return VerifyBounded(
        *this, true, [this](int i) { return IsGiven(i); },
        [this](int i, double& v, Unit& u) { return ReadScalar(i, v, u); });
}

// ---- array ----

OmegaSpectrumList::OmegaSpectrumList() : OmegaSpectrum(kArrayScaleMethod, 2) {}

// Checks the list and stores its values as sorted edges in edgeTable, from which GetBandEdges
// reads. The order in the list does not matter, but two edges are the minimum and equal ones are
// refused.
bool OmegaSpectrumList::Verify()
{
    dmsPassport* listObject = GetParam(0);
    auto* list = dynamic_cast<dmsObjList*>(listObject);
    const int n = list ? list->ElementCount() : 0;
    if (n < 2) {
        Report(15, this);
        return false;
    }
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n));
    // List elements count from 1. Each is followed to its value in the same way as in ReadScalar,
    // with the same depth limit.
    for (int i = 1; i <= n; ++i) {
        dmsPassport* element = list->TargetElement(i);
        double v = 0.0;
        Unit unit;
        bool read = false;
        for (int depth = 0; element && depth < 64; ++depth) {
            if (auto* value = dynamic_cast<dmsValue*>(element)) {
                v = value->Value();
                unit = value->GetUnitOfValue();
                read = std::isfinite(v);
                break;
            }
            dmsPassport* next = dynamic_cast<dmsScalar*>(element) ? element->GetParam(0) : element->GetTarget();
            if (next == element)
                break;
            element = next;
        }
        if (!read)
            return false;
        // The elements must be plain numbers, because one unit for all of them comes from the
        // second parameter.
        if (!unit.isDimensionless()) {
            Report(17, this);
            return false;
        }
        values.push_back(v);
    }
    // Sets frequencyUnit, which the column unit below dereferences.
    if (!ReadFrequencyUnit(1))
        return false;
    std::sort(values.begin(), values.end());
    const double zero = zeroTolerance();
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Comparing neighbours is enough once the values are sorted: 10, 20, 10 becomes 10, 10, 20
        // and is refused.
        if (std::abs(values[i] - values[i - 1]) <= zero) {
            Report(16, this);
            return false;
        }
    }
    if (!edgeTable)
        edgeTable = std::make_unique<SpectrumTable>(1);
    edgeTable->SetShape(1);
    edgeTable->SetColumnUnit(0, *frequencyUnit);
    for (double v : values)
        edgeTable->AddRow({v});
    return true;
}

// Returns the values as stored, with no unit factor applied here. Before a successful Verify there
// may be no table; the result is then true with an empty list, so callers must look at the number
// of edges.
bool OmegaSpectrumList::GetBandEdges(std::vector<double>& edges)
{
    edges.clear();
    if (!edgeTable)
        return true;
    for (std::int64_t r = 0; r < edgeTable->RowCount(); ++r)
        edges.push_back(edgeTable->Cell(0, r));
    return true;
}

// ---- table ----

OmegaSpectrumT::OmegaSpectrumT() : OmegaSpectrum(kTableScaleMethod, 2) {}

namespace {

// Null until SetFrequencyScaleTableReader is called, which InstallFrequencyScales does. Until then
// a table scale cannot pass Verify.
FrequencyScaleTableReader g_tableReader = nullptr;

// Sorts the edges of a one-column table; false after (39,15) or (39,16).
bool SortEdges(SpectrumTable& table, const dmsPassport* scale)
{
    if (table.RowCount() < 2) {
        Report(15, scale);
        return false;
    }
    std::vector<double> values;
    for (std::int64_t r = 0; r < table.RowCount(); ++r)
        values.push_back(table.Cell(0, r));
    std::sort(values.begin(), values.end());
    const double zero = zeroTolerance();
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (std::abs(values[i] - values[i - 1]) <= zero) {
            Report(16, scale);
            return false;
        }
    }
    // The rows are replaced only after all checks, so a refused table keeps its order. A table
    // that passed is already sorted and passes again when the next Verify reuses it.
    table.ClearRows();
    for (double v : values)
        table.AddRow({v});
    return true;
}

}  // namespace

void SetFrequencyScaleTableReader(FrequencyScaleTableReader reader) { g_tableReader = reader; }

// Loads the edges from the file and keeps them between checks; the column count and the edges are
// checked again every time, also for a table already loaded.
bool OmegaSpectrumT::Verify()
{
    if (!g_tableReader) {
        logUtf8Message("E: Шкала частот < " + toUtf8(FullDottedName(this)) +
                       " >: чтение границ полос из файла таблицы ещё не реализовано");
        return false;
    }
    const std::string resolvedText = ResolvePath(StringTextOf(GetParam(0)));
    const ProjectFilePath resolved(resolvedText);
    // The file is read again only when there is no table yet or its path or time of last writing
    // has changed.
    if (!edgeTable || resolved.path != file.path || resolved.lastWriteTime != file.lastWriteTime) {
        edgeTable = std::make_unique<SpectrumTable>(0);
        // The reader takes the model's 8-bit text of the path, as every reader of the model's files does.
        if (!g_tableReader(resolvedText, *edgeTable)) {
            // Forget the file so that the next check reads it again instead of trusting the empty table.
            file.Clear();
            return false;
        }
        // Remembered only after a successful read, since this record decides whether the next
        // check may reuse the table.
        file = resolved;
    }
    if (edgeTable->ColumnCount() != 1) {
        logErrorArgs2(39, 14, FullDottedName(this), resolvedText);
        return false;
    }
    if (!SortEdges(*edgeTable, this))
        return false;
    // The unit comes from the table's column, so it follows the file.
    frequencyUnit = std::make_unique<Unit>(edgeTable->ColumnUnit(0));
    return true;
}

// Like the array scale, gives an empty list and true while no table has been loaded.
bool OmegaSpectrumT::GetBandEdges(std::vector<double>& edges)
{
    edges.clear();
    if (!edgeTable)
        return true;
    for (std::int64_t r = 0; r < edgeTable->RowCount(); ++r)
        edges.push_back(edgeTable->Cell(0, r));
    return true;
}

// ---- factory and descriptors ----

OmegaSpectrum* CreateFrequencyScale(int methodCode)
{
    // An unknown method code gives null, which callers must expect. The new scale is handed over
    // as a plain pointer, so the caller takes charge of it.
    OmegaSpectrum* scale = nullptr;
    switch (methodCode) {
    case kLinearScaleMethod: scale = new OmegaSpectrumT1(); break;
    case kLogarithmicScaleMethod: scale = new OmegaSpectrumT2(); break;
    case kArrayScaleMethod: scale = new OmegaSpectrumList(); break;
    case kTableScaleMethod: scale = new OmegaSpectrumT(); break;
    default: return nullptr;
    }
    scale->ClearName(false);
    return scale;
}

namespace {

constexpr int kFlagKind = 1038;
constexpr int kScalarKind = 1021;
constexpr int kStringKind = 1022;
constexpr int kObjListKind = 1041;

// Describes the seven slots of a bounded scale. The linear and logarithmic scales differ only in
// slot 5, a band width for one and an octave parameter for the other, so its key and description
// are passed in.
std::unique_ptr<dmsClassInfo> BoundedClass(const char* keyword, int method, int captionId, int stepKey,
                                           const char* stepDescription)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = typecode::OMEGA_SPECTRUM;
    c->methodCode = method;
    // The flag and the lower bound are positional; the five keys follow them (seven slots in all).
    c->declaredParamCount = 2;
    c->captionId = captionId;
    c->paramUnits = ";[];";
    c->paramKinds[0] = kFlagKind;
    c->paramFlagValues[0] = {kFlagSimpleMean, kFlagBounds};
    c->paramDescriptions[0] = "Параметр определяет интерпретацию задаваемых значений шкалы";
    c->paramKinds[1] = kScalarKind;
    c->paramDescriptions[1] = "Значение частоты, соответствующее нижней границе спектра";
    c->paramKeys[2] = 1104;
    c->paramDescriptions[2] = "Значение частоты, соответствующее верхней границе спектра частот";
    c->paramKeys[3] = 1105;
    c->paramDescriptions[3] = "Относительное значение частоты, соответствующее верхней границе спектра";
    c->paramKeys[4] = 1106;
    c->paramDescriptions[4] = "Число полос спектра";
    c->paramKeys[5] = stepKey;
    c->paramDescriptions[5] = stepDescription;
    c->paramKeys[6] = 299;
    c->paramDescriptions[6] = "Единица измерения частоты";
    return c;
}

// Describes the two slots of an array or table scale; the slot numbers must match those read in
// their Verify methods.
std::unique_ptr<dmsClassInfo> ListedClass(const char* keyword, int method, int captionId, int kind,
                                          const char* description)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = typecode::OMEGA_SPECTRUM;
    c->methodCode = method;
    // The file or the list is positional; the unit key follows it (two slots in all).
    c->declaredParamCount = 1;
    c->captionId = captionId;
    c->paramKinds[0] = kind;
    c->paramDescriptions[0] = description;
    c->paramKeys[1] = 299;
    c->paramDescriptions[1] = "Единица измерения частоты";
    return c;
}

}  // namespace

void RegisterFrequencyScaleClasses(dmsClassInfoList& list)
{
    // Tested for all four entries at once, before the first is added. The number must follow the
    // count of push_back calls below.
    if (list.size() + 4 > list.max_size())
        throw std::length_error("list too long");
    list.push_back(BoundedClass("linear", kLinearScaleMethod, 11229, 1107, ""));
    list.push_back(BoundedClass("logarithmic", kLogarithmicScaleMethod, 11230, 1108, "Параметр октавы"));
    list.push_back(ListedClass("table", kTableScaleMethod, 11279, kStringKind,
                               "Файл заданных значений частот – границ частотных полос"));
    auto array = ListedClass("array", kArrayScaleMethod, 11249, kObjListKind,
                             "Список заданных значений частот – границ частотных полос");
    list.push_back(std::move(array));
}

// Hands over the function that builds the descriptors. InstallFrequencyScales calls this before it
// registers the maker of the objects.
void InstallFrequencyScaleClasses()
{
    RegisterClassFamily(dmsClassFamily::FrequencyScale, &RegisterFrequencyScaleClasses);
}
