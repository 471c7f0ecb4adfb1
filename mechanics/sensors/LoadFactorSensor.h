// "loadFactor": the g-load of a body's point along a direction, (a - g)·d / 9.80665 with a the point's
// acceleration and g gravity at the point, averaged over the last accepted steps of a run.
#pragma once

#include <functional>

#include "base/Vector3.h"
#include "mechanics/aero/SampleWindow.h"
#include "mechanics/sensors/HistorySensors.h"
#include "mechanics/sensors/KinematicSensors.h"

class GravityBase;

class dmsLoadFactor : public KinematicSensor, public Mekvora::BaseVariable::AverageVariable {
public:
    static constexpr int kMethodCode = 3833;
    // 1 / 9.80665: the standard acceleration of gravity is one unit of load.
    static constexpr double kPerStandardGravity = 0.10197162129779283;
    dmsLoadFactor();

    bool Update() override { return Verify(); }
    // Reads the body, the vector, the point and the fixing flag; level at least 4; averaging over the
    // steps that AveragingSteps gives (3 for this class, which has no averaging key).
    bool Verify() override;
    // Captures the point and the direction in body axes and the model's gravity.
    bool Fixation() override;
    // Clears the window and the integrated value.
    void ReleaseFixation() override;
    // The mean over the recorded steps once there are two samples; the instantaneous value before.
    void Compute() override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;
    // The instantaneous value is the rate of the integrated value.
    bool ComputeDerivative(double* derivatives) override;
    // After each accepted step: (time, integrated value) into the window.
    void StepNotification(bool beforeOutput) override;

    // (a - g)·d / 9.80665 for the current state; false when the direction cannot be had.
    bool Instantaneous(double& out);
    int AveragingCount() const { return steps_; }

private:
    dmsBody* body_ = nullptr;
    dmsVector* vector_ = nullptr;
    BasePoint* point_ = nullptr;
    GravityBase* gravity_ = nullptr;
    bool useBodyCopy_ = true;
    int steps_ = 0;
    std::function<bool()> refresher_;
    Vector3 direction_;
    Vector3 directionInBody_;
    Vector3 pointInBody_;
    SampleWindow window_;
};

// Adds the class to the table of sensor classes and its descriptor to the dictionary's build.
void InstallLoadFactorSensorKind();
