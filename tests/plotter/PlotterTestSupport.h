// Shared helpers of the plotting library tests: one application object, and unit hooks that
// know metres, millimetres, degrees Celsius and kelvin.
#pragma once

#include <string>

namespace plottertest {

void ensureApplication();

// Installs the unit hooks; they are removed again by the destructor.
class UnitHooks {
public:
    UnitHooks();
    ~UnitHooks();
};

bool convertUnits(double value, const std::string& from, const std::string& to, double& result);

}  // namespace plottertest
