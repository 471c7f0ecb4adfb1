// Name table of one naming scope: 257 chained buckets mapping names to model objects.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

class dmsPassport;

class dmsNameTable {
public:
    static constexpr int BucketCount = 257;

    struct Entry {
        std::string name;
        dmsPassport* object = nullptr;
        std::unique_ptr<Entry> next;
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
    std::array<std::unique_ptr<Entry>, BucketCount> buckets_;
};
