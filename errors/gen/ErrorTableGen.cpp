// Build-time generator of the vdErrors table: reads the message texts and the per-group figures they must
// meet, checks every rule the main program relies on, and writes the C++ rows. Any broken rule fails the build,
// so a bad edit of the data file never reaches a shipped library.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string messagesPath;
    std::string groupsPath;
    std::string outputPath;
    std::optional<long> total;
    std::optional<long> shortest;
    std::optional<long> longest;
    std::optional<long> tabTexts;
    std::optional<long> plainTexts;
};

struct Row {
    int group = 0;
    int code = 0;
    std::string text;  // unescaped bytes
    int line = 0;
};

struct GroupFigures {
    int rows = 0, lowest = 0, highest = 0;
    int counts[4] = {0, 0, 0, 0};  // E, W, I, no prefix
    int line = 0;
};

const char* const kClassNames[4] = {"E", "W", "I", "none"};

class Report {
public:
    void error(const std::string& where, const std::string& what)
    {
        std::cerr << where << ": error: " << what << '\n';
        ++count_;
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

std::string location(const std::string& file, int line) { return file + ":" + std::to_string(line); }

bool parseInt(const std::string& s, int& out)
{
    if (s.empty() || s.size() > 10)
        return false;
    std::size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size())
        return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9')
            return false;
    long long v = std::stoll(s);
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Turns the two-character escapes of the data file back into the bytes they stand for; the data file is the only
// place a backslash may appear, so anything else after one is an error.
bool unescape(const std::string& raw, std::string& out, std::string& problem)
{
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (i + 1 == raw.size()) {
            problem = "a backslash ends the text";
            return false;
        }
        char next = raw[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else {
            problem = std::string("unknown escape \\") + next + " (texts may hold no backslash)";
            return false;
        }
    }
    return true;
}

// Texts go through a Windows-1251 conversion in the main program, so only ASCII and Russian letters survive intact.
bool checkCharacters(const std::string& text, std::string& problem)
{
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = b[i];
        if (c == '\r') {
            problem = "carriage return in the text";
            return false;
        }
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F))
            continue;
        if (c < 0x80) {
            problem = "control character " + std::to_string(c) + " in the text";
            return false;
        }
        bool russian = false;
        if (i + 1 < text.size()) {
            unsigned char d = b[i + 1];
            // А-Я, а-п, Ё under lead 0xD0; р-я, ё under lead 0xD1.
            if (c == 0xD0 && ((d >= 0x90 && d <= 0xBF) || d == 0x81))
                russian = true;
            else if (c == 0xD1 && ((d >= 0x80 && d <= 0x8F) || d == 0x91))
                russian = true;
        }
        if (!russian) {
            problem = "byte " + std::to_string(c) + " at offset " + std::to_string(i) +
                      " is neither ASCII nor a Russian letter in UTF-8";
            return false;
        }
        ++i;
    }
    return true;
}

// The log fills "@n" by plain search, so "@" must only ever start a one-digit placeholder 1..7 that no digit follows.
bool checkPlaceholders(const std::string& text, std::string& problem)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@')
            continue;
        if (i + 1 >= text.size() || text[i + 1] < '1' || text[i + 1] > '7') {
            problem = "'@' at offset " + std::to_string(i) + " is not a placeholder @1..@7";
            return false;
        }
        if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
            problem = "placeholder at offset " + std::to_string(i) + " runs into a further digit";
            return false;
        }
    }
    return true;
}

int classOf(const std::string& text)
{
    if (text.size() >= 3 && text[1] == ':' && text[2] == ' ') {
        if (text[0] == 'E')
            return 0;
        if (text[0] == 'W')
            return 1;
        if (text[0] == 'I')
            return 2;
    }
    return 3;
}

// Calls visit(line, where, number) for every line of the file; where names the file and line for error reports.
template <class Visit>
void forEachLine(const std::string& path, Report& report, Visit visit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.error(path, "cannot be opened");
        return;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        visit(line, location(path, number), number);
}

