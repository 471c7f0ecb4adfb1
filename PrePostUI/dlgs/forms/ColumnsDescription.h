// The column description of a form table: "key=value" pairs that describe the columns of the table one after
// another. Pairs end at "," and at ";"; every second ";" ends a column (so columns stand between ";;"), and the
// text's end ends the last one. A value is double-quoted, bracketed or bare. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vd::window {

// One described column, before it becomes a column of the table model.
struct ColumnDescription {
    int kind = 0;  // 1 a column of fixed items (widget "vdComboBox"), 0 free values
    std::string title;
    std::string object;  // the name the form binds the column by
    std::vector<std::string> items;
    std::vector<std::string> units;
};

// The columns the description gives, in order; an empty text gives none, and text that ends inside quotes or
// brackets gives no last column.
std::vector<ColumnDescription> parseColumnsDescription(std::string_view text);

// The elements of a list value ("unit", "items"): double-quoted elements as written between their quotes,
// unquoted ones trimmed; elements are separated by commas outside quotes.
std::vector<std::string> parseDescriptionList(std::string_view value);

}  // namespace vd::window
