/*
 * Turns the characters of a source into tokens and hands out raw stretches of text where the
 * grammar is not made of tokens. Each call of NextToken first saves the current token as the
 * previous one, then picks a reading step by the first character and leaves the result in kind,
 * text, number, unit and functionId. The steps return 0 or a TF_ code and share one character of
 * lookahead, given back through the reader so that the line and column counters follow the source
 * position. The raw readers go on from where the last token ended and write into the same token
 * fields. A source has to be set before anything is read.
 */
#include "model/language/dmsLexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "model/language/dmsErrorTF.h"
#include "model/expressions/BuiltinFunctions.h"

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(int c) { return c == '\n' || c == '\v' || c == '\r'; }

std::string Trim(std::string_view s)
{
    auto blank = [](char c) { return dmsLexer::IsBlank(static_cast<unsigned char>(c)); };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// True when the text ends inside a comment that runs to the end of its line (// or /\): a text kept as
// written must then keep its line end, or the ';' or ',' written after it falls into the comment.
bool EndsInLineComment(std::string_view s)
{
    // Strings and block comments are jumped over as a whole, so a "//" inside either does not
    // count. A line comment that meets its line end is passed and the scan goes on; the answer is
    // true when the text runs out within one.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') {
            const auto close = s.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (s[i] == '/' && i + 1 < s.size()) {
            const char next = s[i + 1];
            if (next == '*') {
                const auto close = s.find("*/", i + 2);
                if (close == std::string_view::npos)
                    return false;
                i = close + 1;
            } else if (next == '/' || next == '\\') {
                while (i < s.size() && !IsLineEnd(static_cast<unsigned char>(s[i])))
                    ++i;
                if (i == s.size())
                    return true;
            }
        }
    }
    return false;
}

// parseUnitExpression, with the last texts kept: a model writes the same few units over and over, and the
// answer depends on the text alone. Reading is single-threaded; one table a thread all the same.
ParsedUnit ParseUnitText(const std::string& text)
{
    struct Kept {
        std::string text;
        ParsedUnit parsed;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::array<Kept, kKept> kept;
    thread_local std::size_t next = 0;
    // An unused slot has an empty text, so the emptiness test keeps it from answering. Refused
    // units are kept too, since ok is part of the stored result. The slots are filled in a ring:
    // the ninth different text overwrites the first.
    for (const Kept& k : kept)
        if (!k.text.empty() && k.text == text)
            return k.parsed;
    ParsedUnit parsed = parseUnitExpression(text);
    kept[next] = Kept{text, parsed};
    next = (next + 1) % kKept;
    return parsed;
}

}  // namespace

void dmsLexer::SetSource(saFile* source)
{
    reader.source = source;
    reader.line = 1;
    reader.column = 1;
    reader.previousColumn = 1;
    reader.lastChar = 0;
}

void dmsLexer::SwapWithPrevious()
{
    std::swap(kind, previousKind);
    std::swap(number, previousNumber);
    std::swap(text, previousText);
    std::swap(functionId, previousFunctionId);
    std::swap(unit, previousUnit);
}

// Makes the token before the current one current again and leaves the source where it is; the next
// NextToken swaps the pair back and reads nothing. There is room for one token: a second call
// before that NextToken would undo the swap while pushedBack stays set.
void dmsLexer::PushBack()
{
    SwapWithPrevious();
    pushedBack = true;
}

void dmsLexer::EmitComment(std::string body)
{
    if (keepComments && onComment)
        onComment(body);
}

namespace {
// What ReadSlashOrComment answers when it skipped a comment rather than reading a token.
constexpr int kCommentSkipped = -1;
}  // namespace

