// An inertia tensor that stands for another tensor object (method 7): parameter 0 is the tensor referred
// to, itself possibly a reference. The chain is followed to the tensor at its end on every request.
#pragma once

#include "geometry/mass/InertiaTensor.h"

class dmsTensorRef : public dmsTensor {
public:
    dmsTensorRef();
    dmsPassport* GetTarget() override;
    // Fails without a message when parameter 0 is empty, is no tensor, or the chain of references comes
    // back to an object already on it.
    bool Verify() override;
    // The tensor at the end of the chain; false when there is none or it has no value.
    bool InertiaTensor(SymMatrix3& out) override;

    // The tensor object at the end of the chain; null for an empty slot, a non-tensor or a cycle.
    dmsTensor* FinalTensor() const;
};
