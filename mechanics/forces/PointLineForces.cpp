#include "mechanics/forces/PointLineForces.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/TextCodec.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

using forceparams::UnitOf;

constexpr double kSlack = 1e-8;
// The window message sent when a watched object has switched something.
constexpr int kSwitchedMessage = 6064;

using forceparams::Zeroed;
double CutLength(const Vector3& v) { return Zeroed(length(v)); }
using forceparams::WithinGeomZero;
double SignOf(double v) { return v > kSlack ? 1.0 : (v < -kSlack ? -1.0 : 0.0); }

const Unit& Length() { return UnitOf("[m]"); }
const Unit& Force() { return UnitOf("[N]"); }
const Unit& Speed() { return UnitOf("[m/s]"); }

BaseGeom* GeomOf(dmsPassport* object)
{
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    return target ? target->AsResolvedBaseGeom() : nullptr;
}

Vector3 PositionOf(dmsPassport* point)
{
    Vector3 p;
    if (BaseGeom* g = GeomOf(point))
        ReadPointPosition(g, p);
    return p;
}

dmsPassport* BodyOf(dmsPassport* point)
{
    BaseGeom* g = GeomOf(point);
    return g ? g->body : nullptr;
}

}  // namespace

// ---- object sensors ----

dmsPointLineSensor::dmsPointLineSensor(dmsForcePointLine* element, int index)
    : dmsSensor(methodcode::PROGRAMM), element_(element), index_(index)
{
}

void dmsPointLineSensor::Compute()
{
    double value = 0;
    const bool valid = element_ && element_->SensorValue(index_, value);
    SetComputed(valid ? value : 0.0, valid);
    MarkCurrent();
}

// ---- the shared part ----

dmsForcePointLine::dmsForcePointLine(int methodCode, const Slots& slots)
    : dmsForceElement(1, methodCode, slots.count), Transformer(2), slots_(slots),
      damping_(this, UnitOf("[N s/m]"), Force(), {Speed()}), friction_(this, Force(), Force(), {})
{
    ChannelValue(0) = PointLineGeometry::LowerThreshold();
    ChannelValue(1) = PointLineGeometry::UpperThreshold();
}

dmsForcePointLine::~dmsForcePointLine() = default;

dmsPointLineSensor* dmsForcePointLine::ObjectSensor(int index) const
{
    return index >= 0 && index < static_cast<int>(objectSensors_.size()) ? objectSensors_[index] : nullptr;
}

void dmsForcePointLine::CreateObjectSensors()
{
    const auto descriptors = SensorDescriptors();
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        auto* sensor = new dmsPointLineSensor(this, static_cast<int>(i));
        sensor->SetVariableUnit(Length());
        sensor->SetChannel(5);
        sensor->MarkInternal();
        AddChild(sensor, true, true);
        dmsNameTable::Register(EnsureNameTable(), descriptors[i].first, sensor, false);
        if (auto* store = dmsObjectStore::Current()) {
            store->objectList.Append(sensor);
            store->dependencyGraph.SetDependencies(sensor, {this});
        }
        sensor->SetCaption(fromUtf8(descriptors[i].second));
        objectSensors_.push_back(sensor);
    }
}

