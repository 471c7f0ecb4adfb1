#include "model/sources/HeaderAssignment.h"

namespace {

enum class State {
    StatementStart,
    Word,
    ExpectEquals,
    ExpectValue,
    Value,
    Skip,
    Bracket,
    SkippedString,
    CommentStart,
    BlockComment,
    LineComment,
};

bool IsSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
bool IsControl(unsigned char c) { return c <= 8 || (c >= 14 && c <= 31); }
bool IsLatin(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool BeginsWord(unsigned char c) { return c == '$' || c == '_' || IsLatin(c) || c >= 128; }
bool InWord(unsigned char c) { return BeginsWord(c) || c == '.' || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<std::string> FindHeaderAssignment(std::string_view text, std::string_view name)
{
    State state = State::StatementStart;
    State back = State::StatementStart;  // where a comment, string or bracket returns to
    State bracketBack = State::Skip;     // a bracket always returns to skipping
    bool setSeen = false;
    std::size_t wordStart = 0, valueStart = 0;

    // The state chosen when a word ends.
    auto wordEnd = [&](std::size_t end) {
        const std::string_view word = text.substr(wordStart, end - wordStart);
        if (!setSeen) {
            if (word == "set") {
                setSeen = true;
                return State::StatementStart;
            }
            return State::Skip;
        }
        return word == name ? State::ExpectEquals : State::Skip;
    };
    auto openComment = [&](State returnTo) {
        back = returnTo;
        state = State::CommentStart;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (state) {
        case State::StatementStart:
            if (IsSpace(c))
                break;
            if (BeginsWord(c)) {
                wordStart = i;
                state = State::Word;
            } else if (c == '/') {
                openComment(State::StatementStart);
            } else {
                return std::nullopt;
            }
            break;
        case State::Word:
            if (InWord(c))
                break;
            if (IsSpace(c)) {
                state = wordEnd(i);
            } else if (c == '/') {
                openComment(wordEnd(i));
            } else if (c == '=') {
                if (!setSeen)
                    return std::nullopt;
                state = text.substr(wordStart, i - wordStart) == name ? State::ExpectValue : State::Skip;
            } else {
                return std::nullopt;
            }
            break;
        case State::ExpectEquals:
            if (IsSpace(c))
                break;
            if (c == '/')
                openComment(State::ExpectEquals);
            else if (c == '=')
                state = State::ExpectValue;
            else
                return std::nullopt;
            break;
        case State::ExpectValue:
            if (IsSpace(c))
                break;
            if (c == '"') {
                valueStart = i + 1;
                state = State::Value;
            } else if (c == '/') {
                openComment(State::ExpectValue);
            } else {
                return std::nullopt;
            }
            break;
        case State::Value:
            if (c == '"')
                return std::string(text.substr(valueStart, i - valueStart));
            break;
        case State::Skip:
            if (IsSpace(c))
                break;
            if (c == '"') {
                back = State::Skip;
                state = State::SkippedString;
            } else if (c == '/') {
                openComment(State::Skip);
            } else if (c == ';') {
                state = State::StatementStart;
                setSeen = false;
            } else if (c == '[') {
                state = State::Bracket;
            } else if (IsControl(c)) {
                return std::nullopt;
            }
            break;
        case State::Bracket:
            if (IsSpace(c))
                break;
            if (c == '"') {
                back = State::Bracket;
                state = State::SkippedString;
            } else if (c == '/') {
                openComment(State::Bracket);
            } else if (c == ']') {
                state = bracketBack;
            } else if (IsControl(c)) {
                return std::nullopt;
            }
            break;
        case State::SkippedString:
            if (c == '"')
                state = back;
            break;
        case State::CommentStart:
            if (IsControl(c) || c == ';')
                return std::nullopt;
            if (c == '*')
                state = State::BlockComment;
            else if (c == '/' || c == '\\')
                state = State::LineComment;
            else if (back == State::Skip || back == State::Bracket)
                state = back;  // a division or a unit slash; the byte after it is passed over
            else
                return std::nullopt;
            break;
        case State::BlockComment:
            if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                ++i;
                state = back;
            } else if (IsControl(c)) {
                return std::nullopt;
            }
            break;
        case State::LineComment:
            if (c == '\n')
                state = back;
            else if (IsControl(c))
                return std::nullopt;
            break;
        }
    }
    return std::nullopt;
}
