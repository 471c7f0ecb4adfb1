// The strict check of typed numbers: the whole text must be one decimal number, blanks around it allowed.
#pragma once

#include <string>

// On true `value` holds the number; on false it is left as it was.
bool TryParseDouble(const std::string& text, double& value);
