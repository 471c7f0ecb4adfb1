#include "tire/propertyfile/TirText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/TextCodec.h"

namespace Mekvora::Tire::PropertyFile {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || isLineEnd(c); }
bool isCommentStart(char c) { return c == '$' || c == '!' || c == '{' || c == '('; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view word)
{
    if (text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[pos + i]) != word[i])
            return false;
    return true;
}

constexpr std::size_t kExcerptLength = 40;

// Steps p over an optional sign of a number; true when it is a minus.
bool takeSign(std::string_view text, std::size_t& p)
{
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        return text[p++] == '-';
    return false;
}

}  // namespace

void TirScanner::skip()
{
    const std::size_t n = text_.size();
    while (pos_ < n) {
        const char c = text_[pos_];
        if (isBlank(c)) {
            ++pos_;
        } else if (isCommentStart(c)) {
            while (pos_ < n && !isLineEnd(text_[pos_]))
                ++pos_;
        } else {
            return;
        }
    }
}

bool TirScanner::literal(std::string_view word)
{
    skip();
    if (text_.substr(pos_, word.size()) != word)
        return false;
    pos_ += word.size();
    return true;
}

bool TirScanner::character(char c)
{
    skip();
    if (atEnd() || text_[pos_] != c)
        return false;
    ++pos_;
    return true;
}

bool TirScanner::quotedText(std::string& out)
{
    skip();
    if (atEnd() || text_[pos_] != '\'')
        return false;
    std::size_t p = pos_ + 1;
    std::string value;
    const std::size_t n = text_.size();
    while (p < n) {
        const char c = text_[p];
        if (c == '\\' && p + 1 < n && (text_[p + 1] == '\\' || text_[p + 1] == '\'')) {
            value.push_back(text_[p + 1]);
            p += 2;
        } else if (c != '\\' && c != '\'') {
            value.push_back(c);
            ++p;
        } else {
            break;
        }
    }
    // A quote never closed runs to the end of the text: the line it was opened on is where to look.
    if (p >= n)
        throw TirError("expected \"'\" for the quote opened on line " + std::to_string(lineOf(pos_)), p, true);
    if (text_[p] != '\'')
        throw TirError("expected \"'\"", p, true);
    pos_ = p + 1;
    out = std::move(value);
    return true;
}

