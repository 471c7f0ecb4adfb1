// What both halves of the function monitor share: the window type of its children and the texts it shows.
#pragma once

#include <string>

#include <QString>

#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "shell/vdShell_0E.h"

namespace vdmon::function_monitor {

constexpr int kFunctionType = 1020;

inline QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

inline std::string resourceText(int id, const char* fallbackUtf8)
{
    std::string text;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->LoadMessage(id, text);
    return text.empty() ? fromUtf8(fallbackUtf8) : text;
}

inline std::string UnitText(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text;
}

}  // namespace vdmon::function_monitor
