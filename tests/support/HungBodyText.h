// Model text of a body to hang from the ground by a joint at the origin: the ground "base" with the point O at the
// origin, the node N there (not turned) and the axes ez, ex and ey; the 2 kg body "arm", its centre C (node n, mass
// m) 0.5 m below O, of central inertias 0.02, 0.05 and 0.01 kg m² about x, y and z; gravity "earth" along -z. The
// joint (and anything else) comes after it.
#pragma once

#include <string>

namespace testmodels {

inline std::string HungBody()
{
    return "body base = body();\nbody arm = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
           "body base < (O, ez, ex, ey);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
           "point C = point(0 [m], 0 [m], -0.5 [m]);\nnode n = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t = mainTensor(0.02 [kg m2], 0.05 [kg m2], 0.01 [kg m2]);\nMIP m = massNode(n, 2 [kg], t);\n"
           "body arm < (C, n, m);\nvector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
           "set ground = base;\n";
}

}  // namespace testmodels
