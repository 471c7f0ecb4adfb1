/*
 * Manages the life of a model that sits in a larger model: its parameters bound from outside, its
 * name table, its place on a base node, the drawings its filter lets through and the files
 * included in it. Reading and verifying a file go through the installed g_fileReader, and
 * questions about nodes go through the hooks of Nodes(). An update or verification first sets the
 * placement from the base node, lets the reader or PlaceOnBaseNode work, and verifies the contents
 * again if the model moved. Clear undoes the links that cross the model's border before its
 * objects are deleted. Bindings that must survive a new reading are saved by name and applied
 * again afterwards.
 */
#include "model/core/assembly.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/DefaultObjects.h"
#include "model/core/IFixable.h"
#include "project/ProjectFilePath.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"

// An empty path, as a model without a file has, is not read-only.
bool IsReadOnlySourcePath(const std::string& path) { return !path.empty() && ProjectFilePath(path).IsReadOnlyKind(); }

assembly::assembly(int sourceMode, int methodCode, int paramCount, int typeCode)
    : dmsPassport(typeCode, methodCode, paramCount, std::nullopt, nullptr), sourceMode(sourceMode)
{
}

assembly::assembly(int sourceMode, int methodCode, int typeCode)
    : dmsPassport(typeCode, methodCode), sourceMode(sourceMode)
{
}

assembly::~assembly()
{
    if (modelNameTable_)
        dmsNameTable::Clear(modelNameTable_.get());
    modelNameTable_.reset();
    DropDrawObject();
}

void assembly::DeleteChildren()
{
    // In a mass deletion the flag is passed on as deferParents. The model leaves the object list
    // only after its contents are cleared.
    Clear(IsMassDeletion());
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Remove(this);
}

// Takes ownership of the table. The old one is cleared before the assignment destroys it; null, as
// Clear passes it, just removes the table.
void assembly::InstallNameTable(std::unique_ptr<dmsNameTable> table)
{
    if (modelNameTable_ && modelNameTable_ != table)
        dmsNameTable::Clear(modelNameTable_.get());
    modelNameTable_ = std::move(table);
}

// Makes the table at first need. The model keeps ownership, so the pointer is good only until
// another table is installed or the model is cleared.
dmsNameTable* assembly::EnsureModelNameTable()
{
    if (!modelNameTable_)
        modelNameTable_ = std::make_unique<dmsNameTable>();
    return modelNameTable_.get();
}

// Takes ownership of the raw pointer. Passing the table already held changes nothing there, since
// a second unique_ptr on it would delete it twice; the node system is rebuilt in both cases.
void assembly::SetNameTable(dmsNameTable* table)
{
    if (modelNameTable_.get() != table)
        InstallNameTable(std::unique_ptr<dmsNameTable>(table));
    // The node system is made afresh; the default objects only at the first table without "PI".
    dmsPassport* previous = nodeSystem;
    // A null result keeps the old node system, and then the deletion below does not happen either.
    if (dmsPassport* system = RebuildNodeSystem(*this))
        nodeSystem = system;
    // The replaced node system is deleted only if this model owns it and nothing uses it any more.
    if (previous && previous != nodeSystem && previous->GetOwner() == this && !previous->HasUsers())
        if (auto* store = dmsObjectStore::Current())
            store->DeleteObject(previous);
}

void assembly::GetFileNames(std::vector<std::string>& names) const
{
    // Where the vocabulary has no string as the first parameter, the caller's list stays as it
    // was; it is not emptied.
    if (Vocabulary().GetParamKind(TypeCode(), MethodCode(), 0) != typecode::STRING)
        return;
    names.clear();
    if (auto* p = GetParamRaw(0))
        names.push_back(p->GetValueText());
}

bool assembly::IsEditable(int accessKind) const
{
    if (!dmsPassport::IsEditable(accessKind))
        return false;
    // The editable flag counts for access kind 256 alone; other kinds are decided by the base
    // class.
    return accessKind == 256 ? editable : true;
}

