#include "mechanics/bodies/dmsBody.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/MessageLog.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/mass/BaseMIP.h"
#include "geometry/mass/dmsMIP.h"
#include "model/core/CoreServices.h"
#include "model/core/DeferredChildren.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "mechanics/binding/BodyBinding.h"
#include "mechanics/conditions/dmsCondition.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/motions/dmsMotion.h"
#include "mechanics/sensors/JointSensors.h"

namespace {

bool ModelFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

// Mass of a mass carrier in the body frame; false when it cannot be brought up to date or answer.
bool MassOf(dmsPassport* object, const CoordinateFrame& frame, MassInertia& out)
{
    auto* mip = dynamic_cast<BaseMIP*>(object);
    if (!mip || !mip->BringUpToDate())
        return false;
    out = mip->MassInertiaIn(frame);
    return true;
}

constexpr int kBodyParams = 3;  // "bodyGC", "color", "visible"

}  // namespace

// ---- dmsBody ----

dmsBody::dmsBody(int methodCode, int paramCount)
    : dmsImage(typecode::BODY, methodCode, paramCount, std::nullopt, nullptr)
{
    cachedVisible = true;
    cachedColor = 0;
}

dmsBody::~dmsBody()
{
    LeaveJoints();
    if (const dmsObjectStore* store = dmsObjectStore::Current()) {
        if (store->modelLists.ground == this)
            const_cast<dmsObjectStore*>(store)->modelLists.ground = nullptr;
        if (assembly* root = store->Root(); root && root->ground == this)
            root->ground = nullptr;
    }
}

void dmsBody::LeaveJoints()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    const bool wholesale = IsMassDeletion() || store->clearing;
    for (dmsPassport* dependent : store->dependencyGraph.DependentsOf(this)) {
        if (auto* constraint = dynamic_cast<dmsJointConstraint*>(dependent)) {
            constraint->ForgetBody(this);
            continue;
        }
        if (auto* sensor = dynamic_cast<JointSensor*>(dependent)) {
            sensor->ForgetBody(this);
            continue;
        }
        if (auto* condition = dynamic_cast<dmsCondition*>(dependent)) {
            condition->ForgetBody(this);
            continue;
        }
        if (auto* motion = dynamic_cast<dmsMotion*>(dependent)) {
            motion->ForgetBody(this);
            continue;
        }
        auto* rigid = dynamic_cast<dmsJointRigid*>(dependent);
        if (!rigid)
            continue;
        std::erase(rigid->bodies, this);
        auto* weld = dynamic_cast<dmsRigidJointProgramm*>(rigid);
        auto* owner = weld ? dynamic_cast<dmsBodyClassic*>(weld->GetOwner()) : nullptr;
        if (!wholesale && owner && owner != this && owner->BindingJoint() == weld)
            owner->DropBindingJoint();
    }
}

void dmsBody::ZeroMotion()
{
    // A body that never moved has no motion made, and reads as at rest.
    if (!HasMotion())
        return;
    PartMotion& m = Motion();
    m.velocity = m.angularVelocity = m.acceleration = m.angularAcceleration = Vector3{};
}

bool dmsBody::Fixation()
{
    ZeroMotion();
    return true;
}

void dmsBody::ReleaseFixation() { attached_.clear(); }

void dmsBody::AddAttachedElement(dmsPassport* element, std::int16_t index) { attached_.push_back({element, index}); }

void dmsBody::FullName(std::string& out) const { out = FullDottedName(this); }

CoordinateFrame dmsBody::AssemblyPlacement() const
{
    if (const assembly* a = GetAssembly(true))
        return a->placement;
    return CoordinateFrame{};
}

std::uint32_t dmsBody::Color()
{
    if (const auto given = ColorParameter())
        return *given;
    if (autoColor_ >= 0)
        return static_cast<std::uint32_t>(autoColor_);
    assembly* a = GetAssembly(true);
    if (!a)
        return kBodyColorPalette[0];
    const int index = a->bodyColorCounter == 11 ? 0 : a->bodyColorCounter;
    a->bodyColorCounter = index + 1;
    autoColor_ = kBodyColorPalette[index];
    return static_cast<std::uint32_t>(autoColor_);
}

