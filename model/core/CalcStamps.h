// The change counters and availability bits of one model, by which run-time variables cache values.
#pragma once

#include <array>
#include <cstdint>

struct CalcStamps {
    std::array<std::uint64_t, 7> counters{};
    std::uint32_t available = 0x47;

    bool IsAvailable(int level) const { return level >= 0 && level < 7 && (available >> level) & 1u; }
    // Throws std::out_of_range for a level outside 0..6.
    void MarkLevelChanged(int level);
};

CalcStamps* CurrentCalcStamps();
void PublishCalcStampsPointer(CalcStamps* stamps);
