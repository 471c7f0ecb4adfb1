#include "mechanics/sensors/SolverStateSensors.h"

#include <bit>
#include <functional>
#include <memory>

#include "model/core/RealTimePacing.h"

namespace {

Unit MakeUnit(int lengthExponent, int timeExponent)
{
    Unit unit;
    unit.exponents[kLength] = lengthExponent;
    unit.exponents[kTime] = timeExponent;
    if (lengthExponent == 0 && timeExponent == 1)
        unit.quantityCode = kQuantityTime;
    else if (lengthExponent == 1 && timeExponent == 0)
        unit.quantityCode = kQuantityLength;
    return unit;
}

const Unit kTimeUnit = MakeUnit(0, 1);
const Unit kLengthUnit = MakeUnit(1, 0);
const Unit kSpeedUnit = MakeUnit(1, -1);
const Unit kNoUnit{};

bool HasImplicitMethod(const SolverStateView* view) { return view && view->HasIntegrator() && view->MethodIndex() > 2; }

}  // namespace

SolverStateSensor::SolverStateSensor(const Unit& unit) : dmsSensor(kMethodCode)
{
    SetVariableUnit(unit);
    SetChannel(1);
}

void SolverStateSensor::ComputeImplicitMeasure(double (*measure)(const SolverStateView&))
{
    const SolverStateView* view = CurrentSolverState();
    if (HasImplicitMethod(view))
        SetComputed(measure(*view), true);
    else
        SetValid(false);
}

void SolverStateSensor::ComputeConstraintError(bool (SolverStateView::*error)(double&) const)
{
    const SolverStateView* view = CurrentSolverState();
    const std::int32_t kind = view ? view->ActiveSolverKind() : SolverStateView::NoSolver;
    double value = 0.0;
    if ((kind == SolverStateView::Consistency || kind == SolverStateView::Equilibrium ||
         kind == SolverStateView::Mechanism) &&
        (view->*error)(value))
        SetComputed(value, true);
    else
        SetValid(true);
}

void SolverStateSensor::ComputeIterations(double (SolverStateView::*driver)() const,
                                          double (SolverStateView::*integrator)() const)
{
    const SolverStateView* view = CurrentSolverState();
    const std::int32_t kind = view ? view->ActiveSolverKind() : SolverStateView::NoSolver;
    switch (kind) {
    case SolverStateView::Consistency:
    case SolverStateView::Equilibrium: SetComputed((view->*driver)(), true); break;
    case SolverStateView::Mechanism:
        if (view->HasIntegrator())
            SetComputed((view->*integrator)(), true);
        else
            SetComputed(0.0, false);
        break;
    case SolverStateView::Frequency: SetValid(false); break;
    default: break;  // nothing owns the model: value and mark stay
    }
}

dmsIntegratorStep::dmsIntegratorStep() : SolverStateSensor(kTimeUnit) {}

void dmsIntegratorStep::Compute()
{
    const SolverStateView* view = CurrentSolverState();
    if (view && view->HasIntegrator())
        SetComputed(view->LastStep(), true);
    else
        SetValid(false);
}

dmsPositionError::dmsPositionError() : SolverStateSensor(kLengthUnit) {}
dmsVelocityError::dmsVelocityError() : SolverStateSensor(kSpeedUnit) {}
dmsOrderPark::dmsOrderPark() : SolverStateSensor(kNoUnit) {}
dmsNIterPark::dmsNIterPark() : SolverStateSensor(kNoUnit) {}
dmsMaxRelDeltaPark::dmsMaxRelDeltaPark() : SolverStateSensor(kNoUnit) {}
dmsMaxRelAVPark::dmsMaxRelAVPark() : SolverStateSensor(kNoUnit) {}
dmsMaxRelAVDeltaPark::dmsMaxRelAVDeltaPark() : SolverStateSensor(kNoUnit) {}
dmsNIterPos::dmsNIterPos() : SolverStateSensor(kNoUnit) {}
dmsNIterVel::dmsNIterVel() : SolverStateSensor(kNoUnit) {}

