#include "analysis/multirun/MultiRunSupport.h"

#include <cmath>
#include <unordered_set>

#include "base/MessageLog.h"
#include "base/WholeCount.h"
#include "base/Unit.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "model/functions/FunctionSupport.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

namespace multirun {

std::uint64_t ModelChangeCounter()
{
    const CalcStamps* stamps = CurrentCalcStamps();
    // Counter 6 advances with every change of any level: fixing or releasing the model, a new state of a run.
    // Level 0 is never advanced on its own, so its counter could not tell results from stale ones.
    return stamps ? stamps->counters[6] : 0;
}

std::vector<dmsPassport*> ListOf(const dmsPassport* owner, int slot)
{
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(owner, slot, elements);
    for (auto*& e : elements)
        e = e ? e->GetResolvedTarget() : nullptr;
    return elements;
}

dmsScalar* AsScalar(dmsPassport* object) { return object ? dynamic_cast<dmsScalar*>(object) : nullptr; }

bool Independent(const dmsPassport* object)
{
    // A number written in place (typed into a cell or a field, or standing in a parameter list of the model
    // text) is a value object: it depends on nothing.
    if (object && dynamic_cast<const dmsValue*>(object))
        return true;
    const auto* scalar = object ? dynamic_cast<const dmsScalar*>(object) : nullptr;
    return scalar && scalar->CanBeVaried();
}

bool ValueOf(dmsPassport* object, double& out)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->CurrentValue(out) && std::isfinite(out);
}

bool NamedByTheUser(const dmsPassport* object)
{
    if (!object || object->IsUnnamed())
        return false;
    const std::string name = object->GetName();
    return !name.empty() && name.front() != '[';
}

std::string ShownName(const dmsPassport* object)
{
    // A number or an expression typed into a cell has no name: the list a dialog builds names it by its place
    // only ("[1]"), any other owner not at all ("[*]"), and neither tells the user which cell was refused. It is
    // shown as it is written in the model text instead ("2 [kg]", "mass * 3").
    if (object && !NamedByTheUser(object)) {
        const auto* number = dynamic_cast<const dmsValue*>(object);
        if (number && !number->Text().empty())
            return number->Text();
        if (std::string written = object->GetRefText(); !written.empty())
            return written;
    }
    return FullDottedName(object);
}

std::uint64_t WholePart(double value) { return Mekvora::WholeCount<std::uint64_t>(value); }

dmsPassport* Positional(const dmsPassport& owner, int slot)
{
    dmsPassport* p = slot >= 0 && slot < owner.SlotCount() ? owner.GetParam(slot) : nullptr;
    return p ? p->GetResolvedTarget() : nullptr;
}

dmsPassport* KeyParam(const dmsPassport& owner, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int slot = dictionary ? dictionary->FindParamByKey(owner.TypeCode(), owner.MethodCode(), key) : -1;
    return Positional(owner, slot);
}

std::string EnteredUnitLabel(dmsScalar* scalar)
{
    const auto* number = scalar ? dynamic_cast<const dmsValue*>(scalar->GetParam(0)) : nullptr;
    const std::string text = number ? number->Text() : std::string();
    const auto open = text.find('[');
    return open == std::string::npos ? std::string("[]") : text.substr(open);
}

std::string OutputUnitLabel(dmsPassport* output)
{
    auto* variable = output ? dynamic_cast<dmsBaseVariable*>(output) : nullptr;
    std::string text;
    if (variable)
        formatUnit(variable->VariableUnit(), text);
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    return text.empty() ? std::string("[]") : text;
}

bool ReferencesScalar(const dmsPassport* object, const dmsPassport* scalar)
{
    if (!object || !scalar)
        return false;
    if (object == scalar)
        return true;
    // Breadth first over the users; the visited set ends cycles of mutual use.
    std::unordered_set<const dmsPassport*> seen{object};
    std::vector<const dmsPassport*> pending{object};
    while (!pending.empty()) {
        const dmsPassport* current = pending.back();
        pending.pop_back();
        for (const dmsPassport* user : current->Users()) {
            if (!user || !seen.insert(user).second)
                continue;
            if (user == scalar)
                return true;
            pending.push_back(user);
        }
    }
    return false;
}

TrialRunServices::TrialRunServices(RunServices& outer, std::vector<dmsBaseVariable*> sensors)
    : RunServices(outer), outer_(outer), sensors_(std::move(sensors)), values_(sensors_.size())
{
    takeRunFields = outer.takeRunFields;
    continuationRun = outer.continuationRun;
    singleStepMode = outer.singleStepMode;
    SetRunServices(this);
}

TrialRunServices::~TrialRunServices()
{
    outer_.takeRunFields = takeRunFields;
    outer_.continuationRun = continuationRun;
    outer_.singleStepMode = singleStepMode;
    SetRunServices(&outer_);
}

bool TrialRunServices::RecordFrame()
{
    for (std::size_t i = 0; i < sensors_.size(); ++i) {
        double value = 0;
        if (!sensors_[i] || !sensors_[i]->Value(value))
            value = 0;
        values_[i].push_back(value);
    }
    flushMessages();
    outer_.SyncAnimationTime();
    return true;
}

}  // namespace multirun
