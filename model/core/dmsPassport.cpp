#include "model/core/dmsPassport.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

#include <boost/container/small_vector.hpp>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/DetachedDeletion.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsShell.h"
#include "model/values/ModelValues.h"

// ---- dmsParamArray ----

void dmsParamArray::Resize(int n)
{
    Free();
    if (n <= 0)
        return;
    if (n > 1) {
        array_ = new dmsPassport*[n];
        std::fill_n(array_, n, nullptr);
    }
    count = n;
    capacity = n;
}

void dmsParamArray::Append(int n)
{
    if (n <= 0)
        return;
    if (n > std::numeric_limits<int>::max() - count)
        throw std::length_error("too many parameter slots");
    const int needed = count + n;
    if (needed > capacity && needed == 1) {
        capacity = 1;  // the single slot in place
    } else if (needed > capacity) {
        int grown = capacity > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max()
                                                                   : std::max(capacity * 2, 4);
        grown = std::max(grown, needed);
        auto* bigger = new dmsPassport*[grown];
        std::fill_n(bigger, grown, nullptr);
        std::copy_n(Slots(), count, bigger);
        if (capacity > 1)
            delete[] array_;
        array_ = bigger;
        capacity = grown;
    }
    std::fill_n(Slots() + count, n, nullptr);
    count = needed;
}

void dmsParamArray::RemoveAt(int i)
{
    if (i < 0 || i >= count)
        return;
    dmsPassport** slots = Slots();
    std::copy(slots + i + 1, slots + count, slots + i);
    slots[--count] = nullptr;
}

dmsPassport* dmsParamArray::Get(int i, bool resolveShell) const
{
    if (i < 0 || i >= count)
        return nullptr;
    dmsPassport* object = Slots()[i];
    if (resolveShell && object && object->TypeCode() == typecode::dmsSHELL)
        object = object->GetParamRaw(0);
    return object;
}

void dmsParamArray::Set(int i, dmsPassport* object)
{
    if (i >= 0 && i < count)
        Slots()[i] = object;
}

void dmsParamArray::Free()
{
    if (capacity > 1)
        delete[] array_;
    single_ = nullptr;
    count = 0;
    capacity = 0;
}

// ---- construction and destruction ----

dmsPassport::dmsPassport(int typeCode, int methodCode) : typeCode_(typeCode), methodCode_(methodCode)
{
    const int count = Vocabulary().GetParamCount(typeCode, methodCode);
    parameters_.Resize(count);
    RegisterInGraph();
}

dmsPassport::dmsPassport(int typeCode, int methodCode, int count, std::optional<std::string> name, dmsPassport* owner)
    : typeCode_(typeCode), methodCode_(methodCode), hasName_(name.has_value()), owner_(owner),
      name_(name ? std::move(*name) : std::string())
{
    parameters_.Resize(count);
    RegisterInGraph();
}

namespace {
dmsObjectVector* g_creationJournal = nullptr;
}

const dmsObjectVector& dmsPassport::NoChildren()
{
    static const dmsObjectVector none;
    return none;
}

dmsObjectVector& dmsPassport::GetChildrenForEdit()
{
    if (!children_)
        children_ = std::make_unique<dmsObjectVector>();
    return *children_;
}

const std::string& dmsPassport::Caption() const
{
    static const std::string none;
    return links_ ? links_->caption : none;
}

void dmsPassport::SetCaption(std::string text)
{
    if (!text.empty())
        EnsureLinks().caption = std::move(text);
    else if (links_) {
        links_->caption.clear();
        DropEmptyLinks();
    }
}

dmsPassport::Links& dmsPassport::EnsureLinks()
{
    if (!links_)
        links_ = std::make_unique<Links>();
    return *links_;
}

void dmsPassport::DropEmptyLinks()
{
    if (links_ && !links_->target && !links_->partner && links_->caption.empty())
        links_.reset();
}

void dmsPassport::SetTargetField(dmsPassport* object)
{
    if (object)
        EnsureLinks().target = object;
    else if (links_) {
        links_->target = nullptr;
        DropEmptyLinks();
    }
}

