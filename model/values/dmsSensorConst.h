// A sensor whose value the program sets (type SENSOR, method PROGRAMM): the default of sensor-typed key
// parameters and the outputs of user libraries and co-simulation peers.
#pragma once

#include "model/variables/dmsSensor.h"

class dmsSensorConst : public dmsSensor {
public:
    dmsSensorConst();
    // Sets the value and marks it valid; reads give it until the next set.
    void SetValue(double value) { SetComputed(value, true); }
};
