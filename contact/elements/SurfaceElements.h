// Two contact elements whose geometries are model objects as they are: "contactPS2", a point (or a sphere of
// radius RC around it) against a surface or a plane, and "contactGG", any two geometric construction objects
// (solids, surfaces, planes, lines, points) against each other.
#pragma once

#include "contact/elements/ContactElementFrame.h"

class BaseGeom;

// "contactPS2( Point, Surface, Template, RC = 0 [m] )": the surface's body is the first body, the point's the
// second.
class dmsContactPS2 : public dmsContactPairElement {
public:
    dmsContactPS2();
    // (19,106) without a template, (26,132) / (26,133) for the radius.
    bool Verify() override;
    // The surface's topology and the point's (a point when |RC| <= 1e-8, else a sphere around it): mask 17 or 3.
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;

    dmsPassport* FirstObject() const override { return surface; }
    dmsPassport* SecondObject() const override { return point; }

    dmsPassport* point = nullptr;
    dmsPassport* surface = nullptr;
    double radius = 0.0;
};

// "contactGG( Geometry1, Geometry2, Template )".
class dmsContactGG : public dmsContactPairElement {
public:
    dmsContactGG();
    // (19,194) for a missing or non-geometric object, (19,195) for the same object twice, (19,106) without a
    // template, tested in this order.
    bool Verify() override;
    // Both objects' topologies; the mask of their kinds.
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;

    dmsPassport* FirstObject() const override;
    dmsPassport* SecondObject() const override;

    BaseGeom* firstGeometry = nullptr;
    BaseGeom* secondGeometry = nullptr;
};

// Fills the force family's constructors of the contact elements built here.
void RegisterContactElements();
