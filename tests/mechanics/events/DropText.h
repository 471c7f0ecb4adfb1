// Model text of a ball let go over the ground beside a second body held to it, for runs with events.
#pragma once

#include <string>

namespace testmodels {

// A ball "A" of 1 kg let go at rest at height 2 m over the ground "base", a second body "B" of 3 kg at
// (1, 0, 2) held to the ground by the rigid joint "hold"; gravity along -z. "zA" is the height of A's
// centre, "zB" that of B's. `extra` follows the gravity "earth"; "run" is the command given.
inline std::string Drop(const std::string& extra, const std::string& command)
{
    return "body base = body();\n"
           "body A = body();\n"
           "body B = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (O, ez, ex);\n"
           "point PA = point(0 [m], 0 [m], 2 [m]);\n"
           "node cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor iA = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP mA = massNode(cA, 1 [kg], iA);\n"
           "body A < (PA, cA, mA);\n"
           "point PB = point(1 [m], 0 [m], 2 [m]);\n"
           "node cB = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mB = massNode(cB, 3 [kg], iA);\n"
           "body B < (PB, cB, mB);\n"
           "joint hold = rigid(list(base, B));\n"
           "sensor zA = displacement(O, PA, ez);\n"
           "sensor zB = displacement(O, PB, ez);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n" +
           extra + "set ground = base;\ncommand run = " + command + ";\n";
}

}  // namespace testmodels