bool dmsForcePointLine::Update()
{
    DropDrawObject();
    if (!sensorsMade_) {
        CreateObjectSensors();
        sensorsMade_ = true;
    }
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

void dmsForcePointLine::UpdateDrawObjectKind()
{
    Mekvora::Graphics::DrawObjectBase* drawing = DrawObject();
    if (!drawing)
        return;
    const int* drawn = std::any_cast<int>(&drawing->draw_style);
    if (drawn && static_cast<std::size_t>(*drawn) == LinePointCount())
        return;
    ResetDrawObject(*this);
}

void dmsForcePointLine::RefreshDrawObject()
{
    // A drawing of another knot count is made anew while it is out of the registry.
    Mekvora::Graphics::RefreshDrawing(DrawObject(), [this] {
        UpdateDrawObjectKind();
        return DrawObject();
    });
}

bool dmsForcePointLine::ModelFixed() const
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

void dmsForcePointLine::GatherPositions(bool fromBlocks)
{
    const std::size_t n = attachments_.empty() ? 0 : attachments_.size() - 1;
    linePoints_.resize(n);
    bool blocks = fromBlocks && BodyCount() == static_cast<int>(n + 1);
    for (int k = 0; blocks && k < BodyCount(); ++k)
        blocks = Block(k).part != nullptr;
    p0_ = blocks ? Block(0).globalFrame().origin : PositionOf(attachments_.empty() ? nullptr : attachments_[0]);
    for (std::size_t i = 0; i < n; ++i)
        linePoints_[i] = blocks ? Block(static_cast<int>(i + 1)).globalFrame().origin : PositionOf(attachments_[i + 1]);
}

bool dmsForcePointLine::BuildLineSpline(bool report)
{
    GatherPositions(true);
    if (line_.Build(linePoints_))
        return true;
    if (report)
        logErrorArg(19, 62, FullDottedName(this));
    return false;
}

bool dmsForcePointLine::ReadSensorList(std::vector<Unit>& units)
{
    sensors_.clear();
    units.clear();
    std::vector<dmsPassport*> items;
    if (functionsupport::SlotListElements(this, slots_.sensors, items)) {
        if (!functionsupport::CheckElementTypes(this, slots_.sensors, typecode::SENSOR))
            return false;
        for (dmsPassport* item : items) {
            dmsBaseVariable* variable = AsVariable(item ? item->GetTarget() : nullptr);
            sensors_.push_back(variable);
            units.push_back(variable ? variable->VariableUnit() : Unit{});
        }
    }
    sensorValues_.assign(sensors_.size(), 0.0);
    return true;
}

bool dmsForcePointLine::ReadSensorValues(std::vector<double>& args, std::size_t first)
{
    for (std::size_t i = 0; i < sensors_.size(); ++i) {
        if (!sensors_[i] || !sensors_[i]->CurrentValue(sensorValues_[i]))
            return forceparams::CannotEvaluate(*this);
        if (first + i < args.size())
            args[first + i] = sensorValues_[i];
    }
    return true;
}

bool dmsForcePointLine::ZeroAtZero(const ValueSource& source, std::size_t argumentCount, dmsPassport* function)
{
    const std::vector<double> zeros(argumentCount, 0.0);
    double value = 0;
    if (!source.ValueAt(value, zeros)) {
        logErrorArg(19, 52, FullDottedName(this));
        return false;
    }
    if (!WithinGeomZero(value)) {
        logErrorArgs2(19, 17, FullDottedName(this), FullDottedName(function));
        return false;
    }
    return true;
}

bool dmsForcePointLine::ReadZoneAndFriction(std::vector<Unit> frictionArguments)
{
    zoneGiven_ = forceparams::IsGiven(*this, slots_.zone);
    if (zoneGiven_) {
        bool dimensionOk = false;
        double b = 0;
        if (!forceparams::ReadMeasured(GetParam(slots_.zone), Length(), b, dimensionOk)) {
            if (!dimensionOk)
                logErrorArg(19, 61, FullDottedName(this));
            return false;
        }
        zoneWidth_ = b;
    }

    frictionCoefficient_ = 0;
    frictionByCoefficient_ = true;
    const std::size_t frictionArgCount = frictionArguments.size();
    frictionArgs_.assign(frictionArgCount, 0.0);
    const bool functionGiven = forceparams::IsGiven(*this, slots_.frictionFunction);
    if (functionGiven) {
        frictionByCoefficient_ = false;
        friction_ = ValueSource(this, Force(), Force(), std::move(frictionArguments));
        friction_.Assign(GetParam(slots_.frictionFunction));
        if (!friction_.Verify())
            return false;
        if (!ZeroAtZero(friction_, frictionArgCount, friction_.Object()))
            return false;
    }
    if (forceparams::IsGiven(*this, slots_.frictionCoefficient)) {
        if (frictionByCoefficient_) {
            bool dimensionOk = false;
            double k = 0;
            if (!forceparams::ReadMeasured(GetParam(slots_.frictionCoefficient), Unit{}, k, dimensionOk)) {
                if (!dimensionOk)
                    logErrorArg(19, 88, FullDottedName(this));
                return false;
            }
            frictionCoefficient_ = k;
            if (k < -kSlack) {
                logErrorArg(19, 89, FullDottedName(this));
                return false;
            }
        } else {
            logErrorArg(19, 174, FullDottedName(this));
            return false;
        }
    }
    return true;
}

bool dmsForcePointLine::VerifyLine()
{
    std::vector<dmsPassport*> items;
    const bool isList = functionsupport::SlotListElements(this, 1, items);
    if (isList && !functionsupport::CheckElementTypes(this, 1, typecode::BASE_POINT))
        return false;
    // Too short a list is refused before anything is sized by it.
    if (items.size() < 2) {
        logErrorArg(19, 59, FullDottedName(this));
        return false;
    }
    const std::size_t n = items.size();
    attachments_.assign(1, GetParam(0));
    for (dmsPassport* item : items)
        attachments_.push_back(item ? item->GetTarget() : nullptr);
    GatherPositions(false);
    shares_.assign(n, 0.0);
    segmentLengths_.resize(n - 1);
    for (std::size_t i = 1; i < n; ++i)
        segmentLengths_[i - 1] = CutLength(linePoints_[i] - linePoints_[i - 1]);

    dampingGiven_ = false;
    dampingConstant_ = false;
    dampingCoefficient_ = 0;
    if (forceparams::IsGiven(*this, slots_.damping)) {
        damping_.Assign(GetParam(slots_.damping));
        if (!damping_.Verify())
            return false;
        dampingGiven_ = true;
        if (damping_.Kind() == typecode::SCALAR) {
            dampingConstant_ = true;
            if (!damping_.Value(dampingCoefficient_))
                return forceparams::CannotEvaluate(*this);
            if (dampingCoefficient_ < -kSlack) {
                logErrorArg(19, 9, FullDottedName(this));
                return false;
            }
        } else if (damping_.Kind() == typecode::FUNCTION && !ZeroAtZero(damping_, 1, damping_.Object())) {
            return false;
        }
    }

    // The flag follows the list as it is now, so a line opened again in the editor is watched again.
    line_.closedLine = items.back() && items.front() && items.back()->GetTarget() == items.front()->GetTarget();
    if (!line_.Build(linePoints_)) {
        logErrorArg(19, 62, FullDottedName(this));
        return false;
    }

    Init(static_cast<int>(n + 1), 0);
    wrenches_.assign(n + 1, {});
    std::vector<dmsPassport*> bodies;
    bool everyBody = true;
    for (dmsPassport* point : attachments_) {
        bodies.push_back(BodyOf(point));
        everyBody = everyBody && bodies.back();
    }
    if (everyBody)
        BodyBinding().BindPointObjects(bodies, attachments_);
    takingInitialState_ = true;
    InitActiveState();
    takingInitialState_ = false;
    return true;
}

bool dmsForcePointLine::Fixation()
{
    if (attachments_.size() < 3)
        return false;
    for (dmsPassport* point : attachments_) {
        if (!BodyOf(point)) {
            logErrorArgs2(19, 56, FullDottedName(this), point ? FullDottedName(point) : std::string());
            return false;
        }
    }
    dmsPassport* pointBody = BodyOf(attachments_[0]);
    for (std::size_t i = 1; i < attachments_.size(); ++i) {
        if (BodyOf(attachments_[i]) == pointBody) {
            logError(19, 57);
            addMessageArg(FullDottedName(this));
            addMessageArg(FullDottedName(attachments_[0]));
            addMessageArg(FullDottedName(attachments_[i]));
            return false;
        }
    }
    if (!BuildLineSpline(true))
        return false;
    if (!line_.FindClosestPointOnSegments(p0_) && dmsForceElement::IsActive()) {
        logErrorArg(19, 58, FullDottedName(this));
        return false;
    }
    if (!line_.CheckSpacing()) {
        logErrorArg(19, 54, FullDottedName(this));
        return false;
    }
    if (!line_.CheckSegmentAngles()) {
        logErrorArg(19, 55, FullDottedName(this));
        return false;
    }
    std::vector<VDCPointBinding::Entry> entries;
    for (dmsPassport* point : attachments_)
        entries.push_back({point, 0, BodyOf(point)});
    PointBinding().SetEntries(std::move(entries));
    std::vector<dmsPassport*> variables;
    for (dmsBaseVariable* sensor : sensors_)
        if (sensor)
            variables.push_back(sensor);
    PointBinding().SetObjects(std::move(variables));
    PointBinding().CollectDependencies();
    return dmsForceElement::Fixation();
}

void dmsForcePointLine::ReleaseFixation()
{
    takingInitialState_ = true;
    dmsForceElement::ReleaseFixation();
    takingInitialState_ = false;
    GatherPositions(false);
    line_.Build(linePoints_);
}

void dmsForcePointLine::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    // A stored frame brings its on/off state back without the messages of a switch during the run.
    takingInitialState_ = true;
    try {
        dmsForceElement::RestoreState(buffer, offset);
    } catch (...) {
        takingInitialState_ = false;
        throw;
    }
    takingInitialState_ = false;
}

