// What the orientation tests share: the twelve rotation sequences with the model text's axis flags, a
// rotation built of a sequence's three turns or about an axis, and numbers written at full precision.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/Vector3.h"
#include "mechanics/orientation/OrientationAngles.h"

namespace orientationcases {

// The twelve sequences j-k-l.
constexpr std::array<std::array<int, 3>, 12> kSequences{{{0, 1, 0},
                                                         {0, 2, 0},
                                                         {1, 0, 1},
                                                         {1, 2, 1},
                                                         {2, 0, 2},
                                                         {2, 1, 2},
                                                         {0, 1, 2},
                                                         {0, 2, 1},
                                                         {1, 0, 2},
                                                         {1, 2, 0},
                                                         {2, 0, 1},
                                                         {2, 1, 0}}};

// The model text's flag of each axis.
inline const char* const kAxisFlags[3] = {"axisX:", "axisY:", "axisZ:"};

// The rotation of the sequence s by a, b and c: Rj(a)·Rk(b)·Rl(c).
inline Matrix3 Turns(const std::array<int, 3>& s, double a, double b, double c)
{
    using Mekvora::Orientation::ElementaryRotation;
    return ElementaryRotation(s[0], a) * ElementaryRotation(s[1], b) * ElementaryRotation(s[2], c);
}

// The rotation about a unit axis n by t (Rodrigues).
inline Matrix3 AxisRotation(const Vector3& n, double t)
{
    const double c = std::cos(t), s = std::sin(t), v = 1 - c;
    return Matrix3{{c + n.x * n.x * v, n.x * n.y * v - n.z * s, n.x * n.z * v + n.y * s, n.y * n.x * v + n.z * s,
                    c + n.y * n.y * v, n.y * n.z * v - n.x * s, n.z * n.x * v - n.y * s, n.z * n.y * v + n.x * s,
                    c + n.z * n.z * v}};
}

// v as model text reads it back exactly.
inline std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace orientationcases
