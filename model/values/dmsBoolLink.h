// A link between two model objects (type 151, method 5) whose check is the check of the first one;
// the user-library sensors create such links.
#pragma once

#include "model/core/dmsPassport.h"

class dmsBoolLink : public dmsPassport {
public:
    // Users give two parameter slots: the two linked objects.
    explicit dmsBoolLink(int parameterCount);
    // True without a first object; otherwise the check of the first object's target.
    bool Verify() override;
};
