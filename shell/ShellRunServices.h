// ShellRunServices: the run services of the program. A calculation reaches the current project
// manager through them: the question about kinematic links, the results-history entry of the running
// command and its frames, and the frame's stop request.
#pragma once

#include <cstdint>
#include <functional>

#include "model/commands/RunServices.h"

class ShellRunServices : public RunServices {
public:
    // The integration method index of a dynamics command (0-6), negative for any other command. The
    // dynamics command classes sit above the shell, so the program installs this.
    using MethodIndexOf = std::function<int(const dmsCommand& command)>;
    // Installs the pump of the computation's points (ComputationPump): a run on the frame's thread lets the
    // interface handle its timers and paints once 20 ms have passed, between output steps too.
    explicit ShellRunServices(MethodIndexOf methodIndexOf = {});

    bool ConfirmRunMethod(dmsCommand& command) override;
    // The run fields of the current project (vdManager_5s::RunFields): a dynamics run publishes its length,
    // output step and initial step there, and reads them back when the frame asks it to. The bar has no field
    // for the minimal output interval: it is neither kept nor read.
    void PublishRunFields(double interval, std::int32_t outputStep, double minOutputInterval) override;
    bool ReadRunFields(double& interval, std::int32_t& outputStep, double& minOutputInterval) override;
    void PublishInitialStep(double step) override;
    bool ReadInitialStep(double& step) override;
    bool BeginCommandRecord(dmsCommand* command) override;
    bool EndCommandRecord() override;
    // The history's frame and the message flush; false (which ends the run) when the frame could not
    // be written.
    bool RecordFrame() override;
    // The time machine's pacing of an output step that records no frame (SyncAnimationTime).
    void SyncAnimationTime() override;
    bool StopRequested(bool clear) override;
    // Between the steps of a run: on the frame's thread the interface handles its events once 20 ms have
    // passed since the last time; on a worker the run waits here while its task is paused.
    void PumpMessages() override;
    void UpdateRunStatus() override;
    // Asks (4,98) when the project holds recorded frames; the batch form is never asked and goes on.
    bool ConfirmResultsLoss() override;
    // Closes the project's results (CloseResults): an unsaved cache is deleted, the next calculation that is
    // prepared starts a recording of its own.
    void DiscardResults() override;
    // The current project manager's results history: whether there is one, and its recording switch
    // (left alone while a background run is registered with it).
    bool HasResultsHistory() const override;
    void SetRecordingEnabled(bool on) override;
    // The frame's stop request.
    bool SeriesStopRequested(bool clear) override;
    // Raises the frame's stop request, as the user's stop does.
    void RequestStopAll() override;
    // The frame's update section (UpdateSection).
    void WaitUpdateSection() override;
    void BeginUpdateSection() override;
    void EndUpdateSection() override;

private:
    MethodIndexOf methodIndexOf_;
};

// Windows that follow a run point by point (result monitors) count themselves here while they live: only then
// is each recorded frame broadcast (6034), since a broadcast from a worker thread waits for the frame's thread.
void AddRunFollower();
void RemoveRunFollower();
int RunFollowerCount();

// wParam of the 6034 that announces a frame recorded in the results history; the other 6034 (a model state
// shown without a recorded frame) carry 0. Monitors add a point only for the former.
inline constexpr std::intptr_t kRecordedFrame = 1;
