#include "geometry/construction/BaseGeom.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/construction/DrawingDeferral.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/variables/dmsSensor.h"
#include "platform/geomkernel/Common.h"
#include "solver/atoms/Part.h"

namespace {

bool ModelIsFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

// The drawable part of a body (its cached visibility and colour).
DrawableHolder* BodyDrawing(dmsPassport* body)
{
    if (!body)
        return nullptr;
    if (dmsImage* image = body->AsImage())
        return image;
    return dynamic_cast<DrawableHolder*>(body);
}

}  // namespace

namespace {

// The points and nodes whose drawings were asked for while the deferral is open, in the order of their last
// request (a request again leaves a gap where the earlier one stood).
struct PointDrawings {
    int depth = 0;
    std::vector<BaseGeom*> order;
    std::unordered_map<const BaseGeom*, std::size_t> at;
};

PointDrawings& pointDrawings()
{
    static PointDrawings deferred;
    return deferred;
}

// The other drawings that wait (their depth is the points').
PointDrawings& waitingDrawings()
{
    static PointDrawings deferred;
    return deferred;
}

void forgetDrawing(PointDrawings& d, const BaseGeom* geom)
{
    if (d.at.empty())
        return;
    if (auto it = d.at.find(geom); it != d.at.end()) {
        d.order[it->second] = nullptr;
        d.at.erase(it);
    }
}

void forgetPointDrawing(const BaseGeom* geom)
{
    forgetDrawing(pointDrawings(), geom);
    forgetDrawing(waitingDrawings(), geom);
}

// An object bound to a partner is drawn as its partner.
bool drawnOnItsOwn(const BaseGeom& geom) { return !(geom.Partner() && geom.TypeCode() != typecode::BODY); }

}  // namespace

void OpenPointDrawingDeferral() { ++pointDrawings().depth; }

void ClosePointDrawingDeferral()
{
    PointDrawings& d = pointDrawings();
    if (d.depth == 0 || --d.depth > 0)
        return;
    for (PointDrawings* list : {&waitingDrawings(), &d}) {
        std::vector<BaseGeom*> order;
        order.swap(list->order);
        list->at.clear();
        for (BaseGeom* geom : order)
            if (geom && drawnOnItsOwn(*geom))
                geom->RebuildDrawing(*geom);
    }
}

bool PointDrawingDeferred() { return pointDrawings().depth > 0; }

BaseGeom::BaseGeom(int typeCode, int methodCode, int paramCount)
    : dmsImage(typeCode, methodCode, paramCount, std::nullopt, nullptr)
{
}

BaseGeom::~BaseGeom()
{
    beingDestroyed = true;
    forgetPointDrawing(this);
    DetachFromBody();
    DropDrawObject();
}

// ---- the shared sequence ----

bool BaseGeom::VerifyBase()
{
    if (!dmsImage::Verify())
        return false;
    ComputeUpdateLevel();
    return true;
}

bool BaseGeom::CheckAndCompute() { return VerifyBase() && BindParameters() && BringUpToDate() && FamilyStep(); }

bool BaseGeom::Verify()
{
    if (!CheckAndCompute())
        return false;
    RefreshDrawObject();
    return true;
}

bool BaseGeom::Rebuild()
{
    DropDrawObject();
    forgetPointDrawing(this);
    if (!CheckAndCompute())
        return false;
    BeforeCreateDrawObject();
    CreateDrawObject();
    return true;
}

void BaseGeom::RefreshDrawObject()
{
    if (!DrawObject())
        return;
    auto* workbench = Mekvora::Graphics::CurrentWorkbench();
    const bool highlighted = workbench && workbench->highlighted() == DrawObject();
    if (workbench)
        workbench->unregister_draw_object(DrawObject());
    UpdateDrawObjectKind();
    if (auto* drawing = DrawObject())
        drawing->update();
    auto* drawing = DrawObject();
    if (!drawing)
        return;
    if (workbench)
        workbench->register_draw_object(drawing);
    drawing->update_color();
    drawing->attach();
    drawing->update_node_mask();
    if (highlighted && workbench)
        workbench->set_highlighted(drawing);
}

void BaseGeom::CreateDrawObject()
{
    if (!drawnOnItsOwn(*this))
        return;
    if (PointDrawingDeferred() && (dynamic_cast<const dmsPoint*>(this) || DrawingWaitsForBatch())) {
        PointDrawings& d = dynamic_cast<const dmsPoint*>(this) ? pointDrawings() : waitingDrawings();
        forgetPointDrawing(this);
        d.at[this] = d.order.size();
        d.order.push_back(this);
        return;
    }
    RebuildDrawing(*this);
}

