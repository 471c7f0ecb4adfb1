/*
 * Turns the flow of a medium around one body into a force and moment at the body's attachment
 * point. Verify binds the medium, body, coefficients and reference sizes; EvaluateActiveForces
 * then calls UpdateAirState, which leaves speed, angles, Mach number and density in the element's
 * fields, and Compose, which builds the load from them. The sensors call the same UpdateAirState,
 * so they report the quantities the load is made of. Coefficients come from model parameters
 * through ValueSource or, in element 10, from the tables of an XML file kept until its path or
 * time changes. InstallAeroElements ties the method codes to the classes.
 */
#include "mechanics/aero/AeroElements.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/TextCodec.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/aero/AeroAngles.h"
#include "mechanics/aero/AeroDataFiles.h"
#include "mechanics/aero/AeroDataReader.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/dmsTable2Function.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/saFile.h"
#include "model/sources/ModelSource.h"
#include "model/tables/Table.h"
#include "model/tables/TableData.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

using forceparams::UnitOf;

namespace {

// Fixed threshold for speeds, the flow cut-off product, vector lengths and the on/off switch.
// WithinZero and AlongAxis use zeroTolerance() instead, so the two limits need not agree.
constexpr double kCut = 1e-8;
constexpr double kPi = std::numbers::pi;

const Unit& Dimensionless()
{
    static const Unit unit{};
    return unit;
}

Unit RowUnit(aero::OutputUnit kind)
{
    switch (kind) {
    case aero::OutputUnit::Radian: return UnitOf("[rad]");
    case aero::OutputUnit::Velocity: return UnitOf("[m/s]");
    case aero::OutputUnit::Dimensionless: break;
    }
    return Dimensionless();
}

bool WithinZero(double x) { return std::abs(x) <= zeroTolerance(); }

// The angle of attack is 0 or π within the zero tolerance.
bool AlongAxis(double angle) { return WithinZero(angle) || WithinZero(kPi - angle); }

Vector3 Column(const Matrix3& m, int j) { return {m.element(0, j), m.element(1, j), m.element(2, j)}; }

// R·(x, y, z) with R's columns e1, e2, e3.
Vector3 InAxes(const Vector3& e1, const Vector3& e2, const Vector3& e3, double x, double y, double z)
{
    return e1 * x + e2 * y + e3 * z;
}

// The slot may hold the list itself or a reference that resolves to one. Null when it is empty or
// resolves to something else, which BindSensorList takes as an empty list.
dmsObjList* ListAt(const dmsPassport& element, int slot)
{
    dmsPassport* p = element.GetParam(slot);
    if (!p)
        return nullptr;
    if (auto* list = dynamic_cast<dmsObjList*>(p))
        return list;
    return dynamic_cast<dmsObjList*>(p->GetResolvedTarget());
}

// Update registers the first string of a row in the element's name table and uses the second as
// the sensor's caption, so changing the first changes the name a sensor is found by.
const aero::SensorRow kAlpha{"alpha", "Угол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kBeta{"beta", "Угол скольжения", aero::OutputUnit::Radian};
const aero::SensorRow kAlphaSpace{"alphaSpace", "Пространственный угол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kAlphaS{"alphaS", "Пространственный гол атаки", aero::OutputUnit::Radian};
const aero::SensorRow kVelocity{"velocity", "Скорость звена относительно среды в центре аэродинамического давления",
                                aero::OutputUnit::Velocity};
const aero::SensorRow kMach{"Mach", "Число М движения в центре аэродинамического давления",
                            aero::OutputUnit::Dimensionless};

}  // namespace

// ---- object sensors ----

dmsAeroSensor::dmsAeroSensor(dmsAeroElement* owner, int channel)
    : dmsSensor(methodcode::PROGRAMM), owner_(owner), channel_(channel)
{
}

// Recomputes the owner's whole air state rather than reading a stored number. For elements 1 to 3
// this includes the centre-of-pressure coefficients, so a failing coefficient also makes the angle
// and speed sensors invalid, with value 0.
void dmsAeroSensor::Compute()
{
    const bool valid = owner_ && owner_->UpdateAirState();
    SetComputed(valid ? owner_->Output(channel_) : 0.0, valid);
    MarkCurrent();
}

// Once the base class has released the fixation, the sensor's cached value is written into the
// owner's output for this channel.
void dmsAeroSensor::ReleaseFixation()
{
    dmsSensor::ReleaseFixation();
    if (owner_)
        owner_->SetOutput(channel_, CachedValue());
}

// ---- the frame ----

dmsAeroElement::dmsAeroElement(int methodCode, int paramCount, std::vector<aero::SensorRow> rows)
    : dmsForceElement(1, methodCode, paramCount), rows_(std::move(rows))
{
}

dmsAeroElement::~dmsAeroElement() = default;

// The sensors are made on the first call only, since a second pass would register the same names
// again; Verify runs on every call. Index k is both the row and the channel the sensor asks the
// element for, so a constructor's rows and its channels_ must stay in the same order.
bool dmsAeroElement::Update()
{
    if (!sensorsCreated_) {
        for (int k = 0; k < static_cast<int>(rows_.size()); ++k) {
            const aero::SensorRow& row = rows_[static_cast<std::size_t>(k)];
            auto* sensor = new dmsAeroSensor(this, k);
            sensor->SetVariableUnit(RowUnit(row.unit));
            sensor->SetChannel(3);
            sensor->MarkInternal();
            AddChild(sensor, true, true);
            dmsNameTable::Register(EnsureNameTable(), row.name, sensor, false);
            if (auto* store = dmsObjectStore::Current()) {
                store->objectList.Append(sensor);
                // The sensor's value is computed from the element, so the graph records the
                // element as its dependency.
                store->dependencyGraph.SetDependencies(sensor, {this});
            }
            sensor->SetCaption(fromUtf8(row.description));
            sensors_.push_back(sensor);
        }
        sensorsCreated_ = true;
    }
    return Verify();
}

// Finds the slot of a parameter by its key for this element's type and method code, as the
// position differs between elements. Gives -1 without a dictionary, for a key the element does not
// have, or for an index beyond its slots; callers must test for that.
int dmsAeroElement::KeySlot(int key) const
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int index = dictionary ? dictionary->FindParamByKey(TypeCode(), MethodCode(), key) : -1;
    return index >= 0 && index < SlotCount() ? index : -1;
}

bool dmsAeroElement::VerifyFrame()
{
    // Cleared first and set again only by BindBody at the end of a successful Verify. A Verify
    // that fails halfway therefore leaves SampleFlow refusing to run on partly bound data.
    ready_ = false;
    if (!dmsImage::Verify())
        return false;
    // Parameter 0 must name a medium and parameter 1 a body: anything else is refused here, so that no
    // evaluation ever reads a medium or body that is not there.
    dmsPassport* medium = GetParam(0);
    medium_ = dynamic_cast<Mekvora::Medium::MediumState*>(medium ? medium->GetResolvedTarget() : nullptr);
    dmsPassport* body = GetParam(1);
    if (!medium_ || !(body && dynamic_cast<dmsBody*>(body->GetResolvedTarget()))) {
        medium_ = nullptr;
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsAeroElement::CheckParameterUnit(int slot, const char* unit)
{
    dmsBaseVariable* v = AsVariable(GetParam(slot));
    if (!v) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    return checkParamDimension(this, v, unit);
}

// The length is optional: elements 1 and 9 pass only the area, because their coefficients need no
// reference length.
bool dmsAeroElement::CheckReferences(double area, const double* length) const
{
    const std::string name = FullDottedName(this);
    return aero::CheckPositiveReference(name, "площади S", area, "[m2]") &&
           (!length || aero::CheckPositiveReference(name, "характерного размера L", *length, "[m]"));
}

// Lays out the argument vector shared by the coefficients: the leading arguments first, then one
// per listed sensor. With leading angle and Mach number and two listed sensors, arguments_ has
// four entries and the sensors fill 2 and 3. It must run before BindCoefficient, which passes
// argumentUnits_ on, and it drops the coefficients bound earlier. List entries that are not
// variables are skipped and take no position.
bool dmsAeroElement::BindSensorList(int slot, std::vector<Unit> leading)
{
    listed_.clear();
    if (dmsObjList* list = ListAt(*this, slot))
        for (int n = 1; n <= list->ElementCount(); ++n)
            if (dmsBaseVariable* v = AsVariable(list->TargetElement(n)))
                listed_.push_back(v);
    argumentUnits_ = std::move(leading);
    const std::size_t lead = argumentUnits_.size();
    for (dmsBaseVariable* v : listed_)
        argumentUnits_.push_back(v->VariableUnit());
    arguments_.assign(lead + listed_.size(), 0.0);
    coefficients_.clear();
    return true;
}

// Appends the coefficient, so its index in Coefficient() is the order of the bind calls, not the
// slot number. A source that fails Verify is not kept.
bool dmsAeroElement::BindCoefficient(int slot, const Unit& result)
{
    auto source = std::make_unique<ValueSource>(this, result, result, argumentUnits_);
    source->Assign(GetParam(slot));
    if (!source->Verify())
        return false;
    coefficients_.push_back(std::move(source));
    return true;
}

// Air state of the axisymmetric elements 1 and 2. In the Outrun form the angle is taken from -w,
// so a body moving nose first through a medium at rest has angle 0; in the Inflow form it is taken
// from w, so a flow along ex_ gives 0. Compose of each element sets the sign of its axial force to
// match.
bool dmsAeroElement::AxialAirState(aero::CutOff form, double centreScale)
{
    Vector3 vm;
    if (!SampleFlow(form, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    airSpeed_ = length(w);
    alpha_ = angleBetween(form == aero::CutOff::Outrun ? -w : w, ex_);
    if (!ReadMachAndDensity())
        return false;
    arguments_[0] = alpha_;
    arguments_[1] = mach_;
    if (!FillListedArguments(2))
        return false;
    // Coefficient 2 is the centre of pressure along the axis. Element 1 binds it in metres and
    // passes scale 1; element 2 binds it dimensionless and passes its reference length: 0.25 with
    // a length of 4 m puts the centre 1 m along ex_.
    double xa = 0;
    if (!Coefficient(2, xa))
        return false;
    pressureCentre_ = AttachmentPoint() + ex_ * (xa * centreScale);
    return true;
}

// Binds the slots from `first` up to listSlot, those from perRadian on as derivatives in 1/rad.
// Element 2 passes (6, 9, 11, 4): slots 6 to 8 become coefficients 0 to 2, slots 9 and 10 become 3
// and 4, the sensor list is slot 11, the area slot 4. The length must stand in the slot right
// after the area.
bool dmsAeroElement::BindCoefficientTable(int first, int perRadian, int listSlot, int areaSlot)
{
    BindSensorList(listSlot, {UnitOf("[rad]"), Dimensionless()});
    for (int slot = first; slot < listSlot; ++slot)
        if (!BindCoefficient(slot, slot >= perRadian ? UnitOf("[1/rad]") : Dimensionless()))
            return false;
    return ReadScalar(areaSlot, area_) && ReadScalar(areaSlot + 1, length_) && CheckReferences(area_, &length_);
}

bool dmsAeroElement::ReadScalar(int slot, double& out)
{
    dmsBaseVariable* v = AsVariable(GetParam(slot));
    return v && v->CurrentValue(out);
}

// The point is optional. Only if it is given and its position can be read now is the medium
// sampled there; otherwise SampleFlow samples at the attachment point.
void dmsAeroElement::BindInteractionPoint()
{
    const int slot = KeySlot(dmsKey::keyPointFlow);
    interactionPoint_ = nullptr;
    hasInteractionPoint_ = false;
    if (slot >= 0 && forceparams::IsGiven(*this, slot)) {
        interactionPoint_ = GetParam(slot);
        BaseGeom* g = interactionPoint_ ? interactionPoint_->AsResolvedBaseGeom() : nullptr;
        hasInteractionPoint_ = g && ReadPointPosition(g, samplePoint_);
    }
}

std::string dmsAeroElement::StringParameter(int slot) const
{
    dmsPassport* p = GetParam(slot);
    const auto* text = dynamic_cast<const dmsString*>(p ? p->GetResolvedTarget() : nullptr);
    return text ? text->Text() : std::string{};
}

// Path and write time together tell whether a data file has changed. In a packed project the
// parameter's text serves as the path and the time is a constant, so there only another name
// causes a new read.
bool dmsAeroElement::DataFileIdentity(int slot, std::string& path, std::int64_t& time) const
{
    const std::string text = StringParameter(slot);
    if (aero::PackedProject()) {
        path = text;
        time = aero::kUnknownTime;
        return true;
    }
    path = ResolveReferencedFilePath(this, text);
    if (path.empty())
        return false;
    time = aero::LastWriteSeconds(path);
    return true;
}

// Reads the file when nothing is loaded or its path or time differs from the cached pair. The pair
// and `loaded` are updated only after a successful read. On failure they stay as they were, so
// undo must leave the element in a state that matches them; otherwise a return to the old file
// would be taken as already loaded.
bool dmsAeroElement::RefreshDataFile(int slot, std::string& cachedPath, std::int64_t& cachedTime, bool& loaded,
                                     const std::function<bool(const std::string&)>& read,
                                     const std::function<void()>& undo)
{
    std::string path;
    std::int64_t time = 0;
    if (!DataFileIdentity(slot, path, time))
        return false;
    if (loaded && path == cachedPath && time == cachedTime)
        return true;
    if (!read(path)) {
        undo();
        return false;
    }
    cachedPath = path;
    cachedTime = time;
    loaded = true;
    return true;
}

// The check runs on every call, even when the file was not read again. When it fails,
// RefreshDataFile has already marked the file as loaded, so release has to clear `loaded`; if it
// did not, the next call would skip the read and check released data.
bool dmsAeroElement::RefreshCheckedDataFile(std::string& cachedPath, std::int64_t& cachedTime, bool& loaded,
                                            const std::function<bool(const std::string&)>& read,
                                            const std::function<bool()>& check, const std::function<void()>& release)
{
    if (!RefreshDataFile(3, cachedPath, cachedTime, loaded, read, release))
        return false;
    if (check())
        return true;
    release();
    return false;
}

// Last step of a successful Verify: ties body parameter 1 to the attachment and sets ready_, which
// lets SampleFlow work. Anything Compose relies on must be bound before this.
bool dmsAeroElement::BindBody(const ::AttachmentPoint& attachment)
{
    BodyBinding().Bind({GetParam(1)}, {attachment});
    InitActiveState();
    ready_ = true;
    return true;
}

// Origin of the block's frame in global axes. The moments in Compose are taken about this point.
const Vector3& dmsAeroElement::AttachmentPoint() { return Block(0).globalFrame().origin; }

// Takes the flow relative to the body and the body's axes for the current step. Both forms drop
// the flow when the body outruns the medium: with the medium at 10 m/s and the body at 15 m/s the
// same way, w is -5 and X is -50, so the result is zero. They differ when X is about 0, as in a
// medium at rest: Inflow gives zero, Outrun keeps w.
bool dmsAeroElement::SampleFlow(aero::CutOff form, Vector3& vm)
{
    if (!ready_ || !medium_ || BodyCount() < 1)
        return false;
    const VDCBodyBlock& block = Block(0);
    // The point may belong to something that moves, so its position is read again at each sample.
    // If it no longer resolves, the last position stays in use.
    if (hasInteractionPoint_) {
        BaseGeom* g = interactionPoint_ ? interactionPoint_->AsResolvedBaseGeom() : nullptr;
        if (g)
            ReadPointPosition(g, samplePoint_);
    } else {
        samplePoint_ = block.globalFrame().origin;
    }
    ex_ = Column(block.globalFrame().axes, 0);
    ey_ = Column(block.globalFrame().axes, 1);
    ez_ = Column(block.globalFrame().axes, 2);
    if (!medium_->Velocity(samplePoint_, vm))
        return false;
    const Vector3 w = vm - block.globalVelocity();
    // The second factor is the medium's own velocity.
    const double X = dot(w, vm);
    if (form == aero::CutOff::Inflow)
        relativeVelocity_ = X - kCut > 0 ? w : Vector3{};
    else
        relativeVelocity_ = X < -kCut ? Vector3{} : w;
    return true;
}

bool dmsAeroElement::OutrunFlow(double& a)
{
    Vector3 vm;
    return SampleFlow(aero::CutOff::Outrun, vm) && ReadSoundSpeed(a);
}

// An absent switch counts as off, and so does slot -1, so the result of KeySlot can be passed in
// directly.
bool dmsAeroElement::SwitchedOn(int slot) const
{
    if (slot < 0 || !forceparams::IsGiven(*this, slot))
        return false;
    double on = 0;
    dmsBaseVariable* v = AsVariable(GetParam(slot));
    return v && v->CurrentValue(on) && std::abs(on) > kCut;
}

// Unit vector of the flow's part across ex_. With w = (3, 4, 0) and ex_ along x the cross part is
// (0, 4, 0) and the result (0, 1, 0). Along the axis that part has no usable direction, so ey_
// stands in; the same holds for zero flow, which would otherwise divide by 0.
Vector3 dmsAeroElement::CrossFlowDirection(bool alongAxis) const
{
    if (alongAxis)
        return ey_;
    const Vector3 wt = relativeVelocity_ - ex_ * dot(relativeVelocity_, ex_);
    const double size = length(wt);
    return size > 0 ? wt * (1.0 / size) : ey_;
}

bool dmsAeroElement::BindLoaded(bool& loaded)
{
    BindInteractionPoint();
    loaded = true;
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

bool dmsAeroElement::ReadSoundSpeed(double& a) { return medium_->SoundSpeed(samplePoint_, a); }

bool dmsAeroElement::ReadDensity() { return medium_->Density(samplePoint_, airDensity_); }

// `first` is the number of leading arguments the caller sets itself, and must equal the number
// passed to BindSensorList: 2 for angle and Mach number, 1 for Mach number alone.
bool dmsAeroElement::FillListedArguments(std::size_t first)
{
    for (std::size_t i = 0; i < listed_.size() && first + i < arguments_.size(); ++i)
        if (!listed_[i]->CurrentValue(arguments_[first + i]))
            return false;
    return true;
}

// Uses airSpeed_ and samplePoint_ as they stand, so SampleFlow must have run and the speed must
// have been set in the same evaluation.
bool dmsAeroElement::ReadMachAndDensity()
{
    double a = 0;
    if (!ReadSoundSpeed(a))
        return false;
    mach_ = airSpeed_ / a;
    return ReadDensity();
}

bool dmsAeroElement::CannotEvaluate()
{
    logErrorArg(19, 51, FullDottedName(this));
    return false;
}

// Evaluates coefficient k at the current arguments_, which must be filled first. A missing index
// or a failed evaluation is logged as (19,51) and ends the step with false.
bool dmsAeroElement::Coefficient(std::size_t k, double& out)
{
    if (k >= coefficients_.size() || !coefficients_[k]->ValueAt(out, arguments_))
        return CannotEvaluate();
    return true;
}

// Rotation of the medium relative to the body. RotationInMedium gives the opposite sign: a body at
// 2 rad/s in a medium turning at 0.5 rad/s about the same axis gives -1.5 here and 1.5 there.
bool dmsAeroElement::RelativeRotation(Vector3& omega)
{
    Vector3 frame;
    if (!medium_->FrameAngularVelocity(samplePoint_, frame))
        return false;
    omega = frame - Block(0).angularVelocity();
    return true;
}

bool dmsAeroElement::RotationInMedium(Vector3& omega)
{
    if (!RelativeRotation(omega))
        return false;
    omega = -omega;
    return true;
}

// The wrench is cleared before any early return, so a load from the previous step cannot survive.
// A medium that is not working, or no air speed, is a valid state with zero load and returns true;
// false is kept for failures.
bool dmsAeroElement::EvaluateActiveForces()
{
    if (BodyCount() < 1)
        return false;
    Block(0).Motion().appliedWrench = {};
    if (!medium_)
        return false;
    if (!medium_->Working())
        return true;
    if (!UpdateAirState())
        return false;
    // Keeps Compose away from zero speed, which matters because the damping factor of elements 2
    // to 4 divides by it. Written as a negated comparison, the test also lets a NaN speed through
    // as no load.
    if (!(std::abs(airSpeed_) > zeroTolerance()))
        return true;
    Wrench load;
    if (!Compose(load))
        return false;
    Block(0).Motion().appliedWrench = load;
    return true;
}

// ---- element 1 ----

dmsAerodynamics1::dmsAerodynamics1() : dmsAeroElement(2001, 13, {kAlpha, kVelocity, kMach})
{
    channels_ = {&alpha_, &airSpeed_, &mach_};
}

// The sensor list has to be bound before the three coefficients, which take their argument units
// from it. Coefficient 2, from slot 7, is in metres here, so the element needs no reference
// length.
bool dmsAerodynamics1::Verify()
{
    if (!VerifyFrame() || !CheckParameterUnit(4, "m2"))
        return false;
    BindSensorList(8, {UnitOf("[rad]"), Dimensionless()});
    if (!BindCoefficient(5, Dimensionless()) || !BindCoefficient(6, Dimensionless()) ||
        !BindCoefficient(7, UnitOf("[m]")))
        return false;
    if (!ReadScalar(4, area_) || !CheckReferences(area_))
        return false;
    BindInteractionPoint();
    return BindBody(AttachmentPoint::OfAxis(GetParam(3), 0, GetParam(2)));
}

bool dmsAerodynamics1::UpdateAirState() { return AxialAirState(aero::CutOff::Inflow, 1.0); }

// Axial force along ex_ plus a normal force along the flow's cross part. With density 1.2, speed
// 10 and area 2, qS is 120, so cx = 0.3 gives 36 N along the axis. Coefficient 2 is not read here
// because UpdateAirState has already turned it into pressureCentre_.
bool dmsAerodynamics1::Compose(Wrench& load)
{
    double cx = 0, cy = 0;
    if (!Coefficient(0, cx) || !Coefficient(1, cy))
        return false;
    const double qS = 0.5 * airDensity_ * airSpeed_ * airSpeed_ * area_;
    const Vector3 Fa = ex_ * (cx * qS);
    load = {Fa, Vector3{}};
    // Along the axis the normal force has no direction. A nonzero cy there is reported as (19,74)
    // and left out, while the axial force still applies.
    if (AlongAxis(alpha_)) {
        if (!WithinZero(cy))
            logErrorArg(19, 74, FullDottedName(this));
        return true;
    }
    const Vector3& w = relativeVelocity_;
    // Cross part of w, scaled by the squared length of ex_; dividing by its own length below
    // leaves only the direction, so the force has the size cy·qS.
    const Vector3 n = w * dot(ex_, ex_) - ex_ * dot(w, ex_);
    const double size = length(n);
    if (size <= kCut)
        return true;
    const Vector3 Fn = n * (cy * qS / size);
    load.force = Fa + Fn;
    // The pressure centre lies on ex_ through the attachment point, so the axial force has no
    // lever arm and only Fn makes a moment: 10 N along ey_ at 0.5 m gives 5 N·m about ez_.
    load.moment = cross(pressureCentre_ - AttachmentPoint(), Fn);
    return true;
}

// ---- element 2 ----

dmsAerodynamics2::dmsAerodynamics2() : dmsAeroElement(2002, 16, {kAlpha, kVelocity, kMach})
{
    channels_ = {&alpha_, &airSpeed_, &mach_};
}

bool dmsAerodynamics2::Verify()
{
    if (!VerifyFrame() || !CheckParameterUnit(4, "m2") || !CheckParameterUnit(5, "m"))
        return false;
    if (!BindCoefficientTable(6, 9, 11, 4))
        return false;
    BindInteractionPoint();
    return BindBody(AttachmentPoint::OfAxis(GetParam(3), 0, GetParam(2)));
}

bool dmsAerodynamics2::UpdateAirState() { return AxialAirState(aero::CutOff::Outrun, length_); }

// Unlike element 1, the axial force is -cx along ex_, since the angle is measured from -w: at
// angle 0 the flow comes against ex_ and a positive cx pushes back. One coefficient, mdzy, damps
// the turn about both cross axes.
bool dmsAerodynamics2::Compose(Wrench& load)
{
    double cx = 0, cy = 0, mdx = 0, mdzy = 0;
    if (!Coefficient(0, cx) || !Coefficient(1, cy) || !Coefficient(3, mdx) || !Coefficient(4, mdzy))
        return false;
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * area_;
    // Factor of the damping moments. For qS = 120, length 2 and V = 10 it is 48, so mdx = -0.5 at
    // 3 rad/s gives -72 N·m: a negative derivative opposes the turn. V is not 0 here because
    // EvaluateActiveForces returns before Compose in that case.
    const double K = qS * length_ * length_ / V;
    Vector3 F = ex_ * (-cx * qS);
    Vector3 Fn;
    bool normal = false;
    if (AlongAxis(alpha_)) {
        if (!WithinZero(cy))
            logErrorArg(19, 74, FullDottedName(this));
    } else {
        const Vector3& w = relativeVelocity_;
        const Vector3 n = w * dot(ex_, ex_) - ex_ * dot(w, ex_);
        const double size = length(n);
        if (size > kCut) {
            Fn = n * (cy * qS / size);
            F += Fn;
            normal = true;
        }
    }
    Vector3 omega;
    if (!RotationInMedium(omega))
        return false;
    Vector3 M =
        InAxes(ex_, ey_, ez_, mdx * K * dot(omega, ex_), mdzy * K * dot(omega, ey_), mdzy * K * dot(omega, ez_));
    if (normal)
        M += cross(pressureCentre_ - AttachmentPoint(), Fn);
    load = {F, M};
    return true;
}

// ---- element 3 ----

dmsAerodynamics3::dmsAerodynamics3() : dmsAeroElement(2003, 17, {kAlpha, kBeta, kVelocity, kMach})
{
    channels_ = {&alpha_, &beta_, &airSpeed_, &mach_};
}

bool dmsAerodynamics3::Verify()
{
    if (!VerifyFrame() || !CheckParameterUnit(3, "m2") || !CheckParameterUnit(4, "m"))
        return false;
    // With the symmetry flag the tables are looked up at the absolute angle of attack, and Compose
    // restores the sign.
    dmsPassport* flag = GetParam(5);
    symmetric_ = flag && flag->FlagEquals(0, dmsFlag::flagAeroSym);
    if (!BindCoefficientTable(6, 10, 12, 3))
        return false;
    BindInteractionPoint();
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

bool dmsAerodynamics3::UpdateAirState()
{
    double a = 0;
    if (!OutrunFlow(a))
        return false;
    const Vector3& w = relativeVelocity_;
    alpha_ = AngleOfAttack(w, ex_, ez_);
    beta_ = SideslipAngle(w, ez_);
    airSpeed_ = length(w);
    // A speed within the cut is set to exactly 0, so EvaluateActiveForces finds no air speed and
    // applies no load.
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    if (!ReadDensity())
        return false;
    arguments_[0] = symmetric_ ? std::abs(alpha_) : alpha_;
    arguments_[1] = mach_;
    if (!FillListedArguments(2))
        return false;
    double xa = 0, za = 0;
    if (!Coefficient(2, xa) || !Coefficient(3, za))
        return false;
    // The centre is offset along both ex_ and ez_ in shares of the reference length, so the normal
    // force along ey_ can turn the body about ez_ and also about ex_.
    pressureCentre_ = AttachmentPoint() + ex_ * (length_ * xa) + ez_ * (length_ * za);
    return true;
}

bool dmsAerodynamics3::Compose(Wrench& load)
{
    const double V = airSpeed_;
    const double cb = std::cos(beta_);
    // The squared cosine reduces the dynamic pressure to the part of the speed in the ex_, ey_
    // plane: at a sideslip of 60° the cosine is 0.5 and the loads fall to a quarter. K3 is built
    // on qS3 and so carries the same reduction.
    const double qS3 = 0.5 * airDensity_ * V * V * area_ * cb * cb;
    const double K3 = qS3 * length_ * length_ / V;
    double cx = 0, cy = 0, mdx = 0, mdz = 0;
    if (!Coefficient(0, cx) || !Coefficient(1, cy) || !Coefficient(4, mdx) || !Coefficient(5, mdz))
        return false;
    // The normal force is odd in the angle of attack; the damping derivatives are even, so the fold keeps
    // their sign and the moments damp the turn at either sign of the angle.
    const double s = symmetric_ && alpha_ < 0 ? -1.0 : 1.0;
    cy *= s;
    const Vector3 Fy = ey_ * (cy * qS3);
    const Vector3 F = ex_ * (-cx * qS3) + Fy;
    Vector3 omega;
    if (!RotationInMedium(omega))
        return false;
    const Vector3 M = InAxes(ex_, ey_, ez_, mdx * K3 * dot(omega, ex_), 0.0, mdz * K3 * dot(omega, ez_)) +
                      cross(pressureCentre_ - AttachmentPoint(), Fy);
    load = {F, M};
    return true;
}

// ---- element 4 ----

dmsAerodynamics4::dmsAerodynamics4() : dmsAeroElement(2004, 20, {kAlphaSpace, kAlpha, kBeta, kVelocity, kMach})
{
    channels_ = {&alphaSpace_, &alpha_, &beta_, &airSpeed_, &mach_};
}

bool dmsAerodynamics4::Verify()
{
    if (!VerifyFrame() || !CheckParameterUnit(3, "m2") || !CheckParameterUnit(4, "m"))
        return false;
    dmsPassport* flag = GetParam(5);
    symmetric_ = flag && flag->FlagEquals(0, dmsFlag::flagAeroSym);
    if (!BindCoefficientTable(6, 12, 15, 3))
        return false;
    BindInteractionPoint();
    return BindBody(AttachmentPoint::OfNode(GetParam(2)));
}

// Reads no coefficient here, unlike elements 1 to 3: the coefficients depend on three different
// angles, so Compose looks them up in groups.
bool dmsAerodynamics4::UpdateAirState()
{
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Inflow, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    double a = 0;
    if (!ReadSoundSpeed(a))
        return false;
    alphaSpace_ = angleBetween(w, ex_);
    alpha_ = AngleOfAttack(w, ex_, ez_);
    beta_ = SideslipAngle(w, ez_);
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    mach_ = airSpeed_ / a;
    return ReadDensity();
}

bool dmsAerodynamics4::Compose(Wrench& load)
{
    // Coefficient order: fCx 0, fCy 1, fCz 2, fMx 3, fMy 4, fMz 5, fMdx 6, fMdy 7, fMdz 8.
    double cx = 0, cy = 0, cz = 0, mx = 0, my = 0, mz = 0, mdx = 0, mdy = 0, mdz = 0;
    // The lookups share one argument vector, of which only entry 0 changes between groups: the
    // spatial angle for the axial terms, the angle of attack for cy, mz and mdz, the sideslip
    // angle for cz, my and mdy. Mach number and listed sensors are filled once. A coefficient
    // moved to another group would be read at the wrong angle.
    arguments_[0] = alphaSpace_;
    arguments_[1] = mach_;
    if (!FillListedArguments(2))
        return false;
    if (!Coefficient(0, cx) || !Coefficient(3, mx) || !Coefficient(6, mdx))
        return false;
    arguments_[0] = symmetric_ ? std::abs(alpha_) : alpha_;
    if (!Coefficient(1, cy) || !Coefficient(5, mz) || !Coefficient(8, mdz))
        return false;
    arguments_[0] = symmetric_ ? std::abs(beta_) : beta_;
    if (!Coefficient(2, cz) || !Coefficient(4, my) || !Coefficient(7, mdy))
        return false;
    // With the symmetry flag and an angle of attack of -0.1 the tables are read at 0.1: a cy of
    // 0.4 becomes -0.4, while an mdz of -2 stays -2.
    const double sa = symmetric_ && alpha_ < 0 ? -1.0 : 1.0;
    const double sb = symmetric_ && beta_ < 0 ? -1.0 : 1.0;
    // The forces and static moments of the fold are odd in their angle; the damping derivatives are even.
    cy *= sa;
    mz *= sa;
    cz *= sb;
    my *= sb;
    const double V = airSpeed_;
    const double qS = 0.5 * airDensity_ * V * V * area_;
    const double K = qS * length_ * length_ / V;
    Vector3 omega;
    if (!RotationInMedium(omega))
        return false;
    load.force = InAxes(ex_, ey_, ez_, -cx * qS, cy * qS, -cz * qS);
    // Static moments scale with qS times the length, damping moments with K times the turn rate
    // about the same axis. No lever arm is added, as this element computes no pressure centre.
    load.moment = InAxes(ex_, ey_, ez_, mdx * K * dot(omega, ex_) + mx * qS * length_,
                         mdy * K * dot(omega, ey_) + my * qS * length_, mdz * K * dot(omega, ez_) + mz * qS * length_);
    return true;
}

// ---- elements 5 to 8: the data file ----

dmsAeroFileElement::dmsAeroFileElement(int methodCode, int paramCount, std::vector<aero::SensorRow> rows)
    : dmsAeroElement(methodCode, paramCount, std::move(rows))
{
}

dmsAeroFileElement::~dmsAeroFileElement() = default;

// Slot 3 is also the one RefreshCheckedDataFile reads from; the two must stay the same.
void dmsAeroFileElement::GetFileNames(std::vector<std::string>& names) const { names = {StringParameter(3)}; }

// ---- element 9 ----

dmsAerodynamics9::dmsAerodynamics9() : dmsAeroElement(2017, 10, {kVelocity, kMach})
{
    channels_ = {&airSpeed_, &mach_};
}

bool dmsAerodynamics9::Verify()
{
    if (!VerifyFrame() || !CheckParameterUnit(3, "m2"))
        return false;
    BindInteractionPoint();
    BindSensorList(5, {Dimensionless()});
    if (!BindCoefficient(4, Dimensionless()))
        return false;
    if (!ReadScalar(3, area_) || !CheckReferences(area_))
        return false;
    return BindBody(AttachmentPoint::OfPoint(GetParam(2)));
}

// The direction comes from the medium's own velocity, while the speed is relative to the body.
// With the medium at 10 m/s and the body at 4 m/s the same way, the force points along the
// medium's velocity and is computed from 6 m/s.
bool dmsAerodynamics9::UpdateAirState()
{
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Inflow, vm))
        return false;
    // A medium at rest has no flow direction: the element then pushes nowhere.
    const double flow = length(vm);
    direction_ = flow > kCut ? vm * (1.0 / flow) : Vector3{};
    airSpeed_ = length(relativeVelocity_);
    if (!ReadMachAndDensity())
        return false;
    arguments_[0] = mach_;
    return FillListedArguments(1);
}

// The whole load is a force through the attachment point, hence no moment.
bool dmsAerodynamics9::Compose(Wrench& load)
{
    double cx = 0;
    if (!Coefficient(0, cx))
        return false;
    load.force = direction_ * (0.5 * airDensity_ * airSpeed_ * airSpeed_ * area_ * cx);
    load.moment = Vector3{};
    return true;
}

// ---- element 10 ----

dmsAerodynamics10::dmsAerodynamics10() : dmsAeroElement(2018, 9, {kAlphaS, kVelocity, kMach})
{
    channels_ = {&alphaSpace_, &airSpeed_, &mach_};
}

dmsAerodynamics10::~dmsAerodynamics10() = default;

void dmsAerodynamics10::GetFileNames(std::vector<std::string>& names) const { names = {StringParameter(4)}; }

// The file is read before the frame is built because the load point needs x_ from it. After a
// failed read loaded_ is false, so the next call reads again even if path and time are unchanged.
bool dmsAerodynamics10::Verify()
{
    if (!VerifyFrame())
        return false;
    if (!DataFileIdentity(4, path_, time_))
        return false;
    if (!loaded_ || path_ != cachedPath_ || time_ != cachedTime_) {
        if (!ReadDataFile()) {
            loaded_ = false;
            return false;
        }
        cachedPath_ = path_;
        cachedTime_ = time_;
    }
    BindInteractionPoint();
    loaded_ = true;
    // The load point lies on the axis, x from the base point; the axis is taken as a unit vector, so that
    // the frame is orthonormal whatever length the vector gives.
    Vector3 axis = forceparams::DirectionOfSlot(*this, 3);
    // A vector of length up to 1e-8 gives no direction, and the x axis is used instead. For the
    // vector (0, 0, 5), base point (1, 0, 0) and x = 2, the axis is (0, 0, 1) and the load point
    // (1, 0, 2).
    const double size = length(axis);
    if (size > kCut)
        axis = axis * (1.0 / size);
    else
        axis = Vector3{1, 0, 0};
    CoordinateFrame frame;
    frame.origin = forceparams::PositionOfSlot(*this, 2) + axis * x_;
    frame.axes = Matrix3::FromAxis(0, axis);
    return BindBody(AttachmentPoint::OfFrame(frame));
}

bool dmsAerodynamics10::ReadDataFile()
{
    const std::string name = FullDottedName(this);
    pugi::xml_document document;
    // The file is read once; the lines of its tables are counted in the text that was read.
    std::string text;
    const pugi::xml_parse_result parsed = aero::LoadXmlDataFile(document, path_, text);
    if (!parsed) {
        logErrorArgs2(5, 101, path_, parsed.description());
        return false;
    }
    const pugi::xml_node root = document.first_child();
    if (std::string_view(root.name()) != "Aero_Part") {
        logError(19, 163);
        addMessageArg(name);
        addMessageArg(root.name());
        addMessageArg(path_);
        return false;
    }
    // The root must carry all three quantities in units of their kind. La and Sa must also be
    // positive; x has no such check.
    const aero::Quantity La = aero::ParseQuantity(root.attribute("La").value(), UnitOf("[m]"));
    const aero::Quantity Sa = aero::ParseQuantity(root.attribute("Sa").value(), UnitOf("[m2]"));
    const aero::Quantity x = aero::ParseQuantity(root.attribute("x").value(), UnitOf("[m]"));
    if (!La.valid || !Sa.valid || !x.valid) {
        logErrorArg(19, 156, name);
        return false;
    }
    if (!aero::CheckPositiveReference(name, "площади Sa", Sa.value, "[m2]") ||
        !aero::CheckPositiveReference(name, "характерного размера La", La.value, "[m]"))
        return false;
    La_ = La.value;
    Sa_ = Sa.value;
    x_ = x.value;
    // The tables of an earlier read stay until this read has gone through: a file that fails leaves the
    // element with what it had (it is not loaded, so the next Verify reads the file again).
    // Pass 1: names and attributes.
    static const char* const tags[3] = {"Cx", "Cn", "mb"};
    auto slotOf = [](std::string_view tag) {
        for (int i = 0; i < 3; ++i)
            if (tag == tags[i])
                return i;
        return -1;
    };
    // The whole file is checked for tags and attributes before a table is parsed, so a wrong tag
    // at the end is reported ahead of a bad table at the start. It also means slotOf cannot give
    // -1 in the second pass, where the result indexes an array.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (slotOf(child.name()) < 0) {
            logError(19, 157);
            addMessageArg(name);
            addMessageArg(child.name());
            addMessageArg(path_);
            return false;
        }
        const pugi::xml_attribute first = child.first_attribute();
        if (first && first.name()[0] != '\0') {
            logError(19, 189);
            addMessageArg(name);
            addMessageArg(child.name());
            addMessageArg(first.name());
            addMessageArg(path_);
            return false;
        }
    }
    // Pass 2: the tables; of a repeated child the first is kept.
    std::shared_ptr<dmsTable2Function> read[3];
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int slot = slotOf(child.name());
        auto table = std::make_unique<TableData>();
        saSFile source(child.child_value());
        if (!ReadTableData(*table, source)) {
            logErrorArg(19, 161, name);
            return false;
        }
        // Columns must be an angle and rows and values dimensionless, to fit the lookup in Compose
        // with the spatial angle and the Mach number.
        const bool unitsFit = table->valueUnit.isDimensionless() &&
                              table->columnUnit.exponents == UnitOf("[rad]").exponents &&
                              table->rowUnit.isDimensionless();
        // The line in the data file where the table's text starts.
        int at = aero::TableLineInText(text, child);
        if (at <= 0)
            at = table->startLine;
        if (!unitsFit) {
            logErrorArgInt(19, 165, name, at);
            return false;
        }
        // A table of one row or column, or with two equal arguments, cannot be interpolated: refused here, not
        // at every evaluation of the run.
        if (!aero::file::CheckInterpolableGrid(*table, name, at))
            return false;
        if (!read[slot])
            read[slot] = std::make_shared<dmsTable2Function>(std::move(table));
    }
    for (const auto& f : read)
        if (!f) {
            logErrorArg(19, 164, name);
            return false;
        }
    for (int i = 0; i < 3; ++i)
        functions_[i] = std::move(read[i]);
    ++readCount_;
    return true;
}

bool dmsAerodynamics10::UpdateAirState()
{
    Vector3 vm;
    if (!SampleFlow(aero::CutOff::Outrun, vm))
        return false;
    const Vector3& w = relativeVelocity_;
    airSpeed_ = length(w);
    if (airSpeed_ <= kCut)
        airSpeed_ = 0;
    if (!ReadMachAndDensity())
        return false;
    // Measured from -w, the body's motion relative to the medium, so flying along ex_ gives 0.
    // Compose uses the same reversed vector for the normal direction.
    alphaSpace_ = angleBetween(-w, ex_);
    return true;
}

// Builds the load from Cx, Cn and mb, in the order of the tags in ReadDataFile. The normal
// direction n is the cross part of -w, whereas elements 1 and 2 take theirs from w, so the sign of
// Cn refers to the opposite side. With -w = (10, 1, 0) and ex_ along x, n is (0, 1, 0) and the
// moment axis t is (0, 0, 1).
bool dmsAerodynamics10::Compose(Wrench& load)
{
    double c[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!functions_[i] || !functions_[i]->Calc(&c[i], alphaSpace_, mach_, 0, 0, 0))
            return CannotEvaluate();
    const double Cx = c[0], Cn = c[1], mb = c[2];
    const Vector3 u = -relativeVelocity_;
    Vector3 n = ey_;
    const bool zeroAttitude = AlongAxis(alphaSpace_);
    if (!zeroAttitude) {
        const Vector3 normal = u * dot(ex_, ex_) - ex_ * dot(u, ex_);
        const double size = length(normal);
        if (size > 0)
            n = normal * (1.0 / size);
    }
    const Vector3 t = cross(ex_, n);
    const double qS = 0.5 * airDensity_ * airSpeed_ * airSpeed_ * Sa_;
    load.force = ex_ * (-qS * Cx);
    load.moment = Vector3{};
    // At 0 or π the ey_ in n is only a placeholder, so the normal force and the moment are left
    // out. Nonzero Cn or mb there is reported as (19,170), and the step goes on with the axial
    // force.
    if (zeroAttitude) {
        if (!WithinZero(Cn) || !WithinZero(mb))
            logErrorArg(19, 170, FullDottedName(this));
        return true;
    }
    load.force += n * (qS * Cn);
    load.moment = t * (qS * La_ * mb);
    return true;
}

// ---- registration ----

namespace {
// One function per class, so that each fits the constructor table as a plain function pointer. The
// object is returned as a raw pointer for the caller to take over.
template <typename T>
dmsPassport* Make()
{
    return new T();
}
}  // namespace

// The codes must match those the constructors pass to dmsAeroElement, as KeySlot looks up
// parameters by method code. They are not contiguous: elements 1 to 4 have 2001 to 2004, elements
// 5 to 10 have 2013 to 2018.
void InstallAeroElements()
{
    SetForceElementConstructor(typecode::FORCE, 2001, &Make<dmsAerodynamics1>);
    SetForceElementConstructor(typecode::FORCE, 2002, &Make<dmsAerodynamics2>);
    SetForceElementConstructor(typecode::FORCE, 2003, &Make<dmsAerodynamics3>);
    SetForceElementConstructor(typecode::FORCE, 2004, &Make<dmsAerodynamics4>);
    SetForceElementConstructor(typecode::FORCE, 2013, &Make<dmsAerodynamics5>);
    SetForceElementConstructor(typecode::FORCE, 2014, &Make<dmsAerodynamics6>);
    SetForceElementConstructor(typecode::FORCE, 2015, &Make<dmsAerodynamics7>);
    SetForceElementConstructor(typecode::FORCE, 2016, &Make<dmsAerodynamics8>);
    SetForceElementConstructor(typecode::FORCE, 2017, &Make<dmsAerodynamics9>);
    SetForceElementConstructor(typecode::FORCE, 2018, &Make<dmsAerodynamics10>);
}
