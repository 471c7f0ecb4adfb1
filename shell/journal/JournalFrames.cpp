/*
 * Handles the stored frames of a run without touching a window: it computes the trackbar's scale,
 * writes the frame texts, packs index ranges into a message payload and removes frames from a
 * ResultsHistory. ThinnedFrames picks the indices that a thinning drops, and ThinJournalFrames
 * removes them in portions while it reports and takes a cancel through RemovalProgress. After a
 * successful removal the history stands on frame 0.
 */
#include "shell/journal/JournalFrames.h"

#include <algorithm>
#include <cmath>

#include "base/Unit.h"
#include "model/language/dmsLexer.h"
#include "project/ResultsHistory.h"

namespace vdjournal {

std::intptr_t PackDeletedRange(std::uint32_t first, std::uint32_t last)
{
    // Frames 3 to 5 give 0x0000000500000003.
    const std::uint64_t packed = static_cast<std::uint64_t>(first) | (static_cast<std::uint64_t>(last) << 32);
    return static_cast<std::intptr_t>(packed);
}

std::pair<std::uint32_t, std::uint32_t> UnpackDeletedRange(std::intptr_t payload)
{
    // The shift is done on the unsigned type, so no sign bits come in when the last index is
    // 0x80000000 or more.
    const auto packed = static_cast<std::uint64_t>(payload);
    return {static_cast<std::uint32_t>(packed & 0xFFFFFFFFu), static_cast<std::uint32_t>(packed >> 32)};
}

TrackbarLayout LayoutTrackbar(int last, int clientWidth)
{
    TrackbarLayout layout;
    // c is the number of ticks that fit, and the page is rounded up to match. With last 1000 and a
    // width of 1000, c is 100, the page is (1000 + 99) / 100 = 10 and the ticks are 10, 20, up to
    // 990.
    const int c = std::max(clientWidth, 0) / 10;
    if (last <= c || c <= 0)
        layout.page = 1;
    else
        layout.page = (last + c - 1) / c;
    // Too narrow for even one tick: a single page spans the whole range.
    if (c <= 0 && last > 0)
        layout.page = last;
    const int m = layout.page == 1 ? last : c;
    for (int i = 1; i < m; ++i)
        layout.ticks.push_back(layout.page * i);
    return layout;
}

std::string JournalTimeText(double seconds)
{
    // The value is converted to the unit system in use, so texts made earlier are out of date once
    // that system changes.
    Unit second;
    parseUnit(second, "s");
    const double value = second.valueInCurrentSystem(seconds);
    char buffer[64];
    FormatExponent(15, 7, value, buffer, sizeof buffer);
    std::string unit;
    formatUnit(second, unit);
    return std::string(buffer) + unit;
}

std::string JournalItemText(std::uint64_t index, double seconds)
{
    return std::to_string(index + 1) + ")" + JournalTimeText(seconds);
}

std::vector<std::uint64_t> ThinnedFrames(const std::vector<double>& times, std::uint64_t n, bool keepRepeated)
{
    std::vector<std::uint64_t> removed;
    const std::uint64_t count = times.size();
    // Fewer than three frames have none between the first and the last, and an n of 0 would divide
    // by zero below.
    if (n == 0 || count < 3)
        return removed;
    auto same = [&](std::uint64_t a, std::uint64_t b) { return std::fabs(times[a] - times[b]) <= 1e-8; };
    // Seven frames with n 3 lose 1, 2, 4 and 5, while 0, 3 and 6 stay. With n 1 nothing is
    // removed.
    for (std::uint64_t i = 1; i + 1 < count; ++i) {
        if (i % n == 0)
            continue;
        if (keepRepeated && (same(i, i - 1) || same(i, i + 1)))
            continue;
        removed.push_back(i);
    }
    return removed;
}

bool DeleteJournalFrames(ResultsHistory& history, std::uint64_t lo, std::uint64_t hi)
{
    const std::uint64_t n = history.FrameCount();
    if (lo > hi || lo >= n)
        return false;
    // A range that runs past the end is cut to the last frame; one that begins past it was refused
    // above.
    hi = std::min(hi, n - 1);
    std::vector<std::uint64_t> frames;
    frames.reserve(hi - lo + 1);
    for (std::uint64_t i = lo; i <= hi; ++i)
        frames.push_back(i);
    if (!history.RemoveFrames(std::move(frames)))
        return false;
    std::int32_t kind = 0;
    history.SeekFrame(0);
    const bool shown = history.ShowFrame(kind);
    history.SeekFrame(0);
    // The frames are gone either way; a frame 0 that cannot be read leaves the model as it was, which is no
    // success.
    return shown;
}

bool ThinJournalFrames(ResultsHistory& history, std::uint64_t n, bool thinRepeated, RemovalProgress* progress,
                       const std::function<void()>& betweenPortions)
{
    const std::uint64_t count = history.FrameCount();
    if (count == 0)
        return true;
    // The choice of frames needs one time for each frame, so a list of another length is loaded
    // again first.
    if (history.frameTimes.size() != count && !history.LoadFrameTimes())
        return false;
    std::vector<std::uint64_t> removed = ThinnedFrames(history.frameTimes, n, !thinRepeated);
    // Portions of about a hundredth of the work, taken from the end: the indices of the portions still to
    // come (all lower) stay as they are.
    const std::size_t portion = std::max<std::size_t>(removed.size() / 100, 1000);
    // 2500 removals go in portions of 1000, 1000 and 500, so left runs through 2500, 1500, 500 and
    // 0.
    std::size_t left = removed.size();
    while (left > 0) {
        // The portions removed so far stay removed, so a cancel still writes the deletions before
        // it leaves.
        if (progress && progress->cancel.load()) {
            history.WriteDeletions();
            history.SeekFrame(0);
            return false;
        }
        const std::size_t begin = left > portion ? left - portion : 0;
        std::vector<std::uint64_t> part(removed.begin() + static_cast<std::ptrdiff_t>(begin),
                                        removed.begin() + static_cast<std::ptrdiff_t>(left));
        if (!history.RemoveFrames(std::move(part), false)) {
            history.WriteDeletions();
            return false;
        }
        left = begin;
        // With 500 of 2500 left this stores 100 - 50000 / 2500 = 80.
        if (progress)
            progress->percent.store(static_cast<int>(100 - (100 * static_cast<std::uint64_t>(left)) /
                                                               std::max<std::size_t>(removed.size(), 1)));
        if (betweenPortions)
            betweenPortions();
    }
    history.WriteDeletions();
    if (progress)
        progress->percent.store(100);
    history.SeekFrame(0);
    return true;
}

}  // namespace vdjournal
