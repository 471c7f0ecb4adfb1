// The position trace.
#include "analysis/commands/dmsComPosTrace.h"

#include <cmath>
#include <string>

#include "analysis/multirun/MultiRunSupport.h"
#include "base/MessageLog.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/ConditionElements.h"
#include "mechanics/conditions/dmsCondition.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/OwnedParts.h"
#include "model/functions/FunctionSupport.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The object in the slot of a key of the command; null when the class has no such key or it is empty.
dmsPassport* KeyObject(const dmsPassport& command, int key)
{
    // Without a dictionary the index is -1, and an index beyond the object's slots is refused as
    // well, so GetParam is not called with either.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int index = dictionary ? dictionary->FindParamByKey(command.TypeCode(), command.MethodCode(), key) : -1;
    return index >= 0 && index < command.SlotCount() ? command.GetParam(index) : nullptr;
}

bool NumberOf(dmsPassport* object, double& out)
{
    if (dmsBaseVariable* variable = AsVariable(object))
        return variable->CurrentValue(out);
    // An object that is no variable is followed to its resolved target; a null object, another
    // kind of object or a value that is not finite gives false.
    if (auto* value = object ? dynamic_cast<dmsValue*>(object->GetResolvedTarget()) : nullptr) {
        out = value->Value();
        return std::isfinite(out);
    }
    return false;
}

bool Dimensionless(dmsPassport* object)
{
    if (dmsBaseVariable* variable = AsVariable(object))
        return variable->VariableUnit().isDimensionless();
    ModelUnit unit;
    // An absent object or one that reports no unit passes as dimensionless. A missing count is
    // therefore turned down later, by NumberOf in Verify, and not with the unit message.
    return !object || !object->GetUnit(unit) || unit.isDimensionless();
}

}  // namespace

// ---- the run ----

dmsComPosTrace::dmsComPosTrace(int methodCode) : dmsCommand(methodCode, kKindCode) {}

dmsComPosTrace::~dmsComPosTrace() = default;

// Called once before the first point, while the conditions still have their start values, so each
// constraint gets equal steps over the whole trace. Relies on Verify for the internal command and
// for a point count above zero, by which the distance is divided.
bool dmsComPosTrace::ComputeSteps()
{
    steps.clear();
    if (!internalCommand || pointCount == 0)
        return false;
    for (dmsCondition* condition : internalCommand->conditions) {
        auto found = internalCommand->elementOf.find(condition);
        auto* item = found != internalCommand->elementOf.end() ? dynamic_cast<dmsCE_ConditionConstraint*>(found->second)
                                                               : nullptr;
        auto* constraint = dynamic_cast<dmsConditionConstraint*>(condition);
        // Conditions that are not constraints get no entry in steps; AdvanceTargets still
        // activates them but sets no target.
        if (!item || !constraint)
            continue;
        double value = 0, current = 0;
        if (!item->ValueOf(value) || !constraint->CurrentConditionValue(current)) {
            logErrorArgs2(37, 85, FullDottedName(this), FullDottedName(condition));
            return false;
        }
        // A final value is turned into a distance, any other value already is one. With 3 points
        // and a current value of 4, a final value of 10 gives 10 - 4 = 6 and a step of 2; a plain
        // value of 6 gives the same step.
        const double total = item->IsFinalValue() ? value - current : value;
        steps[condition] = total / static_cast<double>(pointCount);
    }
    return true;
}

void dmsComPosTrace::AdvanceTargets()
{
    for (dmsCondition* condition : internalCommand->conditions) {
        condition->SetActive(true);
        auto step = steps.find(condition);
        auto* constraint = dynamic_cast<dmsConditionConstraint*>(condition);
        if (step == steps.end() || !constraint)
            continue;
        double current = 0;
        if (!constraint->CurrentConditionValue(current))
            continue;
        constraint->SetStartValue(current);
        constraint->SetTargetValue(current + step->second);
    }
}