namespace {

void PutFrame(std::vector<double>& v, const CoordinateFrame& f)
{
    v.insert(v.end(), {f.origin.x, f.origin.y, f.origin.z});
    v.insert(v.end(), std::begin(f.axes.m), std::end(f.axes.m));
}
void PutVector(std::vector<double>& v, const Vector3& x) { v.insert(v.end(), {x.x, x.y, x.z}); }
const double* GetFrame(const double* p, CoordinateFrame& f)
{
    f.origin = Vector3{p[0], p[1], p[2]};
    std::copy(p + 3, p + 12, f.axes.m);
    return p + 12;
}
const double* GetVector(const double* p, Vector3& x)
{
    x = Vector3{p[0], p[1], p[2]};
    return p + 3;
}

}  // namespace

void dmsBody::SaveState(std::vector<std::uint8_t>& buffer) const
{
    std::vector<double> v;
    v.reserve(kStateBytes / sizeof(double));
    PutFrame(v, globalFrame());
    PutFrame(v, frameInAtom());
    PutVector(v, velocity());
    PutVector(v, angularVelocity());
    PutVector(v, acceleration());
    PutVector(v, angularAcceleration());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(v.data());
    buffer.insert(buffer.end(), bytes, bytes + kStateBytes);
}

void dmsBody::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    if (offset > buffer.size() || buffer.size() - offset < kStateBytes)
        throw std::runtime_error("body state record is short: " + FullDottedName(this));
    double v[kStateBytes / sizeof(double)];
    std::memcpy(v, buffer.data() + offset, kStateBytes);
    PartMotion& m = Motion();
    const double* p = GetFrame(v, m.globalFrame);
    p = GetFrame(p, m.frameInAtom);
    p = GetVector(p, m.velocity);
    p = GetVector(p, m.angularVelocity);
    p = GetVector(p, m.acceleration);
    GetVector(p, m.angularAcceleration);
    offset += kStateBytes;
}

// ---- dmsBodyClassic ----

dmsBodyClassic::~dmsBodyClassic()
{
    // The body's drawing lights and darkens the elements fixed on it: it goes while the body and its fixed
    // elements are whole, not in the drawable base's destructor.
    DropDrawObject();
    const dmsObjectStore* store = dmsObjectStore::Current();
    const bool wholesale = IsMassDeletion() || (store && store->clearing);
    if (!wholesale && store && !dmsObjectStore::IsDeletingAssembly()) {
        // The body parameters of copies given this body lose that binding with it: each stands for itself
        // again, with the objects its copy's text fixed through it and the inner copies given it, as the
        // text written without this body reads back.
        std::vector<dmsBodyClassic*> given;
        for (dmsPassport* u : std::vector<dmsPassport*>(users_.begin(), users_.end())) {
            auto* body = u != this && store->dependencyGraph.IsLive(u) ? dynamic_cast<dmsBodyClassic*>(u) : nullptr;
            if (body && body->Partner() == this && body->givenAs_ == this)
                given.push_back(body);
        }
        for (dmsBodyClassic* body : given)
            body->LeaveGoingPartner();
    }
    if (!wholesale) {
        // The lists fixed element by element with one element on this body end that fixation whole:
        // their other elements leave their bodies too.
        std::vector<dmsObjList*> lists;
        for (IFixable* f : std::vector<IFixable*>(Fixables())) {
            if (f->body != this)
                continue;
            auto* list = f->parent ? dynamic_cast<dmsObjList*>(f->parent->Owner()) : nullptr;
            if (list && list->ElementwiseState() == dmsObjList::Elementwise::Fixed &&
                std::find(lists.begin(), lists.end(), list) == lists.end())
                lists.push_back(list);
            f->body = nullptr;
            f->parent = nullptr;
            f->OnFixationChanged();
        }
        if (masses_)
            masses_->fixables.clear();
        for (dmsObjList* list : lists)
            list->ReleaseElementwise();
    }
    if (masses_)
        masses_->fixables.clear();
}

