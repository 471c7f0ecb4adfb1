// The change counters and availability bits of one model, by which run-time variables cache values.
#pragma once

#include <array>
#include <cstdint>

struct CalcStamps {
    std::array<std::uint64_t, 7> counters{};
    std::uint32_t available = 0x47;

    // The largest counter each level has ever shown. An advance goes past it, so a state reached after a
    // frame was restored never takes a stamp that an earlier, different state had: caches stay honest.
    std::array<std::uint64_t, 7> highWater{};

    bool IsAvailable(int level) const { return level >= 0 && level < 7 && (available >> level) & 1u; }
    // Throws std::out_of_range for a level outside 0..6.
    void MarkLevelChanged(int level);
    // Puts back the counters and bits a results frame kept; what was issued is not forgotten.
    void Restore(const std::array<std::uint64_t, 7>& frameCounters, std::uint32_t frameAvailable);
};

CalcStamps* CurrentCalcStamps();
void PublishCalcStampsPointer(CalcStamps* stamps);
