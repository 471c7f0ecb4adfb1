// Reads the value of one header assignment ("set" name "=" quoted text ";") of a model text without
// parsing the text; used to learn a model's "modelName" or "class" cheaply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes between the quotes of the first statement that sets the name to a quoted text; none when
// no such statement comes before the scan meets something it does not expect.
std::optional<std::string> FindHeaderAssignment(std::string_view text, std::string_view name);