bool assembly::HasRedefinedParameters() const
{
    return std::any_of(formalParameters_.begin(), formalParameters_.end(),
                       [](dmsPassport* p) { return p->Partner() != nullptr; });
}

// Gives the formal parameters that have a partner, in the order of their declaration.
void assembly::CollectRedefinedParameters(std::vector<dmsPassport*>& out) const
{
    out.clear();
    for (auto* p : formalParameters_) {
        if (!p->Partner())
            continue;
        // HasRedefinedParameters does not make this exception, so it can be true while this list
        // comes out empty.
        if (p->TypeCode() == typecode::BODY && !p->IsAssemblyParameter())
            continue;
        out.push_back(p);
    }
}

// Tells whether the object belongs directly to this model: the nearest assembly above it must be
// this one. An object inside a nested model therefore belongs to the nested model, while the
// nested model itself belongs here.
bool assembly::Contains(const dmsPassport* object, bool checkReadOnly, bool excludeInlineMembers) const
{
    if (!object)
        return false;
    if (checkReadOnly && IsReadOnlySourcePath(sourcePath))
        return false;
    // An object without an owner counts as contained only in a model that has no owner itself.
    if (!object->GetOwner()) {
        if (GetOwner())
            return false;
    } else {
        for (auto* o = object->GetOwner(); o; o = o->GetOwner()) {
            if (o->TypeCode() == typecode::ASSEMBLY) {
                if (o != this)
                    return false;
                break;
            }
            // A structure met before the nearest assembly hides its members, except in source mode
            // 4.
            if (o->TypeCode() == typecode::STRUCTURE && sourceMode != 4)
                return false;
        }
    }
    // Members of an inclusion are children of the model itself, so the owner chain cannot tell
    // them apart; each inclusion is asked whether it holds the object.
    if (excludeInlineMembers && !inlineFiles.empty()) {
        for (auto* c : GetChildren()) {
            if (c->TypeCode() != typecode::INLINE_OPERATOR)
                continue;
            if (auto* inl = dynamic_cast<const InlineAssembly*>(c); inl && inl->HoldsMember(object))
                return false;
        }
    }
    return true;
}

namespace {

// Strictly below: the model does not lie below itself, and null gives false.
bool LiesBelow(const dmsPassport* object, const dmsPassport* model)
{
    for (const dmsPassport* o = object ? object->GetOwner() : nullptr; o; o = o->GetOwner())
        if (o == model)
            return true;
    return false;
}

// Appends every descendant, each owner before its children; the object itself is left out.
void CollectBelow(dmsPassport* object, std::vector<dmsPassport*>& out)
{
    for (auto* c : object->GetChildren()) {
        out.push_back(c);
        CollectBelow(c, out);
    }
}

// The model's objects that are fixed directly on a body outside it (a point of a corner on the car's
// ground, reached through a bound body parameter) leave that body before they are deleted: the body stays
// and must not keep them in its list of fixed objects. Likewise the other way round.
void ReleaseOuterFixings(assembly* model)
{
    auto* store = dmsObjectStore::Current();
    const auto& bodies = Bodies();
    if (!store || store->clearing || store->Root() == model || !bodies.RemoveFixable)
        return;
    std::vector<dmsPassport*> below;
    CollectBelow(model, below);
    for (auto* o : below) {
        IFixable* fixable = o->GetFixable();
        // A fixable with a parent hangs on the body through another object and is not handled
        // here; a body inside the model goes together with it.
        if (!fixable || !fixable->body || fixable->parent || LiesBelow(fixable->body, model) ||
            !store->dependencyGraph.IsLive(fixable->body))
            continue;
        bodies.RemoveFixable(fixable->body, fixable);
    }
    // A copy outside hung from one of its bodies (its base bound to a corner's wheel) loses that binding
    // with the body: the objects its text fixed through its base stand on the base itself again, as that
    // text reads with the body parameter given no more.
    // A copy's inner copies given that base follow it there too, as that text reads.
    if (bodies.AddFixable)
        for (dmsPassport* o : store->objectList.ToVector())
            if (o->TypeCode() == typecode::BODY && o->Partner() && o->RawTarget() && !LiesBelow(o, model) &&
                LiesBelow(o->RawTarget(), model) && o->GetAssembly(true) != store->Root() &&
                !(bodies.LeaveGoingPartner && bodies.LeaveGoingPartner(o)))
                MoveFixingsMadeThrough(o, o->RawTarget(), o);
    // Objects outside it fixed directly on one of its bodies (a point of the car on a corner's wheel, a
    // corner hung from another's wheel) come off that body the same way: the body goes, they stay.
    for (dmsPassport* o : store->objectList.ToVector()) {
        // The model and its contents were handled by the first loop; this one takes the objects
        // that stay.
        if (o == model || LiesBelow(o, model))
            continue;
        IFixable* fixable = o->GetFixable();
        if (!fixable || !fixable->body || fixable->parent || !LiesBelow(fixable->body, model))
            continue;
        bodies.RemoveFixable(fixable->body, fixable);
    }
}

}  // namespace

