/*
 * Turns a magnitude and a direction into the applied wrenches of one or two bodies, and gives the
 * matching pose derivatives when the load is locked and constant. Verify resolves the slots, the
 * listed variables and the attachments that the later steps read, so it has to succeed before
 * Fixation or an evaluation. At an evaluation, Magnitude and UpdateWorkingGeometry supply
 * EvaluateActiveForces, which writes the wrenches. The four small classes differ just in body
 * count, slot layout and the choice of force or moment.
 */
#include "mechanics/forces/VectorForces.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "mechanics/forces/LineForceJacobian.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

const Unit& ForceUnit()
{
    // Parsed once, on the first call; the object lasts until the program ends, so the returned
    // reference stays valid.
    static const Unit unit = [] {
        Unit u;
        parseUnit(u, "[N]");
        return u;
    }();
    return unit;
}

const Unit& MomentUnit()
{
    static const Unit unit = [] {
        Unit u;
        parseUnit(u, "[N m]");
        return u;
    }();
    return unit;
}

BaseGeom* GeomOfSlot(const dmsPassport& element, int slot)
{
    dmsPassport* p = element.GetParam(slot);
    return p ? p->AsResolvedBaseGeom() : nullptr;
}

// Null gives false, so list entries that hold no variable can be passed straight in.
bool IsSensor(dmsPassport* object)
{
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    return target && target->TypeCode() == typecode::SENSOR;
}

}  // namespace

// The characteristic starts without argument units, because the list that supplies them is not
// read until Verify, which builds it anew.
dmsVectorLoad::dmsVectorLoad(int bodyCount, int methodCode, int paramCount, Slots slots, bool moment)
    : dmsForceElement(bodyCount, methodCode, paramCount),
      characteristic(this, moment ? MomentUnit() : ForceUnit(), moment ? MomentUnit() : ForceUnit(), {}), slots_(slots),
      moment_(moment)
{
}

