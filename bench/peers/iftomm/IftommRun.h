// What one run of a benchmark problem gives, in every engine.
#pragma once

#include <string>
#include <vector>

namespace iftomm {

// The measured quantity per output time.
using Trajectory = std::vector<std::vector<double>>;

struct Outcome {
    bool ok = false;
    std::string error;  // why the run gave no result
    double wall = 0;    // s, from the start of the integration through the last output
    long long steps = 0;
    Trajectory y;
};

}  // namespace iftomm
