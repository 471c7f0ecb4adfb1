// Reforms that act on bodies and their masses: the change of a point mass, and welding bodies to the
// ground or to each other through an internal rigid joint that the reform owns.
#pragma once

#include <vector>

#include "mechanics/reforms/ReformSwitches.h"
#include "model/core/Semantic.h"

class dmsBody;
class dmsRigidJointProgramm;

// Adds a value to a mass or sets it (parameters: the mass, "addMass:"/"setMass:", the value).
class dmsChangeMass : public dmsReform, public Mekvora::Semantic<dmsChangeMass> {
public:
    dmsChangeMass();
    // (22,2) a mass that takes no change, (22,15) one under a mass control, (22,3) a value that is no
    // mass, (22,13) a mass not fixed to a body.
    bool Verify() override;
    // (22,4) when the value cannot be had, (22,13) when the mass is on no body now; the mass properties of
    // the body it is fixed on now are computed anew and the solver model is rebuilt.
    bool Perform() override;
    dmsPassport* Body() const { return body_; }

private:
    dmsPassport* body_ = nullptr;
};

// Welds the listed bodies (fixingBodies, at least two) or the listed bodies and the ground
// (fixingGround, at least one) while it is performed; the weld is an internal rigid joint, off until
// then, listed just before the reform and destroyed with it.
class dmsFixingBodies : public dmsListReform, public Mekvora::Semantic<dmsFixingBodies> {
public:
    dmsFixingBodies();
    // (22,17) for fewer than two bodies.
    bool Verify() override;
    // The weld goes on (a rebuild) when it was off.
    bool Perform() override;
    // The weld takes the bodies the list still holds (a body deleted since the check has gone).
    bool Fixation() override;
    dmsRigidJointProgramm* Weld() const { return weld_; }

protected:
    dmsFixingBodies(int method, std::size_t fewest, int fewestCode);
    // Lists the weld before the reform once the reform itself is listed.
    void PlaceWeld();

    dmsRigidJointProgramm* weld_ = nullptr;

private:
    std::size_t fewest_;
    int fewestCode_;
};

class dmsFixingGround : public dmsFixingBodies, public Mekvora::Semantic<dmsFixingGround> {
public:
    dmsFixingGround();
    // The ground joins the bodies of the weld.
    bool Fixation() override;
};

// Takes off the weld of a fixingBodies reform.
class dmsUnFixingBodies : public dmsReform, public Mekvora::Semantic<dmsUnFixingBodies> {
public:
    dmsUnFixingBodies();
    // (22,18) unless the parameter is a fixingBodies reform (fixingGround does not qualify).
    bool Verify() override;
    bool Perform() override;

private:
    dmsFixingBodies* fixing_ = nullptr;
};

void InstallBodyReforms();
