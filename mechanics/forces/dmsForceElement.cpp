/*
 * Carries the common life of a force element: binding to bodies, switching on and off, evaluation,
 * the balance check and the saving and restoring of its state. The on/off state lives both in
 * active_ and in the kActive flag, and SetActive keeps the two in step. ComputeForces either
 * zeroes the applied wrenches or hands over to the derived class's EvaluateActiveForces. State
 * records are written by Save and read in two steps, CheckRecord first and ReadOnBodies after it,
 * and both sides depend on the same byte layout.
 */
#include "mechanics/forces/dmsForceElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/ValueSource.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

RestoreSwitchNotice g_restoreSwitchNotice = nullptr;

// Lowest byte first whatever the machine's own order, so 258 becomes the bytes 2, 1, 0, 0. The
// shifts work on the unsigned value, which keeps negative numbers intact through GetInt32.
void PutInt32(std::vector<std::uint8_t>& buffer, std::int32_t value)
{
    std::uint8_t bytes[4];
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    buffer.insert(buffer.end(), bytes, bytes + 4);
}

std::int32_t GetInt32(const std::uint8_t* p)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

void PutDoubles(std::vector<std::uint8_t>& buffer, const double* values, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t bits = 0;
        // Copying the bit pattern keeps each double exact, with no rounding through text or
        // conversion.
        std::memcpy(&bits, &values[k], sizeof bits);
        for (int i = 0; i < 8; ++i)
            buffer.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

void GetDoubles(const std::uint8_t* p, double* values, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(p[8 * k + static_cast<std::size_t>(i)]) << (8 * i);
        std::memcpy(&values[k], &bits, sizeof bits);
    }
}

// The 30 numbers of one body's record, in record order.
void BlockToNumbers(const VDCBodyBlock& block, double* v)
{
    const CoordinateFrame& f = block.Rows().atomFrame;
    v[0] = f.origin.x;
    v[1] = f.origin.y;
    v[2] = f.origin.z;
    // The layout is origin 0 to 2, axes 3 to 11, then six numbers for each wrench: applied 12 to
    // 17, reaction 18 to 23, second applied 24 to 29. NumbersToBlock has to follow the same order.
    std::copy(std::begin(f.axes.m), std::end(f.axes.m), v + 3);
    const Wrench* wrenches[] = {&block.appliedWrench(), &block.Wrenches().reaction, &block.Wrenches().secondApplied};
    double* p = v + 12;
    for (const Wrench* w : wrenches) {
        for (const Vector3* x : {&w->force, &w->moment}) {
            *p++ = x->x;
            *p++ = x->y;
            *p++ = x->z;
        }
    }
}

void NumbersToBlock(const double* v, VDCBodyBlock& block)
{
    CoordinateFrame& f = block.Rows().atomFrame;
    f.origin = {v[0], v[1], v[2]};
    std::copy(v + 3, v + 12, f.axes.m);
    Wrench* wrenches[] = {&block.Motion().appliedWrench, &block.Wrenches().reaction, &block.Wrenches().secondApplied};
    const double* p = v + 12;
    for (Wrench* w : wrenches) {
        for (Vector3* x : {&w->force, &w->moment}) {
            *x = {p[0], p[1], p[2]};
            p += 3;
        }
    }
}

// Forces and moments are compared by bare number, without regard to their different units.
double LargestComponent(const Vector3& a, const Vector3& b)
{
    return std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z), std::abs(b.x), std::abs(b.y), std::abs(b.z)});
}

}  // namespace

// The notice is shared by all elements. The previous one is returned so that a caller can put it
// back; null turns the notice off.
RestoreSwitchNotice SetRestoreSwitchNotice(RestoreSwitchNotice notice)
{
    const RestoreSwitchNotice previous = g_restoreSwitchNotice;
    g_restoreSwitchNotice = notice;
    return previous;
}

