#include "model/core/ParameterVariation.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace {
const std::vector<int> kDependentTypes = {typecode::COMMAND,
                                          typecode::DESIGN_VARIABLE,
                                          typecode::IDENTIFICATION_VARIABLE,
                                          typecode::IDENTIFICATION_FUNCTION,
                                          typecode::IDENTIFICATION_VALUE,
                                          typecode::RESTRICTION};

VariedScalar* AsVaried(dmsPassport* object) { return object ? dynamic_cast<VariedScalar*>(object) : nullptr; }

// Steps 1 to 6; false when the values were refused or the model could not be prepared.
bool SetAndPrepare(const std::vector<dmsPassport*>& varied, const std::vector<double>& values)
{
    logError(2, 103);
    // One value per varied parameter: anything else would leave parameters silently unchanged.
    if (varied.size() != values.size())
        return false;
    for (auto* p : varied) {
        auto* scalar = AsVaried(p);
        if (!scalar || !scalar->CanBeVaried())
            return false;
    }
    auto* store = dmsObjectStore::Current();
    auto* manager = CurrentManager();
    if (store && store->IsFixed()) {
        if (manager)
            manager->EndCalculation();
        else
            store->ReleaseModel();
    }
    // The model prepared for the point starts afresh, as the run on it does: its initial conditions are solved at
    // time zero, not where the last run ended (a motion or a condition that follows the time would otherwise give
    // the points another start than their runs).
    currentModelTime = 0.0;
    std::vector<double> previous;
    for (std::size_t i = 0; i < varied.size(); ++i) {
        auto* scalar = AsVaried(varied[i]);
        previous.push_back(scalar->CurrentScalarValue());
        scalar->SetValue(values[i]);
        // Every user of the scalar checks itself again, so that the elements of the model (springs,
        // masses, ...) take the new value into the calculation being prepared.
        if (!dmsPassport::VerifyDependentsOfTypes(varied[i], kDependentTypes) ||
            !dmsPassport::VerifyDependents(varied[i])) {
            // A refused point leaves the model as it was before the step.
            for (std::size_t k = previous.size(); k-- > 0;) {
                AsVaried(varied[k])->SetValue(previous[k]);
                dmsPassport::VerifyDependentsOfTypes(varied[k], kDependentTypes);
                dmsPassport::VerifyDependents(varied[k]);
            }
            return false;
        }
    }
    const bool prepared = manager ? manager->PrepareCalculation() : (store && store->FixModel());
    Frame().NotifyModelPrepared();
    return prepared;
}
}  // namespace

bool ApplyVariedValues(const std::vector<dmsPassport*>& varied, const std::vector<double>& values, bool refreshFrame)
{
    const bool result = SetAndPrepare(varied, values);
    if (refreshFrame) {
        Frame().RefreshProjectDisplay();
        if (auto* manager = CurrentManager())
            manager->SetModified(true);
    }
    return result;
}

bool EvaluateVariedPoint(const std::vector<dmsPassport*>& varied, const std::vector<double>& values,
                         const std::vector<dmsPassport*>& outputs, dmsPassport* command, std::vector<double>& results)
{
    flushMessages();
    if (!SetAndPrepare(varied, values))
        return false;
    auto* runnable = command ? dynamic_cast<ExecutableCommand*>(command) : nullptr;
    if (!runnable || !runnable->Execute())
        return false;
    return ReadOutputs(outputs, results);
}

bool ReadOutputs(const std::vector<dmsPassport*>& outputs, std::vector<double>& results)
{
    results.clear();
    for (auto* o : outputs) {
        auto* variable = o ? dynamic_cast<VariableValue*>(o) : nullptr;
        double value = 0.0;
        if (!variable || !variable->CurrentValue(value))
            return false;
        results.push_back(value);
    }
    return true;
}
