// The vibration-exposure sensors as process arrays of the "startProcess" and "finishProcess" reforms.
#pragma once

void InstallVibrationProcessReforms();
