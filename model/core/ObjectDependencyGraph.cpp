#include "model/core/ObjectDependencyGraph.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

// ---- Links ----

namespace {

using Block = ObjectDependencyGraph::Links::Block;

// Object addresses leave their lowest bits free for the tags of the graph's words.
static_assert(alignof(dmsPassport) >= 8);

Block* NewBlock(std::uint32_t capacity)
{
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(dmsPassport*)));
    block->size = 0;
    block->capacity = capacity;
    return block;
}

void FreeBlock(Block* block) { ::operator delete(block); }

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

// The first room of a block: the lists that leave their single place mostly stay short.
constexpr std::uint32_t kFirstBlock = 4;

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
        Block* block = NewBlock(kFirstBlock);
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
        Block* block = NewBlock(kFirstBlock);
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
// the address translation cache.
template <class T>
struct TableAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage)
            return std::allocator<T>().allocate(n);
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = std::aligned_alloc(kHugePage, rounded);
        if (!memory)
            throw std::bad_alloc();
        madvise(memory, rounded, MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t n)
    {
        if (n * sizeof(T) < kHugePage)
            std::allocator<T>().deallocate(memory, n);
        else
            std::free(memory);
    }
    friend bool operator==(const TableAllocator&, const TableAllocator&) { return true; }
};

}  // namespace graph_entries

struct ObjectDependencyGraph::Tables {
    boost::unordered_flat_map<const dmsPassport*, Node, boost::hash<const dmsPassport*>,
                              std::equal_to<const dmsPassport*>,
                              TableAllocator<std::pair<const dmsPassport* const, Node>>>
        nodes;
    std::size_t live = 0;

    // Room for `more` entries beyond those there. Reserving always would also shrink a table that has
    // more room than asked for.
    void MakeRoom(std::size_t more)
    {
        if (nodes.size() + more > nodes.max_load())
            nodes.reserve(nodes.size() + more);
    }
};

ObjectDependencyGraph::ObjectDependencyGraph() : tables_(std::make_unique<Tables>()) {}

ObjectDependencyGraph::~ObjectDependencyGraph() { ReleaseEntries(); }

std::size_t ObjectDependencyGraph::LiveCount() const { return tables_->live; }

void ObjectDependencyGraph::ExpectObjects(std::size_t count) { tables_->MakeRoom(count); }

ObjectDependencyGraph::Node& ObjectDependencyGraph::EntryOf(const dmsPassport* object, std::size_t more)
{
    tables_->MakeRoom(more + 1);
    return tables_->nodes[object];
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
    const auto it = tables_->nodes.find(object);
    return it != tables_->nodes.end() && it->second.dependents.Live();
}

void ObjectDependencyGraph::AddDependent(dmsPassport* dependency, dmsPassport* user)
{
    tables_->nodes[dependency].dependents.Add(user);
}

void ObjectDependencyGraph::RemoveDependent(const dmsPassport* dependency, const dmsPassport* user)
{
    auto& nodes = tables_->nodes;
    const auto it = nodes.find(dependency);
    if (it == nodes.end())
        return;
    it->second.dependents.Remove(user);
    if (it->second.Unused())
        nodes.erase(it);
}

void ObjectDependencyGraph::RemoveObject(dmsPassport* object)
{
    if (!object)
        return;
    auto& nodes = tables_->nodes;
    auto own = nodes.find(object);
    if (own == nodes.end())
        return;
    Node& node = own->second;
    if (node.dependents.Live()) {
        node.dependents.SetLive(false);
        --tables_->live;
    }
    // The entry stays until the end: its list is present, so an object that depends on itself does
    // not drop it while the list is walked.
    node.dependencies.MakePresent();
    for (dmsPassport* d : node.dependencies)
        RemoveDependent(d, object);
    node.dependents.ForEach([&nodes, object](dmsPassport* u) {
        if (auto entry = nodes.find(u); entry != nodes.end())
            entry->second.dependencies.Erase(object);
    });
    node.dependencies.Release();
    node.dependents.Release();
    nodes.erase(own);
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
    const auto entry = tables_->nodes.find(object);
    if (entry == tables_->nodes.end() || !entry->second.dependencies.Present())
        return;
    if (entry->second.dependencies.Erase(dependency))
        RemoveDependent(dependency, object);
}

const ObjectDependencyGraph::Links* ObjectDependencyGraph::DependenciesOf(const dmsPassport* object) const
{
    const auto it = tables_->nodes.find(object);
    return it == tables_->nodes.end() || !it->second.dependencies.Present() ? nullptr : &it->second.dependencies;
}

std::vector<dmsPassport*> ObjectDependencyGraph::DependentsOf(const dmsPassport* object) const
{
    std::vector<dmsPassport*> out;
    const auto it = tables_->nodes.find(object);
    if (it == tables_->nodes.end())
        return out;
    it->second.dependents.ForEach([&out](dmsPassport* o) { out.push_back(o); });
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
    for (auto& [object, node] : tables_->nodes) {
        node.dependencies.Release();
        node.dependents.Release();
    }
}

void ObjectDependencyGraph::Clear()
{
    ReleaseEntries();
    tables_->nodes.clear();
    tables_->live = 0;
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
