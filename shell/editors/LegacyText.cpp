#include "shell/editors/LegacyText.h"

#include "shell/editors/ModelTextEditing.h"

#include <algorithm>

namespace legacy {

void ToUpperCp1251(std::string& text)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || b >= 224)
            c = static_cast<char>(b - 32);
        else if (b == 184)
            c = static_cast<char>(168);
    }
}

std::string ToUpperCopyCp1251(std::string text)
{
    ToUpperCp1251(text);
    return text;
}

std::string ToLowerCopyCp1251(std::string text)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 192 && b <= 223))
            c = static_cast<char>(b + 32);
        else if (b == 168)
            c = static_cast<char>(184);
    }
    return text;
}

bool IsWordDelimiter(QChar c)
{
    static const QString delimiters = QStringLiteral(",=;#\"[]()<>-+&| \n\r\t*/");
    return delimiters.contains(c);
}

EditorWord WordAtPosition(const QString& text, int p)
{
    const int size = int(text.size());
    p = std::clamp(p, 0, size);
    for (;;) {
        // Left: the character before p - 1 and on, to the first delimiter.
        int start = 0;
        for (int q = p; q >= 2; --q)
            if (IsWordDelimiter(text[q - 2])) {
                start = q - 1;
                break;
            }
        // Right: the first character is read before the test, then up to a delimiter or the end.
        int end = start;
        if (end < size)
            ++end;
        while (end < size && !IsWordDelimiter(text[end]))
            ++end;
        if (end == start)
            return {};
        const QString word = text.mid(start, end - start);
        if (word == QStringLiteral(" ") && p > 0) {
            --p;
            continue;
        }
        return EditorWord{word, start, end};
    }
}

ErrorMark ErrorMarkRange(const QString& text, int line, int column)
{
    // The line, limited to the last line of the text.
    int start = 0;
    for (int l = 0; l < line; ++l) {
        const int next = int(text.indexOf(QChar('\n'), start));
        if (next < 0)
            break;
        start = next + 1;
    }
    const int size = int(text.size());
    // The reader's column counts characters; the text counts a character beyond the basic plane twice.
    const int pos = int(model_text::AdvanceCharacters(text, start, std::max(column, 0)));
    ErrorMark mark;
    mark.caret = pos;
    if (column < 0) {
        const int semicolon = int(text.indexOf(QChar(';'), start));
        mark.start = start;
        mark.end = semicolon < 0 ? size : semicolon + 1;
        return mark;
    }
    // Left over delimiters to the token's last character; a ';' on the way marks the statement instead.
    int q = pos;
    while (q > 0 && IsWordDelimiter(text[q - 1])) {
        if (text[q - 1] == QChar(';')) {
            mark.start = start;
            mark.end = pos;
            return mark;
        }
        --q;
    }
    if (q == 0) {
        mark.start = mark.end = pos;
        return mark;
    }
    const int end = q;
    int first = q - 1;
    while (first > 1 && !IsWordDelimiter(text[first - 1]))
        --first;
    if (first == 1 && !IsWordDelimiter(text[0]))
        first = 0;
    mark.start = first;
    mark.end = end;
    return mark;
}

