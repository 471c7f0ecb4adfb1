// The tables of the parametric-sweep viewers, without Qt: the final sensor values against one varied
// parameter (one curve per combination of the others) and the trajectories of every computed point.
#pragma once

#include <memory>
#include <vector>

class TableD;
class dmsComParametricSweep;

namespace vdresp {

// Final values against parameter k for the ticked sensors (flags in sensor order). Null when the
// parameter has no values or no sensor is ticked. A row of a sweep that stopped early has NaN (a gap) in
// the columns no computed point filled.
std::unique_ptr<TableD> BuildSweepFinalTable(const dmsComParametricSweep& sweep, std::size_t k,
                                             const std::vector<bool>& ticked);
// One table per computed point with trajectories: argument 0 is time, d > 0 the sensor d - 1.
std::vector<std::unique_ptr<TableD>> BuildSweepTrajectoryTables(const dmsComParametricSweep& sweep, std::size_t d,
                                                                const std::vector<bool>& ticked);

}  // namespace vdresp
