// The stabilizer: a U-shaped anti-roll bar of one round rod, a straight bar between two supports (on
// bodies 2 and 3) and two arms whose ends sit on bodies 1 and 4; the second arm is the mirror image of
// the first in the plane that bisects the bar. A relative twist θ of the arms about the bar gives the
// moment k θ, applied as forces only, perpendicular to the bar, with zero total force and moment.
#pragma once

#include "mechanics/forces/dmsForceElement.h"

class dmsStabilizer : public dmsForceElement {
public:
    dmsStabilizer();
    bool Verify() override;
    bool Update() override;

    // k = 3π E d⁴ c² / (64 (3 H c² (1 + ν) + 2 G³)): the bar's torsion and both arms' bending.
    double stiffness = 0;
    double dampingTime = 0;
    bool dampingOn = false;
    // The end of the second arm, mirrored from the first at Verify.
    Vector3 mirroredEnd;

protected:
    bool EvaluateActiveForces() override;
};

// Gives the force-element creator the stabilizer's constructor.
void RegisterStabilizer();
