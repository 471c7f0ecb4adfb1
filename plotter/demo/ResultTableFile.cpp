#include "plotter/demo/ResultTableFile.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

class Tokens {
public:
    explicit Tokens(const std::string& text) : text_(text) {}

    void skipBlanks()
    {
        for (;;) {
            while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            if (text_.compare(pos_, 2, "//") == 0) {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
                continue;
            }
            return;
        }
    }
    bool atEnd()
    {
        skipBlanks();
        return pos_ >= text_.size();
    }
    std::string word()
    {
        skipBlanks();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != '[')
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    std::string bracket()
    {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '[')
            throw std::runtime_error("a column name without its [unit]");
        const std::size_t close = text_.find(']', pos_);
        if (close == std::string::npos)
            throw std::runtime_error("a unit without its closing bracket");
        std::string unit = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        const auto first = unit.find_first_not_of(" \t");
        const auto last = unit.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : unit.substr(first, last - first + 1);
    }
    double number()
    {
        skipBlanks();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            negative = text_[pos_] == '-';
            ++pos_;
            skipBlanks();
            if (text_.compare(pos_, 3, "inf") == 0) {
                pos_ += 3;
                return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            }
        }
        const char* begin = text_.c_str() + pos_;
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        if (end == begin)
            throw std::runtime_error("a value that is not a number");
        pos_ += static_cast<std::size_t>(end - begin);
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '[')
            bracket();
        return negative ? -v : v;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

ResultTable parseResultTable(const std::string& text)
{
    Tokens tokens(text);
    const double count = tokens.number();
    if (!(count >= 1) || count > 100000)
        throw std::runtime_error("the column count is missing or below 1");
    const int n = static_cast<int>(count);
    ResultTable table;
    for (int i = 0; i < n; ++i) {
        table.names.push_back(tokens.word());
        if (table.names.back().empty())
            throw std::runtime_error("a column header is missing");
        table.units.push_back(tokens.bracket());
    }
    table.columns.resize(n);
    while (!tokens.atEnd()) {
        for (int i = 0; i < n; ++i) {
            if (i > 0 && tokens.atEnd())
                throw std::runtime_error("the last row is incomplete");
            table.columns[i].push_back(tokens.number());
        }
    }
    return table;
}

ResultTable readResultTableFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parseResultTable(text.str());
}