void readMessages(const std::string& path, std::vector<Row>& rows, Report& report)
{
    forEachLine(path, report, [&](const std::string& line, const std::string& where, int number) {
        if (line.empty())
            return;
        if (line.find('\r') != std::string::npos) {
            report.error(where, "carriage return in the line");
            return;
        }
        auto fields = splitTabs(line);
        if (fields.size() != 3) {
            report.error(where, "expected group, code and text separated by single tabs (a tab inside a text is "
                                "written \\t), got " +
                                    std::to_string(fields.size()) + " fields");
            return;
        }
        Row row;
        row.line = number;
        if (!parseInt(fields[0], row.group) || !parseInt(fields[1], row.code)) {
            report.error(where, "group and code must be integers");
            return;
        }
        std::string problem;
        if (!unescape(fields[2], row.text, problem) || !checkCharacters(row.text, problem) ||
            !checkPlaceholders(row.text, problem)) {
            report.error(where, problem);
            return;
        }
        if (row.text.empty()) {
            report.error(where, "empty text (an empty answer means an unknown pair)");
            return;
        }
        rows.push_back(std::move(row));
    });
}

void readGroups(const std::string& path, std::map<int, GroupFigures>& groups, Report& report)
{
    forEachLine(path, report, [&](const std::string& line, const std::string& where, int number) {
        if (line.empty() || line[0] == '#')
            return;
        auto fields = splitTabs(line);
        int v[8];
        bool ok = fields.size() == 8;
        for (std::size_t i = 0; ok && i < 8; ++i)
            ok = parseInt(fields[i], v[i]);
        if (!ok) {
            report.error(where, "expected eight integers: group, rows, lowest, highest, E, W, I, none");
            return;
        }
        GroupFigures g;
        g.rows = v[1];
        g.lowest = v[2];
        g.highest = v[3];
        for (int c = 0; c < 4; ++c)
            g.counts[c] = v[4 + c];
        g.line = number;
        if (!groups.emplace(v[0], g).second)
            report.error(where, "group " + std::to_string(v[0]) + " listed twice");
    });
}

void checkTable(const Options& opt, const std::vector<Row>& rows, const std::map<int, GroupFigures>& groups,
                Report& report)
{
    std::map<std::pair<int, int>, int> seen;
    std::map<int, GroupFigures> actual;
    for (const Row& row : rows) {
        auto [it, fresh] = seen.emplace(std::make_pair(row.group, row.code), row.line);
        if (!fresh)
            report.error(location(opt.messagesPath, row.line),
                         "(" + std::to_string(row.group) + ", " + std::to_string(row.code) +
                             ") repeats the key of line " + std::to_string(it->second));
        auto [gi, first] = actual.try_emplace(row.group);
        GroupFigures& g = gi->second;
        if (first) {
            g.lowest = g.highest = row.code;
        }
        ++g.rows;
        g.lowest = std::min(g.lowest, row.code);
        g.highest = std::max(g.highest, row.code);
        ++g.counts[classOf(row.text)];
    }

    for (const auto& [group, have] : actual)
        if (!groups.count(group))
            report.error(opt.groupsPath, "group " + std::to_string(group) + " has texts but no figures");
    for (const auto& entry : groups) {
        // Plain names rather than a structured binding: the lambda below captures the group, which clang 14 refuses.
        const int group = entry.first;
        const auto& want = entry.second;
        const std::string where = location(opt.groupsPath, want.line);
        auto it = actual.find(group);
        if (it == actual.end()) {
            report.error(where, "group " + std::to_string(group) + " has no texts");
            continue;
        }
        const GroupFigures& have = it->second;
        auto compare = [&](const char* what, int got, int expected) {
            if (got != expected)
                report.error(where, "group " + std::to_string(group) + ": " + what + " is " + std::to_string(got) +
                                        ", expected " + std::to_string(expected));
        };
        compare("row count", have.rows, want.rows);
        compare("lowest code", have.lowest, want.lowest);
        compare("highest code", have.highest, want.highest);
        for (int c = 0; c < 4; ++c)
            compare((std::string("count of class ") + kClassNames[c]).c_str(), have.counts[c], want.counts[c]);
    }

    if (opt.total && static_cast<long>(rows.size()) != *opt.total)
        report.error(opt.messagesPath,
                     "holds " + std::to_string(rows.size()) + " texts, expected " + std::to_string(*opt.total));
    if (!rows.empty()) {
        auto [minIt, maxIt] = std::minmax_element(
            rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.text.size() < b.text.size(); });
        if (opt.shortest && static_cast<long>(minIt->text.size()) != *opt.shortest)
            report.error(location(opt.messagesPath, minIt->line),
                         "the shortest text has " + std::to_string(minIt->text.size()) + " bytes, expected " +
                             std::to_string(*opt.shortest));
        if (opt.longest && static_cast<long>(maxIt->text.size()) != *opt.longest)
            report.error(location(opt.messagesPath, maxIt->line),
                         "the longest text has " + std::to_string(maxIt->text.size()) + " bytes, expected " +
                             std::to_string(*opt.longest));
    }
    if (opt.tabTexts) {
        long tabbed = std::count_if(rows.begin(), rows.end(),
                                    [](const Row& r) { return r.text.find('\t') != std::string::npos; });
        if (tabbed != *opt.tabTexts)
            report.error(opt.messagesPath,
                         std::to_string(tabbed) + " texts hold a tab, expected " + std::to_string(*opt.tabTexts));
    }
    // Callers that report a text without arguments rely on it needing none; a placeholder slipped into such a text
    // would reach the user unfilled, so the number of texts free of placeholders is held fixed.
    if (opt.plainTexts) {
        long plain =
            std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.text.find('@') == std::string::npos; });
        if (plain != *opt.plainTexts)
            report.error(opt.messagesPath, std::to_string(plain) + " texts have no placeholder, expected " +
                                               std::to_string(*opt.plainTexts));
    }
}