bool TirScanner::realNumber(double& out)
{
    skip();
    std::size_t p = pos_;
    const std::size_t n = text_.size();
    const bool negative = takeSign(text_, p);
    if (p >= n)
        return false;
    double value = 0.0;
    if (startsWithNoCase(text_, p, "infinity") || startsWithNoCase(text_, p, "inf")) {
        value = std::numeric_limits<double>::infinity();
        p += startsWithNoCase(text_, p, "infinity") ? 8 : 3;
    } else if (startsWithNoCase(text_, p, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
        p += 3;
    } else {
        // Mantissa: digits with an optional point, or a point followed by digits.
        std::size_t q = p;
        while (q < n && isDigit(text_[q]))
            ++q;
        const bool intDigits = q > p;
        bool fracDigits = false;
        if (q < n && text_[q] == '.') {
            std::size_t f = q + 1;
            while (f < n && isDigit(text_[f]))
                ++f;
            fracDigits = f > q + 1;
            if (intDigits || fracDigits)
                q = f;
        }
        if (!intDigits && !fracDigits)
            return false;
        // An exponent only counts with its digits.
        if (q < n && (text_[q] == 'e' || text_[q] == 'E')) {
            std::size_t e = q + 1;
            if (e < n && (text_[e] == '+' || text_[e] == '-'))
                ++e;
            std::size_t d = e;
            while (d < n && isDigit(text_[d]))
                ++d;
            if (d > e)
                q = d;
        }
        const auto result = std::from_chars(text_.data() + p, text_.data() + q, value);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large gives infinity, too small gives zero, as the decimal value rounds.
            bool nonZero = false;
            for (std::size_t i = p; i < q && text_[i] != 'e' && text_[i] != 'E'; ++i)
                nonZero = nonZero || (isDigit(text_[i]) && text_[i] != '0');
            std::size_t e = p;
            while (e < q && text_[e] != 'e' && text_[e] != 'E')
                ++e;
            const bool negativeExponent = e + 1 < q && text_[e + 1] == '-';
            value = (nonZero && !negativeExponent) ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (result.ec != std::errc() || result.ptr != text_.data() + q) {
            return false;
        }
        p = q;
    }
    out = negative ? -value : value;
    pos_ = p;
    return true;
}

bool TirScanner::integer(std::int32_t& out)
{
    skip();
    std::size_t p = pos_;
    const std::size_t n = text_.size();
    const bool negative = takeSign(text_, p);
    std::size_t q = p;
    std::int64_t value = 0;
    bool overflow = false;
    while (q < n && isDigit(text_[q])) {
        if (!overflow) {
            value = value * 10 + (text_[q] - '0');
            overflow = value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        }
        ++q;
    }
    if (q == p)
        return false;
    if (negative)
        value = -value;
    if (overflow || value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        return false;
    out = static_cast<std::int32_t>(value);
    pos_ = q;
    return true;
}

bool TirScanner::decimalCommaFollows() const
{
    return pos_ + 1 < text_.size() && text_[pos_] == ',' && isDigit(text_[pos_ + 1]);
}

bool TirScanner::exponentDFollows() const
{
    std::size_t p = pos_;
    if (p >= text_.size() || (text_[p] != 'D' && text_[p] != 'd'))
        return false;
    ++p;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
        ++p;
    return p < text_.size() && isDigit(text_[p]);
}

bool TirScanner::letterInNumberFollows() const
{
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (pos_ >= text_.size() || !isLetter(text_[pos_]))
        return false;
    if (text_[pos_] == 'e' || text_[pos_] == 'E')
        return true;
    for (std::size_t p = pos_; p < text_.size() && (isLetter(text_[p]) || isDigit(text_[p])); ++p)
        if (isDigit(text_[p]))
            return true;
    return false;
}

bool TirScanner::strayLine()
{
    skip();
    const std::size_t n = text_.size();
    std::size_t p = pos_;
    while (p < n && !isLineEnd(text_[p]))
        ++p;
    if (p < n) {
        if (text_[p] == '\r' && p + 1 < n && text_[p + 1] == '\n')
            ++p;
        pos_ = p + 1;
        return true;
    }
    // The last line: a key line ("=" with text before it) is taken; anything else is left over.
    for (std::size_t q = pos_; q < n; ++q) {
        if (text_[q] == '=') {
            if (q == pos_)
                return false;
            pos_ = n;
            return true;
        }
        if (isCommentStart(text_[q]))
            return false;
    }
    return false;
}

bool TirScanner::otherSection()
{
    const std::size_t start = pos_;
    if (!character('[')) {
        pos_ = start;
        return false;
    }
    std::size_t nameBytes = 0;
    for (;;) {
        skip();
        if (atEnd()) {
            pos_ = start;
            return false;
        }
        if (text_[pos_] == ']')
            break;
        ++nameBytes;
        ++pos_;
    }
    if (nameBytes == 0) {
        pos_ = start;
        return false;
    }
    ++pos_;
    for (;;) {
        skip();
        if (atEnd() || text_[pos_] == '[')
            return true;
        ++pos_;
    }
}

std::size_t TirScanner::lineOf(std::size_t offset) const
{
    std::size_t line = 1;
    const std::size_t end = offset < text_.size() ? offset : text_.size();
    for (std::size_t p = 0; p < end; ++p) {
        if (!isLineEnd(text_[p]))
            continue;
        if (text_[p] == '\r' && p + 1 < end && text_[p + 1] == '\n')
            ++p;
        ++line;
    }
    return line;
}

std::string TirScanner::excerptAt(std::size_t offset) const
{
    // Up to kExcerptLength characters of the line: a well-formed UTF-8 character (a Russian remark, say) as it
    // stands, any other byte outside printable ASCII as "?".
    std::string out;
    std::size_t p = offset;
    std::size_t characters = 0;
    while (p < text_.size() && !isLineEnd(text_[p]) && characters < kExcerptLength) {
        const std::size_t length = utf8CharacterLength(text_, p);
        if (length > 1) {
            out.append(text_.substr(p, length));
            p += length;
        } else {
            const auto c = static_cast<unsigned char>(text_[p]);
            out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
            ++p;
        }
        ++characters;
    }
    if (characters == kExcerptLength && p < text_.size() && !isLineEnd(text_[p]))
        out += "...";
    return out;
}

std::string TirScanner::describe(const TirError& error) const
{
    std::string message = "line " + std::to_string(lineOf(error.offset())) + ": " + error.what();
    if (error.offset() >= text_.size())
        return message + " (end of input)";
    return message + ": " + excerptAt(error.offset());
}

}  // namespace Mekvora::Tire::PropertyFile
