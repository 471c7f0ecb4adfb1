// The tokenizer of the model language: names, dotted names, flag keywords, numbers with units,
// strings, operators, comments (kept as comment objects through a callback) and a few raw readers
// for the parts of the grammar that are not token-shaped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Unit.h"
#include "model/language/saFile.h"

enum dmsTokenKind : std::uint32_t {
    TK_NONE = 0,
    TK_STRING = 1,
    TK_NUMBER = 2,
    TK_NAME = 3,
    TK_DOTTED = 4,
    TK_REST = 5,
    TK_FLAG = 6,
    TK_LPAREN = 7,
    TK_RPAREN = 8,
    TK_MEMBER_DOT = 9,
    TK_COMMA = 10,
    TK_SEMICOLON = 11,
    TK_ASSIGN = 12,
    TK_SLASH = 13,
    TK_END = 14,
    TK_PLUS = 15,
    TK_MINUS = 16,
    TK_STAR = 17,
    TK_BUILTIN = 18,
    TK_PARAM_WORD = 19,
    TK_LESS = 20,
    TK_LESS_EQUAL = 21,  // also "->"
    TK_GREATER = 22,     // also "!" alone
    TK_GREATER_EQUAL = 23,
    TK_EQUAL = 24,
    TK_NOT_EQUAL = 25,
    TK_AND = 26,
    TK_OR = 27,
    TK_LBRACKET = 28,
    TK_RBRACKET = 29,
    TK_TILDE = 30,
};

// The classes of the 256 byte values, for the lexer's tests of a character.
namespace lexer_chars {
enum : std::uint8_t { kNameStart = 1, kDigit = 2, kBlank = 4 };
constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        auto& entry = classes[static_cast<std::size_t>(c)];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0xC0 || c == 0xA8 ||
            c == 0xB8)
            entry |= kNameStart;
        if (c >= '0' && c <= '9')
            entry |= kDigit;
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == 0)
            entry |= kBlank;
    }
    return classes;
}
inline constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();
// Whether c (a byte, or -1 for the end) is of one of the classes of mask.
inline bool Is(int c, unsigned mask)
{
    return static_cast<unsigned>(c) < kClasses.size() && (kClasses[static_cast<std::size_t>(c)] & mask) != 0;
}
}  // namespace lexer_chars

struct dmsCharReader {
    saFile* source = nullptr;
    std::uint32_t line = 1;
    std::int32_t column = 1;
    std::int32_t previousColumn = 1;
    int lastChar = 0;

    // The next character, or -1 at the end of the text.
    int GetChar()
    {
        const int c = source->GetChar();
        if (c < 0) {
            lastChar = -1;
            return -1;
        }
        lastChar = c;
        previousColumn = column;
        ++column;
        if (c == '\n' || c == '\r') {
            ++line;
            column = 1;
        }
        return c;
    }
    // Steps back one character and restores the counters; returns the character stepped over.
    int UngetChar()
    {
        const int c = source->StepBack();
        if (c < 0)
            return -1;
        lastChar = c;
        --column;
        if (c == '\n' || c == '\r') {
            --line;
            column = previousColumn;
        }
        return c;
    }
};

class dmsLexer {
public:
    struct SavedSource {
        saFile* source;
        std::uint32_t line;
        std::int32_t column;
        std::int32_t previousColumn;
        int lastChar;
    };

    std::uint32_t kind = TK_NONE;
    std::uint32_t previousKind = TK_NONE;
    double number = 0.0;
    double previousNumber = 0.0;
    std::string text;
    std::string previousText;
    std::int32_t functionId = 1;
    std::int32_t previousFunctionId = 1;
    Unit unit;
    Unit previousUnit;
    dmsCharReader reader;
    std::int64_t statementStart = 0;
    // Where the current token's first character stands (after the blanks before it).
    std::int64_t tokenStart = 0;
    bool unitsMode = false;
    bool pushedBack = false;
    bool keepComments = true;
    bool allowIndex = false;

