// Elements whose stiffness comes from the geometry and material of a real part: the coiled spring
// (a helical spring, cylindrical or conical, acting as the simple point spring) and the torsion bar (a
// round bar twisted about the line of its two attachment points). The helpers read the material and
// size scalars that these elements, the stabilizer and the beam share.
#pragma once

#include <string_view>

#include "mechanics/forces/TranslationalSprings.h"

namespace realpart {

// The value of the scalar in the slot, of the given unit ("" for a plain number): (26,132) wrong
// dimension, (26,133) below zero (zero passes).
bool ReadSize(const dmsPassport& element, int slot, std::string_view unit, double& value);
// The same, where zero is refused with (26,133) too (divisors).
bool ReadPositiveSize(const dmsPassport& element, int slot, std::string_view unit, double& value);
// The value of a given key scalar of the unit; (19,code) naming the element, the scalar and the unit
// when its dimension is wrong.
bool ReadKey(const dmsPassport& element, int slot, std::string_view unit, int code, double& value);

}  // namespace realpart

// springCoiled: k = d⁴ G / ((D1² + D2²) 2n (D1 + D2)), then the law of the simple spring.
class dmsSpringCoiled : public dmsSpringSimple {
public:
    dmsSpringCoiled();
    bool Verify() override;
    bool Update() override;
};

// torsion: M = k θ (+ k τ n·(ω2 - ω1)) about the current axis, k = π d⁴ G / (32 L), θ the twist of
// the second attachment frame against the first about their x axes.
class dmsTorsion : public dmsForceElement {
public:
    dmsTorsion();
    bool Verify() override;
    bool Update() override;

    double stiffness = 0;
    double initialTwist = 0;
    double barLength = 0;
    double dampingTime = 0;
    bool dampingOn = false;

protected:
    bool EvaluateActiveForces() override;
};

// Gives the force-element creator the constructors of the coiled spring and the torsion bar.
void RegisterRealSprings();
