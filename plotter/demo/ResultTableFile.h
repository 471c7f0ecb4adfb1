// Reading of a result table text for the demo: comment lines, the column count, one "name[unit]"
// header per column, then the rows of numbers.
#pragma once

#include <string>
#include <vector>

struct ResultTable {
    std::vector<std::string> names;
    std::vector<std::string> units;
    std::vector<std::vector<double>> columns;
};

// Throws std::runtime_error with a plain message when the text is not a table.
ResultTable parseResultTable(const std::string& text);
ResultTable readResultTableFile(const std::string& path);
