/*
 * Samples another sensor at a fixed step of model time and filters the samples, by a polynomial
 * fit over a moving window, an alpha-beta tracker or a designed FIR filter. Verify turns the slots
 * into plain numbers, Fixation resets the sampling state, and Fire then takes a sample and renews
 * the channel. A successful sample advances nextSample_, so SyncChannel has to follow each change
 * of it. Verify must have succeeded before Fixation, because StartSampling sizes its buffers from
 * the verified numbers.
 */
#include "mechanics/sensors/SampledFilters.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "base/MessageLog.h"
#include "base/WholeCount.h"
#include "mechanics/aero/ParksMcClellanDesigner.h"
#include "mechanics/sensors/ListItemServices.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/values/dmsPair.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Absolute tolerance shared by the comparisons of sample times, the lower limits of steps and
// gains, and the test for whole numbers.
constexpr double kSlack = 1e-8;

Unit TimeUnit()
{
    Unit time;
    time.exponents[kTime] = 1;
    return time;
}

Unit FrequencyUnit()
{
    Unit frequency;
    frequency.exponents[kTime] = -1;
    return frequency;
}

// False for an object that is no variable as well as for a variable without a current value;
// callers report both cases alike.
bool ValueOf(dmsPassport* object, double& value)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->CurrentValue(value);
}

bool IsDimensionless(dmsPassport* object)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->HasDimension(Unit{});
}

// A positive whole number within the slack.
bool PositiveInteger(double value, std::uint64_t& out)
{
    // 24.999999995 is taken as 25, while 25.1 and 0 are refused. The output is written only on
    // success.
    const double rounded = std::round(value);
    if (std::abs(value - rounded) > kSlack || rounded < 1.0)
        return false;
    // A count beyond the integers a double holds exactly is beyond any memory too: it stands for 2^53.
    out = static_cast<std::uint64_t>(std::min(rounded, Mekvora::kLargestExactCount));
    return true;
}

// Solves the leading c x c block of the symmetric system G a = b by elimination with partial pivoting;
// false when a pivot is not above the tolerance.
bool SolveLeading(std::vector<double> G, std::vector<double> b, int n, int c, std::vector<double>& a)
{
    // G and b are copies, so a caller can retry with a smaller c on untouched sums. G keeps its
    // full row length n even when only c rows and columns take part.
    constexpr double kTolerance = 1e-18;
    auto at = [&G, n](int r, int k) -> double& { return G[static_cast<std::size_t>(r * n + k)]; };
    for (int k = 0; k < c; ++k) {
        int pivot = k;
        for (int r = k + 1; r < c; ++r)
            if (std::abs(at(r, k)) > std::abs(at(pivot, k)))
                pivot = r;
        // Negated so that a NaN pivot is refused as well. The output a is still untouched at this
        // point.
        if (!(std::abs(at(pivot, k)) > kTolerance))
            return false;
        if (pivot != k) {
            for (int j = 0; j < c; ++j)
                std::swap(at(k, j), at(pivot, j));
            std::swap(b[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(pivot)]);
        }
        for (int r = k + 1; r < c; ++r) {
            const double f = at(r, k) / at(k, k);
            for (int j = k; j < c; ++j)
                at(r, j) -= f * at(k, j);
            b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(k)];
        }
    }
    // Back substitution from the last unknown: each row uses the entries of a already found to its
    // right.
    a.assign(static_cast<std::size_t>(c), 0.0);
    for (int k = c - 1; k >= 0; --k) {
        double s = b[static_cast<std::size_t>(k)];
        for (int j = k + 1; j < c; ++j)
            s -= at(k, j) * a[static_cast<std::size_t>(j)];
        a[static_cast<std::size_t>(k)] = s / at(k, k);
    }
    return true;
}

// The achieved deviation of a designed filter, the filter's child "eps".
class FilterDeviation : public dmsStoredVariable {
public:
    FilterDeviation() : dmsStoredVariable(typecode::SCALAR, methodcode::PROGRAMM, 0, std::nullopt, nullptr) {}
    void Set(double value) { value_ = value; }
};

}  // namespace

