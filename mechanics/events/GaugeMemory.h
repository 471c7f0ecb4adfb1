// The memory sensor of an event: it holds the value a measured sensor had when the event last fired.
// Unlike a computed sensor it is no part of the design state, so the end of a run leaves it with the
// value of the last firing.
#pragma once

#include "model/values/dmsSensorConst.h"

class dmsGaugeMemory : public dmsSensorConst {
public:
    // The value and its valid mark stay; only the cache stamp goes back to the design state.
    void ReleaseFixation() override;
};
