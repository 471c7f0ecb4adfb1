#include "graphics/ForceView.h"

#include <osg/LineStipple>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CalcSettings.h"
#include "base/TextCodec.h"
#include "geometry/construction/FrameKinematics.h"
#include "geometry/construction/Point.h"
#include "graphics/GraphicsWorkbench.h"
#include "mechanics/bodies/Gravity.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/motions/dmsMotion.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/Atom.h"

namespace Mekvora::Graphics::ForceView {

namespace {

constexpr int kJointType = 1013;
constexpr int kForceType = 1014;
constexpr int kMotionType = 1017;
// A load this small has no direction: its arrow is hidden whatever the limits (a rotation onto a zero vector
// is not defined).
constexpr double kNoDirection = 1e-8;
constexpr unsigned kShown = ~0u;

osg::Vec3d ToVec(const Vector3& v) { return {v.x, v.y, v.z}; }

osg::Vec4 Rgba(const QColor& c) { return {float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f}; }

// The rotation that turns +x onto the direction.
osg::Matrixd TurnOnto(const Vector3& direction) { return osg::Matrixd::rotate(osg::Vec3d(1, 0, 0), ToVec(direction)); }

GravityBase* ModelGravity()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? dynamic_cast<GravityBase*>(store->modelLists.gravity) : nullptr;
}

// Shows the arrow of length L (cut at the maximum, with its cross) along the direction, or hides it.
bool PlaceArrow(ForceArrowGraphic& arrow, osg::MatrixTransform* transform, const Vector3& direction, double magnitude,
                double L, double minimum, double maximum)
{
    if (minimum > L || !(magnitude > kNoDirection)) {
        transform->setNodeMask(0);
        return false;
    }
    const bool clipped = maximum < L;
    arrow.switch_head(clipped);
    arrow.set_length(clipped ? maximum : L);
    transform->setMatrix(TurnOnto(direction));
    transform->setNodeMask(kShown);
    return true;
}

}  // namespace

QString ObjectName(const dmsPassport* object)
{
    return object ? QString::fromStdString(toUtf8(FullDottedName(object))) : QString();
}

// ---- loads ----

Force::Force(dmsBody* body) : body(body)
{
    const std::uint32_t c = body ? body->cachedColor : 0;
    color = QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255);
}

BodyForce::BodyForce(dmsBody* body) : Force(body)
{
    kind = BodyLoad;
    shown = false;
    transform->addChild(arrow.root.get());
    arrow.set_line_width(4);
    arrow.set_color(Rgba(color));
}

Vector3 BodyForce::centre_of_mass() const
{
    const ::MassInertia mi = body->BodyMassInertia();
    return body->globalFrame().toGlobal({mi.cx, mi.cy, mi.cz});
}

void BodyForce::update_arrows(double force_scale, double, double minimum, double maximum)
{
    compute();
    const double L = force_scale * force_magnitude;
    if (minimum > L || !(force_magnitude > kNoDirection)) {
        transform->setNodeMask(0);
        return;
    }
    transform->setNodeMask(kShown);
    transform->setMatrix(TurnOnto(force) * osg::Matrixd::translate(ToVec(centre_of_mass())));
    const bool clipped = maximum < L;
    arrow.switch_head(clipped);
    arrow.set_length(clipped ? maximum : L);
}

void BodyForce::update_color() { arrow.set_color(Rgba(color)); }

void BodyForce::highlight() { arrow.set_color({1, 0, 0, 1}); }

Gravity::Gravity(dmsBody* body) : BodyForce(body)
{
    shown = true;
    name = QStringLiteral("gravity");
}

void Gravity::compute()
{
    const GravityBase* gravity = ModelGravity();
    if (!gravity) {
        force = {};
        force_magnitude = 0;
        return;
    }
    force = gravity->AccelerationAt(centre_of_mass()) * body->BodyMassInertia().mass;
    force_magnitude = length(force);
}

Inertia::Inertia(dmsBody* body) : BodyForce(body)
{
    name = QStringLiteral("inertia");
    // Dashed: the d'Alembert force is no load of the surroundings.
    arrow.shaft->getOrCreateStateSet()->setAttributeAndModes(new osg::LineStipple(1, 0xFFF0), osg::StateAttribute::ON);
}