// Empties the model but keeps the object itself. The order matters: outer fixings and parameter
// bindings are undone while the objects still exist, then the contents are deleted, and the name
// table goes after them.
void assembly::Clear(bool deferParents)
{
    ReleaseOuterFixings(this);
    // A copy is walked, so the loop does not depend on formalParameters_ staying unchanged while
    // bindings are undone.
    const auto parameters = formalParameters_;
    for (auto* p : parameters)
        if (p->Partner())
            p->BindTo(nullptr, false, true);
    formalParameters_.clear();
    filter.publicObjects.clear();
    filter.nonFilterable.clear();
    auto* store = dmsObjectStore::Current();
    ClearAssembly(this, store && store->Root() == this, deferParents);
    InstallNameTable(nullptr);
    // This is a plain pointer, and its object may have been among the children just cleared.
    nodeSystem = nullptr;
    isLoaded = false;
}

NodeServices& Nodes()
{
    // The hooks start empty, so callers test each one before they call it.
    static NodeServices services;
    return services;
}

dmsPassport* assembly::BaseNode() const
{
    // Parameter 1 counts as the base node only if the IsNode hook is installed and accepts it;
    // otherwise the model has none and BaseNodeFrame gives the default frame.
    auto* p = GetParam(1);
    const auto& nodes = Nodes();
    return p && nodes.IsNode && nodes.IsNode(p) ? p : nullptr;
}

CoordinateFrame assembly::BaseNodeFrame() const
{
    CoordinateFrame frame;
    auto* node = BaseNode();
    const auto& nodes = Nodes();
    // After a failure the frame may be partly written, so it is set back to the default.
    if (node && nodes.GlobalFrame && !nodes.GlobalFrame(node, frame))
        frame = CoordinateFrame{};
    return frame;
}

// Keeps the placement and its inverse in step. Writing placement directly would leave the inverse
// of the old frame behind.
void assembly::SetPlacement(const CoordinateFrame& frame)
{
    placement = frame;
    inversePlacement = CoordinateFrame::Inverse(frame);
}

