// "spin": the section line's curves revolved about an axis (through the axis vector's start point)
// by an angle, a full turn when none is given, measured from a reference vector when one is.
#pragma once

#include <optional>

#include "geometry/ru/Builders.h"
#include "geometry/solids/Solid.h"

class dmsLine;
class dmsVector;

class dmsSolidSpin : public dmsSolid {
public:
    dmsSolidSpin();

    ru::RotationWireframeData m_wireframe_data;

    // The mass properties of the solid in its own frame, integrated exactly over the sampled generatrix
    // (axial coordinate and radius, piece by piece): a revolved trapezoid per piece. The axis, the point on it
    // and the optional angle reference are in the local frame. Zero mass or density, fewer than two profile
    // points or no volume give zeros; a failing kernel call (47,0) and false.
    bool ComputeRevolutionMIP(const RGK::Topols::Body& generatrix, const Vector3& axis, const Vector3& fixation,
                              const std::optional<Vector3>& reference, double Fi);

protected:
    void AdoptPooledBody(const PooledSolidBody& made) override { m_wireframe_data = made.rotation; }
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    dmsLine* section = nullptr;
    dmsVector* axis = nullptr;
};
