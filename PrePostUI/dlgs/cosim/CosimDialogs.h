// The co-simulation objects' edit entries open these dialogs: the flow-solver set-up for "flowVision" objects, the
// Engee set-up for "engee" ones.
#pragma once

namespace vd::window {

void installCosimulationDialogs();

}  // namespace vd::window