// Moves the model so that its named mount node lies on the base node. Example without rotation:
// with the mount node at x = 2 in the model and the base node at x = 5, mountFrame shifts by -2
// and the placement by 5 - 2 = 3, which brings the node to 2 + 3 = 5.
bool assembly::PlaceOnBaseNode()
{
    const std::string name = MountNodeName();
    // Without a mount node the placement stays as the caller set it; UpdateDrawn and VerifyDrawn
    // set it to the base node's frame beforehand.
    if (name.empty()) {
        mountFrame = CoordinateFrame{};
        return true;
    }
    const auto& nodes = Nodes();
    auto* node = FindChild(name);
    if (!node || !Vocabulary().IsCompatible(typecode::BASE_NODE, node->TypeCode(), node) ||
        !(nodes.IsNode && nodes.IsNode(node->GetResolvedTarget()))) {
        logErrorArgs2(34, 4, FullDottedName(this), name);
        return false;
    }
    if (node->DependsOnParameters()) {
        logErrorArgs2(34, 6, FullDottedName(node), FullDottedName(this));
        return false;
    }
    // The node is measured with the model in the default placement, so that its global frame
    // equals its frame within the model. An earlier placement would otherwise enter mountFrame.
    SetPlacement(CoordinateFrame{});
    auto verifyStructures = [this] {
        // The list is copied, so the loop does not depend on the children staying the same while
        // structures are verified.
        const auto children = GetChildren();
        for (auto* c : children)
            if (c->TypeCode() == typecode::STRUCTURE)
                c->Verify();
    };
    verifyStructures();
    dmsPassport* target = node->GetResolvedTarget();
    if (nodes.BringUpToDate && !nodes.BringUpToDate(target))
        return false;
    CoordinateFrame nodeFrame;
    if (nodes.GlobalFrame)
        nodes.GlobalFrame(target, nodeFrame);
    mountFrame = CoordinateFrame::Inverse(nodeFrame);
    SetPlacement(CoordinateFrame::Compose(BaseNodeFrame(), mountFrame));
    // The structures were verified in the default placement and have to follow the final one. The
    // node is brought up to date again below for the same reason.
    verifyStructures();
    return !nodes.BringUpToDate || nodes.BringUpToDate(target);
}

dmsPassport* assembly2::BaseNode() const
{
    if (auto* node = assembly::BaseNode())
        return node;
    // Without a base node of its own the model stands on the node system of the enclosing model.
    // GetAssembly can give this model itself, which must not become its own base.
    auto* model = GetAssembly(true);
    return model && model != this ? model->nodeSystem : nullptr;
}

void assembly::AddParameter(dmsPassport* object)
{
    // Null and an object already declared are ignored, so the list holds no duplicates and keeps
    // the order of declaration.
    if (object && !IsFormalParameter(object))
        formalParameters_.push_back(object);
}

void assembly::RemoveParameter(dmsPassport* object)
{
    formalParameters_.erase(std::remove(formalParameters_.begin(), formalParameters_.end(), object),
                            formalParameters_.end());
}

bool assembly::IsFormalParameter(const dmsPassport* object) const
{
    return std::find(formalParameters_.begin(), formalParameters_.end(), object) != formalParameters_.end();
}

// A model with a source path has content once it is loaded. One without a path has it at once,
// except while a model is being read, when it too waits for isLoaded.
bool assembly::HasContent() const
{
    auto* store = dmsObjectStore::Current();
    return isLoaded || ((!store || !store->modelBeingRead) && sourcePath.empty());
}

void assembly::CollectCommands(std::vector<dmsPassport*>& out) const
{
    // A model without content leaves the caller's list untouched; otherwise the list is replaced.
    if (!HasContent())
        return;
    out.clear();
    for (auto* c : GetChildren())
        if (c->TypeCode() == typecode::COMMAND)
            out.push_back(c);
}

dmsPassport* assembly::FilterParameter() const
{
    auto* p = GetParam(2);
    // An internal object without a name counts as a parameter that was not given; MountNodeName
    // treats parameter 3 the same way.
    return p && !(p->IsInternal() && p->IsUnnamed()) ? p : nullptr;
}

std::string assembly::MountNodeName() const
{
    auto* p = GetParam(3);
    if (!p || (p->IsInternal() && p->IsUnnamed()))
        return {};
    return p->GetValueText();
}

// Checks the mount node's existence and its independence of parameters, without moving anything.
// Its type is checked in PlaceOnBaseNode.
bool assembly::CheckMountNode() const
{
    const std::string name = MountNodeName();
    if (name.empty())
        return true;
    auto* node = const_cast<assembly*>(this)->FindChild(name);
    if (!node) {
        logErrorArgs2(34, 4, FullDottedName(this), name);
        return false;
    }
    if (node->DependsOnParameters()) {
        logErrorArgs2(34, 6, FullDottedName(node), FullDottedName(this));
        return false;
    }
    return true;
}

