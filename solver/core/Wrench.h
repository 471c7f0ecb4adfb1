// The six-number records of rigid-body mechanics: a wrench (force, then moment about a stated point)
// and a pair of linear and angular quantities (velocities or accelerations).
#pragma once

#include "base/Vector3.h"

struct Wrench {
    Vector3 force;
    Vector3 moment;
};

struct VectorPair {
    Vector3 linear;
    Vector3 angular;
};