dmsForceElement::dmsForceElement(int bodyCount, int methodCode, int paramCount)
    : dmsImage(typecode::FORCE, methodCode, paramCount, std::nullopt, nullptr),
      bodyBinding_(std::make_unique<VDCBodyBinding>(*this)), pointBinding_(std::make_unique<VDCPointBinding>())
{
    // The blocks are set up before the flags are reset, so the active and penalty-form bits set
    // here are the ones that remain.
    Init(bodyCount, 0);
    VDCFlags::Reset(flags);
    VDCFlags::Set(flags, vdcobject::kActive | vdcobject::kPenaltyForm);
    VDCFlags::Clear(flags, vdcobject::kConstraintForm);
}

dmsForceElement::~dmsForceElement()
{
    // The bindings go while the base parts of the element still exist, the point binding ahead of
    // the body binding, which was built with a reference to this element.
    pointBinding_.reset();
    bodyBinding_.reset();
}

bool dmsForceElement::Fixation()
{
    bodyBinding_->FillBodyBlocks();
    const auto& bodies = bodyBinding_->Bodies();
    // The smaller count guards against fewer bound bodies than blocks. The index passed on is the
    // block's number, by which the body can tell which end is attached to it; bodies that are not
    // a dmsBody are skipped.
    const std::size_t n = std::min(static_cast<std::size_t>(BodyCount()), bodies.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto* body = dynamic_cast<dmsBody*>(bodies[i]))
            body->AddAttachedElement(this, static_cast<std::int16_t>(i));
    return true;
}

void dmsForceElement::ReleaseFixation()
{
    bodyBinding_->FillBodyBlocks();
    // Returns to the state read from the "work" key, undoing switches made since then.
    SetActive(initialState_);
}

bool dmsForceElement::SetActive(bool on)
{
    active_ = on;
    if (on) {
        VDCFlags::Set(flags, vdcobject::kActive);
        return true;
    }
    VDCFlags::Clear(flags, vdcobject::kActive);
    // The wrenches are cleared at once, so an element switched off leaves no old load behind.
    // Switching on computes nothing; new loads appear with the next ComputeForces.
    forcerecord::ClearWrenches(*this);
    return true;
}

void dmsForceElement::InitActiveState()
{
    initialState_ = forcerecord::WorkKeyOn(*this);
    SetActive(initialState_);
}

void dmsForceElement::ZeroAppliedWrenches()
{
    // Touches just the applied wrench; ClearWrenches also drops the held ones.
    for (VDCBodyBlock& block : Blocks())
        block.Motion().appliedWrench = {};
}

// Adds to the caller's list without clearing it, so several sensors can be gathered in turn; a
// part already present is not added twice.
void dmsForceElement::AddSensorBodies(dmsPassport* object, std::vector<Part*>& parts)
{
    DependencySets sets;
    sets.AddDependenciesOf(object);
    auto add = [&parts](Part* part) {
        if (part && std::find(parts.begin(), parts.end(), part) == parts.end())
            parts.push_back(part);
    };
    for (Part* part : sets.bodies)
        add(part);
    // Sensors of rates (the derivative of a displacement, say) list the bodies they read in the second set.
    for (dmsPassport* member : sets.second)
        add(dynamic_cast<Part*>(member));
}

bool dmsForceElement::ComputeForces()
{
    if (!VDCFlags::Test(flags, vdcobject::kActive)) {
        ZeroAppliedWrenches();
        return true;
    }
    return EvaluateActiveForces();
}

void dmsForceElement::ObjectName(std::string& out) const { out = FullDottedName(this); }

dmsForceElement::BalancePart dmsForceElement::BalancePartOf(int block) const
{
    const VDCBodyBlock& b = Block(block);
    BalancePart part;
    part.force = b.appliedWrench().force;
    // The first block's moment as it stands (its lever about its own origin is zero).
    part.moment = block == 0 ? b.appliedWrench().moment
                             : b.appliedWrench().moment +
                                   cross(b.globalFrame().origin - Block(0).globalFrame().origin, part.force);
    part.scale = LargestComponent(part.force, part.moment);
    return part;
}

