// The benchmark problems in the two reference peers, built as our own peer programs of the shared
// benchmark folder build them (Simbody: a tree of mobilizers with constraints closing the loops;
// MuJoCo: a kinematic tree with equality constraints), each run to the given output times.
#pragma once

#include <string>
#include <vector>

#include "bench/peers/iftomm/IftommRun.h"

namespace iftomm {

// Problem ids: "A01", "A02-N2", "A02-N10", "A02-N40", "A03", "A04", "A05".
// Simbody's integrator "RKM" (Runge-Kutta-Merson) or "CPodes" (BDF, Newton) at the accuracy; the
// four-bars project at every step, as they must to pass their singular positions.
Outcome RunSimbody(const std::string& id, const std::string& integrator, double accuracy,
                   const std::vector<double>& times, double wallCap);

// MuJoCo's equality settings: its defaults; solref (2h, 1) with solimp near 1; solref (h/2, 1) with
// the refsafe rule off.
enum class MujocoEquality { Default, TwiceStep, HalfStepUnsafe };
// Whether the problem closes loops with equality constraints (the settings then matter).
bool MujocoHasEquality(const std::string& id);
// MuJoCo's RK4 (implicit false) or its implicit integrator at step h.
Outcome RunMujoco(const std::string& id, bool implicit, MujocoEquality equality, double h,
                  const std::vector<double>& times, double wallCap);

}  // namespace iftomm