void dmsPassport::SetPartnerField(dmsPassport* object)
{
    if (object)
        EnsureLinks().partner = object;
    else if (links_) {
        links_->partner = nullptr;
        DropEmptyLinks();
    }
}

// ---- users held in one word ----

namespace {

std::uint32_t HashOf(const dmsPassport* user)
{
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(user);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

std::uint32_t PowerOfTwoAtLeast(std::uint32_t n)
{
    std::uint32_t p = 2;
    while (p < n)
        p *= 2;
    return p;
}

}  // namespace

dmsUserList::Block* dmsUserList::NewBlock(std::uint32_t capacity)
{
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(dmsPassport*)));
    block->size = 0;
    block->capacity = capacity;
    block->live = 0;
    block->head = 0;
    block->index = nullptr;
    if (capacity >= kIndexedCapacity) {
        block->index = new std::uint32_t[2 * std::size_t(capacity)];
        std::fill(block->index, block->index + 2 * std::size_t(capacity), 0u);
    }
    return block;
}

void dmsUserList::FreeBlock(Block* block)
{
    delete[] block->index;
    ::operator delete(block);
}

std::uint32_t dmsUserList::Find(const Block* block, const dmsPassport* user)
{
    dmsPassport* const* items = block->Items();
    if (!block->index) {
        for (std::uint32_t i = block->head; i < block->size; ++i)
            if (items[i] == user)
                return i;
        return block->size;
    }
    const std::uint32_t mask = 2 * block->capacity - 1;
    for (std::uint32_t at = HashOf(user) & mask;; at = (at + 1) & mask) {
        const std::uint32_t entry = block->index[at];
        if (entry == 0)
            return block->size;
        if (items[entry - 1] == user)
            return entry - 1;
    }
}

void dmsUserList::IndexInsert(Block* block, std::uint32_t slot)
{
    const std::uint32_t mask = 2 * block->capacity - 1;
    std::uint32_t at = HashOf(block->Items()[slot]) & mask;
    while (block->index[at] != 0)
        at = (at + 1) & mask;
    block->index[at] = slot + 1;
}

void dmsUserList::IndexErase(Block* block, std::uint32_t slot)
{
    const std::uint32_t mask = 2 * block->capacity - 1;
    dmsPassport* const* items = block->Items();
    std::uint32_t hole = HashOf(items[slot]) & mask;
    while (block->index[hole] != slot + 1)
        hole = (hole + 1) & mask;
    // Linear probing without tombstones: the entries after the hole that may move into it do.
    for (std::uint32_t at = (hole + 1) & mask; block->index[at] != 0; at = (at + 1) & mask) {
        const std::uint32_t home = HashOf(items[block->index[at] - 1]) & mask;
        const bool between = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!between) {
            block->index[hole] = block->index[at];
            hole = at;
        }
    }
    block->index[hole] = 0;
}

void dmsUserList::Rebuild(std::uint32_t capacity)
{
    Block* old = IsBlock() ? BlockOf() : nullptr;
    Block* block = NewBlock(PowerOfTwoAtLeast(capacity));
    for (dmsPassport* user : *this) {
        block->Items()[block->size] = user;
        if (block->index)
            IndexInsert(block, block->size);
        ++block->size;
    }
    block->live = block->size;
    if (old)
        FreeBlock(old);
    word_ = reinterpret_cast<dmsPassport*>(reinterpret_cast<std::uintptr_t>(block) | kBlockTag);
}

dmsPassport* dmsUserList::operator[](std::size_t i) const
{
    if (!IsBlock())
        return word_;
    const Block* block = BlockOf();
    if (block->size - block->head == block->live)
        return block->Items()[block->head + i];
    auto it = begin();
    std::advance(it, static_cast<std::ptrdiff_t>(i));
    return *it;
}

bool dmsUserList::Contains(const dmsPassport* user) const
{
    if (!IsBlock())
        return user && word_ == user;
    const Block* block = BlockOf();
    return Find(block, user) != block->size;
}

