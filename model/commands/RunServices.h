// RunServices: what a calculation asks of the project manager and the frame — whether a run may
// start, the run fields of the time machine, the results-history entry of the running command, the
// calculation flag, result frames, the frame's update section, message pumping and the stop request.
// The shell installs its own at start-up; without it (tests, headless runs) the base answers: every
// run may start, frames are recorded nowhere and nobody asks to stop.
#pragma once

#include <atomic>
#include <cstdint>

class dmsCommand;

class RunServices {
public:
    RunServices() = default;
    // A copy takes the other's flags as they stand, a pending stop-all request included.
    RunServices(const RunServices& other)
        : stopAll_(other.stopAll_.load()), calculating_(other.calculating_), runStartTime_(other.runStartTime_)
    {
    }
    RunServices& operator=(const RunServices& other)
    {
        stopAll_ = other.stopAll_.load();
        calculating_ = other.calculating_;
        runStartTime_ = other.runStartTime_;
        return *this;
    }
    virtual ~RunServices() = default;

    // Before the run of a command: may ask how kinematic constraints are treated (which may release a
    // prepared model); false refuses the run.
    virtual bool ConfirmRunMethod(dmsCommand& /*command*/) { return true; }
    // The three run fields of the time machine, in this order.
    virtual void PublishRunFields(double /*interval*/, std::int32_t /*outputStep*/, double /*minOutputInterval*/) {}
    // Reads the time machine's fields back; false leaves the arguments as they were.
    virtual bool ReadRunFields(double& /*interval*/, std::int32_t& /*outputStep*/, double& /*minOutputInterval*/)
    {
        return false;
    }
    // The integration step a dynamics run begins with, shown and read beside the run fields.
    virtual void PublishInitialStep(double /*step*/) {}
    virtual bool ReadInitialStep(double& /*step*/) { return false; }
    // Set by the frame just before a direct run of "comDynamics" whose run fields the user typed: the first
    // dynamics command that runs takes the fields (and clears the flag, so runs inside it keep their own).
    // With continuationRun the typed length serves that run only: the command's own length comes back after a
    // successful run.
    bool takeRunFields = false;
    bool continuationRun = false;
    // The results-history entry of the running command (opened for the command the user started). Closing it
    // answers false when a write of the entry's frames was refused: a run stopped by such a refusal failed.
    virtual bool BeginCommandRecord(dmsCommand* /*command*/) { return true; }
    virtual bool EndCommandRecord() { return true; }

    // The calculation flag: set from just before the integration until it returns; every evaluation
    // of the model fails while it is clear. A calculation that begins drops a stop-all request no one took.
    virtual void SetCalculating(bool on)
    {
        if (on && !calculating_)
            stopAll_ = false;
        calculating_ = on;
    }
    virtual bool IsCalculating() const { return calculating_; }

    // Records one result frame at the current model time (the history's frame, the "state changed"
    // broadcast, the message flush); false ends the run.
    virtual bool RecordFrame() { return true; }
    // Keeps the animation time in step when no frame is recorded.
    virtual void SyncAnimationTime() {}
    virtual void UpdateRunStatus() {}
    // Lets the interface process its pending messages during a run.
    virtual void PumpMessages() {}
    // The frame's update section around the sensor updates of an output point.
    virtual void WaitUpdateSection() {}
    virtual void BeginUpdateSection() {}
    virtual void EndUpdateSection() {}
    // Whether the user asked the calculation to stop; clear resets the request as it is read. Without a frame
    // only a stop-all request (below) asks.
    virtual bool StopRequested(bool clear) { return TakeStopAll(clear); }
    // The model time at which the current run began (the frame records it when a run starts).
    virtual double RunStartTime() const { return runStartTime_; }
    virtual void SetRunStartTime(double t) { runStartTime_ = t; }

    // The single-step mode flag: set only around a one-step run of "comDynamics".
    bool singleStepMode = false;

    // Whether the user asked a series of runs (sequences, reforms, sweeps) to stop; clear resets the
    // request as it is read.
    virtual bool SeriesStopRequested(bool clear) { return TakeStopAll(clear); }
    // Ends the calculation and any series it belongs to, as the user's stop does: a coupled outside model
    // failed beyond what a retry could mend. Any thread.
    virtual void RequestStopAll() { stopAll_ = true; }
    // Before a command that deletes the recorded results: whether the user agrees (asked only when
    // results exist); without a frame there is nobody to ask and the command goes on.
    virtual bool ConfirmResultsLoss() { return true; }
    // Deletes the recorded results once their loss was agreed to: the next calculation records afresh.
    virtual void DiscardResults() {}
    // ---- command sequences, condition changes and position traces ----
    // Whether the project keeps a results history that commands record into.
    virtual bool HasResultsHistory() const { return false; }
    // Switches the history's recording on or off; left as it is while a background run is registered
    // with the history.
    virtual void SetRecordingEnabled(bool /*on*/) {}

protected:
    bool TakeStopAll(bool clear) { return clear ? stopAll_.exchange(false) : stopAll_.load(); }

private:
    std::atomic<bool> stopAll_{false};
    bool calculating_ = false;
    double runStartTime_ = 0;
};

// The services in force: the ones installed with SetRunServices, else a headless base.
RunServices& CurrentRunServices();
void SetRunServices(RunServices* services);
