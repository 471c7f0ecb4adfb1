// The (group, code) pairs of the messages logged since the last reset, for tests that check what a
// check or a computation reported.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/MessageLog.h"

namespace frequencytest {

inline std::uint64_t& ReportMark()
{
    static std::uint64_t mark = 0;
    return mark;
}

inline void ResetReports() { ReportMark() = messageCount(); }

inline std::vector<std::pair<int, int>> Reports()
{
    std::vector<std::pair<int, int>> codes;
    const auto& entries = MessageLog::instance().entries();
    for (std::uint64_t i = ReportMark(); i < entries.size(); ++i)
        codes.emplace_back(entries[i].group, entries[i].code);
    return codes;
}

}  // namespace frequencytest
