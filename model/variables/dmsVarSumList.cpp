/*
 * Adds up a run of list elements that is fixed at verification. Verify calls Bind, which checks
 * the list and the two indices and fills the binding only when everything has passed; Sum then
 * walks the bound elements. The sensor form sums again in each Compute, while the scalar form
 * keeps one sum in value_. The index variables are read in Bind alone, so a later change to them
 * takes effect at the next successful Verify.
 */
#include "model/variables/dmsVarSumList.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsDictionary.h"

using namespace functionsupport;

namespace {

// A list element fits the sensor form when it is a sensor; the scalar form takes values that do not
// depend on the state of the mechanism (scalars and numbers), so that its sum stays constant in a run.
bool Fits(dmsPassport* element, int elementType)
{
    dmsPassport* target = element ? element->GetTarget() : nullptr;
    if (!target)
        return false;
    if (elementType == typecode::SENSOR)
        return target->TypeCode() == typecode::SENSOR;
    // A sensor is refused for the scalar form even at update level 0.
    if (target->TypeCode() == typecode::SENSOR || target->UpdateLevel() != 0)
        return false;
    return target->TypeCode() == typecode::SCALAR || target->TypeCode() == typecode::VALUE;
}

}  // namespace

bool SumListBinding::Bind(dmsPassport* owner, int elementType)
{
    *this = SumListBinding{};
    std::vector<dmsPassport*> items;
    if (!SlotListElements(owner, 0, items))
        return false;
    for (dmsPassport* item : items) {
        if (!Fits(item, elementType)) {
            logError(16, 13);
            addMessageArg(FullDottedName(owner));
            dmsDictionary* dictionary = dmsDictionary::Instance();
            addMessageArg(dictionary ? dictionary->GetTypeKeyword(elementType) : std::string());
            return false;
        }
    }
    dmsBaseVariable* firstIndex = SlotVariable(owner, 1);
    dmsBaseVariable* lastIndex = SlotVariable(owner, 2);
    if (!firstIndex || !lastIndex || !firstIndex->HasDimension(Unit{}) || !lastIndex->HasDimension(Unit{})) {
        ReportNamed(26, 87, owner);
        return false;
    }
    double f = 0.0;
    double l = 0.0;
    const bool read = firstIndex->CurrentValue(f) && lastIndex->CurrentValue(l);
    const double n = static_cast<double>(items.size());
    // The tolerance admits an index just above the list size: with 3 elements, 3.000000005 passes
    // and floors to 3. Just below 1 it does not help, as 0.999999999 floors to 0 and is refused.
    // An empty list fails too, since no index can be both above the tolerance and within it.
    constexpr double kTolerance = 1e-8;
    // Written so that NaN fails every comparison.
    const bool inRange = read && f - kTolerance > 0 && l - kTolerance > 0 && f - kTolerance <= n &&
                         l - kTolerance <= n && f - kTolerance <= l && std::floor(f) >= 1;
    if (!inRange) {
        ReportNamed(26, 89, owner);
        return false;
    }
    std::vector<dmsBaseVariable*> variables;
    for (dmsPassport* item : items) {
        dmsBaseVariable* variable = AsVariable(item);
        if (!variable) {
            logError(16, 9);
            return false;
        }
        variables.push_back(variable);
    }
    // Neighbours are compared over the whole list, so an element of another dimension fails the
    // binding even outside the run.
    for (std::size_t i = 0; i + 1 < variables.size(); ++i) {
        if (!variables[i]->HasDimension(variables[i + 1]->VariableUnit())) {
            logError(26, 86);
            addMessageArg(FullDottedName(owner));
            return false;
        }
    }
    elements = std::move(variables);
    // Fractions are dropped: 1.5 and 3.7 in a list of four select elements 1 to 3.
    first = static_cast<std::uint64_t>(std::floor(f));
    last = static_cast<std::uint64_t>(std::floor(l));
    unit = elements.empty() ? Unit{} : elements.front()->VariableUnit();
    return true;
}

bool SumListBinding::Sum(double& out) const
{
    out = 0.0;
    // An unbound run has first 0, which must be tested before first - 1 can wrap. The second test
    // catches indices such as 3 and 2.999999999, which pass Bind's tolerance but floor to 3 and 2.
    if (first == 0 || first - 1 >= last || last > elements.size())
        return false;
    for (std::uint64_t i = first - 1; i < last; ++i) {
        double x = 0.0;
        if (!elements[i]->CurrentValue(x))
            return false;
        out += x;
    }
    return true;
}

bool dmsVarSumList<typecode::SENSOR>::Verify()
{
    if (!binding_.Bind(this, typecode::SENSOR))
        return false;
    unit_ = binding_.unit;
    Compute();
    // Elements outside the run are left out, as they cannot change the sum.
    std::uint64_t level = 0;
    for (std::uint64_t i = binding_.first - 1; i < binding_.last; ++i)
        level = std::max<std::uint64_t>(level,
                                        static_cast<std::uint64_t>(std::max(0, binding_.elements[i]->UpdateLevel())));
    SetChannel(level);
    return true;
}

void dmsVarSumList<typecode::SENSOR>::Compute()
{
    double sum = 0.0;
    const bool valid = binding_.Sum(sum);
    SetComputed(sum, valid);
}

bool dmsVarSumList<typecode::SCALAR>::Verify()
{
    if (!binding_.Bind(this, typecode::SCALAR))
        return false;
    unit_ = binding_.unit;
    double sum = 0.0;
    binding_.Sum(sum);
    value_ = sum;
    return true;
}
