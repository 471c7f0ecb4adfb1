// The mass control ("MIP_control_1"): makes the mass of one mass-inertia object change during a run by
// the integral of the sum of a list of sensors (kg/s), from zero at the start of the run. It is a model
// object and an integral variable that the run integrates beside the atoms' state.
#pragma once

#include <cstdint>
#include <vector>

#include "model/core/dmsPassport.h"
#include "model/variables/IntegralVariable.h"

class ControlMIC : public dmsPassport, public Mekvora::BaseVariable::IntegralVariable {
public:
    ControlMIC();
    ~ControlMIC() override;

    bool Update() override { return Verify(); }
    // (31,5) a MIP that takes no mass control, (31,10) a mass-change reform on that MIP, the list's own
    // check, (31,6) a sensor not of dimension mass/time; then the switches from "work".
    bool Verify() override;
    // Switches from "work"; the integral starts from 0.
    bool Fixation() override;
    // The integral back to 0.
    void ReleaseFixation() override;
    // While the model is fixed "on:"/"off:" are answered from the switched-on state.
    bool FlagEquals(int index, int value) override;
    // Int32 1 when off, 0 when on, then the integral (0.0 when off).
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads the 12 bytes back; a changed switch is broadcast as an object change (6038). Throws
    // std::runtime_error, nothing changed, when fewer than 12 bytes are left.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // derivative[state offset] := the sum of the sensors' values (while the derivative switch is on);
    // a sensor that cannot be computed adds nothing and logs (31,7). Always true.
    bool ComputeDerivative(double* derivatives) override;

    // The integral, kg.
    double AddedMass() const { return values.empty() ? 0.0 : values[0]; }
    bool IsSwitchedOn() const { return switchedOn_; }
    // The reforms that switch mass controls on and off.
    void SetSwitchedOn(bool on) { switchedOn_ = on; }
    bool DerivativeOn() const { return derivativeOn_; }

    // The run-time object pointers filled while the model is fixed; cleared by fixation and release.
    std::vector<dmsPassport*> runObjects;

private:
    void SwitchesFromWorkKey();

    bool derivativeOn_ = false;
    bool switchedOn_ = false;
};

// The mass-control family's descriptor and maker (a control whatever method is asked for).
void RegisterMipControlFamily();
