#include "model/core/ObjectDependencyGraph.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

void ObjectDependencyGraph::AddObject(dmsPassport* object)
{
    if (object)
        live_.insert(object);
}

void ObjectDependencyGraph::RemoveObject(dmsPassport* object)
{
    if (!object)
        return;
    live_.erase(object);
    if (auto own = dependencies_.find(object); own != dependencies_.end()) {
        for (dmsPassport* d : own->second)
            if (auto back = dependents_.find(d); back != dependents_.end()) {
                back->second.erase(object);
                if (back->second.empty())
                    dependents_.erase(back);
            }
        dependencies_.erase(own);
    }
    if (auto users = dependents_.find(object); users != dependents_.end()) {
        for (dmsPassport* u : users->second)
            if (auto entry = dependencies_.find(u); entry != dependencies_.end()) {
                auto& list = entry->second;
                list.erase(std::remove(list.begin(), list.end(), object), list.end());
            }
        dependents_.erase(users);
    }
}

bool ObjectDependencyGraph::IsLive(const dmsPassport* object) const { return live_.count(object) != 0; }

void ObjectDependencyGraph::Link(dmsPassport* object, dmsPassport* dependency)
{
    auto& list = dependencies_[object];
    if (!dependency || std::find(list.begin(), list.end(), dependency) != list.end())
        return;
    list.push_back(dependency);
    dependents_[dependency].insert(object);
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
    auto own = dependencies_.find(object);
    // Collecting the same dependencies again (an object is checked more than once while it is read)
    // leaves the graph as it is instead of unlinking and linking every edge anew.
    if (own != dependencies_.end() && objects.size() <= 16 && SameDependencies(own->second, objects))
        return;
    if (own != dependencies_.end()) {
        for (dmsPassport* d : own->second)
            if (auto back = dependents_.find(d); back != dependents_.end()) {
                back->second.erase(object);
                if (back->second.empty())
                    dependents_.erase(back);
            }
        own->second.clear();
    } else {
        own = dependencies_.emplace(object, std::vector<dmsPassport*>{}).first;
    }
    // The entry is found once, not again for every dependency.
    auto& list = own->second;
    for (dmsPassport* d : objects) {
        if (!d || std::find(list.begin(), list.end(), d) != list.end())
            continue;
        list.push_back(d);
        dependents_[d].insert(object);
    }
}

void ObjectDependencyGraph::AddDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects)
{
    if (!object)
        return;
    dependencies_[object];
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
    auto entry = dependencies_.find(object);
    if (entry == dependencies_.end())
        return;
    auto& list = entry->second;
    const auto at = std::find(list.begin(), list.end(), dependency);
    if (at == list.end())
        return;
    list.erase(at);
    if (auto back = dependents_.find(dependency); back != dependents_.end()) {
        back->second.erase(object);
        if (back->second.empty())
            dependents_.erase(back);
    }
}

const std::vector<dmsPassport*>* ObjectDependencyGraph::DependenciesOf(const dmsPassport* object) const
{
    auto it = dependencies_.find(object);
    return it == dependencies_.end() ? nullptr : &it->second;
}

std::vector<dmsPassport*> ObjectDependencyGraph::DependentsOf(const dmsPassport* object) const
{
    auto it = dependents_.find(object);
    return it == dependents_.end() ? std::vector<dmsPassport*>{}
                                   : std::vector<dmsPassport*>(it->second.begin(), it->second.end());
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
    std::set<const dmsPassport*> onPath{object};
    std::set<const dmsPassport*> finished;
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
    live_.clear();
    dependencies_.clear();
    dependents_.clear();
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
