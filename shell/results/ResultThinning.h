// Deleting and thinning the stored result frames of a project's results history: a list of frame indices
// leaves the result store, the command entries close the gap, the frame times are read again and the model
// shows frame 0. Thinning runs as a background task under its progress dialog, which can cancel it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class ResultsHistory;

namespace vdresults {

// The frames a thinning by step removes from frames of these times (ascending). Frame 0 and the last frame
// always stay, and so does every frame whose index is a multiple of step; unless plain, a frame whose time
// equals a neighbour's within 1e-8 (recorded at an event) stays as well. Nothing for a step of 0.
std::vector<std::uint64_t> ThinnedFrameList(const std::vector<double>& times, std::uint32_t step, bool plain);

// Removes the frames (ascending), reads the times again and shows frame 0. The showing of the frame (a
// change of the model) runs on the frame's thread. False when the store could not be written.
bool RemoveResultFrames(ResultsHistory& history, std::vector<std::uint64_t> frames);
// Frames first .. last inclusive; nothing is deleted when last < first, but the times are read again and
// frame 0 is shown all the same.
bool DeleteResultFrameRange(ResultsHistory& history, std::int64_t first, std::int64_t last);

// One thinning: the history, the step and whether event frames go too.
struct ThinRequest {
    ResultsHistory* history = nullptr;
    std::uint32_t step = 0;
    bool plain = true;
    // The removal's result (read after the task).
    std::atomic<bool> removed{false};
};
// The task's body: the list and its removal; the frame's showing is left to the caller. True.
bool ThinResultFramesTask(ThinRequest& request);

// Thins the history under the progress dialog "DELPOINTS_PROGRESS": a step of 0 or not below the frame
// count is refused with (4,50) and deletes nothing. Afterwards frame 0 is shown, 6046 (1, step) and 6035
// are broadcast so that monitors rebuild and the windows move to the shown frame. The task's result.
bool ThinResultFrames(ResultsHistory& history, std::uint32_t step, bool plain);

}  // namespace vdresults
