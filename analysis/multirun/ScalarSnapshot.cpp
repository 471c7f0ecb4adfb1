/*
 * Saves the values and entered texts of varied scalars, puts them back, and applies new values
 * while keeping the unit the user typed. Values pass through ApplyVariedValues, texts through the
 * dmsValue held in a scalar's first parameter, and both are matched to the scalars by position.
 * Both writing functions set the values first and the texts last, since a trial value empties the
 * text.
 */
#include "analysis/multirun/ScalarSnapshot.h"

#include <cmath>

#include "base/Unit.h"
#include "model/core/ParameterVariation.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"

namespace {

// Null when the object is null, is no dmsScalar, or its first parameter is not a plain number;
// callers then skip the text.
dmsValue* NumberOf(dmsPassport* object)
{
    auto* scalar = object ? dynamic_cast<dmsScalar*>(object) : nullptr;
    return scalar ? dynamic_cast<dmsValue*>(scalar->GetParam(0)) : nullptr;
}

}  // namespace

ScalarSnapshot SaveScalarValues(const std::vector<dmsPassport*>& scalars)
{
    ScalarSnapshot snapshot;
    for (dmsPassport* p : scalars) {
        auto* varied = p ? dynamic_cast<VariedScalar*>(p) : nullptr;
        // A 0.0 or an empty text is still pushed, so index i means the same scalar in both lists.
        snapshot.values.push_back(varied ? varied->CurrentScalarValue() : 0.0);
        const dmsValue* number = NumberOf(p);
        snapshot.texts.push_back(number ? number->Text() : std::string());
    }
    return snapshot;
}

bool RestoreScalarValues(const std::vector<dmsPassport*>& scalars, const ScalarSnapshot& snapshot)
{
    const bool prepared = ApplyVariedValues(scalars, snapshot.values, false);
    for (std::size_t i = 0; i < scalars.size() && i < snapshot.texts.size(); ++i)
        if (dmsValue* number = NumberOf(scalars[i]))
            number->SetText(snapshot.texts[i]);
    return prepared;
}

namespace {

std::string UnitOfTextOfSameDimension(const dmsValue* number, const std::string& text)
{
    if (!number)
        return {};
    const auto open = text.find('[');
    const auto close = text.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    const std::string label = text.substr(open, close - open + 1);
    Unit written;
    // The factor must not be zero because the caller divides by it.
    if (!parseUnit(written, label) || !written.sameDimension(number->VariableUnit()) || !(written.factor != 0))
        return {};
    return label;
}

}  // namespace

std::string EnteredUnitOfSameDimension(dmsPassport* scalar)
{
    const dmsValue* number = NumberOf(scalar);
    return UnitOfTextOfSameDimension(number, number ? number->Text() : std::string());
}

bool ApplyVariedValuesInEnteredUnits(const std::vector<dmsPassport*>& scalars, const std::vector<double>& values,
                                     const std::vector<std::string>* enteredTexts)
{
    // The units are read before the values are applied, while the numbers still have their texts.
    std::vector<std::string> units;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const dmsValue* number = NumberOf(scalars[i]);
        const bool saved = enteredTexts && i < enteredTexts->size();
        units.push_back(UnitOfTextOfSameDimension(number, saved    ? (*enteredTexts)[i]
                                                          : number ? number->Text()
                                                                   : std::string()));
    }
    const bool prepared = ApplyVariedValues(scalars, values, true);
    for (std::size_t i = 0; i < scalars.size() && i < values.size(); ++i) {
        dmsValue* number = NumberOf(scalars[i]);
        Unit written;
        if (!number || units[i].empty() || !parseUnit(written, units[i]))
            continue;
        // With [kN/m] (factor 1000) a value of 980 is shown as 980 / 1000 = 0.98. The text is
        // replaced only if the number really took the value.
        const double shown = values[i] / written.factor;
        if (std::isfinite(shown) && number->Value() == values[i])
            number->SetText(ShortestText(shown) + " " + units[i]);
    }
    return prepared;
}
