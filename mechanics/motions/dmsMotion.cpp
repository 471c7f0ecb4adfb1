#include "mechanics/motions/dmsMotion.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/StateRecord.h"
#include "mechanics/motions/SensorEquationRows.h"
#include "mechanics/sensors/ExpressionSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ReferenceObjects.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr std::uint32_t kEquationBase = vdcequation::kActive | 2u | vdcequation::kRequired;

std::function<void(dmsPassport*)>& ChangeReporter()
{
    static std::function<void(dmsPassport*)> reporter;
    return reporter;
}

CoordinateFrame ToFrame(const SensorFrame& f)
{
    CoordinateFrame out;
    out.origin = {f.position[0], f.position[1], f.position[2]};
    std::copy(f.axes.begin(), f.axes.end(), std::begin(out.axes.m));
    return out;
}

}  // namespace

int SensorLevel(const dmsSensor& sensor) { return sensor.UpdateLevel(); }

dmsMotion::dmsMotion(int methodCode) : dmsPassport(dmsType::MOTION, methodCode) { Init(0, 1); }

dmsMotion::~dmsMotion() = default;

std::vector<dmsPassport*> dmsMotion::Bodies() const
{
    std::vector<dmsPassport*> out;
    CollectBodies(out);
    return out;
}

void dmsMotion::InitEnabledState()
{
    bool on = true;
    if (const dmsDictionary* dictionary = dmsDictionary::Instance()) {
        const int index = dictionary->FindParamByKey(TypeCode(), MethodCode(), dmsKey::keyWORK);
        dmsPassport* value = index >= 0 && index < SlotCount() ? GetParam(index) : nullptr;
        if (const auto* flag = value ? dynamic_cast<const dmsFlagHolder*>(value) : nullptr)
            on = flag->FlagValue() != dmsFlag::flagWorkOff;
    }
    initialEnabled_ = on;
    SetEnabled(on);
}

void dmsMotion::SetEnabled(bool on)
{
    enabled_ = on;
    if (on) {
        VDCFlags::Set(flags, vdcobject::kActive);
        return;
    }
    VDCFlags::Clear(flags, vdcobject::kActive);
    // A motion switched off drives nothing.
    ClearAppliedWrenches();
}

void dmsMotion::ObjectName(std::string& out) const { out = FullDottedName(this); }

void dmsMotion::BindEquation(int bodyCount, std::uint32_t elementLevelBits, std::uint32_t equationLevelBits,
                             const std::vector<std::pair<dmsSensor*, int>>& frameSources)
{
    Init(bodyCount, 1);
    flags.word = vdcobject::kConstraintForm | elementLevelBits | (flags.word & vdcobject::kActive);
    equationFlags[0].word = kEquationBase | equationLevelBits;

    std::vector<CoordinateFrame> records(static_cast<std::size_t>(bodyCount));
    int k = 0;
    for (const auto& [sensor, count] : frameSources)
        for (int i = 0; i < count && k < bodyCount; ++i, ++k) {
            SensorFrame frame;
            if (sensor && sensor->MeasuredFrame(i, frame))
                records[static_cast<std::size_t>(k)] = ToFrame(frame);
        }

    const std::vector<dmsPassport*> bodies = Bodies();
    std::vector<dmsBody*> bound;
    for (dmsPassport* body : bodies)
        bound.push_back(body ? dynamic_cast<dmsBody*>(body->GetResolvedTarget()) : nullptr);
    const bool complete = static_cast<int>(bound.size()) == bodyCount &&
                          std::none_of(bound.begin(), bound.end(), [](dmsBody* b) { return b == nullptr; });
    if (complete) {
        const std::vector<dmsPassport*> bodies(bound.begin(), bound.end());
        binding_.BindPoints(bodies, records);
        lostBody_ = false;
        // The bodies come through the sensors: the motion depends on them too, so that a body deleted
        // later makes it let go (ForgetBody).
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->dependencyGraph.AddDependencies(this, bodies);
    }
    InitEnabledState();
}

std::vector<dmsBody*> dmsMotion::BoundBodies() const
{
    std::vector<dmsBody*> out;
    for (dmsPassport* body : binding_.Bodies())
        out.push_back(dynamic_cast<dmsBody*>(body));
    return out;
}

void dmsMotion::ForgetBody(const dmsBody* body)
{
    if (binding_.ForgetBody(body))
        lostBody_ = true;
}

bool dmsMotion::FillBodyBlocks()
{
    if (static_cast<int>(binding_.Bodies().size()) != BodyCount())
        return false;
    return binding_.FillBodyBlocks();
}

bool dmsMotion::Fixation()
{
    // A run must not reach a body or a sensor that went: the model is not fixed, and says which motion
    // held it back.
    if (lostBody_ || !HoldsCheckedSensors())
        return Fail(37);
    FillBodyBlocks();
    for (int i = 0; i < BodyCount(); ++i)
        if (auto* body = dynamic_cast<dmsBody*>(Block(i).part))
            body->AddAttachedElement(this, static_cast<std::int16_t>(i));
    return true;
}

