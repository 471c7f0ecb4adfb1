#include "model/core/ModelObjectList.h"

#include <algorithm>
#include <unordered_set>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

// ---- the chain ----

void ObjectChain::LinkBefore(dmsPassport* before, dmsPassport* object)
{
    LinkAt(before ? &before->listPlace_ : &end_, object);
}

void ObjectChain::LinkAfter(dmsPassport* after, dmsPassport* object) { LinkAt(after->listPlace_.next, object); }

void ObjectChain::LinkAt(dmsListPlace* at, dmsPassport* object)
{
    dmsListPlace* place = &object->listPlace_;
    place->next = at;
    place->previous = at->previous;
    at->previous->next = place;
    at->previous = place;
    ++size_;
}

void ObjectChain::Unlink(dmsPassport* object)
{
    dmsListPlace* place = &object->listPlace_;
    if (!place->next)
        return;
    place->previous->next = place->next;
    place->next->previous = place->previous;
    place->previous = place->next = nullptr;
    if (size_)
        --size_;
}

void ObjectChain::TakeAll(ObjectChain& other, bool toFront)
{
    if (&other == this || other.empty())
        return;
    dmsListPlace* first = other.end_.next;
    dmsListPlace* last = other.end_.previous;
    dmsListPlace* at = toFront ? end_.next : &end_;
    first->previous = at->previous;
    at->previous->next = first;
    last->next = at;
    at->previous = last;
    size_ += other.size_;
    other.end_.previous = other.end_.next = &other.end_;
    other.size_ = 0;
}

void ObjectChain::Clear()
{
    for (dmsListPlace* place = end_.next; place != &end_;) {
        dmsListPlace* next = place->next;
        place->previous = place->next = nullptr;
        place = next;
    }
    end_.previous = end_.next = &end_;
    size_ = 0;
}

// ---- the list ----

ModelObjectList::~ModelObjectList() { UnlinkAll(); }

void ModelObjectList::UnlinkAll()
{
    for (auto* o : nodes_)
        o->isListed_ = false;
    nodes_.Clear();
}

bool ModelObjectList::Contains(const dmsPassport* object) const
{
    // Looked for from the end: the objects asked about while a model is read (the owner of an internal
    // object being made, the element placed last) were listed last, and the list may be very long.
    return object && object->isListed_ && std::find(nodes_.rbegin(), nodes_.rend(), object) != nodes_.rend();
}

std::size_t ModelObjectList::SizeWithDeferred() const
{
    const bool counted = store_ && this == &store_->objectList && !store_->clearing;
    return nodes_.size() + (counted ? store_->deferredChildren.PendingChildren() : 0);
}

void ModelObjectList::SettleDeferred() const
{
    // Made while the list's store is current only: the children are listed in the current store.
    if (store_ && store_->deferredChildren.Pending() && !store_->clearing && !IsMassDeletion() &&
        dmsObjectStore::Current() == store_)
        store_->deferredChildren.Settle();
}

bool ModelObjectList::Diverting() const { return !loading_ && Frame().IsDesktopOpen(); }

void ModelObjectList::Link(dmsPassport* before, dmsPassport* object)
{
    nodes_.LinkBefore(before, object);
    object->isListed_ = true;
}

void ModelObjectList::TakeOut(dmsPassport* object)
{
    if (object && object->isListed_) {
        nodes_.Unlink(object);
        object->isListed_ = false;
    }
}

void ModelObjectList::IndexName(dmsPassport* object)
{
    if (!store_ || !object->IsInternal() || !object->RawName())
        return;
    std::string full;
    object->GetFullName(full, '.', nullptr);
    if (!full.empty())
        store_->nameIndex.assign(full, object);
}

void ModelObjectList::Append(dmsPassport* object)
{
    if (!object || object->isListed_)
        return;
    Link(nullptr, object);
    IndexName(object);
}

bool ModelObjectList::Insert(dmsPassport* object)
{
    if (!object)
        return false;
    if (insertionAnchor_ && !insertionAnchor_->isListed_)
        insertionAnchor_ = nullptr;
    if (Diverting()) {
        Frame().AddToDesktop(object, 0);
        return false;
    }
    if (insertionAnchor_ && object != insertionAnchor_) {
        TakeOut(object);
        IndexName(object);
        Link(insertionAnchor_, object);
        return true;
    }
    Append(object);
    return false;
}

void ModelObjectList::InsertBefore(dmsPassport* anchor, dmsPassport* object) { InsertBeside(anchor, object, false); }

void ModelObjectList::InsertAfter(dmsPassport* anchor, dmsPassport* object) { InsertBeside(anchor, object, true); }

void ModelObjectList::InsertBeside(dmsPassport* anchor, dmsPassport* object, bool after)
{
    if (!anchor) {
        Insert(object);
        return;
    }
    if (!object || object == anchor)
        return;
    if (Diverting() && !anchor->isListed_) {
        Frame().AddToDesktop(object, 0);
        return;
    }
    TakeOut(object);
    IndexName(object);
    if (!anchor->isListed_)
        Link(nullptr, object);
    else if (after) {
        nodes_.LinkAfter(anchor, object);
        object->isListed_ = true;
    } else
        Link(anchor, object);
}

