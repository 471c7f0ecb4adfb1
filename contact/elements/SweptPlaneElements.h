// The contact elements in which one side is the strip a line sweeps along a direction: "contactPLplane" puts a
// point (or a sphere of radius RC about it) against the strip, "contactLLplane" a second line. The strip reaches
// 50 direction lengths to each side of the line, so it acts as the plane through the line that holds the
// direction.
#pragma once

#include "base/Vector3.h"
#include "contact/elements/ContactElementFrame.h"
#include "model/core/Semantic.h"

// The line-and-direction part both elements share: the copied direction and the normal markers along the line.
class dmsSweptPlaneElement : public dmsContactPairElement {
public:
    using dmsContactPairElement::dmsContactPairElement;

    // The swept line's curves in the global frame, sampled (one sample on an infinite interval, six on any other)
    // into markers of normal T × direction at the points; a failed evaluation drops its sample only.
    void SampleSweptLine();

    dmsPassport* line = nullptr;  // the swept line
    Vector3 direction;

protected:
    // direction := the current unit direction of the vector in the slot; false when the slot holds no vector.
    bool ReadDirection(int slot);
};

class dmsContactPLplane : public dmsSweptPlaneElement, public Mekvora::Semantic<dmsContactPLplane> {
public:
    dmsContactPLplane();

    // Parameters, direction, template, radius, samples, bodies.
    bool Verify() override;
    // The strip of the line; the point itself (|RC| ≤ 1e-8, mask 17) or a sphere about it (mask 3).
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;
    dmsPassport* FirstObject() const override { return line; }
    dmsPassport* SecondObject() const override { return point; }

    dmsPassport* point = nullptr;
    double radius = 0.0;
};

class dmsContactLLplane : public dmsSweptPlaneElement, public Mekvora::Semantic<dmsContactLLplane> {
public:
    dmsContactLLplane();

    bool Verify() override;
    // The strip of the first line and the wire of the second one.
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;
    dmsPassport* FirstObject() const override { return line; }
    dmsPassport* SecondObject() const override { return secondLine; }

    dmsPassport* secondLine = nullptr;
};

// Fills the force-element constructors of "contactPLplane" and "contactLLplane".
void RegisterSweptPlaneElements();
