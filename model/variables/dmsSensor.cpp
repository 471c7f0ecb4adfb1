#include "model/variables/dmsSensor.h"

#include <algorithm>
#include <cstring>

#include "base/MessageLog.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"

dmsSensor::dmsSensor(int methodCode, int parameterCount)
    : dmsBaseVariable(1015, methodCode, parameterCount, std::nullopt, nullptr)
{
}

bool dmsSensor::CachedRead(double& out, bool anyStamp)
{
    const CalcStamps* stamps = CurrentCalcStamps();
    const int level = static_cast<int>(std::min<std::uint64_t>(level_, 6));
    if (!stamps) {
        // Without a calculation state every read computes.
        Compute();
        out = valid_ ? value_ : 0.0;
        return valid_;
    }
    if (!stamps->IsAvailable(level)) {
        valid_ = false;
        out = 0.0;
        return false;
    }
    const std::uint64_t stamp = stamps->counters[level];
    if (cacheStamp_ != stamp && !(anyStamp && refreshEachStep_)) {
        Compute();
        cacheStamp_ = stamp;
    }
    out = value_;
    return valid_;
}

bool dmsSensor::Value(double& out) { return CachedRead(out, true); }

bool dmsSensor::CurrentValue(double& out)
{
    if (CachedRead(out, false))
        return true;
    logErrorArg(20, 91, FullDottedName(this));
    return false;
}

void dmsSensor::Refresh()
{
    double ignored = 0.0;
    CachedRead(ignored, false);
}

void dmsSensor::MarkCurrent()
{
    if (const CalcStamps* stamps = CurrentCalcStamps())
        cacheStamp_ = stamps->counters[std::min<std::uint64_t>(level_, 6)];
}

void dmsSensor::SetChannel(std::uint64_t level) { level_ = level; }

std::uint64_t dmsSensor::ComputeUpdateLevel()
{
    std::uint64_t level = 0;
    for (int i = 0; i < SlotCount(); ++i)
        if (const dmsPassport* p = GetParam(i))
            level = std::max<std::uint64_t>(level, static_cast<std::uint64_t>(std::max(0, p->UpdateLevel())));
    SetChannel(level);
    return level;
}

bool dmsSensor::Fixation()
{
    designValue_ = value_;
    designValid_ = valid_;
    return true;
}

void dmsSensor::ReleaseFixation()
{
    value_ = designValue_;
    valid_ = designValid_;
    cacheStamp_ = 0;
}

void dmsSensor::SaveState(std::vector<std::uint8_t>& buffer) const
{
    buffer.push_back(valid_ ? 1 : 0);
    std::uint8_t bytes[16];
    std::memcpy(bytes, &cacheStamp_, 8);
    std::memcpy(bytes + 8, &value_, 8);
    buffer.insert(buffer.end(), bytes, bytes + 16);
}

void dmsSensor::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    if (offset + 17 > buffer.size())
        return;
    valid_ = buffer[offset] != 0;
    std::memcpy(&cacheStamp_, buffer.data() + offset + 1, 8);
    std::memcpy(&value_, buffer.data() + offset + 9, 8);
    offset += 17;
}
