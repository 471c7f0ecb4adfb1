// The command sequence.
#include "analysis/commands/dmsComList.h"

#include "base/MessageLog.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsCodes.h"

dmsComList::dmsComList() : dmsCommand(dmsMethod::LIST_COMMAND, kKindCode) {}

bool dmsComList::Verify()
{
    listParameter = SlotCount() > 0 ? GetParam(0) : nullptr;
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 0, elements);
    if (elements.empty()) {
        logErrorArg(37, 2, FullDottedName(this));
        return false;
    }
    // Cleared only once the list is known to have elements, so an empty list keeps the earlier
    // members. A refused element keeps those accepted before it: if the third is refused, two
    // remain.
    members.clear();
    for (dmsPassport* element : elements) {
        auto* command = element ? dynamic_cast<dmsCommand*>(element->GetResolvedTarget()) : nullptr;
        if (!command || !command->CanBeNested()) {
            logErrorArg(37, 69, FullDottedName(element ? element->GetResolvedTarget() : nullptr));
            return false;
        }
        members.push_back(command);
    }
    return true;
}

bool dmsComList::Execute()
{
    if (members.empty())
        return false;
    RunServices& services = CurrentRunServices();
    for (dmsCommand* member : members) {
        // An inner sequence that was stopped returns true and passes this test; the outer one ends
        // through the stop query below.
        if (!member->Execute()) {
            logError(2, 114);
            return false;
        }
        // Only the command the user started takes the request away; an inner sequence leaves it for it.
        if (services.SeriesStopRequested(RunningCommand() == this)) {
            logError(2, 114);
            return true;
        }
    }
    return true;
}

// Recurses through inner sequences. With no members the answer is true, so it reflects the list
// only after Verify has filled it.
bool dmsComList::CanBeNested() const
{
    for (const dmsCommand* member : members)
        if (!member->CanBeNested())
            return false;
    return true;
}
