// What each live model object depends on, with the reverse index of who depends on an object; finds
// dependency cycles reachable from an object. Dependencies keep the order they were given in, so a
// search explores them in the same order on every run and reports the same cycle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class dmsPassport;

class ObjectDependencyGraph {
public:
    // A short list of objects: up to two are held in place, more in an array of their own (most
    // objects depend on, and are depended on by, no more than two others). Two marks ride along for
    // the graph's own use.
    class Links {
    public:
        Links() = default;
        ~Links();
        Links(Links&& other) noexcept;
        Links& operator=(Links&& other) noexcept;
        Links(const Links&) = delete;
        Links& operator=(const Links&) = delete;

        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        dmsPassport* const* begin() const { return Data(); }
        dmsPassport* const* end() const { return Data() + size_; }
        dmsPassport* operator[](std::size_t i) const { return Data()[i]; }
        bool Contains(const dmsPassport* object) const;

        friend bool operator==(const Links& links, const std::vector<dmsPassport*>& objects);

    private:
        friend class ObjectDependencyGraph;
        static constexpr std::uint32_t kInPlace = 2;

        dmsPassport** Data() { return capacity_ > kInPlace ? array_ : inPlace_; }
        dmsPassport* const* Data() const { return capacity_ > kInPlace ? array_ : inPlace_; }
        void PushBack(dmsPassport* object);
        // Both answer whether the object was there: Erase keeps the order of the others, EraseSwapped
        // puts the last one in its place.
        bool Erase(const dmsPassport* object);
        bool EraseSwapped(const dmsPassport* object);
        void Clear() { size_ = 0; }
        bool Mark(int bit) const { return (marks_ >> bit) & 1u; }
        void SetMark(int bit, bool on) { marks_ = on ? (marks_ | (1u << bit)) : (marks_ & ~(1u << bit)); }

        union {
            dmsPassport* inPlace_[kInPlace]{};
            dmsPassport** array_;
        };
        std::uint32_t size_ = 0;
        std::uint32_t capacity_ : 30 = kInPlace;
        std::uint32_t marks_ : 2 = 0;
    };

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
    const Links* DependenciesOf(const dmsPassport* object) const;
    // The objects that name the object among their dependencies (ordered by address).
    std::vector<dmsPassport*> DependentsOf(const dmsPassport* object) const;

    // Depth-first search for a cycle reachable from the object. The text is the cycle as the full
    // dotted names joined by " -> ", from the object that closes it, through each object it depends
    // on, back to itself; an unnamed expression on it is followed by " (" + its expression + ")".
    CycleResult FindCycle(dmsPassport* object) const;
    bool FindCycle(dmsPassport* object, std::string& cycleText) const;
    void Clear();

private:
    // One hashed entry per object, without a node of its own, holding both its dependencies and its
    // dependents: a model's memory and the cost of a look-up stay flat as it grows.
    struct Tables;
    struct Node;

    // The entry of the object, made when missing. Room for `more` further entries is made first, so
    // that references to entries stay valid while that many are added.
    Node& EntryOf(const dmsPassport* object, std::size_t more);
    void Link(dmsPassport* object, dmsPassport* dependency);
    void AddDependent(dmsPassport* dependency, dmsPassport* user);
    // Takes the user out of the dependency's dependents; an entry left with nothing is dropped.
    void RemoveDependent(const dmsPassport* dependency, const dmsPassport* user);

    std::unique_ptr<Tables> tables_;
};

// A check point of the cycle search: recollects the object's dependencies and searches from it; on a
// cycle logs (5,108) with the object's full dotted name and the cycle and answers false. The reader
// does it after a sensor statement, an editor after a sensor has been changed, the store before a
// model is fixed for a calculation (for each sensor).
bool RefuseDependencyCycle(dmsPassport* object, bool recollect = true);
