// The store's index of internal objects by full dotted name. A model of a million objects enters
// several names a statement and hardly ever looks one up: entries are kept packed in the order they
// came, and the hashed index is made from them when first asked, so reading a model probes no
// growing table. The answers are those of a map filled in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

class dmsPassport;

class InternalNameIndex {
public:
    // Enters the name unless it is there; an existing entry stays.
    void emplace(std::string_view name, dmsPassport* object) { Keep(name, object, false); }
    // Enters the name, replacing the entry that is there.
    void assign(std::string_view name, dmsPassport* object) { Keep(name, object, true); }

    dmsPassport* at(const std::string& name) const
    {
        Settle();
        const auto it = map_.find(name);
        if (it == map_.end())
            throw std::out_of_range("no internal object of that name");
        return it->second;
    }
    std::size_t count(const std::string& name) const
    {
        Settle();
        return map_.count(name);
    }
    std::size_t size() const
    {
        Settle();
        return map_.size();
    }

private:
    // An entry in a block: the object, the replace mark, the name's length (4 bytes) and its bytes.
    static constexpr std::size_t kHead = sizeof(dmsPassport*) + 1 + sizeof(std::uint32_t);
    static constexpr std::size_t kBlock = 64 * 1024;

    void Keep(std::string_view name, dmsPassport* object, bool replace)
    {
        const std::size_t size = kHead + name.size();
        if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
            blocks_.emplace_back();
            blocks_.back().reserve(size > kBlock ? size : kBlock);
        }
        std::vector<char>& block = blocks_.back();
        const std::size_t at = block.size();
        block.resize(at + size);
        char* p = block.data() + at;
        std::memcpy(p, &object, sizeof object);
        p[sizeof object] = replace ? 1 : 0;
        const auto length = static_cast<std::uint32_t>(name.size());
        std::memcpy(p + sizeof object + 1, &length, sizeof length);
        std::memcpy(p + kHead, name.data(), name.size());
    }

    void Settle() const
    {
        for (const std::vector<char>& block : blocks_)
            for (std::size_t at = 0; at < block.size();) {
                const char* p = block.data() + at;
                dmsPassport* object = nullptr;
                std::uint32_t length = 0;
                std::memcpy(&object, p, sizeof object);
                std::memcpy(&length, p + sizeof object + 1, sizeof length);
                std::string name(p + kHead, length);
                if (p[sizeof object])
                    map_.insert_or_assign(std::move(name), object);
                else
                    map_.try_emplace(std::move(name), object);
                at += kHead + length;
            }
        blocks_.clear();
    }

    // Both filled only from the thread that reads or edits the model.
    mutable std::vector<std::vector<char>> blocks_;
    mutable boost::unordered_flat_map<std::string, dmsPassport*> map_;
};
