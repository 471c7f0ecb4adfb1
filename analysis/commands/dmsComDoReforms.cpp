/*
 * Turns the parameter list into reform pointers at verification and performs them in order at
 * execution, so a run uses whatever the last Verify stored.
 */
#include "analysis/commands/dmsComDoReforms.h"

#include "base/MessageLog.h"
#include "mechanics/reforms/dmsReform.h"
#include "model/commands/RunServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"

dmsComDoReforms::dmsComDoReforms() : dmsCommand(methodcode::DO_REFORMS, kKindCode) { GrowParameters(1 - SlotCount()); }

bool dmsComDoReforms::Verify()
{
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 0, elements);
    std::vector<dmsReform*> reforms;
    // Entries that are null or not reforms are dropped without a message; if none remain, Verify
    // still succeeds and Execute is what fails.
    for (dmsPassport* element : elements)
        if (auto* reform = element ? dynamic_cast<dmsReform*>(element->GetTarget()) : nullptr)
            reforms.push_back(reform);
    reforms_ = std::move(reforms);
    return true;
}

bool dmsComDoReforms::Execute()
{
    logError(2, 109);
    if (reforms_.empty())
        return false;
    for (dmsReform* reform : reforms_) {
        if (!reform->Perform()) {
            logError(2, 114);
            return false;
        }
        // Asked only after a reform has finished, so a stop never interrupts one midway.
        if (CurrentRunServices().SeriesStopRequested(RunningCommand() == this)) {
            logError(2, 114);
            return true;
        }
    }
    return true;
}
