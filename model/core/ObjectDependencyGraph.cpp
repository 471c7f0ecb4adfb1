#include "model/core/ObjectDependencyGraph.h"

#include <algorithm>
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

ObjectDependencyGraph::Links::~Links()
{
    if (capacity_ > kInPlace)
        delete[] array_;
}

ObjectDependencyGraph::Links::Links(Links&& other) noexcept
    : size_(other.size_), capacity_(other.capacity_), marks_(other.marks_)
{
    if (other.capacity_ > kInPlace) {
        array_ = other.array_;
        other.capacity_ = kInPlace;
        other.inPlace_[0] = other.inPlace_[1] = nullptr;
    } else {
        inPlace_[0] = other.inPlace_[0];
        inPlace_[1] = other.inPlace_[1];
    }
    other.size_ = 0;
    other.marks_ = 0;
}

ObjectDependencyGraph::Links& ObjectDependencyGraph::Links::operator=(Links&& other) noexcept
{
    if (this != &other) {
        this->~Links();
        new (this) Links(std::move(other));
    }
    return *this;
}

bool ObjectDependencyGraph::Links::Contains(const dmsPassport* object) const
{
    return std::find(begin(), end(), object) != end();
}

void ObjectDependencyGraph::Links::PushBack(dmsPassport* object)
{
    if (size_ == capacity_) {
        const std::uint32_t capacity = capacity_ * 2;
        auto* grown = new dmsPassport*[capacity];
        std::copy(begin(), end(), grown);
        if (capacity_ > kInPlace)
            delete[] array_;
        array_ = grown;
        capacity_ = capacity;
    }
    Data()[size_++] = object;
}

bool ObjectDependencyGraph::Links::Erase(const dmsPassport* object)
{
    dmsPassport** data = Data();
    dmsPassport** at = std::find(data, data + size_, object);
    if (at == data + size_)
        return false;
    std::copy(at + 1, data + size_, at);
    --size_;
    return true;
}

bool ObjectDependencyGraph::Links::EraseSwapped(const dmsPassport* object)
{
    dmsPassport** data = Data();
    dmsPassport** at = std::find(data, data + size_, object);
    if (at == data + size_)
        return false;
    *at = data[--size_];
    return true;
}

bool operator==(const ObjectDependencyGraph::Links& links, const std::vector<dmsPassport*>& objects)
{
    return std::equal(links.begin(), links.end(), objects.begin(), objects.end());
}

// ---- the graph ----

namespace {

// The marks an entry carries on its two lists.
constexpr int kHasDependencies = 0;  // on the dependencies: the object has an entry (perhaps empty)
constexpr int kLive = 0;             // on the dependents: the object is live
constexpr int kManyDependents = 1;   // on the dependents: they are held in the hashed set instead

// Most objects have a few dependents, kept in their entry's short list; an object that very many
// depend on (a common parameter) moves them to a hashed set, so that dropping one stays cheap.
constexpr std::size_t kFewDependents = 32;

}  // namespace

struct ObjectDependencyGraph::Node {
    Links dependencies;
    Links dependents;

    bool Unused() const
    {
        return !dependencies.Mark(kHasDependencies) && !dependents.Mark(kLive) && !dependents.Mark(kManyDependents) &&
               dependencies.empty() && dependents.empty();
    }
};

struct ObjectDependencyGraph::Tables {
    boost::unordered_flat_map<const dmsPassport*, Node> nodes;
    boost::unordered_flat_map<const dmsPassport*, std::unique_ptr<boost::unordered_flat_set<dmsPassport*>>> many;
    std::size_t live = 0;

    template <class F>
    void ForEachDependent(const dmsPassport* object, const Node& node, F&& f) const
    {
        if (node.dependents.Mark(kManyDependents)) {
            for (dmsPassport* o : *many.at(object))
                f(o);
        } else {
            for (dmsPassport* o : node.dependents)
                f(o);
        }
    }
};

ObjectDependencyGraph::ObjectDependencyGraph() : tables_(std::make_unique<Tables>()) {}

ObjectDependencyGraph::~ObjectDependencyGraph() = default;

std::size_t ObjectDependencyGraph::LiveCount() const { return tables_->live; }

ObjectDependencyGraph::Node& ObjectDependencyGraph::EntryOf(const dmsPassport* object, std::size_t more)
{
    auto& nodes = tables_->nodes;
    // Reserving always would also shrink a table that has more room than asked for.
    if (nodes.size() + more + 1 > nodes.max_load())
        nodes.reserve(nodes.size() + more + 1);
    return nodes[object];
}

void ObjectDependencyGraph::AddObject(dmsPassport* object)
{
    if (!object)
        return;
    Node& node = EntryOf(object, 0);
    if (!node.dependents.Mark(kLive)) {
        node.dependents.SetMark(kLive, true);
        ++tables_->live;
    }
}

bool ObjectDependencyGraph::IsLive(const dmsPassport* object) const
{
    const auto it = tables_->nodes.find(object);
    return it != tables_->nodes.end() && it->second.dependents.Mark(kLive);
}

