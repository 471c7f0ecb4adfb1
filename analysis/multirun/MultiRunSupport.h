// Small steps shared by the commands that run a model many times: the model's change counter, the
// resolved items of a list parameter, scalar casts and the unit labels of result columns, and the
// dependency test of a scalar on another object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/commands/RunServices.h"

class dmsPassport;
class dmsScalar;
class dmsBaseVariable;

namespace multirun {

// The counter of all levels of the change counters: it advances with every change of the model (its fixing and
// releasing included), so results stamped with it are current only until the model next changes.
std::uint64_t ModelChangeCounter();
// The items of the list in the owner's slot, each resolved to its target; empty when the slot holds
// no list.
std::vector<dmsPassport*> ListOf(const dmsPassport* owner, int slot);
dmsScalar* AsScalar(dmsPassport* object);
// Positional parameter slot of the owner, resolved; null when absent.
dmsPassport* Positional(const dmsPassport& owner, int slot);
// The object given for a key of the owner's class, resolved; null when the key is not given.
dmsPassport* KeyParam(const dmsPassport& owner, int key);
// "[…]" from the first "[" of the entered text of the scalar's number; "[]" without one.
std::string EnteredUnitLabel(dmsScalar* scalar);
// The unit of an output variable in the current unit system; "[]" for none.
std::string OutputUnitLabel(dmsPassport* output);
// True when the scalar is the object itself or uses it, directly or through other users.
bool ReferencesScalar(const dmsPassport* object, const dmsPassport* scalar);
// A scalar defined by a number, or a number itself (its value depends on no other object).
bool Independent(const dmsPassport* object);
// The current value of a variable; false when it has none or it is not a finite number.
bool ValueOf(dmsPassport* object, double& out);
// False for an object without a name of the user's: unnamed, or named only by its place in a list ("[n]").
bool NamedByTheUser(const dmsPassport* object);
// The object as a message names it: its full dotted name, or for a number or an expression written in place
// (which has no name of the user's) its text as written.
std::string ShownName(const dmsPassport* object);
// The whole part of a non-negative count (its floor); the largest 64-bit count for a value beyond their range,
// every one of which is a whole number.
std::uint64_t WholePart(double value);
// Whether item i of the list stands earlier in it too (a scalar varied twice keeps only its last value).
inline bool ListedBefore(const std::vector<dmsPassport*>& list, std::size_t i)
{
    return std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i), list[i]) !=
           list.begin() + static_cast<std::ptrdiff_t>(i);
}

// The run services of a trial evaluation's study run, in force while the object lives: those of the program in
// every respect but the frames. A frame leaves the results history alone (thousands of trial runs nobody looks at
// again would fill the disk) and is taken in memory as the values of the given sensors, for a criterion that
// compares series.
class TrialRunServices final : public RunServices {
public:
    TrialRunServices(RunServices& outer, std::vector<dmsBaseVariable*> sensors = {});
    ~TrialRunServices() override;
    TrialRunServices(const TrialRunServices&) = delete;
    TrialRunServices& operator=(const TrialRunServices&) = delete;

    // The values of sensor i at every frame of the run; 0 where it had none (as the history answers).
    std::vector<double>& Series(std::size_t i) { return values_[i]; }

    bool ConfirmRunMethod(dmsCommand& command) override { return outer_.ConfirmRunMethod(command); }
    void PublishRunFields(double interval, std::int32_t outputStep, double minOutputInterval) override
    {
        outer_.PublishRunFields(interval, outputStep, minOutputInterval);
    }
    bool ReadRunFields(double& interval, std::int32_t& outputStep, double& minOutputInterval) override
    {
        return outer_.ReadRunFields(interval, outputStep, minOutputInterval);
    }
    void PublishInitialStep(double step) override { outer_.PublishInitialStep(step); }
    bool ReadInitialStep(double& step) override { return outer_.ReadInitialStep(step); }
    bool BeginCommandRecord(dmsCommand* /*command*/) override { return true; }
    bool EndCommandRecord() override { return true; }
    void SetCalculating(bool on) override { outer_.SetCalculating(on); }
    bool IsCalculating() const override { return outer_.IsCalculating(); }
    bool RecordFrame() override;
    void SyncAnimationTime() override { outer_.SyncAnimationTime(); }
    void UpdateRunStatus() override { outer_.UpdateRunStatus(); }
    void PumpMessages() override { outer_.PumpMessages(); }
    void WaitUpdateSection() override { outer_.WaitUpdateSection(); }
    void BeginUpdateSection() override { outer_.BeginUpdateSection(); }
    void EndUpdateSection() override { outer_.EndUpdateSection(); }
    bool StopRequested(bool clear) override { return outer_.StopRequested(clear); }
    double RunStartTime() const override { return outer_.RunStartTime(); }
    void SetRunStartTime(double t) override { outer_.SetRunStartTime(t); }
    bool SeriesStopRequested(bool clear) override { return outer_.SeriesStopRequested(clear); }
    void RequestStopAll() override { outer_.RequestStopAll(); }
    // A trial's frames never reach the results history, so a trial's starting line loses nothing of it: nobody is
    // asked, and nothing is dropped.
    bool ConfirmResultsLoss() override { return true; }
    void DiscardResults() override {}
    bool HasResultsHistory() const override { return outer_.HasResultsHistory(); }
    void SetRecordingEnabled(bool on) override { outer_.SetRecordingEnabled(on); }

private:
    RunServices& outer_;
    std::vector<dmsBaseVariable*> sensors_;
    std::vector<std::vector<double>> values_;
};

}  // namespace multirun
