#include "base/ProductTitle.h"

#include <string>

#include <fmt/format.h>

std::string_view ProductTitle()
{
    static const std::string title = fmt::format("{} {}{}{} ({})", "MekvoraSuite", "1.01.06", "", "", "Linux x64");
    return title;
}
