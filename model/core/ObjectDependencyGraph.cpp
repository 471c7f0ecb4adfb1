#include "model/core/ObjectDependencyGraph.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include <boost/unordered/unordered_flat_set.hpp>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/SmallBlockPool.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

// ---- Links ----

namespace {

using Block = ObjectDependencyGraph::Links::Block;

// Object addresses leave their lowest bits free for the tags of the graph's words.
static_assert(alignof(dmsPassport) >= 8);

// A block's bytes: its header and its items.
std::size_t BlockBytes(std::uint32_t capacity) { return sizeof(Block) + capacity * sizeof(dmsPassport*); }

// Blocks of a few items come from the pool of small blocks (no allocator header); larger ones from
// the allocator.
Block* NewBlock(std::uint32_t capacity)
{
    const std::size_t bytes = BlockBytes(capacity);
    auto* block =
        static_cast<Block*>(SmallBlockPool::IsPooledSize(bytes) ? SmallBlockPool::Take(bytes) : ::operator new(bytes));
    block->size = 0;
    block->capacity = capacity;
    return block;
}

void FreeBlock(Block* block)
{
    const std::size_t bytes = BlockBytes(block->capacity);
    if (SmallBlockPool::IsPooledSize(bytes))
        SmallBlockPool::Give(block, bytes);
    else
        ::operator delete(block);
}

// Appends to the block, which moves to a larger one when full; answers the block that holds the list.
Block* Append(Block* block, dmsPassport* object)
{
    if (block->size == block->capacity) {
        Block* grown = NewBlock(block->capacity * 2);
        std::copy(block->Items(), block->Items() + block->size, grown->Items());
        grown->size = block->size;
        FreeBlock(block);
        block = grown;
    }
    block->Items()[block->size++] = object;
    return block;
}

// The first room of a block: the lists that leave their single place mostly stay short. An object
// mostly depends on two or three others, and most objects that others depend on have two or a few.
constexpr std::uint32_t kFirstDependencies = 3;
constexpr std::uint32_t kFirstDependents = 2;

}  // namespace

bool ObjectDependencyGraph::Links::Contains(const dmsPassport* object) const
{
    return std::find(begin(), end(), object) != end();
}

void ObjectDependencyGraph::Links::MakePresent()
{
    if (!word_)
        word_ = reinterpret_cast<dmsPassport*>(kBlockTag);
}

void ObjectDependencyGraph::Links::PushBack(dmsPassport* object)
{
    if (!(Bits() & kBlockTag)) {
        if (!word_) {
            word_ = object;
            return;
        }
        Block* block = NewBlock(kFirstDependencies);
        block->Items()[0] = word_;
        block->Items()[1] = object;
        block->size = 2;
        word_ = reinterpret_cast<dmsPassport*>(reinterpret_cast<std::uintptr_t>(block) | kBlockTag);
        return;
    }
    Block* block = BlockOf();
    if (!block) {
        word_ = object;
        return;
    }
    block = Append(block, object);
    word_ = reinterpret_cast<dmsPassport*>(reinterpret_cast<std::uintptr_t>(block) | kBlockTag);
}

bool ObjectDependencyGraph::Links::Erase(const dmsPassport* object)
{
    if (!(Bits() & kBlockTag)) {
        if (!word_ || word_ != object)
            return false;
        word_ = reinterpret_cast<dmsPassport*>(kBlockTag);
        return true;
    }
    Block* block = BlockOf();
    if (!block)
        return false;
    dmsPassport** data = block->Items();
    dmsPassport** at = std::find(data, data + block->size, object);
    if (at == data + block->size)
        return false;
    std::copy(at + 1, data + block->size, at);
    --block->size;
    return true;
}

void ObjectDependencyGraph::Links::Clear()
{
    if (Block* block = (Bits() & kBlockTag) ? BlockOf() : nullptr)
        block->size = 0;
    else
        word_ = reinterpret_cast<dmsPassport*>(kBlockTag);
}

void ObjectDependencyGraph::Links::Release()
{
    if (Bits() & kBlockTag)
        if (Block* block = BlockOf())
            FreeBlock(block);
    word_ = nullptr;
}

bool operator==(const ObjectDependencyGraph::Links& links, const std::vector<dmsPassport*>& objects)
{
    return std::equal(links.begin(), links.end(), objects.begin(), objects.end());
}

// ---- the graph ----

