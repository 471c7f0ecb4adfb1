// The sensors derived from other sensors (histories, extremes, sums of list elements) in the table of
// sensor classes by method code.
#pragma once

void InstallDerivedSensorKinds();