    // Receives each kept comment: its text and whether it begins a line.
    std::function<void(const std::string&)> onComment;

    void SetSource(saFile* source);
    saFile* Source() const { return reader.source; }

    int NextToken();
    void PushBack();

    // Raw readers.
    int ReadRestOfStatement();
    int ReadUnitText();
    int ReadUpTo(char stop, std::string& out);
    int ReadBracketText(std::string& out);
    int PeekChar(int& out);
    // The next non-blank character without consuming anything; -1 at the end.
    int PeekNonBlank();
    bool SeekLine(int line);
    void ReadStatementText(std::string& out);
    void ReadTextBetween(std::string& out, std::int64_t start, std::int64_t end);
    std::string SourceTextSinceMark()
    {
        std::string s;
        ReadStatementText(s);
        return s;
    }
    void MarkStatement() { statementStart = reader.source ? reader.source->Tell() : 0; }
    // The text of the current token as written, from its first character up to the position read.
    std::string CurrentTokenText() const;

    std::unique_ptr<SavedSource> PushSource(saFile* source);
    saFile* PopSource(std::unique_ptr<SavedSource> saved);

    // Letters (Latin, the Cyrillic of code page 1251 with its Ё and ё), "_" and "$" start a name; digits
    // follow. Blanks: space, tab, the line ends, form feed and the zero byte.
    static bool IsNameStart(int c) { return lexer_chars::Is(c, lexer_chars::kNameStart); }
    static bool IsNameChar(int c) { return lexer_chars::Is(c, lexer_chars::kNameStart | lexer_chars::kDigit); }
    static bool IsBlank(int c) { return lexer_chars::Is(c, lexer_chars::kBlank); }

private:
    void SwapWithPrevious();
    // The steps of NextToken: the token read becomes the previous one, then a slash or a comment
    // (kCommentSkipped when a comment was passed over), a punctuation mark (matched says whether the
    // character was one), a string, a "#" parameter word, a name, dotted name, flag or builtin, a
    // signed "inf" or a "nan" in a unit list, a number with its unit.
    void KeepAsPrevious();
    int ReadSlashOrComment(std::int64_t before);
    int ReadPunctuation(int c, bool& matched);
    int ReadStringToken();
    int ReadParamWordToken();
    // The word `rest` continues (after the character read) followed by a blank: the number `value`.
    bool ReadWordNumber(const char* rest, double value);
    int ReadNameToken(int c);
    int ReadDottedToken();
    int ReadUnitKeepingName();
    int ReadNumberToken(int c);
    int ReadNameChars();
    int ReadDottedName();
    int ReadIndexSuffix();
    int ReadNumber();
    int ReadUnitStep();
    int ReadUnitBody();
    int ReadNestedBracket(std::string& out, int depth);
    void EmitComment(std::string body);
    void SkipLeadingComment(std::int64_t before);
    // After a '/' of a text read as it stands: passes over the comment it opens, keeping nothing. PassedComment
    // when one was passed (a line comment with its line end), NoComment when the '/' opens none (what followed
    // is unread), TextEndsInComment when the text ends within a line or block comment, RestIsComment at "/#"
    // (the rest of the text is comment; nothing more is read).
    enum class CommentPass { PassedComment, NoComment, TextEndsInLineComment, TextEndsInBlockComment, RestIsComment };
    CommentPass PassComment();
};

// printf-style number forms with a width and a precision, bounded by the buffer size.
void FormatExponent(short width, short precision, double value, char* buffer, std::size_t size);
void FormatFixed(short width, short precision, double value, char* buffer, std::size_t size);

// The text of a number as written ("15 [ kg ]") from a text that runs from the number to the token after it:
// a comment there is no part of the number. The number's text is written back wherever the number is used,
// and its unit is found by its bracket (a number given without one gets the unit of its place appended), so
// a comment kept in it could swallow what follows or pass for the unit.
std::string NumberText(std::string text);
