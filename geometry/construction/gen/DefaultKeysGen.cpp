// Build-time generator of the table of default values of scalar key parameters: reads
// geometry/construction/data/default_keys.tsv, checks every row (key names and codes unique, numbers that
// read whole and finite, unit fields of six exponents and a quantity code, known formats and verified marks)
// and writes the C++ table. The key codes are checked against the vocabulary's names at compile time.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Fail(int line, const std::string& what)
{
    std::cerr << "default_keys.tsv:" << line << ": " << what << "\n";
    ++failures;
}

struct Row {
    int line = 0;
    std::string name;
    long code = 0;
    std::string value;
    long exponents[6] = {};
    long quantity = 0;
    std::string format;
    std::string verified;  // "false", "true"
    long verifiedType = 0;
    long verifiedMethod = 0;
};

bool ReadLong(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool ReadUnit(const std::string& text, Row& row)
{
    const auto semicolon = text.find(';');
    if (semicolon == std::string::npos)
        return false;
    std::istringstream in(text.substr(0, semicolon));
    std::string item;
    int n = 0;
    while (std::getline(in, item, ',')) {
        if (n == 6 || !ReadLong(item, row.exponents[n]))
            return false;
        ++n;
    }
    return n == 6 && ReadLong(text.substr(semicolon + 1), row.quantity) && row.quantity >= 0 && row.quantity <= 19;
}

bool ReadVerified(const std::string& text, Row& row)
{
    row.verified = "false";
    if (text == "-")
        return true;
    row.verified = "true";
    if (text == "V")
        return true;
    if (text.rfind("V:", 0) != 0)
        return false;
    const auto slash = text.find('/');
    return slash != std::string::npos && ReadLong(text.substr(2, slash - 2), row.verifiedType) &&
           ReadLong(text.substr(slash + 1), row.verifiedMethod) && row.verifiedType > 0 && row.verifiedMethod > 0;
}

const std::map<std::string, std::string> kFormats = {
    {"R", "DefaultKeyFormat::Real"},
    {"I", "DefaultKeyFormat::Integer"},
    {"INF", "DefaultKeyFormat::Unbounded"},
    {"FUNCTION", "DefaultKeyFormat::Function"},
};

std::vector<Row> ReadRows(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        ++failures;
        return {};
    }
    std::vector<Row> rows;
    std::set<std::string> names;
    std::set<long> codes;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(text);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() != 6) {
            Fail(line, "six fields expected");
            continue;
        }
        Row row;
        row.line = line;
        row.name = fields[0];
        if (row.name.rfind("key", 0) != 0)
            Fail(line, "a key name starts with \"key\": " + row.name);
        if (!names.insert(row.name).second)
            Fail(line, "key repeated: " + row.name);
        if (!ReadLong(fields[1], row.code) || row.code <= 0)
            Fail(line, "key code: " + fields[1]);
        else if (!codes.insert(row.code).second)
            Fail(line, "key code repeated: " + fields[1]);
        row.value = fields[2];
        char* end = nullptr;
        const double v = std::strtod(row.value.c_str(), &end);
        if (row.value.empty() || !end || *end != '\0' || !std::isfinite(v))
            Fail(line, "value is not a finite number: " + row.value);
        if (!ReadUnit(fields[3], row))
            Fail(line, "unit: six exponents and a quantity code 0..19 expected: " + fields[3]);
        row.format = fields[4];
        if (!kFormats.count(row.format))
            Fail(line, "format: R, I, INF or FUNCTION expected: " + row.format);
        if (!ReadVerified(fields[5], row))
            Fail(line, "verified: -, V or V:type/method expected: " + fields[5]);
        rows.push_back(row);
    }
    return rows;
}

void Write(const std::string& path, const std::vector<Row>& rows)
{
    std::ostringstream out;
    out << "// Generated from geometry/construction/data/default_keys.tsv; do not edit.\n"
        << "#include \"geometry/construction/DefaultParameterKeys.h\"\n"
        << "#include \"model/vocabulary/dmsCodes.h\"\n\n";
    for (const Row& row : rows)
        out << "static_assert(dmsKey::" << row.name << " == " << row.code << ", \"" << row.name
            << ": the key code differs from the vocabulary's\");\n";
    out << "\nnamespace {\nconst DefaultKeyRow kRows[] = {\n";
    for (const Row& row : rows) {
        out << "    {dmsKey::" << row.name << ", " << row.value << ", {";
        for (int i = 0; i < 6; ++i)
            out << (i ? ", " : "") << row.exponents[i];
        out << "}, " << row.quantity << ", " << kFormats.at(row.format) << ", " << row.verified << ", "
            << row.verifiedType << ", " << row.verifiedMethod << "},\n";
    }
    out << "};\n}  // namespace\n\n"
        << "std::span<const DefaultKeyRow> DefaultKeyRows() { return kRows; }\n";
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    if (!file) {
        std::cerr << path << ": cannot be written\n";
        ++failures;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: DefaultKeysGen <default_keys.tsv> <output.cpp>\n";
        return 2;
    }
    std::vector<Row> rows = ReadRows(argv[1]);
    if (rows.empty() && failures == 0)
        Fail(0, "the table is empty");
    if (failures)
        return 1;
    // Sorted by key code, so the program can look a key up by bisection.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.code < b.code; });
    Write(argv[2], rows);
    return failures ? 1 : 0;
}