// Keeps each binding under the parameter's name, because the parameter object may be replaced when
// the model is read again. It has to run before Clear, which unbinds the parameters and empties
// their list. The partners are kept as plain pointers and must outlive the saved entries.
void assembly::SaveBindings()
{
    for (auto* p : formalParameters_)
        if (p->Partner())
            savedBindings.push_back({p->GetName(), p->Partner()});
}

namespace {
// Common checks of re-binding a saved binding; 0 when the object was bound and declared.
int Rebind(assembly& model, dmsPassport* object, dmsPassport* partner)
{
    // For an alias the partner and type checks look at its target, while the alias itself is bound
    // and declared. Result 51 means already bound or refused by BindTo, 23 a type that cannot be a
    // parameter, 21 a type that does not fit the partner.
    dmsPassport* actual = object->TypeCode() == typecode::DMS_ALIAS ? object->GetResolvedTarget() : object;
    if (actual->Partner()) {
        logErrorArg(35, 14, FullDottedName(actual));
        return 51;
    }
    const auto& vocabulary = Vocabulary();
    if (!vocabulary.IsParameterType(object->TypeCode()))
        return 23;
    const int required = partner ? partner->GetResolvedTarget()->TypeCode() : 1;
    if (!vocabulary.IsCompatible(required, actual->TypeCode(), actual))
        return 21;
    if (!object->BindTo(partner, true, false))
        return 51;
    object->DeclareParameter(false);
    model.AddParameter(object);
    return 0;
}
}  // namespace

// Applies the saved bindings in order and stops at the first failure, with 50 for a name not found
// or the code from Rebind. An entry is removed only after it succeeded, so the failed one and
// those behind it stay saved.
int assembly::ApplySavedBindings()
{
    while (!savedBindings.empty()) {
        const auto entry = savedBindings.front();
        dmsPassport* object = FindChild(entry.name);
        if (!object)
            return 50;
        if (int code = Rebind(*this, object, entry.partner))
            return code;
        savedBindings.erase(savedBindings.begin());
    }
    return 0;
}

// Applies the binding saved under this object's name. Null or an object without a saved binding
// gives 0, which is no error.
int assembly::ApplySavedBinding(dmsPassport* object)
{
    if (!object)
        return 0;
    const std::string name = object->GetName();
    auto it =
        std::find_if(savedBindings.begin(), savedBindings.end(), [&](const SavedBinding& b) { return b.name == name; });
    if (it == savedBindings.end())
        return 0;
    if (int code = Rebind(*this, object, it->partner))
        return code;
    // The entry is searched again, so the removal does not depend on an iterator taken before
    // Rebind ran.
    savedBindings.erase(std::find_if(savedBindings.begin(), savedBindings.end(),
                                     [&](const SavedBinding& b) { return b.name == name; }));
    return 0;
}

// Verifies everything below the model in the order of the object list, not of the tree. Example: A
// with its child C, followed by B, with ordinals 1, 7 and 4, is verified as A, B, C. The first
// failure ends the pass.
bool assembly::ReverifyContents()
{
    auto* store = dmsObjectStore::Current();
    // Fresh ordinals are needed first, since the map sorts by them.
    if (store)
        store->objectList.Renumber();
    std::map<int, dmsPassport*> byOrdinal;
    std::vector<dmsPassport*> stack(GetChildrenForEdit().rbegin(), GetChildrenForEdit().rend());
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        byOrdinal.emplace(o->ListOrdinal(), o);
        const auto& children = o->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    // Whether the object is listed is asked at its turn, after the objects before it were
    // verified.
    for (auto& [ordinal, o] : byOrdinal)
        if (o->IsListed() && !o->Verify())
            return false;
    return true;
}

