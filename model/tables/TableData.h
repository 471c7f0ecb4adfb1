// The two-argument table as read from its "tb2" text: the value and the two arguments with their
// names and units, the grid of column arguments, the row arguments and the values row by row. The
// numbers are kept as written; the accessors give them in SI.
#pragma once

#include <string>
#include <vector>

#include "base/Unit.h"

class saFile;
class dmsPassport;

struct TableData {
    std::string valueName, columnName, rowName;
    std::string valueUnitText, columnUnitText, rowUnitText;
    Unit valueUnit, columnUnit, rowUnit;
    int startLine = 0;
    int columnCount = 0;
    int rowCount = 0;
    std::vector<double> columnArguments;
    std::vector<double> rowArguments;
    std::vector<double> values;  // row r, column c at r * columnCount + c

    // Empties the record; the start line stays.
    void Clear();
    double ArgumentAt(int i) const { return columnArguments[static_cast<std::size_t>(i)] * columnUnit.factor; }
    double RowArgumentAt(int i) const { return rowArguments[static_cast<std::size_t>(i)] * rowUnit.factor; }
    double GridValue(int row, int column) const
    {
        return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount) +
                      static_cast<std::size_t>(column)] *
               valueUnit.factor;
    }
};

// Reads a "tb2" text into the table, replacing its contents. False (the table empty) after the reason
// was reported: (3,0) for a source that cannot be opened, the reader's message for a wrong text.
bool ReadTableData(TableData& table, saFile& source);

// Checks the grid of a table from a data file: at least 2 x 2 (19,179), arguments rising (19,180)
// and apart (19,182), the rows before the columns; reported with the element's name.
bool CheckTableData(const TableData& table, const dmsPassport* element);
