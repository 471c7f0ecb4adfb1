// The Keldysh tire model: a wheel on a plane road whose lateral force and aligning moment come from two states
// of the contact patch that the run integrates, the patch's lateral deflection y and its twist angle phi. The
// normal force follows from the one-point contact and the volume the tire displaces. State rates, V the wheel's
// speed over the road, alpha its slip angle (positive when the wheel moves towards its axis, +y, whether it rolls
// forwards or backwards: atan(v_y / |v_x|)):
//   dy/dt = V (alpha - phi),  dphi/dt = V (alpha_K y - beta phi - gammaCoefficient gamma) - psi',
// psi' the rate at which the wheel's heading turns about the road normal (w . n for an upright wheel; a
// cambered wheel's spin, whose part along the normal is w sin(gamma), turns no heading: taken into the twist,
// it made a wheel rolling straight at 3 degrees of camber carry a side force of twice its load, of the other
// sign backwards). The camber's own part is the gamma coefficient's: rolling straight, the patch settles at
// phi = 0, y = gammaCoefficient gamma / alpha_K, forwards and backwards.
// y grows as the wheel moves to +y over the patch that holds on the road: the patch lies at -y from the wheel's
// plane, and the carcass pulls the wheel back towards it. phi is the patch's turn against the wheel: it turns
// back as the wheel turns on it. Force laws:
//   F_y = -lateralStiffness y + sigma gamma F_n,  M_x = (ro gamma - sigma y) F_n,  M_z = heelStiffness phi.
// So the lateral force opposes the slip and the aligning moment turns a rolling wheel towards its path and a
// wheel turned on the spot back (with F_y = +lateralStiffness y, or + w . n in the twist, a wheel rolling free
// sideways or turned standing ran away).
// The states live in two program integral variables that the tire's initialiser made; the model installs
// their rates when it is made and sets both to 0 when the wheel leaves the road.
#pragma once

#include <any>
#include <memory>

#include "tire/tire/TireForce.h"

namespace Mekvora::Tire {

class Keldysh : public TireModel<Keldysh>, public DataStorage<KeldyshCalcData> {
public:
    // The construction data must hold a KeldyshCalcData (std::bad_any_cast otherwise).
    Keldysh(const CalcData& common, const std::any& modelData, SensorValues& outputs);
    static std::unique_ptr<TireForce> Create(const CalcData& common, const std::any& modelData, SensorValues& outputs)
    {
        return std::make_unique<Keldysh>(common, modelData, outputs);
    }

    CalcData& Record() { return this->data; }
    // False when |gamma| exceeds pi/3 in contact or a state cannot be read.
    bool calculate();
    void acceptStep(bool) {}
    void setActive(bool) {}
    ContactPointInfo contactPoint();

    // The rates of the two states; the wheel off the road gives 0.
    bool LateralDeflectionRate(double& rate) const;
    bool TwistRate(double& rate) const;
    // Slip angle of the wheel over road body 0 for the current velocities and wheel axis.
    double SlipAngle() const;
    // The rate at which the wheel's heading (its rolling direction in the road plane) turns about the road
    // normal, rad/s: the yaw of the twist rate. For an upright wheel it is w . n; a cambered wheel's spin has a
    // part along the normal that does not turn it.
    double HeadingRate() const;

    double normalLoad = 0;      // N, tabulated
    double normalForce = 0;     // F_n, damped, N
    Vector3 loadVector;         // normalLoad n
    Vector3 normalForceVector;  // F_n n
    double contactNormalForce = 0;
    double lateralForce = 0;       // F_y, N
    double overturningMoment = 0;  // M_x, N m
    double aligningMoment = 0;     // M_z, N m
    Vector3 forcePoint;            // where the lateral force acts
    Wrench wheelWrench;            // the total on the wheel about its centre
    double camber = 0;             // rad
    double distance = 0;           // t, wheel centre to the road along the normal, m
    double deflection = 0;         // m
    double lateralDeflection = 0;  // y at this calculation, m
    double twistAngle = 0;         // phi at this calculation, rad
    SensorValues* outputs = nullptr;

private:
    // Evaluates the pair, takes the road normal and the camber, and decides the contact; without contact both
    // states are set to 0.
    bool FindContact();
    // The contact frame's axes for the current wheel axis: x_c, y_c.
    void ContactAxes(Vector3& x, Vector3& y) const;
    bool ReadState(const BaseVariable::ProgramVarIntegral* state, double& value) const;
};

}  // namespace Mekvora::Tire
