// Run services that keep a results history of counts: entries opened and closed, frames recorded while
// recording is on, the recording switch, refused runs and the user's series stop request.
#pragma once

#include <functional>

#include "model/commands/RunServices.h"

struct CountingServices : RunServices {
    bool ConfirmRunMethod(dmsCommand& /*command*/) override
    {
        ++runsAsked;
        return runsAsked > refuseFirstRuns;
    }
    bool BeginCommandRecord(dmsCommand* /*command*/) override
    {
        if (refuseEntries)
            return false;
        ++entries;
        return true;
    }
    bool EndCommandRecord() override
    {
        ++closed;
        return closed <= closeBeforeFailing;
    }
    bool RecordFrame() override
    {
        if (recording) {
            ++frames;
            if (onFrame)
                onFrame();
        }
        return true;
    }
    bool HasResultsHistory() const override { return true; }
    void SetRecordingEnabled(bool on) override { recording = on; }
    bool SeriesStopRequested(bool clear) override
    {
        const bool requested = stopRequested;
        if (clear)
            stopRequested = false;
        return requested;
    }

    int runsAsked = 0;
    int refuseFirstRuns = 0;
    int entries = 0;
    int closed = 0;
    int frames = 0;
    // A history that refuses every entry (a time machine's scale refused) or fails to write the frames of
    // the entries closed after the first closeBeforeFailing.
    bool refuseEntries = false;
    int closeBeforeFailing = 1 << 30;
    bool recording = true;
    bool stopRequested = false;
    std::function<void()> onFrame;
};