void dmsOrderPark::Compute()
{
    ComputeImplicitMeasure([](const SolverStateView& v) { return v.ShownOrder(); });
}

void dmsNIterPark::Compute()
{
    ComputeImplicitMeasure([](const SolverStateView& v) { return v.CorrectorIterations(); });
}

void dmsMaxRelDeltaPark::Compute()
{
    ComputeImplicitMeasure([](const SolverStateView& v) { return v.CorrectorMeasure(0); });
}

void dmsMaxRelAVPark::Compute()
{
    ComputeImplicitMeasure([](const SolverStateView& v) { return v.CorrectorMeasure(1); });
}

void dmsMaxRelAVDeltaPark::Compute()
{
    ComputeImplicitMeasure([](const SolverStateView& v) { return v.CorrectorMeasure(2); });
}

// ---- relative time ----

dmsRelativeTime::dmsRelativeTime() : dmsSensor(SolverStateSensor::kMethodCode)
{
    SetVariableUnit(kTimeUnit);
    SetChannel(1);
    SetComputed(0.0, true);
}

void dmsRelativeTime::RestartTimer()
{
    startTime_ = currentModelTime;
    running_ = true;
    Invalidate();
}

void dmsRelativeTime::Compute() { SetComputed(running_ ? currentModelTime - startTime_ : 0.0, true); }

bool dmsRelativeTime::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    running_ = false;
    startTime_ = 0.0;
    return true;
}

void dmsRelativeTime::SaveState(std::vector<std::uint8_t>& buffer) const
{
    dmsSensor::SaveState(buffer);
    buffer.push_back(running_ ? 1 : 0);
    const auto bits = std::bit_cast<std::uint64_t>(startTime_);
    for (int i = 0; i < 8; ++i)
        buffer.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void dmsRelativeTime::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t start = offset;
    if (start > buffer.size() || buffer.size() - start < kStateSize + 9)
        return;
    dmsSensor::RestoreState(buffer, offset);
    running_ = buffer[offset] != 0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(buffer[offset + 1 + i]) << (8 * i);
    startTime_ = std::bit_cast<double>(bits);
    offset += 9;
}

// ---- default objects ----

namespace {

template <class T>
dmsSensor* Make()
{
    return new T();
}

struct DefaultSensor {
    std::string_view name;
    dmsSensor* (*make)();
};

constexpr std::array<DefaultSensor, 10> kDefaults{{
    {"IntegratorStep", &Make<dmsIntegratorStep>},
    {"constraint_pos_error_max", &Make<dmsPositionError>},
    {"constraint_vel_error_max", &Make<dmsVelocityError>},
    {"Order_IIM", &Make<dmsOrderPark>},
    {"nIter_IIM", &Make<dmsNIterPark>},
    {"maxRelDelta_IIM", &Make<dmsMaxRelDeltaPark>},
    {"maxRelAV_IIM", &Make<dmsMaxRelAVPark>},
    {"maxRelAVDelta_IIM", &Make<dmsMaxRelAVDeltaPark>},
    {"nIterPos", &Make<dmsNIterPos>},
    {"nIterVel", &Make<dmsNIterVel>},
}};

}  // namespace

dmsSensor* CreateSolverStateSensor(std::string_view defaultName)
{
    for (const DefaultSensor& d : kDefaults)
        if (d.name == defaultName)
            return d.make();
    return nullptr;
}

const std::array<std::string_view, 10>& SolverStateSensorNames()
{
    static const std::array<std::string_view, 10> names = [] {
        std::array<std::string_view, 10> out;
        for (std::size_t i = 0; i < kDefaults.size(); ++i)
            out[i] = kDefaults[i].name;
        return out;
    }();
    return names;
}