int dmsLexer::NextToken()
{
    if (pushedBack) {
        pushedBack = false;
        SwapWithPrevious();
        return 0;
    }
    // This copies rather than clears, so kind still describes the preceding token while the next
    // one is read. The steps rely on that: a sign before "inf" and a ']' before '.' are recognised
    // by it.
    KeepAsPrevious();
    for (;;) {
        // Taken before the character is read, so that it is the position of the character itself:
        // the start of a token, or the place where a comment opens.
        const std::int64_t before = reader.source->Tell();
        const int c = reader.GetChar();
        if (c < 0) {
            kind = TK_END;
            return TF_END;
        }
        if (c == '/') {
            const int rc = ReadSlashOrComment(before);
            if (rc == kCommentSkipped)
                continue;
            return rc;
        }
        if (IsBlank(c))
            continue;
        tokenStart = before;
        bool punctuation = false;
        // The flag is needed beside the code because 0 means success and cannot also say that the
        // character was no punctuation mark.
        if (const int rc = ReadPunctuation(c, punctuation); punctuation)
            return rc;
        if (IsNameStart(c))
            return ReadNameToken(c);
        if (IsDigit(c) || c == '.')
            return ReadNumberToken(c);
        return TF_BAD_CHAR;
    }
}

void dmsLexer::KeepAsPrevious()
{
    previousKind = kind;
    previousNumber = number;
    previousText = text;
    previousFunctionId = functionId;
    previousUnit = unit;
}

