// "outside": a value that does not come from the mechanism. When checked it takes the current value and
// the unit of a scalar and reports that value afterwards, in every state, until it is checked again or a
// stored frame brings back another one.
#pragma once

#include "model/variables/dmsSensor.h"

class dmsSensorOut : public dmsSensor {
public:
    static constexpr int kMethodCode = 3;
    dmsSensorOut();

    bool Update() override { return Bind(); }
    bool Verify() override { return Bind(); }

    double OutsideValue() const { return outsideValue_; }

private:
    bool Bind();

    double outsideValue_ = 0.0;
};

void InstallOutsideSensor();
