// The common bases of the pair families: two shared geometry references in dispatch order, with the
// parameter access the generalised families report as empty.
#pragma once

#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact::GeometryPair {

// Two surfaces (bounded solids, discrete elements).
class GeneralizedSurfaceGeneralizedSurface : public ContactPair, public ParameterPairAccess {
public:
    GeneralizedSurfaceGeneralizedSurface(const GeometryPtr& first, const GeometryPtr& second)
        : first(first), second(second)
    {
    }
    GeometryPtr FirstGeometry() const override { return first; }
    GeometryPtr SecondGeometry() const override { return second; }
    GeometryPtr CurrentFirstGeometry() const override { return first; }
    GeometryPtr CurrentSecondGeometry() const override { return second; }
    const GeometryPtr::element_type* CurrentGeometryOf(int side) const override
    {
        return side == 0 ? first.get() : second.get();
    }

protected:
    // Exchanges the generic references together with points and normal.
    void SwapGeometries()
    {
        std::swap(first, second);
        SwapPointsAndNormal();
    }

    GeometryPtr first;
    GeometryPtr second;
};

}  // namespace Mekvora::Contact::GeometryPair
