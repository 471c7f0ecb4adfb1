// The single-contact Mekvora tire model: the normal force from the volume the tire displaces below the road,
// the rolling resistance from the load and the rolling speed, and the tangential forces from a blend of a
// sliding friction law and a brush contact patch chosen by the longitudinal slip. Between integration steps
// the wheel frame used for the contact is offset from the wheel body by the carcass compliance.
// Index: 0 equivalent volume, 1 one-point contact on a plane road, 2 and 3 the same without tangential forces.
#pragma once

#include <any>
#include <array>
#include <memory>

#include "tire/tire/BrushContactPatch.h"
#include "tire/tire/TireForce.h"

namespace Mekvora::Tire {

class MekvoraTireModel {};

// Where a model writes the eleven outputs of its element.
struct SensorWriter {
    const void* model = nullptr;
    SensorValues* outputs = nullptr;
};

template <int K>
class MekvoraM1 : public TireModel<MekvoraM1<K>>, public MekvoraTireModel, public DataStorage<MekvoraCalcData> {
public:
    static constexpr bool kOnePoint = K == 1 || K == 3;
    static constexpr bool kTangential = K == 0 || K == 1;

    // The construction data must hold a MekvoraCalcData (std::bad_any_cast otherwise).
    MekvoraM1(const CalcData& common, const std::any& modelData, SensorValues& outputs);
    static std::unique_ptr<TireForce> Create(const CalcData& common, const std::any& modelData, SensorValues& outputs)
    {
        return std::make_unique<MekvoraM1>(common, modelData, outputs);
    }

    CalcData& Record() { return this->data; }
    bool calculate();
    void acceptStep(bool beforeOutput);
    void setActive(bool) {}
    ContactPointInfo contactPoint();

    CoordinateFrame wheelFrame;
    std::array<double, 6> complianceOffset{};  // rotation vector, then translation, in the wheel body frame
    BrushContactPatch patchModel;
    int frictionMode = 0;  // 0 sliding, 1 blended, 2 adhesion
    double adhesionWeight = 0;
    double rollingResistanceMoment = 0;
    SensorWriter sensorWriter;

private:
    void UpdateWheelFrame();
    // The rolling and radial directions of a wheel with the axis a on a road of the normal n (global).
    static void NonSpinningAxes(const Vector3& a, const Vector3& n, Vector3& rolling, Vector3& radial);
    // Step 5 of the one-point variants: false without contact.
    bool OnePointContactState();
    // The normal force at the contact frame of this state (made before).
    void OnePointNormalForce();
    double EffectiveRadius() const;
    double slipAngle_ = 0;
    double slip_ = 0;
    // The carcass twist of the compliance offset along the rolling direction and the wheel's radial direction
    // towards the road (axes that do not spin with the wheel, made from its axis and the road normal): the
    // carcass deflects under the contact, whatever part of the rim is down there. The rotation of the offset
    // is taken from them at every calculation; at the step where it was set it is the one kept above.
    double twistAlongRolling_ = 0;
    double twistAlongRadius_ = 0;
};

extern template class MekvoraM1<0>;
extern template class MekvoraM1<1>;
extern template class MekvoraM1<2>;
extern template class MekvoraM1<3>;

}  // namespace Mekvora::Tire
