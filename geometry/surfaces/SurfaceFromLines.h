// The surfaces made from a line: "extrude" (the line's wire moved along a direction by a distance),
// "revolve" (the line turned about an axis) and "sweep" (a contour line moved along a path line,
// twisted and scaled by laws). Each keeps its sheet body in the line's own frame.
#pragma once

#include <optional>

#include "geometry/ru/Builders.h"
#include "geometry/solids/SweepBuilder.h"
#include "geometry/surfaces/Surface.h"

class dmsLine;
class dmsVector;

class dmsExtrudeSurface : public dmsSurface {
public:
    dmsExtrudeSurface();

    // The profile's wire, the direction in the line's frame and the distance of the last build.
    RGK::Topols::Body m_profile_body;
    Vector3 m_direction_in_LSK;
    double m_distance = 0.0;

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* profile = nullptr;
    dmsVector* direction = nullptr;
    dmsPassport* distance = nullptr;
};

class dmsRotationSurface : public dmsSurface {
public:
    dmsRotationSurface();

    ru::RotationWireframeData m_wireframe_data;

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* profile = nullptr;
    dmsVector* axis = nullptr;
};

class dmsSurfaceSweep : public dmsSurface, public SweepPart {
public:
    dmsSurfaceSweep();

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;
};
