// DependencySets: what a model object's value or placement depends on, as three ordered sets of
// pointers. Construction objects and value objects return it by value; element attachments and
// sensors copy the sets into their equation objects.
#pragma once

#include <set>

class dmsPassport;
class Part;

struct DependencySets {
    using ObjectSet = std::set<dmsPassport*>;  // ordered by pointer value, no duplicates
    using BodySet = std::set<Part*>;

    ObjectSet first;   // filled by the value objects of other families (sensors); others pass it on
    ObjectSet second;  // the same
    BodySet bodies;    // the bodies whose motion moves the object, each as its Part

    bool Empty() const { return first.empty() && second.empty() && bodies.empty(); }

    // Unites every set of the other record into the matching set of this one.
    void Merge(const DependencySets& other);
    // Merges the sets a construction object reports (BaseGeom::CollectDependencies); an object that
    // is not a construction object, or none, adds nothing.
    void AddGeomDependenciesOf(dmsPassport* object);
    // Merges the sets a value object reports (dmsBaseVariable::CollectDependencies); an object that
    // is not a value object, or none, adds nothing.
    void AddDependenciesOf(dmsPassport* object);

    template <class Set>
    static void AddBodyDependency(Set& set, typename Set::value_type pointer)
    {
        if (pointer)
            set.insert(pointer);
    }
    template <class Set>
    static void MergeSet(Set& target, const Set& source)
    {
        target.insert(source.begin(), source.end());
    }
};
