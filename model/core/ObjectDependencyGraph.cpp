#include "model/core/ObjectDependencyGraph.h"

#include <functional>
#include <set>

#include "model/core/CoreServices.h"

ObjectDependencyGraph::ObjectDependencyGraph()
{
    live_.max_load_factor(1.0f);
    live_.rehash(8);
    dependencies_.max_load_factor(1.0f);
    dependencies_.rehash(8);
}

void ObjectDependencyGraph::AddObject(dmsPassport* object)
{
    if (object)
        live_.insert(object);
}

void ObjectDependencyGraph::RemoveObject(dmsPassport* object)
{
    live_.erase(object);
    dependencies_.erase(object);
}

bool ObjectDependencyGraph::IsLive(const dmsPassport* object) const { return live_.count(object) != 0; }

void ObjectDependencyGraph::SetDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects)
{
    if (object)
        dependencies_[object] = objects;
}

const std::vector<dmsPassport*>* ObjectDependencyGraph::DependenciesOf(const dmsPassport* object) const
{
    auto it = dependencies_.find(object);
    return it == dependencies_.end() ? nullptr : &it->second;
}

bool ObjectDependencyGraph::FindCycle(dmsPassport* object, std::string& cycleText) const
{
    cycleText.clear();
    if (!object)
        return false;
    std::vector<dmsPassport*> path{object};
    std::set<const dmsPassport*> finished;
    // Iterative depth-first search keeping the path; a dependency back to the start closes a cycle.
    std::vector<std::size_t> next{0};
    while (!path.empty()) {
        dmsPassport* current = path.back();
        const auto* deps = DependenciesOf(current);
        std::size_t& i = next.back();
        if (!deps || i >= deps->size()) {
            finished.insert(current);
            path.pop_back();
            next.pop_back();
            continue;
        }
        dmsPassport* d = (*deps)[i++];
        if (!d || !IsLive(d))
            continue;
        if (d == object) {
            for (auto* p : path)
                cycleText += FullDottedName(p) + " -> ";
            cycleText += FullDottedName(object);
            return true;
        }
        bool onPath = false;
        for (auto* p : path)
            onPath = onPath || p == d;
        if (onPath || finished.count(d))
            continue;
        path.push_back(d);
        next.push_back(0);
    }
    return false;
}

void ObjectDependencyGraph::Clear()
{
    live_.clear();
    dependencies_.clear();
}
