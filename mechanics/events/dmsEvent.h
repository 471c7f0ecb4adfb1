// dmsEvent: a model object (type EVENT) that watches one sensor during a dynamic run and changes the
// model by performing reforms when the sensor meets its trigger. It is a Transformer: each of its
// switches has a target (the channel value) and a switch kind (the channel mode) and is enabled while
// the event is on; the run fires it through Transformer::Fire, which hands over to HandleFired. On
// firing an event may copy chosen sensors into memory sensors of its own, restart its own
// relative-time sensor "timer", switch itself off and log the time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/variables/Transformer.h"
#include "model/core/dmsPassport.h"

class dmsBaseVariable;
class dmsReform;
class dmsRelativeTime;
class dmsSensorConst;

class dmsEvent : public dmsPassport, public Transformer {
public:
    dmsEvent(int method, std::int32_t switchCount);
    ~dmsEvent() override;

    void ReleaseFixation() override { SetActive(initialActive_); }
    // One little-endian int32: 1 when the event is off, 0 when on.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads that word; a changed state is set and broadcast (6038).
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // Transformer: the switches are enabled while the event is on; every switch reads the watched
    // sensor's current value; firing goes to HandleFired with the crossed flags of the event's own
    // switches.
    bool IsActive() override { return active_; }
    bool Value(std::int32_t channel, double& value) override;
    bool Fire(std::int32_t runIndex, std::int32_t lastChannel, const std::uint8_t* crossed) override;
    // The action of the kind; false makes the run fail.
    virtual bool HandleFired() = 0;

    virtual bool SetActive(bool on);
    bool Active() const { return active_; }
    bool InitiallyActive() const { return initialActive_; }
    // initial := false when "work" holds off, else true; then SetActive(initial).
    void InitActiveState();
    // True without the "ratio" key, with a default the program made for it, or with "single".
    bool FiresOnce() const;
    // The measured sensors from "gauge" without repetitions, then RebuildMemorySensors.
    bool CollectGauges();
    bool RebuildMemorySensors(const std::vector<dmsBaseVariable*>& measured);
    // The memory sensor's name for a measured sensor: its name prefixed by its owners' names up to the
    // event's owner, joined by "_".
    void MemoryName(const dmsPassport* sensor, std::string& out) const;
    // Makes or removes the relative-time sensor "timer" as the "timer" key says.
    bool UpdateTimer();
    // Copies each measured sensor's current value into its memory sensor.
    bool StoreGaugeValues();
    // The "logCondition" key's condition; true when it is absent or no condition.
    bool ConditionsHold();
    // The timer starts anew from the current model time.
    void RestartTimer();

    // The watched sensor, the measured and memory sensors and the timer.
    dmsBaseVariable* WatchedSensor() const { return sensor_; }
    const std::vector<dmsBaseVariable*>& MeasuredSensors() const { return measured_; }
    const std::vector<dmsSensorConst*>& MemorySensors() const { return memory_; }
    dmsRelativeTime* Timer() const { return timer_; }

protected:
    // The sensor-driven kinds' Update: gauges, timer, then Verify.
    bool UpdateWatching();
    // The parameter of a key, null when the class has no such key or it was not written.
    dmsPassport* KeyParameter(int key) const;
    // The reforms of the list in a slot; false (16,13) when an element is not a reform.
    bool CollectReforms(int slot, std::vector<dmsReform*>& out);
    // The performing tail shared by the kinds: (23,0) at the first failing reform.
    bool PerformAll(const std::vector<dmsReform*>& reforms);
    // 6038 with the event and (23,5) with its name and the model time it fired at (taken before its reforms: a
    // reform may move the time on).
    void ReportFired(double firedAt);
    // Whether the watched sensor is the model's global time.
    bool WatchesTime() const;
    // The watched sensor from the slot: false when it is no sensor.
    bool TakeSensor(int slot);
    // Whether the variable in the slot has the dimension of the watched sensor; (23,1) when not.
    bool SameDimension(int slot);
    std::string FullName() const;
    // The initial on/off state of an event that has no "work" key.
    void ForceInitialState(bool on) { initialActive_ = on; }

    dmsBaseVariable* sensor_ = nullptr;

private:
    dmsRelativeTime* timer_ = nullptr;
    std::vector<dmsBaseVariable*> measured_;
    std::vector<dmsSensorConst*> memory_;
    bool initialActive_ = false;
    bool active_ = false;
};

// The event classes' constructors in the event family's creator.
void InstallEventClasses();
