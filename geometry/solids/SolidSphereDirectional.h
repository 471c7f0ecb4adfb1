// "sphereDirectional": a sphere of the radius swept along one smooth guide curve (a tube with
// rounded ends, or a closed ring along a closed curve). The body lies in the guide line's frame.
#pragma once

#include "geometry/solids/Solid.h"

class dmsLine;

class dmsSphereDirectional : public dmsSolid {
public:
    dmsSphereDirectional();

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* guide = nullptr;
    dmsPassport* radiusObject = nullptr;
};