// A comment kept as an object of its own that opens the text of a statement (blanks aside) is
// left out of that text: else it would be written twice, once as a comment and once in the value.
void dmsLexer::SkipLeadingComment(std::int64_t before)
{
    // Moves the statement's start behind the comment just read when nothing but blanks stands
    // between the two. With the mark at 10, two blanks and a comment at 12 to 19, the mark becomes
    // 20. After any other character the comment stays part of the statement's text.
    const std::string_view all = reader.source->Text();
    const auto size = static_cast<std::int64_t>(all.size());
    const std::int64_t start = std::clamp<std::int64_t>(statementStart, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(before, 0, size);
    if (start > end)
        return;
    for (std::int64_t i = start; i < end; ++i)
        if (!IsBlank(static_cast<unsigned char>(all[static_cast<std::size_t>(i)])))
            return;
    statementStart = reader.source->Tell();
}

int dmsLexer::ReadSlashOrComment(std::int64_t before)
{
    // The slash has been read already, so column 2 means it stood in column 1. The first line is
    // left out because no line break comes before it. The "\n" put in front of the comment carries
    // this to the callback.
    const bool startsLine = reader.column == 2 && reader.line != 1;
    const std::string prefix = startsLine ? "\n" : "";
    const int n = reader.GetChar();
    // "/#" turns everything up to the end of the text into one comment; the next turn of the loop
    // in NextToken then finds the end and returns TF_END.
    if (n == '#') {
        std::string body;
        for (int d = reader.GetChar(); d >= 0; d = reader.GetChar())
            body.push_back(static_cast<char>(d));
        EmitComment(prefix + "/#" + body);
        return kCommentSkipped;
    }
    if (n == '*') {
        std::string body;
        int previous = 0;
        for (;;) {
            const int d = reader.GetChar();
            if (d < 0) {
                kind = TK_END;
                return TF_UNEXPECTED_END;
            }
            body.push_back(static_cast<char>(d));
            if (d == '/' && previous == '*')
                break;
            previous = d;
        }
        if (keepComments) {
            EmitComment(prefix + "/*" + body);
            SkipLeadingComment(before);
        }
        return kCommentSkipped;
    }
    if (n == '/' || n == '\\') {
        std::string body;
        for (int d = reader.GetChar(); d >= 0 && !IsLineEnd(d); d = reader.GetChar())
            body.push_back(static_cast<char>(d));
        // A comment opened with "/\" is skipped without reaching the callback, and the statement's
        // start is not moved past it, so it stays in the statement's text. The line end is
        // consumed but is not part of the body.
        if (n == '/' && keepComments) {
            EmitComment(prefix + "//" + body);
            SkipLeadingComment(before);
        }
        return kCommentSkipped;
    }
    reader.UngetChar();
    kind = TK_SLASH;
    return 0;
}

dmsLexer::CommentPass dmsLexer::PassComment()
{
    const int after = reader.GetChar();
    if (after == '/' || after == '\\') {
        for (int c = after; c != '\n' && c != '\v' && c != '\r';)
            if ((c = reader.GetChar()) < 0)
                return CommentPass::TextEndsInLineComment;
        return CommentPass::PassedComment;
    }
    if (after == '*') {
        for (int previous = 0;;) {
            const int d = reader.GetChar();
            if (d < 0)
                return CommentPass::TextEndsInBlockComment;
            if (previous == '*' && d == '/')
                return CommentPass::PassedComment;
            previous = d;
        }
    }
    if (after == '#')
        return CommentPass::RestIsComment;
    // The character after a plain '/' is given back, so the caller reads it next and can treat the
    // slash as ordinary text. At the end of the text there is nothing to return.
    if (after >= 0)
        reader.UngetChar();
    return CommentPass::NoComment;
}

int dmsLexer::ReadPunctuation(int c, bool& matched)
{
    matched = true;
    // Reads one character ahead for the two-character operators and gives it back when it does not
    // fit: "<=" is one token, while "<5" yields TK_LESS and leaves the 5 for the next call.
    auto pair = [&](int second, std::uint32_t both, std::uint32_t single) {
        if (reader.GetChar() == second) {
            kind = both;
        } else {
            reader.UngetChar();
            kind = single;
        }
        return 0;
    };
    switch (c) {
    case '!': return pair('=', TK_NOT_EQUAL, TK_GREATER);
    case '-': return pair('>', TK_LESS_EQUAL, TK_MINUS);
    case '<': return pair('=', TK_LESS_EQUAL, TK_LESS);
    case '=': return pair('=', TK_EQUAL, TK_ASSIGN);
    case '>': return pair('=', TK_GREATER_EQUAL, TK_GREATER);
    case '&': kind = TK_AND; return 0;
    case '(': kind = TK_LPAREN; return 0;
    case ')': kind = TK_RPAREN; return 0;
    case '*': kind = TK_STAR; return 0;
    case '+': kind = TK_PLUS; return 0;
    case ',': kind = TK_COMMA; return 0;
    case ';': kind = TK_SEMICOLON; return 0;
    case '[': kind = TK_LBRACKET; return 0;
    case ']': kind = TK_RBRACKET; return 0;
    case '|': kind = TK_OR; return 0;
    case '~': kind = TK_TILDE; return 0;
    case '"': return ReadStringToken();
    case '#': return ReadParamWordToken();
    default: matched = false; return 0;
    }
}

// The text is what stands between the quotes, without them. There are no escape sequences, so the
// next '"' ends the string, and line breaks are taken in as they are.
int dmsLexer::ReadStringToken()
{
    kind = TK_STRING;
    text.clear();
    for (;;) {
        const int d = reader.GetChar();
        if (d < 0)
            return TF_STRING_QUOTE;
        if (d == '"')
            return 0;
        text.push_back(static_cast<char>(d));
    }
}

int dmsLexer::ReadParamWordToken()
{
    const int n = reader.GetChar();
    if (!IsNameStart(n))
        return TF_BAD_TOKEN;
    text.assign(1, static_cast<char>(n));
    kind = TK_PARAM_WORD;
    // ReadNameChars consumes the character that ends the word, hence the step back on success. The
    // '#' is not stored, so "#abc " gives the text "abc". A word that runs into the end of the
    // text fails, as its end is never seen.
    const int rc = ReadNameChars();
    if (rc == 0)
        reader.UngetChar();
    return rc;
}

// A trial read. The blank after the word is required and consumed, so "nano" or "nan[" is no
// number; the test above 0 also rules out a zero byte, which IsBlank would accept. On failure both
// the counters and the source position go back, so the caller can read the same characters as a
// name.
bool dmsLexer::ReadWordNumber(const char* rest, double value)
{
    const std::int64_t mark = reader.source->Tell();
    const dmsCharReader saved = reader;
    bool matches = true;
    for (const char* p = rest; matches && *p; ++p)
        matches = reader.GetChar() == *p;
    const int after = matches ? reader.GetChar() : -1;
    if (matches && after > 0 && IsBlank(after)) {
        kind = TK_NUMBER;
        number = value;
        unit = Unit{};
        return true;
    }
    reader = saved;
    reader.source->SetPosition(mark);
    return false;
}

int dmsLexer::ReadNameToken(int c)
{
    // A signed "inf" in a unit list is a number. So is "nan", signed or not, which the result files write
    // for a value that was not a number: without it such a file could not be read back.
    if (unitsMode && c == 'i' && (kind == TK_PLUS || kind == TK_MINUS) && ReadWordNumber("nf", HUGE_VAL))
        return ReadUnitStep();
    if (unitsMode && c == 'n' && ReadWordNumber("an", std::numeric_limits<double>::quiet_NaN()))
        return ReadUnitStep();
    text.assign(1, static_cast<char>(c));
    kind = TK_NAME;
    if (int rc = ReadNameChars())
        return rc;
    // The character that ended the name is already consumed and decides what the token is: '.' a
    // dotted name, ':' a flag, and further down a bracket or '('. The ways out below either take
    // it into the token or give it back.
    c = reader.lastChar;
    if (c == '.')
        return ReadDottedToken();
    if (c == ':') {
        kind = TK_FLAG;
        text.push_back(':');
        return 0;
    }
    if (!unitsMode && allowIndex && c == '[') {
        if (int rc = ReadIndexSuffix())
            return rc;
        c = reader.GetChar();
    }
    // Blanks after a name are skipped for good, so "sin (" is treated like "sin(". Only the
    // character that stops the skipping can be given back.
    while (c >= 0 && IsBlank(c))
        c = reader.GetChar();
    if (c < 0) {
        reader.UngetChar();
        return TF_UNEXPECTED_END;
    }
    if (c == '(') {
        // The id 1 stands for a name that is not a builtin function. For a builtin the '(' is
        // consumed as part of the token, so no TK_LPAREN follows; for another name it is given
        // back below, unless units are being read.
        functionId = FindBuiltinFunctionId(text);
        if (functionId != 1) {
            kind = TK_BUILTIN;
            return 0;
        }
    }
    if (unitsMode) {
        unit = Unit{};
        if (c != '[')
            return TF_BAD_UNIT;
        return ReadUnitKeepingName();
    }
    // Name and bracket are reported as one token: kind tells of the bracket, text still holds the
    // name, and the bracket is consumed. ReadBracketText depends on this state. A ']' after a name
    // is handled in the same way.
    if (c == '[') {
        kind = TK_LBRACKET;
        return 0;
    }
    if (c == ']') {
        kind = TK_RBRACKET;
        return 0;
    }
    reader.UngetChar();
    return 0;
}

int dmsLexer::ReadDottedToken()
{
    kind = TK_DOTTED;
    text.push_back('.');
    if (int rc = ReadDottedName())
        return rc;
    const int n = reader.GetChar();
    if (n == '[') {
        if (!allowIndex) {
            kind = TK_LBRACKET;
            return 0;
        }
        if (int rc = ReadIndexSuffix())
            return rc;
    } else {
        reader.UngetChar();
    }
    if (!unitsMode)
        return 0;
    int u = reader.GetChar();
    while (u >= 0 && IsBlank(u))
        u = reader.GetChar();
    if (u != '[')
        return TF_BAD_UNIT;
    return ReadUnitKeepingName();
}

// Reading a unit uses text as its buffer, which would wipe out the name that the unit belongs to.
// The name is put back on failure too.
int dmsLexer::ReadUnitKeepingName()
{
    const std::string name = text;
    const int rc = ReadUnitBody();
    text = name;
    return rc;
}

int dmsLexer::ReadNumberToken(int c)
{
    // A dot right after a closing bracket selects a member.
    if (kind == TK_RBRACKET && c == '.') {
        kind = TK_MEMBER_DOT;
        return 0;
    }
    // Gives the first character back so that ReadNumber sees the whole number. The unit is cleared
    // afterwards, so a number without a bracket does not keep the unit of an earlier token.
    reader.UngetChar();
    if (int rc = ReadNumber())
        return rc;
    kind = TK_NUMBER;
    unit = Unit{};
    return ReadUnitStep();
}

// Appends name characters to text and consumes the one that ends them, leaving it in
// reader.lastChar; the callers either use it or step back. The end of the text is an error here,
// and a '~' is added to text and refused.
int dmsLexer::ReadNameChars()
{
    // The run of name characters is taken at once (none of them ends a line); the loop below reads what
    // ends it.
    saFile& source = *reader.source;
    const std::string_view all = source.Text();
    if (const std::int64_t from = source.Tell(); from >= 0) {
        const auto size = static_cast<std::int64_t>(all.size());
        std::int64_t to = from;
        while (to < size && IsNameChar(static_cast<unsigned char>(all[static_cast<std::size_t>(to)])))
            ++to;
        if (to > from) {
            const auto count = static_cast<std::int32_t>(to - from);
            text.append(all.data() + from, static_cast<std::size_t>(to - from));
            source.SetPosition(to);
            reader.lastChar = static_cast<unsigned char>(all[static_cast<std::size_t>(to - 1)]);
            // Leaves the counters as reading one character at a time would. A run of 3 starting at
            // column 5 covers columns 5, 6 and 7, so previousColumn becomes 7 and column 8.
            reader.previousColumn = reader.column + count - 1;
            reader.column += count;
        }
    }
    for (;;) {
        const int c = reader.GetChar();
        if (c < 0)
            return TF_UNEXPECTED_END;
        if (IsNameChar(c)) {
            text.push_back(static_cast<char>(c));
            continue;
        }
        if (c == '~') {
            text.push_back('~');
            return TF_IDENTIFIER;
        }
        return 0;
    }
}

// Expects text to end with the first dot already, then reads part by part and adds each further
// dot itself. A part may begin with a digit, since the test is for name characters. The character
// after the last part is left unread.
int dmsLexer::ReadDottedName()
{
    for (;;) {
        const std::size_t before = text.size();
        if (int rc = ReadNameChars())
            return rc;
        if (text.size() == before)
            return TF_IDENTIFIER;  // "a..b" or a dot at the end of a name
        if (reader.lastChar == '.') {
            text.push_back('.');
            continue;
        }
        reader.UngetChar();
        return 0;
    }
}

// Copies everything from '[' to the first ']' into text unchecked. After that only more ']' or one
// blank may follow, and the blank is consumed and stored as well: "x[2] " keeps its trailing
// blank, while "x[2]+" gives TF_ATTACH_ITEM.
int dmsLexer::ReadIndexSuffix()
{
    text.push_back('[');
    bool closed = false;
    for (;;) {
        const int c = reader.GetChar();
        if (c < 0)
            return TF_UNEXPECTED_END;
        if (closed) {
            if (IsBlank(c)) {
                text.push_back(static_cast<char>(c));
                return 0;
            }
            if (c != ']')
                return TF_ATTACH_ITEM;
        }
        text.push_back(static_cast<char>(c));
        if (c == ']')
            closed = true;
    }
}

int dmsLexer::ReadNumber()
{
    std::string digits;
    int c = reader.GetChar();
    while (IsDigit(c)) {
        digits.push_back(static_cast<char>(c));
        c = reader.GetChar();
    }
    const bool digitsBefore = !digits.empty();
    // The leading zero lets ".5" be converted as "0.5"; digitsBefore remembers that no digit was
    // written, so that a dot alone is still refused.
    std::string mantissa = digitsBefore ? digits : "0";
    if (c == '.') {
        const int n = reader.GetChar();
        // A dot without digits after it is accepted when a blank, a comma, a semicolon or an
        // exponent follows: "3. " reads as 3 and "3.e2" as 300, while "3.)" is a bad number.
        if (n >= 0 && (IsBlank(n) || n == ',' || n == ';' || n == 'E' || n == 'e')) {
            if (!digitsBefore) {
                reader.UngetChar();
                return TF_BAD_NUMBER;
            }
            c = n;
        } else if (IsDigit(n)) {
            mantissa.push_back('.');
            c = n;
            while (IsDigit(c)) {
                mantissa.push_back(static_cast<char>(c));
                c = reader.GetChar();
            }
        } else {
            return TF_BAD_NUMBER;
        }
    } else if (!digitsBefore) {
        return TF_BAD_NUMBER;
    }

    std::int64_t exponent = 0;
    bool negativeExponent = false;
    bool hasExponent = false;
    if (c == 'E' || c == 'e') {
        hasExponent = true;
        int s = reader.GetChar();
        if (s == '-' || s == '+') {
            negativeExponent = s == '-';
            s = reader.GetChar();
        }
        if (s < 0)
            return TF_BAD_NUMBER;
        if (s == '.')
            return TF_END;
        if (!IsDigit(s))
            return TF_BAD_NUMBER;
        while (IsDigit(s)) {
            const int d = s - '0';
            // Tested before the multiplication, this bounds the exponent to 2147483647: after
            // 214748364 a 7 is still taken, an 8 gives TF_NUMBER_OVERFLOW.
            if (exponent > 214748364 || (exponent == 214748364 && d > 7))
                return TF_NUMBER_OVERFLOW;
            exponent = exponent * 10 + d;
            s = reader.GetChar();
        }
        c = s;
    }
    // The character that ended the number belongs to what follows.
    if (c >= 0)
        reader.UngetChar();

    std::string whole = mantissa;
    if (hasExponent)
        whole += (negativeExponent ? "e-" : "e") + std::to_string(exponent);
    double value = 0.0;
    // from_chars does not depend on the locale, so '.' is the decimal point everywhere. The text
    // is rebuilt first: "2.5E+03" arrives here as "2.5e3" and gives 2500.
    const auto result = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    // Too large and too small share one error code, and the exponent's sign separates them: 1e400
    // is refused, 1e-400 becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
        if (!negativeExponent)
            return TF_NUMBER_OVERFLOW;
        value = 0.0;  // underflow reads as zero
    } else if (result.ec != std::errc()) {
        return TF_BAD_NUMBER;
    }
    if (!std::isfinite(value))
        return TF_NUMBER_OVERFLOW;
    number = value;
    return 0;
}

