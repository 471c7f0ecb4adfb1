// Name table of one naming scope: 257 chained buckets mapping names to model objects. Once the scope
// holds more than a few names, a hash index over the same entries finds a name without walking its
// chain, so a scope of a million names costs no more per name than a small one; the scopes of most
// objects (a joint's sensors, a body's centre) hold a few names and find them on their short chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

class dmsPassport;

class dmsNameTable {
public:
    static constexpr int BucketCount = 257;

    // An entry keeps no text of its own: its name is the object's, which the table gave it and which
    // stays the object's while the entry is in the table.
    struct Entry {
        dmsPassport* object = nullptr;
        Entry* next = nullptr;      // the entry after this one in its chain; null at the end
        Entry* previous = nullptr;  // the entry before this one in its chain; null at the head

        std::string_view name() const;  // defined with dmsPassport
    };

    dmsNameTable() = default;
    ~dmsNameTable();
    dmsNameTable(const dmsNameTable&) = delete;
    dmsNameTable& operator=(const dmsNameTable&) = delete;

    // Bucket of a name: h = h*31 + c over the bytes taken as signed characters, read unsigned, mod 257.
    static int BucketOf(std::string_view name);

    // 0 entered and named; 8 name in use; 9 empty or not allowed for this object.
    static int Register(dmsNameTable* table, std::string_view name, dmsPassport* object, bool report);
    static dmsPassport* Find(const dmsNameTable* table, std::string_view name);
    static void Remove(dmsNameTable* table, const std::string* name);
    static void Remove(dmsNameTable* table, std::string_view name);
    static void Merge(dmsNameTable* destination, dmsNameTable* source);
    static void Clear(dmsNameTable* table);

    const Entry* Bucket(int index) const { return Head(index); }

private:
    // An index slot keeps the hash of its entry's name, so growing the index never reads the names.
    struct Slot {
        Entry* entry;
        std::size_t hash;
    };
    // A name being looked up, with its hash.
    struct Probe {
        std::string_view name;
        std::size_t hash;
    };
    struct SlotHash {
        using is_transparent = void;
        std::size_t operator()(const Slot& slot) const noexcept { return slot.hash; }
        std::size_t operator()(const Probe& probe) const noexcept { return probe.hash; }
    };
    struct SlotEqual {
        using is_transparent = void;
        bool operator()(const Slot& a, const Slot& b) const
        {
            return a.hash == b.hash && a.entry->name() == b.entry->name();
        }
        bool operator()(const Probe& p, const Slot& s) const { return p.hash == s.hash && p.name == s.entry->name(); }
        bool operator()(const Slot& s, const Probe& p) const { return p.hash == s.hash && p.name == s.entry->name(); }
    };

    // Below this many names the table keeps no index: an index's first block costs more than the
    // chains of such a scope together.
    static constexpr std::size_t kIndexedFrom = 16;

    static std::size_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }
    Entry* Lookup(std::string_view name) const;
    // The entry of the name on its chain (no index used).
    Entry* FindOnChain(std::string_view name) const;
    // Enters the entry in the index once the table is large enough (the index is then made of all the
    // entries); false, nothing entered, when the name is in use.
    bool Enter(Entry* entry, std::size_t hash);
    // Takes the entry out of its chain and the index; the entry stays the table's, no longer linked.
    void Unlink(Entry* entry);
    // Entries come from the pool of small blocks.
    static Entry* NewEntry();
    static void ReleaseEntry(Entry* entry);

    // The head of a chain; null for one never used.
    Entry* Head(int bucket) const;
    // The place of a chain's head, made (empty) when missing.
    Entry*& HeadSlot(int bucket);

    // The heads of the chains in use, ordered by bucket: most scopes (a joint's, a body's) hold a few
    // names, and a full row of 257 heads would make each cost more than all its names.
    std::vector<std::pair<std::uint16_t, Entry*>> heads_;
    using Index = boost::unordered_flat_set<Slot, SlotHash, SlotEqual>;
    // Made once the scope reaches kIndexedFrom names; none or empty below (a scope of a few names
    // carries only the pointer).
    std::unique_ptr<Index> index_;
    bool Indexed() const { return index_ && !index_->empty(); }
    std::size_t count_ = 0;
};