// Octal escapes end after three digits, so no following character can be swallowed into one.
std::string cLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '?') {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool writeRows(const std::string& path, const std::vector<Row>& rows, Report& report)
{
    std::ostringstream os;
    os << "// Generated from errors/messages.tsv by vdErrorsGen; do not edit.\n";
    for (const Row& row : rows)
        os << "{" << row.group << ", " << row.code << ", " << cLiteral(row.text) << ", " << row.text.size() << "u},\n";
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // Write aside and rename, so an interrupted build never leaves half a table behind.
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << os.str();
        if (!out) {
            report.error(temp.string(), "cannot be written");
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        report.error(path, "cannot be replaced: " + ec.message());
        return false;
    }
    return true;
}

bool parseOptions(int argc, char** argv, Options& opt)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        auto number = [&](std::optional<long>& slot) {
            int v = 0;
            if (!parseInt(value, v))
                return false;
            slot = v;
            return true;
        };
        bool ok = true;
        if (key == "--messages")
            opt.messagesPath = value;
        else if (key == "--groups")
            opt.groupsPath = value;
        else if (key == "--output")
            opt.outputPath = value;
        else if (key == "--total")
            ok = number(opt.total);
        else if (key == "--shortest")
            ok = number(opt.shortest);
        else if (key == "--longest")
            ok = number(opt.longest);
        else if (key == "--tab-texts")
            ok = number(opt.tabTexts);
        else if (key == "--plain-texts")
            ok = number(opt.plainTexts);
        else
            ok = false;
        if (!ok) {
            std::cerr << "vdErrorsGen: bad option " << key << " " << value << '\n';
            return false;
        }
    }
    if (argc % 2 == 0 || opt.messagesPath.empty() || opt.groupsPath.empty() || opt.outputPath.empty()) {
        std::cerr << "usage: vdErrorsGen --messages <tsv> --groups <tsv> --output <inc> [--total n] "
                     "[--shortest n] [--longest n] [--tab-texts n] [--plain-texts n]\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parseOptions(argc, argv, opt))
        return 2;
    Report report;
    std::vector<Row> rows;
    std::map<int, GroupFigures> groups;
    readMessages(opt.messagesPath, rows, report);
    readGroups(opt.groupsPath, groups, report);
    if (report.count() == 0)
        checkTable(opt, rows, groups, report);
    if (report.count() != 0) {
        std::cerr << "vdErrorsGen: " << report.count() << " problem(s); no table written\n";
        std::error_code ec;
        std::filesystem::remove(opt.outputPath, ec);
        return 1;
    }
    return writeRows(opt.outputPath, rows, report) ? 0 : 1;
}