int dmsLexer::ReadUnitStep()
{
    int c = reader.GetChar();
    while (c >= 0 && IsBlank(c))
        c = reader.GetChar();
    if (c == '[')
        return ReadUnitBody();
    reader.UngetChar();
    return 0;
}

// Starts after the '[' and consumes the ']'. Blank brackets mean the default Unit and are not
// handed to the parser; a text the parser rejects leaves unit unchanged.
int dmsLexer::ReadUnitBody()
{
    if (int rc = ReadUnitText())
        return rc;
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        unit = Unit{};
        return 0;
    }
    const ParsedUnit parsed = ParseUnitText(trimmed);
    if (!parsed.ok)
        return TF_BAD_UNIT;
    unit = parsed.unit;
    return 0;
}

int dmsLexer::ReadUnitText()
{
    text.clear();
    for (;;) {
        const int c = reader.GetChar();
        if (c < 0)
            return TF_END;
        if (c == ']')
            return 0;
        // The semicolon is given back so that the end of the statement can still be found after
        // the error. Characters outside the list below, such as '*' or '-', end the reading with
        // TF_BAD_UNIT.
        if (c == ';') {
            reader.UngetChar();
            return TF_BRACKET;
        }
        const bool allowed = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '%' ||
                             c == '/' || c == '^' || IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!allowed)
            return TF_BAD_UNIT;
        text.push_back(static_cast<char>(c));
    }
}

