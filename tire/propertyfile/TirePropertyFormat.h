// The first pass over a ".tir" tire property file: the format name that its [MODEL] section gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Mekvora::Tire {

// True when the whole text fits the section rules; format then holds the quoted value of the last
// PROPERTY_FILE_FORMAT line of a [MODEL] section, or stays as it was when there is none. On false,
// diagnostic (when given) receives one line with the line number, the reason and an excerpt. headerOffset (when
// given) receives the byte offset of the [MODEL] header whose format line gave format.
bool ParseTirePropertyFormat(std::string_view text, std::string& format, std::string* diagnostic = nullptr,
                             std::size_t* headerOffset = nullptr);

}  // namespace Mekvora::Tire
