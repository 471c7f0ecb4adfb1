#include "geometry/solids/SolidSphereDirectional.h"

#include <cmath>

#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Queries.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

dmsSphereDirectional::dmsSphereDirectional() : dmsSolid(dmsMethod::SOLID_SPHERE_DIRECTIONAL, 6)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidFacets));
}

bool dmsSphereDirectional::BindSolidParameters()
{
    guide = AsLine(GetParam(0));
    radiusObject = SlotValue(*this, 1);
    if (!guide || !radiusObject)
        return MissingParameter();
    if (!CheckValueDimension(radiusObject, *this, "m"))
        return false;
    double r = 0.0;
    if (!ReadValue(radiusObject, r))
        return false;
    return CheckSize(r);
}

namespace {

// Whether a sphere of radius r swept along the curve meets itself where the curve bends: some sample
// of the curvature κ along the interval reaches 1/r.
bool FoldsOverItself(const RGK::Common::Context& context, const RGK::Geometry::Curve& curve,
                     const RGK::Math::Interval& interval, double r)
{
    constexpr int kSamples = 256;
    const double a = interval.GetStart(), b = interval.GetEnd();
    if (!(r > 0) || !std::isfinite(a) || !std::isfinite(b))
        return false;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = a + (b - a) * i / kSamples;
        RGK::Math::Vector3D k;
        if (curve.EvaluateCurvature(context, t, k) != RGK::Common::Success)
            continue;
        if (k.Length() * r >= 1.0 - 1e-9)
            return true;
    }
    return false;
}

}  // namespace

bool dmsSphereDirectional::BuildBody()
{
    if (!guide || !radiusObject)
        return MissingParameter();
    double r = 0.0;
    if (!guide->BringUpToDate() || !ReadValue(radiusObject, r))
        return false;
    if (!CheckSize(r))
        return false;
    if (guide->m_curves_in_LSK.size() != 1 || guide->get_rgk_intervals().size() != 1) {
        logErrorArg(15, 25, MessageName(this));
        return false;
    }
    const RGK::Common::Context* context = SolidKernelContext();
    // A sphere wider than the guide's tightest bend folds the swept body over itself there; the kernel's
    // check does not see that, so the guide's curvature is sampled along its interval.
    if (context && FoldsOverItself(*context, guide->m_curves_in_LSK.front(), guide->get_rgk_intervals().front(), r)) {
        logErrorArg(15, 26, MessageName(this));
        return false;
    }
    RGK::Topols::Body made;
    RGK::Common::Result result = context ? ru::make_sphere_directional(*context, guide->m_curves_in_LSK.front(),
                                                                       guide->get_rgk_intervals().front(), r, made)
                                         : RGK::Common::NoSession;
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::make_sphere_directional(context, curve, interval, geom_props.radius, "
                                     "m_rgk_body_in_LSK)");
    bool intersects = false;
    result = ru::check_self_intersections(*context, made, intersects);
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::check_self_intersections(context, m_rgk_body_in_LSK, is_self_intersection)");
    if (intersects) {
        logErrorArg(15, 26, MessageName(this));
        return false;
    }
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = made;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_LSK_in_SKP = guide->m_LSK_in_SKP;
    return true;
}

void dmsSphereDirectional::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(guide);
    sets.AddDependenciesOf(radiusObject);
}
