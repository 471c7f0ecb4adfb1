// What each live model object depends on, with the reverse index of who depends on an object; finds
// dependency cycles reachable from an object. Dependencies keep the order they were given in, so a
// search explores them in the same order on every run and reports the same cycle.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class dmsPassport;

class ObjectDependencyGraph {
public:
    struct CycleResult {
        bool found = false;
        std::string text;
    };

    ObjectDependencyGraph();
    ~ObjectDependencyGraph();
    ObjectDependencyGraph(const ObjectDependencyGraph&) = delete;
    ObjectDependencyGraph& operator=(const ObjectDependencyGraph&) = delete;

    void AddObject(dmsPassport* object);
    // Drops the object: its own entry, the edges from it and every edge to it, so that an object made
    // later at the same address inherits none of them.
    void RemoveObject(dmsPassport* object);
    bool IsLive(const dmsPassport* object) const;
    std::size_t LiveCount() const;

    // The object's dependencies become the objects of the list (duplicates and nulls dropped, first
    // occurrence kept); the entry exists afterwards, also for an empty list.
    void SetDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects);
    // Adds the objects of the list that are not there yet; without an entry the same as SetDependencies.
    void AddDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects);
    void AddDependency(dmsPassport* object, dmsPassport* dependency);
    // Nothing when the object has no entry or the dependency is not among its own.
    void RemoveDependency(dmsPassport* object, dmsPassport* dependency);
    // The object's dependencies in their order; null when it has no entry. The list is valid until the
    // graph is next changed.
    const std::vector<dmsPassport*>* DependenciesOf(const dmsPassport* object) const;
    // The objects that name the object among their dependencies (ordered by address).
    std::vector<dmsPassport*> DependentsOf(const dmsPassport* object) const;

    // Depth-first search for a cycle reachable from the object. The text is the cycle as the full
    // dotted names joined by " -> ", from the object that closes it, through each object it depends
    // on, back to itself; an unnamed expression on it is followed by " (" + its expression + ")".
    CycleResult FindCycle(dmsPassport* object) const;
    bool FindCycle(dmsPassport* object, std::string& cycleText) const;
    void Clear();

private:
    // Hashed tables without a node per entry: a model holds one entry per object in each, so
    // their memory and the cost of a look-up stay flat as the model grows.
    struct Tables;

    void Link(dmsPassport* object, dmsPassport* dependency);
    // Takes the object out of the dependents of each of its dependencies.
    void UnlinkDependencies(const dmsPassport* object, const std::vector<dmsPassport*>& dependencies);

    std::unique_ptr<Tables> tables_;
};

// A check point of the cycle search: recollects the object's dependencies and searches from it; on a
// cycle logs (5,108) with the object's full dotted name and the cycle and answers false. The reader
// does it after a sensor statement, an editor after a sensor has been changed, the store before a
// model is fixed for a calculation (for each sensor).
bool RefuseDependencyCycle(dmsPassport* object, bool recollect = true);