namespace {

bool Balanced(const dmsForceElement::BalancePart& sum)
{
    // The tolerance is relative plus absolute: a scale of 1000 allows a remainder of 0.001001,
    // while the fixed term lets loads near zero pass despite rounding.
    return LargestComponent(sum.force, sum.moment) <= 1e-6 * sum.scale + 1e-6;
}

}  // namespace

bool dmsForceElement::IsBalanced() const
{
    // No bodies counts as balanced. With one body the sum is its own wrench, so a load of 10 fails
    // the test.
    if (BodyCount() < 1)
        return true;
    BalancePart sum = BalancePartOf(0);
    for (int i = 1; i < BodyCount(); ++i)
        AddBalancePart(sum, BalancePartOf(i));
    return Balanced(sum);
}

bool dmsForceElement::IsBalanced(const BalancePart* parts, std::size_t count)
{
    if (count < 1)
        return true;
    BalancePart sum = parts[0];
    for (std::size_t i = 1; i < count; ++i)
        AddBalancePart(sum, parts[i]);
    return Balanced(sum);
}

void dmsForceElement::SaveState(std::vector<std::uint8_t>& buffer) const { forcerecord::Save(*this, active_, buffer); }

void dmsForceElement::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    // The whole record is checked before anything changes, so a refused record leaves the element
    // exactly as it was.
    bool off = false;
    std::int32_t count = 0;
    switch (forcerecord::CheckRecord(buffer, offset, BodyCount(), off, count)) {
    case forcerecord::RecordFault::Short:
        throw std::runtime_error("force element state record is short: " + FullDottedName(this));
    case forcerecord::RecordFault::BodyCount:
        throw std::runtime_error("force element state record holds " + std::to_string(count) + " bodies, " +
                                 FullDottedName(this) + " has " + std::to_string(BodyCount()));
    case forcerecord::RecordFault::None: break;
    }
    // The leading on/off word is 4 bytes long. The caller's offset moves just on success, so a
    // thrown error leaves it where it was.
    const std::size_t at = offset + 4;

    UpdateAttachmentPoints();
    // The record says off and the element says active, so equal values mean that the two disagree.
    // The notice is given just for such a real switch.
    if (off == active_) {
        SetActive(!off);
        forcerecord::NoteSwitched(this);
    }
    // An off record ends after its first word; the wrenches were cleared by SetActive when the
    // element was switched off.
    if (off) {
        offset = at;
        return;
    }
    // The extra 4 bytes skip the body count, already checked. The attachment points are updated
    // once more afterwards, because the restored frames have just overwritten those in the blocks.
    offset = forcerecord::ReadOnBodies(*this, buffer, at + 4);
    UpdateAttachmentPoints();
    // The record keeps no velocities: the attachments move as their bodies' restored motions say (the bodies
    // come first in a frame), so that what is read from them at this frame (an aerodynamic element's speed
    // against the air) is the frame's and not that of the last state computed.
    for (int i = 0; i < BodyCount(); ++i) {
        VDCBodyBlock& block = Block(i);
        // The test depends on the order of the part kinds: kinds after FlexNode keep their block's
        // velocities unchanged.
        if (const Part* part = block.part; part && part->partKind <= Part::FlexNode)
            block.SetVelocities(part->velocity(), part->angularVelocity());
    }
}

namespace forcerecord {

void ClearWrenches(VDCBase& object)
{
    for (VDCBodyBlock& block : object.Blocks()) {
        block.Motion().appliedWrench = {};
        block.ClearHeldWrenches();
    }
}

// The answer is on unless a flag in the slot says off outright: a missing dictionary, an unknown
// key, a slot out of range, an empty slot or an object that is no flag all leave the element
// working.
bool WorkKeyOn(const dmsPassport& object)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return true;
    const int index = dictionary->FindParamByKey(object.TypeCode(), object.MethodCode(), dmsKey::keyWORK);
    if (index < 0 || index >= object.SlotCount())
        return true;
    if (dmsPassport* p = object.GetParam(index))
        if (const auto* flag = dynamic_cast<const dmsFlagHolder*>(p->GetTarget()))
            return flag->FlagValue() != dmsFlag::flagWorkOff;
    return true;
}

