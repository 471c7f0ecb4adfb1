// "extrude": the section line's closed curves extruded between the planes through two points,
// normal to the line from the first point to the second. The body lies in the line's frame.
#pragma once

#include "geometry/ru/Builders.h"
#include "geometry/solids/Solid.h"

class dmsLine;

class dmsExtrude : public dmsSolid {
public:
    dmsExtrude();

    ru::ExtrudeWireframeData m_wireframe_data;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* section = nullptr;
    BaseGeom* points[2] = {nullptr, nullptr};
};
