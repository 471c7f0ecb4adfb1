#include "model/core/ObjectDependencyGraph.h"

#include <algorithm>
#include <functional>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace {

// The objects that depend on one object. Most objects have a few, kept in a short list; an object
// that very many depend on (a common parameter) moves them to a hashed set, so that dropping one of
// them stays cheap.
class Dependents {
public:
    void Insert(dmsPassport* object);
    void Erase(dmsPassport* object);
    bool Empty() const { return many_ ? many_->empty() : few_.empty(); }
    std::vector<dmsPassport*> Sorted() const;
    template <class F>
    void ForEach(F&& f) const
    {
        if (many_)
            for (dmsPassport* o : *many_)
                f(o);
        else
            for (dmsPassport* o : few_)
                f(o);
    }

private:
    static constexpr std::size_t kFewLimit = 32;
    std::vector<dmsPassport*> few_;
    std::unique_ptr<boost::unordered_flat_set<dmsPassport*>> many_;
};

void Dependents::Insert(dmsPassport* object)
{
    if (many_) {
        many_->insert(object);
        return;
    }
    if (std::find(few_.begin(), few_.end(), object) != few_.end())
        return;
    if (few_.size() < kFewLimit) {
        few_.push_back(object);
        return;
    }
    many_ = std::make_unique<boost::unordered_flat_set<dmsPassport*>>(few_.begin(), few_.end());
    many_->insert(object);
    std::vector<dmsPassport*>().swap(few_);
}

void Dependents::Erase(dmsPassport* object)
{
    if (many_) {
        many_->erase(object);
        return;
    }
    const auto at = std::find(few_.begin(), few_.end(), object);
    if (at == few_.end())
        return;
    *at = few_.back();
    few_.pop_back();
}

std::vector<dmsPassport*> Dependents::Sorted() const
{
    std::vector<dmsPassport*> out;
    ForEach([&out](dmsPassport* o) { out.push_back(o); });
    std::sort(out.begin(), out.end(), std::less<const dmsPassport*>());
    return out;
}

}  // namespace

struct ObjectDependencyGraph::Tables {
    boost::unordered_flat_set<const dmsPassport*> live;
    boost::unordered_flat_map<const dmsPassport*, std::vector<dmsPassport*>> dependencies;
    boost::unordered_flat_map<const dmsPassport*, Dependents> dependents;
};

ObjectDependencyGraph::ObjectDependencyGraph() : tables_(std::make_unique<Tables>()) {}

ObjectDependencyGraph::~ObjectDependencyGraph() = default;

std::size_t ObjectDependencyGraph::LiveCount() const { return tables_->live.size(); }

void ObjectDependencyGraph::AddObject(dmsPassport* object)
{
    if (object)
        tables_->live.insert(object);
}

void ObjectDependencyGraph::UnlinkDependencies(const dmsPassport* object, const std::vector<dmsPassport*>& dependencies)
{
    for (dmsPassport* d : dependencies)
        if (auto back = tables_->dependents.find(d); back != tables_->dependents.end()) {
            back->second.Erase(const_cast<dmsPassport*>(object));
            if (back->second.Empty())
                tables_->dependents.erase(back);
        }
}

void ObjectDependencyGraph::RemoveObject(dmsPassport* object)
{
    if (!object)
        return;
    tables_->live.erase(object);
    if (auto own = tables_->dependencies.find(object); own != tables_->dependencies.end()) {
        UnlinkDependencies(object, own->second);
        tables_->dependencies.erase(own);
    }
    if (auto users = tables_->dependents.find(object); users != tables_->dependents.end()) {
        users->second.ForEach([this, object](dmsPassport* u) {
            if (auto entry = tables_->dependencies.find(u); entry != tables_->dependencies.end()) {
                auto& list = entry->second;
                list.erase(std::remove(list.begin(), list.end(), object), list.end());
            }
        });
        tables_->dependents.erase(users);
    }
}

bool ObjectDependencyGraph::IsLive(const dmsPassport* object) const { return tables_->live.contains(object); }

void ObjectDependencyGraph::Link(dmsPassport* object, dmsPassport* dependency)
{
    auto& list = tables_->dependencies[object];
    if (!dependency || std::find(list.begin(), list.end(), dependency) != list.end())
        return;
    list.push_back(dependency);
    tables_->dependents[dependency].Insert(object);
}

namespace {

// Whether the list (nulls dropped, first occurrences kept) is the same as the kept one, in order.
bool SameDependencies(const std::vector<dmsPassport*>& kept, const std::vector<dmsPassport*>& objects)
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
    auto own = tables_->dependencies.find(object);
    // Collecting the same dependencies again (an object is checked more than once while it is read)
    // leaves the graph as it is instead of unlinking and linking every edge anew.
    if (own != tables_->dependencies.end() && objects.size() <= 16 && SameDependencies(own->second, objects))
        return;
    if (own != tables_->dependencies.end()) {
        UnlinkDependencies(object, own->second);
        own->second.clear();
    } else {
        own = tables_->dependencies.emplace(object, std::vector<dmsPassport*>{}).first;
    }
    // The entry is found once, not again for every dependency.
    auto& list = own->second;
    for (dmsPassport* d : objects) {
        if (!d || std::find(list.begin(), list.end(), d) != list.end())
            continue;
        list.push_back(d);
        tables_->dependents[d].Insert(object);
    }
}

void ObjectDependencyGraph::AddDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects)
{
    if (!object)
        return;
    tables_->dependencies[object];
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
    auto entry = tables_->dependencies.find(object);
    if (entry == tables_->dependencies.end())
        return;
    auto& list = entry->second;
    const auto at = std::find(list.begin(), list.end(), dependency);
    if (at == list.end())
        return;
    list.erase(at);
    if (auto back = tables_->dependents.find(dependency); back != tables_->dependents.end()) {
        back->second.Erase(object);
        if (back->second.Empty())
            tables_->dependents.erase(back);
    }
}

const std::vector<dmsPassport*>* ObjectDependencyGraph::DependenciesOf(const dmsPassport* object) const
{
    auto it = tables_->dependencies.find(object);
    return it == tables_->dependencies.end() ? nullptr : &it->second;
}

std::vector<dmsPassport*> ObjectDependencyGraph::DependentsOf(const dmsPassport* object) const
{
    auto it = tables_->dependents.find(object);
    return it == tables_->dependents.end() ? std::vector<dmsPassport*>{} : it->second.Sorted();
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
    tables_->live.clear();
    tables_->dependencies.clear();
    tables_->dependents.clear();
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
