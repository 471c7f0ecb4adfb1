// Model texts of a 1 kg slider along x released 0.01 m from its rest (0.5 m from the anchor) on a spring k of rest
// length 0.5 m: the bodies, the joint `slide` and the spring; and the damped slider (k = 1000 N/m and a damper
// cd = 2 N s/m) with the sensor x of its travel from the rest. The run command is left to the caller.
#pragma once

#include <string>

#include "tests/analysis/multirun/ClosedFormModels.h"

namespace identificationtest {

// The slider's bodies, joint and spring of the caller's stiffness k, released 0.01 m from its rest.
inline const std::string kSliderOnSpring = std::string("scalar mass = 1 [kg];\n"
                                                       "scalar x0 = 0.51 [m];\n") +
                                           seriestest::kSliderOnSpringBody;

inline const std::string kDampedSlider = std::string("scalar k = 1000 [N/m];\n"
                                                     "scalar cd = 2 [N s/m];\n") +
                                         kSliderOnSpring +
                                         "force D = damperTrans(base, anchor, ex, slider, centre, cd);\n"
                                         "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                                         "set ground = base;\n";

}  // namespace identificationtest
