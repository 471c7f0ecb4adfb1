// Model text of a disc on a hinge: the bodies base and disc, base at the pivot (the origin) with `below` 0.5 m
// under it and the axis along z, and the disc of 1 kg (Izz = 0.01 kg m², 0.02 kg m² across) centred at the pivot
// on the rotational joint `hinge` about the axis; its angle the sensor of the given name, then the extra model
// text, and base the ground.
#pragma once

#include <string>

namespace testmodels {

inline std::string HingedDisc(const std::string& angle, const std::string& extra)
{
    return "body base = body();\n"
           "body disc = body();\n"
           "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
           "point below = point(0 [m], 0 [m], -0.5 [m]);\n"
           "vector axis = vector(0, 0, 1);\n"
           "body base < (pivot, below, axis);\n"
           "node cm = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.01 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body disc < (cm, m);\n"
           "joint hinge = rotational(base, disc, pivot, axis);\n"
           "sensor " +
           angle + " = hinge.gamma;\n" + extra + "set ground = base;\n";
}

}  // namespace testmodels
