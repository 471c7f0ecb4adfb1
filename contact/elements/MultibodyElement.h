// "contactMB": every geometric object fixed to any body of a list takes part in contact with the others. A second
// list of bodies keeps its members out of contact among themselves, and a list of primitive solids restricts
// contact to regions of space: each region gets a domain that pairs only the topologies inside it.
#pragma once

#include <memory>
#include <vector>

#include "contact/elements/ContactElementFrame.h"
#include "model/core/Semantic.h"

class dmsSolid;

namespace Mekvora::Contact::Geometry {
class GeneralizedSurface;
}

class dmsContactMultiBody : public dmsContactForce,
                            public Mekvora::ContactNormalVisualization,
                            public Mekvora::Semantic<dmsContactMultiBody> {
public:
    // One listed body and the model objects its fixed-geometry list yields, in list order.
    struct BodyGeometry {
        dmsPassport* body = nullptr;
        std::vector<dmsPassport*> objects;
    };

    dmsContactMultiBody();

    // Drops the drawing; Verify; a fresh drawing on success.
    bool Update() override;
    // The template, the three lists (bodies, excluded bodies, region solids), the geometry of every body, the
    // normal samples of its surfaces and planes, the blocks of the bodies.
    bool Verify() override;
    // The samples are brought to where the geometry ended, then the contact machinery is released.
    void ReleaseFixation() override;
    // Verify checked the bodies.
    bool CheckAttachments() override { return true; }
    // One topology per object of every body; (19,196) for the first object without one.
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override;
    // One infinite domain without regions; else one domain per region solid: a regular mesh for more than 64
    // discrete elements in a box region, a simple domain otherwise. (19,200) for a free region solid that
    // depends on the state of the system.
    bool SetupDomains(Mekvora::Contact::ContactManifold& manifold, DomainBodyMap& domainBodies) override;

    std::vector<BodyGeometry> bodyGeometry;
    std::vector<dmsSolid*> domainSolids;

protected:
    // The region solids are brought up to date and their regions follow them; then the contact forces.
    bool EvaluateActiveForces() override;

private:
    // The region of a solid as a contact surface whose placement this element keeps current.
    struct Region {
        dmsSolid* solid = nullptr;
        std::shared_ptr<CoordinateFrame> placement;
        std::shared_ptr<Mekvora::Contact::Geometry::GeneralizedSurface> surface;
    };
    bool ReadBodyList(int slot, std::vector<dmsPassport*>& out);
    void PlaceRegions();

    std::vector<Region> regions_;
    // Carries the free regions when the model has no ground body.
    CalculatorBody freeGround_;
};

// Fills the force-element constructor of "contactMB".
void RegisterMultibodyElement();
