#include "mechanics/joints/dmsJoint.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/JointEquations.h"
#include "mechanics/joints/StateRecord.h"
#include "mechanics/sensors/JointSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

std::function<void(dmsPassport*)>& ChangeReporter()
{
    static std::function<void(dmsPassport*)> reporter;
    return reporter;
}

// The flag value held by the key's parameter, or none when the class has no such key, the slot is
// empty or it holds no flag.
std::optional<int> KeyFlag(const dmsPassport& object, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return std::nullopt;
    const int index = dictionary->FindParamByKey(object.TypeCode(), object.MethodCode(), key);
    if (index < 0 || index >= object.SlotCount())
        return std::nullopt;
    auto* flag = dynamic_cast<dmsFlagHolder*>(object.GetParam(index));
    if (!flag)
        return std::nullopt;
    return flag->FlagValue();
}

// ---- the state record ----

constexpr std::int32_t kStateOn = 0;
constexpr std::int32_t kStateOff = 1;
constexpr std::int32_t kStateFrozen = 2;
// The tag of a rigid joint's switch record ("RGDW" in the host's byte order): far from the words 0, 1 and 2 a
// constraint joint's record starts with.
constexpr std::int32_t kRigidSwitchTag = 0x57444752;

}  // namespace

// ---- dmsJoint ----

dmsJoint::dmsJoint(int methodCode) : dmsImage(dmsType::JOINT, methodCode) {}

dmsJoint::dmsJoint(int methodCode, int paramCount)
    : dmsImage(dmsType::JOINT, methodCode, paramCount, std::nullopt, nullptr)
{
}

void dmsJoint::ReleaseFixation() { SetActive(initialActive_ != 0); }

bool dmsJoint::SetActive(bool on)
{
    active_ = on ? 1 : 0;
    return true;
}

void dmsJoint::InitActiveState()
{
    const std::optional<int> flag = KeyFlag(*this, dmsKey::keyWORK);
    const bool on = !(flag && *flag == dmsFlag::flagWorkOff);
    initialActive_ = on ? 1 : 0;
    SetActive(on);
}

dmsRigidJointProgramm::dmsRigidJointProgramm(bool on) : dmsJointRigid(dmsMethod::JOINT_RIGID_PROGRAMM, 0)
{
    initialActive_ = on ? 1 : 0;
    active_ = initialActive_;
}

void dmsJointRigid::DependOnBodies()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->dependencyGraph.AddDependencies(this, std::vector<dmsPassport*>(bodies.begin(), bodies.end()));
}

bool dmsRigidJointProgramm::UpdateDependencies()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(this, std::vector<dmsPassport*>(bodies.begin(), bodies.end()));
    return true;
}

// ---- dmsJointConstraint ----

dmsJointConstraint::dmsJointConstraint(int bodyCount, int equationCount, int methodCode) : dmsJoint(methodCode)
{
    // The equation arrays and Jacobian rows are made when the joint is fixed or first evaluated.
    InitDeferred(bodyCount, equationCount);
    SetFlagWords();
}

dmsJointConstraint::dmsJointConstraint(int methodCode) : dmsJoint(methodCode) {}

dmsJointConstraint::~dmsJointConstraint()
{
    if (deferredIn_)
        deferredIn_->Drop(deferredEntry_);
}

// ---- the joint's own sensors ----

void dmsJointConstraint::OfferSensors()
{
    // Sensors still waiting are made later from the joint as it is then.
    if (deferredIn_)
        return;
    // Waiting is only for a joint of a store being read or edited, before any of its children is
    // named (none of its sensors exists) and while it is the last listed: the sensors made now would be
    // appended right after it, where they are put when they are made.
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store && !store->IsFixed() && !store->clearing && !nameTable_ && IsListed() && store->objectList.IsLast(this)) {
        deferredIn_ = &store->deferredChildren;
        deferredEntry_ = deferredIn_->Defer(this, &dmsJointConstraint::MakeDeferredSensorsOf,
                                            &dmsJointConstraint::DeferredSensorCountOf);
        return;
    }
    AttachSensors();
}