namespace {

bool isBlank(QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips a comment or a string at i; the position after it, or i when none starts there.
int skipCommentOrString(const QString& text, int i)
{
    const int size = int(text.size());
    if (text[i] == '/' && i + 1 < size && text[i + 1] == '*') {
        const int close = int(text.indexOf(QStringLiteral("*/"), i + 2));
        return close < 0 ? size : close + 2;
    }
    if (text[i] == '/' && i + 1 < size && (text[i + 1] == '/' || text[i + 1] == '\\')) {
        int j = i + 2;
        while (j < size && text[j] != '\n' && text[j] != '\r')
            ++j;
        if (j < size && text[j] == '\r')
            ++j;
        if (j < size && text[j] == '\n')
            ++j;
        return j;
    }
    if (text[i] == '"') {
        const int close = int(text.indexOf(QChar('"'), i + 1));
        return close < 0 ? size : close + 1;
    }
    return i;
}

// The next ';' outside comments and strings from i; -1 when none.
int statementEnd(const QString& text, int i)
{
    const int size = int(text.size());
    while (i < size) {
        const int after = skipCommentOrString(text, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (text[i] == ';')
            return i;
        ++i;
    }
    return -1;
}

}  // namespace

std::vector<std::pair<int, int>> InlineLinkRanges(const QString& text, const QString& keyword)
{
    std::vector<std::pair<int, int>> ranges;
    const int size = int(text.size());
    int i = 0;
    while (i < size) {
        // The next statement start: blanks, comments, strings and ';' skipped.
        if (isBlank(text[i]) || text[i] == ';') {
            ++i;
            continue;
        }
        const int after = skipCommentOrString(text, i);
        if (after != i) {
            i = after;
            continue;
        }
        const int k = i + int(keyword.size());
        const bool isInline = !keyword.isEmpty() && QStringView(text).mid(i, keyword.size()) == keyword && k < size &&
                              IsWordDelimiter(text[k]);
        const int end = statementEnd(text, isInline ? k : i + 1);
        if (end < 0)
            break;
        if (isInline)
            ranges.emplace_back(i, end);
        i = end + 1;
    }
    return ranges;
}

bool SubstituteTestProjectPath(std::string& text, const std::string& path)
{
    static const std::string key = "__test_project";
    std::size_t at = text.find(key);
    std::size_t equals = std::string::npos;
    while (at != std::string::npos) {
        std::size_t i = at + key.size();
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                const std::size_t close = text.find('"', i + 1);
                i = close == std::string::npos ? text.size() : close + 1;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '*' || c == '/') {
                ++i;
            } else {
                break;
            }
        }
        if (i < text.size() && text[i] == '=') {
            equals = i;
            break;
        }
        at = text.find(key, at + 1);
    }
    if (equals == std::string::npos)
        return false;
    const std::size_t open = text.find('"', equals);
    if (open == std::string::npos)
        return false;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos)
        return false;
    const std::size_t oldLength = close - open - 1;
    if (path.size() == oldLength) {
        text.replace(open + 1, oldLength, path);
    } else if (path.size() < oldLength) {
        // The path, its quote and ';', then blanks up to and including the character after the old closing
        // quote (the old ';'), so that the text keeps its length and no empty statement is left behind.
        const std::size_t covered = std::min(oldLength + 2, text.size() - open - 1);
        std::string value = path + "\";";
        value.resize(covered, ' ');
        text.replace(open + 1, covered, value);
    } else {
        // A longer path: the statement is rebuilt; the character after the old closing quote (its ';') is
        // replaced by the new one, everything after it stays.
        std::size_t rest = close + 1;
        if (rest < text.size() && text[rest] == ';')
            ++rest;
        text = text.substr(0, open) + "\"" + path + "\";" + text.substr(rest);
    }
    return true;
}

QString FileNamePart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QChar('/')), path.lastIndexOf(QChar('\\')));
    return path.mid(slash + 1);
}

QString FileExtension(const QString& path)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QChar('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString WithExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = std::max(path.lastIndexOf(QChar('/')), path.lastIndexOf(QChar('\\')));
    const qsizetype dot = path.lastIndexOf(QChar('.'));
    const QString stem = dot > slash ? path.left(dot) : path;
    return stem + QChar('.') + extension;
}

bool IsAcceptedLineWidth(long long width) { return width >= kMinLineWidth && width <= kMaxLineWidth; }

int FindInText(const QString& text, const QString& what, int flags, int from, int to)
{
    if (what.isEmpty())
        return -1;
    const int size = int(text.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, 0, size);
    const Qt::CaseSensitivity cs = (flags & kFindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto whole = [&](int at) {
        if (!(flags & kFindWholeWord))
            return true;
        const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
        const int end = at + int(what.size());
        return (at == 0 || !wordChar(text[at - 1])) && (end >= size || !wordChar(text[end]));
    };
    if (flags & kFindDown) {
        for (int at = int(text.indexOf(what, from, cs)); at >= 0 && at + what.size() <= to;
             at = int(text.indexOf(what, at + 1, cs)))
            if (whole(at))
                return at;
        return -1;
    }
    // Up: the last occurrence that ends at or before `from`, starting at or after `to`.
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    for (int at = high - int(what.size()); at >= low; --at) {
        at = int(text.lastIndexOf(what, at, cs));
        if (at < low)
            break;
        if (whole(at))
            return at;
    }
    return -1;
}

}  // namespace legacy
