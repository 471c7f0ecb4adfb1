// The text rules of tire property files: blanks and the four comment forms, literal tokens, single-quoted
// texts, numbers, the fallbacks that pass over lines and sections a reader does not know, and the
// one-line diagnostic of a failed read. The scanner reads the text in place and keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Mekvora::Tire::PropertyFile {

// A refused read: the reason and the byte offset where it was found.
class TirError : public std::runtime_error {
public:
    TirError(const std::string& reason, std::size_t offset, bool grammar)
        : std::runtime_error(reason), offset_(offset), grammar_(grammar)
    {
    }
    std::size_t offset() const { return offset_; }
    // True for a text that does not fit the rules (open quote, left-over text), false for a refused value.
    bool grammar() const { return grammar_; }

private:
    std::size_t offset_;
    bool grammar_;
};

class TirScanner {
public:
    explicit TirScanner(std::string_view text) : text_(text) {}

    std::size_t position() const { return pos_; }
    void reset(std::size_t pos) { pos_ = pos; }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    // Passes blanks (TAB, LF, VT, FF, CR, SPACE) and comments ("$", "!", "{", "(" to the line end).
    void skip();
    // The exact bytes of the literal at the position (after skipping); consumes nothing on failure.
    bool literal(std::string_view word);
    bool character(char c);
    // A single-quoted text with the escapes \\ and \'. Throws a grammar TirError when it is left open or
    // holds another escape; answers false (consuming nothing) when no quote stands at the position.
    bool quotedText(std::string& out);
    // A decimal real number, with an optional sign and exponent, or nan, inf, infinity in any case.
    bool realNumber(double& out);
    // A decimal integer with an optional sign that fits 32 bits.
    bool integer(std::int32_t& out);
    // True when a comma directly followed by a digit stands at the position: a number written with a
    // decimal comma (0,205), whose token ended at the comma.
    bool decimalCommaFollows() const;
    // True when a "D" or "d" with an optional sign and a digit stands at the position: an exponent written as
    // Fortran programs print it (1.0D+03), whose number ended at the letter.
    bool exponentDFollows() const;
    // True when a letter stands at the position that continues the number it ends: an "e" or "E" whose
    // exponent lost its digits (1.25el), or letters run together with digits (2.O5, 65O0). A unit written
    // against its number (326mm) holds no digit and is not one.
    bool letterInNumberFollows() const;
    // Passes over the current line and its line end. A last line without a line end is taken only when
    // it holds an "=" with other text before it, outside comments.
    bool strayLine();
    // "[", a name of at least one byte other than "]", "]", then everything up to the next "[" outside
    // comments.
    bool otherSection();

    // Line (from 1) of an offset and a short excerpt of the text there: UTF-8 characters as they stand, other
    // bytes outside printable ASCII as "?".
    std::size_t lineOf(std::size_t offset) const;
    std::string excerptAt(std::size_t offset) const;
    // "line N: <reason>: <excerpt>" or "line N: <reason> (end of input)".
    std::string describe(const TirError& error) const;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

inline bool isLineEnd(char c) { return c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The offset of the first byte of the line that holds offset.
inline std::size_t lineStart(std::string_view text, std::size_t offset)
{
    while (offset > 0 && !isLineEnd(text[offset - 1]))
        --offset;
    return offset;
}

}  // namespace Mekvora::Tire::PropertyFile
