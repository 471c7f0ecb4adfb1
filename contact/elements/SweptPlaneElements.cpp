#include "contact/elements/SweptPlaneElements.h"

#include <cmath>

#include "contact/elements/ObjectTopologies.h"
#include "contact/geometry/KernelAccess.h"
#include "geometry/construction/Vector.h"
#include "geometry/lines/Line.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Geometry.h"

namespace cm = Mekvora::Contact::Model;

namespace {

// Slots of "contactPLplane": point, line, vector, template, "RC".
constexpr int kPlanePointSlot = 0;
constexpr int kPlaneLineSlot = 1;
constexpr int kPlaneVectorSlot = 2;
constexpr int kPlaneTemplateSlot = 3;
constexpr int kPlaneRadiusSlot = 4;
// Slots of "contactLLplane": swept line, second line, vector, template.
constexpr int kLinesFirstSlot = 0;
constexpr int kLinesSecondSlot = 1;
constexpr int kLinesVectorSlot = 2;
constexpr int kLinesTemplateSlot = 3;

// A radius at most this large is a point.
constexpr double kPointRadius = 1e-8;

dmsPassport* Target(dmsPassport* object) { return object ? object->GetTarget() : nullptr; }

template <class T>
dmsPassport* Make()
{
    return new T();
}

}  // namespace

bool dmsSweptPlaneElement::ReadDirection(int slot)
{
    dmsPassport* target = Target(GetParam(slot));
    auto* vector = dynamic_cast<dmsVector*>(target ? target->AsResolvedBaseGeom() : nullptr);
    if (!vector || !vector->BringUpToDate())
        return false;
    direction = vector->direction;
    return true;
}

void dmsSweptPlaneElement::SampleSweptLine()
{
    globalSamples.clear();
    dmsLine* swept = AsLine(line);
    if (!swept)
        return;
    RgkCurves curves;
    if (!swept->get_rgk_curves_in_SKP(curves))
        return;
    const RgkIntervals& intervals = swept->get_rgk_intervals();
    dmsPassport* body = BodyOf(line);
    const RGK::Common::Context context = Mekvora::Contact::Geometry::KernelContext();
    const std::size_t count = std::min(curves.size(), intervals.size());
    for (std::size_t k = 0; k < count; ++k) {
        const RGK::Math::Interval& interval = intervals[k];
        const int samples = SampleCount(interval.GetType());
        for (int i = 0; i < samples; ++i) {
            const double t =
                samples == 1 ? interval.GetCenter() : interval.GetStart() + i * interval.GetLength() / samples;
            RGK::Math::Vector3D p;
            RGK::Math::Vector3D tangent;
            if (curves[k].EvaluatePoint(context, t, p) != RGK::Common::Success ||
                curves[k].EvaluateTangent(context, t, tangent) != RGK::Common::Success)
                continue;
            const Vector3 point = Mekvora::Contact::Geometry::ToVector3(p);
            const Vector3 normal = cross(Mekvora::Contact::Geometry::ToVector3(tangent), direction);
            globalSamples.push_back({body, normal, point});
        }
    }
}

// ---- "contactPLplane" ----

dmsContactPLplane::dmsContactPLplane() : dmsSweptPlaneElement(dmsMethod::CONTACT_PLANE_POINT_LINE, 8) {}

bool dmsContactPLplane::Verify()
{
    point = Target(GetParam(kPlanePointSlot));
    line = Target(GetParam(kPlaneLineSlot));
    direction = {};
    ReadDirection(kPlaneVectorSlot);
    if (!ReadTemplate(kPlaneTemplateSlot))
        return false;
    if (!ReadRadius(kPlaneRadiusSlot, radius))
        return false;
    SampleSweptLine();
    BindBodies();
    FinishVerify();
    return true;
}

bool dmsContactPLplane::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    const bool pointContact = std::fabs(radius) <= kPointRadius;
    const TopologyPtr strip = cm::MakePlaneStripTopology(line, direction);
    const TopologyPtr touching = pointContact ? cm::BuildTopology(point, true) : cm::MakeSphereAtPoint(point, radius);
    return RegisterTopologies(topologyBodies, strip, touching, true, pointContact ? 16u + 1u : 2u + 1u);
}

// ---- "contactLLplane" ----

dmsContactLLplane::dmsContactLLplane() : dmsSweptPlaneElement(dmsMethod::CONTACT_PLANE_LINE_LINE, 7) {}

bool dmsContactLLplane::Verify()
{
    line = Target(GetParam(kLinesFirstSlot));
    secondLine = Target(GetParam(kLinesSecondSlot));
    direction = {};
    ReadDirection(kLinesVectorSlot);
    if (!ReadTemplate(kLinesTemplateSlot))
        return false;
    SampleSweptLine();
    BindBodies();
    FinishVerify();
    return true;
}

bool dmsContactLLplane::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    const TopologyPtr strip = cm::MakePlaneStripTopology(line, direction);
    const TopologyPtr wire = cm::BuildTopology(secondLine, true);
    return RegisterTopologies(topologyBodies, strip, wire, true, KindMaskOf({strip, wire}) | 1u);
}

void RegisterSweptPlaneElements()
{
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::CONTACT_PLANE_POINT_LINE, &Make<dmsContactPLplane>);
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::CONTACT_PLANE_LINE_LINE, &Make<dmsContactLLplane>);
}
