// DynamicsRunParameters: the run settings of a dynamics command, copied as one block into the run
// driver before every run.
#pragma once

#include <cstdint>

struct DynamicsRunParameters {
    // 0 classic Runge-Kutta, 1 adaptive Runge-Kutta-Fehlberg, 2 explicit Euler, 3 implicit Euler,
    // 4 Gear, 5 Park with constant step, 6 Park with automatic step.
    std::int32_t methodIndex = 0;
    double step = 0.01;           // s, standard integration step
    double minStep = 0.0001;      // s
    double maxStep = 0.1;         // s
    double constantStep = 0.01;   // s, step of the constant-step methods
    double absTolerance = 0.001;  // absolute error
    double relTolerance = 0.001;  // relative error
    // Degree of the two-fold splitting of the start steps (multistep methods).
    std::int32_t splitDegree = 4;
    double minOutputInterval = 0;  // s, least time between two outputs
    bool outputBeforeEvent = true;
    bool outputAfterEvent = true;
    // Results are output every outputStep-th integration step.
    std::int32_t outputStep = 1;
    double interval = 1.0;  // s, length of the run
};
