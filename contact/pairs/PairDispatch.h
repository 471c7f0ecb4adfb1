// The geometry-pair dispatch: one process-wide table from the two geometry kind codes to the creator of the
// pair class that measures them. The table is symmetric; the created class brings the geometries into its
// own order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact::GeometryPair {

// The smaller kind code first.
struct GeometryPairKey {
    std::int32_t min = 0;
    std::int32_t max = 0;
    friend bool operator==(const GeometryPairKey&, const GeometryPairKey&) = default;
};

// hash_combine of the smaller then the larger code, each widened to 64 bits, from seed 0.
struct GeometryPairKeyHash {
    std::size_t operator()(const GeometryPairKey& key) const;
};

using GeometryPairCreator = std::function<std::unique_ptr<ContactPair>(const GeometryPtr&, const GeometryPtr&)>;

// A tabled pair class whose family is not available in this build: the dispatch refuses it instead of
// creating a pair that would measure nothing.
class GeometryPairNotAvailable : public std::runtime_error {
public:
    explicit GeometryPairNotAvailable(const std::string& className);
    std::string className;
};

// The pair class for two geometries, in the caller's order. A key outside the table raises
// std::out_of_range ("invalid unordered_map<K, T> key"); a tabled class not built yet raises
// GeometryPairNotAvailable.
std::unique_ptr<ContactPair> Create(std::int32_t firstKind, std::int32_t secondKind, const GeometryPtr& first,
                                    const GeometryPtr& second);
std::unique_ptr<ContactPair> Create(const GeometryPtr& first, const GeometryPtr& second);

// The name of the class tabled for two kinds (either order); std::out_of_range for a key outside the table.
const std::string& TabledClassName(std::int32_t firstKind, std::int32_t secondKind);
// Whether the tabled class of two kinds can be created.
bool IsAvailable(std::int32_t firstKind, std::int32_t secondKind);
// The number of keys in the table.
std::size_t TableSize();

}  // namespace Mekvora::Contact::GeometryPair
