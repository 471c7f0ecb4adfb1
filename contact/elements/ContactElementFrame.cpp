/*
 * Samples points and normals on the faces of contact geometry, carries them along with their
 * bodies, and checks and reads the inputs of an element that joins two bodies. Sampling fills
 * globalSamples; RegisterTopologies then converts them to body coordinates, from which
 * RefreshGlobalSamples rebuilds the global ones as the bodies move. BindBodies has to fill
 * elementBodies before RegisterTopologies reads its front and back. The checks log most failures
 * and return false, so that the caller can stop.
 */
#include "contact/elements/ContactElementFrame.h"

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/topology/ContactTopology.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Point.h"
#include "geometry/surfaces/Surface.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsModelLists.h"
#include "model/variables/dmsBaseVariable.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Topols.h"

namespace {

// The current placement of a sample's body; the identity for none.
CoordinateFrame BodyPlacement(const dmsPassport* body)
{
    CoordinateFrame frame;
    if (body && Bodies().BodyFrame)
        Bodies().BodyFrame(body, frame);
    return frame;
}

}  // namespace

namespace Mekvora {

// A face with neither parameter interval infinite is tried at 6 x 6 = 36 places; an infinite
// direction contributes a single one.
int ContactNormalVisualization::SampleCount(int intervalType)
{
    return intervalType == RGK::Math::Interval::Infinite ? 1 : 6;
}

// Appends to globalSamples without clearing it, so several bodies can be sampled in turn. A face
// without a parameter box, or a place that cannot be evaluated, is left out and the rest go on.
void ContactNormalVisualization::SampleBody(const RGK::Topols::Body& kernelBody, const CoordinateFrame& placement,
                                            dmsPassport* body)
{
    const RGK::Common::Context context = Contact::Geometry::KernelContext();
    const double tolerance = calcSettings().distance_tolerance;
    for (const RGK::Topols::Face& face : kernelBody.GetFaces()) {
        RGK::Math::UVBox box;
        if (face.FindUVBox(box) != RGK::Common::Success)
            continue;
        const RGK::Geometry::Surface surface = face.GetSurface();
        const RGK::Math::Interval& u = box.GetU();
        const RGK::Math::Interval& v = box.GetV();
        const int nu = SampleCount(u.GetType());
        const int nv = SampleCount(v.GetType());
        for (int i = 0; i < nu; ++i) {
            for (int j = 0; j < nv; ++j) {
                // Samples sit at the middle of equal cells, never on the interval's ends: from 0
                // to 12 with six cells they fall at 1, 3, 5, 7, 9 and 11.
                const double su = u.GetStart() + (i + 0.5) * u.GetLength() / nu;
                const double sv = v.GetStart() + (j + 0.5) * v.GetLength() / nv;
                RGK::Math::Vector3D p;
                RGK::Math::Vector3D n;
                if (surface.EvaluatePointNormal(context, su, sv, p, n) != RGK::Common::Success)
                    continue;
                int location = 0;
                // The parameter box can reach past the face's trimmed outline, so a point on the
                // surface still has to be tested against the face itself.
                if (face.CheckPoint(context, p, tolerance, location) != RGK::Common::Success || location == 0)
                    continue;
                Vector3 normal = Contact::Geometry::ToVector3(n);
                // The normal comes from the underlying surface, whose direction a face can
                // reverse.
                if (!face.GetOrientation())
                    normal = normal * -1.0;
                const Vector3 point = Contact::Geometry::ToVector3(p);
                // The normal is a direction and is only rotated; the point is also shifted by the
                // origin.
                globalSamples.push_back({body, placement.axes * normal, placement.axes * point + placement.origin});
            }
        }
    }
}

void ContactNormalVisualization::SampleSurface(const dmsSurface& surface, dmsPassport* body)
{
    SampleBody(surface.get_rgk_body_in_LSK(), surface.get_LSK_in_SKP(), body);
}

// A plane without a sheet body adds no samples.
void ContactNormalVisualization::SamplePlane(const dmsPlane& plane, dmsPassport* body)
{
    if (const auto sheet = plane.get_rgk_sheet_body())
        SampleBody(*sheet, plane.get_LSK_in_SKP(), body);
}

// Stores each sample relative to its body's current placement, using the transposed axes as the
// inverse rotation. With unit axes, a body at (1, 0, 0) and a sample at (3, 0, 0) give the local
// point (2, 0, 0); once the body is at (5, 0, 0), RefreshGlobalSamples puts the sample at (7, 0,
// 0). A sample without a body keeps its coordinates.
void ContactNormalVisualization::ToBodyFrames()
{
    inBodyFrames_ = true;
    localSamples.clear();
    for (const ContactSample& sample : globalSamples) {
        const CoordinateFrame frame = BodyPlacement(sample.body);
        const Matrix3 toBody = frame.axes.transposed();
        localSamples.push_back({sample.body, toBody * sample.normal, toBody * (sample.point - frame.origin)});
    }
}

void ContactNormalVisualization::RefreshGlobalSamples()
{
    // Until ToBodyFrames has run, globalSamples is the only valid source, and rebuilding it from
    // localSamples would lose the samples.
    if (!inBodyFrames_)
        return;
    globalSamples.clear();
    for (const ContactSample& sample : localSamples) {
        const CoordinateFrame frame = BodyPlacement(sample.body);
        globalSamples.push_back({sample.body, frame.axes * sample.normal, frame.axes * sample.point + frame.origin});
    }
}

void ContactNormalVisualization::ReleaseSamples()
{
    // The refresh must come before the flag is cleared, since it returns at once without the flag.
    // The global samples then stay at the bodies' last placement.
    RefreshGlobalSamples();
    inBodyFrames_ = false;
}

}  // namespace Mekvora

