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
    // Throws std::out_of_range for a level outside 0..6. Inline: a run marks several levels at every
    // evaluation, and with a constant level the marking folds to a few instructions.
    void MarkLevelChanged(int level)
    {
        if (level < 0 || level > 6)
            ThrowLevelOutOfRange();
        Advance(level);
        Advance(6);
        if (level <= 2) {
            Clear(3), Clear(4), Clear(5);
        } else if (level <= 4) {
            available |= 1u << level;
            for (int l = level + 1; l <= 5; ++l)
                Clear(l);
        } else {
            available |= 1u << level;
        }
    }
    // Puts back the counters and bits a results frame kept; what was issued is not forgotten.
    void Restore(const std::array<std::uint64_t, 7>& frameCounters, std::uint32_t frameAvailable);

private:
    void Advance(int level)
    {
        const auto l = static_cast<std::size_t>(level);
        counters[l] = (counters[l] < highWater[l] ? highWater[l] : counters[l]) + 1;
        highWater[l] = counters[l];
    }
    void Clear(int level) { available &= ~(1u << level); }
    [[noreturn]] static void ThrowLevelOutOfRange();
};

CalcStamps* CurrentCalcStamps();
void PublishCalcStampsPointer(CalcStamps* stamps);