void dmsUserList::push_back(dmsPassport* user)
{
    if (!word_) {
        word_ = user;
        return;
    }
    if (!IsBlock()) {
        Block* block = NewBlock(2);
        block->Items()[0] = word_;
        block->Items()[1] = user;
        block->size = 2;
        block->live = 2;
        word_ = reinterpret_cast<dmsPassport*>(reinterpret_cast<std::uintptr_t>(block) | kBlockTag);
        return;
    }
    Block* block = BlockOf();
    if (block->size == block->capacity) {
        // Full: close up the empty slots when they are a quarter of the block, else grow.
        const std::uint32_t empty = block->capacity - block->live;
        const bool sparse = empty > 0 && empty >= block->capacity / 4;
        Rebuild(sparse ? block->capacity : block->capacity * 2);
        block = BlockOf();
    }
    block->Items()[block->size] = user;
    if (block->index)
        IndexInsert(block, block->size);
    ++block->size;
    ++block->live;
}

void dmsUserList::Remove(const dmsPassport* user)
{
    if (!IsBlock()) {
        if (word_ == user)
            word_ = nullptr;
        return;
    }
    for (;;) {
        Block* block = BlockOf();
        const std::uint32_t slot = Find(block, user);
        if (slot == block->size)
            return;
        if (block->index)
            IndexErase(block, slot);
        dmsPassport** items = block->Items();
        items[slot] = nullptr;
        if (--block->live == 0) {
            clear();
            return;
        }
        // The first and the last slot in use keep holding users.
        while (!items[block->size - 1])
            --block->size;
        while (!items[block->head])
            ++block->head;
        // Close up once the empty slots outnumber the users: every removal pays for its share of it.
        const std::uint32_t empty = block->size - block->live;
        if (empty > block->live && empty >= 8)
            Rebuild(2 * block->live);
    }
}

void dmsUserList::clear()
{
    if (IsBlock())
        FreeBlock(BlockOf());
    word_ = nullptr;
}

dmsObjectVector* dmsPassport::SetCreationJournal(dmsObjectVector* journal)
{
    dmsObjectVector* previous = g_creationJournal;
    g_creationJournal = journal;
    return previous;
}

dmsObjectVector* dmsPassport::CreationJournal() { return g_creationJournal; }

void dmsPassport::RegisterInGraph()
{
    if (auto* store = dmsObjectStore::Current())
        store->dependencyGraph.AddObject(this);
    if (g_creationJournal)
        g_creationJournal->push_back(this);
}

namespace {
// The own name of an object leaves a table only when the table's entry is really the object's: a name
// copied to an object by a merge must not take another object's registration with it.
void RemoveOwnName(dmsNameTable* table, dmsPassport* object)
{
    const auto& name = object->RawName();
    if (table && name && dmsNameTable::Find(table, *name) == object)
        dmsNameTable::Remove(table, std::string_view(*name));
}

// Takes the object out of a list of children. Searched from the end: the objects taken out while a
// model is read are mostly the ones added last, and a model's list of children may be very long.
void EraseChild(dmsObjectVector& children, const dmsPassport* child)
{
    if (auto it = std::find(children.rbegin(), children.rend(), child); it != children.rend())
        children.erase(std::next(it).base());
}

// The object whose deletion a DetachedDeletion holds (one at a time: nested ones save the outer one).
thread_local const dmsPassport* g_detachedBeingDeleted = nullptr;  // per thread, as the store deleting

dmsNameTable* NearestNameTable(dmsPassport* from)
{
    for (auto* o = from; o; o = o->GetOwner())
        if (auto* table = o->GetNameTable())
            return table;
    return nullptr;
}
}  // namespace

DetachedDeletion::DetachedDeletion(const dmsPassport* object) : previous_(g_detachedBeingDeleted)
{
    g_detachedBeingDeleted = object;
}

DetachedDeletion::~DetachedDeletion() { g_detachedBeingDeleted = previous_; }

bool DetachedDeletion::Holds(const dmsPassport* object) { return object && object == g_detachedBeingDeleted; }