void dmsJointConstraint::MakeDeferredSensorsOf(dmsPassport* joint)
{
    auto* self = static_cast<dmsJointConstraint*>(joint);
    self->deferredIn_ = nullptr;
    // The sensors are the joint statement's: a statement refused while they are made does not free them.
    dmsObjectVector* const journal = dmsPassport::SetCreationJournal(nullptr);
    JointSensorPlacement placement(self);
    self->AttachSensors();
    dmsPassport::SetCreationJournal(journal);
}

std::size_t dmsJointConstraint::DeferredSensorCountOf(const dmsPassport* joint)
{
    return static_cast<const dmsJointConstraint*>(joint)->SensorsToMake();
}

void dmsJointConstraint::MakeDeferredSensors()
{
    if (!deferredIn_)
        return;
    // Nothing is made while the store clears (the joint goes with it), nor while another store is current:
    // the sensors are listed in the current one.
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || &store->deferredChildren != deferredIn_ || store->clearing || IsMassDeletion())
        return;
    // Every joint's waiting sensors are made at the first need of any: all of them are then made from
    // the same state of the model, the one they were checked in.
    deferredIn_->Settle();
}

dmsPassport* dmsJointConstraint::FindChild(std::string_view name, dmsObjectVector* collectList)
{
    MakeDeferredSensors();
    return dmsJoint::FindChild(name, collectList);
}

const dmsObjectVector& dmsJointConstraint::GetChildren() const
{
    const_cast<dmsJointConstraint*>(this)->MakeDeferredSensors();
    return dmsJoint::GetChildren();
}

dmsObjectVector& dmsJointConstraint::GetChildrenForEdit()
{
    MakeDeferredSensors();
    return dmsJoint::GetChildrenForEdit();
}

dmsNameTable* dmsJointConstraint::GetNameTable() const
{
    const_cast<dmsJointConstraint*>(this)->MakeDeferredSensors();
    return dmsJoint::GetNameTable();
}

void dmsJointConstraint::SetFlagWords()
{
    using namespace vdcobject;
    flags.word = kConstraintForm | kPositionLevel | kVelocityLevel | kAccelerationLevel;
    constexpr std::uint32_t equationWord = 1u | 2u | 8u | 16u | 32u | 64u | 128u;
    for (VDCFlags& f : equationFlags)
        f.word = equationWord;
}

bool dmsJointConstraint::Fixation()
{
    // A joint that was never bound (or whose objects cannot be read now, a body deleted without it) has blocks
    // without bodies: the solver must not get it, and the model says which joint holds it back.
    if (!FillBodyBlocks()) {
        logUtf8Message("E: Шарнир < @1 > не может участвовать в расчете: одно из связываемых им звеньев не задано");
        addMessageArg(FullDottedName(this));
        return false;
    }
    SizeEquationStorage();
    for (int i = 0; i < BodyCount(); ++i)
        if (auto* body = dynamic_cast<dmsBody*>(Block(i).part))
            body->AddAttachedElement(this, static_cast<std::int16_t>(i));
    return true;
}

void dmsJointConstraint::ReleaseFixation()
{
    FillBodyBlocks();
    SetActive(initialActive_ != 0);
    frozen_ = initialFrozen_;
}

bool dmsJointConstraint::SetActive(bool on)
{
    dmsJoint::SetActive(on);
    if (on) {
        VDCFlags::Set(flags, vdcobject::kActive);
        return true;
    }
    VDCFlags::Clear(flags, vdcobject::kActive);
    // A joint switched off holds its bodies no more (a force link's last push included).
    ClearAppliedWrenches();
    return true;
}

void dmsJointConstraint::SetFrozen(bool frozen)
{
    frozen_ = frozen ? 1 : 0;
    // No solve writes the loads of a joint that takes no part in the equations: those of its last step as a link
    // would otherwise stay on its blocks for its sensors to read.
    if (frozen)
        ClearAppliedWrenches();
}

void dmsJointConstraint::AttachedBodies(std::vector<dmsBody*>& out) const
{
    out.clear();
    for (int i = 0; i < BodyCount(); ++i)
        if (auto* body = dynamic_cast<dmsBody*>(Block(i).part))
            out.push_back(body);
}

