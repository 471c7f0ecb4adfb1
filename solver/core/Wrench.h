// The six-number records of rigid-body mechanics: a wrench (force, then moment about a stated point)
// and a pair of linear and angular quantities (velocities or accelerations).
#pragma once

#include "base/Vector3.h"

struct Wrench {
    Vector3 force;
    Vector3 moment;

    // The same wrench in the axes of a frame whose axes are r (global = r·local): both parts times rᵀ.
    Wrench ToLocal(const Matrix3& r) const
    {
        const Matrix3 t = r.transposed();
        return {t * force, t * moment};
    }
};

struct VectorPair {
    Vector3 linear;
    Vector3 angular;
};