bool dmsComPosTrace::Execute()
{
    // The internal command is made in Verify, so a trace that was not verified ends here.
    if (!internalCommand)
        return false;
    RunServices& services = CurrentRunServices();
    const bool history = services.HasResultsHistory();
    // A trace that stops before its last point must not leave the history unrecorded for later runs.
    bool recordingOff = false;
    // Every return after recording is switched off has to go through here; the result is passed on
    // unchanged.
    auto endTrace = [&](bool result) {
        if (recordingOff)
            services.SetRecordingEnabled(true);
        return result;
    };
    if (lastPointOnly && history) {
        services.SetRecordingEnabled(false);
        recordingOff = true;
    }
    // The start frame is the trace's first point: an entry the history refuses (having told the user why) or
    // a frame it could not write ends the trace failed.
    if (history) {
        if (!services.BeginCommandRecord(this))
            return endTrace(false);
        // The outcome is kept rather than returned at once, so that the record opened above is
        // closed even when the frame failed.
        const bool framed = services.RecordFrame();
        if (!services.EndCommandRecord() || !framed)
            return endTrace(false);
    }
    // Verify makes the internal command with both switches on; the trace drops the one before, as
    // its start frame has been dealt with above.
    internalCommand->outputAfter = true;
    internalCommand->outputBefore = false;
    if (!ComputeSteps())
        return endTrace(false);
    for (std::uint64_t i = 1; i <= pointCount; ++i) {
        // Recording comes back before the last point is computed, so that this point is recorded:
        // with 5 points, 1 to 4 run with it off and 5 with it on. Clearing the flag keeps endTrace
        // from switching it on again.
        if (recordingOff && i == pointCount) {
            services.SetRecordingEnabled(true);
            recordingOff = false;
        }
        AdvanceTargets();
        logErrorArgs2(2, 139, std::to_string(i), std::to_string(pointCount));
        // Flushed before the point is computed, so the progress message is not held back until a
        // long calculation ends.
        flushMessages();
        if (!internalCommand->Execute())
            return endTrace(false);
        // Runs after the internal command, so it works on the position just reached; its failure
        // ends the trace as well.
        if (pointCommand && !pointCommand->Execute())
            return endTrace(false);
    }
    return endTrace(true);
}

// ---- "posTrace" ----

dmsComPosTraceUser::dmsComPosTraceUser() : dmsComPosTrace(dmsMethod::TRACE_POS) {}

// Turns the parameters into the state Execute works on: point count, conditions with their
// elements, the optional command per point and the recording choice. It may be called repeatedly,
// so the lists are rebuilt each time while the internal command is kept.
bool dmsComPosTraceUser::Verify()
{
    dmsPassport* points = SlotCount() > 0 ? GetParam(0) : nullptr;
    if (!Dimensionless(points)) {
        logErrorArgs4(5, 103, multirun::ShownName(points), FullDottedName(this), "", "");
        return false;
    }
    dmsPassport* command = KeyObject(*this, dmsKey::keyCommand);
    dmsPassport* traceResult = KeyObject(*this, dmsKey::keyTraceResult);
    double count = 0;
    if (!NumberOf(points, count))
        return false;
    // The margin lets a computed 2 that came out as 1.999999995 pass, while 1.5 is refused.
    if (count < 1.99999999) {
        logErrorArg(37, 32, FullDottedName(this));
        return false;
    }
    // A count beyond any count stands for the largest, not for one wrapped round to no point at all.
    pointCount = multirun::WholePart(count);
    std::vector<dmsPassport*> items;
    functionsupport::SlotListElements(this, 1, items);
    if (items.empty()) {
        logErrorArg(37, 154, FullDottedName(this));
        return false;
    }
    itemOf.clear();
    conditions.clear();
    for (dmsPassport* object : items) {
        auto* item = object ? dynamic_cast<dmsCE_Condition*>(object->GetResolvedTarget()) : nullptr;
        dmsCondition* condition = item ? item->Condition() : nullptr;
        // List entries that do not lead to a condition are passed over without a message.
        if (!condition)
            continue;
        conditions.push_back(condition);
        // For a condition listed twice, emplace keeps the first element, and that one gives the
        // value for its step.
        itemOf.emplace(condition, item);
    }
    pointCommand = command ? dynamic_cast<dmsCommand*>(command->GetResolvedTarget()) : nullptr;
    // The command is run from inside Execute, so one that cannot be nested, such as the modal
    // analysis, is refused here.
    if (pointCommand && !pointCommand->CanBeNested()) {
        logErrorArgs2(37, 21, FullDottedName(this), FullDottedName(pointCommand));
        return false;
    }
    auto* flag = traceResult ? dynamic_cast<dmsFlagHolder*>(traceResult) : nullptr;
    // Without this flag the trace leaves recording on for all its points.
    lastPointOnly = flag && flag->FlagValue() == dmsFlag::flagLastPoint;
    if (!internalCommand) {
        internalCommand = MakeOwnedPart<dmsComCondChangeProgramm>();
        internalCommand->outputBefore = true;
        internalCommand->outputAfter = true;
    }
    // Execute and its helpers read the internal command's copies, so both lists have to be handed
    // over together at each Verify.
    internalCommand->conditions = conditions;
    internalCommand->elementOf = itemOf;
    return true;
}