namespace {
// While this is null, a refresh lets every object of the list pass.
FilteredObjectCollector g_collectFiltered = nullptr;

// A change of one model's filter refreshes the drawings of the whole root model.
void RefreshRootDrawing()
{
    auto* store = dmsObjectStore::Current();
    if (store && store->Root())
        RefreshFilteredDrawing(store->Root());
}

// Makes the object's drawing when it has none: registered, coloured, attached, masked.
void EnsureDrawing(dmsPassport& object, DrawableHolder& drawable)
{
    if (!drawable.DrawObject())
        drawable.RebuildDrawing(object);
}

// The objects the filters let through, looked up in one step each: a refresh asks for every object of the model,
// and a search of the list for each made it grow with the square of the model.
using VisibleSet = std::unordered_set<const dmsPassport*>;
void ApplyFilterToDrawingIn(dmsPassport* object, const VisibleSet& visible, std::vector<dmsPassport*>& toDraw);
}  // namespace

void SetFilteredObjectCollector(FilteredObjectCollector collector) { g_collectFiltered = collector; }

// Works in two passes. The first decides for each listed object and may drop its drawing; objects
// needed only as links to a shown body are collected meanwhile. They are drawn in the second pass,
// because the first could still drop them at their own turn.
void RefreshFilteredDrawing(assembly* root)
{
    auto* store = dmsObjectStore::Current();
    if (!root || !store)
        return;
    std::vector<dmsPassport*> visible;
    if (g_collectFiltered)
        g_collectFiltered(root, visible);
    else
        visible = store->objectList.ToVector();
    const VisibleSet passing(visible.begin(), visible.end());
    std::vector<dmsPassport*> toDraw;
    for (auto* o : store->objectList.ToVector())
        ApplyFilterToDrawingIn(o, passing, toDraw);
    for (auto* o : toDraw) {
        auto* drawable = dynamic_cast<DrawableHolder*>(o->GetResolvedTarget());
        if (!drawable)
            continue;
        EnsureDrawing(*o->GetResolvedTarget(), *drawable);
        drawable->filtered = true;
    }
}

// For a single object. The caller has to draw what is added to toDraw, as RefreshFilteredDrawing
// does, and the set is built anew in each call.
void ApplyFilterToDrawing(dmsPassport* object, const std::vector<dmsPassport*>& visible,
                          std::vector<dmsPassport*>& toDraw)
{
    ApplyFilterToDrawingIn(object, VisibleSet(visible.begin(), visible.end()), toDraw);
}

namespace {
void ApplyFilterToDrawingIn(dmsPassport* object, const VisibleSet& visible, std::vector<dmsPassport*>& toDraw)
{
    // The filter is asked about the object itself, but the drawing belongs to its resolved target,
    // so an alias that passes shows its target.
    auto* target = object ? object->GetResolvedTarget() : nullptr;
    auto* drawable = target ? dynamic_cast<DrawableHolder*>(target) : nullptr;
    if (!drawable)
        return;
    auto contains = [&visible](const dmsPassport* o) { return visible.count(o) != 0; };
    // A bound object other than a body skips both ways of being shown and comes to the drop at the
    // end.
    const bool boundElsewhere = object->Partner() && object->TypeCode() != typecode::BODY;
    if (!boundElsewhere) {
        // Passing the filter itself gives a labelled drawing and filtered = false. Being drawn
        // only for the sake of a shown body gives no label and filtered = true.
        if (contains(object)) {
            if (auto* drawing = drawable->DrawObject())
                drawing->show_label(true);
            else
                EnsureDrawing(*target, *drawable);
            drawable->filtered = false;
            return;
        }
        IFixable* fixable = object->GetResolvedFixable();
        dmsPassport* body = fixable ? fixable->body : nullptr;
        bool bodyShown = body && contains(body);
        // A body also counts as shown when an alias of it passes the filter.
        if (body && !bodyShown)
            for (auto* u : body->Users())
                bodyShown = bodyShown || (u->TypeCode() == typecode::DMS_ALIAS && contains(u));
        if (bodyShown) {
            // The chain through which the object is fixed is drawn with it.
            for (IFixable* f = fixable->parent; f; f = f->parent)
                toDraw.push_back(f->Owner());
            EnsureDrawing(*target, *drawable);
            if (auto* drawing = drawable->DrawObject())
                drawing->show_label(false);
            drawable->filtered = true;
            return;
        }
    }
    // An alias that does not pass must not drop the drawing of its target, which may pass in its
    // own right.
    if (object->TypeCode() == typecode::DMS_ALIAS)
        return;
    drawable->DropDrawObject();
    drawable->filtered = true;
}
}  // namespace