dmsPassport::~dmsPassport()
{
    auto* store = dmsObjectStore::Current();
    // The objects that recorded this one among their dependencies, asked before the graph forgets it.
    std::vector<dmsPassport*> dependents;
    if (store && !IsMassDeletion())
        dependents = store->dependencyGraph.DependentsOf(this);
    if (store) {
        store->dependencyGraph.RemoveObject(this);
        store->ForgetLostInput(this);
    }
    // An object deleted while the model is fixed is not released with it.
    if (store && !store->fixedObjects.empty())
        std::erase(store->fixedObjects, this);

    if (IsMassDeletion()) {
        // Objects outside the part being cleared may outlive this one: they must not keep it among
        // their users, nor in their slots. Only objects that are still alive are touched.
        if (store) {
            ForgetInUsers([store](const dmsPassport* u) { return store->dependencyGraph.IsLive(u); });
            for (int i = 0; i < parameters_.count; ++i)
                if (auto* p = parameters_.Slots()[i]; p && store->dependencyGraph.IsLive(p))
                    p->RemoveUser(this);
            if (Partner() && store->dependencyGraph.IsLive(Partner()))
                Partner()->RemoveUser(this);
        }
        if (nameTable_)
            dmsNameTable::Clear(nameTable_.get());
        nameTable_.reset();
        return;
    }

    const bool clearing = store && store->clearing;
    ObjectRemoved(this);

    for (int i = 0; i < parameters_.count; ++i)
        if (auto* p = parameters_.Slots()[i])
            p->RemoveUser(this);
    if (Partner())
        Partner()->RemoveUser(this);
    // Objects that used this one lose the link too, so that none of them is left holding a destroyed
    // object (their own destruction would otherwise reach it through the slot).
    if (store)
        LeaveDependents(*store, dependents);
    ForgetInUsers([store](const dmsPassport* u) { return !store || store->dependencyGraph.IsLive(u); });

    if (owner_) {
        if (!DetachedDeletion::Holds(this))
            EraseChild(owner_->GetChildrenForEdit(), this);
        if (owner_->TypeCode() == typecode::ASSEMBLY) {
            if (auto* model = dynamic_cast<assembly*>(owner_); model && !model->inlineFiles.empty()) {
                for (auto* c : model->GetChildren()) {
                    if (c->TypeCode() != typecode::INLINE_OPERATOR)
                        continue;
                    if (auto* inl = dynamic_cast<InlineAssembly*>(c); inl && inl->HoldsMember(this)) {
                        inl->ForgetMember(this);
                        break;
                    }
                }
            }
        }
        if (!clearing)
            RemoveOwnName(NearestNameTable(owner_), this);
    }

    bool strayChild = false;
    for (auto* c : GetChildren()) {
        c->owner_ = nullptr;
        if (!clearing && nameTable_)
            RemoveOwnName(nameTable_.get(), c);
        if (!c->IsInternal())
            strayChild = true;
    }
    if (strayChild && typeCode_ != typecode::ASSEMBLY) {
        logError(6, 1);
        flushMessages();
    }
    if (nameTable_)
        dmsNameTable::Clear(nameTable_.get());
    nameTable_.reset();
    users_.clear();
    children_.reset();
    parameters_.Free();
}

// ---- users ----

void dmsPassport::LeaveDependents(dmsObjectStore& store, std::vector<dmsPassport*>& dependents)
{
    // Every object that used this one, or recorded it as a dependency, took it at its check: that check
    // no longer holds. A list that keeps its elements itself lets this one go at once (it is reached
    // through a plain list that holds it too, or through its own record).
    for (dmsPassport* u : users_) {
        if (!u || u == this || !store.dependencyGraph.IsLive(u))
            continue;
        dependents.push_back(u);
        if (u->typeCode_ == typecode::LIST)
            for (dmsPassport* list : u->users_)
                if (list && list->typeCode_ == typecode::OBJ_LIST && store.dependencyGraph.IsLive(list))
                    dependents.push_back(list);
    }
    for (dmsPassport* d : dependents) {
        if (d == this || !store.dependencyGraph.IsLive(d))
            continue;
        if (d->typeCode_ == typecode::OBJ_LIST)
            if (auto* list = dynamic_cast<dmsObjList*>(d))
                list->ForgetElement(this);
        store.NoteLostInput(d);
    }
}

