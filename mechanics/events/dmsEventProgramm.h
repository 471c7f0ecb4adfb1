// dmsEventProgramm: an event made in code by a co-simulation object. It watches a sensor (the model
// time for the exchanges) and performs its list of reforms each time the sensor reaches its next
// threshold: the start threshold, then one step further after every firing. An optional guard, given
// the arguments of Fire, may let a firing pass without doing anything.
#pragma once

#include <functional>
#include <vector>

#include "mechanics/events/dmsEvent.h"

class dmsReform;

class dmsEventProgramm : public dmsEvent {
public:
    static constexpr int kMethod = 11;
    using Guard = std::function<bool(std::int32_t runIndex, std::int32_t lastChannel, const std::uint8_t* crossed)>;

    // Internal, on; a child of the owner when one is given; appended to the model object list.
    explicit dmsEventProgramm(dmsPassport* owner = nullptr);
    ~dmsEventProgramm() override;

    void SetSensor(dmsBaseVariable* sensor) { sensor_ = sensor; }
    void SetStartThreshold(double value) { start_ = value; }
    // The step must be positive: a firing that does not move the threshold would fire again at once.
    void SetStep(double value) { step_ = value; }
    void SetGuard(Guard guard) { guard_ = std::move(guard); }
    std::vector<dmsReform*>& Reforms() { return reforms_; }

    // Channel 0: mode 0 when the sensor is the model time, else 1; value := the start threshold. False,
    // with a message, without a sensor or with a step that is not positive.
    bool Fixation() override;
    bool Fire(std::int32_t runIndex, std::int32_t lastChannel, const std::uint8_t* crossed) override;
    bool HandleFired() override;

private:
    double start_ = 0;
    double step_ = 0;
    std::vector<dmsReform*> reforms_;
    Guard guard_;
};
