/*
 * Keeps a string with a selection and one undo step, finds the line around a field's caret, and
 * converts between UTF-8 and UTF-16. SetSelection keeps the two ends ordered and inside the text,
 * and ReplaceSelection relies on that when it computes the length to replace. The caret line is
 * read through the TextField interface alone, so it works for any implementation.
 */
#include "shell/objmenu/TextField.h"

#include <algorithm>

namespace objmenu {

void StringTextField::SetSelection(int start, int end)
{
    // Takes the ends in either order and beyond the text: in a text of 5 units, (9, 2) becomes 2
    // .. 5.
    start_ = std::clamp(std::min(start, end), 0, Size());
    end_ = std::clamp(std::max(start, end), 0, Size());
}

void StringTextField::ReplaceSelection(const std::u16string& text)
{
    // Saved before the edit, over any earlier state, so only the latest replacement can be undone.
    undoText_ = text_;
    undoStart_ = start_;
    undoEnd_ = end_;
    text_.replace(start_, end_ - start_, text);
    // start_ is still the old start here: replacing 1 .. 3 of "abcd" by "xyz" gives "axyzd" with
    // the caret at 4.
    start_ = end_ = start_ + static_cast<int>(text.size());
}

bool StringTextField::Undo()
{
    if (undoStart_ < 0)
        return false;
    text_ = undoText_;
    start_ = undoStart_;
    end_ = undoEnd_;
    // Marks the step as used; a second Undo returns false until another replacement is made.
    undoStart_ = undoEnd_ = -1;
    return true;
}

CaretLine GetCaretLine(const TextField& field)
{
    const std::u16string text = field.Text();
    const int size = static_cast<int>(text.size());
    // Clamped so that the scans below index within the text whatever positions the field reports.
    const int start = std::clamp(field.SelectionStart(), 0, size);
    const int caret = std::clamp(field.SelectionEnd(), 0, size);
    const auto isBreak = [](char16_t c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; };
    int begin = start;
    // Both scans stop at a break without including it: in "ab\ncd" a start of 4 gives begin 3 and
    // end 5, the line "cd".
    while (begin > 0 && !isBreak(text[begin - 1]))
        --begin;
    int end = start;
    while (end < size && !isBreak(text[end]))
        ++end;
    CaretLine line;
    line.text = text.substr(begin, end - begin);
    // A selection that runs on into later lines puts the column at this line's end: 1 .. 4 in
    // "ab\ncd" gives the line "ab" and column 2.
    line.column = std::clamp(caret - begin, 0, end - begin);
    return line;
}

std::string GetCaretLineText(const TextField& field) { return ToUtf8(GetCaretLine(field).text); }

std::u16string ToU16(const std::string& utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The defaults serve a byte that starts no sequence, or one whose sequence is cut off by
        // the end of the input: it becomes one replacement character and reading resumes at the
        // next byte.
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            // The lead byte holds the upper bits, each following byte six more: C3 A9 gives (3 <<
            // 6) | 0x29 = 0xE9.
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The pair used two units; without this step its low half would be encoded again by
            // itself.
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace objmenu
