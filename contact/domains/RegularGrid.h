// The regular grid of a box-shaped contact domain: cell indices, cell sets, the registries that file topologies
// under their cells, and the rule that places a point in a cell.
#pragma once

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/mem_fun.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/random_access_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <cstdint>
#include <memory>

#include "base/Vector3.h"
#include "contact/domains/NodeRecycler.h"
#include "contact/topology/ContactTopology.h"

namespace Mekvora::Contact::Domain {

// The position of a cell along the grid's three axes.
struct CellIndex {
    std::int32_t i = 0;
    std::int32_t j = 0;
    std::int32_t k = 0;
    friend bool operator==(const CellIndex&, const CellIndex&) = default;
};

// hash_combine of i, j and k (each sign-extended) from seed 0.
struct CellIndexHash {
    std::size_t operator()(const CellIndex& c) const;
};

// The registry's own hash of a cell: seed i + 0x9E3779B9, then j and k by the classic combine step.
struct CellRegistryHash {
    std::size_t operator()(const CellIndex& c) const;
};

using CellSet = boost::unordered_flat_set<CellIndex, CellIndexHash>;

// A topology filed under a cell.
struct CellEntry {
    Topology::TopologyPtr topology;
    CellIndex cell;

    std::int32_t I() const { return cell.i; }
    std::int32_t J() const { return cell.j; }
    std::int32_t K() const { return cell.k; }
};

namespace CellRegistryIndex {
inline constexpr int Sequence = 0;
inline constexpr int ByI = 1;
inline constexpr int ByJ = 2;
inline constexpr int ByK = 3;
inline constexpr int ByCell = 4;
}  // namespace CellRegistryIndex

namespace mi = boost::multi_index;

// Filed entries by insertion order, by each axis index and by cell. Nodes come from a recycler, so a registry
// refilled every search allocates nothing once it has held as many entries.
using CellRegistry = mi::multi_index_container<
    CellEntry,
    mi::indexed_by<mi::random_access<>,
                   mi::ordered_non_unique<mi::const_mem_fun<CellEntry, std::int32_t, &CellEntry::I>>,
                   mi::ordered_non_unique<mi::const_mem_fun<CellEntry, std::int32_t, &CellEntry::J>>,
                   mi::ordered_non_unique<mi::const_mem_fun<CellEntry, std::int32_t, &CellEntry::K>>,
                   mi::hashed_non_unique<mi::member<CellEntry, CellIndex, &CellEntry::cell>, CellRegistryHash>>,
    RecyclingAllocator<CellEntry>>;

// An empty registry whose nodes are recycled.
CellRegistry MakeCellRegistry();

// The cells over a box: counts floor(extent / edge) per axis, the cells filling the box exactly. An axis whose
// count is not a finite number within the 32-bit range, or whose extent is not positive, has no cell (count
// -1), and then no point lies in the grid.
struct RegularGrid {
    RegularGrid() = default;
    RegularGrid(const Vector3& boxExtents, double edge);

    // The cell of a point given in the box's own frame (centre at the origin); inside when 0 <= index <= count
    // on every axis. Coordinates are clamped in double before they become 32-bit indices.
    bool CellOfLocal(const Vector3& local, CellIndex& cell) const;
    // The 32-bit cell index of a coordinate along an axis (floor, clamped to the 32-bit range; NaN gives the
    // lowest index).
    std::int32_t AxisIndex(int axis, double coordinate) const;

    CellSet occupiedCells;
    std::array<double, 3> extents{};
    std::array<double, 3> halfExtents{};
    std::array<double, 3> cellSize{};
    double requestedEdge = 0;
    std::array<std::int32_t, 3> cellCounts{};
};

// floor(x) as a 32-bit integer, clamped in double to the 32-bit range; NaN gives the lowest value.
std::int32_t ClampedFloor(double x);

}  // namespace Mekvora::Contact::Domain