std::vector<dmsPassport*> dmsBodyClassic::CollectFixed(int typeCode) const
{
    std::vector<dmsPassport*> out;
    for (IFixable* f : Fixables())
        f->CollectByType(typeCode, out);
    return out;
}

void dmsBodyClassic::RebuildMassObjects()
{
    std::vector<dmsPassport*> objects = CollectFixed(typecode::dmsMIC);
    if (masses_ || !objects.empty())
        Masses().massObjects = std::move(objects);
}

bool dmsBodyClassic::AnyVariableMassObject(bool fixed) const
{
    for (dmsPassport* o : CollectFixed(typecode::dmsMIC))
        if (const auto* mip = dynamic_cast<const dmsMIP*>(o); mip && mip->HasVariableMass(fixed))
            return true;
    return false;
}

dmsBodyClassic::HeldMasses& dmsBodyClassic::Masses()
{
    if (!masses_)
        masses_ = std::make_unique<HeldMasses>();
    return *masses_;
}

const ::MassInertia& dmsBodyClassic::NoMass()
{
    static const ::MassInertia none;
    return none;
}

const std::vector<IFixable*>& dmsBodyClassic::NoFixables()
{
    static const std::vector<IFixable*> none;
    return none;
}

bool dmsBodyClassic::UpdateMassInertia()
{
    if (ModelFixed() && !hasVariableMass_)
        return true;
    if (!ModelFixed()) {
        if (masses_)
            masses_->solids = {};
        for (dmsPassport* solid : CollectFixed(typecode::SOLID)) {
            ::MassInertia m;
            if (!MassOf(solid, globalFrame(), m))
                return false;
            Masses().solids += m;
        }
    }
    ::MassInertia total = Solids();
    total += OwnMass();
    for (dmsPassport* o : CollectFixed(typecode::dmsMIC)) {
        if (const auto* mip = dynamic_cast<const dmsMIP*>(o); mip && mip->HasVariableMass(true))
            hasVariableMass_ = true;
        ::MassInertia m;
        if (!MassOf(o, globalFrame(), m))
            return false;
        total += m;
    }
    // A zero total (every bit) is what a body without the held masses answers: none is made for it.
    if (masses_ || std::memcmp(&total, &NoMass(), sizeof total) != 0)
        Masses().total = total;
    if (total.mass < 0) {
        logErrorArg(17, 0, FullDottedName(this));
        return false;
    }
    return true;
}

::MassInertia dmsBodyClassic::GlobalMassInertia()
{
    if (!ModelFixed())
        UpdateMassInertia();
    ::MassInertia sum = OwnMass();
    sum += Solids();
    const std::vector<dmsPassport*> objects = massObjectsValid_
                                                  ? (masses_ ? masses_->massObjects : std::vector<dmsPassport*>())
                                                  : CollectFixed(typecode::dmsMIC);
    for (dmsPassport* o : objects) {
        ::MassInertia m;
        if (MassOf(o, globalFrame(), m))
            sum += m;
    }
    return MassInertiaToGlobal(sum, globalFrame());
}

void dmsBodyClassic::MassInertia(::MassInertia& out) const
{
    const_cast<dmsBodyClassic*>(this)->UpdateMassInertia();
    out = Total();
}

bool dmsBodyClassic::HasVariableMass() { return ModelFixed() ? hasVariableMass_ : AnyVariableMassObject(false); }

template <class F>
void dmsBodyClassic::ForEachBoundBody(F&& f)
{
    // Never entered again from a bound body (a binding that led back here would otherwise never end).
    if (carryingBound_)
        return;
    carryingBound_ = true;
    for (dmsPassport* user : Users()) {
        if (!user || user == this || user->TypeCode() != typecode::BODY)
            continue;
        auto* bound = dynamic_cast<dmsBodyClassic*>(user);
        if (bound && bound->weld_ && !bound->weld_->bodies.empty() && bound->weld_->bodies.front() == this &&
            bound->Partner() == this && bound->GetTarget() == this)
            f(*bound);
    }
    carryingBound_ = false;
}