bool dmsForcePointLine::SetActive(bool on)
{
    if (!takingInitialState_) {
        const bool active = dmsForceElement::IsActive();
        if (on && !active) {
            GatherPositions(true);
            line_.Build(linePoints_);
            if (!line_.FindClosestPointOnSegments(p0_)) {
                logErrorArg(19, 58, FullDottedName(this));
                return false;
            }
        } else if (!on && active) {
            char time[64];
            std::snprintf(time, sizeof time, "%f", currentModelTime);
            logErrorArgs2(19, 44, FullDottedName(this), time);
        }
    }
    return dmsForceElement::SetActive(on);
}

bool dmsForcePointLine::DeclareForceDependencies()
{
    dependsOnPositions = 1;
    dependsOnVelocities = dampingConstant_ ? 1 : 0;
    analyticDerivatives = 0;
    proportionalVelocityDerivatives = dampingConstant_ ? 1 : 0;
    velocityDerivativeFactor = dampingConstant_ ? dampingCoefficient_ : 0.0;
    poseParts.clear();
    velocityParts.clear();
    integratedSensors.clear();
    for (int i = 0; i < BodyCount(); ++i) {
        Block(i).translationDependence = 1;
        Block(i).rotationDependence = 0;
    }
    return true;
}

void dmsForcePointLine::DifferencedSensorParts(std::vector<Part*>& parts) const
{
    for (dmsBaseVariable* sensor : sensors_)
        AddSensorBodies(sensor, parts);
}