void dmsPassport::ForgetInUsers(const std::function<bool(const dmsPassport*)>& alive)
{
    const dmsObjectVector users(users_.begin(), users_.end());
    for (auto* u : users) {
        if (!u || u == this || !alive(u))
            continue;
        for (int i = 0; i < u->parameters_.count; ++i)
            if (u->parameters_.Slots()[i] == this)
                u->parameters_.Slots()[i] = nullptr;
        // A binding that loses its partner ends: the object stands for itself again, also when it took
        // its target from further along (a copy's value bound to another copy's bound value).
        if (u->Partner() == this) {
            u->SetPartnerField(nullptr);
            u->SetTargetField(nullptr);
            // The parameters of inner sub-models bound to it took this object as their target too: they
            // follow it, so that none keeps a destroyed object.
            const dmsObjectVector bound(u->users_.begin(), u->users_.end());
            for (auto* w : bound)
                if (w && w != u && w->Partner() == u && alive(w))
                    w->SetBinding(u);
        }
        if (u->RawTarget() == this)
            u->SetTargetField(nullptr);
    }
}

void dmsPassport::AddUser(dmsPassport* user)
{
    if (user && !users_.Contains(user))
        users_.push_back(user);
}

void dmsPassport::RemoveUser(dmsPassport* user) { users_.Remove(user); }

bool dmsPassport::RefersTo(const dmsPassport* object) const
{
    if (!object)
        return false;
    if (Partner() == object)
        return true;
    for (int i = 0; i < parameters_.count; ++i)
        if (parameters_.Slots()[i] == object)
            return true;
    return false;
}

void dmsPassport::DropReferenceTo(dmsPassport* object)
{
    if (object && !RefersTo(object))
        object->RemoveUser(this);
}

// ---- parameters ----

dmsPassport* dmsPassport::GetParamRaw(int i) const { return parameters_.Get(i, false); }

dmsPassport* dmsPassport::GetParam(int i) const
{
    dmsPassport* object = parameters_.Get(i, true);
    return object ? object->GetResolvedTarget() : nullptr;
}

int dmsPassport::GetParamCount() const { return Vocabulary().GetParamCount(typeCode_, methodCode_); }

void dmsPassport::GrowParameters(int n) { parameters_.Append(n); }

bool dmsPassport::SetParam(int i, dmsPassport* object)
{
    if (object && object->IsKindOf(3))
        object = object->GetParamRaw(0);

    if (typeCode_ == typecode::LIST && !object && i >= 0 && i < parameters_.count) {
        dmsPassport* removed = parameters_.Slots()[i];
        parameters_.RemoveAt(i);
        DropReferenceTo(removed);
        return true;
    }
    // Slots are appended one at a time; an index past the count (or negative) is refused.
    if (i < 0 || i > parameters_.count)
        return false;
    if (i == parameters_.count) {
        if (!object)
            return false;
        GrowParameters(1);
    }
    dmsPassport* old = parameters_.Slots()[i];
    if (old == object)
        return true;
    parameters_.Slots()[i] = object;
    DropReferenceTo(old);
    if (object)
        object->AddUser(this);
    return true;
}

// ---- owner and children ----

void dmsPassport::AddChild(dmsPassport* child, bool append, bool takeOver)
{
    if (!child || child == this)
        return;
    if ((child->owner_ && child->owner_ != this) || append) {
        if (!takeOver)
            return;
        if (child->owner_)
            EraseChild(child->owner_->GetChildrenForEdit(), child);
    }
    auto& mine = GetChildrenForEdit();
    // An object is among the children of its owner only: one owned elsewhere or by none is not among
    // these, so only an object owned here is looked for (from the end, where it was added).
    if (!append && child->owner_ == this && std::find(mine.rbegin(), mine.rend(), child) != mine.rend()) {
        child->SetOwner(this);
        return;
    }
    child->SetOwner(this);
    mine.push_back(child);
}