bool dmsBodyClassic::Fixation()
{
    RebuildMassObjects();
    massObjectsValid_ = true;
    SetCurrentFrame(AssemblyPlacement());
    ZeroMotion();
    if (!UpdateMassInertia())
        return false;
    if (!ModelFixed())
        hasVariableMass_ = AnyVariableMassObject(false);
    // A body bound to this one is not among the model's bodies (it stands for this one there) but rides in
    // its atom: it is fixed with it, so that it starts where its model is placed.
    bool fixed = true;
    ForEachBoundBody([&fixed](dmsBodyClassic& bound) { fixed = fixed && bound.Fixation(); });
    return fixed;
}

void dmsBodyClassic::ReleaseFixation()
{
    dmsBody::ReleaseFixation();
    SetCurrentFrame(AssemblyPlacement());
    UpdateMassInertia();
    massObjectsValid_ = false;
    if (masses_)
        masses_->massObjects.clear();
    // The bodies bound to this one go back to their design places with it, not stay where the run left them.
    ForEachBoundBody([](dmsBodyClassic& bound) { bound.ReleaseFixation(); });
}

void dmsBodyClassic::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    dmsBody::RestoreState(buffer, offset);
    // Fixed with this body, a bound body starts at its own model's placement and the weld keeps it there
    // relative to this one, which started at its own.
    const CoordinateFrame placement = AssemblyPlacement();
    ForEachBoundBody([this, &placement](dmsBodyClassic& bound) {
        FollowTarget(Motion(), CoordinateFrame::Compose(CoordinateFrame::Inverse(placement), bound.AssemblyPlacement()),
                     bound.Motion());
    });
}

bool dmsBodyClassic::HoldsFixable(const IFixable* object) const
{
    const std::vector<IFixable*>& fixables = Fixables();
    return std::find(fixables.begin(), fixables.end(), object) != fixables.end();
}

bool dmsBodyClassic::AddFixable(IFixable* object)
{
    if (!object || !object->CanBeFixed())
        return false;
    Masses().fixables.push_back(object);
    object->body = this;
    object->parent = nullptr;
    object->fixedIn = nullptr;
    object->OnFixationChanged();
    if (UpdateMassInertia() && Verify())
        return true;
    masses_->fixables.pop_back();
    object->body = nullptr;
    object->parent = nullptr;
    object->OnFixationChanged();
    UpdateMassInertia();
    return false;
}

bool dmsBodyClassic::RemoveFixable(IFixable* object, bool quiet)
{
    if (!object || (object->body && object->parent) || !HoldsFixable(object))
        return false;
    std::erase(masses_->fixables, object);
    object->body = nullptr;
    object->parent = nullptr;
    object->fixedIn = nullptr;
    object->OnFixationChanged();
    if (quiet) {
        UpdateMassInertia();
        return true;
    }
    if (UpdateMassInertia() && Verify())
        return true;
    masses_->fixables.push_back(object);
    object->body = this;
    object->parent = nullptr;
    object->OnFixationChanged();
    UpdateMassInertia();
    return false;
}

void dmsBodyClassic::RefreshFixedDrawing(bool colour)
{
    for (IFixable* top : Fixables()) {
        auto refresh = [colour](IFixable* f) {
            if (dmsImage* image = f->Image())
                colour ? image->RefreshColor() : image->RefreshVisibility();
        };
        refresh(top);
        top->ForEachFixable(refresh);
    }
}

void dmsBodyClassic::OnVisibilityChanged()
{
    dmsBody::OnVisibilityChanged();
    RefreshFixedDrawing(false);
}

void dmsBodyClassic::OnColorChanged() { RefreshFixedDrawing(true); }

// ---- dmsBodyAbstract ----

namespace {

constexpr const char* kCentreName = "bodyGC";

}  // namespace

dmsBodyAbstract::dmsBodyAbstract() : dmsBodyClassic(methodcode::ABSTRACT, kBodyParams) {}

