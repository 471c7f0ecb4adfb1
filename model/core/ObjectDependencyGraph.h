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
    // An object's dependencies in their order, held in one word: none (the object has no list), one
    // object in place, or a block of its own for an empty list and for two or more (most objects depend
    // on no more than one other). A view into the graph: valid until the graph is next changed.
    class Links {
    public:
        std::size_t size() const
        {
            if (!(Bits() & kBlockTag))
                return word_ != nullptr;
            const Block* block = BlockOf();
            return block ? block->size : 0;
        }
        bool empty() const { return size() == 0; }
        dmsPassport* const* begin() const
        {
            if (!(Bits() & kBlockTag))
                return &word_;
            const Block* block = BlockOf();
            return block ? block->Items() : nullptr;
        }
        dmsPassport* const* end() const { return begin() + size(); }
        dmsPassport* operator[](std::size_t i) const { return begin()[i]; }
        bool Contains(const dmsPassport* object) const;

        friend bool operator==(const Links& links, const std::vector<dmsPassport*>& objects);

        // A list of objects in the heap, its items right behind it (the graph's own storage).
        struct Block {
            std::uint32_t size;
            std::uint32_t capacity;
            dmsPassport** Items() { return reinterpret_cast<dmsPassport**>(this + 1); }
            dmsPassport* const* Items() const { return reinterpret_cast<dmsPassport* const*>(this + 1); }
        };

    private:
        friend class ObjectDependencyGraph;
        // Set in the word when it holds a block (or, with no block, an empty list).
        static constexpr std::uintptr_t kBlockTag = 1;

        std::uintptr_t Bits() const { return reinterpret_cast<std::uintptr_t>(word_); }
        Block* BlockOf() const { return reinterpret_cast<Block*>(Bits() & ~kBlockTag); }
        bool Present() const { return word_ != nullptr; }
        // Makes the list present (empty) when it was not.
        void MakePresent();
        void PushBack(dmsPassport* object);
        // Answers whether the object was there; the others keep their order.
        bool Erase(const dmsPassport* object);
        // Empties the list and keeps it present.
        void Clear();
        // Gives back the block; the list is not present afterwards.
        void Release();

        dmsPassport* word_ = nullptr;
    };

    struct CycleResult {
        bool found = false;
        std::string text;
    };

    ObjectDependencyGraph();
    ~ObjectDependencyGraph();
    ObjectDependencyGraph(const ObjectDependencyGraph&) = delete;
    ObjectDependencyGraph& operator=(const ObjectDependencyGraph&) = delete;

    // Room for this many more objects is made at once, so that the table does not move its entries
    // while they are added. A reader asks for one per 20 characters of its text, about what a dense
    // model text makes (the table spreads its entries over all of it: room asked for is memory used).
    void ExpectObjects(std::size_t count);
    void AddObject(dmsPassport* object);
    // Drops the object: its own entry, the edges from it and every edge to it, so that an object made
    // later at the same address inherits none of them.
    void RemoveObject(dmsPassport* object);
    bool IsLive(const dmsPassport* object) const;
    std::size_t LiveCount() const;

    // The object's dependencies become the objects of the list (duplicates and nulls dropped, first
    // occurrence kept); the entry exists afterwards, also for an empty list.
    void SetDependencies(dmsPassport* object, const std::vector<dmsPassport*>& objects);
    void SetDependencies(dmsPassport* object, dmsPassport* const* objects, std::size_t count);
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
    // One hashed entry of three words per object (the object, its dependencies and its dependents) in
    // a table of its own sizing, without a node of its own: a model's memory and the cost of a look-up
    // stay flat as it grows.
    struct Tables;
    struct Node;

    // The entry of the object, made when missing. Room for `more` further entries is made first, so
    // that references to entries stay valid while that many are added.
    Node& EntryOf(const dmsPassport* object, std::size_t more);
    void Link(dmsPassport* object, dmsPassport* dependency);
    void AddDependent(dmsPassport* dependency, dmsPassport* user);
    // Takes the user out of the dependency's dependents; an entry left with nothing is dropped.
    void RemoveDependent(const dmsPassport* dependency, const dmsPassport* user);
    void ReleaseEntries();

    std::unique_ptr<Tables> tables_;
};

// A check point of the cycle search: recollects the object's dependencies and searches from it; on a
// cycle logs (5,108) with the object's full dotted name and the cycle and answers false. The reader
// does it after a sensor statement, an editor after a sensor has been changed, the store before a
// model is fixed for a calculation (for each sensor).
bool RefuseDependencyCycle(dmsPassport* object, bool recollect = true);
