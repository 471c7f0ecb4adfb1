// "pyramid": the cone from an apex through the base line's contour, cut by the base plane through
// a point and, when a second point is given, by a parallel second plane (a frustum). The planes are
// normal to the given normal, or to the line from the base point to the apex. The body, made of
// planar faces through the sampled contour, lies in the base line's frame.
#pragma once

#include "geometry/solids/Solid.h"

class dmsLine;

class dmsPyramid : public dmsSolid {
public:
    dmsPyramid();

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* baseLine = nullptr;
    BaseGeom* apex = nullptr;
    BaseGeom* basePoint = nullptr;
};
