// The mass that mass controls add to a mass-inertia object during a run. The controls live above this
// library: their family installs the function at start-up, and without it no object has controls.
#pragma once

class dmsMIP;
class dmsPassport;

// Answers whether any mass control (switched on or off) acts on the object and puts the sum of the
// switched-on controls' integrals (kg) into `added`.
using MassControlSum = bool (*)(const dmsMIP& mip, double& added);

void SetMassControlSum(MassControlSum sum);

// The installed function's answer; false with `added` 0 when none is installed.
bool MassAddedByControls(const dmsMIP& mip, double& added);

// Answers whether a mass control is switched on. Installed with the controls; without it a control
// counts as switched on.
using MassControlSwitch = bool (*)(const dmsPassport& control);

void SetMassControlSwitch(MassControlSwitch isOn);

bool MassControlSwitchedOn(const dmsPassport& control);