bool BaseGeom::BringUpToDate()
{
    CalcStamps* stamps = CurrentCalcStamps();
    if (ModelIsFixed()) {
        if (stamps && stamps->IsAvailable(static_cast<int>(stampIndex)) &&
            stamps->counters[static_cast<std::size_t>(stampIndex)] == cacheStamp)
            return true;
        if (UpdateLevel() == 0)
            return true;
    }
    return Recalculate();
}

namespace {

// The construction objects whose computation is running on this thread, outermost first. An object asked
// for its geometry while its own computation runs depends on itself (a parameter was set to one of its
// users): the computation would call itself without end.
thread_local std::vector<const BaseGeom*> computing;
// The same for the collection of what the objects depend on.
thread_local std::vector<const BaseGeom*> collecting;

// An object on one of these stacks while it is computed or collected.
class StackEntry {
public:
    StackEntry(std::vector<const BaseGeom*>& stack, const BaseGeom* object) : stack_(stack)
    {
        stack_.push_back(object);
    }
    ~StackEntry() { stack_.pop_back(); }
    StackEntry(const StackEntry&) = delete;
    StackEntry& operator=(const StackEntry&) = delete;

private:
    std::vector<const BaseGeom*>& stack_;
};

// The cycle through an object being computed, from it to the object that asked for it again: "A -> B -> A".
std::string ComputingCycle(const BaseGeom* object)
{
    std::string text;
    for (auto p = std::find(computing.begin(), computing.end(), object); p != computing.end(); ++p)
        text += FullDottedName(*p) + " -> ";
    return text + FullDottedName(object);
}

}  // namespace

bool BaseGeom::Recalculate()
{
    if (std::find(computing.begin(), computing.end(), this) != computing.end()) {
        logErrorArgs2(5, 108, FullDottedName(this), ComputingCycle(this));
        return false;
    }
    bool computed = false;
    {
        const StackEntry entry(computing, this);
        computed = Recompute();
    }
    if (!computed) {
        logErrorArg(5, 100, FullDottedName(this));
        return false;
    }
    if (CalcStamps* stamps = CurrentCalcStamps(); stamps && stampIndex >= 0 && stampIndex < 7)
        cacheStamp = stamps->counters[static_cast<std::size_t>(stampIndex)];
    return true;
}

// ---- update level ----

int BaseGeom::ComputeUpdateLevel()
{
    if (body)
        return SetUpdateLevel(2);
    return SetUpdateLevel(LevelFromParameters());
}

namespace {

// The level of a parameter; a list of objects counts with the largest level of its elements (a line
// through points, a union of solids).
int ParameterLevel(const dmsPassport* parameter, int depth = 0)
{
    int level = parameter->UpdateLevel();
    auto* objects = dynamic_cast<dmsObjList*>(const_cast<dmsPassport*>(parameter)->GetTarget());
    if (!objects || depth > 3)
        return level;
    const int count = objects->ElementCount();
    for (int n = 1; n <= count; ++n)
        if (dmsPassport* element = objects->TargetElement(n))
            if (dmsPassport* target = element->GetTarget(); target && target != parameter)
                level = std::max(level, ParameterLevel(target, depth + 1));
    return level;
}

// Construction objects, lists, references and sensors take the largest level of their parameters;
// bodies, joints and force elements keep their own.
bool TakesLevelOfParameters(dmsPassport* object)
{
    return object->AsBaseGeom() || dynamic_cast<dmsList*>(object) || dynamic_cast<dmsObjList*>(object) ||
           dynamic_cast<dmsReference*>(object) || dynamic_cast<dmsSensor*>(object->GetResolvedTarget());
}

}  // namespace

int BaseGeom::LevelFromParameters() const
{
    int level = 0;
    // The slots the object has (for construction classes the count its class declares).
    const int count = SlotCount();
    for (int i = 0; i < count; ++i)
        if (const dmsPassport* parameter = GetParam(i))
            level = std::max(level, ParameterLevel(parameter));
    return level;
}

void BaseGeom::PropagateUpdateLevelToUsers()
{
    // Everything that takes its level from the object. Each object takes the largest level of its inputs; the
    // passes repeat while a level moves, so that every object ends with the level of what it is built on whatever
    // the order they were met in.
    const std::vector<dmsPassport*> users = TransitiveUsers(TakesLevelOfParameters);
    for (std::size_t pass = 0; pass <= users.size(); ++pass) {
        bool moved = false;
        for (dmsPassport* object : users) {
            const int before = object->UpdateLevel();
            if (BaseGeom* geom = object->AsBaseGeom())
                geom->ComputeUpdateLevel();
            else if (auto* list = dynamic_cast<dmsList*>(object))
                list->ComputeUpdateLevel();
            else if (auto* sensor = dynamic_cast<dmsSensor*>(object->GetResolvedTarget()))
                sensor->RecomputeUpdateLevel();
            moved = moved || object->UpdateLevel() != before;
        }
        if (!moved)
            break;
    }
}