void Inertia::compute()
{
    const ::MassInertia mi = body->BodyMassInertia();
    const Matrix3& R = body->globalFrame().axes;
    FrameAccelerationRecord frame;
    FrameAcceleration(R, body->angularVelocity(), body->acceleration(), body->angularAcceleration(), frame);
    const Vector3 c{mi.cx, mi.cy, mi.cz};
    force = (frame.M * c + frame.a) * -mi.mass;
    force_magnitude = length(force);
}

Interaction::Interaction(dmsPassport* element, VDCBase* equations, int index, const QString& name, int kind_)
    : Force(equations && index < equations->BodyCount() ? dynamic_cast<dmsBody*>(equations->Block(index).part)
                                                        : nullptr),
      element(element), equations(equations), attachment_index(index), block(&equations->Block(index))
{
    kind = kind_;
    shown = true;
    this->name = name;
    force_transform->addChild(force_arrow.root.get());
    moment_transform->addChild(moment_arrow.root.get());
    transform->addChild(force_transform.get());
    transform->addChild(moment_transform.get());
    for (ForceArrowGraphic* arrow : {&force_arrow, &moment_arrow}) {
        arrow->set_line_width(4);
        arrow->set_color(Rgba(color));
    }
}

void Interaction::set_reduction_point(dmsPassport* point)
{
    reduction_point = point;
    has_reduction_point = point != nullptr;
    reduction_point_name = point ? ObjectName(point) : QString();
}

void Interaction::compute()
{
    if (!active()) {
        force_magnitude = 0;
        moment_magnitude = 0;
        return;
    }
    const Wrench load = equations->TotalWrench(attachment_index);
    force = load.force;
    moment = load.moment;
    const Vector3 p = block->globalPoint();
    application_point = p;
    Vector3 r;
    BaseGeom* geom = reduction_point ? reduction_point->AsResolvedBaseGeom() : nullptr;
    if (geom && ReadPointPosition(geom, r)) {
        double d = length(p - r);
        if (std::abs(d) <= 1e-8)
            d = 0;
        if (d > geomZeroTolerance())
            moment = moment + cross(p - r, force);
        application_point = r;
    }
    force_magnitude = length(force);
    moment_magnitude = length(moment);
}

void Interaction::update_arrows(double force_scale, double moment_scale, double minimum, double maximum)
{
    if (!active()) {
        transform->setNodeMask(0);
        return;
    }
    const double Lf = force_scale * force_magnitude;
    const double Lm = moment_scale * moment_magnitude;
    if (minimum > Lf && minimum > Lm) {
        transform->setNodeMask(0);
        return;
    }
    transform->setMatrix(osg::Matrixd::translate(ToVec(application_point)));
    transform->setNodeMask(kShown);
    const bool any = PlaceArrow(force_arrow, force_transform.get(), force, force_magnitude, Lf, minimum, maximum) |
                     PlaceArrow(moment_arrow, moment_transform.get(), moment, moment_magnitude, Lm, minimum, maximum);
    if (!any)
        transform->setNodeMask(0);
}

void Interaction::update_color()
{
    force_arrow.set_color(Rgba(color));
    moment_arrow.set_color(Rgba(color));
}

void Interaction::highlight()
{
    force_arrow.set_color({1, 0, 0, 1});
    moment_arrow.set_color({1, 0, 0, 1});
}

ForceInteraction::ForceInteraction(dmsPassport* element, int index, const QString& name)
    : Interaction(element, dynamic_cast<VDCBase*>(element), index, name, ForceElement)
{
}

bool ForceInteraction::active() const
{
    if (const auto* e = dynamic_cast<const dmsForceElement*>(element))
        return e->IsActive();
    const auto& services = Bodies();
    return !services.IsSwitchedOn || services.IsSwitchedOn(element);
}

JointInteraction::JointInteraction(dmsPassport* element, int index, const QString& name)
    : Interaction(element, dynamic_cast<VDCBase*>(element), index, name, Joint)
{
}

