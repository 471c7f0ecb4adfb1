/*
 * Writes column names and unit texts for the head of a text table, putting "[]" for an empty unit
 * so that a name-unit line keeps its second field.
 */
#include "model/tables/ResultHeadWriters.h"

#include <algorithm>

std::string TextOrEmptyList(std::string text)
{
    if (text.empty())
        return "[]";
    return text;
}

void WriteSpacedTexts(const std::vector<std::string>& texts, std::ostream& out)
{
    for (const auto& text : texts)
        out << text << ' ';
}

void WriteNameUnitLine(std::ostream& out, const std::string& name, const std::string& unitText)
{
    out << name << ' ' << TextOrEmptyList(unitText) << '\n';
    out.flush();
}

void WriteNameUnitLines(const std::vector<std::string>& names, const std::vector<std::string>& unitTexts,
                        std::ostream& out)
{
    // Entries beyond the shorter list are left out.
    const std::size_t count = std::min(names.size(), unitTexts.size());
    for (std::size_t i = 0; i < count; ++i)
        WriteNameUnitLine(out, names[i], unitTexts[i]);
}
