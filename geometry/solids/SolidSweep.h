// "sweep" among the solids: the closed contour line moved along a path line, turned by the
// alignment, twisted and scaled by the laws; the body lies in the contour line's frame.
#pragma once

#include "geometry/solids/Solid.h"
#include "geometry/solids/SweepBuilder.h"

class dmsSolidSweep : public dmsSolid, public SweepPart {
public:
    dmsSolidSweep();

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;
};
