// The text services of the legacy model-text editor and of the model-text fields of the native dialogs,
// without widgets: upper-casing in code page 1251, the word at a position, the range an error marks, the
// inline statements shown as links, the "__test_project" line, the editor's file names and the search.
// Positions are character positions of the text (a QString's code units).
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace legacy {

// Upper-cases in place: 'a'..'z' and the bytes 224..255 lose 32, the byte 184 (ё) becomes 168 (Ё); every
// other byte stays.
void ToUpperCp1251(std::string& text);
std::string ToUpperCopyCp1251(std::string text);
// The reverse, for comparing folders: 'A'..'Z' and 192..223 gain 32, 168 becomes 184.
std::string ToLowerCopyCp1251(std::string text);

// The 21 characters that end a word; the dot is not one of them, so a dotted name is one word.
bool IsWordDelimiter(QChar c);

// A word of the text: its characters and its range [start, end); an empty word has start and end -1.
struct EditorWord {
    QString text;
    int start = -1;
    int end = -1;
    bool empty() const { return start < 0; }
};

// The word that contains or ends at the character before position p. A word that is one space is skipped:
// the word before it is taken.
EditorWord WordAtPosition(const QString& text, int p);

// What an error at (line, column), both from 0, marks: the range [start, end) and the caret. A line beyond
// the text is the last line. A column from 0 marks the token that ends at or before it (the statement from
// the line start when a ';' lies between); a negative column marks the statement from the line start to its ';'.
struct ErrorMark {
    int start = 0;
    int end = 0;
    int caret = 0;
};
ErrorMark ErrorMarkRange(const QString& text, int line, int column);

// The statements that begin with `keyword` followed by a delimiter: from their first character to their ';'
// (exclusive), comments and strings skipped.
std::vector<std::pair<int, int>> InlineLinkRanges(const QString& text, const QString& keyword);

// Replaces the value of the first "__test_project = "..."" of the text by `path`. The text keeps its length
// when the path is not longer (a shorter path is followed by '"' ';' and blanks up to the old closing quote,
// the character after that quote kept); a longer path rebuilds the statement. False when there is no such line.
bool SubstituteTestProjectPath(std::string& text, const std::string& path);

// The file beside `path` with the extension of its file name replaced by `extension` (appended when the
// name has none; a '.' in a folder name is never taken for it).
QString WithExtension(const QString& path, const QString& extension);
// The extension of the file name ("" when none).
QString FileExtension(const QString& path);
// The file name part of a path.
QString FileNamePart(const QString& path);

// The line width of written model text that the LINEWIDTH dialog accepts.
constexpr int kMinLineWidth = 20;
constexpr int kMaxLineWidth = 1000;
bool IsAcceptedLineWidth(long long width);

// Find flags of the editor's search.
enum FindFlags { kFindDown = 1, kFindWholeWord = 2, kFindMatchCase = 4 };
// The first occurrence of `what` in [from, to) searching down, or the last one searching up (flags without
// kFindDown); -1 when there is none.
int FindInText(const QString& text, const QString& what, int flags, int from, int to);

}  // namespace legacy
