// The rigid joint lists of the model language: while on, they weld the bodies they name so that a run
// moves them as one rigid body. "rigid" welds every body of a list; "rigid2" welds a first body to the
// body of a list whose origin lies nearest to its own. They write no equations.
#pragma once

#include "mechanics/joints/dmsJoint.h"

class dmsRigidJointList : public dmsJointRigid {
public:
    dmsRigidJointList();
    // The list must hold bodies only ((16,13)); its real bodies, each once in list order, become the body
    // list. Fewer than two different bodies: (18,43), false, and the body list as it was.
    bool Verify() override;
    bool Update() override { return Verify(); }
};

class dmsRigidJointList2 : public dmsJointRigid {
public:
    dmsRigidJointList2();
    // The first body and the candidate nearest to it ((16,13) or (18,56) for a candidate that is no body;
    // (18,7) without a first body; (18,43) without candidates; (18,51) when the nearest is the first body
    // itself, which then stays alone in the body list).
    bool Verify() override;
    bool Update() override { return Verify(); }
};
