// BaseMIP: the construction object that carries mass (solids, mass-inertia objects, the mass
// element), through which a body sums the mass of what is fixed on it. The frame helpers move a
// mass record between a body's frame and the global axes.
#pragma once

#include "base/MassInertia.h"
#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"

class BaseMIP : public BaseGeom {
public:
    using BaseGeom::BaseGeom;
    // The object's mass, centre and inertia about the centre, expressed in the given frame (the
    // current frame of the body it is fixed on). Callers bring the object up to date first.
    virtual MassInertia MassInertiaIn(const CoordinateFrame& frame) = 0;
};

// A record given in the frame's axes about its origin, expressed globally: centre R c + o,
// inertia R I Rᵀ (still about the centre of mass); the mass is unchanged.
MassInertia MassInertiaToGlobal(const MassInertia& local, const CoordinateFrame& frame);
// The inverse: a global record expressed in the frame (centre Rᵀ (c − o), inertia Rᵀ I R).
MassInertia MassInertiaToFrame(const MassInertia& global, const CoordinateFrame& frame);
// A record given in a local frame L, expressed in frame F (both global): mass kept, centre R c + t, inertia
// R I Rᵀ with R = F.axesᵀ L.axes and t = F.axesᵀ (L.origin − F.origin).
MassInertia MassInertiaInFrame(const MassInertia& m, const CoordinateFrame& local, const CoordinateFrame& frame);
