// The unit conversions of the result viewers: a stored SI value in the unit of its stored unit text, or in
// the current unit system's unit of the same dimension. A text that is no unit leaves the value as it is.
#pragma once

#include <string_view>

namespace vdresp {

double convertFromSI(std::string_view unitText, double value);
double valueInCurrentUnitSystem(std::string_view unitText, double value);

}  // namespace vdresp
