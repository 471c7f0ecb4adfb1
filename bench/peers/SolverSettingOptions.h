// Two calculation settings a user may change, taken from a bench's command line, so that a bench measures our
// engine as a user who changes them would run it:
//   --relinearise-above X   the atoms' change (of orientation and inertia) since the constraint matrices were last
//                           built above which they are rebuilt ("limitDeviation_GM", 1e-24 by default: at every solve
//                           after any change)
//   --no-projection         positions and velocities are not corrected onto the constraints ("corrPos" and "corrVel"
//                           off): the acceleration solve alone, for a measure of what the projections cost
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/CalcSettings.h"

namespace mekvora::bench {

// True when `option` is one of the two (its value, for the first, taken through `value`).
inline bool TakeSolverSettingOption(const std::string& option, const std::function<std::string()>& value)
{
    CalcSettings& s = calcSettings();
    if (option == "--relinearise-above") {
        s.limitDeviation_GM = std::atof(value().c_str());
        return true;
    }
    if (option == "--no-projection") {
        s.corrPos = s.corrVel = false;
        return true;
    }
    return false;
}

// The settings a run takes when they are not the defaults, for the head of a bench's table.
inline void PrintSolverSettings(std::FILE* to)
{
    const CalcSettings& s = calcSettings();
    const CalcSettings defaults;
    if (s.limitDeviation_GM != defaults.limitDeviation_GM)
        std::fprintf(to, "constraint matrices rebuilt above a change of %g (limitDeviation_GM)\n", s.limitDeviation_GM);
    if (!s.corrPos || !s.corrVel)
        std::fprintf(to, "positions and velocities not projected onto the constraints (corrPos, corrVel off)\n");
}

}  // namespace mekvora::bench