void assembly::EnableFilter()
{
    filter.enabled = true;
    RefreshRootDrawing();
}

void assembly::DisableFilter()
{
    filter.enabled = false;
    RefreshRootDrawing();
}

bool HasAssemblyForm(const dmsPassport* object, bool force)
{
    if (!object)
        return false;
    auto* model = dynamic_cast<const assembly*>(object);
    // Force replaces the need for formal parameters, but not the condition that the owner is an
    // assembly.
    const bool offers =
        force || (object->TypeCode() == typecode::ASSEMBLY && model && !model->FormalParameters().empty());
    return offers && object->GetOwner() && object->GetOwner()->TypeCode() == typecode::ASSEMBLY;
}

bool CanEditAssemblyForm(const dmsPassport* object, bool force)
{
    if (!HasAssemblyForm(object, force) || !IsDesignMode())
        return false;
    auto* store = dmsObjectStore::Current();
    auto* root = store ? store->Root() : nullptr;
    // Only a model directly below the root can be edited, as the change goes into the root's file,
    // which must not be read-only.
    return root && object->GetOwner() == static_cast<dmsPassport*>(root) && !IsReadOnlySourcePath(root->sourcePath);
}

// Removes the inclusion from the model's set and its file from the list. True if either was found,
// so a second call for the same inclusion may still remove another entry of that file.
bool ForgetInclusion(assembly& enclosing, dmsPassport* inclusion)
{
    if (!inclusion || inclusion->TypeCode() != typecode::INLINE_OPERATOR)
        return false;
    const bool known = enclosing.inlineAssemblies.erase(inclusion) != 0;
    const std::string path = StringTextOf(inclusion->GetParamRaw(0));
    // The latest entry of the file is the one this inclusion made.
    auto& files = enclosing.inlineFiles;
    const auto found = std::find(files.rbegin(), files.rend(), path);
    const bool listed = found != files.rend();
    // Turns the reverse iterator into the forward one on the same entry. With the files a, b, a
    // and the path a, found stands on index 2 and found.base() one past it; stepping on by one
    // first makes base() give index 2.
    if (listed)
        files.erase(std::next(found).base());
    return known || listed;
}

InlineAssembly::~InlineAssembly()
{
    // The inclusion hangs right below its model. While a whole part is cleared that model may be gone
    // already; a model that stays keeps only inclusions that are still alive.
    auto* store = dmsObjectStore::Current();
    dmsPassport* owner = GetOwner();
    if (!store || !owner || owner->TypeCode() != typecode::ASSEMBLY || !store->dependencyGraph.IsLive(owner))
        return;
    // Only an inclusion the model still counts: a failed one has given its file entry back already, and
    // the entry left under that name may belong to a later inclusion of the same file.
    if (auto* model = dynamic_cast<assembly*>(owner); model && model->inlineAssemblies.count(this))
        ForgetInclusion(*model, this);
}

void InlineAssembly::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    if (auto* file = GetParamRaw(0))
        names.push_back(file->GetValueText());
}