dmsPointSystem* dmsBodyAbstract::CentrePoint() const
{
    for (dmsPassport* child : GetChildren())
        if (auto* point = dynamic_cast<dmsPointSystem*>(child); point && point->GetName() == kCentreName)
            return point;
    return nullptr;
}

const dmsObjectVector& dmsBodyAbstract::GetChildren() const
{
    if (dueCentre_.due)
        MakeDueCentre();
    return dmsBodyClassic::GetChildren();
}

dmsNameTable* dmsBodyAbstract::GetNameTable() const
{
    if (dueCentre_.due)
        MakeDueCentre();
    return dmsBodyClassic::GetNameTable();
}

dmsBodyAbstract::~dmsBodyAbstract()
{
    if (deferredIn_)
        deferredIn_->Drop(deferredEntry_);
}

void dmsBodyAbstract::MakeDueCentre() const
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (IsMarkedForDeletion() || IsMassDeletion() || dmsObjectStore::IsDeletingAssembly() || (store && store->clearing))
        return;
    if (deferredIn_)
        deferredIn_->Drop(deferredEntry_);
    deferredIn_ = nullptr;
    const DueCentre due = dueCentre_;
    dueCentre_.due = false;
    MakeCentre(due);
}

void dmsBodyAbstract::MakeDueCentreOf(dmsPassport* body)
{
    const auto* self = static_cast<dmsBodyAbstract*>(body);
    self->deferredIn_ = nullptr;
    // A body marked for deletion goes with the list's walk: its point is not made.
    if (!self->dueCentre_.due || self->IsMarkedForDeletion()) {
        self->dueCentre_.due = false;
        return;
    }
    const DueCentre due = self->dueCentre_;
    self->dueCentre_.due = false;
    self->MakeCentre(due);
}

bool dmsBodyAbstract::MakeCentre(const DueCentre& due) const
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* self = const_cast<dmsBodyAbstract*>(this);
    // The point belongs to the body's own statement: a statement read now must not take it along
    // when it is refused.
    dmsObjectVector* journal = SetCreationJournal(nullptr);
    auto* centre = new dmsPointSystem();
    centre->SetVisible(false);
    centre->RefreshColor();
    centre->MarkInternal();
    self->AddChild(centre, false, false);
    if (store) {
        // Where the check would have listed it: just after the body, then the last listed.
        if (IsListed())
            store->objectList.InsertAfter(self, centre);
        else
            store->objectList.Append(centre);
    }
    dmsNameTable::Register(self->EnsureNameTable(), kCentreName, centre, false);
    SetCreationJournal(journal);
    centre->localCoordinates = due.localCoordinates;
    return !due.rebuild || centre->Rebuild();
}

bool dmsBodyAbstract::Verify()
{
    if (!dmsImage::Verify())
        return false;
    // The body's frame is left alone: fixation and release place the body in its model.
    // A point made already is placed again; else its place is kept until the point is made.
    dmsPointSystem* centre = dueCentre_.due ? nullptr : CentrePoint();
    if (!centre) {
        dueCentre_.due = true;
        dueCentre_.rebuild = false;
    }
    Vector3& local = centre ? centre->localCoordinates : dueCentre_.localCoordinates;
    // The point keeps its coordinates in the frame of the model: the given point's global position is
    // carried into it.
    // Without the key (also when it was taken away) the point stands at the model's origin.
    dmsPassport* given = SlotCount() > 0 ? GetParam(0) : nullptr;
    local = Vector3{};
    bool placed = true;
    if (BaseGeom* point = !IsUnsetParameter(given) && given ? given->AsResolvedBaseGeom() : nullptr) {
        Vector3 position;
        placed = ReadPointPosition(point, position);
        if (placed) {
            const CoordinateFrame model = AssemblyPlacement();
            local = model.axes.transposed() * (position - model.origin);
        }
    }
    if (centre)
        return placed && centre->Rebuild();
    dueCentre_.rebuild = placed;
    // Only a body that is the last listed waits (the point made now would be appended just after it);
    // any other makes its point at once.
    if (!deferredIn_) {
        dmsObjectStore* store = dmsObjectStore::Current();
        if (store && !store->IsFixed() && !store->clearing && IsListed() && store->objectList.IsLast(this)) {
            deferredIn_ = &store->deferredChildren;
            deferredEntry_ = deferredIn_->Defer(this, &dmsBodyAbstract::MakeDueCentreOf);
        } else {
            const DueCentre due = dueCentre_;
            dueCentre_.due = false;
            return MakeCentre(due) && placed;
        }
    }
    return placed;
}