namespace graph_entries {

// Most objects have a few dependents, kept in a short list; an object that very many depend on (a
// common parameter) moves them to a hashed set, so that dropping one stays cheap.
constexpr std::size_t kFewDependents = 32;

using ManyDependents = boost::unordered_flat_set<dmsPassport*>;

// The dependents of an object and whether it is live, in one word: the live mark and the kind in the
// lowest bits, above them none or one dependent in place, a block of a few (in no order), or the
// hashed set of many.
class Dependents {
public:
    static constexpr std::uintptr_t kLive = 1;
    static constexpr std::uintptr_t kFew = 2;
    static constexpr std::uintptr_t kMany = 4;
    static constexpr std::uintptr_t kTags = 7;

    bool Live() const { return word_ & kLive; }
    void SetLive(bool on) { word_ = on ? (word_ | kLive) : (word_ & ~kLive); }
    // Neither live nor depended on.
    bool Unused() const { return word_ == 0; }

    template <class F>
    void ForEach(F&& f) const
    {
        if (word_ & kMany) {
            for (dmsPassport* o : *Set())
                f(o);
        } else if (word_ & kFew) {
            const Block* block = Few();
            std::for_each(block->Items(), block->Items() + block->size, f);
        } else if (dmsPassport* one = One()) {
            f(one);
        }
    }

    void Add(dmsPassport* user)
    {
        if (word_ & kMany) {
            Set()->insert(user);
            return;
        }
        if (word_ & kFew) {
            Block* block = Few();
            if (std::find(block->Items(), block->Items() + block->size, user) != block->Items() + block->size)
                return;
            if (block->size < kFewDependents) {
                Keep(Append(block, user), kFew);
                return;
            }
            auto* set = new ManyDependents(block->Items(), block->Items() + block->size);
            set->insert(user);
            FreeBlock(block);
            Keep(set, kMany);
            return;
        }
        dmsPassport* one = One();
        if (one == user)
            return;
        if (!one) {
            Keep(user, 0);
            return;
        }
        Block* block = NewBlock(kFirstDependents);
        block->Items()[0] = one;
        block->Items()[1] = user;
        block->size = 2;
        Keep(block, kFew);
    }

    void Remove(const dmsPassport* user)
    {
        if (word_ & kMany) {
            ManyDependents* set = Set();
            set->erase(const_cast<dmsPassport*>(user));
            if (set->empty()) {
                delete set;
                Keep(nullptr, 0);
            }
        } else if (word_ & kFew) {
            Block* block = Few();
            dmsPassport** data = block->Items();
            dmsPassport** at = std::find(data, data + block->size, user);
            if (at == data + block->size)
                return;
            *at = data[--block->size];
            if (block->size == 0) {
                FreeBlock(block);
                Keep(nullptr, 0);
            }
        } else if (One() == user) {
            Keep(nullptr, 0);
        }
    }

    // Gives back the block or set; the live mark stays.
    void Release()
    {
        if (word_ & kMany)
            delete Set();
        else if (word_ & kFew)
            FreeBlock(Few());
        Keep(nullptr, 0);
    }

private:
    dmsPassport* One() const { return reinterpret_cast<dmsPassport*>(word_ & ~kTags); }
    Block* Few() const { return reinterpret_cast<Block*>(word_ & ~kTags); }
    ManyDependents* Set() const { return reinterpret_cast<ManyDependents*>(word_ & ~kTags); }
    void Keep(const void* pointer, std::uintptr_t kind)
    {
        word_ = reinterpret_cast<std::uintptr_t>(pointer) | kind | (word_ & kLive);
    }

    std::uintptr_t word_ = 0;
};

}  // namespace graph_entries

using namespace graph_entries;

// The entry owns its blocks and set; the graph gives them back before it drops an entry (the table
// moves entries as plain words).
struct ObjectDependencyGraph::Node {
    Links dependencies;
    Dependents dependents;

    bool Unused() const { return !dependencies.Present() && dependents.Unused(); }
};

namespace graph_entries {

// The memory of a large table comes in huge pages where the system offers them: its entries are
// spread over all of it, so that with small pages nearly every look-up of a large model also misses
// the address translation cache. The memory comes zeroed (a zero slot is an empty one), and a page of
// it is taken only once a slot in it is.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* TakeZeroed(std::size_t bytes)
{
    if (bytes < kHugePage) {
        void* memory = std::calloc(1, bytes);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
    void* memory = mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    madvise(memory, MappedBytes(bytes), MADV_HUGEPAGE);
    return memory;
}

void GiveBack(void* memory, std::size_t bytes)
{
    if (!memory)
        return;
    if (bytes < kHugePage)
        std::free(memory);
    else
        munmap(memory, MappedBytes(bytes));
}

}  // namespace graph_entries

// The entries of all objects in one open-addressed table of three words a slot (the object, its
// dependencies, its dependents), probed linearly from the slot its address hashes to. Its size is any
// number of slots, not a power of two, and it fills to four fifths: a model's table takes about 30 bytes
// an object. An entry taken out leaves a mark the probes pass over, so that no other entry moves until
// the table is next made anew (only ever while room is made, before an entry is added).
struct ObjectDependencyGraph::Tables {
    struct Slot {
        const dmsPassport* key;
        Node node;
    };
    static_assert(sizeof(Slot) == 3 * sizeof(void*));

