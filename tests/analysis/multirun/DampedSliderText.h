// Model text of a 1 kg slider along x held by a spring k (rest length 0.5 m) and a damper cd to the ground, released
// 0.01 m from its rest: the scalars k = 1000 N/m and cd = 2 N s/m, the joint `slide` and the sensor x of the
// slider's travel from the rest. The run command and the identification objects are left to the caller.
#pragma once

namespace identificationtest {

inline const char* const kDampedSlider = "scalar k = 1000 [N/m];\n"
                                         "scalar cd = 2 [N s/m];\n"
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
                                         "force K = springTrans(base, anchor, ex, slider, centre, k, s01 = 0.5 [m]);\n"
                                         "force D = damperTrans(base, anchor, ex, slider, centre, cd);\n"
                                         "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                                         "set ground = base;\n";

}  // namespace identificationtest
