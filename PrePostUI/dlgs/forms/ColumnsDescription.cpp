/*
 * Turns a form table's description text into column records in one pass over its characters. The
 * outer scan finds where pairs and columns end and hands each pair that has a key to applyPair,
 * which stores it in the column being built. Values of "unit" and "items" go through a second,
 * smaller scan that splits them at commas. Outside quotes and brackets the last character closes
 * what is open, so a text needs no final separator.
 */
#include "PrePostUI/dlgs/forms/ColumnsDescription.h"

namespace vd::window {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

// Unknown keys are passed over. A repeated "title" or "object" replaces the earlier one, while
// repeated "unit" and "items" add to their lists.
void applyPair(ColumnDescription& column, const std::string& key, std::string_view value)
{
    if (key == "widget") {
        if (value == "vdComboBox")
            column.kind = 1;
    } else if (key == "title") {
        column.title = std::string(value);
    } else if (key == "object") {
        column.object = std::string(value);
    } else if (key == "unit") {
        for (std::string& unit : parseDescriptionList(value))
            column.units.push_back(std::move(unit));
    } else if (key == "items") {
        for (std::string& item : parseDescriptionList(value))
            column.items.push_back(std::move(item));
    }
}

}  // namespace

std::vector<std::string> parseDescriptionList(std::string_view value)
{
    std::vector<std::string> out;
    if (value.empty())
        return out;
    const std::size_t last = value.size() - 1;
    bool inQuotes = false;
    bool quoted = false;  // the current element had quotes
    std::size_t elementStart = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    for (std::size_t j = 0; j <= last; ++j) {
        const char c = value[j];
        if (c == '"') {
            if (!inQuotes) {
                start = end = j + 1;
                quoted = true;
            } else {
                end = j;
            }
            inQuotes = !inQuotes;
        }
        // In the value "a, b",c with its quotes, the comma at 2 is skipped as quoted, the one at 6
        // ends the element "a, b", and the last character ends c. A comma that is itself the last
        // character adds no further empty element.
        if (inQuotes || (c != ',' && j != last))
            continue;
        if (quoted) {
            out.emplace_back(value.substr(start, end - start));
        } else {
            // An unquoted element is the text since the previous comma, without the blanks around it.
            const std::size_t stop = c == ',' ? j : j + 1;
            out.push_back(trimmed(value.substr(elementStart, stop - elementStart)));
        }
        quoted = false;
        elementStart = j + 1;
    }
    return out;
}

std::vector<ColumnDescription> parseColumnsDescription(std::string_view text)
{
    std::vector<ColumnDescription> columns;
    if (text.empty())
        return columns;
    const std::size_t last = text.size() - 1;
    bool inQuotes = false;
    bool inBrackets = false;
    bool semicolonParity = false;
    std::size_t keyStart = 0;
    std::size_t equalsPos = 0;
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    ColumnDescription column;
    for (std::size_t i = 0; i <= last; ++i) {
        const char c = text[i];
        // Quotes inside brackets stay part of the value, because parseDescriptionList needs them
        // to split it.
        if (c == '"' && !inBrackets) {
            if (!inQuotes)
                valueStart = valueEnd = i + 1;
            else
                valueEnd = i;
            inQuotes = !inQuotes;
        }
        if (inQuotes)
            continue;
        if (c == '[') {
            inBrackets = true;
            valueStart = i + 1;
            continue;
        }
        if (c == ']') {
            inBrackets = false;
            valueEnd = i;
        } else if (inBrackets) {
            continue;
        }
        if (c == '=')
            equalsPos = i;
        if (c == ';') {
            const bool second = semicolonParity;
            semicolonParity = !semicolonParity;
            if (second) {
                // In ";;" the first semicolon has already applied the column's last pair, so the
                // column is complete here. The fresh object matters: a move leaves kind at its old
                // number, and the next column would inherit it.
                columns.push_back(std::move(column));
                column = ColumnDescription{};
            }
        } else if (c != ',' && i != last) {
            continue;
        }
        // The pair that ends here.
        const std::string key =
            equalsPos > keyStart ? trimmed(text.substr(keyStart, equalsPos - keyStart)) : std::string();
        std::string_view value;
        // Quotes and brackets set both bounds of the value; a bare one runs from the "=" to the
        // separator. In "title=AB" the last character belongs to the value, so stop is 8 and not
        // 7.
        if (valueStart < valueEnd) {
            value = text.substr(valueStart, valueEnd - valueStart);
        } else if (equalsPos + 1 <= i) {
            const std::size_t stop = (i == last && c != ',' && c != ';') ? i + 1 : i;
            if (stop > equalsPos + 1)
                value = text.substr(equalsPos + 1, stop - equalsPos - 1);
        }
        if (!key.empty())
            applyPair(column, key, value);
        if (i == last)
            columns.push_back(std::move(column));
        // All positions move past the separator together. A piece without "=" then has equalsPos
        // equal to keyStart, which gives an empty key and is ignored.
        keyStart = equalsPos = valueStart = valueEnd = i + 1;
    }
    return columns;
}

}  // namespace vd::window
