/*
 * Resolves a colour reference by walking parameter 0 from one reference to the next; the target,
 * the colour value and the check all rest on that single walk, so they agree about where the chain
 * ends.
 */
#include "model/values/ColorReference.h"

#include <algorithm>
#include <vector>

#include "model/core/TypeCodes.h"

dmsColorRef::dmsColorRef() : dmsColor(typecode::dmsCOLOR, methodcode::REFERENCE, 1, std::nullopt, nullptr) {}

dmsColor* dmsColorRef::FinalColour() const
{
    std::vector<const dmsPassport*> chain{this};
    dmsPassport* next = GetParam(0);
    while (next) {
        if (std::find(chain.begin(), chain.end(), next) != chain.end())
            return nullptr;
        auto* reference = dynamic_cast<dmsColorRef*>(next);
        if (!reference)
            return dynamic_cast<dmsColor*>(next);
        chain.push_back(reference);
        next = reference->GetParam(0);
    }
    return nullptr;
}

dmsPassport* dmsColorRef::GetTarget()
{
    dmsColor* colour = FinalColour();
    // Without a final colour the reference answers itself, so the result is never null.
    return colour ? colour : static_cast<dmsPassport*>(this);
}

std::uint32_t dmsColorRef::Colour()
{
    dmsColor* colour = FinalColour();
    return colour ? colour->Colour() : 0u;
}

bool dmsColorRef::Verify() { return FinalColour() != nullptr; }
