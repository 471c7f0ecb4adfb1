#include "analysis/commands/dmsComStatics.h"

#include <chrono>

#include "base/MessageLog.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/core/RunDriver.h"

namespace {

// Broadcasts of the frame: a short calculation ended; the calculation mode ended and began.
constexpr int kCalculationDone = 6035;
constexpr int kCalculationModeEnded = 6029;
constexpr int kCalculationModeBegan = 6028;

RunDriver* CurrentRunDriver()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? store->runDriver.get() : nullptr;
}

}  // namespace

int EquilibriumProgress(double initial, double current)
{
    double p = 0;
    if (initial < -1e-8 || initial > 1e-8)
        p = (1 - current / initial) * 100;
    if (p < -1e-8)
        p = 100;
    return static_cast<int>(static_cast<unsigned>(p));
}

// ---- forces and accelerations ----

dmsComForceAndAcc::dmsComForceAndAcc() : dmsCommand(methodcode::FORCE_AND_ACCELERATION_SYSTEM, kKindCode) {}

bool dmsComForceAndAcc::Execute()
{
    RunDriver* driver = CurrentRunDriver();
    // Without a fixed model there is nothing to solve.
    if (!driver) {
        logError(2, 97);
        return false;
    }
    const bool result = driver->RunForceAndAcceleration();
    Frame().Broadcast(kCalculationDone, 0, nullptr);
    return result;
}

// ---- static equilibrium ----

dmsComEquilibrium::dmsComEquilibrium() : dmsCommand(methodcode::EQUILIBRIUM_SYSTEM, kKindCode) {}

bool dmsComEquilibrium::Execute()
{
    RunDriver* driver = CurrentRunDriver();
    if (!driver) {
        logError(2, 97);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    bool result = driver->SolveEquilibrium();
    if (result) {
        // The equilibrium's frame is its result: an entry the history refuses to open (a refusal that has told
        // the user why) or a frame it could not write fails the command, as it fails a dynamic run.
        RunServices& services = CurrentRunServices();
        if (!services.BeginCommandRecord(this))
            result = false;
        else {
            const bool framed = services.RecordFrame();
            result = services.EndCommandRecord() && framed;
        }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    logErrorWithValue(2, 93, static_cast<double>(elapsed.count()) / 1e9);
    Frame().Broadcast(kCalculationDone, 0, nullptr);
    return result;
}

int dmsComEquilibrium::Progress() const
{
    const RunDriver* driver = CurrentRunDriver();
    if (!driver || !driver->equilibriumSolver)
        return 0;
    return EquilibriumProgress(driver->equilibriumSolver->initialForce, driver->equilibriumSolver->largestForce);
}

// ---- starting line ----

dmsComStartingLine::dmsComStartingLine() : dmsCommand(methodcode::STARTING_LINE_SYSTEM, kKindCode) {}

bool dmsComStartingLine::Execute()
{
    if (!CurrentRunServices().ConfirmResultsLoss())
        return false;
    CurrentRunServices().DiscardResults();
    logErrorArg(3, 68, FullDottedName(this));
    logError(2, 103);
    ModelManager fallback;
    ModelManager& manager = CurrentManager() ? *CurrentManager() : fallback;
    manager.EndCalculation();
    // The calculation starts again from the model's current state at time 0: the initial conditions are solved
    // there, and the next run goes on from there.
    currentModelTime = 0;
    Frame().Broadcast(kCalculationModeEnded, 1, nullptr);
    const bool prepared = manager.PrepareCalculation();
    Frame().Broadcast(kCalculationModeBegan, 0, nullptr);
    // A model that can no longer be fixed has no starting state: that is reported, not hidden.
    return prepared;
}
