// Edits of a file's text, for tests that write a file as users bring it from a plain one.
#pragma once

#include <string>

namespace mekvora::test {

// The text with every `from` in it replaced by `to`, left to right; what a replacement writes is not searched again.
inline std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace mekvora::test
