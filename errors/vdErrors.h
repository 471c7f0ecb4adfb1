// The one export of the vdErrors library: the message text of (group, code).
#pragma once

#include <string>

// Everything else in the library stays hidden; only this function is part of its interface.
#if defined(_WIN32)
#if defined(VDERRORS_BUILDING)
#define VDERRORS_API __declspec(dllexport)
#else
#define VDERRORS_API __declspec(dllimport)
#endif
#else
#define VDERRORS_API __attribute__((visibility("default")))
#endif

namespace vd {

// UTF-8 text with its class prefix and unfilled "@n" placeholders; empty when the pair is unknown.
VDERRORS_API std::string errorText(int group, int code);

}  // namespace vd