void dmsMotion::ReleaseFixation()
{
    SetEnabled(initialEnabled_);
    FillBodyBlocks();
}

namespace {

// The sensor's Jacobian rows, six values for each of its bodies, the motion's blocks from offset on; false when
// its bodies do not fit there or it has no Jacobian.
bool SensorRows(const dmsMotion& motion, dmsSensor& sensor, int offset, std::vector<double>& rows)
{
    const int n = sensor.BodyCount();
    if (n < 0 || offset + n > motion.BodyCount())
        return false;
    rows.assign(static_cast<std::size_t>(6 * n), 0.0);
    return n == 0 || sensor.FillJacobian(rows.data());
}

}  // namespace

bool dmsMotion::WriteSensorRow(dmsSensor& sensor, int offset, double* shift)
{
    std::vector<double> rows;
    if (!SensorRows(*this, sensor, offset, rows))
        return false;
    const int n = static_cast<int>(rows.size() / 6);
    if (shift)
        *shift = AttachmentAccelerationShift(*this, offset, n, rows.data());
    MoveRowsToAttachments(*this, offset, n, rows.data());
    for (int i = 0; i < n; ++i) {
        std::copy_n(rows.begin() + 6 * i, 6, Block(offset + i).GlobalRow(0));
        LocalizeJacobianColumn(0, offset + i, offset + i);
    }
    return true;
}

bool dmsMotion::SensorAccelerationTerm(dmsSensor& sensor, int offset, double& g, bool writeRow)
{
    double shift = 0;
    if (writeRow) {
        if (!WriteSensorRow(sensor, offset, &shift))
            return false;
    } else {
        std::vector<double> rows;
        if (!SensorRows(*this, sensor, offset, rows))
            return false;
        shift = AttachmentAccelerationShift(*this, offset, static_cast<int>(rows.size() / 6), rows.data());
    }
    if (!sensor.FillAccelerationTerm(g))
        return false;
    g -= shift;
    return true;
}

bool dmsMotion::Fail(int code) const
{
    logErrorArg(21, code, FullDottedName(this));
    return false;
}

dmsSensor* MotionSensor(dmsPassport* object)
{
    dmsSensor* sensor = ReferencedSensor(object);
    for (int hops = 0; hops < 64; ++hops) {
        auto* standIn = dynamic_cast<dmsSensorExpression*>(sensor);
        dmsPassport* source = standIn ? standIn->StandIn() : nullptr;
        dmsSensor* target = source && source != standIn ? ReferencedSensor(source) : nullptr;
        if (!target || target == sensor)
            break;
        sensor = target;
    }
    return sensor;
}

dmsSensor* dmsMotion::SensorParam(int index) const
{
    return MotionSensor(index < SlotCount() ? GetParam(index) : nullptr);
}

// ---- the state record ----

void dmsMotion::SaveState(std::vector<std::uint8_t>& buffer) const
{
    if (!enabled_) {
        staterecord::Put(buffer, std::int32_t{1});
        return;
    }
    staterecord::Put(buffer, std::int32_t{0});
    staterecord::PutBodyBlocks(buffer, *this);
    staterecord::Put(buffer, flags.word);
}

void dmsMotion::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    staterecord::Reader reader(buffer, offset, "motion state record is short: " + FullDottedName(this));
    const bool on = reader.Get<std::int32_t>() == 0;
    std::vector<staterecord::BlockState> states;
    std::uint32_t flagWord = 0;
    // The whole record is read and checked against the bytes left before anything changes.
    if (on) {
        const auto n = reader.Get<std::int32_t>();
        if (n != BodyCount())
            throw std::runtime_error("motion state record is for another number of bodies: " + FullDottedName(this));
        constexpr std::size_t kBlockBytes = 30 * sizeof(double);
        if (reader.Left() < static_cast<std::size_t>(n) * kBlockBytes + sizeof(std::uint32_t))
            throw std::runtime_error("motion state record is short: " + FullDottedName(this));
        states = staterecord::ReadBodyBlocks(reader, n);
        flagWord = reader.Get<std::uint32_t>();
    }
    offset = reader.Offset();

    UpdateAttachmentPoints();
    if (on != enabled_) {
        SetEnabled(on);
        ReportChanged();
    }
    if (!on)
        return;
    staterecord::RestoreBodyBlocks(*this, states);
    flags.word = flagWord;
    UpdateAttachmentPoints();
}

void dmsMotion::SetChangeReporter(std::function<void(dmsPassport*)> reporter)
{
    ChangeReporter() = std::move(reporter);
}

void dmsMotion::ReportChanged()
{
    if (ChangeReporter())
        ChangeReporter()(this);
}

bool IsMotionObject(const dmsPassport* object) { return dynamic_cast<const dmsMotion*>(object) != nullptr; }

VDCBase* MotionEquationObject(dmsPassport* object) { return dynamic_cast<dmsMotion*>(object); }
