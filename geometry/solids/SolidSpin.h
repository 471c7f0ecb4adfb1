// "spin": the section line's curves revolved about an axis (through the axis vector's start point)
// by an angle, a full turn when none is given, measured from a reference vector when one is.
#pragma once

#include "geometry/ru/Builders.h"
#include "geometry/solids/Solid.h"

class dmsLine;
class dmsVector;

class dmsSolidSpin : public dmsSolid {
public:
    dmsSolidSpin();

    ru::RotationWireframeData m_wireframe_data;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* section = nullptr;
    dmsVector* axis = nullptr;
};
