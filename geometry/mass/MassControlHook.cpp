#include "geometry/mass/MassControlHook.h"

namespace {

MassControlSum g_sum = nullptr;

}  // namespace

void SetMassControlSum(MassControlSum sum) { g_sum = sum; }

bool MassAddedByControls(const dmsMIP& mip, double& added)
{
    added = 0;
    return g_sum && g_sum(mip, added);
}
