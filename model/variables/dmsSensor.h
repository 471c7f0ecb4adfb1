// The base of every sensor: a variable whose value is computed from the current state of the model
// and cached for one stamp of the calculation state at the sensor's update level.
#pragma once

#include <array>
#include <cstdint>

#include "model/variables/dmsBaseVariable.h"

// The frame of a measured body: its origin and its axes, row-major, in the global system.
struct SensorFrame {
    std::array<double, 3> position{};
    std::array<double, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class dmsSensor : public dmsStoredVariable {
public:
    static constexpr std::uint64_t kNeverCurrent = ~std::uint64_t{0};
    // Valid mark, cache stamp and cached value.
    static constexpr std::size_t kStateSize = 17;

    explicit dmsSensor(int methodCode, int parameterCount = 0);

    // Computes the value for the current state into the cache and sets the valid mark.
    virtual void Compute() {}
    // The cached read without a message; a sensor refreshed after each output step answers its cache.
    bool Value(double& out) override;
    // The cached read; a read without a value logs (20,91).
    bool CurrentValue(double& out) override;
    // The cached read without the message, for sensors refreshed after each output step.
    void Refresh();
    // The cached value counts as current for the present stamp of the sensor's level.
    void MarkCurrent();
    // The next read computes.
    void Invalidate() { cacheStamp_ = kNeverCurrent; }

    // How many values the sensor measures (sensor arrays and integrals of them have several).
    virtual int ComponentCount() const { return 1; }
    // Analytic time derivatives, for the sensors that have them.
    virtual int DerivativeCount() const { return 0; }
    virtual bool FirstDerivative(double& /*out*/) { return false; }
    virtual bool SecondDerivative(double& /*out*/) { return false; }
    // Whether the value can be written as an equation on its bodies (ideal motions, sensor conditions).
    virtual bool IsEquationSubject() const { return false; }
    // For sensors whose level may change after construction.
    virtual void RecomputeUpdateLevel() {}
    // The bodies the sensor measures, for the equations of motions and conditions on it.
    virtual int BodyCount() const { return 0; }
    virtual dmsPassport* MeasuredBody(int /*index*/) const { return nullptr; }
    // The current global frame of the measured body of that index; false without one.
    virtual bool MeasuredFrame(int index, SensorFrame& frame) const;
    // The Jacobian row of the value over the bodies' velocities, six doubles per body.
    virtual bool FillJacobian(double* /*rows*/) { return false; }
    // The part of the value's second derivative that does not depend on accelerations.
    virtual bool FillAccelerationTerm(double& /*out*/) { return false; }

    // Sets the update level and the level whose stamp governs the cache.
    void SetChannel(std::uint64_t level);
    // The largest update level of the parameter objects, stored as the channel.
    std::uint64_t ComputeUpdateLevel();
    int UpdateLevel() const override { return static_cast<int>(level_); }

    // Remembers the design value; release puts it back.
    bool Fixation() override;
    void ReleaseFixation() override;
    // Appends the valid mark, the cache stamp and the cached value (17 bytes, little-endian).
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads them back; a buffer without 17 bytes left is not read and the offset stays.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    bool IsValid() const { return valid_; }
    std::uint64_t CacheStamp() const { return cacheStamp_; }
    bool RefreshEachStep() const { return refreshEachStep_; }
    void SetRefreshEachStep(bool value) { refreshEachStep_ = value; }

protected:
    // For Compute: the value in SI and whether there is one.
    void SetComputed(double value, bool valid)
    {
        value_ = value;
        valid_ = valid;
    }
    void SetValid(bool valid) { valid_ = valid; }
    double CachedValue() const { return value_; }

private:
    bool CachedRead(double& out, bool anyStamp);
    // Compute, unless the sensor is computing already (then false, and nothing is computed).
    bool ComputeOnce();

    std::uint64_t level_ = 0;
    // A new sensor has computed nothing, so its first read computes even at a stamp that is still 0.
    std::uint64_t cacheStamp_ = kNeverCurrent;
    double designValue_ = 0.0;
    // The marks share one word.
    bool valid_ = false;
    bool refreshEachStep_ = false;
    bool designValid_ = false;
    bool computing_ = false;
};

// While one lives on this thread, a sensor read without a value logs nothing: for the trial reads that
// verification makes while the model is read, when velocities, accelerations and forces are not known
// yet. The reads give the same values and validity as without it.
class QuietSensorReads {
public:
    QuietSensorReads();
    ~QuietSensorReads();
    QuietSensorReads(const QuietSensorReads&) = delete;
    QuietSensorReads& operator=(const QuietSensorReads&) = delete;
};

// The run's refresh after an output step (and after force-and-acceleration and equilibrium
// calculations): every sensor among the objects whose refreshEachStep flag is set is brought up to
// date; the values are not used.
void RefreshMarkedSensors(const std::vector<dmsPassport*>& objects);
