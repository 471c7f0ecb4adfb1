#include "geometry/mass/MassControlHook.h"

namespace {

MassControlSum g_sum = nullptr;
MassControlSwitch g_isOn = nullptr;

}  // namespace

void SetMassControlSum(MassControlSum sum) { g_sum = sum; }

bool MassAddedByControls(const dmsMIP& mip, double& added)
{
    added = 0;
    return g_sum && g_sum(mip, added);
}

void SetMassControlSwitch(MassControlSwitch isOn) { g_isOn = isOn; }

bool MassControlSwitchedOn(const dmsPassport& control) { return !g_isOn || g_isOn(control); }
