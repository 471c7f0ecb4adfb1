/*
 * Carries a memory sensor's value and validity across the base class's release.
 */
#include "mechanics/events/GaugeMemory.h"

void dmsGaugeMemory::ReleaseFixation()
{
    const double value = CachedValue();
    const bool valid = IsValid();
    dmsSensorConst::ReleaseFixation();
    SetComputed(value, valid);
}
