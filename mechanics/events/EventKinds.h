// The five event classes of the model language: reforms by a sensor's value, point and interval
// switches, local extremum and regular events.
#pragma once

#include <vector>

#include "mechanics/events/dmsEvent.h"
#include "model/core/Semantic.h"

class dmsReform;

// Performs its reform list when the watched sensor reaches the trigger value (once by default).
class dmsEventReformsBySensor : public dmsEvent, public Mekvora::Semantic<dmsEventReformsBySensor> {
public:
    dmsEventReformsBySensor();
    bool Update() override { return UpdateWatching(); }
    bool Verify() override;
    bool Fixation() override;
    bool HandleFired() override;
    bool FiresOnceFlag() const { return firesOnce_; }

private:
    std::vector<dmsReform*> reforms_;
    bool firesOnce_ = true;
};

// The first reform on an upward crossing of the switching value, the second on a downward one.
class dmsEventPointSwitch : public dmsEvent, public Mekvora::Semantic<dmsEventPointSwitch> {
public:
    dmsEventPointSwitch();
    bool Update() override { return UpdateWatching(); }
    bool Verify() override;
    bool Fixation() override;
    bool HandleFired() override;
};

// The second reform when the sensor enters the interval, the first when it leaves it.
class dmsEventIntervalSwitch : public dmsEvent, public Mekvora::Semantic<dmsEventIntervalSwitch> {
public:
    dmsEventIntervalSwitch();
    bool Update() override { return UpdateWatching(); }
    // (23,2) when the boundaries are not in order or closer than the "zero" tolerance.
    bool Verify() override;
    bool Fixation() override;
    bool HandleFired() override;
};

// Performs its reform list at a local minimum, maximum or either of the watched sensor.
class dmsEventLocalExtremum : public dmsEvent, public Mekvora::Semantic<dmsEventLocalExtremum> {
public:
    dmsEventLocalExtremum();
    bool Update() override { return UpdateWatching(); }
    bool Verify() override;
    bool Fixation() override;
    bool HandleFired() override;
    // 0 minimum, 1 maximum, 2 either.
    int ExtremumType() const { return extremumType_; }

private:
    std::vector<dmsReform*> reforms_;
    int extremumType_ = 0;
    bool firesOnce_ = true;
};

// Performs its reform list when the sensor reaches the first value, then at every interval after it.
class dmsEventRegular : public dmsEvent, public Mekvora::Semantic<dmsEventRegular> {
public:
    dmsEventRegular();
    bool Update() override { return Verify(); }
    // A zero interval is refused: the event would fire again and again at one value.
    bool Verify() override;
    bool Fixation() override;
    bool HandleFired() override;

private:
    std::vector<dmsReform*> reforms_;
    double interval_ = 0;
};
