// The mass that mass controls add to a mass-inertia object during a run. The controls live above this
// library: their family installs the function at start-up, and without it no object has controls.
#pragma once

class dmsMIP;

// Answers whether any mass control (switched on or off) acts on the object and puts the sum of the
// switched-on controls' integrals (kg) into `added`.
using MassControlSum = bool (*)(const dmsMIP& mip, double& added);

void SetMassControlSum(MassControlSum sum);

// The installed function's answer; false with `added` 0 when none is installed.
bool MassAddedByControls(const dmsMIP& mip, double& added);
