// A colour that stands for another colour object (method 7): parameter 0 is the colour referred to,
// itself possibly a reference. The chain is followed to the colour at its end on every request.
#pragma once

#include "model/values/dmsColor.h"

class dmsColorRef : public dmsColor {
public:
    dmsColorRef();
    dmsPassport* GetTarget() override;
    // The colour at the end of the chain; 0 (black) when there is none.
    std::uint32_t Colour() override;
    bool Update() override { return Verify(); }
    // Fails without a message when parameter 0 is empty, is no colour, or the chain of references
    // comes back to an object already on it.
    bool Verify() override;

    // The colour object at the end of the chain; null for an empty slot, a non-colour or a cycle.
    dmsColor* FinalColour() const;
};