void ModelObjectList::InsertSeveralBefore(dmsPassport* anchor, const std::vector<dmsPassport*>& objects)
{
    if (objects.empty())
        return;
    if (!anchor) {
        for (auto* o : objects)
            Insert(o);
        return;
    }
    if (loading_ || !Frame().IsDesktopOpen() || anchor->isListed_) {
        for (auto* o : objects) {
            if (o && o != anchor) {
                TakeOut(o);
                IndexName(o);
            }
        }
        for (auto* o : objects)
            if (o && o != anchor && !o->isListed_)
                Link(anchor->isListed_ ? anchor : nullptr, o);
        return;
    }
    for (auto* o : objects)
        Frame().AddToDesktop(o, 0);
}

void ModelObjectList::Remove(dmsPassport* object)
{
    if (insertionAnchor_ == object)
        insertionAnchor_ = nullptr;
    TakeOut(object);
}

void ModelObjectList::Renumber()
{
    SettleDeferred();
    int n = 0;
    for (auto* o : nodes_)
        o->listOrdinal_ = n++;
}

int ModelObjectList::CollectByType(int typeCode, const dmsPassport* container, bool deep,
                                   std::vector<dmsPassport*>& out) const
{
    SettleDeferred();
    const auto& bodies = Bodies();
    auto isClassic = [&](const dmsPassport* o) { return bodies.IsClassicBody && bodies.IsClassicBody(o); };
    const dmsPassport* root = store_ ? static_cast<const dmsPassport*>(store_->Root()) : nullptr;
    std::unordered_set<const dmsPassport*> collected;
    int count = 0;
    for (auto* o : nodes_) {
        const bool typeMatches = typeCode == typecode::ANY ? Vocabulary().IsCompatible(typecode::ANY, o->TypeCode(), o)
                                                           : o->TypeCode() == typeCode;
        if (!typeMatches || o->TypeCode() == typecode::dmsSHELL)
            continue;
        if (o->Partner() && !isClassic(o))
            continue;
        if (!(container == root || o->GetOwner() == container || deep))
            continue;
        if (collected.count(o))
            continue;
        if (deep) {
            if (container && container->GetOwner() && !o->HasOwner(container))
                continue;
            if (o->TypeCode() == typecode::DMS_ALIAS)
                continue;
        }
        if (!isClassic(o)) {
            auto* target = o->GetTarget();
            if (target != o && collected.count(target))
                continue;
        }
        collected.insert(o);
        out.push_back(o);
        ++count;
    }
    return count;
}

int ModelObjectList::CountContainingInlineOperators(const dmsPassport* object) const
{
    if (!object || !object->isListed_ || !store_ || !store_->Root() || store_->Root()->inlineFiles.empty())
        return 0;
    const std::string name = object->GetName();
    if (name.empty())
        return 0;
    int count = 0;
    for (auto* o : nodes_) {
        if (o->TypeCode() != typecode::INLINE_OPERATOR)
            continue;
        auto* inl = dynamic_cast<InlineAssembly*>(o);
        if (!inl)
            continue;
        bool holds = inl->HoldsMember(object);
        for (auto* m : inl->Members())
            holds = holds || m->GetName() == name;
        if (holds)
            ++count;
    }
    return count;
}

void ModelObjectList::NumberForAssembly(const dmsPassport* model)
{
    SettleDeferred();
    for (auto* o : nodes_)
        o->listOrdinal_ = -1;
    auto* m = dynamic_cast<const assembly*>(model);
    int n = 0;
    for (auto* o : nodes_)
        if (!o->IsInternal() && o->GetOwner() && o->listOrdinal_ == -1 && m && m->Contains(o, false, true))
            o->listOrdinal_ = n++;
}

std::pair<dmsPassport*, bool> ModelObjectList::FindRootGravity() const
{
    const dmsPassport* root = store_ ? static_cast<const dmsPassport*>(store_->Root()) : nullptr;
    dmsPassport* found = nullptr;
    for (auto* o : nodes_) {
        if (o->TypeCode() != typecode::GRAVITY || o->GetOwner() != root)
            continue;
        if (found) {
            logError(24, 1);
            return {nullptr, false};
        }
        found = o;
    }
    return {found, true};
}

void ModelObjectList::MoveAllTo(ModelObjectList& other, bool toFront)
{
    // The owners that leave their children to their need are in the store's own list, and their children are
    // made beside them there: they are made before that list's objects go elsewhere, while objects moved into
    // it leave them where they are.
    if (store_ && this == &store_->objectList)
        SettleDeferred();
    if (&other == this || nodes_.empty())
        return;
    other.nodes_.TakeAll(nodes_, toFront);
}

int RemoveObjectsOfMethods(std::vector<dmsPassport*>& objects, const std::vector<int>& methodCodes)
{
    auto has = [&](dmsPassport* o) {
        return std::find(methodCodes.begin(), methodCodes.end(), o->MethodCode()) != methodCodes.end();
    };
    objects.erase(std::remove_if(objects.begin(), objects.end(), has), objects.end());
    return static_cast<int>(objects.size());
}

int KeepObjectsOfMethods(std::vector<dmsPassport*>& objects, const std::vector<int>& methodCodes)
{
    auto lacks = [&](dmsPassport* o) {
        return std::find(methodCodes.begin(), methodCodes.end(), o->MethodCode()) == methodCodes.end();
    };
    objects.erase(std::remove_if(objects.begin(), objects.end(), lacks), objects.end());
    return static_cast<int>(objects.size());
}
