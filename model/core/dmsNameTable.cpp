#include "model/core/dmsNameTable.h"

#include <cstdint>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

dmsNameTable::~dmsNameTable() { Clear(this); }

int dmsNameTable::BucketOf(std::string_view name)
{
    std::uint32_t h = 0;  // wraps like the signed 32-bit hash, read unsigned
    for (char ch : name)
        h = h * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(ch)));
    return static_cast<int>(h % BucketCount);
}

namespace {
bool IsReservedForType(const dmsPassport* object, std::string_view name)
{
    if (object->IsInternal())
        return false;
    const int type = object->TypeCode();
    if (type != typecode::SENSOR && type != typecode::FUNCTION && type != typecode::SCALAR)
        return false;
    return Vocabulary().IsClassKeyword(name);
}

void IndexInternalObject(dmsPassport* object, std::string_view name)
{
    auto* store = dmsObjectStore::Current();
    if (!object->IsInternal() || !store || !object->GetOwner())
        return;
    std::string full;
    if (!object->GetOwner()->GetName().empty()) {
        object->GetOwner()->GetFullName(full, '.', nullptr);
        if (name.front() != '[')
            full += '.';
    }
    full.append(name);
    store->nameIndex.emplace(full, object);  // an existing entry stays
}
}  // namespace

int dmsNameTable::Register(dmsNameTable* table, std::string_view name, dmsPassport* object, bool report)
{
    if (name.empty() || !table || !object)
        return 9;
    if (IsReservedForType(object, name)) {
        logError(5, 50);
        addMessageArg(Vocabulary().GetTypeKeyword(object->TypeCode()));
        addMessageArg(name);
        return 9;
    }
    // The entry is made first and entered in the index in one probe, which also finds a name in
    // use: the name is hashed once.
    auto entry = std::make_unique<Entry>();
    entry->name.assign(name);
    entry->object = object;
    if (!table->index_.emplace(std::string_view(entry->name), entry.get()).second) {
        if (report) {
            logError(4, 5);
            addMessageArg(name);
        }
        return 8;
    }
    auto& head = table->buckets_[BucketOf(name)];
    entry->next = std::move(head);
    if (entry->next)
        entry->next->previous = entry.get();
    head = std::move(entry);
    object->SetName(std::string_view(head->name));
    // Indexed only once the name is really the object's: a refused object leaves no trace.
    IndexInternalObject(object, name);
    return 0;
}

dmsNameTable::Entry* dmsNameTable::Lookup(std::string_view name) const
{
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
}

std::unique_ptr<dmsNameTable::Entry> dmsNameTable::Unlink(Entry* entry)
{
    index_.erase(std::string_view(entry->name));
    std::unique_ptr<Entry>& link = entry->previous ? entry->previous->next : buckets_[BucketOf(entry->name)];
    std::unique_ptr<Entry> taken = std::move(link);
    link = std::move(taken->next);
    if (link)
        link->previous = taken->previous;
    taken->previous = nullptr;
    return taken;
}

dmsPassport* dmsNameTable::Find(const dmsNameTable* table, std::string_view name)
{
    if (!table || name.empty())
        return nullptr;
    const Entry* e = table->Lookup(name);
    return e ? e->object : nullptr;
}

void dmsNameTable::Remove(dmsNameTable* table, const std::string* name)
{
    if (name)
        Remove(table, std::string_view(*name));
}

void dmsNameTable::Remove(dmsNameTable* table, std::string_view name)
{
    if (!table)
        return;
    Entry* found = table->Lookup(name);
    if (!found)
        return;
    std::unique_ptr<Entry> dropped = table->Unlink(found);
    if (dropped->object)
        dropped->object->SetName(std::nullopt);
}

void dmsNameTable::Merge(dmsNameTable* destination, dmsNameTable* source)
{
    if (!destination || !source || destination == source)
        return;
    for (int b = 0; b < BucketCount; ++b) {
        auto& src = source->buckets_[b];
        auto& dst = destination->buckets_[b];
        if (!dst) {
            dst = std::move(src);
            for (Entry* e = dst.get(); e; e = e->next.get())
                destination->index_.emplace(std::string_view(e->name), e);
            continue;
        }
        // New names go to the end of the destination chain, in the source's order.
        Entry* last = dst.get();
        while (last->next)
            last = last->next.get();
        while (src) {
            std::unique_ptr<Entry> moving = std::move(src);
            src = std::move(moving->next);
            if (src)
                src->previous = nullptr;
            if (Entry* same = destination->Lookup(moving->name)) {
                // The object keeps its name as its own copy; the destination entry stays the only
                // holder of the text, so no object is left pointing into another entry.
                if (moving->object)
                    moving->object->SetName(std::string_view(same->name));
                continue;
            }
            moving->previous = last;
            last->next = std::move(moving);
            last = last->next.get();
            destination->index_.emplace(std::string_view(last->name), last);
        }
    }
    source->index_.clear();
}

void dmsNameTable::Clear(dmsNameTable* table)
{
    if (!table)
        return;
    table->index_.clear();
    for (auto& head : table->buckets_) {
        // Unlink iteratively so that long chains do not recurse in the destructors.
        while (head) {
            std::unique_ptr<Entry> next = std::move(head->next);
            head = std::move(next);
        }
    }
}
