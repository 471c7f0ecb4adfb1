/*
 * Each entry sits on one of 257 hash chains and, once the scope is large enough, also in a flat
 * hash index over the same entries. The text of a name belongs to the object, so an entry can be
 * found only while its object keeps the name it was entered under. Registering therefore names the
 * object before entering it, and removing unlinks the entry before the name is cleared. Lookups
 * use the index while it holds anything, and otherwise the chain.
 */
#include "model/core/dmsNameTable.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/SmallBlockPool.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

dmsNameTable::~dmsNameTable() { Clear(this); }

int dmsNameTable::BucketOf(std::string_view name)
{
    // For "ab" h goes 0, 97, then 97*31 + 98 = 3105, and 3105 mod 257 gives bucket 21. The cast
    // through int8_t makes bytes from 128 up negative whatever the platform's plain char is.
    std::uint32_t h = 0;  // wraps like the signed 32-bit hash, read unsigned
    for (char ch : name)
        h = h * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(ch)));
    return static_cast<int>(h % BucketCount);
}

namespace {
bool IsReservedForType(const dmsPassport* object, std::string_view name)
{
    // Internal objects may carry a class keyword as their name; the ban below is for sensors,
    // functions and scalars that are not internal.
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
    // Under an owner whose full name is b1, cm is indexed as b1.cm and [2] as b1[2]; an owner
    // without a name adds nothing. name.front() needs a non-empty name, which Register has
    // checked.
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
    // The entry's name is the object's: the object takes the name first, and the entry is entered in
    // the index in one probe, which also finds a name in use (the name is hashed once). A refused
    // object gets its own name back.
    const std::size_t hash = HashOf(name);
    // A copy, since SetName replaces the text; an object that had no name goes back to having
    // none.
    std::optional<std::string> previous = object->RawName();
    object->SetName(name);
    const std::string_view own = object->OwnName();
    Entry* entry = table->NewEntry();
    entry->object = object;
    if (!table->Enter(entry, hash)) {
        table->ReleaseEntry(entry);
        object->SetName(previous ? std::optional<std::string_view>(*previous) : std::nullopt);
        if (report) {
            logError(4, 5);
            addMessageArg(name);
        }
        return 8;
    }
    Entry*& head = table->HeadSlot(BucketOf(own));
    entry->next = head;
    if (head)
        head->previous = entry;
    head = entry;
    // Indexed only once the name is really the object's: a refused object leaves no trace.
    IndexInternalObject(object, own);
    return 0;
}

dmsNameTable::Entry* dmsNameTable::Lookup(std::string_view name) const
{
    if (!Indexed())
        return FindOnChain(name);
    const auto it = index_->find(Probe{name, HashOf(name)});
    return it == index_->end() ? nullptr : it->entry;
}

dmsNameTable::Entry* dmsNameTable::FindOnChain(std::string_view name) const
{
    for (Entry* entry = Head(BucketOf(name)); entry; entry = entry->next)
        if (entry->name() == name)
            return entry;
    return nullptr;
}

bool dmsNameTable::Enter(Entry* entry, std::size_t hash)
{
    if (!Indexed()) {
        if (FindOnChain(entry->name()))
            return false;
        // The 15th name only raises the count (14 + 1 < 16). The 16th finds 15 names on the
        // chains, has them all put in the index and then goes in itself. It is not on a chain yet,
        // so the loop cannot enter it first and make it look like a duplicate.
        if (count_ + 1 < kIndexedFrom) {
            ++count_;
            return true;
        }
        if (!index_)
            index_ = std::make_unique<Index>();
        index_->reserve(2 * kIndexedFrom);
        for (const auto& [bucket, head] : heads_)
            for (Entry* e = head; e; e = e->next)
                index_->insert(Slot{e, HashOf(e->name())});
    }
    if (!index_->insert(Slot{entry, hash}).second)
        return false;
    ++count_;
    return true;
}

void dmsNameTable::Unlink(Entry* entry)
{
    // This view reads the object's own name, so index and chain are both left before anyone
    // changes it.
    const std::string_view name = entry->name();
    if (Indexed())
        index_->erase(Probe{name, HashOf(name)});
    --count_;
    // The pointer that leads to the entry: the next field of the one before it, or the chain's
    // head slot when it comes first.
    Entry*& link = entry->previous ? entry->previous->next : HeadSlot(BucketOf(name));
    link = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    entry->next = nullptr;
    entry->previous = nullptr;
}

dmsNameTable::Entry* dmsNameTable::NewEntry() { return new (SmallBlockPool::Take(sizeof(Entry))) Entry(); }

void dmsNameTable::ReleaseEntry(Entry* entry)
{
    entry->~Entry();
    SmallBlockPool::Give(entry, sizeof(Entry));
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
    table->Unlink(found);
    if (found->object)
        found->object->SetName(std::nullopt);
    table->ReleaseEntry(found);
}

void dmsNameTable::Merge(dmsNameTable* destination, dmsNameTable* source)
{
    if (!destination || !source || destination == source)
        return;
    for (int b = 0; b < BucketCount; ++b) {
        // New names go to the end of the destination chain, in the source's order.
        Entry* first = source->Head(b);
        if (!first)
            continue;
        Entry* last = destination->Head(b);
        while (last && last->next)
            last = last->next;
        for (Entry* moving = first; moving; moving = moving->next) {
            // A name the destination holds stays the destination's; the object of the source keeps
            // its name, which no table holds any more.
            if (destination->Lookup(moving->name()))
                continue;
            // The source's entries stay linked so that the walk can go on; the Clear at the end
            // releases them.
            Entry* entry = destination->NewEntry();
            entry->object = moving->object;
            // Entered before it is linked: the name is not in use (looked up above).
            destination->Enter(entry, HashOf(entry->name()));
            entry->previous = last;
            (last ? last->next : destination->HeadSlot(b)) = entry;
            last = entry;
        }
    }
    Clear(source);
}

void dmsNameTable::Clear(dmsNameTable* table)
{
    if (!table)
        return;
    // The slots point to the entries released below, so the index is emptied first, which also
    // sends later lookups back to the chains. The objects keep their names.
    if (table->index_)
        table->index_->clear();
    table->count_ = 0;
    for (auto& [bucket, head] : table->heads_) {
        while (Entry* entry = head) {
            head = entry->next;
            ReleaseEntry(entry);
        }
    }
    table->heads_.clear();
    table->heads_.shrink_to_fit();
}

dmsNameTable::Entry* dmsNameTable::Head(int bucket) const
{
    const auto it =
        std::lower_bound(heads_.begin(), heads_.end(), bucket, [](const auto& head, int b) { return head.first < b; });
    return it != heads_.end() && it->first == bucket ? it->second : nullptr;
}

dmsNameTable::Entry*& dmsNameTable::HeadSlot(int bucket)
{
    auto it =
        std::lower_bound(heads_.begin(), heads_.end(), bucket, [](const auto& head, int b) { return head.first < b; });
    // Inserting at the lower bound keeps the row sorted for the binary search in Head. The
    // returned reference holds only until another bucket is inserted, which may move the row.
    if (it == heads_.end() || it->first != bucket)
        it = heads_.insert(it, {static_cast<std::uint16_t>(bucket), nullptr});
    return it->second;
}
