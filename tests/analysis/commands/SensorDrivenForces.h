// Force elements whose characteristic is a sensor, a table of a sensor, a function of sensors or an
// expression of sensors, on mechanisms of one or two degrees of freedom whose linear equations are known in
// closed form: the normal modes, the vibration response, the rest under gravity and the implicit runs read
// them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/PendulumText.h"

namespace sensorforces {

// "%.17g" of the value.
inline std::string Num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A slider of the given mass on a translational joint along z at 0.5 m above the ground's anchor, on a
// spring of k0 (keys: unstressed there unless told otherwise); the sensors x (its height, 0.5 m at the
// design pose), dx (x − reference) and v (its rate). The extra lines come before "set ground = base;", the
// tail (commands) after it.
inline std::string Slider(double mass, double k0, const std::string& extra, const std::string& tail,
                          const std::string& springKeys = "s01 = 0.5 [m]", double reference = 0.5)
{
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (anchor, ez);\n"
           "point centre = point(0 [m], 0 [m], 0.5 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, " +
           Num(mass) +
           " [kg], inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ez);\n"
           "force K = springTrans(base, anchor, ez, slider, centre, " +
           Num(k0) + " [N/m], " + springKeys +
           ");\n"
           "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
           "sensor dx = x - " +
           Num(reference) +
           " [m];\n"
           "sensor v = transVelocity(base, ez, slider, centre);\n" +
           extra + "set ground = base;\n" + tail;
}

// An element on the slider of Slider whose characteristic reads its sensors: it adds the stiffness k and
// the damping c to the slider's, so that m·x'' + c·x' + (k0 + k)·x = 0.
struct Case {
    const char* name;
    std::string lines;
    double k, c;
};

// The elements for an added stiffness k and damping c (both above zero).
inline std::vector<Case> SliderCases(double k, double c)
{
    const std::string K = Num(k), C = Num(c);
    // The line of the point-line forces runs along x 0.1 m below the slider's centre, on the ground; the
    // transverse force (of the second kind: its first one, along z) pulls the centre towards the line (down) by
    // its function's value.
    const std::string line = "point L0 = point(-1.5 [m], 0 [m], 0.4 [m]);\n"
                             "point L1 = point(-0.5 [m], 0 [m], 0.4 [m]);\n"
                             "point L2 = point(0.5 [m], 0 [m], 0.4 [m]);\n"
                             "point L3 = point(1.5 [m], 0 [m], 0.4 [m]);\n"
                             "body base < (L0, L1, L2, L3);\n"
                             "list LP = list(L0, L1, L2, L3);\n";
    return {
        {"force of an expression of two sensors",
         "sensor F = 0 [N] - " + K + " [N/m] * dx - " + C +
             " [N s/m] * v;\nforce E = force(slider, centre, ez, F, list());\n",
         k, c},
        {"force of a table of a sensor",
         "function table = pieceLine(list((-1 [m], " + K + " [N]), (1 [m], -" + K +
             " [N])));\nforce E = force(slider, centre, ez, table, list(dx));\n",
         k, 0},
        {"force of a processor sensor over a table",
         "function table = pieceLine(list((-1 [m], " + K + " [N]), (1 [m], -" + K +
             " [N])));\nsensor F = processor(table, list(dx));\nforce E = force(slider, centre, ez, F, list());\n",
         k, 0},
        {"force following its construction objects",
         "sensor F = 0 [N] - " + K + " [N/m] * dx - " + C +
             " [N s/m] * v;\nforce E = force(slider, centre, ez, F, list(), fixing = unlock:);\n",
         k, c},
        {"forces of the displacement and of its derivative",
         "sensor F = 0 [N] - " + K +
             " [N/m] * dx;\nforce E = force(slider, centre, ez, F, list());\n"
             "sensor rate = derivative(x);\nfunction law(w[m/s]) = 0 [N] - " +
             C + " [N s/m] * #w;\nforce D = force(slider, centre, ez, law, list(rate));\n",
         k, c},
        {"force2 of a function of two sensors",
         "function law(s[m], w[m/s]) = " + K + " [N/m] * #s + " + C +
             " [N s/m] * #w;\nforce E = force2(base, anchor, ez, slider, centre, law, list(dx, v));\n",
         k, c},
        {"forcePointLine1 of two listed sensors",
         line + "function law(d[m], s[m], w[m/s]) = " + K + " [N/m] * #s + " + C +
             " [N s/m] * #w;\nforce E = forcePointLine1(centre, LP, law, list(dx, v));\n",
         k, c},
        {"forcePointLine2 of two listed sensors",
         line + "vector ey = vector(0, 1, 0);\nfunction law(d[m], s[m], w[m/s]) = " + K + " [N/m] * #s + " + C +
             " [N s/m] * #w;\nfunction none(d[m], s[m], w[m/s]) = 0 [N/m] * #d;\n"
             "force E = forcePointLine2(centre, LP, ez, law, ey, none, list(dx, v));\n",
         k, c},
    };
}

// The pendulum's link (1 kg, 1 m from the hinge about y, central inertia 1e-3 kg m², so J = 1.001 kg m²
// about the hinge) without gravity on a rotary spring of k0 at the hinge; the sensors g (the hinge angle)
// and w (the link's rate about the axis).
inline std::string Rotor(double k0, const std::string& extra, const std::string& tail)
{
    return testmodels::Pendulum()
        .Field("")
        .Extra("force K = springRotary(base, pivot, axis, arm, pivot, " + Num(k0) +
               " [N m/rad]);\n"
               "sensor g = hinge.gamma;\n"
               "sensor w = rotVelocity(base, axis, arm);\n" +
               extra)
        .Tail(tail)
        .Text();
}

// Moments on the link of Rotor that add the stiffness k and the damping c about the hinge:
// J·θ'' + c·θ' + (k0 + k)·θ = 0.
inline std::vector<Case> RotorCases(double k, double c)
{
    const std::string K = Num(k), C = Num(c);
    return {
        {"moment of an expression of the joint angle and a rate sensor",
         "sensor M = 0 [N m] - " + K + " [N m/rad] * g - " + C +
             " [N m s/rad] * w;\nforce E = moment(arm, pivot, axis, M, list());\n",
         k, c},
        {"moment2 of a function of the joint angle and a rate sensor",
         "function law(a[rad], r[rad/s]) = " + K + " [N m/rad] * #a + " + C +
             " [N m s/rad] * #r;\nforce E = moment2(base, pivot, axis, arm, pivot, law, list(g, w));\n",
         k, c},
    };
}

// Two 1 kg sliders along z, s1 at 0.5 m and s2 at 1 m, each on a spring of 200 N/m to the ground unstressed
// at the design pose, and coupled only through loads given by sensors: the stiffness matrix is
// [[200 + a, b], [b, 200 + a]] and ω² = 200 + a ± b (s1 and s2 swinging together for 200 + a + b when b is
// negative, against each other otherwise).
struct PairCase {
    const char* name;
    std::string lines;
    double a, b;
};

// The two sliders along z on their translational joints, s1 (of the given mass) at 0.5 m and s2 (1 kg) at 1 m, with
// no loads.
inline std::string TwoSliders(const std::string& m1)
{
    return "body base = body();\n"
           "body s1 = body();\n"
           "body s2 = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (anchor, ez);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "point p1 = point(0 [m], 0 [m], 0.5 [m]);\n"
           "node n1 = node(p1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m1 = massNode(n1, " +
           m1 +
           ", inertia);\n"
           "body s1 < (p1, n1, m1);\n"
           "point p2 = point(0 [m], 0 [m], 1 [m]);\n"
           "node n2 = node(p2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m2 = massNode(n2, 1 [kg], inertia);\n"
           "body s2 < (p2, n2, m2);\n"
           "joint j1 = translational(base, s1, p1, ez);\n"
           "joint j2 = translational(base, s2, p2, ez);\n";
}

inline std::string Pair(const std::string& extra, const std::string& tail)
{
    return TwoSliders("1 [kg]") +
           "force K1 = springTrans(base, anchor, ez, s1, p1, 200 [N/m], s01 = 0.5 [m]);\n"
           "force K2 = springTrans(base, anchor, ez, s2, p2, 200 [N/m], s01 = 1 [m]);\n"
           "sensor x1 = bodyDisplacement(base, anchor, ez, s1, p1);\n"
           "sensor x2 = bodyDisplacement(base, anchor, ez, s2, p2);\n"
           "sensor r = bodyDisplacement(s1, p1, ez, s2, p2);\n" +
           extra + "set ground = base;\n" + tail;
}

inline std::vector<PairCase> PairCases()
{
    return {
        // Each slider is pushed by the other's displacement, a sensor on a body the load is not on.
        {"loads read from the other slider",
         "sensor F21 = 100 [N/m] * (x1 - 0.5 [m]);\n"
         "force E21 = force2(base, anchor, ez, s2, p2, F21, list());\n"
         "sensor F12 = 0 [N] - 100 [N/m] * (x2 - 1 [m]);\n"
         "force E12 = force(s1, p1, ez, F12, list());\n",
         0, 100},
        // A spring of 100 N/m between the sliders given by their relative displacement.
        {"loads of the sliders' relative displacement",
         "function pull(d[m]) = 100 [N/m] * (#d - 0.5 [m]);\n"
         "force E1 = force(s1, p1, ez, pull, list(r));\n"
         "sensor F2 = 0 [N] - 100 [N/m] * (r - 0.5 [m]);\n"
         "force E2 = force(s2, p2, ez, F2, list());\n",
         100, -100},
    };
}

}  // namespace sensorforces