// Kinds 0 to 3 set bits 0 to 3 and kind 7 sets bit 4, so kinds 0 and 7 together give 17. Repeated
// kinds change nothing; null topologies and other kinds are passed over.
std::uint32_t KindMaskOf(const std::vector<Mekvora::Contact::Domain::TopologyPtr>& topologies)
{
    std::uint32_t mask = 0;
    for (const auto& topology : topologies) {
        if (!topology)
            continue;
        switch (topology->Kind()) {
        case 0: mask |= 1; break;
        case 1: mask |= 2; break;
        case 2: mask |= 4; break;
        case 3: mask |= 8; break;
        case 7: mask |= 16; break;
        default: break;
        }
    }
    return mask;
}

dmsContactPairElement::dmsContactPairElement(int methodCode, int paramCount)
    : dmsContactForce(2, methodCode, paramCount), Mekvora::SystemSensors(static_cast<dmsContactForce&>(*this))
{
}

// Gives null as soon as a link from the object through its target and geometry to the body is
// missing. CheckAttachments reports that case, and BindBodies leaves its binding untouched.
dmsPassport* dmsContactPairElement::BodyOf(dmsPassport* object)
{
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    BaseGeom* geometry = target ? target->AsResolvedBaseGeom() : nullptr;
    return geometry ? geometry->body : nullptr;
}

// Sensors are created only while sensorsCreated is unset, so repeated updates do not ask for them
// again. A failed Verify returns before the sensors are switched to refreshing and the drawing is
// rebuilt.
bool dmsContactPairElement::Update()
{
    DropDrawObject();
    if (!sensorsCreated)
        CreateSensors();
    if (!Verify())
        return false;
    for (dmsContactSensor* sensor : sensors)
        if (sensor)
            sensor->SetRefreshEachStep(true);
    RebuildDrawing(*this);
    return true;
}

void dmsContactPairElement::ReleaseFixation()
{
    ReleaseSamples();
    dmsContactForce::ReleaseFixation();
}