int BaseGeom::SetUpdateLevel(int level)
{
    // Levels outside the seven of the calculation state would index past its counters.
    level = std::clamp(level, 0, 6);
    updateLevel = level;
    stampIndex = level;
    return level;
}

bool BaseGeom::HasFixationParent() const { return body && ModelIsFixed(); }

bool BaseGeom::FixedBodyFrame(CoordinateFrame& frame) const
{
    if (!body)
        return false;
    if (const auto hook = Bodies().BodyFrame)
        return hook(body, frame);
    if (const auto* part = dynamic_cast<const Part*>(body)) {
        frame = part->globalFrame();
        return true;
    }
    const NodeServices& nodes = Nodes();
    return nodes.IsNode && nodes.GlobalFrame && nodes.IsNode(body) && nodes.GlobalFrame(body, frame);
}

// ---- visibility, colour, dependencies ----

bool BaseGeom::IsVisible()
{
    if (dmsPassport* owner = GetOwner())
        if (dmsImage* image = owner->AsImage(); image && !image->cachedVisible)
            return false;
    if (DrawableHolder* drawing = BodyDrawing(body); drawing && !drawing->cachedVisible)
        return false;
    return OwnVisibility();
}

std::uint32_t BaseGeom::Color()
{
    if (const auto given = ColorParameter())
        return *given;
    if (body)
        if (dmsImage* image = body->AsImage())
            return image->cachedColor;
    return ProjectDefaultColor(TypeCode());
}

DependencySets BaseGeom::CollectDependencies()
{
    DependencySets sets;
    if (body) {
        // The object moves with its body only.
        DependencySets::AddBodyDependency(sets.bodies, dynamic_cast<Part*>(body));
        return sets;
    }
    // Reached again through its own parameters: a cycle, which its computation refuses; what the object
    // depends on is being collected already.
    if (std::find(collecting.begin(), collecting.end(), this) != collecting.end())
        return sets;
    const StackEntry entry(collecting, this);
    CollectParameterDependencies(sets);
    return sets;
}

void BaseGeom::CollectParameterDependencies(DependencySets& sets)
{
    const int count = SlotCount();
    for (int i = 0; i < count; ++i) {
        dmsPassport* parameter = GetParam(i);
        if (!parameter)
            continue;
        if (parameter->AsBaseGeom())
            sets.AddGeomDependenciesOf(parameter);
        else
            sets.AddDependenciesOf(parameter);
    }
}

dmsPassport* BaseGeom::KeyParameter(int key) const
{
    const dmsDictionary* dictionary = dmsDictionary::Prepare(false);
    const int index = dictionary ? dictionary->FindParamByKey(TypeCode(), MethodCode(), key) : -1;
    return index >= 0 && index < GetParamCount() ? GetParam(index) : nullptr;
}

bool BaseGeom::MissingParameter() const
{
    logErrorArg(5, 1, MessageName(this));
    return false;
}

bool BaseGeom::KernelFailure(int result, const std::string& call)
{
    logErrorArg(47, 0,
                "Error: " + RGK::Common::ResultToString(static_cast<RGK::Common::Result>(result)) + " in " + call);
    return false;
}

const CoordinateFrame& BaseGeom::get_LSK_in_SKP() const
{
    static const CoordinateFrame identity;
    return identity;
}

// ---- IFixable ----

dmsPassport* BaseGeom::CollectByType(int typeCode, std::vector<dmsPassport*>& out)
{
    if (TypeCode() == typeCode)
        out.push_back(this);
    return nullptr;
}

void BaseGeom::OnFixationChanged()
{
    if (auto* drawing = DrawObject())
        drawing->update_node_mask();
    RefreshVisibility();
    RefreshColor();
    const int before = updateLevel;
    if (ComputeUpdateLevel() != before && !beingDestroyed)
        PropagateUpdateLevelToUsers();
}

void BaseGeom::FixOwnFrame(const CoordinateFrame& frame, CoordinateFrame& design, CoordinateFrame& onBody) const
{
    if (!body)
        return;
    design = frame;
    CoordinateFrame b;
    if (FixedBodyFrame(b))
        onBody = CoordinateFrame::Compose(CoordinateFrame::Inverse(b), frame);
}

void BaseGeom::ReleaseOwnFrame(CoordinateFrame& frame, const CoordinateFrame& design) const
{
    if (body)
        frame = design;
}

bool BaseGeom::FollowBodyWithOwnFrame(CoordinateFrame& frame, const CoordinateFrame& onBody) const
{
    if (!HasFixationParent())
        return false;
    CoordinateFrame b;
    if (FixedBodyFrame(b))
        frame = CoordinateFrame::Compose(b, onBody);
    return true;
}
