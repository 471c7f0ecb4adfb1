// dmsTireRoadBase: what the rest of the model sees of a tire force element rolling on a road — the
// tire's bodies (the wheel body first), its contact with the road at the current state of the bodies
// (contact point, contact direction, whether there is contact) and the body of the road part in
// contact. The tire models derive from it; the wheel condition reads nothing else of a tire.
#pragma once

#include <vector>

#include "base/Vector3.h"
#include "mechanics/forces/dmsForceElement.h"

class dmsBody;

// The contact of a tire with its road, in global coordinates.
struct TireRoadContact {
    Vector3 point;
    // The first axis of the contact frame: the direction in which the contact point must not slip
    // when the wheel rolls.
    Vector3 direction;
    bool inContact = false;
};

class dmsTireRoadBase : public dmsForceElement {
public:
    using dmsForceElement::dmsForceElement;

    // The bodies the tire model uses, the wheel body first.
    virtual std::vector<dmsBody*> TireBodies() const = 0;
    // The contact at the bodies' current positions.
    virtual TireRoadContact RoadContact() const = 0;
    // The body carrying the road part in contact; null for a road fixed to the ground.
    virtual dmsBody* RoadContactBody() const = 0;

    // Every tire model's forces follow the poses and the velocities of the wheel and of the road bodies (its
    // internal states change only between steps): the implicit methods and the linearisation take their
    // derivatives by differences of ComputeForces.
    bool SupportsImplicit() const override { return true; }
    // Declares that dependence: on the positions and the velocities of the attached bodies, on no further part
    // and no integrated sensor; a block on the ground is not perturbed (nothing of the ground moves). True.
    bool SetSolverCoupling();
    bool DeclareForceDependencies() override { return SetSolverCoupling(); }
};