dmsPassport* dmsJointConstraint::InitFreezeState()
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int index = dictionary ? dictionary->FindParamByKey(TypeCode(), MethodCode(), dmsKey::keyJOINT_FREEZE) : -1;
    dmsPassport* parameter = index >= 0 && index < SlotCount() ? GetParam(index) : nullptr;
    const std::optional<int> flag = KeyFlag(*this, dmsKey::keyJOINT_FREEZE);
    const bool frozen = flag && *flag != dmsFlag::flagJOINT_FREEZE_NO;
    initialFrozen_ = frozen ? 1 : 0;
    frozen_ = initialFrozen_;
    return parameter;
}

// ---- body binding ----

bool dmsJointConstraint::BindBodies(std::vector<dmsBody*> bodies, std::vector<AttachmentPoint> points)
{
    bool complete = bodies.size() == points.size() && static_cast<int>(bodies.size()) == BodyCount();
    for (const dmsBody* body : bodies)
        complete = complete && body;
    if (complete && binding_.Bind(std::vector<dmsPassport*>(bodies.begin(), bodies.end()), points,
                                  std::vector<Part*>(bodies.begin(), bodies.end())))
        return true;
    binding_.Bind({}, {});
    for (VDCBodyBlock& block : Blocks())
        block.part = nullptr;
    return false;
}

bool dmsJointConstraint::FillBodyBlocks() { return binding_.FillBodyBlocks(); }

void dmsJointConstraint::ForgetBody(const dmsBody* body)
{
    // The sensors waiting are made first (not while the store clears), so that they let the body go as
    // well.
    if (deferredIn_ && body) {
        MakeDeferredSensors();
        for (dmsPassport* child : dmsJoint::GetChildren())
            if (auto* sensor = dynamic_cast<JointSensor*>(child))
                sensor->ForgetBody(body);
    }
    binding_.ForgetBody(body);
}

std::vector<dmsBody*> dmsJointConstraint::BoundBodies() const
{
    std::vector<dmsBody*> out;
    for (dmsPassport* body : binding_.Bodies())
        out.push_back(dynamic_cast<dmsBody*>(body));
    return out;
}

// ---- force links ----

bool dmsJointConstraint::ComputeForces()
{
    if (!IsActive()) {
        for (VDCBodyBlock& block : Blocks())
            block.Motion().appliedWrench = {};
        return true;
    }
    return ComputePenaltyForces();
}

void dmsJointConstraint::ObjectName(std::string& out) const { out = FullDottedName(this); }

bool dmsJointConstraint::SupportsImplicit() const { return VDCFlags::Test(flags, vdcobject::kPenaltyForm); }

bool dmsJointConstraint::DeclareForceDependencies() { return DeclarePenaltyDependencies(); }

bool dmsJointConstraint::ComputeForceJacobianAnalytic() { return PenaltyForceJacobian(); }

void dmsJointConstraint::UseConstraintForm()
{
    VDCFlags::Clear(flags, vdcobject::kPenaltyForm);
    VDCFlags::Set(flags, vdcobject::kConstraintForm);
}

void dmsJointConstraint::UsePenaltyForm()
{
    if (!VDCFlags::Test(flags, vdcobject::kConstraintForm))
        return;
    VDCFlags::Set(flags, vdcobject::kPenaltyForm);
    VDCFlags::Clear(flags, vdcobject::kConstraintForm);
    const PenaltySettings& settings = CurrentPenaltySettings();
    SetPenalty(std::vector<double>(static_cast<std::size_t>(EquationCount()), settings.stiffness), true,
               settings.damping);
}

// ---- run start ----

void dmsJointConstraint::StartRun()
{
    if (const JointEquationRecipe* recipe = FindJointEquationRecipe(static_cast<std::int32_t>(MethodCode())))
        LeaveOutRowsWithinOneAtom(*this, *recipe);
}

// ---- the state record ----

void dmsJointRigid::SaveState(std::vector<std::uint8_t>& buffer) const
{
    staterecord::Put(buffer, kRigidSwitchTag);
    staterecord::Put(buffer, static_cast<std::uint8_t>(IsActive() ? 1 : 0));
}

