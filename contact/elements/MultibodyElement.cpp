/*
 * Gathers the geometry fixed to a list of bodies and sets up contact among it, either throughout
 * space or only inside regions given by solids. Verify turns the parameter slots into lists,
 * groups the fixed objects by body and binds the bodies. BuildTopologies makes the topologies from
 * those groups, and SetupDomains needs them and their kind mask, so it must run after it. A
 * region's surface shares its placement frame with the element, so PlaceRegions moves the region
 * by rewriting that frame, which EvaluateActiveForces does before the forces are computed.
 */
#include "contact/elements/MultibodyElement.h"

#include <algorithm>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "contact/domains/ContactDomain.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/ObjectTopologies.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Point.h"
#include "geometry/solids/Solid.h"
#include "geometry/surfaces/Surface.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsCodes.h"

namespace ct = Mekvora::Contact;
namespace cm = Mekvora::Contact::Model;

namespace {

// Slots: bodies, template, "excludedBodies", "contactDomains".
constexpr int kBodiesSlot = 0;
constexpr int kTemplateSlot = 1;
// This slot and the next are optional: Verify treats an unset or null one as an empty list instead
// of failing.
constexpr int kExcludedSlot = 2;
constexpr int kDomainsSlot = 3;

// Above this many discrete elements a box region is searched cell by cell.
constexpr std::size_t kSimpleDomainLimit = 64;

dmsPassport* Target(dmsPassport* object) { return object ? object->GetTarget() : nullptr; }

// The region surface of a primitive solid's contact shape about its own (shared) placement; null for a solid
// without one.
std::shared_ptr<ct::Geometry::GeneralizedSurface> RegionSurface(const SolidContactShape& shape,
                                                                const std::shared_ptr<CoordinateFrame>& placement)
{
    namespace geo = ct::Geometry;
    // Only the cylinder case uses this setting, for its profile along the axis. Its other exponent
    // stays at 1, as both do for the sphere, which keeps the section across the axis round.
    const double exponent = calcSettings().superellipsoid_parameter;
    switch (shape.shape) {
    case SolidContactShape::Shape::Box: {
        auto box = std::make_shared<geo::AABB>(Vector3{}, placement);
        box->SetExtents(shape.semiAxes);  // a box keeps its full extents there
        return box;
    }
    case SolidContactShape::Shape::Sphere: {
        auto sphere = std::make_shared<geo::Sphere>(geo::GeometryKind::Sphere, placement);
        sphere->semiAxes = shape.semiAxes;
        sphere->exponentU = sphere->exponentV = 1.0;
        return sphere;
    }
    case SolidContactShape::Shape::Cylinder: {
        auto cylinder = std::make_shared<geo::Cylinder>(geo::GeometryKind::Cylinder, placement);
        cylinder->semiAxes = shape.semiAxes;
        cylinder->exponentU = 1.0;
        cylinder->exponentV = exponent;
        return cylinder;
    }
    case SolidContactShape::Shape::SuperEllipsoid: {
        auto solid = std::make_shared<geo::SuperEllipsoid>(geo::GeometryKind::SuperEllipsoid, placement);
        solid->semiAxes = shape.semiAxes;
        // The solid's first exponent shapes the sections across z (the geometry's u), the second those along it.
        solid->exponentU = shape.exponent1;
        solid->exponentV = shape.exponent2;
        return solid;
    }
    }
    // A shape kind without a case above ends here; SetupDomains reports the null surface as error
    // (19,199).
    return nullptr;
}

// Instantiated as a plain function pointer for the constructor table. The object comes from new,
// so whoever calls it takes ownership.
template <class T>
dmsPassport* Make()
{
    return new T();
}

}  // namespace

dmsContactMultiBody::dmsContactMultiBody() : dmsContactForce(0, dmsMethod::CONTACT_MULTIBODY, 7) {}

bool dmsContactMultiBody::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

// Resolves the references first and drops repeats afterwards, keeping the order of first
// appearance: a list A, B, A, or one naming A through a second reference, gives A, B. On failure
// out may hold the bodies read so far, so callers must not use it then.
bool dmsContactMultiBody::ReadBodyList(int slot, std::vector<dmsPassport*>& out)
{
    out.clear();
    if (!functionsupport::CheckElementTypes(this, slot, dmsType::BODY))
        return false;
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, slot, elements);
    for (dmsPassport* element : elements) {
        dmsPassport* body = Target(element);
        if (!dynamic_cast<dmsBodyClassic*>(body))
            return false;
        if (std::find(out.begin(), out.end(), body) == out.end())
            out.push_back(body);
    }
    return true;
}

