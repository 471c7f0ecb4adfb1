/*
 * Hashes cell indices, files topologies under their cells and divides a box into cells. A filing
 * runs Begin, Add for each topology, then End; it overwrites the last filing in place and notes
 * any difference, so End sorts only after a change. The count of sortings lets the domain's
 * searches tell whether recorded couples still hold.
 */
#include "contact/domains/RegularGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Mekvora::Contact::Domain {

namespace {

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

std::uint64_t Widened(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

constexpr double kHighest = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::size_t CellIndexHash::operator()(const CellIndex& c) const
{
    std::uint64_t seed = 0;
    for (const std::int32_t v : {c.i, c.j, c.k}) {
        seed = Mix(seed + 0x9E3779B9ULL + Widened(v));
    }
    return static_cast<std::size_t>(seed);
}

void CellTable::Begin(const std::vector<Topology::TopologyPtr>& topologies)
{
    changed = list != &topologies;
    list = &topologies;
    count = 0;
}

void CellTable::Add(std::uint32_t position, const CellIndex& cell)
{
    Add(position, cell, (*list)[position]->CreationIndex());
}

void CellTable::Add(std::uint32_t position, const CellIndex& cell, std::uint64_t creation)
{
    const FiledTopology entry{cell, position, creation};
    // Entries below filed.size() are still the last filing's, so an equal one is left alone.
    if (count < filed.size()) {
        if (!(filed[count] == entry)) {
            filed[count] = entry;
            changed = true;
        }
    } else {
        filed.push_back(entry);
        changed = true;
    }
    ++count;
}

void CellTable::End()
{
    // After five entries, a filing of three cuts the two old ones and must sort again.
    if (count != filed.size()) {
        filed.resize(count);
        changed = true;
    }
    if (!changed) {
        return;
    }
    sorted.assign(filed.begin(), filed.end());
    // Positions are unique, so the order is total and the same in every process.
    std::sort(sorted.begin(), sorted.end(), [](const FiledTopology& a, const FiledTopology& b) {
        if (!(a.cell == b.cell)) {
            return CellBefore(a.cell, b.cell);
        }
        return a.position < b.position;
    });
    changed = false;
    ++sortings;
}

void CellTable::Refile(const std::vector<Topology::TopologyPtr>& topologies)
{
    Begin(topologies);
    // Counting every old entry as filed keeps End from cutting them; it then sorts only if the
    // list is another vector.
    count = filed.size();
    End();
}

RegularGrid::RegularGrid(const Vector3& boxExtents, double edge) : requestedEdge(edge)
{
    for (int a = 0; a < 3; ++a) {
        const auto axis = static_cast<std::size_t>(a);
        const double e = boxExtents.element(static_cast<std::uint8_t>(a));
        extents[axis] = e;
        halfExtents[axis] = 0.5 * e;
        const double ratio = e / edge;
        // !(e > 0) also catches a NaN extent; a zero edge fails as an infinite ratio.
        if (!(e > 0) || !std::isfinite(ratio) || ratio < 0 || std::floor(ratio) > kHighest) {
            // No cell along this axis: no index can lie in [0, -1].
            cellCounts[axis] = -1;
            cellSize[axis] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        cellCounts[axis] = static_cast<std::int32_t>(std::floor(ratio));
        // Extent 10 with edge 3 gives 3 cells of 3.33. An extent below the edge gives count 0 and
        // an infinite size, which puts every finite coordinate at index 0, inside.
        cellSize[axis] = e / cellCounts[axis];
    }
}

}  // namespace Mekvora::Contact::Domain
