// Name table of one naming scope: 257 chained buckets mapping names to model objects. A hash index
// over the same entries finds a name without walking its chain, so a scope of a million names costs
// no more per name than a small one.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/unordered/unordered_flat_map.hpp>

class dmsPassport;

class dmsNameTable {
public:
    static constexpr int BucketCount = 257;

    struct Entry {
        std::string name;
        dmsPassport* object = nullptr;
        std::unique_ptr<Entry> next;
        Entry* previous = nullptr;  // the entry before this one in its chain; null at the head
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

    const Entry* Bucket(int index) const { return buckets_[index].get(); }

private:
    Entry* Lookup(std::string_view name) const;
    // Takes the entry out of its chain and the index; the entry is answered, no longer linked.
    std::unique_ptr<Entry> Unlink(Entry* entry);

    std::array<std::unique_ptr<Entry>, BucketCount> buckets_;
    // Every entry by its name (the key views the entry's own text, which does not move).
    boost::unordered_flat_map<std::string_view, Entry*, std::hash<std::string_view>> index_;
};