Vector3 dmsBodyAbstract::GeometricCentre()
{
    if (dmsPointSystem* centre = CentrePoint(); centre && centre->BringUpToDate())
        return centre->position;
    Vector3 centre;
    if (BaseGeom* point = GetParam(0) ? GetParam(0)->AsResolvedBaseGeom() : nullptr)
        if (ReadPointPosition(point, centre))
            return centre;
    return globalFrame().origin;
}

// ---- hooks ----

namespace {

bool IsClassicBodyHook(const dmsPassport* object) { return dynamic_cast<const dmsBodyClassic*>(object) != nullptr; }

bool AddFixableHook(dmsPassport* body, IFixable* fixable)
{
    auto* classic = dynamic_cast<dmsBodyClassic*>(body);
    return classic && classic->AddFixable(fixable);
}

void RemoveFixableHook(dmsPassport* body, IFixable* fixable)
{
    // Forced: the object leaves whatever holds it, list and link together, and the body's mass is computed
    // once without it (the caller checks the body again and reports what that check finds).
    auto* classic = dynamic_cast<dmsBodyClassic*>(body);
    if (classic && classic->RemoveFixable(fixable, true))
        return;
    if (fixable && fixable->body == body) {
        fixable->body = nullptr;
        fixable->parent = nullptr;
        fixable->OnFixationChanged();
    }
}

bool LeaveGoingPartnerHook(dmsPassport* body)
{
    auto* classic = dynamic_cast<dmsBodyClassic*>(body);
    return classic && classic->LeaveGoingPartner();
}

const dmsPassport* GivenAsHook(const dmsPassport* body)
{
    const auto* classic = dynamic_cast<const dmsBodyClassic*>(body);
    return classic ? classic->GivenAs() : nullptr;
}

bool BodyFrameHook(const dmsPassport* body, CoordinateFrame& frame)
{
    if (const auto* b = dynamic_cast<const dmsBody*>(body)) {
        frame = b->globalFrame();
        return true;
    }
    if (const auto* part = dynamic_cast<const Part*>(body)) {
        frame = part->globalFrame();
        return true;
    }
    return false;
}

}  // namespace

void InstallBodyHooks()
{
    BodyServices& services = Bodies();
    services.IsClassicBody = &IsClassicBodyHook;
    services.AddFixable = &AddFixableHook;
    services.RemoveFixable = &RemoveFixableHook;
    services.BodyFrame = &BodyFrameHook;
    services.LeaveGoingPartner = &LeaveGoingPartnerHook;
    services.GivenAs = &GivenAsHook;
}

// ---- binding across sub-models ----

namespace {

// Whether the chain of targets from the object reaches the body (the object itself included).
bool LeadsTo(dmsPassport* object, const dmsPassport* body)
{
    std::vector<const dmsPassport*> seen;
    while (object && object != body) {
        if (std::find(seen.begin(), seen.end(), object) != seen.end())
            return false;
        seen.push_back(object);
        dmsPassport* next = object->GetTarget();
        if (next == object)
            return false;
        object = next;
    }
    return object == body;
}

}  // namespace