bool dmsContactMultiBody::Verify()
{
    dmsPassport* templateObject = Target(GetParam(kTemplateSlot));
    // The cast also resets the member, so a failed Verify leaves no template from an earlier run
    // behind.
    contactTemplate = dynamic_cast<cm::ContactTemplate*>(templateObject);
    if (!contactTemplate) {
        logErrorArgs2(19, 106, templateObject ? FullDottedName(templateObject) : std::string(), FullDottedName(this));
        return false;
    }
    if (!ReadBodyList(kBodiesSlot, elementBodies))
        return false;
    noContactBodies.clear();
    if (!IsOptionalUnset(GetParamRaw(kExcludedSlot)) && GetParam(kExcludedSlot)) {
        std::vector<dmsPassport*> excluded;
        if (!ReadBodyList(kExcludedSlot, excluded))
            return false;
        noContactBodies.insert(excluded.begin(), excluded.end());
    }
    // The region state is reset before the slot is read, so clearing the parameter between two
    // calls brings back the unbounded domain.
    infiniteDomain = true;
    domainSolids.clear();
    if (!IsOptionalUnset(GetParamRaw(kDomainsSlot)) && GetParam(kDomainsSlot)) {
        if (!functionsupport::CheckElementTypes(this, kDomainsSlot, dmsType::SOLID))
            return false;
        std::vector<dmsPassport*> elements;
        functionsupport::SlotListElements(this, kDomainsSlot, elements);
        for (dmsPassport* element : elements) {
            dmsSolid* solid = AsSolid(Target(element));
            // These are the primitive kinds RegionSurface has a case for. A kind added here needs
            // a case there too, or the element passes Verify and fails later in SetupDomains.
            static const int allowed[] = {dmsMethod::SOLID_BOX, dmsMethod::SOLID_SPHERE, dmsMethod::SOLID_CYLINDER,
                                          dmsMethod::SOLID_SUPERELLIPSOID};
            if (!solid || std::find(std::begin(allowed), std::end(allowed), solid->MethodCode()) == std::end(allowed)) {
                logErrorArg(19, 199, FullDottedName(this));
                return false;
            }
            domainSolids.push_back(solid);
        }
        // A list that is set but has no elements counts as no restriction, not as a restriction to
        // nothing.
        infiniteDomain = domainSolids.empty();
    }

    // One entry is made for each listed body, even one without fixed geometry, so the entries run
    // parallel to elementBodies. Null fixables and those without an owner are skipped.
    bodyGeometry.clear();
    for (dmsPassport* body : elementBodies) {
        BodyGeometry entry{body, {}};
        if (const auto* holder = dynamic_cast<const dmsBodyClassic*>(body))
            for (IFixable* fixable : holder->Fixables())
                if (dmsPassport* object = fixable ? fixable->Owner() : nullptr)
                    entry.objects.push_back(object);
        bodyGeometry.push_back(std::move(entry));
    }

    globalSamples.clear();
    for (const BodyGeometry& entry : bodyGeometry)
        for (dmsPassport* object : entry.objects) {
            if (const auto* surface = dynamic_cast<const dmsSurface*>(object))
                SampleSurface(*surface, entry.body);
            else if (const auto* plane = dynamic_cast<const dmsPlane*>(object))
                SamplePlane(*plane, entry.body);
        }

    // The count is that of the list without repeats, the same list that is bound next: three
    // entries naming two bodies give a count of 2.
    Init(static_cast<int>(elementBodies.size()), 0);
    BodyBinding().BindBodies(elementBodies);
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

void dmsContactMultiBody::ReleaseFixation()
{
    RefreshGlobalSamples();
    dmsContactForce::ReleaseFixation();
    // With the list empty, PlaceRegions has nothing to move until SetupDomains fills it again.
    regions_.clear();
}

bool dmsContactMultiBody::BuildTopologies(TopologyBodyMap& topologyBodies)
{
    topologies.clear();
    topologyBodies.clear();
    for (const BodyGeometry& entry : bodyGeometry) {
        const CalculatorBody* body = CalculatorBodyOf(entry.body);
        for (dmsPassport* object : entry.objects) {
            TopologyPtr topology = cm::BuildTopology(object, true);
            if (!topology) {
                logErrorArgs2(19, 196, FullDottedName(this), FullDottedName(object));
                return false;
            }
            // Both the topology and the body it belongs to are keys, so the carrying body can be
            // looked up from either. These entries must come before the push_back, which moves the
            // pointer away.
            topologyBodies.emplace(topology, body);
            topologyBodies.emplace(topology->Body(), body);
            topologies.push_back(std::move(topology));
        }
    }
    ToBodyFrames();
    // SetupDomains passes this mask to the domains it creates, so it has to cover the complete
    // list and is computed after the loop.
    kindMask = KindMaskOf(topologies);
    return true;
}

bool dmsContactMultiBody::SetupDomains(ct::ContactManifold& manifold, DomainBodyMap& domainBodies)
{
    // Cleared before the branch below, so an element that has switched to the infinite domain
    // keeps no old regions for PlaceRegions to move.
    regions_.clear();
    if (infiniteDomain)
        return dmsContactForce::SetupDomains(manifold, domainBodies);
    domains.clear();
    domainBodies.clear();
    const std::size_t discrete =
        static_cast<std::size_t>(std::count_if(topologies.begin(), topologies.end(), [](const TopologyPtr& t) {
            namespace kind = ct::Topology::TopologyKind;
            return t &&
                   (t->Kind() == kind::Sphere || t->Kind() == kind::SphereLine || t->Kind() == kind::SuperEllipsoid);
        }));
    const dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* ground = store ? store->modelLists.ground : nullptr;
    for (dmsSolid* solid : domainSolids) {
        // A solid on a body moves with that body and passes at any update level. Without one it
        // would be carried by the ground, so a level of 2 or more is refused.
        if (!solid->body && solid->UpdateLevel() >= 2) {
            logErrorArg(19, 200, FullDottedName(this));
            return false;
        }
        solid->BringUpToDate();
        const std::shared_ptr<SolidContactShape> shape = solid->ContactGeometry();
        // The frame is created first and handed to the surface as a shared pointer. Copying the
        // region into the list copies the pointers, so list entry, surface and domain still refer
        // to the same frame.
        Region region{solid, std::make_shared<CoordinateFrame>(), nullptr};
        if (shape)
            region.surface = RegionSurface(*shape, region.placement);
        if (!region.surface) {
            logErrorArg(19, 199, FullDottedName(this));
            return false;
        }
        regions_.push_back(region);
        // The new region must be placed before its domain is created from the surface; until then
        // its frame is still at the default position. Regions added earlier are just placed again.
        PlaceRegions();
        const bool boxRegion = region.surface->Kind() == ct::Geometry::GeometryKind::AABB;
        // Both conditions must hold: 65 discrete elements in a box give a regular mesh, while 64
        // in a box, or 1000 in a sphere, give a simple domain.
        const std::int32_t kind = discrete > kSimpleDomainLimit && boxRegion ? ct::Domain::DomainKind::RegularMesh
                                                                             : ct::Domain::DomainKind::Simple;
        DomainPtr domain(ct::Domain::ContactDomain::Create(kind, kindMask, manifold.topologies, manifold.dispatched,
                                                           manifold.candidatePairs, manifold.evaluatedPairs,
                                                           region.surface));
        domains.push_back(domain);
        dmsPassport* carrier = solid->body ? solid->body : ground;
        // The map may receive the address of a member of this element, so it must not be used
        // after the element is gone.
        domainBodies[domain] = carrier ? CalculatorBodyOf(carrier) : &freeGround_;
    }
    return true;
}

// Writes into the existing frames rather than replacing them, because the surfaces hold the same
// pointers. The shape's centre is local to the solid: with an unrotated frame at (10,0,0) and a
// centre of (0,0,5), the region lands at (10,0,5). Without a shape the frame's own origin is used.
void dmsContactMultiBody::PlaceRegions()
{
    for (Region& region : regions_) {
        const std::shared_ptr<SolidContactShape> shape = region.solid->ContactGeometry();
        const CoordinateFrame& frame = region.solid->get_LSK_in_SKP();
        region.placement->axes = frame.axes;
        region.placement->origin = frame.toGlobal(shape ? shape->centre : Vector3{});
    }
}

bool dmsContactMultiBody::EvaluateActiveForces()
{
    // PlaceRegions reads the solids' frames without refreshing them, so this loop has to come
    // first; otherwise the regions would lag behind their solids.
    for (dmsSolid* solid : domainSolids)
        solid->BringUpToDate();
    PlaceRegions();
    return dmsContactForce::EvaluateActiveForces();
}

void RegisterMultibodyElement()
{
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::CONTACT_MULTIBODY, &Make<dmsContactMultiBody>);
}
