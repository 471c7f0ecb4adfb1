// Model texts of a 1 kg slider along x released 0.01 m from its rest (0.5 m from the anchor) on a spring k of rest
// length 0.5 m: the bodies, the joint `slide` and the spring; and the damped slider (k = 1000 N/m and a damper
// cd = 2 N s/m) with the sensor x of its travel from the rest. The run command is left to the caller.
#pragma once

#include <string>

namespace identificationtest {

// The slider's bodies, joint and spring of the caller's stiffness k.
inline const char* const kSliderOnSpring =
    "body base = body();\n"
    "body slider = body();\n"
    "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
    "point rest = point(0.5 [m], 0 [m], 0 [m]);\n"
    "vector ex = vector(1, 0, 0);\n"
    "body base < (anchor, rest, ex);\n"
    "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
    "point centre = point(0.51 [m], 0 [m], 0 [m]);\n"
    "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
    "MIP m = massNode(cm, 1 [kg], inertia);\n"
    "body slider < (centre, cm, m);\n"
    "joint slide = translational(base, slider, centre, ex);\n"
    "force K = springTrans(base, anchor, ex, slider, centre, k, s01 = 0.5 [m]);\n";

inline const std::string kDampedSlider = std::string("scalar k = 1000 [N/m];\n"
                                                     "scalar cd = 2 [N s/m];\n") +
                                         kSliderOnSpring +
                                         "force D = damperTrans(base, anchor, ex, slider, centre, cd);\n"
                                         "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                                         "set ground = base;\n";

}  // namespace identificationtest
