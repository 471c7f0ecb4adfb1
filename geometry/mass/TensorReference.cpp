#include "geometry/mass/TensorReference.h"

#include <algorithm>
#include <vector>

#include "model/core/TypeCodes.h"

dmsTensorRef::dmsTensorRef() : dmsTensor(dmsType::TENSOR, dmsMethod::REFERENCE, 1, std::nullopt, nullptr) {}

dmsTensor* dmsTensorRef::FinalTensor() const
{
    std::vector<const dmsPassport*> chain{this};
    dmsPassport* next = GetParam(0);
    while (next) {
        if (std::find(chain.begin(), chain.end(), next) != chain.end())
            return nullptr;
        auto* reference = dynamic_cast<dmsTensorRef*>(next);
        if (!reference)
            return dynamic_cast<dmsTensor*>(next);
        chain.push_back(reference);
        next = reference->GetParam(0);
    }
    return nullptr;
}

dmsPassport* dmsTensorRef::GetTarget()
{
    dmsTensor* tensor = FinalTensor();
    return tensor ? tensor : static_cast<dmsPassport*>(this);
}

bool dmsTensorRef::Verify() { return FinalTensor() != nullptr; }

bool dmsTensorRef::InertiaTensor(SymMatrix3& out)
{
    dmsTensor* tensor = FinalTensor();
    return tensor && tensor->InertiaTensor(out);
}
