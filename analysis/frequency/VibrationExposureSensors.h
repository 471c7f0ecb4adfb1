// The vibration-exposure sensors: "vibration" (a person) and "vibration2" (a vehicle body) follow a node
// fixed to a body, record the three components of that point's acceleration relative to the ground in
// the node's axes while a process interval is open, and at its end evaluate the histories in
// third-octave bands: RMS and frequency-weighted accelerations, the generalised value and the relative
// levels of safety, fatigue and comfort.
#pragma once

#include <array>
#include <memory>

#include "analysis/frequency/SpectrumTable.h"
#include "analysis/frequency/VibrationExposure.h"
#include "base/Vector3.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"

class Part;
class dmsNode;

namespace Mekvora {
enum class dmsVibrationActionManSensors {
    Ax,
    Ay,
    Az,
    Ax_rms,
    Ay_rms,
    Az_rms,
    Ux,
    Uy,
    Uz,
    U,
    rAx_safety,
    rAy_safety,
    rAz_safety,
    rAx_tiredness,
    rAy_tiredness,
    rAz_tiredness,
    rAx_comfort,
    rAy_comfort,
    rAz_comfort
};
}  // namespace Mekvora

// The evaluated values in their order: Ux, Uy, Uz, U, Ax_rms, Ay_rms, Az_rms, fatigue X, Y, Z, safety X,
// Y, Z, comfort X, Y, Z.
using VibrationResults = std::array<double, 16>;

class dmsVibrationActionSen : public dmsSensorArray {
public:
    // The number of outputs the class shows (19 or 6) and the highest frequency it evaluates (Hz).
    dmsVibrationActionSen(int methodCode, int outputCount, double frequencyLimit);
    ~dmsVibrationActionSen() override;

    // The body, the node and a ground must be there before a run: (5,1) naming the sensor otherwise.
    bool Verify() override;
    // Takes the ground, the body and the node, and the node's place on the body; not recording, not
    // evaluated. False (with its message) when one of the three is missing.
    bool Fixation() override;
    void ReleaseFixation() override;
    // Outputs 0 to 2 are measured at every output step.
    bool Update() override;

    // Drops the histories and starts recording.
    void StartRecording();
    // Ends recording and evaluates the histories; true when evaluated (now or before).
    bool Evaluate();
    // Deletes the histories and forgets the evaluation.
    void DropRecording();
    // One sample of the node's acceleration at the current model time.
    void RecordSample();

    bool ComputeOutput(int index) override;

    bool IsRecording() const { return recording_; }
    bool IsEvaluated() const { return evaluated_; }
    const VibrationResults& Results() const { return results_; }
    const SpectrumTable* History(int axis) const { return histories_[static_cast<std::size_t>(axis)].get(); }
    double FrequencyLimit() const { return frequencyLimit_; }

private:
    bool TakeParameters(bool report);
    void InvalidateOutputs();

    std::array<std::unique_ptr<SpectrumTable>, 3> histories_;
    std::int16_t viewWord_ = -1;
    VibrationExposureData norms_;
    VibrationResults results_{};
    Vector3 current_;
    bool recording_ = false;
    bool evaluated_ = false;
    double lastSampleTime_ = -1.0;
    double frequencyLimit_;
    Part* body_ = nullptr;
    Part* ground_ = nullptr;
    dmsNode* node_ = nullptr;
    Vector3 nodeInBody_;                        // l: the node origin in body coordinates
    Matrix3 axesInBody_ = Matrix3::identity();  // the node's axes in body coordinates
};

// "vibration": every output.
class dmsVibrationActionMan : public dmsVibrationActionSen, public Mekvora::Semantic<dmsVibrationActionMan> {
public:
    static constexpr int kMethodCode = 4107;
    dmsVibrationActionMan();
};

// "vibration2": the accelerations and their RMS values only; the evaluation is the full one.
class dmsVibrationActionCar : public dmsVibrationActionSen, public Mekvora::Semantic<dmsVibrationActionCar> {
public:
    static constexpr int kMethodCode = 4108;
    dmsVibrationActionCar();
};

// The norms of the third-octave bands 0.8 … 80 Hz: boundaries, weightings, duration factors and centres.
VibrationExposureData VibrationNorms();

// Adds the two sensors to the dictionary and to the maker of sensor arrays.
void InstallVibrationExposureSensors();