bool dmsContactPairElement::CheckAttachments()
{
    dmsPassport* a = FirstObject();
    dmsPassport* b = SecondObject();
    for (dmsPassport* object : {a, b}) {
        if (!BodyOf(object)) {
            logErrorArgs2(19, 84, FullDottedName(this), object ? FullDottedName(object) : std::string());
            return false;
        }
    }
    // Both bodies are known to exist here, so equality means one shared body and not two missing
    // ones.
    if (BodyOf(a) == BodyOf(b)) {
        logErrorArg(19, 198, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsContactPairElement::ReadTemplate(int slot)
{
    dmsPassport* parameter = GetParam(slot);
    dmsPassport* target = parameter ? parameter->GetTarget() : nullptr;
    // Assigned before the test, so a target that is absent or of another type also clears a
    // template read earlier.
    contactTemplate = dynamic_cast<Mekvora::Contact::Model::ContactTemplate*>(target);
    if (contactTemplate)
        return true;
    logErrorArgs2(19, 106, target ? FullDottedName(target) : std::string(), FullDottedName(this));
    return false;
}

// The radius is optional: an absent or unset parameter succeeds with 0. Each failure returns false
// with radius still 0, because the value is stored only after the unit, evaluation and sign
// checks.
bool dmsContactPairElement::ReadRadius(int slot, double& radius)
{
    radius = 0.0;
    dmsPassport* parameter = GetParam(slot);
    if (!parameter || IsOptionalUnset(GetParamRaw(slot)))
        return true;
    dmsPassport* target = parameter->GetTarget();
    const Unit& length = forceparams::UnitOf("[m]");
    dmsBaseVariable* variable = AsVariable(target);
    if (!variable || !variable->MatchUnit(length)) {
        logError(26, 132);
        addMessageArg(FullDottedName(target));
        addMessageArg(FullDottedName(this));
        addMessageArg(unitToString(length));
        return false;
    }
    double value = 0.0;
    if (!variable->CurrentValue(value))
        return false;
    // The small margin lets rounding noise around zero pass: -5e-9 is accepted, -1e-7 is refused.
    if (value < -1e-8) {
        logErrorArgs2(26, 133, FullDottedName(target), FullDottedName(this));
        return false;
    }
    radius = value;
    return true;
}

void dmsContactPairElement::BindBodies()
{
    dmsPassport* a = BodyOf(FirstObject());
    dmsPassport* b = BodyOf(SecondObject());
    if (!a || !b)
        return;
    // The order matters: RegisterTopologies matches the front body to the first topology and the
    // back body to the second.
    elementBodies = {a, b};
    BodyBinding().BindBodies(elementBodies);
}

void dmsContactPairElement::FinishVerify()
{
    InitActiveState();
    // Only an existing drawing is rebuilt here, whereas Update rebuilds without asking.
    if (DrawObject())
        RebuildDrawing(*this);
}

// Needs elementBodies filled, as front and back are read unchecked. A null topology returns false
// before the map, the samples or kindMask change, though topologies already holds the new pair and
// the first may have been updated.
bool dmsContactPairElement::RegisterTopologies(TopologyBodyMap& topologyBodies, const TopologyPtr& first,
                                               const TopologyPtr& second, bool update, std::uint32_t mask)
{
    topologies = {first, second};
    dmsPassport* objects[] = {FirstObject(), SecondObject()};
    for (int k = 0; k < 2; ++k) {
        const TopologyPtr& topology = topologies[static_cast<std::size_t>(k)];
        if (!topology) {
            logErrorArgs2(19, 196, FullDottedName(this), objects[k] ? FullDottedName(objects[k]) : std::string());
            return false;
        }
        if (update)
            topology->Update();
    }
    const CalculatorBody* firstBody = CalculatorBodyOf(elementBodies.front());
    const CalculatorBody* lastBody = CalculatorBodyOf(elementBodies.back());
    topologyBodies.emplace(first, firstBody);
    // The topology and its Body() are both entered as keys, so either one leads to the same
    // calculator body.
    topologyBodies.emplace(first->Body(), firstBody);
    topologyBodies.emplace(second, lastBody);
    topologyBodies.emplace(second->Body(), lastBody);
    // Sampling must be finished by now: a sample added to globalSamples later has no local copy
    // and disappears at the next refresh.
    ToBodyFrames();
    kindMask = mask;
    return true;
}
