// A ball striking a fixed floor in Simbody, for the contact peer test: Simbody's side is compiled as C++17 and
// reached only through this header.
#pragma once

namespace peers {

struct BallImpact {
    double maxPenetration = 0;  // deepest indentation of the floor [m]
    double rebound = 0;         // speed away from the floor at the end [m/s]
};

// A free ball of the mass and radius, without gravity, starting `gap` above a fixed half space and moving towards
// it at `speed`; Hunt-Crossley contact f = k x^1.5 (1 + 1.5 c ẋ) (the floor's modulus so large that k is the
// ball's own). Integrated to `duration` with an accuracy of 1e-10, sampled every `sample` seconds.
BallImpact SimbodyBallImpact(double mass, double radius, double k, double c, double speed, double gap, double duration,
                             double sample);

}  // namespace peers