void dmsJointRigid::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    staterecord::Reader reader(buffer, offset, "rigid joint state record is short: " + FullDottedName(this));
    if (reader.Left() < sizeof(kRigidSwitchTag) || reader.Get<std::int32_t>() != kRigidSwitchTag)
        return;
    const bool on = reader.Get<std::uint8_t>() != 0;
    offset = reader.Offset();
    if (on == IsActive())
        return;
    SetActive(on);
    if (ChangeReporter())
        ChangeReporter()(this);
}

void dmsJointConstraint::SaveState(std::vector<std::uint8_t>& buffer) const
{
    if (!IsActive()) {
        staterecord::Put(buffer, kStateOff);
        return;
    }
    if (IsFrozen()) {
        staterecord::Put(buffer, kStateFrozen);
        return;
    }
    staterecord::Put(buffer, kStateOn);
    staterecord::PutBodyBlocks(buffer, *this);
    staterecord::Put(buffer, flags.word);
}

void dmsJointConstraint::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::string name = FullDottedName(this);
    staterecord::Reader reader(buffer, offset, "joint state record is short: " + name);
    const auto word = reader.Get<std::int32_t>();
    std::vector<staterecord::BlockState> states;
    std::uint32_t flagWord = 0;
    const bool on = (word & kStateOff) == 0;
    const bool frozen = on && (word & kStateFrozen) != 0;
    // The whole record is read before anything changes, so that a damaged one leaves the joint as it was.
    if (on && !frozen) {
        const auto n = reader.Get<std::int32_t>();
        if (n != BodyCount())
            throw std::runtime_error("joint state record is for another number of bodies: " + name);
        states = staterecord::ReadBodyBlocks(reader, n);
        flagWord = reader.Get<std::uint32_t>();
    }
    offset = reader.Offset();

    UpdateAttachmentPoints();
    if (!on) {
        if (IsActive()) {
            SetActive(false);
            ReportChanged();
        }
        return;
    }
    bool changed = false;
    if (!IsActive()) {
        SetActive(true);
        changed = true;
    }
    if (frozen != IsFrozen()) {
        SetFrozen(frozen);
        changed = true;
    }
    if (changed)
        ReportChanged();
    if (frozen)
        return;
    staterecord::RestoreBodyBlocks(*this, states);
    flags.word = flagWord;
    UpdateAttachmentPoints();
}

void dmsJointConstraint::SetChangeReporter(std::function<void(dmsPassport*)> reporter)
{
    ChangeReporter() = std::move(reporter);
}

void dmsJointConstraint::ReportChanged()
{
    if (ChangeReporter())
        ChangeReporter()(this);
}

// ---- helpers of the concrete joints ----

bool dmsJointConstraint::CheckDistinctBodies(std::initializer_list<const dmsPassport*> bodies) const
{
    for (auto i = bodies.begin(); i != bodies.end(); ++i)
        for (auto j = i + 1; j != bodies.end(); ++j)
            if (*i && *i == *j) {
                logErrorArg(18, 67, FullDottedName(this));
                return false;
            }
    return true;
}

bool dmsJointConstraint::ReadDistinctBodies(std::initializer_list<std::pair<int, dmsBody**>> slots) const
{
    for (const auto& [index, body] : slots)
        if (!(*body = BodyParam(index)))
            return FailJoint();
    for (auto i = slots.begin(); i != slots.end(); ++i)
        for (auto j = i + 1; j != slots.end(); ++j)
            if (*i->second == *j->second) {
                logErrorArg(18, 67, FullDottedName(this));
                return false;
            }
    return true;
}

bool dmsJointConstraint::FailJoint() const
{
    logErrorArg(18, 7, FullDottedName(this));
    return false;
}

dmsBody* dmsJointConstraint::BodyParam(int index) const
{
    dmsPassport* object = index < SlotCount() ? GetParam(index) : nullptr;
    return object ? dynamic_cast<dmsBody*>(object->GetResolvedTarget()) : nullptr;
}

// ---- hooks ----

bool IsRigidJointObject(const dmsPassport* object) { return dynamic_cast<const dmsJointRigid*>(object) != nullptr; }

bool IsJointConstraintObject(const dmsPassport* object)
{
    return dynamic_cast<const dmsJointConstraint*>(object) != nullptr;
}

VDCBase* JointEquationObject(dmsPassport* object) { return dynamic_cast<dmsJointConstraint*>(object); }
