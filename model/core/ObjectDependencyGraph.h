// What each live model object depends on; finds dependency cycles through an object.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class dmsPassport;

class ObjectDependencyGraph {
public:
    ObjectDependencyGraph();

    void AddObject(dmsPassport* object);
    void RemoveObject(dmsPassport* object);
    bool IsLive(const dmsPassport* object) const;
    std::size_t LiveCount() const { return live_.size(); }
    void SetDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects);
    const std::vector<dmsPassport*>* DependenciesOf(const dmsPassport* object) const;
    // Depth-first search for a cycle that passes through the object; the cycle text is the full dotted
    // names of the objects on it joined by " -> ", starting and ending with the object.
    bool FindCycle(dmsPassport* object, std::string& cycleText) const;
    void Clear();

private:
    std::unordered_set<const dmsPassport*> live_;
    std::unordered_map<const dmsPassport*, std::vector<dmsPassport*>> dependencies_;
};