int dmsLexer::ReadRestOfStatement()
{
    // After '=' the value starts afresh. After any other token the rest is appended to that
    // token's text and kind stays as it is, so a value whose first token has been read is
    // completed.
    if (kind == TK_ASSIGN) {
        text.clear();
        kind = TK_REST;
    }
    for (;;) {
        int c = reader.GetChar();
        if (c < 0)
            return TF_SEMICOLON;
        if (c == ';')
            return 0;
        if (c == '/') {
            // Comments are no part of the value: "set ground = base; // ..." and "base /* ... */;" alike.
            switch (PassComment()) {
            case CommentPass::PassedComment: continue;
            // This break leaves only the switch, so a slash that opens no comment goes on to be
            // appended like any other character.
            case CommentPass::NoComment: break;
            case CommentPass::TextEndsInBlockComment: return TF_UNEXPECTED_END;
            case CommentPass::TextEndsInLineComment:
            case CommentPass::RestIsComment: return TF_SEMICOLON;
            }
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            continue;
        text.push_back(static_cast<char>(c));
    }
}

// Spaces are kept and the stop character is part of the result; tabs and line ends are dropped.
// Unlike the other raw readers it throws when the text ends too early, with the position reached.
int dmsLexer::ReadUpTo(char stop, std::string& out)
{
    text.clear();
    auto next = [&] {
        const int c = reader.GetChar();
        if (c < 0)
            throw dmsErrorTF{reader.source->Name(), TF_UNEXPECTED_END, static_cast<std::int32_t>(reader.line),
                             reader.column};
        return c;
    };
    for (;;) {
        int c = next();
        if (c == '/') {
            // Comments are left out: the line ends are dropped below, so a line comment would take in the
            // lines after it, and a stop character in a comment is none.
            const CommentPass pass = PassComment();
            if (pass == CommentPass::PassedComment)
                continue;
            if (pass != CommentPass::NoComment)
                for (;;)
                    next();  // the text ends within the comment: the end comes first
        }
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            continue;
        text.push_back(static_cast<char>(c));
        if (c == stop)
            break;
    }
    out = text;
    // The text read takes the place of the previous token, with the kind the current token had on
    // entry. What was previous becomes current, with its text emptied.
    SwapWithPrevious();
    text.clear();
    previousText = out;
    return 0;
}

int dmsLexer::ReadNestedBracket(std::string& out, int depth)
{
    bool first = true;
    for (;;) {
        const int c = reader.GetChar();
        if (c < 0)
            return TF_BRACKET;
        text.push_back(static_cast<char>(c));
        if (c == ']') {
            kind = TK_RBRACKET;
            return 0;
        }
        // A nested bracket is read by recursion and put back into out with both its brackets: from
        // "b[c]]" the outer level gets "b[c]". A '[' directly after the opening one is refused,
        // and a fault in an inner level comes out as TF_GENERAL.
        if (c == '[') {
            if (first)
                return TF_ATTACH_ITEM;
            out.push_back('[');
            kind = TK_LBRACKET;
            std::string inner;
            if (ReadNestedBracket(inner, depth + 1) != 0)
                return TF_GENERAL;
            out += inner;
            out.push_back(']');
            text.push_back(']');
        } else {
            out.push_back(static_cast<char>(c));
        }
        first = false;
    }
}

int dmsLexer::ReadBracketText(std::string& out)
{
    if (kind != TK_LBRACKET)
        return TF_GENERAL;
    text.push_back('[');
    out.clear();
    return ReadNestedBracket(out, 0);
}

// Looks past blanks and then restores counters and position together, as either alone would put
// them out of step. A zero byte stops the search although it counts as a blank. At the end of the
// text out is not written.
int dmsLexer::PeekChar(int& out)
{
    const std::int64_t mark = reader.source->Tell();
    const dmsCharReader saved = reader;
    int c = reader.GetChar();
    while (c >= 0 && c != 0 && IsBlank(c))
        c = reader.GetChar();
    reader = saved;
    reader.source->SetPosition(mark);
    if (c < 0)
        return TF_UNEXPECTED_END;
    out = c;
    return 0;
}

int dmsLexer::PeekNonBlank()
{
    int c = -1;
    return PeekChar(c) == 0 ? c : -1;
}

bool dmsLexer::SeekLine(int line)
{
    saFile* source = reader.source;
    source->Seek(0, 0);
    if (source->Text().empty())
        return false;
    if (line == 1)
        return true;
    if (line < 1)
        return false;
    int count = 1;
    for (;;) {
        const int c = source->GetChar();
        if (source->AtEnd())
            return false;
        if (c == '\n' && ++count == line)
            return true;
    }
}

void dmsLexer::ReadStatementText(std::string& out)
{
    const std::string_view all = reader.source->Text();
    const auto size = static_cast<std::int64_t>(all.size());
    // The last character read is taken to be the one that ended the statement and is left out:
    // with the start at 10 and the position at 20, characters 10 to 18 are copied.
    const std::int64_t end = std::min(reader.source->Tell() - 1, size);
    const std::int64_t start = std::clamp<std::int64_t>(statementStart, 0, size);
    if (end <= start) {
        out.clear();
        return;
    }
    out = Trim(all.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    // Trim has removed the line end of a closing line comment, so it is put back here.
    if (EndsInLineComment(out))
        out += '\n';
}

std::string dmsLexer::CurrentTokenText() const
{
    const std::string_view all = reader.source->Text();
    const auto size = static_cast<std::int64_t>(all.size());
    const std::int64_t end = std::min(reader.source->Tell(), size);
    const std::int64_t start = std::clamp<std::int64_t>(tokenStart, 0, size);
    if (end <= start)
        return {};
    return Trim(all.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string NumberText(std::string text)
{
    // Each comment is left out (one blank stands for it); what follows it ("(4 /* x */)") stays.
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '[') {
            ++depth;
        } else if (c == ']' && depth > 0) {
            --depth;
        } else if (depth == 0 && c == '/' && i + 1 < text.size() &&
                   (text[i + 1] == '/' || text[i + 1] == '*' || text[i + 1] == '\\' || text[i + 1] == '#')) {
            // A comment that is never closed, and one opened by "/#", reaches to the end of the
            // text. A line comment takes its line end with it.
            std::size_t end = text.size();
            if (text[i + 1] == '*') {
                const std::size_t close = text.find("*/", i + 2);
                end = close == std::string::npos ? text.size() : close + 2;
            } else if (text[i + 1] != '#') {
                end = text.find_first_of("\n\v\r", i + 2);
                end = end == std::string::npos ? text.size() : end + 1;
            }
            const bool blankBefore = i > 0 && dmsLexer::IsBlank(static_cast<unsigned char>(text[i - 1]));
            text.replace(i, end - i, blankBefore ? "" : " ");
            continue;
        }
        ++i;
    }
    return Trim(text);
}

// Borrows ReadStatementText by moving the position and the mark for a moment, then restores both.
// As that method leaves out the last character, end must lie one past the terminator.
void dmsLexer::ReadTextBetween(std::string& out, std::int64_t start, std::int64_t end)
{
    const std::int64_t position = reader.source->Tell();
    const std::int64_t mark = statementStart;
    reader.source->SetPosition(end);
    statementStart = start;
    ReadStatementText(out);
    reader.source->SetPosition(position);
    statementStart = mark;
}

// Saves the counters but not the position, which each source keeps itself, nor the token fields,
// which carry over. Nested sources have to be popped in reverse order, and the outer one must
// outlive the inner reading.
std::unique_ptr<dmsLexer::SavedSource> dmsLexer::PushSource(saFile* source)
{
    auto saved = std::make_unique<SavedSource>(
        SavedSource{reader.source, reader.line, reader.column, reader.previousColumn, reader.lastChar});
    SetSource(source);
    return saved;
}

// Needs the object returned by the matching PushSource; a null pointer would be dereferenced. The
// source being left is neither closed nor deleted here.
saFile* dmsLexer::PopSource(std::unique_ptr<SavedSource> saved)
{
    reader.source = saved->source;
    reader.line = saved->line;
    reader.column = saved->column;
    reader.previousColumn = saved->previousColumn;
    reader.lastChar = saved->lastChar;
    return reader.source;
}

// The width is a minimum and pads on the left: 1234.5 with width 10 and precision 2 gives two
// blanks and "1.23e+03". A result longer than the buffer is cut to size - 1 characters and still
// terminated.
void FormatExponent(short width, short precision, double value, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    std::snprintf(buffer, size, "%*.*e", static_cast<int>(width), static_cast<int>(precision), value);
}

void FormatFixed(short width, short precision, double value, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    std::snprintf(buffer, size, "%*.*f", static_cast<int>(width), static_cast<int>(precision), value);
}
