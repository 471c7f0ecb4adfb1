#include "analysis/multirun/ScalarSnapshot.h"

#include "model/core/ParameterVariation.h"
#include "model/values/ModelValues.h"

namespace {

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
