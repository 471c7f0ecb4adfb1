// What the readers of aerodynamic data files share: the XML document from disk or from the packed
// project, quantities with their units in square brackets, and the line of a place in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "base/Unit.h"

namespace aero {

struct Quantity {
    double value = 0;
    bool valid = false;
};

// "number [unit]": the number must start the text after white space (no "+"), anything between it and
// the "[" is ignored, and the unit must have the dimension of the expected one. The value is in SI; a
// dimensionless unit leaves the number as written.
Quantity ParseQuantity(std::string_view text, const Unit& expected);

// The document at the path: in a packed project the entry of that name (none: an empty text), else the
// file on disk. The XML library's result, with its description of a failure.
pugi::xml_parse_result LoadXmlDataFile(pugi::xml_document& document, const std::string& path);
// The same, with the text the document was read from: the lines of its tables are counted in it, so that the file
// is read once for a load and the lines are those of the text that was read.
pugi::xml_parse_result LoadXmlDataFile(pugi::xml_document& document, const std::string& path, std::string& text);

// Whether the current project was opened from its packed file.
bool PackedProject();

// The line (from 1) of a byte offset of the file's text as the reader saw it; 0 when unknown.
int LineOfOffset(const std::string& path, std::ptrdiff_t offset);
int LineOfOffsetInText(std::string_view text, std::ptrdiff_t offset);

// The line of the file where the first line of the element's table text lies (line ends that open the
// text are skipped); 0 when unknown.
int TableLine(const std::string& path, const pugi::xml_node& element);
// The same in the text the document was read from (the file is not read again).
int TableLineInText(std::string_view text, const pugi::xml_node& element);

// The last write time of a file in whole seconds since 1970; `unknown` when it cannot be read or the
// path names a built-in text (":...").
constexpr std::int64_t kUnknownTime = std::numeric_limits<std::int64_t>::min();
std::int64_t LastWriteSeconds(const std::string& path);

// A reference area or length of an element's coefficients must be a number above zero: (19,201) with the
// element's name, the quantity (in the genitive: "площади S"), the value with its unit and the rule otherwise.
bool CheckPositiveReference(const std::string& element, const char* quantity, double value, const char* unit);

}  // namespace aero
