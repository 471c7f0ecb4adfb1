// The program's name for itself: caption of the main window and of the start-up message.
#pragma once

#include <string_view>

// "MekvoraSuite 1.01.06 (Linux x64)"; built once, the same characters on every call.
std::string_view ProductTitle();

// The date of this version, shown beside the title at start-up.
inline constexpr std::string_view kProductVersionDate = "20.07.2026";