bool dmsVectorLoad::Verify()
{
    if (!dmsImage::Verify())
        return false;
    std::vector<dmsPassport*> bodies{GetParam(slots_.body1)};
    if (BodyCount() == 2)
        bodies.push_back(GetParam(slots_.body2));
    // Assigned ahead of the list checks, because countCheck needs the argument count and, for its
    // message, the object. The final assignment follows once the units of the arguments are known.
    characteristic.Assign(GetParam(slots_.characteristic));

    std::vector<dmsPassport*> items;
    const bool hasList = functionsupport::SlotListElements(this, slots_.list, items);
    // A list may be longer than needed: a characteristic of 2 arguments accepts 3 items, and one
    // of no arguments accepts an empty list.
    auto countCheck = [&] {
        if (static_cast<int>(items.size()) >= characteristic.ArgumentCount())
            return true;
        logError(19, 10);
        addMessageArg(FullDottedName(this));
        addMessageArg(FullDottedName(characteristic.Object()));
        return false;
    };
    auto typeCheck = [&] {
        return !hasList || functionsupport::CheckElementTypes(this, slots_.list, typecode::SENSOR);
    };
    // The moment classes check the list's items first, the force classes its length first.
    if (moment_ ? !(typeCheck() && countCheck()) : !(countCheck() && typeCheck()))
        return false;

    listVariables_.clear();
    std::vector<Unit> argumentUnits;
    // An item that yields no variable keeps its place as a null entry with a default unit, so that
    // entry i still belongs to argument i.
    for (dmsPassport* item : items) {
        dmsBaseVariable* variable = AsVariable(item ? item->GetTarget() : nullptr);
        listVariables_.push_back(variable);
        argumentUnits.push_back(variable ? variable->VariableUnit() : Unit{});
    }
    listValues_.assign(listVariables_.size(), 0.0);
    const Unit& unit = moment_ ? MomentUnit() : ForceUnit();
    // The argument units enter through the constructor, so the source is replaced as a whole and
    // the slot has to be assigned again before the check.
    characteristic = ValueSource(this, unit, unit, std::move(argumentUnits));
    characteristic.Assign(GetParam(slots_.characteristic));
    if (!characteristic.Verify())
        return false;

    locked_ = functionsupport::SlotFlag(this, slots_.fixing) != dmsFlag::flagUNLOCK;

    // Both attachments take their axis from the same vector, each at its own point. The locked
    // evaluation relies on this: it reads the direction from column 0 of the first frame and the
    // points from the frame origins.
    std::vector<AttachmentPoint> points{AttachmentPoint::OfAxis(GetParam(slots_.vector), 0, GetParam(slots_.point1))};
    if (BodyCount() == 2)
        points.push_back(AttachmentPoint::OfAxis(GetParam(slots_.vector), 0, GetParam(slots_.point2)));
    BodyBinding().Bind(bodies, points);
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsVectorLoad::Update()
{
    // With the old drawing dropped first, the drawing is built once, after the check has passed,
    // and a refused update does not rebuild it.
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsVectorLoad::Fixation()
{
    // Kind 1020 takes its arguments from the list, so the sensors are gathered there; for other
    // kinds the characteristic itself may be the sensor. Null entries and variables of other types
    // are left out.
    if (characteristic.Kind() == 1020) {
        std::vector<dmsPassport*> sensors;
        for (std::size_t i = 0; i < listVariables_.size(); ++i) {
            dmsPassport* object = listVariables_[i];
            if (IsSensor(object))
                sensors.push_back(object);
        }
        PointBinding().SetObjects(std::move(sensors));
    } else if (IsSensor(characteristic.Object())) {
        PointBinding().SetObjects({characteristic.Object()});
    } else {
        PointBinding().SetObjects({});
    }
    const bool two = BodyCount() == 2;
    std::vector<VDCPointBinding::Entry> entries;
    dmsPassport* body1 = GetParam(slots_.body1);
    // Locked entries name the body that carries them, unlocked ones have no owner. The vector goes
    // with the first body, which is why the direction turns with that body alone.
    const std::int32_t kind = locked_ ? 0 : 1;
    dmsPassport* owner = locked_ ? body1 : nullptr;
    entries.push_back({GetParam(slots_.point1), kind, owner});
    entries.push_back({GetParam(slots_.vector), kind, owner});
    // The second point moves with the second body.
    if (two)
        entries.push_back({GetParam(slots_.point2), kind, locked_ ? GetParam(slots_.body2) : nullptr});
    // The entries and objects are set before the dependencies are collected; the base class then
    // fills the body blocks and registers the element with its bodies.
    PointBinding().SetEntries(std::move(entries));
    PointBinding().CollectDependencies();
    return dmsForceElement::Fixation();
}

bool dmsVectorLoad::Magnitude(double& value)
{
    if (characteristic.Kind() != 1020)
        return characteristic.Value(value);
    // The buffer sized in Verify is reused at each call. A null variable, or one that cannot give
    // its value, fails the evaluation instead of passing on an old argument.
    const std::size_t n = std::min(listVariables_.size(), listValues_.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!listVariables_[i] || !listVariables_[i]->CurrentValue(listValues_[i]))
            return false;
    }
    return characteristic.ValueAt(value, listValues_);
}

bool dmsVectorLoad::UpdateWorkingGeometry()
{
    const bool two = BodyCount() == 2;
    if (locked_) {
        // The attachment frames are fixed in the bodies with their x axis along the vector.
        direction_ = Block(0).globalFrame().axes.column(0);
        points_[0] = Block(0).globalFrame().origin;
        if (two)
            points_[1] = Block(1).globalFrame().origin;
        return true;
    }
    // Unlocked, direction and points are read again from the construction objects at each
    // evaluation, and one that cannot be read fails it.
    Vector3 start;
    BaseGeom* vector = GeomOfSlot(*this, slots_.vector);
    if (!vector || !ReadVectorGeometry(vector, direction_, start))
        return false;
    if (!ReadPointPosition(GeomOfSlot(*this, slots_.point1), points_[0]))
        return false;
    return !two || ReadPointPosition(GeomOfSlot(*this, slots_.point2), points_[1]);
}

bool dmsVectorLoad::EvaluateActiveForces()
{
    double value = 0;
    // Both inputs are obtained before a wrench is written, so a failure here leaves the previous
    // wrenches in place.
    if (!Magnitude(value) || !UpdateWorkingGeometry())
        return false;
    const Vector3 load = value * direction_;
    VDCBodyBlock& b1 = Block(0);
    if (BodyCount() == 1) {
        if (moment_) {
            b1.Motion().appliedWrench.force = {};
            b1.Motion().appliedWrench.moment = load;
        } else {
            b1.Motion().appliedWrench.force = load;
            // The moment is taken about the origin of the attachment frame. Locked, the working
            // point is that origin and the moment is zero. Unlocked, the point can lie elsewhere:
            // a lever of (2,0,0) with a load of (0,10,0) gives (0,0,20).
            b1.Motion().appliedWrench.moment = cross(points_[0] - b1.globalFrame().origin, load);
        }
        return true;
    }
    VDCBodyBlock& b2 = Block(1);
    if (moment_) {
        b1.Motion().appliedWrench = {{}, load};
        b2.Motion().appliedWrench = {{}, -load};
        return true;
    }
    b2.Motion().appliedWrench.force = -load;
    b2.Motion().appliedWrench.moment = cross(points_[1] - b2.globalFrame().origin, -load);
    // The first body is loaded at the second point too, so both forces share one line and cancel
    // in moment as well as in force. With each force at its own point, a direction that does not
    // run along the line between the points would leave a net couple.
    b1.Motion().appliedWrench.force = load;
    b1.Motion().appliedWrench.moment = cross(points_[1] - b1.globalFrame().origin, load);
    return true;
}

// The closed form holds the magnitude fixed and differentiates just the direction and the lever,
// hence the demand for a scalar and a locked frame.
bool dmsVectorLoad::SupportsImplicit() const { return locked_ && characteristic.Kind() == typecode::SCALAR; }

void dmsVectorLoad::DifferencedPoseParts(std::vector<Part*>& parts) const
{
    if (locked_)
        return;
    DependencySets geometry;
    // One-body layouts hold -1 for the second point, which is skipped here.
    for (const int slot : {slots_.point1, slots_.vector, slots_.point2})
        if (slot >= 0)
            geometry.AddGeomDependenciesOf(GetParam(slot));
    parts.assign(geometry.bodies.begin(), geometry.bodies.end());
}

void dmsVectorLoad::DifferencedSensorParts(std::vector<Part*>& parts) const
{
    parts.clear();
    if (characteristic.Kind() == 1020)
        for (dmsBaseVariable* variable : listVariables_)
            AddSensorBodies(variable, parts);
    else
        AddSensorBodies(characteristic.Object(), parts);
}

bool dmsVectorLoad::DeclareForceDependencies()
{
    if (!SupportsImplicit())
        return false;
    // Translation matters just for a two-body force, whose lever is the separation of the
    // attachments. Rotation counts for the first body alone, since it carries the direction.
    const bool lever = !moment_ && BodyCount() == 2;
    dependsOnPositions = 1;
    dependsOnVelocities = 0;
    analyticDerivatives = 1;
    proportionalVelocityDerivatives = 0;
    velocityDerivativeFactor = 0;
    poseParts.clear();
    velocityParts.clear();
    integratedSensors.clear();
    for (int i = 0; i < BodyCount(); ++i) {
        Block(i).translationDependence = lever ? 1 : 0;
        Block(i).rotationDependence = i == 0 ? 1 : 0;
    }
    return true;
}

bool dmsVectorLoad::ComputeForceJacobianAnalytic()
{
    using namespace lineforce;
    const bool active = VDCFlags::Test(flags, vdcobject::kActive);
    double value = 0;
    // While the load is off the characteristic is not evaluated, so it cannot make this fail; the
    // derivatives are then stored as zero.
    if (active && !Magnitude(value))
        return false;
    const Vector3 e = Block(0).globalFrame().axes.column(0);
    if (BodyCount() == 2) {
        if (!active) {
            StoreZero(*this);
            return true;
        }
        // The load c·e on the first body and −c·e on the second; e turns with the first body.
        Gradient g;
        g.directionPose = DirectedLinePose(e);
        if (!moment_) {
            // A force takes the lever d × c·e on the first body, d from its point to the second's.
            Store(*this, value, e, Block(1).globalFrame().origin - Block(0).globalFrame().origin, true, g);
            return true;
        }
        Eigen::Matrix<double, 6, 12> pose[2];
        const Eigen::Matrix<double, 6, 12> velocity[2] = {Eigen::Matrix<double, 6, 12>::Zero(),
                                                          Eigen::Matrix<double, 6, 12>::Zero()};
        pose[0].setZero();
        // The lower three rows belong to the moment; the force rows stay zero. The second body
        // gets the exact negative, which keeps action and reaction balanced in the derivatives
        // too.
        pose[0].bottomRows<3>() = value * g.directionPose;
        pose[1] = -pose[0];
        StoreWrenches(*this, pose, velocity);
        return true;
    }
    // One body: c·e as its force (at its own point) or its moment.
    DenseMatrix& block = Block(0).Derivatives().positionDerivatives[0];
    block.Zero();
    if (!active)
        return true;
    // A small rotation t changes the load by c (t × e), which is -c [e]× t. With c = 10, e =
    // (1,0,0) and t = (0,0,0.01) the change is (0,0.1,0). It goes into columns 3 to 5, the
    // rotations; the translation columns stay zero.
    const Eigen::Matrix3d turn = -value * Cross(ToEigen(e));
    const int row = moment_ ? 3 : 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            block(row + r, 3 + c) = turn(r, c);
    return true;
}

namespace {
constexpr dmsVectorLoad::Slots kTwoBodySlots{0, 1, 2, 3, 4, 5, 6, 7};
// The second body and point are -1, so these slots may be used just after a test of BodyCount or
// of the sign.
constexpr dmsVectorLoad::Slots kOneBodySlots{0, 1, 2, -1, -1, 3, 4, 5};
}  // namespace

dmsForceSensor::dmsForceSensor() : dmsVectorLoad(2, methodcode::FORCE_FORCE_SENSOR, 11, kTwoBodySlots, false) {}
dmsMomentSensor::dmsMomentSensor() : dmsVectorLoad(2, methodcode::FORCE_MOMENT_SENSOR, 11, kTwoBodySlots, true) {}
dmsForceVector::dmsForceVector() : dmsVectorLoad(1, methodcode::FORCE_FORCE_VECTOR, 9, kOneBodySlots, false) {}
dmsMomentVector::dmsMomentVector() : dmsVectorLoad(1, methodcode::FORCE_MOMENT_VECTOR, 9, kOneBodySlots, true) {}

void RegisterVectorForces()
{
    // The method code given here has to be the one the class passes to its own constructor, or the
    // created object would report another method than the one requested.
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_FORCE_SENSOR,
                               []() -> dmsPassport* { return new dmsForceSensor(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_MOMENT_SENSOR,
                               []() -> dmsPassport* { return new dmsMomentSensor(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_FORCE_VECTOR,
                               []() -> dmsPassport* { return new dmsForceVector(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_MOMENT_VECTOR,
                               []() -> dmsPassport* { return new dmsMomentVector(); });
}
