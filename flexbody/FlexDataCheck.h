// The checks of a flexible body's modal data that a run relies on: finite node positions, masses and radii that
// are numbers and not negative, a body with mass, finite mode shapes and frequencies of the selected modes; and
// the memory the run tables of the selected modes take.
#pragma once

#include <optional>
#include <string>

#include "solver/atoms/AtomFlexData.h"

namespace Mekvora::FlexBody {

// The first value of the data a run cannot use: what it is (in words, with its node or mode), its value and what
// it should be.
struct FlexDataFault {
    std::string quantity;
    double value = 0;
    std::string rule;
};

std::optional<FlexDataFault> FindFlexDataFault(const AtomFlexData& d);

// A selected mode (or a set of them) that moves the body as a rigid body, which its frame already does: the mass
// matrix of the frame and the modes is then singular, and no run can solve it. Reads the invariants of the
// selected modes, so it is asked after they are made.
std::optional<FlexDataFault> FindRigidModeFault(const AtomFlexData& d);

// Bytes of the tables of pairs of selected modes that the invariants and the run make (K² entries each).
double ModalTableBytes(const AtomFlexData& d);

}  // namespace Mekvora::FlexBody
