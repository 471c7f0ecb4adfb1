// What the two-object contact elements share: the normal-marker samples of their surfaces and planes, the
// three object sensors, the checks of their attachments, of their contact radius and of their template, and the
// common walk that registers their two topologies with their two bodies.
#pragma once

#include <vector>

#include "base/Vector3.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/ContactSensors.h"

namespace RGK::Topols {
class Body;
}
class dmsPlane;
class dmsSurface;

namespace Mekvora {

// One normal marker: the body it moves with (null for an object fixed to none), the normal (not normalised) and
// the point.
struct ContactSample {
    dmsPassport* body = nullptr;
    Vector3 normal;
    Vector3 point;
};

class ContactNormalVisualization {
public:
    virtual ~ContactNormalVisualization() = default;

    // Samples along one parameter interval of a face: one for an infinite interval, six for a bounded or a
    // periodic one.
    static int SampleCount(int intervalType);

    // For every face of the kernel body (given in its own frame, placed by `placement`): a grid of
    // SampleCount(u) × SampleCount(v) points at the cell middles of the face's parameter box, each kept when the
    // surface evaluates there and the point lies on the face; normals follow the face's orientation.
    void SampleBody(const RGK::Topols::Body& kernelBody, const CoordinateFrame& placement, dmsPassport* body);
    void SampleSurface(const dmsSurface& surface, dmsPassport* body);
    void SamplePlane(const dmsPlane& plane, dmsPassport* body);

    // localSamples := the global samples in their bodies' frames (Rᵀn, Rᵀ(p − O)).
    void ToBodyFrames();
    // globalSamples := the local samples at their bodies' current placements (Rn, Rp + O). Only after ToBodyFrames:
    // samples that never went to the bodies' frames (a preparation refused before) stay as they are.
    void RefreshGlobalSamples();
    // The samples return to the global frame at the bodies' placements and stop following them.
    void ReleaseSamples();

    std::vector<ContactSample> globalSamples;
    std::vector<ContactSample> localSamples;

private:
    bool inBodyFrames_ = false;
};

}  // namespace Mekvora

// The base of the two-object contact elements: two geometric objects, each fixed to a body of its own, a contact
// template, and the keys "work", "color", "visible".
class dmsContactPairElement : public dmsContactForce,
                              public Mekvora::ContactNormalVisualization,
                              public Mekvora::SystemSensors {
public:
    dmsContactPairElement(int methodCode, int paramCount);

    // Drops the drawing; makes the sensors on the first call; Verify; then the sensors are computed after every
    // step and a fresh drawing is made.
    bool Update() override;
    // The samples are brought to where the geometry ended, then the contact machinery is released.
    void ReleaseFixation() override;
    // (19,84) for the first of the two objects fixed to no body, (19,198) when both sit on one body.
    bool CheckAttachments() override;

    // The two objects in the element's order (the first one's body is the first body).
    virtual dmsPassport* FirstObject() const = 0;
    virtual dmsPassport* SecondObject() const = 0;

    // The body an object is fixed to; null for none.
    static dmsPassport* BodyOf(dmsPassport* object);

protected:
    // contactTemplate from the slot; (19,106) naming the slot's object and the element when it is no template.
    bool ReadTemplate(int slot);
    // The contact radius of the slot (0 when absent): (26,132) when it is not a length, (26,133) below -1e-8.
    bool ReadRadius(int slot, double& radius);
    // When both objects are fixed to bodies: elementBodies := (first body, second body), bound to the blocks.
    void BindBodies();
    // The shared end of a Verify: the initial on/off state, and a drawing that exists is made afresh.
    void FinishVerify();
    // Keeps the two topologies; the first empty one is reported (19,196) with its object and answers false.
    // update: each present topology is brought up to date on the way. Then both are recorded with their
    // bodies, the samples go to the bodies' frames and kindMask is set.
    bool RegisterTopologies(TopologyBodyMap& topologyBodies, const TopologyPtr& first, const TopologyPtr& second,
                            bool update, std::uint32_t mask);
};

// The kind mask of a set of topologies: bit 0 a body, 1 a sphere, 2 a sphere-line, 3 a super-ellipsoid, 4 a point.
std::uint32_t KindMaskOf(const std::vector<Mekvora::Contact::Domain::TopologyPtr>& topologies);
