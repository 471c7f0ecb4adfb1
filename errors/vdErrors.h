// The one export of the vdErrors library: the message text of (group, code).
#pragma once

#include <string>

namespace vd {

// UTF-8 text with its class prefix and unfilled "@n" placeholders; empty when the pair is unknown.
std::string errorText(int group, int code);

}  // namespace vd
