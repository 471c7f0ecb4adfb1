// Pieces of the head of a result text table: one line per column with its name and unit text, and
// the names of all columns in one row. Texts are byte strings, copied unchanged; the caller owns the
// stream.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The text itself, or "[]" when it is empty (a text of blanks is not empty).
std::string TextOrEmptyList(std::string text);
// Every text followed by one blank; no line end.
void WriteSpacedTexts(const std::vector<std::string>& texts, std::ostream& out);
// The name, a blank, the unit text ("[]" when empty) and a line end; the line is flushed.
void WriteNameUnitLine(std::ostream& out, const std::string& name, const std::string& unitText);
// One name-unit line per pair, as far as the shorter list goes.
void WriteNameUnitLines(const std::vector<std::string>& names, const std::vector<std::string>& unitTexts,
                        std::ostream& out);
