// Mass properties of a rigid body and the rule for joining two bodies into one.
#pragma once

struct MassInertia {
    double mass = 0;
    double cx = 0, cy = 0, cz = 0;  // centre of mass
    // Inertia about the centre of mass in the same axes; products are the tensor's off-diagonal
    // elements (a shift of a mass m by (dx, dy, dz) adds -m dx dy to Ixy).
    double Ixx = 0, Iyy = 0, Izz = 0, Ixy = 0, Ixz = 0, Iyz = 0;

    // This body joined with the other; a total mass within 1e-8 of zero keeps this body's centre.
    MassInertia& operator+=(const MassInertia& other);
};
