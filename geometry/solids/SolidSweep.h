// "sweep" among the solids: the closed contour line moved along a path line, turned by the
// alignment, twisted and scaled by the laws; the body lies in the contour line's frame.
#pragma once

#include <optional>

#include "geometry/solids/Solid.h"
#include "geometry/solids/SweepBuilder.h"
#include "model/variables/ValueSource.h"

class dmsSolidSweep : public dmsSolid {
public:
    dmsSolidSweep();

    // The contour sheet, the path wire and the laws of the last successful build (for the drawing).
    RGK::Topols::Body m_contour_body;
    RGK::Topols::Body m_path_body;
    int m_is_parallel = 0;
    std::optional<RGK::Math::ScalarFunctionByCurve> m_twist_law;
    std::optional<int> m_scale_type;
    std::optional<RGK::Math::ScalarFunctionByCurve> m_scale_law;
    std::optional<RGK::Math::Vector3D> m_scale_point;

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    SweepParameters params;
    ValueSource m_twist_source;
    ValueSource m_scale_source;
};