    Slot* slots = nullptr;
    std::size_t capacity = 0;
    std::size_t entries = 0;
    std::size_t removed = 0;  // slots marked as left
    std::size_t live = 0;

    Tables() = default;
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;
    ~Tables() { GiveBack(slots, capacity * sizeof(Slot)); }

    static const dmsPassport* Left() { return reinterpret_cast<const dmsPassport*>(std::uintptr_t{8}); }
    static bool Holds(const Slot& slot) { return slot.key != nullptr && slot.key != Left(); }

    // The slot the address starts its probe at: a multiplicative hash of the address, whose high
    // bits scale to the table's size.
    std::size_t Home(const dmsPassport* key) const
    {
        const std::uint64_t h =
            (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 3) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * capacity) >> 64);
    }

    static std::size_t MaxFill(std::size_t slots) { return slots / 5 * 4 + slots % 5 * 4 / 5; }

    Slot* Find(const dmsPassport* key) const
    {
        if (entries == 0 || !key)
            return nullptr;
        for (std::size_t i = Home(key);;) {
            Slot& slot = slots[i];
            if (slot.key == key)
                return &slot;
            if (!slot.key)
                return nullptr;
            if (++i == capacity)
                i = 0;
        }
    }

    // The entry of the key, made (empty) when missing: in the first slot left on its probe, else in the
    // empty slot that ends it.
    Node& Get(const dmsPassport* key)
    {
        if (entries + removed + 1 > MaxFill(capacity))
            MakeRoom(1);
        Slot* left = nullptr;
        for (std::size_t i = Home(key);;) {
            Slot& slot = slots[i];
            if (slot.key == key)
                return slot.node;
            if (!slot.key) {
                Slot& taken = left ? *left : slot;
                if (left)
                    --removed;
                taken.key = key;
                taken.node = Node{};
                ++entries;
                return taken.node;
            }
            if (!left && slot.key == Left())
                left = &slot;
            if (++i == capacity)
                i = 0;
        }
    }

    void Erase(Slot* slot)
    {
        slot->key = Left();
        slot->node = Node{};
        --entries;
        ++removed;
    }

    // Room for `more` entries beyond those there without the table being made anew; when it is, the
    // marks of entries taken out go, and a table grows by at least half.
    void MakeRoom(std::size_t more)
    {
        if (entries + removed + more <= MaxFill(capacity))
            return;
        std::size_t wanted = (entries + more) / 4 * 5 + (entries + more) % 4 * 5 / 4 + 1;
        if (entries + more > MaxFill(capacity) / 2)
            wanted = std::max(wanted, capacity + capacity / 2);
        Rebuild(std::max<std::size_t>(wanted, 16));
    }

    void Rebuild(std::size_t size)
    {
        Slot* old = slots;
        const std::size_t oldCapacity = capacity;
        slots = static_cast<Slot*>(TakeZeroed(size * sizeof(Slot)));
        capacity = size;
        removed = 0;
        for (std::size_t k = 0; k < oldCapacity; ++k) {
            if (!Holds(old[k]))
                continue;
            std::size_t i = Home(old[k].key);
            while (slots[i].key)
                i = i + 1 == capacity ? 0 : i + 1;
            slots[i] = old[k];
        }
        GiveBack(old, oldCapacity * sizeof(Slot));
    }

    template <class F>
    void ForEach(F&& f)
    {
        for (std::size_t k = 0; k < capacity; ++k)
            if (Holds(slots[k]))
                f(slots[k]);
    }

    void Clear()
    {
        // A large table takes fresh pages: writing zeros would take every page of it.
        if (capacity * sizeof(Slot) >= kHugePage) {
            const std::size_t size = capacity;
            GiveBack(slots, size * sizeof(Slot));
            slots = nullptr;
            capacity = 0;
            slots = static_cast<Slot*>(TakeZeroed(size * sizeof(Slot)));
            capacity = size;
        } else if (slots) {
            std::memset(static_cast<void*>(slots), 0, capacity * sizeof(Slot));
        }
        entries = removed = live = 0;
    }
};

