// The reforms that act on a list of objects of one type: switching motions, force elements, joints,
// events and mass controls on and off, freezing joints, and the point traces (which need nothing).
// Each keeps the list's elements as the class it acts on (filled by Verify, in list order).
#pragma once

#include <vector>

#include "mechanics/reforms/dmsReform.h"

// A reform over the object list in slot 0 whose elements must have one type.
class dmsListReform : public dmsReform {
public:
    dmsListReform(int method, int elementType) : dmsReform(method, 1), elementType_(elementType) {}
    // The list's element check ((16,13)), then Accept for every element; a failing Verify leaves the
    // elements of the previous successful one.
    bool Verify() override;
    const std::vector<dmsPassport*>& Elements() const { return elements_; }

protected:
    // Whether the reform acts on the element; false refuses it (the kind reports).
    virtual bool Accept(dmsPassport* /*element*/) { return true; }
    // The list object, for the "reform applied" message.
    dmsPassport* ListObject() const { return GetParamRaw(0); }
    // The elements that the list still holds: an object deleted since the check has left the list, and
    // the reform must not reach it.
    const std::vector<dmsPassport*>& LiveElements();

    std::vector<dmsPassport*> elements_;

private:
    int elementType_;
};

// Registers the list reforms' constructors.
void InstallSwitchingReforms();
