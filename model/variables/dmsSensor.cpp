/*
 * Serves reads of a sensor from a cached value that stays current while the counter of its update
 * level is unchanged. Value, CurrentValue and Refresh all go through CachedRead, which checks that
 * the level is available, compares stamps and, where they differ, has ComputeOnce run the derived
 * class's Compute. Compute leaves its result in value_ and valid_, the same pair that fixation and
 * the saved state copy and put back.
 */
#include "model/variables/dmsSensor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/MessageLog.h"
#include "base/Vector3.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsModelLists.h"

namespace {

void AppendLittleEndian(std::vector<std::uint8_t>& buffer, std::uint64_t bits)
{
    // Lowest byte first on any host: 0x0102 becomes 02, 01 and six zeros.
    for (int i = 0; i < 8; ++i)
        buffer.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Live QuietSensorReads scopes on this thread.
thread_local int quietReads = 0;

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return bits;
}

}  // namespace

dmsSensor::dmsSensor(int methodCode, int parameterCount)
    : dmsStoredVariable(1015, methodCode, parameterCount, std::nullopt, nullptr)
{
}

bool dmsSensor::ComputeOnce()
{
    // A read from within the sensor's own computation is a loop of sensors that no dependency set shows
    // (a derivative of an integral whose input is the derivative): it has no value, and computing again
    // would never end.
    if (computing_)
        return false;
    // The destructor clears the flag even when Compute throws; a flag left set would refuse every
    // later computation.
    struct Computing {
        bool& flag;
        explicit Computing(bool& f) : flag(f) { flag = true; }
        ~Computing() { flag = false; }
    } computing{computing_};
    Compute();
    return true;
}

bool dmsSensor::CachedRead(double& out, bool anyStamp)
{
    const CalcStamps* stamps = CurrentCalcStamps();
    // Levels above 6 share counter 6, and MarkCurrent has to use the same cap.
    const int level = static_cast<int>(std::min<std::uint64_t>(level_, 6));
    if (!stamps) {
        // Without a calculation state every read computes.
        if (!ComputeOnce()) {
            out = 0.0;
            return false;
        }
        out = valid_ ? value_ : 0.0;
        return valid_;
    }
    if (!stamps->IsAvailable(level)) {
        valid_ = false;
        out = 0.0;
        return false;
    }
    const std::uint64_t stamp = stamps->counters[level];
    // With refreshEachStep_ set, a cached stamp of 7 and a present one of 9, Value returns the old
    // number while CurrentValue and Refresh compute.
    if (cacheStamp_ != stamp && !(anyStamp && refreshEachStep_)) {
        if (!ComputeOnce()) {
            out = 0.0;
            return false;
        }
        // Stored even when Compute found no value, so an invalid result is also kept until the
        // counter changes.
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
    if (quietReads == 0)
        logErrorArg(20, 91, FullDottedName(this));
    return false;
}

QuietSensorReads::QuietSensorReads() { ++quietReads; }

QuietSensorReads::~QuietSensorReads() { --quietReads; }

void dmsSensor::Refresh()
{
    // With true instead of false a marked sensor would only answer its old cache.
    double ignored = 0.0;
    CachedRead(ignored, false);
}

void dmsSensor::MarkCurrent()
{
    if (const CalcStamps* stamps = CurrentCalcStamps())
        cacheStamp_ = stamps->counters[std::min<std::uint64_t>(level_, 6)];
}

bool dmsSensor::MeasuredFrame(int index, SensorFrame& frame) const
{
    const dmsPassport* body = MeasuredBody(index);
    const auto& services = Bodies();
    CoordinateFrame global;
    if (!body || !services.BodyFrame || !services.BodyFrame(body, global))
        return false;
    frame.position = {global.origin.x, global.origin.y, global.origin.z};
    std::copy(std::begin(global.axes.m), std::end(global.axes.m), frame.axes.begin());
    return true;
}

void dmsSensor::SetChannel(std::uint64_t level) { level_ = level; }

std::uint64_t dmsSensor::ComputeUpdateLevel()
{
    // Empty slots are skipped and negative levels count as 0: -1, 2 and 5 give 5.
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
    AppendLittleEndian(buffer, cacheStamp_);
    AppendLittleEndian(buffer, std::bit_cast<std::uint64_t>(value_));
}

void dmsSensor::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    // The first test keeps the unsigned subtraction from wrapping, as it would for offset 20 in a
    // buffer of 18 bytes.
    if (offset > buffer.size() || buffer.size() - offset < kStateSize)
        return;
    valid_ = buffer[offset] != 0;
    // Byte 0 is the mark, 1 to 8 the stamp and 9 to 16 the value; SaveState and kStateSize must
    // change together with this layout.
    cacheStamp_ = ReadLittleEndian(buffer.data() + offset + 1);
    value_ = std::bit_cast<double>(ReadLittleEndian(buffer.data() + offset + 9));
    offset += kStateSize;
}

void RefreshMarkedSensors(const std::vector<dmsPassport*>& objects)
{
    for (dmsPassport* object : objects)
        if (auto* sensor = dynamic_cast<dmsSensor*>(object); sensor && sensor->RefreshEachStep())
            sensor->Refresh();
}
