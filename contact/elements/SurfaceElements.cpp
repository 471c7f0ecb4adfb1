#include "contact/elements/SurfaceElements.h"

#include <cmath>

#include "base/MessageLog.h"
#include "contact/elements/ObjectTopologies.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Plane.h"
#include "geometry/surfaces/Surface.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

namespace {

// Slots of "contactPS2" and "contactGG".
constexpr int kPS2Point = 0;
constexpr int kPS2Surface = 1;
constexpr int kPS2Template = 2;
constexpr int kPS2Radius = 3;
constexpr int kPS2Slots = 7;
constexpr int kGGFirst = 0;
constexpr int kGGSecond = 1;
constexpr int kGGTemplate = 2;
constexpr int kGGSlots = 6;

dmsPassport* TargetOf(dmsPassport* object) { return object ? object->GetTarget() : nullptr; }

BaseGeom* GeometryOf(dmsPassport* object)
{
    dmsPassport* target = TargetOf(object);
    return target ? target->AsResolvedBaseGeom() : nullptr;
}

// Normal markers of a surface or a plane object, moving with its body.
void SampleObject(Mekvora::ContactNormalVisualization& samples, dmsPassport* object)
{
    dmsPassport* target = TargetOf(object);
    if (const auto* surface = dynamic_cast<const dmsSurface*>(target))
        samples.SampleSurface(*surface, dmsContactPairElement::BodyOf(target));
    else if (const auto* plane = dynamic_cast<const dmsPlane*>(target))
        samples.SamplePlane(*plane, dmsContactPairElement::BodyOf(target));
}

}  // namespace

// ---- point against a surface ----

dmsContactPS2::dmsContactPS2() : dmsContactPairElement(methodcode::CONTACT_POINT_SURFACE, kPS2Slots) {}

bool dmsContactPS2::Verify()
{
    point = TargetOf(GetParam(kPS2Point));
    surface = TargetOf(GetParam(kPS2Surface));
    if (!ReadTemplate(kPS2Template))
        return false;
    if (!ReadRadius(kPS2Radius, radius))
        return false;
    globalSamples.clear();
    SampleObject(*this, surface);
    BindBodies();
    FinishVerify();
    return true;
}

// ---- geometry against geometry ----

dmsContactGG::dmsContactGG() : dmsContactPairElement(methodcode::CONTACT_GEOMETRY_GEOMETRY, kGGSlots) {}

dmsPassport* dmsContactGG::FirstObject() const { return firstGeometry; }
dmsPassport* dmsContactGG::SecondObject() const { return secondGeometry; }

bool dmsContactGG::Verify()
{
    firstGeometry = GeometryOf(GetParam(kGGFirst));
    secondGeometry = GeometryOf(GetParam(kGGSecond));
    if (!firstGeometry || !secondGeometry) {
        logErrorArg(19, 194, FullDottedName(this));
        return false;
    }
    if (firstGeometry == secondGeometry) {
        logErrorArg(19, 195, FullDottedName(this));
        return false;
    }
    if (!ReadTemplate(kGGTemplate))
        return false;
    globalSamples.clear();
    SampleObject(*this, firstGeometry);
    SampleObject(*this, secondGeometry);
    BindBodies();
    FinishVerify();
    return true;
}

bool dmsContactPS2::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    namespace cm = Mekvora::Contact::Model;
    const TopologyPtr first = cm::BuildTopology(surface, true);
    const bool sphere = std::abs(radius) > 1e-8;
    const TopologyPtr second = sphere ? cm::MakeSphereAtPoint(point, radius) : cm::BuildTopology(point, true);
    return RegisterTopologies(topologyBodies, first, second, true, sphere ? 3 : 17);
}

bool dmsContactGG::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    namespace cm = Mekvora::Contact::Model;
    const TopologyPtr first = cm::BuildTopology(firstGeometry, true);
    const TopologyPtr second = cm::BuildTopology(secondGeometry, true);
    return RegisterTopologies(topologyBodies, first, second, false, KindMaskOf({first, second}));
}

void RegisterContactElements()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::CONTACT_POINT_SURFACE,
                               []() -> dmsPassport* { return new dmsContactPS2(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::CONTACT_GEOMETRY_GEOMETRY,
                               []() -> dmsPassport* { return new dmsContactGG(); });
}
