// What the journal window does with the stored frames of a run, without any window: the trackbar's
// page and ticks, the time texts, the payload of message 6046, and the removal of frames (one interval,
// or every frame but each n-th) from the results history.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ResultsHistory;

namespace vdjournal {

// Message 6046: the journal's content changed. wParam 0: frames were deleted (lParam: the first and the
// last deleted index, see PackDeletedRange); wParam 1: the journal was thinned (lParam: the step n).
inline constexpr unsigned kMsgJournalChanged = 6046;
inline constexpr unsigned kMsgFrameShown = 6035;
inline constexpr unsigned kMsgFrameShownAt = 6036;

// The first and the last deleted index in one payload: each in 32 bits (low half the first, high half
// the last), so journals of more than 65,535 frames are named exactly.
std::intptr_t PackDeletedRange(std::uint32_t first, std::uint32_t last);
std::pair<std::uint32_t, std::uint32_t> UnpackDeletedRange(std::intptr_t payload);

// The trackbar over frames 0 .. last on a trackbar of the client width: the page size and the tick
// positions (about one tick per 10 pixels).
struct TrackbarLayout {
    int page = 1;
    std::vector<int> ticks;
};
TrackbarLayout LayoutTrackbar(int last, int clientWidth);

// A model time as the journal writes it: exponent form, width 15, 7 digits after the point, in the
// current unit system's time unit, the unit's text right after it.
std::string JournalTimeText(double seconds);
// The text of a frame in the frame list: its 1-based number, ")" and its time text.
std::string JournalItemText(std::uint64_t index, double seconds);

// The frames a thinning by n removes: of the frames between the first and the last, those whose index
// is not a multiple of n; with keepRepeated a frame whose time equals its neighbour's (within 1e-8)
// stays as well. Ascending.
std::vector<std::uint64_t> ThinnedFrames(const std::vector<double>& times, std::uint64_t n, bool keepRepeated);

// Progress and cancelling of a removal running on the background runner.
struct RemovalProgress {
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false};
};

// Removes frames lo .. hi (inclusive); the history is left on frame 0 with that frame loaded. False when nothing
// was removed, or when frame 0 could not be read afterwards (the frames are removed, the model is as it was).
bool DeleteJournalFrames(ResultsHistory& history, std::uint64_t lo, std::uint64_t hi);
// Keeps frame 0, the last frame and every n-th frame between them (thinRepeated false keeps frames of
// repeated times too). The removal goes in portions from the end of the journal, so a cancel between
// two portions leaves a journal whose frames are all valid. Loads no frame (it may run on a worker);
// the history is positioned on frame 0. False when cancelled or when the store could not be written.
bool ThinJournalFrames(ResultsHistory& history, std::uint64_t n, bool thinRepeated, RemovalProgress* progress,
                       const std::function<void()>& betweenPortions = {});

}  // namespace vdjournal