void dmsPassport::Detach()
{
    if (!owner_)
        return;
    EraseChild(owner_->GetChildrenForEdit(), this);
    SetOwner(nullptr);
}

// ---- marks ----

void dmsPassport::SetLocked(bool value)
{
    isLocked_ = value;
    dmsPassport* o = this;
    while (o->typeCode_ == typecode::dmsSHELL && o->owner_) {
        o = o->owner_;
        o->isLocked_ = value;
    }
}

bool dmsPassport::AreUsersVerified(dmsPassport* object)
{
    if (!object)
        return true;
    dmsObjectSet all;
    CollectUsers(object, all, 1, 1, false);
    for (auto* u : all) {
        if (u->isVerified_)
            continue;
        if (u->isInternal_ && u->owner_ && u->owner_->isVerified_)
            continue;
        return false;
    }
    object->isVerified_ = true;
    return true;
}

// ---- queries ----

assembly* dmsPassport::GetAssembly(bool orRoot) const
{
    auto* store = dmsObjectStore::Current();
    if (!store)
        return nullptr;
    auto* root = store->Root();
    if (static_cast<const dmsPassport*>(root) == this)
        return root;
    for (auto* o = owner_; o; o = o->owner_)
        if (o->typeCode_ == typecode::ASSEMBLY)
            if (auto* model = dynamic_cast<assembly*>(o))
                return model;
    return orRoot ? root : nullptr;
}

bool dmsPassport::HasOwner(const dmsPassport* ancestor) const
{
    for (auto* o = owner_; o; o = o->owner_)
        if (o == ancestor)
            return true;
    return false;
}

bool dmsPassport::IsAncestorOf(const dmsPassport* object) const
{
    if (typeCode_ == typecode::ASSEMBLY)
        if (auto* model = dynamic_cast<const assembly*>(this))
            return model->Contains(object, false, true);
    return object && (object == this || object->HasOwner(this));
}

bool dmsPassport::CollectUsers(const dmsPassport* object, dmsObjectSet& result, int typeCode, int methodCode,
                               bool skipBound)
{
    if (!object)
        return true;
    const bool anyMethod = typeCode == typecode::ANY || methodCode == methodcode::ANY;
    std::vector<const dmsPassport*> stack{object};
    std::set<const dmsPassport*> visited;
    while (!stack.empty()) {
        const dmsPassport* c = stack.back();
        stack.pop_back();
        for (auto* u : c->users_) {
            if (!u || u == object || (skipBound && u->Partner() == c))
                continue;
            if (typeCode == typecode::ANY || (u->typeCode_ == typeCode && (anyMethod || u->methodCode_ == methodCode)))
                result.insert(u);
            if (!u->users_.empty() && visited.insert(u).second)
                stack.push_back(u);
        }
    }
    return true;
}

void dmsPassport::CollectByType(const dmsPassport* container, dmsObjectVector& result, int typeCode, bool useDictionary,
                                bool searchStore)
{
    if (!container || typeCode == typecode::dmsObjUserUsual_beg1 || container->GetChildren().empty())
        return;
    auto* store = dmsObjectStore::Current();
    std::vector<dmsPassport*> candidates;
    if ((container->typeCode_ == typecode::ASSEMBLY || searchStore) && store)
        candidates = store->objectList.ToVector();
    else
        candidates = container->GetChildren();
    // What the result holds already is not added again (a set: the store may hold a million objects).
    std::unordered_set<const dmsPassport*> present(result.begin(), result.end());
    for (auto* x : candidates) {
        bool accepted =
            typeCode == typecode::ANY || x->typeCode_ == typeCode ||
            (typeCode != typecode::PARAMETER && useDictionary && Vocabulary().IsCompatible(typeCode, x->typeCode_, x));
        if (typeCode == typecode::PARAMETER) {
            auto* model = x->GetAssembly(true);
            accepted = model && model->IsFormalParameter(x);
        }
        if (!accepted || !x->HasOwner(container))
            continue;
        if (present.insert(x).second)
            result.push_back(x);
    }
}

