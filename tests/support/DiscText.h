// Model text of a disc on a hinge: the bodies base and disc, base at the pivot (the origin) with the axis along z,
// and the 1 kg disc (central inertia 0.02, 0.02, 0.01 kg m²) centred at the pivot on the rotational joint `hinge`
// about the axis; then the extra model text.
#pragma once

#include <string>

namespace testmodels {

inline std::string DiscOnHinge(const std::string& extra)
{
    return "body base = body();\n"
           "body disc = body();\n"
           "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
           "vector axis = vector(0, 0, 1);\n"
           "body base < (pivot, axis);\n"
           "node cm = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.01 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body disc < (cm, m);\n"
           "joint hinge = rotational(base, disc, pivot, axis);\n" +
           extra;
}

}  // namespace testmodels
