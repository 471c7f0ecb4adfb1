// Sensors that report an extreme value: the running maximum, maximum of the absolute value or minimum of
// one source over a calculation ("max", "maxAbs", "min"), and the smallest or largest current value of a
// list of sensors ("currentMin", "currentMax").
#pragma once

#include <vector>

#include "mechanics/sensors/InternalVariableObject.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsSensor.h"

// The running extreme of a source. Only accepted steps enter it (the step notification with false): a
// read between them, at a trial state of a step or of an event search, shows the extreme with the
// current value without keeping that value, so a state the run goes back from never stays in the
// extreme. The cached value is the shown extreme, so a frame keeps it and release puts back the design
// state's extreme.
template <int Method>
class dmsSensorExtremum : public dmsSensor, public Mekvora::InternalVariable::InternalVariableObject {
public:
    static_assert(Method == methodcode::MAX_VALUE || Method == methodcode::MAX_ABS_VALUE ||
                  Method == methodcode::MIN_VALUE);

    dmsSensorExtremum();
    bool Update() override { return Bind(); }
    bool Verify() override { return Bind(); }
    // Source := parameter 0, with its unit and level; the running extreme is kept. A slot without a
    // sensor reports (20,19) and fails: the source is never called empty.
    bool Bind();
    // The run starts from the extreme shown in the design state.
    bool Fixation() override;
    void ReleaseFixation() override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    void Compute() override { TakeSource(false); }
    void RecomputeUpdateLevel() override;
    // With false the accepted step enters the extreme, whether or not the cache computed.
    void StepNotification(bool beforeOutput) override
    {
        if (!beforeOutput)
            TakeSource(true);
    }
    dmsSensor* Source() const { return source_; }

private:
    // The extreme of the kept one and the source's current value into the cache, and with `keep` into
    // the kept extreme; an equal value, a NaN or no value changes nothing.
    void TakeSource(bool keep);
    // The shown extreme becomes the kept one.
    void KeepShown();

    dmsSensor* source_ = nullptr;
    double kept_;
    bool keptValid_ = false;
};

// The smallest or largest current value of a list of sensors of one dimension.
template <int Method>
class dmsCurrentExtremum : public dmsSensor {
public:
    static_assert(Method == methodcode::CURRENT_MIN || Method == methodcode::CURRENT_MAX);

    dmsCurrentExtremum();
    bool Update() override { return Verify(); }
    // (16,13) for an element that is no sensor, (20,47) for sensors of different dimensions.
    bool Verify() override;
    // Over the list in order; a later value replaces the result only when beyond it by more than 1e-8.
    void Compute() override;
    // The list's level, and at least the largest level of its sensors.
    void RecomputeUpdateLevel() override;
    const std::vector<dmsSensor*>& Sensors() const { return sensors_; }

private:
    std::vector<dmsSensor*> sensors_;
};

using dmsSensorMax = dmsSensorExtremum<methodcode::MAX_VALUE>;
using dmsSensorMaxAbs = dmsSensorExtremum<methodcode::MAX_ABS_VALUE>;
using dmsSensorMin = dmsSensorExtremum<methodcode::MIN_VALUE>;
using dmsCurrentMin = dmsCurrentExtremum<methodcode::CURRENT_MIN>;
using dmsCurrentMax = dmsCurrentExtremum<methodcode::CURRENT_MAX>;

// Adds the five classes to the table of sensor classes by method code.
void InstallExtremumSensorKinds();
