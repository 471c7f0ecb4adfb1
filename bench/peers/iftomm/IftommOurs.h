// Our engine on the benchmark problems: a model file read as the program reads it, its command "run"
// replaced by the one under test, the initial conditions solved, then one timed run through the run
// driver. Every integration step is seen; the measured quantity is taken at the output times from the
// two steps around each (quintic Hermite from the quantity and its first two derivatives, or the step
// itself when it lands on the time).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bench/peers/iftomm/IftommRun.h"

namespace iftomm {

// A recorded body at one step: its atom's origin (the centre of mass of a rigid body), velocity and
// acceleration, angular velocity and acceleration, and orientation (row-major), all global; its mass.
struct BodyState {
    std::array<double, 3> p{}, v{}, a{}, w{}, alpha{};
    std::array<double, 9> r{1, 0, 0, 0, 1, 0, 0, 0, 1};
    double mass = 0;
};

// The measured quantity with its first and second time derivatives.
struct Sample {
    std::vector<double> q, dq, ddq;
};

// The quantity from the recorded bodies now and at the start of the run.
using Extract = std::function<void(const std::vector<BodyState>& now, const std::vector<BodyState>& start, Sample&)>;

struct OursProblem {
    std::string text;                 // the model text
    std::vector<std::string> bodies;  // the bodies recorded, in the order Extract reads them
    Extract extract;
    std::vector<bool> angles;   // components that are angles (rad): followed through every step past ±π
    std::vector<double> times;  // output times
};

// The text with its statement "command run = ...;" replaced by "command run = <command>;".
std::string WithCommand(const std::string& text, const std::string& command);

// One run (its wall time is the command's run alone); a run longer than wallCap seconds is stopped and
// fails. With outputEvery > 1 the command's frames fall only on the output times (its "stepOut"): the steps
// between them are counted, not read.
Outcome RunOurs(const OursProblem& problem, const std::string& command, double wallCap, long long outputEvery = 1);

// Reads, fixes and solves the initial conditions of the text without running it; the recorded bodies
// at the start, or an error.
bool StartState(const OursProblem& problem, std::vector<BodyState>& start, std::string& error);

}  // namespace iftomm
