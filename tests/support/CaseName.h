// The name of one case of a parameterised test, made from its label: letters and digits are kept and
// every run of other characters becomes one underscore, so that a failing case names itself.
#pragma once

#include <string>
#include <string_view>

namespace mekvora::test {

inline std::string caseName(std::string_view label)
{
    std::string name;
    bool gap = false;
    for (const char c : label) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) {
            if (gap && !name.empty())
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? std::string("unnamed") : name;
}

}  // namespace mekvora::test