// ---- the sampling part ----

bool SampledSensor::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    // StartSampling sets the first sample time, so it has to run before the channel is
    // synchronized.
    StartSampling();
    SyncChannel();
    return true;
}

bool SampledSensor::Value(std::int32_t /*channel*/, double& value)
{
    // The quantity watched for the sampling event is the model time itself, whatever the channel.
    value = currentModelTime;
    return true;
}

bool SampledSensor::Fire(std::int32_t /*runIndex*/, std::int32_t /*lastChannel*/, const std::uint8_t* crossed)
{
    // Another event fired and this sensor's did not: no sample is due, which is not a failure. A
    // null array means the sample is taken unconditionally.
    if (crossed && !crossed[0])
        return true;
    const bool ok = Sample(currentModelTime);
    SyncChannel();
    // The sample changes the value at the same time and state: what was kept before it is stale.
    Invalidate();
    return ok;
}

dmsSensor* SampledSensor::InputParam() const
{
    dmsPassport* p = GetParam(0);
    return p ? dynamic_cast<dmsSensor*>(p->GetResolvedTarget()) : nullptr;
}

bool SampledSensor::ScalarParam(int index, double& value) const { return ValueOf(GetParam(index), value); }

bool SampledSensor::Dimensionless(int index) const { return IsDimensionless(GetParam(index)); }

bool SampledSensor::HasTimeDimension(int index) const
{
    dmsBaseVariable* variable = AsVariable(GetParam(index));
    return variable && variable->HasDimension(TimeUnit());
}

void SampledSensor::TakeInputLevel()
{
    // A negative level of the input counts as 0; without an input the channel stays as it is.
    if (input_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, input_->UpdateLevel())));
}

// ---- approximation ----

dmsSensorApproximation::dmsSensorApproximation() : SampledSensor(kMethodCode, 4, 0) {}