bool JointInteraction::active() const
{
    const auto* joint = dynamic_cast<const dmsJointConstraint*>(element);
    return joint && joint->InitiallyActive() && !joint->InitiallyFrozen();
}

MotionInteraction::MotionInteraction(dmsPassport* element, int index, const QString& name)
    : Interaction(element, dynamic_cast<VDCBase*>(element), index, name, Motion)
{
}

bool MotionInteraction::active() const
{
    const auto* motion = dynamic_cast<const dmsMotion*>(element);
    return motion && motion->IsEnabled();
}

// ---- bodies ----

ForceList& Body::force_list()
{
    if (!forces) {
        forces.emplace();
        make_forces(*forces);
    }
    return *forces;
}

BodyImpl::BodyImpl(dmsBody* body) : body(body) { name = ObjectName(body); }

dmsPassport* BodyImpl::model_body() const { return body; }

void BodyImpl::make_forces(ForceList& out)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    const dmsPassport* ground = store ? store->modelLists.GetGround() : nullptr;
    const bool welded_to_ground = body->atom && body->atom->ground;
    if (body != ground && !welded_to_ground && body->HasOwnMass()) {
        out.push_back(std::make_unique<Inertia>(body));
        if (store && store->modelLists.gravity)
            out.push_back(std::make_unique<Gravity>(body));
    }
    for (const dmsBody::AttachedElement& attached : body->AttachedElements()) {
        dmsPassport* element = attached.element;
        auto* equations = dynamic_cast<VDCBase*>(element);
        if (!element || !equations || attached.index < 0 || attached.index >= equations->BodyCount())
            continue;
        const QString name = ObjectName(element);
        switch (element->TypeCode()) {
        case kJointType: out.push_back(std::make_unique<JointInteraction>(element, attached.index, name)); break;
        case kForceType: out.push_back(std::make_unique<ForceInteraction>(element, attached.index, name)); break;
        case kMotionType: out.push_back(std::make_unique<MotionInteraction>(element, attached.index, name)); break;
        default: break;
        }
    }
}

// ---- data ----

Data::Data(osg::ref_ptr<osg::Group> group)
    : group(std::move(group)), maximum_length(std::numeric_limits<double>::infinity())
{
    if (GraphicsWorkbench* workbench = CurrentGraphicsWorkbench())
        this->group->setStateSet(workbench->resources().state_slots[4].get());
}

Data::~Data()
{
    computed.clear();
    drawn.clear();
    bodies.clear();
}

void Data::update()
{
    for (Force* force : computed)
        force->compute();
    for (Force* force : drawn)
        update_arrows(*force);
}

void Data::set_body_shown(Body& body, bool on)
{
    if (body.selected == on)
        return;
    body.selected = on;
    for (const auto& force : body.force_list()) {
        if (on) {
            computed.push_back(force.get());
            if (force->shown)
                add_drawn(force.get());
        } else {
            if (auto it = std::find(computed.begin(), computed.end(), force.get()); it != computed.end())
                computed.erase(it);
            if (force->shown)
                remove_drawn(force.get());
        }
    }
}

void Data::set_force_shown(Force& force, bool on, Body& body)
{
    if (force.shown == on)
        return;
    force.shown = on;
    if (!body.selected)
        return;
    if (on) {
        add_drawn(&force);
        update_arrows(force);
    } else {
        remove_drawn(&force);
    }
}

void Data::add_drawn(Force* force)
{
    drawn.push_back(force);
    force->attach(group.get());
}

void Data::remove_drawn(Force* force)
{
    if (auto it = std::find(drawn.begin(), drawn.end(), force); it != drawn.end())
        drawn.erase(it);
    force->detach(group.get());
}

DataImpl::DataImpl(osg::ref_ptr<osg::Group> group) : Data(std::move(group))
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    const std::vector<dmsPassport*>& list = store->modelLists.bodies;
    bodies.reserve(list.size());
    for (dmsPassport* object : list)
        if (auto* body = dynamic_cast<dmsBody*>(object))
            bodies.push_back(std::make_unique<BodyImpl>(body));
}

}  // namespace Mekvora::Graphics::ForceView
