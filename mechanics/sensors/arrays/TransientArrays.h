// The transient-process array ("transientParams"): it watches one input sensor after a process has been
// started during a dynamic run and reports whether and when the response settled, the settled value, the
// first entry into the confidence band around it, the overshoot, and the running mean and deviation over
// a trailing window. Its running mean comes from an internal running-mean sensor that it owns.
#pragma once

#include <vector>

#include "mechanics/sensors/HistorySensors.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/Semantic.h"
#include "solver/equations/InternalVariable.h"

namespace Mekvora {
enum class dmsTransientParamsSensors { definedSS, steadyState, timeP, peak, timeN, mean, deviation };
}  // namespace Mekvora

// The running time mean of a source sensor over a trailing span, from the source's integral sampled at
// accepted steps. Inactive (invalid, reads 0) until Start; right after Start, with fewer than two
// samples, it reads the source itself.
class dmsSensorMeanProgramm : public dmsSensor, public Mekvora::BaseVariable::AverageVariableTime {
public:
    dmsSensorMeanProgramm();

    // The source and, with it, the update level (0 without a source).
    void SetSource(dmsSensor* source);
    void SetSpan(double span) { span_ = span; }
    // Activates the sensor and empties its window, which takes the stored span.
    void Start();

    bool Verify() override { return true; }
    bool Update() override { return true; }
    void ReleaseFixation() override;
    void Compute() override;
    bool ComputeDerivative(double* derivatives) override;
    void StepNotification(bool beforeOutput) override;

    dmsSensor* Source() const { return source_; }
    double Span() const { return span_; }
    bool Active() const { return active_; }

private:
    dmsSensor* source_ = nullptr;
    double span_ = 0.0;
    bool active_ = false;
};

class dmsTransientParams : public dmsSensorArray,
                           public Mekvora::Semantic<dmsTransientParams>,
                           public Mekvora::InternalVariable::InternalVariableObject {
public:
    static constexpr int kMethodCode = 4111;

    struct Sample {
        double value;
        double time;
    };

    dmsTransientParams();
    ~dmsTransientParams() override;

    // The outputs and, on the first call, the internal running-mean sensor listed just before the array.
    bool Update() override;
    // (20,19) when parameter 0 is no sensor; (20,85) for an interval without the time dimension or below
    // zero; (20,87)…(20,89) for a tolerance of the wrong dimension and (20,90) for a negative one.
    bool Verify() override;
    // Clears the samples, the outputs and the started mark.
    bool Fixation() override;
    bool ComputeOutput(int index) override;

    // The process begins now: samples are taken from the next accepted step on.
    void Start();
    // After an accepted step (before its output): takes a sample and, once a whole interval has passed
    // since the start, the mean, the deviation and, the first time the window lies within tolerance,
    // the steady state with its times and the overshoot.
    void StepNotification(bool beforeOutput) override;

    dmsSensor* Input() const { return input_; }
    dmsSensorMeanProgramm* MeanSensor() const { return meanSensor_; }
    double Interval() const { return interval_; }
    double AbsAccuracy() const { return absAccuracy_; }
    double RelAccuracy() const { return relAccuracy_; }
    double AbsBand() const { return absBand_; }
    double RelBand() const { return relBand_; }
    bool Started() const { return started_; }
    const std::vector<Sample>& Samples() const { return samples_; }

private:
    void ResetOutputs();
    void WriteOutputs();

    dmsSensor* input_ = nullptr;
    dmsSensorMeanProgramm* meanSensor_ = nullptr;
    double interval_ = 0.0;
    double absAccuracy_ = 0.0;
    double relAccuracy_ = 0.0;
    double absBand_ = 0.0;
    double relBand_ = 0.0;
    std::vector<Sample> samples_;
    double mean_ = 0, deviation_ = 0, steadyState_ = 0, peak_ = 0, timeP_ = 0, timeN_ = 0, definedSS_ = 0;
    bool started_ = false;
    double startTime_ = 0.0;
};

// Adds the transient-process array to the maker of sensor arrays (the dictionary describes it already).
void InstallTransientArrays();
