// Tire-road pairs: one road joined with the tire's contact geometry, answering at every evaluation where the
// tire meets that road. A tire over several roads has one pair per road, all sharing the contact geometry; a
// pair's index is its road's index in the calculation data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tire/road/MicroProfileRoad.h"
#include "tire/tire/EquivalentVolume.h"

namespace Mekvora::Road {
class Road;
namespace Geometry {
class RoadGeometry;
}
}  // namespace Mekvora::Road

namespace Mekvora::Tire {

class TireRoadPair {
public:
    virtual ~TireRoadPair() = default;
    // Updates the contact geometry's data of this pair for the current wheel and road positions.
    virtual void Evaluate() = 0;

    // The direction of the rays of sector c in the road frame, for the wheel of the last evaluation near the
    // road: the direction each of the sector's elements was cast along.
    Vector3 RayDirection(const Geometry::EquivalentVolume& volume, std::size_t c) const;

    int pairIndex = -1;
    bool nearRoad = false;
    const Road::Geometry::RoadGeometry* roadGeometry = nullptr;
    Geometry::TireContact* contact = nullptr;

protected:
    // Gives the equivalent volume its sector grid and one slot per list for this pair.
    void AddPairSlots(Geometry::EquivalentVolume& volume);
    // The wheel in the road frame and this pair's element ray origins in it.
    void PlaceElements(Geometry::EquivalentVolume& volume);

    CoordinateFrame wheelInRoad_;  // of the last PlaceElements
};

// A range of grid road cells (rows i0..i1, columns j0..j1) and the highest point of the road over it.
struct CellRangeTop {
    std::size_t i0 = 1, i1 = 0, j0 = 0, j1 = 0;  // none yet
    double top = 0;
};

// What the rays of one sector share in a pass of the equivalent volume over a road, and what they found: the
// sector's ray direction in the road frame, its reciprocal drop, its squared length and the road's highest point
// under the sector; the elements that came into contact and the span of those the rays met.
struct SectorRays {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    Vector3 direction;
    double perDrop = 0, squared = 0, top = 0;
    Geometry::VolumeElement* elements = nullptr;
    std::size_t count = 0;  // the sector's rays
    std::uint64_t sector = 0;
    std::uint64_t contacts = 0;
    // The rays met, from first to end - 1: first and end for the rays from 64 on, bit j of `met` for each ray
    // j below 64.
    std::size_t first = kNone, end = 0;
    std::uint64_t met = 0;
    // Grid roads: the direction's x and y in steps of the cells per unit of the ray parameter, and their
    // difference (the rate at which a ray crosses the cells' diagonals).
    double du = 0, dv = 0, sideRate = 0;
};

template <int RoadKind, int ContactKind>
class TireRoadPairCommon : public TireRoadPair {
};

// One ray from the wheel centre straight down the road's normal; plane roads only.
class OnePointContactPlaneRoad : public TireRoadPairCommon<0, 0> {
public:
    OnePointContactPlaneRoad(const Road::Road& road, Geometry::OnePointContact& contact);
    void Evaluate() override;

private:
    Geometry::OnePointContact& point_;
};

// Every element of the equivalent volume casts its ray at a road of kind K (0 plane, 1-3 micro-profile kinds,
// 4 surface, 5 OpenCRG), once the tire is within the road's bounding sphere. Rays that cannot reach the road
// are left out first: a sector whose lowest ray end stands above the road's highest point under the tire,
// then under the sector itself, and a ray whose end stands above the latter, would be refused by the road's
// own height test, so the elements in contact and their depths are those of every ray cast.
template <int K>
class EquivalentVolumeRoadCommon : public TireRoadPairCommon<K, 1> {
public:
    EquivalentVolumeRoadCommon(const Road::Road& road, Geometry::EquivalentVolume& volume);
    void Evaluate() override;
    void QueryElements();

private:
    Geometry::EquivalentVolume& volume_;
    // Grid roads: the planes of the cells the rays met lately, in slots chosen by the cell's row and column
    // (16 by 16 cells side by side never share a slot), kept from one evaluation to the next, since a cell's
    // planes depend on the road alone; and per ray, the slot it took last. The table is cleared when the road's
    // samples are not those it was filled from.
    std::vector<Road::Geometry::GridCellPlanes> cellTable_;
    std::vector<Road::Geometry::GridCellPlanes*> rayCells_;
    const void* cellTableSamples_ = nullptr;
    std::vector<CellRangeTop> rangeTops_;        // grid roads: the tops of the cell ranges the sectors asked for lately
    CellRangeTop tireRange_;                     // grid roads: the cells under the tire's footprint lately
    std::vector<double> rayRadii_, rayHeights_;  // of the rays that may end lowest, per evaluation
    std::vector<unsigned char> kept_;            // scratch: whether ray j may end lowest
    std::vector<SectorRays> sectorRays_;         // scratch: the sectors whose rays may reach the road
    std::vector<double> sectorLanes_;            // scratch: the listed sectors' ray heights, then their tops
};

// The pair for the road's geometry kind and the contact's kind; std::out_of_range for a combination that has
// none (a one-point contact on anything but a plane road).
std::shared_ptr<TireRoadPair> MakeTireRoadPair(const Road::Road& road, Geometry::TireContact& contact);

}  // namespace Mekvora::Tire