bool dmsForcePointLine::IsActive() { return !line_.closedLine && dmsForceElement::IsActive(); }

bool dmsForcePointLine::Value(std::int32_t /*channel*/, double& value)
{
    value = line_.RangeValue();
    return true;
}

bool dmsForcePointLine::Fire(std::int32_t /*runIndex*/, std::int32_t /*lastChannel*/, const std::uint8_t* /*crossed*/)
{
    const bool ok = SetActive(!dmsForceElement::IsActive());
    Frame().Broadcast(kSwitchedMessage, 1, this);
    return ok;
}

void dmsForcePointLine::CheckSegmentJumps()
{
    for (std::size_t j = 0; j < segmentLengths_.size() && j + 1 < linePoints_.size(); ++j) {
        const double d = CutLength(linePoints_[j + 1] - linePoints_[j]);
        const double g = segmentLengths_[j];
        if (std::abs(g - d) - kSlack > 0.5 * g)
            logErrorArgInt2(19, 46, FullDottedName(this), static_cast<std::int32_t>(j),
                            static_cast<std::int32_t>(j + 1));
        segmentLengths_[j] = d;
    }
}

bool dmsForcePointLine::LocateOnLine()
{
    GatherPositions(true);
    line_.Build(linePoints_);
    CheckSegmentJumps();
    if (!line_.FindClosestPoint(p0_)) {
        logErrorArg(19, 58, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsForcePointLine::DampingAndFriction(Vector3& out)
{
    const std::size_t k = line_.CellIndex();
    // The Point's velocity relative to the line's body where the Point is: a turn of the line's body
    // carries its points round and is no sliding across or along the line.
    const VDCBodyBlock& near = Block(static_cast<int>(k + 1));
    const Vector3 u = Block(0).globalVelocity() - near.globalVelocity() -
                      cross(near.angularVelocity(), Block(0).globalFrame().origin - near.globalFrame().origin);
    tangent_ = line_.TangentAt(line_.s);
    longitudinalVelocity_ = dot(u, tangent_);
    Vector3 d{};
    if (length(u) > zeroTolerance() && dampingGiven_) {
        const Vector3 ut = dot(tangent_, tangent_) * u - dot(tangent_, u) * tangent_;
        const double size = CutLength(ut);
        if (size > geomZeroTolerance()) {
            if (dampingConstant_) {
                d = -dampingCoefficient_ * ut;
            } else {
                double g = 0;
                if (!damping_.ValueAt(g, {size}))
                    return forceparams::CannotEvaluate(*this);
                d = (-g / size) * ut;
            }
        }
    }
    Vector3 f{};
    if (!LongitudinalFriction(f))
        return false;
    out = d + f;
    return true;
}

Vector3 dmsForcePointLine::FrictionByCoefficient(double normalForce) const
{
    const double v = longitudinalVelocity_;
    double g = 1.0;
    if (v - kSlack <= -0.005)
        g = -1.0;
    else if (v < 0.00499999)
        g = 2.0 * v / 0.01;
    return (-SignOf(v) * frictionCoefficient_ * Zeroed(normalForce) * std::abs(g)) * tangent_;
}

bool dmsForcePointLine::FrictionByFunction(std::vector<double>& args, Vector3& out)
{
    double phi = 0;
    if (!friction_.ValueAt(phi, args))
        return forceparams::CannotEvaluate(*this);
    out = {};
    if (std::abs(phi) <= zeroTolerance() || WithinGeomZero(longitudinalVelocity_))
        return true;
    out = (-SignOf(longitudinalVelocity_) * phi) * tangent_;
    return true;
}

bool dmsForcePointLine::FinishEvaluation(double a, const Vector3& d)
{
    Vector3 rd{};
    if (!DampingAndFriction(rd))
        return false;
    const Vector3 r = a * d + rd;
    totalForce_ = CutLength(r);
    totalDirection_ = totalForce_ > zeroTolerance() ? r * (1.0 / totalForce_) : Vector3{};
    line_.Distribute(p0_, r, zoneWidth_, wrenches_, shares_);
    for (std::size_t i = 0; i < wrenches_.size() && i < static_cast<std::size_t>(BodyCount()); ++i)
        forceparams::Assign(Block(static_cast<int>(i)), wrenches_[i].force, wrenches_[i].moment);
    if (!line_.CheckSpacing()) {
        logErrorArg(19, 54, FullDottedName(this));
        return false;
    }
    if (!line_.CheckSegmentAngles()) {
        logErrorArg(19, 55, FullDottedName(this));
        return false;
    }
    if (!linePoints_.empty() && WithinGeomZero(CutLength(linePoints_.back() - linePoints_.front())))
        line_.closedLine = true;
    return true;
}

// ---- forcePointLine1 ----

namespace {
constexpr dmsForcePointLine::Slots kSlots1{3, 4, 5, 6, 7, 11};
constexpr int kFunction1 = 2;
constexpr dmsForcePointLine::Slots kSlots2{6, 7, 8, 9, 10, 14};
constexpr int kVector1 = 2, kFunctionA = 3, kVector2 = 4, kFunctionB = 5;
}  // namespace

dmsForcePointLine1::dmsForcePointLine1()
    : dmsForcePointLine(methodcode::FORCE_POINT_LINE_1, kSlots1), transverse(this, Force(), Force(), {Length()})
{
}

std::vector<std::pair<const char*, const char*>> dmsForcePointLine1::SensorDescriptors() const
{
    return {{"delta", "Расстояние между точкой и линией "}};
}

bool dmsForcePointLine1::Verify()
{
    if (!dmsImage::Verify())
        return false;
    std::vector<Unit> sensorUnits;
    if (!ReadSensorList(sensorUnits))
        return false;
    const std::size_t m = sensors_.size() + 1;
    args_.assign(m, 0.0);
    std::vector<Unit> units{Length()};
    units.insert(units.end(), sensorUnits.begin(), sensorUnits.end());
    transverse = ValueSource(this, Force(), Force(), units);
    transverse.Assign(GetParam(kFunction1));
    if (!transverse.Verify() || !ZeroAtZero(transverse, m, transverse.Object()))
        return false;
    std::vector<Unit> frictionUnits{Force(), Speed()};
    frictionUnits.insert(frictionUnits.end(), sensorUnits.begin(), sensorUnits.end());
    if (!ReadZoneAndFriction(std::move(frictionUnits)) || !VerifyLine())
        return false;
    const bool valid = UpdateDelta();
    if (dmsPointLineSensor* sensor = ObjectSensor(0))
        sensor->Compute();
    (void)valid;
    RefreshDrawObject();
    return true;
}

bool dmsForcePointLine1::Fixation()
{
    if (!zoneGiven_)
        zoneWidth_ = 0.1 * MinSegmentLength();
    return dmsForcePointLine::Fixation();
}

bool dmsForcePointLine1::UpdateDelta()
{
    if (!dmsForceElement::IsActive())
        return false;
    if (!BuildLineSpline(false) || !line_.FindClosestPoint(p0_))
        return false;
    delta = CutLength(p0_ - line_.closest);
    return true;
}

bool dmsForcePointLine1::SensorValue(int index, double& value)
{
    if (index != 0 || !UpdateDelta())
        return false;
    value = delta;
    return true;
}

bool dmsForcePointLine1::EvaluateActiveForces()
{
    if (!LocateOnLine())
        return false;
    delta = CutLength(p0_ - line_.closest);
    args_[0] = delta;
    if (!ReadSensorValues(args_, 1))
        return false;
    if (!transverse.ValueAt(force, args_))
        return forceparams::CannotEvaluate(*this);
    const Vector3 toLine = line_.closest - p0_;
    const double size = CutLength(toLine);
    const Vector3 d = WithinGeomZero(size) ? Vector3{} : toLine * (1.0 / size);
    normalForce_ = std::abs(force) * length(d);
    return FinishEvaluation(force, d);
}

bool dmsForcePointLine1::LongitudinalFriction(Vector3& out)
{
    if (frictionByCoefficient_) {
        out = FrictionByCoefficient(normalForce_);
        return true;
    }
    frictionArgs_[0] = force;
    frictionArgs_[1] = longitudinalVelocity_;
    for (std::size_t i = 0; i < sensorValues_.size() && i + 2 < frictionArgs_.size(); ++i)
        frictionArgs_[i + 2] = sensorValues_[i];
    return FrictionByFunction(frictionArgs_, out);
}

// ---- forcePointLine2 ----

dmsForcePointLine2::dmsForcePointLine2()
    : dmsForcePointLine(methodcode::FORCE_POINT_LINE_2, kSlots2), transverse1(this, Force(), Force(), {Length()}),
      transverse2(this, Force(), Force(), {Length()})
{
}

std::vector<std::pair<const char*, const char*>> dmsForcePointLine2::SensorDescriptors() const
{
    return {{"delta1", "Смещение точки относительно линии по оси действия первой силы"},
            {"delta2", "Смещение точки относительно линии по оси действия второй силы"}};
}

bool dmsForcePointLine2::Verify()
{
    if (!dmsImage::Verify())
        return false;
    std::vector<Unit> sensorUnits;
    if (!ReadSensorList(sensorUnits))
        return false;
    const std::size_t m = sensors_.size() + 1;
    args_.assign(m, 0.0);
    std::vector<Unit> units{Length()};
    units.insert(units.end(), sensorUnits.begin(), sensorUnits.end());
    transverse1 = ValueSource(this, Force(), Force(), units);
    transverse2 = ValueSource(this, Force(), Force(), units);
    transverse1.Assign(GetParam(kFunctionA));
    transverse2.Assign(GetParam(kFunctionB));
    if (!transverse1.Verify() || !transverse2.Verify())
        return false;
    if (!ZeroAtZero(transverse1, m, transverse1.Object()) || !ZeroAtZero(transverse2, m, transverse2.Object()))
        return false;
    std::vector<Unit> frictionUnits{Force(), Force(), Speed()};
    frictionUnits.insert(frictionUnits.end(), sensorUnits.begin(), sensorUnits.end());
    if (!ReadZoneAndFriction(std::move(frictionUnits)) || !VerifyLine())
        return false;
    CarryVectors();
    e1 = e2 = {};
    for (int i = 0; i < 2; ++i)
        if (dmsPointLineSensor* sensor = ObjectSensor(i))
            sensor->Compute();
    RefreshDrawObject();
    return true;
}

void dmsForcePointLine2::CarryVectors()
{
    const Matrix3 axesT = BodyCount() > 0 ? Block(0).globalFrame().axes.transposed() : Matrix3::identity();
    carried1_ = axesT * forceparams::DirectionOfSlot(*this, kVector1);
    carried2_ = axesT * forceparams::DirectionOfSlot(*this, kVector2);
}

bool dmsForcePointLine2::Fixation()
{
    CarryVectors();
    e1 = e2 = {};
    if (!zoneGiven_)
        zoneWidth_ = 0.1 * MinSegmentLength();
    return dmsForcePointLine::Fixation();
}

bool dmsForcePointLine2::UpdateForceDirections()
{
    const Matrix3& axes = Block(0).globalFrame().axes;
    const Vector3 w1 = axes * carried1_;
    const Vector3 w2 = axes * carried2_;
    const double between = angleBetween(w1, w2);
    if (between < std::numbers::pi / 4 - kSlack || between > 3 * std::numbers::pi / 4 + kSlack) {
        logErrorArg(19, 63, FullDottedName(this));
        return false;
    }
    const Vector3 t = line_.TangentAt(line_.s);
    const Vector3 p1 = dot(t, t) * w1 - dot(t, w1) * t;
    const Vector3 p2 = dot(t, t) * w2 - dot(t, w2) * t;
    if (angleBetween(p1, w1) - kSlack > std::numbers::pi / 4) {
        logErrorArg(19, 64, FullDottedName(this));
        return false;
    }
    if (angleBetween(p2, w2) - kSlack > std::numbers::pi / 4) {
        logErrorArg(19, 65, FullDottedName(this));
        return false;
    }
    const Vector3 n1 = p1 * (1.0 / length(p1));
    e1 = -n1;
    const Vector3 x = cross(n1, t);
    e2 = angleBetween(p2, x) - kSlack > std::numbers::pi / 2 ? x : -x;
    return true;
}

bool dmsForcePointLine2::UpdateDelta(const Vector3& e, double& out, bool evaluating)
{
    if (!dmsForceElement::IsActive() || (!evaluating && !ModelFixed()))
        return false;
    if (length(e1) <= zeroTolerance() && !UpdateForceDirections())
        return false;
    const double size = length(e);
    if (size <= 0.0)
        return false;
    out = dot(e, line_.closest - p0_) / size;
    return true;
}

bool dmsForcePointLine2::UpdateDelta1(bool evaluating) { return UpdateDelta(e1, delta1, evaluating); }
bool dmsForcePointLine2::UpdateDelta2(bool evaluating) { return UpdateDelta(e2, delta2, evaluating); }

bool dmsForcePointLine2::SensorValue(int index, double& value)
{
    if (index == 0 && UpdateDelta1()) {
        value = delta1;
        return true;
    }
    if (index == 1 && UpdateDelta2()) {
        value = delta2;
        return true;
    }
    return false;
}

bool dmsForcePointLine2::EvaluateActiveForces()
{
    if (!LocateOnLine())
        return false;
    if (!UpdateForceDirections() || !UpdateDelta1(true) || !UpdateDelta2(true))
        return false;
    if (!ReadSensorValues(args_, 1))
        return false;
    args_[0] = delta1;
    if (!transverse1.ValueAt(force1, args_))
        return forceparams::CannotEvaluate(*this);
    args_[0] = delta2;
    if (!transverse2.ValueAt(force2, args_))
        return forceparams::CannotEvaluate(*this);
    const double a = std::sqrt(force1 * force1 + force2 * force2);
    const Vector3 sum = force1 * e1 + force2 * e2;
    const double size = CutLength(sum);
    const Vector3 d = WithinGeomZero(size) ? Vector3{} : sum * (1.0 / size);
    normalForce_ = a * length(d);
    return FinishEvaluation(a, d);
}

bool dmsForcePointLine2::LongitudinalFriction(Vector3& out)
{
    if (frictionByCoefficient_) {
        out = FrictionByCoefficient(normalForce_);
        return true;
    }
    force1 = Zeroed(std::abs(force1) * length(e1));
    force2 = Zeroed(std::abs(force2) * length(e2));
    frictionArgs_[0] = force1;
    frictionArgs_[1] = force2;
    frictionArgs_[2] = longitudinalVelocity_;
    for (std::size_t i = 0; i < sensorValues_.size() && i + 3 < frictionArgs_.size(); ++i)
        frictionArgs_[i + 3] = sensorValues_[i];
    return FrictionByFunction(frictionArgs_, out);
}

void RegisterPointLineForces()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_POINT_LINE_1,
                               []() -> dmsPassport* { return new dmsForcePointLine1(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_POINT_LINE_2,
                               []() -> dmsPassport* { return new dmsForcePointLine2(); });
}
