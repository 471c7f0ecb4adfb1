/*
 * Connects the vibration action sensors to the start and finish of a process: both method codes
 * share one pair of callbacks, which cast the generic object to the sensor.
 */
#include "analysis/frequency/VibrationProcessReforms.h"

#include "analysis/frequency/VibrationExposureSensors.h"
#include "mechanics/reforms/ReformSensors.h"

namespace {

void StartVibration(dmsPassport& array)
{
    if (auto* sensor = dynamic_cast<dmsVibrationActionSen*>(&array))
        sensor->StartRecording();
}

bool FinishVibration(dmsPassport& array)
{
    auto* sensor = dynamic_cast<dmsVibrationActionSen*>(&array);
    // An object of another class counts as a failed finish.
    return sensor && sensor->Evaluate();
}

}  // namespace

void InstallVibrationProcessReforms()
{
    const ProcessArrayActions actions{&StartVibration, &FinishVibration};
    RegisterProcessArray(dmsVibrationActionMan::kMethodCode, actions);
    RegisterProcessArray(dmsVibrationActionCar::kMethodCode, actions);
}