bool dmsBodyClassic::BindTo(dmsPassport* partner, bool verify, bool force)
{
    if (!force && IsInternal()) {
        logErrorArg(35, 13, FullDottedName(this));
        return false;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    // The body the model's own fixings through this one stand on now (this one while it is not bound).
    dmsPassport* fixingsOn = GetTarget();
    if (!partner) {
        if (!TryBind(nullptr, verify))
            return false;
        givenAs_ = nullptr;
        DropBindingJoint();
        FollowWithFixings(fixingsOn);
        return true;
    }
    if (partner->IsUnnamed() && !partner->IsVerified()) {
        logError(35, 6);
        return false;
    }
    if (partner->GetAssembly(true) == GetAssembly(true)) {
        logErrorArg(35, 11, FullDottedName(this));
        return false;
    }
    auto* target = dynamic_cast<dmsBodyClassic*>(partner->GetTarget());
    if (!target) {
        logError(35, 7);
        return false;
    }
    // A target that stands for another body is followed to the body it ends in: one that leads back to
    // this body (B bound to A while A is bound to B) would bind the body to itself.
    if (LeadsTo(target, this)) {
        logErrorArg(35, 18, FullDottedName(this));
        return true;
    }
    if (!TryBind(target, verify))
        return false;
    givenAs_ = partner;
    if (!weld_) {
        weld_ = new dmsRigidJointProgramm(true);
        weld_->MarkInternal();
        AddChild(weld_, true, true);
        if (store)
            store->objectList.Append(weld_);
    }
    weld_->bodies = {target, this};
    weld_->UpdateDependencies();
    const bool welded = weld_->Update();
    FollowWithFixings(fixingsOn);
    return welded;
}

bool dmsBodyClassic::LeaveGoingPartner()
{
    dmsPassport* before = RawTarget();
    if (!Partner() || !before || !givenAs_)
        return false;
    if (givenAs_ != Partner())
        return true;
    if (!TryBind(nullptr, false))
        return false;
    givenAs_ = nullptr;
    DropBindingJoint();
    FollowWithFixings(before, true);
    return true;
}

void dmsBodyClassic::FollowWithFixings(dmsPassport* before, bool partnerGoing)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || store->clearing || IsMassDeletion() || (dmsObjectStore::IsDeletingAssembly() && !partnerGoing) ||
        GetTarget() == before)
        return;
    // While its model is read, nothing of it is fixed yet: its statements fix on the body bound already.
    const assembly* model = GetAssembly(true);
    if (!model || !model->isLoaded)
        return;
    MoveFixingsMadeThrough(this, before, GetTarget());
    // The body parameters of the copies inside its model that were given this body (a corner's base given
    // its axle's) were bound to what it stood for: they stand for what it stands for now, with the objects
    // their own texts fixed through them. Those given another body of the model that stood for the same one
    // too (the axle's second body parameter) stay; when a binding does not tell which it was given and
    // another body of the model stood for the same one, it stays too.
    const auto below = [model](const dmsPassport* o) {
        for (const dmsPassport* owner = o->GetOwner(); owner; owner = owner->GetOwner())
            if (owner == model)
                return true;
        return false;
    };
    bool shared = false;
    std::vector<dmsBodyClassic*> inner;
    for (dmsPassport* o : store->objectList.ToVector()) {
        if (o == this || o->TypeCode() != typecode::BODY)
            continue;
        const assembly* in = o->GetAssembly(true);
        if (in == model && o->GetTarget() == before && o != before)
            shared = true;
        auto* body = dynamic_cast<dmsBodyClassic*>(o);
        // (A copy beside this one given this body by name, a rear corner hung from the left one's base,
        // follows it the same way.)
        if (body && in != model && o->Partner() == before && o->IsAssemblyParameter() &&
            (below(o) || body->givenAs_ == this))
            inner.push_back(body);
    }
    std::erase_if(inner, [&](const dmsBodyClassic* body) { return body->givenAs_ ? body->givenAs_ != this : shared; });
    for (dmsBodyClassic* body : inner)
        if (body->BindTo(this, true, true))
            body->FollowWithFixings(before, partnerGoing);
}

void dmsBodyClassic::DropBindingJoint()
{
    dmsRigidJointProgramm* weld = weld_;
    if (!weld)
        return;
    weld_ = nullptr;
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->DeleteObject(weld);
}