void InlineAssembly::AddChild(dmsPassport* child, bool append, bool takeOver)
{
    if (!child)
        return;
    // The inclusion only remembers the child, for HoldsMember; the child is added to the enclosing
    // model, or here if there is none.
    members_.insert(child);
    child->SetInlineMember(true);
    if (auto* model = GetAssembly(true); model && model != this)
        model->AddChild(child, append, takeOver);
    else
        dmsPassport::AddChild(child, append, takeOver);
}

namespace {
void RedrawAll()
{
    if (auto* workbench = Mekvora::Graphics::CurrentWorkbench()) {
        workbench->update_draw_objects();
        workbench->redraw();
    }
}

// Updates the model at its current base node and makes its drawing afresh. If it moved, its
// contents are verified again, since they were computed for the earlier placement.
bool UpdateDrawn(assembly& model)
{
    model.DropDrawObject();
    const CoordinateFrame before = model.placement;
    const bool wasLoaded = model.isLoaded;
    model.SetPlacement(model.BaseNodeFrame());
    // The qualified name calls the base version. A virtual call would come back to assembly1 or
    // assembly2 and from there here again, without end.
    if (!model.assembly::Update())
        return false;
    // A model loaded before compares its placement exactly with the earlier one. On a first load
    // there is no earlier placement to compare: the contents are read with the model on its base
    // node frame, so only a mount frame other than identity moves them afterwards.
    const bool unchanged = wasLoaded ? CoordinateFrame::NearlyEqual(model.placement, before, 0.0)
                                     : CoordinateFrame::IsNearIdentity(model.mountFrame, 1e-8);
    if (!unchanged) {
        if (!model.ReverifyContents())
            return false;
        RedrawAll();
    }
    // A bound model that is no body gets no drawing of its own.
    if (model.Partner() && model.TypeCode() != typecode::BODY)
        return true;
    model.RebuildDrawing(model);
    return true;
}

// Like UpdateDrawn, but nothing is read and the existing drawing is refreshed instead of made
// anew.
bool VerifyDrawn(assembly& model)
{
    const CoordinateFrame before = model.placement;
    model.SetPlacement(model.BaseNodeFrame());
    if (!model.assembly::Verify())
        return false;
    if (!CoordinateFrame::NearlyEqual(model.placement, before, 0.0)) {
        if (!model.ReverifyContents())
            return false;
        RedrawAll();
    }
    Mekvora::Graphics::RefreshDrawing(model.DrawObject());
    return true;
}
}  // namespace

// Each call makes a new immutable object, so a holder of the earlier pointer keeps the units it
// had. The model counts as loaded from here on, which also makes HasContent true.
void assembly::SetUnitSystem(const UnitSystem& system)
{
    unitSystem = std::make_shared<const UnitSystem>(system);
    isLoaded = true;
}

namespace {
ModelFileReader g_fileReader;
}

void SetModelFileReader(const ModelFileReader& reader) { g_fileReader = reader; }

// Without a file parameter there is nothing to read and the update succeeds. With one, a missing
// reader is logged as an error and fails.
bool assembly::Update()
{
    if (!GetParamRaw(0))
        return true;
    if (!g_fileReader.read) {
        logErrorArg(34, 2, StringTextOf(GetParam(0)));
        return false;
    }
    return g_fileReader.read(*this, StringTextOf(GetParam(0)));
}

bool assembly::Verify()
{
    // A model without a file only has to be placed; for one with a file the installed verify does
    // the work.
    if (!GetParamRaw(0))
        return PlaceOnBaseNode();
    if (!g_fileReader.verify) {
        logErrorArg(34, 2, StringTextOf(GetParam(0)));
        return false;
    }
    return g_fileReader.verify(*this);
}

// The model follows its base node and keeps its drawing in step around its own update and
// verification (reading the file is the reader's business).
bool assembly1::Update() { return UpdateDrawn(*this); }
bool assembly1::Verify() { return VerifyDrawn(*this); }
bool assembly2::Update() { return UpdateDrawn(*this); }
bool assembly2::Verify() { return VerifyDrawn(*this); }