ObjectDependencyGraph::ObjectDependencyGraph() : tables_(std::make_unique<Tables>()) {}

ObjectDependencyGraph::~ObjectDependencyGraph() { ReleaseEntries(); }

std::size_t ObjectDependencyGraph::LiveCount() const { return tables_->live; }

void ObjectDependencyGraph::ExpectObjects(std::size_t count) { tables_->MakeRoom(count); }

ObjectDependencyGraph::Node& ObjectDependencyGraph::EntryOf(const dmsPassport* object, std::size_t more)
{
    tables_->MakeRoom(more + 1);
    return tables_->Get(object);
}

void ObjectDependencyGraph::AddObject(dmsPassport* object)
{
    if (!object)
        return;
    Node& node = EntryOf(object, 0);
    if (!node.dependents.Live()) {
        node.dependents.SetLive(true);
        ++tables_->live;
    }
}

bool ObjectDependencyGraph::IsLive(const dmsPassport* object) const
{
    const Tables::Slot* slot = tables_->Find(object);
    return slot && slot->node.dependents.Live();
}

void ObjectDependencyGraph::AddDependent(dmsPassport* dependency, dmsPassport* user)
{
    tables_->Get(dependency).dependents.Add(user);
}

void ObjectDependencyGraph::RemoveDependent(const dmsPassport* dependency, const dmsPassport* user)
{
    Tables::Slot* slot = tables_->Find(dependency);
    if (!slot)
        return;
    slot->node.dependents.Remove(user);
    if (slot->node.Unused())
        tables_->Erase(slot);
}

void ObjectDependencyGraph::RemoveObject(dmsPassport* object)
{
    if (!object)
        return;
    Tables& tables = *tables_;
    Tables::Slot* own = tables.Find(object);
    if (!own)
        return;
    Node& node = own->node;
    if (node.dependents.Live()) {
        node.dependents.SetLive(false);
        --tables_->live;
    }
    // The entry stays until the end: its list is present, so an object that depends on itself does
    // not drop it while the list is walked.
    node.dependencies.MakePresent();
    for (dmsPassport* d : node.dependencies)
        RemoveDependent(d, object);
    node.dependents.ForEach([&tables, object](dmsPassport* u) {
        if (Tables::Slot* entry = tables.Find(u))
            entry->node.dependencies.Erase(object);
    });
    node.dependencies.Release();
    node.dependents.Release();
    tables.Erase(own);
}

void ObjectDependencyGraph::Link(dmsPassport* object, dmsPassport* dependency)
{
    Node& node = EntryOf(object, 1);
    node.dependencies.MakePresent();
    if (!dependency || node.dependencies.Contains(dependency))
        return;
    node.dependencies.PushBack(dependency);
    AddDependent(dependency, object);
}

namespace {

// Whether the list (nulls dropped, first occurrences kept) is the same as the kept one, in order.
bool SameDependencies(const ObjectDependencyGraph::Links& kept, dmsPassport* const* objects, std::size_t count)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        dmsPassport* d = objects[i];
        if (!d || std::find(objects, objects + i, d) != objects + i)
            continue;
        if (next == kept.size() || kept[next] != d)
            return false;
        ++next;
    }
    return next == kept.size();
}

}  // namespace

void ObjectDependencyGraph::SetDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects)
{
    SetDependencies(object, objects.data(), objects.size());
}

void ObjectDependencyGraph::SetDependencies(dmsPassport* object, dmsPassport* const* objects, std::size_t count)
{
    if (!object)
        return;
    // Room for the entries of every dependency is made first: the object's entry is found once, and
    // stays where it is while they are added.
    Node& node = EntryOf(object, count);
    Links& list = node.dependencies;
    // Collecting the same dependencies again (an object is checked more than once while it is read)
    // leaves the graph as it is instead of unlinking and linking every edge anew.
    if (list.Present() && count <= 16 && SameDependencies(list, objects, count))
        return;
    list.MakePresent();
    for (dmsPassport* d : list)
        RemoveDependent(d, object);
    list.Clear();
    // A list of two or more without a block of its own gets one of its length (a short list counted
    // without nulls and repeats), so that it is not grown item by item.
    if (!(list.Bits() & Links::kBlockTag) || !list.BlockOf()) {
        std::size_t length = count;
        if (count <= 16) {
            length = 0;
            for (std::size_t i = 0; i < count; ++i)
                if (objects[i] && std::find(objects, objects + i, objects[i]) == objects + i)
                    ++length;
        }
        if (length >= 2)
            list.word_ = reinterpret_cast<dmsPassport*>(
                reinterpret_cast<std::uintptr_t>(NewBlock(static_cast<std::uint32_t>(length))) | Links::kBlockTag);
    }
    // A long list (a model list of many items) is kept free of repeats through a set: looking through the
    // list for every item would be quadratic in its length.
    boost::unordered_flat_set<const dmsPassport*> added;
    const bool longList = count > 64;
    for (std::size_t i = 0; i < count; ++i) {
        dmsPassport* d = objects[i];
        if (!d || (longList ? !added.insert(d).second : list.Contains(d)))
            continue;
        list.PushBack(d);
        AddDependent(d, object);
    }
}

