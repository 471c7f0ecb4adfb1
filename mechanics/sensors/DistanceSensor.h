// "distance": the shortest distance between two construction objects (bodies, surfaces, planes, lines,
// points) and their two closest points, from one of the two distance calculators.
#pragma once

#include <memory>

#include "base/Vector3.h"
#include "mechanics/sensors/DistanceCalculators.h"
#include "mechanics/sensors/InternalVariableObject.h"
#include "model/core/DependencySets.h"
#include "model/variables/dmsSensor.h"

class dmsDistance : public dmsSensor, public Mekvora::InternalVariable::InternalVariableObject {
public:
    static constexpr int kMethodCode = 3849;
    // 17 bytes of the sensor, then the two closest points (six doubles).
    static constexpr std::size_t kDistanceStateSize = kStateSize + 48;
    dmsDistance();

    bool Update() override { return Verify(); }
    // (20,117) for an object that is no construction object (or that the calculator cannot use),
    // (20,118) for one that moves without being fixed to a body or depends on more than positions,
    // (20,119) for the same object twice. Binds the calculator and measures once.
    bool Verify() override;
    void ReleaseFixation() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    // The bodies the two objects are fixed to.
    DependencySets CollectDependencies() override;
    // Either phase: the contact calculator's step counter.
    void StepNotification(bool beforeOutput) override;
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    const Vector3& FirstPoint() const { return firstPoint_; }
    const Vector3& SecondPoint() const { return secondPoint_; }
    // The two measured objects (null before the check binds them, and once one of them is deleted).
    BaseGeom* FirstObject() const;
    BaseGeom* SecondObject() const;
    // True when the geometry kernel measures (calculation setting is_use_rgk_distance_calculator, or
    // no contact machinery installed).
    bool UsesKernel() const { return usesKernel_; }

private:
    // Drops the calculator and the two objects.
    void Unbind();
    // False (and unbound) once a measured object has left its parameter (deleted) or none was bound.
    bool StillBound();

    BaseGeom* first_ = nullptr;
    BaseGeom* second_ = nullptr;
    std::unique_ptr<Mekvora::Distance::DistanceCalculatorBase> calculator_;
    bool usesKernel_ = true;
    Vector3 firstPoint_;
    Vector3 secondPoint_;
};

// Adds the class to the table of sensor classes and its descriptor to the dictionary's build.
void InstallDistanceSensorKind();