void Save(const VDCBase& object, bool on, std::vector<std::uint8_t>& buffer)
{
    // An off record is a single word, 4 bytes. An on record for two bodies takes 4 + 4 + 2 · 240 +
    // 4 = 492 bytes: the state, the count, 30 doubles a body and the flag word.
    if (!on) {
        PutInt32(buffer, 1);
        return;
    }
    PutInt32(buffer, 0);
    PutInt32(buffer, object.BodyCount());
    double numbers[30];
    for (int i = 0; i < object.BodyCount(); ++i) {
        BlockToNumbers(object.Block(i), numbers);
        PutDoubles(buffer, numbers, 30);
    }
    PutInt32(buffer, static_cast<std::int32_t>(object.flags.word));
}

RecordFault CheckRecord(const std::vector<std::uint8_t>& buffer, std::size_t offset, int bodyCount, bool& off,
                        std::int32_t& count)
{
    // Gives 0 for a position past the end, where a plain unsigned subtraction would wrap round to
    // a huge number.
    auto left = [&](std::size_t at) { return at <= buffer.size() ? buffer.size() - at : 0; };
    off = false;
    count = 0;
    if (left(offset) < 4)
        return RecordFault::Short;
    // Just the lowest bit decides, as in the 0 or 1 that Save writes.
    off = (GetInt32(buffer.data() + offset) & 1) != 0;
    if (off)
        return RecordFault::None;
    const std::size_t at = offset + 4;
    if (left(at) < 4)
        return RecordFault::Short;
    count = GetInt32(buffer.data() + at);
    // The count is compared before it enters the size calculation, so a negative or absurd number
    // from the record never gets there. It stays in the output for the caller's message.
    if (count != bodyCount)
        return RecordFault::BodyCount;
    if (left(at + 4) < static_cast<std::size_t>(count) * dmsForceElement::kBodyRecordBytes + 4)
        return RecordFault::Short;
    return RecordFault::None;
}

// Expects the position just after the body count, and a record that CheckRecord has accepted,
// since nothing is measured here. Returns the position after the flag word. The step
// kBodyRecordBytes has to equal the 240 bytes that Save writes for a body.
std::size_t ReadOnBodies(VDCBase& object, const std::vector<std::uint8_t>& buffer, std::size_t at)
{
    double numbers[30];
    for (int i = 0; i < object.BodyCount(); ++i) {
        GetDoubles(buffer.data() + at, numbers, 30);
        NumbersToBlock(numbers, object.Block(i));
        at += dmsForceElement::kBodyRecordBytes;
    }
    // The whole flag word is replaced, the active bit included, so a flag changed after the save
    // returns to its saved value.
    object.flags.word = static_cast<std::uint32_t>(GetInt32(buffer.data() + at));
    return at + 4;
}

void NoteSwitched(dmsPassport* object)
{
    if (g_restoreSwitchNotice)
        g_restoreSwitchNotice(object);
}

}  // namespace forcerecord

// Samples the source on both sides of x; if either sample fails, out keeps its value. For x² at 3
// with the coarse step, (9.006001 - 8.994001) · 0.5 / 0.001 = 6, exact apart from rounding. At a
// kink the two slopes are averaged, so |x| at 0 gives 0.
bool CentralDerivative(const ValueSource& source, double x, bool fine, double& out)
{
    // The finer step follows a curved characteristic more closely but divides a smaller
    // difference, so rounding in the values weighs more.
    const double h = fine ? 1e-4 : 1e-3;
    double plus = 0;
    double minus = 0;
    if (!source.Value(plus, x + h))
        return false;
    if (!source.Value(minus, x - h))
        return false;
    out = (plus - minus) * 0.5 / h;
    return true;
}
