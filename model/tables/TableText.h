// The table text (".tbl") beside the Table class: the mark that a table text is being read, and the
// unit text a column header is written with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Unit.h"

// The text a result table writes in a cell whose value could not be computed; Table::Read takes it as a
// value that is not a number.
const std::string& FailedValueCellText();

// Set while Table::Read is at work: a text editor showing a reader error then opens the table file.
bool IsReadingTableText();
// Raises the same mark for the time of one read of another table text form (the two-argument table).
struct TableTextReadingMark {
    TableTextReadingMark();
    ~TableTextReadingMark();
    TableTextReadingMark(const TableTextReadingMark&) = delete;
    TableTextReadingMark& operator=(const TableTextReadingMark&) = delete;
};

// A unit text that reads back as exactly this unit (factor and dimension): "" for the plain number,
// a unit symbol ("mm", "kN") or a product of symbols and powers ("kg m / s2"); empty as well when no
// such text exists (an exponent beyond what a unit text can hold).
std::string ExactUnitText(const Unit& unit, bool& found);

// Line and column (both from 1; a CR LF is one line end) of a byte offset of a text: where a reader error found
// at a token's start is shown.
struct TextPosition {
    std::int32_t line = 1;
    std::int32_t column = 1;
};
TextPosition PositionInText(std::string_view text, std::int64_t offset);
