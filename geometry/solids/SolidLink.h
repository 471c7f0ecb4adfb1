// "link": two circles about two centres, of two radii, joined by their outer tangents in the plane
// normal to an orientation vector, extruded symmetrically about that plane by a thickness. Either
// end may be cut off by a straight edge across its centre.
#pragma once

#include "geometry/ru/Builders.h"
#include "geometry/solids/Solid.h"

class dmsVector;

class dmsSolidLink : public dmsSolid {
public:
    dmsSolidLink();

    ru::ExtrudeWireframeData m_wireframe_data;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centres[2] = {nullptr, nullptr};
    dmsPassport* radii[2] = {nullptr, nullptr};
    dmsPassport* thickness = nullptr;
    dmsVector* orientation = nullptr;
};
