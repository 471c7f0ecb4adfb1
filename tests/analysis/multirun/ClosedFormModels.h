// Closed-form models and the reading of result tables shared by the study command tests: a 1 m pendulum held
// aside by a horizontal force "push" (at rest at θ = atan(F / (m g)), bob aside sin θ; "angle" is the hinge
// angle and "aside" the bob's travel along -x) and the body of an undamped slider on a spring released from x0.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace seriestest {

inline const char* const kHeldPendulum = "body base = body();\n"
                                         "body arm = body();\n"
                                         "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                                         "vector axis = vector(0, 1, 0);\n"
                                         "vector mx = vector(-1, 0, 0);\n"
                                         "body base < (pivot, axis, mx);\n"
                                         "point centre = point(0 [m], 0 [m], -1 [m]);\n"
                                         "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                         "scalar mass = 2 [kg];\n"
                                         "MIP bob = massNode(cm, mass, inertia);\n"
                                         "body arm < (centre, cm, bob);\n"
                                         "joint hinge = rotational(base, arm, pivot, axis);\n"
                                         "scalar push = 5 [N];\n"
                                         "force side = force(arm, centre, mx, push, list(), fixing = unlock:);\n"
                                         "vector down = vector(0, 0, -1);\n"
                                         "gravity earth = parallel(down);\n"
                                         "set ground = base;\n"
                                         "sensor angle = hinge.gamma;\n"
                                         "sensor aside = bodyDisplacement(base, pivot, mx, arm, centre);\n";

// An undamped slider along x on a spring k (rest length 0.5 m) released from x0: the bodies, the joint `slide` and
// the spring, after the caller's scalars mass, k and x0.
inline const char* const kSliderOnSpringBody =
    "body base = body();\n"
    "body slider = body();\n"
    "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
    "point rest = point(0.5 [m], 0 [m], 0 [m]);\n"
    "vector ex = vector(1, 0, 0);\n"
    "body base < (anchor, rest, ex);\n"
    "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
    "point centre = point(x0, 0 [m], 0 [m]);\n"
    "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
    "MIP m = massNode(cm, mass, inertia);\n"
    "body slider < (centre, cm, m);\n"
    "joint slide = translational(base, slider, centre, ex);\n"
    "force K = springTrans(base, anchor, ex, slider, centre, k, s01 = 0.5 [m]);\n";

// The same with the sensor x of its travel from the rest and the ground set, before the caller's run command.
inline const std::string kReleasedSliderBody = std::string(kSliderOnSpringBody) +
                                               "sensor x = bodyDisplacement(base, rest, ex, slider, centre);\n"
                                               "set ground = base;\n";

// The cells of the data rows of a result table (the row number first), in order.
inline std::vector<std::vector<double>> Rows(const std::string& table)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.find('\t') == std::string::npos || line.rfind("//", 0) == 0)
            continue;
        std::vector<double> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t'))
            if (!cell.empty() && cell != "\r")
                cells.push_back(std::strtod(cell.c_str(), nullptr));
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace seriestest