bool dmsSensorApproximation::Verify()
{
    input_ = InputParam();
    if (!input_) {
        dmsPassport* p = GetParam(0);
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    double degree = 0.0, points = 0.0, step = 0.0;
    // The fraction is dropped, so 4.9 passes as degree 4 and 5 is refused.
    if (!ScalarParam(1, degree) || degree < 0.0 || std::floor(degree) > 4.0) {
        logErrorArg(20, 101, FullDottedName(this));
        return false;
    }
    if (!Dimensionless(1)) {
        logErrorArg(20, 102, FullDottedName(this));
        return false;
    }
    // A polynomial of degree d has d + 1 coefficients, so the window needs at least that many
    // points: degree 2 requires 3.
    if (!ScalarParam(2, points) || !(std::floor(degree) < std::floor(points))) {
        logErrorArg(20, 103, FullDottedName(this));
        return false;
    }
    if (!Dimensionless(2)) {
        logErrorArg(20, 104, FullDottedName(this));
        return false;
    }
    // The step divides the time differences of the fit, so zero, negative and NaN steps are
    // refused, as is anything within the slack of zero.
    if (!ScalarParam(3, step) || !(step - kSlack > 0.0)) {
        logErrorArg(20, 105, FullDottedName(this));
        return false;
    }
    if (!HasTimeDimension(3)) {
        logErrorArg(20, 106, FullDottedName(this));
        return false;
    }
    degree_ = static_cast<int>(std::floor(degree));
    // A count beyond any window stands for the largest: such a window never fills.
    points_ = Mekvora::WholeCount<int>(points);
    step_ = step;
    SetVariableUnit(input_->VariableUnit());
    TakeInputLevel();
    return true;
}

void dmsSensorApproximation::StartSampling()
{
    // Samples of an earlier run must not enter the new window. The value -1 in fitted_ stands for
    // no fit yet.
    samples_.clear();
    coefficients_.assign(static_cast<std::size_t>(degree_ + 1), 0.0);
    origin_ = 0.0;
    fitted_ = -1;
    nextSample_ = 0.0;
}

bool dmsSensorApproximation::Sample(double t)
{
    double y = 0.0;
    if (!input_ || !input_->CurrentValue(y)) {
        SetValid(false);
        return false;
    }
    // A second sample at the same time, within the slack, is not stored: it would take a place in
    // the window without adding a new abscissa.
    if (samples_.empty() || std::abs(t - samples_.back().first) > kSlack) {
        samples_.emplace_back(t, y);
        while (static_cast<int>(samples_.size()) > points_)
            samples_.pop_front();
    }
    if (static_cast<int>(samples_.size()) >= points_) {
        // Normal equations in u = (τ - newest) / step, summed afresh over the window.
        const int n = degree_ + 1;
        // Least squares leads to G a = b with G[r][c] the sum of u^(r+c) and b[r] the sum of y
        // u^r. For degree 1, step 0.1 and values 1, 2, 3 at times 0, 0.1, 0.2, u is -2, -1, 0, G
        // is (3, -3; -3, 5) and b is (6, -4), which gives 3 + u.
        std::vector<double> G(static_cast<std::size_t>(n * n), 0.0), b(static_cast<std::size_t>(n), 0.0);
        origin_ = samples_.back().first;
        std::vector<double> powers(static_cast<std::size_t>(2 * n), 1.0);
        for (const auto& [time, value] : samples_) {
            // Shifting to the newest sample and scaling by the step keeps u near whole numbers of
            // steps, so its powers do not grow with the model time.
            const double u = (time - origin_) / step_;
            for (int j = 1; j < 2 * n; ++j)
                powers[static_cast<std::size_t>(j)] = powers[static_cast<std::size_t>(j - 1)] * u;
            for (int r = 0; r < n; ++r) {
                for (int c = 0; c < n; ++c)
                    G[static_cast<std::size_t>(r * n + c)] += powers[static_cast<std::size_t>(r + c)];
                b[static_cast<std::size_t>(r)] += value * powers[static_cast<std::size_t>(r)];
            }
        }
        std::vector<double> a;
        // When the system is singular the degree is lowered until a leading block can be solved.
        // The 1 x 1 block holds the sample count, so the plain mean remains as the last resort.
        int c = n;
        while (c > 0 && !SolveLeading(G, b, n, c, a))
            --c;
        // Coefficients above the degree reached stay zero, so PolynomialAt can run over the full
        // length.
        coefficients_.assign(static_cast<std::size_t>(n), 0.0);
        std::copy(a.begin(), a.end(), coefficients_.begin());
        fitted_ = c - 1;
    }
    nextSample_ += step_;
    return true;
}

// Horner's scheme from the highest coefficient down, in the same shifted and scaled time as the
// fit. With origin 0.2, step 0.1 and 3 + u, time 0.25 gives u = 0.5 and the value 3.5.
double dmsSensorApproximation::PolynomialAt(double t) const
{
    const double u = (t - origin_) / step_;
    double value = 0.0;
    for (auto k = coefficients_.size(); k-- > 0;)
        value = value * u + coefficients_[k];
    return value;
}

void dmsSensorApproximation::Compute()
{
    // Three stages: the input itself before the first sample, the mean while the window fills,
    // then the polynomial. The polynomial is evaluated at the current time, so the value keeps
    // moving between samples.
    if (samples_.empty()) {
        double y = 0.0;
        const bool ok = input_ && input_->Value(y);
        SetComputed(y, ok);
        return;
    }
    if (static_cast<int>(samples_.size()) < points_) {
        double sum = 0.0;
        for (const auto& sample : samples_)
            sum += sample.second;
        SetComputed(sum / static_cast<double>(samples_.size()), true);
        return;
    }
    SetComputed(PolynomialAt(currentModelTime), true);
}

// ---- alpha-beta ----

dmsAlphaBetaFilter::dmsAlphaBetaFilter() : SampledSensor(kMethodCode, 5, 0) {}

bool dmsAlphaBetaFilter::Verify()
{
    input_ = InputParam();
    if (!input_) {
        dmsPassport* p = GetParam(0);
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    double alpha = 0.0, beta = 0.0, step = 0.0;
    if (!ScalarParam(1, alpha) || !ScalarParam(2, beta) || !Dimensionless(1) || !Dimensionless(2)) {
        logErrorArg(20, 108, FullDottedName(this));
        return false;
    }
    // The position gain must lie strictly between 0 and 1, with the slack kept at both ends.
    if (!(alpha - kSlack > 0.0 && alpha < 0.99999999)) {
        logErrorArg(20, 109, FullDottedName(this));
        return false;
    }
    // The rate gain may reach 2, and the slack lets a value just above it pass.
    if (!(beta - kSlack > 0.0 && beta - kSlack <= 2.0)) {
        logErrorArg(20, 110, FullDottedName(this));
        return false;
    }
    if (!ScalarParam(3, step) || !HasTimeDimension(3)) {
        logErrorArg(20, 106, FullDottedName(this));
        return false;
    }
    if (!(step - kSlack > 0.0)) {
        logErrorArg(20, 105, FullDottedName(this));
        return false;
    }
    alpha_ = alpha;
    beta_ = beta;
    step_ = step;
    dmsPassport* work = GetParam(4);
    const auto* flag = work ? dynamic_cast<const dmsFlagHolder*>(work->GetResolvedTarget()) : nullptr;
    // A missing flag means the filter works; only the explicit off flag starts it switched off.
    workingAtStart_ = !flag || flag->FlagValue() != dmsFlag::flagWorkOff;
    working_ = workingAtStart_;
    SetVariableUnit(input_->VariableUnit());
    TakeInputLevel();
    return true;
}

void dmsAlphaBetaFilter::StartSampling()
{
    // Resetting the count is enough: the first two samples overwrite the state, rate and
    // prediction left from an earlier run.
    count_ = 0;
    working_ = workingAtStart_;
    // A negative time stands for a filter that is off and has no sample due.
    nextSample_ = working_ ? 0.0 : -1.0;
}

void dmsAlphaBetaFilter::ReleaseFixation()
{
    // Switching during a run changes working_, so the state given by the flag is restored for the
    // next run.
    working_ = workingAtStart_;
    dmsSensor::ReleaseFixation();
}

bool dmsAlphaBetaFilter::Sample(double /*t*/)
{
    double z = 0.0;
    if (!input_ || !input_->CurrentValue(z))
        return false;
    // The first sample only sets the level; a rate needs two, so the second takes it from their
    // difference and makes the first prediction.
    if (count_ == 0) {
        x_ = z;
    } else if (count_ == 1) {
        v_ = (z - x_) / step_;
        x_ = z;
        predicted_ = x_ + v_ * step_;
    } else {
        // The residual between measurement and prediction corrects the level by alpha and the rate
        // by beta / step. With step 1, alpha 0.5, beta 0.1 and samples 0, 1, 4, the prediction is
        // 2, r is 2, the level becomes 3, the rate 1.2 and the next prediction 4.2.
        const double r = z - predicted_;
        x_ = predicted_ + alpha_ * r;
        v_ += beta_ / step_ * r;
        predicted_ = x_ + v_ * step_;
    }
    nextSample_ += step_;
    ++count_;
    return true;
}

void dmsAlphaBetaFilter::Compute()
{
    // An inactive filter reports an invalid zero. An active one passes the input through until its
    // first sample and then holds the last filtered level between samples.
    if (!working_) {
        SetComputed(0.0, false);
        return;
    }
    if (count_ == 0) {
        double y = 0.0;
        const bool ok = input_ && input_->Value(y);
        SetComputed(y, ok);
        return;
    }
    SetComputed(x_, true);
}

bool dmsAlphaBetaFilter::SwitchOn(double now)
{
    working_ = true;
    // Switching on starts the filter afresh from the current input, so a level and rate from
    // before the pause have no influence.
    count_ = 0;
    nextSample_ = now;
    if (!Sample(now)) {
        SyncChannel();
        return true;
    }
    nextSample_ = now + step_;
    count_ = 1;
    SyncChannel();
    return true;
}

bool dmsAlphaBetaFilter::SwitchOff()
{
    working_ = false;
    // The sample time is withdrawn before the channel is synchronized, as in StartSampling for a
    // filter that begins switched off.
    nextSample_ = -1.0;
    SyncChannel();
    return true;
}

// ---- FIR designed by Parks-McClellan ----

dmsFirFilterOptPM::dmsFirFilterOptPM() : SampledSensor(kMethodCode, 8, 0) { SetComputed(0.0, true); }

bool dmsFirFilterOptPM::Refuse(int code) const
{
    // Returning false lets a caller report and leave in a single statement.
    logErrorArg(20, code, FullDottedName(this));
    return false;
}

bool dmsFirFilterOptPM::ReadLists()
{
    std::vector<dmsPassport*> bands, desired, weights;
    functionsupport::SlotListElements(this, 1, bands);
    functionsupport::SlotListElements(this, 2, desired);
    functionsupport::SlotListElements(this, 3, weights);
    // The three lists run in parallel, one desired value and one weight per band, so their lengths
    // are compared before an item is read.
    if (bands.empty())
        return Refuse(121);
    if (desired.size() != bands.size())
        return Refuse(122);
    if (weights.size() != bands.size())
        return Refuse(123);
    // Verify may run repeatedly, and the loops below append, so the bands and values of the
    // previous design are dropped first.
    bands_.clear();
    desired_.clear();
    weights_.clear();
    for (dmsPassport* item : bands) {
        auto* pair = item ? dynamic_cast<dmsPair*>(item->GetResolvedTarget()) : nullptr;
        // An item that is no pair yields two null edges, which the check on the edges then refuses
        // with 124.
        dmsPassport* edges[2] = {pair ? pair->First() : nullptr, pair ? pair->Second() : nullptr};
        double values[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            // A scalar, or what the vocabulary takes in its place (a number written with its unit).
            dmsBaseVariable* edge = AsVariable(edges[k]);
            if (!edge || !IsTypeAllowed(typecode::SCALAR, edges[k]))
                return Refuse(124);
            if (!edge->HasDimension(FrequencyUnit()))
                return Refuse(125);
            if (!edge->CurrentValue(values[k]))
                return false;
        }
        bands_.emplace_back(values[0], values[1]);
    }
    // Desired values and weights are read by the same loop and differ only in their target and in
    // the code for an item with a unit.
    for (auto [items, out, code] : {std::tuple{&desired, &desired_, 126}, std::tuple{&weights, &weights_, 127}})
        for (dmsPassport* item : *items) {
            if (!IsDimensionless(item))
                return Refuse(code);
            double value = 0.0;
            if (!ValueOf(item, value))
                return false;
            out->push_back(value);
        }
    return true;
}

bool dmsFirFilterOptPM::Verify()
{
    input_ = InputParam();
    if (!input_) {
        dmsPassport* p = GetParam(0);
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    SetVariableUnit(input_->VariableUnit());
    if (!ReadLists())
        return false;
    double taps = 0.0, step = 0.0;
    if (!Dimensionless(4))
        return Refuse(128);
    if (!ScalarParam(4, taps) || !PositiveInteger(taps, taps_))
        return Refuse(129);
    if (!ScalarParam(5, step) || !HasTimeDimension(5))
        return Refuse(106);
    if (!(step > 0.0))
        return Refuse(105);
    step_ = step;
    // The defaults are set anew at each check, so leaving out an optional slot brings them back
    // after an earlier value.
    iterations_ = 25;
    gridDensity_ = 16;
    double value = 0.0;
    if (GetParam(6)) {
        if (!Dimensionless(6))
            return Refuse(130);
        if (!ScalarParam(6, value) || !PositiveInteger(value, iterations_))
            return Refuse(131);
    }
    if (GetParam(7)) {
        if (!Dimensionless(7))
            return Refuse(132);
        if (!ScalarParam(7, value) || !PositiveInteger(value, gridDensity_))
            return Refuse(133);
    }
    ParksMcClellanDesigner designer;
    designer.iterationLimit = iterations_;
    designer.gridDensity = gridDensity_;
    // The sampling frequency is the reciprocal of the step, in the same dimension as the band
    // edges. A step of 0.01 s gives 100 per second, so the Nyquist limit for the edges is 50.
    const ParksMcClellanResult result = designer.Design(taps_, bands_, desired_, weights_, 1.0 / step_);
    if (!result.Succeeded()) {
        switch (result.code) {
        case ParksMcClellanDesigner::TooFewCoefficients: return Refuse(134);
        case ParksMcClellanDesigner::NegativeEdge: return Refuse(136);
        case ParksMcClellanDesigner::BadBandOrder: return Refuse(137);
        case ParksMcClellanDesigner::EdgeAboveNyquist: return Refuse(138);
        case ParksMcClellanDesigner::BadWeight: return Refuse(139);
        case ParksMcClellanDesigner::DeviationDecreased: return Refuse(140);
        case ParksMcClellanDesigner::TooFewExtrema: return Refuse(141);
        case ParksMcClellanDesigner::IterationLimit: return Refuse(142);
        default: return Refuse(105);
        }
    }
    // Reached only after a successful design: a refused one leaves the earlier coefficients and
    // deviation in place.
    coefficients_ = result.coefficients;
    deviation_ = result.deviation;
    // The child is made at the first successful design and found again afterwards, so "eps" is
    // registered once and later checks change only its value. It depends on this sensor, whose
    // design supplies that value.
    auto* eps = dynamic_cast<FilterDeviation*>(DeviationScalar());
    if (!eps) {
        eps = new FilterDeviation();
        eps->MarkInternal();
        AddChild(eps, false, false);
        dmsNameTable::Register(EnsureNameTable(), "eps", eps, false);
        if (dmsObjectStore* store = dmsObjectStore::Current()) {
            store->objectList.InsertAfter(this, eps);
            store->dependencyGraph.SetDependencies(eps, {this});
        }
    }
    eps->Set(deviation_);
    TakeInputLevel();
    return true;
}

// Finds the child by its class, not its name; null until a design has succeeded.
dmsBaseVariable* dmsFirFilterOptPM::DeviationScalar() const
{
    for (dmsPassport* child : GetChildren())
        if (auto* eps = dynamic_cast<FilterDeviation*>(child))
            return eps;
    return nullptr;
}

void dmsFirFilterOptPM::StartSampling()
{
    nextSample_ = 0.0;
    double x0 = 0.0;
    if (!input_ || !input_->CurrentValue(x0))
        x0 = 0.0;
    // Filling the history with the present input lets the filter start as if that input had lasted
    // forever, without a jump from zero. An input that cannot be read starts it from zeros.
    history_.assign(static_cast<std::size_t>(taps_), x0);
}

bool dmsFirFilterOptPM::Sample(double /*t*/)
{
    double x = 0.0;
    const bool ok = input_ && input_->Value(x);
    SetValid(ok);
    if (!ok) {
        // A failed reading drops the history, so samples from before the gap are not combined with
        // later ones.
        history_.clear();
        return false;
    }
    // The newest sample is at the front, so coefficient i multiplies the input of i steps ago.
    history_.push_front(x);
    if (history_.size() > taps_)
        history_.pop_back();
    double y = 0.0;
    // After a cleared history fewer samples than coefficients exist; the sum then covers only
    // those present. With coefficients 0.25, 0.5, 0.25 and samples 4, 2 it gives 1 + 1 = 2.
    const std::size_t n = std::min(coefficients_.size(), history_.size());
    for (std::size_t i = 0; i < n; ++i)
        y += coefficients_[i] * history_[i];
    SetComputed(y, true);
    nextSample_ += step_;
    return true;
}

void InstallSampledFilters()
{
    RegisterSensorKind(dmsSensorApproximation::kMethodCode,
                       [](int) -> dmsPassport* { return new dmsSensorApproximation(); });
    RegisterSensorKind(dmsAlphaBetaFilter::kMethodCode, [](int) -> dmsPassport* { return new dmsAlphaBetaFilter(); });
    RegisterSensorKind(dmsFirFilterOptPM::kMethodCode, [](int) -> dmsPassport* { return new dmsFirFilterOptPM(); });
}
