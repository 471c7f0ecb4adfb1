// Internal children an owner leaves to their first need: a model read from its text names a few
// sensors a joint, and most are never asked for. The owner enters itself with the function that makes
// them; the store's list and the owner's own look-ups make them before they answer, so every caller sees
// them as if they had been made at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class dmsPassport;

class DeferredChildren {
public:
    using Maker = void (*)(dmsPassport* owner);
    // How many children the maker would make now; an owner without one makes one child.
    using Counter = std::size_t (*)(const dmsPassport* owner);

    // The owner's entry; the owner keeps it to take itself out (Drop) or to be made alone (Take).
    std::uint32_t Defer(dmsPassport* owner, Maker make, Counter count = nullptr)
    {
        entries_.push_back({owner, make, count});
        ++pending_;
        return static_cast<std::uint32_t>(entries_.size() - 1);
    }
    // The children the owners waiting would make now, none of them made.
    std::size_t PendingChildren() const
    {
        std::size_t children = 0;
        if (pending_ != 0)
            for (const Entry& entry : entries_)
                if (entry.owner)
                    children += entry.count ? entry.count(entry.owner) : 1;
        return children;
    }
    // The owner goes (or makes its children itself): its entry is left empty.
    void Drop(std::uint32_t entry)
    {
        if (entry < entries_.size() && entries_[entry].owner) {
            entries_[entry].owner = nullptr;
            --pending_;
        }
    }
    bool Pending() const { return pending_ != 0; }
    // Makes the children of every owner entered, in the order they were entered. The maker is called
    // with the owner's entry already empty, so whatever it asks of the owner or the list finds nothing
    // left to make.
    void Settle()
    {
        for (std::size_t i = 0; i < entries_.size() && pending_ != 0; ++i) {
            const Entry entry = entries_[i];
            if (!entry.owner)
                continue;
            entries_[i].owner = nullptr;
            --pending_;
            entry.make(entry.owner);
        }
        if (pending_ == 0)
            entries_.clear();
    }

    // The store goes: nothing waiting is made any more (the owners go with it).
    void Abandon()
    {
        entries_.clear();
        pending_ = 0;
    }

private:
    struct Entry {
        dmsPassport* owner;
        Maker make;
        Counter count;
    };
    std::vector<Entry> entries_;
    std::size_t pending_ = 0;
};
