// Sensors that measure the solver instead of the mechanism: the integrator's last step, the largest
// constraint errors of the active solver, the projection and corrector iteration counts, the order
// the implicit methods show and their three corrector measures; and the relative time an event uses
// as its timer. They read the calculation through the published SolverStateView only.
#pragma once

#include <array>
#include <string_view>

#include "model/variables/SolverStateView.h"
#include "model/variables/dmsSensor.h"

// The common part: method code 11, one component, level 1, not valid until computed in a run.
class SolverStateSensor : public dmsSensor {
public:
    static constexpr int kMethodCode = 11;

protected:
    explicit SolverStateSensor(const Unit& unit);
    // Sets the value and validity as the implicit methods' sensors do: valid with an integrator of
    // method index above 2.
    void ComputeImplicitMeasure(double (*measure)(const SolverStateView&));
    // The position or velocity errors of the active solver; kinds 0 and 4 leave the value.
    void ComputeConstraintError(bool (SolverStateView::*error)(double&) const);
    // The iteration counts: the driver's for kinds 1 and 2, the integrator's for kind 3.
    void ComputeIterations(double (SolverStateView::*driver)() const, double (SolverStateView::*integrator)() const);
};

class dmsIntegratorStep : public SolverStateSensor {
public:
    dmsIntegratorStep();
    void Compute() override;
};

class dmsPositionError : public SolverStateSensor {
public:
    dmsPositionError();
    void Compute() override { ComputeConstraintError(&SolverStateView::MaxPositionError); }
};

class dmsVelocityError : public SolverStateSensor {
public:
    dmsVelocityError();
    void Compute() override { ComputeConstraintError(&SolverStateView::MaxVelocityError); }
};

class dmsOrderPark : public SolverStateSensor {
public:
    dmsOrderPark();
    void Compute() override;
};

class dmsNIterPark : public SolverStateSensor {
public:
    dmsNIterPark();
    void Compute() override;
};

class dmsMaxRelDeltaPark : public SolverStateSensor {
public:
    dmsMaxRelDeltaPark();
    void Compute() override;
};

class dmsMaxRelAVPark : public SolverStateSensor {
public:
    dmsMaxRelAVPark();
    void Compute() override;
};

class dmsMaxRelAVDeltaPark : public SolverStateSensor {
public:
    dmsMaxRelAVDeltaPark();
    void Compute() override;
};

class dmsNIterPos : public SolverStateSensor {
public:
    dmsNIterPos();
    void Compute() override
    {
        ComputeIterations(&SolverStateView::DriverPositionIterations, &SolverStateView::IntegratorPositionIterations);
    }
};

class dmsNIterVel : public SolverStateSensor {
public:
    dmsNIterVel();
    void Compute() override
    {
        ComputeIterations(&SolverStateView::DriverVelocityIterations, &SolverStateView::IntegratorVelocityIterations);
    }
};

// The time since its event last fired (0 before); valid with value 0 when new.
class dmsRelativeTime : public dmsSensor {
public:
    dmsRelativeTime();
    // Starts counting from the current model time (done by the event each time it fires).
    void RestartTimer();
    bool Running() const { return running_; }
    double StartTime() const { return startTime_; }

    void Compute() override;
    // Stops the timer and sets its start to 0.
    bool Fixation() override;
    // The sensor's 17 bytes, then the running byte and the start time (8 bytes, little-endian).
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

private:
    double startTime_ = 0.0;
    bool running_ = false;
};

// The solver-state sensor a root model holds under that default name ("IntegratorStep",
// "constraint_pos_error_max", ..., "nIterVel"), unnamed; null for any other name.
dmsSensor* CreateSolverStateSensor(std::string_view defaultName);
// The ten default names in the order of the sensors' table.
const std::array<std::string_view, 10>& SolverStateSensorNames();
