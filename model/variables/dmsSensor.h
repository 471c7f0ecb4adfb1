// The base of every sensor: a variable whose value is computed from the current state of the model
// and cached for one stamp of the calculation state at the sensor's update level.
#pragma once

#include <cstdint>

#include "model/variables/dmsBaseVariable.h"

class dmsSensor : public dmsBaseVariable {
public:
    static constexpr std::uint64_t kNeverCurrent = ~std::uint64_t{0};

    explicit dmsSensor(int methodCode, int parameterCount = 0);

    // Computes the value for the current state into the cache and sets the valid mark.
    virtual void Compute() {}
    // The cached read without a message.
    bool Value(double& out) override;
    // The cached read; a read without a value logs (20,91).
    bool CurrentValue(double& out) override;
    // The cached read without the message, for sensors refreshed after each output step.
    void Refresh();
    void MarkCurrent();
    void Invalidate() { cacheStamp_ = kNeverCurrent; }

    // Sets the update level and the level whose stamp governs the cache.
    void SetChannel(std::uint64_t level);
    // The largest update level of the parameter objects, stored as the channel.
    std::uint64_t ComputeUpdateLevel();
    int UpdateLevel() const override { return static_cast<int>(level_); }

    bool Fixation() override;
    void ReleaseFixation() override;
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    bool IsValid() const { return valid_; }
    bool RefreshEachStep() const { return refreshEachStep_; }
    void SetRefreshEachStep(bool value) { refreshEachStep_ = value; }

protected:
    // For Compute: the value in SI and whether there is one.
    void SetComputed(double value, bool valid)
    {
        value_ = value;
        valid_ = valid;
    }

private:
    bool CachedRead(double& out, bool anyStamp);

    std::uint64_t level_ = 0;
    std::uint64_t cacheStamp_ = 0;
    bool valid_ = false;
    bool refreshEachStep_ = false;
    double designValue_ = 0.0;
    bool designValid_ = false;
};
