// What the 3-D view shows of a joint, as data: axis arrows and glyphs in the attachment frames, the link
// line between two attachment points, the pictogram that follows the on/off state, and the label at the
// mean of the linked points. Rigid joint lists have no geometry: they name the bodies whose drawings are
// highlighted. The graphics layer draws from this record; the model needs no scene to make it.
#pragma once

#include <string>
#include <vector>

#include "base/Vector3.h"

class dmsBody;
class dmsJoint;

enum class JointDrawTag {
    Rotational,
    Translational,
    Cylindrical,
    Euler,
    EulerTrans,
    RotExchange,
    Screw,
    Spherical,
    Rack,
    Reduction,
    Differential,
    Cardan,
    CardanTrans,
    RackWheel,
    SphereSphere,
    User,
    User2,
    SameColorRigid,
    TwoColorRigid,
};

struct JointDrawing {
    struct Arrow {
        CoordinateFrame frame;  // the arrow runs along the frame's X axis from its origin
        int heads = 1;
    };

    JointDrawTag tag = JointDrawTag::Rotational;
    std::vector<Arrow> arrows;
    std::vector<CoordinateFrame> glyphs;  // one joint glyph, scaled to the screen, in each frame
    bool hasLink = false;
    bool stippledLink = false;
    Vector3 linkFrom, linkTo;
    std::string pictogram;  // empty for the rigid joint lists
    bool on = false;
    std::string label;  // the joint's name
    Vector3 labelAt;
    // Rigid joint lists: the bodies whose drawings the joint highlights.
    std::vector<dmsBody*> highlightedBodies;
};

// The drawing of a joint as it stands now (its attachment blocks as last filled). False for a joint with
// no drawing: one bound to an object of another model, a kind that is not drawn, or a constraint joint
// whose blocks are not bound yet.
bool DescribeJointDrawing(dmsJoint& joint, JointDrawing& out);
