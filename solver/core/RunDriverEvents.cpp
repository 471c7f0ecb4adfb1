// The integrator's switch callbacks: targets and values of the model's watched objects, and the event
// handling that fires them before the run driver's own handling (rebuild, user stop).
#include "base/DoubleArray.h"
#include "base/MessageLog.h"
#include "solver/core/Integrator.h"
#include "solver/core/RunDriver.h"

void RunDriver::InstallSwitchCallbacks()
{
    IntegratorCallbacks& c = integrator_->callbacks;
    c.querySwitchTargets = [this](std::vector<std::uint8_t>& enabled, DoubleArray& targets) {
        return model->SwitchTargets(enabled, targets);
    };
    c.evaluateSwitches = [this](std::vector<std::uint8_t>& valid, DoubleArray& values) {
        return model->SwitchValues(valid, values);
    };
    auto handle = std::move(c.handleEvents);
    c.handleEvents = [this, handle](const std::vector<std::uint8_t>& fired, bool& modelKept, bool& stop) {
        modelKept = true;
        stop = false;
        eventsHandledSinceOutput_ = true;
        afterEventFrameStands_ = false;
        const bool performed = model->FireSwitches(fired);
        // A stop asked for by a reform of a failing event goes with the failure.
        const bool reformStop = model->TakeReformStop();
        // What the events reported belongs to the accepted state: the trial states of the next step
        // must not take it back.
        messageMark_ = messageMark();
        if (!performed)
            return false;
        if (handle && !handle(fired, modelKept, stop))
            return false;
        if (!modelKept)
            model->RebuildServed();
        // A reform that moved the model time on: the integration goes on from the new time, and the
        // past points of a multistep method, taken at the old times, are dropped as after a rebuild.
        if (const double moved = model->TimeAfterEvents(integrator_->t); moved != integrator_->t) {
            integrator_->t = moved;
            modelKept = false;
        }
        // A reform changed the model the past points were taken on (a force switched on or off, a mass or a
        // value set): a multistep method that went on from them would carry the old model's motion across the
        // event. It starts afresh from the event, as after a rebuild.
        if (model->EventsPerformedReforms())
            modelKept = false;
        if (reformStop && !stop) {
            logError(2, 34);
            stop = true;
        }
        return true;
    };
}