namespace {
bool IsUsedOutside(const dmsPassport* c)
{
    auto* store = dmsObjectStore::Current();
    auto* root = store ? store->Root() : nullptr;
    for (auto* u : c->Users()) {
        if (u->IsInternal())
            continue;
        if (u->GetOwner() == c->GetOwner() && c->GetOwner() && c->GetOwner()->TypeCode() != typecode::ASSEMBLY)
            continue;
        if (root && root->Contains(u, false, true))
            return true;
    }
    for (auto* child : c->GetChildren())
        if (IsUsedOutside(child))
            return true;
    return false;
}
}  // namespace

bool dmsPassport::IsModifiable() const
{
    for (auto* u : users_) {
        if (u->isLocked_)
            return false;
        if ((u->typeCode_ == typecode::LIST || u->typeCode_ == typecode::REF_TO_ELEM) && !u->IsModifiable())
            return false;
    }
    for (auto* c : GetChildren())
        if (!c->IsModifiable() && IsUsedOutside(c))
            return false;
    if (typeCode_ == typecode::STRING) {
        auto* store = dmsObjectStore::Current();
        auto* manager = CurrentManager();
        if (store && manager && owner_ && owner_ == static_cast<dmsPassport*>(store->Root()) &&
            GetName() == "__test_project" && manager->HasTestedProjectPath())
            return false;
    }
    return true;
}

bool dmsPassport::IsEditable(int) const
{
    if (IsModelFixedOrRunning())
        return false;
    auto* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return false;
    return GetAssembly(true) == store->Root() && !IsReadOnlySourcePath(store->Root()->sourcePath);
}

// ---- virtual operations of the base ----

