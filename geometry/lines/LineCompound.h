// "compoundLine": a chain of lines joined end to end. Each element's curves are taken into the
// compound's frame (the centre of the elements' united box); an element that starts where the chain
// ends is appended as is, one that ends there is appended reversed, and otherwise a straight segment
// bridges the gap first.
#pragma once

#include "geometry/lines/Line.h"

class dmsCompoundLine : public LineCommon<dmsCompoundLine> {
public:
    dmsCompoundLine();

protected:
    bool BindParameters() override;
    bool Compute() override;
    // The elements are read through the list.
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}

private:
    dmsPassport* list = nullptr;
};

// The interval of a reversed curve (the kernel maps t to -t): [-end, -start], still ordered.
RGK::Math::Interval ReversedInterval(const RGK::Math::Interval& interval);