void ObjectDependencyGraph::AddDependent(dmsPassport* dependency, dmsPassport* user)
{
    Links& dependents = tables_->nodes[dependency].dependents;
    if (dependents.Mark(kManyDependents)) {
        tables_->many.at(dependency)->insert(user);
        return;
    }
    if (dependents.Contains(user))
        return;
    if (dependents.size() < kFewDependents) {
        dependents.PushBack(user);
        return;
    }
    auto set = std::make_unique<boost::unordered_flat_set<dmsPassport*>>(dependents.begin(), dependents.end());
    set->insert(user);
    tables_->many[dependency] = std::move(set);
    const bool live = dependents.Mark(kLive);
    dependents = Links();  // gives back the array
    dependents.SetMark(kLive, live);
    dependents.SetMark(kManyDependents, true);
}

void ObjectDependencyGraph::RemoveDependent(const dmsPassport* dependency, const dmsPassport* user)
{
    auto& nodes = tables_->nodes;
    const auto it = nodes.find(dependency);
    if (it == nodes.end())
        return;
    Links& dependents = it->second.dependents;
    if (dependents.Mark(kManyDependents)) {
        const auto set = tables_->many.find(dependency);
        set->second->erase(const_cast<dmsPassport*>(user));
        if (set->second->empty()) {
            tables_->many.erase(set);
            dependents.SetMark(kManyDependents, false);
        }
    } else {
        dependents.EraseSwapped(user);
    }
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
    if (node.dependents.Mark(kLive)) {
        node.dependents.SetMark(kLive, false);
        --tables_->live;
    }
    // The entry stays until the end: it holds the mark of its dependencies, so an object that
    // depends on itself does not drop it while its own list is walked.
    node.dependencies.SetMark(kHasDependencies, true);
    for (dmsPassport* d : node.dependencies)
        RemoveDependent(d, object);
    tables_->ForEachDependent(object, node, [&nodes, object](dmsPassport* u) {
        if (auto entry = nodes.find(u); entry != nodes.end())
            entry->second.dependencies.Erase(object);
    });
    tables_->many.erase(object);
    nodes.erase(own);
}

void ObjectDependencyGraph::Link(dmsPassport* object, dmsPassport* dependency)
{
    Node& node = EntryOf(object, 1);
    node.dependencies.SetMark(kHasDependencies, true);
    if (!dependency || node.dependencies.Contains(dependency))
        return;
    node.dependencies.PushBack(dependency);
    AddDependent(dependency, object);
}

namespace {

// Whether the list (nulls dropped, first occurrences kept) is the same as the kept one, in order.
bool SameDependencies(const ObjectDependencyGraph::Links& kept, const std::vector<dmsPassport*>& objects)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        dmsPassport* d = objects[i];
        if (!d || std::find(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(i), d) !=
                      objects.begin() + static_cast<std::ptrdiff_t>(i))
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
    if (!object)
        return;
    // Room for the entries of every dependency is made first: the object's entry is found once, and
    // stays where it is while they are added.
    Node& node = EntryOf(object, objects.size());
    Links& list = node.dependencies;
    // Collecting the same dependencies again (an object is checked more than once while it is read)
    // leaves the graph as it is instead of unlinking and linking every edge anew.
    if (list.Mark(kHasDependencies) && objects.size() <= 16 && SameDependencies(list, objects))
        return;
    list.SetMark(kHasDependencies, true);
    for (dmsPassport* d : list)
        RemoveDependent(d, object);
    list.Clear();
    for (dmsPassport* d : objects) {
        if (!d || list.Contains(d))
            continue;
        list.PushBack(d);
        AddDependent(d, object);
    }
}

void ObjectDependencyGraph::AddDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects)
{
    if (!object)
        return;
    EntryOf(object, 0).dependencies.SetMark(kHasDependencies, true);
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
    if (entry == tables_->nodes.end() || !entry->second.dependencies.Mark(kHasDependencies))
        return;
    if (entry->second.dependencies.Erase(dependency))
        RemoveDependent(dependency, object);
}

const ObjectDependencyGraph::Links* ObjectDependencyGraph::DependenciesOf(const dmsPassport* object) const
{
    const auto it = tables_->nodes.find(object);
    return it == tables_->nodes.end() || !it->second.dependencies.Mark(kHasDependencies) ? nullptr
                                                                                         : &it->second.dependencies;
}

std::vector<dmsPassport*> ObjectDependencyGraph::DependentsOf(const dmsPassport* object) const
{
    std::vector<dmsPassport*> out;
    const auto it = tables_->nodes.find(object);
    if (it == tables_->nodes.end())
        return out;
    tables_->ForEachDependent(object, it->second, [&out](dmsPassport* o) { out.push_back(o); });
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

void ObjectDependencyGraph::Clear()
{
    tables_->nodes.clear();
    tables_->many.clear();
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