void ObjectDependencyGraph::AddDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects)
{
    if (!object)
        return;
    EntryOf(object, 0).dependencies.MakePresent();
    for (dmsPassport* d : objects)
        Link(object, d);
}

void ObjectDependencyGraph::AddDependency(dmsPassport* object, dmsPassport* dependency)
{
    if (!object)
        return;
    Link(object, dependency);
}

void ObjectDependencyGraph::RemoveDependency(dmsPassport* object, dmsPassport* dependency)
{
    Tables::Slot* entry = tables_->Find(object);
    if (!entry || !entry->node.dependencies.Present())
        return;
    if (entry->node.dependencies.Erase(dependency))
        RemoveDependent(dependency, object);
}

const ObjectDependencyGraph::Links* ObjectDependencyGraph::DependenciesOf(const dmsPassport* object) const
{
    const Tables::Slot* slot = tables_->Find(object);
    return !slot || !slot->node.dependencies.Present() ? nullptr : &slot->node.dependencies;
}

std::vector<dmsPassport*> ObjectDependencyGraph::DependentsOf(const dmsPassport* object) const
{
    std::vector<dmsPassport*> out;
    const Tables::Slot* slot = tables_->Find(object);
    if (!slot)
        return out;
    slot->node.dependents.ForEach([&out](dmsPassport* o) { out.push_back(o); });
    std::sort(out.begin(), out.end(), std::less<const dmsPassport*>());
    return out;
}

namespace {

std::string CycleName(const dmsPassport* object)
{
    std::string name = FullDottedName(object);
    if (object->GetName().empty() && object->MethodCode() == methodcode::SCALAR_EXPRSN)
        name += " (" + object->GetValueText() + ")";
    return name;
}

}  // namespace

ObjectDependencyGraph::CycleResult ObjectDependencyGraph::FindCycle(dmsPassport* object) const
{
    CycleResult result;
    if (!object)
        return result;
    // Iterative depth-first search keeping the path; an edge to an object on the path closes a cycle.
    // Objects no longer live are passed over.
    std::vector<dmsPassport*> path{object};
    std::vector<std::size_t> next{0};
    boost::unordered_flat_set<const dmsPassport*> onPath{object};
    boost::unordered_flat_set<const dmsPassport*> finished;
    while (!path.empty()) {
        dmsPassport* current = path.back();
        const auto* deps = DependenciesOf(current);
        std::size_t& i = next.back();
        if (!deps || i >= deps->size()) {
            finished.insert(current);
            onPath.erase(current);
            path.pop_back();
            next.pop_back();
            continue;
        }
        dmsPassport* d = (*deps)[i++];
        if (!d || !IsLive(d) || finished.count(d))
            continue;
        if (onPath.count(d)) {
            const auto from = std::find(path.begin(), path.end(), d);
            for (auto p = from; p != path.end(); ++p)
                result.text += CycleName(*p) + " -> ";
            result.text += CycleName(d);
            result.found = true;
            return result;
        }
        path.push_back(d);
        next.push_back(0);
        onPath.insert(d);
    }
    return result;
}

bool ObjectDependencyGraph::FindCycle(dmsPassport* object, std::string& cycleText) const
{
    CycleResult result = FindCycle(object);
    cycleText = std::move(result.text);
    return result.found;
}

void ObjectDependencyGraph::ReleaseEntries()
{
    tables_->ForEach([](Tables::Slot& slot) {
        slot.node.dependencies.Release();
        slot.node.dependents.Release();
    });
}

void ObjectDependencyGraph::Clear()
{
    ReleaseEntries();
    tables_->Clear();
}

bool RefuseDependencyCycle(dmsPassport* object, bool recollect)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store)
        return true;
    if (recollect && !object->UpdateDependencies())
        return false;
    const ObjectDependencyGraph::CycleResult cycle = store->dependencyGraph.FindCycle(object);
    if (!cycle.found)
        return true;
    logErrorArgs2(5, 108, FullDottedName(object), cycle.text);
    return false;
}
