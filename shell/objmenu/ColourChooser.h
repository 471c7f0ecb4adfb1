// The colour chooser of the program: the standard colour dialog with the program's own sixteen custom
// colours, which every chooser shares and changes in place, so that a colour added in one is offered by the
// next until the program ends. Colours are packed red + 256 green + 65536 blue.
#pragma once

#include <array>
#include <cstdint>

class QWidget;

namespace objmenu {

// All white at start.
std::array<std::uint32_t, 16>& CustomColours();

// Runs the chooser (owned by the given window, else the frame) at the record's colour; on confirmation the
// chosen colour is stored and true returned, otherwise the record is unchanged.
bool ChooseColorDialog(std::uint32_t& colour, QWidget* owner = nullptr);

}  // namespace objmenu
