// The topology-pair creator table: which pair class joins two topology kinds. Data, one row per key; the three
// discrete-element kinds share one creator for their body, face, edge and vertex keys.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "contact/topology/ElementPairs.h"
#include "contact/topology/LeafPairs.h"
#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact::TopologyPair {

namespace {

using Creator = TopologyPairPtr (*)(const TopologyPtr&, const TopologyPtr&, const std::weak_ptr<BaseTopologyPair>&);

struct Key {
    std::uint64_t smaller = 0;
    std::uint64_t larger = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const
    {
        return static_cast<std::size_t>(TopologyPairKeyHash(key.smaller, key.larger));
    }
};

// The pair and its shared count in one allocation.
template <class T>
TopologyPairPtr Make(const TopologyPtr& first, const TopologyPtr& second, const std::weak_ptr<BaseTopologyPair>& owner)
{
    return std::make_shared<T>(first, second, owner);
}

struct Row {
    std::uint64_t smaller;
    std::uint64_t larger;
    Creator creator;
};

// 33 keys, 25 creators.
const Row kRows[] = {
    {0, 0, &Make<BodyBody>},
    {0, 1, &Make<BodyDiscreteElement>},
    {0, 2, &Make<BodyDiscreteElement>},
    {0, 3, &Make<BodyDiscreteElement>},
    {0, 7, &Make<BodyPoint>},
    {1, 1, &Make<DiscreteElementDiscreteElement<1, 1>>},
    {2, 2, &Make<DiscreteElementDiscreteElement<2, 2>>},
    {3, 3, &Make<DiscreteElementDiscreteElement<3, 3>>},
    {1, 2, &Make<DiscreteElementDiscreteElement<1, 2>>},
    {1, 3, &Make<DiscreteElementDiscreteElement<1, 3>>},
    {2, 3, &Make<DiscreteElementDiscreteElement<2, 3>>},
    {1, 7, &Make<DiscreteElementPoint<1>>},
    {2, 7, &Make<DiscreteElementPoint<2>>},
    {3, 7, &Make<DiscreteElementPoint<3>>},
    {7, 7, &Make<PointPoint>},
    {1, 4, &Make<DiscreteElementFace>},
    {2, 4, &Make<DiscreteElementFace>},
    {3, 4, &Make<DiscreteElementFace>},
    {1, 5, &Make<DiscreteElementEdge>},
    {2, 5, &Make<DiscreteElementEdge>},
    {3, 5, &Make<DiscreteElementEdge>},
    {1, 6, &Make<DiscreteElementVertex>},
    {2, 6, &Make<DiscreteElementVertex>},
    {3, 6, &Make<DiscreteElementVertex>},
    {4, 4, &Make<FaceFace>},
    {4, 5, &Make<FaceEdge>},
    {4, 6, &Make<FaceVertex>},
    {4, 7, &Make<FacePoint>},
    {5, 5, &Make<EdgeEdge>},
    {5, 6, &Make<EdgeVertex>},
    {5, 7, &Make<EdgePoint>},
    {6, 6, &Make<VertexVertex>},
    {6, 7, &Make<VertexPoint>},
};

using Table = std::unordered_map<Key, Creator, KeyHash>;

void BuildTopologyPairFactories(Table& table)
{
    for (const auto& row : kRows) {
        table.emplace(Key{row.smaller, row.larger}, row.creator);
    }
}

// Built once under thread-safe static initialisation, read-only afterwards.
const Table& Factories()
{
    static const Table table = [] {
        Table t;
        BuildTopologyPairFactories(t);
        return t;
    }();
    return table;
}

std::uint64_t Mix(std::uint64_t x)
{
    constexpr std::uint64_t m = 0xE9846AF9B1A615DULL;
    x ^= x >> 32;
    x *= m;
    x ^= x >> 32;
    x *= m;
    x ^= x >> 28;
    return x;
}

}  // namespace

std::uint64_t TopologyPairKeyHash(std::uint64_t smaller, std::uint64_t larger)
{
    return Mix(Mix(smaller + 0x9E3779B9ULL) + 0x9E3779B9ULL + larger);
}

std::size_t TopologyPairTableSize() { return Factories().size(); }

std::size_t TopologyPairCreatorCount()
{
    std::set<Creator> distinct;
    for (const auto& row : kRows) {
        distinct.insert(row.creator);
    }
    return distinct.size();
}

TopologyPairPtr Create(const TopologyPtr& first, const TopologyPtr& second,
                       const std::weak_ptr<BaseTopologyPair>& owner)
{
    const bool swap = second->Kind() < first->Kind();
    const TopologyPtr& a = swap ? second : first;
    const TopologyPtr& b = swap ? first : second;
    const auto& table = Factories();
    const auto found = table.find(Key{a->Kind(), b->Kind()});
    if (found == table.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    TopologyPairPtr pair = found->second(a, b, owner);
    pair->Update();
    return pair;
}

}  // namespace Mekvora::Contact::TopologyPair
