// The regular grid of a box-shaped contact domain: cell indices, cell sets, the tables that file topologies under
// their cells, and the rule that places a point in a cell.
#pragma once

#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/Vector3.h"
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

using CellSet = boost::unordered_flat_set<CellIndex, CellIndexHash>;

// A topology filed under a cell: its cell, its position in the list it came from, and its creation index (which
// orders couples without reaching the topology, and tells a changed filing from the last one).
struct FiledTopology {
    CellIndex cell;
    std::uint32_t position = 0;
    std::uint64_t creation = 0;
    friend bool operator==(const FiledTopology&, const FiledTopology&) = default;
};

// Cell a before cell b: by i, then j, then k.
inline bool CellBefore(const CellIndex& a, const CellIndex& b)
{
    if (a.i != b.i) {
        return a.i < b.i;
    }
    if (a.j != b.j) {
        return a.j < b.j;
    }
    return a.k < b.k;
}

// The topologies of one list filed under their cells, kept twice: in list order, and sorted by cell (i, then j,
// then k; within a cell in list order). The search walks the sorted entries, so it visits the cells in space
// order and reaches a cell's neighbours by moving cursors forward through one compact array. The sorted copy is
// rebuilt only when the filing differs from the last one; refilled every search, the table allocates nothing
// once it has held as many entries.
class CellTable {
public:
    // Starts a new filing from the list (which must outlive the table's use).
    void Begin(const std::vector<Topology::TopologyPtr>& list);
    // Files the topology at a position of the list under a cell; positions come in increasing order.
    void Add(std::uint32_t position, const CellIndex& cell);
    // The same with the topology's creation index already read.
    void Add(std::uint32_t position, const CellIndex& cell, std::uint64_t creation);
    // Ends the filing: sorts again when it changed.
    void End();
    // Files the list again exactly as the last filing did (Begin, Add of every entry in list order, End): for
    // a search that found every entry under its last cell.
    void Refile(const std::vector<Topology::TopologyPtr>& list);

    // Filed entries in list order.
    const std::vector<FiledTopology>& InListOrder() const { return filed; }
    // Filed entries sorted by cell.
    const std::vector<FiledTopology>& InCellOrder() const { return sorted; }
    const Topology::TopologyPtr& TopologyOf(const FiledTopology& entry) const { return (*list)[entry.position]; }
    std::size_t Size() const { return filed.size(); }
    // Sortings done since the table was made (a filing that did not change is not sorted again).
    std::uint64_t Sortings() const { return sortings; }

private:
    const std::vector<Topology::TopologyPtr>* list = nullptr;
    std::vector<FiledTopology> filed;
    std::vector<FiledTopology> sorted;
    std::size_t count = 0;
    bool changed = false;
    std::uint64_t sortings = 0;
};

// The cells over a box: counts floor(extent / edge) per axis, the cells filling the box exactly. An axis whose
// count is not a finite number within the 32-bit range, or whose extent is not positive, has no cell (count
// -1), and then no point lies in the grid.
struct RegularGrid {
    RegularGrid() = default;
    RegularGrid(const Vector3& boxExtents, double edge);

    // The cell of a point given in the box's own frame (centre at the origin); inside when 0 <= index <= count
    // on every axis. Coordinates are clamped in double before they become 32-bit indices.
    inline bool CellOfLocal(const Vector3& local, CellIndex& cell) const;
    // The 32-bit cell index of a coordinate along an axis (floor, clamped to the 32-bit range; NaN gives the
    // lowest index).
    inline std::int32_t AxisIndex(int axis, double coordinate) const;

    std::array<double, 3> extents{};
    std::array<double, 3> halfExtents{};
    std::array<double, 3> cellSize{};
    double requestedEdge = 0;
    std::array<std::int32_t, 3> cellCounts{};
};

// floor(x) as a 32-bit integer, clamped in double to the 32-bit range; NaN gives the lowest value.
inline std::int32_t ClampedFloor(double x)
{
    if (std::isnan(x)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    const double f = std::floor(x);
    if (f <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(f);
}

std::int32_t RegularGrid::AxisIndex(int axis, double coordinate) const
{
    const auto a = static_cast<std::size_t>(axis);
    return ClampedFloor((coordinate + halfExtents[a]) / cellSize[a]);
}

bool RegularGrid::CellOfLocal(const Vector3& local, CellIndex& cell) const
{
    cell = {AxisIndex(0, local.x), AxisIndex(1, local.y), AxisIndex(2, local.z)};
    return 0 <= cell.i && cell.i <= cellCounts[0] && 0 <= cell.j && cell.j <= cellCounts[1] && 0 <= cell.k &&
           cell.k <= cellCounts[2];
}

}  // namespace Mekvora::Contact::Domain