bool dmsPassport::UpdateDependencies()
{
    if (methodCode_ == methodcode::COPY)
        return true;
    // Most objects have a few parameters: they are collected without a heap list of their own.
    boost::container::small_vector<dmsPassport*, 8> collected;
    for (int i = 0; i < parameters_.count; ++i) {
        dmsPassport* p = GetParam(i);
        if (!p)
            continue;
        if (p->typeCode_ == typecode::LIST) {
            for (int k = 0; k < p->parameters_.count; ++k)
                if (auto* e = p->GetParam(k))
                    collected.push_back(e->GetResolvedTarget());
            collected.push_back(p);
        } else if (p->typeCode_ == typecode::OBJ_LIST) {
            // Object lists keep their members in their children here.
            for (auto* m : p->GetChildren())
                collected.push_back(m);
        } else {
            collected.push_back(p);
        }
    }
    if (auto* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(this, collected.data(), collected.size());
    return true;
}

bool dmsPassport::Edit()
{
    // A value object with a native edit dialog of its own is edited there.
    if (ValueEditDialog dialog = GetValueEditDialog()) {
        bool handled = false;
        const bool changed = dialog(this, handled);
        if (handled)
            return changed;
    }
    // The object editor opens the object and the call waits until the editor has closed; without an
    // editor the frame only takes the object.
    auto& frame = Frame();
    if (!frame.EditInDesktop(this))
        frame.AddToDesktop(this, 0);
    frame.Broadcast(wm::EditingEnded, 1, reinterpret_cast<const dmsPassport*>(std::intptr_t(-1)));
    return true;
}

std::string dmsPassport::GetRefText() const
{
    std::string out;
    GetFullName(out, '.', nullptr);
    return out;
}

int dmsPassport::GetTargetType() const
{
    auto* self = const_cast<dmsPassport*>(this);
    auto* t = self->GetTarget();
    return t == this ? typeCode_ : t->GetTargetType();
}

bool dmsPassport::IsParameter() const
{
    auto* t = const_cast<dmsPassport*>(this)->GetTarget();
    if (t->typeCode_ == typecode::dmsSHELL && t->GetParamRaw(0))
        t = t->GetParamRaw(0);
    return Vocabulary().IsParameterType(t->typeCode_);
}

dmsPassport* dmsPassport::CastTo(int typeCode)
{
    return (typeCode == typecode::ANY || typeCode == typeCode_) ? this : nullptr;
}

bool dmsPassport::FlagEquals(int index, int value)
{
    if (auto* p = GetParam(index)) {
        auto* flag = dynamic_cast<dmsFlagHolder*>(p);
        return flag && flag->FlagValue() == value;
    }
    const auto& vocabulary = Vocabulary();
    const int key = vocabulary.GetParamKey(typeCode_, methodCode_, index);
    return vocabulary.GetFlagDefault(typeCode_, methodCode_, key) == value;
}

namespace {
dmsPassport* (*g_defaultParameterMaker)(dmsObjectStore*, dmsPassport*, int, bool) = nullptr;
}

dmsPassport* dmsPassport::GetKeyValue(int key, bool force)
{
    if (g_defaultParameterMaker)
        return g_defaultParameterMaker(dmsObjectStore::Current(), this, key, force);
    return nullptr;
}

void SetDefaultParameterMaker(dmsPassport* (*maker)(dmsObjectStore*, dmsPassport*, int, bool))
{
    g_defaultParameterMaker = maker;
}

void dmsPassport::DeleteChildren()
{
    auto* store = dmsObjectStore::Current();
    if (!store)
        return;
    // Mark everything below in the same model (a model below clears its own content).
    const dmsObjectVector& children = GetChildren();
    std::vector<dmsPassport*> stack(children.begin(), children.end());
    bool anyListed = false;
    while (!stack.empty()) {
        auto* c = stack.back();
        stack.pop_back();
        c->isMarkedForDeletion_ = true;
        anyListed = anyListed || c->isListed_;
        if (c->typeCode_ != typecode::ASSEMBLY)
            for (auto* g : c->GetChildren())
                stack.push_back(g);
    }
    // The marked objects go from the end of the list backwards. Only listed objects are deleted here,
    // so an object without listed descendants leaves the list untouched (the common case while a model
    // is read: refused values and holders have no children).
    if (anyListed) {
        std::vector<dmsPassport*> marked;
        for (auto* x : store->objectList.Objects())
            if (x->isMarkedForDeletion_)
                marked.push_back(x);
        // Each object is announced before it goes, as a single deleted object is, so that a window or
        // dialog open on an object deleted with its container lets it go. A mass deletion (a whole model
        // or project being cleared) announces nothing per object.
        const bool announce = !IsMassDeletion();
        for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
            dmsPassport* x = *it;
            // A model deleted earlier in this walk may have taken objects of the snapshot with it.
            if (!store->dependencyGraph.IsLive(x) || !x->isListed_)
                continue;
            if (announce) {
                Frame().Broadcast(wm::ObjectsDeleted, 0, x);
                // A window told of the deletion may have deleted objects of its own.
                if (!store->dependencyGraph.IsLive(x) || !x->isListed_)
                    continue;
            }
            store->objectList.Remove(x);
            if (x->typeCode_ == typecode::ASSEMBLY)
                x->DeleteChildren();
            delete x;
        }
    }
    store->objectList.Remove(this);
}

std::vector<dmsPassport*> dmsPassport::TransitiveUsers(const std::function<bool(dmsPassport*)>& follows) const
{
    std::set<dmsPassport*> seen;
    std::vector<const dmsPassport*> pending{this};
    while (!pending.empty()) {
        const dmsPassport* object = pending.back();
        pending.pop_back();
        std::vector<dmsPassport*> users(object->Users().begin(), object->Users().end());
        for (const dmsPassport* child : object->GetChildren())
            if (child && !child->IsUnnamed())
                for (dmsPassport* user : child->Users())
                    if (user != object)
                        users.push_back(user);
        for (dmsPassport* user : users)
            if (user && user != this && follows(user) && seen.insert(user).second)
                pending.push_back(user);
    }
    return {seen.begin(), seen.end()};
}
