// The multi-point Mekvora tire models on the equivalent volume: every cell of the sector grid meets the road
// along its own ray, the normal force follows from the displaced volume and the tangential forces from brush
// elements that stick to the road and slide at the friction limit.
// MekvoraM2 applies the road's forces to the wheel body; MekvoraM3 lets the road act on a tread ring, a body of
// its own joined to the rim by a six-component spring-damper (MekvoraM3.h).
// Index k: odd k a plane road (normal forces along the road's normal), even k any road (each sector's own
// normal); k = 0 and 1 compute the tangential forces, k = 2 and 3 the normal forces only.
#pragma once

#include <any>
#include <cstdint>
#include <memory>

#include "tire/tire/MekvoraM1.h"
#include "tire/tire/TireForce.h"

namespace Mekvora::Tire {

namespace Geometry {
class EquivalentVolume;
}

// Steps the two multi-point models share.
namespace MultiPoint {

// The normal forces of the plane (true) or the general variant with the velocity and angular velocity of the
// body that carries the equivalent volume.
void EvaluateNormalForces(MekvoraCalcData& d, bool plane, const Vector3& velocity, const Vector3& angularVelocity);
// The road bodies' wrenches: each takes minus its share of the normal and tangential wrenches (given about
// centre), moved to its own frame origin.
void DistributeToRoads(MekvoraCalcData& d, const Vector3& centre);
// Area of the sliding elements in contact over the area of all elements in contact, over the active sectors;
// 0 when no element is in contact.
double SlidingShare(const Geometry::EquivalentVolume& volume);
// Every element of every sector free (state 0).
void FreeElements(Geometry::EquivalentVolume& volume);
// After an accepted step (not the one before an output) in contact: the elements' states are updated, the new
// contacts anchored where they touched down during the step, and all committed; body: the index of the body
// that carries the equivalent volume.
void CommitElements(MekvoraCalcData& d, bool beforeOutput, std::uint64_t body);
// On deactivation (on false) every element of the contact geometry, when there is one, becomes free.
void SetActive(MekvoraCalcData& d, bool on);
// The eleven outputs of a multi-point tire in contact: slip angle and longitudinal slip of body wheel against
// road body contactRoadIndex, camber, total force and moment in the contact frame, deflection, sliding share.
void WriteOutputs(const MekvoraCalcData& d, std::uint64_t wheel, SensorValues& out);
// The contact point query: the contact afresh on the body at index body; all zero without contact.
ContactPointInfo QueryContact(MekvoraCalcData& d, bool plane, std::uint64_t body);

}  // namespace MultiPoint

template <int K>
class MekvoraM2 : public TireModel<MekvoraM2<K>>, public MekvoraTireModel, public DataStorage<MekvoraCalcData> {
public:
    static constexpr bool kPlane = K == 1 || K == 3;
    static constexpr bool kTangential = K == 0 || K == 1;

    // The construction data must hold a MekvoraCalcData (std::bad_any_cast otherwise).
    MekvoraM2(const CalcData& common, const std::any& modelData, SensorValues& outputs);
    static std::unique_ptr<TireForce> Create(const CalcData& common, const std::any& modelData, SensorValues& outputs)
    {
        return std::make_unique<MekvoraM2>(common, modelData, outputs);
    }

    CalcData& Record() { return this->data; }
    bool calculate();
    void acceptStep(bool beforeOutput);
    void setActive(bool on);
    ContactPointInfo contactPoint();

    std::uint64_t contactBodyIndex = 0;  // the wheel body
    SensorWriter sensorWriter;
};

extern template class MekvoraM2<0>;
extern template class MekvoraM2<1>;
extern template class MekvoraM2<2>;
extern template class MekvoraM2<3>;

}  // namespace Mekvora::Tire
