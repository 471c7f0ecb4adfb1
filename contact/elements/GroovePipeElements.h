// The contact elements that guide a point along a line with a clearance that varies with arc length:
// "contactPLgroove" holds a cylinder (its axis through a point along a vector, its radius RC) in a flat groove
// along a centre line, "contactPLpipe" a point in a pipe about a centre line. The gap function the groove
// geometries receive already includes RC; "BeginEdge" and "EndEdge" close the groove at the line's ends.
#pragma once

#include <functional>

#include "contact/elements/ContactElementFrame.h"
#include "contact/geometry/Grooves.h"
#include "model/core/Semantic.h"
#include "model/variables/ValueSource.h"

class dmsGrooveElement : public dmsContactPairElement {
public:
    dmsGrooveElement(int methodCode, int paramCount);

    // (value out, arc length s): the gap function at s plus the element's current radius (read at each call);
    // false when the function cannot answer.
    std::function<bool(double&, double)> make_groove_function();

    dmsPassport* FirstObject() const override { return line; }
    dmsPassport* SecondObject() const override { return point; }

    dmsPassport* point = nullptr;
    dmsPassport* line = nullptr;
    ValueSource gapSource;
    std::function<bool(double&, double)> gapFunction;
    double radius = 0.0;
    bool beginClosed = false;
    bool endClosed = false;

protected:
    // The shared checks after point and line were read: (19,197) for a centre line of several curves, the gap
    // function's units, the template, the radius, the edge flags, the bodies.
    bool VerifyGroove(int functionSlot, int templateSlot, int radiusSlot);
    // The gap function as the groove geometries ask it.
    Mekvora::Contact::Geometry::GrooveProfile Profile() const;
};

class dmsContactPLgroove : public dmsGrooveElement, public Mekvora::Semantic<dmsContactPLgroove> {
public:
    dmsContactPLgroove();

    bool Verify() override;
    // The flat groove along the line across the vector, and the axis segment through the point.
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;

    dmsPassport* axisVector = nullptr;
};

class dmsContactPLpipe : public dmsGrooveElement, public Mekvora::Semantic<dmsContactPLpipe> {
public:
    dmsContactPLpipe();

    bool Verify() override;
    // The pipe about the line, and the point.
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;
};

// Fills the force-element constructors of "contactPLgroove" and "contactPLpipe".
void RegisterGroovePipeElements();
