// The reference geometry every model holds for its coordinate system: the node "projectXYZ", its
// axis vectors "projectX", "projectY", "projectZ" and the coordinate planes "planeXY", "planeXZ",
// "planeYZ", all internal and hidden from the model text.
#pragma once

#include <cstdint>

class assembly;
class dmsPassport;

// The axis and plane colours of the root model (COLORREF values: red, green, blue in the low bytes).
inline constexpr std::uint32_t kAxisColorX = 202;
inline constexpr std::uint32_t kAxisColorY = 0x408000;
inline constexpr std::uint32_t kAxisColorZ = 16463887;

// Makes the node, its three axis vectors, an unnamed length value and the three planes, in that
// order, each listed before the anchor (appended without one) and a child of the model. The axis
// vectors of a sub-model keep the default colour of their type.
void MakeGlobalSystemDefaults(assembly& model, dmsPassport* anchor);

// Installs the maker of the reference geometry among the default-object makers.
void RegisterGlobalSystemDefaults();
