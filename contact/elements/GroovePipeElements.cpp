#include "contact/elements/GroovePipeElements.h"

#include "base/MessageLog.h"
#include "contact/elements/ObjectTopologies.h"
#include "geometry/lines/Line.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace cm = Mekvora::Contact::Model;

namespace {

// Slots of "contactPLgroove": point, vector, line, gap function, template, "RC".
constexpr int kGroovePointSlot = 0;
constexpr int kGrooveVectorSlot = 1;
constexpr int kGrooveLineSlot = 2;
constexpr int kGrooveFunctionSlot = 3;
constexpr int kGrooveTemplateSlot = 4;
constexpr int kGrooveRadiusSlot = 5;
// Slots of "contactPLpipe": point, line, gap function, template, "RC".
constexpr int kPipePointSlot = 0;
constexpr int kPipeLineSlot = 1;
constexpr int kPipeFunctionSlot = 2;
constexpr int kPipeTemplateSlot = 3;
constexpr int kPipeRadiusSlot = 4;

dmsPassport* Target(dmsPassport* object) { return object ? object->GetTarget() : nullptr; }

template <class T>
dmsPassport* Make()
{
    return new T();
}

}  // namespace

dmsGrooveElement::dmsGrooveElement(int methodCode, int paramCount)
    : dmsContactPairElement(methodCode, paramCount),
      gapSource(this, forceparams::UnitOf("[m]"), forceparams::UnitOf("[m]"), {forceparams::UnitOf("[m]")})
{
}

std::function<bool(double&, double)> dmsGrooveElement::make_groove_function()
{
    return [this](double& value, double s) {
        if (!gapSource.Value(value, s))
            return false;
        value += radius;
        return true;
    };
}

Mekvora::Contact::Geometry::GrooveProfile dmsGrooveElement::Profile() const
{
    const std::function<bool(double&, double)> function = gapFunction;
    return [function](double s, double& value) { return function && function(value, s); };
}

bool dmsGrooveElement::VerifyGroove(int functionSlot, int templateSlot, int radiusSlot)
{
    dmsLine* centre = AsLine(line);
    if (centre && centre->BringUpToDate() && centre->m_curves_in_LSK.size() >= 2) {
        logErrorArg(19, 197, FullDottedName(this));
        return false;
    }
    gapSource.Assign(Target(GetParam(functionSlot)));
    if (!gapSource.Verify())
        return false;
    gapFunction = make_groove_function();
    if (!ReadTemplate(templateSlot))
        return false;
    if (!ReadRadius(radiusSlot, radius))
        return false;
    beginClosed = false;
    endClosed = false;
    if (const dmsDictionary* dictionary = dmsDictionary::Instance()) {
        const auto closed = [&](int key) {
            const int index = dictionary->FindParamByKey(TypeCode(), MethodCode(), key);
            if (index < 0 || index >= SlotCount())
                return false;
            dmsPassport* parameter = GetParam(index);
            const auto* flag = dynamic_cast<const dmsFlagHolder*>(parameter ? parameter->GetTarget() : nullptr);
            return flag && flag->FlagValue() == dmsFlag::flagClosedEdge;
        };
        beginClosed = closed(dmsKey::keyBeginEdge);
        endClosed = closed(dmsKey::keyEndEdge);
    }
    BindBodies();
    FinishVerify();
    return true;
}

// ---- "contactPLgroove" ----

dmsContactPLgroove::dmsContactPLgroove() : dmsGrooveElement(dmsMethod::CONTACT_GROOVE_POINT_LINE, 11) {}

bool dmsContactPLgroove::Verify()
{
    point = Target(GetParam(kGroovePointSlot));
    axisVector = Target(GetParam(kGrooveVectorSlot));
    line = Target(GetParam(kGrooveLineSlot));
    return VerifyGroove(kGrooveFunctionSlot, kGrooveTemplateSlot, kGrooveRadiusSlot);
}

bool dmsContactPLgroove::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    const TopologyPtr groove = cm::MakeFlatGrooveTopology(line, axisVector, Profile(), radius, beginClosed, endClosed);
    const TopologyPtr axis = cm::MakeAxisLineTopology(point, axisVector);
    return RegisterTopologies(topologyBodies, groove, axis, false, KindMaskOf({groove, axis}) | 1u);
}

// ---- "contactPLpipe" ----

dmsContactPLpipe::dmsContactPLpipe() : dmsGrooveElement(dmsMethod::CONTACT_PIPE_POINT_LINE, 10) {}

bool dmsContactPLpipe::Verify()
{
    point = Target(GetParam(kPipePointSlot));
    line = Target(GetParam(kPipeLineSlot));
    return VerifyGroove(kPipeFunctionSlot, kPipeTemplateSlot, kPipeRadiusSlot);
}

bool dmsContactPLpipe::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    const TopologyPtr pipe = cm::MakeRoundGrooveTopology(line, Profile(), radius, beginClosed, endClosed);
    const TopologyPtr touching = cm::BuildTopology(point, true);
    return RegisterTopologies(topologyBodies, pipe, touching, false, KindMaskOf({pipe, touching}) | 17u);
}

void RegisterGroovePipeElements()
{
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::CONTACT_GROOVE_POINT_LINE, &Make<dmsContactPLgroove>);
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::CONTACT_PIPE_POINT_LINE, &Make<dmsContactPLpipe>);
}
