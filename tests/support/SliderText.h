// Model texts of a slider on a translational joint. A slider along x: the bodies base and slider, base at the anchor
// (the origin) with the axis ex along x, and the slider of the given mass (central inertia 1e-2 kg m² about its axes)
// centred at (0.5, 0, 0) on the translational joint `slide` along ex; then the extra model text.
#pragma once

#include <string>

namespace testmodels {

inline std::string SliderAlongX(const std::string& mass, const std::string& extra)
{
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (anchor, ex);\n"
           "point centre = point(0.5 [m], 0 [m], 0 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, " +
           mass +
           ", inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ex);\n" +
           extra;
}

// Model text of a 1 kg slider on a vertical slide: the bodies base and slider, base at the anchor (the origin)
// with the axis ez along z, and the slider (central inertia 1e-2 kg m² about its axes) centred at (0, 0, 0.5)
// on the translational joint `slide` along ez; then the extra model text.
inline std::string SliderAlongZ(const std::string& extra)
{
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (anchor, ez);\n"
           "point centre = point(0 [m], 0 [m], 0.5 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ez);\n" +
           extra;
}

}  // namespace testmodels
